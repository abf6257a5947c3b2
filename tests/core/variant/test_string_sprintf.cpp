// printf-style formatting of values: the conversions with their flags, width
// and precision, and the exact failure messages. Expected texts worked out by
// hand (digits checked with python3's % where its rules agree).

#include "core/variant/array.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"
#include "tests/support/error_capture.h"
#include "tests/support/variant_values.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace QV_TEST_UNIT {

namespace {

struct Case {
	String format;
	Array values;
	const char *result;
};

void expect_formats(const Case &p_case, bool p_error) {
	bool error = !p_error;
	const String out = p_case.format.sprintf(p_case.values, &error);
	EXPECT_EQ(text(out), p_case.result) << text(p_case.format);
	EXPECT_EQ(error, p_error) << text(p_case.format);
}

TEST(StringSprintf, Conversions) {
	const int64_t min64 = INT64_MIN;
	const Case cases[] = {
		{ "%d%%", array_of({ 50 }), "50%" },
		{ "%5d", array_of({ -12 }), "  -12" },
		{ "%-5d", array_of({ -12 }), "-12  " },
		{ "%05d", array_of({ -12 }), "-0012" },
		{ "%+5d", array_of({ 12 }), "  +12" },
		{ "%-+5d", array_of({ 12 }), "+12  " },
		{ "%+d %+d", array_of({ 0, -3 }), "+0 -3" },
		{ "%x, %X, %o", array_of({ 255, 255, 255 }), "ff, FF, 377" },
		{ "%x", array_of({ -255 }), "-ff" },
		{ "%05x", array_of({ -255 }), "-00ff" },
		{ "%d", array_of({ 3.9 }), "3" },
		{ "%d", array_of({ -3.9 }), "-3" },
		{ "%d", array_of({ min64 }), "-9223372036854775808" },
		{ "%x", array_of({ min64 }), "-8000000000000000" },
		{ "%00005d", array_of({ 42 }), "00042" },
		{ "%1-2d", array_of({ 7 }), "7           " },
		{ "%2-0d|", array_of({ 7 }), "7                   |" }, // a "0" after a width digit is a digit
		{ "%.2f", array_of({ 2.5 }), "2.50" },
		{ "%f", array_of({ 1.5 }), "1.500000" },
		{ "%.0f", array_of({ 2.7 }), "3" },
		{ "%.2f", array_of({ 3.14159 }), "3.14" },
		{ "%.20f", array_of({ 0.1 }), "0.10000000000000000000" }, // 16 digits at most, then zeros
		{ "%f", array_of({ -0.0 }), "0.000000" }, // not below 0: no sign
		{ "%.1f", array_of({ 7 }), "7.0" },
		{ "%8.2f", array_of({ -2.5 }), "   -2.50" },
		{ "%-8.2f", array_of({ -2.5 }), "-2.50   " },
		{ "%08.2f", array_of({ -2.5 }), "-0002.50" },
		{ "%+06.1f", array_of({ 2.5 }), "+002.5" },
		{ "%+.1f", array_of({ 2.5 }), "+2.5" },
		{ "%5s", array_of({ "ab" }), "   ab" },
		{ "%-5s.", array_of({ "ab" }), "ab   ." },
		{ "%05s", array_of({ "ab" }), "   ab" },
		{ "%+.1s", array_of({ "abc" }), "abc" }, // sign and precision mean nothing to text
		{ "%s|%s", array_of({ 7, "" }), "7|" },
		{ "%1s", array_of({ "abc" }), "abc" },
		{ "%c", array_of({ 65 }), "A" },
		{ "%c", array_of({ 66.9 }), "B" },
		{ "%c", array_of({ 255 }), "<ff>" },
		{ "[%c]", array_of({ 0 }), "[]" }, // code 0: empty text
		{ "%3c|%-3c|", array_of({ "x", 65 }), "  x|A  |" },
		{ "%5%", array_of({}), "%" },
		{ "%*%", array_of({ 3 }), "%" }, // the "*" took its argument
		{ "a%%b", array_of({}), "a%b" },
		{ "%*d", array_of({ 5, 42 }), "   42" },
		{ "%*d", array_of({ -5, 42 }), "42" }, // a negative width pads nothing
		{ "%.*f", array_of({ 2, 2.5 }), "2.50" },
		{ "%-*d|", array_of({ 4, 1 }), "1   |" },
		{ "", array_of({}), "" },
		{ "no conversion", array_of({}), "no conversion" },
	};
	for (const Case &c : cases) {
		expect_formats(c, false);
	}
}

TEST(StringSprintf, Failures) {
	const Case cases[] = {
		{ "%c", array_of({ "xy" }), "%c requires number or single-character string" },
		{ "%c", array_of({ "" }), "%c requires number or single-character string" },
		{ "%c", array_of({ true }), "%c requires number or single-character string" },
		{ "%c", array_of({ 256 }), "unsigned byte integer is greater than maximum" },
		{ "%c", array_of({ -1 }), "unsigned byte integer is lower than maximum" },
		{ "%d", array_of({ "12" }), "a number is required" },
		{ "%d", array_of({ true }), "a number is required" },
		{ "%f", array_of({ "1.5" }), "a number is required" },
		{ "%d", array_of({}), "not enough arguments for format string" },
		{ "%d %d", array_of({ 1 }), "not enough arguments for format string" },
		{ "%*d", array_of({ 5 }), "not enough arguments for format string" },
		{ "%*d", array_of({ "5", 42 }), "* wants number" },
		{ "abc", array_of({ 1 }), "not all arguments converted during string formatting" },
		{ "", array_of({ 1 }), "not all arguments converted during string formatting" },
		{ "%%", array_of({ 1 }), "not all arguments converted during string formatting" },
		{ "%5", array_of({ 1 }), "incomplete format" },
		{ "100%", array_of({}), "incomplete format" },
		{ "%i", array_of({ 1 }), "unsupported format character" },
		{ "% d", array_of({ 1 }), "unsupported format character" },
		{ "%..f", array_of({ 1.0 }), "too many decimal points in format" },
		{ "%1.2.3f", array_of({ 1.0 }), "too many decimal points in format" },
		{ "%-05d", array_of({ 12 }), "left justification cannot be used with zeros as the padding" },
		{ "%0-5x", array_of({ 12 }), "left justification cannot be used with zeros as the padding" },
		{ "%-05.1f", array_of({ 1.0 }), "left justification cannot be used with zeros as the padding" },
		// The type is checked before the flags, and the first failure ends the call.
		{ "%-05d", array_of({ "x" }), "a number is required" },
		{ "ok %d then %i", array_of({ 1, 2 }), "unsupported format character" },
	};
	for (const Case &c : cases) {
		expect_formats(c, true);
	}
}

TEST(StringSprintf, FormatEndsAtItsFirstZeroUnit) {
	const String format = units({ '%', 'd', 0, '%', 'd' });
	bool error = true;
	EXPECT_EQ(text(format.sprintf(array_of({ 5 }), &error)), "5");
	EXPECT_FALSE(error);
	EXPECT_EQ(text(format.sprintf(array_of({ 5, 6 }), &error)), "not all arguments converted during string formatting");
	EXPECT_TRUE(error);
}

TEST(StringSprintf, TextPassesThroughUnchanged) {
	// Units outside ASCII, and a value whose text form holds a 0 unit.
	bool error = true;
	const String out = units({ 0xE9, '%', 's', 0x1F600 }).sprintf(array_of({ units({ 'a', 0, 'b' }) }), &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(text(out), "<e9>a<0>b<1f600>");
	EXPECT_EQ(text(String("%s").sprintf(array_of({ Variant() }), nullptr)), text(Variant().operator String()));
}

TEST(StringSprintf, WidthPastTheLargestIntStaysBounded) {
	// Digits beyond the range of int hold the width at its largest value; no
	// text can be that long, so the padding is refused and the value stands alone.
	ErrorCapture capture;
	bool error = true;
	EXPECT_EQ(text(String("%99999999999999999999d").sprintf(array_of({ 5 }), &error)), "5");
	EXPECT_FALSE(error);
	EXPECT_EQ(text(String("%.99999999999999999999s").sprintf(array_of({ "t" }), &error)), "t");
	EXPECT_FALSE(error);
	// After text already written, the padding would take the length past
	// the int range: refused, with its report.
	capture.clear();
	EXPECT_EQ(text(String("xy%2147483647d").sprintf(array_of({ 5 }), &error)), "xy5");
	EXPECT_FALSE(error);
	EXPECT_TRUE(capture.has_from("grow", "Condition \"p_count > (int64_t)(2147483647) - 1 - length\" is true. Returned: false"));
}

} // namespace

} // namespace QV_TEST_UNIT
