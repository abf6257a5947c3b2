// UTF-8 decoding of arbitrary bytes. A successful decode holds only values
// the encoder can write (31 bits, surrogates included), and its own encoding
// decodes back to the same text and is never longer than the bytes it was
// read from (a longer overlong form decodes to its value and is written back
// in the shortest); a failed one leaves either the old text or units that are
// decoded values or U+FFFD. No result holds a 0 unit: a 0 byte ends the input.

#include "core/string/ustring.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool is_unit(CharType c) {
	return c >= 0 && (uint32_t)c <= 0x7FFFFFFFu;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	const char *bytes = (const char *)data;
	const int len = (int)size;

	String s("previous");
	const bool failed = s.parse_utf8(bytes, len);
	for (int i = 0; i < s.length(); i++) {
		if (!is_unit(s[i]) || s[i] == 0) {
			__builtin_trap();
		}
	}
	if (failed) {
		return 0;
	}

	// The input as the decoder reads it: without a byte order mark, up to the first 0 byte.
	size_t from = 0;
	if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
		from = 3;
	}
	size_t to = from;
	while (to < size && data[to] != 0) {
		to++;
	}
	const CharString back = s.utf8();
	if ((size_t)back.length() > to - from) {
		__builtin_trap();
	}
	String again;
	if (again.parse_utf8(back.get_data(), back.length(), false) || again != s) {
		__builtin_trap();
	}
	return 0;
}
