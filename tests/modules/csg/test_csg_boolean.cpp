// Boolean merges of boxes in every relative position that matters (apart,
// overlapping, nested, touching, coincident, turned), checked by the volume
// they enclose and by being closed; then flags, materials and bad input.

#include "tests/modules/csg/csg_fixture.h"

#include "scene/resources/primitive_meshes.h"

#include <cmath>
#include <set>
#include <vector>

namespace QV_TEST_UNIT {

class CSGBooleanTest : public CSGServerFixture {
protected:
	static CSGBrush merge(CSGBrushOperation::Operation p_op, const CSGBrush &p_a, const CSGBrush &p_b, float p_snap = 0.001) {
		CSGBrush result;
		CSGBrushOperation().merge_brushes(p_op, p_a, p_b, result, p_snap);
		return result;
	}
	static CSGBrush moved(const CSGBrush &p_brush, const Transform &p_xform) {
		CSGBrush out;
		out.copy_from(p_brush, p_xform);
		return out;
	}
	// The cube mesh of size 2, each side divided p_divisions times, at p_at.
	static CSGBrush cube_mesh(int p_divisions, const Vector3 &p_at = Vector3()) {
		Ref<CubeMesh> cube;
		cube.instance();
		cube->set_subdivide_width(p_divisions);
		cube->set_subdivide_height(p_divisions);
		cube->set_subdivide_depth(p_divisions);
		const Array arrays = cube->get_mesh_arrays();
		const PoolVector<Vector3> points = arrays[Mesh::ARRAY_VERTEX];
		const PoolVector<int> indices = arrays[Mesh::ARRAY_INDEX];
		PoolVector<Vector3> corners;
		for (int i = 0; i < indices.size(); i++) {
			corners.push_back(points[indices[i]] + p_at);
		}
		CSGBrush mesh;
		mesh.build_from_faces(corners, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
		return mesh;
	}
};

struct CSGMergeCase {
	const char *name;
	Transform b; // where the unit cube B stands; A is the unit cube at the origin
	double union_volume;
	double intersection_volume; // the subtraction is A's volume minus this
	bool intersection_closed; // false when it is empty
};

TEST_F(CSGBooleanTest, VolumesAndClosedSurfaces) {
	const Vector3 half(0.5, 0.5, 0.5);
	const Transform turned(Basis(Vector3(0, 1, 0), Math_PI / 4), Vector3(0.3, 0.2, 0.1));
	const Transform tilted(Basis(Vector3(1, 1, 0).normalized(), 0.5), Vector3(0.4, -0.3, 0.2));
	const CSGMergeCase cases[] = {
		{ "apart", Transform(Basis(), Vector3(3, 0, 0)), 2.0, 0.0, false },
		{ "half along x", Transform(Basis(), Vector3(0.5, 0, 0)), 1.5, 0.5, true },
		{ "half along the diagonal", Transform(Basis(), half), 1.875, 0.125, true },
		{ "nested", Transform(Basis().scaled(half), Vector3(0.25, 0.25, 0.25)), 1.0, 0.125, true },
		{ "touching", Transform(Basis(), Vector3(1, 0, 0)), 2.0, 0.0, true }, // two facing sides
		{ "turned", turned, NAN, NAN, true },
		{ "tilted", tilted, NAN, NAN, true },
	};
	const CSGBrush a = csg_box(Vector3(), Vector3(1, 1, 1));
	for (const CSGMergeCase &c : cases) {
		SCOPED_TRACE(c.name);
		const CSGBrush b = moved(a, c.b);
		const CSGBrush u = merge(CSGBrushOperation::OPERATION_UNION, a, b);
		const CSGBrush i = merge(CSGBrushOperation::OPERATION_INTERSECTION, a, b);
		const CSGBrush s = merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, b);
		const double vu = csg_volume(u), vi = csg_volume(i), vs = csg_volume(s);
		if (!std::isnan(c.union_volume)) {
			EXPECT_NEAR(vu, c.union_volume, 1e-4);
			EXPECT_NEAR(vi, c.intersection_volume, 1e-4);
		}
		// Inclusion and exclusion hold whatever the position.
		EXPECT_NEAR(vu + vi, 1.0 + csg_volume(b), 1e-4);
		EXPECT_NEAR(vs + vi, 1.0, 1e-4);
		EXPECT_TRUE(csg_is_closed(u));
		EXPECT_TRUE(csg_is_closed(s));
		EXPECT_EQ(csg_is_closed(i), c.intersection_closed);
	}
}

TEST_F(CSGBooleanTest, UncutOperandsPassWhole) {
	const CSGBrush a = csg_box(Vector3(), Vector3(1, 1, 1));
	const CSGBrush apart = moved(a, Transform(Basis(), Vector3(3, 0, 0)));
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_UNION, a, apart).faces.size(), 24);
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_INTERSECTION, a, apart).faces.size(), 0);
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, apart).faces.size(), 12);

	// B inside A: a hollow whose inner faces are B's, turned inwards.
	const CSGBrush inner = csg_box(Vector3(0.25, 0.25, 0.25), Vector3(0.75, 0.75, 0.75));
	const CSGBrush hollow = merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, inner);
	ASSERT_EQ(hollow.faces.size(), 24);
	for (int f = 0; f < 12; f++) {
		EXPECT_EQ(hollow.faces[f].vertices[1], a.faces[f].vertices[1]);
		EXPECT_EQ(hollow.faces[12 + f].vertices[1], inner.faces[f].vertices[2]);
		EXPECT_EQ(hollow.faces[12 + f].vertices[2], inner.faces[f].vertices[1]);
	}
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_UNION, a, inner).faces.size(), 12);

	// An empty operand.
	const CSGBrush none;
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_UNION, a, none).faces.size(), 12);
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, none).faces.size(), 12);
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_INTERSECTION, a, none).faces.size(), 0);
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_UNION, none, a).faces.size(), 12);
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_SUBTRACTION, none, a).faces.size(), 0);

	// Coincident solids: of two equal faces only A's counts as inside.
	EXPECT_NEAR(csg_volume(merge(CSGBrushOperation::OPERATION_UNION, a, a)), 1.0, 1e-5);
	EXPECT_NEAR(csg_volume(merge(CSGBrushOperation::OPERATION_INTERSECTION, a, a)), 1.0, 1e-5);
	EXPECT_EQ(merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, a).faces.size(), 0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(CSGBooleanTest, FlagsAndMaterialsTravelWithTheFaces) {
	const Ref<Material> ma = material();
	const Ref<Material> mb = material();
	const CSGBrush a = csg_box(Vector3(), Vector3(1, 1, 1), ma);
	CSGBrush b = csg_box(Vector3(0.5, 0.2, 0.2), Vector3(1.5, 0.8, 0.8), mb);
	for (int f = 0; f < b.faces.size(); f++) {
		b.faces.write[f].invert = true;
		b.faces.write[f].smooth = true;
	}
	const CSGBrush s = merge(CSGBrushOperation::OPERATION_SUBTRACTION, a, b);
	ASSERT_EQ(s.materials.size(), 2);
	EXPECT_EQ(s.materials[0], ma);
	EXPECT_EQ(s.materials[1], mb);
	int from_b = 0;
	for (int f = 0; f < s.faces.size(); f++) {
		const CSGBrush::Face &face = s.faces[f];
		EXPECT_EQ(face.invert, face.material == 1);
		EXPECT_EQ(face.smooth, face.material == 1);
		from_b += face.material == 1;
	}
	EXPECT_GT(from_b, 0);
	EXPECT_NEAR(csg_volume(s), 1.0 - 0.5 * 0.6 * 0.6, 1e-4);

	// Materials of faces that reached the weld stay listed when none is kept.
	const CSGBrush apart = csg_box(Vector3(5, 5, 5), Vector3(6, 6, 6), mb);
	const CSGBrush none = merge(CSGBrushOperation::OPERATION_INTERSECTION, a, apart);
	EXPECT_EQ(none.faces.size(), 0);
	ASSERT_EQ(none.materials.size(), 2);
	EXPECT_EQ(none.materials[0], ma);
}

// A latitude-longitude sphere of unit radius with exact poles and seam.
CSGBrush csg_lat_long_sphere(int n, int m, Vector3 c) {
	PoolVector<Vector3> v;
	auto P = [&](int i, int k) {
		if (i == 0) return c + Vector3(0, -1, 0);
		if (i == m) return c + Vector3(0, 1, 0);
		double phi = Math_PI * (double(i) / m - 0.5), l = (k % n) * 2 * Math_PI / n;
		return c + Vector3(std::cos(phi) * std::cos(l), std::sin(phi), std::cos(phi) * std::sin(l));
	};
	for (int i = 1; i <= m; i++)
		for (int j = n; j > 0; j--) {
			if (i < m) { v.push_back(P(i - 1, j)); v.push_back(P(i, j)); v.push_back(P(i, j - 1)); }
			if (i > 1) { v.push_back(P(i, j - 1)); v.push_back(P(i - 1, j - 1)); v.push_back(P(i - 1, j)); }
		}
	CSGBrush b;
	b.build_from_faces(v, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	return b;
}
TEST_F(CSGBooleanTest, CurvedSolidsStayClosed) {
	// Cuts close to existing corners leave slivers and corners straddling a
	// weld cell border; neither may open the surface.
	const CSGBrush a = csg_lat_long_sphere(8, 9, Vector3());
	const CSGBrush b = csg_lat_long_sphere(8, 9, Vector3(0.7, 0.2, 0.1));
	for (CSGBrushOperation::Operation op : { CSGBrushOperation::OPERATION_UNION, CSGBrushOperation::OPERATION_INTERSECTION, CSGBrushOperation::OPERATION_SUBTRACTION }) {
		const CSGBrush r = merge(op, a, b);
		EXPECT_TRUE(csg_is_closed(r)) << op;
		EXPECT_GT(csg_volume(r), 0.1) << op;
	}
}

// The pieces on either side of a cut compute their shared corners each in
// their own plane; here two of them come out 0.98 mm apart in neighbouring
// weld cells, and only welding them closes the cut.
TEST_F(CSGBooleanTest, CutCornersWeldAcrossCellBordersOrTheCutOpens) {
	const CSGBrush a = csg_lat_long_sphere(8, 9, Vector3());
	const CSGBrush b = csg_lat_long_sphere(8, 9, Vector3(0.3, 0.1, 0.05));
	for (CSGBrushOperation::Operation op : { CSGBrushOperation::OPERATION_UNION, CSGBrushOperation::OPERATION_SUBTRACTION }) {
		EXPECT_TRUE(csg_is_closed(merge(op, a, b))) << op;
	}
}

// Faces no cut touches keep their corners: two boxes 0.7 mm apart, closer
// than the snap distance but in other weld cells, both stay as they are.
TEST_F(CSGBooleanTest, UncutCornersCloserThanTheSnapStayApart) {
	const CSGBrush a = csg_box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
	const CSGBrush b = moved(a, Transform(Basis(), Vector3(2.0007f, 0, 0)));
	const CSGBrush u = merge(CSGBrushOperation::OPERATION_UNION, a, b);
	ASSERT_EQ(u.faces.size(), 24);
	std::set<float> xs;
	for (int f = 0; f < u.faces.size(); f++) {
		for (const Vector3 &p : u.faces[f].vertices) {
			xs.insert(p.x);
		}
	}
	EXPECT_EQ(xs, std::set<float>({ -1.0f, 1.0f, 2.0007f - 1.0f, 2.0007f + 1.0f }));
	EXPECT_TRUE(csg_is_closed(u));
}

TEST_F(CSGBooleanTest, BadInputIsReportedAndNeverHangs) {
	const CSGBrush a = csg_box(Vector3(), Vector3(1, 1, 1));
	const CSGBrush b = csg_box(Vector3(0.5, 0.5, 0.5), Vector3(1.5, 1.5, 1.5));

	// A script's NaN or infinity in one corner: that operand sits the merge
	// out, in either place. Merged, the corner reached the result and the
	// faces around it came out cut open.
	for (float value : { float(NAN), INFINITY, -INFINITY }) {
		SCOPED_TRACE(value);
		errors.clear();
		CSGBrush bad = b;
		bad.faces.write[3].vertices[1].y = value;
		bad._regen_face_aabbs();
		for (CSGBrushOperation::Operation op : { CSGBrushOperation::OPERATION_UNION, CSGBrushOperation::OPERATION_INTERSECTION, CSGBrushOperation::OPERATION_SUBTRACTION }) {
			SCOPED_TRACE(op);
			// As with an operand of no faces: A as it is, or nothing.
			EXPECT_EQ(merge(op, a, bad).faces.size(), op == CSGBrushOperation::OPERATION_INTERSECTION ? 0 : 12);
			EXPECT_EQ(merge(op, bad, a).faces.size(), op == CSGBrushOperation::OPERATION_UNION ? 12 : 0);
		}
		EXPECT_TRUE(errors.has("CSG operand with a non-finite vertex left out of the merge."));
	}

	// Snap distances the weld cannot divide by are taken as the smallest one.
	for (float snap : { 0.0f, -1.0f, float(NAN) }) {
		const CSGBrush u = merge(CSGBrushOperation::OPERATION_UNION, a, b, snap);
		EXPECT_NEAR(csg_volume(u), 1.875, 1e-4) << snap;
		EXPECT_TRUE(csg_is_closed(u)) << snap;
	}

	// A small positive snap distance is used as it is: a face whose shortest
	// edge (7e-5) is longer than the snap (5e-5) but shorter than 1e-4 is cut,
	// not dropped as degenerate, and its parts outside A stay.
	CSGBrush thin;
	PoolVector<Vector3> tv;
	for (const Vector3 &p : { Vector3(1.5, 0.5, 0.5), Vector3(1.5, 0.50007, 0.5), Vector3(-5, 0.5, 0.5) }) {
		tv.push_back(p);
	}
	thin.build_from_faces(tv, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	const CSGBrush with_thin = merge(CSGBrushOperation::OPERATION_UNION, a, thin, 0.00005f);
	int corners_outside = 0;
	for (int f = 0; f < with_thin.faces.size(); f++) {
		for (const Vector3 &p : with_thin.faces[f].vertices) {
			corners_outside += p.x > 1.25f || p.x < -1;
		}
	}
	EXPECT_GT(corners_outside, 0);

	// Zero-size solids: nothing of theirs survives, A is untouched.
	const CSGBrush flat = csg_box(Vector3(0.5, 0.5, 0.5), Vector3(0.5, 1.5, 1.5));
	const CSGBrush point = csg_box(Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5));
	for (const CSGBrush *degenerate : { &flat, &point }) {
		const CSGBrush u = merge(CSGBrushOperation::OPERATION_UNION, a, *degenerate);
		EXPECT_NEAR(csg_volume(u), 1.0, 1e-5);
		EXPECT_TRUE(csg_is_closed(u));
	}

	// Finite corners so far apart that their box's size overflows a float.
	const CSGBrush vast = moved(csg_box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), Transform(Basis().scaled(Vector3(2e38f, 2e38f, 2e38f)), Vector3()));
	ASSERT_TRUE(std::isinf(vast.faces[0].aabb.size.y));
	for (CSGBrushOperation::Operation op : { CSGBrushOperation::OPERATION_UNION, CSGBrushOperation::OPERATION_INTERSECTION, CSGBrushOperation::OPERATION_SUBTRACTION }) {
		merge(op, vast, b);
		merge(op, a, vast);
	}

	// A face with collinear corners cannot be cut: reported, left as it is.
	errors.clear();
	CSGBrush line;
	PoolVector<Vector3> v;
	for (const Vector3 &p : { Vector3(-1, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Vector3(2, 0.5, 0.5) }) {
		v.push_back(p);
	}
	line.build_from_faces(v, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	merge(CSGBrushOperation::OPERATION_UNION, line, a);
	EXPECT_TRUE(errors.has("Condition \"plane_a.normal == Vector3()\" is true."));
	merge(CSGBrushOperation::OPERATION_UNION, a, line);
	EXPECT_TRUE(errors.has("Condition \"plane_b.normal == Vector3()\" is true."));
}

// One face crossed by two sets of fins that cross each other: the cut
// collapses each crossing a new fin finds and cuts again, so the pieces grow
// far faster than the fins that meet the face (uncut, these 80 fins make
// some 6600 pieces of it). Past the piece limit the cut stops with a
// report, and the merge still gives a result.
TEST_F(CSGBooleanTest, AFaceCutIntoMorePiecesThanTheLimitStops) {
	PoolVector<Vector3> sheet;
	for (const Vector3 &p : { Vector3(-10, -10, 0), Vector3(-10, 50, 0), Vector3(50, -10, 0) }) {
		sheet.push_back(p);
	}
	CSGBrush a;
	a.build_from_faces(sheet, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	const int fins = 40;
	PoolVector<Vector3> grid;
	for (int i = 0; i < fins; i++) {
		const real_t at = 0.5 + 19.0 * i / fins;
		for (const Vector3 &p : { Vector3(-4, at, -1), Vector3(24, at, -1), Vector3(10, at, 1) }) {
			grid.push_back(p);
		}
		for (const Vector3 &p : { Vector3(at, -4, -1), Vector3(at, 24, -1), Vector3(at, 10, 1) }) {
			grid.push_back(p);
		}
	}
	CSGBrush b;
	b.build_from_faces(grid, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	const CSGBrush u = merge(CSGBrushOperation::OPERATION_UNION, a, b);
	EXPECT_GT(u.faces.size(), 0);
	EXPECT_TRUE(errors.has("CSG face cut stopped at its piece limit; the result may have gaps."));
}

// A box and a cube mesh of the same size, flush, 46 x 46 squares a side:
// each side of the box meets 4232 faces in its plane and is cut along all
// of them, and the union is the box again.
TEST_F(CSGBooleanTest, AFlushFinelyCutMeshIsCutFully) {
	const CSGBrush u = merge(CSGBrushOperation::OPERATION_UNION, csg_box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), cube_mesh(45));
	EXPECT_TRUE(csg_is_closed(u));
	EXPECT_NEAR(csg_volume(u), 8.0, 1e-4);
	EXPECT_EQ(errors.count(), 0u);
}

// A box united with a cube mesh of its size beside it, sharing the plane
// x = 1. Where the mesh's squares crowd the box's side, collapsing the
// crossings along a cut onto its ends turned pieces of that side over; they
// and the pieces they lay on passed the inside test, so the union kept faces
// on the shared plane inside it (30 at 7 divisions, 61 at 10) and was open.
TEST_F(CSGBooleanTest, AUnionWithADividedMeshBesideItKeepsNothingBetweenThem) {
	for (int divisions : { 7, 10, 12 }) {
		SCOPED_TRACE(divisions);
		const CSGBrush u = merge(CSGBrushOperation::OPERATION_UNION, csg_box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), cube_mesh(divisions, Vector3(2, 0, 0)));
		int between = 0;
		for (int i = 0; i < u.faces.size(); i++) {
			const Vector3 *v = u.faces[i].vertices;
			between += std::fabs(v[0].x - 1) < 1e-4 && std::fabs(v[1].x - 1) < 1e-4 && std::fabs(v[2].x - 1) < 1e-4;
		}
		EXPECT_EQ(between, 0);
		EXPECT_TRUE(csg_is_closed(u));
		EXPECT_NEAR(csg_volume(u), 16.0, 1e-4);
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// A solid of revolution about y: the profile runs from the bottom to the top
// of the axis (points on the axis close the ends) or, with p_loop, round a
// closed outline (a ring). Faces are wound clockwise seen from outside.
CSGBrush csg_revolved(const std::vector<Vector2> &p_profile, bool p_loop, int p_segments, const Transform &p_xform) {
	PoolVector<Vector3> v;
	auto at = [&](size_t p_i, int p_k) {
		const Vector2 &q = p_profile[p_i % p_profile.size()];
		const double a = 2 * Math_PI * (p_k % p_segments) / p_segments;
		return p_xform.xform(Vector3(q.x * std::cos(a), q.y, q.x * std::sin(a)));
	};
	auto add = [&](const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
		if (p_a != p_b && p_b != p_c && p_c != p_a) {
			v.push_back(p_a);
			v.push_back(p_b);
			v.push_back(p_c);
		}
	};
	const size_t rows = p_loop ? p_profile.size() : p_profile.size() - 1;
	for (size_t i = 0; i < rows; i++) {
		for (int k = 0; k < p_segments; k++) {
			add(at(i, k), at(i + 1, k + 1), at(i + 1, k));
			add(at(i + 1, k + 1), at(i, k), at(i, k + 1));
		}
	}
	CSGBrush b;
	b.build_from_faces(v, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	return b;
}

std::vector<Vector2> csg_arc(int p_steps, double p_radius, double p_from, double p_to, const Vector2 &p_centre) {
	std::vector<Vector2> out;
	for (int i = 0; i <= p_steps; i++) {
		const double a = p_from + (p_to - p_from) * i / p_steps;
		out.push_back(p_centre + Vector2(std::cos(a), std::sin(a)) * p_radius);
	}
	return out;
}

struct CSGCurvedCase {
	const char *name;
	int a; // index into the solids below
	int b;
	Transform b_at;
	CSGBrushOperation::Operation op;
};

TEST_F(CSGBooleanTest, CurvedBooleansAreClosed) {
	// Fine curved solids crossing at awkward offsets: every cut corner lies
	// a hair off the straight edge of the piece beside it.
	std::vector<Vector2> circle = csg_arc(24, 0.35, 0, 2 * Math_PI, Vector2(1, 0));
	circle.pop_back();
	const CSGBrush solids[] = {
		csg_lat_long_sphere(50, 51, Vector3()),
		csg_revolved(csg_arc(40, 1, -Math_PI / 2, Math_PI / 2, Vector2()), false, 64, Transform()),
		csg_revolved({ Vector2(0, -1.5), Vector2(0.5, -1.5), Vector2(0.5, 1.5), Vector2(0, 1.5) }, false, 64, Transform()),
		csg_revolved(circle, true, 48, Transform()),
	};
	const Transform tilted(Basis(Vector3(1, 0.3, 0.2).normalized(), 0.7), Vector3(0.31, 0.17, 0.05));
	using Op = CSGBrushOperation;
	const CSGCurvedCase cases[] = {
		{ "two spheres, union", 0, 0, Transform(Basis(), Vector3(0.7, 0.2, 0.1)), Op::OPERATION_UNION },
		{ "two spheres, subtraction", 0, 1, Transform(Basis(), Vector3(0.41, -0.23, 0.37)), Op::OPERATION_SUBTRACTION },
		{ "sphere and tilted cylinder, union", 0, 2, tilted, Op::OPERATION_UNION },
		{ "sphere minus tilted cylinder", 1, 2, tilted, Op::OPERATION_SUBTRACTION },
		{ "torus and sphere, intersection", 3, 1, Transform(Basis(), Vector3(0.93, 0.21, 0.12)), Op::OPERATION_INTERSECTION },
		{ "torus minus tilted cylinder", 3, 2, Transform(Basis(Vector3(1, 0, 0), 1.3), Vector3(0.87, 0.03, 0.41)), Op::OPERATION_SUBTRACTION },
	};
	for (const CSGCurvedCase &c : cases) {
		SCOPED_TRACE(c.name);
		const CSGBrush b = moved(solids[c.b], c.b_at);
		const CSGBrush r = merge(c.op, solids[c.a], b);
		EXPECT_TRUE(csg_is_closed(r));
		EXPECT_GT(csg_volume(r), 0.05);
	}

	// An open operand promises no closed result: its rim is not filled in.
	PoolVector<Vector3> v;
	for (const Vector3 &p : { Vector3(-2, 0.1, -2), Vector3(2, 0.1, -2), Vector3(2, 0.1, 2), Vector3(2, 0.1, 2), Vector3(-2, 0.1, 2), Vector3(-2, 0.1, -2) }) {
		v.push_back(p);
	}
	CSGBrush sheet;
	sheet.build_from_faces(v, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	EXPECT_FALSE(csg_is_closed(merge(Op::OPERATION_UNION, solids[1], sheet)));
}

} // namespace QV_TEST_UNIT
