#include "core/variant_standins.h"

#include "core/variant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace standin {

String itos(int64_t p_val) {
	char buf[32];
	snprintf(buf, sizeof(buf), "%lld", (long long)p_val);
	return String(buf);
}

String num(double p_num) {
	char buf[256];
	snprintf(buf, sizeof(buf), "%lf", p_num);
	buf[255] = 0;
	if (strchr(buf, '.')) {
		int l = (int)strlen(buf);
		while (l > 0 && buf[l - 1] == '0') {
			buf[--l] = 0;
		}
		if (l > 0 && buf[l - 1] == '.') {
			buf[--l] = 0;
		}
	}
	return String(buf);
}

int64_t to_int64(const String &p_str) {
	uint64_t v = 0;
	int sign = 1;
	for (int i = 0; i < p_str.length(); i++) {
		CharType c = p_str[i];
		if (c >= '0' && c <= '9') {
			v = v * 10 + (c - '0');
			if (v > (uint64_t)INT64_MAX) {
				return sign > 0 ? INT64_MAX : INT64_MIN;
			}
		} else if (c == '-' && v == 0) {
			sign = -sign;
		} else if (c == '.') {
			break;
		}
	}
	return (int64_t)v * sign;
}

int to_int(const String &p_str) {
	int64_t v = to_int64(p_str);
	return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int)v);
}

double to_double(const String &p_str) {
	char buf[128];
	int n = MIN(p_str.length(), 127);
	for (int i = 0; i < n; i++) {
		buf[i] = (char)p_str[i];
	}
	buf[n] = 0;
	return strtod(buf, nullptr);
}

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

} // namespace standin
