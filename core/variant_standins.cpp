#include "core/variant_standins.h"

#include "core/variant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace standin {

String sprintf(const String &p_format, const Array &p_values, bool *r_error) {
	String formatted;
	int value_index = 0;
	*r_error = true;
	for (int i = 0; i < p_format.length(); i++) {
		CharType c = p_format[i];
		if (c != '%') {
			formatted += c;
			continue;
		}
		if (i + 1 >= p_format.length()) {
			return "incomplete format";
		}
		CharType f = p_format[++i];
		if (f == '%') {
			formatted += "%";
			continue;
		}
		if (f != 's' && f != 'd') {
			return "unsupported format character";
		}
		if (value_index >= p_values.size()) {
			return "not enough arguments for format string";
		}
		const Variant &v = p_values[value_index++];
		if (f == 'd') {
			if (!v.is_num()) {
				return "a number is required";
			}
			formatted += itos((int64_t)v);
		} else {
			formatted += v.operator String();
		}
	}
	if (value_index != p_values.size()) {
		return "not all arguments converted during string formatting";
	}
	*r_error = false;
	return formatted;
}

static int _parse_col(const String &p_str, int p_ofs) {
	int ig = 0;
	for (int i = 0; i < 2; i++) {
		int c = p_str[i + p_ofs];
		int v = 0;
		if (c >= '0' && c <= '9') {
			v = c - '0';
		} else if (c >= 'a' && c <= 'f') {
			v = c - 'a' + 10;
		} else if (c >= 'A' && c <= 'F') {
			v = c - 'A' + 10;
		} else {
			return -1;
		}
		ig = ig * 16 + v;
	}
	return ig;
}

Color color_html(const String &p_rgba) {
	String color = p_rgba;
	if (color.length() == 0) {
		return Color();
	}
	if (color[0] == '#') {
		color = color.substr(1, color.length() - 1);
	}
	if (color.length() == 3 || color.length() == 4) {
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

} // namespace standin
