/*
 * Holds the Vector3 operations kept out of line: checked component access, snapping,
 * interpolation, hashing and text. The copying variants apply the in-place method to a copy, so
 * the arithmetic lives in one place.
 */
#include "core/math/vector3.h"

#include "core/math/vector_interpolation.h"

#include "core/base/error_macros.h"
#include "core/string/ustring.h"

Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_phi) const {
	Vector3 r = *this;
	r.rotate(p_axis, p_phi);
	return r;
}

void Vector3::set_axis(int p_axis, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	coord[p_axis] = p_value;
}

real_t Vector3::get_axis(int p_axis) const {
	// A bad index returns 0, which a caller cannot tell from a real zero component.
	ERR_FAIL_INDEX_V(p_axis, 3, 0);
	return operator[](p_axis);
}

void Vector3::snap(Vector3 p_val) {
	x = Math::stepify(x, p_val.x);
	y = Math::stepify(y, p_val.y);
	z = Math::stepify(z, p_val.z);
}

Vector3 Vector3::snapped(Vector3 p_val) const {
	Vector3 v = *this;
	v.snap(p_val);
	return v;
}

Vector3 Vector3::slerp(const Vector3 &p_b, real_t p_t) const {
	real_t theta = angle_to(p_b);
	// The cross product is perpendicular to both vectors and must be normalised because rotate()
	// does not do it. For parallel vectors it is zero, leaving no defined axis.
	return rotated(cross(p_b).normalized(), theta * p_t);
}

Vector3 Vector3::cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	return catmull_rom(p_pre_a, *this, p_b, p_post_b, p_t);
}

Vector3 Vector3::move_toward(const Vector3 &p_to, const real_t p_delta) const {
	return move_toward_point(*this, p_to, p_delta);
}

bool Vector3::is_equal_approx(const Vector3 &p_v) const {
	return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y) && Math::is_equal_approx(z, p_v.z);
}

uint32_t hash_key(const Vector3 &p_vector) {
	// Hashing the text means that vectors printing alike share a hash, even if their components
	// differ slightly.
	return String(p_vector).hash();
}

Vector3::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z);
}
