// ImmediateGeometry: the box of the vertices since the last restart, the
// UV sphere's vertices, normals and attribute calls, and the textures kept
// until clear.

#include "scene/3d/immediate_geometry.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Keeps the positions and normals the node sends.
class VertexSpy : public ServerSpy {
public:
	// Both lists fill whether or not recording is on, and the tests empty them by hand, separately
	// from the log of calls.
	std::vector<Vector3> vertices;
	std::vector<Vector3> normals;
	void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) override {
		vertices.push_back(p_vertex);
		ServerSpy::immediate_vertex(p_immediate, p_vertex);
	}
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override {
		normals.push_back(p_normal);
		ServerSpy::immediate_normal(p_immediate, p_normal);
	}
	explicit VertexSpy(RedoruRezize *p_inner) :
			ServerSpy(p_inner) {}
};

class ImmediateGeometryTest : public SpatialFixture {
protected:
	VertexSpy *vertex_spy = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		// spy is handed to the new object, so the base SetUp has to run before this line; TearDown
		// goes in the reverse order.
		vertex_spy = memnew(VertexSpy(spy));
	}
	void TearDown() override {
		memdelete(vertex_spy);
		SpatialFixture::TearDown();
	}
};

// The tolerance is an absolute distance, which suits coordinates of a few units and absorbs float
// rounding, such as a cosine that should be zero.
bool near(const Vector3 &p_a, const Vector3 &p_b) {
	return (p_a - p_b).length() < 1e-5f;
}

void expect_box(const AABB &p_box, const Vector3 &p_position, const Vector3 &p_size) {
	EXPECT_TRUE(near(p_box.position, p_position)) << String(p_box.position).utf8().get_data();
	EXPECT_TRUE(near(p_box.size, p_size)) << String(p_box.size).utf8().get_data();
}

} // namespace

TEST_F(ImmediateGeometryTest, TheBoxRestartsWithTheFirstVertexAfterAClear) {
	vertex_spy->recording = true;
	ImmediateGeometry *g = memnew(ImmediateGeometry);
	// The size is asserted first because the next lines index entries 2 and 3.
	ASSERT_EQ(vertex_spy->calls.size(), 4u);
	EXPECT_EQ(vertex_spy->calls[2], "immediate_create()");
	EXPECT_EQ(vertex_spy->calls[3], "instance_set_base(" + spy_rid(g->get_instance()) + ", " + spy_rid(g->get_base()) + ")");
	expect_box(g->get_aabb(), Vector3(), Vector3());

	g->begin(Mesh::PRIMITIVE_POINTS);
	g->add_vertex(Vector3(1, 2, 3));
	// One vertex gives a box of zero size at that vertex. Merging it with the empty starting box
	// at the origin would give size (1, 2, 3) instead.
	expect_box(g->get_aabb(), Vector3(1, 2, 3), Vector3());
	g->add_vertex(Vector3(-1, 0, 5));
	// The per-axis minimum is (-1, 0, 3) and the maximum (1, 2, 5), so the size is 2 on each axis.
	expect_box(g->get_aabb(), Vector3(-1, 0, 3), Vector3(2, 2, 2));
	g->end();
	g->clear();
	// clear leaves the old box readable; it is the next vertex that replaces it.
	expect_box(g->get_aabb(), Vector3(-1, 0, 3), Vector3(2, 2, 2));
	g->begin(Mesh::PRIMITIVE_POINTS);
	g->add_vertex(Vector3(4, 4, 4));
	g->end();
	// Had the old box been merged in, this one would start at (-1, 0, 3) with size (5, 4, 2).
	expect_box(g->get_aabb(), Vector3(4, 4, 4), Vector3());
	memdelete(g);
}

TEST_F(ImmediateGeometryTest, SpheresRunFromPoleToPole) {
	ImmediateGeometry *g = memnew(ImmediateGeometry);
	g->begin(Mesh::PRIMITIVE_TRIANGLES);
	g->add_sphere(2, 4, 1, false);
	// Each cell of the 2 by 4 grid sends two triangles: 2 * 4 * 6 = 48 vertices.
	ASSERT_EQ(vertex_spy->vertices.size(), 48u);
	// The first cell touches the pole at y = -1, where two of its corners coincide, so its second
	// triangle has no area but is sent all the same.
	const Vector3 first[6] = { Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0, 0, -1), Vector3(0, -1, 0), Vector3(0, -1, 0) };
	for (int i = 0; i < 6; i++) {
		EXPECT_TRUE(near(vertex_spy->vertices[i], first[i])) << i;
	}
	EXPECT_EQ(vertex_spy->normals, vertex_spy->vertices); // unit radius: the normal is the point
	// Two bands put a ring on the equator and four columns put its points on the x and z axes, so
	// the box reaches the full radius.
	expect_box(g->get_aabb(), Vector3(-1, -1, -1), Vector3(2, 2, 2));

	vertex_spy->vertices.clear();
	// A single band has no ring between the poles, so its six vertices lie at y = -2 or y = 2.
	g->add_sphere(1, 1, 2, false);
	ASSERT_EQ(vertex_spy->vertices.size(), 6u);
	for (const Vector3 &v : vertex_spy->vertices) {
		EXPECT_TRUE(near(v, Vector3(0, -2, 0)) || near(v, Vector3(0, 2, 0)));
	}
	vertex_spy->vertices.clear();
	// A zero in either count sends no vertices.
	g->add_sphere(0, 8, 1);
	g->add_sphere(8, 0, 1);
	EXPECT_TRUE(vertex_spy->vertices.empty());

	// UVs and tangents come before each vertex only when asked for.
	vertex_spy->recording = true;
	g->add_sphere(1, 3, 1, true);
	EXPECT_EQ(vertex_spy->count("immediate_uv("), 18);
	EXPECT_EQ(vertex_spy->count("immediate_tangent("), 18);
	vertex_spy->clear();
	g->add_sphere(1, 3, 1, false);
	EXPECT_EQ(vertex_spy->count("immediate_uv("), 0);
	EXPECT_EQ(vertex_spy->count("immediate_vertex("), 18);
	g->end();
	memdelete(g);
}

TEST_F(ImmediateGeometryTest, TexturesAreKeptUntilClear) {
	Ref<ImageTexture> tex;
	tex.instance();
	ImmediateGeometry *g = memnew(ImmediateGeometry);
	const int before = tex->reference_get_count();
	vertex_spy->recording = true;
	g->begin(Mesh::PRIMITIVE_LINES, tex);
	g->end();
	g->begin(Mesh::PRIMITIVE_LINES, tex);
	g->end();
	g->begin(Mesh::PRIMITIVE_LINES);
	g->end();
	// The same texture used for two batches is held twice, and the batch without a texture adds
	// nothing.
	EXPECT_EQ(tex->reference_get_count(), before + 2);
	const std::string im = spy_rid(g->get_base());
	EXPECT_EQ(vertex_spy->with("immediate_begin"), std::vector<std::string>({
															 "immediate_begin(" + im + ", 1, " + spy_rid(tex->get_rid()) + ")",
															 "immediate_begin(" + im + ", 1, " + spy_rid(tex->get_rid()) + ")",
															 "immediate_begin(" + im + ", 1, #0)",
													 }));
	g->clear();
	EXPECT_EQ(tex->reference_get_count(), before);
	// A primitive without a name goes to the server, which refuses the
	// batch; the texture is kept all the same.
	vertex_spy->clear();
	errors.clear();
	g->begin(Mesh::PrimitiveType(9), tex);
	EXPECT_EQ(vertex_spy->with("immediate_begin"), std::vector<std::string>({ "immediate_begin(" + im + ", 9, " + spy_rid(tex->get_rid()) + ")" }));
	EXPECT_EQ(errors.last(), "Index p_primitive = 9 is out of bounds ((int)RedoruRezize::PRIMITIVE_MAX = 7).");
	EXPECT_EQ(tex->reference_get_count(), before + 1);
	// This adds a second reference, so deleting the node has to drop two without a clear before
	// it.
	g->begin(Mesh::PRIMITIVE_LINES, tex);
	vertex_spy->clear();
	memdelete(g);
	EXPECT_EQ(tex->reference_get_count(), before);
	EXPECT_EQ(vertex_spy->calls.front(), "free(" + im + ")");
}

} // namespace QV_TEST_UNIT
