#ifndef QV_VECTOR2_H
#define QV_VECTOR2_H

// Vector2: a 2D vector of two 32-bit floats (x, y), a plain value with no
// invariant. Size2 and Point2 name the same type where it holds a size or a
// point. Vector2i: the same with signed 32-bit integers, whose arithmetic
// wraps around. Operations on degenerate input (a zero vector) report
// nothing: normalising it leaves it zero.

#include "core/math/math_funcs.h"

class String;

struct Vector2 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	union {
		real_t x = 0;
		real_t width;
	};
	union {
		real_t y = 0;
		real_t height;
	};

	QV_FORCE_INLINE real_t &operator[](int p_idx) { return p_idx ? y : x; }
	QV_FORCE_INLINE const real_t &operator[](int p_idx) const { return p_idx ? y : x; }

	// Divides by the length; a zero vector stays zero.
	QV_FORCE_INLINE void normalize();
	// The normalised copy.
	QV_FORCE_INLINE Vector2 normalized() const;
	// Squared length within 0.001 of 1 (or exactly 1).
	bool is_normalized() const;

	// sqrt(x^2 + y^2).
	QV_FORCE_INLINE real_t length() const;
	// x^2 + y^2.
	QV_FORCE_INLINE real_t length_squared() const;

	// Distance to another point, and its square.
	QV_FORCE_INLINE real_t distance_to(const Vector2 &p_vector2) const;
	QV_FORCE_INLINE real_t distance_squared_to(const Vector2 &p_vector2) const;
	// atan2(y, x).
	real_t angle() const;
	// Signed angle from this to the other vector.
	real_t angle_to(const Vector2 &p_vector2) const;
	// Angle of the vector from the given point to this one.
	real_t angle_to_point(const Vector2 &p_vector2) const;
	// Unit vector from this point towards the other (zero for the same point).
	QV_FORCE_INLINE Vector2 direction_to(const Vector2 &p_b) const;

	// x * b.x + y * b.y.
	QV_FORCE_INLINE real_t dot(const Vector2 &p_other) const;
	// The z of the 3D cross product: x * b.y - y * b.x.
	QV_FORCE_INLINE real_t cross(const Vector2 &p_other) const;
	// Component-wise fposmod by one modulus, or by the matching component.
	Vector2 posmod(const real_t p_mod) const;
	Vector2 posmodv(const Vector2 &p_modv) const;
	// This projected onto the other vector.
	Vector2 project(const Vector2 &p_b) const;

	// p_vec moved onto the line with this normal at distance p_d.
	Vector2 plane_project(real_t p_d, const Vector2 &p_vec) const;

	// Shortened to at most p_len.
	Vector2 clamped(real_t p_len) const;

	// a + (b - a) * t, per component.
	QV_FORCE_INLINE static Vector2 linear_interpolate(const Vector2 &p_a, const Vector2 &p_b, real_t p_t);
	QV_FORCE_INLINE Vector2 linear_interpolate(const Vector2 &p_b, real_t p_t) const;
	// Turns this direction a fraction t of the angle towards b, keeping this length.
	QV_FORCE_INLINE Vector2 slerp(const Vector2 &p_b, real_t p_t) const;
	// Catmull-Rom spline through pre_a, this, b, post_b.
	Vector2 cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const;
	// Moves at most p_delta towards p_to; the target exactly when it is that close.
	Vector2 move_toward(const Vector2 &p_to, const real_t p_delta) const;

	// Against a unit normal: the part along the surface, the bounce and the mirror image.
	Vector2 slide(const Vector2 &p_normal) const;
	Vector2 bounce(const Vector2 &p_normal) const;
	Vector2 reflect(const Vector2 &p_normal) const;

	// Every component approximately equal (Math::is_equal_approx).
	bool is_equal_approx(const Vector2 &p_v) const;

	// Component-wise arithmetic; a scalar applies to both components.
	Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	void operator+=(const Vector2 &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	void operator-=(const Vector2 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	Vector2 operator*(const Vector2 &p_v1) const { return Vector2(x * p_v1.x, y * p_v1.y); }
	Vector2 operator*(const real_t &rvalue) const { return Vector2(x * rvalue, y * rvalue); }
	void operator*=(const real_t &rvalue) {
		x *= rvalue;
		y *= rvalue;
	}
	void operator*=(const Vector2 &rvalue) { *this = *this * rvalue; }
	Vector2 operator/(const Vector2 &p_v1) const { return Vector2(x / p_v1.x, y / p_v1.y); }
	Vector2 operator/(const real_t &rvalue) const { return Vector2(x / rvalue, y / rvalue); }
	void operator/=(const real_t &rvalue) {
		x /= rvalue;
		y /= rvalue;
	}
	void operator/=(const Vector2 &rvalue) { *this = *this / rvalue; }
	Vector2 operator-() const { return Vector2(-x, -y); }

	// Exact equality.
	bool operator==(const Vector2 &p_vec2) const { return x == p_vec2.x && y == p_vec2.y; }
	bool operator!=(const Vector2 &p_vec2) const { return x != p_vec2.x || y != p_vec2.y; }
	// Ordered by x, then y.
	bool operator<(const Vector2 &p_vec2) const { return x == p_vec2.x ? (y < p_vec2.y) : (x < p_vec2.x); }
	bool operator>(const Vector2 &p_vec2) const { return x == p_vec2.x ? (y > p_vec2.y) : (x > p_vec2.x); }
	bool operator<=(const Vector2 &p_vec2) const { return x == p_vec2.x ? (y <= p_vec2.y) : (x < p_vec2.x); }
	bool operator>=(const Vector2 &p_vec2) const { return x == p_vec2.x ? (y >= p_vec2.y) : (x > p_vec2.x); }

	// -1 for negative components, +1 otherwise (0 and NaN included).
	Vector2 sign() const { return Vector2(x < 0 ? -1.0f : 1.0f, y < 0 ? -1.0f : 1.0f); }
	// Component-wise absolute value, floor, ceiling.
	Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }
	Vector2 floor() const { return Vector2(Math::floor(x), Math::floor(y)); }
	Vector2 ceil() const { return Vector2(Math::ceil(x), Math::ceil(y)); }
	// Math::round((double)p_value) narrowed back, the same for every
	// float, without the double floor that costs a dozen instructions where
	// the processor has no rounding instruction: under 2^23, |p_value| + 0.5
	// is exact in double (or, for a tiny value, stays below 1), so
	// truncating it to an integer is its floor. Larger magnitudes are whole
	// already and go the general way, as do NaN and the infinities.
	static real_t _rounded(real_t p_value) {
		const real_t magnitude = Math::abs(p_value);
		if (!(magnitude < 8388608.0f)) {
			return Math::round((double)p_value);
		}
		const real_t whole = real_t(int32_t((double)magnitude + 0.5));
		return p_value < 0 ? -whole : whole; // -0.0 is not below 0: it gives +0.0
	}
	// Halves away from zero, as in double (0.49999997 stays 0; -0.0 gives +0.0).
	Vector2 round() const { return Vector2(_rounded(x), _rounded(y)); }
	// Rotated by phi through the polar form: the length is kept.
	Vector2 rotated(real_t p_by) const;
	// (y, -x).
	Vector2 tangent() const { return Vector2(y, -x); }
	// Stepify of each component by the matching one of p_by.
	Vector2 snapped(const Vector2 &p_by) const;
	// x / y.
	real_t aspect() const { return width / height; }

	// x, y joined by ", ".
	operator String() const;

	QV_FORCE_INLINE Vector2(real_t p_x, real_t p_y) {
		x = p_x;
		y = p_y;
	}
	QV_FORCE_INLINE Vector2() {}
};

// The tiny ones the physics and geometry inner loops call millions of
// times a frame: in the header, so they inline.
real_t Vector2::dot(const Vector2 &p_other) const {
	return x * p_other.x + y * p_other.y;
}

real_t Vector2::cross(const Vector2 &p_other) const {
	return x * p_other.y - y * p_other.x;
}

real_t Vector2::length_squared() const {
	return x * x + y * y;
}

real_t Vector2::length() const {
	return Math::sqrt(x * x + y * y);
}

void Vector2::normalize() {
	real_t l = x * x + y * y;
	if (l != 0) {
		l = Math::sqrt(l);
		x /= l;
		y /= l;
	}
}

Vector2 Vector2::normalized() const {
	Vector2 v = *this;
	v.normalize();
	return v;
}

real_t Vector2::distance_to(const Vector2 &p_vector2) const {
	return Math::sqrt((x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y));
}

real_t Vector2::distance_squared_to(const Vector2 &p_vector2) const {
	return (x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y);
}

QV_FORCE_INLINE Vector2 Vector2::plane_project(real_t p_d, const Vector2 &p_vec) const {
	return p_vec - *this * (dot(p_vec) - p_d);
}

QV_FORCE_INLINE Vector2 operator*(real_t p_scalar, const Vector2 &p_vec) {
	return p_vec * p_scalar;
}

Vector2 Vector2::linear_interpolate(const Vector2 &p_b, real_t p_t) const {
	Vector2 res = *this;
	res.x += (p_t * (p_b.x - x));
	res.y += (p_t * (p_b.y - y));
	return res;
}

Vector2 Vector2::slerp(const Vector2 &p_b, real_t p_t) const {
	real_t theta = angle_to(p_b);
	return rotated(theta * p_t);
}

Vector2 Vector2::direction_to(const Vector2 &p_b) const {
	Vector2 ret(p_b.x - x, p_b.y - y);
	ret.normalize();
	return ret;
}

Vector2 Vector2::linear_interpolate(const Vector2 &p_a, const Vector2 &p_b, real_t p_t) {
	Vector2 res = p_a;
	res.x += (p_t * (p_b.x - p_a.x));
	res.y += (p_t * (p_b.y - p_a.y));
	return res;
}

typedef Vector2 Size2;
typedef Vector2 Point2;

// Two signed 32-bit integers; sums and differences wrap around.
struct Vector2i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	union {
		int32_t x = 0;
		int32_t width;
	};
	union {
		int32_t y = 0;
		int32_t height;
	};

	QV_FORCE_INLINE int32_t &operator[](int p_idx) { return p_idx ? y : x; }
	QV_FORCE_INLINE const int32_t &operator[](int p_idx) const { return p_idx ? y : x; }

	// Component-wise arithmetic with 32-bit wrap-around.
	Vector2i operator+(const Vector2i &p_v) const { return Vector2i((int32_t)((uint32_t)x + (uint32_t)p_v.x), (int32_t)((uint32_t)y + (uint32_t)p_v.y)); }
	void operator+=(const Vector2i &p_v) { *this = *this + p_v; }
	Vector2i operator-(const Vector2i &p_v) const { return Vector2i((int32_t)((uint32_t)x - (uint32_t)p_v.x), (int32_t)((uint32_t)y - (uint32_t)p_v.y)); }
	void operator-=(const Vector2i &p_v) { *this = *this - p_v; }
	Vector2i operator*(const Vector2i &p_v1) const { return Vector2i((int32_t)((uint32_t)x * (uint32_t)p_v1.x), (int32_t)((uint32_t)y * (uint32_t)p_v1.y)); }
	Vector2i operator*(const int32_t &rvalue) const { return *this * Vector2i(rvalue, rvalue); }
	Vector2i operator-() const { return Vector2i(0, 0) - *this; }

	// Exact equality; ordered by x, then y.
	bool operator==(const Vector2i &p_vec2) const { return x == p_vec2.x && y == p_vec2.y; }
	bool operator!=(const Vector2i &p_vec2) const { return x != p_vec2.x || y != p_vec2.y; }
	bool operator<(const Vector2i &p_vec2) const { return (x == p_vec2.x) ? (y < p_vec2.y) : (x < p_vec2.x); }
	bool operator>(const Vector2i &p_vec2) const { return (x == p_vec2.x) ? (y > p_vec2.y) : (x > p_vec2.x); }

	operator Vector2() const { return Vector2(x, y); }

	inline Vector2i() {}
	inline Vector2i(int32_t p_x, int32_t p_y) {
		x = p_x;
		y = p_y;
	}
};

typedef Vector2i Size2i;
typedef Vector2i Point2i;

#endif // QV_VECTOR2_H
