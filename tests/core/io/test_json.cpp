// JSON: the printer's exact text, the reader's accepted forms and its
// messages and lines, and the depth limits of both.

#include "core/io/json.h"
#include "core/math/vector2.h"
#include "core/templates/pool_vector.h"
#include "tests/support/error_capture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

struct Parsed {
	Error err;
	Variant value;
	std::string text;
	int line;
};

Parsed parse(const String &p_json) {
	Parsed p;
	String text = "untouched";
	p.value = "untouched";
	p.line = -1;
	p.err = JSON::parse(p_json, p.value, text, p.line);
	p.text = text.utf8().get_data();
	return p;
}

std::string print(const Variant &p_value, const String &p_indent = "", bool p_sort = false) {
	return JSON::_print_var(p_value, p_indent, 0, p_sort).utf8().get_data();
}

} // namespace

TEST(JSON, PrintsTheEngineTextForm) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = Array();
	EXPECT_EQ(print(d, "\t", true), "{\n\t\"a\": [\n\n\t],\n\t\"b\": 1\n}");
	EXPECT_EQ(print(d, "\t", false), "{\n\t\"b\": 1,\n\t\"a\": [\n\n\t]\n}");
	EXPECT_EQ(print(d), "{\"b\":1,\"a\":[]}");
	EXPECT_EQ(print(Dictionary()), "{}");
	EXPECT_EQ(print(Dictionary(), " "), "{\n\n}");

	Dictionary int_key;
	int_key[1] = "x";
	EXPECT_EQ(print(int_key), "{\"1\":\"x\"}");

	struct Case {
		Variant value;
		const char *text;
	};
	PoolIntArray ints;
	ints.push_back(3);
	PoolByteArray bytes;
	bytes.push_back(3);
	const Case cases[] = {
		{ 1.5, "1.5" }, { 2.0, "2" }, { 1.23456789, "1.234568" }, { 0.0000001, "0" }, { -0.0000001, "-0" },
		{ int64_t(-9007199254740993LL), "-9007199254740993" }, { Variant(), "null" }, { true, "true" },
		{ String("q\"\\\n\t\v/\x01"), "\"q\\\"\\\\\\n\\t\\v/\x01\"" }, { ints, "[3]" }, { bytes, "\"[PoolByteArray]\"" },
		{ Vector2(1, 2), "\"(1, 2)\"" }, { INFINITY, "inf" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(print(c.value), c.text);
	}
}

TEST(JSON, ReadsValues) {
	Parsed p = parse("{\"a\": [1, 007, 1., -.5, true, null, \"\\u0041\\q\\/\"], \"a\": 2, \"b\": {},}");
	ASSERT_EQ(p.err, OK) << p.text;
	Dictionary d = p.value;
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(d.keys()[0], Variant("a")); // a repeated key keeps its first place
	EXPECT_EQ(d["a"].get_type(), Variant::REAL); // the later value wins; numbers are floats
	EXPECT_EQ(double(d["a"]), 2.0);

	p = parse("[1, 007, 1., -.5, \"\\u0041\\q\\/\t\n\"]");
	ASSERT_EQ(p.err, OK);
	Array a = p.value;
	EXPECT_EQ(double(a[1]), 7.0);
	EXPECT_EQ(double(a[2]), 1.0);
	EXPECT_EQ(double(a[3]), -0.5);
	EXPECT_EQ(String(a[4]), "Aq/\t\n");
	EXPECT_EQ(p.line, 1); // the line feed in the string counts

	// Only the first value is read; a lone minus is the number -0.
	p = parse("null7 garbage");
	EXPECT_EQ(p.err, OK);
	EXPECT_EQ(p.value.get_type(), Variant::NIL);
	p = parse("-");
	EXPECT_EQ(p.err, OK);
	EXPECT_TRUE(std::signbit(double(p.value)));
	p = parse("\"\\v\"");
	EXPECT_EQ(String(p.value), "v"); // the printer's \v reads back as the letter

	p = parse("{\"\": 1, \"\": 2}"); // the empty key is a key like any other
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(double(Dictionary(p.value)[""]), 2.0);
}

// Numbers go through the engine's decimal reader: correctly rounded,
// subnormals included.
TEST(JSON, NumbersReadBackExactly) {
	Parsed p = parse("[2.2250738585072014e-308, 4.9406564584124654e-324, 1.2345678901234567e-300, 0.30000000000000004, -1.7976931348623157e308]");
	ASSERT_EQ(p.err, OK) << p.text;
	const Array a = p.value;
	const double expected[] = { 2.2250738585072014e-308, 4.9406564584124654e-324, 1.2345678901234567e-300, 0.30000000000000004, -1.7976931348623157e308 };
	ASSERT_EQ(a.size(), 5);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(double(a[i]), expected[i]) << i;
	}
}

// "\\u" escapes are UTF-16: a surrogate pair is one code point (an emoji as
// web services escape it; as two units its UTF-8 would not be the emoji's),
// a half on its own stays that unit.
TEST(JSON, SurrogatePairsAreOneCodePoint) {
	struct Case {
		const char *json;
		std::string utf8;
	};
	const Case cases[] = {
		{ "\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80" },
		{ "\"a\\uD83D\\uDE00b\"", "a\xF0\x9F\x98\x80" "b" },
		{ "\"\\ud83d\"", "\xED\xA0\xBD" },
		{ "\"\\ude00\\ud83d\"", "\xED\xB8\x80\xED\xA0\xBD" },
		{ "\"\\ud83dx\"", "\xED\xA0\xBDx" },
		{ "\"\\ud83d\\u0041\"", "\xED\xA0\xBD" "A" },
		{ "\"\\ud83d\\ud83d\\ude00\"", "\xED\xA0\xBD\xF0\x9F\x98\x80" },
		{ "\"\\ud83d\\n\"", "\xED\xA0\xBD\n" },
	};
	for (const Case &c : cases) {
		Parsed p = parse(c.json);
		ASSERT_EQ(p.err, OK) << c.json << ": " << p.text;
		EXPECT_EQ(String(p.value).utf8().get_data(), c.utf8) << c.json;
	}
	EXPECT_EQ(String(parse("\"\\ud83d\\ude00\"").value).length(), 1);
	// A pair cut short is still an error of its own.
	EXPECT_EQ(parse("\"\\ud83d\\ude0\"").text, "Malformed hex constant in string");
}

TEST(JSON, ErrorsWithTheirTextAndLine) {
	struct Case {
		const char *json;
		const char *text;
		int line;
	};
	const Case cases[] = {
		{ "", "untouched", 0 },
		{ " \n \n", "Expected value, got EOF.", 2 },
		{ ".5", "Unexpected character.", 0 },
		{ "+1", "Unexpected character.", 0 },
		{ "True", "Expected 'true','false' or 'null', got 'True'.", 0 },
		{ "nulls", "Expected 'true','false' or 'null', got 'nulls'.", 0 },
		{ "[-]", "Expected ','", 0 },
		{ "[,1]", "Expected value, got ','.", 0 },
		{ "[1 2]", "Expected ','", 0 },
		{ "[1", "Expected ']'", 0 },
		{ "[1 ", "Expected ','", 0 },
		{ "{\"a\":1", "Expected '}'", 0 },
		{ "{\"a\":1 ", "Expected '}' or ','", 0 },
		{ "{1:2}", "Expected key", 0 },
		{ "{\"a\" 2}", "Expected ':'", 0 },
		{ "\"abc", "Unterminated String", 0 },
		{ "\"\\u12", "Unterminated String", 0 },
		{ "\"\\u12G4\"", "Malformed hex constant in string", 0 },
		{ "}", "Expected value, got '}'.", 0 },
		{ "[\n1,\n@]", "Unexpected character.", 2 },
		{ "inf", "Expected 'true','false' or 'null', got 'inf'.", 0 },
	};
	for (const Case &c : cases) {
		Parsed p = parse(c.json);
		EXPECT_EQ(p.err, ERR_PARSE_ERROR) << c.json;
		EXPECT_EQ(p.text, c.text) << c.json;
		EXPECT_EQ(p.line, c.line) << c.json;
		EXPECT_EQ(String(p.value), "untouched") << c.json;
	}
}

TEST(JSON, NestingIsBoundedBothWays) {
	String deep;
	for (int i = 0; i < JSON::MAX_DEPTH; i++) {
		deep += "[";
	}
	String closing;
	for (int i = 0; i < JSON::MAX_DEPTH; i++) {
		closing += "]";
	}
	EXPECT_EQ(parse(deep + closing).err, OK);
	Parsed p = parse("[" + deep + "]" + closing);
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.text, "Too deeply nested");

	// A container that holds itself has no JSON text: nothing is printed
	// (null where it repeats read back as another value).
	Array self;
	self.push_back(1);
	self.push_back(self);
	ErrorCapture capture;
	EXPECT_EQ(print(self), "");
	EXPECT_EQ(capture.count(), 1u);
	self.clear();
}

} // namespace QV_TEST_UNIT
