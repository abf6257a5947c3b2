// Basis: axis-angle and quaternion conversions (bit-exact where the steps
// are exact, against a float32 model in python3), Euler angles, scale,
// orthonormalisation, inversion and the table of orthogonal indexes.

#include "core/math/basis.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

void expect_basis_near(const Basis &p_a, const Basis &p_b, float p_tol = 1e-6f) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_NEAR(p_a[i][j], p_b[i][j], p_tol) << "element " << i << "," << j;
		}
	}
}

TEST(Basis, AxisAngleAndQuatExact) {
	// Axis (0.6, 0, 0.8), one radian. The diagonal is summed in double: in
	// float, element (0,0) would come out one unit higher (0x1.695dc4p-1).
	Basis m(Vector3(0.6f, 0, 0.8f), 1.0f);
	Basis expected(0x1.695dc2p-1f, -0x1.58aaa0p-1f, 0x1.c3e6bap-3f,
			0x1.58aaa0p-1f, 0x1.14a280p-1f, -0x1.027ff8p-1f,
			0x1.c3e6bap-3f, 0x1.027ff8p-1f, 0x1.ab44bep-1f);
	EXPECT_EQ(m, expected);

	Quat q = m.get_quat();
	EXPECT_EQ(q, Quat(0x1.268f1ep-2f, 0, 0x1.88bed2p-2f, 0x1.c15280p-1f));

	// Back to the matrix within float precision.
	expect_basis_near(Basis(q), m);
}

TEST(Basis, QuatConversionEdgeCases) {
	EXPECT_EQ(Basis().get_quat(), Quat(0, 0, 0, 1));
	// Trace -1 takes the branch of the largest diagonal element (row 0).
	EXPECT_EQ(Basis(1, 0, 0, 0, -1, 0, 0, 0, -1).get_quat(), Quat(1, 0, 0, 0));
	EXPECT_EQ(Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1).get_quat(), Quat(0, 0, 1, 0));
	// Any non-zero length gives the rotation of the normalised quaternion.
	EXPECT_EQ(Basis(Quat(0, 0, 0, 2)), Basis());
	Basis zero(Quat(0, 0, 0, 0));
	EXPECT_FALSE(std::isfinite(zero[0][0]));

	// A quarter turn about z.
	Basis z(Quat(0, 0, (float)std::sqrt(0.5), (float)std::sqrt(0.5)));
	expect_basis_near(z, Basis(0, -1, 0, 1, 0, 0, 0, 0, 1));

	Basis scaled;
	scaled.set_quat_scale(Quat(0, 0, 0, 1), Vector3(2, 3, 4));
	EXPECT_EQ(scaled, Basis(2, 0, 0, 0, 3, 0, 0, 0, 4));
}

TEST(Basis, EulerAngles) {
	// A pure X rotation keeps its angle beyond +-90 degrees.
	Basis x;
	x.set_euler_yxz(Vector3(2.0f, 0, 0));
	Vector3 e = x.get_euler_yxz();
	EXPECT_FLOAT_EQ(e.x, 2.0f);
	EXPECT_EQ(e.y, 0);
	EXPECT_EQ(e.z, 0);

	Basis general;
	general.set_euler_yxz(Vector3(0.3f, 0.4f, 0.5f));
	Vector3 g = general.get_euler_yxz();
	EXPECT_NEAR(g.x, 0.3f, 1e-6);
	EXPECT_NEAR(g.y, 0.4f, 1e-6);
	EXPECT_NEAR(g.z, 0.5f, 1e-6);

	// Gimbal lock: m(1,2) at +-0.99999 or beyond.
	Basis up(1, 0, 0, 0, 0, 1, 0, -1, 0); // m(1,2) = 1
	Vector3 u = up.get_euler_yxz();
	EXPECT_EQ(u.x, -1.5707964f);
	EXPECT_EQ(u.z, 0);
	Basis down(1, 0, 0, 0, 0, -1, 0, 1, 0); // m(1,2) = -1
	Vector3 d = down.get_euler_yxz();
	EXPECT_EQ(d.x, 1.5707964f);
	EXPECT_EQ(d.z, 0);

	// Quat from Euler angles agrees with the basis route.
	Quat q(Vector3(0.3f, 0.4f, 0.5f));
	expect_basis_near(Basis(q), general);
	Vector3 qe = q.get_euler();
	EXPECT_NEAR(qe.y, 0.4f, 1e-6);
}

TEST(Basis, ScaleAndDecomposition) {
	Basis m(-2, 0, 0, 0, 3, 0, 0, 0, 4);
	EXPECT_EQ(m.get_scale(), Vector3(-2, -3, -4)); // every axis takes the sign
	EXPECT_EQ(m.get_scale_abs(), Vector3(2, 3, 4));
	Basis rotref;
	EXPECT_EQ(m.rotref_posscale_decomposition(rotref), Vector3(2, 3, 4));
	EXPECT_EQ(rotref, Basis(1, 0, 0, 0, -1, 0, 0, 0, -1));

	Basis singular(1, 0, 0, 0, 0, 0, 0, 0, 1);
	EXPECT_EQ(singular.get_scale(), Vector3(1, 0, 1)); // zero determinant keeps +

	// scale acts on rows: in the parent's frame.
	Basis quarter(0, -1, 0, 1, 0, 0, 0, 0, 1);
	Basis s = quarter.scaled(Vector3(2, 1, 1));
	EXPECT_EQ(s, Basis(0, -2, 0, 1, 0, 0, 0, 0, 1));
	EXPECT_EQ(s.get_scale_abs(), Vector3(1, 2, 1));

	// The rotation part of a mirrored basis.
	Basis mirrored(-1, 0, 0, 0, 1, 0, 0, 0, 1);
	EXPECT_EQ(mirrored.get_rotation_quat(), Quat(1, 0, 0, 0)); // diagonal (1, -1, -1): half a turn about x
}

TEST(Basis, OrthonormaliseInvertTranspose) {
	Basis m(0, 1, 1, 0, 1, 0, 0, 0, 1); // column 0 is zero
	m.orthonormalize();
	EXPECT_EQ(m.get_axis(0), Vector3(0, 0, 0));
	EXPECT_FLOAT_EQ(m.get_axis(1).length(), 1);
	EXPECT_FLOAT_EQ(m.get_axis(2).length(), 1);
	EXPECT_NEAR(m.get_axis(1).dot(m.get_axis(2)), 0, 1e-7);

	Basis skew(2, 1, 0, 0, 1, 0, 0, 0, 3); // columns (2, 0, 0), (1, 1, 0), (0, 0, 3)
	Basis o = skew.orthonormalized();
	EXPECT_EQ(o, Basis());

	EXPECT_EQ(Basis(2, 0, 0, 0, 4, 0, 0, 0, 8).inverse(), Basis(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f));
	Basis a(1, 2, 3, 0, 1, 4, 5, 6, 0); // determinant 1, inverse in integers
	EXPECT_EQ(a.inverse(), Basis(-24, 18, 5, 20, -15, -4, -5, 4, 1));
	Basis bad(1, 2, 3, 2, 4, 6, 0, 0, 1);
	Basis inv = bad.inverse();
	EXPECT_FALSE(std::isfinite(inv[0][0]));

	EXPECT_EQ(a.transposed(), Basis(1, 0, 5, 2, 1, 6, 3, 4, 0));
	EXPECT_FLOAT_EQ(a.determinant(), 1);
	EXPECT_EQ(a.xform(Vector3(1, 1, 1)), Vector3(6, 5, 11));
	EXPECT_EQ(a.xform_inv(Vector3(1, 1, 1)), Vector3(6, 9, 7));
	EXPECT_EQ(a * Basis(), a);
	EXPECT_EQ(Basis(1, 1, 0, 0, 1, 0, 0, 0, 1) * Basis(1, 0, 0, 1, 1, 0, 0, 0, 1), Basis(2, 1, 0, 1, 1, 0, 0, 0, 1));
}

TEST(Basis, OrthogonalIndexTable) {
	// The stored order: a few rows copied from the format table, including
	// the irregular entries 20 to 23.
	struct {
		int index;
		Basis b;
	} rows[] = {
		{ 0, Basis(1, 0, 0, 0, 1, 0, 0, 0, 1) },
		{ 1, Basis(0, -1, 0, 1, 0, 0, 0, 0, 1) },
		{ 7, Basis(0, 0, -1, -1, 0, 0, 0, 1, 0) },
		{ 13, Basis(0, 0, -1, 1, 0, 0, 0, -1, 0) },
		{ 16, Basis(0, 0, 1, 0, 1, 0, -1, 0, 0) },
		{ 20, Basis(0, 0, 1, 0, -1, 0, 1, 0, 0) },
		{ 21, Basis(0, 1, 0, 0, 0, 1, 1, 0, 0) },
		{ 22, Basis(0, 0, -1, 0, 1, 0, 1, 0, 0) },
		{ 23, Basis(0, -1, 0, 0, 0, -1, 1, 0, 0) },
	};
	for (auto &r : rows) {
		Basis b;
		b.set_orthogonal_index(r.index);
		EXPECT_EQ(b, r.b) << r.index;
	}

	for (int i = 0; i < 24; i++) {
		Basis b;
		b.set_orthogonal_index(i);
		EXPECT_EQ(b.get_orthogonal_index(), i);
		EXPECT_FLOAT_EQ(b.determinant(), 1) << i; // every entry is a rotation
		EXPECT_EQ(b * b.transposed(), Basis()) << i;
	}

	EXPECT_EQ(Basis(0.4f, -0.3f, 0, 0.1f, 0.49f, -0.5f, 0, 0.2f, 0.3f).get_orthogonal_index(), 0);
	EXPECT_EQ(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).get_orthogonal_index(), 0); // a mirror
	EXPECT_EQ(Basis(NAN, 0, 0, 0, 1, 0, 0, 0, 1).get_orthogonal_index(), 0);
	EXPECT_EQ(Basis(0.1f, -0.7f, 0.2f, 0.3f, 0.2f, 0.9f, -0.6f, 0.1f, -0.4f).get_orthogonal_index(), 17);

	// rotated((0, 0, 1), pi/2) of the identity is entry 1 within float precision.
	expect_basis_near(Basis().rotated(Vector3(0, 0, 1), (float)(Math_PI / 2)), rows[1].b);

	ErrorCapture capture;
	Basis keep(2, 0, 0, 0, 2, 0, 0, 0, 2);
	keep.set_orthogonal_index(24);
	keep.set_orthogonal_index(-1);
	EXPECT_EQ(keep, Basis(2, 0, 0, 0, 2, 0, 0, 0, 2));
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.errors[0].error, "Index p_index = 24 is out of bounds (24 = 24).");
	EXPECT_EQ(capture.errors[0].function, "set_orthogonal_index");
	EXPECT_EQ(capture.errors[0].file, "core/math/basis.cpp");
}

TEST(Basis, ApproximateEqualityHonoursEpsilon) {
	Basis a(1, 2, 3, 4, 5, 6, 7, 8, 9);
	Basis b = a;
	b[1][1] = 5.2f; // off by 4 % of the value
	EXPECT_TRUE(a.is_equal_approx(a, 0));
	EXPECT_FALSE(a.is_equal_approx(b)); // the default 0.00001
	EXPECT_TRUE(a.is_equal_approx(b, 0.05));
	EXPECT_FALSE(a.is_equal_approx(b, 0.01));
	Basis c = a;
	c[2][2] = 9.00005f; // within 0.00001 x 9
	EXPECT_TRUE(a.is_equal_approx(c));
}

TEST(Basis, Slerp) {
	Basis to(Vector3(0, 0, 1), (float)(Math_PI / 2));
	Basis half = Basis().slerp(to, 0.5f);
	// 45 degrees about z.
	float c = (float)std::sqrt(0.5);
	expect_basis_near(half, Basis(c, -c, 0, c, c, 0, 0, 0, 1));

	// The row lengths are blended linearly, the rotation spherically.
	Basis two(2, 0, 0, 0, 2, 0, 0, 0, 2);
	Basis four(4, 0, 0, 0, 4, 0, 0, 0, 4);
	expect_basis_near(two.slerp(four, 0.25f), Basis(2.5f, 0, 0, 0, 2.5f, 0, 0, 0, 2.5f));
}

} // namespace

} // namespace QV_TEST_UNIT
