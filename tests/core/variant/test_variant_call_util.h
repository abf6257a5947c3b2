#ifndef QV_TEST_VARIANT_CALL_UTIL_H
#define QV_TEST_VARIANT_CALL_UTIL_H

// Helpers of the built-in method tests: calling a method by name with a
// list of arguments, and building values from a type and arguments.

#include "core/variant/variant.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// Calls p_method on p_self (in place, as scripts do) and returns the result;
// the call error goes to r_error when given, else it must be CALL_OK.
inline Variant vcall(Variant &p_self, const char *p_method, std::initializer_list<Variant> p_args = {}, Variant::CallError *r_error = nullptr) {
	std::vector<const Variant *> ptrs;
	for (const Variant &a : p_args) {
		ptrs.push_back(&a);
	}
	Variant::CallError ce;
	Variant ret = p_self.call(StringName(p_method), ptrs.data(), (int)ptrs.size(), ce);
	if (r_error) {
		*r_error = ce;
	} else {
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	}
	return ret;
}

// The same on a temporary value (for methods that do not change it).
inline Variant vcall_on(Variant p_self, const char *p_method, std::initializer_list<Variant> p_args = {}) {
	return vcall(p_self, p_method, p_args);
}

// Variant::construct with a list of arguments.
inline Variant vconstruct(Variant::Type p_type, std::initializer_list<Variant> p_args, Variant::CallError *r_error = nullptr, bool p_strict = true) {
	std::vector<const Variant *> ptrs;
	for (const Variant &a : p_args) {
		ptrs.push_back(&a);
	}
	Variant::CallError ce;
	Variant ret = Variant::construct(p_type, ptrs.data(), (int)ptrs.size(), ce, p_strict);
	if (r_error) {
		*r_error = ce;
	} else {
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << Variant::get_type_name(p_type).utf8().get_data();
	}
	return ret;
}

#endif // QV_TEST_VARIANT_CALL_UTIL_H
