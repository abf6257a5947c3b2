#include "core/math/camera_matrix.h"

#include "core/base/error_macros.h"

#include <cstring>

void CameraMatrix::set_identity() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = (i == j) ? 1 : 0;
		}
	}
}

void CameraMatrix::set_zero() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = 0;
		}
	}
}

real_t CameraMatrix::get_fovy(real_t p_fovx, real_t p_aspect) {
	// Radians in double, kept as float; the rest in double.
	real_t half = (real_t)(p_fovx * Math_PI / 180.0);
	return (real_t)((Math::atan(p_aspect * Math::tan(half * 0.5)) * 2.0) * 180.0 / Math_PI);
}

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	if (p_flip_fov) {
		p_fovy_degrees = get_fovy(p_fovy_degrees, 1.0f / p_aspect);
	}

	real_t sine, cotangent, delta_z;
	real_t radians = p_fovy_degrees / 2.0 * Math_PI / 180.0;

	delta_z = p_z_far - p_z_near;
	sine = Math::sin(radians);

	if ((delta_z == 0) || (sine == 0) || (p_aspect == 0)) {
		return;
	}
	cotangent = Math::cos(radians) / sine;

	set_identity();

	matrix[0][0] = cotangent / p_aspect;
	matrix[1][1] = cotangent;
	matrix[2][2] = -(p_z_far + p_z_near) / delta_z;
	matrix[2][3] = -1;
	matrix[3][2] = -2 * p_z_near * p_z_far / delta_z;
	matrix[3][3] = 0;
}

void CameraMatrix::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	set_identity();

	matrix[0][0] = 2.0f / (p_right - p_left);
	matrix[3][0] = -((p_right + p_left) / (p_right - p_left));
	matrix[1][1] = 2.0f / (p_top - p_bottom);
	matrix[3][1] = -((p_top + p_bottom) / (p_top - p_bottom));
	matrix[2][2] = -2.0f / (p_zfar - p_znear);
	matrix[3][2] = -((p_zfar + p_znear) / (p_zfar - p_znear));
	matrix[3][3] = 1.0;
}

void CameraMatrix::set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	if (!p_flip_fov) {
		p_size *= p_aspect;
	}
	set_orthogonal(-p_size / 2, +p_size / 2, -p_size / p_aspect / 2, +p_size / p_aspect / 2, p_znear, p_zfar);
}

void CameraMatrix::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	// The reports name the lines this check has always been reported from.
	if (p_right <= p_left) {
		_err_print_error(FUNCTION_STR, __FILE__, 186, "Condition \"p_right <= p_left\" is true.");
		return;
	}
	if (p_top <= p_bottom) {
		_err_print_error(FUNCTION_STR, __FILE__, 187, "Condition \"p_top <= p_bottom\" is true.");
		return;
	}
	if (p_far <= p_near) {
		_err_print_error(FUNCTION_STR, __FILE__, 188, "Condition \"p_far <= p_near\" is true.");
		return;
	}

	real_t *te = &matrix[0][0];
	real_t x = 2 * p_near / (p_right - p_left);
	real_t y = 2 * p_near / (p_top - p_bottom);

	real_t a = (p_right + p_left) / (p_right - p_left);
	real_t b = (p_top + p_bottom) / (p_top - p_bottom);
	real_t c = -(p_far + p_near) / (p_far - p_near);
	real_t d = -2 * p_far * p_near / (p_far - p_near);

	te[0] = x;
	te[1] = 0;
	te[2] = 0;
	te[3] = 0;
	te[4] = 0;
	te[5] = y;
	te[6] = 0;
	te[7] = 0;
	te[8] = a;
	te[9] = b;
	te[10] = c;
	te[11] = -1;
	te[12] = 0;
	te[13] = 0;
	te[14] = d;
	te[15] = 0;
}

real_t CameraMatrix::get_z_far() const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane new_plane = Plane(matrix[3] - matrix[2],
			matrix[7] - matrix[6],
			matrix[11] - matrix[10],
			matrix[15] - matrix[14]);

	new_plane.normal = -new_plane.normal;
	new_plane.normalize();
	return new_plane.d;
}

real_t CameraMatrix::get_z_near() const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane new_plane = Plane(matrix[3] + matrix[2],
			matrix[7] + matrix[6],
			matrix[11] + matrix[10],
			-matrix[15] - matrix[14]);

	new_plane.normalize();
	return new_plane.d;
}

Vector2 CameraMatrix::get_viewport_half_extents() const {
	const real_t *matrix = (const real_t *)this->matrix;

	Plane near_plane = Plane(matrix[3] + matrix[2],
			matrix[7] + matrix[6],
			matrix[11] + matrix[10],
			-matrix[15] - matrix[14]);
	near_plane.normalize();

	Plane right_plane = Plane(matrix[3] - matrix[0],
			matrix[7] - matrix[4],
			matrix[11] - matrix[8],
			-matrix[15] + matrix[12]);
	right_plane.normalize();

	Plane top_plane = Plane(matrix[3] - matrix[1],
			matrix[7] - matrix[5],
			matrix[11] - matrix[9],
			-matrix[15] + matrix[13]);
	top_plane.normalize();

	Vector3 res;
	near_plane.intersect_3(right_plane, top_plane, &res);
	return Vector2(res.x, res.y);
}

bool CameraMatrix::get_endpoints(const Transform &p_transform, Vector3 *p_8points) const {
	Plane planes[6];
	get_projection_planes(Transform(), planes);

	const Planes intersections[8][3] = {
		{ PLANE_FAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_FAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_BOTTOM },
	};

	for (int i = 0; i < 8; i++) {
		Vector3 point;
		bool res = planes[intersections[i][0]].intersect_3(planes[intersections[i][1]], planes[intersections[i][2]], &point);
		ERR_FAIL_COND_V(!res, false);
		p_8points[i] = p_transform.xform(point);
	}
	return true;
}

void CameraMatrix::get_projection_planes(const Transform &p_transform, Plane r_planes[6]) const {
	// Each plane is row 3 plus or minus another row, its normal negated so
	// that it points out of the frustum.
	const real_t *matrix = (const real_t *)this->matrix;
	static const int rows[6] = { 2, 2, 0, 1, 0, 1 };
	static const real_t signs[6] = { 1, -1, 1, -1, -1, 1 };

	for (int i = 0; i < 6; i++) {
		int r = rows[i];
		real_t s = signs[i];
		Plane new_plane;
		if (s > 0) {
			new_plane = Plane(matrix[3] + matrix[r], matrix[7] + matrix[4 + r], matrix[11] + matrix[8 + r], matrix[15] + matrix[12 + r]);
		} else {
			new_plane = Plane(matrix[3] - matrix[r], matrix[7] - matrix[4 + r], matrix[11] - matrix[8 + r], matrix[15] - matrix[12 + r]);
		}
		new_plane.normal = -new_plane.normal;
		new_plane.normalize();
		r_planes[i] = p_transform.xform(new_plane);
	}
}

Vector<Plane> CameraMatrix::get_projection_planes(const Transform &p_transform) const {
	Plane planes[6];
	get_projection_planes(p_transform, planes);
	Vector<Plane> result;
	for (int i = 0; i < 6; i++) {
		result.push_back(planes[i]);
	}
	return result;
}

CameraMatrix CameraMatrix::inverse() const {
	CameraMatrix cm = *this;
	cm.invert();
	return cm;
}

void CameraMatrix::invert() {
	// Gauss-Jordan elimination with full pivoting. The elimination stops at
	// the first zero pivot, leaving a singular matrix partly reduced (the
	// steps done so far, without the final exchanges). It stops at a zero
	// pivot only: a threshold on the running determinant would also stop
	// halfway through well-conditioned matrices of small scale, such as a
	// wide orthographic projection (determinant about 2e-9), and hand back
	// half-reduced values for a matrix that has an inverse.
	// The work is done on a copy, for the NaN pivot below.
	real_t m[4][4];
	memcpy(m, matrix, sizeof(m));

	int i, j, k;
	int pvt_i[4], pvt_j[4]; // locations of the pivot elements
	real_t pvt_val; // value of the current pivot
	real_t hold; // temporary storage

	for (k = 0; k < 4; k++) {
		// Locate the k-th pivot element.
		pvt_val = m[k][k];
		pvt_i[k] = k;
		pvt_j[k] = k;
		for (i = k; i < 4; i++) {
			for (j = k; j < 4; j++) {
				if (Math::abs(m[i][j]) > Math::abs(pvt_val)) {
					pvt_i[k] = i;
					pvt_j[k] = j;
					pvt_val = m[i][j];
				}
			}
		}

		if (pvt_val == 0) {
			memcpy(matrix, m, sizeof(m)); // singular: what was reduced so far
			return;
		}
		if (Math::is_nan(pvt_val)) {
			// A NaN pivot (from NaN or infinite entries) would be divided
			// through every entry and hand back a matrix that is all NaN,
			// its finite entries and zeros included; the matrix is kept as
			// it was given instead.
			return;
		}

		// Swap rows.
		i = pvt_i[k];
		if (i != k) {
			for (j = 0; j < 4; j++) {
				hold = -m[k][j];
				m[k][j] = m[i][j];
				m[i][j] = hold;
			}
		}

		// Swap columns.
		j = pvt_j[k];
		if (j != k) {
			for (i = 0; i < 4; i++) {
				hold = -m[i][k];
				m[i][k] = m[i][j];
				m[i][j] = hold;
			}
		}

		// Divide the column by minus the pivot value.
		for (i = 0; i < 4; i++) {
			if (i != k) {
				m[i][k] /= (-pvt_val);
			}
		}

		// Reduce the matrix.
		for (i = 0; i < 4; i++) {
			hold = m[i][k];
			for (j = 0; j < 4; j++) {
				if (i != k && j != k) {
					m[i][j] += hold * m[k][j];
				}
			}
		}

		// Divide the row by the pivot.
		for (j = 0; j < 4; j++) {
			if (j != k) {
				m[k][j] /= pvt_val;
			}
		}

		// Replace the pivot by its reciprocal.
		m[k][k] = 1.0f / pvt_val;
	}

	// Undo the interchanges, in reverse order.
	for (k = 4 - 2; k >= 0; k--) {
		i = pvt_j[k]; // rows to swap correspond to the pivot column
		if (i != k) {
			for (j = 0; j < 4; j++) {
				hold = m[k][j];
				m[k][j] = -m[i][j];
				m[i][j] = hold;
			}
		}

		j = pvt_i[k]; // columns to swap correspond to the pivot row
		if (j != k) {
			for (i = 0; i < 4; i++) {
				hold = m[i][k];
				m[i][k] = -m[i][j];
				m[i][j] = hold;
			}
		}
	}

	memcpy(matrix, m, sizeof(m));
}

CameraMatrix::CameraMatrix() {
	set_identity();
}

CameraMatrix CameraMatrix::operator*(const CameraMatrix &p_matrix) const {
	CameraMatrix new_matrix;

	for (int j = 0; j < 4; j++) {
		for (int i = 0; i < 4; i++) {
			real_t ab = 0;
			for (int k = 0; k < 4; k++) {
				ab += matrix[k][i] * p_matrix.matrix[j][k];
			}
			new_matrix.matrix[j][i] = ab;
		}
	}

	return new_matrix;
}

real_t CameraMatrix::get_fov() const {
	const real_t *matrix = (const real_t *)this->matrix;

	Plane right_plane = Plane(matrix[3] - matrix[0],
			matrix[7] - matrix[4],
			matrix[11] - matrix[8],
			-matrix[15] + matrix[12]);
	right_plane.normalize();

	if ((matrix[8] == 0) && (matrix[9] == 0)) {
		return (real_t)Math::rad2deg((double)Math::acos(Math::abs(right_plane.normal.x))) * 2.0f;
	} else {
		// An asymmetric frustum: the two half angles differ.
		Plane left_plane = Plane(matrix[3] + matrix[0],
				matrix[7] + matrix[4],
				matrix[11] + matrix[8],
				matrix[15] + matrix[12]);
		left_plane.normalize();

		return (real_t)Math::rad2deg((double)Math::acos(Math::abs(left_plane.normal.x))) + (real_t)Math::rad2deg((double)Math::acos(Math::abs(right_plane.normal.x)));
	}
}
