// convex_decompose over a few soups: nothing, one triangle, a box and two
// boxes apart; each hull must be convex and stay on the input's points.

#include "modules/vhacd/convex_decompose.h"
#include "modules/vhacd/vhacd_kit.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

// Feeds hand-built triangle soups to the decomposer and judges the hulls by geometry rather than
// by exact triangle lists. The box builder makes the input, and each returned hull then goes
// through a plane test and a comparison of its bounds with the expected box. Both helpers read a
// hull's first triangle or divide by its corner count, so a hull must be known to be non-empty
// before they run. The last test skips the wrapper and drives the library object itself, from
// creation to release.
void vhacd_add_box(Vector<Face3> &r_faces, const Vector3 &p_min, const Vector3 &p_max) {
	// The eight corners by bits (x: 1, y: 2, z: 4); two triangles per side.
	auto corner = [&](int p_bits) {
		return Vector3(p_bits & 1 ? p_max.x : p_min.x, p_bits & 2 ? p_max.y : p_min.y, p_bits & 4 ? p_max.z : p_min.z);
	};
	// Each row walks round the edge of its side, one bit changing per step, so the fan from the
	// first corner splits it cleanly: 0, 2, 3, 1 gives triangles 0-2-3 and 0-3-1.
	const int sides[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
	for (const auto &s : sides) {
		r_faces.push_back(Face3(corner(s[0]), corner(s[1]), corner(s[2])));
		r_faces.push_back(Face3(corner(s[0]), corner(s[2]), corner(s[3])));
	}
}

AABB vhacd_bounds(const Vector<Face3> &p_faces) {
	// Starts at a real vertex with zero size; starting at the origin would stretch the box at x =
	// 5 back to 0.
	AABB box(p_faces[0].vertex[0], Vector3());
	for (int i = 0; i < p_faces.size(); i++) {
		for (int k = 0; k < 3; k++) {
			box.expand_to(p_faces[i].vertex[k]);
		}
	}
	return box;
}

// Every hull point lies on or behind every hull triangle's plane, with the
// planes facing away from the hull's centre.
bool vhacd_is_convex(const Vector<Face3> &p_hull) {
	Vector3 centre;
	int n = 0;
	for (int i = 0; i < p_hull.size(); i++) {
		for (int k = 0; k < 3; k++) {
			centre += p_hull[i].vertex[k];
			n++;
		}
	}
	// Shared corners are counted once per triangle, which shifts the mean but still leaves it
	// within the hull, enough to tell the sides of a plane apart.
	centre /= n;
	for (int i = 0; i < p_hull.size(); i++) {
		Plane plane = p_hull[i].get_plane();
		if (plane.distance_to(centre) > 0) {
			plane = -plane;
		}
		for (int j = 0; j < p_hull.size(); j++) {
			for (int k = 0; k < 3; k++) {
				// The margin absorbs float rounding, as even a plane's own corners may measure
				// slightly off zero.
				if (plane.distance_to(p_hull[j].vertex[k]) > 1e-4) {
					return false;
				}
			}
		}
	}
	return true;
}

TEST(ConvexDecomposeTest, SoupsSplitIntoConvexHullsOnTheirOwnPoints) {
	Vector<Face3> box;
	vhacd_add_box(box, Vector3(-1, -2, -3), Vector3(1, 2, 3));
	Vector<Face3> apart;
	vhacd_add_box(apart, Vector3(0, 0, 0), Vector3(1, 1, 1));
	vhacd_add_box(apart, Vector3(5, 0, 0), Vector3(6, 2, 1));

	const struct {
		const char *what;
		const Vector<Face3> &faces;
		std::vector<AABB> hull_bounds; // in the order the hulls come
	} cases[] = {
		{ "a box", box, { AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)) } },
		{ "two boxes apart", apart, { AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), AABB(Vector3(5, 0, 0), Vector3(1, 2, 1)) } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const Vector<Vector<Face3>> hulls = convex_decompose(c.faces);
		ASSERT_EQ(hulls.size(), (int)c.hull_bounds.size());
		std::vector<bool> matched(c.hull_bounds.size(), false);
		for (int h = 0; h < hulls.size(); h++) {
			ASSERT_FALSE(hulls[h].empty());
			EXPECT_TRUE(vhacd_is_convex(hulls[h])) << "hull " << h;
			const AABB got = vhacd_bounds(hulls[h]);
			for (size_t b = 0; b < c.hull_bounds.size(); b++) {
				// Any hull may match any box, so the order of the hulls doesn't matter.
				matched[b] = matched[b] || got.is_equal_approx(c.hull_bounds[b]);
			}
		}
		for (size_t b = 0; b < matched.size(); b++) {
			EXPECT_TRUE(matched[b]) << "no hull covers box " << b;
		}
	}
}

TEST(ConvexDecomposeTest, NothingInGivesNothingAndATriangleKeepsItsPoints) {
	EXPECT_EQ(convex_decompose(Vector<Face3>()).size(), 0);

	Vector<Face3> one;
	one.push_back(Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
	const Vector<Vector<Face3>> hulls = convex_decompose(one);
	for (int h = 0; h < hulls.size(); h++) {
		for (int t = 0; t < hulls[h].size(); t++) {
			for (int k = 0; k < 3; k++) {
				const Vector3 v = hulls[h][t].vertex[k];
				EXPECT_TRUE(v == one[0].vertex[0] || v == one[0].vertex[1] || v == one[0].vertex[2]) << v.x << "," << v.y << "," << v.z;
			}
		}
	}
}

TEST(ConvexDecomposeTest, TheKitAnswersItsHullsUntilCleaned) {
	// One triangle straight into the kit: three points, indices 0, 1, 2.
	const float points[] = { 0, 0, 0, 2, 0, 0, 0, 2, 0 };
	const uint32_t triangles[] = { 0, 1, 2 };
	VHACD::IVHACD *kit = VHACD::CreateVHACD();
	// Counts are in points and triangles, not array elements: nine floats make 3 points.
	kit->Compute(points, 3, triangles, 1, VHACD::IVHACD::Parameters());
	const uint32_t n = kit->GetNConvexHulls();
	for (uint32_t h = 0; h < n; h++) {
		VHACD::IVHACD::ConvexHull hull;
		kit->GetConvexHull(h, hull);
		for (uint32_t i = 0; i < hull.m_nTriangles * 3; i++) {
			EXPECT_LT(hull.m_triangles[i], hull.m_nPoints);
		}
	}
	kit->Clean();
	EXPECT_EQ(kit->GetNConvexHulls(), 0u);
	// Comes last, since the kit pointer is invalid afterwards.
	kit->Release();
}

} // namespace QV_TEST_UNIT
