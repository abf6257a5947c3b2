#include "core/variant_standins.h"

#include "core/variant.h"

String String::sprintf(const Array &p_values, bool *r_error) const {
	String formatted;
	int value_index = 0;
	*r_error = true;
	for (int i = 0; i < length(); i++) {
		CharType c = (*this)[i];
		if (c != '%') {
			formatted += String(&c, 1);
			continue;
		}
		if (i + 1 >= length()) {
			return "incomplete format";
		}
		CharType f = (*this)[++i];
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
