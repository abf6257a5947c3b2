// The color text readers on arbitrary text: html never reads outside the
// text and gives either opaque black or 8-bit channels; a text that
// is_valid_html accepts reads without a report and writes back the same
// digits; named never fails other than by its report.
//
// Input bytes become units 0..255 (0 units included).

#include "core/math/color.h"
#include "core/base/error_macros.h"
#include "core/string/ustring.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

static int reports = 0;

static void _count(void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
	reports++;
}

static bool _is_byte_channel(float p_c) {
	float scaled = p_c * 255.0f;
	return p_c >= 0 && p_c <= 1 && std::fabs(scaled - std::round(scaled)) < 0.001f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static ErrorHandlerList handler;
	if (!handler.errfunc) {
		handler.errfunc = _count;
		add_error_handler(&handler);
	}
	if (size > 64) {
		return 0;
	}
	String s;
	for (size_t i = 0; i < size; i++) {
		s += (CharType)data[i];
	}

	reports = 0;
	Color c = Color::html(s);
	if (!(c == Color())) {
		if (!_is_byte_channel(c.r) || !_is_byte_channel(c.g) || !_is_byte_channel(c.b) || !_is_byte_channel(c.a)) {
			abort();
		}
	}

	if (Color::is_valid_html(s)) {
		reports = 0;
		Color v = Color::html(s);
		if (reports != 0) {
			abort();
		}
		String digits = s.length() && s[0] == '#' ? s.substr(1) : s;
		if (v.to_html(digits.length() == 8) != digits.to_lower()) {
			abort();
		}
	}

	(void)Color::named(s);
	return 0;
}
