// The primitives' brushes: face counts, first faces, closed solids once
// welded, flags, setter guards and the face budget; the mesh brush over
// indexed and plain surfaces and its "changed" connection.

#include "tests/modules/csg/csg_scene_fixture.h"
#include "tests/support/raw_mesh.h"

#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

// Puts CSG nodes into a scene tree, runs the deferred update with flush() and compares the
// resulting brush with numbers worked out by hand. built() does those steps, and welded() prepares
// its result for the closedness and volume checks. The mesh test feeds its node surfaces from
// csg_mesh_of() or arrays filled in directly. Order matters within a test: nodes keep the settings
// of earlier steps, and captured errors pile up until errors.clear().
class CSGPrimitiveTest : public CSGSceneFixture {
protected:
	CSGBrush built(CSGShape *p_shape) {
		// Nodes made by add() are in the tree already and would otherwise get a second parent; the
		// case table makes loose ones.
		if (!p_shape->is_inside_tree()) {
			root()->add_child(p_shape);
		}
		flush();
		return brush_of(p_shape);
	}
	static CSGBrush welded(const CSGBrush &p_brush) {
		CSGBrush out;
		// A union with an empty brush changes no solid, but the merge snaps corners within 0.001
		// together, so neighbouring triangles whose trigonometry differs by a rounding share
		// vertices.
		CSGBrushOperation().merge_brushes(CSGBrushOperation::OPERATION_UNION, p_brush, CSGBrush(), out, 0.001);
		return out;
	}
};

struct CSGPrimitiveCase {
	const char *name;
	std::function<CSGShape *()> make;
	int faces;
	// Corners of face 0 in stored order, so a changed winding or starting angle shows up even
	// where the face count stays right.
	Vector3 first[3];
	double volume; // NaN: not checked
};

TEST_F(CSGPrimitiveTest, DefaultsMakeClosedSolids) {
	// Area of a regular octagon of radius 1, about 2.828. The default cylinder runs from y -0.5 to
	// 0.5, so this is its volume too, and the cone has a third of it.
	const double octagon = 0.5 * 8 * std::sin(Math_PI / 4);
	// Face counts follow from the segments: cylinder 8 * 4 = 32 (two side and two cap triangles),
	// cone 8 * 2 = 16, sphere 12 * (2 * 6 - 2) = 120 as pole rings have one triangle per segment,
	// torus 8 * 6 * 2 = 96.
	const CSGPrimitiveCase cases[] = {
		{ "box", [] { return memnew(CSGBox); }, 12, { Vector3(1, 1, 1), Vector3(1, 1, -1), Vector3(1, -1, -1) }, 8.0 },
		{ "cylinder", [] { return memnew(CSGCylinder); }, 32, { Vector3(1, -0.5, 0), Vector3(0.70710678, -0.5, 0.70710678), Vector3(0.70710678, 0.5, 0.70710678) }, octagon },
		{ "cone", [] { CSGCylinder *c = memnew(CSGCylinder); c->set_cone(true); return c; }, 16, { Vector3(1, -0.5, 0), Vector3(0.70710678, -0.5, 0.70710678), Vector3(0, 0.5, 0) }, octagon / 3 },
		{ "sphere", [] { return memnew(CSGSphere); }, 120, { Vector3(0, -1, 0), Vector3(0.5, -0.8660254, 0), Vector3(0.4330127, -0.8660254, -0.25) }, NAN },
		{ "torus", [] { return memnew(CSGTorus); }, 96, { Vector3(3, 0, 0), Vector3(1.9445436, 0.4330127, 1.9445436), Vector3(2.75, 0.4330127, 0) }, NAN },
		{ "wide box", [] { CSGBox *b = memnew(CSGBox); b->set_width(4); b->set_height(1); return b; }, 12, { Vector3(2, 0.5, 1), Vector3(2, 0.5, -1), Vector3(2, -0.5, -1) }, 8.0 },
	};
	for (const CSGPrimitiveCase &c : cases) {
		SCOPED_TRACE(c.name);
		const CSGBrush brush = built(c.make());
		ASSERT_EQ(brush.faces.size(), c.faces);
		for (int k = 0; k < 3; k++) {
			EXPECT_TRUE(brush.faces[0].vertices[k].is_equal_approx(c.first[k])) << k;
		}
		const CSGBrush solid = welded(brush);
		EXPECT_TRUE(csg_is_closed(solid));
		EXPECT_GT(csg_volume(solid), 0); // wound clockwise seen from outside
		if (!std::isnan(c.volume)) {
			EXPECT_NEAR(csg_volume(solid), c.volume, 1e-4);
		}
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(CSGPrimitiveTest, FlagsUvsAndSetterGuards) {
	CSGCylinder *cylinder = add<CSGCylinder>(root());
	cylinder->set_invert_faces(true);
	CSGBrush brush = built(cylinder);
	for (int f = 0; f < brush.faces.size(); f++) {
		EXPECT_TRUE(brush.faces[f].invert);
		EXPECT_EQ(brush.faces[f].smooth, f % 4 < 2) << f; // sides smooth, caps flat
	}
	// One of eight segments round the side: U = 1/8.
	EXPECT_EQ(brush.faces[0].uvs[1], Vector2(0.125, 0));
	EXPECT_TRUE(brush.faces[2].uvs[1].is_equal_approx(Vector2(1, 0.5))); // bottom cap at angle 0

	cylinder->set_sides(2);
	EXPECT_TRUE(errors.has("Condition \"p_sides < 3\" is true."));
	EXPECT_EQ(cylinder->get_sides(), 8);
	// The refused count must leave the node clean, or a bad call would still cost a rebuild.
	EXPECT_FALSE(cylinder->is_dirty());
	cylinder->set_sides(3);
	EXPECT_EQ(built(cylinder).faces.size(), 12);

	CSGSphere *sphere = add<CSGSphere>(root());
	sphere->set_radius(0);
	EXPECT_EQ(sphere->get_radius(), 1);
	// Too few segments are raised to 4 here, where the cylinder refuses the call and keeps its old
	// count.
	sphere->set_radial_segments(2);
	EXPECT_EQ(sphere->get_radial_segments(), 4);
	// With 4 segments the count is 4 * (2 * rings - 2): one ring gives 0 faces, two give 8.
	sphere->set_rings(1);
	EXPECT_EQ(built(sphere).faces.size(), 0); // a brush, without faces
	sphere->set_rings(2);
	sphere->set_smooth_faces(false);
	brush = built(sphere);
	EXPECT_EQ(brush.faces.size(), 8);
	EXPECT_FALSE(brush.faces[0].smooth);

	CSGTorus *torus = add<CSGTorus>(root());
	const CSGBrush normal = built(torus);
	torus->set_inner_radius(3);
	torus->set_outer_radius(2);
	const CSGBrush swapped = built(torus);
	ASSERT_EQ(swapped.faces.size(), normal.faces.size());
	EXPECT_EQ(swapped.faces[5].vertices[2], normal.faces[5].vertices[2]);
	torus->set_outer_radius(3);
	// Equal radii give no brush at all, unlike the sphere's empty one. There is no flush before
	// this, so _get_brush() itself has to take in the new radius.
	EXPECT_EQ(torus->_get_brush(), nullptr);
	torus->set_ring_sides(2);
	EXPECT_TRUE(errors.has("Condition \"p_ring_sides < 3\" is true."));
	EXPECT_EQ(torus->get_ring_sides(), 6);

	// Counts whose corners (three a face) a 32-bit count cannot hold are
	// refused before anything is allocated; one past the largest too.
	torus->set_outer_radius(4);
	// 2^16 * 2^16 * 2 is 2^33 faces, which wraps to 0 in 32 bits. An empty brush alone would not
	// prove the refusal, hence the check of the report.
	torus->set_sides(1 << 16);
	torus->set_ring_sides(1 << 16);
	EXPECT_EQ(built(torus).faces.size(), 0);
	EXPECT_TRUE(errors.has("CSG primitive settings ask for too many faces; the primitive is left empty."));
	// The second count is 178956971 sides: 715827884 faces at four a side, so 2147483652 corners,
	// just above INT32_MAX (2147483647).
	for (const int sides : { 1 << 30, (INT32_MAX / 3) / 4 + 1 }) {
		errors.clear();
		cylinder->set_sides(sides);
		EXPECT_EQ(built(cylinder).faces.size(), 0) << sides;
		EXPECT_TRUE(errors.has("CSG primitive settings ask for too many faces; the primitive is left empty.")) << sides;
	}
	errors.clear();
	sphere->set_radial_segments(1 << 16);
	sphere->set_rings(1 << 15);
	EXPECT_EQ(built(sphere).faces.size(), 0);
	EXPECT_TRUE(errors.has("CSG primitive settings ask for too many faces; the primitive is left empty."));

	// invert_faces with its current value marks nothing; a width does.
	CSGBox *box = add<CSGBox>(root());
	flush();
	box->set_invert_faces(false);
	EXPECT_FALSE(box->is_dirty());
	// The default box already spans -1 to 1, so its width is 2: set_width() marks the node dirty
	// even for an equal value.
	box->set_width(2);
	EXPECT_TRUE(box->is_dirty());
}

// Makes a mesh with one triangle surface. Empty normals or indices leave their slot unset, which
// is how a surface without them is described.
Ref<ArrayMesh> csg_mesh_of(const std::vector<Vector3> &p_vertices, const std::vector<Vector3> &p_normals, const std::vector<int> &p_indices, const Ref<Material> &p_material) {
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	PoolVector<Vector3> v, n;
	for (const Vector3 &p : p_vertices) {
		v.push_back(p);
	}
	for (const Vector3 &p : p_normals) {
		n.push_back(p);
	}
	arrays[Mesh::ARRAY_VERTEX] = v;
	if (n.size()) {
		arrays[Mesh::ARRAY_NORMAL] = n;
	}
	if (!p_indices.empty()) {
		PoolVector<int> idx;
		for (int i : p_indices) {
			idx.push_back(i);
		}
		arrays[Mesh::ARRAY_INDEX] = idx;
	}
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	mesh->surface_set_material(0, p_material);
	return mesh;
}

TEST_F(CSGPrimitiveTest, MeshBrushFromSurfaces) {
	const Ref<Material> surface_material = material();
	const std::vector<Vector3> quad = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	// The faces use corners 0, 1, 2 and 0, 3, 1. Vertex 2 has the odd normal, so it makes the
	// first face smooth and leaves the second flat.
	const Ref<ArrayMesh> indexed = csg_mesh_of(quad, { Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(0, 0, 1) }, { 0, 1, 2, 0, 3, 1 }, surface_material);
	CSGMesh *node = add<CSGMesh>(root());
	EXPECT_EQ(built(node).faces.size(), 0); // no mesh, no brush
	// brush_of() yields zero faces for a missing brush as well as an empty one, so the pointer is
	// checked separately.
	EXPECT_EQ(node->_get_brush(), nullptr);

	node->set_mesh(indexed);
	CSGBrush brush = built(node);
	ASSERT_EQ(brush.faces.size(), 2);
	EXPECT_EQ(brush.faces[1].vertices[1], Vector3(0, 1, 0)); // index order, not welded
	EXPECT_TRUE(brush.faces[0].smooth); // one corner's normal differs
	EXPECT_FALSE(brush.faces[1].smooth);
	ASSERT_EQ(brush.materials.size(), 1);
	EXPECT_EQ(brush.materials[0], surface_material);

	const Ref<Material> override_material = material();
	node->set_material(override_material);
	// The node's material takes the place of the surface's.
	EXPECT_EQ(built(node).materials[0], override_material);

	// Bad indices and a trailing partial triangle are left out, with a report.
	Ref<RawMesh> broken;
	broken.instance();
	broken->arrays.resize(Mesh::ARRAY_MAX);
	PoolVector<Vector3> corners;
	for (const Vector3 &p : quad) {
		corners.push_back(p);
	}
	PoolVector<int> bad;
	// Four vertices, seven indices: 0, 1, 9 is dropped because 9 is out of range, 0, 2, 3 is kept,
	// and the last 1 begins a triangle that never completes.
	for (int i : { 0, 1, 9, 0, 2, 3, 1 }) {
		bad.push_back(i);
	}
	PoolVector<Vector3> short_normals;
	short_normals.push_back(Vector3(1, 0, 0));
	broken->arrays[Mesh::ARRAY_VERTEX] = corners;
	broken->arrays[Mesh::ARRAY_INDEX] = bad;
	broken->arrays[Mesh::ARRAY_NORMAL] = short_normals;
	node->set_mesh(broken);
	brush = built(node);
	ASSERT_EQ(brush.faces.size(), 1);
	EXPECT_EQ(brush.faces[0].vertices[1], Vector3(1, 1, 0));
	EXPECT_FALSE(brush.faces[0].smooth); // the short normal array is not read
	EXPECT_TRUE(errors.has("CSG mesh surface with indices outside its vertices; those faces are left out."));

	// The connection follows the mesh: the old one's "changed" is ignored.
	indexed->emit_changed();
	EXPECT_FALSE(node->is_dirty());
	broken->emit_changed();
	EXPECT_TRUE(node->is_dirty());
	flush();
	// Setting the mesh it already holds must not mark the node; the flush before clears the mark
	// left by the signal.
	node->set_mesh(broken);
	EXPECT_FALSE(node->is_dirty());
	EXPECT_FALSE(indexed->is_connected("changed", node, "_mesh_changed"));
}

} // namespace QV_TEST_UNIT
