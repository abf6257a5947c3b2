// The 3D math entries: vectors, bases, quaternions, transforms, planes and
// boxes, with images returned by value to C.

#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

// Checks the 3D entries of the C function tables, and two functions of a C library, by passing
// engine values in as C images and reading the returned images back as engine values. The casts
// rely on both sides having the same memory layout. Some entries return an image, others fill one
// through their first or second pointer, so a few tests prepare the target with known values to
// see whether it was written. Error captures are opened just before the calls with bad indexes, so
// their counts cover those calls alone.
class Math3DEntriesTest : public NativeFixture {
protected:
	const quoven_core_api_struct &api = qvnative_api_struct;
	const quoven_core_api_struct_1_1 &api_1_1 = qvnative_api_1_1;
	// The image type comes first because the caller names it and the engine type is deduced, as in
	// in<quoven_plane>(ground). The pointer refers to the argument itself and must not outlive it.
	template <class C, class T>
	static const C *in(const T &p_value) { return reinterpret_cast<const C *>(&p_value); }
	// Here the engine type comes first and the image type is deduced. The image is a parameter of
	// its own, and the value is copied out of it before it goes.
	template <class T, class C>
	static T out(C p_image) { return *reinterpret_cast<T *>(&p_image); }
	static const quoven_vector3 *v(const Vector3 &p_value) { return in<quoven_vector3>(p_value); }
};

TEST_F(Math3DEntriesTest, ImagesComeBackToC) {
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	EXPECT_EQ(out<Vector3>(symbol<quoven_vector3(const quoven_vector3 *, const quoven_vector3 *)>(values, "values_vector3_cross")(v(x), v(y))), z);
	const Vector3 r0(1, 2, 3), r1(4, 5, 6), r2(7, 8, 9);
	const Basis t = out<Basis>(symbol<quoven_basis(const quoven_vector3 *, const quoven_vector3 *, const quoven_vector3 *)>(values, "values_basis_rows")(v(r0), v(r1), v(r2)));
	// The library's result comes back transposed: its row 0 holds the first components of the
	// three vectors passed, 1, 4 and 7.
	EXPECT_EQ(t.get_row(0), Vector3(1, 4, 7));
	EXPECT_TRUE(values->terminate());
}

TEST_F(Math3DEntriesTest, VectorsAndAxes) {
	EXPECT_EQ(out<Vector3>(api.quoven_vector3_normalized(v(Vector3()))), Vector3());
	EXPECT_TRUE(out<Vector3>(api.quoven_vector3_normalized(v(Vector3(0, 3, 4)))).is_equal_approx(Vector3(0, 0.6f, 0.8f)));
	// With equal components the smallest axis is the last one, z, and the largest is the first
	// one, x; for (1, 2, 2) the first of the tied axes, y, wins.
	EXPECT_EQ(api.quoven_vector3_min_axis(v(Vector3(1, 1, 1))), 2);
	EXPECT_EQ(api.quoven_vector3_max_axis(v(Vector3(1, 1, 1))), 0);
	EXPECT_EQ(api.quoven_vector3_max_axis(v(Vector3(1, 2, 2))), 1);
	ErrorCapture errors;
	EXPECT_EQ(api.quoven_vector3_get_axis(v(Vector3(1, 2, 3)), 3), 0.0f);
	Vector3 w(1, 2, 3);
	api.quoven_vector3_set_axis(reinterpret_cast<quoven_vector3 *>(&w), -1, 9);
	// A bad axis reports an error and writes nothing, so the vector keeps its three components.
	EXPECT_EQ(w, Vector3(1, 2, 3));
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Index p_axis = -1 is out of bounds (3 = 3).");
}

TEST_F(Math3DEntriesTest, BasesRowsColumnsAndBadIndexes) {
	const Vector3 r0(1, 2, 3), r1(4, 5, 6), r2(7, 8, 9);
	quoven_basis b;
	api.quoven_basis_new_with_rows(&b, v(r0), v(r1), v(r2));
	EXPECT_EQ(out<Vector3>(api.quoven_basis_get_row(&b, 0)), Vector3(1, 2, 3));
	EXPECT_EQ(out<Vector3>(api.quoven_basis_get_axis(&b, 0)), Vector3(1, 4, 7));
	// A read at a bad index gives a zero vector and a write is dropped; row 2 is checked
	// afterwards to be what it was.
	for (int bad : { -1, 3, 1 << 20 }) {
		EXPECT_EQ(out<Vector3>(api.quoven_basis_get_axis(&b, bad)), Vector3()) << bad;
		api.quoven_basis_set_row(&b, bad, v(Vector3(9, 9, 9)));
	}
	EXPECT_EQ(out<Vector3>(api.quoven_basis_get_row(&b, 2)), Vector3(7, 8, 9));

	quoven_transform t;
	api.quoven_transform_new_with_axis_origin(&t, v(r0), v(r1), v(r2), v(Vector3()));
	EXPECT_EQ(out<Transform>(t).basis.get_axis(0), r0); // columns, unlike the basis rows

	const Basis identity;
	// The second operand of this entry is a basis, whatever its name suggests, and the identity
	// leaves it unchanged.
	EXPECT_EQ(out<Basis>(api.quoven_basis_operator_multiply_vector(in<quoven_basis>(identity), &b)), out<Basis>(b));
	const Basis scaled = out<Basis>(api.quoven_basis_scaled(in<quoven_basis>(identity), v(Vector3(2, 3, 4))));
	EXPECT_EQ(out<Vector3>(api.quoven_basis_get_scale(in<quoven_basis>(scaled))), Vector3(2, 3, 4));

	const Basis a(Vector3(0, 1, 0), 0.3f), c(Vector3(0, 1, 0), 1.2f);
	// The two bases turn about the same axis, by 0.3 and 1.2; weights 0 and 1 must give back the
	// ends themselves.
	EXPECT_TRUE(out<Basis>(api_1_1.quoven_basis_slerp(in<quoven_basis>(a), in<quoven_basis>(c), 0)).is_equal_approx(a));
	EXPECT_TRUE(out<Basis>(api_1_1.quoven_basis_slerp(in<quoven_basis>(a), in<quoven_basis>(c), 1)).is_equal_approx(c));
}

TEST_F(Math3DEntriesTest, QuaternionsTransformsPlanesAndBoxes) {
	quoven_quat q;
	api.quoven_quat_new_with_axis_angle(&q, v(Vector3()), 1);
	// An axis without length gives the all-zero quaternion, not the identity (0, 0, 0, 1), so a
	// caller can't use the result as a rotation.
	EXPECT_EQ(out<Quat>(q), Quat(0, 0, 0, 0));
	api.quoven_quat_new_with_axis_angle(&q, v(Vector3(0, 1, 0)), Math_PI);
	// A half turn about y has sin(pi / 2) = 1 in y and cos(pi / 2) = 0 in w; the comparison is
	// approximate because pi is rounded.
	EXPECT_TRUE(out<Quat>(q).is_equal_approx(Quat(0, 1, 0, 0)));
	EXPECT_EQ(out<Quat>(api.quoven_quat_operator_multiply(&q, 2)), out<Quat>(q) * 2.0f);

	Transform moved;
	moved.origin = Vector3(1, 1, 1);
	// Scaling is applied to the origin as well as to the basis.
	EXPECT_EQ(out<Transform>(api.quoven_transform_scaled(in<quoven_transform>(moved), v(Vector3(2, 2, 2)))).origin, Vector3(2, 2, 2));
	const Transform turned(Basis(Vector3(0, 1, 0), Math_PI / 2));
	// The translation is taken in the transform's own axes: after a quarter turn about y its local
	// x points along -z.
	EXPECT_TRUE(out<Transform>(api.quoven_transform_translated(in<quoven_transform>(turned), v(Vector3(1, 0, 0)))).origin.is_equal_approx(Vector3(0, 0, -1)));
	const Plane ground(0, 1, 0, 2);
	const quoven_plane there = api.quoven_transform_xform_plane(in<quoven_transform>(turned), in<quoven_plane>(ground));
	const Plane back = out<Plane>(api.quoven_transform_xform_inv_plane(in<quoven_transform>(turned), &there));
	EXPECT_TRUE(back.is_equal_approx(ground));

	quoven_plane plane;
	api.quoven_plane_new_with_vectors(&plane, v(Vector3(0, 0, 0)), v(Vector3(1, 0, 0)), v(Vector3(0, 1, 0)));
	// The order of the points sets the side the normal faces; taken from x towards y they give -z,
	// and swapping two points would flip it.
	EXPECT_EQ(out<Plane>(plane), Plane(0, 0, -1, 0));
	const Plane y0(0, 1, 0, 0);
	Vector3 hit(5, 5, 5);
	EXPECT_TRUE(api.quoven_plane_intersects_ray(in<quoven_plane>(y0), reinterpret_cast<quoven_vector3 *>(&hit), v(Vector3(0, 1, 0)), v(Vector3(0, -1, 0))));
	EXPECT_EQ(hit, Vector3(0, 0, 0));
	// The same ray start with the direction turned away from the plane is no hit, since only what
	// lies ahead of the start counts.
	EXPECT_FALSE(api.quoven_plane_intersects_ray(in<quoven_plane>(y0), reinterpret_cast<quoven_vector3 *>(&hit), v(Vector3(0, 1, 0)), v(Vector3(0, 1, 0))));

	const AABB a(Vector3(0, 0, 0), Vector3(1, 1, 1)), b(Vector3(1, 0, 0), Vector3(1, 1, 1));
	EXPECT_FALSE(api.quoven_aabb_intersects(in<quoven_aabb>(a), in<quoven_aabb>(b)));
	// Touching boxes do not intersect, yet the intersection entry still answers the shared face, a
	// box with a size of 0 in x. An empty result can't be taken as the test for contact.
	EXPECT_EQ(out<AABB>(api.quoven_aabb_intersection(in<quoven_aabb>(a), in<quoven_aabb>(b))), AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	EXPECT_TRUE(api.quoven_aabb_has_point(in<quoven_aabb>(a), v(Vector3(1, 1, 1))));
	// The far corner counts as inside a box, but a box does not enclose itself.
	EXPECT_FALSE(api.quoven_aabb_encloses(in<quoven_aabb>(a), in<quoven_aabb>(a)));
	const AABB c(Vector3(0, 0, 0), Vector3(1, 2, 3));
	// The index is read as three bits: 5 is 101, so x and z are taken at the far side and y at the
	// near one. Indexes run from 0 to 7, and 8 is refused below.
	EXPECT_EQ(out<Vector3>(api.quoven_aabb_get_endpoint(in<quoven_aabb>(c), 5)), Vector3(1, 0, 3));
	ErrorCapture errors;
	EXPECT_EQ(out<Vector3>(api.quoven_aabb_get_endpoint(in<quoven_aabb>(c), 8)), Vector3());
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Method failed. Returning: Vector3()");
	EXPECT_EQ(out<Vector3>(api.quoven_aabb_get_support(in<quoven_aabb>(AABB(Vector3(), Vector3(2, 2, 2))), v(Vector3(1, 1, 1)))), Vector3());
	// Components above zero select the near side and the others, zero included, the far side: (1,
	// -1, 0) gives (0, 2, 2).
	EXPECT_EQ(out<Vector3>(api.quoven_aabb_get_support(in<quoven_aabb>(AABB(Vector3(), Vector3(2, 2, 2))), v(Vector3(1, -1, 0)))), Vector3(0, 2, 2));
}

// Quaternion interpolation near its limits, box mapping and segment tests,
// and the texts of transforms, planes and boxes.
TEST_F(Math3DEntriesTest, InterpolationLimitsBoxesAndTexts) {
	const Quat a(0, 0, 0, 1);
	// The sine part is computed from the cosine part so that the quaternion keeps unit length,
	// about 0.01 beside 0.99995. At so small an angle the entry answers its first operand exactly,
	// even at weight 0.5.
	const float c = 0.99995f, s = std::sqrt(1 - c * c);
	const Quat near_a(s, 0, 0, c);
	EXPECT_EQ(out<Quat>(api.quoven_quat_slerpni(in<quoven_quat>(a), in<quoven_quat>(near_a), 0.5f)), a);
	for (float t : { 0.0f, 0.3f, 1.0f }) {
		// A quaternion and its negative are the same rotation, so the way between them has no
		// length and the weight makes no difference.
		EXPECT_TRUE(out<Quat>(api.quoven_quat_slerp(in<quoven_quat>(a), in<quoven_quat>(-a), t)).is_equal_approx(a)) << t;
	}
	quoven_quat half_turn;
	api.quoven_quat_new_with_axis_angle(&half_turn, v(Vector3(0, 1, 0)), Math_PI);
	EXPECT_TRUE(out<Quat>(half_turn).is_equal_approx(Quat(0, 1, 0, 0)));

	const AABB unit(Vector3(), Vector3(1, 1, 1));
	const Transform turned(Basis(Vector3(0, 0, 1), Math_PI / 4), Vector3());
	const AABB grown = out<AABB>(api.quoven_transform_xform_aabb(in<quoven_transform>(turned), in<quoven_aabb>(unit)));
	// Turned by 45 degrees, the unit square spans its diagonal in x and in y, and the new box has
	// to contain all its corners.
	EXPECT_NEAR(grown.size.x, std::sqrt(2.0f), 1e-5);
	EXPECT_NEAR(grown.size.y, std::sqrt(2.0f), 1e-5);
	EXPECT_EQ(out<AABB>(api.quoven_transform_xform_aabb(in<quoven_transform>(Transform()), in<quoven_aabb>(unit))), unit);
	EXPECT_TRUE(api.quoven_aabb_intersects_segment(in<quoven_aabb>(unit), v(Vector3(-1, 0.5f, 0.5f)), v(Vector3(2, 0.5f, 0.5f))));
	// The segment runs along x at y = 2, above the box, although its x range crosses it.
	EXPECT_FALSE(api.quoven_aabb_intersects_segment(in<quoven_aabb>(unit), v(Vector3(-1, 2, 0.5f)), v(Vector3(2, 2, 0.5f))));
	EXPECT_EQ(out<Vector3>(api.quoven_aabb_get_longest_axis(in<quoven_aabb>(unit))), Vector3(1, 0, 0));
	EXPECT_EQ(api.quoven_aabb_get_longest_axis_index(in<quoven_aabb>(unit)), 0);

	const Plane flat(Vector3(0, 1, 0), 0);
	Vector3 dest(7, 7, 7);
	// The three planes are parallel and have no common point; the entry answers false and leaves
	// the target alone.
	EXPECT_FALSE(api.quoven_plane_intersect_3(in<quoven_plane>(flat), reinterpret_cast<quoven_vector3 *>(&dest), in<quoven_plane>(Plane(Vector3(0, 1, 0), 1)), in<quoven_plane>(Plane(Vector3(0, 1, 0), 2))));
	EXPECT_EQ(dest, Vector3(7, 7, 7));

	struct Case {
		const char *name;
		quoven_string text;
		const char *expected;
	} cases[] = {
		{ "transform", api.quoven_transform_as_string(in<quoven_transform>(Transform(Basis(), Vector3(1, 2, 3)))), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 1, 2, 3" },
		{ "plane", api.quoven_plane_as_string(in<quoven_plane>(Plane(Vector3(0, 1, 0), 2.5f))), "0, 1, 0, 2.5" },
		{ "aabb", api.quoven_aabb_as_string(in<quoven_aabb>(unit)), "0, 0, 0 - 1, 1, 1" },
		{ "quat", api.quoven_quat_as_string(in<quoven_quat>(a)), "0, 0, 0, 1" },
	};
	for (Case &k : cases) {
		EXPECT_EQ(std::string(reinterpret_cast<String *>(&k.text)->utf8().get_data()), k.expected) << k.name;
		// Each text was made when the array was filled and is ended here, after its comparison.
		reinterpret_cast<String *>(&k.text)->~String();
	}
}

} // namespace QV_TEST_UNIT
