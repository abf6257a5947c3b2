// The number parsers on arbitrary text: they never fail, keep their end
// pointer inside the text, and agree with plain oracles where the result is
// exactly defined (short decimal integers, short hexadecimal numbers).
//
// Input bytes become units 0..255 (0 units included).

#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	String s;
	std::string bytes;
	for (size_t i = 0; i < size; i++) {
		s += (CharType)data[i];
		bytes += (char)data[i];
	}

	const int i32 = s.to_int();
	const int64_t i64 = s.to_int64();
	const int64_t units = String::to_int(s.c_str(), s.length());
	const int cstr = String::to_int(bytes.c_str(), (int)bytes.size());
	const int cstr_dot = String::to_int(bytes.c_str());
	(void)units;
	(void)cstr;
	(void)cstr_dot;
	const int hex = s.hex_to_int(false);
	(void)s.hex_to_int(true);
	(void)s.hex_to_int64(true);
	const int64_t hex64 = s.hex_to_int64(false);
	(void)s.is_valid_float();
	(void)s.is_valid_hex_number(true);
	(void)s.is_valid_identifier();
	(void)s.is_valid_ip_address();
	(void)s.split_floats(",");
	(void)s.split_ints(" ", false);
	(void)s.pad_decimals(3);
	(void)s.pad_zeros(5);

	const double d = s.to_double();
	const CharType *end = nullptr;
	const double d2 = built_in_strtod<CharType>(s.c_str(), &end);
	if (end < s.c_str() || end > s.c_str() + s.length()) {
		__builtin_trap();
	}
	if (!(d == d2 || (std::isnan(d) && std::isnan(d2)))) {
		__builtin_trap(); // to_double is built_in_strtod of the text
	}
	(void)String::num(d, (int)(size % 20) - 2);
	(void)String::num_scientific(d);

	// Short decimal integers are exact in every parser.
	if (s.is_valid_integer() && s.length() <= 10) {
		int64_t v = 0;
		bool neg = false;
		for (int i = 0; i < s.length(); i++) {
			if (s[i] == '-') {
				neg = true;
			} else if (s[i] >= '0' && s[i] <= '9') {
				v = v * 10 + (s[i] - '0');
			}
		}
		v = neg ? -v : v;
		if (i64 != v) {
			__builtin_trap();
		}
		if (v >= INT32_MIN && v <= INT32_MAX && i32 != v) {
			__builtin_trap();
		}
		if (s.to_double() != (double)v) {
			__builtin_trap(); // up to 18 digits the mantissa is exact
		}
	}
	// Short hexadecimal numbers without prefix.
	if (s.is_valid_hex_number(false) && s[0] != '+' && s.length() <= 8) {
		int64_t v = 0;
		bool neg = false;
		for (int i = 0; i < s.length(); i++) {
			CharType c = s[i];
			if (c == '-') {
				neg = true;
				continue;
			}
			v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
		}
		v = neg ? -v : v;
		if (hex64 != v || (v >= INT32_MIN && v <= INT32_MAX && hex != v)) {
			__builtin_trap();
		}
	}
	return 0;
}
