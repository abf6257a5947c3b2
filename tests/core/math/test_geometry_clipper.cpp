// Polygon booleans and offsets through the Clipper adapter: the operation,
// join and end tables, the integer conversion, open subjects, and the input
// the adapter refuses before Clipper could throw or overflow.

#include "core/math/geometry.h"
#include "core/math/triangulate.h"

#include "tests/core/math/geometry_test_support.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QV_TEST_UNIT {

namespace {

typedef Vector<Vector<Point2>> Polygons;

Vector<Point2> square(real_t p_x, real_t p_y, real_t p_size) {
	return vec<Point2>({ { p_x, p_y }, { p_x + p_size, p_y }, { p_x + p_size, p_y + p_size }, { p_x, p_y + p_size } });
}

// The points of a result polygon, sorted, so that the start point does not matter.
std::vector<Point2> sorted_points(const Vector<Point2> &p_poly) {
	std::vector<Point2> points = to_std(p_poly);
	std::sort(points.begin(), points.end());
	return points;
}

double total_area(const Polygons &p_polys) {
	double total = 0;
	for (int i = 0; i < p_polys.size(); i++) {
		total += Triangulate::get_area(p_polys[i]);
	}
	return total;
}

TEST(GeometryClipper, BooleanOperations) {
	const Vector<Point2> a = square(0, 0, 2);
	const Vector<Point2> far = square(5, 5, 2);
	const Vector<Point2> overlapping = square(1, 1, 2);

	EXPECT_EQ(Geometry::intersect_polygons_2d(a, far).size(), 0);
	EXPECT_EQ(Geometry::merge_polygons_2d(a, far).size(), 2);
	const Polygons merged = Geometry::merge_polygons_2d(a, overlapping);
	ASSERT_EQ(merged.size(), 1);
	EXPECT_DOUBLE_EQ(std::fabs(total_area(merged)), 7);

	const Polygons common = Geometry::intersect_polygons_2d(a, overlapping);
	ASSERT_EQ(common.size(), 1);
	EXPECT_EQ(sorted_points(common[0]), sorted_points(square(1, 1, 1)));
	EXPECT_DOUBLE_EQ(std::fabs(total_area(Geometry::clip_polygons_2d(a, overlapping))), 3);
	EXPECT_DOUBLE_EQ(std::fabs(total_area(Geometry::exclude_polygons_2d(a, overlapping))), 6);

	// A hole comes back as a polygon of its own, wound the other way.
	const Polygons framed = Geometry::clip_polygons_2d(square(0, 0, 10), square(4, 4, 2));
	ASSERT_EQ(framed.size(), 2);
	EXPECT_LT(Triangulate::get_area(framed[0]) * Triangulate::get_area(framed[1]), 0);
	EXPECT_DOUBLE_EQ(std::fabs(total_area(framed)), 96);

	// An operation outside the enumeration is a union.
	const Polygons seven = Geometry::_polypaths_do_operation(Geometry::PolyBooleanOperation(7), a, overlapping);
	ASSERT_EQ(seven.size(), 1);
	EXPECT_EQ(sorted_points(seven[0]), sorted_points(merged[0]));
}

TEST(GeometryClipper, EmptyPolygonContributesNothing) {
	const Vector<Point2> a = square(0, 0, 2);
	const Vector<Point2> none;
	EXPECT_EQ(Geometry::intersect_polygons_2d(a, none).size(), 0);
	for (const Polygons &r : { Geometry::merge_polygons_2d(a, none), Geometry::exclude_polygons_2d(none, a), Geometry::clip_polygons_2d(a, none) }) {
		ASSERT_EQ(r.size(), 1);
		EXPECT_EQ(sorted_points(r[0]), sorted_points(a));
	}
}

TEST(GeometryClipper, NothingToSweepGivesNothingSilently) {
	// With no edge to sweep (empty paths, a lone point, a flat polygon) Clipper
	// answers that its sweep did not run: an empty result, and no report.
	const Vector<Point2> none;
	const Vector<Point2> point = vec<Point2>({ { 1, 1 } });
	const Vector<Point2> flat = vec<Point2>({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
	struct Case {
		const char *name;
		Polygons result;
	};
	ErrorCapture capture;
	const Case cases[] = {
		{ "union of two empty polygons", Geometry::merge_polygons_2d(none, none) },
		{ "intersection of two empty polygons", Geometry::intersect_polygons_2d(none, none) },
		{ "difference of a point and a flat polygon", Geometry::clip_polygons_2d(point, flat) },
		{ "exclusive or of two flat polygons", Geometry::exclude_polygons_2d(flat, flat) },
		{ "empty polyline in an empty polygon", Geometry::intersect_polyline_with_polygon_2d(none, none) },
		{ "empty polyline outside an empty polygon", Geometry::clip_polyline_with_polygon_2d(none, none) },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.result.size(), 0) << c.name;
	}
	EXPECT_EQ(capture.count(), 0u) << (capture.count() ? capture.last() : std::string());
}

TEST(GeometryClipper, IntegerConversionTruncatesTowardZero) {
	// (0.000004, -0.000004) enters as (0, 0); 0.123456 as 12345, back as 0.12345f.
	const Vector<Point2> tri = vec<Point2>({ { 0.000004f, -0.000004f }, { 0.123456f, 0 }, { 0, 1 } });
	const Polygons r = Geometry::merge_polygons_2d(tri, Vector<Point2>());
	ASSERT_EQ(r.size(), 1);
	const std::vector<Point2> expected = { { 0, 0 }, { 0, 1 }, { 12345.0f / 100000.0f, 0 } };
	EXPECT_EQ(sorted_points(r[0]), expected);
}

TEST(GeometryClipper, PolylineAgainstPolygon) {
	const Vector<Point2> line = vec<Point2>({ { -5, 5 }, { 15, 5 } });
	const Vector<Point2> box = square(0, 0, 10);

	const Polygons outside = Geometry::clip_polyline_with_polygon_2d(line, box);
	ASSERT_EQ(outside.size(), 2);
	std::vector<std::vector<Point2>> pieces = { sorted_points(outside[0]), sorted_points(outside[1]) };
	std::sort(pieces.begin(), pieces.end());
	EXPECT_EQ(pieces[0], std::vector<Point2>({ { -5, 5 }, { 0, 5 } }));
	EXPECT_EQ(pieces[1], std::vector<Point2>({ { 10, 5 }, { 15, 5 } }));

	const Polygons inside = Geometry::intersect_polyline_with_polygon_2d(line, box);
	ASSERT_EQ(inside.size(), 1);
	EXPECT_EQ(sorted_points(inside[0]), std::vector<Point2>({ { 0, 5 }, { 10, 5 } }));
}

TEST(GeometryClipper, Offsets) {
	const Vector<Point2> box = square(0, 0, 10);
	EXPECT_EQ(Geometry::offset_polygon_2d(box, -6, Geometry::JOIN_MITER).size(), 0);
	const Polygons grown = Geometry::offset_polygon_2d(box, 1, Geometry::JOIN_MITER);
	ASSERT_EQ(grown.size(), 1);
	EXPECT_EQ(sorted_points(grown[0]), sorted_points(square(-1, -1, 12)));

	// Rounded corners have their points on the arc and stray at most 0.25 from
	// it: the area lies between the arcs of radius 9.75 and 10.
	const double round_area = std::fabs(total_area(Geometry::offset_polygon_2d(box, 10, Geometry::JOIN_ROUND)));
	EXPECT_GT(round_area, 100 + 400 + Math_PI * 9.75 * 9.75);
	EXPECT_LT(round_area, 100 + 400 + Math_PI * 10 * 10);

	// A band of half-width 1 round a segment of length 10, with butt ends.
	const Vector<Point2> line = vec<Point2>({ { 0, 0 }, { 10, 0 } });
	const Polygons band = Geometry::offset_polyline_2d(line, 1, Geometry::JOIN_SQUARE, Geometry::END_BUTT);
	ASSERT_EQ(band.size(), 1);
	EXPECT_EQ(sorted_points(band[0]), std::vector<Point2>({ { 0, -1 }, { 0, 1 }, { 10, -1 }, { 10, 1 } }));

	// A join type outside the enumeration is a square join.
	const Vector<Point2> bent = vec<Point2>({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
	const Polygons five = Geometry::offset_polyline_2d(bent, 1, Geometry::PolyJoinType(5), Geometry::END_SQUARE);
	const Polygons squared = Geometry::offset_polyline_2d(bent, 1, Geometry::JOIN_SQUARE, Geometry::END_SQUARE);
	ASSERT_EQ(five.size(), 1);
	ASSERT_EQ(squared.size(), 1);
	EXPECT_EQ(to_std(five[0]), to_std(squared[0]));
}

TEST(GeometryClipper, PolylineOffsetRefusesOnlyTheClosedEndType) {
	const Vector<Point2> line = vec<Point2>({ { 0, 0 }, { 10, 0 } });
	ErrorCapture capture;
	EXPECT_EQ(Geometry::offset_polyline_2d(line, 1, Geometry::JOIN_SQUARE, Geometry::END_POLYGON).size(), 0);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].error, "Condition \"p_end_type == END_POLYGON\" is true. Returned: Vector<Vector<Point2> >()");
	EXPECT_EQ(capture.errors[0].function, "offset_polyline_2d");
	EXPECT_EQ(capture.errors[0].file, "core/math/geometry.h");

	// An end type outside the enumeration is not refused: like every value
	// the table lacks, it offsets the path as a closed polygon.
	capture.clear();
	const Vector<Point2> bent = vec<Point2>({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
	const Polygons closed = Geometry::offset_polygon_2d(bent, 1, Geometry::JOIN_MITER);
	ASSERT_EQ(closed.size(), 1);
	for (int end_type : { 9, 5, -1 }) {
		const Polygons r = Geometry::offset_polyline_2d(bent, 1, Geometry::JOIN_MITER, Geometry::PolyEndType(end_type));
		ASSERT_EQ(r.size(), 1) << end_type;
		EXPECT_EQ(to_std(r[0]), to_std(closed[0])) << end_type;
	}
	EXPECT_EQ(capture.count(), 0u);
}

TEST(GeometryClipper, RefusesCoordinatesWithoutAnIntegerForm) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const Vector<Point2> box = square(0, 0, 10);
	// 4.6e13 is the last value whose scaled form Clipper accepts.
	const Vector<Point2> cases[] = {
		vec<Point2>({ { 0, 0 }, { nan, 0 }, { 0, 1 } }),
		vec<Point2>({ { 0, 0 }, { 1, inf }, { 0, 1 } }),
		vec<Point2>({ { 0, 0 }, { -inf, 1 }, { 0, 1 } }),
		vec<Point2>({ { 0, 0 }, { 5e13f, 0 }, { 0, 1 } }),
		vec<Point2>({ { 0, 0 }, { 1, -1e30f }, { 0, 1 } }),
	};
	const std::string refused = "Condition \"!coordinates_in_range\" is true. Returned: Vector<Vector<Point2> >()";
	for (const Vector<Point2> &bad : cases) {
		ErrorCapture capture;
		EXPECT_EQ(Geometry::merge_polygons_2d(box, bad).size(), 0);
		EXPECT_EQ(Geometry::intersect_polyline_with_polygon_2d(bad, box).size(), 0);
		EXPECT_EQ(Geometry::offset_polygon_2d(bad, 1, Geometry::JOIN_ROUND).size(), 0);
		ASSERT_EQ(capture.count(), 3u);
		for (const CapturedError &e : capture.errors) {
			EXPECT_EQ(e.error, refused);
			EXPECT_EQ(e.file, "core/math/geometry_clipper.cpp");
		}
	}

	// Near the limit the shape still works; an offset that would leave the range does not.
	const Vector<Point2> huge = square(-4e13f, -4e13f, 8e13f);
	EXPECT_EQ(Geometry::intersect_polygons_2d(huge, box).size(), 1);
	ErrorCapture capture;
	EXPECT_EQ(Geometry::offset_polygon_2d(huge, 1e13f, Geometry::JOIN_MITER).size(), 0);
	EXPECT_EQ(Geometry::offset_polygon_2d(box, nan, Geometry::JOIN_MITER).size(), 0);
	EXPECT_EQ(Geometry::offset_polygon_2d(box, inf, Geometry::JOIN_MITER).size(), 0);
	EXPECT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.last(), refused);
}

} // namespace

} // namespace QV_TEST_UNIT
