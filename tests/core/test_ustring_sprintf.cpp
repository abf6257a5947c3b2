// printf-style formatting of values: the conversions with their flags, width
// and precision, and the exact failure messages. Expected texts worked out by
// hand (digits checked with python3's % where its rules agree).

#include "core/array.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

Array values_of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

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
		{ "%d%%", values_of({ 50 }), "50%" },
		{ "%5d", values_of({ -12 }), "  -12" },
		{ "%-5d", values_of({ -12 }), "-12  " },
		{ "%05d", values_of({ -12 }), "-0012" },
		{ "%+5d", values_of({ 12 }), "  +12" },
		{ "%-+5d", values_of({ 12 }), "+12  " },
		{ "%+d %+d", values_of({ 0, -3 }), "+0 -3" },
		{ "%x, %X, %o", values_of({ 255, 255, 255 }), "ff, FF, 377" },
		{ "%x", values_of({ -255 }), "-ff" },
		{ "%05x", values_of({ -255 }), "-00ff" },
		{ "%d", values_of({ 3.9 }), "3" },
		{ "%d", values_of({ -3.9 }), "-3" },
		{ "%d", values_of({ min64 }), "-9223372036854775808" },
		{ "%x", values_of({ min64 }), "-8000000000000000" },
		{ "%00005d", values_of({ 42 }), "00042" },
		{ "%1-2d", values_of({ 7 }), "7           " },
		{ "%2-0d|", values_of({ 7 }), "7                   |" }, // a "0" after a width digit is a digit
		{ "%.2f", values_of({ 2.5 }), "2.50" },
		{ "%f", values_of({ 1.5 }), "1.500000" },
		{ "%.0f", values_of({ 2.7 }), "3" },
		{ "%.2f", values_of({ 3.14159 }), "3.14" },
		{ "%.20f", values_of({ 0.1 }), "0.10000000000000000000" }, // 16 digits at most, then zeros
		{ "%f", values_of({ -0.0 }), "0.000000" }, // not below 0: no sign
		{ "%.1f", values_of({ 7 }), "7.0" },
		{ "%8.2f", values_of({ -2.5 }), "   -2.50" },
		{ "%-8.2f", values_of({ -2.5 }), "-2.50   " },
		{ "%08.2f", values_of({ -2.5 }), "-0002.50" },
		{ "%+06.1f", values_of({ 2.5 }), "+002.5" },
		{ "%+.1f", values_of({ 2.5 }), "+2.5" },
		{ "%5s", values_of({ "ab" }), "   ab" },
		{ "%-5s.", values_of({ "ab" }), "ab   ." },
		{ "%05s", values_of({ "ab" }), "   ab" },
		{ "%+.1s", values_of({ "abc" }), "abc" }, // sign and precision mean nothing to text
		{ "%s|%s", values_of({ 7, "" }), "7|" },
		{ "%1s", values_of({ "abc" }), "abc" },
		{ "%c", values_of({ 65 }), "A" },
		{ "%c", values_of({ 66.9 }), "B" },
		{ "%c", values_of({ 255 }), "<ff>" },
		{ "[%c]", values_of({ 0 }), "[]" }, // code 0: empty text
		{ "%3c|%-3c|", values_of({ "x", 65 }), "  x|A  |" },
		{ "%5%", values_of({}), "%" },
		{ "%*%", values_of({ 3 }), "%" }, // the "*" took its argument
		{ "a%%b", values_of({}), "a%b" },
		{ "%*d", values_of({ 5, 42 }), "   42" },
		{ "%*d", values_of({ -5, 42 }), "42" }, // a negative width pads nothing
		{ "%.*f", values_of({ 2, 2.5 }), "2.50" },
		{ "%-*d|", values_of({ 4, 1 }), "1   |" },
		{ "", values_of({}), "" },
		{ "no conversion", values_of({}), "no conversion" },
	};
	for (const Case &c : cases) {
		expect_formats(c, false);
	}
}

TEST(StringSprintf, Failures) {
	const Case cases[] = {
		{ "%c", values_of({ "xy" }), "%c requires number or single-character string" },
		{ "%c", values_of({ "" }), "%c requires number or single-character string" },
		{ "%c", values_of({ true }), "%c requires number or single-character string" },
		{ "%c", values_of({ 256 }), "unsigned byte integer is greater than maximum" },
		{ "%c", values_of({ -1 }), "unsigned byte integer is lower than maximum" },
		{ "%d", values_of({ "12" }), "a number is required" },
		{ "%d", values_of({ true }), "a number is required" },
		{ "%f", values_of({ "1.5" }), "a number is required" },
		{ "%d", values_of({}), "not enough arguments for format string" },
		{ "%d %d", values_of({ 1 }), "not enough arguments for format string" },
		{ "%*d", values_of({ 5 }), "not enough arguments for format string" },
		{ "%*d", values_of({ "5", 42 }), "* wants number" },
		{ "abc", values_of({ 1 }), "not all arguments converted during string formatting" },
		{ "", values_of({ 1 }), "not all arguments converted during string formatting" },
		{ "%%", values_of({ 1 }), "not all arguments converted during string formatting" },
		{ "%5", values_of({ 1 }), "incomplete format" },
		{ "100%", values_of({}), "incomplete format" },
		{ "%i", values_of({ 1 }), "unsupported format character" },
		{ "% d", values_of({ 1 }), "unsupported format character" },
		{ "%..f", values_of({ 1.0 }), "too many decimal points in format" },
		{ "%1.2.3f", values_of({ 1.0 }), "too many decimal points in format" },
		{ "%-05d", values_of({ 12 }), "left justification cannot be used with zeros as the padding" },
		{ "%0-5x", values_of({ 12 }), "left justification cannot be used with zeros as the padding" },
		{ "%-05.1f", values_of({ 1.0 }), "left justification cannot be used with zeros as the padding" },
		// The type is checked before the flags, and the first failure ends the call.
		{ "%-05d", values_of({ "x" }), "a number is required" },
		{ "ok %d then %i", values_of({ 1, 2 }), "unsupported format character" },
	};
	for (const Case &c : cases) {
		expect_formats(c, true);
	}
}

TEST(StringSprintf, FormatEndsAtItsFirstZeroUnit) {
	const String format = units({ '%', 'd', 0, '%', 'd' });
	bool error = true;
	EXPECT_EQ(text(format.sprintf(values_of({ 5 }), &error)), "5");
	EXPECT_FALSE(error);
	EXPECT_EQ(text(format.sprintf(values_of({ 5, 6 }), &error)), "not all arguments converted during string formatting");
	EXPECT_TRUE(error);
}

TEST(StringSprintf, TextPassesThroughUnchanged) {
	// Units outside ASCII, and a value whose text form holds a 0 unit.
	bool error = true;
	const String out = units({ 0xE9, '%', 's', 0x1F600 }).sprintf(values_of({ units({ 'a', 0, 'b' }) }), &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(text(out), "<e9>a<0>b<1f600>");
	EXPECT_EQ(text(String("%s").sprintf(values_of({ Variant() }), nullptr)), text(Variant().operator String()));
}

TEST(StringSprintf, WidthPastTheLargestIntStaysBounded) {
	// Digits beyond the range of int hold the width at its largest value; no
	// text can be that long, so the padding is refused and the value stands alone.
	ErrorCapture capture;
	bool error = true;
	EXPECT_EQ(text(String("%99999999999999999999d").sprintf(values_of({ 5 }), &error)), "5");
	EXPECT_FALSE(error);
	EXPECT_EQ(text(String("%.99999999999999999999s").sprintf(values_of({ "t" }), &error)), "t");
	EXPECT_FALSE(error);
}

} // namespace
