#ifndef QV_TEST_VARIANT_UTIL_H
#define QV_TEST_VARIANT_UTIL_H

// Helpers shared by the Variant tests: text as std::string for readable
// assertions, and small counted objects.

#include "core/variant/variant.h"
#include "core/variant/variant_types.h"

#include <string>

// The text of a String (ASCII in these tests).
inline std::string S(const String &p_str) {
	std::string r;
	for (int i = 0; i < p_str.length(); i++) {
		r += (char)p_str[i];
	}
	return r;
}

// The text form of a value.
inline std::string T(const Variant &p_v) {
	return S(p_v.operator String());
}

// A Reference that counts its destructions.
class CountedRef : public Reference {
public:
	static int deleted;
	String get_class() const override { return "CountedRef"; }
	~CountedRef() override { deleted++; }
};

#endif // QV_TEST_VARIANT_UTIL_H
