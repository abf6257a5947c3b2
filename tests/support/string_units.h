#ifndef QV_TEST_STRING_UNITS_H
#define QV_TEST_STRING_UNITS_H

// Builds a String from raw code units, for tests that need units beyond
// ASCII (case tables, sign-extended bytes) without relying on any decoder.

#include "core/string/ustring.h"

#include <initializer_list>

inline String units(std::initializer_list<int32_t> p_units) {
	String s;
	for (int32_t u : p_units) {
		s += (CharType)u;
	}
	return s;
}

#endif // QV_TEST_STRING_UNITS_H
