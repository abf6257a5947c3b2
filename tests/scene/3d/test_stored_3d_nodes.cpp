// The 3D nodes in stored scenes: a scene holding one of each, with values
// away from the defaults, packed, saved as text and as binary, loaded and
// instanced again gives back every stored property of every node.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "scene/3d/bone_attachment.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/proximity_group.h"
#include "scene/3d/remote_transform.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/sprite_3d.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/animation/root_motion_view.h"
#include "scene/animation/skeleton_ik.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/primitive_meshes.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/temp_dir.h"

#include <map>
#include <string>

namespace QV_TEST_UNIT {

namespace {

struct StoredRootAccess : public ProjectSettings {
	// The member is named through the derived class, as C++ asks for a protected member, but the
	// pointer's type belongs to ProjectSettings. It can therefore be applied to the singleton,
	// which is no StoredRootAccess.
	static String ProjectSettings::*root() { return &StoredRootAccess::resource_dir; }
};

using StoredValues = std::map<std::string, Variant>;

// The buffer made by utf8() lives until the end of the return statement, long enough for the
// std::string to copy it.
std::string utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

// Every stored property of p_node; resources stand for their class, as a
// loaded scene holds copies of them.
StoredValues stored_values(Node *p_node) {
	StoredValues values;
	List<PropertyInfo> props;
	p_node->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		// Properties without the storage flag are never written to a scene, so a loaded copy could
		// not be held to them.
		if (!(pi.usage & PROPERTY_USAGE_STORAGE) || pi.name == "script") {
			continue;
		}
		Variant v = p_node->get(pi.name);
		if (v.get_type() == Variant::OBJECT) {
			Object *o = v;
			// A null reference gets a text of its own, so a resource lost on the way shows up as
			// "<null>" against a class name such as "CubeMesh".
			v = o ? Variant(o->get_class()) : Variant("<null>");
		}
		values[utf8(pi.name)] = v;
	}
	return values;
}

// Text scenes write reals in short form: turned bases come back within
// rounding.
bool same_value(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() == Variant::TRANSFORM && p_b.get_type() == Variant::TRANSFORM) {
		return Transform(p_a).is_equal_approx(Transform(p_b));
	}
	// Only a pair of reals or a pair of transforms gets a tolerance. Vectors, colors and the rest
	// fall through to Variant's exact comparison, so values for them in build_level() should
	// survive being written as short decimals, as 0.25 and 0.5 do.
	if (p_a.get_type() == Variant::REAL && p_b.get_type() == Variant::REAL) {
		return Math::is_equal_approx(real_t(p_a), real_t(p_b));
	}
	return p_a == p_b;
}

class Stored3DNodesTest : public SpatialFixture {
protected:
	TempDir dir;
	String saved_root;

	void SetUp() override {
		SpatialFixture::SetUp();
		ProjectSettings *ps = ProjectSettings::get_singleton();
		// The old folder has to be read before the next line overwrites it, since TearDown() has
		// no other source for it.
		saved_root = ps->*StoredRootAccess::root();
		ps->*StoredRootAccess::root() = dir.str();
	}
	void TearDown() override {
		ProjectSettings::get_singleton()->*StoredRootAccess::root() = saved_root;
		SpatialFixture::TearDown();
	}

	// The order matters: the name is set first because the test finds nodes by path, and the owner
	// comes after add_child() because an owner must be an ancestor. Packing leaves out nodes that
	// the packed root does not own, so a node added without this helper would be missing from the
	// file.
	template <class T>
	T *add(Node *p_parent, Node *p_owner, const char *p_name) {
		T *n = memnew(T);
		n->set_name(p_name);
		p_parent->add_child(n);
		n->set_owner(p_owner);
		return n;
	}

	// The caller owns the returned level, which is never put into the scene tree here. Node names
	// must stay unique among siblings, as they become the keys of the comparison.
	Spatial *build_level() {
		Spatial *level = memnew(Spatial);
		level->set_name("Level");
		level->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(1, 2, 3)));

		Spatial *hidden = add<Spatial>(level, level, "Hidden");
		hidden->set_scale(Vector3(2, 3, 4));
		hidden->set_visible(false);

		Skeleton *body = add<Skeleton>(level, level, "Body");
		for (const char *name : { "hip", "knee", "foot" }) {
			body->add_bone(name);
		}
		// Bones are numbered in the order they were added: hip is 0, knee 1 and foot 2. These two
		// calls chain them hip, knee, foot, which is also the chain the IK node below spans from
		// root to tip.
		body->set_bone_parent(1, 0);
		body->set_bone_parent(2, 1);
		body->set_bone_rest(1, Transform(Basis(), Vector3(0, 1, 0)));
		body->set_bone_rest(2, Transform(Basis(Vector3(1, 0, 0), 0.25), Vector3(0, 1, 0)));
		body->set_bone_pose(1, Transform(Basis(Vector3(0, 0, 1), 0.75), Vector3(0, 0.5, 0)));
		body->set_bone_enabled(2, false);
		body->set_bone_disable_rest(0, true);
		body->set_bone_custom_pose(1, Transform(Basis(), Vector3(0.25, 0, 0)));
		// The attachment and the IK node sit under the skeleton, one level deeper than the other
		// nodes, and are recorded as "Body/Hand" and "Body/IK".
		BoneAttachment *hand = add<BoneAttachment>(body, level, "Hand");
		hand->set_bone_name("knee");
		SkeletonIK *ik = add<SkeletonIK>(body, level, "IK");
		ik->set_root_bone("hip");
		ik->set_tip_bone("foot");
		ik->set_interpolation(0.5);
		ik->set_target_transform(Transform(Basis(), Vector3(1.5, 0, 0)));
		ik->set_use_magnet(true);
		ik->set_magnet_position(Vector3(0, 0, 2));
		ik->set_max_iterations(7);
		ik->set_min_distance(0.125);

		MeshInstance *mesh = add<MeshInstance>(level, level, "Mesh");
		Ref<CubeMesh> cube;
		cube.instance();
		// The mesh goes in before the surface material, because it is the mesh that gives the
		// instance its surface slots; slot 0 does not exist until then.
		mesh->set_mesh(cube);
		Ref<SpatialMaterial> mat;
		mat.instance();
		mesh->set_surface_material(0, mat);
		mesh->set_skeleton_path(NodePath("../Body"));
		mesh->set_cast_shadows_setting(GeometryInstance::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
		mesh->set_lod_min_distance(2);
		mesh->set_lod_max_hysteresis(0.5);
		mesh->set_extra_cull_margin(1.5);
		// 6 is binary 110: bits 1 and 2 are set and bit 0 is clear.
		mesh->set_layer_mask(6);
		mesh->set_software_skinning_transform_normals(false);

		OmniLight *omni = add<OmniLight>(level, level, "Omni");
		omni->set_param(Light::PARAM_RANGE, 7);
		omni->set_shadow_mode(OmniLight::SHADOW_DUAL_PARABOLOID);
		omni->set_color(Color(1, 0.5, 0.25));
		omni->set_shadow(true);
		SpotLight *spot = add<SpotLight>(level, level, "Spot");
		spot->set_param(Light::PARAM_SPOT_ANGLE, 30);
		spot->set_param(Light::PARAM_ENERGY, 2);
		spot->set_negative(true);
		DirectionalLight *sun = add<DirectionalLight>(level, level, "Sun");
		sun->set_shadow_mode(DirectionalLight::SHADOW_PARALLEL_2_SPLITS);
		sun->set_param(Light::PARAM_SHADOW_SPLIT_1_OFFSET, 0.25);
		sun->set_bake_mode(Light::BAKE_ALL);

		Sprite3D *sprite = add<Sprite3D>(level, level, "Sprite");
		sprite->set_pixel_size(0.5);
		sprite->set_hframes(2);
		sprite->set_vframes(3);
		sprite->set_billboard_mode(SpatialMaterial::BILLBOARD_FIXED_Y);
		sprite->set_draw_flag(SpriteBase3D::FLAG_SHADED, true);
		sprite->set_alpha_cut_mode(SpriteBase3D::ALPHA_CUT_DISCARD);
		sprite->set_modulate(Color(1, 0, 0, 0.5));
		sprite->set_offset(Vector2(3, -4));
		sprite->set_region(true);
		sprite->set_region_rect(Rect2(1, 2, 3, 4));

		VisibilityNotifier *seen = add<VisibilityNotifier>(level, level, "Seen");
		seen->set_aabb(AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4)));
		VisibilityEnabler *waker = add<VisibilityEnabler>(level, level, "Waker");
		waker->set_enabler(VisibilityEnabler::ENABLER_FREEZE_BODIES, false);

		ProximityGroup *near = add<ProximityGroup>(level, level, "Near");
		near->set_group_name("near");
		near->set_grid_radius(Vector3(2, 1, 3));
		near->set_dispatch_mode(ProximityGroup::MODE_SIGNAL);

		RemoteTransform *pusher = add<RemoteTransform>(level, level, "Pusher");
		pusher->set_remote_node(NodePath("../Hidden"));
		pusher->set_update_scale(false);
		pusher->set_use_global_coordinates(false);

		RootMotionView *floor = add<RootMotionView>(level, level, "Floor");
		// No node of this level is called Tree. The path is only stored and compared as a value,
		// so it need not lead anywhere.
		floor->set_animation_path(NodePath("../Tree"));
		floor->set_cell_size(0.5);
		floor->set_radius(4);
		floor->set_color(Color(0, 1, 0));
		floor->set_zero_y(false);
		return level;
	}
};

TEST_F(Stored3DNodesTest, EveryStoredPropertyComesBackThroughBothFormats) {
	Spatial *level = build_level();
	std::map<std::string, StoredValues> before;
	// Two nested loops reach children and grandchildren, which is as deep as build_level() goes. A
	// node placed deeper would need a recursive walk to be checked.
	for (int i = 0; i < level->get_child_count(); i++) {
		Node *n = level->get_child(i);
		before[utf8(n->get_name())] = stored_values(n);
		for (int j = 0; j < n->get_child_count(); j++) {
			before[utf8(n->get_name()) + "/" + utf8(n->get_child(j)->get_name())] = stored_values(n->get_child(j));
		}
	}
	// As a node path, "." leads to the node it is asked of, so the lookup below finds the root of
	// the copy with the same code as its children.
	before["."] = stored_values(level);
	// The bones are stored: their fields and their order come back.
	ASSERT_EQ(before["Body"].count("bones/2/rest"), 1u);
	Ref<PackedScene> scene;
	scene.instance();
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);

	// A running game makes no RootMotionView (the class is disabled); its
	// stored values are still checked, with the class made creatable here.
	struct EnabledForTheTest {
		// Constructor and destructor do the switching because a failed ASSERT returns from the
		// test at once; the class is disabled again on that way out too.
		EnabledForTheTest() { ClassDB::set_class_enabled("RootMotionView", true); }
		~EnabledForTheTest() { ClassDB::set_class_enabled("RootMotionView", false); }
	} root_motion_view_enabled;
	for (const char *path : { "res://level.tscn", "res://level.scn" }) {
		ASSERT_EQ(ResourceSaver::save(path, scene), OK) << path;
		// The last argument bypasses the resource cache, so the scene is read from the file just
		// written.
		const Ref<PackedScene> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << path;
		Node *copy = back->instance();
		ASSERT_TRUE(copy) << path;
		for (const auto &node : before) {
			Node *n = copy->get_node(NodePath(node.first.c_str()));
			ASSERT_TRUE(n) << path << " " << node.first;
			const StoredValues after = stored_values(n);
			for (const auto &value : node.second) {
				const auto found = after.find(value.first);
				// A missing name ends the test here, since the iterator could not be dereferenced
				// below. A differing value only records a failure, and the remaining properties
				// are still compared.
				ASSERT_TRUE(found != after.end()) << path << " " << node.first << " " << value.first;
				EXPECT_TRUE(same_value(found->second, value.second))
						<< path << " " << node.first << " " << value.first << ": " << utf8(String(found->second)) << " != " << utf8(String(value.second));
			}
			// Every recorded name was found above, so equal sizes mean that the copy has no
			// additional stored property either.
			EXPECT_EQ(after.size(), node.second.size()) << path << " " << node.first;
		}
		memdelete(copy);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
