// MeshDataTool: the vertex, edge and face lists with their adjacency, the
// per-vertex edits and their format bits, the face normal, the guards, and
// a surface edited and committed back.

#include "scene/resources/mesh_data_tool.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/allocation_cap.h"

namespace QV_TEST_UNIT {

namespace {

using MeshDataToolTest = SceneFixture;

// Copies the values into a std::vector so that a whole adjacency list, its order and repeats
// included, can be compared in one expectation.
std::vector<int> list_of(const Vector<int> &p_values) {
	return std::vector<int>(p_values.ptr(), p_values.ptr() + p_values.size());
}

// Builds a mesh with one surface and no blend shapes. The result of adding the surface is not
// checked here, so a caller that depends on it has to look at the surface count itself.
Ref<ArrayMesh> mesh_of(const Array &p_arrays, Mesh::PrimitiveType p_primitive = Mesh::PRIMITIVE_TRIANGLES) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(p_primitive, p_arrays, Array(), 0);
	return mesh;
}

} // namespace

// Under an allocation cap: vertex records, or faces, the allocator refuses
// room for leave the tool empty and fail the call; the process goes on.
TEST_F(MeshDataToolTest, RecordsTheAllocatorRefusesLeaveTheToolEmpty) {
	// The body below runs only where this returns true. The string repeats this test's suite and
	// name, so renaming the test means changing it too.
	if (!in_allocation_capped_child("MeshDataToolTest.RecordsTheAllocatorRefusesLeaveTheToolEmpty", 8)) {
		return;
	}
	PoolVector<Vector3> many; // 1.2 MB of points, over 10 MB of records
	// With no index array the points are read as consecutive triples, and 99999 divides evenly
	// into 33333 faces.
	ASSERT_EQ(many.resize(99999), OK);
	{
		PoolVector<Vector3>::Write w = many.write();
		for (int i = 0; i < many.size(); i++) {
			// x alone makes every point distinct, as a float holds whole numbers of this size
			// exactly.
			w[i] = Vector3(i, i % 3, 0);
		}
	}
	PoolVector<int> repeated; // one triangle 250,000 times: over 8 MB of faces
	ASSERT_EQ(repeated.resize(750000), OK);
	{
		PoolVector<int>::Write w = repeated.write();
		for (int i = 0; i < repeated.size(); i++) {
			// Every face reuses vertices 0, 1 and 2, so only the face list grows large while the
			// vertices stay at three.
			w[i] = i % 3;
		}
	}
	const struct {
		const char *refused;
		Ref<ArrayMesh> mesh;
	} cases[] = {
		{ "vertices", mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, many } })) },
		{ "faces", mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0) }) }, { Mesh::ARRAY_INDEX, repeated } })) },
	};
	const Ref<ArrayMesh> small = mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0) }) } }));
	for (const auto &c : cases) {
		SCOPED_TRACE(c.refused);
		ASSERT_EQ(c.mesh->get_surface_count(), 1);
		Ref<MeshDataTool> tool;
		tool.instance();
		// The tool is filled first, so the zero counts below show that the failed call emptied it
		// and not that it was never used.
		ASSERT_EQ(tool->create_from_surface(small, 0), OK);
		errors.clear();
		EXPECT_EQ(tool->create_from_surface(c.mesh, 0), ERR_INVALID_PARAMETER);
		EXPECT_GE(errors.count(), 1u);
		EXPECT_EQ(tool->get_vertex_count(), 0);
		EXPECT_EQ(tool->get_edge_count(), 0);
		EXPECT_EQ(tool->get_face_count(), 0);
		// A failed call must not spoil the tool: the same object loads a small surface again.
		EXPECT_EQ(tool->create_from_surface(small, 0), OK);
	}
	end_allocation_capped_body();
}

TEST_F(MeshDataToolTest, AdjacencyOfTwoTriangles) {
	Ref<MeshDataTool> tool;
	tool.instance();
	errors.clear();
	EXPECT_EQ(tool->get_format(), 0);
	EXPECT_EQ(tool->get_vertex_color(0), Color(0, 0, 0, 1));
	EXPECT_EQ(errors.last(), "Index p_idx = 0 is out of bounds (vertices.size() = 0).");

	const PoolVector<Vector3> quad = pool_of<Vector3>({ Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) });
	// The triangles (0, 1, 2) and (2, 1, 3) share the side between vertices 1 and 2.
	const Ref<ArrayMesh> mesh = mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, quad }, { Mesh::ARRAY_INDEX, pool_of<int>({ 0, 1, 2, 2, 1, 3 }) } }));
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(tool->get_vertex_count(), 4);
	EXPECT_EQ(tool->get_face_count(), 2);
	ASSERT_EQ(tool->get_edge_count(), 5);
	// Edges are numbered as the corners are walked, with the lower vertex first. Face 0 gives 0-1,
	// 1-2 and 2-0, stored as 0-2; face 1 finds 2-1 already there as edge 1, then adds 1-3 and 3-2,
	// stored as 2-3.
	const int ends[5][2] = { { 0, 1 }, { 1, 2 }, { 0, 2 }, { 1, 3 }, { 2, 3 } };
	for (int e = 0; e < 5; e++) {
		EXPECT_EQ(tool->get_edge_vertex(e, 0), ends[e][0]) << e;
		EXPECT_EQ(tool->get_edge_vertex(e, 1), ends[e][1]) << e;
	}
	EXPECT_EQ(list_of(tool->get_edge_faces(1)), (std::vector<int>{ 0, 1 }));
	EXPECT_EQ(list_of(tool->get_vertex_edges(1)), (std::vector<int>{ 0, 1, 3 }));
	EXPECT_EQ(list_of(tool->get_vertex_faces(1)), (std::vector<int>{ 0, 1 }));
	// Edge slot n of a face joins corner n to the next one, and slot 2 closes back to corner 0.
	EXPECT_EQ(tool->get_face_edge(1, 0), 1);
	EXPECT_EQ(tool->get_face_edge(1, 1), 3);
	EXPECT_EQ(tool->get_face_edge(1, 2), 4);
	// These corners run clockwise seen from +z, and the normal points towards that viewer.
	EXPECT_TRUE(tool->get_face_normal(0).is_equal_approx(Vector3(0, 0, 1)));
	EXPECT_EQ(tool->get_face_vertex(0, 3), -1);

	// A repeated corner: an edge from a vertex to itself, listed twice.
	const Ref<ArrayMesh> pinched = mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, quad }, { Mesh::ARRAY_INDEX, pool_of<int>({ 2, 2, 3 }) } }));
	ASSERT_EQ(tool->create_from_surface(pinched, 0), OK);
	EXPECT_EQ(tool->get_edge_vertex(0, 0), 2);
	EXPECT_EQ(tool->get_edge_vertex(0, 1), 2);
	// Edge 0 is listed once for each of its ends, both being vertex 2. The sides 2-3 and 3-2 are
	// one edge, listed once here but holding face 0 twice.
	EXPECT_EQ(list_of(tool->get_vertex_edges(2)), (std::vector<int>{ 0, 0, 1 }));
	EXPECT_EQ(list_of(tool->get_vertex_faces(2)), (std::vector<int>{ 0, 0 }));
	EXPECT_EQ(list_of(tool->get_edge_faces(1)), (std::vector<int>{ 0, 0 }));
	EXPECT_EQ(tool->get_face_normal(0), Vector3());
	// A face of no area has the normal (0, 0, 0), without a negative zero
	// that a script would see printed as "-0".
	const Ref<ArrayMesh> flat = mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(5, 5, 0), Vector3() }) } }));
	ASSERT_EQ(tool->create_from_surface(flat, 0), OK);
	// Compared as text because -0 == 0 holds for floats, so comparing vectors would miss a
	// negative zero.
	EXPECT_EQ(String(tool->get_face_normal(0)), String("0, 0, 0"));
	// So has one whose normal is too small to measure.
	const Ref<ArrayMesh> speck = mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(1e-20, 0, 0), Vector3(0, 1e-20, 0) }) } }));
	ASSERT_EQ(tool->create_from_surface(speck, 0), OK);
	// The sides' cross product is about 1e-40, and squaring that for a length underflows to zero
	// in a float.
	EXPECT_EQ(String(tool->get_face_normal(0)), String("0, 0, 0"));

	// Refusals keep what the tool holds.
	const Ref<ArrayMesh> lines = mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, quad } }), Mesh::PRIMITIVE_LINES);
	EXPECT_EQ(tool->create_from_surface(lines, 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(tool->create_from_surface(mesh, 4), ERR_INVALID_PARAMETER);
	EXPECT_EQ(tool->create_from_surface(Ref<ArrayMesh>(), 0), ERR_INVALID_PARAMETER);
	// The one face is still that of the last surface loaded, unlike after a refused allocation,
	// which returns the same error but empties the tool.
	EXPECT_EQ(tool->get_face_count(), 1);
}

TEST_F(MeshDataToolTest, EditsCommitAsANewIndexedSurface) {
	const PoolVector<Vector3> tri = pool_of<Vector3>({ Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 1, 0), Vector3(3, 0, 0) });
	const Ref<ArrayMesh> mesh = mesh_of(mesh_arrays({ { Mesh::ARRAY_VERTEX, tri } }));
	Ref<MeshDataTool> tool;
	tool.instance();
	ASSERT_EQ(tool->create_from_surface(mesh, 0), OK);
	EXPECT_EQ(tool->get_face_count(), 2); // consecutive triples
	tool->set_vertex(5, Vector3(9, 9, 9));
	tool->set_vertex_normal(0, Vector3(0, 0, 1));
	// Setting one vertex's normal turns the bit on for the whole surface, so the commit writes
	// normals for all six vertices and those left unset come out as zero.
	EXPECT_EQ(tool->get_format() & Mesh::ARRAY_FORMAT_NORMAL, int(Mesh::ARRAY_FORMAT_NORMAL));
	Vector<int> six_bones;
	Vector<float> six_weights;
	for (int i = 0; i < 6; i++) {
		six_bones.push_back(i + 1);
		six_weights.push_back(0.1f * (i + 1));
	}
	tool->set_vertex_bones(2, six_bones);
	tool->set_vertex_weights(2, six_weights);
	tool->set_vertex_meta(1, "tag");
	tool->set_face_meta(1, 42);

	// Committing adds a surface to the mesh it is given, so the source stays as surface 0 and the
	// edited copy becomes surface 1.
	ASSERT_EQ(tool->commit_to_surface(mesh), OK);
	ASSERT_EQ(mesh->get_surface_count(), 2);
	const Array a = mesh->surface_get_arrays(1);
	EXPECT_EQ(PoolVector<Vector3>(a[Mesh::ARRAY_VERTEX])[5], Vector3(9, 9, 9));
	const PoolVector<int> index = a[Mesh::ARRAY_INDEX];
	// The source had no index array; the commit writes one from the faces' corners.
	EXPECT_EQ(std::vector<int>(index.read().ptr(), index.read().ptr() + index.size()), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
	const PoolVector<Vector3> normals = a[Mesh::ARRAY_NORMAL];
	EXPECT_TRUE(normals[0].is_equal_approx(Vector3(0, 0, 1)));
	EXPECT_EQ(normals[1], Vector3());
	const PoolVector<int> bones = a[Mesh::ARRAY_BONES];
	// Bones are stored four to a vertex, so vertex 2 owns entries 8 to 11 and keeps bones 1 to 4
	// of its six.
	EXPECT_EQ(bones[8], 1);
	EXPECT_EQ(bones[11], 4); // only four kept
	EXPECT_EQ(bones[0], 0); // a vertex given none commits zeros
	EXPECT_EQ(tool->get_vertex_meta(1), Variant("tag")); // still there

	// The mesh's refusal reaches the caller.
	tool->clear();
	errors.clear();
	// The cleared tool has no vertices to offer, and the refused commit leaves the mesh's two
	// surfaces as they were.
	EXPECT_EQ(tool->commit_to_surface(mesh), ERR_INVALID_PARAMETER);
	EXPECT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(errors.errors.back().message, "The mesh refused the committed surface.");
}

} // namespace QV_TEST_UNIT
