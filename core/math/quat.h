#ifndef QV_QUAT_H
#define QV_QUAT_H

// Quat: a quaternion of four 32-bit floats (x, y, z, w), w the scalar part;
// the identity is (0, 0, 0, 1). Rotations are meant to be unit quaternions,
// but nothing verifies it: a zero quaternion normalises to NaN.

#include "core/math/math_funcs.h"
#include "core/math/vector3.h"

class String;

struct Quat {
	real_t x = 0, y = 0, z = 0, w = 1;

	QV_FORCE_INLINE real_t length_squared() const;
	real_t length() const;
	// Divides every component by the length (no test for zero).
	void normalize();
	Quat normalized() const;
	// Squared length within 0.001 of 1 (or exactly 1).
	bool is_normalized() const;
	// The conjugate (not divided by the squared length).
	Quat inverse() const;
	QV_FORCE_INLINE real_t dot(const Quat &p_q) const;
	// Every component approximately equal (Math::is_equal_approx).
	bool is_equal_approx(const Quat &p_quat) const;

	// The rotation of YXZ Euler angles (radians).
	void set_euler_yxz(const Vector3 &p_euler);
	Vector3 get_euler_yxz() const;
	void set_euler(const Vector3 &p_euler) { set_euler_yxz(p_euler); }
	Vector3 get_euler() const { return get_euler_yxz(); }

	// Spherical interpolation the short way round.
	Quat slerp(const Quat &p_to, const real_t &p_weight) const;
	// Spherical interpolation without the shortest-path sign flip.
	Quat slerpni(const Quat &p_to, const real_t &p_weight) const;
	Quat cubic_slerp(const Quat &p_b, const Quat &p_pre_a, const Quat &p_post_b, const real_t &p_weight) const;

	// The rotation about an axis (need not be unit; a zero axis gives 0, 0, 0, 0).
	void set_axis_angle(const Vector3 &p_axis, const real_t &p_angle);

	// Hamilton product in place.
	void operator*=(const Quat &p_q);
	// Hamilton product.
	Quat operator*(const Quat &p_q) const;

	// The product with the pure quaternion (v, 0).
	Quat operator*(const Vector3 &v) const {
		return Quat(w * v.x + y * v.z - z * v.y,
				w * v.y + z * v.x - x * v.z,
				w * v.z + x * v.y - y * v.x,
				-x * v.x - y * v.y - z * v.z);
	}

	// Rotates a vector (exact for unit quaternions).
	QV_FORCE_INLINE Vector3 xform(const Vector3 &v) const {
		Vector3 u(x, y, z);
		Vector3 uv = u.cross(v);
		return v + ((uv * w) + u.cross(uv)) * ((real_t)2);
	}

	// Component-wise arithmetic on all four components.
	QV_FORCE_INLINE void operator+=(const Quat &p_q);
	QV_FORCE_INLINE void operator-=(const Quat &p_q);
	QV_FORCE_INLINE void operator*=(const real_t &s);
	QV_FORCE_INLINE void operator/=(const real_t &s);
	QV_FORCE_INLINE Quat operator+(const Quat &q2) const;
	QV_FORCE_INLINE Quat operator-(const Quat &q2) const;
	QV_FORCE_INLINE Quat operator-() const;
	QV_FORCE_INLINE Quat operator*(const real_t &s) const;
	QV_FORCE_INLINE Quat operator/(const real_t &s) const;

	// Exact equality of all four components.
	QV_FORCE_INLINE bool operator==(const Quat &p_quat) const;
	QV_FORCE_INLINE bool operator!=(const Quat &p_quat) const;

	// x, y, z, w joined by ", ".
	operator String() const;

	// Sets all four components.
	inline void set(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}
	inline Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x),
			y(p_y),
			z(p_z),
			w(p_w) {
	}
	// The rotation about an axis, and the rotation of YXZ Euler angles.
	Quat(const Vector3 &axis, const real_t &angle) { set_axis_angle(axis, angle); }
	Quat(const Vector3 &euler) { set_euler(euler); }
	Quat() {}
};

real_t Quat::dot(const Quat &p_q) const {
	return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w;
}

real_t Quat::length_squared() const {
	return dot(*this);
}

void Quat::operator+=(const Quat &p_q) {
	x += p_q.x;
	y += p_q.y;
	z += p_q.z;
	w += p_q.w;
}

void Quat::operator-=(const Quat &p_q) {
	x -= p_q.x;
	y -= p_q.y;
	z -= p_q.z;
	w -= p_q.w;
}

void Quat::operator*=(const real_t &s) {
	x *= s;
	y *= s;
	z *= s;
	w *= s;
}

void Quat::operator/=(const real_t &s) {
	*this *= 1.0f / s;
}

Quat Quat::operator+(const Quat &q2) const {
	const Quat &q1 = *this;
	return Quat(q1.x + q2.x, q1.y + q2.y, q1.z + q2.z, q1.w + q2.w);
}

Quat Quat::operator-(const Quat &q2) const {
	const Quat &q1 = *this;
	return Quat(q1.x - q2.x, q1.y - q2.y, q1.z - q2.z, q1.w - q2.w);
}

Quat Quat::operator-() const {
	const Quat &q2 = *this;
	return Quat(-q2.x, -q2.y, -q2.z, -q2.w);
}

Quat Quat::operator*(const real_t &s) const {
	return Quat(x * s, y * s, z * s, w * s);
}

Quat Quat::operator/(const real_t &s) const {
	return *this * (1.0f / s);
}

bool Quat::operator==(const Quat &p_quat) const {
	return x == p_quat.x && y == p_quat.y && z == p_quat.z && w == p_quat.w;
}

bool Quat::operator!=(const Quat &p_quat) const {
	return x != p_quat.x || y != p_quat.y || z != p_quat.z || w != p_quat.w;
}

#endif // QV_QUAT_H
