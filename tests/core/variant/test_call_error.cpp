// Texts of failed dynamic calls, and vformat.

#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Supplies the class name that stands before "::" in the expected texts.
class Node : public Object {
public:
	String get_class() const override { return "Node"; }
};

// Fills in a CallError by hand, so each text can be checked without making a call that fails.
// p_arg has two meanings: the zero-based index of the bad argument for a failed conversion, and
// the expected number of arguments for a wrong count.
std::string text(Variant::CallError::Error p_kind, int p_arg, Variant::Type p_expected, const Variant **p_args, int p_count) {
	Node node;
	Variant::CallError ce;
	ce.error = p_kind;
	ce.arg_index = p_arg;
	ce.expected_type = p_expected;
	return S(Variant::get_call_error_text(&node, StringName("jump"), p_args, p_count, ce));
}

} // namespace

TEST(CallError, Texts) {
	Variant arg = "x";
	const Variant *args[] = { &arg };
	EXPECT_EQ(text(Variant::CallError::CALL_METHOD_NOT_FOUND, 0, Variant::NIL, nullptr, 0), "'Node::jump': Method not found.");
	// Index 0 is printed as argument 1.
	EXPECT_EQ(text(Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, 0, Variant::INT, args, 1), "'Node::jump': Cannot convert argument 1 from String to int.");
	// Without an argument array the source type can't be read, so a placeholder takes its place,
	// even though the count says 1.
	EXPECT_EQ(text(Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, 0, Variant::INT, nullptr, 1), "'Node::jump': Cannot convert argument 1 from [missing argptr, type unknown] to int.");
	// Here the 2 is the expected count, and the 1 comes from p_count.
	EXPECT_EQ(text(Variant::CallError::CALL_TOO_FEW_ARGUMENTS, 2, Variant::NIL, args, 1), "'Node::jump': Method expected 2 arguments, but called with 1.");
	EXPECT_EQ(text(Variant::CallError::CALL_TOO_MANY_ARGUMENTS, 0, Variant::NIL, args, 1), "'Node::jump': Method expected 0 arguments, but called with 1.");
	EXPECT_EQ(text(Variant::CallError::CALL_NULL_INSTANCE, 0, Variant::NIL, nullptr, 0), "'Node::jump': Instance is null");
	// Success has a fixed text without the class and method prefix.
	EXPECT_EQ(text(Variant::CallError::CALL_OK, 0, Variant::NIL, nullptr, 0), "Call OK");
}

TEST(CallError, Vformat) {
	EXPECT_EQ(S(vformat("%d apples", 3)), "3 apples");
	EXPECT_EQ(S(vformat("%s-%s-%s", 1, "b", 2.5)), "1-b-2.5");
	ErrorCapture capture;
	// The second %s has no value, so the result is an empty string, not the message that sprintf
	// gives for missing arguments.
	EXPECT_EQ(S(vformat("%s and %s", 1)), "");
	EXPECT_EQ(capture.last(), "Condition \"error\" is true. Returned: String()");
	EXPECT_EQ(capture.errors.back().function, "vformat");
	// The list ends at the first Nil: the 5 is never passed.
	capture.clear();
	// With Nil first, %s gets no value at all, and the call fails with one report.
	EXPECT_EQ(S(vformat("%s", Variant(), 5)), "");
	EXPECT_EQ(capture.count(), 1u);
}

} // namespace QV_TEST_UNIT
