// The primitive meshes: what each generator produces (counts, bounds and
// exact vertices, texture coordinates and indices), the setters' clamps,
// the lazy first build and immediate rebuilds, face flipping, the guards,
// the material and the custom box.

#include "scene/resources/material.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/skin.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/scene/resources/text_fixture.h"
#include "tests/support/allocation_cap.h"

namespace QV_TEST_UNIT {

namespace {

using PrimitiveMeshTest = SceneFixture;
using PrimitiveMeshFileTest = TextSceneFixture;

template <class T>
Array generated(T *p_mesh) {
	return static_cast<Generated<T> *>(p_mesh)->arrays();
}

} // namespace

TEST_F(PrimitiveMeshTest, DefaultShapesCountsAndBounds) {
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	Ref<CylinderMesh> cylinder = memnew(CylinderMesh);
	Ref<CapsuleMesh> capsule = memnew(CapsuleMesh);
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Ref<PrismMesh> prism = memnew(PrismMesh);
	Ref<PlaneMesh> plane = memnew(PlaneMesh);
	Ref<QuadMesh> quad = memnew(QuadMesh);
	Ref<PointMesh> point = memnew(PointMesh);
	struct Case {
		PrimitiveMesh *mesh;
		int vertices;
		int indices; // 0: no index array
		AABB bounds;
		Mesh::PrimitiveType primitive;
	};
	const float sphere_xz = float(std::sin(16.0 * 3.141592653589793 / 33.0));
	const Case cases[] = {
		{ sphere.ptr(), 2210, 12672, AABB(Vector3(-sphere_xz, -1, -sphere_xz), Vector3(2 * sphere_xz, 2, 2 * sphere_xz)), Mesh::PRIMITIVE_TRIANGLES },
		{ cylinder.ptr(), 522, 2304, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Mesh::PRIMITIVE_TRIANGLES },
		{ capsule.ptr(), 1950, 10368, AABB(Vector3(-1, -1, -1.5), Vector3(2, 2, 3)), Mesh::PRIMITIVE_TRIANGLES },
		{ cube.ptr(), 24, 36, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Mesh::PRIMITIVE_TRIANGLES },
		{ prism.ptr(), 20, 24, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Mesh::PRIMITIVE_TRIANGLES },
		{ plane.ptr(), 4, 6, AABB(Vector3(-1, 0, -1), Vector3(2, 0, 2)), Mesh::PRIMITIVE_TRIANGLES },
		{ quad.ptr(), 6, 0, AABB(Vector3(-0.5, -0.5, 0), Vector3(1, 1, 0)), Mesh::PRIMITIVE_TRIANGLES },
		{ point.ptr(), 1, 0, AABB(), Mesh::PRIMITIVE_POINTS },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mesh->get_class().utf8().get_data());
		EXPECT_EQ(server->mesh_get_surface_count(c.mesh->get_rid()), 1);
		EXPECT_EQ(c.mesh->get_surface_count(), 1);
		EXPECT_EQ(c.mesh->surface_get_array_len(0), c.vertices);
		EXPECT_EQ(c.mesh->surface_get_array_index_len(0), c.indices);
		EXPECT_TRUE(c.mesh->get_aabb().is_equal_approx(c.bounds)) << String(c.mesh->get_aabb()).utf8().get_data();
		EXPECT_EQ(c.mesh->surface_get_primitive_type(0), c.primitive);
		EXPECT_EQ(c.mesh->get_blend_shape_count(), 0);
		EXPECT_EQ(c.mesh->surface_get_blend_shape_arrays(0).size(), 0);
		// Uploaded with the default compression; positions stay exact.
		EXPECT_EQ(c.mesh->surface_get_format(0) & Mesh::ARRAY_COMPRESS_DEFAULT, uint32_t(Mesh::ARRAY_COMPRESS_DEFAULT));
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(PrimitiveMeshTest, FlatShapesAreExact) {
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Array a = generated(cube.ptr());
	const PoolVector<Vector3> v = a[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector2> uv = a[Mesh::ARRAY_TEX_UV];
	const PoolVector<int> idx = a[Mesh::ARRAY_INDEX];
	const Vector3 first_vertices[4] = { Vector3(-1, 1, 1), Vector3(1, 1, -1), Vector3(1, 1, 1), Vector3(-1, 1, -1) };
	const Vector2 first_uvs[4] = { Vector2(0, 0), Vector2(0.6666667f, 0), Vector2(0.33333334f, 0), Vector2(1, 0) };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(v[i], first_vertices[i]) << i;
		EXPECT_EQ(uv[i], first_uvs[i]) << i;
	}
	const int first_indices[12] = { 0, 2, 4, 2, 6, 4, 1, 3, 5, 3, 7, 5 };
	for (int i = 0; i < 12; i++) {
		EXPECT_EQ(idx[i], first_indices[i]) << i;
	}
	cube->set_subdivide_width(2);
	cube->set_subdivide_height(1);
	cube->set_subdivide_depth(3);
	a = generated(cube.ptr());
	EXPECT_EQ(PoolVector<Vector3>(a[Mesh::ARRAY_VERTEX]).size(), 94);
	EXPECT_EQ(PoolVector<int>(a[Mesh::ARRAY_INDEX]).size(), 312);

	Ref<PrismMesh> prism = memnew(PrismMesh);
	a = generated(prism.ptr());
	const int prism_indices[24] = { 2, 6, 4, 3, 7, 5, 8, 10, 12, 10, 14, 12, 9, 11, 13, 11, 15, 13, 16, 17, 18, 17, 19, 18 };
	const PoolVector<int> pidx = a[Mesh::ARRAY_INDEX];
	ASSERT_EQ(pidx.size(), 24);
	for (int i = 0; i < 24; i++) {
		EXPECT_EQ(pidx[i], prism_indices[i]) << i;
	}
	const PoolVector<Vector3> pv = a[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector2> puv = a[Mesh::ARRAY_TEX_UV];
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(pv[i], Vector3(0, 1, i % 2 ? -1 : 1)) << i;
		EXPECT_EQ(puv[i], Vector2(i % 2 ? 0.8333334f : 0.16666667f, 0)) << i;
	}
	// The sloped sides' normals are perpendicular to them, whatever the ridge.
	prism->set_left_to_right(0.2);
	prism->set_size(Vector3(1, 2, 3));
	a = generated(prism.ptr());
	const PoolVector<Vector3> pn = a[Mesh::ARRAY_NORMAL];
	EXPECT_TRUE(pn[8].is_equal_approx(Vector3(2, 0.8, 0).normalized()));
	EXPECT_TRUE(pn[9].is_equal_approx(Vector3(-2, 0.2, 0).normalized()));
	prism->set_left_to_right(-1);
	prism->set_size(Vector3(2, 2, 2));
	EXPECT_EQ(PoolVector<Vector3>(generated(prism.ptr())[Mesh::ARRAY_VERTEX])[0].x, -3);

	Ref<PlaneMesh> plane = memnew(PlaneMesh);
	a = generated(plane.ptr());
	const Vector3 plane_vertices[4] = { Vector3(1, 0, 1), Vector3(-1, 0, 1), Vector3(1, 0, -1), Vector3(-1, 0, -1) };
	const Vector2 plane_uvs[4] = { Vector2(1, 1), Vector2(0, 1), Vector2(1, 0), Vector2(0, 0) };
	const int plane_indices[6] = { 0, 1, 2, 1, 3, 2 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(PoolVector<Vector3>(a[Mesh::ARRAY_VERTEX])[i], plane_vertices[i]);
		EXPECT_EQ(PoolVector<Vector2>(a[Mesh::ARRAY_TEX_UV])[i], plane_uvs[i]);
	}
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(PoolVector<int>(a[Mesh::ARRAY_INDEX])[i], plane_indices[i]);
	}

	Ref<QuadMesh> quad = memnew(QuadMesh);
	a = generated(quad.ptr());
	const Vector3 quad_vertices[6] = { Vector3(-0.5, -0.5, 0), Vector3(-0.5, 0.5, 0), Vector3(0.5, 0.5, 0), Vector3(-0.5, -0.5, 0), Vector3(0.5, 0.5, 0), Vector3(0.5, -0.5, 0) };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(PoolVector<Vector3>(a[Mesh::ARRAY_VERTEX])[i], quad_vertices[i]);
	}
	EXPECT_EQ(a[Mesh::ARRAY_INDEX].get_type(), Variant::NIL);
}

TEST_F(PrimitiveMeshTest, RoundShapesAreExact) {
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	Array a = generated(sphere.ptr());
	PoolVector<Vector3> v = a[Mesh::ARRAY_VERTEX];
	EXPECT_EQ(v[0], Vector3(0, 1, 0));
	EXPECT_EQ(PoolVector<Vector2>(a[Mesh::ARRAY_TEX_UV])[0], Vector2(0, 0));
	// The seam: the last column at the first's position, 1 apart in u.
	EXPECT_NEAR(v[65].x, v[129].x, 1e-6);
	EXPECT_EQ(v[65].z, v[129].z);
	EXPECT_EQ(PoolVector<Vector2>(a[Mesh::ARRAY_TEX_UV])[129].x, 1.0f);

	sphere->set_is_hemisphere(true);
	sphere->set_height(1);
	a = generated(sphere.ptr());
	v = a[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector3> n = a[Mesh::ARRAY_NORMAL];
	int flattened = 0;
	for (int i = 0; i < v.size(); i++) {
		EXPECT_GE(v[i].y, 0.0f) << i;
		if (v[i].y == 0 && n[i] == Vector3(0, -1, 0)) {
			flattened++;
		}
	}
	EXPECT_EQ(flattened, 17 * 65); // the rows of the lower half

	// A cone: no top cap, its top row collapsed, horizontal side normals.
	Ref<CylinderMesh> cone = memnew(CylinderMesh);
	cone->set_top_radius(0);
	a = generated(cone.ptr());
	v = a[Mesh::ARRAY_VERTEX];
	EXPECT_EQ(v.size(), 522 - 66);
	EXPECT_EQ(v[10], Vector3(0, 1, 0));
	const Vector3 side_normal = PoolVector<Vector3>(a[Mesh::ARRAY_NORMAL])[65 + 16];
	EXPECT_EQ(side_normal.y, 0.0f);

	Ref<CapsuleMesh> capsule = memnew(CapsuleMesh);
	a = generated(capsule.ptr());
	EXPECT_EQ(PoolVector<Vector3>(a[Mesh::ARRAY_VERTEX])[0], Vector3(0, 0, 1.5));
	// The bands of the three parts.
	const PoolVector<Vector2> cuv = a[Mesh::ARRAY_TEX_UV];
	EXPECT_EQ(cuv[10 * 65 - 1].y, 1.0f * 0.33333334f);
	EXPECT_EQ(cuv[10 * 65].y, 0.33333334f);
	EXPECT_EQ(cuv[cuv.size() - 1].y, 1.0f);
}

TEST_F(PrimitiveMeshTest, SettersClampAndRebuildOnceBuilt) {
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	Ref<CylinderMesh> cylinder = memnew(CylinderMesh);
	Ref<CapsuleMesh> capsule = memnew(CapsuleMesh);
	Ref<PlaneMesh> plane = memnew(PlaneMesh);
	Ref<PrismMesh> prism = memnew(PrismMesh);
	struct Case {
		Object *mesh;
		const char *property;
		Variant given;
		Variant stored;
	};
	const Case cases[] = {
		{ sphere.ptr(), "radial_segments", 2, 4 },
		{ sphere.ptr(), "rings", -5, 1 },
		{ cylinder.ptr(), "rings", -3, 0 },
		{ cylinder.ptr(), "rings", 0, 0 },
		{ cylinder.ptr(), "radial_segments", 3, 4 },
		{ capsule.ptr(), "rings", 0, 1 },
		{ plane.ptr(), "subdivide_width", -1, 0 },
		{ plane.ptr(), "subdivide_depth", 500, 500 },
		{ prism.ptr(), "left_to_right", 5.0, 5.0 },
		{ sphere.ptr(), "radial_segments", 70000, 70000 },
	};
	for (const Case &c : cases) {
		c.mesh->set(c.property, c.given);
		EXPECT_EQ(c.mesh->get(c.property), c.stored) << c.property;
	}
	// 70000 segments of one ring build: three rows of 70001 vertices.
	EXPECT_EQ(sphere->surface_get_array_len(0), 3 * 70001);

	// Unbuilt: changes only accumulate; built: each change rebuilds.
	Ref<CubeMesh> cube = memnew(CubeMesh);
	MeshChangeCounter counter;
	counter.watch(cube.ptr());
	cube->set_size(Vector3(4, 4, 4));
	cube->set_subdivide_width(1);
	cube->set_subdivide_width(2);
	EXPECT_EQ(counter.changes, 0);
	EXPECT_EQ(server->mesh_get_surface_count(RID(cube->get_rid())), 1); // get_rid builds
	EXPECT_EQ(counter.changes, 1);
	EXPECT_EQ(cube->surface_get_array_len(0), 2 * (4 * 2 + 2 * 2 + 4 * 2));
	cube->set_size(Vector3(4, 4, 4));
	cube->set_subdivide_height(0);
	cube->set_flip_faces(false);
	EXPECT_EQ(counter.changes, 4);
	cube->disconnect("changed", &counter, "_on_changed");

	// Guards come before the build.
	Ref<CubeMesh> fresh = memnew(CubeMesh);
	MeshChangeCounter builds;
	builds.watch(fresh.ptr());
	errors.clear();
	EXPECT_EQ(fresh->surface_get_array_len(1), -1);
	EXPECT_EQ(fresh->surface_get_array_index_len(1), -1);
	EXPECT_EQ(fresh->surface_get_format(-1), 0u);
	EXPECT_EQ(fresh->surface_get_arrays(1).size(), 0);
	EXPECT_TRUE(fresh->surface_get_material(1).is_null());
	EXPECT_EQ(fresh->surface_get_primitive_type(5), Mesh::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(errors.count(), 5u);
	EXPECT_EQ(errors.last(), "Index p_idx = 1 is out of bounds (1 = 1).");
	EXPECT_EQ(builds.changes, 0);
	fresh->disconnect("changed", &builds, "_on_changed");
}

TEST_F(PrimitiveMeshTest, ParametersAskingForTooManyVerticesBuildNothing) {
	// As a file may give them: refused with a report, no surface, no hang.
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	sphere->set_radial_segments(60000);
	sphere->set_rings(60000);
	Ref<CubeMesh> cube = memnew(CubeMesh);
	cube->set_subdivide_width(5000);
	cube->set_subdivide_depth(5000);
	for (PrimitiveMesh *mesh : { (PrimitiveMesh *)sphere.ptr(), (PrimitiveMesh *)cube.ptr() }) {
		errors.clear();
		EXPECT_EQ(mesh->get_aabb(), AABB());
		EXPECT_TRUE(reported(errors, "The primitive mesh's parameters ask for too many vertices."));
		EXPECT_TRUE(errors.has("Condition \"pc == 0\" is true."));
	}

	// At the cap's edge the count is the one the generator makes: a cylinder
	// of exactly the most vertices is made, one more ring is refused.
	const struct {
		int rings;
		int vertices; // 0: refused
	} edge[] = {
		{ 4714, int(PrimitiveMesh::MAX_GENERATED_VERTICES) }, // (4714 + 2) * 889 + 2 * 890
		{ 4715, 0 },
	};
	for (const auto &e : edge) {
		SCOPED_TRACE(e.rings);
		Ref<CylinderMesh> cylinder = memnew(CylinderMesh);
		cylinder->set_radial_segments(888);
		cylinder->set_rings(e.rings);
		errors.clear();
		const PoolVector<Vector3> vertices = generated(cylinder.ptr())[Mesh::ARRAY_VERTEX];
		EXPECT_EQ(vertices.size(), e.vertices);
		EXPECT_EQ(reported(errors, "The primitive mesh's parameters ask for too many vertices."), e.vertices == 0);
	}
}

// Small files whose counts ask for more than the allocator gives, loaded
// with every block over 16 MiB refused. A sphere of 100,000 rings wants 6.5
// million vertices; the generator's arrays grow by doubling and cannot do
// without a block they are refused, so only the vertex limit, before any is
// made, keeps the process alive: the sphere is empty with the limit's
// report. A skin of 2^30 binds (64 GiB) keeps no bind, refused at once.
TEST_F(PrimitiveMeshFileTest, CountsOfASmallFileTheAllocatorCannotMeetAreRefused) {
	if (!in_allocation_capped_child("PrimitiveMeshFileTest.CountsOfASmallFileTheAllocatorCannotMeetAreRefused", 16)) {
		return;
	}
	dir.write("sphere.tres", "[qv_resource type=\"SphereMesh\" format=2]\n\n[resource]\nrings = 100000\n");
	dir.write("skin.tres", "[qv_resource type=\"Skin\" format=2]\n\n[resource]\nbind_count = 1073741824\nbind/0/bone = 4\n");
	errors.clear();
	const Ref<SphereMesh> sphere = ResourceLoader::load("res://sphere.tres");
	ASSERT_TRUE(sphere.is_valid());
	EXPECT_EQ(sphere->get_rings(), 100000);
	EXPECT_EQ(sphere->get_aabb(), AABB());
	EXPECT_EQ(sphere->surface_get_array_len(0), 0);
	EXPECT_TRUE(reported(errors, "The primitive mesh's parameters ask for too many vertices."));

	errors.clear();
	const Ref<Skin> skin = ResourceLoader::load("res://skin.tres");
	ASSERT_TRUE(skin.is_valid());
	EXPECT_EQ(skin->get_bind_count(), 0);
	EXPECT_GE(errors.count(), 2u); // the count, and the bind it does not have
	end_allocation_capped_body();
}

// A count has no bound of its own: the largest int is kept, and the build
// then makes nothing, as for any parameters asking for too many vertices;
// also once every count of the shape is that large.
TEST_F(PrimitiveMeshTest, CountsAreKeptHoweverLarge) {
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	Ref<CylinderMesh> cylinder = memnew(CylinderMesh);
	Ref<CapsuleMesh> capsule = memnew(CapsuleMesh);
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Ref<PlaneMesh> plane = memnew(PlaneMesh);
	Ref<PrismMesh> prism = memnew(PrismMesh);
	struct Case {
		Object *mesh;
		const char *property;
	};
	const Case cases[] = {
		{ sphere.ptr(), "radial_segments" },
		{ sphere.ptr(), "rings" },
		{ cylinder.ptr(), "radial_segments" },
		{ cylinder.ptr(), "rings" },
		{ capsule.ptr(), "radial_segments" },
		{ capsule.ptr(), "rings" },
		{ cube.ptr(), "subdivide_width" },
		{ cube.ptr(), "subdivide_height" },
		{ cube.ptr(), "subdivide_depth" },
		{ plane.ptr(), "subdivide_width" },
		{ plane.ptr(), "subdivide_depth" },
		{ prism.ptr(), "subdivide_width" },
		{ prism.ptr(), "subdivide_height" },
		{ prism.ptr(), "subdivide_depth" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.property);
		errors.clear();
		c.mesh->set(c.property, INT32_MAX);
		EXPECT_EQ(c.mesh->get(c.property), Variant(INT32_MAX));
		EXPECT_EQ(Object::cast_to<PrimitiveMesh>(c.mesh)->get_aabb(), AABB());
		EXPECT_TRUE(reported(errors, "The primitive mesh's parameters ask for too many vertices."));
	}
}

TEST_F(PrimitiveMeshTest, FlippingMaterialAndCustomBox) {
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	sphere->set_radial_segments(8);
	sphere->set_rings(4);
	const Array plain = sphere->get_mesh_arrays();
	sphere->set_flip_faces(true);
	const Array flipped = sphere->get_mesh_arrays();
	const PoolVector<int> i0 = plain[Mesh::ARRAY_INDEX], i1 = flipped[Mesh::ARRAY_INDEX];
	const PoolVector<Vector3> n0 = plain[Mesh::ARRAY_NORMAL], n1 = flipped[Mesh::ARRAY_NORMAL];
	ASSERT_EQ(i0.size(), i1.size());
	for (int i = 0; i < i0.size(); i += 3) {
		EXPECT_EQ(i1[i], i0[i + 1]);
		EXPECT_EQ(i1[i + 1], i0[i]);
		EXPECT_EQ(i1[i + 2], i0[i + 2]);
	}
	for (int i = 0; i < n0.size(); i++) {
		EXPECT_TRUE(n1[i].is_equal_approx(-n0[i])) << i;
	}
	EXPECT_EQ(value_text(plain[Mesh::ARRAY_VERTEX]), value_text(flipped[Mesh::ARRAY_VERTEX]));
	EXPECT_EQ(value_text(plain[Mesh::ARRAY_TANGENT]), value_text(flipped[Mesh::ARRAY_TANGENT]));

	// No index array: nothing to flip.
	Ref<QuadMesh> quad = memnew(QuadMesh);
	const Array quad_plain = quad->get_mesh_arrays();
	quad->set_flip_faces(true);
	EXPECT_EQ(value_text(quad->get_mesh_arrays()[Mesh::ARRAY_NORMAL]), value_text(quad_plain[Mesh::ARRAY_NORMAL]));

	// A material set while pending reaches the server with the first build;
	// the custom box goes at once and survives rebuilds.
	Ref<CubeMesh> cube = memnew(CubeMesh);
	Ref<ShaderMaterial> material;
	material.instance();
	cube->set_material(material);
	const AABB big(Vector3(-5, -5, -5), Vector3(10, 10, 10));
	cube->set_custom_aabb(big);
	const RID rid = cube->get_rid();
	EXPECT_EQ(server->mesh_surface_get_material(rid, 0), material->get_rid());
	EXPECT_EQ(server->mesh_get_custom_aabb(rid), big);
	cube->set_size(Vector3(1, 1, 1));
	EXPECT_EQ(server->mesh_get_custom_aabb(rid), big);
	EXPECT_EQ(cube->get_aabb(), AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)));
	cube->set_material(Ref<Material>());
	EXPECT_FALSE(server->mesh_surface_get_material(rid, 0).is_valid());
}

} // namespace QV_TEST_UNIT
