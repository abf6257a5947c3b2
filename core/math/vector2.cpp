/*
 * Holds the Vector2 operations that are not inlined in the header: angles, projection, snapping,
 * surface response and text. They return new values and leave the vector itself unchanged. Spline
 * and stepping work goes to helpers that Vector3 calls too.
 */
#include "core/math/vector2.h"

#include "core/math/vector_interpolation.h"
#include "core/string/ustring.h"

real_t Vector2::angle() const {
	return Math::atan2(y, x);
}

bool Vector2::is_normalized() const {
	real_t l = length_squared();
	return l == 1 || Math::abs(l - 1) < UNIT_EPSILON;
}

// Cross and dot both carry the product of the two lengths, which cancels in atan2, so neither
// vector needs normalising; (1, 0) to (0, 1) gives +pi/2.
real_t Vector2::angle_to(const Vector2 &p_vector2) const {
	return Math::atan2(cross(p_vector2), dot(p_vector2));
}

real_t Vector2::angle_to_point(const Vector2 &p_vector2) const {
	return Math::atan2(y - p_vector2.y, x - p_vector2.x);
}

Vector2 Vector2::posmod(const real_t p_mod) const {
	return Vector2(Math::fposmod(x, p_mod), Math::fposmod(y, p_mod));
}

Vector2 Vector2::posmodv(const Vector2 &p_modv) const {
	return Vector2(Math::fposmod(x, p_modv.x), Math::fposmod(y, p_modv.y));
}

// p_b need not be unit length, but a zero p_b divides 0 by 0 and yields NaN.
Vector2 Vector2::project(const Vector2 &p_b) const {
	return p_b * (dot(p_b) / p_b.length_squared());
}

Vector2 Vector2::rotated(real_t p_by) const {
	Vector2 v;
	v.x = Math::cos(angle() + p_by);
	v.y = Math::sin(angle() + p_by);
	// The scale is this vector's length, not v's, which is about 1 here; a zero vector therefore
	// stays zero.
	v *= length();
	return v;
}

Vector2 Vector2::snapped(const Vector2 &p_by) const {
	return Vector2((real_t)Math::stepify(x, p_by.x), (real_t)Math::stepify(y, p_by.y));
}

Vector2 Vector2::clamped(real_t p_len) const {
	real_t l = length();
	Vector2 v = *this;
	// The l > 0 test keeps a zero vector from being divided by its length. With p_len 2, (3, 4)
	// becomes (1.2, 1.6).
	if (l > 0 && p_len < l) {
		v /= l;
		v *= p_len;
	}
	return v;
}

Vector2 Vector2::cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const {
	return catmull_rom(p_pre_a, *this, p_b, p_post_b, p_t);
}

Vector2 Vector2::move_toward(const Vector2 &p_to, const real_t p_delta) const {
	return move_toward_point(*this, p_to, p_delta);
}

Vector2 Vector2::slide(const Vector2 &p_normal) const {
	return *this - p_normal * this->dot(p_normal);
}

Vector2 Vector2::bounce(const Vector2 &p_normal) const {
	// Written out rather than as -reflect: a component that comes to zero
	// is +0, not -0 (which would flip angle() and the sign of 1 / x).
	return *this - p_normal * 2.0f * dot(p_normal);
}

// Keeps the part along the normal and flips the rest: (3, -4) with normal (0, 1) gives (-3, -4),
// where bounce gives (3, 4).
Vector2 Vector2::reflect(const Vector2 &p_normal) const {
	return p_normal * 2.0f * this->dot(p_normal) - *this;
}

bool Vector2::is_equal_approx(const Vector2 &p_v) const {
	return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y);
}

Vector2::operator String() const {
	return String::num(x) + ", " + String::num(y);
}
