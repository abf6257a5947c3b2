// Expression texts as the tokenizer and parser see them: literals, the
// parse errors with their exact texts, operator grouping, the limits that
// keep hostile text from exhausting the stack or the clock, and the quirks
// callers rely on.

#include "core/classes/expression.h"
#include "tests/core/classes/expression_run.h"
#include "tests/support/error_capture.h"
#include "tests/support/variant_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace QV_TEST_UNIT {

namespace {

String repeat(const char *p_unit, int p_count) {
	std::string s;
	for (int i = 0; i < p_count; i++) {
		s += p_unit;
	}
	return String(s.c_str());
}

} // namespace

TEST(ExpressionParse, Literals) {
	struct Case {
		const char *text;
		Variant expected;
	} cases[] = {
		{ " 12 ", 12 },
		{ "2e3", 2000 }, // an exponent without '-' or '.' keeps the int
		{ "1e+3", 1000 },
		{ "1e", 1 },
		{ "1e-3", 0.001 },
		{ "2.5e2", 250.0 },
		{ "1.0e3", 1000.0 },
		{ "1E3", 1 }, // upper-case E ends the number; the rest is ignored
		{ "0x10", 0 }, // no hexadecimal: 0 and an ignored name
		{ ".5", 0.5 },
		{ "5.", 5.0 },
		{ "1.2.3", 1.2 },
		{ "1e30", (int64_t)INT64_MAX }, // an int literal past the range is held at the largest int
		{ "0e99999999999999", 0 },
		{ "'a\"b'", "a\"b" },
		{ "\"it's\"", "it's" },
		{ "'\\'\\\\\\/'", "'\\/" },
		{ "'\\b\\t\\n\\f\\r'", String::chr(8) + String::chr(9) + String::chr(10) + String::chr(12) + String::chr(13) },
		{ "'\\u0041\\u00e9'", String("A") + String::chr(0xe9) },
		{ "'\\q'", "q" },
		{ "'#?é'", String("#?") + String::chr(0xe9) },
		{ "null", Variant() },
		{ "true", true },
		{ "false", false },
		{ "PI", 3.141592653589793 },
		{ "TAU", 6.283185307179586 },
		{ "INF", INFINITY },
		{ "int(7)", 7 },
	};
	for (const Case &c : cases) {
		String text;
		text.parse_utf8(c.text);
		ExpressionRun r = run_expression(text);
		ASSERT_TRUE(r.parsed) << c.text << ": " << r.error;
		EXPECT_FALSE(r.failed) << c.text << ": " << r.error;
		EXPECT_TRUE(r.value == c.expected) << c.text << " gave " << typed(r.value) << ", expected " << typed(c.expected);
	}
	ExpressionRun nan = run_expression("NAN");
	EXPECT_TRUE(nan.value.get_type() == Variant::REAL && std::isnan(double(nan.value)));

	// Digits past the 64-bit range without an exponent: the number reader
	// holds them at the largest int, with its own report.
	ErrorCapture capture;
	EXPECT_TRUE(run_expression("99999999999999999999").value == Variant((int64_t)INT64_MAX));
	EXPECT_EQ(capture.count(), 1u);
}

TEST(ExpressionParse, WordsAreMatchedExactly) {
	Array inputs = array_of({ 10, 20, 30 });
	Vector<String> names;
	names.push_back("PI");
	names.push_back("x");
	names.push_back("x");
	// A name is the first input of that name; reserved words only by index.
	EXPECT_TRUE(run_expression("x", inputs, nullptr, names).value == Variant(20));
	EXPECT_TRUE(run_expression("PI", inputs, nullptr, names).value == Variant(3.141592653589793));
	EXPECT_TRUE(run_expression("$0 + $2", inputs, nullptr, names).value == Variant(40));
	// Without a base object a name that is no input is a property of nothing;
	// case matters.
	for (const char *text : { "True", "pi", "Int", "Sin" }) {
		ExpressionRun r = run_expression(text);
		EXPECT_TRUE(r.failed) << text;
		EXPECT_EQ(r.error, "self can't be used because instance is null (not passed)") << text;
	}
}

TEST(ExpressionParse, ErrorTexts) {
	struct Case {
		String text;
		const char *error;
	} cases[] = {
		{ "", "Expected expression." },
		{ " \n\t ", "Expected expression." },
		{ "1 +", "Expected expression." },
		{ "+1", "Expected expression." },
		{ "f(,1)", "Expected expression." },
		{ "()", "Expected expression." },
		{ "[,]", "Expected expression." },
		{ "{,}", "Expected expression." },
		{ "(1", "Expected ')'" },
		{ "[1 2]", "Expected ',' or ']'" },
		{ "{1 2}", "Expected ':'" },
		{ "{1: 2 3}", "Expected ',' or '}'" },
		{ "f(1 2)", "Expected ',' or ')'" },
		{ "a[1", "Expected ']' at end of index." },
		{ "a.(", "Expected identifier after '.'" },
		{ "a.abs()", "Expected identifier after '.'" }, // a built-in name is no identifier
		{ "a.min", "Expected identifier after '.'" },
		{ "sin", "Expected '('" },
		{ "int", "Expected '('" },
		{ "sin(1, 2)", "Builtin func 'sin' expects 1 arguments." },
		{ "randf(1)", "Builtin func 'randf' expects 0 arguments." },
		{ "range_lerp(1)", "Builtin func 'range_lerp' expects 5 arguments." },
		{ "a = b", "Expected '='" },
		{ "a ! = b", "Expected '='" },
		{ "a <<= b", "Expected '='" },
		{ "$", "Expected number after '$'" },
		{ "$ 1", "Expected number after '$'" },
		{ "'abc", "Unterminated String" },
		{ "1 'abc", "Unterminated String" }, // the look-ahead after a complete expression still reads
		{ "'abc\\", "Unterminated String" },
		{ "'\\u00", "Unterminated String" },
		{ "'\\u00g1'", "Malformed hex constant in string" },
		{ "#", "Unexpected character." },
		{ "1 ?", "Unexpected character." },
		{ String::chr(0xe9), "Unexpected character." },
		{ "1 +" + String::chr(CharType(0x80000000)) + "2", "Unexpected character." }, // not a blank though negative as a signed code
		{ String::chr(-1), "Unexpected character." },
		{ "a + not b", "Unexpected two consecutive operators." },
		{ "a == not b", "Unexpected two consecutive operators." },
		{ "a = 'x", "Expected '='" }, // the first error wins
	};
	for (const Case &c : cases) {
		Ref<Expression> e = memnew(Expression);
		EXPECT_EQ(e->parse(c.text), ERR_INVALID_PARAMETER) << c.text.utf8().get_data();
		EXPECT_EQ(std::string(e->get_error_text().utf8().get_data()), c.error) << c.text.utf8().get_data();
	}

	// Two operands left side by side: the folding also reports a method failure.
	for (const char *text : { "a not b", "a ~ b" }) {
		ErrorCapture capture;
		Ref<Expression> e = memnew(Expression);
		EXPECT_EQ(e->parse(text), ERR_INVALID_PARAMETER) << text;
		EXPECT_EQ(e->get_error_text(), "Yet another parser bug....") << text;
		EXPECT_EQ(capture.last(), "Method failed. Returning: __null") << text;
		EXPECT_EQ(capture.errors.back().function, "_parse_expression") << text;
	}
}

TEST(ExpressionParse, Grouping) {
	// Values chosen so that any other grouping gives another answer.
	struct Case {
		const char *text;
		Variant expected;
	} cases[] = {
		{ "2 + 3 * 4", 14 },
		{ "8 - 3 - 2", 3 },
		{ "10 - 4 - 3", 3 },
		{ "64 / 4 / 2", 8 },
		{ "1 | 2 == 3", true }, // bitwise before comparison
		{ "6 & 3 | 5 ^ 1", 6 }, // (6 & 3) | (5 ^ 1)
		{ "1 << 1 + 1", 4 },
		{ "-2 * 3", -6 },
		{ "2 * -3", -6 },
		{ "- - 3", 3 },
		{ "~ - 3", 2 }, // ~(-3)
		{ "- ~ 3", 4 }, // -(~3)
		{ "not 1 == 2", true }, // not (1 == 2)
		{ "not false and false", false }, // (not false) and false
		{ "not not true", true },
		{ "- not false", Variant() }, // -(not false): fails below
		{ "1 < 2 == true", true },
		{ "not 2 in [1]", true }, // not (2 in [1])
		{ "2 in [1] + [2]", true },
		{ "true and not false", true },
		{ "1 == - - 1", true },
		{ "[1, 2,][1]", 2 },
		{ "{'a': {'b': [5, 6]}}['a']['b'][1]", 6 },
		{ "1 2", 1 }, // the rest of the text is ignored
		{ "1 )", 1 },
		{ "(((7)))", 7 },
	};
	for (const Case &c : cases) {
		ExpressionRun r = run_expression(c.text);
		ASSERT_TRUE(r.parsed) << c.text << ": " << r.error;
		if (c.expected.get_type() == Variant::NIL) {
			EXPECT_TRUE(r.failed) << c.text;
			EXPECT_EQ(r.error, "Invalid operands to operator - (negation), bool and Nil.") << c.text;
			continue;
		}
		EXPECT_TRUE(r.value == c.expected) << c.text << " gave " << typed(r.value);
	}

	// A long list mixing two priorities folds like a short one.
	String text = repeat("2 * 3 + ", 500) + "1";
	EXPECT_TRUE(run_expression(text).value == Variant(3001));
}

TEST(ExpressionParse, DepthLimits) {
	// Nesting of sub-expressions: exactly the limit parses, one more does not.
	int n = Expression::MAX_NESTING;
	EXPECT_TRUE(run_expression(repeat("(", n) + "1" + repeat(")", n)).parsed);
	EXPECT_TRUE(run_expression(repeat("[", n) + repeat("]", n)).parsed);
	for (const String &text : { repeat("(", n + 1) + "1" + repeat(")", n + 1), repeat("[", 100000),
				 repeat("sin(", n + 1) + "1" + repeat(")", n + 1), repeat("{1:", n + 1) }) {
		ExpressionRun r = run_expression(text);
		EXPECT_FALSE(r.parsed);
		EXPECT_EQ(r.error, "Expression nested too deeply.");
	}

	// The tree itself: chains built without recursion in the parser.
	int d = Expression::MAX_DEPTH;
	EXPECT_TRUE(run_expression(repeat("1+", d - 1) + "1").value == Variant(d));
	for (const String &text : { repeat("1+", d) + "1", repeat("-", d) + "1", String("a") + repeat(".b", d) }) {
		ExpressionRun r = run_expression(text);
		EXPECT_FALSE(r.parsed);
		EXPECT_EQ(r.error, "Expression nested too deeply.");
	}
}

TEST(ExpressionParse, LongTextsAndReparsing) {
	// Hundreds of thousands of nodes are built and freed without recursion.
	String text = "[" + repeat("1,", 200000) + "]";
	Ref<Expression> e = memnew(Expression);
	ASSERT_EQ(e->parse(text), OK);
	Variant v = e->execute();
	ASSERT_EQ(v.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(v).size(), 200000);

	// A failed parse leaves no tree; the next good one clears the message.
	ErrorCapture capture;
	EXPECT_EQ(e->parse("(1"), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(e->execute().get_type() == Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"error_set\" is true. Returned: Variant()");
	EXPECT_EQ(e->parse("1 + 1"), OK);
	EXPECT_EQ(e->get_error_text(), "");
	EXPECT_TRUE(e->execute() == Variant(2));
}

} // namespace QV_TEST_UNIT
