/*
 * Builds, combines, inverts and blends 3D transforms by working on the basis and the origin
 * separately. Copying variants such as scaled() and translated() duplicate the transform and run
 * the in-place method on the copy, while rotate() assigns the result of rotated(). Where the new
 * origin depends on the basis, the order of the two updates decides the result.
 */
#include "core/math/transform.h"
#include "core/string/ustring.h"

void Transform::affine_invert() {
	basis.invert();
	// Solving p = B * q + o for q gives inverse(B) * p - inverse(B) * o, so the origin must go
	// through the basis that has already been inverted.
	origin = basis.xform(-origin);
}

Transform Transform::affine_inverse() const {
	Transform ret = *this;
	ret.affine_invert();
	return ret;
}

void Transform::invert() {
	basis.transpose();
	origin = basis.xform(-origin);
}

Transform Transform::inverse() const {
	// Assumes an orthonormal basis; affine_inverse() handles the rest.
	Transform ret = *this;
	ret.invert();
	return ret;
}

void Transform::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Transform Transform::rotated(const Vector3 &p_axis, real_t p_phi) const {
	// The rotation stands on the left with a zero origin, so this transform's origin swings around
	// the parent's origin too; rotate_basis() leaves it in place.
	return Transform(Basis(p_axis, p_phi), Vector3()) * (*this);
}

void Transform::rotate_basis(const Vector3 &p_axis, real_t p_phi) {
	basis.rotate(p_axis, p_phi);
}

Transform Transform::looking_at(const Vector3 &p_target, const Vector3 &p_up) const {
	Transform t = *this;
	t.set_look_at(origin, p_target, p_up);
	return t;
}

void Transform::set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up) {
	// A degenerate view (eye on the target, up along the view) gives zero
	// axes rather than an error.
	Vector3 v_x, v_y, v_z;

	// The z axis points from the target back to the eye. With the eye at (0, 0, 5), the target at
	// zero and up (0, 1, 0), z is (0, 0, 1), x is (1, 0, 0) and y is (0, 1, 0).
	v_z = p_eye - p_target;
	v_z.normalize();

	v_y = p_up;

	v_x = v_y.cross(v_z);
	// p_up need not be perpendicular to the view: it only fixes x, and y is then rebuilt at right
	// angles to both.
	v_y = v_z.cross(v_x);

	v_x.normalize();
	v_y.normalize();

	basis.set(v_x, v_y, v_z);
	origin = p_eye;
}

Transform Transform::interpolate_with(const Transform &p_transform, real_t p_c) const {
	Vector3 src_scale = basis.get_scale();
	Quat src_rot = basis.get_rotation_quat();
	Vector3 src_loc = origin;

	Vector3 dst_scale = p_transform.basis.get_scale();
	Quat dst_rot = p_transform.basis.get_rotation_quat();
	Vector3 dst_loc = p_transform.origin;

	Transform interp;
	// Rotation and scale are blended apart so that turning does not shrink the axes, as averaging
	// matrix entries would. p_c is not clamped here.
	interp.basis.set_quat_scale(src_rot.slerp(dst_rot, p_c).normalized(), src_scale.linear_interpolate(dst_scale, p_c));
	interp.origin = src_loc.linear_interpolate(dst_loc, p_c);
	return interp;
}

void Transform::scale(const Vector3 &p_scale) {
	basis.scale(p_scale);
	origin *= p_scale;
}

Transform Transform::scaled(const Vector3 &p_scale) const {
	Transform t = *this;
	t.scale(p_scale);
	return t;
}

void Transform::scale_basis(const Vector3 &p_scale) {
	basis.scale(p_scale);
}

void Transform::translate(real_t p_tx, real_t p_ty, real_t p_tz) {
	translate(Vector3(p_tx, p_ty, p_tz));
}

void Transform::translate(const Vector3 &p_translation) {
	for (int i = 0; i < 3; i++) {
		// Row i of the basis gives the parent-frame offset on axis i. With an x scale of 2,
		// translating by (3, 0, 0) moves the origin by 6.
		origin[i] += basis[i].dot(p_translation);
	}
}

Transform Transform::translated(const Vector3 &p_translation) const {
	Transform t = *this;
	t.translate(p_translation);
	return t;
}

void Transform::orthonormalize() {
	basis.orthonormalize();
}

Transform Transform::orthonormalized() const {
	Transform _copy = *this;
	_copy.orthonormalize();
	return _copy;
}

bool Transform::is_equal_approx(const Transform &p_transform) const {
	return basis[0].is_equal_approx(p_transform.basis[0]) && basis[1].is_equal_approx(p_transform.basis[1]) && basis[2].is_equal_approx(p_transform.basis[2]) && origin.is_equal_approx(p_transform.origin);
}

bool Transform::operator==(const Transform &p_transform) const {
	return (basis == p_transform.basis && origin == p_transform.origin);
}

bool Transform::operator!=(const Transform &p_transform) const {
	return (basis != p_transform.basis || origin != p_transform.origin);
}

void Transform::operator*=(const Transform &p_transform) {
	// The origin comes first because xform() must still see the old basis.
	origin = xform(p_transform.origin);
	basis *= p_transform.basis;
}

Transform Transform::operator*(const Transform &p_transform) const {
	Transform t = *this;
	t *= p_transform;
	return t;
}

Transform::Transform(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t ox, real_t oy, real_t oz) {
	basis = Basis(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	origin = Vector3(ox, oy, oz);
}

Transform::Transform(const Basis &p_basis, const Vector3 &p_origin) :
		basis(p_basis),
		origin(p_origin) {
}

Transform::operator String() const {
	return String(basis) + " - " + String(origin);
}
