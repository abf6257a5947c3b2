#ifndef QV_COLOR_H
#define QV_COLOR_H

// Color: red, green, blue and alpha as 32-bit floats, in that order. The
// nominal range is 0 to 1 but nothing clamps a stored component: over-bright
// and negative values survive the arithmetic. Color() is opaque black, the
// value every failed parse or name lookup gives. Only to_html clamps, and
// only in its output; the packing forms keep the low bits instead.

#include "core/math/math_funcs.h"

class String;

struct Color {
	union {
		struct {
			float r;
			float g;
			float b;
			float a;
		};
		float components[4] = { 0, 0, 0, 1.0 };
	};

	// Exact equality of all four components (NaN is never equal).
	bool operator==(const Color &p_color) const { return (r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a); }
	bool operator!=(const Color &p_color) const { return (r != p_color.r || g != p_color.g || b != p_color.b || a != p_color.a); }

	// Packed forms, each channel rounded (halves away from zero) and its low
	// 8 (16) bits kept, most significant channel first.
	uint32_t to_rgba32() const;
	uint32_t to_argb32() const;
	uint32_t to_abgr32() const;
	uint64_t to_rgba64() const;
	uint64_t to_argb64() const;
	uint64_t to_abgr64() const;
	// (r + g + b) / 3; warns once per process that it is deprecated.
	float gray() const;
	// Hue in turns (0 to 1), saturation and value.
	float get_h() const;
	float get_s() const;
	float get_v() const;
	// Sets all four components from hue (in turns), saturation, value and alpha.
	void set_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0);

	// Component by index: r, g, b, a.
	QV_FORCE_INLINE float &operator[](int idx) { return components[idx]; }
	QV_FORCE_INLINE const float &operator[](int idx) const { return components[idx]; }

	// Component-wise sum of all four components.
	Color operator+(const Color &p_color) const;
	void operator+=(const Color &p_color);

	// The inverse of every component, alpha included.
	Color operator-() const;
	// Component-wise difference.
	Color operator-(const Color &p_color) const;
	void operator-=(const Color &p_color);

	// Component-wise product, or every component times a number.
	Color operator*(const Color &p_color) const;
	Color operator*(const real_t &rvalue) const;
	void operator*=(const Color &p_color);
	void operator*=(const real_t &rvalue);

	// Component-wise quotient, or every component over a number (no zero test).
	Color operator/(const Color &p_color) const;
	Color operator/(const real_t &rvalue) const;
	void operator/=(const Color &p_color);
	void operator/=(const real_t &rvalue);

	// Every component approximately equal (Math::is_equal_approx).
	bool is_equal_approx(const Color &p_color) const;

	// (1 - r, 1 - g, 1 - b, a).
	void invert();
	// Each of r, g, b shifted by half a turn (remainder of c + 0.5 by 1).
	void contrast();
	// The inverted and contrasted copies.
	Color inverted() const;
	Color contrasted() const;

	// All four components blended by p_t.
	QV_FORCE_INLINE Color linear_interpolate(const Color &p_to, float p_t) const {
		Color res = *this;
		res.r += (p_t * (p_to.r - r));
		res.g += (p_t * (p_to.g - g));
		res.b += (p_t * (p_to.b - b));
		res.a += (p_t * (p_to.a - a));
		return res;
	}

	// r, g and b multiplied by (1 - p_amount).
	QV_FORCE_INLINE Color darkened(float p_amount) const {
		Color res = *this;
		res.r = res.r * (1.0f - p_amount);
		res.g = res.g * (1.0f - p_amount);
		res.b = res.b * (1.0f - p_amount);
		return res;
	}

	// r, g and b moved towards 1 by p_amount.
	QV_FORCE_INLINE Color lightened(float p_amount) const {
		Color res = *this;
		res.r = res.r + (1.0f - res.r) * p_amount;
		res.g = res.g + (1.0f - res.g) * p_amount;
		res.b = res.b + (1.0f - res.b) * p_amount;
		return res;
	}

	// Straight-alpha compositing of p_over on top of this color.
	QV_FORCE_INLINE Color blend(const Color &p_over) const {
		Color res;
		float sa = 1.0f - p_over.a;
		res.a = a * sa + p_over.a;
		if (res.a == 0) {
			return Color(0, 0, 0, 0);
		} else {
			res.r = (r * a * sa + p_over.r * p_over.a) / res.a;
			res.g = (g * a * sa + p_over.g * p_over.a) / res.a;
			res.b = (b * a * sa + p_over.b * p_over.a) / res.a;
		}
		return res;
	}

	// 0xRRGGBBAA, each byte / 255.
	static Color hex(uint32_t p_hex);
	// #rgb, #argb, #rrggbb or #aarrggbb (the "#" optional); errors give Color().
	static Color html(const String &p_color);
	// Whether the text is a 6- or 8-digit hex color (no short forms, no reports).
	static bool is_valid_html(const String &p_color);
	// The named-color table, with blanks, dashes, underscores, apostrophes
	// and dots ignored and case folded.
	static Color named(const String &p_name);
	// Lower-case hex digits rrggbb, with aa in front when p_alpha.
	String to_html(bool p_alpha = true) const;
	// A new color from hue (in turns), saturation, value and alpha.
	Color from_hsv(float p_h, float p_s, float p_v, float p_a) const;

	// Ordered by r, then g, then b, then a.
	QV_FORCE_INLINE bool operator<(const Color &p_color) const {
		if (r == p_color.r) {
			if (g == p_color.g) {
				if (b == p_color.b) {
					return (a < p_color.a);
				} else {
					return (b < p_color.b);
				}
			} else {
				return g < p_color.g;
			}
		} else {
			return r < p_color.r;
		}
	}

	// r, g, b, a joined by ", ".
	operator String() const;

	// Opaque black.
	QV_FORCE_INLINE Color() {}

	// Alpha defaults to opaque.
	QV_FORCE_INLINE Color(float p_r, float p_g, float p_b, float p_a = 1.0) {
		r = p_r;
		g = p_g;
		b = p_b;
		a = p_a;
	}
};

QV_FORCE_INLINE Color operator*(const real_t &p_real, const Color &p_color) {
	return p_color * p_real;
}

#endif // QV_COLOR_H
