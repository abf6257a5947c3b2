// CameraMatrix: the projection setters, distances read back, field of view,
// frustum planes and corners, products and inversion.

#include "core/math/camera_matrix.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace QV_TEST_UNIT {

namespace {

void expect_identity(const CameraMatrix &p_m, float p_tol) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			EXPECT_NEAR(p_m.matrix[i][j], i == j ? 1.0f : 0.0f, p_tol) << i << "," << j;
		}
	}
}

bool same(const CameraMatrix &p_a, const CameraMatrix &p_b) {
	return memcmp(p_a.matrix, p_b.matrix, sizeof(p_a.matrix)) == 0;
}

TEST(CameraMatrix, Perspective) {
	CameraMatrix m;
	expect_identity(m, 0);
	EXPECT_FLOAT_EQ(m.get_z_near(), -1);
	EXPECT_FLOAT_EQ(m.get_z_far(), 1);

	m.set_perspective(90, 1, 1, 100);
	EXPECT_NEAR(m.matrix[0][0], 1, 1e-6);
	EXPECT_NEAR(m.matrix[1][1], 1, 1e-6);
	EXPECT_FLOAT_EQ(m.matrix[2][2], -101.0f / 99.0f);
	EXPECT_FLOAT_EQ(m.matrix[3][2], -200.0f / 99.0f);
	EXPECT_EQ(m.matrix[2][3], -1);
	EXPECT_EQ(m.matrix[3][3], 0);
	EXPECT_EQ(m.matrix[0][1], 0);
	EXPECT_NEAR(m.get_z_near(), 1, 1e-5);
	EXPECT_NEAR(m.get_z_far(), 100, 1e-3);
	EXPECT_NEAR(m.get_fov(), 90, 1e-4);

	CameraMatrix product = m * m.inverse();
	expect_identity(product, 1e-5f);
	CameraMatrix ident;
	EXPECT_TRUE(same(m * ident, m));

	// Horizontal 90 degrees at aspect 2 is a vertical 2 atan(0.5).
	CameraMatrix flip;
	flip.set_perspective(90, 2, 1, 100, true);
	EXPECT_NEAR(flip.matrix[1][1], 2, 1e-5); // cot(atan(0.5))
	EXPECT_NEAR(flip.matrix[0][0], 1, 1e-5);

	// Degenerate requests leave the matrix as it was, silently.
	ErrorCapture capture;
	CameraMatrix keep = m;
	keep.set_perspective(60, 1, 5, 5);
	keep.set_perspective(60, 0, 1, 5);
	keep.set_perspective(0, 1, 1, 5);
	EXPECT_TRUE(same(keep, m));
	EXPECT_EQ(capture.count(), 0u);
}

TEST(CameraMatrix, FrustumAndOrthogonal) {
	CameraMatrix m;
	m.set_frustum(-1, 1, -1, 1, 1, 10);
	EXPECT_EQ(m.matrix[0][0], 1);
	EXPECT_EQ(m.matrix[1][1], 1);
	EXPECT_FLOAT_EQ(m.matrix[2][2], -11.0f / 9.0f);
	EXPECT_FLOAT_EQ(m.matrix[3][2], -20.0f / 9.0f);
	EXPECT_EQ(m.matrix[2][3], -1);
	EXPECT_EQ(m.matrix[3][3], 0);
	m.set_frustum(-1, 3, -1, 1, 1, 10);
	EXPECT_EQ(m.matrix[2][0], 0.5f); // off axis: (r + l) / (r - l)
	EXPECT_NEAR(m.get_fov(), 45 + (float)(std::atan(3.0) * 180 / Math_PI), 1e-4);

	ErrorCapture capture;
	CameraMatrix before = m;
	m.set_frustum(1, 1, -1, 1, 1, 10);
	m.set_frustum(-1, 1, 1, 1, 1, 10);
	m.set_frustum(-1, 1, -1, 1, 10, 1);
	EXPECT_TRUE(same(m, before));
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.errors[0].error, "Condition \"p_right <= p_left\" is true.");
	EXPECT_EQ(capture.errors[1].error, "Condition \"p_top <= p_bottom\" is true.");
	EXPECT_EQ(capture.errors[2].error, "Condition \"p_far <= p_near\" is true.");
	EXPECT_EQ(capture.errors[0].function, "set_frustum");
	EXPECT_EQ(capture.errors[0].file, "core/math/camera_matrix.cpp");
	// The lines the engine's reports have always named.
	EXPECT_EQ(capture.errors[0].line, 186);
	EXPECT_EQ(capture.errors[1].line, 187);
	EXPECT_EQ(capture.errors[2].line, 188);

	CameraMatrix o;
	o.set_orthogonal(10, 2, 0.1f, 50, false); // left -10, right 10, bottom -5, top 5
	EXPECT_FLOAT_EQ(o.matrix[0][0], 0.1f);
	EXPECT_FLOAT_EQ(o.matrix[1][1], 0.2f);
	o.set_orthogonal(10, 2, 0.1f, 50, true); // left -5, right 5, bottom -2.5, top 2.5
	EXPECT_FLOAT_EQ(o.matrix[0][0], 0.2f);
	EXPECT_FLOAT_EQ(o.matrix[1][1], 0.4f);

	o.set_orthogonal(-3, 5, -2, 6, 2, 40);
	EXPECT_FLOAT_EQ(o.matrix[3][0], -0.25f);
	EXPECT_FLOAT_EQ(o.matrix[3][1], -0.5f);
	EXPECT_EQ(o.matrix[3][3], 1);
	EXPECT_NEAR(o.get_z_near(), 2, 1e-5);
	EXPECT_NEAR(o.get_z_far(), 40, 1e-4);
}

TEST(CameraMatrix, PlanesAndCorners) {
	CameraMatrix m;
	m.set_perspective(90, 1, 1, 100);
	Plane planes[6];
	m.get_projection_planes(Transform(), planes);
	EXPECT_NEAR(planes[CameraMatrix::PLANE_NEAR].normal.z, 1, 1e-6);
	EXPECT_NEAR(planes[CameraMatrix::PLANE_NEAR].d, -1, 1e-5);
	EXPECT_NEAR(planes[CameraMatrix::PLANE_FAR].normal.z, -1, 1e-6);
	EXPECT_NEAR(planes[CameraMatrix::PLANE_FAR].d, 100, 1e-3);
	// A point inside is below every plane.
	for (int i = 0; i < 6; i++) {
		EXPECT_LT(planes[i].distance_to(Vector3(0, 0, -50)), 0) << i;
	}

	// Moved back by 10: the near plane goes with it.
	Vector<Plane> moved = m.get_projection_planes(Transform(Basis(), Vector3(0, 0, 10)));
	ASSERT_EQ(moved.size(), 6);
	EXPECT_NEAR(moved[CameraMatrix::PLANE_NEAR].d, 9, 1e-5);
	EXPECT_NEAR(moved[CameraMatrix::PLANE_FAR].d, 90, 1e-3); // z = -90, normal -z

	Vector3 corners[8];
	ASSERT_TRUE(m.get_endpoints(Transform(), corners));
	// Far corners first: left-top, left-bottom, right-top, right-bottom.
	const float F = 100, N = 1;
	Vector3 expected[8] = {
		Vector3(-F, F, -F), Vector3(-F, -F, -F), Vector3(F, F, -F), Vector3(F, -F, -F),
		Vector3(-N, N, -N), Vector3(-N, -N, -N), Vector3(N, N, -N), Vector3(N, -N, -N)
	};
	for (int i = 0; i < 8; i++) {
		EXPECT_NEAR(corners[i].x, expected[i].x, 1e-3) << i;
		EXPECT_NEAR(corners[i].y, expected[i].y, 1e-3) << i;
		EXPECT_NEAR(corners[i].z, expected[i].z, 1e-3) << i;
	}
	Vector2 half = m.get_viewport_half_extents();
	EXPECT_NEAR(half.x, std::abs(corners[6].x), 1e-5);
	EXPECT_NEAR(half.y, std::abs(corners[6].y), 1e-5);

	ErrorCapture capture;
	CameraMatrix zero;
	zero.set_zero();
	EXPECT_FALSE(zero.get_endpoints(Transform(), corners));
	EXPECT_EQ(capture.last(), "Condition \"!res\" is true. Returned: false");
	EXPECT_EQ(zero.get_viewport_half_extents(), Vector2());
}

TEST(CameraMatrix, InvertSmallScaleAndSingular) {
	// A wide orthographic projection has a tiny determinant (about 2e-9)
	// but inverts fine; a threshold on the determinant would stop halfway.
	CameraMatrix o;
	o.set_orthogonal(1000, 1, 0.1f, 1000, false);
	CameraMatrix inv = o.inverse();
	EXPECT_NEAR(inv.matrix[0][0], 500, 1e-2);
	EXPECT_NEAR(inv.matrix[1][1], 500, 1e-2);
	expect_identity(o * inv, 1e-4f);

	// Small-scale general matrix with a row and column exchange.
	CameraMatrix p;
	p.set_zero();
	p.matrix[0][1] = 1e-3f;
	p.matrix[1][0] = 2e-3f;
	p.matrix[2][2] = 4e-3f;
	p.matrix[3][3] = 1;
	CameraMatrix pi = p.inverse();
	EXPECT_NEAR(pi.matrix[1][0], 1000, 1e-2);
	EXPECT_NEAR(pi.matrix[0][1], 500, 1e-2);
	EXPECT_NEAR(pi.matrix[2][2], 250, 1e-2);
	expect_identity(p * pi, 1e-5f);

	// A singular matrix is left partly reduced at its first zero pivot: the
	// steps before it, exchanges included, are kept and the exchanges are
	// not undone (the zero of the first case moves to [3][3]).
	const struct Singular {
		const char *name;
		float in[4][4];
		float out[4][4];
	} singular[] = {
		{ "identity with [1][1] = 0",
				{ { 1, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } },
				{ { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 0 } } },
		{ "diag(2, 2, 2, 0)",
				{ { 2, 0, 0, 0 }, { 0, 2, 0, 0 }, { 0, 0, 2, 0 }, { 0, 0, 0, 0 } },
				{ { 0.5f, 0, 0, 0 }, { 0, 0.5f, 0, 0 }, { 0, 0, 0.5f, 0 }, { 0, 0, 0, 0 } } },
		{ "two dependent rows, pivot off the diagonal",
				{ { 1, 2, 0, 0 }, { 2, 4, 0, 0 }, { 0, 0, 3, 1 }, { 0, 0, 0, 1 } },
				{ { 0.25f, 0, 0, -0.5f }, { 0, 1.0f / 3, -1.0f / 3, 0 }, { 0, 0, 1, 0 }, { 0.5f, 0, 0, 0 } } },
	};
	for (const Singular &c : singular) {
		CameraMatrix s;
		memcpy(s.matrix, c.in, sizeof(s.matrix));
		s.invert();
		for (int i = 0; i < 4; i++) {
			for (int j = 0; j < 4; j++) {
				EXPECT_NEAR(s.matrix[i][j], c.out[i][j], 1e-6) << c.name << " [" << i << "][" << j << "]";
			}
		}
	}
	// A NaN pivot keeps the matrix as it was, zeros and all, where carrying
	// on would make every entry NaN.
	CameraMatrix before;
	CameraMatrix nan;
	nan.matrix[0][0] = NAN;
	nan.matrix[1][1] = NAN;
	nan.matrix[2][2] = NAN;
	nan.matrix[3][3] = NAN;
	before = nan;
	nan.invert();
	EXPECT_EQ(memcmp(nan.matrix, before.matrix, sizeof(nan.matrix)), 0);
}

} // namespace

} // namespace QV_TEST_UNIT
