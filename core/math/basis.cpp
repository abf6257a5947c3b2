/*
 * Does the matrix arithmetic behind rotation, scale and mirroring, and converts a basis to and
 * from quaternions, Euler angles, axis and angle, and an index into a constant table of
 * axis-aligned rotations. Methods that return a changed copy mostly duplicate the basis and run
 * the in-place version; for rotations it is the other way round, and the in-place form stores the
 * copy. get_rotation_quat and get_rotation_euler first strip scale and reflection, because
 * get_quat and get_euler_yxz expect a pure rotation. Building with a scale writes the rotation
 * first and then multiplies its columns.
 */
#include "core/math/basis.h"

#include "core/base/error_macros.h"
#include "core/string/ustring.h"

// The 24 rotations that map the coordinate axes onto coordinate axes. The
// position of an entry is its orthogonal index, which callers store with
// their data: the order must never change.
static const Basis _ortho_bases[24] = {
	Basis(1, 0, 0, 0, 1, 0, 0, 0, 1),
	Basis(0, -1, 0, 1, 0, 0, 0, 0, 1),
	Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1),
	Basis(0, 1, 0, -1, 0, 0, 0, 0, 1),
	Basis(1, 0, 0, 0, 0, -1, 0, 1, 0),
	Basis(0, 0, 1, 1, 0, 0, 0, 1, 0),
	Basis(-1, 0, 0, 0, 0, 1, 0, 1, 0),
	Basis(0, 0, -1, -1, 0, 0, 0, 1, 0),
	Basis(1, 0, 0, 0, -1, 0, 0, 0, -1),
	Basis(0, 1, 0, 1, 0, 0, 0, 0, -1),
	Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1),
	Basis(0, -1, 0, -1, 0, 0, 0, 0, -1),
	Basis(1, 0, 0, 0, 0, 1, 0, -1, 0),
	Basis(0, 0, -1, 1, 0, 0, 0, -1, 0),
	Basis(-1, 0, 0, 0, 0, -1, 0, -1, 0),
	Basis(0, 0, 1, -1, 0, 0, 0, -1, 0),
	Basis(0, 0, 1, 0, 1, 0, -1, 0, 0),
	Basis(0, -1, 0, 0, 0, 1, -1, 0, 0),
	Basis(0, 0, -1, 0, -1, 0, -1, 0, 0),
	Basis(0, 1, 0, 0, 0, -1, -1, 0, 0),
	Basis(0, 0, 1, 0, -1, 0, 1, 0, 0),
	Basis(0, 1, 0, 0, 0, 1, 1, 0, 0),
	Basis(0, 0, -1, 0, 1, 0, 1, 0, 0),
	Basis(0, -1, 0, 0, 0, -1, 1, 0, 0)
};

// Determinant of a 2x2 block. Swapping the order of the columns negates it, which is how invert()
// gets the cofactor signs: cofac(1, 2, 2, 0) is already minus the minor of rows 1, 2 and columns
// 0, 2.
#define cofac(row1, col1, row2, col2) \
	(elements[row1][col1] * elements[row2][col2] - elements[row1][col2] * elements[row2][col1])

void Basis::invert() {
	// These cofactors serve twice, in the determinant and as column 0 of the result. For
	// diagonal(2, 4, 5), co[0] is 20, det is 40 and s is 0.025, so element (0, 0) becomes 0.5.
	real_t co[3] = {
		cofac(1, 1, 2, 2), cofac(1, 2, 2, 0), cofac(1, 0, 2, 1)
	};
	real_t det = elements[0][0] * co[0] +
			elements[0][1] * co[1] +
			elements[0][2] * co[2];
	real_t s = 1.0f / det;

	set(co[0] * s, cofac(0, 2, 2, 1) * s, cofac(0, 1, 1, 2) * s,
			co[1] * s, cofac(0, 0, 2, 2) * s, cofac(0, 2, 1, 0) * s,
			co[2] * s, cofac(0, 1, 2, 0) * s, cofac(0, 0, 1, 1) * s);
}

#undef cofac

void Basis::orthonormalize() {
	Vector3 x = get_axis(0);
	Vector3 y = get_axis(1);
	Vector3 z = get_axis(2);

	// The order matters: x keeps its direction, y loses its part along x, and z loses its parts
	// along both. Each axis must have unit length before it is projected on, or the subtraction
	// removes the wrong amount. Columns (2, 0, 0) and (1, 1, 0) become (1, 0, 0) and (0, 1, 0).
	// Handedness is kept, so a mirrored basis stays mirrored.
	x.normalize();
	y = (y - x * (x.dot(y)));
	y.normalize();
	z = (z - x * (x.dot(z)) - y * (y.dot(z)));
	z.normalize();

	set_axis(0, x);
	set_axis(1, y);
	set_axis(2, z);
}

Basis Basis::orthonormalized() const {
	Basis c = *this;
	c.orthonormalize();
	return c;
}

Basis Basis::inverse() const {
	Basis inv = *this;
	inv.invert();
	return inv;
}

void Basis::transpose() {
	SWAP(elements[0][1], elements[1][0]);
	SWAP(elements[0][2], elements[2][0]);
	SWAP(elements[1][2], elements[2][1]);
}

Basis Basis::transposed() const {
	Basis tr = *this;
	tr.transpose();
	return tr;
}

// Scales along the parent's axes, after the rotation, so get_scale() need not read the same vector
// back. Scaling a quarter turn about Z by (2, 1, 1) stretches row 0, which holds the Y axis, and
// get_scale() then gives (1, 2, 1).
void Basis::scale(const Vector3 &p_scale) {
	elements[0][0] *= p_scale.x;
	elements[0][1] *= p_scale.x;
	elements[0][2] *= p_scale.x;
	elements[1][0] *= p_scale.y;
	elements[1][1] *= p_scale.y;
	elements[1][2] *= p_scale.y;
	elements[2][0] *= p_scale.z;
	elements[2][1] *= p_scale.z;
	elements[2][2] *= p_scale.z;
}

Basis Basis::scaled(const Vector3 &p_scale) const {
	Basis m = *this;
	m.scale(p_scale);
	return m;
}

Vector3 Basis::get_scale_abs() const {
	return Vector3(
			Vector3(elements[0][0], elements[1][0], elements[2][0]).length(),
			Vector3(elements[0][1], elements[1][1], elements[2][1]).length(),
			Vector3(elements[0][2], elements[1][2], elements[2][2]).length());
}

Vector3 Basis::get_scale() const {
	// A mirrored basis cannot say which axis is mirrored, so every scale
	// takes the sign of the determinant.
	real_t det_sign = determinant() < 0 ? -1.0f : 1.0f;
	return det_sign * get_scale_abs();
}

Vector3 Basis::rotref_posscale_decomposition(Basis &rotref) const {
	Vector3 scale = get_scale();
	rotref = *this;
	rotref._scale_columns(scale.inverse());
	return scale.abs();
}

void Basis::_scale_columns(const Vector3 &p_scale) {
	for (int i = 0; i < 3; i++) {
		// A row times a vector works component by component, so doing it to the three rows scales
		// the columns. The scale acts before the rotation, along the basis's own axes.
		elements[i] *= p_scale;
	}
}

void Basis::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Basis Basis::rotated(const Vector3 &p_axis, real_t p_phi) const {
	// The new rotation stands on the left, so it acts after what this basis already does. The axis
	// must have unit length, since set_axis_angle does not normalise it.
	return Basis(p_axis, p_phi) * (*this);
}

void Basis::rotate(const Vector3 &p_euler) {
	*this = rotated(p_euler);
}

Basis Basis::rotated(const Vector3 &p_euler) const {
	return Basis(p_euler) * (*this);
}

void Basis::rotate(const Quat &p_quat) {
	*this = rotated(p_quat);
}

Basis Basis::rotated(const Quat &p_quat) const {
	return Basis(p_quat) * (*this);
}

Quat Basis::get_rotation_quat() const {
	// get_quat() needs unit, perpendicular columns, so scale and shear are removed first; the
	// determinant is then tested for a reflection, which orthonormalising keeps.
	Basis m = orthonormalized();
	real_t det = m.determinant();
	if (det < 0) {
		// A reflection: flip every axis to get the rotation back.
		m.scale(Vector3(-1, -1, -1));
	}
	return m.get_quat();
}

Vector3 Basis::get_rotation_euler() const {
	Basis m = orthonormalized();
	real_t det = m.determinant();
	// Negating three rows flips the sign of the determinant and leaves the columns perpendicular
	// and of unit length.
	if (det < 0) {
		m.scale(Vector3(-1, -1, -1));
	}
	return m.get_euler_yxz();
}

Vector3 Basis::get_euler_yxz() const {
	// Rows of Ry(y).Rx(x).Rz(z):
	//        cy*cz+sy*sx*sz    cz*sy*sx-cy*sz        cx*sy
	//        cx*sz             cx*cz                 -sx
	//        cy*sx*sz-cz*sy    cy*cz*sx+sy*sz        cy*cx
	Vector3 euler;
	double m12 = elements[1][2];

	if (m12 < 0.99999) {
		if (m12 > -0.99999) {
			// asin alone covers only -90 to 90 degrees. A turn of 120 degrees about X would come
			// back as 60 degrees with half turns about Y and Z; here atan2(0.866, -0.5) gives 120
			// directly.
			if (elements[1][0] == 0 && elements[0][1] == 0 && elements[0][2] == 0 && elements[2][0] == 0 && elements[0][0] == 1) {
				// A pure X rotation: atan2 keeps the angle over the whole circle.
				euler.x = Math::atan2(-elements[1][2], elements[1][1]);
				euler.y = 0;
				euler.z = 0;
			} else {
				euler.x = Math::asin(-elements[1][2]);
				euler.y = Math::atan2(elements[0][2], elements[2][2]);
				euler.z = Math::atan2(elements[1][0], elements[1][1]);
			}
		} else { // m12 == -1
			// Gimbal lock: with x at 90 degrees the matrix depends only on y - z, so z is set to 0
			// and y carries the difference. Angles y = 50 and z = 20 come back as y = 30. The
			// threshold takes in x within about a quarter of a degree of 90.
			euler.x = (real_t)(Math_PI * 0.5);
			euler.y = Math::atan2(elements[0][1], elements[0][0]);
			euler.z = 0;
		}
	} else { // m12 == 1 (or NaN)
		euler.x = (real_t)(-Math_PI * 0.5);
		// At -90 degrees the matrix depends on y + z instead, hence the other sign: y = 50 and z =
		// 20 come back as y = 70.
		euler.y = -Math::atan2(elements[0][1], elements[0][0]);
		euler.z = 0;
	}
	return euler;
}

// The right operand applies first, so a vector is turned about Z, then X, then Y. get_euler_yxz()
// relies on this exact product; changing the order here would break its formulas.
void Basis::set_euler_yxz(const Vector3 &p_euler) {
	real_t c, s;

	c = Math::cos(p_euler.x);
	s = Math::sin(p_euler.x);
	Basis xmat(1, 0, 0, 0, c, -s, 0, s, c);

	c = Math::cos(p_euler.y);
	s = Math::sin(p_euler.y);
	Basis ymat(c, 0, s, 0, 1, 0, -s, 0, c);

	c = Math::cos(p_euler.z);
	s = Math::sin(p_euler.z);
	Basis zmat(c, -s, 0, s, c, 0, 0, 0, 1);

	*this = ymat * xmat * zmat;
}

bool Basis::is_equal_approx(const Basis &p_basis, double p_epsilon) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (!Math::is_equal_approx_eps(elements[i][j], p_basis.elements[i][j], p_epsilon)) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::operator==(const Basis &p_matrix) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// Zero and negative zero compare equal, while a NaN element makes a basis differ even
			// from itself.
			if (elements[i][j] != p_matrix.elements[i][j]) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::operator!=(const Basis &p_matrix) const {
	return (!(*this == p_matrix));
}

Quat Basis::get_quat() const {
	// Taken to be a pure rotation; nothing checks it.
	const Basis &m = *this;
	real_t trace = m.elements[0][0] + m.elements[1][1] + m.elements[2][2];
	real_t temp[4];

	// Here s is twice w, so w is s / 2 and the differences across the diagonal are divided by 4w.
	// The identity has trace 3, giving s = 2 and w = 1.
	if (trace > 0.0f) {
		real_t s = Math::sqrt(trace + 1.0);
		temp[3] = (s * 0.5);
		s = 0.5 / s;

		temp[0] = ((m.elements[2][1] - m.elements[1][2]) * s);
		temp[1] = ((m.elements[0][2] - m.elements[2][0]) * s);
		temp[2] = ((m.elements[1][0] - m.elements[0][1]) * s);
	} else {
		// With w possibly near zero, dividing by it would lose precision, so the component with
		// the largest diagonal element is solved first. A half turn about X has diagonal (1, -1,
		// -1): i is 0, s is 2, x is 1 and w is 0.
		int i = m.elements[0][0] < m.elements[1][1] ? (m.elements[1][1] < m.elements[2][2] ? 2 : 1) : (m.elements[0][0] < m.elements[2][2] ? 2 : 0);
		int j = (i + 1) % 3;
		int k = (i + 2) % 3;

		real_t s = Math::sqrt(m.elements[i][i] - m.elements[j][j] - m.elements[k][k] + 1.0);
		temp[i] = s * 0.5;
		s = 0.5 / s;

		temp[3] = (m.elements[k][j] - m.elements[j][k]) * s;
		temp[j] = (m.elements[j][i] + m.elements[i][j]) * s;
		temp[k] = (m.elements[k][i] + m.elements[i][k]) * s;
	}

	return Quat(temp[0], temp[1], temp[2], temp[3]);
}

int Basis::get_orthogonal_index() const {
	// Snap every element to -1, 0 or 1 (NaN snaps to 0).
	Basis orth = *this;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			real_t v = orth[i][j];
			if (v > 0.5f) {
				v = 1.0f;
			} else if (v < -0.5f) {
				v = -1.0f;
			} else {
				v = 0;
			}
			orth[i][j] = v;
		}
	}

	for (int i = 0; i < 24; i++) {
		// Exact comparison works because both sides hold only -1, 0 and 1.
		if (_ortho_bases[i] == orth) {
			return i;
		}
	}
	// No match gives the identity's index, so callers cannot tell the two apart. A 45 degree turn
	// about Z ends here: its 0.707 elements snap to 1 or -1, which no table entry has.
	return 0;
}

void Basis::set_orthogonal_index(int p_index) {
	// The check must come before the table is read, as other values lie outside its 24 entries.
	ERR_FAIL_INDEX(p_index, 24);
	*this = _ortho_bases[p_index];
}

void Basis::set_quat(const Quat &p_quat) {
	real_t d = p_quat.length_squared();
	// Dividing by the squared length makes normalising unnecessary. For (0, 0, 1, 1), d is 2 and s
	// is 1, so wz and zz are 1 and the result is a quarter turn about Z.
	real_t s = 2.0f / d;
	real_t xs = p_quat.x * s, ys = p_quat.y * s, zs = p_quat.z * s;
	real_t wx = p_quat.w * xs, wy = p_quat.w * ys, wz = p_quat.w * zs;
	real_t xx = p_quat.x * xs, xy = p_quat.x * ys, xz = p_quat.x * zs;
	real_t yy = p_quat.y * ys, yz = p_quat.y * zs, zz = p_quat.z * zs;
	set(1.0f - (yy + zz), xy - wz, xz + wy,
			xy + wz, 1.0f - (xx + zz), yz - wx,
			xz - wy, yz + wx, 1.0f - (xx + yy));
}

void Basis::set_axis_angle(const Vector3 &p_axis, real_t p_phi) {
	Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);
	real_t cosine = Math::cos(p_phi);
	// The diagonal is summed in double.
	elements[0][0] = axis_sq.x + cosine * (1.0 - axis_sq.x);
	elements[1][1] = axis_sq.y + cosine * (1.0 - axis_sq.y);
	elements[2][2] = axis_sq.z + cosine * (1.0 - axis_sq.z);

	real_t sine = Math::sin(p_phi);
	// Each mirrored pair of elements shares a symmetric term, built from t, and differs in the
	// sign of the sine term. A quarter turn about Z has xyzt = 0 and zyxs = 1, so (0, 1) is -1 and
	// (1, 0) is 1.
	real_t t = 1 - cosine;

	real_t xyzt = p_axis.x * p_axis.y * t;
	real_t zyxs = p_axis.z * sine;
	elements[0][1] = xyzt - zyxs;
	elements[1][0] = xyzt + zyxs;

	xyzt = p_axis.x * p_axis.z * t;
	zyxs = p_axis.y * sine;
	elements[0][2] = xyzt + zyxs;
	elements[2][0] = xyzt - zyxs;

	xyzt = p_axis.y * p_axis.z * t;
	zyxs = p_axis.x * sine;
	elements[1][2] = xyzt - zyxs;
	elements[2][1] = xyzt + zyxs;
}

void Basis::set_axis_angle_scale(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale) {
	set_axis_angle(p_axis, p_phi);
	// Must follow the rotation, which overwrites all nine elements.
	_scale_columns(p_scale);
}

void Basis::set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale) {
	set_euler(p_euler);
	_scale_columns(p_scale);
}

void Basis::set_quat_scale(const Quat &p_quat, const Vector3 &p_scale) {
	set_quat(p_quat);
	_scale_columns(p_scale);
}

Basis Basis::slerp(const Basis &p_to, const real_t &p_weight) const {
	Quat from = get_quat();
	Quat to = p_to.get_quat();

	Basis b(from.slerp(to, p_weight));
	// The rows of b start at unit length, as set_quat divides out the quaternion's length, so each
	// product sets a row's length. Lengths 1 and 3 at weight 0.25 give 1.5.
	b.elements[0] *= Math::lerp(elements[0].length(), p_to.elements[0].length(), p_weight);
	b.elements[1] *= Math::lerp(elements[1].length(), p_to.elements[1].length(), p_weight);
	b.elements[2] *= Math::lerp(elements[2].length(), p_to.elements[2].length(), p_weight);
	return b;
}

Basis::operator String() const {
	// Row by row, no brackets: nine loose numbers.
	String mtx;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0) {
				mtx += ", ";
			}
			mtx += String::num(elements[i][j]);
		}
	}
	return mtx;
}

// The Vector3 operations that build or apply a Basis live here, so the
// vector needs no more than a forward declaration of the matrix.

void Vector3::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = Basis(p_axis, p_phi).xform(*this);
}

// Column vector times row vector: applying the result to v gives this vector times p_b.dot(v).
// Exchanging the operands transposes it.
Basis Vector3::outer(const Vector3 &p_b) const {
	Vector3 row0(x * p_b.x, x * p_b.y, x * p_b.z);
	Vector3 row1(y * p_b.x, y * p_b.y, y * p_b.z);
	Vector3 row2(z * p_b.x, z * p_b.y, z * p_b.z);
	// This constructor takes rows, whereas set() with three vectors takes columns; mixing them up
	// would transpose the result.
	return Basis(row0, row1, row2);
}

// Multiplying a basis by this on the right scales its columns, on the left its rows.
Basis Vector3::to_diagonal_matrix() const {
	return Basis(x, 0, 0,
			0, y, 0,
			0, 0, z);
}
