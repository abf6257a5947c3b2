// Delaunay2D: small point sets whose triangles follow from the formulas,
// including the quirks of the enclosing triangle and of duplicate points.

#include "core/math/delaunay_2d.h"

#include "tests/core/math/geometry_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

namespace QV_TEST_UNIT {

namespace {

typedef std::array<int, 3> Tri;

std::vector<Tri> triangles_of(const Vector<Delaunay2D::Triangle> &p_triangles) {
	std::vector<Tri> out;
	for (int i = 0; i < p_triangles.size(); i++) {
		EXPECT_FALSE(p_triangles[i].is_bad);
		out.push_back({ p_triangles[i].points[0], p_triangles[i].points[1], p_triangles[i].points[2] });
	}
	return out;
}

// The same triangles with each index triple sorted, the list sorted too.
std::vector<Tri> normalized(std::vector<Tri> p_triangles) {
	for (Tri &t : p_triangles) {
		std::sort(t.begin(), t.end());
	}
	std::sort(p_triangles.begin(), p_triangles.end());
	return p_triangles;
}

TEST(Delaunay2D, SmallAndDegenerateSets) {
	struct Case {
		const char *name;
		std::vector<Vector2> points;
		std::vector<Tri> triangles; // exact order and winding
	};
	const Case cases[] = {
		{ "none", {}, {} },
		{ "one", { { 1, 1 } }, {} },
		{ "two", { { 0, 0 }, { 1, 0 } }, {} },
		{ "triangle", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, { { 1, 0, 2 } } },
		// The later copy of (0, 0) takes the place of the first.
		{ "repeated point", { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 0, 0 } }, { { 2, 1, 3 } } },
		// The lower edge of the enclosing triangle is close: the hull's lower
		// side from 0 to 3 never gets a triangle.
		{ "hull not covered", { { 43.5f, 5.3f }, { 46.4f, 15.5f }, { 38.3f, 57.3f }, { 32.9f, 96.0f } }, { { 1, 0, 2 }, { 1, 2, 3 } } },
	};
	for (const Case &c : cases) {
		Vector<Vector2> points;
		for (const Vector2 &p : c.points) {
			points.push_back(p);
		}
		EXPECT_EQ(triangles_of(Delaunay2D::triangulate(points)), c.triangles) << c.name;
	}
}

TEST(Delaunay2D, SquareDiagonalRunsFromTheLastPoint) {
	// The last point lies on the circle of the first three and counts as
	// inside, so the diagonal always ends at it.
	const Vector2 corners[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	int order[4] = { 0, 1, 2, 3 };
	do {
		Vector<Vector2> points;
		for (int i : order) {
			points.push_back(corners[i]);
		}
		const std::vector<Tri> tris = normalized(triangles_of(Delaunay2D::triangulate(points)));
		ASSERT_EQ(tris.size(), 2u);
		// Corner k of the square stands at index position_of[k].
		int position_of[4];
		for (int i = 0; i < 4; i++) {
			position_of[order[i]] = i;
		}
		const int last = 3;
		const int opposite = position_of[(order[3] + 2) % 4];
		for (const Tri &t : tris) {
			EXPECT_TRUE(std::count(t.begin(), t.end(), last) && std::count(t.begin(), t.end(), opposite));
		}
	} while (std::next_permutation(order, order + 4));
}

TEST(Delaunay2D, GridAndCollinearPoints) {
	Vector<Vector2> grid;
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 3; x++) {
			grid.push_back(Vector2(x, y));
		}
	}
	EXPECT_EQ(Delaunay2D::triangulate(grid).size(), 8);

	const std::vector<Tri> line = triangles_of(Delaunay2D::triangulate(vec<Vector2>({ { 0, 0 }, { 1, 0 }, { 2, 0 } })));
	EXPECT_EQ(line, std::vector<Tri>());

	// Not-a-number points compare as outside every circle; nothing breaks.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const Vector<Delaunay2D::Triangle> with_nan = Delaunay2D::triangulate(vec<Vector2>({ { 0, 0 }, { nan, 1 }, { 1, 0 }, { 0, 1 } }));
	for (int i = 0; i < with_nan.size(); i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_LT(with_nan[i].points[j], 4);
		}
	}
}

} // namespace

} // namespace QV_TEST_UNIT
