// Reshaping text: placeholders filled from arrays and dictionaries, dedent
// and the identifier-to-words conversions. Expected texts worked out by hand.

#include "core/string/ustring.h"
#include "core/variant/variant.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/variant_values.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace QV_TEST_UNIT {

namespace {

// Entries in the order given.
Dictionary dictionary_of(std::initializer_list<std::pair<Variant, Variant>> p_entries) {
	Dictionary d;
	for (const std::pair<Variant, Variant> &e : p_entries) {
		d[e.first] = e.second;
	}
	return d;
}

TEST(StringFormat, Placeholders) {
	struct Case {
		const char *text;
		Variant values;
		const char *placeholder;
		const char *result;
	};
	const Case cases[] = {
		{ "{0} and {1} and {0}", array_of({ "a", "b" }), "{_}", "a and b and a" },
		{ "{name} is {age}", dictionary_of({ { "name", "Ann" }, { "age", 30 } }), "{_}", "Ann is 30" },
		{ "{name} is {age}", array_of({ array_of({ "name", "Ann" }), array_of({ "age", 30 }) }), "{_}", "Ann is 30" },
		// Each replacement works on the text the earlier ones left.
		{ "{a}{b}", dictionary_of({ { "b", "{a}" }, { "a", "x" } }), "{_}", "xx" },
		{ "{0}{1}", array_of({ "{1}", "y" }), "{_}", "yy" },
		// One pair of enclosing double quotes goes, from keys and values alike.
		{ "{q}", array_of({ array_of({ "q", "\"hi\"" }) }), "{_}", "hi" },
		{ "{k}|{m}", dictionary_of({ { "\"k\"", "\"" }, { "m", "\"a" } }), "{_}", "|\"a" },
		{ "{0}{1}", array_of({ 1.5, Variant(true) }), "{_}", "1.5True" },
		// Without "_", plain values fill the placeholder in order and pairs replace it everywhere.
		{ "{}-{}", array_of({ "a", "b", "c" }), "{}", "a-b" },
		{ "{}{}", array_of({ array_of({ "k", "v" }) }), "{}", "vv" },
		{ "$0 $1 $0", array_of({ "x", "y" }), "$_", "x y x" },
		{ "{0}", array_of({}), "{_}", "{0}" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		EXPECT_EQ(text(String(c.text).format(c.values, c.placeholder)), c.result) << c.text;
		EXPECT_EQ(capture.count(), 0u) << c.text;
	}
}

TEST(StringFormat, PlaceholderErrors) {
	ErrorCapture capture;
	// A pair of the wrong size is skipped with a report; the rest still applies.
	const Array values = array_of({ array_of({ 1, 2, 3 }), array_of({ "x", "y" }), array_of({ 1 }) });
	EXPECT_EQ(text(String("{0}{x}").format(values, "{_}")), "{0}y");
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.errors[0].error, "STRING.format Inner Array size != 2 ");
	EXPECT_EQ(capture.errors[0].function, "format");

	capture.clear();
	EXPECT_EQ(text(String("{0}").format(5, "{_}")), "{0}");
	EXPECT_EQ(capture.last(), "Invalid type: use Array or Dictionary.");
	EXPECT_EQ(capture.count(), 1u);
}

TEST(StringFormat, Dedent) {
	struct Case {
		const char *text;
		const char *dedented;
	};
	const Case cases[] = {
		{ "    a\n      b\n    c", "a\n  b\nc" },
		{ "  a\n b", "a\nb" }, // less indented: loses only what it has
		{ "\ta\n  b", "a\n  b" }, // a different indentation character stops the cut
		{ "  a\n   \n  b", "a\n\nb" }, // blank lines contribute nothing
		{ "\n  a  ", "\na  " }, // trailing white space stays
		{ "a\n  ", "a\n" },
		{ "  a\n\n", "a\n\n" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.text).dedent()), text(String(c.dedented))) << c.text;
	}
}

TEST(StringFormat, CamelcaseAndCapitalize) {
	struct Case {
		const char *text;
		const char *underscored;
		const char *lowered;
		const char *capitalized;
	};
	const Case cases[] = {
		{ "CamelCase", "Camel_Case", "camel_case", "Camel Case" },
		{ "someName", "some_Name", "some_name", "Some Name" },
		{ "RGBColor", "RGB_Color", "rgb_color", "Rgb Color" },
		{ "Vector2", "Vector_2", "vector_2", "Vector 2" },
		{ "Area2DThing", "Area_2D_Thing", "area_2d_thing", "Area 2d Thing" },
		{ "a2b", "a_2b", "a_2b", "A 2b" },
		{ "a2bc", "a_2_bc", "a_2_bc", "A 2 Bc" },
		{ "already_Snake", "already__Snake", "already__snake", "Already Snake" },
		{ "ABC", "ABC", "abc", "Abc" },
		{ "  some__name ", "  some__name ", "  some__name ", "Some Name" },
		{ "", "", "", "" },
	};
	for (const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(text(s.camelcase_to_underscore(false)), c.underscored) << c.text;
		EXPECT_EQ(text(s.camelcase_to_underscore(true)), c.lowered) << c.text;
		EXPECT_EQ(text(s.capitalize()), c.capitalized) << c.text;
	}
}

TEST(StringFormat, CapitalizeUsesTheCaseTable) {
	// The first letter of each word is raised through the case table, not ASCII only.
	EXPECT_EQ(text(units({ 0xE9, 't', 0xE9 }).capitalize()), "<c9>t<e9>");
	EXPECT_EQ(text(String("x\ty").capitalize()), "X<9>y"); // only spaces separate words
}

} // namespace

} // namespace QV_TEST_UNIT
