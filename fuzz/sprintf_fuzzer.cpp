// printf-style formatting and placeholder filling on arbitrary format text.
//
// Input: the first byte picks how many of a fixed list of values are passed
// (an int, a negative int, a real, text, a bool, an array); the other bytes
// become units 0..255 of the format. A failed call returns one of the known
// messages; text without "%" comes back as it was, up to its first 0 unit.
// Formats with widths or precisions of more than four digits are skipped:
// they ask for texts that large, which is not what this target looks for.

#include "core/variant/variant.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

// Whether some conversion of the format carries more than four digits.
bool has_long_number(const uint8_t *p_data, size_t p_size) {
	bool in_format = false;
	int digits = 0;
	for (size_t i = 0; i < p_size; i++) {
		const uint8_t c = p_data[i];
		if (!in_format) {
			in_format = c == '%';
			digits = 0;
		} else if (c >= '0' && c <= '9') {
			if (++digits > 4) {
				return true;
			}
		} else if (c != '-' && c != '+' && c != '.' && c != '*') {
			in_format = false;
		}
	}
	return false;
}

bool is_known_failure(const String &p_text) {
	static const char *const messages[] = {
		"incomplete format",
		"unsupported format character",
		"too many decimal points in format",
		"* wants number",
		"a number is required",
		"not enough arguments for format string",
		"not all arguments converted during string formatting",
		"left justification cannot be used with zeros as the padding",
		"unsigned byte integer is lower than maximum",
		"unsigned byte integer is greater than maximum",
		"%c requires number or single-character string",
	};
	for (const char *m : messages) {
		if (p_text == m) {
			return true;
		}
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 4096 || has_long_number(data + 1, size - 1)) {
		return 0;
	}
	Array inner;
	inner.push_back("k");
	inner.push_back(3);
	const Variant all[] = { 42, -7, 2.5, "ab", true, inner };
	const int count = data[0] % (int)(sizeof(all) / sizeof(all[0]) + 1);
	Array values;
	for (int i = 0; i < count; i++) {
		values.push_back(all[i]);
	}
	const String format = fuzz_units_of(data + 1, size - 1);

	bool error = false;
	const String out = format.sprintf(values, &error);
	if (error && !is_known_failure(out)) {
		__builtin_trap();
	}
	const String head = String(format.c_str()); // up to the first 0 unit
	if (head.find("%") < 0 && !error != (count == 0)) {
		__builtin_trap(); // plain text fails exactly when values are left over
	}
	if (head.find("%") < 0 && !error && !(out == head)) {
		__builtin_trap();
	}

	(void)format.format(values, "{_}");
	(void)format.format(values, "{}");
	return 0;
}
