// SurfaceTool: building (the begun and first-vertex rules, influences,
// tangent signs, fans, smooth-group keys), committing, indexing, normals
// and tangents, and reading surfaces back and merging them.

#include "scene/resources/material.h"
#include "scene/resources/surface_tool.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/allocation_cap.h"

namespace QV_TEST_UNIT {

namespace {

using SurfaceToolTest = SceneFixture;

std::vector<Vector3> positions_of(SurfaceTool &p_tool) {
	std::vector<Vector3> out;
	for (const List<SurfaceTool::Vertex>::Element *E = p_tool.get_vertex_array().front(); E; E = E->next()) {
		out.push_back(E->get().vertex);
	}
	return out;
}

std::vector<int> indices_of(const SurfaceTool &p_tool) {
	std::vector<int> out;
	for (const List<int>::Element *E = p_tool.get_index_array().front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

// Adds the triangles of p_corners (three per triangle), all with p_uv.
void add_triangles(SurfaceTool &p_tool, const std::vector<Vector3> &p_corners, const Vector2 &p_uv = Vector2()) {
	for (const Vector3 &c : p_corners) {
		p_tool.add_uv(p_uv);
		p_tool.add_vertex(c);
	}
}

// The twelve triangles of a unit cube, corners equal in every attribute.
std::vector<Vector3> cube_triangles() {
	const Vector3 p[8] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(1, 1, 1), Vector3(0, 1, 1) };
	const int quads[6][4] = { { 0, 3, 2, 1 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 3, 7, 6, 2 }, { 0, 4, 7, 3 }, { 1, 2, 6, 5 } };
	std::vector<Vector3> out;
	for (const auto &q : quads) {
		for (int k : { q[0], q[1], q[2], q[0], q[2], q[3] }) {
			out.push_back(p[k]);
		}
	}
	return out;
}

} // namespace

TEST_F(SurfaceToolTest, SettersFollowTheBegunAndFirstVertexRules) {
	Ref<SurfaceTool> st;
	st.instance();
	errors.clear();
	st->add_color(Color(1, 0, 0));
	st->add_vertex(Vector3());
	st->add_index(0);
	EXPECT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.last(), "Condition \"!begun\" is true.");
	// A new or cleared tool draws lines, so normals are refused.
	st->generate_normals();
	EXPECT_EQ(errors.last(), "Condition \"primitive != Mesh::PRIMITIVE_TRIANGLES\" is true.");

	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_normal(Vector3(0, 1, 0));
	st->add_vertex(Vector3(1, 2, 3));
	errors.clear();
	st->add_color(Color(1, 0, 0)); // after the first vertex: refused
	EXPECT_EQ(errors.last(), "Condition \"!first && !(format & Mesh::ARRAY_FORMAT_COLOR)\" is true.");
	st->add_normal(Vector3(0, 0, 1)); // known: taken
	st->add_vertex(Vector3(4, 5, 6));
	st->add_vertex(Vector3(7, 8, 9));
	const Array a = st->commit_to_arrays();
	EXPECT_EQ(a[Mesh::ARRAY_COLOR].get_type(), Variant::NIL);
	const PoolVector<Vector3> normals = a[Mesh::ARRAY_NORMAL];
	EXPECT_EQ(normals[0], Vector3(0, 1, 0));
	EXPECT_EQ(normals[2], Vector3(0, 0, 1));

	// A new surface starts from the old one's last colour, which it only
	// carries when the colour is given again before its first vertex.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_color(Color(1, 0, 0));
	st->add_vertex(Vector3());
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_vertex(Vector3());
	EXPECT_EQ(st->get_vertex_array().front()->get().color, Color(1, 0, 0));
	EXPECT_EQ(st->commit_to_arrays()[Mesh::ARRAY_COLOR].get_type(), Variant::NIL);

	// The index bit without indices: a continuing report, the slot stays nil.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_vertex(Vector3());
	st->add_index(0);
	st->clear();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_vertex(Vector3());
	st->index();
	st->deindex();
	EXPECT_EQ(st->commit_to_arrays()[Mesh::ARRAY_INDEX].get_type(), Variant::NIL);
}

TEST_F(SurfaceToolTest, InfluencesBecomeFourPerVertex) {
	struct Case {
		const char *name;
		std::vector<int> bones;
		std::vector<float> weights;
		std::vector<int> kept_bones;
		std::vector<float> kept_weights;
	};
	// More than four: the four heaviest, renormalised (heaviest first);
	// equal weights keep their given order.
	const Case cases[] = {
		{ "five", { 1, 2, 3, 4, 5 }, { 0.1f, 0.5f, 0.2f, 0.05f, 0.15f }, { 2, 3, 5, 1 }, { 0.5f / 0.95f, 0.2f / 0.95f, 0.15f / 0.95f, 0.1f / 0.95f } },
		{ "ties", { 1, 2, 3, 4, 5, 6 }, { 0.1f, 0.3f, 0.1f, 0.3f, 0.1f, 0.1f }, { 2, 4, 1, 3 }, { 0.375f, 0.375f, 0.125f, 0.125f } },
		{ "two: padded, not renormalised", { 7, 9 }, { 0.25f, 0.75f }, { 7, 9, 0, 0 }, { 0.25f, 0.75f, 0, 0 } },
		{ "all zero", { 1, 2, 3, 4, 5, 6 }, { 0, 0, 0, 0, 0, 0 }, { 1, 2, 3, 4 }, { 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<SurfaceTool> st;
		st.instance();
		st->begin(Mesh::PRIMITIVE_POINTS);
		Vector<int> bones;
		Vector<float> weights;
		for (int b : c.bones) {
			bones.push_back(b);
		}
		for (float w : c.weights) {
			weights.push_back(w);
		}
		st->add_bones(bones);
		st->add_weights(weights);
		st->add_vertex(Vector3());
		const SurfaceTool::Vertex &v = st->get_vertex_array().front()->get();
		ASSERT_EQ(v.bones.size(), 4);
		ASSERT_EQ(v.weights.size(), 4);
		for (int i = 0; i < 4; i++) {
			if (!c.kept_bones.empty()) {
				EXPECT_EQ(v.bones[i], c.kept_bones[i]) << i;
			}
			EXPECT_FLOAT_EQ(v.weights[i], c.kept_weights[i]) << i;
		}
	}

	// Bones without weights: every vertex refused.
	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_POINTS);
	Vector<int> three;
	three.push_back(1);
	three.push_back(2);
	three.push_back(3);
	st->add_bones(three);
	errors.clear();
	st->add_vertex(Vector3());
	EXPECT_EQ(errors.last(), "Condition \"vtx.weights.size() != vtx.bones.size()\" is true.");
	EXPECT_EQ(st->get_vertex_array().size(), 0);
}

TEST_F(SurfaceToolTest, TangentSignFansAndSmoothGroupKeys) {
	struct Case {
		Plane tangent;
		Vector3 normal;
		float w;
	};
	const Case cases[] = {
		{ Plane(1, 0, 0, -1), Vector3(0, 1, 0), -1 },
		{ Plane(1, 0, 0, 1), Vector3(0, 1, 0), 1 },
		{ Plane(1, 0, 0, 0), Vector3(0, 1, 0), 1 },
		{ Plane(1, 0, 0, -1), Vector3(1, 0, 0), 1 }, // normal along the tangent
	};
	for (const Case &c : cases) {
		Ref<SurfaceTool> st;
		st.instance();
		st->begin(Mesh::PRIMITIVE_POINTS);
		st->add_normal(c.normal);
		st->add_tangent(c.tangent);
		st->add_vertex(Vector3());
		const PoolVector<real_t> t = st->commit_to_arrays()[Mesh::ARRAY_TANGENT];
		EXPECT_EQ(t[3], c.w);
	}

	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	Vector<Vector3> fan;
	for (int i = 0; i < 5; i++) {
		fan.push_back(Vector3(i, 0, 0));
	}
	Vector<Color> one_colour;
	one_colour.push_back(Color(0, 1, 0));
	st->add_triangle_fan(fan, Vector<Vector2>(), one_colour);
	EXPECT_EQ(positions_of(*st.ptr()), (std::vector<Vector3>{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0) }));
	const PoolVector<Color> colours = st->commit_to_arrays()[Mesh::ARRAY_COLOR];
	EXPECT_EQ(colours[8], Color(0, 1, 0));

	Ref<SurfaceTool> points;
	points.instance();
	points->begin(Mesh::PRIMITIVE_POINTS);
	errors.clear();
	points->add_triangle_fan(fan);
	EXPECT_EQ(errors.last(), "Condition \"primitive != Mesh::PRIMITIVE_TRIANGLES\" is true.");
}

TEST_F(SurfaceToolTest, CommitAddsOneSurfaceWithTheMaterial) {
	Ref<SurfaceTool> st;
	st.instance();
	Ref<ArrayMesh> empty = st->commit();
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->get_surface_count(), 0);

	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	add_triangles(*st.ptr(), { Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0) });
	Ref<ShaderMaterial> material;
	material.instance();
	st->set_material(material);
	Ref<ArrayMesh> mesh = st->commit();
	st->commit(mesh);
	ASSERT_EQ(mesh->get_surface_count(), 2);
	EXPECT_EQ(mesh->surface_get_material(1), material);
	EXPECT_EQ(mesh->surface_get_array_len(1), 3);
	EXPECT_EQ(mesh->surface_get_format(0), uint32_t(Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_FORMAT_TEX_UV | Mesh::ARRAY_COMPRESS_DEFAULT));
}

// Under an allocation cap: arrays the allocator refuses give commit_to_arrays
// the empty result and commit no surface, and a refused table leaves deindex
// undone; the process goes on. 600,000 coloured vertices: the colours take
// 9.6 MB as one array, the vertices 57 MB as one table; the list holds them
// in blocks of one vertex.
TEST_F(SurfaceToolTest, ArraysTheAllocatorRefusesAreNotWrittenThrough) {
	if (!in_allocation_capped_child("SurfaceToolTest.ArraysTheAllocatorRefusesAreNotWrittenThrough", 8)) {
		return;
	}
	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_POINTS);
	const int n = 600000;
	for (int i = 0; i < n; i++) {
		st->add_color(Color(1, 0, 0));
		st->add_vertex(Vector3(i, 0, 0));
	}
	errors.clear();
	EXPECT_TRUE(st->commit_to_arrays().empty());
	EXPECT_EQ(st->commit()->get_surface_count(), 0);
	st->index();
	ASSERT_EQ(st->get_index_array().size(), n);
	st->deindex();
	EXPECT_EQ(st->get_index_array().size(), n); // still indexed
	EXPECT_EQ(st->get_vertex_array().size(), n);
	EXPECT_EQ(st->get_vertex_array().back()->get().vertex, Vector3(n - 1, 0, 0));
	EXPECT_GE(errors.count(), 3u);
	end_allocation_capped_body();
}

TEST_F(SurfaceToolTest, IndexMergesEqualVerticesAndDeindexRestoresThem) {
	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	const Vector3 A(0, 0, 0), B(1, 0, 0), C(1, 1, 0), D(0, 1, 0);
	add_triangles(*st.ptr(), { A, B, C, A, C, D });
	// At B's position but a texture coordinate of its own: kept apart.
	st->add_uv(Vector2(1, 1));
	st->add_vertex(B);
	st->index();
	EXPECT_EQ(positions_of(*st.ptr()), (std::vector<Vector3>{ A, B, C, D, B }));
	EXPECT_EQ(indices_of(*st.ptr()), (std::vector<int>{ 0, 1, 2, 0, 2, 3, 4 }));
	EXPECT_TRUE(st->get_format() & Mesh::ARRAY_FORMAT_INDEX);
	st->index(); // already indexed: nothing changes
	EXPECT_EQ(indices_of(*st.ptr()).size(), 7u);

	st->deindex();
	EXPECT_EQ(positions_of(*st.ptr()), (std::vector<Vector3>{ A, B, C, A, C, D, B }));
	EXPECT_FALSE(st->get_format() & Mesh::ARRAY_FORMAT_INDEX);

	// An index equal to the vertex count stops the expansion there.
	Ref<SurfaceTool> bad;
	bad.instance();
	bad->begin(Mesh::PRIMITIVE_TRIANGLES);
	bad->add_vertex(A);
	bad->add_vertex(B);
	bad->add_index(1);
	bad->add_index(2);
	errors.clear();
	bad->deindex();
	EXPECT_EQ(errors.last(), "Index E->get() = 2 is out of bounds (varr.size() = 2).");
	EXPECT_EQ(positions_of(*bad.ptr()), (std::vector<Vector3>{ B }));
	EXPECT_EQ(indices_of(*bad.ptr()).size(), 2u);

	// Equal but for the sign of a zero: equal, yet hashed apart.
	SurfaceTool::Vertex plus, minus;
	minus.vertex.x = -0.0f;
	EXPECT_TRUE(plus == minus);
	EXPECT_NE(SurfaceTool::VertexHasher::hash(plus), SurfaceTool::VertexHasher::hash(minus));
}

TEST_F(SurfaceToolTest, NormalsFlatSmoothAndPerGroup) {
	struct Case {
		const char *name;
		bool flip;
		std::vector<Vector3> triangle;
		Vector3 normal;
	};
	const Case cases[] = {
		{ "counter-clockwise from +z", false, { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0) }, Vector3(0, 0, 1) },
		{ "flipped", true, { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0) }, Vector3(0, 0, -1) },
		{ "degenerate", false, { Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2) }, Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<SurfaceTool> st;
		st.instance();
		st->begin(Mesh::PRIMITIVE_TRIANGLES);
		add_triangles(*st.ptr(), c.triangle);
		st->generate_normals(c.flip);
		for (const List<SurfaceTool::Vertex>::Element *E = st->get_vertex_array().front(); E; E = E->next()) {
			EXPECT_EQ(E->get().normal, c.normal);
		}
		EXPECT_TRUE(st->get_format() & Mesh::ARRAY_FORMAT_NORMAL);
	}

	// A smooth cube: each corner gets the normalised sum of the normals of
	// the triangles using it (a face whose two triangles both use it, twice).
	Ref<SurfaceTool> cube;
	cube.instance();
	cube->begin(Mesh::PRIMITIVE_TRIANGLES);
	cube->add_smooth_group(true);
	add_triangles(*cube.ptr(), cube_triangles());
	cube->generate_normals();
	for (const List<SurfaceTool::Vertex>::Element *E = cube->get_vertex_array().front(); E; E = E->next()) {
		const Vector3 p = E->get().vertex;
		Vector3 sum;
		const std::vector<Vector3> tris = cube_triangles();
		for (size_t t = 0; t < tris.size(); t += 3) {
			if (tris[t] == p || tris[t + 1] == p || tris[t + 2] == p) {
				sum += (tris[t] - tris[t + 2]).cross(tris[t] - tris[t + 1]).normalized();
			}
		}
		EXPECT_TRUE(E->get().normal.is_equal_approx(sum.normalized())) << E->get().normal.x << " " << E->get().normal.y << " " << E->get().normal.z;
	}

	// A smooth group switched on after two of four triangles of one plane:
	// the first two stay flat, the last two meet; key 4 is never reached.
	Ref<SurfaceTool> half;
	half.instance();
	half->begin(Mesh::PRIMITIVE_TRIANGLES);
	const std::vector<Vector3> strip = { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 1) };
	add_triangles(*half.ptr(), strip);
	half->add_smooth_group(true);
	add_triangles(*half.ptr(), strip);
	half->add_smooth_group(false); // key 12: beyond the last triangle
	half->generate_normals();
	std::vector<Vector3> n;
	for (const List<SurfaceTool::Vertex>::Element *E = half->get_vertex_array().front(); E; E = E->next()) {
		n.push_back(E->get().normal);
	}
	EXPECT_EQ(n[1], Vector3(0, 0, 1)); // flat
	EXPECT_NE(n[4], n[1]); // flat, the other face
	EXPECT_EQ(n[7], n[10]); // the shared corner (0, 1, 0), smoothed
	EXPECT_NE(n[7], n[1]);

	// Seven vertices: the third triangle is missing a corner.
	Ref<SurfaceTool> odd;
	odd.instance();
	odd->begin(Mesh::PRIMITIVE_TRIANGLES);
	add_triangles(*odd.ptr(), { Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(5, 5, 5) });
	errors.clear();
	odd->generate_normals();
	EXPECT_EQ(errors.last(), "Condition \"!v[1]\" is true.");
	EXPECT_EQ(odd->get_vertex_array().front()->get().normal, Vector3(0, 0, 1));
	EXPECT_FALSE(odd->get_format() & Mesh::ARRAY_FORMAT_NORMAL);

	// An indexed tool comes back indexed, its smooth groups used up.
	Ref<SurfaceTool> indexed;
	indexed.instance();
	indexed->begin(Mesh::PRIMITIVE_TRIANGLES);
	indexed->add_smooth_group(true);
	add_triangles(*indexed.ptr(), cube_triangles());
	indexed->index();
	indexed->generate_normals();
	EXPECT_EQ(indexed->get_vertex_array().size(), 8);
	EXPECT_EQ(indices_of(*indexed.ptr()).size(), 36u);
}

TEST_F(SurfaceToolTest, TangentsFollowTheTextureAxes) {
	// A quad in XY facing +z, u along +x and v along -y.
	const Vector3 corners[4] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	const Vector2 uvs[4] = { Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) };
	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	for (int k : { 0, 2, 1, 0, 3, 2 }) {
		st->add_normal(Vector3(0, 0, 1));
		st->add_uv(uvs[k]);
		st->add_vertex(corners[k]);
	}
	st->index();
	st->generate_tangents();
	ASSERT_TRUE(st->get_format() & Mesh::ARRAY_FORMAT_TANGENT);
	const Array a = st->commit_to_arrays();
	const PoolVector<real_t> t = a[Mesh::ARRAY_TANGENT];
	ASSERT_EQ(t.size(), 16);
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(t[i * 4 + 0], 1, 1e-5);
		EXPECT_NEAR(t[i * 4 + 1], 0, 1e-5);
		EXPECT_NEAR(t[i * 4 + 2], 0, 1e-5);
		// The binormal kept is the negated bitangent (+y here, as v grows
		// down); w is the side of normal x tangent it lies on.
		const SurfaceTool::Vertex *v = nullptr;
		int n = 0;
		for (const List<SurfaceTool::Vertex>::Element *E = st->get_vertex_array().front(); E; E = E->next(), n++) {
			if (n == i) {
				v = &E->get();
			}
		}
		EXPECT_EQ(t[i * 4 + 3], v->binormal.dot(v->normal.cross(v->tangent)) < 0 ? -1 : 1);
		EXPECT_TRUE(v->binormal.is_equal_approx(Vector3(0, 1, 0)));
	}

	// The refusals.
	Ref<SurfaceTool> bare;
	bare.instance();
	bare->begin(Mesh::PRIMITIVE_TRIANGLES);
	bare->add_normal(Vector3(0, 0, 1));
	bare->add_vertex(Vector3());
	errors.clear();
	bare->generate_tangents();
	EXPECT_EQ(errors.last(), "Condition \"!(format & Mesh::ARRAY_FORMAT_TEX_UV)\" is true.");
	Ref<SurfaceTool> two;
	two.instance();
	two->begin(Mesh::PRIMITIVE_TRIANGLES);
	two->add_normal(Vector3(0, 0, 1));
	two->add_uv(Vector2());
	two->add_vertex(Vector3());
	two->add_vertex(Vector3(1, 0, 0));
	two->generate_tangents();
	EXPECT_EQ(errors.last(), "Condition \"!res\" is true.");
	EXPECT_FALSE(two->get_format() & Mesh::ARRAY_FORMAT_TANGENT);

	// An index past the last vertex reads zeros and stores nothing there.
	two->add_index(0);
	two->add_index(1);
	two->add_index(5);
	errors.clear();
	two->generate_tangents();
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_TRUE(two->get_format() & Mesh::ARRAY_FORMAT_TANGENT);
}

TEST_F(SurfaceToolTest, ReadsSurfacesBackAndMergesThem) {
	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	const std::vector<Vector3> cube = cube_triangles();
	for (size_t i = 0; i < cube.size(); i++) {
		st->add_normal(Vector3(0, 0, 1));
		st->add_uv(Vector2(float(i), 0));
		st->add_vertex(cube[i]);
	}
	st->index();
	Ref<ShaderMaterial> material;
	material.instance();
	st->set_material(material);
	const Ref<ArrayMesh> mesh = st->commit(Ref<ArrayMesh>(), 0);

	Ref<SurfaceTool> back;
	back.instance();
	back->create_from(mesh, 0);
	EXPECT_EQ(back->get_vertex_array().size(), 36);
	EXPECT_EQ(indices_of(*back.ptr()).size(), 36u);
	EXPECT_EQ(back->get_format(), 275u);
	const Ref<ArrayMesh> again = back->commit();
	EXPECT_EQ(again->surface_get_material(0), material);
	EXPECT_EQ(again->surface_get_primitive_type(0), Mesh::PRIMITIVE_TRIANGLES);

	// A bad surface index: the mesh's report, then the array count's.
	errors.clear();
	back->create_from(mesh, 3);
	EXPECT_TRUE(errors.has("Index p_idx = 3 is out of bounds (surfaces.size() = 1)."));
	EXPECT_TRUE(errors.has("Condition \"arr.size() != RedoruRezize::ARRAY_MAX\" is true."));
	EXPECT_EQ(back->get_vertex_array().size(), 0);

	// The sign of a stored tangent survives the trip.
	Ref<SurfaceTool> signed_tool;
	signed_tool.instance();
	signed_tool->begin(Mesh::PRIMITIVE_TRIANGLES);
	signed_tool->add_normal(Vector3(0, 1, 0));
	signed_tool->add_tangent(Plane(1, 0, 0, -1));
	add_triangles(*signed_tool.ptr(), { Vector3(), Vector3(0, 0, 1), Vector3(1, 0, 0) });
	Ref<SurfaceTool> reread;
	reread.instance();
	reread->create_from(signed_tool->commit(Ref<ArrayMesh>(), 0), 0);
	EXPECT_EQ(PoolVector<real_t>(reread->commit_to_arrays()[Mesh::ARRAY_TANGENT])[3], -1);

	// Two triangles appended under two translations.
	Ref<SurfaceTool> tri;
	tri.instance();
	tri->begin(Mesh::PRIMITIVE_TRIANGLES);
	tri->add_normal(Vector3(0, 0, 1));
	add_triangles(*tri.ptr(), { Vector3(), Vector3(0, 1, 0), Vector3(1, 0, 0) });
	tri->index();
	const Ref<ArrayMesh> one = tri->commit(Ref<ArrayMesh>(), 0);
	Ref<SurfaceTool> merged;
	merged.instance();
	merged->append_from(one, 0, Transform(Basis(), Vector3(1, 0, 0)));
	merged->append_from(one, 0, Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3(0, 2, 0)));
	EXPECT_EQ(positions_of(*merged.ptr()), (std::vector<Vector3>{ Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 4, 0), Vector3(2, 2, 0) }));
	EXPECT_EQ(indices_of(*merged.ptr()), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
	EXPECT_EQ(merged->get_vertex_array().back()->get().normal, Vector3(0, 0, 2)); // not renormalised
	EXPECT_EQ(merged->get_primitive(), Mesh::PRIMITIVE_TRIANGLES);

	// A loose index before appending: warned, kept.
	merged->begin(Mesh::PRIMITIVE_TRIANGLES);
	merged->add_index(0);
	errors.clear();
	merged->append_from(one, 0, Transform());
	EXPECT_EQ(errors.last(), "SurfaceTool: Index array not a multiple of 3.");
	EXPECT_EQ(indices_of(*merged.ptr()).size(), 4u);
}

TEST_F(SurfaceToolTest, BlendShapesAreReadByName) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_blend_shape("open");
	mesh->add_blend_shape("wide");
	const Array base = mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }) } });
	Array shapes;
	shapes.push_back(mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(2, 0, 0), Vector3(0, 1, 0) }) } }));
	shapes.push_back(mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(3, 0, 0), Vector3(0, 1, 0) }) } }));
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, base, shapes);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	Ref<SurfaceTool> st;
	st.instance();
	st->create_from_blend_shape(mesh, 0, "wide");
	EXPECT_EQ(positions_of(*st.ptr())[1], Vector3(3, 0, 0));
	errors.clear();
	st->create_from_blend_shape(mesh, 0, "Wide");
	EXPECT_EQ(errors.last(), "Condition \"shape_idx == -1\" is true.");
	EXPECT_EQ(st->get_vertex_array().size(), 0);
}

} // namespace QV_TEST_UNIT
