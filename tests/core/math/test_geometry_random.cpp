// Randomised differential checks (fixed seeds) of the hulls and the
// triangulations against brute force: every point inside the hull, hull
// corners convex and taken from the input; triangles and convex parts
// covering the polygon exactly, without overlaps; Delaunay triangles with
// empty circumcircles. Inputs are made degenerate on purpose: duplicates,
// collinear runs, points on a grid.

#include "core/math/aabb.h"
#include "core/math/delaunay_2d.h"
#include "core/math/geometry.h"
#include "core/math/quick_hull.h"
#include "core/math/triangulate.h"

#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace QV_TEST_UNIT {

namespace {

double cross(const Vector2 &p_o, const Vector2 &p_a, const Vector2 &p_b) {
	return ((double)p_a.x - p_o.x) * ((double)p_b.y - p_o.y) - ((double)p_a.y - p_o.y) * ((double)p_b.x - p_o.x);
}

double signed_area(const Vector<Vector2> &p_poly) {
	double a = 0;
	for (int i = 0, j = p_poly.size() - 1; i < p_poly.size(); j = i++) {
		a += (double)p_poly[j].x * p_poly[i].y - (double)p_poly[j].y * p_poly[i].x;
	}
	return a * 0.5;
}

bool point_in_polygon(const Vector<Vector2> &p_poly, const Vector2 &p_point) {
	bool inside = false;
	for (int i = 0, j = p_poly.size() - 1; i < p_poly.size(); j = i++) {
		const Vector2 &a = p_poly[i], &b = p_poly[j];
		if ((a.y > p_point.y) != (b.y > p_point.y) &&
				p_point.x < ((double)b.x - a.x) * ((double)p_point.y - a.y) / ((double)b.y - a.y) + a.x) {
			inside = !inside;
		}
	}
	return inside;
}

// Whether two convex counter-clockwise polygons share interior: no edge of
// either separates them (points within p_eps of an edge's line count as outside).
bool convex_overlap(const std::vector<Vector2> &p_a, const std::vector<Vector2> &p_b, double p_eps) {
	for (int pass = 0; pass < 2; pass++) {
		const std::vector<Vector2> &s = pass ? p_b : p_a;
		const std::vector<Vector2> &o = pass ? p_a : p_b;
		for (size_t i = 0; i < s.size(); i++) {
			const Vector2 &e0 = s[i], &e1 = s[(i + 1) % s.size()];
			if (e0 == e1) {
				continue;
			}
			const double len = std::sqrt(((double)e1.x - e0.x) * (e1.x - e0.x) + ((double)e1.y - e0.y) * (e1.y - e0.y));
			bool separated = true;
			for (const Vector2 &p : o) {
				separated = separated && cross(e0, e1, p) / len <= p_eps;
			}
			if (separated) {
				return false;
			}
		}
	}
	return true;
}

// A star-shaped (so simple) counter-clockwise polygon round the origin; with
// p_collinear, the midpoint of every other edge is inserted as well.
Vector<Vector2> random_star(std::mt19937 &p_rng, int p_n, bool p_collinear) {
	std::uniform_real_distribution<float> angle(0, 2 * Math_PI);
	std::uniform_real_distribution<float> radius(2, 10);
	std::vector<float> angles(p_n);
	for (float &a : angles) {
		a = angle(p_rng);
	}
	std::sort(angles.begin(), angles.end());
	angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
	Vector<Vector2> poly;
	for (float a : angles) {
		const float r = radius(p_rng);
		poly.push_back(Vector2(std::cos(a) * r, std::sin(a) * r));
	}
	if (!p_collinear) {
		return poly;
	}
	Vector<Vector2> with_mid;
	for (int i = 0; i < poly.size(); i++) {
		with_mid.push_back(poly[i]);
		if (i % 2 == 0) {
			with_mid.push_back((poly[i] + poly[(i + 1) % poly.size()]) * 0.5f);
		}
	}
	return with_mid;
}

// The pieces cover the polygon without overlapping: each lies inside it,
// their areas add up to its area, and no two share interior.
void expect_exact_cover(const Vector<Vector2> &p_poly, const std::vector<std::vector<Vector2>> &p_pieces) {
	const double total = signed_area(p_poly);
	double sum = 0;
	for (const std::vector<Vector2> &piece : p_pieces) {
		Vector<Vector2> v;
		Vector2 centroid;
		for (const Vector2 &p : piece) {
			v.push_back(p);
			centroid += p;
		}
		const double a = signed_area(v);
		EXPECT_GE(a, -1e-4 * std::fabs(total));
		sum += a;
		if (a > 1e-3) {
			EXPECT_TRUE(point_in_polygon(p_poly, centroid / piece.size()));
		}
	}
	EXPECT_NEAR(sum, total, 1e-4 * std::fabs(total));
	for (size_t i = 0; i < p_pieces.size(); i++) {
		for (size_t j = i + 1; j < p_pieces.size(); j++) {
			EXPECT_FALSE(convex_overlap(p_pieces[i], p_pieces[j], 1e-4)) << i << " " << j;
		}
	}
}

TEST(GeometryRandom, EarClippingCoversSimplePolygons) {
	std::mt19937 rng(105);
	for (int round = 0; round < 150; round++) {
		const bool collinear = round % 3 == 0;
		Vector<Vector2> poly = random_star(rng, 3 + round % 25, collinear);
		if (round % 2) {
			poly.invert(); // clockwise input
		}
		Vector<int> triangles;
		ASSERT_TRUE(Triangulate::triangulate(poly, triangles)) << round;
		ASSERT_EQ(triangles.size(), 3 * (poly.size() - 2)) << round;

		Vector<Vector2> ccw = poly;
		if (signed_area(ccw) < 0) {
			ccw.invert();
		}
		std::vector<std::vector<Vector2>> pieces;
		for (int t = 0; t < triangles.size(); t += 3) {
			pieces.push_back({ poly[triangles[t]], poly[triangles[t + 1]], poly[triangles[t + 2]] });
		}
		expect_exact_cover(ccw, pieces);
	}
}

TEST(GeometryRandom, ConvexPartsCoverSimplePolygons) {
	std::mt19937 rng(211);
	for (int round = 0; round < 100; round++) {
		Vector<Vector2> poly = random_star(rng, 4 + round % 20, round % 4 == 0);
		if (round % 2) {
			poly.invert();
		}
		const Vector<Vector<Vector2>> parts = Geometry::decompose_polygon_in_convex(poly);
		ASSERT_GT(parts.size(), 0) << round;

		std::set<std::pair<float, float>> corners;
		for (int i = 0; i < poly.size(); i++) {
			corners.insert({ poly[i].x, poly[i].y });
		}
		std::vector<std::vector<Vector2>> pieces;
		for (int i = 0; i < parts.size(); i++) {
			const Vector<Vector2> &part = parts[i];
			for (int j = 0; j < part.size(); j++) {
				EXPECT_TRUE(corners.count({ part[j].x, part[j].y })) << round;
				// Convex, counter-clockwise (flat corners allowed).
				EXPECT_GE(cross(part[(j + part.size() - 1) % part.size()], part[j], part[(j + 1) % part.size()]), -1e-4) << round;
			}
			pieces.push_back(std::vector<Vector2>(part.ptr(), part.ptr() + part.size()));
		}
		Vector<Vector2> ccw = poly;
		if (signed_area(ccw) < 0) {
			ccw.invert();
		}
		expect_exact_cover(ccw, pieces);
	}
}

TEST(GeometryRandom, Hull2DContainsEveryPoint) {
	std::mt19937 rng(42);
	for (int round = 0; round < 200; round++) {
		// Small integer grids give duplicates and collinear runs, exactly.
		const int span = 2 + round % 12;
		std::uniform_int_distribution<int> coord(0, span);
		Vector<Vector2> points;
		const int n = 1 + round % 40;
		for (int i = 0; i < n; i++) {
			points.push_back(Vector2(coord(rng), round % 5 == 0 ? 3 : coord(rng)));
		}
		const Vector<Vector2> hull = Geometry::convex_hull_2d(points);
		ASSERT_GE(hull.size(), 1) << round;
		std::set<std::pair<float, float>> input;
		for (int i = 0; i < n; i++) {
			input.insert({ points[i].x, points[i].y });
		}
		for (int i = 0; i < hull.size(); i++) {
			EXPECT_TRUE(input.count({ hull[i].x, hull[i].y })) << round;
		}
		if (input.size() < 2) {
			continue; // a single point, repeated
		}
		EXPECT_EQ(hull[0], hull[hull.size() - 1]) << round;
		const int corners = hull.size() - 1;
		if (corners == 2) { // all on one line: the two extremes
			for (int i = 0; i < n; i++) {
				EXPECT_EQ(cross(hull[0], hull[1], points[i]), 0) << round;
			}
			continue;
		}
		for (int i = 0; i < corners; i++) {
			const Vector2 &a = hull[i], &b = hull[i + 1], &c = hull[(i + 2) % corners];
			EXPECT_GT(cross(a, b, c), 0) << round; // strictly convex
			for (int j = 0; j < n; j++) {
				EXPECT_GE(cross(a, b, points[j]), 0) << round; // nothing outside
			}
		}
	}
}

Vector3 random_on_sphere(std::mt19937 &p_rng) {
	std::normal_distribution<float> g(0, 1);
	Vector3 v(g(p_rng), g(p_rng), g(p_rng));
	return v.length_squared() > 0 ? v.normalized() : Vector3(1, 0, 0);
}

TEST(GeometryRandom, QuickHullContainsEveryPoint) {
	std::mt19937 rng(3);
	for (int round = 0; round < 60; round++) {
		Vector<Vector3> points;
		const int n = 4 + round * 5;
		std::uniform_int_distribution<int> grid(-3, 3);
		for (int i = 0; i < n; i++) {
			if (round % 3 == 0) {
				points.push_back(Vector3(grid(rng), grid(rng), grid(rng))); // duplicates, coplanar runs
			} else {
				points.push_back(random_on_sphere(rng) * (1 + round % 4));
			}
			if (i % 7 == 3) {
				points.push_back(points[points.size() - 1]); // an exact copy
			}
		}
		Geometry::MeshData mesh;
		ErrorCapture capture; // grid samples make the joining stage report
		const Error err = QuickHull::build(points, mesh);
		if (round % 3 == 0 && err == ERR_CANT_CREATE) {
			continue; // a grid sample may be flat
		}
		ASSERT_EQ(err, OK) << round;

		AABB box(points[0], Vector3());
		for (int i = 1; i < points.size(); i++) {
			box.expand_to(points[i]);
		}
		const double tolerance = 0.003 * (box.size.x + box.size.y + box.size.z) + 1e-5;

		std::map<std::pair<int, int>, int> sides;
		std::set<int> used;
		for (int f = 0; f < mesh.faces.size(); f++) {
			const Geometry::MeshData::Face &face = mesh.faces[f];
			ASSERT_GE(face.indices.size(), 3) << round;
			EXPECT_TRUE(face.plane.normal.is_normalized()) << round;
			for (int j = 0; j < face.indices.size(); j++) {
				used.insert(face.indices[j]);
				sides[{ face.indices[j], face.indices[(j + 1) % face.indices.size()] }]++;
				EXPECT_NEAR(face.plane.distance_to(points[face.indices[j]]), 0, 1e-4) << round;
			}
			for (int i = 0; i < points.size(); i++) {
				EXPECT_LE(face.plane.distance_to(points[i]), tolerance) << round;
			}
		}
		if (round % 3 == 0) {
			// Grid samples put points inside hull sides; the joining of
			// coplanar triangles then may keep such a point in a joined
			// face or leave two coplanar neighbours apart, so only the
			// containment above holds for them.
			continue;
		}
		// In general position: no report, a closed surface, each edge once
		// each way, and V - E + F = 2.
		EXPECT_EQ(capture.count(), 0u) << round;
		for (const std::pair<const std::pair<int, int>, int> &s : sides) {
			EXPECT_EQ(s.second, 1) << round;
			EXPECT_EQ(sides.count({ s.first.second, s.first.first }), 1u) << round;
		}
		EXPECT_EQ((int)sides.size(), 2 * mesh.edges.size()) << round;
		EXPECT_EQ((int)used.size() - mesh.edges.size() + mesh.faces.size(), 2) << round;
	}
}

TEST(GeometryRandom, DelaunayCircumcirclesAreEmpty) {
	std::mt19937 rng(212);
	for (int round = 0; round < 60; round++) {
		std::uniform_real_distribution<float> coord(0, 100);
		std::uniform_int_distribution<int> grid(0, 4);
		Vector<Vector2> points;
		const int n = 3 + round % 25;
		for (int i = 0; i < n; i++) {
			points.push_back(round % 4 == 0 ? Vector2(grid(rng) * 10, grid(rng) * 10) : Vector2(coord(rng), coord(rng)));
		}
		const Vector<Delaunay2D::Triangle> triangles = Delaunay2D::triangulate(points);
		std::vector<std::vector<Vector2>> pieces;
		for (int t = 0; t < triangles.size(); t++) {
			std::vector<Vector2> tri;
			for (int k = 0; k < 3; k++) {
				ASSERT_GE(triangles[t].points[k], 0);
				ASSERT_LT(triangles[t].points[k], n);
				tri.push_back(points[triangles[t].points[k]]);
			}
			if (cross(tri[0], tri[1], tri[2]) < 0) {
				std::swap(tri[1], tri[2]);
			}
			// Circumcircle in double; no input point strictly inside.
			const double ax = tri[0].x, ay = tri[0].y, bx = tri[1].x, by = tri[1].y, cx = tri[2].x, cy = tri[2].y;
			const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
			if (std::fabs(d) < 1e-9) {
				continue; // flat: reached only through duplicates
			}
			const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
			const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
			const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
			for (int i = 0; i < n; i++) {
				const double d2 = (points[i].x - ux) * (points[i].x - ux) + (points[i].y - uy) * (points[i].y - uy);
				EXPECT_GE(d2, r2 * (1 - 1e-4)) << round << " point " << i;
			}
			pieces.push_back(tri);
		}
		for (size_t i = 0; i < pieces.size(); i++) {
			for (size_t j = i + 1; j < pieces.size(); j++) {
				EXPECT_FALSE(convex_overlap(pieces[i], pieces[j], 1e-3)) << round;
			}
		}
	}
}

} // namespace

} // namespace QV_TEST_UNIT
