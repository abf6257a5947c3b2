// Searching and matching over String text.

#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_units.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace QV_TEST_UNIT {

namespace {

// One row runs the same text, needle and start through three searches. find and find_c differ only
// for an empty needle: the String form gives -1, while the C-string form matches at from, up to
// and including the text's length, unless the text itself is empty.
struct FindCase {
	const char *text;
	const char *needle;
	int from;
	int find; // String needle
	int find_c; // C-string needle
	// For rfind, from is the highest start a match may have. In "abcabc", from 2 gives 0 and from
	// 3 gives 3; a negative from, or one past the last possible start, searches from the end.
	int rfind;
};

const FindCase FIND_CASES[] = {
	{ "abc", "", 0, -1, 0, -1 },
	{ "abc", "", 3, -1, 3, -1 },
	{ "abc", "", 4, -1, -1, -1 },
	{ "abc", "c", 5, -1, -1, 2 },
	{ "abc", "a", -1, -1, -1, 0 },
	{ "", "", 0, -1, -1, -1 },
	{ "", "a", 0, -1, -1, -1 },
	{ "abcabc", "abc", -1, -1, -1, 3 },
	{ "abcabc", "abc", 0, 0, 0, 0 },
	{ "abcabc", "abc", 1, 3, 3, 0 },
	{ "abcabc", "abc", 2, 3, 3, 0 },
	{ "abcabc", "abc", 3, 3, 3, 3 },
	{ "abcabc", "abc", 4, -1, -1, 3 },
	{ "abcabc", "abc", 100, -1, -1, 3 },
	{ "ab", "abc", 0, -1, -1, -1 },
	{ "aab", "ab", 0, 1, 1, -1 },
	{ "aaab", "aab", 0, 1, 1, -1 },
	{ "aaab", "aab", 1, 1, 1, 1 },
	{ "abcabc", "c", 3, 5, 5, 2 },
	{ "abcabc", "bd", 0, -1, -1, -1 },
	{ "xyz", "xyz", 0, 0, 0, 0 },
};

TEST(StringSearch, FindAndRfind) {
	for (const FindCase &c : FIND_CASES) {
		// The trace names the row, since the expectations below are shared by the whole table.
		SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " from " + std::to_string(c.from));
		const String text(c.text);
		EXPECT_EQ(text.find(String(c.needle), c.from), c.find);
		EXPECT_EQ(text.find(c.needle, c.from), c.find_c);
		EXPECT_EQ(text.rfind(String(c.needle), c.from), c.rfind);
	}
}

TEST(StringSearch, CStringNeedleWidensWithSign) {
	// Byte 0xE9 widens to -23, not to U+00E9.
	const String latin = units({ 'x', 0x00E9 });
	// 0xE9 is 233, and as a signed byte 233 - 256 = -23.
	const String widened = units({ 'x', -23 });
	EXPECT_EQ(latin.find("\xE9"), -1);
	EXPECT_EQ(widened.find("\xE9"), 1);
	EXPECT_EQ(widened.find("x\xE9"), 0);
	EXPECT_FALSE(latin.begins_with("x\xE9"));
	EXPECT_TRUE(widened.begins_with("x\xE9"));
	// An empty C string matches at the start position, so the result is from itself, 2.
	EXPECT_EQ(String("abc").find((const char *)NULL, 2), 2); // read as ""
}

TEST(StringSearch, NoCaseSearch) {
	const String text("aXbx");
	EXPECT_EQ(text.findn(String("x")), 1);
	// Starting at 2 skips the X at 1 and reaches the x at 3.
	EXPECT_EQ(text.findn(String("X"), 2), 3);
	EXPECT_EQ(text.rfindn(String("X")), 3);
	// Starting at 2 rules out the x at 3, so the search goes back to the X at 1.
	EXPECT_EQ(text.rfindn(String("x"), 2), 1);
	EXPECT_EQ(text.find(String("x")), 3);
	EXPECT_EQ(text.rfind(String("X")), 1);
	EXPECT_EQ(text.findn(String("")), -1);
	EXPECT_EQ(text.findn(String("x"), -1), -1);
	EXPECT_EQ(String("HELLO").findn(String("lLo")), 2);
	// Lower-case mapping: dotless i does not lower to i, so it stays apart.
	EXPECT_EQ(units({ 0x0131 }).findn(String("i")), -1);
	EXPECT_EQ(units({ 'a', 0x03A3 }).findn(units({ 0x03C3 })), 1);
	// Both sides are folded: the capital sigma is in the text here and the capital B in the
	// needle.
	EXPECT_EQ(units({ 0x03A3, 'b' }).rfindn(units({ 0x03C3, 'B' })), 0);
}

// The earliest position wins over the order of the keys, which counts only among keys that match
// at the same position. In "cab", "ab" at 1 beats "b" at 2 although "b" comes first in the list.
TEST(StringSearch, FindFirstOfSeveralKeys) {
	Vector<String> keys;
	keys.push_back(String("b"));
	keys.push_back(String("ab"));
	int key = -7;
	EXPECT_EQ(String("cab").findmk(keys, 0, &key), 1);
	EXPECT_EQ(key, 1);
	EXPECT_EQ(String("cab").findmk(keys, 2, &key), 2);
	EXPECT_EQ(key, 0);
	// No match: -1, and the key index holds the last key tried.
	key = -7;
	EXPECT_EQ(String("xyz").findmk(keys, 0, &key), -1);
	EXPECT_EQ(key, 1);
	// Past the end: -1 without touching the key index.
	key = -7;
	// 3 is the length of "cab", so the search ends before a key is tried.
	EXPECT_EQ(String("cab").findmk(keys, 3, &key), -1);
	EXPECT_EQ(key, -7);
	EXPECT_EQ(String("cab").findmk(keys, -1), -1);
	EXPECT_EQ(String("").findmk(keys), -1);
	EXPECT_EQ(String("cab").findmk(Vector<String>()), -1);

	Vector<String> with_empty;
	with_empty.push_back(String("zz"));
	with_empty.push_back(String());
	// An empty key matches wherever it is tried: "zz" fails at 0, then key 1 succeeds at the same
	// position.
	EXPECT_EQ(String("cab").findmk(with_empty, 0, &key), 0);
	EXPECT_EQ(key, 1);
	// A key that runs past the end never matches.
	Vector<String> long_key;
	long_key.push_back(String("bc"));
	EXPECT_EQ(String("cab").findmk(long_key), -1);
}

TEST(StringSearch, PrefixSuffixAndLast) {
	// Overlapping occurrences count: "aa" sits at 0 and at 1, and the later one is returned.
	EXPECT_EQ(String("aaa").find_last(String("aa")), 1);
	EXPECT_EQ(String("abcab").find_last(String("ab")), 3);
	EXPECT_EQ(String("abc").find_last(String("")), -1);
	EXPECT_EQ(String("abc").find_last(String("x")), -1);

	EXPECT_TRUE(String("abc").begins_with(String("")));
	EXPECT_TRUE(String("").begins_with(String("")));
	EXPECT_TRUE(String("abc").begins_with(String("ab")));
	EXPECT_FALSE(String("abc").begins_with(String("abcd")));
	EXPECT_FALSE(String("abc").begins_with(String("b")));

	// The C-string form refuses an empty text even for an empty prefix, unlike the String form
	// above.
	EXPECT_FALSE(String("").begins_with(""));
	EXPECT_TRUE(String("abc").begins_with(""));
	EXPECT_TRUE(String("abc").begins_with("abc"));
	EXPECT_FALSE(String("ab").begins_with("abc"));
	// Here null is not read as "", which would give true; find does read it that way.
	EXPECT_FALSE(String("abc").begins_with((const char *)NULL));

	// An empty suffix is refused, although an empty prefix is accepted.
	EXPECT_FALSE(String("abc").ends_with(String("")));
	EXPECT_TRUE(String("abc").ends_with(String("bc")));
	EXPECT_TRUE(String("abc").ends_with(String("abc")));
	EXPECT_FALSE(String("abc").ends_with(String("xabc")));
	EXPECT_FALSE(String("abca").ends_with(String("ab")));
	// "aa" also starts at 0, so a check that looked only at the first occurrence would fail here.
	EXPECT_TRUE(String("aaa").ends_with(String("aa")));
}

// The range runs from from up to but not including to, and a to of 0 means the end of the text. In
// "abcabc" the range 0..2 holds the b at 1, while 0..1 does not. A negative bound or a reversed
// range counts nothing, and a to past the end is cut to the length.
struct CountCase {
	const char *text;
	const char *needle;
	int from;
	int to;
	int count;
	int countn;
};

// Matches do not overlap: "aaaa" holds "aa" twice, not three times.
const CountCase COUNT_CASES[] = {
	{ "aaaa", "aa", 0, 0, 2, 2 },
	{ "abcabc", "b", 2, 0, 1, 1 },
	{ "abcabc", "b", 0, 0, 2, 2 },
	{ "abcabc", "b", 3, 3, 0, 0 },
	{ "abcabc", "b", 4, 3, 0, 0 },
	{ "abcabc", "b", -1, 0, 0, 0 },
	{ "abcabc", "b", 0, -1, 0, 0 },
	{ "abcabc", "b", 0, 2, 1, 1 },
	{ "abcabc", "b", 0, 1, 0, 0 },
	{ "abcabc", "b", 1, 100, 2, 2 },
	{ "abcabc", "b", 6, 100, 0, 0 },
	{ "abcabc", "", 0, 0, 0, 0 },
	{ "ab", "abc", 0, 0, 0, 0 },
	{ "aBcAbC", "abc", 0, 0, 0, 2 },
	{ "xAxa", "a", 0, 0, 1, 2 },
};

TEST(StringSearch, Count) {
	for (const CountCase &c : COUNT_CASES) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " " + std::to_string(c.from) + ".." + std::to_string(c.to));
		EXPECT_EQ(String(c.text).count(String(c.needle), c.from, c.to), c.count);
		EXPECT_EQ(String(c.text).countn(String(c.needle), c.from, c.to), c.countn);
	}
}

TEST(StringSearch, Subsequence) {
	// The receiver is the shorter text whose units must turn up in order, with gaps allowed, in
	// the argument.
	EXPECT_TRUE(String("ace").is_subsequence_of(String("abcde")));
	EXPECT_FALSE(String("aec").is_subsequence_of(String("abcde")));
	EXPECT_TRUE(String("").is_subsequence_of(String("")));
	EXPECT_TRUE(String("").is_subsequence_of(String("x")));
	EXPECT_FALSE(String("abc").is_subsequence_of(String("ab")));
	EXPECT_TRUE(String("abc").is_subsequence_of(String("abc")));
	EXPECT_FALSE(String("ACE").is_subsequence_of(String("abcde")));
	EXPECT_TRUE(String("ACE").is_subsequence_ofi(String("abcde")));
	EXPECT_TRUE(String("aa").is_subsequence_ofi(String("xAyA")));
	// Each unit of the receiver uses up one of the argument, so a single A cannot serve both a's.
	EXPECT_FALSE(String("aa").is_subsequence_ofi(String("xAy")));
}

struct MatchCase {
	const char *text;
	const char *pattern;
	bool match;
	bool matchn;
};

// The pattern has to cover the whole text. An empty text or an empty pattern never matches, not
// even "" against "*". Wildcards count only in the pattern: a '*' in the text is an ordinary unit.
const MatchCase MATCH_CASES[] = {
	{ "file.txt", "*.txt", true, true },
	{ "file.txt", "file?txt", false, false }, // '?' never takes a dot
	{ "file.txt", "file.???", true, true },
	{ "file.txt", "*", true, true },
	{ "", "*", false, false },
	{ "abc", "", false, false },
	{ "ABC", "a*", false, true },
	{ "abc", "A?C", false, true },
	{ "abc", "abc", true, true },
	{ "abc", "ab", false, false },
	{ "ab", "abc", false, false },
	{ "abc", "a**c", true, true },
	{ "abc", "*b*", true, true },
	{ "abc", "*c*", true, true },
	{ "abc", "*d*", false, false },
	{ "a.b.c", "*.c", true, true },
	{ "a.b.c", "a*c", true, true }, // '*' does take dots
	{ "aXbXc", "*X?", true, true },
	{ "aXbXcd", "*X?", false, false },
	{ "aXbXcd", "*X?*", true, true },
	{ "mississippi", "m*iss*ppi", true, true },
	{ "mississippi", "m*iss*ippx", false, false },
	{ "abcbcd", "a*bcd", true, true },
	{ "?", "?", true, true },
	{ ".", "?", false, false },
	{ "*", "*", true, true },
	{ "a*", "a?", true, true },
};

TEST(StringSearch, WildcardMatch) {
	for (const MatchCase &c : MATCH_CASES) {
		SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
		EXPECT_EQ(String(c.text).match(String(c.pattern)), c.match);
		EXPECT_EQ(String(c.text).matchn(String(c.pattern)), c.matchn);
	}
	// matchn compares upper-case forms: dotless i upper-cases to I.
	EXPECT_TRUE(units({ 0x0131 }).matchn(String("i")));
	// match compares the units as they stand. findn, by contrast, folds to lower case, so the same
	// dotless i does not find "i" there.
	EXPECT_FALSE(units({ 0x0131 }).match(String("I")));
}

// The plain recursive definition of the wildcard match, used as the oracle
// for short random inputs.
bool reference_match(const char *p, const char *t) {
	if (!*p) {
		return !*t;
	}
	if (*p == '*') {
		// The star either takes nothing and the pattern moves on, or takes one unit and stays in
		// force for the rest.
		return reference_match(p + 1, t) || (*t && reference_match(p, t + 1));
	}
	if (*p == '?') {
		return *t && *t != '.' && reference_match(p + 1, t + 1);
	}
	// At the end of the text *t is 0 while *p is not, so the comparison fails before the recursion
	// can step past the terminator.
	return *t == *p && reference_match(p + 1, t + 1);
}

TEST(StringSearch, WildcardMatchAgreesWithRecursiveDefinition) {
	// The fixed seed makes each run try the same inputs, so a failure can be repeated.
	std::mt19937 rng(12345);
	const char pattern_units[] = "ab.*?";
	// Wildcards appear in the texts too, to check that they are taken literally there. The few
	// distinct units make matches and near misses frequent.
	const char text_units[] = "ab.?*";
	for (int round = 0; round < 20000; round++) {
		std::string p, t;
		// Lengths start at 1 because the two sides differ on empty input: reference_match accepts
		// "" for "*", match does not.
		const int plen = 1 + rng() % 7;
		const int tlen = 1 + rng() % 9;
		for (int i = 0; i < plen; i++) {
			p += pattern_units[rng() % 5];
		}
		for (int i = 0; i < tlen; i++) {
			t += text_units[rng() % 5];
		}
		ASSERT_EQ(String(t.c_str()).match(String(p.c_str())), reference_match(p.c_str(), t.c_str())) << t << " ~ " << p;
	}
}

TEST(StringSearch, WildcardMatchLongInput) {
	// Deep enough to overflow a recursive matcher's stack, and a star
	// pattern that would take exponential time without backtracking limits.
	const std::string long_a(200000, 'a');
	const String text(long_a.c_str());
	EXPECT_TRUE(text.match(String((long_a).c_str())));
	EXPECT_TRUE(text.match(String("*a")));
	std::string stars;
	for (int i = 0; i < 40; i++) {
		stars += "*a";
	}
	// The text has no b, so the answer is false only after the ways to place 40 stars are ruled
	// out.
	EXPECT_FALSE(text.match(String((stars + "b").c_str())));
	EXPECT_TRUE(text.match(String((stars + "*").c_str())));
	EXPECT_FALSE(String((long_a + "b").c_str()).matchn(String((stars + "*?c").c_str())));
}

TEST(StringSearch, Bigrams) {
	EXPECT_EQ(String("a").bigrams().size(), 0);
	EXPECT_EQ(String().bigrams().size(), 0);
	const Vector<String> b = String("abc").bigrams();
	ASSERT_EQ(b.size(), 2);
	EXPECT_TRUE(b[0] == "ab");
	EXPECT_TRUE(b[1] == "bc");
}

// The pairs take twice the text's units: a text that fits under the cap asks
// for a block past it. No pairs come back, with no report but the allocator's
// and the resize's.
TEST(StringSearch, BigramsTheAllocatorRefusesGiveNone) {
	// The body below runs only when this returns true; otherwise the test ends here without
	// checking anything.
	if (!in_allocation_capped_child("StringSearch.BigramsTheAllocatorRefusesGiveNone")) {
		return;
	}
	const int len = 100000;
	String text;
	// The size passed to resize includes the terminator, which is written by hand after the loop.
	ASSERT_EQ(text.resize(len + 1), OK);
	CharType *w = text.ptrw();
	for (int i = 0; i < len; i++) {
		w[i] = 'a' + i % 26;
	}
	w[len] = 0;
	// Capturing starts once the text is built, so the reports checked below come from bigrams.
	ErrorCapture capture;
	EXPECT_EQ(text.bigrams().size(), 0);
	EXPECT_TRUE(capture.has_from("resize", "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY"));
	for (const CapturedError &e : capture.errors) {
		EXPECT_TRUE(e.function == "resize" || e.function == "alloc_static") << e.function << ": " << e.error;
	}
	// After the refusal a small request still succeeds.
	EXPECT_EQ(String("abc").bigrams().size(), 2);
	end_allocation_capped_body();
}

// The score is twice the number of the receiver's bigrams found in the other text, divided by the
// bigrams of both. "night" and "nacht" have four each and share "ht": 2 * 1 / 8 = 0.25. Equal
// texts give 1 even when too short for a bigram. The measure is not symmetric: "aaaa" against
// "aab" gives 2 * 3 / 5 = 1.2, the reverse 2 * 1 / 5 = 0.4.
TEST(StringSearch, Similarity) {
	struct {
		const char *a;
		const char *b;
		float expected;
	} cases[] = {
		{ "", "", 1.0f },
		{ "a", "b", 0.0f },
		{ "a", "a", 1.0f },
		{ "ab", "a", 0.0f },
		{ "night", "nacht", 0.25f },
		{ "abc", "abd", 0.5f },
		{ "abcd", "bcd", 0.8f },
		// Each of the receiver's bigrams counts when the other text has it,
		// however often: repetition reaches 1 and passes it.
		{ "aaa", "aab", 1.0f },
		{ "aaaa", "aab", 1.2f },
		{ "aab", "aaaa", 0.4f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
		EXPECT_FLOAT_EQ(String(c.a).similarity(String(c.b)), c.expected);
	}
}

TEST(StringSearch, SymbolClass) {
	// The underscore is left out on purpose of the check below: it belongs to words, while space
	// and tab are symbols.
	const std::string symbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~ \t";
	for (char c : symbols) {
		EXPECT_TRUE(is_symbol((CharType)c)) << int(c);
	}
	const std::string words = "_azAZ09\n\r";
	for (char c : words) {
		EXPECT_FALSE(is_symbol((CharType)c)) << int(c);
	}
	EXPECT_FALSE(is_symbol(0x7F));
	EXPECT_FALSE(is_symbol(0x00E9));
}

// The column is clamped to the text, so 100 acts as 11 and -3 as 0. The end is exclusive, and at
// the end of the text the word before it is taken. A run of symbols is selected as a unit: in
// "a+=b" column 1 gives 1 to 3.
TEST(StringSearch, SelectWord) {
	struct {
		const char *text;
		int column;
		bool ok;
		int beg;
		int end;
	} cases[] = {
		{ "hello world", 2, true, 0, 5 },
		{ "hello world", 5, false, -9, -9 },
		{ "hello world", 11, true, 6, 11 },
		{ "hello world", 6, true, 6, 11 },
		{ "hello world", 100, true, 6, 11 },
		{ "hello world", -3, true, 0, 5 },
		{ "a+=b", 1, true, 1, 3 },
		{ "a+=b", 0, true, 0, 1 },
		{ "a_b c", 1, true, 0, 3 },
		{ "", 0, true, 0, 0 },
		{ "ab ", 3, true, 3, 3 }, // at the end after a space: empty word
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.column));
		// -9 is no possible result, so the row that fails on the space shows that beg and end are
		// left untouched.
		int beg = -9, end = -9;
		EXPECT_EQ(select_word(String(c.text), c.column, beg, end), c.ok);
		EXPECT_EQ(beg, c.beg);
		EXPECT_EQ(end, c.end);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
