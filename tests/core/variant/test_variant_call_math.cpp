// The math value methods through the tables: the numeric rules at their
// edges, the methods that choose by argument type, the results that are Nil
// when there is no answer, and the guards that report.

#include "tests/core/variant/test_variant_call_util.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

// Each row holds a receiver, a method name, its arguments and the expected result. The rows sit at
// points where two plausible rules would give different answers: zero, ties, negative divisors and
// limits that are not reached.
TEST(VariantCallMath, Vectors) {
	const Variant nil;
	// sign of 0 is 1, not 0. posmod takes the sign of the divisor, so 3 by -2 gives -1. snapped
	// with step 0 leaves that axis alone, while 1.3 goes to 1.5, the nearest multiple of 0.5.
	// clamped only shortens: (3, 4) has length 5, so a limit of 2.5 halves it and 10 does nothing.
	// The equality tolerance grows with the value: 0.009 passes at 1000, but 0.00002 fails at 0.
	// When all axes tie, min_axis gives 2 and max_axis 0. slerp between lengths 2 and 5 keeps the
	// receiver's 2.
	const CallCase cases[] = {
		{ Vector2(), "normalized", {}, Vector2() },
		{ Vector3(), "normalized", {}, Vector3() },
		{ Vector2(3, 4), "direction_to", { Vector2(3, 4) }, Vector2() },
		{ Vector2(0, -0.5), "sign", {}, Vector2(1, -1) },
		{ Vector3(0, -0.5, 2), "sign", {}, Vector3(1, -1, 1) },
		{ Vector2(2.5, -2.5), "round", {}, Vector2(3, -3) },
		{ Vector2(-2, 3), "posmod", { 2 }, Vector2(0, 1) },
		{ Vector2(3, 0), "posmod", { -2 }, Vector2(-1, 0) },
		{ Vector2(1.3, 1.3), "snapped", { Vector2(0, 0.5) }, Vector2(1.3, 1.5) },
		{ Vector2(0, 0), "move_toward", { Vector2(3, 4), 5 }, Vector2(3, 4) },
		{ Vector2(0, 0), "move_toward", { Vector2(3, 4), 2.5 }, Vector2(1.5, 2) },
		{ Vector2(1000, 0), "is_equal_approx", { Vector2(1000.009, 0) }, true },
		{ Vector2(0, 0), "is_equal_approx", { Vector2(0.00002, 0) }, false },
		{ Vector2(3, 4), "clamped", { 10 }, Vector2(3, 4) },
		{ Vector2(3, 4), "clamped", { 2.5 }, Vector2(1.5, 2) },
		{ Vector2(1, 0), "angle_to", { Vector2(0, 1) }, Math_PI / 2 },
		{ Vector2(1, 0), "angle_to", { Vector2(0, -1) }, -Math_PI / 2 },
		{ Vector2(1, 0), "rotated", { Math_PI / 2 }, Vector2(0, 1) },
		{ Vector2(2, 0), "slerp", { Vector2(0, 5), 0.5 }, Vector2(Math::sqrt(2.0), Math::sqrt(2.0)) },
		{ Vector2(3, 4), "tangent", {}, Vector2(4, -3) },
		{ Vector2(1, 2), "cross", { Vector2(3, 4) }, -2.0 },
		{ Vector2(1, 1), "reflect", { Vector2(0, 1) }, Vector2(-1, 1) },
		{ Vector2(1, -1), "bounce", { Vector2(0, 1) }, Vector2(1, 1) },
		{ Vector2(4, 2), "aspect", {}, 2.0 },
		{ Vector3(1, 1, 2), "min_axis", {}, 1 },
		{ Vector3(1, 1, 1), "min_axis", {}, 2 },
		{ Vector3(2, 2, 1), "max_axis", {}, 0 },
		{ Vector3(1, 1, 1), "max_axis", {}, 0 },
		{ Vector3(1, 0, 0), "rotated", { Vector3(0, 0, 1), Math_PI / 2 }, Vector3(0, 1, 0) },
		{ Vector3(2, 0, 0), "slerp", { Vector3(0, 3, 0), 0.5 }, Vector3(Math::sqrt(2.0), Math::sqrt(2.0), 0) },
		{ Vector3(1, 0, 0), "cross", { Vector3(0, 1, 0) }, Vector3(0, 0, 1) },
		{ Vector3(2, 4, 8), "inverse", {}, Vector3(0.5, 0.25, 0.125) },
		{ Vector3(1, 2, 3), "outer", { Vector3(1, 0, 2) }, Basis(1, 0, 2, 2, 0, 4, 3, 0, 6) },
		{ Vector3(1, 2, 3), "to_diagonal_matrix", {}, Basis(1, 0, 0, 0, 2, 0, 0, 0, 3) },
		// Vector arguments convert between the two sizes; other values are zero.
		{ Vector2(1, 0), "dot", { Vector3(2, 3, 4) }, 2.0 },
		{ Vector3(0, 0, 1), "dot", { Vector2(2, 3) }, 0.0 },
		{ Vector2(1, 1), "dot", { 5 }, 0.0 },
	};
	check_cases(cases);

	// posmod turns a negative zero into a positive one.
	Vector2 pm = vcall_on(Vector2(-2, 3), "posmod", { 2 });
	// -0.0 compares equal to 0.0, so the posmod row in the table would accept either; only the
	// sign bit tells them apart. The remainder of -2 by 2 is where the negative zero arises.
	EXPECT_FALSE(std::signbit(pm.x));
	// Results are floats of the value type, widened.
	EXPECT_EQ(vcall_on(Vector2(3, 4), "length").get_type(), Variant::REAL);
	// An axis method returns an index, so its result must be an int although the components it
	// compares are floats.
	EXPECT_EQ(vcall_on(Vector3(3, 4, 0), "max_axis").get_type(), Variant::INT);
}

// The two shapes treat their far edge differently. Rect2 excludes it, so (10, 5) is outside a
// width of 10, while AABB includes it, so (1, 1, 1) is inside the unit box. A Rect2 encloses
// itself, but an AABB does not.
TEST(VariantCallMath, RectanglesAndBoxes) {
	const Rect2 r(0, 0, 10, 10);
	const AABB unit(Vector3(), Vector3(1, 1, 1));
	const AABB two(Vector3(), Vector3(2, 2, 2));
	// Shares only the face x = 1 with unit. The pair does not count as intersecting, yet
	// intersection returns that face as a box of size (0, 1, 1) instead of an empty one.
	const AABB next(Vector3(1, 0, 0), Vector3(1, 1, 1));
	// grow_margin numbers the sides from left, 0, to bottom, 3, and returns the rectangle
	// unchanged for any other number. grow_individual takes left, top, right, bottom: 1 and 3
	// widen 10 to 14, 2 and 4 raise the height to 16. Equal axes give the lowest index, for
	// longest and shortest alike. For a box get_area is the volume, so one flat axis makes
	// has_no_area true, while has_no_surface stays false as long as two axes have size. Corner
	// numbers are bits, with x as 4, y as 2 and z as 1: corner 6 is (2, 2, 0).
	const CallCase cases[] = {
		{ r, "has_point", { Vector2(10, 5) }, false },
		{ r, "has_point", { Vector2(0, 5) }, true },
		{ unit, "has_point", { Vector3(1, 1, 1) }, true },
		{ r, "intersects", { Rect2(10, 0, 5, 5) }, false },
		{ r, "intersects", { Rect2(10, 0, 5, 5), true }, true },
		{ r, "clip", { Rect2(10, 0, 5, 5) }, Rect2() },
		{ r, "clip", { Rect2(5, 5, 10, 10) }, Rect2(5, 5, 5, 5) },
		{ r, "merge", { Rect2(20, 20, 1, 1) }, Rect2(0, 0, 21, 21) },
		{ r, "encloses", { r }, true },
		{ unit, "encloses", { unit }, false },
		{ r, "grow_margin", { 5, 3 }, r },
		{ r, "grow_margin", { -1, 3 }, r },
		{ r, "grow_margin", { 0, 3 }, Rect2(-3, 0, 13, 10) },
		{ r, "grow_margin", { 3, 3 }, Rect2(0, 0, 10, 13) },
		{ r, "grow_individual", { 1, 2, 3, 4 }, Rect2(-1, -2, 14, 16) },
		{ Rect2(10, 10, -4, 6), "abs", {}, Rect2(6, 10, 4, 6) },
		{ r, "expand", { Vector2(-5, 20) }, Rect2(-5, 0, 15, 20) },
		{ unit, "intersects", { next }, false },
		{ unit, "intersection", { next }, AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)) },
		{ unit, "intersection", { AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)) }, AABB() },
		{ AABB(Vector3(), Vector3(2, 2, 1)), "get_longest_axis_index", {}, 0 },
		{ AABB(Vector3(), Vector3(1, 2, 2)), "get_longest_axis_index", {}, 1 },
		{ AABB(Vector3(), Vector3(1, 1, 2)), "get_shortest_axis_index", {}, 0 },
		{ AABB(Vector3(), Vector3(1, 3, 2)), "get_longest_axis", {}, Vector3(0, 1, 0) },
		{ AABB(Vector3(), Vector3(1, 3, 2)), "get_shortest_axis_size", {}, 1.0 },
		{ two, "get_endpoint", { 0 }, Vector3() },
		{ two, "get_endpoint", { 1 }, Vector3(0, 0, 2) },
		{ two, "get_endpoint", { 6 }, Vector3(2, 2, 0) },
		{ two, "get_area", {}, 8.0 },
		{ AABB(Vector3(), Vector3(1, 0, 1)), "has_no_area", {}, true },
		{ AABB(Vector3(), Vector3(1, 0, 1)), "has_no_surface", {}, false },
		// The box lies in the plane: no corner is above it.
		{ AABB(Vector3(0, 0, 0), Vector3(1, 0, 1)), "intersects_plane", { Plane(0, 1, 0, 0) }, false },
		{ unit, "intersects_plane", { Plane(0, 1, 0, 0.5) }, true },
		{ unit, "intersects_segment", { Vector3(-1, 0.5, 0.5), Vector3(2, 0.5, 0.5) }, true },
		{ AABB(Vector3(1, 1, 1), Vector3(-1, 2, -3)), "abs", {}, AABB(Vector3(0, 1, -2), Vector3(1, 2, 3)) },
		// The corner facing away from the direction; a zero axis takes end.
		{ two, "get_support", { Vector3(1, 1, 1) }, Vector3(0, 0, 0) },
		{ two, "get_support", { Vector3(-1, -1, -1) }, Vector3(2, 2, 2) },
		{ two, "get_support", { Vector3(1, -1, 0) }, Vector3(0, 2, 2) },
	};
	check_cases(cases);

	ErrorCapture capture;
	// 8 and -1 are the nearest numbers outside the valid 0 to 7. The zero vector they return is
	// also the real corner 0 of this box, so a caller cannot see the failure in the value; the
	// error report is the only sign.
	EXPECT_EQ(vcall_on(two, "get_endpoint", { 8 }), Variant(Vector3()));
	EXPECT_EQ(vcall_on(two, "get_endpoint", { -1 }), Variant(Vector3()));
	// ASSERT ends the test here if the count is wrong, which keeps the lines below from reading
	// entries that do not exist.
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last(), "Method failed. Returning: Vector3()");
	EXPECT_EQ(capture.errors[0].function, "get_endpoint");
}

// xform and xform_inv take any value and pick the mapping by its type at run time, so an
// unsuitable type is not a call error but a Nil result.
TEST(VariantCallMath, TransformsChooseByArgumentType) {
	// A quarter turn followed by a move of 10 along x: (1, 0) turns to (0, 1) and lands on (10,
	// 1). The basis_xform rows leave out the move.
	const Transform2D rot90(Math_PI / 2, Vector2(10, 0));
	// The angle and offset have no special symmetry. Expected values are therefore not written
	// out; the rows map a point or a plane forward and check that xform_inv brings it back.
	const Transform t3(Basis(Vector3(0, 1, 0), 0.7), Vector3(1, 2, 3));
	const Variant nil;

	// Types a transform does not map give Nil.
	for (const Variant &v : { Variant(5), Variant("text"), Variant(Vector3(1, 2, 3)) }) {
		EXPECT_EQ(vcall_on(rot90, "xform", { v }).get_type(), Variant::NIL);
		EXPECT_EQ(vcall_on(rot90, "xform_inv", { v }).get_type(), Variant::NIL);
	}
	// The 3D transform gets a Vector2 here, where the 2D one got a Vector3: neither size is
	// converted to the other, unlike the arguments of the vector methods.
	for (const Variant &v : { Variant(5), Variant("text"), Variant(Vector2(1, 2)) }) {
		EXPECT_EQ(vcall_on(t3, "xform", { v }).get_type(), Variant::NIL);
	}
	// basis_xform takes nothing but a Vector2: a Vector3 is not converted.
	EXPECT_EQ(vcall_on(rot90, "basis_xform", { Vector3(1, 0, 0) }).get_type(), Variant::NIL);
	EXPECT_EQ(vcall_on(rot90, "basis_xform_inv", { 1 }).get_type(), Variant::NIL);

	// The Rect2 row turns all four corners: (0, 0, 2, 1) covers x 9 to 10 and y 0 to 2, hence (9,
	// 0, 1, 2). translated moves along the transform's own axes, so (1, 0) becomes (0, 1) before
	// it is added to the origin. rotated in 3D turns the origin too, taking (1, 0, 0) to (0, 1,
	// 0). affine_inverse undoes a scale of 2 and an offset of 4 with 0.5 and -2.
	const CallCase cases[] = {
		{ rot90, "xform", { Vector2(1, 0) }, Vector2(10, 1) },
		{ rot90, "basis_xform", { Vector2(1, 0) }, Vector2(0, 1) },
		{ rot90, "basis_xform_inv", { Vector2(0, 1) }, Vector2(1, 0) },
		{ rot90, "xform", { Rect2(0, 0, 2, 1) }, Rect2(9, 0, 1, 2) }, // bounds with a positive size
		{ rot90, "xform_inv", { Vector2(10, 1) }, Vector2(1, 0) },
		{ rot90, "translated", { Vector2(1, 0) }, Transform2D(Math_PI / 2, Vector2(10, 1)) },
		{ rot90, "get_origin", {}, Vector2(10, 0) },
		{ rot90, "get_rotation", {}, Math_PI / 2 },
		{ Transform2D(2, 0, 0, 2, 4, 0), "affine_inverse", {}, Transform2D(0.5, 0, 0, 0.5, -2, 0) },
		{ t3, "xform_inv", { t3.xform(Vector3(4, 5, 6)) }, Vector3(4, 5, 6) },
		{ t3, "xform_inv", { t3.xform(Plane(0, 1, 0, 2)) }, Plane(0, 1, 0, 2) },
		{ Transform(Basis(), Vector3(1, 0, 0)), "xform", { AABB(Vector3(), Vector3(1, 1, 1)) }, AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)) },
		{ Transform(), "translated", { Vector3(1, 2, 3) }, Transform(Basis(), Vector3(1, 2, 3)) },
		{ Transform(Basis(), Vector3(1, 0, 0)), "rotated", { Vector3(0, 0, 1), Math_PI / 2 }, Transform(Basis(Vector3(0, 0, 1), Math_PI / 2), Vector3(0, 1, 0)) },
		{ Transform(), "is_equal_approx", { Transform(Basis(), Vector3(0, 0, 0.001)) }, false },
	};
	check_cases(cases);

	// Point arrays are mapped into a new array; the argument stays.
	PoolVector2Array points;
	points.push_back(Vector2(1, 0));
	// Keeps a handle on the argument, so that its contents can be checked after the call.
	Variant arg = points;
	PoolVector2Array mapped = vcall_on(rot90, "xform", { arg });
	// Approximate, because the cosine of Math_PI / 2 is a tiny number and not exactly 0 in
	// floating point. The untouched argument below can be compared exactly.
	EXPECT_TRUE(mapped[0].is_equal_approx(Vector2(10, 1)));
	EXPECT_EQ(((PoolVector2Array)arg)[0], Vector2(1, 0));
	// An empty array is still a type the transform maps, so the answer is an empty array and not
	// Nil.
	Variant empty3 = vcall_on(t3, "xform", { PoolVector3Array() });
	EXPECT_EQ(empty3.get_type(), Variant::POOL_VECTOR3_ARRAY);
	EXPECT_EQ(((PoolVector3Array)empty3).size(), 0);

	// Degenerate input gives IEEE values, not reports.
	Transform2D flat = vcall_on(Transform2D(1, 2, 2, 4, 0, 0), "affine_inverse");
	// The determinant is 1 * 4 - 2 * 2 = 0, and its reciprocal spreads through the inverse.
	// Callers that may hold a flat transform have to test for this themselves.
	EXPECT_FALSE(std::isfinite(flat.elements[0].x));
	Transform look = vcall_on(Transform(Basis(), Vector3(1, 1, 1)), "looking_at", { Vector3(1, 1, 1), Vector3(0, 1, 0) });
	// The target equals the origin, so the view direction is the zero vector. Normalizing leaves
	// it zero, and the z axis of the result is lost.
	EXPECT_EQ(look.basis.get_axis(2), Vector3());
}

TEST(VariantCallMath, BasisQuatPlane) {
	const Basis b(Vector3(0, 1, 0), 0.5);
	Basis scaled = b;
	// A stretch of 1% moves the y entry from 1 to 1.01. That is far above the built-in tolerance
	// but well inside the 0.1 passed in one row, so that row would turn true if the argument ever
	// took effect.
	scaled.scale(Vector3(1.01, 1.01, 1.01));
	const Plane ground(0, 1, 0, 0);
	// The expected value when a plane query has no answer. It must differ from a zero vector,
	// because the first ray row really does hit the ground plane at the origin.
	const Variant nil;
	// The second argument of intersects_ray is a direction, but that of intersects_segment is an
	// end point. tdotx uses the x column: 1 + 4 + 7 = 12. center multiplies the normal by the
	// distance without normalizing, so (0, 2, 0) and 4 give (0, 8, 0), whereas normalized divides
	// both by the length 2. Two identical planes leave intersect_3 without a single point, hence
	// Nil.
	const CallCase cases[] = {
		{ b, "is_equal_approx", { b, 0 }, true },
		{ b, "is_equal_approx", { Basis(Vector3(1, 0, 0), 0.5) }, false },
		// Rows compare as vectors with their own relative tolerance; the
		// epsilon argument is taken and not used.
		{ b, "is_equal_approx", { scaled }, false },
		{ b, "is_equal_approx", { scaled, 0.1 }, false },
		{ Basis(1000, 0, 0, 0, 1, 0, 0, 0, 1), "is_equal_approx", { Basis(1000.009, 0, 0, 0, 1, 0, 0, 0, 1), 0 }, true },
		{ Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), "determinant", {}, 24.0 },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 10), "transposed", {}, Basis(1, 4, 7, 2, 5, 8, 3, 6, 10) },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 10), "tdotx", { Vector3(1, 1, 1) }, 12.0 },
		{ Basis(1, 0, 0, 0, 1, 0, 0, 0, 1), "scaled", { Vector3(1, 2, 3) }, Basis(1, 0, 0, 0, 2, 0, 0, 0, 3) },
		{ b, "get_euler", {}, Vector3(0, 0.5, 0) },
		{ Quat(0, 0, 0, 2), "inverse", {}, Quat(0, 0, 0, 2) }, // the conjugate, not a unit quaternion
		{ Quat(1, 2, 3, 4), "inverse", {}, Quat(-1, -2, -3, 4) },
		{ Quat(0, 0, 0, 1), "slerpni", { Quat(0, 0, 0, 1), 0.5 }, Quat(0, 0, 0, 1) },
		{ Quat(0, 0, 0, 2), "length", {}, 2.0 },
		{ Quat(Vector3(0, 0, 1), Math_PI / 2), "xform", { Vector3(1, 0, 0) }, Vector3(0, 1, 0) },
		{ ground, "intersects_ray", { Vector3(0, 1, 0), Vector3(0, -1, 0) }, Vector3() },
		{ ground, "intersects_ray", { Vector3(0, 1, 0), Vector3(0, 1, 0) }, nil },
		{ ground, "intersects_ray", { Vector3(0, 1, 0), Vector3(1, 0, 0) }, nil },
		{ ground, "intersects_segment", { Vector3(0, 1, 0), Vector3(0, -1, 0) }, Vector3() },
		{ ground, "intersects_segment", { Vector3(0, 1, 0), Vector3(0, 2, 0) }, nil },
		{ ground, "intersect_3", { Plane(1, 0, 0, 1), Plane(0, 0, 1, 2) }, Vector3(1, 0, 2) },
		{ ground, "intersect_3", { ground, Plane(0, 0, 1, 2) }, nil },
		{ ground, "has_point", { Vector3(0, 0.000001, 0) }, true },
		{ ground, "has_point", { Vector3(0, 0.000001, 0), 0 }, false },
		{ Plane(0, 2, 0, 4), "normalized", {}, Plane(0, 1, 0, 2) },
		{ Plane(0, 0, 0, 4), "normalized", {}, Plane() },
		{ Plane(0, 2, 0, 4), "center", {}, Vector3(0, 8, 0) },
		{ Plane(0, 2, 0, 4), "get_any_point", {}, Vector3(0, 8, 0) },
		{ Plane(0, 1, 0, 1), "project", { Vector3(3, 5, 7) }, Vector3(3, 1, 7) },
	};
	check_cases(cases);

	// A named Variant, because the setters change the receiver in place and return nothing; the
	// result has to be read from q afterwards.
	Variant q = Quat(1, 2, 3, 4);
	EXPECT_EQ(vcall(q, "set_axis_angle", { Vector3(), 1.0 }).get_type(), Variant::NIL);
	// A zero axis gives the all-zero quaternion, not the identity, and nothing of the old value
	// survives.
	EXPECT_EQ(q, Variant(Quat(0, 0, 0, 0)));
	vcall(q, "set_euler", { Vector3(0, 0, 0) });
	EXPECT_EQ(q, Variant(Quat()));
}

TEST(VariantCallMath, Colors) {
	// The half channel exercises the rounding, and the three different colour values show up any
	// swapped byte order.
	const Color orange(1, 0.5, 0, 1);
	const Color white(1, 1, 1, 1);
	// Out of range channels keep their low byte: 2 packs as 510, or 0x1FE, and leaves FE, while -1
	// packs as -255 and leaves 01. The 32-bit results stay positive in a 64-bit int, but white in
	// 64 bits sets every bit and reads as -1. contrasted adds 0.5 and drops the whole part, so 0.7
	// becomes 0.2, and alpha is kept. lightened goes part of the way to 1: 0.2 + 0.8 * 0.5 = 0.6.
	// from_hsv takes nothing from its receiver, and to_html puts alpha first.
	const CallCase cases[] = {
		// 0.5 packs to 128: 127.5 rounds away from zero.
		{ orange, "to_rgba32", {}, (int64_t)0xFF8000FF },
		{ orange, "to_argb32", {}, (int64_t)0xFFFF8000 },
		{ orange, "to_abgr32", {}, (int64_t)0xFF0080FF },
		{ white, "to_rgba32", {}, (int64_t)4294967295LL },
		{ white, "to_rgba64", {}, -1 },
		{ Color(1, 0, 0, 0), "to_argb64", {}, (int64_t)0x0000FFFF00000000LL },
		// Packing wraps instead of clamping.
		{ Color(2, -1, 0, 1), "to_rgba32", {}, (int64_t)0xFE0100FF },
		{ Color(1, 0, 0, 1), "to_html", { false }, "ff0000" },
		{ Color(1, 0, 0, 1), "to_html", {}, "ffff0000" },
		{ Color(0.7, 0.2, 0.5, 0.3), "contrasted", {}, Color(0.2, 0.7, 0.0, 0.3) },
		{ Color(0.2, 0.4, 0.6, 1), "inverted", {}, Color(0.8, 0.6, 0.4, 1) },
		{ Color(0.2, 0.3, 0.4, 0.5), "blend", { orange }, orange },
		{ Color(0.2, 0.3, 0.4, 0), "blend", { Color(0.5, 0.5, 0.5, 0) }, Color(0, 0, 0, 0) },
		{ Color(0.2, 0.4, 0.6, 1), "lightened", { 0.5 }, Color(0.6, 0.7, 0.8, 1) },
		{ Color(0.2, 0.4, 0.6, 1), "darkened", { 0.5 }, Color(0.1, 0.2, 0.3, 1) },
		{ white, "from_hsv", { 0, 1, 1 }, Color(1, 0, 0, 1) },
		{ white, "from_hsv", { 0, 1, 1, 0.5 }, Color(1, 0, 0, 0.5) },
		// Colour arguments: an int is 0xRRGGBBAA, other values opaque black.
		{ Color(0, 0, 0, 0), "blend", { (int64_t)0xFF0000FF }, Color(1, 0, 0, 1) },
		{ Color(0, 0, 0, 0), "blend", { Array() }, Color(0, 0, 0, 1) },
	};
	check_cases(cases);

	ErrorCapture capture;
	EXPECT_TRUE(approx_equal(vcall_on(Color(0.3, 0.6, 0.9), "gray"), 0.6));
	// The second call shows that the warning is not repeated. The count may also be 0, if gray was
	// already called earlier in the same process.
	vcall_on(Color(0.3, 0.6, 0.9), "gray");
	EXPECT_LE(capture.count(), 1u); // the deprecation warning comes once per process
}

TEST(VariantCallMath, NodePathsAndHandles) {
	Variant empty = NodePath();
	EXPECT_EQ(vcall(empty, "is_empty"), Variant(true));
	EXPECT_EQ(vcall(empty, "is_absolute"), Variant(false));
	EXPECT_EQ(vcall(empty, "get_name_count"), Variant(0));
	EXPECT_EQ(vcall(empty, "get_subname_count"), Variant(0));

	// Two names, root and a, then two subnames, b and c. Indices start at 0, so subname 1 is c.
	Variant p = NodePath("/root/a:b:c");
	EXPECT_EQ(vcall(p, "is_absolute"), Variant(true));
	EXPECT_EQ(vcall(p, "get_name_count"), Variant(2));
	EXPECT_EQ(vcall(p, "get_subname_count"), Variant(2));
	Variant sub = vcall(p, "get_subname", { 1 });
	EXPECT_EQ(sub.get_type(), Variant::STRING); // text, not a name
	EXPECT_EQ(T(sub), "c");
	EXPECT_EQ(T(vcall(p, "get_concatenated_subnames")), "b:c");
	EXPECT_EQ(vcall(p, "get_as_property_path").get_type(), Variant::NODE_PATH);

	ErrorCapture capture;
	// Only names 0 and 1 exist. An index past the end gives empty text and exactly one report.
	EXPECT_EQ(T(vcall(p, "get_name", { 5 })), "");
	EXPECT_EQ(capture.count(), 1u);

	Variant rid = RID();
	// A handle that refers to nothing has the id 0.
	EXPECT_EQ(vcall(rid, "get_id"), Variant(0));
}

} // namespace QV_TEST_UNIT
