// Rect2, Rect2i, AABB, Plane and Face3: overlap rules, clipping, merging,
// segment and ray slabs, support points and the plane intersections.

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/string/ustring.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// Rect2 is half-open: points on the left edge belong to it and points on the right edge do not.
// Rectangles that only share an edge are therefore apart unless the caller asks for borders to
// count.
TEST(Rect2, OverlapClipAndMerge) {
	Rect2 a(0, 0, 10, 10);
	EXPECT_FALSE(Rect2(0, 0, 1, 1).intersects(Rect2(1, 0, 1, 1))); // touching edges
	// Passing true makes the shared edge at x = 1 count as an overlap.
	EXPECT_TRUE(Rect2(0, 0, 1, 1).intersects(Rect2(1, 0, 1, 1), true));
	EXPECT_EQ(a.clip(Rect2(5, 5, 10, 10)), Rect2(5, 5, 5, 5));
	// Edge contact yields the default rectangle here, while Rect2i::clip keeps a zero-width strip
	// at the edge.
	EXPECT_EQ(a.clip(Rect2(10, 0, 5, 5)), Rect2());
	EXPECT_EQ(Rect2(0, 0, 1, 1).merge(Rect2(2, 3, 1, 1)), Rect2(0, 0, 3, 4));
	EXPECT_TRUE(a.encloses(a));
	EXPECT_FALSE(a.has_point(Vector2(10, 5)));
	EXPECT_TRUE(a.has_point(Vector2(0, 5)));
	// A negative width means the position is the right edge: 10 - 4 = 6 becomes the new x, and the
	// size turns positive.
	EXPECT_EQ(Rect2(10, 10, -4, 6).abs(), Rect2(6, 10, 4, 6));
	EXPECT_EQ(a.grow(1), Rect2(-1, -1, 12, 12));
	// Growing the left side must move the position as well as the width, or the right edge would
	// shift; growing the bottom changes only the height.
	EXPECT_EQ(a.grow_margin(MARGIN_LEFT, 2), Rect2(-2, 0, 12, 10));
	EXPECT_EQ(a.grow_margin(MARGIN_BOTTOM, 2), Rect2(0, 0, 10, 12));
	// An out-of-range margin leaves the rectangle unchanged.
	EXPECT_EQ(a.grow_margin((Margin)5, 2), a);
	EXPECT_EQ(a.expand(Vector2(-1, 20)), Rect2(-1, 0, 11, 20));
	EXPECT_FLOAT_EQ(a.get_area(), 100);
	EXPECT_TRUE(Rect2(0, 0, 0, 5).has_no_area());
}

TEST(Rect2, SegmentsAndTransformedRects) {
	Rect2 r(0, 0, 1, 1);
	Point2 pos, normal;
	// The segment enters through the left side a third of the way along, and the normal points
	// outwards, against the direction of travel.
	EXPECT_TRUE(r.intersects_segment(Vector2(-1, 0.5f), Vector2(2, 0.5f), &pos, &normal));
	EXPECT_EQ(pos, Vector2(0, 0.5f));
	EXPECT_EQ(normal, Vector2(-1, 0));
	EXPECT_FALSE(r.intersects_segment(Vector2(-1, 2), Vector2(2, 2)));
	// A zero-length segment has no direction to divide by, so it hits only if its point lies
	// within the rectangle, borders included.
	EXPECT_TRUE(r.intersects_segment(Vector2(1, 1), Vector2(1, 1))); // a point on the border
	EXPECT_FALSE(r.intersects_segment(Vector2(1.5f, 1), Vector2(1.5f, 1)));
	EXPECT_TRUE(r.intersects_segment(Vector2(0.5f, -1), Vector2(0.5f, 0))); // ends on the edge

	Rect2 box(0, 0, 2, 2);
	EXPECT_TRUE(box.intersects_transformed(Transform2D(0, Vector2(1, 1)), Rect2(0, 0, 1, 1)));
	// Touching on any edge does not count: right, left, top and bottom.
	for (const Vector2 &offset : { Vector2(2, 0), Vector2(-1, 0), Vector2(0, -1), Vector2(0, 2) }) {
		// The box spans 0 to 2 and the other rectangle 0 to 1 before its offset, so an offset of 2
		// or -1 brings the edges together exactly.
		EXPECT_FALSE(box.intersects_transformed(Transform2D(0, offset), Rect2(0, 0, 1, 1))) << offset.x << "," << offset.y;
	}
	// A diamond near the corner: the axis-aligned edges overlap, but the
	// rotated axis separates them.
	Transform2D diamond((float)(Math_PI / 4), Vector2(3.3f, 3.3f));
	// At 3.3 the diamond reaches down to 3.3 - 1.414 = 1.886 on both axes, below the box's edge at
	// 2. Along the diagonal, however, the box ends at 2.83 and the diamond starts at 3.67. Centred
	// at 2.5 it starts at 2.54, so no axis separates them.
	EXPECT_FALSE(box.intersects_transformed(diamond, Rect2(-1, -1, 2, 2)));
	EXPECT_TRUE(box.intersects_transformed(Transform2D((float)(Math_PI / 4), Vector2(2.5f, 2.5f)), Rect2(-1, -1, 2, 2)));
}

TEST(Rect2i, ClipMeetsAtEdges) {
	Rect2i a(0, 0, 10, 10);
	// Integer clipping returns a zero-width rectangle at the shared edge; only a real gap, as with
	// x = 11 below, gives the default one.
	EXPECT_EQ(a.clip(Rect2i(10, 0, 5, 5)), Rect2i(10, 0, 0, 5));
	EXPECT_EQ(a.clip(Rect2i(11, 0, 5, 5)), Rect2i());
	EXPECT_EQ(a.clip(Rect2i(5, 5, 10, 10)), Rect2i(5, 5, 5, 5));
	// Ends beyond the int range do not wrap.
	Rect2i far(INT_MAX - 1, 0, 10, 10);
	EXPECT_FALSE(far.has_point(Point2i(INT_MIN, 5)));
	// INT_MAX is one unit into a width of 10. An end computed in 32-bit int would wrap to INT_MIN
	// + 8 and wrongly exclude it.
	EXPECT_TRUE(far.has_point(Point2i(INT_MAX, 5)));
}

TEST(AABB, SegmentSlab) {
	AABB box(Vector3(), Vector3(1, 1, 1));
	// A segment that starts inside reports its own start as the clip point and a zero normal,
	// since it enters through no face. One that ends exactly on a face still hits. The last two
	// columns are not compared for a miss.
	struct {
		Vector3 from, to;
		bool hit;
		Vector3 clip, normal;
	} cases[] = {
		{ Vector3(-1, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), true, Vector3(0, 0.5f, 0.5f), Vector3(-1, 0, 0) },
		{ Vector3(2, 0.5f, 0.5f), Vector3(-1, 0.5f, 0.5f), true, Vector3(1, 0.5f, 0.5f), Vector3(1, 0, 0) },
		{ Vector3(0.5f, 0.5f, 0.5f), Vector3(3, 0.5f, 0.5f), true, Vector3(0.5f, 0.5f, 0.5f), Vector3() },
		{ Vector3(-1, 0.5f, 0.5f), Vector3(0, 0.5f, 0.5f), true, Vector3(0, 0.5f, 0.5f), Vector3(-1, 0, 0) },
		{ Vector3(-1, 2, 0.5f), Vector3(2, 2, 0.5f), false, Vector3(), Vector3() },
		{ Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f), true, Vector3(0.5f, 0.5f, 0.5f), Vector3() },
		{ Vector3(0.5f, 0.5f, 3), Vector3(0.5f, 0.5f, -1), true, Vector3(0.5f, 0.5f, 1), Vector3(0, 0, 1) },
	};
	for (auto &c : cases) {
		// Filled with 9s so that an output left unwritten on a hit cannot pass, above all where a
		// zero normal is expected.
		Vector3 clip(9, 9, 9), normal(9, 9, 9);
		ASSERT_EQ(box.intersects_segment(c.from, c.to, &clip, &normal), c.hit);
		// Both outputs are optional, and leaving them out must not change the answer.
		EXPECT_EQ(box.intersects_segment(c.from, c.to), c.hit);
		if (c.hit) {
			EXPECT_EQ(clip, c.clip);
			EXPECT_EQ(normal, c.normal);
		}
	}
}

TEST(AABB, RayOverlapAndMerging) {
	AABB box(Vector3(), Vector3(1, 1, 1));
	Vector3 clip, normal;
	EXPECT_TRUE(box.intersects_ray(Vector3(-1, 0.5f, 0.5f), Vector3(1, 0, 0), &clip, &normal));
	EXPECT_EQ(clip, Vector3(0, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));
	// The line through this ray meets the box only at parameters -2 to -1, and a ray accepts no
	// negative ones.
	EXPECT_FALSE(box.intersects_ray(Vector3(-1, 0.5f, 0.5f), Vector3(-1, 0, 0))); // behind
	EXPECT_FALSE(box.intersects_ray(Vector3(-1, 2, 0.5f), Vector3(1, 0, 0)));
	EXPECT_TRUE(box.intersects_ray(Vector3(0.5f, 0.5f, 0.5f), Vector3(0, 0, 1))); // from inside

	// The size is not clamped: each side loses 1 at both ends, so 1 - 2 = -1.
	EXPECT_EQ(box.grow(-1), AABB(Vector3(1, 1, 1), Vector3(-1, -1, -1)));
	AABB m(Vector3(5, 5, 5), Vector3(1, 1, 1));
	// A default AABB is not neutral in a merge. It counts as a point at the origin, so the box
	// from 5 to 6 stretches to run from 0 to 6.
	m.merge_with(AABB());
	EXPECT_EQ(m, AABB(Vector3(), Vector3(6, 6, 6)));

	AABB other(Vector3(1, 0, 0), Vector3(1, 1, 1)); // shares a face
	EXPECT_FALSE(box.intersects(other));
	EXPECT_TRUE(box.intersects_inclusive(other));
	// Unlike intersects(), intersection() treats a shared face as a result, with zero size across
	// it.
	EXPECT_EQ(box.intersection(other), AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	EXPECT_EQ(box.intersection(AABB(Vector3(3, 3, 3), Vector3(1, 1, 1))), AABB());
	// Touching on each lower face: a flat box on that face.
	struct Touch {
		AABB other;
		AABB expected;
	};
	const Touch lower_faces[] = {
		{ AABB(Vector3(-1, 0, 0), Vector3(1, 1, 1)), AABB(Vector3(0, 0, 0), Vector3(0, 1, 1)) },
		{ AABB(Vector3(0, -1, 0), Vector3(1, 1, 1)), AABB(Vector3(0, 0, 0), Vector3(1, 0, 1)) },
		{ AABB(Vector3(0, 0, -1), Vector3(1, 1, 1)), AABB(Vector3(0, 0, 0), Vector3(1, 1, 0)) },
	};
	for (const Touch &t : lower_faces) {
		EXPECT_EQ(box.intersection(t.other), t.expected) << String(t.other).utf8().get_data();
	}
	// AABB differs from Rect2 on both counts: a box does not enclose itself, yet its far corner is
	// one of its points.
	EXPECT_FALSE(box.encloses(box));
	EXPECT_TRUE(box.has_point(Vector3(1, 1, 1)));
	EXPECT_FALSE(box.has_point(Vector3(1, 1, 1.01f)));
	EXPECT_EQ(AABB(Vector3(1, 1, 1), Vector3(-1, 2, -3)).abs(), AABB(Vector3(0, 1, -2), Vector3(1, 2, 3)));

	EXPECT_TRUE(box.intersects_plane(Plane(0, 0, 1, 0))); // corners on the plane count as below
	EXPECT_TRUE(box.intersects_plane(Plane(0, 0, 1, 0.5f)));
	EXPECT_FALSE(AABB(Vector3(), Vector3(1, 1, 0)).intersects_plane(Plane(0, 0, 1, 0))); // lies on it
	EXPECT_FALSE(box.intersects_plane(Plane(0, 0, 1, 5)));
}

TEST(AABB, AxesSupportAndEndpoints) {
	// On a tie the lower axis index wins, for the longest and the shortest axis alike.
	EXPECT_EQ(AABB(Vector3(), Vector3(2, 2, 1)).get_longest_axis_index(), 0);
	EXPECT_EQ(AABB(Vector3(), Vector3(1, 2, 2)).get_longest_axis_index(), 1);
	EXPECT_EQ(AABB(Vector3(), Vector3(1, 2, 3)).get_longest_axis(), Vector3(0, 0, 1));
	EXPECT_EQ(AABB(Vector3(), Vector3(1, 1, 2)).get_shortest_axis_index(), 0);
	EXPECT_EQ(AABB(Vector3(), Vector3(3, 2, 1)).get_shortest_axis(), Vector3(0, 0, 1));
	EXPECT_FLOAT_EQ(AABB(Vector3(), Vector3(3, 2, 1)).get_longest_axis_size(), 3);
	EXPECT_FLOAT_EQ(AABB(Vector3(), Vector3(3, 2, 1)).get_shortest_axis_size(), 1);

	// The support point is the corner farthest along the direction.
	AABB box(Vector3(), Vector3(2, 2, 2));
	EXPECT_EQ(box.get_support(Vector3(1, 1, 1)), Vector3(2, 2, 2));
	EXPECT_EQ(box.get_support(Vector3(-1, -1, -1)), Vector3(0, 0, 0));
	// With z at 0 the corners (2, 0, 0) and (2, 0, 2) are equally far along; the lower one is
	// returned.
	EXPECT_EQ(box.get_support(Vector3(1, -1, 0)), Vector3(2, 0, 0));

	AABB e(Vector3(1, 2, 3), Vector3(10, 20, 30));
	// The index is a bit mask choosing the far end for each axis: 4 for x, 2 for y, 1 for z. Index
	// 4 gives (1 + 10, 2, 3).
	EXPECT_EQ(e.get_endpoint(0), Vector3(1, 2, 3));
	EXPECT_EQ(e.get_endpoint(1), Vector3(1, 2, 33));
	EXPECT_EQ(e.get_endpoint(2), Vector3(1, 22, 3));
	EXPECT_EQ(e.get_endpoint(4), Vector3(11, 2, 3));
	EXPECT_EQ(e.get_endpoint(7), Vector3(11, 22, 33));
	// Created just before the bad indices so that it records both reports; 8 and -1 each return a
	// zero vector.
	ErrorCapture capture;
	EXPECT_EQ(e.get_endpoint(8), Vector3());
	EXPECT_EQ(e.get_endpoint(-1), Vector3());
	// ASSERT stops the test on a wrong count, before errors[0] could index an empty list.
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last(), "Method failed. Returning: Vector3()");
	EXPECT_EQ(capture.errors[0].function, "get_endpoint");
}

TEST(Plane, NormaliseAndIntersections) {
	Plane zero(0, 0, 0, 5);
	// A zero normal has no length to divide by, so the whole plane is cleared, d included.
	zero.normalize();
	EXPECT_EQ(zero, Plane(0, 0, 0, 0));
	// d is divided by the normal's length too, 4 / 2 = 2, which keeps the plane where it was.
	EXPECT_EQ(Plane(0, 2, 0, 4).normalized(), Plane(0, 1, 0, 2));

	Plane ground(0, 1, 0, 0);
	Vector3 out(7, 7, 7);
	EXPECT_FALSE(ground.intersects_segment(Vector3(0, 1, 0), Vector3(5, 1, 0), &out)); // parallel
	EXPECT_EQ(out, Vector3(7, 7, 7)); // untouched
	EXPECT_TRUE(ground.intersects_segment(Vector3(0, 1, 0), Vector3(0, -1, 0), &out));
	EXPECT_EQ(out, Vector3(0, 0, 0));
	// Crossings at parameter -0.00002 and 1.00002 miss; 1.000005 hits.
	EXPECT_FALSE(ground.intersects_segment(Vector3(0, -0.00002f, 0), Vector3(0, -1.00002f, 0), &out));
	EXPECT_FALSE(ground.intersects_segment(Vector3(0, 1, 0), Vector3(0, 0.00002f, 0), &out));
	// The segment stops just above the plane and still counts as reaching it, so a reported hit
	// can lie slightly past the segment's end.
	EXPECT_TRUE(ground.intersects_segment(Vector3(0, 1, 0), Vector3(0, 0.000005f, 0), &out));

	EXPECT_TRUE(ground.intersects_ray(Vector3(0, 1, 0), Vector3(0, -1, 0), &out));
	EXPECT_EQ(out, Vector3(0, 0, 0));
	// Pointing away puts the crossing at a negative parameter; the sideways ray below is parallel
	// and has none.
	EXPECT_FALSE(ground.intersects_ray(Vector3(0, 1, 0), Vector3(0, 1, 0), &out));
	EXPECT_FALSE(ground.intersects_ray(Vector3(0, 1, 0), Vector3(1, 0, 0), &out));

	Vector3 corner;
	EXPECT_TRUE(Plane(1, 0, 0, 1).intersect_3(Plane(0, 1, 0, 2), Plane(0, 0, 1, 3), &corner));
	EXPECT_EQ(corner, Vector3(1, 2, 3));
	EXPECT_TRUE(Plane(1, 0, 0, 1).intersect_3(Plane(0, 1, 0, 2), Plane(0, 0, 1, 3))); // no output
	// Reset to a marker: two parallel planes share no single point with the third, and the failed
	// call must leave the output alone.
	corner = Vector3(7, 7, 7);
	EXPECT_FALSE(Plane(1, 0, 0, 1).intersect_3(Plane(1, 0, 0, 2), Plane(0, 0, 1, 3), &corner));
	EXPECT_EQ(corner, Vector3(7, 7, 7));

	EXPECT_TRUE(ground.is_point_over(Vector3(0, 0.1f, 0)));
	EXPECT_FLOAT_EQ(Plane(0, 1, 0, 2).distance_to(Vector3(5, 5, 5)), 3);
	EXPECT_TRUE(ground.has_point(Vector3(3, 0, 3), 0));
	EXPECT_FALSE(ground.has_point(Vector3(3, 0.001f, 3), 0));
	// The point is 3 above the plane, so it moves 3 back along the normal, from y = 5 to 2.
	EXPECT_EQ(Plane(0, 1, 0, 2).project(Vector3(5, 5, 5)), Vector3(5, 2, 5));
	EXPECT_EQ(Plane(0, 1, 0, 2).center(), Vector3(0, 2, 0));
	EXPECT_TRUE(Plane(0, 1, 0, 2).is_equal_approx(Plane(0, 1, 0, 2.000001f)));
}

TEST(Face3, PlaneDegeneracyAndClosestPoint) {
	Face3 f(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
	Plane p = f.get_plane();
	// normal = normalised((V0 - V2) x (V0 - V1)) = (0, -1, 0) x (-1, 0, 0) = (0, 0, -1)
	EXPECT_EQ(p, Plane(0, 0, -1, 0));
	EXPECT_FALSE(f.is_degenerate());
	EXPECT_TRUE(Face3(Vector3(), Vector3(1, 1, 1), Vector3(2, 2, 2)).is_degenerate());
	// |N|^2 about 9e-11, just below 1e-10, and 1.04e-10 just above.
	EXPECT_TRUE(Face3(Vector3(), Vector3(0.003f, 0, 0), Vector3(0, 0.00316f, 0)).is_degenerate());
	EXPECT_FALSE(Face3(Vector3(), Vector3(0.003f, 0, 0), Vector3(0, 0.0034f, 0)).is_degenerate());
	// Collinear vertices give a zero cross product, and the normal stays zero instead of becoming
	// NaN.
	EXPECT_EQ(Face3(Vector3(), Vector3(1, 1, 1), Vector3(2, 2, 2)).get_plane().normal, Vector3());

	struct {
		// Together the rows cover the interior, the three edges and the three vertices. For (1, 1,
		// 0) the long edge is x + y = 1, so the nearest point is its middle, (0.5, 0.5, 0).
		Vector3 p, closest;
	} cases[] = {
		{ Vector3(0.25f, 0.25f, 5), Vector3(0.25f, 0.25f, 0) }, // inside
		{ Vector3(-1, -1, 0), Vector3(0, 0, 0) }, // beyond V0
		{ Vector3(0.5f, -2, 0), Vector3(0.5f, 0, 0) }, // below edge 0
		{ Vector3(-3, 0.5f, 1), Vector3(0, 0.5f, 0) }, // left of edge 1
		{ Vector3(1, 1, 0), Vector3(0.5f, 0.5f, 0) }, // beyond the long edge
		{ Vector3(5, -1, 0), Vector3(1, 0, 0) }, // beyond V1
		{ Vector3(-1, 5, 0), Vector3(0, 1, 0) }, // beyond V2
	};
	for (auto &c : cases) {
		Vector3 got = f.get_closest_point_to(c.p);
		EXPECT_NEAR(got.x, c.closest.x, 1e-6) << c.p.x << "," << c.p.y << "," << c.p.z;
		EXPECT_NEAR(got.y, c.closest.y, 1e-6) << c.p.x << "," << c.p.y << "," << c.p.z;
		EXPECT_NEAR(got.z, c.closest.z, 1e-6) << c.p.x << "," << c.p.y << "," << c.p.z;
	}
	EXPECT_FLOAT_EQ(f.get_area(), 0.5f);
	// The triangle lies in the plane z = 0, so its box is flat, with no margin added in z.
	EXPECT_EQ(f.get_aabb(), AABB(Vector3(), Vector3(1, 1, 0)));
}

} // namespace

} // namespace QV_TEST_UNIT
