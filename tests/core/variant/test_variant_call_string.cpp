// The String methods with rules of their own, and the argument and result
// conversions every String method goes through.

#include "tests/core/variant/test_variant_call_util.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

TEST(VariantCallString, MethodsWithRulesOfTheirOwn) {
	Array b;
	b.push_back("b");
	const CallCase cases[] = {
		// Case-sensitive three-way comparison; the empty text sorts first.
		{ "", "casecmp_to", { "" }, 0 },
		{ "", "casecmp_to", { "a" }, -1 },
		{ "a", "casecmp_to", { "" }, 1 },
		{ "b", "casecmp_to", { "a" }, 1 },
		{ "a", "casecmp_to", { "ab" }, -1 },
		{ "ab", "casecmp_to", { "a" }, 1 },
		{ "B", "casecmp_to", { "a" }, -1 },
		{ "abc", "casecmp_to", { "abc" }, 0 },
		// Wildcards: an empty pattern or text never matches.
		{ "", "match", { "" }, false },
		{ "abc", "match", { "" }, false },
		{ "abc", "match", { "a*" }, true },
		{ "ABC", "match", { "a*" }, false },
		{ "ABC", "matchn", { "a?c" }, true },
		// Left strip by a set of characters.
		{ "abcab", "lstrip", { "ab" }, "cab" },
		{ "abab", "lstrip", { "ab" }, "" },
		{ "cab", "lstrip", { "ab" }, "cab" },
		{ "ab", "lstrip", { "" }, "ab" },
		// Six or eight hex digits, with an optional "#".
		{ "#ff00ff", "is_valid_html_color", {}, true },
		{ "80ff00ff", "is_valid_html_color", {}, true },
		{ "#fff", "is_valid_html_color", {}, false },
		{ "ff00fg", "is_valid_html_color", {}, false },
		{ "", "is_valid_html_color", {}, false },
		{ "a.txt", "is_valid_filename", {}, true },
		{ " a.txt", "is_valid_filename", {}, false },
		{ "a/b", "is_valid_filename", {}, false },
		{ "50%", "is_valid_filename", {}, false },
		{ "", "is_valid_filename", {}, false },
		// The hex form needs its prefix.
		{ "0xff", "hex_to_int", {}, 255 },
		{ "ff", "hex_to_int", {}, 0 },
		{ "", "to_int", {}, 0 },
		{ "", "length", {}, 0 },
		{ "", "empty", {}, true },
		{ "ab", "repeat", { 3 }, "ababab" },
		{ "ab", "repeat", { 0 }, "" },
		{ "", "repeat", { 1000000 }, "" },
		// Arguments convert: an int searched for is its text.
		{ "a5b", "find", { 5 }, 1 },
		// The default placeholder names each value by its index.
		{ "a{0}c", "format", { b }, "abc" },
	};
	check_cases(cases);
}

TEST(VariantCallString, HashIsUnsignedDjb2) {
	EXPECT_EQ((int64_t)vcall_on("", "hash"), 5381);
	// Large enough to need the top bit: never a negative number.
	int64_t h = vcall_on("The quick brown fox", "hash");
	EXPECT_GE(h, 0);
	EXPECT_LE(h, 4294967295LL);
	EXPECT_EQ((uint32_t)h, String("The quick brown fox").hash());
}

TEST(VariantCallString, ByteFormsAndNumbers) {
	String e_acute = String::chr(0xE9);
	PoolByteArray utf8 = vcall_on(e_acute, "to_utf8");
	ASSERT_EQ(utf8.size(), 2);
	EXPECT_EQ(utf8[0], 0xC3);
	EXPECT_EQ(utf8[1], 0xA9);
	PoolByteArray ascii = vcall_on(e_acute, "to_ascii");
	ASSERT_EQ(ascii.size(), 1);
	EXPECT_EQ(ascii[0], 0xE9);
	EXPECT_EQ(((PoolByteArray)vcall_on("", "to_utf8")).size(), 0);

	// The full 64-bit value, not one rounded through a 32-bit float.
	EXPECT_EQ((double)vcall_on("0.1", "to_float"), 0.1);
	Variant sim = vcall_on("abc", "similarity", { "abd" });
	EXPECT_EQ(sim.get_type(), Variant::REAL);
	EXPECT_EQ(vcall_on("a,b", "split", { "," }).get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(vcall_on("1,2", "split_floats", { "," }).get_type(), Variant::POOL_REAL_ARRAY);
	EXPECT_EQ(T(vcall_on("abc", "sha1_text")), "a9993e364706816aba3e25717850c26c9cd0d89d");
	EXPECT_EQ(((PoolByteArray)vcall_on("abc", "sha256_buffer")).size(), 32);
	EXPECT_EQ(T(vcall_on("", "humanize_size", { 1536 })), T(String::humanize_size(1536)));
}

TEST(VariantCallString, RepeatRefusals) {
	ErrorCapture capture;
	EXPECT_EQ(T(vcall_on("ab", "repeat", { -1 })), "");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"p_count < 0\" is true. Returned: \"\"");
	EXPECT_EQ(capture.errors[0].function, "repeat");

	// A length beyond what a string can hold is refused before anything is
	// allocated (the product does not fit in 32 bits).
	capture.clear();
	EXPECT_EQ(T(vcall_on("abcd", "repeat", { 1 << 30 })), "");
	EXPECT_EQ(capture.count(), 1u);
	capture.clear();
	EXPECT_EQ(T(vcall_on("ab", "repeat", { INT32_MAX })), "");
	EXPECT_EQ(capture.count(), 1u);
}

TEST(VariantCallString, ARepeatTheAllocatorRefusesIsReported) {
	if (!in_allocation_capped_child("VariantCallString.ARepeatTheAllocatorRefusesIsReported")) {
		return;
	}
	expect_refused_calls({
			{ "repeat", [] { return T(vcall_on("ab", "repeat", { 1 << 20 })).empty(); } },
	});
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
