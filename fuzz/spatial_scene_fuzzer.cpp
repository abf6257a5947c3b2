// Scenes of 3D nodes from files in either resource format ("RSRC"/"RSCC"
// bytes go to the binary reader, anything else to the text reader): any
// bytes load to a scene or a refusal, never a crash or a hang. A scene that
// loads is instanced into a tree and run for a few frames, so that its
// stored bones, skins, meshes, sprites, lights, chains and notifiers are
// used: skeleton updates, skinning, sprite redraws, IK solves, remote
// transforms and proximity regrouping. Its bones are then read back, posed
// and overridden by index, in range or not; its collision objects' shape
// owners are queried by index, in range or not, and its collision shapes
// take convex shapes from their siblings and build their outlines;
// kinematic bodies slide and snap, rays are cast at once, areas answer
// their overlap queries and joints are pointed at other paths. Seeds: text
// scenes holding every 3D node with values away from the defaults, physics
// bodies with their shapes, the bodies, areas, rays, arms, polygons and
// joints of the physics nodes, and damaged ones.

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/skeleton_ik.h"
#include "scene/physics_3d/area.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/kinematic_body.h"
#include "scene/physics_3d/physics_joint.h"
#include "scene/physics_3d/ray_cast.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

Ref<PackedScene> load_spatial_scene(const uint8_t *data, size_t size) {
	const bool binary = size >= 4 && (!memcmp(data, "RSRC", 4) || !memcmp(data, "RSCC", 4));
	Error err = OK;
	Ref<Resource> result;
	if (binary) {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(data, int(size));
		Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
		loader->open(f, "res://fuzz.scn", "res://fuzz.scn"); // owns the file from here
		while ((err = loader->poll()) == OK) {
		}
		result = loader->get_resource();
	} else {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(data, int(size));
		Ref<ResourceInteractiveLoaderText> loader;
		loader.instance();
		loader->open_as(f, "res://fuzz.tscn");
		// Each poll takes at least one tag, so the loop ends with the bytes.
		for (size_t i = 0; i <= size + 1 && err == OK; i++) {
			err = loader->poll();
		}
		result = loader->get_resource();
	}
	return err == ERR_FILE_EOF ? Ref<PackedScene>(Object::cast_to<PackedScene>(result.ptr())) : Ref<PackedScene>();
}

// Bones read, posed and overridden by index, one past each end included.
void use_skeleton(Skeleton *p_skeleton) {
	const int count = p_skeleton->get_bone_count();
	for (int i = -1; i <= count && i < 64; i++) {
		p_skeleton->get_bone_global_pose(i);
		p_skeleton->get_bone_parent(i);
		p_skeleton->set_bone_pose(i, Transform(Basis(Vector3(0, 0, 1), 0.5), Vector3(0, 0.25, 0)));
		p_skeleton->set_bone_global_pose_override(i, Transform(Basis(), Vector3(1, 0, 0)), 0.5, i % 2 == 0);
	}
	p_skeleton->localize_rests();
	p_skeleton->physical_bones_stop_simulation();
}

void use_node(Node *p_node, int p_depth) {
	if (p_depth > 32) {
		return;
	}
	for (int i = 0; i < p_node->get_child_count() && i < 64; i++) {
		use_node(p_node->get_child(i), p_depth + 1);
	}
	if (Skeleton *sk = Object::cast_to<Skeleton>(p_node)) {
		use_skeleton(sk);
	} else if (SkeletonIK *ik = Object::cast_to<SkeletonIK>(p_node)) {
		ik->start(true);
		ik->start(false);
	} else if (CollisionShape *cs = Object::cast_to<CollisionShape>(p_node)) {
		cs->_update_debug_shape();
		cs->make_convex_from_brothers();
		cs->set_disabled(!cs->is_disabled());
	} else if (KinematicBody *kb = Object::cast_to<KinematicBody>(p_node)) {
		kb->move_and_slide_with_snap(Vector3(3, -9.8, 0), Vector3(0, -0.5, 0), Vector3(0, 1, 0), true);
		for (int i = -1; i <= kb->get_slide_count(); i++) {
			kb->call("get_slide_collision", i, Variant(), Variant(), Variant(), Variant());
		}
	} else if (Area *area = Object::cast_to<Area>(p_node)) {
		area->get_overlapping_bodies();
		area->get_overlapping_areas();
		area->set_monitoring(!area->is_monitoring());
	} else if (RayCast *ray = Object::cast_to<RayCast>(p_node)) {
		ray->force_raycast_update();
		ray->get_collider();
	} else if (Joint *joint = Object::cast_to<Joint>(p_node)) {
		const NodePath a = joint->get_node_a();
		joint->set_node_a(joint->get_node_b());
		joint->set_node_b(a);
	} else if (CollisionObject *co = Object::cast_to<CollisionObject>(p_node)) {
		for (int i = -1; i <= 4; i++) {
			const uint32_t owner = co->shape_find_owner(i);
			co->shape_owner_get_shape(owner, i);
			co->shape_owner_set_transform(owner, Transform(Basis(), Vector3(0, i, 0)));
		}
		co->set_ray_pickable(!co->is_ray_pickable());
		co->set_transform(Transform(Basis(Vector3(1, 0, 0), 0.25), Vector3(0, 1, 0)));
	} else if (Spatial *s = Object::cast_to<Spatial>(p_node)) {
		s->rotate_object_local(Vector3(0, 1, 0), 0.5);
		s->get_global_transform();
	}
}

void frames(SceneTree *p_tree, int p_count) {
	for (int i = 0; i < p_count; i++) {
		p_tree->iteration(1.0 / 60.0);
		p_tree->idle(1.0 / 60.0);
		MessageQueue::get_singleton()->flush();
	}
}

void run(const uint8_t *data, size_t size) {
	const Ref<PackedScene> packed = load_spatial_scene(data, size);
	if (packed.is_null()) {
		return;
	}
	Node *n = packed->instance();
	if (!n) {
		return;
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	tree->get_root()->add_child(n);
	frames(tree, 2);
	use_node(n, 0);
	frames(tree, 2);
	tree->get_root()->remove_child(n);
	memdelete(n);
	tree->finish();
	memdelete(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
