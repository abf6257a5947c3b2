// String storage, construction, comparison and concatenation; CharString.

#include "core/string/ustring.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<int> units(const String &p_s) {
	std::vector<int> r;
	for (int i = 0; i < p_s.length(); i++) {
		r.push_back((int)p_s[i]);
	}
	return r;
}

uint32_t refcount_of(const void *p_data) {
	return *((const uint32_t *)p_data - 2);
}

// A C string of 'a' bytes p_gib GiB and a few bytes long: one 16 MiB block
// mapped again and again, then a page holding "end" and the 0, so it costs
// 16 MiB whatever its length.
class LongCString {
	static constexpr size_t piece = 16 << 20;
	char *start = nullptr;
	size_t span = 0;

public:
	explicit LongCString(size_t p_gib) {
		const size_t pieces = (p_gib << 30) / piece;
		span = pieces * piece + 4096;
		const int fd = memfd_create("long_c_string", 0);
		EXPECT_GE(fd, 0);
		EXPECT_EQ(ftruncate(fd, piece), 0);
		void *fill = mmap(nullptr, piece, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
		EXPECT_NE(fill, MAP_FAILED);
		memset(fill, 'a', piece);
		munmap(fill, piece);
		start = (char *)mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
		EXPECT_NE(start, MAP_FAILED);
		for (size_t i = 0; i < pieces; i++) {
			EXPECT_NE(mmap(start + i * piece, piece, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0), MAP_FAILED);
		}
		char *tail = (char *)mmap(start + pieces * piece, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
		EXPECT_NE(tail, MAP_FAILED);
		memcpy(tail, "end", 4);
		close(fd);
	}
	~LongCString() { munmap(start, span); }
	const char *c_str() const { return start; }
};

} // namespace

TEST(String, EmptyTextHoldsNoArray) {
	const CharType nul[] = { 0 };
	const CharType abc[] = { 'a', 'b', 'c', 0 };
	const String empties[] = {
		String(),
		String(""),
		String((const char *)nullptr),
		String((const CharType *)nullptr),
		String(nul),
		String(abc, 0),
		String::chr(0),
		String(StrRange(abc, 0)),
		String(StrRange(nullptr, 3)),
	};
	for (const String &s : empties) {
		EXPECT_EQ(s.ptr(), nullptr);
		EXPECT_EQ(s.size(), 0);
		EXPECT_EQ(s.length(), 0);
		EXPECT_TRUE(s.empty());
		ASSERT_NE(s.c_str(), nullptr);
		EXPECT_EQ(s.c_str()[0], 0);
		EXPECT_TRUE(s == "");
		EXPECT_TRUE(s == String());
	}
	// Assigning empty text releases the array.
	String s = "abc";
	s = "";
	EXPECT_EQ(s.ptr(), nullptr);
	s = "abc";
	s = (const char *)nullptr;
	EXPECT_EQ(s.ptr(), nullptr);
}

TEST(String, Construction) {
	const CharType wide[] = { 'h', 'i', 0x263A, 0, 'x', 0 };
	struct Case {
		String s;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{ String("abc"), { 'a', 'b', 'c' } },
		{ String("\xE9"), { -23 } }, // sign extension, not U+00E9
		{ String("a\x80\xFF"), { 'a', -128, -1 } },
		{ String(wide), { 'h', 'i', 0x263A } }, // stops at the first 0
		{ String(wide, 2), { 'h', 'i' } },
		{ String(wide, 10), { 'h', 'i', 0x263A } },
		{ String(StrRange(wide, 1)), { 'h' } },
		{ String(StrRange(wide, -1)), { 'h', 'i', 0x263A } },
		{ String::chr('Z'), { 'Z' } },
		{ String::chr(-5), { -5 } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(units(c.s), c.expected);
		EXPECT_EQ(c.s.size(), (int)c.expected.size() + 1);
		EXPECT_EQ(c.s[c.s.length()], 0); // terminator inside the array
	}
	EXPECT_TRUE(String("\xE9") == "\xE9");
	EXPECT_TRUE(String("\xE9") < String("a"));
}

TEST(String, CopiesShareUntilChanged) {
	String a = "shared";
	String b = a;
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(refcount_of(a.ptr()), 2u);
	b += "!";
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_TRUE(a == "shared");
	EXPECT_TRUE(b == "shared!");
	EXPECT_EQ(sizeof(String), sizeof(void *));
	EXPECT_EQ(sizeof(CharString), sizeof(void *));
}

TEST(String, Concatenation) {
	String s = "ab";
	s += String("cd");
	s += "ef";
	s += (CharType)'g';
	EXPECT_TRUE(s == "abcdefg");

	// Empty operands: nothing changes; appending to empty text shares.
	const CharType *before = s.ptr();
	s += String();
	s += "";
	s += (const char *)nullptr;
	EXPECT_EQ(s.ptr(), before);
	String e;
	e += s;
	EXPECT_EQ(e.ptr(), s.ptr());

	// Appending to itself doubles, also when the array is shared.
	String d = "xy";
	d += d;
	EXPECT_TRUE(d == "xyxy");
	String d2 = d;
	d2 += d2;
	EXPECT_TRUE(d2 == "xyxyxyxy");
	EXPECT_TRUE(d == "xyxy");

	// Widened bytes and a 0 unit are appended as they are.
	String w = "a";
	w += "\xFE";
	w += (CharType)0;
	EXPECT_EQ(units(w), (std::vector<int>{ 'a', -2, 0 }));
	EXPECT_EQ(w.length(), 3);
	String c;
	c += (CharType)'q';
	EXPECT_EQ(c.size(), 2);

	// operator+ leaves both operands alone.
	String l = "left";
	String r = "right";
	EXPECT_TRUE(l + r == "leftright");
	EXPECT_TRUE("pre" + r == "preright");
	EXPECT_TRUE((const char *)nullptr + r == "right");
	EXPECT_TRUE(l == "left");
	EXPECT_TRUE(r == "right");

	// Amortised growth: a long run of one-unit appends.
	String big;
	for (int i = 0; i < 10000; i++) {
		big += (CharType)('a' + i % 26);
	}
	EXPECT_EQ(big.length(), 10000);
	EXPECT_EQ(big[9999], 'a' + 9999 % 26);
}

// A C string of 4 GiB and more has no int length: cut to one, it would size
// the text a few units long and the copy would write the rest past it.
TEST(String, CStringsPastTheIntLengthAreRefused) {
#ifdef __SANITIZE_THREAD__
	// The thread checker records every byte its strlen reads: about 21 GiB
	// resident for the 4 GiB text (16 MiB of pages mapped many times), so
	// beside the other tests the machine's memory ends and the run is killed.
	// The test build (ASan) runs it; it has no threads to check.
	GTEST_SKIP() << "a 4 GiB read costs the thread checker more memory than the machine has";
#endif
	const LongCString text(4);
	ErrorCapture capture;
	String s = "kept";
	s = text.c_str();
	EXPECT_TRUE(s.empty()); // no stale text under a failed assignment
	EXPECT_EQ(capture.count(), 1u);
	String t = "kept";
	t += text.c_str();
	EXPECT_TRUE(t == "kept");
	EXPECT_EQ(capture.count(), 2u);
}

TEST(String, ComparisonTable) {
	struct Case {
		const char *a;
		const char *b;
		bool eq, lt, le;
	};
	const Case cases[] = {
		{ "abc", "abd", false, true, true },
		{ "abd", "abc", false, false, false },
		{ "ab", "abc", false, true, true },
		{ "abc", "ab", false, false, false },
		{ "", "a", false, true, true },
		{ "a", "", false, false, false },
		{ "", "", true, false, true },
		{ "a", "a", true, false, true },
		{ "\x80", "a", false, true, true }, // negative units first
		{ "a\xFF", "a\x01", false, true, true },
		{ "B", "a", false, true, true },
	};
	for (const Case &c : cases) {
		String a(c.a), b(c.b);
		EXPECT_EQ(a == b, c.eq) << c.a << " / " << c.b;
		EXPECT_EQ(a != b, !c.eq);
		EXPECT_EQ(a == c.b, c.eq);
		EXPECT_EQ(a != c.b, !c.eq);
		EXPECT_EQ(a < b, c.lt);
		EXPECT_EQ(a <= b, c.le);
	}
	// A 0 unit inside counts as a unit; the C string stops at its 0.
	String z = "ab";
	z += (CharType)0;
	EXPECT_FALSE(z == "ab");
	EXPECT_FALSE(z == String("ab"));
	EXPECT_TRUE(String("ab") < z);
	// The same array compares equal to itself.
	String s = "same";
	String t = s;
	EXPECT_TRUE(s == t);
}

TEST(String, OrdAtAndHashes) {
	String s = "abc";
	EXPECT_EQ(s.ord_at(0), 'a');
	EXPECT_EQ(s.ord_at(2), 'c');
	{
		ErrorCapture capture;
		EXPECT_EQ(s.ord_at(-1), 0);
		EXPECT_EQ(capture.last(), "Index p_idx = -1 is out of bounds (length() = 3).");
		EXPECT_EQ(s.ord_at(3), 0);
		EXPECT_EQ(capture.last(), "Index p_idx = 3 is out of bounds (length() = 3).");
		EXPECT_EQ(capture.errors.back().function, "ord_at");
		EXPECT_EQ(String().ord_at(0), 0);
		EXPECT_EQ(capture.count(), 3u);
	}

	// Worked out by hand: h = h * 33 + unit from 5381.
	struct Case {
		String s;
		uint32_t hash;
		uint64_t hash64;
	};
	const Case cases[] = {
		{ String(), 5381u, 5381u },
		{ String("a"), 177670u, 177670u },
		{ String("ab"), 5863208u, 5863208u },
		{ String("\xE9"), 177550u, 177550u },
		{ String(L"\u00e9"), 177806u, 177806u },
		{ String(L"hello world"), 894552257u, 13876786532495509697ull },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.s.hash(), c.hash);
		EXPECT_EQ(c.s.hash64(), c.hash64);
		EXPECT_EQ(String::hash(c.s.c_str()), c.hash);
		EXPECT_EQ(String::hash(c.s.c_str(), c.s.length()), c.hash);
	}
	// A C string and its String agree; a 0 unit ends the hash.
	EXPECT_EQ(String::hash("\xE9"), String("\xE9").hash());
	EXPECT_EQ(String::hash("a\0b", 3), 193482728u);
	EXPECT_EQ(String::hash("ab", 0), 5381u);
	const CharType neg[] = { -1, 0 };
	EXPECT_EQ(String(neg).hash64(), 5381ull * 33 - 1); // sign-extended to 64 bits
	EXPECT_EQ(String(neg).hash(), (uint32_t)(5381u * 33u + 0xFFFFFFFFu));
	String z = "ab";
	z += (CharType)0;
	z += (CharType)'c';
	EXPECT_EQ(z.hash(), 5863208u);
	EXPECT_EQ(String::hash(z.ptr(), 4), (((5863208u * 33u) + 0u) * 33u) + 'c');
}

TEST(CharString, AppendAndData) {
	CharString c;
	EXPECT_EQ(c.length(), 0);
	EXPECT_STREQ(c.get_data(), "");
	c += 'a';
	c += 'b';
	EXPECT_EQ(c.size(), 3);
	EXPECT_EQ(c.length(), 2);
	EXPECT_STREQ(c.get_data(), "ab");
	CharString d = c;
	d += 'c';
	EXPECT_STREQ(c.get_data(), "ab");
	EXPECT_STREQ(d.get_data(), "abc");
}

TEST(String, OutputUtf8Forms) {
	// One row per encoded length, from the byte table of the encoder.
	struct Case {
		CharType unit;
		const char *bytes;
	};
	const Case cases[] = {
		{ 0x41, "A" },
		{ 0x7F, "\x7F" },
		{ 0x80, "\xC2\x80" },
		{ 0x7FF, "\xDF\xBF" },
		{ 0x800, "\xE0\xA0\x80" },
		{ 0xFFFF, "\xEF\xBF\xBF" },
		{ 0x10000, "\xF0\x90\x80\x80" },
		{ 0x1FFFFF, "\xF7\xBF\xBF\xBF" },
		{ 0x200000, "\xF8\x88\x80\x80\x80" },
		{ 0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF" },
		{ 0x4000000, "\xFC\x84\x80\x80\x80\x80" },
		{ 0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF" },
		{ -1, "" }, // top bit set: dropped
	};
	for (const Case &c : cases) {
		CharString out = (String::chr(c.unit)).utf8();
		EXPECT_STREQ(out.get_data(), c.bytes) << std::hex << c.unit;
		EXPECT_EQ(out.length(), (int)strlen(c.bytes));
	}
	EXPECT_EQ((String::chr(-1)).utf8().size(), 0); // nothing encodable: no array
}

} // namespace QV_TEST_UNIT
