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

// Equal values, floats and math values within the engine's approximate equality.
inline bool approx_equal(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	switch (p_a.get_type()) {
		case Variant::REAL:
			return Math::is_equal_approx((float)p_a, (float)p_b);
		case Variant::VECTOR2:
			return ((Vector2)p_a).is_equal_approx(p_b);
		case Variant::VECTOR3:
			return ((Vector3)p_a).is_equal_approx(p_b);
		case Variant::RECT2:
			return ((Rect2)p_a).is_equal_approx(p_b);
		case Variant::AABB:
			return ((AABB)p_a).is_equal_approx(p_b);
		case Variant::PLANE:
			return ((Plane)p_a).is_equal_approx(p_b);
		case Variant::QUAT:
			return ((Quat)p_a).is_equal_approx(p_b);
		case Variant::COLOR:
			return ((Color)p_a).is_equal_approx(p_b);
		case Variant::BASIS:
			return ((Basis)p_a).is_equal_approx(p_b);
		case Variant::TRANSFORM2D:
			return ((Transform2D)p_a).is_equal_approx(p_b);
		case Variant::TRANSFORM:
			return ((Transform)p_a).is_equal_approx(p_b);
		default:
			return p_a == p_b;
	}
}

// One call and its expected result, for tables of cases.
struct CallCase {
	Variant self;
	const char *method;
	std::vector<Variant> args;
	Variant expected;
};

// Runs every case on a copy of its value and checks the result approximately.
inline void check_cases(const CallCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		const CallCase &c = p_cases[i];
		std::vector<const Variant *> ptrs;
		for (const Variant &a : c.args) {
			ptrs.push_back(&a);
		}
		Variant self = c.self;
		Variant::CallError ce;
		Variant ret = self.call(StringName(c.method), ptrs.data(), (int)ptrs.size(), ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << c.method;
		EXPECT_TRUE(approx_equal(ret, c.expected)) << "case " << i << ": " << String(c.self).utf8().get_data() << "." << c.method
												   << " gave " << String(ret).utf8().get_data() << ", expected " << String(c.expected).utf8().get_data();
	}
}

template <size_t N>
inline void check_cases(const CallCase (&p_cases)[N]) {
	check_cases(p_cases, N);
}

#endif // QV_TEST_VARIANT_CALL_UTIL_H
