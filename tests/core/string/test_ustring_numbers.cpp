// Numbers as text and text as numbers: formatting, the saturating parsers,
// the decimal parser, the syntax checks and the split helpers. Expected
// values were worked out by hand or with python3's '%f' / '%g' formatting.

#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <locale.h>
#include <string>

namespace QV_TEST_UNIT {

namespace {

const char *const OVERFLOW_32 = "Condition \"overflow\" is true. Returned: sign == 1 ? (2147483647) : (-2147483647-1)";
const char *const OVERFLOW_64 = "Condition \"overflow\" is true. Returned: sign == 1 ? (9223372036854775807L) : (-9223372036854775807L-1)";

TEST(StringNumbers, NumFormatsFixedPointAndTrims) {
	struct Case {
		double value;
		int decimals;
		const char *expected;
	};
	const Case cases[] = {
		{ 3.14159, 2, "3.14" },
		{ 2.5, 0, "2" }, // ties to even
		{ 1.5, 0, "2" },
		{ 1.0, -1, "1" },
		{ 0.1, -1, "0.1" },
		{ -0.0, -1, "-0" },
		{ 1.5, 20, "1.5" }, // precision capped at 16, zeros trimmed
		{ 100.0, 2, "100" }, // the point goes once the zeros are gone
		{ 1e-7, -1, "0" }, // six decimals by default, not shortest form
		{ 0.125, 2, "0.12" },
		{ 1234.5678, -1, "1234.5678" },
		{ -2.5, 3, "-2.5" },
		{ 10.0, 0, "10" }, // no point: integer zeros stay
		{ NAN, -1, "nan" },
		{ -INFINITY, 2, "-inf" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String::num(c.value, c.decimals)), c.expected) << c.value << " / " << c.decimals;
	}
}

TEST(StringNumbers, NumKeepsEveryDigitOfHugeValues) {
	// The fixed form of 1e300 and of -DBL_MAX with 16 decimals runs past
	// 255 characters; no integer digit may be lost.
	EXPECT_EQ(text(String::num(1e300)),
			"1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160");
	EXPECT_EQ(text(String::num(-1.7976931348623157e308, 16)),
			"-179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368");
}

TEST(StringNumbers, NumScientific) {
	EXPECT_EQ(text(String::num_scientific(123456789.0)), "1.23457e+08");
	EXPECT_EQ(text(String::num_scientific(0.0001)), "0.0001");
	EXPECT_EQ(text(String::num_scientific(0.00001)), "1e-05");
	EXPECT_EQ(text(String::num_scientific(123456.0)), "123456");
	EXPECT_EQ(text(String::num_scientific(1234567.0)), "1.23457e+06");
	EXPECT_EQ(text(String::num_scientific(-0.0)), "-0");
}

TEST(StringNumbers, IntegersInAnyBase) {
	EXPECT_EQ(text(String::num_int64(255, 16, false)), "ff");
	EXPECT_EQ(text(String::num_int64(255, 16, true)), "FF");
	EXPECT_EQ(text(String::num_int64(-255, 16, false)), "-ff");
	EXPECT_EQ(text(String::num_int64(35, 36, false)), "z");
	EXPECT_EQ(text(String::num_int64(5, 2, false)), "101");
	EXPECT_EQ(text(String::num_int64(INT64_MIN, 16, false)), "-8000000000000000");
	EXPECT_EQ(text(itos(0)), "0");
	EXPECT_EQ(text(itos(-42)), "-42");
	EXPECT_EQ(text(itos(INT64_MIN)), "-9223372036854775808");
	EXPECT_EQ(text(itos(INT64_MAX)), "9223372036854775807");
	EXPECT_EQ(text(String::num_uint64(UINT64_MAX)), "18446744073709551615");
	EXPECT_EQ(text(String::num_uint64(UINT64_MAX, 16, true)), "FFFFFFFFFFFFFFFF");
	EXPECT_EQ(text(String::num_uint64(0)), "0");
}

TEST(StringNumbers, BasesBelowTwoAreRefused) {
	// Base 0 would divide by zero and base 1 never end.
	for (int base : { -3, 0, 1 }) {
		ErrorCapture capture;
		EXPECT_TRUE(String::num_int64(10, base).empty()) << base;
		EXPECT_TRUE(String::num_uint64(10, base).empty()) << base;
		EXPECT_EQ(capture.count(), 2u) << base;
	}
	// The unsigned form serves base 10; it refuses bases past 36 too.
	ErrorCapture capture;
	EXPECT_TRUE(String::num_uint64(10, 37).empty());
	EXPECT_EQ(capture.count(), 1u);
}

TEST(StringNumbers, BasesAbove36GoOnPastZ) {
	ErrorCapture capture;
	EXPECT_EQ(text(String::num_int64(36, 37, false)), "{");
	EXPECT_EQ(text(String::num_int64(37 * 37 - 1, 37, true)), "[[");
	EXPECT_EQ(text(String::num_int64(-38, 40, false)), "-}");
	EXPECT_EQ(text(String::num_int64(40, 40, false)), "10");
	EXPECT_EQ(capture.count(), 0u);
}

TEST(StringNumbers, ToIntReadsDigitsBeforeThePoint) {
	struct Case {
		const char *text;
		int expected;
	};
	const Case cases[] = {
		{ "", 0 },
		{ "12.9", 12 },
		{ "-12", -12 },
		{ "--5", 5 }, // a second '-' flips the sign back
		{ "-0-5", 5 }, // still 0 at the second '-'
		{ "a1b2", 12 }, // other units are skipped
		{ "1 000", 1000 },
		{ ".5", 0 },
		{ "+7", 7 },
		{ "2147483647", 2147483647 },
		{ "-2147483648", INT32_MIN },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;
	}
	EXPECT_EQ(capture.count(), 0u);
}

TEST(StringNumbers, ToIntSaturatesWithAReport) {
	struct Case {
		const char *text;
		int expected;
	};
	const Case cases[] = {
		{ "2147483648", INT32_MAX },
		{ "-2147483649", INT32_MIN },
		{ "99999999999999999999", INT32_MAX },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;
		ASSERT_EQ(capture.count(), 1u) << c.text;
		EXPECT_EQ(capture.last(), OVERFLOW_32);
	}
}

TEST(StringNumbers, ToInt64) {
	ErrorCapture capture;
	EXPECT_EQ(String("9223372036854775807").to_int64(), INT64_MAX);
	EXPECT_EQ(String("-9223372036854775808").to_int64(), INT64_MIN);
	EXPECT_EQ(String("x-12.7").to_int64(), -12);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(String("9223372036854775808").to_int64(), INT64_MAX);
	EXPECT_EQ(String("-9223372036854775809").to_int64(), INT64_MIN);
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last(), OVERFLOW_64);
}

TEST(StringNumbers, ToIntOfCString) {
	ErrorCapture capture;
	EXPECT_EQ(String::to_int(" 42x"), 42);
	EXPECT_EQ(String::to_int("4 2"), 42);
	EXPECT_EQ(String::to_int("1.5"), 1); // a negative length stops at the point
	EXPECT_EQ(String::to_int("-17"), -17);
	EXPECT_EQ(String::to_int("x5"), 0); // any other byte ends the scan
	EXPECT_EQ(String::to_int("123", 2), 12);
	EXPECT_EQ(String::to_int("123", 0), 0);
	EXPECT_EQ(String::to_int(".5"), 0);
	EXPECT_EQ(String::to_int("-2147483648"), INT32_MIN);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(String::to_int("2147483648"), INT32_MAX);
	EXPECT_EQ(capture.last(), OVERFLOW_32);
}

TEST(StringNumbers, ToIntOfCodeUnits) {
	struct Case {
		const char *text;
		int len;
		int64_t expected;
	};
	const Case cases[] = {
		{ "x-12y", -1, -12 },
		{ "+7", -1, 7 },
		{ "abc12", -1, 12 }, // text before the first digit or sign is skipped
		{ "12ab3", -1, 12 }, // the first non-digit ends the number
		{ "-x5", -1, 0 },
		{ "12345", 3, 123 },
		{ "12345", 0, 0 },
		{ "-9223372036854775808", -1, INT64_MIN },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(String::to_int(s.c_str(), c.len), c.expected) << c.text;
	}
	EXPECT_EQ(capture.count(), 0u);

	String big("9223372036854775808");
	EXPECT_EQ(String::to_int(big.c_str()), INT64_MAX);
	EXPECT_EQ(capture.last(), "Method failed. Returning: sign == 1 ? (9223372036854775807L) : (-9223372036854775807L-1)");
}

TEST(StringNumbers, HexToInt) {
	struct Case {
		const char *text;
		bool prefix;
		int expected;
	};
	const Case cases[] = {
		{ "0xff", true, 255 },
		{ "0XFF", true, 0 }, // the x must be lower case
		{ "-0x10", true, -16 },
		{ "0x1g", true, 0 }, // one bad digit spoils all
		{ "0x", true, 0 },
		{ "+0x1", true, 0 }, // '+' is not accepted
		{ "FF", false, 255 },
		{ "aBc", false, 0xabc },
		{ "", false, 0 },
		{ "-", false, 0 },
		{ "7fffffff", false, INT32_MAX },
		{ "-80000000", false, INT32_MIN },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).hex_to_int(c.prefix), c.expected) << c.text;
	}
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(String("80000000").hex_to_int(false), INT32_MAX);
	EXPECT_EQ(capture.last(), OVERFLOW_32);
	EXPECT_EQ(String("-80000001").hex_to_int(false), INT32_MIN);
	EXPECT_EQ(capture.count(), 2u);
}

TEST(StringNumbers, HexToInt64) {
	ErrorCapture capture;
	EXPECT_EQ(String("0x7fffffffffffffff").hex_to_int64(true), INT64_MAX);
	EXPECT_EQ(String("-0x8000000000000000").hex_to_int64(true), INT64_MIN);
	EXPECT_EQ(String("DEADbeef").hex_to_int64(false), 0xdeadbeefLL);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(String("0x8000000000000000").hex_to_int64(true), INT64_MAX);
	EXPECT_EQ(capture.last(), OVERFLOW_64);
}

TEST(StringNumbers, ToDouble) {
	struct Case {
		const char *text;
		double expected;
	};
	const Case cases[] = {
		{ "", 0.0 },
		{ "  -1.5e3", -1500.0 },
		{ "\t\n+2", 2.0 },
		{ "\r5", 0.0 }, // carriage return is no white space here
		{ ".5", 0.5 },
		{ "5.", 5.0 },
		{ "0.1", 0.1 }, // one exact division: correctly rounded
		{ "3.14", 3.14 },
		{ "1e", 1.0 }, // no digit after the 'e': not an exponent
		{ "1e+", 1.0 },
		{ "2E2", 200.0 },
		{ "12e-1x", 1.2 },
		{ "abc", 0.0 },
		{ "1,5", 1.0 }, // the decimal point is '.' only
		{ "1e-320", 1e-320 }, // a subnormal
		{ "123456789012345678901", 1.2345678901234568e+20 },
		{ "0.000000000000000001", 1e-18 }, // leading zeros are not among the 18 digits
		{ "000000000000000000012.5", 12.5 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).to_double(), c.expected) << c.text;
	}
	double neg_zero = String("-").to_double();
	EXPECT_EQ(neg_zero, 0.0);
	EXPECT_TRUE(std::signbit(neg_zero));
}

TEST(StringNumbers, ToDoubleClampsTheExponent) {
	struct Case {
		const char *text;
		double expected;
	};
	const Case cases[] = {
		{ "1e600", INFINITY },
		{ "-1e99999999999999999999", -INFINITY }, // exponent digits beyond 32 bits
		{ "1e-600", 0.0 },
		{ "0e600", 0.0 }, // zero stays zero, not NaN
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		EXPECT_EQ(String(c.text).to_double(), c.expected) << c.text;
		ASSERT_EQ(capture.count(), 1u) << c.text;
		EXPECT_EQ(capture.last(), "Exponent too high");
		EXPECT_EQ(capture.errors[0].type, ERROR_TYPE_WARNING);
	}
}

// The warning counts every mantissa digit, leading zeros too, among the 18
// that set the mantissa's exponent: 30 zeros and a one scale by 31 - 18.
TEST(StringNumbers, TheExponentWarningCountsLeadingZerosAmongTheDigits) {
	const std::string zeros(30, '0');
	struct Case {
		std::string text;
		unsigned warnings;
	};
	const Case cases[] = {
		{ zeros + "1e500", 1 }, // 13 + 500 is past 511
		{ zeros + "1e-520", 0 }, // 13 - 520 is within
		{ "0." + zeros + "1e520", 0 }, // 1 - 18 + 520
		{ "0." + zeros + "1e-495", 1 }, // 1 - 18 - 495
		{ "0001e509", 0 }, // fewer than 18 digits: 4 - 4 + 509
		{ "0001e512", 1 },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		String(c.text.c_str()).to_double();
		EXPECT_EQ(capture.count(), c.warnings) << c.text;
	}
}

// Hard cases of decimal reading: the edges of the normal and subnormal
// ranges, ties broken by a digit far past the seventeenth, and overflow.
TEST(StringNumbers, DecimalsAreReadCorrectlyRounded) {
	// 2^53 + 1 is a tie between two doubles: even wins, unless any later digit is not zero.
	std::string above_tie = "9007199254740993." + std::string(800, '0') + "1";
	struct Case {
		std::string text;
		double expected;
	};
	const Case cases[] = {
		{ "2.2250738585072014e-308", DBL_MIN },
		{ "2.2250738585072009e-308", 2.2250738585072009e-308 }, // the largest subnormal
		{ "4.9406564584124654e-324", 4.9406564584124654e-324 }, // the smallest
		{ "2e-324", 0.0 }, // below half the smallest: zero
		{ "1.2345678901234567e-300", 1.2345678901234567e-300 },
		{ "0.1e-307", 1e-308 },
		{ "1.7976931348623157e308", DBL_MAX },
		{ "1.7976931348623159e308", INFINITY },
		{ "9007199254740993", 9007199254740992.0 },
		{ above_tie, 9007199254740994.0 },
		{ "0." + std::string(400, '0') + "1e401", 1.0 },
		{ std::string(400, '9') + "e-400", 1.0 },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		EXPECT_EQ(built_in_strtod<char>(c.text.c_str()), c.expected) << c.text;
		EXPECT_EQ(String(c.text.c_str()).to_double(), c.expected) << c.text;
	}
}

// Doubles written with 17 significant digits read back as themselves.
TEST(StringNumbers, SeventeenDigitsRoundTrip) {
	std::mt19937_64 random(29);
	int checked = 0;
	while (checked < 20000) {
		uint64_t bits = random();
		if (checked % 4 == 0) {
			bits &= 0x800FFFFFFFFFFFFFull; // a quarter subnormal
		}
		double value;
		memcpy(&value, &bits, sizeof(value));
		if (!std::isfinite(value)) {
			continue;
		}
		char text[40];
		*std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::general, 17).ptr = 0; // "%.17g"
		const double read = built_in_strtod<char>(text);
		ASSERT_EQ(memcmp(&read, &value, sizeof(value)), 0) << text;
		if (checked % 16 == 0) {
			const double read_units = String(text).to_double();
			ASSERT_EQ(memcmp(&read_units, &value, sizeof(value)), 0) << text;
		}
		checked++;
	}
}

TEST(StringNumbers, BuiltInStrtodEndPointer) {
	struct Case {
		const char *text;
		int end; // units consumed
	};
	const Case cases[] = {
		{ "12.5e+3xyz", 7 },
		{ "1e+x", 1 }, // stops at the 'e'
		{ "  abc", 0 }, // no number: the very start, before the spaces
		{ "-", 0 },
		{ " 7 ", 2 },
		{ "1.2.3", 3 },
		{ "00.00x", 5 }, // zeros only: read as a number all the same
		{ "0.0001x", 6 },
	};
	for (const Case &c : cases) {
		String s(c.text);
		const CharType *end = nullptr;
		built_in_strtod<CharType>(s.c_str(), &end);
		EXPECT_EQ(end - s.c_str(), c.end) << c.text;

		const char *cend = nullptr;
		built_in_strtod<char>(c.text, &cend);
		EXPECT_EQ(cend - c.text, c.end) << c.text;
	}
}

TEST(StringNumbers, SyntaxChecks) {
	struct Case {
		const char *text;
		bool integer;
		bool real;
	};
	const Case cases[] = {
		{ "-5", true, true },
		{ "+", false, false },
		{ "5-", false, false },
		{ "", false, false },
		{ "0123456789012345678901234567890", true, true }, // no length limit
		{ "1e", false, true },
		{ "1e+", false, true },
		{ "1E5", false, false },
		{ ".", false, false },
		{ ".5", false, true },
		{ "5.", false, true },
		{ "-.5e-3", false, true },
		{ "1.2.3", false, false },
		{ "1e5e5", false, false },
		{ "1e5.0", false, false },
		{ "e5", false, false },
		{ " 1", false, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).is_valid_integer(), c.integer) << c.text;
		EXPECT_EQ(String(c.text).is_valid_float(), c.real) << c.text;
	}
}

TEST(StringNumbers, HexAndIdentifierChecks) {
	EXPECT_TRUE(String("-aF").is_valid_hex_number(false));
	EXPECT_FALSE(String("g").is_valid_hex_number(false));
	EXPECT_FALSE(String("").is_valid_hex_number(false));
	EXPECT_TRUE(String("0x1F").is_valid_hex_number(true));
	EXPECT_FALSE(String("0x").is_valid_hex_number(true));
	EXPECT_TRUE(String("-0x").is_valid_hex_number(true));
	EXPECT_FALSE(String("0X1").is_valid_hex_number(true));
	EXPECT_FALSE(String("1F").is_valid_hex_number(true));

	EXPECT_TRUE(String("_a1").is_valid_identifier());
	EXPECT_TRUE(String("A").is_valid_identifier());
	EXPECT_FALSE(String("1a").is_valid_identifier());
	EXPECT_FALSE(String("a-b").is_valid_identifier());
	EXPECT_FALSE(String("").is_valid_identifier());
	EXPECT_FALSE(units({ 'a', 0xE9 }).is_valid_identifier());
}

TEST(StringNumbers, IpAddresses) {
	struct Case {
		const char *text;
		bool valid;
	};
	const Case cases[] = {
		{ "192.168.0.1", true },
		{ "+1.02.3.4", true }, // signs and leading zeros pass
		{ "256.1.1.1", false },
		{ "1.2.3", false },
		{ "1.2.3.4.5", false },
		{ "1..3.4", false },
		{ "::1", true },
		{ "::ffff:1.2.3.4", true },
		{ "fe80::1ffff", false },
		{ "a:b", true },
		{ ":::", true }, // empty groups pass anywhere
		{ "1:x", false },
		{ "", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).is_valid_ip_address(), c.valid) << c.text;
	}
}

TEST(StringNumbers, PadDecimalsAndZeros) {
	EXPECT_EQ(text(String("1.5").pad_decimals(2)), "1.50");
	EXPECT_EQ(text(String("1.2345").pad_decimals(2)), "1.23"); // cut, not rounded
	EXPECT_EQ(text(String("7").pad_decimals(2)), "7.00");
	EXPECT_EQ(text(String("1.9").pad_decimals(0)), "1");
	EXPECT_EQ(text(String("7").pad_decimals(0)), "7");
	EXPECT_EQ(text(String("").pad_decimals(1)), ".0");

	EXPECT_EQ(text(String("7").pad_zeros(3)), "007");
	EXPECT_EQ(text(String("-7.5").pad_zeros(3)), "-007.5");
	EXPECT_EQ(text(String("abc").pad_zeros(3)), "abc");
	EXPECT_EQ(text(String("1234").pad_zeros(3)), "1234");
	EXPECT_EQ(text(String(".5").pad_zeros(3)), ".5");
	EXPECT_EQ(text(String("x12").pad_zeros(4)), "x0012");
	EXPECT_EQ(text(String("1.5").pad_decimals(1)), "1.5");
	EXPECT_EQ(text(String("1.5").pad_decimals(4)), "1.5000");
	EXPECT_EQ(text(String("7").pad_zeros(INT32_MIN)), "7");
	EXPECT_EQ(text(String("7").pad_decimals(INT32_MIN)), "7");
}

TEST(StringNumbers, PaddingBeyondTheLargestLengthIsRefused) {
	// A digit count taken from a format string can be any int; the text is
	// returned unchanged with a report instead of growing without end.
	ErrorCapture capture;
	EXPECT_EQ(text(String("1.5").pad_decimals(INT32_MAX)), "1.5");
	EXPECT_EQ(text(String("7").pad_decimals(INT32_MAX - 1)), "7");
	EXPECT_EQ(text(String("-7").pad_zeros(INT32_MAX)), "-7");
	ASSERT_EQ(capture.errors.size(), 3u);
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.message, "Padded text would exceed the largest string length.");
	}
}

// Padding past the allocation cap: the text comes back as it was.
TEST(StringNumbers, PaddingTheAllocatorRefusesKeepsTheText) {
	if (!in_allocation_capped_child("StringNumbers.PaddingTheAllocatorRefusesKeepsTheText")) {
		return;
	}
	const int past_the_cap = 1 << 20; // units of 4 bytes
	expect_refused_calls({
			{ "pad_decimals", [&] { return String("1.5").pad_decimals(past_the_cap) == "1.5"; } },
			{ "pad_zeros", [&] { return String("-7").pad_zeros(past_the_cap) == "-7"; } },
	});
	end_allocation_capped_body();
}

TEST(StringNumbers, HumanizeSize) {
	struct Case {
		uint64_t size;
		const char *expected;
	};
	const Case cases[] = {
		{ 0, "0 B" },
		{ 1024, "1024 B" }, // the comparison is strict
		{ 1025, "1.00 KiB" },
		{ 1536, "1.50 KiB" },
		{ 102400, "100.0 KiB" },
		{ 1048576, "1024 KiB" },
		{ 5ULL << 40, "5.00 TiB" },
		{ UINT64_MAX, "16.00 EiB" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String::humanize_size(c.size)), c.expected) << c.size;
	}
}

TEST(StringNumbers, SplitIntsAndFloats) {
	Vector<int> ints = String("1,2,3").split_ints(",");
	ASSERT_EQ(ints.size(), 3);
	EXPECT_EQ(ints[0], 1);
	EXPECT_EQ(ints[1], 2);
	EXPECT_EQ(ints[2], 3);

	ints = String("1,,-2").split_ints(",", true);
	ASSERT_EQ(ints.size(), 3);
	EXPECT_EQ(ints[1], 0);
	EXPECT_EQ(ints[2], -2);
	EXPECT_EQ(String("1,,-2").split_ints(",", false).size(), 2);
	EXPECT_EQ(String("").split_ints(",", false).size(), 0);

	// The 64-bit value is cut to its low 32 bits.
	ints = String("4294967297").split_ints(",");
	ASSERT_EQ(ints.size(), 1);
	EXPECT_EQ(ints[0], 1);

	Vector<float> floats = String("1.5,2").split_floats(",");
	ASSERT_EQ(floats.size(), 2);
	EXPECT_EQ(floats[0], 1.5f);
	EXPECT_EQ(floats[1], 2.0f);

	// The number runs across a delimiter that continues its syntax.
	floats = String("1e5").split_floats("e");
	ASSERT_EQ(floats.size(), 2);
	EXPECT_EQ(floats[0], 100000.0f);
	EXPECT_EQ(floats[1], 5.0f);

	floats = String("x;2.5").split_floats(";");
	ASSERT_EQ(floats.size(), 2);
	EXPECT_EQ(floats[0], 0.0f);
	EXPECT_EQ(floats[1], 2.5f);
}

TEST(StringNumbers, SplitWithSeveralDelimiters) {
	Vector<String> delims;
	delims.push_back(",");
	delims.push_back(";;");
	Vector<int> ints = String("1;;2,3").split_ints_mk(delims);
	ASSERT_EQ(ints.size(), 3);
	EXPECT_EQ(ints[0], 1);
	EXPECT_EQ(ints[1], 2);
	EXPECT_EQ(ints[2], 3);

	Vector<float> floats = String("0.5,;;1").split_floats_mk(delims, false);
	ASSERT_EQ(floats.size(), 2);
	EXPECT_EQ(floats[0], 0.5f);
	EXPECT_EQ(floats[1], 1.0f);

	// An empty delimiter would match without advancing: it is reported and left out.
	Vector<String> with_empty;
	with_empty.push_back("");
	with_empty.push_back(",");
	ErrorCapture capture;
	ints = String("4,5").split_ints_mk(with_empty);
	ASSERT_EQ(ints.size(), 2);
	EXPECT_EQ(ints[0], 4);
	EXPECT_EQ(ints[1], 5);
	EXPECT_EQ(capture.count(), 1u);

	Vector<String> only_empty;
	only_empty.push_back("");
	floats = String("4,5").split_floats_mk(only_empty);
	ASSERT_EQ(floats.size(), 1);
	EXPECT_EQ(floats[0], 4.0f);
}

// A locale whose decimal point is a comma, or null when none is installed.
locale_t comma_locale() {
	const char *names[] = { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8" };
	for (const char *name : names) {
		locale_t loc = newlocale(LC_ALL_MASK, name, (locale_t)0);
		if (loc == (locale_t)0) {
			continue;
		}
		locale_t prev = uselocale(loc);
		char buf[16];
		snprintf(buf, sizeof(buf), "%.1f", 1.5);
		uselocale(prev);
		if (std::string(buf) == "1,5") {
			return loc;
		}
		freelocale(loc);
	}
	return (locale_t)0;
}

TEST(StringNumbers, DecimalPointIgnoresTheThreadLocale) {
	locale_t loc = comma_locale();
	if (loc == (locale_t)0) {
		GTEST_SKIP() << "no comma-decimal locale installed";
	}
	locale_t prev = uselocale(loc);
	String num = String::num(1.5);
	String sci = String::num_scientific(1.5e10);
	String human = String::humanize_size(1536);
	double parsed = String("2.25").to_double();
	bool valid = String("2.25").is_valid_float();
	uselocale(prev);
	freelocale(loc);

	EXPECT_EQ(text(num), "1.5");
	EXPECT_EQ(text(sci), "1.5e+10");
	EXPECT_EQ(text(human), "1.50 KiB");
	EXPECT_EQ(parsed, 2.25);
	EXPECT_TRUE(valid);
}

} // namespace

} // namespace QV_TEST_UNIT
