/*
 * Runs the engine's 3D math for C callers: vectors, bases, quaternions, transforms, planes and
 * boxes. As an entry starts, the macros give it the engine value held in the caller's struct; it
 * then calls the engine and packs an engine-typed result with qvn_image. Constructors build in
 * r_dest, setters write into p_self, and the plane intersection tests return a truth value while
 * the point goes out through a pointer. The families feed one another, since a basis can come from
 * a quaternion and a transform from a basis, so rules such as the Euler order have to match across
 * them. Calls share no state.
 */
#include "modules/qvnative/c_api/math_3d_entries.h"

#include "modules/qvnative/c_api/c_images.h"

// The engine values behind the caller's images.
#define QV3(m_image) (*qvn_value<Vector3>(m_image))
#define QB(m_image) (*qvn_value<Basis>(m_image))
#define QQ(m_image) (*qvn_value<Quat>(m_image))
#define QT(m_image) (*qvn_value<Transform>(m_image))
#define QP(m_image) (*qvn_value<Plane>(m_image))
// The leading :: picks the AABB declared at global scope, whatever scope the macro is expanded in.
#define QA(m_image) (*qvn_value<::AABB>(m_image))

namespace {

// Column and row numbers of a basis: anything but 0 to 2 would reach past
// its nine elements, so it is answered with zero and writes nothing.
inline bool qvn_basis_index_ok(int p_index) {
	// Accepts 0, 1 and 2 only; both -1 and 3 fail. The basis getters and setters for an axis or a
	// row ask this before they index.
	return p_index >= 0 && p_index < 3;
}

} // namespace

extern "C" {

void quoven_vector3_new(quoven_vector3 *r_dest, const quoven_real p_x, const quoven_real p_y, const quoven_real p_z) {
	// Constructs in the caller's storage rather than assigning to it, so r_dest needs no valid
	// vector beforehand, only room and alignment for one.
	memnew_placement(r_dest, Vector3(p_x, p_y, p_z));
}

quoven_string quoven_vector3_as_string(const quoven_vector3 *p_self) {
	return qvn_image<quoven_string>(QV3(p_self).operator String());
}

quoven_int quoven_vector3_min_axis(const quoven_vector3 *p_self) {
	// The answer is an axis number, not a component value: for (4, 1, 7) this gives 1, and
	// quoven_vector3_max_axis gives 2.
	return QV3(p_self).min_axis();
}

quoven_int quoven_vector3_max_axis(const quoven_vector3 *p_self) {
	return QV3(p_self).max_axis();
}

quoven_real quoven_vector3_length(const quoven_vector3 *p_self) {
	return QV3(p_self).length();
}

quoven_real quoven_vector3_length_squared(const quoven_vector3 *p_self) {
	return QV3(p_self).length_squared();
}

quoven_bool quoven_vector3_is_normalized(const quoven_vector3 *p_self) {
	return QV3(p_self).is_normalized();
}

quoven_vector3 quoven_vector3_normalized(const quoven_vector3 *p_self) {
	return qvn_image<quoven_vector3>(QV3(p_self).normalized());
}

quoven_vector3 quoven_vector3_inverse(const quoven_vector3 *p_self) {
	// Takes the reciprocal of each component, which differs from negation: (2, 4, 5) gives (0.5,
	// 0.25, 0.2). A zero component has no finite reciprocal.
	return qvn_image<quoven_vector3>(QV3(p_self).inverse());
}

quoven_basis quoven_vector3_to_diagonal_matrix(const quoven_vector3 *p_self) {
	// Puts the components on the diagonal and zeros elsewhere, which is a scaling matrix;
	// quoven_basis_set_euler_scale uses the same engine call for its scale.
	return qvn_image<quoven_basis>(QV3(p_self).to_diagonal_matrix());
}

quoven_vector3 quoven_vector3_abs(const quoven_vector3 *p_self) {
	return qvn_image<quoven_vector3>(QV3(p_self).abs());
}

quoven_vector3 quoven_vector3_floor(const quoven_vector3 *p_self) {
	return qvn_image<quoven_vector3>(QV3(p_self).floor());
}

quoven_vector3 quoven_vector3_ceil(const quoven_vector3 *p_self) {
	return qvn_image<quoven_vector3>(QV3(p_self).ceil());
}

quoven_vector3 quoven_vector3_operator_neg(const quoven_vector3 *p_self) {
	return qvn_image<quoven_vector3>(-QV3(p_self));
}

quoven_vector3 quoven_vector3_snapped(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self).snapped(QV3(p_b)));
}

quoven_real quoven_vector3_dot(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return QV3(p_self).dot(QV3(p_b));
}

quoven_vector3 quoven_vector3_cross(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	// The order sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them gives
	// (0, 0, -1).
	return qvn_image<quoven_vector3>(QV3(p_self).cross(QV3(p_b)));
}

quoven_basis quoven_vector3_outer(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	// Each row is p_b scaled by one component of p_self: (1, 2, 3) with (4, 5, 6) starts with the
	// rows (4, 5, 6) and (8, 10, 12). Swapping the operands transposes the result.
	return qvn_image<quoven_basis>(QV3(p_self).outer(QV3(p_b)));
}

quoven_real quoven_vector3_distance_to(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return QV3(p_self).distance_to(QV3(p_b));
}

quoven_real quoven_vector3_distance_squared_to(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return QV3(p_self).distance_squared_to(QV3(p_b));
}

quoven_real quoven_vector3_angle_to(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return QV3(p_self).angle_to(QV3(p_b));
}

quoven_vector3 quoven_vector3_slide(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	// The second vector is a unit-length normal: (3, -4, 0) with normal (0, 1, 0) gives (3, 0, 0).
	// A longer normal would scale the part that is removed.
	return qvn_image<quoven_vector3>(QV3(p_self).slide(QV3(p_b)));
}

quoven_vector3 quoven_vector3_bounce(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self).bounce(QV3(p_b)));
}

quoven_vector3 quoven_vector3_reflect(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self).reflect(QV3(p_b)));
}

quoven_vector3 quoven_vector3_operator_add(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self) + QV3(p_b));
}

quoven_vector3 quoven_vector3_operator_subtract(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self) - QV3(p_b));
}

quoven_vector3 quoven_vector3_operator_multiply_vector(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self) * QV3(p_b));
}

quoven_vector3 quoven_vector3_operator_divide_vector(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self) / QV3(p_b));
}

quoven_bool quoven_vector3_operator_equal(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return QV3(p_self) == QV3(p_b);
}

quoven_bool quoven_vector3_operator_less(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return QV3(p_self) < QV3(p_b);
}

quoven_vector3 quoven_vector3_direction_to(const quoven_vector3 *p_self, const quoven_vector3 *p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self).direction_to(QV3(p_b)));
}

quoven_vector3 quoven_vector3_rotated(const quoven_vector3 *p_self, const quoven_vector3 *p_axis, const quoven_real p_phi) {
	// The axis has to be of unit length and the angle is in radians; this entry passes both on as
	// they come.
	return qvn_image<quoven_vector3>(QV3(p_self).rotated(QV3(p_axis), p_phi));
}

quoven_vector3 quoven_vector3_linear_interpolate(const quoven_vector3 *p_self, const quoven_vector3 *p_b, const quoven_real p_t) {
	return qvn_image<quoven_vector3>(QV3(p_self).linear_interpolate(QV3(p_b), p_t));
}

quoven_vector3 quoven_vector3_cubic_interpolate(const quoven_vector3 *p_self, const quoven_vector3 *p_b, const quoven_vector3 *p_pre_a, const quoven_vector3 *p_post_b, const quoven_real p_t) {
	// On the curve p_pre_a lies before p_self and p_post_b after p_b. The engine takes p_b ahead
	// of them, and since the types are alike, only the order tells them apart.
	return qvn_image<quoven_vector3>(QV3(p_self).cubic_interpolate(QV3(p_b), QV3(p_pre_a), QV3(p_post_b), p_t));
}

quoven_vector3 quoven_vector3_operator_multiply_scalar(const quoven_vector3 *p_self, const quoven_real p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self) * p_b);
}

quoven_vector3 quoven_vector3_operator_divide_scalar(const quoven_vector3 *p_self, const quoven_real p_b) {
	return qvn_image<quoven_vector3>(QV3(p_self) / p_b);
}

void quoven_vector3_set_axis(quoven_vector3 *p_self, const quoven_vector3_axis p_axis, const quoven_real p_val) {
	// Changes one component of the caller's vector in place; the axis is a value of the C enum,
	// handed on as the engine's axis number.
	QV3(p_self).set_axis(p_axis, p_val);
}

quoven_real quoven_vector3_get_axis(const quoven_vector3 *p_self, const quoven_vector3_axis p_axis) {
	return QV3(p_self).get_axis(p_axis);
}

quoven_vector3 quoven_vector3_move_toward(const quoven_vector3 *p_self, const quoven_vector3 *p_to, const quoven_real p_delta) {
	// Advances by at most p_delta and stops at the target: from (0, 0, 0) to (0, 0, 10), 4 gives
	// (0, 0, 4) and 15 gives (0, 0, 10).
	return qvn_image<quoven_vector3>(QV3(p_self).move_toward(QV3(p_to), p_delta));
}

void quoven_basis_new_with_rows(quoven_basis *r_dest, const quoven_vector3 *p_x_axis, const quoven_vector3 *p_y_axis, const quoven_vector3 *p_z_axis) {
	// Whatever the parameters are called, the three vectors become rows: quoven_basis_get_row(0)
	// gives the first one back, while quoven_basis_get_axis(0) gathers the first component of
	// each.
	memnew_placement(r_dest, Basis(QV3(p_x_axis), QV3(p_y_axis), QV3(p_z_axis)));
}

void quoven_basis_new_with_axis_and_angle(quoven_basis *r_dest, const quoven_vector3 *p_axis, const quoven_real p_phi) {
	memnew_placement(r_dest, Basis(QV3(p_axis), p_phi));
}

void quoven_basis_new_with_euler(quoven_basis *r_dest, const quoven_vector3 *p_euler) {
	// The basis is constructed first, since set_euler_yxz needs a live object to fill; the pointer
	// that placement construction returns is used straight away.
	memnew_placement(r_dest, Basis)->set_euler_yxz(QV3(p_euler));
}

quoven_string quoven_basis_as_string(const quoven_basis *p_self) {
	return qvn_image<quoven_string>(QB(p_self).operator String());
}

quoven_basis quoven_basis_inverse(const quoven_basis *p_self) {
	// The full matrix inverse, which also undoes scaling but needs a nonzero determinant; a basis
	// that flattens space has none.
	return qvn_image<quoven_basis>(QB(p_self).inverse());
}

quoven_basis quoven_basis_transposed(const quoven_basis *p_self) {
	// Swaps rows and columns. For a pure rotation this equals the inverse; with scaling in the
	// basis the two differ.
	return qvn_image<quoven_basis>(QB(p_self).transposed());
}

quoven_basis quoven_basis_orthonormalized(const quoven_basis *p_self) {
	return qvn_image<quoven_basis>(QB(p_self).orthonormalized());
}

quoven_real quoven_basis_determinant(const quoven_basis *p_self) {
	return QB(p_self).determinant();
}

quoven_vector3 quoven_basis_get_scale(const quoven_basis *p_self) {
	return qvn_image<quoven_vector3>(QB(p_self).get_scale());
}

quoven_vector3 quoven_basis_get_euler(const quoven_basis *p_self) {
	// Reads the angles in the YXZ order that quoven_basis_new_with_euler and
	// quoven_basis_set_euler_scale write, so the angles describe the same rotation when passed
	// back in.
	return qvn_image<quoven_vector3>(QB(p_self).get_euler_yxz());
}

quoven_int quoven_basis_get_orthogonal_index(const quoven_basis *p_self) {
	return QB(p_self).get_orthogonal_index();
}

quoven_basis quoven_basis_rotated(const quoven_basis *p_self, const quoven_vector3 *p_axis, const quoven_real p_phi) {
	return qvn_image<quoven_basis>(QB(p_self).rotated(QV3(p_axis), p_phi));
}

quoven_basis quoven_basis_scaled(const quoven_basis *p_self, const quoven_vector3 *p_scale) {
	return qvn_image<quoven_basis>(QB(p_self).scaled(QV3(p_scale)));
}

quoven_real quoven_basis_tdotx(const quoven_basis *p_self, const quoven_vector3 *p_with) {
	// Dots the vector with the first column, where tdoty and tdotz take the second and third. With
	// rows (1, 2, 3), (4, 5, 6), (7, 8, 9) and the vector (1, 1, 1), the three give 12, 15 and 18.
	return QB(p_self).tdotx(QV3(p_with));
}

quoven_real quoven_basis_tdoty(const quoven_basis *p_self, const quoven_vector3 *p_with) {
	return QB(p_self).tdoty(QV3(p_with));
}

quoven_real quoven_basis_tdotz(const quoven_basis *p_self, const quoven_vector3 *p_with) {
	return QB(p_self).tdotz(QV3(p_with));
}

quoven_vector3 quoven_basis_xform(const quoven_basis *p_self, const quoven_vector3 *p_with) {
	// Dots each row with the vector: rows (1, 2, 3), (4, 5, 6), (7, 8, 9) turn (1, 1, 1) into (6,
	// 15, 24).
	return qvn_image<quoven_vector3>(QB(p_self).xform(QV3(p_with)));
}

quoven_vector3 quoven_basis_xform_inv(const quoven_basis *p_self, const quoven_vector3 *p_with) {
	// Multiplies by the transposed basis, which undoes quoven_basis_xform only for an orthonormal
	// one. With scaling, take quoven_basis_inverse and use xform on that.
	return qvn_image<quoven_vector3>(QB(p_self).xform_inv(QV3(p_with)));
}

void quoven_basis_new(quoven_basis *r_dest) {
	memnew_placement(r_dest, Basis);
}

void quoven_basis_new_with_euler_quat(quoven_basis *r_dest, const quoven_quat *p_euler) {
	// The source is a quaternion, in spite of the parameter's name, and the engine's constructor
	// turns it into a matrix.
	memnew_placement(r_dest, Basis(QQ(p_euler)));
}

void quoven_basis_get_elements(const quoven_basis *p_self, quoven_vector3 *p_elements) {
	// Writes three vectors one after another, so p_elements must have room for three. They are
	// rows: filling an array of columns from here would yield the transposed basis.
	for (int i = 0; i < 3; i++) {
		QV3(&p_elements[i]) = QB(p_self).get_row(i);
	}
}

quoven_vector3 quoven_basis_get_axis(const quoven_basis *p_self, const quoven_int p_axis) {
	// The test runs before the engine indexes, so 3 gives (0, 0, 0). With rows (1, 2, 3), (4, 5,
	// 6), (7, 8, 9), axis 1 is the column (2, 5, 8). A zero result alone does not tell a bad
	// number from a zero column.
	return qvn_image<quoven_vector3>(qvn_basis_index_ok(p_axis) ? QB(p_self).get_axis(p_axis) : Vector3());
}

void quoven_basis_set_axis(quoven_basis *p_self, const quoven_int p_axis, const quoven_vector3 *p_value) {
	// With a bad number the basis stays as it was and the caller gets no sign of it.
	if (qvn_basis_index_ok(p_axis)) {
		QB(p_self).set_axis(p_axis, QV3(p_value));
	}
}

quoven_vector3 quoven_basis_get_row(const quoven_basis *p_self, const quoven_int p_row) {
	// Rows and axes are transposes of each other: where axis 1 is (2, 5, 8) in a basis numbered 1
	// to 9 row by row, row 1 is (4, 5, 6).
	return qvn_image<quoven_vector3>(qvn_basis_index_ok(p_row) ? QB(p_self).get_row(p_row) : Vector3());
}

void quoven_basis_set_row(quoven_basis *p_self, const quoven_int p_row, const quoven_vector3 *p_value) {
	if (qvn_basis_index_ok(p_row)) {
		QB(p_self).set_row(p_row, QV3(p_value));
	}
}

quoven_bool quoven_basis_operator_equal(const quoven_basis *p_self, const quoven_basis *p_b) {
	return QB(p_self) == QB(p_b);
}

quoven_basis quoven_basis_operator_add(const quoven_basis *p_self, const quoven_basis *p_b) {
	return qvn_image<quoven_basis>(QB(p_self) + QB(p_b));
}

quoven_basis quoven_basis_operator_subtract(const quoven_basis *p_self, const quoven_basis *p_b) {
	return qvn_image<quoven_basis>(QB(p_self) - QB(p_b));
}

quoven_basis quoven_basis_operator_multiply_vector(const quoven_basis *p_self, const quoven_basis *p_b) {
	// The second operand is another basis, not a vector: this is the matrix product, which applies
	// p_b first and then p_self. Use quoven_basis_xform to transform a vector.
	return qvn_image<quoven_basis>(QB(p_self) * QB(p_b));
}

quoven_basis quoven_basis_operator_multiply_scalar(const quoven_basis *p_self, const quoven_real p_b) {
	return qvn_image<quoven_basis>(QB(p_self) * p_b);
}

quoven_basis quoven_basis_slerp(const quoven_basis *p_self, const quoven_basis *p_b, const quoven_real p_t) {
	// Blends two rotations, with 0 giving p_self's and 1 giving p_b's; the weight goes through
	// unclamped.
	return qvn_image<quoven_basis>(QB(p_self).slerp(QB(p_b), p_t));
}

quoven_quat quoven_basis_get_quat(const quoven_basis *p_self) {
	return qvn_image<quoven_quat>(QB(p_self).get_quat());
}

void quoven_basis_set_quat(quoven_basis *p_self, const quoven_quat *p_quat) {
	// Replaces the whole basis, so a scale it held before is lost; quoven_basis_set_quat_scale
	// sets both together.
	QB(p_self).set_quat(QQ(p_quat));
}

void quoven_basis_set_axis_angle_scale(quoven_basis *p_self, const quoven_vector3 *p_axis, quoven_real p_phi, const quoven_vector3 *p_scale) {
	QB(p_self).set_axis_angle_scale(QV3(p_axis), p_phi, QV3(p_scale));
}

void quoven_basis_set_euler_scale(quoven_basis *p_self, const quoven_vector3 *p_euler, const quoven_vector3 *p_scale) {
	// The same Euler order as the constructor (Y, then X, then Z).
	Basis rotation;
	// Built in a local first, so the caller's basis is replaced only once the product below is
	// complete.
	rotation.set_euler_yxz(QV3(p_euler));
	// The scale stands on the right and so acts first, along the unrotated axes. It multiplies the
	// columns of the rotation: a scale of (2, 1, 1) doubles the first column only. Reversing the
	// product would scale the rows and skew a rotated basis when the scale is uneven.
	QB(p_self) = rotation * QV3(p_scale).to_diagonal_matrix();
}

void quoven_basis_set_quat_scale(quoven_basis *p_self, const quoven_quat *p_quat, const quoven_vector3 *p_scale) {
	QB(p_self).set_quat_scale(QQ(p_quat), QV3(p_scale));
}

void quoven_quat_new(quoven_quat *r_dest, const quoven_real p_x, const quoven_real p_y, const quoven_real p_z, const quoven_real p_w) {
	// The real part comes last: no rotation is (0, 0, 0, 1).
	memnew_placement(r_dest, Quat(p_x, p_y, p_z, p_w));
}

void quoven_quat_new_with_axis_angle(quoven_quat *r_dest, const quoven_vector3 *p_axis, const quoven_real p_angle) {
	// The axis is expected to be of unit length, with the angle in radians.
	memnew_placement(r_dest, Quat(QV3(p_axis), p_angle));
}

quoven_real quoven_quat_get_x(const quoven_quat *p_self) {
	return QQ(p_self).x;
}

void quoven_quat_set_x(quoven_quat *p_self, const quoven_real val) {
	// Sets one component and leaves the length as it falls out. After changing components one by
	// one, a caller that needs a rotation has to normalize, since slerp and xform expect unit
	// length.
	QQ(p_self).x = val;
}

quoven_real quoven_quat_get_y(const quoven_quat *p_self) {
	return QQ(p_self).y;
}

void quoven_quat_set_y(quoven_quat *p_self, const quoven_real val) {
	QQ(p_self).y = val;
}

quoven_real quoven_quat_get_z(const quoven_quat *p_self) {
	return QQ(p_self).z;
}

void quoven_quat_set_z(quoven_quat *p_self, const quoven_real val) {
	QQ(p_self).z = val;
}

quoven_real quoven_quat_get_w(const quoven_quat *p_self) {
	return QQ(p_self).w;
}

void quoven_quat_set_w(quoven_quat *p_self, const quoven_real val) {
	QQ(p_self).w = val;
}

quoven_string quoven_quat_as_string(const quoven_quat *p_self) {
	return qvn_image<quoven_string>(QQ(p_self).operator String());
}

quoven_real quoven_quat_length(const quoven_quat *p_self) {
	return QQ(p_self).length();
}

quoven_real quoven_quat_length_squared(const quoven_quat *p_self) {
	return QQ(p_self).length_squared();
}

quoven_quat quoven_quat_normalized(const quoven_quat *p_self) {
	return qvn_image<quoven_quat>(QQ(p_self).normalized());
}

quoven_bool quoven_quat_is_normalized(const quoven_quat *p_self) {
	return QQ(p_self).is_normalized();
}

quoven_quat quoven_quat_inverse(const quoven_quat *p_self) {
	// Gives the opposite rotation for a quaternion of unit length; normalize first when the length
	// may have drifted.
	return qvn_image<quoven_quat>(QQ(p_self).inverse());
}

quoven_quat quoven_quat_operator_neg(const quoven_quat *p_self) {
	// Negating all four components leaves the rotation itself unchanged, so this is not a way to
	// undo one; quoven_quat_inverse is.
	return qvn_image<quoven_quat>(-QQ(p_self));
}

quoven_real quoven_quat_dot(const quoven_quat *p_self, const quoven_quat *p_b) {
	return QQ(p_self).dot(QQ(p_b));
}

quoven_vector3 quoven_quat_xform(const quoven_quat *p_self, const quoven_vector3 *p_v) {
	return qvn_image<quoven_vector3>(QQ(p_self).xform(QV3(p_v)));
}

quoven_quat quoven_quat_slerp(const quoven_quat *p_self, const quoven_quat *p_b, const quoven_real p_t) {
	// Takes the shorter way round: since q and -q mean the same rotation, the engine may blend
	// towards the negated p_b.
	return qvn_image<quoven_quat>(QQ(p_self).slerp(QQ(p_b), p_t));
}

quoven_quat quoven_quat_slerpni(const quoven_quat *p_self, const quoven_quat *p_b, const quoven_real p_t) {
	// Unlike slerp, does not switch to the shorter way, so the signs of the two quaternions decide
	// which arc is followed.
	return qvn_image<quoven_quat>(QQ(p_self).slerpni(QQ(p_b), p_t));
}

quoven_quat quoven_quat_cubic_slerp(const quoven_quat *p_self, const quoven_quat *p_b, const quoven_quat *p_pre_a, const quoven_quat *p_post_b, const quoven_real p_t) {
	// The rotation sequence is p_pre_a, p_self, p_b, p_post_b, yet p_b is passed first, as in the
	// cubic vector entry.
	return qvn_image<quoven_quat>(QQ(p_self).cubic_slerp(QQ(p_b), QQ(p_pre_a), QQ(p_post_b), p_t));
}

quoven_quat quoven_quat_operator_multiply(const quoven_quat *p_self, const quoven_real p_b) {
	// The operand is a number that scales all four components; this does not combine two
	// rotations.
	return qvn_image<quoven_quat>(QQ(p_self) * p_b);
}

quoven_quat quoven_quat_operator_add(const quoven_quat *p_self, const quoven_quat *p_b) {
	return qvn_image<quoven_quat>(QQ(p_self) + QQ(p_b));
}

quoven_quat quoven_quat_operator_subtract(const quoven_quat *p_self, const quoven_quat *p_b) {
	return qvn_image<quoven_quat>(QQ(p_self) - QQ(p_b));
}

quoven_quat quoven_quat_operator_divide(const quoven_quat *p_self, const quoven_real p_b) {
	return qvn_image<quoven_quat>(QQ(p_self) / p_b);
}

quoven_bool quoven_quat_operator_equal(const quoven_quat *p_self, const quoven_quat *p_b) {
	return QQ(p_self) == QQ(p_b);
}

void quoven_quat_set_axis_angle(quoven_quat *p_self, const quoven_vector3 *p_axis, const quoven_real p_angle) {
	// Overwrites an existing quaternion, whereas quoven_quat_new_with_axis_angle constructs one in
	// fresh storage.
	QQ(p_self).set_axis_angle(QV3(p_axis), p_angle);
}

void quoven_quat_new_with_basis(quoven_quat *r_dest, const quoven_basis *p_basis) {
	// Goes through the same conversion as quoven_basis_get_quat, so both routes from a basis give
	// the same quaternion.
	memnew_placement(r_dest, Quat(QB(p_basis).get_quat()));
}

void quoven_quat_new_with_euler(quoven_quat *r_dest, const quoven_vector3 *p_euler) {
	// Uses the YXZ order of the basis entries, so the same angles describe the same rotation in
	// either form; changing the order here alone would make the two disagree.
	memnew_placement(r_dest, Quat)->set_euler_yxz(QV3(p_euler));
}

void quoven_transform_new_with_axis_origin(quoven_transform *r_dest, const quoven_vector3 *p_x_axis, const quoven_vector3 *p_y_axis, const quoven_vector3 *p_z_axis, const quoven_vector3 *p_origin) {
	// Constructed with defaults first, because the next two statements assign into its members and
	// between them replace both.
	Transform *t = memnew_placement(r_dest, Transform);
	t->basis.set(QV3(p_x_axis), QV3(p_y_axis), QV3(p_z_axis));
	t->origin = QV3(p_origin);
}

void quoven_transform_new(quoven_transform *r_dest, const quoven_basis *p_basis, const quoven_vector3 *p_origin) {
	memnew_placement(r_dest, Transform(QB(p_basis), QV3(p_origin)));
}

quoven_basis quoven_transform_get_basis(const quoven_transform *p_self) {
	return qvn_image<quoven_basis>(QT(p_self).basis);
}

void quoven_transform_set_basis(quoven_transform *p_self, const quoven_basis *p_v) {
	// Replaces rotation and scale while the origin stays, so the transform keeps its place.
	QT(p_self).basis = QB(p_v);
}

quoven_vector3 quoven_transform_get_origin(const quoven_transform *p_self) {
	return qvn_image<quoven_vector3>(QT(p_self).origin);
}

void quoven_transform_set_origin(quoven_transform *p_self, const quoven_vector3 *p_v) {
	QT(p_self).origin = QV3(p_v);
}

quoven_string quoven_transform_as_string(const quoven_transform *p_self) {
	return qvn_image<quoven_string>(QT(p_self).operator String());
}

quoven_transform quoven_transform_inverse(const quoven_transform *p_self) {
	// Assumes a basis without scaling: it transposes the basis instead of inverting it, which is
	// right for rotations only.
	return qvn_image<quoven_transform>(QT(p_self).inverse());
}

quoven_transform quoven_transform_affine_inverse(const quoven_transform *p_self) {
	// Inverts the basis fully, so scaling and skew are undone too, provided the determinant is not
	// zero.
	return qvn_image<quoven_transform>(QT(p_self).affine_inverse());
}

quoven_transform quoven_transform_orthonormalized(const quoven_transform *p_self) {
	return qvn_image<quoven_transform>(QT(p_self).orthonormalized());
}

quoven_transform quoven_transform_rotated(const quoven_transform *p_self, const quoven_vector3 *p_axis, const quoven_real p_phi) {
	return qvn_image<quoven_transform>(QT(p_self).rotated(QV3(p_axis), p_phi));
}

quoven_transform quoven_transform_scaled(const quoven_transform *p_self, const quoven_vector3 *p_scale) {
	return qvn_image<quoven_transform>(QT(p_self).scaled(QV3(p_scale)));
}

quoven_transform quoven_transform_translated(const quoven_transform *p_self, const quoven_vector3 *p_ofs) {
	return qvn_image<quoven_transform>(QT(p_self).translated(QV3(p_ofs)));
}

quoven_transform quoven_transform_looking_at(const quoven_transform *p_self, const quoven_vector3 *p_target, const quoven_vector3 *p_up) {
	// The origin is kept and the orientation rebuilt to face p_target. p_up must not lie along the
	// line of sight, or no sideways direction can be derived from the two.
	return qvn_image<quoven_transform>(QT(p_self).looking_at(QV3(p_target), QV3(p_up)));
}

quoven_plane quoven_transform_xform_plane(const quoven_transform *p_self, const quoven_plane *p_v) {
	return qvn_image<quoven_plane>(QT(p_self).xform(QP(p_v)));
}

quoven_plane quoven_transform_xform_inv_plane(const quoven_transform *p_self, const quoven_plane *p_v) {
	return qvn_image<quoven_plane>(QT(p_self).xform_inv(QP(p_v)));
}

void quoven_transform_new_identity(quoven_transform *r_dest) {
	memnew_placement(r_dest, Transform);
}

quoven_bool quoven_transform_operator_equal(const quoven_transform *p_self, const quoven_transform *p_b) {
	return QT(p_self) == QT(p_b);
}

quoven_transform quoven_transform_operator_multiply(const quoven_transform *p_self, const quoven_transform *p_b) {
	// Applies p_b first, then p_self: if p_self moves by (10, 0, 0) and p_b doubles, (1, 0, 0)
	// becomes (12, 0, 0), while the reverse order gives (22, 0, 0).
	return qvn_image<quoven_transform>(QT(p_self) * QT(p_b));
}

quoven_vector3 quoven_transform_xform_vector3(const quoven_transform *p_self, const quoven_vector3 *p_v) {
	return qvn_image<quoven_vector3>(QT(p_self).xform(QV3(p_v)));
}

quoven_vector3 quoven_transform_xform_inv_vector3(const quoven_transform *p_self, const quoven_vector3 *p_v) {
	// Subtracts the origin and then applies the transposed basis, so it reverses
	// quoven_transform_xform_vector3 only when the basis is orthonormal.
	return qvn_image<quoven_vector3>(QT(p_self).xform_inv(QV3(p_v)));
}

quoven_aabb quoven_transform_xform_aabb(const quoven_transform *p_self, const quoven_aabb *p_v) {
	// A box stays aligned to the axes, so the result is one that encloses the transformed corners.
	// Transforming forth and back can therefore leave a larger box than the first.
	return qvn_image<quoven_aabb>(QT(p_self).xform(QA(p_v)));
}

quoven_aabb quoven_transform_xform_inv_aabb(const quoven_transform *p_self, const quoven_aabb *p_v) {
	return qvn_image<quoven_aabb>(QT(p_self).xform_inv(QA(p_v)));
}

void quoven_transform_new_with_quat(quoven_transform *r_dest, const quoven_quat *p_quat) {
	// Only a rotation is supplied; the origin is left to the constructor's default, which is zero.
	memnew_placement(r_dest, Transform(Basis(QQ(p_quat))));
}

void quoven_plane_new_with_reals(quoven_plane *r_dest, const quoven_real p_a, const quoven_real p_b, const quoven_real p_c, const quoven_real p_d) {
	// The four numbers are stored as they come: nothing is normalized here, and
	// quoven_plane_normalized makes a unit-length copy.
	memnew_placement(r_dest, Plane(p_a, p_b, p_c, p_d));
}

void quoven_plane_new_with_vectors(quoven_plane *r_dest, const quoven_vector3 *p_v1, const quoven_vector3 *p_v2, const quoven_vector3 *p_v3) {
	// The order of the points picks the side. (0, 0, 2), (1, 0, 2), (0, 1, 2) give the differences
	// (0, -1, 0) and (-1, 0, 0) and so the normal (0, 0, -1); swapping the last two points flips
	// it. Points on one line give a zero cross product and thus no direction.
	const Vector3 normal = (QV3(p_v1) - QV3(p_v3)).cross(QV3(p_v1) - QV3(p_v2)).normalized();
	// The dot product with a point of the plane fixes its place along the normal. For the points
	// above it is -2, which with normal (0, 0, -1) again means z = 2. It must use the normalized
	// vector, or it would be off by the length of the cross product.
	memnew_placement(r_dest, Plane(normal, normal.dot(QV3(p_v1))));
}

void quoven_plane_new_with_normal(quoven_plane *r_dest, const quoven_vector3 *p_normal, const quoven_real p_d) {
	memnew_placement(r_dest, Plane(QV3(p_normal), p_d));
}

quoven_string quoven_plane_as_string(const quoven_plane *p_self) {
	return qvn_image<quoven_string>(QP(p_self).operator String());
}

quoven_plane quoven_plane_normalized(const quoven_plane *p_self) {
	return qvn_image<quoven_plane>(QP(p_self).normalized());
}

quoven_vector3 quoven_plane_center(const quoven_plane *p_self) {
	return qvn_image<quoven_vector3>(QP(p_self).center());
}

quoven_vector3 quoven_plane_get_any_point(const quoven_plane *p_self) {
	return qvn_image<quoven_vector3>(QP(p_self).get_any_point());
}

quoven_plane quoven_plane_operator_neg(const quoven_plane *p_self) {
	return qvn_image<quoven_plane>(-QP(p_self));
}

quoven_vector3 quoven_plane_get_normal(const quoven_plane *p_self) {
	return qvn_image<quoven_vector3>(QP(p_self).normal);
}

quoven_real quoven_plane_get_d(const quoven_plane *p_self) {
	return QP(p_self).d;
}

quoven_bool quoven_plane_is_point_over(const quoven_plane *p_self, const quoven_vector3 *p_point) {
	return QP(p_self).is_point_over(QV3(p_point));
}

quoven_real quoven_plane_distance_to(const quoven_plane *p_self, const quoven_vector3 *p_point) {
	// The distance has a sign, positive on the side the normal points to: for the plane z = 2 with
	// normal (0, 0, 1), (1, 1, 5) gives 3 and (1, 1, 0) gives -2.
	return QP(p_self).distance_to(QV3(p_point));
}

quoven_bool quoven_plane_has_point(const quoven_plane *p_self, const quoven_vector3 *p_point, const quoven_real p_epsilon) {
	// The tolerance comes from the caller and allows points slightly off the plane on either side.
	return QP(p_self).has_point(QV3(p_point), p_epsilon);
}

quoven_vector3 quoven_plane_project(const quoven_plane *p_self, const quoven_vector3 *p_point) {
	return qvn_image<quoven_vector3>(QP(p_self).project(QV3(p_point)));
}

quoven_bool quoven_plane_intersect_3(const quoven_plane *p_self, quoven_vector3 *r_dest, const quoven_plane *p_b, const quoven_plane *p_c) {
	// The engine writes the common point straight into the caller's struct through the pointer.
	// Read r_dest only after a true result, since planes that are parallel, for instance, share no
	// single point.
	return QP(p_self).intersect_3(QP(p_b), QP(p_c), &QV3(r_dest));
}

quoven_bool quoven_plane_intersects_ray(const quoven_plane *p_self, quoven_vector3 *r_dest, const quoven_vector3 *p_from, const quoven_vector3 *p_dir) {
	// The ray runs forward only: from (0, 0, 0) towards (0, 0, 1) it meets the plane z = 2 at (0,
	// 0, 2), while towards (0, 0, -1) the answer is false.
	return QP(p_self).intersects_ray(QV3(p_from), QV3(p_dir), &QV3(r_dest));
}

quoven_bool quoven_plane_intersects_segment(const quoven_plane *p_self, quoven_vector3 *r_dest, const quoven_vector3 *p_begin, const quoven_vector3 *p_end) {
	// Both ends bound the search: (0, 0, 0) to (0, 0, 1) stops short of the plane z = 2, though a
	// ray in that direction would hit it.
	return QP(p_self).intersects_segment(QV3(p_begin), QV3(p_end), &QV3(r_dest));
}

quoven_bool quoven_plane_operator_equal(const quoven_plane *p_self, const quoven_plane *p_b) {
	return QP(p_self) == QP(p_b);
}

void quoven_plane_set_normal(quoven_plane *p_self, const quoven_vector3 *p_normal) {
	// Assigns the normal alone, without normalizing it or adjusting the plane's other number, so
	// changing the direction generally also calls for quoven_plane_set_d.
	QP(p_self).normal = QV3(p_normal);
}

void quoven_plane_set_d(quoven_plane *p_self, const quoven_real p_d) {
	QP(p_self).d = p_d;
}

void quoven_aabb_new(quoven_aabb *r_dest, const quoven_vector3 *p_pos, const quoven_vector3 *p_size) {
	// Takes a corner and a size, not two corners: a box from (1, 1, 1) to (4, 5, 6) has size (3,
	// 4, 5).
	memnew_placement(r_dest, AABB(QV3(p_pos), QV3(p_size)));
}

quoven_vector3 quoven_aabb_get_position(const quoven_aabb *p_self) {
	return qvn_image<quoven_vector3>(QA(p_self).position);
}

void quoven_aabb_set_position(quoven_aabb *p_self, const quoven_vector3 *p_v) {
	// Moves the whole box, because the size is stored separately and stays the same.
	QA(p_self).position = QV3(p_v);
}

quoven_vector3 quoven_aabb_get_size(const quoven_aabb *p_self) {
	return qvn_image<quoven_vector3>(QA(p_self).size);
}

void quoven_aabb_set_size(quoven_aabb *p_self, const quoven_vector3 *p_v) {
	QA(p_self).size = QV3(p_v);
}

quoven_string quoven_aabb_as_string(const quoven_aabb *p_self) {
	return qvn_image<quoven_string>(QA(p_self).operator String());
}

quoven_real quoven_aabb_get_area(const quoven_aabb *p_self) {
	return QA(p_self).get_area();
}

quoven_bool quoven_aabb_has_no_area(const quoven_aabb *p_self) {
	return QA(p_self).has_no_area();
}

quoven_bool quoven_aabb_has_no_surface(const quoven_aabb *p_self) {
	return QA(p_self).has_no_surface();
}

quoven_vector3 quoven_aabb_get_longest_axis(const quoven_aabb *p_self) {
	// The three longest-axis entries describe one choice in different forms: for a box of size (2,
	// 5, 3) they give (0, 1, 0), index 1 and length 5.
	return qvn_image<quoven_vector3>(QA(p_self).get_longest_axis());
}

quoven_int quoven_aabb_get_longest_axis_index(const quoven_aabb *p_self) {
	return QA(p_self).get_longest_axis_index();
}

quoven_real quoven_aabb_get_longest_axis_size(const quoven_aabb *p_self) {
	return QA(p_self).get_longest_axis_size();
}

quoven_vector3 quoven_aabb_get_shortest_axis(const quoven_aabb *p_self) {
	// The counterpart for the smallest side: a box of size (2, 5, 3) gives (1, 0, 0), index 0 and
	// length 2.
	return qvn_image<quoven_vector3>(QA(p_self).get_shortest_axis());
}

quoven_int quoven_aabb_get_shortest_axis_index(const quoven_aabb *p_self) {
	return QA(p_self).get_shortest_axis_index();
}

quoven_real quoven_aabb_get_shortest_axis_size(const quoven_aabb *p_self) {
	return QA(p_self).get_shortest_axis_size();
}

quoven_bool quoven_aabb_intersects(const quoven_aabb *p_self, const quoven_aabb *p_with) {
	return QA(p_self).intersects(QA(p_with));
}

quoven_bool quoven_aabb_encloses(const quoven_aabb *p_self, const quoven_aabb *p_with) {
	// Asks whether p_with lies within p_self, so the operands cannot be swapped as they can for
	// quoven_aabb_intersects.
	return QA(p_self).encloses(QA(p_with));
}

quoven_aabb quoven_aabb_merge(const quoven_aabb *p_self, const quoven_aabb *p_with) {
	// The smallest box round both, which may cover space that belongs to neither.
	return qvn_image<quoven_aabb>(QA(p_self).merge(QA(p_with)));
}

quoven_aabb quoven_aabb_intersection(const quoven_aabb *p_self, const quoven_aabb *p_with) {
	return qvn_image<quoven_aabb>(QA(p_self).intersection(QA(p_with)));
}

quoven_bool quoven_aabb_intersects_plane(const quoven_aabb *p_self, const quoven_plane *p_plane) {
	return QA(p_self).intersects_plane(QP(p_plane));
}

quoven_bool quoven_aabb_intersects_segment(const quoven_aabb *p_self, const quoven_vector3 *p_from, const quoven_vector3 *p_to) {
	// Answers yes or no only; the engine is given no place to store a hit point.
	return QA(p_self).intersects_segment(QV3(p_from), QV3(p_to));
}

quoven_bool quoven_aabb_has_point(const quoven_aabb *p_self, const quoven_vector3 *p_point) {
	return QA(p_self).has_point(QV3(p_point));
}

// The corner facing away from the direction: libraries written for this
// interface rely on that order, unlike the engine's own support query. The
// script method gives the same corner.
quoven_vector3 quoven_aabb_get_support(const quoven_aabb *p_self, const quoven_vector3 *p_dir) {
	return qvn_image<quoven_vector3>(QA(p_self).get_corner_facing_away(QV3(p_dir)));
}

quoven_aabb quoven_aabb_expand(const quoven_aabb *p_self, const quoven_vector3 *p_to_point) {
	// Stretches a copy of the box until it reaches the point; a point already inside gives an
	// equal box.
	return qvn_image<quoven_aabb>(QA(p_self).expand(QV3(p_to_point)));
}

quoven_aabb quoven_aabb_grow(const quoven_aabb *p_self, const quoven_real p_by) {
	// Moves all six faces outwards, so size (2, 2, 2) grown by 1 becomes (4, 4, 4) round the same
	// center.
	return qvn_image<quoven_aabb>(QA(p_self).grow(p_by));
}

quoven_vector3 quoven_aabb_get_endpoint(const quoven_aabb *p_self, const quoven_int p_idx) {
	return qvn_image<quoven_vector3>(QA(p_self).get_endpoint(p_idx));
}

quoven_bool quoven_aabb_operator_equal(const quoven_aabb *p_self, const quoven_aabb *p_b) {
	return QA(p_self) == QA(p_b);
}
}

#undef QV3
#undef QB
#undef QQ
#undef QT
#undef QP
#undef QA
