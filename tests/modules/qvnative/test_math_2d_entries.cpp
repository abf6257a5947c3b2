// The 2D math entries: vectors, rectangles and transforms, with the images
// returned by value to C.

#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <cmath>
#include <cstring>

namespace QV_TEST_UNIT {

// Calls the 2D entries of the C function tables, and two functions of a C library, with engine
// values and compares what comes back with engine values again. Arguments go in as pointers that
// view an engine value as its C image. Results come back as images by value, which are read again
// as engine types before the comparison. This works only while an engine type and its image share
// one memory layout. The library test needs the library initialised before its symbols are called
// and terminated afterwards; the table tests need no such order.
class Math2DEntriesTest : public NativeFixture {
protected:
	const quoven_core_api_struct &api = qvnative_api_struct;
	// The pointer views the argument's own bytes, nothing is copied. A temporary argument lives
	// until the end of the full expression, so the result may be used within one call but not kept
	// in a variable.
	static const quoven_vector2 *v(const Vector2 &p_value) { return reinterpret_cast<const quoven_vector2 *>(&p_value); }
	static const quoven_rect2 *r(const Rect2 &p_value) { return reinterpret_cast<const quoven_rect2 *>(&p_value); }
	static const quoven_transform2d *t(const Transform2D &p_value) { return reinterpret_cast<const quoven_transform2d *>(&p_value); }
	static Vector2 V(quoven_vector2 p_image) { return *reinterpret_cast<Vector2 *>(&p_image); }
	static Rect2 R(quoven_rect2 p_image) { return *reinterpret_cast<Rect2 *>(&p_image); }
	static Transform2D T(quoven_transform2d p_image) { return *reinterpret_cast<Transform2D *>(&p_image); }
};

TEST_F(Math2DEntriesTest, ImagesComeBackInRegistersToC) {
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	const uint64_t bits = symbol<uint64_t(quoven_real, quoven_real, quoven_real, quoven_real)>(values, "values_vector2_add_bits")(1, 2, 10, 20);
	float x, y;
	// The sum is packed into one integer, x in the low half and y in the high half: 1 + 10 = 11
	// and 2 + 20 = 22. The halves are copied as bytes, since a cast would convert the integer's
	// value instead of reading its float bits.
	const uint32_t low = (uint32_t)bits, high = (uint32_t)(bits >> 32);
	memcpy(&x, &low, 4);
	memcpy(&y, &high, 4);
	EXPECT_EQ(x, 11.0f);
	EXPECT_EQ(y, 22.0f);
	EXPECT_EQ(V(symbol<quoven_vector2(quoven_real, quoven_real, quoven_real, quoven_real)>(values, "values_vector2_add")(1, 2, 10, 20)), Vector2(11, 22));
	const Rect2 rect(0, 0, 1, 1);
	// Growing by 1 moves the position back by 1 and adds 1 on both sides, so the size goes from 1
	// to 3.
	EXPECT_EQ(R(symbol<quoven_rect2(const quoven_rect2 *, quoven_real)>(values, "values_rect2_grow")(r(rect), 1)), Rect2(-1, -1, 3, 3));
	EXPECT_TRUE(values->terminate());
}

TEST_F(Math2DEntriesTest, VectorEdgeCases) {
	// A zero vector has no direction; the answer is zero, not a division by its length.
	EXPECT_EQ(V(api.quoven_vector2_normalized(v(Vector2()))), Vector2());
	EXPECT_EQ(V(qvnative_api_1_2.quoven_vector2_direction_to(v(Vector2(3, 3)), v(Vector2(3, 3)))), Vector2());
	EXPECT_TRUE(api.quoven_vector2_is_normalized(v(Vector2(0.6f, 0.8f))));
	EXPECT_FALSE(api.quoven_vector2_is_normalized(v(Vector2(1.001f, 0))));
	// The angle is that of the line from the argument to the first vector, (0, 0) - (1, 0) = (-1,
	// 0), hence pi and not 0.
	EXPECT_FLOAT_EQ(api.quoven_vector2_angle_to_point(v(Vector2(0, 0)), v(Vector2(1, 0))), (float)Math_PI);
	EXPECT_FLOAT_EQ(api.quoven_vector2_angle_to(v(Vector2(1, 0)), v(Vector2(0, 1))), (float)Math_PI / 2);
	EXPECT_EQ(V(api.quoven_vector2_tangent(v(Vector2(1, 2)))), Vector2(2, -1));
	// 1.26 lies nearest to 1.5 among the multiples of 0.5, and a step of 0 leaves its component as
	// it is.
	EXPECT_EQ(V(api.quoven_vector2_snapped(v(Vector2(1.26f, 3)), v(Vector2(0.5f, 0)))), Vector2(1.5f, 3));
	EXPECT_EQ(V(api.quoven_vector2_clamped(v(Vector2(3, 4)), 10)), Vector2(3, 4));
	EXPECT_TRUE(V(api.quoven_vector2_clamped(v(Vector2(3, 4)), 1)).is_equal_approx(Vector2(0.6f, 0.8f)));
	EXPECT_EQ(V(qvnative_api_1_2.quoven_vector2_move_toward(v(Vector2()), v(Vector2(10, 0)), 3)), Vector2(3, 0));
	EXPECT_EQ(V(qvnative_api_1_2.quoven_vector2_move_toward(v(Vector2()), v(Vector2(10, 0)), 20)), Vector2(10, 0));
	EXPECT_TRUE(api.quoven_vector2_operator_less(v(Vector2(1, 5)), v(Vector2(1, 6))));
	EXPECT_FALSE(api.quoven_vector2_operator_less(v(Vector2(2, 0)), v(Vector2(1, 9))));
	quoven_string text = api.quoven_vector2_as_string(v(Vector2(1, 2.5f)));
	EXPECT_EQ(*reinterpret_cast<String *>(&text), "1, 2.5");
	// The image is a plain C value with no destructor, so the caller ends the string it was given
	// by hand, once.
	reinterpret_cast<String *>(&text)->~String();
}

TEST_F(Math2DEntriesTest, RectangleEdgeCases) {
	// The two share only the edge x = 1, which counts as no overlap; the far edge is likewise
	// outside a rectangle while the near corner is inside.
	const Rect2 a(0, 0, 1, 1), b(1, 0, 1, 1);
	EXPECT_FALSE(api.quoven_rect2_intersects(r(a), r(b)));
	EXPECT_EQ(R(api.quoven_rect2_clip(r(a), r(b))), Rect2());
	EXPECT_EQ(R(api.quoven_rect2_merge(r(a), r(b))), Rect2(0, 0, 2, 1));
	EXPECT_FALSE(api.quoven_rect2_has_point(r(a), v(Vector2(1, 0.5f))));
	EXPECT_TRUE(api.quoven_rect2_has_point(r(a), v(Vector2(0, 0))));
	const quoven_core_api_struct_1_1 &api_1_1 = qvnative_api_1_1;
	EXPECT_EQ(R(api_1_1.quoven_rect2_grow_margin(r(a), 3, 2)), Rect2(0, 0, 1, 3));
	// Margins outside the valid range, on either side, leave the rectangle unchanged.
	for (int margin : { 7, -1 }) {
		EXPECT_EQ(R(api_1_1.quoven_rect2_grow_margin(r(a), margin, 2)), a) << margin;
	}
	EXPECT_EQ(R(api_1_1.quoven_rect2_abs(r(Rect2(5, 5, -2, 3)))), Rect2(3, 5, 2, 3));
}

TEST_F(Math2DEntriesTest, TransformEdgeCases) {
	const Transform2D scaled = T(api.quoven_transform2d_scaled(t(Transform2D()), v(Vector2(2, 4))));
	const Vector2 p(3, 5);
	const Vector2 mapped = V(api.quoven_transform2d_xform_vector2(t(scaled), v(p)));
	const Transform2D affine = T(api.quoven_transform2d_affine_inverse(t(scaled)));
	EXPECT_TRUE(V(api.quoven_transform2d_xform_vector2(t(affine), v(mapped))).is_equal_approx(p));
	const Transform2D rotation_only = T(api.quoven_transform2d_inverse(t(scaled)));
	// The point (3, 5) maps to (6, 20). The affine inverse undoes the scale; the plain inverse
	// does not, so it fits only transforms without scaling.
	EXPECT_FALSE(V(api.quoven_transform2d_xform_vector2(t(rotation_only), v(mapped))).is_equal_approx(p));

	quoven_transform2d moved;
	const Vector2 x_axis(1, 0), y_axis(0, 1), origin(1, 0);
	api.quoven_transform2d_new_axis_origin(&moved, v(x_axis), v(y_axis), v(origin));
	// The rotation is applied to the origin too, which carries (1, 0) to (0, 1); scaling below
	// moves the origin in the same way.
	EXPECT_TRUE(T(api.quoven_transform2d_rotated(&moved, Math_PI / 2)).get_origin().is_equal_approx(Vector2(0, 1)));

	const Transform2D translated = T(api.quoven_transform2d_translated(t(Transform2D()), v(Vector2(1, 1))));
	EXPECT_EQ(T(api.quoven_transform2d_scaled(t(translated), v(Vector2(2, 3)))).get_origin(), Vector2(2, 3));
}

// Texts of rectangles and transforms list their numbers with ", " between
// them; a mirrored transform reports a negative y scale.
TEST_F(Math2DEntriesTest, TextsAndMirroredScale) {
	struct Case {
		const char *name;
		quoven_string text;
		const char *expected;
	} cases[] = {
		{ "rect2", api.quoven_rect2_as_string(r(Rect2(1, 2.5f, 3, 4))), "1, 2.5, 3, 4" },
		{ "transform2d", api.quoven_transform2d_as_string(t(Transform2D(1, 2, 3, 4, 5, 6))), "1, 2, 3, 4, 5, 6" },
	};
	for (Case &c : cases) {
		EXPECT_EQ(std::string(reinterpret_cast<String *>(&c.text)->utf8().get_data()), c.expected) << c.name;
		// Runs on the string inside the array, which is why the loop takes its cases by reference;
		// a copied case would share the same string image.
		reinterpret_cast<String *>(&c.text)->~String();
	}
	const Transform2D mirrored(2, 0, 0, -3, 0, 0);
	// The determinant is 2 * -3 = -6, and its negative sign is what shows up in the y scale.
	EXPECT_EQ(V(api.quoven_transform2d_get_scale(t(mirrored))), Vector2(2, -3));
	const Rect2 unit(0, 0, 1, 1);
	const Transform2D shifted(1, 0, 0, 1, 2, 3);
	EXPECT_EQ(R(api.quoven_transform2d_xform_inv_rect2(t(shifted), r(unit))), Rect2(-2, -3, 1, 1));
	// Half the way from no rotation to pi / 2 is pi / 4, and half of the origin (4, 2) is (2, 1).
	const Transform2D half = T(api.quoven_transform2d_interpolate_with(t(Transform2D()), t(Transform2D(Math_PI / 2, Vector2(4, 2))), 0.5f));
	EXPECT_NEAR(half.get_rotation(), Math_PI / 4, 1e-5);
	EXPECT_EQ(half.get_origin(), Vector2(2, 1));
}

} // namespace QV_TEST_UNIT
