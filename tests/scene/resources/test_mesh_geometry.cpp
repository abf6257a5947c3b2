// What every mesh derives from its surfaces: the cached triangle mesh and
// its faces, the collision shapes, the soft-body test and the outline.

#include "scene/resources/polygon_shapes_3d.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/raw_mesh.h"

namespace QV_TEST_UNIT {

namespace {

// Builds small meshes from literal points and checks what is derived from them: faces, triangle
// mesh, collision shapes, soft-body answer and outline. points_surface makes the array set for one
// surface; most tests add such sets to an ArrayMesh, while the count test fills a RawMesh whose
// reported counts can differ from its arrays. The fixture keeps a physics server alive around each
// test because shapes are created there. Captured errors are cleared just before the calls under
// test, so that later checks see only their reports.
class MeshGeometryTest : public SceneFixture {
protected:
	PhysicsServerSW *physics = nullptr; // the collision shapes' store

	void SetUp() override {
		SceneFixture::SetUp();
		physics = memnew(PhysicsServerSW);
	}
	void TearDown() override {
		// Destroyed before the base fixture is torn down, the reverse of the order in SetUp.
		memdelete(physics);
		SceneFixture::TearDown();
	}
};

// Fills the vertex slot, and the index slot only when indices are given, so an empty list means an
// unindexed surface.
Array points_surface(std::initializer_list<Vector3> p_points, std::initializer_list<int> p_indices = {}) {
	Array a = mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>(p_points) } });
	if (p_indices.size()) {
		a[Mesh::ARRAY_INDEX] = pool_of<int>(p_indices);
	}
	return a;
}

} // namespace

TEST_F(MeshGeometryTest, TrianglesCountAcrossTriangleSurfacesOnly) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	// Four points are one triangle and a corner left over, a total that does not divide by three.
	// The answer is then null or empty, without a report.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, points_surface({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }));
	errors.clear();
	EXPECT_TRUE(mesh->generate_triangle_mesh().is_null());
	EXPECT_EQ(mesh->get_faces().size(), 0);
	EXPECT_TRUE(mesh->create_trimesh_shape().is_null());
	EXPECT_EQ(errors.count(), 0u);

	// Four and five corners make three faces across the two surfaces.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, points_surface({ Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(2, 1, 0), Vector3(0.00004, 5, 0), Vector3(1, 5, 0) }));
	const Ref<TriangleMesh> tm = mesh->generate_triangle_mesh();
	ASSERT_TRUE(tm.is_valid());
	// The null answer from before the second surface was not kept, but this mesh is: asking again
	// returns the same object.
	EXPECT_EQ(mesh->generate_triangle_mesh(), tm); // kept
	const PoolVector<Face3> faces = mesh->get_faces();
	ASSERT_EQ(faces.size(), 3);
	// The corners run on from one surface to the next. Face 2 takes the last three points of the
	// second surface, so its vertex 1 is (0.00004, 5, 0), whose tiny x becomes exactly zero.
	EXPECT_EQ(faces[2].vertex[1].x, 0.0f); // snapped to the triangle mesh's grid
	const Ref<ConcavePolygonShape> concave = mesh->create_trimesh_shape();
	ASSERT_TRUE(concave.is_valid());
	// The shape stores a flat list of corners: 3 faces * 3 corners = 9.
	EXPECT_EQ(concave->get_faces().size(), 9);

	// Strips give no faces; a line surface's points still reach the convex shape.
	Ref<ArrayMesh> mixed;
	mixed.instance();
	mixed->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, points_surface({ Vector3(9, 9, 9), Vector3(8, 8, 8) }));
	mixed->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLE_STRIP, points_surface({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	EXPECT_EQ(mixed->get_faces().size(), 0);
	const Ref<ConvexPolygonShape> convex = mixed->create_convex_shape();
	ASSERT_TRUE(convex.is_valid());
	// Two line points and three strip points, kept in surface order, so the first line point comes
	// first.
	ASSERT_EQ(convex->get_points().size(), 5);
	EXPECT_EQ(convex->get_points()[0], Vector3(9, 9, 9));
}

TEST_F(MeshGeometryTest, CountsTheArraysDoNotHoldGiveNoTriangleMesh) {
	const struct {
		const char *name;
		// What the mesh claims, set apart from what its arrays hold. The first case claims 6
		// vertices over an array of 3; the third claims 6 indices over an array of 3.
		int vertices, indices;
		std::initializer_list<int> index_array; // empty: not indexed
		const char *message;
		bool two_triangles = false; // the vertex array holds six points
	} cases[] = {
		{ "fewer vertices than counted", 6, 0, {}, "A surface has fewer vertices than it reports." },
		{ "more vertices than counted", 3, 0, {}, "A surface has more vertices than it reports.", true },
		{ "more indices than the array", 3, 6, { 0, 1, 2 }, "A surface has fewer indices than it reports." },
		{ "an index past the vertices", 3, 3, { 0, 1, 3 }, "A surface index names no vertex." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<RawMesh> mesh;
		mesh.instance();
		mesh->arrays = c.two_triangles ? points_surface({ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2) }) : points_surface({ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) });
		mesh->format = Mesh::ARRAY_FORMAT_VERTEX;
		// The index bit goes into the format only together with an index array, so the first two
		// cases are read as unindexed.
		if (c.index_array.size()) {
			mesh->arrays[Mesh::ARRAY_INDEX] = pool_of<int>(c.index_array);
			mesh->format |= Mesh::ARRAY_FORMAT_INDEX;
		}
		mesh->vertices = c.vertices;
		mesh->indices = c.indices;
		errors.clear();
		EXPECT_TRUE(mesh->generate_triangle_mesh().is_null());
		EXPECT_EQ(mesh->get_faces().size(), 0);
		// Both calls above may report, so the number is a minimum and only the first message is
		// compared. The assertion also stops the test before an empty list is indexed.
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].message, c.message);
	}
}

TEST_F(MeshGeometryTest, SoftBodyFriendlyNeedsTheDynamicBitAndPlainNormals) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	Array a = points_surface({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	a[Mesh::ARRAY_NORMAL] = pool_of<Vector3>({ Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) });
	// The three surfaces share their arrays and differ only in flags. This one has the dynamic
	// bit, but its compressed normals rule it out.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a, Array(), Mesh::ARRAY_FLAG_DYNAMIC_UPDATE | Mesh::ARRAY_COMPRESS_NORMAL);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a, Array(), Mesh::ARRAY_FLAG_DYNAMIC_UPDATE);
	// With flags of 0 the normals are plain as well, so only the missing dynamic bit can make this
	// one fail.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a, Array(), 0);
	EXPECT_FALSE(mesh->surface_is_softbody_friendly(0));
	EXPECT_TRUE(mesh->surface_is_softbody_friendly(1));
	EXPECT_FALSE(mesh->surface_is_softbody_friendly(2));
}

TEST_F(MeshGeometryTest, OutlinesPushOutAndReverseTheWinding) {
	struct Case {
		const char *name;
		std::vector<Array> surfaces; // each a triangle surface
		// The expected outline indices. Each triangle keeps its first corner and swaps the other
		// two: 0, 1, 2 becomes 0, 2, 1. For two indexed surfaces the second one's indices first
		// move up by the 3 vertices before it, so 3, 4, 5 becomes 3, 5, 4.
		std::vector<int> indices;
	};
	const Array six = points_surface({ Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(5, 0, 0), Vector3(5, 1, 0), Vector3(6, 0, 0) });
	const Array indexed = points_surface({ Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0) }, { 0, 1, 2 });
	const Array plain = points_surface({ Vector3(5, 0, 0), Vector3(5, 1, 0), Vector3(6, 0, 0) });
	const Case cases[] = {
		{ "unindexed", { six }, { 0, 2, 1, 3, 5, 4 } },
		{ "indexed beside unindexed: the indices are dropped", { indexed, plain }, { 0, 2, 1, 3, 5, 4 } },
		{ "two indexed surfaces: offset", { indexed, indexed }, { 0, 2, 1, 3, 5, 4 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ArrayMesh> mesh;
		mesh.instance();
		for (const Array &s : c.surfaces) {
			mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, s);
		}
		// A margin of 0 leaves the positions alone, so this loop is about merging and winding
		// only.
		const Ref<ArrayMesh> outline = mesh->create_outline(0);
		ASSERT_TRUE(outline.is_valid());
		ASSERT_EQ(outline->get_surface_count(), 1);
		const PoolVector<int> got = outline->surface_get_arrays(0)[Mesh::ARRAY_INDEX];
		EXPECT_EQ(std::vector<int>(got.read().ptr(), got.read().ptr() + got.size()), c.indices);
	}

	// Two triangles meeting at a right angle: the shared corners go out
	// along the sum of both normals, the others along their own.
	Ref<ArrayMesh> corner;
	corner.instance();
	corner->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, points_surface({ Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) }));
	const Ref<ArrayMesh> pushed = corner->create_outline(1);
	const PoolVector<Vector3> v = pushed->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
	// Corner 0 lies at the origin and belongs to both faces, with normals (0, 0, 1) and (1, 0, 0).
	// Their sum is normalised, so the corner moves by exactly the margin of 1.
	EXPECT_TRUE(v[0].is_equal_approx(Vector3(1, 0, 1).normalized()));
	// Used by the first face only: (1, 0, 0) + (0, 0, 1).
	EXPECT_TRUE(v[2].is_equal_approx(Vector3(1, 0, 1)));
	// A face whose normal is too small to measure has none: its vertices
	// stay where they are, however wide the margin.
	Ref<ArrayMesh> speck;
	speck.instance();
	speck->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, points_surface({ Vector3(), Vector3(1e-20, 0, 0), Vector3(0, 1e-20, 0) }));
	// Edges of 1e-20 give a cross product near 1e-40, whose square is zero in 32-bit floats. The
	// huge margin would throw the vertices far away if any direction were left.
	const PoolVector<Vector3> still = speck->create_outline(1e38)->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
	ASSERT_EQ(still.size(), 3);
	EXPECT_EQ(still[0], Vector3());
	// This reads the right-angle outline again, not the speck: vertex 4 of the second face, (0, 0,
	// 1) + (1, 0, 0).
	EXPECT_TRUE(v[4].is_equal_approx(Vector3(1, 0, 1)));

	// Nothing to outline.
	Ref<ArrayMesh> strips;
	strips.instance();
	strips->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLE_STRIP, points_surface({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	errors.clear();
	EXPECT_TRUE(strips->create_outline(1).is_null());
	// No triangle surface was there to merge, so the collected arrays never reach ARRAY_MAX slots,
	// and that is the condition reported.
	EXPECT_EQ(errors.last(), "Condition \"arrays.size() != ARRAY_MAX\" is true. Returned: Ref<ArrayMesh>()");
}

} // namespace QV_TEST_UNIT
