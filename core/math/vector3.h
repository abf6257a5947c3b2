#ifndef QV_VECTOR3_H
#define QV_VECTOR3_H

// Vector3: a 3D vector of three 32-bit floats (x, y, z), a plain value with
// no invariant. Degenerate input reports nothing: a zero vector stays zero
// when normalised.

#include "core/math/math_funcs.h"

class String;
struct Basis;

struct Vector3 {
	enum Axis : int {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	union {
		struct {
			real_t x;
			real_t y;
			real_t z;
		};
		real_t coord[3] = { 0, 0, 0 };
	};

	QV_FORCE_INLINE const real_t &operator[](int p_axis) const { return coord[p_axis]; }
	QV_FORCE_INLINE real_t &operator[](int p_axis) { return coord[p_axis]; }

	// Component by index; an index outside 0 to 2 is reported.
	void set_axis(int p_axis, real_t p_value);
	real_t get_axis(int p_axis) const;

	// Index of the smallest component; ties go to the later axis.
	QV_FORCE_INLINE int min_axis() const { return x < y ? (x < z ? 0 : 2) : (y < z ? 1 : 2); }
	// Index of the largest component; ties go to the earlier axis.
	QV_FORCE_INLINE int max_axis() const { return x < y ? (y < z ? 2 : 1) : (x < z ? 2 : 0); }

	// sqrt(x^2 + y^2 + z^2), and its square.
	QV_FORCE_INLINE real_t length() const;
	QV_FORCE_INLINE real_t length_squared() const;

	// Divides by the length; a zero vector stays zero.
	QV_FORCE_INLINE void normalize();
	QV_FORCE_INLINE Vector3 normalized() const;
	// Squared length within 0.001 of 1 (or exactly 1).
	QV_FORCE_INLINE bool is_normalized() const;
	// (1 / x, 1 / y, 1 / z).
	QV_FORCE_INLINE Vector3 inverse() const { return Vector3(1.0f / x, 1.0f / y, 1.0f / z); }

	// All components 0.
	QV_FORCE_INLINE void zero() { x = y = z = 0; }

	// Stepify of each component by the matching one of p_val.
	void snap(Vector3 p_val);
	Vector3 snapped(Vector3 p_val) const;

	// Rotates in place by the basis Basis::set_axis_angle builds (axis not normalised).
	void rotate(const Vector3 &p_axis, real_t p_phi);
	// The rotated copy.
	Vector3 rotated(const Vector3 &p_axis, real_t p_phi) const;

	// this + (b - this) * t, per component.
	QV_FORCE_INLINE Vector3 linear_interpolate(const Vector3 &p_b, real_t p_t) const;
	// Turns this a fraction t of the angle towards b about their common normal.
	Vector3 slerp(const Vector3 &p_b, real_t p_t) const;
	// Catmull-Rom spline through pre_a, this, b, post_b.
	Vector3 cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const;
	// Moves at most p_delta towards p_to; the target exactly when it is that close.
	Vector3 move_toward(const Vector3 &p_to, const real_t p_delta) const;

	// Cross and dot products.
	QV_FORCE_INLINE Vector3 cross(const Vector3 &p_b) const;
	QV_FORCE_INLINE real_t dot(const Vector3 &p_b) const;
	// The basis whose row i is component i times b.
	Basis outer(const Vector3 &p_b) const;
	// The diagonal basis of the components.
	Basis to_diagonal_matrix() const;

	// Component-wise absolute value and floor.
	QV_FORCE_INLINE Vector3 abs() const { return Vector3(Math::abs(x), Math::abs(y), Math::abs(z)); }
	QV_FORCE_INLINE Vector3 floor() const { return Vector3(Math::floor(x), Math::floor(y), Math::floor(z)); }
	// -1 for negative components, +1 otherwise (0 and NaN included).
	QV_FORCE_INLINE Vector3 sign() const { return Vector3(x < 0 ? -1.0f : 1.0f, y < 0 ? -1.0f : 1.0f, z < 0 ? -1.0f : 1.0f); }
	// Component-wise ceiling.
	QV_FORCE_INLINE Vector3 ceil() const { return Vector3(Math::ceil(x), Math::ceil(y), Math::ceil(z)); }
	// Halves away from zero, in double.
	QV_FORCE_INLINE Vector3 round() const { return Vector3(Math::round((double)x), Math::round((double)y), Math::round((double)z)); }

	// Distance to another point, and its square.
	QV_FORCE_INLINE real_t distance_to(const Vector3 &p_b) const { return (p_b - *this).length(); }
	QV_FORCE_INLINE real_t distance_squared_to(const Vector3 &p_b) const { return (p_b - *this).length_squared(); }
	// Component-wise fposmod by one modulus, or by the matching component.
	QV_FORCE_INLINE Vector3 posmod(const real_t p_mod) const { return Vector3(Math::fposmod(x, p_mod), Math::fposmod(y, p_mod), Math::fposmod(z, p_mod)); }
	QV_FORCE_INLINE Vector3 posmodv(const Vector3 &p_modv) const { return Vector3(Math::fposmod(x, p_modv.x), Math::fposmod(y, p_modv.y), Math::fposmod(z, p_modv.z)); }
	// This projected onto b.
	QV_FORCE_INLINE Vector3 project(const Vector3 &p_b) const { return p_b * (dot(p_b) / p_b.length_squared()); }
	// Unsigned angle to b, 0 to pi.
	QV_FORCE_INLINE real_t angle_to(const Vector3 &p_b) const { return Math::atan2(cross(p_b).length(), dot(p_b)); }
	// Unit vector from this point towards b (zero for the same point).
	QV_FORCE_INLINE Vector3 direction_to(const Vector3 &p_b) const { return (p_b - *this).normalized(); }

	// Against a unit normal: the part along the surface, the bounce and the mirror image.
	QV_FORCE_INLINE Vector3 slide(const Vector3 &p_normal) const { return *this - p_normal * this->dot(p_normal); }
	QV_FORCE_INLINE Vector3 bounce(const Vector3 &p_normal) const { return *this - p_normal * 2.0f * dot(p_normal); } // +0, not -0, where a component comes to zero
	QV_FORCE_INLINE Vector3 reflect(const Vector3 &p_normal) const { return p_normal * 2.0f * this->dot(p_normal) - *this; }

	// Every component approximately equal (Math::is_equal_approx).
	bool is_equal_approx(const Vector3 &p_v) const;

	// Component-wise arithmetic; a scalar applies to every component.
	QV_FORCE_INLINE Vector3 &operator+=(const Vector3 &p_v);
	QV_FORCE_INLINE Vector3 operator+(const Vector3 &p_v) const { return Vector3(x + p_v.x, y + p_v.y, z + p_v.z); }
	QV_FORCE_INLINE Vector3 &operator-=(const Vector3 &p_v);
	QV_FORCE_INLINE Vector3 operator-(const Vector3 &p_v) const { return Vector3(x - p_v.x, y - p_v.y, z - p_v.z); }
	QV_FORCE_INLINE Vector3 &operator*=(const Vector3 &p_v);
	QV_FORCE_INLINE Vector3 operator*(const Vector3 &p_v) const { return Vector3(x * p_v.x, y * p_v.y, z * p_v.z); }
	QV_FORCE_INLINE Vector3 &operator/=(const Vector3 &p_v);
	QV_FORCE_INLINE Vector3 operator/(const Vector3 &p_v) const { return Vector3(x / p_v.x, y / p_v.y, z / p_v.z); }

	QV_FORCE_INLINE Vector3 &operator*=(real_t p_scalar);
	QV_FORCE_INLINE Vector3 operator*(real_t p_scalar) const { return Vector3(x * p_scalar, y * p_scalar, z * p_scalar); }
	QV_FORCE_INLINE Vector3 &operator/=(real_t p_scalar);
	QV_FORCE_INLINE Vector3 operator/(real_t p_scalar) const { return Vector3(x / p_scalar, y / p_scalar, z / p_scalar); }

	QV_FORCE_INLINE Vector3 operator-() const { return Vector3(-x, -y, -z); }

	// Exact equality.
	QV_FORCE_INLINE bool operator==(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	QV_FORCE_INLINE bool operator!=(const Vector3 &p_v) const { return x != p_v.x || y != p_v.y || z != p_v.z; }
	// Ordered by x, then y, then z.
	QV_FORCE_INLINE bool operator<(const Vector3 &p_v) const;
	QV_FORCE_INLINE bool operator<=(const Vector3 &p_v) const;
	QV_FORCE_INLINE bool operator>(const Vector3 &p_v) const { return p_v < *this; }
	QV_FORCE_INLINE bool operator>=(const Vector3 &p_v) const { return p_v <= *this; }

	// x, y, z joined by ", ".
	operator String() const;

	QV_FORCE_INLINE Vector3(real_t p_x, real_t p_y, real_t p_z) {
		x = p_x;
		y = p_y;
		z = p_z;
	}
	QV_FORCE_INLINE Vector3() {}
};

// Hash-map key hash: the String hash of the text form (no hash of its own).
uint32_t hash_key(const Vector3 &p_vector);

Vector3 Vector3::cross(const Vector3 &p_b) const {
	return Vector3((y * p_b.z) - (z * p_b.y), (z * p_b.x) - (x * p_b.z), (x * p_b.y) - (y * p_b.x));
}

real_t Vector3::dot(const Vector3 &p_b) const {
	return x * p_b.x + y * p_b.y + z * p_b.z;
}

Vector3 Vector3::linear_interpolate(const Vector3 &p_b, real_t p_t) const {
	return Vector3(x + (p_t * (p_b.x - x)), y + (p_t * (p_b.y - y)), z + (p_t * (p_b.z - z)));
}

Vector3 &Vector3::operator+=(const Vector3 &p_v) {
	x += p_v.x;
	y += p_v.y;
	z += p_v.z;
	return *this;
}

Vector3 &Vector3::operator-=(const Vector3 &p_v) {
	x -= p_v.x;
	y -= p_v.y;
	z -= p_v.z;
	return *this;
}

Vector3 &Vector3::operator*=(const Vector3 &p_v) {
	x *= p_v.x;
	y *= p_v.y;
	z *= p_v.z;
	return *this;
}

Vector3 &Vector3::operator/=(const Vector3 &p_v) {
	x /= p_v.x;
	y /= p_v.y;
	z /= p_v.z;
	return *this;
}

Vector3 &Vector3::operator*=(real_t p_scalar) {
	x *= p_scalar;
	y *= p_scalar;
	z *= p_scalar;
	return *this;
}

QV_FORCE_INLINE Vector3 operator*(real_t p_scalar, const Vector3 &p_vec) {
	return p_vec * p_scalar;
}

Vector3 &Vector3::operator/=(real_t p_scalar) {
	x /= p_scalar;
	y /= p_scalar;
	z /= p_scalar;
	return *this;
}

bool Vector3::operator<(const Vector3 &p_v) const {
	if (x == p_v.x) {
		if (y == p_v.y) {
			return z < p_v.z;
		}
		return y < p_v.y;
	}
	return x < p_v.x;
}

bool Vector3::operator<=(const Vector3 &p_v) const {
	if (x == p_v.x) {
		if (y == p_v.y) {
			return z <= p_v.z;
		}
		return y < p_v.y;
	}
	return x < p_v.x;
}

real_t Vector3::length() const {
	return Math::sqrt(x * x + y * y + z * z);
}

real_t Vector3::length_squared() const {
	return x * x + y * y + z * z;
}

void Vector3::normalize() {
	real_t lengthsq = length_squared();
	if (lengthsq != 0) {
		real_t length = Math::sqrt(lengthsq);
		x /= length;
		y /= length;
		z /= length;
	}
}

Vector3 Vector3::normalized() const {
	Vector3 v = *this;
	v.normalize();
	return v;
}

bool Vector3::is_normalized() const {
	real_t l = length_squared();
	return l == 1 || Math::abs(l - 1) < UNIT_EPSILON;
}

#endif // QV_VECTOR3_H
