// Slicing, splitting, trimming, padding and replacing String text.

#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_units.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// The text as a plain string (ASCII units only in these tests).
std::string text_of(const String &p_s) {
	std::string out;
	for (int i = 0; i < p_s.length(); i++) {
		// The cast keeps only the low byte of a unit, so 0x141 would read as 'A'. Checks on wider
		// or negative units therefore compare String values built with units() instead of going
		// through this helper.
		out += (char)p_s[i];
	}
	return out;
}

// The pieces joined for one-line comparisons ("a|b|c").
std::string joined(const Vector<String> &p_pieces) {
	std::string out;
	for (int i = 0; i < p_pieces.size(); i++) {
		// An empty list and a list holding one empty piece both join to "", so callers that must
		// tell them apart check size() as well.
		if (i) {
			out += '|';
		}
		out += text_of(p_pieces[i]);
	}
	return out;
}

// A count of -1 means up to the end, while -2 yields nothing. A start outside 0 to length - 1
// yields nothing either, and a count that is too large is cut to what is left: from 2 in "abcd"
// that is 2 units, even for INT_MAX, where start plus count would not fit an int.
TEST(StringSlice, Substr) {
	const String s("abcd");
	struct {
		int from;
		int chars;
		const char *expected;
	} cases[] = {
		{ 1, -1, "bcd" },
		{ 1, -2, "" },
		{ -1, 2, "" },
		{ 2, 100, "cd" },
		{ 2, INT_MAX, "cd" },
		{ 4, 1, "" },
		{ 3, 0, "" },
		{ 0, 1, "a" },
		{ 1, 2, "bc" },
		{ INT_MIN, -1, "" }, // "to the end" from a start far below 0
		{ INT_MAX, -1, "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.from) + "," + std::to_string(c.chars));
		EXPECT_EQ(text_of(s.substr(c.from, c.chars)), c.expected);
	}
	// Equal pointers show that a slice covering the whole text shares the buffer of its source
	// instead of copying it.
	EXPECT_EQ(s.substr(0, 4).ptr(), s.ptr());
	EXPECT_EQ(s.substr(0, -1).ptr(), s.ptr());
	EXPECT_TRUE(String().substr(0, 1).empty());
}

TEST(StringSlice, LeftRightInsert) {
	const String s("abc");
	EXPECT_EQ(text_of(s.left(0)), "");
	EXPECT_EQ(text_of(s.left(-1)), "");
	EXPECT_EQ(text_of(s.left(2)), "ab");
	EXPECT_EQ(s.left(10).ptr(), s.ptr());
	// right() takes the position to start from, not a number of units: right(1) of "abc" drops one
	// unit and keeps two, and right(3) leaves nothing.
	EXPECT_EQ(text_of(s.right(1)), "bc");
	EXPECT_EQ(s.right(0).ptr(), s.ptr());
	EXPECT_EQ(text_of(s.right(3)), "");

	// The two ends differ: a negative position leaves the text as it was, while one past the end
	// appends.
	EXPECT_EQ(s.insert(-1, String("x")).ptr(), s.ptr());
	EXPECT_EQ(text_of(s.insert(10, String("x"))), "abcx");
	EXPECT_EQ(text_of(s.insert(3, String("x"))), "abcx");
	EXPECT_EQ(text_of(s.insert(0, String("x"))), "xabc");
	EXPECT_EQ(text_of(s.insert(1, String("xy"))), "axybc");
	EXPECT_EQ(text_of(String().insert(0, String("x"))), "x");
	EXPECT_EQ(text_of(String().insert(5, String("x"))), "x");
}

// The range from pos to pos + chars is cut to the text, so { -2, 3 } covers positions -2, -1 and 0
// and removes just the 'a'.
TEST(StringSlice, Erase) {
	struct {
		int pos;
		int chars;
		const char *expected;
	} cases[] = {
		{ 1, 2, "adef" },
		{ 4, 10, "abcd" },
		{ -2, 3, "bcdef" },
		{ 0, 6, "" },
		{ 0, 0, "abcdef" },
		{ 6, 1, "abcdef" },
		{ 10, 1, "abcdef" },
		{ -5, 3, "abcdef" }, // the range lies wholly before the text
		{ 1, INT_MAX, "a" }, // end of range beyond the int range
		// A negative count removes nothing: no unit comes twice.
		{ 3, -1, "abcdef" },
		{ 4, -3, "abcdef" },
		{ 0, -1, "abcdef" },
		{ -1, -2, "abcdef" },
		{ 10, -5, "abcdef" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.pos) + "," + std::to_string(c.chars));
		ErrorCapture capture;
		// erase() edits in place, so each row needs a fresh string.
		String s("abcdef");
		s.erase(c.pos, c.chars);
		EXPECT_EQ(text_of(s), c.expected);
		// Ranges that miss the text or run past it are ordinary input and must not report an
		// error.
		EXPECT_EQ(capture.count(), 0u);
	}

	// Erasing from a shared string leaves the other sharer alone.
	String a("hello");
	String b = a;
	// Both strings come from one buffer here, so the edit has to detach b before it moves any
	// unit.
	b.erase(0, 1);
	EXPECT_EQ(text_of(a), "hello");
	EXPECT_EQ(text_of(b), "ello");
}

TEST(StringSlice, StripAndTrim) {
	const String padded("  a b \t");
	EXPECT_EQ(text_of(padded.strip_edges()), "a b");
	// The first flag strips the left edge and the second the right. Inner spaces stay in either
	// case.
	EXPECT_EQ(text_of(padded.strip_edges(false, true)), "  a b");
	EXPECT_EQ(text_of(padded.strip_edges(true, false)), "a b \t");
	EXPECT_EQ(text_of(String("   ").strip_edges()), "");
	EXPECT_EQ(text_of(String("   ").strip_edges(false, true)), "");
	const String clean("ab");
	// With nothing to strip, the same buffer comes back.
	EXPECT_EQ(clean.strip_edges().ptr(), clean.ptr());
	// Units with the top bit set count as white space; U+00A0 does not.
	EXPECT_TRUE(units({ -1, 'a', '\n' }).strip_edges() == "a");
	// Compared as String values because text_of would narrow 0xA0 to a char.
	EXPECT_TRUE(units({ 0xA0, 'a' }).strip_edges() == units({ 0xA0, 'a' }));

	// rstrip reads its argument as a set of units, not as a suffix: "xyyx" goes although it is no
	// repetition of "xy". It stops at the first unit from the end outside the set, which is why
	// "axb" stays whole.
	EXPECT_EQ(text_of(String("abxyyx").rstrip(String("xy"))), "ab");
	EXPECT_EQ(text_of(String("xyxy").rstrip(String("xy"))), "");
	EXPECT_EQ(text_of(String("axb").rstrip(String("x"))), "axb");
	const String r("abc");
	EXPECT_EQ(r.rstrip(String("")).ptr(), r.ptr());

	// trim_prefix and trim_suffix match their argument as a whole, unlike rstrip, and an empty one
	// changes nothing.
	EXPECT_EQ(text_of(String("abc").trim_prefix(String("ab"))), "c");
	EXPECT_EQ(text_of(String("abc").trim_prefix(String("bc"))), "abc");
	EXPECT_EQ(text_of(String("abc").trim_prefix(String(""))), "abc");
	EXPECT_EQ(text_of(String("abc").trim_suffix(String("abc"))), "");
	EXPECT_EQ(text_of(String("abc").trim_suffix(String("bc"))), "a");
	EXPECT_EQ(text_of(String("abc").trim_suffix(String("ab"))), "abc");
	EXPECT_EQ(r.trim_suffix(String("")).ptr(), r.ptr());
}

TEST(StringSlice, Padding) {
	const String s("42");
	EXPECT_EQ(text_of(s.lpad(5, String("0"))), "00042");
	// The pad text is added once per missing unit, not cut to fit: 5 - 2 = 3 copies of "ab" make 8
	// units in all, more than the 5 asked for.
	EXPECT_EQ(text_of(s.lpad(5, String("ab"))), "ababab42");
	EXPECT_EQ(text_of(s.rpad(5, String("ab"))), "42ababab");
	EXPECT_EQ(text_of(s.rpad(4, String(" "))), "42  ");
	EXPECT_EQ(text_of(s.rpad(1, String("0"))), "42");
	EXPECT_EQ(text_of(s.lpad(5, String(""))), "42");
	EXPECT_EQ(text_of(String().lpad(3, String("-"))), "---");
	EXPECT_EQ(text_of(String().rpad(0, String("-"))), "");

	// A result beyond the largest string length is refused, not wrapped.
	ErrorCapture capture;
	// INT_MAX - 2 copies of three units do not fit an int. The text comes back unpadded, with one
	// error reported.
	EXPECT_EQ(text_of(s.lpad(INT_MAX, String("abc"))), "42");
	EXPECT_EQ(capture.count(), 1u);
}

// One row drives both directions. The expected pieces are written as joined() gives them, in text
// order for rsplit too.
struct SplitCase {
	const char *text;
	const char *delimiter;
	bool allow_empty;
	// The largest number of cuts, with 0 for no limit. The uncut rest is the last piece of split
	// but the first of rsplit: "a,b,c" with 1 gives "a" and "b,c" forward, "a,b" and "c" backward.
	int maxsplit;
	const char *split;
	// Needed beside the joined text, since no pieces and one empty piece look alike there.
	int split_count;
	const char *rsplit;
	int rsplit_count;
};

// Direction also decides overlapping hits: in "aaa" by "aa" split matches at 0 and leaves "a"
// behind, while rsplit matches at 1 and leaves "a" in front.
const SplitCase SPLIT_CASES[] = {
	{ "a,,b", ",", false, 0, "a|b", 2, "a|b", 2 },
	{ "a,,b", ",", true, 0, "a||b", 3, "a||b", 3 },
	{ ",a,", ",", true, 0, "|a|", 3, "|a|", 3 },
	{ ",a,", ",", false, 0, "a", 1, "a", 1 },
	{ "a,b,c", ",", true, 1, "a|b,c", 2, "a,b|c", 2 },
	{ "a,b,c", ",", true, 0, "a|b|c", 3, "a|b|c", 3 },
	{ "a,b,c", ",", true, 5, "a|b|c", 3, "a|b|c", 3 },
	{ "", ",", false, 0, "", 0, "", 0 },
	{ "", ",", true, 0, "", 1, "", 1 },
	{ "abc", "", false, 0, "abc", 1, "abc", 1 },
	{ "abc", "", true, 0, "abc", 1, "abc", 1 },
	{ "", "", true, 0, "", 1, "", 1 },
	{ "", "", false, 0, "", 0, "", 1 }, // rsplit keeps the empty text
	{ ",a", ",", false, 0, "a", 1, "a", 1 },
	{ ",a", ",", true, 0, "|a", 2, "|a", 2 },
	{ "a<>b<>c", "<>", false, 0, "a|b|c", 3, "a|b|c", 3 },
	{ "aaa", "aa", true, 0, "|a", 2, "a|", 2 },
	{ ",,a,b", ",", false, 1, "a|b", 2, ",,a|b", 2 }, // skipped empties do not count
	{ "a,b,,", ",", false, 1, "a|b,,", 2, "a|b", 2 },
	{ "a", "ab", true, 0, "a", 1, "a", 1 },
};

TEST(StringSlice, SplitAndRsplit) {
	for (const SplitCase &c : SPLIT_CASES) {
		SCOPED_TRACE(std::string("'") + c.text + "' by '" + c.delimiter + "' empty=" + std::to_string(c.allow_empty) + " max=" + std::to_string(c.maxsplit));
		const Vector<String> forward = String(c.text).split(String(c.delimiter), c.allow_empty, c.maxsplit);
		EXPECT_EQ(forward.size(), c.split_count);
		EXPECT_EQ(joined(forward), c.split);
		const Vector<String> backward = String(c.text).rsplit(String(c.delimiter), c.allow_empty, c.maxsplit);
		EXPECT_EQ(backward.size(), c.rsplit_count);
		EXPECT_EQ(joined(backward), c.rsplit);
	}
}

TEST(StringSlice, SplitSpaces) {
	// A run of mixed white space acts as one separator, and runs at the edges add no empty pieces.
	EXPECT_EQ(joined(String(" a  b\tc ").split_spaces()), "a|b|c");
	EXPECT_EQ(joined(String("one").split_spaces()), "one");
	EXPECT_EQ(String("").split_spaces().size(), 0);
	EXPECT_EQ(String(" \t\n ").split_spaces().size(), 0);
}

TEST(StringSlice, Slices) {
	const String abc("a,b,c");
	EXPECT_EQ(text_of(abc.get_slice(String(","), 0)), "a");
	EXPECT_EQ(text_of(abc.get_slice(String(","), 1)), "b");
	EXPECT_EQ(text_of(abc.get_slice(String(","), 2)), "c");
	EXPECT_EQ(text_of(abc.get_slice(String(","), 3)), "");
	EXPECT_EQ(text_of(abc.get_slice(String(","), -1)), "");
	EXPECT_EQ(text_of(abc.get_slice(String(""), 0)), "");
	EXPECT_EQ(text_of(String(",,x").get_slice(String(","), 2)), "x");
	// Empty slices keep their index: ",,x" has "" at 0 and 1 and "x" at 2.
	EXPECT_EQ(text_of(String(",,x").get_slice(String(","), 1)), "");
	EXPECT_EQ(text_of(String("a::b").get_slice(String("::"), 1)), "b");
	// Without the delimiter every slice is the whole text.
	const String plain("abc");
	EXPECT_EQ(plain.get_slice(String(","), 5).ptr(), plain.ptr());
	EXPECT_EQ(text_of(String().get_slice(String(","), 0)), "");

	EXPECT_EQ(text_of(abc.get_slicec(',', 0)), "a");
	EXPECT_EQ(text_of(abc.get_slicec(',', 2)), "c");
	EXPECT_EQ(text_of(abc.get_slicec(',', 3)), "");
	EXPECT_EQ(text_of(abc.get_slicec(',', -1)), "");
	EXPECT_EQ(text_of(plain.get_slicec(',', 0)), "abc");
	// get_slicec differs from get_slice here: without the delimiter just slice 0 is the whole
	// text, and slice 1 is empty.
	EXPECT_EQ(text_of(plain.get_slicec(',', 1)), "");
	EXPECT_EQ(text_of(String(",").get_slicec(',', 1)), "");
	EXPECT_EQ(text_of(String().get_slicec(',', 0)), "");

	EXPECT_EQ(abc.get_slice_count(String(",")), 3);
	EXPECT_EQ(String(",,").get_slice_count(String(",")), 3);
	EXPECT_EQ(plain.get_slice_count(String(",")), 1);
	// Empty text counts no slices, although text without the delimiter counts one. An empty
	// delimiter gives 0 as well.
	EXPECT_EQ(String().get_slice_count(String(",")), 0);
	EXPECT_EQ(abc.get_slice_count(String("")), 0);
	// Hits do not overlap: "aa" is found at 0 and the search goes on at 2, so one hit makes two
	// slices. Overlapping hits would make three.
	EXPECT_EQ(String("aaa").get_slice_count(String("aa")), 2);
}

// The last three fields are the results of replace, of replacen, which ignores case, and of
// replace_first, which stops after one hit.
struct ReplaceCase {
	const char *text;
	const char *key;
	const char *with;
	const char *replace;
	const char *replacen;
	const char *replace_first;
};

// The search resumes after the matched key: "aaa" with "aa" to "b" matches at 0, goes on at 2 and
// finds a lone 'a', giving "ba".
const ReplaceCase REPLACE_CASES[] = {
	{ "aaa", "aa", "b", "ba", "ba", "ba" },
	{ "aaa", "", "x", "aaa", "aaa", "aaa" },
	{ "HELLO", "l", "x", "HELLO", "HExxO", "HELLO" },
	{ "hello", "l", "x", "hexxo", "hexxo", "hexlo" },
	{ "a.b.c", ".", "/", "a/b/c", "a/b/c", "a/b.c" },
	{ "a.b.c", ".", "", "abc", "abc", "ab.c" },
	{ "abc", "abc", "", "", "", "" },
	{ "abab", "ab", "abab", "abababab", "abababab", "ababab" }, // not searched again
	{ "xyz", "q", "r", "xyz", "xyz", "xyz" },
	{ "", "a", "b", "", "", "" },
	{ "aXa", "x", "yy", "aXa", "ayya", "aXa" },
};

TEST(StringSlice, Replace) {
	for (const ReplaceCase &c : REPLACE_CASES) {
		SCOPED_TRACE(std::string(c.text) + " : " + c.key + " -> " + c.with);
		const String text(c.text);
		EXPECT_EQ(text_of(text.replace(String(c.key), String(c.with))), c.replace);
		// The C-string overload must agree with the String one, so both use the same expected
		// text.
		EXPECT_EQ(text_of(text.replace(c.key, c.with)), c.replace);
		EXPECT_EQ(text_of(text.replacen(String(c.key), String(c.with))), c.replacen);
		EXPECT_EQ(text_of(text.replace_first(String(c.key), String(c.with))), c.replace_first);
	}
	const String s("abc");
	// When nothing is replaced the result shares the buffer of the source, whether the key is
	// absent, empty or null.
	EXPECT_EQ(s.replace(String("x"), String("y")).ptr(), s.ptr());
	EXPECT_EQ(s.replace(String(""), String("y")).ptr(), s.ptr());
	EXPECT_EQ(s.replace("", "y").ptr(), s.ptr());
	// The cast makes the argument a C string, so that overload is the one called. A null key acts
	// as an empty one, and a null replacement below deletes the hits.
	EXPECT_EQ(s.replace((const char *)NULL, "y").ptr(), s.ptr());
	EXPECT_EQ(text_of(s.replace("b", (const char *)NULL)), "ac");
	// C-string keys widen with sign: byte 0xE9 is the unit -23.
	EXPECT_TRUE(units({ 'a', -23, 'b' }).replace("\xE9", "-") == "a-b");
	// The unit 0xE9 is 233, not 233 - 256 = -23, so the widened key does not match it.
	EXPECT_TRUE(units({ 'a', 0xE9, 'b' }).replace("\xE9", "-") == units({ 'a', 0xE9, 'b' }));
}

TEST(StringSlice, AReplacementPastTheLargestLengthIsRefused) {
	// 4096 hits of a 2^20 + 1 unit replacement make 2^32 + 4096 units: cut to
	// an int, that size is 4096, and the copies would run past the text.
	String hits;
	// The size given to resize() includes the terminator, hence one more than the 4096 text units.
	// The terminator is written by hand after the fill.
	hits.resize(4096 + 1);
	String with;
	with.resize((1 << 20) + 1 + 1);
	for (int i = 0; i < 4096; i++) {
		hits.ptrw()[i] = 'a';
	}
	hits.ptrw()[4096] = 0;
	// The inclusive bound writes 2^20 + 1 units, at indexes 0 to 2^20, and the terminator goes to
	// the index after them.
	for (int i = 0; i <= 1 << 20; i++) {
		with.ptrw()[i] = 'b';
	}
	with.ptrw()[(1 << 20) + 1] = 0;
	ErrorCapture capture;
	// A refused replacement hands back the source text, still in its own buffer.
	EXPECT_EQ(hits.replace(String("a"), with).ptr(), hits.ptr());
	// ASSERT rather than EXPECT: it ends the test before errors[0] is read from an empty list.
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].message, "Replaced text would exceed the largest string length.");
}

} // namespace

} // namespace QV_TEST_UNIT
