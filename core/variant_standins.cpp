/*
 * Expands the format in one left-to-right pass, with *r_error true until the last step, so an
 * early return hands back a reason, not partly formatted text.
 */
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
		// Consumes the character after '%' too, so "%%" gives one '%' and takes no value.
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
	// Surplus values fail as well: "%d" with two values gets here with value_index 1 against size
	// 2.
	if (value_index != p_values.size()) {
		return "not all arguments converted during string formatting";
	}
	*r_error = false;
	return formatted;
}

} // namespace standin
