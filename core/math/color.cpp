#include "core/math/color.h"

#include "core/base/error_macros.h"
#include "core/string/ustring.h"

#include <cstring>

#include "core/math/color_names.inc"

// One channel scaled and rounded half away from zero (in double), as a
// signed 32-bit number; NaN and values outside the int range give 0.
static QV_FORCE_INLINE int32_t _round_channel(float p_scaled) {
	double v = Math::round((double)p_scaled);
	if (!(v >= -2147483648.0 && v <= 2147483647.0)) {
		return 0;
	}
	return (int32_t)v;
}

// Low 8 bits of a channel scaled by 255: no clamping, out-of-range values wrap.
static QV_FORCE_INLINE uint32_t _pack8(float p_c) {
	return (uint32_t)_round_channel(p_c * 255.0f) & 0xFF;
}

// Low 16 bits of a channel scaled by 65535.
static QV_FORCE_INLINE uint64_t _pack16(float p_c) {
	return (uint64_t)((uint32_t)_round_channel(p_c * 65535.0f) & 0xFFFF);
}

// Four channels packed most significant first, 8 bits each.
static QV_FORCE_INLINE uint32_t _pack32(float p_c0, float p_c1, float p_c2, float p_c3) {
	return (_pack8(p_c0) << 24) | (_pack8(p_c1) << 16) | (_pack8(p_c2) << 8) | _pack8(p_c3);
}

// Four channels packed most significant first, 16 bits each.
static QV_FORCE_INLINE uint64_t _pack64(float p_c0, float p_c1, float p_c2, float p_c3) {
	return (_pack16(p_c0) << 48) | (_pack16(p_c1) << 32) | (_pack16(p_c2) << 16) | _pack16(p_c3);
}

uint32_t Color::to_argb32() const {
	return _pack32(a, r, g, b);
}

uint32_t Color::to_abgr32() const {
	return _pack32(a, b, g, r);
}

uint32_t Color::to_rgba32() const {
	return _pack32(r, g, b, a);
}

uint64_t Color::to_abgr64() const {
	return _pack64(a, b, g, r);
}

uint64_t Color::to_argb64() const {
	return _pack64(a, r, g, b);
}

uint64_t Color::to_rgba64() const {
	return _pack64(r, g, b, a);
}

float Color::gray() const {
	WARN_DEPRECATED_MSG("'Color.gray()' is deprecated and will be removed in a future version. Use 'Color.v' for a better grayscale approximation.");
	return (r + g + b) / 3.0f;
}

float Color::get_h() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;

	if (delta == 0) {
		return 0;
	}

	float h;
	if (r == max) {
		h = (g - b) / delta; // between yellow and magenta
	} else if (g == max) {
		h = 2 + (b - r) / delta; // between cyan and yellow
	} else {
		h = 4 + (r - g) / delta; // between magenta and cyan
	}

	h /= 6.0f;
	if (h < 0) {
		h += 1.0f;
	}
	return h;
}

float Color::get_s() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;
	return (max != 0) ? (delta / max) : 0;
}

float Color::get_v() const {
	float max = MAX(r, g);
	max = MAX(max, b);
	return max;
}

void Color::set_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	a = p_alpha;

	if (p_s == 0) {
		// Achromatic (grey): the hue plays no part.
		r = g = b = p_v;
		return;
	}

	float h = Math::fmod(p_h * 6.0f, 6.0f); // keeps the sign of the hue
	float sector_f = Math::floor(h);
	float f = h - sector_f;
	float p = p_v * (1.0f - p_s);
	float q = p_v * (1.0f - p_s * f);
	float t = p_v * (1.0f - p_s * (1.0f - f));

	// Every sector outside 0 to 4 (5, the negative ones, NaN) takes the last row.
	int sector = (sector_f >= 0 && sector_f < 5) ? (int)sector_f : 5;
	switch (sector) {
		case 0: // red is the largest component
			r = p_v;
			g = t;
			b = p;
			break;
		case 1: // green is the largest component
			r = q;
			g = p_v;
			b = p;
			break;
		case 2:
			r = p;
			g = p_v;
			b = t;
			break;
		case 3: // blue is the largest component
			r = p;
			g = q;
			b = p_v;
			break;
		case 4:
			r = t;
			g = p;
			b = p_v;
			break;
		default: // magenta-red
			r = p_v;
			g = p;
			b = q;
			break;
	}
}

bool Color::is_equal_approx(const Color &p_color) const {
	return Math::is_equal_approx(r, p_color.r) && Math::is_equal_approx(g, p_color.g) && Math::is_equal_approx(b, p_color.b) && Math::is_equal_approx(a, p_color.a);
}

void Color::invert() {
	r = 1.0f - r;
	g = 1.0f - g;
	b = 1.0f - b;
}

void Color::contrast() {
	r = Math::fmod((double)r + 0.5, 1.0);
	g = Math::fmod((double)g + 0.5, 1.0);
	b = Math::fmod((double)b + 0.5, 1.0);
}

Color Color::inverted() const {
	Color c = *this;
	c.invert();
	return c;
}

Color Color::contrasted() const {
	Color c = *this;
	c.contrast();
	return c;
}

Color Color::hex(uint32_t p_hex) {
	float a = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float b = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float g = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float r = (p_hex & 0xFF) / 255.0;

	return Color(r, g, b, a);
}

Color Color::from_hsv(float p_h, float p_s, float p_v, float p_a) const {
	p_h = Math::fmod(p_h * 360.0f, 360.0f);
	if (p_h < 0.0f) {
		p_h += 360.0f;
	}

	const float h_ = p_h / 60.0f;
	const float c = p_v * p_s;
	const float x = c * (1.0f - Math::abs(Math::fmod(h_, 2.0f) - 1.0f));
	float r, g, b;

	// h_ lies in [0, 6] for finite input; NaN and 6 itself take the last case.
	int sector = (h_ >= 0.0f && h_ < 6.0f) ? (int)h_ : -1;
	switch (sector) {
		case 0: {
			r = c;
			g = x;
			b = 0;
		} break;
		case 1: {
			r = x;
			g = c;
			b = 0;
		} break;
		case 2: {
			r = 0;
			g = c;
			b = x;
		} break;
		case 3: {
			r = 0;
			g = x;
			b = c;
		} break;
		case 4: {
			r = x;
			g = 0;
			b = c;
		} break;
		case 5: {
			r = c;
			g = 0;
			b = x;
		} break;
		default: {
			r = 0;
			g = 0;
			b = 0;
		}
	}

	const float m = p_v - c;
	return Color(m + r, m + g, m + b, p_a);
}

Color Color::operator+(const Color &p_color) const {
	return Color(r + p_color.r, g + p_color.g, b + p_color.b, a + p_color.a);
}

void Color::operator+=(const Color &p_color) {
	r = r + p_color.r;
	g = g + p_color.g;
	b = b + p_color.b;
	a = a + p_color.a;
}

Color Color::operator-(const Color &p_color) const {
	return Color(r - p_color.r, g - p_color.g, b - p_color.b, a - p_color.a);
}

void Color::operator-=(const Color &p_color) {
	r = r - p_color.r;
	g = g - p_color.g;
	b = b - p_color.b;
	a = a - p_color.a;
}

Color Color::operator*(const Color &p_color) const {
	return Color(r * p_color.r, g * p_color.g, b * p_color.b, a * p_color.a);
}

Color Color::operator*(const real_t &rvalue) const {
	return Color(r * rvalue, g * rvalue, b * rvalue, a * rvalue);
}

void Color::operator*=(const Color &p_color) {
	r = r * p_color.r;
	g = g * p_color.g;
	b = b * p_color.b;
	a = a * p_color.a;
}

void Color::operator*=(const real_t &rvalue) {
	r = r * rvalue;
	g = g * rvalue;
	b = b * rvalue;
	a = a * rvalue;
}

Color Color::operator/(const Color &p_color) const {
	return Color(r / p_color.r, g / p_color.g, b / p_color.b, a / p_color.a);
}

Color Color::operator/(const real_t &rvalue) const {
	return Color(r / rvalue, g / rvalue, b / rvalue, a / rvalue);
}

void Color::operator/=(const Color &p_color) {
	r = r / p_color.r;
	g = g / p_color.g;
	b = b / p_color.b;
	a = a / p_color.a;
}

void Color::operator/=(const real_t &rvalue) {
	r = r / rvalue;
	g = g / rvalue;
	b = b / rvalue;
	a = a / rvalue;
}

Color Color::operator-() const {
	return Color(
			1.0f - r,
			1.0f - g,
			1.0f - b,
			1.0f - a);
}

// One channel of the hex notation: two hex digits at p_ofs, or -1. Reading
// at the end of the text meets the terminating 0, which is no digit.
static int _parse_col(const String &p_str, int p_ofs) {
	int ig = 0;
	for (int i = 0; i < 2; i++) {
		CharType c = p_str[i + p_ofs];
		int v;
		if (c >= '0' && c <= '9') {
			v = c - '0';
		} else if (c >= 'a' && c <= 'f') {
			v = c - 'a' + 10;
		} else if (c >= 'A' && c <= 'F') {
			v = c - 'A' + 10;
		} else {
			return -1;
		}
		ig = i == 0 ? v * 16 : ig + v;
	}
	return ig;
}

// Two lower-case hex digits of a channel, rounded half away from zero and
// clamped to 0..255 (NaN gives 00).
static String _to_hex(float p_val) {
	double rounded = Math::round((double)(p_val * 255.0f));
	int v = rounded > 0 ? (rounded < 255 ? (int)rounded : 255) : 0;
	static const char digits[] = "0123456789abcdef";
	CharType out[3] = { (CharType)digits[v >> 4], (CharType)digits[v & 0xF], 0 };
	return String(out);
}

Color Color::html(const String &p_rgba) {
	String color = p_rgba;
	if (color.length() == 0) {
		return Color();
	}
	if (color[0] == '#') {
		color = color.substr(1);
	}
	if (color.length() == 3 || color.length() == 4) {
		// Short forms: every digit doubled in place (#argb -> #aarrggbb).
		String exp_color;
		for (int i = 0; i < color.length(); i++) {
			exp_color += color[i];
			exp_color += color[i];
		}
		color = exp_color;
	}

	bool alpha = false;
	if (color.length() == 8) {
		alpha = true;
	} else if (color.length() == 6) {
		alpha = false;
	} else {
		ERR_FAIL_V(Color());
	}

	int a = 255;
	if (alpha) {
		a = _parse_col(color, 0);
		ERR_FAIL_COND_V(a < 0, Color());
	}

	int from = alpha ? 2 : 0;

	int r = _parse_col(color, from + 0);
	ERR_FAIL_COND_V(r < 0, Color());
	int g = _parse_col(color, from + 2);
	ERR_FAIL_COND_V(g < 0, Color());
	int b = _parse_col(color, from + 4);
	ERR_FAIL_COND_V(b < 0, Color());

	return Color(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

bool Color::is_valid_html(const String &p_color) {
	String color = p_color;
	if (color.length() == 0) {
		return false;
	}
	if (color[0] == '#') {
		color = color.substr(1);
	}

	bool alpha = false;
	if (color.length() == 8) {
		alpha = true;
	} else if (color.length() == 6) {
		alpha = false;
	} else {
		return false;
	}

	if (alpha) {
		if (_parse_col(color, 0) < 0) {
			return false;
		}
	}
	int from = alpha ? 2 : 0;
	return _parse_col(color, from + 0) >= 0 && _parse_col(color, from + 2) >= 0 && _parse_col(color, from + 4) >= 0;
}

Color Color::named(const String &p_name) {
	String name = p_name;
	// Normalise: blanks, dashes, underscores, apostrophes and dots go, case folds.
	name = name.replace(" ", "");
	name = name.replace("-", "");
	name = name.replace("_", "");
	name = name.replace("'", "");
	name = name.replace(".", "");
	name = name.to_lower();

	// The table is constant and sorted: no fill, so no race on first use.
	CharString key = name.utf8();
	const Color *color = nullptr;
	// A name with a 0 unit inside matches nothing (the C comparison would stop there).
	bool has_nul = key.length() != (int)strlen(key.get_data());
	int lo = 0;
	int hi = has_nul ? -1 : (int)(sizeof(named_colors) / sizeof(named_colors[0])) - 1;
	while (lo <= hi) {
		int mid = (lo + hi) / 2;
		int cmp = strcmp(key.get_data(), named_colors[mid].name);
		if (cmp == 0) {
			color = &named_colors[mid].color;
			break;
		} else if (cmp < 0) {
			hi = mid - 1;
		} else {
			lo = mid + 1;
		}
	}

	ERR_FAIL_NULL_V(color, Color());
	return *color;
}

String Color::to_html(bool p_alpha) const {
	String txt;
	txt += _to_hex(r);
	txt += _to_hex(g);
	txt += _to_hex(b);
	if (p_alpha) {
		txt = _to_hex(a) + txt;
	}
	return txt;
}

Color::operator String() const {
	return String::num(r) + ", " + String::num(g) + ", " + String::num(b) + ", " + String::num(a);
}
