/*
 * Builds rotations from Euler angles or an axis, and composes, normalises, compares and
 * interpolates them. The value-returning product and normalized() copy the quaternion and run the
 * in-place version on the copy, so each formula exists once. Cubic interpolation is layered on the
 * two spherical ones, which expect unit inputs and do not renormalise their results.
 */
#include "core/math/quat.h"

#include "core/math/basis.h"
#include "core/string/ustring.h"

// Expanded product of three single-axis quaternions, so under xform the Z turn acts first and Y
// last. Euler (0, pi/2, 0) gives about (0, 0.707, 0, 0.707).
void Quat::set_euler_yxz(const Vector3 &p_euler) {
	real_t half_a1 = p_euler.y * 0.5f;
	real_t half_a2 = p_euler.x * 0.5f;
	real_t half_a3 = p_euler.z * 0.5f;

	// R = Y(a1).X(a2).Z(a3)
	real_t cos_a1 = Math::cos(half_a1);
	real_t sin_a1 = Math::sin(half_a1);
	real_t cos_a2 = Math::cos(half_a2);
	real_t sin_a2 = Math::sin(half_a2);
	real_t cos_a3 = Math::cos(half_a3);
	real_t sin_a3 = Math::sin(half_a3);

	set(sin_a1 * cos_a2 * sin_a3 + cos_a1 * sin_a2 * cos_a3,
			sin_a1 * cos_a2 * cos_a3 - cos_a1 * sin_a2 * sin_a3,
			-sin_a1 * sin_a2 * cos_a3 + cos_a1 * cos_a2 * sin_a3,
			sin_a1 * sin_a2 * sin_a3 + cos_a1 * cos_a2 * cos_a3);
}

Vector3 Quat::get_euler_yxz() const {
	Basis m(*this);
	return m.get_euler_yxz();
}

// All four arguments are evaluated before set() writes anything, so p_q may be this same object.
void Quat::operator*=(const Quat &p_q) {
	set(w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y,
			w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z,
			w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x,
			w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z);
}

Quat Quat::operator*(const Quat &p_q) const {
	Quat r = *this;
	r *= p_q;
	return r;
}

bool Quat::is_equal_approx(const Quat &p_quat) const {
	return Math::is_equal_approx(x, p_quat.x) && Math::is_equal_approx(y, p_quat.y) && Math::is_equal_approx(z, p_quat.z) && Math::is_equal_approx(w, p_quat.w);
}

real_t Quat::length() const {
	return Math::sqrt(length_squared());
}

void Quat::normalize() {
	real_t l = length();
	x /= l;
	y /= l;
	z /= l;
	w /= l;
}

Quat Quat::normalized() const {
	Quat q = *this;
	q.normalize();
	return q;
}

bool Quat::is_normalized() const {
	// The square is tested, so the length itself may be off by only about 0.0005: 1.0004 passes,
	// 1.0006 does not.
	real_t l = length_squared();
	return l == 1 || Math::abs(l - 1) < UNIT_EPSILON;
}

Quat Quat::inverse() const {
	return Quat(-x, -y, -z, w);
}

Quat Quat::slerp(const Quat &p_to, const real_t &p_weight) const {
	Quat to1;
	real_t omega, cosom, sinom, scale0, scale1;

	cosom = dot(p_to);
	// Take the short way: q and -q are the same rotation.
	if (cosom < 0.0f) {
		cosom = -cosom;
		to1 = -p_to;
	} else {
		to1 = p_to;
	}

	// A cosine rounded slightly above 1 also takes the linear branch, keeping it away from acos.
	// For a cosine of 0 and weight 0.5, both scales are about 0.707.
	if ((1.0 - cosom) > CMP_EPSILON) {
		omega = Math::acos(cosom);
		sinom = Math::sin(omega);
		scale0 = Math::sin((1.0 - p_weight) * omega) / sinom;
		scale1 = Math::sin(p_weight * omega) / sinom;
	} else {
		// Nearly the same rotation: a linear blend avoids dividing by ~0.
		scale0 = 1.0f - p_weight;
		scale1 = p_weight;
	}
	return Quat(
			scale0 * x + scale1 * to1.x,
			scale0 * y + scale1 * to1.y,
			scale0 * z + scale1 * to1.z,
			scale0 * w + scale1 * to1.w);
}

Quat Quat::slerpni(const Quat &p_to, const real_t &p_weight) const {
	const Quat &from = *this;

	real_t dot = from.dot(p_to);
	// Near 1 or -1 the sine divisor approaches 0, so the start is returned whatever the weight.
	if (Math::abs(dot) > 0.9999) {
		return from;
	}

	const real_t theta = Math::acos(dot);
	const real_t sin_theta = Math::sin(theta);
	const real_t new_factor = Math::sin(p_weight * theta) / sin_theta;
	const real_t inv_factor = Math::sin((1.0f - p_weight) * theta) / sin_theta;

	return Quat(inv_factor * from.x + new_factor * p_to.x,
			inv_factor * from.y + new_factor * p_to.y,
			inv_factor * from.z + new_factor * p_to.z,
			inv_factor * from.w + new_factor * p_to.w);
}

Quat Quat::cubic_slerp(const Quat &p_b, const Quat &p_pre_a, const Quat &p_post_b, const real_t &p_weight) const {
	// Zero at both ends and 0.5 midway (0.375 at weight 0.25), so the outer pair bends the middle
	// while the ends stay on the direct slerp.
	real_t t2 = (1.0 - p_weight) * p_weight * 2;
	Quat sp = this->slerp(p_b, p_weight);
	Quat sq = p_pre_a.slerpni(p_post_b, p_weight);
	return sp.slerpni(sq, t2);
}

void Quat::set_axis_angle(const Vector3 &p_axis, const real_t &p_angle) {
	real_t d = p_axis.length();
	if (d == 0) {
		set(0, 0, 0, 0);
	} else {
		real_t sin_angle = Math::sin(p_angle * 0.5);
		real_t cos_angle = Math::cos(p_angle * 0.5);
		// Dividing by the axis length here normalises it: axis (0, 2, 0) with angle pi gives s =
		// 0.5 and y = 1.
		real_t s = sin_angle / d;
		set(p_axis.x * s, p_axis.y * s, p_axis.z * s,
				cos_angle);
	}
}

Quat::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z) + ", " + String::num(w);
}
