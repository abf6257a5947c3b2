// MeshInstance skinned on the CPU: the private copy it draws, the exact
// blend of bones and weights, normals by the plain basis or its inverse
// transpose, tangents only for materials that use them, the surfaces left
// out (and those after them kept in step), a stored surface without
// vertices left out of the copy, surface bytes short of their records,
// rebuilds, hidden nodes, guards and the once-per-process decision.

#include "core/config/project_settings.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "tests/scene/3d/mesh_instance_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const char *const FORCE = "rendering/quality/skinning/force_software_skinning";

class SoftwareSkinningTest : public MeshInstanceFixture {
protected:
	void SetUp() override {
		ProjectSettings::get_singleton()->set(FORCE, true);
		MeshInstance::_reset_software_skinning_decision();
		MeshInstanceFixture::SetUp();
	}
	void TearDown() override {
		MeshInstanceFixture::TearDown();
		ProjectSettings::get_singleton()->set(FORCE, false);
		MeshInstance::_reset_software_skinning_decision();
	}
	void pose(int p_bone, const Transform &p_pose) {
		skeleton->set_bone_pose(p_bone, p_pose);
		update();
	}
	static void expect_points(const PoolVector<Vector3> &p_got, std::initializer_list<Vector3> p_expected) {
		ASSERT_EQ(p_got.size(), int(p_expected.size()));
		int i = 0;
		for (const Vector3 &e : p_expected) {
			EXPECT_TRUE(p_got[i].is_equal_approx(e)) << i << ": " << String(p_got[i]).utf8().get_data();
			i++;
		}
	}
};

// A server in front whose packed bytes of a surface come back short on one
// call: 0 the read data of the copy, 1 its write data.
class ShortBytesServer : public ServerSpy {
public:
	int short_call = -1;
	mutable int calls_made = 0;
	using ServerSpy::ServerSpy;
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override {
		PoolVector<uint8_t> bytes = ServerSpy::mesh_surface_get_array(p_mesh, p_surface);
		if (calls_made++ == short_call) {
			bytes.resize(bytes.size() / 2);
		}
		return bytes;
	}
};

} // namespace

// Bytes that fall short of what the surface's format and counts promise
// leave the surface as it was: the update reads and writes within them.
TEST_F(SoftwareSkinningTest, SurfaceBytesShortOfTheirRecordsAreLeftAlone) {
	const char *const reports[] = {
		"Condition \"uint64_t(read_stride) * vertex_count > uint64_t(data.read_buffer.size())\" is true. Continuing.",
		"Condition \"uint64_t(write_stride) * vertex_count > uint64_t(data.write_buffer.size())\" is true. Continuing.",
	};
	for (int which = 0; which < 2; which++) {
		SCOPED_TRACE(which);
		ShortBytesServer *server = memnew(ShortBytesServer(RedoruRezize::get_singleton()));
		server->recording = false;
		server->short_call = which;
		MeshInstance *mi = instance(skinned_triangle());
		EXPECT_EQ(server->calls_made, 2);
		errors.clear();
		pose(1, Transform(Basis(), Vector3(2, 0, 0)));
		EXPECT_TRUE(errors.has(reports[which])) << errors.last();
		expect_points(drawn(mi), { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }); // the rest pose
		memdelete(server);
		skeleton->remove_child(mi);
		memdelete(mi);
	}
}

TEST_F(SoftwareSkinningTest, BonesAndWeightsBlendEveryVertexExactly) {
	MeshInstance *mi = instance(skinned_triangle());
	ASSERT_TRUE(mi->_get_drawn_mesh().is_valid());
	EXPECT_NE(mi->_get_drawn_mesh(), mi->get_mesh());
	EXPECT_EQ(mi->get_base(), mi->_get_drawn_mesh()->get_rid());
	EXPECT_FALSE(attached_skeleton(mi).is_valid());
	const uint32_t format = mi->_get_drawn_mesh()->surface_get_format(0);
	EXPECT_FALSE(format & (Mesh::ARRAY_FORMAT_BONES | Mesh::ARRAY_FORMAT_WEIGHTS));

	// Bone 1 moved by two along x: v0 goes half way, v1 (weights adding to
	// 0.75 on the unmoved bone 0) shrinks, v2 follows bone 1.
	pose(1, Transform(Basis(), Vector3(2, 0, 0)));
	expect_points(drawn(mi), { Vector3(2, 0, 0), Vector3(0, 0.75f, 0), Vector3(2, 0, 1) });
	// Both bones turned a quarter about z.
	const Transform turn(Basis(Vector3(0, 0, 1), Math_PI / 2));
	skeleton->set_bone_pose(0, turn);
	skeleton->set_bone_pose(1, Transform(Basis(), Vector3(0, 0, 0)));
	update();
	expect_points(drawn(mi), { Vector3(0.5f, 0.5f, 0), Vector3(-0.75f, 0, 0), Vector3(0, 0, 1) });
}

TEST_F(SoftwareSkinningTest, NormalsByThePlainBasisOrItsInverseTranspose) {
	MeshInstance *mi = instance(skinned_triangle());
	const Transform stretch(Basis().scaled(Vector3(2, 1, 1)));
	pose(1, stretch);
	// v2 follows bone 1 alone.
	EXPECT_TRUE(drawn(mi, 0, Mesh::ARRAY_NORMAL)[2].is_equal_approx(Vector3(2, 1, 0)));
	const PoolVector<float> rest_tangents = mi->_get_drawn_mesh()->surface_get_arrays(0)[Mesh::ARRAY_TANGENT];
	EXPECT_NEAR(rest_tangents[8], 1, 1e-5); // without normal mapping tangents stay

	// A material asking for correct normals and normal mapping rebuilds
	// the copy, skinned at once since the bones already moved.
	Ref<SpatialMaterial> m;
	m.instance();
	m->set_flag(SpatialMaterial::FLAG_ENSURE_CORRECT_NORMALS, true);
	m->set_feature(SpatialMaterial::FEATURE_NORMAL_MAPPING, true);
	mi->set_surface_material(0, m);
	EXPECT_TRUE(drawn(mi, 0, Mesh::ARRAY_NORMAL)[2].is_equal_approx(Vector3(0.5f, 1, 0)));
	const PoolVector<float> tangents = mi->_get_drawn_mesh()->surface_get_arrays(0)[Mesh::ARRAY_TANGENT];
	EXPECT_NEAR(tangents[8], 0.5f, 1e-5); // inverse transpose of a stretch along x
	EXPECT_NEAR(tangents[11], -1, 1e-5); // the sign is kept

	// Not transforming normals leaves them as they rest.
	mi->set_software_skinning_transform_normals(false);
	update();
	EXPECT_TRUE(drawn(mi, 0, Mesh::ARRAY_NORMAL)[2].is_equal_approx(Vector3(1, 1, 0)));
	expect_points(drawn(mi), { Vector3(1.5f, 0, 0), Vector3(0, 0.75f, 0), Vector3(0, 0, 1) });
}

// What a material other than a SpatialMaterial needs skinned is asked of the
// server, not of the storage behind it: behind the threaded proxy the
// storage then answers on its own thread.
TEST_F(SoftwareSkinningTest, AShaderMaterialsNeedsAreAskedOfTheServer) {
	MeshInstance *mi = instance(skinned_triangle());
	Ref<ShaderMaterial> m;
	m.instance();
	record();
	mi->set_surface_material(0, m);
	const std::string rid = spy_rid(m->get_rid());
	EXPECT_EQ(spy->with("material_uses_"), (std::vector<std::string>{ "material_uses_tangents(" + rid + ")", "material_uses_ensure_correct_normals(" + rid + ")" }));
}

TEST_F(SoftwareSkinningTest, SurfacesLeftOutKeepTheOthersInStep) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, surface({ { Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3(), Vector3(1, 0, 0) }) } }), Array(), 0);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, skinned_triangle_arrays(5), Array(), 0);
	const Ref<SpatialMaterial> m = memnew(SpatialMaterial);
	errors.clear();
	MeshInstance *mi = instance(mesh);
	EXPECT_TRUE(errors.has_from("_initialize_skinning", "Condition \"Mesh::PRIMITIVE_TRIANGLES != mesh->surface_get_primitive_type(surface_index)\" is true. Continuing."));
	ASSERT_EQ(mi->_get_drawn_mesh()->get_surface_count(), 1);
	record();
	mi->set_surface_material(1, m);
	EXPECT_EQ(spy->count("instance_set_surface_material(" + spy_rid(mi->get_instance()) + ", 0, " + spy_rid(m->get_rid()) + ")"), 2); // at once and after the rebuild
	pose(1, Transform(Basis(), Vector3(2, 0, 0)));
	expect_points(drawn(mi), { Vector3(7, 0, 0), Vector3(3.75f, 0.75f, 0), Vector3(7, 0, 1) });
	EXPECT_EQ(errors.count(), 2u); // once per build
}

// A stored surface without vertices is kept by the mesh, but its arrays
// read back as an empty list (the server reports it): the copy's builder
// leaves that surface out instead of indexing the list.
TEST_F(SoftwareSkinningTest, AStoredSurfaceWithoutVerticesNeverReachesTheCopy) {
	const Ref<ArrayMesh> mesh = skinned_triangle();
	Dictionary empty;
	empty["primitive"] = int(Mesh::PRIMITIVE_TRIANGLES);
	empty["format"] = int(Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_FORMAT_BONES | Mesh::ARRAY_FORMAT_WEIGHTS);
	empty["vertex_count"] = 0;
	empty["array_data"] = PoolVector<uint8_t>();
	empty["aabb"] = AABB();
	errors.clear();
	mesh->set("surfaces/1", empty);
	EXPECT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	MeshInstance *mi = instance(mesh);
	ASSERT_EQ(mi->_get_drawn_mesh()->get_surface_count(), 1);
	pose(1, Transform(Basis(), Vector3(2, 0, 0)));
	expect_points(drawn(mi), { Vector3(2, 0, 0), Vector3(0, 0.75f, 0), Vector3(2, 0, 1) });
	ASSERT_EQ(errors.count(), 1u) << errors.last();
	EXPECT_EQ(errors.errors[0].function, "mesh_surface_get_arrays");
}

TEST_F(SoftwareSkinningTest, HiddenNodesWaitAndGuardsReport) {
	LogSpatial *holder = memnew(LogSpatial);
	skeleton->add_child(holder);
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_mesh(skinned_triangle());
	mi->set_skeleton_path(NodePath("../.."));
	holder->add_child(mi);
	holder->hide();
	pose(1, Transform(Basis(), Vector3(2, 0, 0)));
	expect_points(drawn(mi), { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }); // the rest pose
	holder->show();
	expect_points(drawn(mi), { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }); // until the next update
	pose(0, Transform());
	expect_points(drawn(mi), { Vector3(2, 0, 0), Vector3(0, 0.75f, 0), Vector3(2, 0, 1) });

	errors.clear();
	mi->hide();
	mi->_update_skinning();
	EXPECT_EQ(errors.last(), "Condition \"!is_visible()\" is true.");
	MeshInstance *unbound = instance(skinned_triangle(), root());
	unbound->_update_skinning();
	EXPECT_EQ(errors.last(), "Condition \"!software_skinning\" is true.");

	// Blend shapes are not skinned on the CPU: reported at each build.
	Ref<ArrayMesh> shaped;
	shaped.instance();
	shaped->add_blend_shape("s");
	Array base = skinned_triangle_arrays();
	base[Mesh::ARRAY_TANGENT] = Variant();
	base[Mesh::ARRAY_NORMAL] = Variant();
	Array shapes;
	shapes.push_back(base);
	shaped->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, base, shapes, 0);
	ASSERT_EQ(shaped->get_surface_count(), 1);
	errors.clear();
	MeshInstance *smi = memnew(MeshInstance);
	smi->set_software_skinning_transform_normals(false);
	smi->set_mesh(shaped);
	skeleton->add_child(smi);
	EXPECT_TRUE(errors.has_from("_initialize_skinning", "Blend shapes are not supported for software skinning."));
}

// The binding's skeleton gone: a new mesh and a new skeleton are each
// reported and not taken. The mesh setter has already let the old mesh's
// signal and surface materials go; the resolution keeps the old binding.
TEST_F(SoftwareSkinningTest, ABindingWhoseSkeletonIsGoneTakesNoNewMeshOrSkeleton) {
	MeshInstance *mi = instance(skinned_triangle(), root());
	const Ref<Mesh> first = mi->get_mesh();
	mi->set_skeleton_path(mi->get_path_to(skeleton));
	update();
	Skeleton *other = memnew(Skeleton);
	other->add_bone("b0");
	other->add_bone("b1");
	root()->add_child(other);
	skeleton->get_parent()->remove_child(skeleton);
	memdelete(skeleton);
	skeleton = nullptr;
	const char *const gone = "Condition \"!skin_ref->get_skeleton_node()\" is true.";

	errors.clear();
	mi->set_mesh(skinned_triangle());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "set_mesh");
	EXPECT_EQ(errors.last(), gone);
	EXPECT_EQ(mi->get_mesh(), first);
	EXPECT_EQ(mi->get_surface_material_count(), 0);
	EXPECT_FALSE(first->is_connected("changed", mi, "_mesh_changed"));

	errors.clear();
	mi->set_skeleton_path(mi->get_path_to(other));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "_resolve_skeleton_path");
	EXPECT_EQ(errors.last(), gone);
	EXPECT_FALSE(other->is_connected("skeleton_updated", mi, "_update_skinning"));

	// A rebuild of the CPU copy meets it in the skinning set-up.
	errors.clear();
	Ref<SpatialMaterial> override_material;
	override_material.instance();
	mi->set_material_override(override_material);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "_initialize_skinning");
	EXPECT_EQ(errors.last(), gone);
}

TEST_F(SoftwareSkinningTest, TheDecisionIsTakenOnce) {
	MeshInstance *mi = instance(skinned_triangle());
	EXPECT_TRUE(mi->_is_software_skinning_enabled());
	ProjectSettings::get_singleton()->set(FORCE, false);
	MeshInstance *later = instance(skinned_triangle());
	EXPECT_TRUE(later->_is_software_skinning_enabled());
	EXPECT_FALSE(attached_skeleton(later).is_valid());

	// On the GPU the node attaches the binding's skeleton and refuses CPU updates.
	MeshInstance::_reset_software_skinning_decision();
	MeshInstance *gpu = instance(skinned_triangle());
	EXPECT_TRUE(attached_skeleton(gpu).is_valid());
	EXPECT_EQ(gpu->get_base(), gpu->get_mesh()->get_rid());
	errors.clear();
	gpu->_update_skinning();
	EXPECT_EQ(errors.last(), "Condition \"!_is_software_skinning_enabled()\" is true.");
}

} // namespace QV_TEST_UNIT
