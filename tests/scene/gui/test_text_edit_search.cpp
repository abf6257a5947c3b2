// TextEdit's search: forwards and backwards with wrap-around, case and
// whole-word options, guards on the start position, and the single-line
// word finder that occurrence highlighting uses.

#include "tests/scene/gui/text_edit_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TextSearchTest : public TextEditFixture {};

TEST_F(TextSearchTest, FindsFromAPositionAndWrapsAround) {
	TextEdit *te = make();
	const uint32_t UP = TextEdit::SEARCH_BACKWARDS;
	const uint32_t CASE = TextEdit::SEARCH_MATCH_CASE;
	const uint32_t WORDS = TextEdit::SEARCH_WHOLE_WORDS;
	const struct {
		const char *text;
		const char *key;
		uint32_t flags;
		int line, column;
		const char *found; // "line:column" or "none"
	} cases[] = {
		{ "foo bar foo", "foo", 0, 0, 0, "0:0" },
		{ "foo bar foo", "foo", 0, 0, 1, "0:8" },
		{ "foo bar foo", "foo", 0, 0, 9, "0:0" }, // wraps
		{ "foo bar foo", "foo", UP, 0, 7, "0:0" },
		{ "foo bar foo", "foo", UP, 0, 10, "0:8" },
		{ "foo bar foo", "FOO", 0, 0, 0, "0:0" },
		{ "foo bar foo", "FOO", CASE, 0, 0, "none" },
		{ "foobar foo", "foo", WORDS, 0, 0, "0:7" },
		{ "foo_bar", "foo", WORDS, 0, 0, "none" },
		{ "foo.bar", "foo", WORDS, 0, 0, "0:0" },
		{ "abc\nx", "abc", 0, 1, 0, "0:0" },
		{ "x\ny\nkey", "key", UP, 0, 0, "2:0" },
		{ "abx ab", "ab", UP | WORDS, 0, 1, "0:4" },
		{ "aaaa", "aa", 0, 0, 1, "0:2" }, // overlapping ones left of the start are stepped over
		{ "aaaa", "aa", UP, 0, 1, "0:0" }, // and overlapping ones right of it going up
		{ "aaaaa", "aa", UP, 0, 2, "0:1" },
		{ "abc", "abc", 0, 0, 3, "0:0" }, // the line's end is a valid start
	};
	for (const auto &c : cases) {
		te->set_text(c.text);
		const PoolVector<int> r = te->_search_bind(c.key, c.flags, c.line, c.column);
		const std::string got = r.size() == 2 ? std::to_string(r[TextEdit::SEARCH_RESULT_LINE]) + ":" + std::to_string(r[TextEdit::SEARCH_RESULT_COLUMN]) : r.size() == 0 ? "none" : "bad";
		EXPECT_EQ(got, c.found) << c.text << " / " << c.key << " from " << c.line << ":" << c.column;
	}
}

TEST_F(TextSearchTest, BadStartsAndEmptyKeys) {
	TextEdit *te = make();
	te->set_text("abc");
	ErrorCapture errors;
	EXPECT_EQ(te->_search_bind("", 0, 5, 5).size(), 0);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(te->_search_bind("a", 0, 1, 0).size(), 0);
	EXPECT_EQ(te->_search_bind("a", 0, 0, 4).size(), 0);
	EXPECT_EQ(te->_search_bind("a", 0, -1, 0).size(), 0);
	ASSERT_EQ(errors.count(), 3u);
	const char *const reports[] = {
		"Index p_from_line = 1 is out of bounds (text.size() = 1).",
		"Index p_from_column = 4 is out of bounds (text[p_from_line].length() + 1 = 4).",
		"Index p_from_line = -1 is out of bounds (text.size() = 1).",
	};
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(errors.errors[i].function, "search");
		EXPECT_EQ(errors.errors[i].error, reports[i]);
	}
}

TEST_F(TextSearchTest, ColumnOfWordForHighlighting) {
	const struct {
		const char *key;
		const char *text;
		uint32_t flags;
		int from, column;
	} cases[] = {
		{ "ab", "xab ab", 3, 0, 4 },
		{ "ab", "xab ab", 0, 0, 1 },
		{ "AB", "xab ab", 0, 2, 4 },
		{ "AB", "xab ab", 1, 0, -1 },
		{ "ab", "ab", 3, 9, 0 }, // a start past the end counts as 0
		{ "ab", "ab", 3, -2, 0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(TextEdit::_get_column_pos_of_word(c.key, c.text, c.flags, c.from), c.column) << c.key << " in " << c.text;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
