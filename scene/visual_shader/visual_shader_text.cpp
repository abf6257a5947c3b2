#include "scene/visual_shader/visual_shader_text.h"

#include <charconv>
#include <cmath>

String vs_fixed(double p_value, int p_decimals) {
	// to_chars is exact and never looks at the locale; the sign is written
	// by hand so that negative zero keeps its "-". A NaN is not below zero
	// whatever its sign bit, so it never gets one.
	const double magnitude = std::fabs(p_value);
	char buf[400];
	const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), magnitude, std::chars_format::fixed, p_decimals);
	*(r.ec == std::errc() ? r.ptr : buf) = 0;
	String digits(buf);
	if (!std::isfinite(magnitude)) {
		digits = String(std::isnan(magnitude) ? "nan" : "inf") + "." + String("000000000000").substr(0, p_decimals);
	}
	const bool negative = p_value < 0 || (p_value == 0 && std::signbit(p_value));
	return negative ? "-" + digits : digits;
}
String vs_fill(const char *p_template, const String *p_input_vars, const String *p_output_vars) {
	String out;
	const char *run = p_template; // start of the literal text still to copy
	const char *c = p_template;
	while (*c) {
		if (*c != '{') {
			c++;
			continue;
		}
		const bool is_in = c[1] == 'i' && c[2] == 'n';
		const bool is_out = c[1] == 'o' && c[2] == 'u' && c[3] == 't';
		const char *d = c + (is_in ? 3 : 4);
		if ((!is_in && !is_out) || *d < '0' || *d > '9') {
			c++;
			continue;
		}
		int index = 0;
		while (*d >= '0' && *d <= '9') {
			index = index * 10 + (*d - '0');
			d++;
		}
		if (*d != '}') {
			c++;
			continue;
		}
		for (const char *r = run; r < c; r++) {
			out += CharType(*r);
		}
		out += is_in ? p_input_vars[index] : p_output_vars[index];
		c = d + 1;
		run = c;
	}
	return out + String(run);
}
