// Reshaping text: dedent and the identifier-to-words conversions. Expected
// texts worked out by hand.

#include "core/ustring.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace {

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
