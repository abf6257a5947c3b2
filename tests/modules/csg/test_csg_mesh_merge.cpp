// The weld grid, the point-in-triangle test and the cut of one face by
// faces of the other brush in the face's own plane.

#include "tests/modules/csg/csg_fixture.h"

#include <vector>

namespace QV_TEST_UNIT {

class CSGMeshMergeTest : public CSGServerFixture {};

TEST_F(CSGMeshMergeTest, SnapKeysTruncateTowardZero) {
	const CSGBrushOperation::MeshMerge merge(0.001);
	const struct {
		float x;
		int key;
	} cases[] = { { 0, 0 }, { 0.0007f, 1 }, { -0.0005f, 0 }, { -0.0014f, -1 }, { 0.00068f, 0 }, { 1e30f, 2147483647 }, { -1e30f, -2147483647 - 1 }, { NAN, 0 } };
	for (const auto &c : cases) {
		EXPECT_EQ(merge.snap_key(Vector3(c.x, 0, 0)).x, c.key) << c.x;
	}
}

TEST_F(CSGMeshMergeTest, WeldKeepsTheFirstCornerAndDropsCollapsedFaces) {
	CSGBrushOperation::MeshMerge merge(0.001);
	const Vector2 uvs[3];
	const Vector3 first[3] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) };
	const Vector3 second[3] = { Vector3(0.0002, 0.0001, 0), Vector3(0, 1.0004, 0), Vector3(1, 1, 0) };
	const Vector3 collapsed[3] = { Vector3(1, 0, 0), Vector3(1.0001, 0, 0), Vector3(5, 5, 5) };
	const Ref<Material> m = material();
	merge.add_face(first, uvs, false, false, Ref<Material>(), false);
	merge.add_face(second, uvs, false, false, m, true);
	merge.add_face(collapsed, uvs, false, false, material(), true);
	ASSERT_EQ(merge.faces.size(), 2);
	EXPECT_EQ(merge.points.size(), 5); // the collapsed face's far corner was still welded in
	EXPECT_EQ(merge.faces[1].corners[0], 0);
	EXPECT_EQ(merge.faces[1].corners[1], 2);
	EXPECT_EQ(merge.points[0], Vector3(0, 0, 0));
	EXPECT_EQ(merge.faces[0].material, -1);
	EXPECT_EQ(merge.faces[1].material, 0);
	EXPECT_EQ(merge.materials.size(), 1); // the dropped face registered nothing
	EXPECT_TRUE(merge.faces[1].from_b);

	// Closer than the snap distance across a cell border: corners the
	// operands give stay apart; a corner of a cut piece joins the nearest
	// point, and a given corner joins a cut piece's point.
	const Vector3 across[3] = { Vector3(0.0007, 0, 0), Vector3(1, 0, 0.0006), Vector3(3, 3, 3) };
	merge.add_face(across, uvs, false, false, Ref<Material>(), false);
	EXPECT_EQ(merge.faces[2].corners[0], 5);
	EXPECT_EQ(merge.points[5], across[0]);
	EXPECT_EQ(merge.faces[2].corners[1], 1); // the same cell
	const Vector3 cut[3] = { Vector3(0, 0.0007, 0), Vector3(2, 2, 2), Vector3(3, 3, 3) };
	merge.add_face(cut, uvs, false, false, Ref<Material>(), false, true);
	EXPECT_EQ(merge.faces[3].corners[0], 0);
	EXPECT_EQ(merge.faces[3].corners[1], 7);
	const Vector3 beside_cut[3] = { Vector3(2.0007, 2, 2), Vector3(4, 4, 4), Vector3(5, 5, 5) };
	merge.add_face(beside_cut, uvs, false, false, Ref<Material>(), false);
	EXPECT_EQ(merge.faces[4].corners[0], 7);
	EXPECT_EQ(merge.points.size(), 9);
	// Only corners welded together drop a face: three cells on one line make one.
	const Vector3 line[3] = { Vector3(0, 0, 0), Vector3(5, 5, 5), Vector3(10, 10, 10) };
	merge.add_face(line, uvs, false, false, Ref<Material>(), false);
	EXPECT_EQ(merge.faces.size(), 6);
}

TEST_F(CSGMeshMergeTest, PointInTriangle) {
	const Vector3 through_origin[3] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) };
	const Vector3 away[3] = { Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2) };
	// A piece 6 cm wide 1.4 units out and its centre, as a merge has them.
	const Vector3 small[3] = { Vector3(-0.870967746f, 1, -0.935483873f), Vector3(-0.935483932f, 1, -0.935483932f), Vector3(-0.870967746f, 1, -1) };
	const struct {
		const Vector3 *triangle;
		Vector3 point;
		bool inside;
	} cases[] = {
		{ through_origin, Vector3(0.25, 0.25, 0), true },
		{ through_origin, Vector3(1, 1, 0), false },
		{ through_origin, Vector3(0.25, 0.25, 0.5), false },
		{ through_origin, Vector3(0, 0, 0), true },
		{ away, Vector3(0.5, 0.5, 2), true },
		{ away, Vector3(0.6, 0.6, 2), false },
		{ small, Vector3(-0.892473161f, 1, -0.956989288f), true },
		{ small, Vector3(-0.892473161f, 1.0001f, -0.956989288f), false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(is_point_in_triangle(c.point, c.triangle, 0), c.inside) << c.point.x << "," << c.point.y << "," << c.point.z;
	}
}

// The pieces of a cut face cover it exactly, all wound as it is.
void csg_expect_covers(const CSGBrushOperation::Build2DFaces &p_cut, float p_area) {
	double sum = 0;
	for (int i = 0; i < p_cut.faces.size(); i++) {
		const int *c = p_cut.faces[i].corners;
		const Vector2 &a = p_cut.vertices[c[0]].point;
		const float area2 = (p_cut.vertices[c[1]].point - a).cross(p_cut.vertices[c[2]].point - a);
		EXPECT_GT(area2, 0) << i;
		sum += area2 * 0.5;
	}
	EXPECT_NEAR(sum, p_area, 1e-4);
}

TEST_F(CSGMeshMergeTest, CutsInTheFacePlane) {
	// The face: a right triangle of area 2 in z = 0, clockwise seen from +z... or -z.
	CSGBrush face;
	PoolVector<Vector3> fv;
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(0, 2, 0), Vector3(2, 0, 0) }) {
		fv.push_back(p);
	}
	PoolVector<Vector2> fuv;
	for (const Vector2 &p : { Vector2(0, 0), Vector2(0, 1), Vector2(1, 0) }) {
		fuv.push_back(p);
	}
	face.build_from_faces(fv, fuv, PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());

	const struct {
		const char *name;
		Vector3 corners[3];
		int vertices; // of the triangulation afterwards
	} cases[] = {
		{ "above", { Vector3(0, 0, 1), Vector3(1, 0, 2), Vector3(0, 1, 1) }, 3 },
		{ "touching at a corner", { Vector3(0.5, 0.5, 0), Vector3(1, 0, 2), Vector3(0, 1, 2) }, 4 },
		{ "on an existing corner", { Vector3(0.0003, 0, 0), Vector3(1, 0, 2), Vector3(0, 1, 2) }, 3 },
		{ "crossing", { Vector3(0.5, -1, -1), Vector3(0.5, 3, -1), Vector3(0.5, 1, 1) }, 5 },
		{ "crossing inside", { Vector3(0.3, 0.3, -1), Vector3(0.3, 1.0, 1), Vector3(0.9, 0.3, 1) }, 5 },
		{ "in the plane", { Vector3(0.25, 0.25, 0), Vector3(0.25, 1, 0), Vector3(1, 0.25, 0) }, 6 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		CSGBrush other;
		PoolVector<Vector3> ov;
		for (const Vector3 &p : c.corners) {
			ov.push_back(p);
		}
		other.build_from_faces(ov, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
		CSGBrushOperation::Build2DFaces cut(face, 0, 0.001);
		cut.insert(other, 0);
		EXPECT_EQ(cut.vertices.size(), c.vertices);
		csg_expect_covers(cut, 2.0);
		// Texture coordinates follow the face's own mapping (u = x / 2, v = y / 2).
		for (int i = 0; i < cut.vertices.size(); i++) {
			const Vector3 p = cut.to_3d.xform(Vector3(cut.vertices[i].point.x, cut.vertices[i].point.y, 0));
			EXPECT_NEAR(cut.vertices[i].uv.x, p.x / 2, 1e-4);
			EXPECT_NEAR(cut.vertices[i].uv.y, p.y / 2, 1e-4);
		}
	}
}

// Faces touching the face's plane at one point each: the point goes in on
// an edge or inside, and the others' corners stay out of the plane.
CSGBrush csg_touching_at(const std::vector<Vector3> &p_points) {
	PoolVector<Vector3> v;
	for (const Vector3 &p : p_points) {
		for (const Vector3 &q : { p, p + Vector3(1, 0, 1), p + Vector3(0, 1, 1) }) {
			v.push_back(q);
		}
	}
	CSGBrush brush;
	brush.build_from_faces(v, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	return brush;
}

TEST_F(CSGMeshMergeTest, APointBesideAThinPieceLeavesItWhole) {
	CSGBrush face;
	PoolVector<Vector3> fv;
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(0, 2, 0), Vector3(2, 0, 0) }) {
		fv.push_back(p);
	}
	face.build_from_faces(fv, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	// Points along the edge x = 0 fan the face out from (2, 0) in thin
	// pieces. A point on the long edge 5 cm from (2, 0) lies in the last
	// piece and within the snap distance of the edge it shares with the one
	// beside it; that one kept the edge whole, and splitting it there
	// covered the sliver between the edge and the point twice.
	std::vector<Vector3> points;
	for (int k = 1; k < 50; k++) {
		points.push_back(Vector3(0, 0.04f * k, 0));
	}
	points.push_back(Vector3(2, 0, 0) + Vector3(-1, 1, 0).normalized() * 0.05f);
	const CSGBrush others = csg_touching_at(points);
	CSGBrushOperation::Build2DFaces cut(face, 0, 0.001);
	for (int i = 0; i < others.faces.size(); i++) {
		cut.insert(others, i);
	}
	EXPECT_EQ(cut.vertices.size(), 53);
	csg_expect_covers(cut, 2.0);
}

// Thirteen faces crossing the face and one another. Collapsing the
// crossings found along a segment onto its ends drops slivers whose far
// corners are left on neighbouring edges, and each such corner splits the
// triangle there once. Splitting the new triangles again let the corners
// split each other's pieces until the piece limit stopped the cut: some 760
// pieces covering the face nine times over, and a merge with gaps.
TEST_F(CSGMeshMergeTest, CornersLeftByACollapseSplitEachTriangleOnce) {
	CSGBrush face;
	PoolVector<Vector3> fv;
	for (const Vector3 &p : { Vector3(0, -1, -1), Vector3(0, 1, -1), Vector3(0, 1, 1) }) {
		fv.push_back(p);
	}
	face.build_from_faces(fv, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	const Vector3 crossing[] = {
		Vector3(-1.18272114f, 0.665128946f, -1.01018238f), Vector3(-0.867439985f, 0.54767108f, -0.109845638f), Vector3(-0.618681073f, 0.239271641f, -0.506169856f),
		Vector3(-0.418968618f, -0.479979336f, -0.767596602f), Vector3(0.417614698f, 1.17199612f, 1.05565763f), Vector3(-0.733946323f, 0.103245974f, 0.150076389f),
		Vector3(-0.358924925f, -0.449285746f, 0.627966046f), Vector3(-1.01855588f, -0.549112439f, 0.810840607f), Vector3(0.729111791f, -0.577294469f, -0.509052634f),
		Vector3(-0.643903375f, 0.93188262f, -0.586498022f), Vector3(0.50692451f, -0.249844193f, 1.1617527f), Vector3(0.430098772f, 0.128410578f, 0.840487003f),
		Vector3(-0.308728635f, 0.995919466f, -0.316634059f), Vector3(0.585660458f, -0.199476719f, -0.0259062052f), Vector3(-0.491605163f, 0.36617434f, -1.17103851f),
		Vector3(1.19508362f, 0.267247677f, -0.50433749f), Vector3(1.00411487f, 0.687479615f, -0.428741872f), Vector3(1.11517406f, -0.0921280384f, -1.13650095f),
		Vector3(0.537547588f, -0.307519853f, -0.60796839f), Vector3(-0.555051327f, 0.142764091f, -0.0155018568f), Vector3(-0.66384393f, -0.575927436f, 0.720772862f),
		Vector3(-1.01371753f, 0.385499597f, 0.560403705f), Vector3(0.686803579f, 0.836187601f, -0.488331497f), Vector3(-1.01339996f, 0.0364480019f, -1.11862838f),
		Vector3(-0.446727157f, -0.871684372f, -0.379714608f), Vector3(-0.330722868f, 0.218247414f, -0.320376515f), Vector3(-0.514820695f, 0.383889675f, -0.211000383f),
		Vector3(0.13842535f, -0.133236051f, 0.303524375f), Vector3(-1.18449509f, -0.781865597f, 0.858515263f), Vector3(0.543686032f, 0.666144252f, -0.609574318f),
		Vector3(0.58481741f, 0.482078433f, -0.605930328f), Vector3(-0.191844583f, 0.876255035f, 0.962556601f), Vector3(-0.781629562f, 0.617779255f, -0.109336019f),
		Vector3(-0.498769522f, -0.172714829f, 0.369959235f), Vector3(0.776693463f, -0.385837555f, -0.226283014f), Vector3(0.48572731f, 0.514660954f, 0.790824413f),
		Vector3(-0.0730992556f, 0.676962256f, -0.542674363f), Vector3(0.0295255184f, -0.352285922f, 1.01170826f), Vector3(-0.237225473f, -0.46656549f, -0.860697985f),
	};
	PoolVector<Vector3> ov;
	for (const Vector3 &p : crossing) {
		ov.push_back(p);
	}
	CSGBrush others;
	others.build_from_faces(ov, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	ASSERT_EQ(others.faces.size(), 13);

	CSGBrushOperation::Build2DFaces cut(face, 0, 0.001);
	for (int i = 0; i < others.faces.size(); i++) {
		cut.insert(others, i);
	}
	EXPECT_FALSE(cut.overflowed);
	csg_expect_covers(cut, 2.0);

	CSGBrush result;
	CSGBrushOperation().merge_brushes(CSGBrushOperation::OPERATION_UNION, face, others, result, 0.001);
	EXPECT_GT(result.faces.size(), 0);
	EXPECT_FALSE(errors.has("CSG face cut stopped at its piece limit; the result may have gaps."));
}

TEST_F(CSGMeshMergeTest, SortedSegmentListRefusesUnknownVertices) {
	CSGBrush face = csg_box(Vector3(), Vector3(1, 1, 1));
	CSGBrushOperation::Build2DFaces cut(face, 0, 0.001);
	Vector<int> list;
	cut._add_vertex_idx_sorted(list, 2);
	cut._add_vertex_idx_sorted(list, 2);
	cut._add_vertex_idx_sorted(list, -1);
	cut._add_vertex_idx_sorted(list, 3);
	EXPECT_EQ(list.size(), 1);
	EXPECT_TRUE(errors.has("Condition \"p_new_vertex_index >= vertices.size()\" is true."));
}

} // namespace QV_TEST_UNIT
