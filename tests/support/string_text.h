#ifndef QV_TEST_STRING_TEXT_H
#define QV_TEST_STRING_TEXT_H

// Turns a String into std::string for readable assertions: printable ASCII
// stays, every other unit becomes "<hex>".

#include "core/string/ustring.h"
#include "tests/support/string_units.h"

#include <cstdio>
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

#endif // QV_TEST_STRING_TEXT_H
