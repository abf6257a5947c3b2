// Case mapping through the built-in tables, and the no-case and natural-order
// comparisons.

#include "core/string/ustring.h"
#include "tests/support/string_units.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

struct CasePair {
	int32_t unit;
	int32_t upper;
	int32_t lower;
};

// Each row: a unit and its expected images under char_uppercase and
// char_lowercase, read off the case table by hand.
const CasePair CASE_PAIRS[] = {
	{ 'a', 'A', 'a' },
	{ 'Z', 'Z', 'z' },
	{ '0', '0', '0' },
	{ '_', '_', '_' },
	{ 0x00DF, 0x00DF, 0x00DF }, // sharp s has no single-unit upper case
	{ 0x00B5, 0x00B5, 0x00B5 }, // micro sign
	{ 0x017F, 0x017F, 0x017F }, // long s
	{ 0x03C2, 0x03C2, 0x03C2 }, // final sigma
	{ 0x03C3, 0x03A3, 0x03C3 },
	{ 0x03A3, 0x03A3, 0x03C3 },
	{ 0x00FF, 0x0178, 0x00FF },
	{ 0x0178, 0x0178, 0x00FF },
	{ 0x0131, 0x0049, 0x0131 }, // dotless i upper-cases to I ...
	{ 0x0049, 0x0049, 0x0069 }, // ... but I lowers to i only
	{ 0x0130, 0x0130, 0x0130 },
	{ 0x01C6, 0x01C4, 0x01C6 },
	{ 0x01C4, 0x01C4, 0x01C6 },
	{ 0x01C5, 0x01C5, 0x01C5 }, // title-case digraph
	{ 0x0258, 0x018E, 0x0258 },
	{ 0x10D0, 0x10A0, 0x10D0 },
	{ 0x10A0, 0x10A0, 0x10D0 },
	{ 0x24D0, 0x24B6, 0x24D0 },
	{ 0x24CF, 0x24CF, 0x24E9 },
	{ 0xFF21, 0xFF21, 0xFF41 },
	{ 0xFF5A, 0xFF3A, 0xFF5A },
	{ 0x1F51, 0x1F59, 0x1F51 },
	{ 0x1F52, 0x1F52, 0x1F52 }, // gap in a step-2 run
	{ 0x00D7, 0x00D7, 0x00D7 }, // multiplication sign between two runs
	{ 0x10400, 0x10400, 0x10400 }, // above the BMP: never mapped
	{ -23, -23, -23 }, // sign-extended byte
	{ (int32_t)0x80000061, (int32_t)0x80000061, (int32_t)0x80000061 },
};

TEST(StringCase, CharMappingTable) {
	for (const CasePair &p : CASE_PAIRS) {
		SCOPED_TRACE(p.unit);
		EXPECT_EQ((int32_t)String::char_uppercase((CharType)p.unit), p.upper);
		EXPECT_EQ((int32_t)String::char_lowercase((CharType)p.unit), p.lower);
	}
}

// Sweeps every unit from -256 to U+10FFFF; the counts and weighted sums were
// computed in python3 from the run table of the case mapping.
TEST(StringCase, WholeRangeChecksums) {
	int64_t up_changed = 0, up_sum = 0, up_weighted = 0;
	int64_t lo_changed = 0, lo_sum = 0, lo_weighted = 0;
	for (int32_t c = -0x100; c < 0x110000; c++) {
		const int64_t du = (int32_t)String::char_uppercase((CharType)c) - (int64_t)c;
		const int64_t dl = (int32_t)String::char_lowercase((CharType)c) - (int64_t)c;
		const int64_t w = ((c % 97) + 97) % 97 + 1;
		up_changed += du != 0;
		lo_changed += dl != 0;
		up_sum += du;
		lo_sum += dl;
		up_weighted += du * w;
		lo_weighted += dl * w;
	}
	EXPECT_EQ(up_changed, 666);
	EXPECT_EQ(lo_changed, 665);
	EXPECT_EQ(up_sum, -13846);
	EXPECT_EQ(lo_sum, 13614);
	EXPECT_EQ(up_weighted, -594284);
	EXPECT_EQ(lo_weighted, 623118);
}

TEST(StringCase, ToUpperToLower) {
	EXPECT_TRUE(String("abcdefghijklmnopqrstuvwxyz").to_upper() == "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
	EXPECT_TRUE(String("Hello, World 42!").to_upper() == "HELLO, WORLD 42!");
	EXPECT_TRUE(String("Hello, World 42!").to_lower() == "hello, world 42!");
	EXPECT_TRUE(units({ 0x03C3, 0x00DF, 0x0131, 'x' }).to_upper() == units({ 0x03A3, 0x00DF, 0x0049, 'X' }));
	EXPECT_TRUE(units({ 0x03A3, 0x0049, 0x10A0 }).to_lower() == units({ 0x03C3, 0x0069, 0x10D0 }));
	EXPECT_TRUE(String().to_lower().empty());
	EXPECT_TRUE(String().to_upper().empty());
}

TEST(StringCase, UnchangedTextKeepsSharedStorage) {
	const String lower("already lower 123");
	EXPECT_EQ(lower.to_lower().ptr(), lower.ptr());
	const String upper("ABC");
	EXPECT_EQ(upper.to_upper().ptr(), upper.ptr());

	// A change copies, and the receiver keeps its text.
	const String mixed("aBc");
	const String up = mixed.to_upper();
	EXPECT_NE(up.ptr(), mixed.ptr());
	EXPECT_TRUE(mixed == "aBc");
	EXPECT_TRUE(up == "ABC");
}

struct CompareCase {
	const char *a;
	const char *b;
	int nocase;
	int natural;
};

const CompareCase COMPARE_CASES[] = {
	{ "abc", "ABC", 0, 0 },
	{ "abc", "abd", -1, -1 },
	{ "", "", 0, 0 },
	{ "", "x", -1, -1 },
	{ "x", "", 1, 1 },
	{ "ab", "abc", -1, -1 },
	{ "abc", "ab", 1, 1 },
	{ "file2", "file10", 1, -1 }, // text order vs number order
	{ "file10", "file2", -1, 1 },
	{ "file02", "file2", -1, 0 }, // equal numbers, equal rest
	{ "file02b", "file2a", -1, 1 }, // equal numbers, the text after decides
	{ "file007", "file7", -1, 0 },
	{ "x0", "x00", -1, 0 },
	{ ".hidden", "apple", -1, -1 },
	{ "apple", ".hidden", 1, 1 },
	{ "..a", ".b", -1, -1 }, // second dot vs 'b': dots first
	{ ".", ".", 0, 0 },
	{ "..", ".", 1, 1 },
	{ ".", "..", -1, -1 },
	{ "A1", "a2", -1, -1 },
	{ "1", "a", -1, -1 },
	{ "a", "1", 1, 1 },
	{ "_a", "a", 1, 1 }, // '_' (0x5F) above 'A' (0x41) once upper-cased
	{ "a9", "a10", 1, -1 },
	{ "a123", "a124", -1, -1 },
	{ "a124", "a123", 1, 1 },
	{ "a1b", "a1", 1, 1 },
};

TEST(StringCase, NoCaseAndNaturalCompare) {
	for (const CompareCase &c : COMPARE_CASES) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(String(c.a).nocasecmp_to(String(c.b)), c.nocase);
		EXPECT_EQ(String(c.a).naturalnocasecmp_to(String(c.b)), c.natural);
	}
}

TEST(StringCase, CompareBeyondAscii) {
	// Greek sigma against its capital; the final sigma has no pair.
	EXPECT_EQ(units({ 0x03C3 }).nocasecmp_to(units({ 0x03A3 })), 0);
	EXPECT_EQ(units({ 0x03C2 }).nocasecmp_to(units({ 0x03A3 })), 1);
	// Sign-extended bytes are negative and order first.
	EXPECT_EQ(units({ -23 }).nocasecmp_to(String("a")), -1);
	EXPECT_EQ(units({ 0x00E9, '2' }).naturalnocasecmp_to(units({ 0x00C9, '1', '0' })), -1);
}

TEST(StringCase, NaturalComparatorOrdersFileNames) {
	NaturalNoCaseComparator less;
	EXPECT_TRUE(less(String("img9.png"), String("IMG10.png")));
	EXPECT_FALSE(less(String("IMG10.png"), String("img9.png")));
	EXPECT_FALSE(less(String("a"), String("A")));
}

} // namespace

} // namespace QV_TEST_UNIT
