#ifndef QV_BASIS_H
#define QV_BASIS_H

// Basis: a 3x3 matrix of 32-bit floats stored as three rows; element (r, c)
// is elements[r][c]. The axes of the basis are its columns, so scale is
// measured and orthonormalisation works on columns. Euler angles are in YXZ
// order. Degenerate input (singular matrices, zero quaternions) reports
// nothing and gives the numbers the formulas give; only
// set_orthogonal_index guards its argument.

#include "core/math/quat.h"
#include "core/math/vector3.h"

class String;

struct Basis {
private:
	// this * diagonal(p_scale): column c multiplied by component c.
	void _scale_columns(const Vector3 &p_scale);

public:
	Vector3 elements[3] = {
		Vector3(1, 0, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, 1)
	};

	QV_FORCE_INLINE const Vector3 &operator[](int axis) const { return elements[axis]; }
	QV_FORCE_INLINE Vector3 &operator[](int axis) { return elements[axis]; }

	// This becomes its inverse (adjugate over determinant, no zero test).
	void invert();
	// This becomes its transpose.
	void transpose();

	// The inverse and transposed copies.
	Basis inverse() const;
	Basis transposed() const;

	// Determinant along column 0, in float.
	QV_FORCE_INLINE real_t determinant() const;

	// Column p_axis.
	QV_FORCE_INLINE Vector3 get_axis(int p_axis) const { return Vector3(elements[0][p_axis], elements[1][p_axis], elements[2][p_axis]); }
	QV_FORCE_INLINE void set_axis(int p_axis, const Vector3 &p_value) {
		elements[0][p_axis] = p_value.x;
		elements[1][p_axis] = p_value.y;
		elements[2][p_axis] = p_value.z;
	}

	// Rotation about an axis in the parent frame: rotation(axis, phi) * this.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Basis rotated(const Vector3 &p_axis, real_t p_phi) const;
	// The same with the rotation of YXZ Euler angles or of a quaternion.
	void rotate(const Vector3 &p_euler);
	Basis rotated(const Vector3 &p_euler) const;
	void rotate(const Quat &p_quat);
	Basis rotated(const Quat &p_quat) const;

	// The quaternion of the rotation part (scale and reflection removed).
	Quat get_rotation_quat() const;
	// The YXZ Euler angles of the rotation part.
	Vector3 get_rotation_euler() const;
	// Same as get_rotation_euler.
	Vector3 get_rotation() const { return get_rotation_euler(); }

	// Splits this into rotref * diagonal(scale); returns |scale|.
	Vector3 rotref_posscale_decomposition(Basis &rotref) const;

	// YXZ Euler angles of this (taken to be a rotation), and the rotation of given angles.
	Vector3 get_euler_yxz() const;
	void set_euler_yxz(const Vector3 &p_euler);
	// The YXZ forms under their script names.
	Vector3 get_euler() const { return get_euler_yxz(); }
	void set_euler(const Vector3 &p_euler) { set_euler_yxz(p_euler); }

	// The quaternion of this, taken to be a pure rotation.
	Quat get_quat() const;
	// The rotation of q (any non-zero length).
	void set_quat(const Quat &p_quat);

	// Multiplies row r by component r of p_scale: diagonal(scale) * this.
	void scale(const Vector3 &p_scale);
	// The scaled copy.
	Basis scaled(const Vector3 &p_scale) const;

	// Column lengths.
	Vector3 get_scale_abs() const;
	// Column lengths, all three negated when the determinant is negative.
	Vector3 get_scale() const;

	// Rotation by phi radians about a unit axis (not verified).
	void set_axis_angle(const Vector3 &p_axis, real_t p_phi);
	// rotation(q) * diagonal(scale).
	void set_quat_scale(const Quat &p_quat, const Vector3 &p_scale);
	// euler(angles) * diagonal(scale).
	void set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale);
	// rotation(axis, phi) * diagonal(scale).
	void set_axis_angle_scale(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale);

	// Dot products of a column with a vector.
	QV_FORCE_INLINE real_t tdotx(const Vector3 &v) const { return elements[0][0] * v[0] + elements[1][0] * v[1] + elements[2][0] * v[2]; }
	QV_FORCE_INLINE real_t tdoty(const Vector3 &v) const { return elements[0][1] * v[0] + elements[1][1] * v[1] + elements[2][1] * v[2]; }
	QV_FORCE_INLINE real_t tdotz(const Vector3 &v) const { return elements[0][2] * v[0] + elements[1][2] * v[1] + elements[2][2] * v[2]; }

	// Every element approximately equal, with p_epsilon as the relative
	// tolerance and its floor (the default is Vector3::is_equal_approx's rule).
	bool is_equal_approx(const Basis &p_basis, double p_epsilon = CMP_EPSILON) const;

	// Exact equality of all nine elements.
	bool operator==(const Basis &p_matrix) const;
	bool operator!=(const Basis &p_matrix) const;

	// Rows dotted with v.
	QV_FORCE_INLINE Vector3 xform(const Vector3 &p_vector) const;
	// Columns dotted with v (the inverse for an orthonormal basis).
	QV_FORCE_INLINE Vector3 xform_inv(const Vector3 &p_vector) const;
	// Matrix product (the right operand applies first), element-wise sum and difference, scalar product.
	QV_FORCE_INLINE void operator*=(const Basis &p_matrix);
	QV_FORCE_INLINE Basis operator*(const Basis &p_matrix) const;
	QV_FORCE_INLINE void operator+=(const Basis &p_matrix);
	QV_FORCE_INLINE Basis operator+(const Basis &p_matrix) const;
	QV_FORCE_INLINE void operator-=(const Basis &p_matrix);
	QV_FORCE_INLINE Basis operator-(const Basis &p_matrix) const;
	QV_FORCE_INLINE void operator*=(real_t p_val);
	QV_FORCE_INLINE Basis operator*(real_t p_val) const;

	// Index (0 to 23) of the axis-aligned rotation this snaps to, or 0.
	int get_orthogonal_index() const;
	// This becomes the axis-aligned rotation of that index (0 to 23).
	void set_orthogonal_index(int p_index);

	// Spherical blend of the rotations, linear blend of the row lengths.
	Basis slerp(const Basis &p_to, const real_t &p_weight) const;

	// The nine elements row by row, joined by ", ".
	operator String() const;

	// Gram-Schmidt on the columns x, y, z; collapsed axes become zero.
	void orthonormalize();
	// The orthonormalised copy.
	Basis orthonormalized() const;

	// Sets the nine elements row by row.
	QV_FORCE_INLINE void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		elements[0][0] = xx;
		elements[0][1] = xy;
		elements[0][2] = xz;
		elements[1][0] = yx;
		elements[1][1] = yy;
		elements[1][2] = yz;
		elements[2][0] = zx;
		elements[2][1] = zy;
		elements[2][2] = zz;
	}
	// Sets the three columns (axes).
	QV_FORCE_INLINE void set(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
		set_axis(0, p_x);
		set_axis(1, p_y);
		set_axis(2, p_z);
	}
	// Column, row, diagonal.
	QV_FORCE_INLINE Vector3 get_column(int i) const { return Vector3(elements[0][i], elements[1][i], elements[2][i]); }
	QV_FORCE_INLINE Vector3 get_row(int i) const { return Vector3(elements[i][0], elements[i][1], elements[i][2]); }
	QV_FORCE_INLINE Vector3 get_main_diagonal() const { return Vector3(elements[0][0], elements[1][1], elements[2][2]); }
	// Row i.
	QV_FORCE_INLINE void set_row(int i, const Vector3 &p_row) { elements[i] = p_row; }
	// All elements 0.
	QV_FORCE_INLINE void set_zero() {
		elements[0].zero();
		elements[1].zero();
		elements[2].zero();
	}

	// transposed() * m, without building the transpose.
	QV_FORCE_INLINE Basis transpose_xform(const Basis &m) const {
		return Basis(
				elements[0].x * m[0].x + elements[1].x * m[1].x + elements[2].x * m[2].x,
				elements[0].x * m[0].y + elements[1].x * m[1].y + elements[2].x * m[2].y,
				elements[0].x * m[0].z + elements[1].x * m[1].z + elements[2].x * m[2].z,
				elements[0].y * m[0].x + elements[1].y * m[1].x + elements[2].y * m[2].x,
				elements[0].y * m[0].y + elements[1].y * m[1].y + elements[2].y * m[2].y,
				elements[0].y * m[0].z + elements[1].y * m[1].z + elements[2].y * m[2].z,
				elements[0].z * m[0].x + elements[1].z * m[1].x + elements[2].z * m[2].x,
				elements[0].z * m[0].y + elements[1].z * m[1].y + elements[2].z * m[2].y,
				elements[0].z * m[0].z + elements[1].z * m[1].z + elements[2].z * m[2].z);
	}
	// Rows of three elements.
	Basis(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	}

	// The rotation part as a quaternion.
	operator Quat() const { return get_rotation_quat(); }

	// From a rotation (quaternion, Euler angles or axis and angle), optionally times a scale.
	Basis(const Quat &p_quat) { set_quat(p_quat); }
	Basis(const Quat &p_quat, const Vector3 &p_scale) { set_quat_scale(p_quat, p_scale); }
	Basis(const Vector3 &p_euler) { set_euler(p_euler); }
	Basis(const Vector3 &p_euler, const Vector3 &p_scale) { set_euler_scale(p_euler, p_scale); }
	Basis(const Vector3 &p_axis, real_t p_phi) { set_axis_angle(p_axis, p_phi); }
	Basis(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale) { set_axis_angle_scale(p_axis, p_phi, p_scale); }

	// Rows.
	QV_FORCE_INLINE Basis(const Vector3 &row0, const Vector3 &row1, const Vector3 &row2) {
		elements[0] = row0;
		elements[1] = row1;
		elements[2] = row2;
	}

	QV_FORCE_INLINE Basis() {}
};

QV_FORCE_INLINE void Basis::operator*=(const Basis &p_matrix) {
	set(
			p_matrix.tdotx(elements[0]), p_matrix.tdoty(elements[0]), p_matrix.tdotz(elements[0]),
			p_matrix.tdotx(elements[1]), p_matrix.tdoty(elements[1]), p_matrix.tdotz(elements[1]),
			p_matrix.tdotx(elements[2]), p_matrix.tdoty(elements[2]), p_matrix.tdotz(elements[2]));
}

QV_FORCE_INLINE Basis Basis::operator*(const Basis &p_matrix) const {
	return Basis(
			p_matrix.tdotx(elements[0]), p_matrix.tdoty(elements[0]), p_matrix.tdotz(elements[0]),
			p_matrix.tdotx(elements[1]), p_matrix.tdoty(elements[1]), p_matrix.tdotz(elements[1]),
			p_matrix.tdotx(elements[2]), p_matrix.tdoty(elements[2]), p_matrix.tdotz(elements[2]));
}

QV_FORCE_INLINE void Basis::operator+=(const Basis &p_matrix) {
	elements[0] += p_matrix.elements[0];
	elements[1] += p_matrix.elements[1];
	elements[2] += p_matrix.elements[2];
}

QV_FORCE_INLINE Basis Basis::operator+(const Basis &p_matrix) const {
	Basis ret(*this);
	ret += p_matrix;
	return ret;
}

QV_FORCE_INLINE void Basis::operator-=(const Basis &p_matrix) {
	elements[0] -= p_matrix.elements[0];
	elements[1] -= p_matrix.elements[1];
	elements[2] -= p_matrix.elements[2];
}

QV_FORCE_INLINE Basis Basis::operator-(const Basis &p_matrix) const {
	Basis ret(*this);
	ret -= p_matrix;
	return ret;
}

QV_FORCE_INLINE void Basis::operator*=(real_t p_val) {
	elements[0] *= p_val;
	elements[1] *= p_val;
	elements[2] *= p_val;
}

QV_FORCE_INLINE Basis Basis::operator*(real_t p_val) const {
	Basis ret(*this);
	ret *= p_val;
	return ret;
}

Vector3 Basis::xform(const Vector3 &p_vector) const {
	return Vector3(
			elements[0].dot(p_vector),
			elements[1].dot(p_vector),
			elements[2].dot(p_vector));
}

Vector3 Basis::xform_inv(const Vector3 &p_vector) const {
	return Vector3(
			(elements[0][0] * p_vector.x) + (elements[1][0] * p_vector.y) + (elements[2][0] * p_vector.z),
			(elements[0][1] * p_vector.x) + (elements[1][1] * p_vector.y) + (elements[2][1] * p_vector.z),
			(elements[0][2] * p_vector.x) + (elements[1][2] * p_vector.y) + (elements[2][2] * p_vector.z));
}

real_t Basis::determinant() const {
	return elements[0][0] * (elements[1][1] * elements[2][2] - elements[2][1] * elements[1][2]) -
			elements[1][0] * (elements[0][1] * elements[2][2] - elements[2][1] * elements[0][2]) +
			elements[2][0] * (elements[0][1] * elements[1][2] - elements[1][1] * elements[0][2]);
}

#endif // QV_BASIS_H
