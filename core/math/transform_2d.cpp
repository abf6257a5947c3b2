/*
 * Implements the 2D affine transform as three column vectors: elements[0] and elements[1] are the
 * images of the x and y axes, elements[2] is the origin. Rotation and scale are not stored but
 * derived from the two axes, so setters that change one first read or rebuild the other. Copying
 * variants duplicate the transform and call the in-place method.
 */
#include "core/math/transform_2d.h"

void Transform2D::invert() {
	// For perpendicular unit axes the transpose is the inverse. It has to be in place before the
	// next line, which maps the negated origin through the inverted basis.
	SWAP(elements[0][1], elements[1][0]);
	elements[2] = basis_xform(-elements[2]);
}

Transform2D Transform2D::inverse() const {
	Transform2D inv = *this;
	inv.invert();
	return inv;
}

void Transform2D::affine_invert() {
	real_t det = basis_determinant();
	real_t idet = 1.0f / det;

	// Swapping the diagonal and negating the other two entries, all divided by the determinant,
	// inverts a 2x2 matrix. Axes (2, 0) and (0, 4) with origin (6, 8) have determinant 8 and
	// become (0.5, 0) and (0, 0.25), with origin (-3, -2).
	SWAP(elements[0][0], elements[1][1]);
	elements[0] *= Vector2(idet, -idet);
	elements[1] *= Vector2(-idet, idet);

	elements[2] = basis_xform(-elements[2]);
}

Transform2D Transform2D::affine_inverse() const {
	Transform2D inv = *this;
	inv.affine_invert();
	return inv;
}

void Transform2D::rotate(real_t p_phi) {
	*this = Transform2D(p_phi, Vector2()) * (*this);
}

real_t Transform2D::get_rotation() const {
	return Math::atan2(elements[0].y, elements[0].x);
}

void Transform2D::_set_rotation_axes(real_t p_rot) {
	real_t cr = Math::cos(p_rot);
	real_t sr = Math::sin(p_rot);
	elements[0][0] = cr;
	elements[0][1] = sr;
	elements[1][0] = -sr;
	elements[1][1] = cr;
}

void Transform2D::set_rotation(real_t p_rot) {
	// The scale must be read before the axes are overwritten. Only lengths and the mirror sign are
	// carried over, so any skew is lost; the origin stays.
	Size2 scale = get_scale();
	_set_rotation_axes(p_rot);
	elements[0].normalize();
	elements[1].normalize();
	elements[0] *= scale.x;
	elements[1] *= scale.y;
}

Transform2D::Transform2D(real_t p_rot, const Vector2 &p_pos) {
	_set_rotation_axes(p_rot);
	elements[2] = p_pos;
}

Size2 Transform2D::get_scale() const {
	// A mirrored basis is reported as a negative y scale, whichever axis was flipped. Axes (-1, 0)
	// and (0, 1) read as scale (1, -1) with a rotation of pi, which together rebuild the same
	// axes.
	real_t det_sign = basis_determinant() < 0 ? -1.0f : 1.0f;
	return Size2(elements[0].length(), det_sign * elements[1].length());
}

void Transform2D::set_rotation_and_scale(real_t p_rot, const Size2 &p_scale) {
	elements[0][0] = Math::cos(p_rot) * p_scale.x;
	elements[1][1] = Math::cos(p_rot) * p_scale.y;
	elements[1][0] = -Math::sin(p_rot) * p_scale.y;
	elements[0][1] = Math::sin(p_rot) * p_scale.x;
}

void Transform2D::scale(const Size2 &p_scale) {
	scale_basis(p_scale);
	elements[2] *= p_scale;
}

void Transform2D::scale_basis(const Size2 &p_scale) {
	// Scaling acts in the parent frame: p_scale.x multiplies the x component of both axes, not the
	// length of the x axis.
	elements[0][0] *= p_scale.x;
	elements[0][1] *= p_scale.y;
	elements[1][0] *= p_scale.x;
	elements[1][1] *= p_scale.y;
}

void Transform2D::translate(real_t p_tx, real_t p_ty) {
	translate(Vector2(p_tx, p_ty));
}

void Transform2D::translate(const Vector2 &p_translation) {
	elements[2] += basis_xform(p_translation);
}

real_t Transform2D::basis_determinant() const {
	return elements[0].x * elements[1].y - elements[0].y * elements[1].x;
}

void Transform2D::orthonormalize() {
	Vector2 x = elements[0];
	Vector2 y = elements[1];

	x.normalize();
	// The x axis keeps its direction and y gives up its part along x. Axes (2, 0) and (3, 4)
	// become (1, 0) and (0, 1).
	y = (y - x * (x.dot(y)));
	y.normalize();

	elements[0] = x;
	elements[1] = y;
}

Transform2D Transform2D::orthonormalized() const {
	Transform2D on = *this;
	on.orthonormalize();
	return on;
}

bool Transform2D::is_equal_approx(const Transform2D &p_transform) const {
	return elements[0].is_equal_approx(p_transform.elements[0]) && elements[1].is_equal_approx(p_transform.elements[1]) && elements[2].is_equal_approx(p_transform.elements[2]);
}

bool Transform2D::operator==(const Transform2D &p_transform) const {
	for (int i = 0; i < 3; i++) {
		if (elements[i] != p_transform.elements[i]) {
			return false;
		}
	}
	return true;
}

bool Transform2D::operator!=(const Transform2D &p_transform) const {
	return !(*this == p_transform);
}

void Transform2D::operator*=(const Transform2D &p_transform) {
	// xform() needs the old basis and origin, so this precedes the basis update. The four products
	// then wait in locals because each one reads entries that the writes below replace.
	elements[2] = xform(p_transform.elements[2]);

	real_t x0, x1, y0, y1;
	x0 = tdotx(p_transform.elements[0]);
	x1 = tdoty(p_transform.elements[0]);
	y0 = tdotx(p_transform.elements[1]);
	y1 = tdoty(p_transform.elements[1]);

	elements[0][0] = x0;
	elements[0][1] = x1;
	elements[1][0] = y0;
	elements[1][1] = y1;
}

Transform2D Transform2D::operator*(const Transform2D &p_transform) const {
	Transform2D t = *this;
	t *= p_transform;
	return t;
}

Transform2D Transform2D::scaled(const Size2 &p_scale) const {
	Transform2D copy = *this;
	copy.scale(p_scale);
	return copy;
}

Transform2D Transform2D::basis_scaled(const Size2 &p_scale) const {
	Transform2D copy = *this;
	copy.scale_basis(p_scale);
	return copy;
}

Transform2D Transform2D::untranslated() const {
	Transform2D copy = *this;
	copy.elements[2] = Vector2();
	return copy;
}

Transform2D Transform2D::translated(const Vector2 &p_offset) const {
	Transform2D copy = *this;
	copy.translate(p_offset);
	return copy;
}

Transform2D Transform2D::rotated(real_t p_phi) const {
	Transform2D copy = *this;
	copy.rotate(p_phi);
	return copy;
}

Transform2D Transform2D::interpolate_with(const Transform2D &p_transform, real_t p_c) const {
	Vector2 p1 = get_origin();
	Vector2 p2 = p_transform.get_origin();

	real_t r1 = get_rotation();
	real_t r2 = p_transform.get_rotation();

	Size2 s1 = get_scale();
	Size2 s2 = p_transform.get_scale();

	// Blend the two directions the short way round.
	Vector2 v1(Math::cos(r1), Math::sin(r1));
	Vector2 v2(Math::cos(r2), Math::sin(r2));

	real_t dot = v1.dot(v2);
	// Rounding can push the product just below -1, where acos gives NaN. Values above 1 need no
	// clamp, as they take the linear branch.
	dot = (dot < -1.0f) ? -1.0f : dot;

	Vector2 v;
	if (dot > 0.9995) {
		v = Vector2::linear_interpolate(v1, v2, p_c).normalized(); // nearly parallel: a linear blend is exact enough
	} else {
		real_t angle = p_c * Math::acos(dot);
		// v3 is the unit vector perpendicular to v1 on the side of v2. From 0 to 90 degrees at p_c
		// 0.5, dot is about 0, angle is 45 degrees and v is about (0.707, 0.707).
		Vector2 v3 = (v2 - v1 * dot).normalized();
		v = v1 * Math::cos(angle) + v3 * Math::sin(angle);
	}

	// Each axis keeps its own length: the x axis is scaled by s.x and the y
	// axis by s.y, so a weight of 0 gives this transform back.
	Transform2D res(Math::atan2(v.y, v.x), Vector2::linear_interpolate(p1, p2, p_c));
	// Between a plain and a mirrored transform the y scale changes sign, so it passes through
	// zero: 1 and -1 give 0 at p_c 0.5.
	Size2 s = Vector2::linear_interpolate(s1, s2, p_c);
	res.elements[0] *= s.x;
	res.elements[1] *= s.y;
	return res;
}
