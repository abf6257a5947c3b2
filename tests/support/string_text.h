#ifndef QV_TEST_STRING_TEXT_H
#define QV_TEST_STRING_TEXT_H

// Test helpers that turn String into std::string for readable assertions:
// printable ASCII stays, every other unit becomes "<hex>". And the reverse
// for building texts from explicit code units.

#include "core/ustring.h"

#include <cstdio>
#include <initializer_list>
#include <string>

inline std::string text(const String &p_s) {
	std::string out;
	for (int i = 0; i < p_s.length(); i++) {
		int32_t c = (int32_t)p_s[i];
		if (c >= 32 && c < 127) {
			out += (char)c;
		} else {
			char buf[16];
			snprintf(buf, sizeof(buf), "<%x>", (unsigned)c);
			out += buf;
		}
	}
	return out;
}

// A String of exactly these code units.
inline String units(std::initializer_list<uint32_t> p_units) {
	String s;
	for (uint32_t u : p_units) {
		s += (CharType)u;
	}
	return s;
}

#endif // QV_TEST_STRING_TEXT_H
