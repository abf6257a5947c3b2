// UTF-8 encoder and decoder, the byte form and the digests. Byte sequences
// were worked out by hand from the UTF-8 bit layout; digests with python3's
// hashlib.

#include "core/string/print_string.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Records every printed line while alive.
class PrintCapture {
	PrintHandlerList handler;

	static void _print(void *p_self, const String &p_text, bool p_error) {
		static_cast<PrintCapture *>(p_self)->lines.push_back(text(p_text));
	}

public:
	std::vector<std::string> lines;

	PrintCapture() {
		handler.printfunc = _print;
		handler.userdata = this;
		add_print_handler(&handler);
	}
	~PrintCapture() { remove_print_handler(&handler); }
};

std::vector<uint8_t> bytes_of(const CharString &p_cs) {
	std::vector<uint8_t> out;
	for (int i = 0; i < p_cs.size(); i++) {
		out.push_back((uint8_t)p_cs[i]);
	}
	return out;
}

TEST(StringUtf8, EncodesEveryLength) {
	struct Case {
		uint32_t unit;
		std::vector<uint8_t> bytes; // terminator included
	};
	const Case cases[] = {
		{ 0x41, { 0x41, 0 } },
		{ 0x7F, { 0x7F, 0 } },
		{ 0x80, { 0xC2, 0x80, 0 } },
		{ 0xE9, { 0xC3, 0xA9, 0 } },
		{ 0x7FF, { 0xDF, 0xBF, 0 } },
		{ 0x800, { 0xE0, 0xA0, 0x80, 0 } },
		{ 0xFFFF, { 0xEF, 0xBF, 0xBF, 0 } },
		{ 0x10000, { 0xF0, 0x90, 0x80, 0x80, 0 } },
		{ 0x110000, { 0xF4, 0x90, 0x80, 0x80, 0 } },
		{ 0x200000, { 0xF8, 0x88, 0x80, 0x80, 0x80, 0 } },
		{ 0x4000000, { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0 } },
		{ 0x7FFFFFFF, { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0 } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(bytes_of(units({ (int32_t)c.unit }).utf8()), c.bytes) << std::hex << c.unit;
	}
}

TEST(StringUtf8, EncoderDropsUnitsWithTheTopBitSet) {
	EXPECT_EQ(bytes_of(units({ 'a', INT32_MIN, 'b' }).utf8()), (std::vector<uint8_t>{ 'a', 'b', 0 }));
	CharString none = units({ INT32_MIN, -1 }).utf8();
	EXPECT_EQ(none.size(), 0);
	EXPECT_STREQ(none.get_data(), "");
	EXPECT_EQ(String().utf8().size(), 0);
}

TEST(StringUtf8, DecodesWellFormedInput) {
	struct Case {
		const char *bytes;
		int len;
		String expected;
	};
	const Case cases[] = {
		{ "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", -1, units({ 'a', 0xE9, 0x20AC, 0x1F600 }) },
		{ "ab\0cd", 5, units({ 'a', 'b' }) }, // a 0 byte ends the input
		{ "abc", 2, units({ 'a', 'b' }) },
		{ "\xEF\xBB\xBF"
		  "a",
				-1, units({ 'a' }) }, // byte order mark
		{ "\xEF\xBF\xBF", -1, units({ 0xFFFF }) },
		{ "\xF4\x8F\xBF\xBF", -1, units({ 0x10FFFF }) },
		{ "\xEE\x80\x80", -1, units({ 0xE000 }) },
		// Surrogates and values past 0x10FFFF are units like any other.
		{ "\xED\xA0\x80", -1, units({ 0xD800 }) },
		{ "\xED\xBF\xBF", -1, units({ 0xDFFF }) },
		{ "\xF4\x90\x80\x80", -1, units({ 0x110000 }) },
		{ "\xF7\xBF\xBF\xBF", -1, units({ 0x1FFFFF }) },
		{ "\xF8\x88\x80\x80\x80", -1, units({ 0x200000 }) },
		{ "\xFD\xBF\xBF\xBF\xBF\xBF", -1, units({ 0x7FFFFFFF }) },
	};
	PrintCapture prints;
	for (const Case &c : cases) {
		String s("old");
		EXPECT_FALSE(s.parse_utf8(c.bytes, c.len)) << c.bytes;
		EXPECT_EQ(text(s), text(c.expected)) << c.bytes;
	}
	EXPECT_TRUE(prints.lines.empty());
}

TEST(StringUtf8, EmptyInputEmptiesTheReceiver) {
	struct Case {
		const char *bytes;
		int len;
	};
	const Case cases[] = {
		{ "abc", 0 },
		{ "", -1 },
		{ "\xEF\xBB\xBF", 3 }, // the mark alone
	};
	for (const Case &c : cases) {
		String s("old");
		EXPECT_FALSE(s.parse_utf8(c.bytes, c.len));
		EXPECT_EQ(s.size(), 0);
	}
}

TEST(StringUtf8, StructuralErrorsLeaveTheReceiver) {
	struct Case {
		std::string bytes;
		int len;
		const char *line;
	};
	const Case cases[] = {
		{ "\xC0\x80", -1, "Unicode error: overlong rejected" },
		{ "\xC0\xAF", -1, "Unicode error: overlong rejected" }, // '/' in two bytes
		{ "\xC1\xBF", -1, "Unicode error: overlong rejected" },
		{ "\x80", -1, "Unicode error: invalid skip" },
		{ "a\xBF", -1, "Unicode error: invalid skip" },
		{ "\xFE", -1, "Unicode error: invalid skip" },
		{ "\xFF", -1, "Unicode error: invalid skip" },
		{ "\xC3", -1, "Unicode error: no space left" },
		{ "\xE2\x82", -1, "Unicode error: no space left" },
		{ "\xEF\xBB", 2, "Unicode error: no space left" }, // too short for a mark
		{ "\xC3\xA9", 1, "Unicode error: no space left" },
	};
	for (const Case &c : cases) {
		PrintCapture prints;
		String s("keep");
		EXPECT_TRUE(s.parse_utf8(c.bytes.c_str(), c.len)) << c.line;
		EXPECT_EQ(text(s), "keep");
		ASSERT_EQ(prints.lines.size(), 1u);
		EXPECT_EQ(prints.lines[0], c.line);
	}
}

TEST(StringUtf8, MalformedSequencesAreRejected) {
	// The short overlong forms are refused; every overlong spelling of NUL is
	// one of them, so no decoded text hides a 0 unit.
	struct Case {
		std::string bytes;
		const char *line;
	};
	const Case cases[] = {
		{ "\xC3\x41", "Unicode error: invalid utf8" },
		{ "\xE2\x28\xA1", "Unicode error: invalid utf8" },
		{ "\xE0\x80\x80", "Unicode error: invalid utf8 overlong" }, // NUL
		{ "\xF0\x80\x80\x80", "Unicode error: invalid utf8 overlong" }, // NUL
		{ "\xF8\x80\x80\x80\x80", "Unicode error: invalid utf8 overlong" }, // NUL
		{ "\xFC\x80\x80\x80\x80\x80", "Unicode error: invalid utf8 overlong" }, // NUL
		{ "\xE0\x80\x8F", "Unicode error: invalid utf8 overlong" },
		{ "\xF0\x80\x80\xAF", "Unicode error: invalid utf8 overlong" },
		{ "\xF0\x80\x87\xBF", "Unicode error: invalid utf8 overlong" },
		{ "\xF8\x80\x80\x80\xAF", "Unicode error: invalid utf8 overlong" },
		{ "\xF8\x80\x83\xBF\xBF", "Unicode error: invalid utf8 overlong" },
		{ "\xFC\x80\x80\x80\x80\xAF", "Unicode error: invalid utf8 overlong" },
		{ "\xFC\x80\x81\xBF\xBF\xBF", "Unicode error: invalid utf8 overlong" },
		// A third byte that leaves the value without bits decides at once,
		// before the bytes after it are looked at; one with value bits
		// lets a bad later byte speak.
		{ "\xF0\x80\x80\x41", "Unicode error: invalid utf8 overlong" },
		{ "\xF8\x80\x80\x41\x80", "Unicode error: invalid utf8 overlong" },
		{ "\xF0\x80\x90\x41", "Unicode error: invalid utf8" },
	};
	for (const Case &c : cases) {
		PrintCapture prints;
		String s("keep");
		EXPECT_TRUE(s.parse_utf8(c.bytes.c_str())) << c.line;
		ASSERT_EQ(prints.lines.size(), 1u);
		EXPECT_EQ(prints.lines[0], c.line);
		for (int i = 0; i < s.length(); i++) {
			EXPECT_EQ(s[i], 0xFFFD) << c.line; // the sized text holds no decoded value
		}
	}
}

TEST(StringUtf8, LongerOverlongFormsDecodeToTheirValue) {
	// Past the short refused part of each length an overlong form is read
	// like any other: the character it spells is what the text then holds.
	struct Case {
		const char *bytes;
		String expected;
	};
	const Case cases[] = {
		{ "\xE0\x80\x90", units({ 0x10 }) },
		{ "a\xE0\x80\xAF" "b", units({ 'a', '/', 'b' }) },
		{ "\xE0\x80\xAE", units({ '.' }) },
		{ "\xE0\x9F\xBF", units({ 0x7FF }) },
		{ "\xE0\x80\x90\x41", units({ 0x10, 'A' }) },
		{ "\xF0\x80\x88\x80", units({ 0x200 }) },
		{ "\xF0\x8F\xBF\xBF", units({ 0xFFFF }) },
		{ "\xF8\x80\x84\x80\x80", units({ 0x4000 }) },
		{ "\xFC\x80\x82\x80\x80\x80", units({ 0x80000 }) },
	};
	PrintCapture prints;
	for (const Case &c : cases) {
		String s("old");
		EXPECT_FALSE(s.parse_utf8(c.bytes)) << text(c.expected);
		EXPECT_EQ(text(s), text(c.expected));
	}
	EXPECT_TRUE(prints.lines.empty());
}

TEST(StringUtf8, DecodeFailureKeepsTheGoodPrefixAndMarksTheRest) {
	PrintCapture prints;
	String s;
	EXPECT_TRUE(s.parse_utf8("ab\xC3\x41z"));
	// Sized from the scan (four units), then filled up to the bad sequence.
	ASSERT_EQ(s.length(), 4);
	EXPECT_EQ(s[0], 'a');
	EXPECT_EQ(s[1], 'b');
	EXPECT_EQ(s[2], 0xFFFD);
	EXPECT_EQ(s[3], 0xFFFD);
}

TEST(StringUtf8, NoDecodedTextHoldsAZeroUnit) {
	// A 0 byte ends the input even inside the given length, and the units a
	// refusal leaves undecoded are U+FFFD: a caller that goes on with the text
	// (a listed file name) never hands on a C string cut short by a hidden 0.
	struct Case {
		std::string bytes;
		int len;
		bool failed;
		const char *decoded;
	};
	const Case cases[] = {
		{ std::string("a\xE0\x80\x80.png"), -1, true, "a<fffd><fffd><fffd><fffd><fffd>" },
		{ std::string("a\xC3\x41.png"), -1, true, "a<fffd><fffd><fffd><fffd><fffd>" },
		{ std::string("\xF0\x80\x80\x80"), -1, true, "<fffd>" },
		{ std::string("\xE2\x28\xA1z"), -1, true, "<fffd><fffd>" },
		// Past a long ASCII run (taken in blocks).
		{ std::string("0123456789abcdef0123\xC3\x41"), -1, true, "0123456789abcdef0123<fffd>" },
		// 0 bytes inside the given length.
		{ std::string("ab\0cd", 5), 5, false, "ab" },
		{ std::string("\0abc", 4), 4, false, "" },
		{ std::string("a\xE0\x80\x80\0b", 6), 6, true, "a<fffd>" },
		{ std::string("a\xC3\xA9\0\xC3\x41", 7), 7, false, "a<e9>" },
	};
	PrintCapture prints;
	for (const Case &c : cases) {
		String s("old");
		EXPECT_EQ(s.parse_utf8(c.bytes.data(), c.len), c.failed) << c.decoded;
		EXPECT_EQ(text(s), c.decoded);
		for (int i = 0; i < s.length(); i++) {
			EXPECT_NE(s[i], 0) << c.decoded << " at " << i;
		}
	}
}

TEST(StringUtf8, NullPointerFailsQuietly) {
	PrintCapture prints;
	String s("keep");
	EXPECT_TRUE(s.parse_utf8(nullptr));
	EXPECT_EQ(text(s), "keep");
	EXPECT_TRUE(prints.lines.empty());
}

TEST(StringUtf8, RoundTripsEveryUnit) {
	// Every unit the encoder writes, surrogates and 31-bit values included.
	String all;
	for (uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 97)) {
		all += (CharType)c;
	}
	for (uint64_t c = 0x110000; c <= 0x7FFFFFFF; c += 65521) {
		all += (CharType)c;
	}
	all += (CharType)0x7FFFFFFF;
	CharString bytes = all.utf8();
	String back;
	ASSERT_FALSE(back.parse_utf8(bytes.get_data(), bytes.length()));
	EXPECT_TRUE(back == all);
}

TEST(StringUtf8, AsciiKeepsTheLowByte) {
	CharString cs = units({ 'a', 0x141, 0x100, 0xE9 }).ascii();
	EXPECT_EQ(bytes_of(cs), (std::vector<uint8_t>{ 'a', 0x41, 0, 0xE9, 0 }));
	EXPECT_EQ(String().ascii().size(), 0);
}

TEST(StringUtf8, Digests) {
	EXPECT_EQ(text(String().md5_text()), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(text(units({ 0xE9 }).md5_text()), "66ddcd97cfdeabb2f6fb8a999b4bc76f"); // hashes the UTF-8 bytes
	EXPECT_EQ(text(String().sha1_text()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
	EXPECT_EQ(text(String("abc").sha1_text()), "a9993e364706816aba3e25717850c26c9cd0d89d");
	EXPECT_EQ(text(String("abc").sha256_text()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(text(units({ 0x1F600 }).sha256_text()), "f0443a342c5ef54783a111b51ba56c938e474c32324d90c3a60c9c8e3a37e2d9");

	Vector<uint8_t> md5 = String().md5_buffer();
	ASSERT_EQ(md5.size(), 16);
	EXPECT_EQ(md5[0], 0xd4);
	EXPECT_EQ(md5[15], 0x7e);
	Vector<uint8_t> sha1 = String("abc").sha1_buffer();
	ASSERT_EQ(sha1.size(), 20);
	EXPECT_EQ(sha1[0], 0xa9);
	EXPECT_EQ(sha1[19], 0x9d);
	Vector<uint8_t> sha256 = String("abc").sha256_buffer();
	ASSERT_EQ(sha256.size(), 32);
	EXPECT_EQ(sha256[0], 0xba);
	EXPECT_EQ(sha256[31], 0xad);
}

TEST(StringUtf8, HexEncodeBuffer) {
	const uint8_t b[] = { 0x00, 0xAB, 0x0F };
	EXPECT_EQ(text(String::hex_encode_buffer(b, 3)), "00ab0f");
	EXPECT_TRUE(String::hex_encode_buffer(b, 0).empty());
}


// Byte forms and texts the allocator refuses room for: the sources (made
// first, under a cap that lets them through) are larger than the room left.
TEST(StringUtf8, ResultsTheAllocatorRefusesAreReported) {
	if (!in_allocation_capped_child("StringUtf8.ResultsTheAllocatorRefusesAreReported", 64)) {
		return;
	}
	const int n = 4 << 20;
	String plain;
	plain.resize(n + 1);
	CharType *w = plain.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = 'a';
	}
	w[n] = 0;
	const std::vector<char> bytes(n, 'a');
	const std::vector<uint8_t> raw(n / 4, 0xAB);
	AddressSpaceRoom room;
	expect_refused_calls({
			{ "utf8", [&] { return plain.utf8().length() == 0; } },
			{ "ascii", [&] { return plain.ascii().length() == 0; } },
			{ "parse_utf8", [&] { String s("kept"); return s.parse_utf8(bytes.data(), n); } },
			{ "hex_encode_buffer", [&] { return String::hex_encode_buffer(raw.data(), (int)raw.size()).empty(); } },
	});
	end_allocation_capped_body();
}

} // namespace

} // namespace QV_TEST_UNIT
