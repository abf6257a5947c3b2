// TextEdit's syntax colouring: the fixed rules for numbers, symbols,
// function names and member variables, whole-word keywords, colour regions
// within a line and across lines, and the caches that follow edits, table
// changes and theme changes.

#include "tests/scene/gui/text_edit_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

const Color FONT(0.9, 0.9, 0.9);
const Color SYMBOL(0.1, 0.2, 0.3);
const Color NUMBER(0.2, 0.3, 0.4);
const Color FUNCTION(0.3, 0.4, 0.5);
const Color MEMBER(0.4, 0.5, 0.6);
const Color KEYWORD(0.5, 0.6, 0.7);
const Color RED(1, 0, 0);
const Color GREY(0.5, 0.5, 0.5);
const Color GREEN(0, 1, 0);

class TextColorTest : public TextEditFixture {
protected:
	TextEdit *te = nullptr;

	void SetUp() override {
		TextEditFixture::SetUp();
		te = make();
		te->add_color_override("font_color", FONT);
		te->add_color_override("symbol_color", SYMBOL);
		te->add_color_override("number_color", NUMBER);
		te->add_color_override("function_color", FUNCTION);
		te->add_color_override("member_variable_color", MEMBER);
	}
	// One letter per character of a line: the colour the map gives it (the
	// last entry at or before it; opaque black before any entry).
	std::string colors(int p_line) {
		const Map<int, TextEdit::HighlighterInfo> map = te->_get_line_syntax_highlighting(p_line);
		const struct {
			Color color;
			char letter;
		} letters[] = { { FONT, 'f' }, { SYMBOL, 's' }, { NUMBER, 'n' }, { FUNCTION, 'F' }, { MEMBER, 'm' }, { KEYWORD, 'k' }, { RED, 'r' }, { GREY, 'g' }, { GREEN, 'G' }, { Color(), '0' } };
		std::string out;
		Color current;
		for (int j = 0; j < te->get_line(p_line).length(); j++) {
			const Map<int, TextEdit::HighlighterInfo>::Element *e = map.find(j);
			if (e) {
				current = e->value().color;
			}
			char letter = '?';
			for (const auto &l : letters) {
				if (l.color == current) {
					letter = l.letter;
					break;
				}
			}
			out += letter;
		}
		return out;
	}
	std::string all_colors() {
		std::string out;
		for (int i = 0; i < te->get_line_count(); i++) {
			out += (i ? "|" : "") + colors(i);
		}
		return out;
	}
};

} // namespace

TEST_F(TextColorTest, FixedRulesAndKeywords) {
	te->add_keyword_color("if", KEYWORD);
	const struct {
		const char *line;
		const char *colors;
	} cases[] = {
		{ "x = 10", "fsssnn" }, // spaces are symbols
		{ "foo (1)", "FFFssns" },
		{ "obj.field", "fffsmmmmm" },
		{ "obj.call()", "fffsFFFFss" }, // the function test comes first
		{ "0x1G", "nnnf" }, // hex letters only after 0x
		{ "0x1f", "nnnn" },
		{ "1.5e3 2_000 1.0f", "nnnnnsnnnnnsnnnn" },
		{ "a1", "ff" }, // a digit in a word is no number
		{ "if(", "kks" },
		{ "if x", "kksf" },
		{ "ifx if_ if2", "fffsfffsfff" }, // a keyword is a whole run of text characters
		{ "\xc3\xa9t\xc3\xa9", "fff" }, // characters above '~' are text characters
	};
	for (const auto &c : cases) {
		String line;
		line.parse_utf8(c.line);
		te->set_text(line);
		EXPECT_EQ(colors(0), c.colors) << c.line;
	}
}

TEST_F(TextColorTest, RegionsWithinALineAndAcrossLines) {
	const struct {
		const char *begin;
		const char *end;
		Color color;
		bool line_only;
		const char *text;
		const char *colors;
	} cases[] = {
		{ "\"", "\"", RED, false, "a \"b\" c", "fsrrrsf" },
		{ "\"", "\"", RED, false, "\"a\\\"b\" c", "rrrrrrsf" }, // an escaped quote does not close
		{ "/*", "*/", GREY, false, "b /* c\nd\ne */ f\ng", "fsgggg|g|ggggsf|f" },
		{ "/*", "*/", GREY, false, "/* /* */ x", "ggggggggsf" }, // a begin key inside is ignored
		{ "#", "", GREEN, false, "a # b\nc", "fsGGG|f" }, // an empty end key: to the line's end
		{ "<", ">", GREEN, true, "<a\nb>", "GG|fs" }, // line only: the next line starts outside
	};
	for (const auto &c : cases) {
		te->clear_colors();
		te->add_color_region(c.begin, c.end, c.color, c.line_only);
		te->set_text(c.text);
		EXPECT_EQ(all_colors(), c.colors) << c.text;
	}
}

// The region state is carried forward line by line and cut back by edits,
// so closing or reopening a comment recolours every line after it.
TEST_F(TextColorTest, EditsRecolourTheLinesAfterThem) {
	te->add_color_region("/*", "*/", GREY);
	te->set_text("a /*\nb\nc */\nd");
	EXPECT_EQ(all_colors(), "fsgg|g|gggg|f");
	te->_remove_text(2, 2, 2, 4); // the closing key goes
	EXPECT_EQ(all_colors(), "fsgg|g|gg|g");
	te->_insert_text(1, 0, "*/");
	EXPECT_EQ(all_colors(), "fsgg|ggf|fs|f");
}

TEST_F(TextColorTest, TableAndThemeChangesDropTheCachedColours) {
	te->set_text("if x");
	EXPECT_EQ(colors(0), "ffsf");
	te->add_keyword_color("if", KEYWORD);
	EXPECT_EQ(colors(0), "kksf");
	EXPECT_TRUE(te->has_keyword_color("if"));
	te->add_keyword_color("if", RED); // replaced
	EXPECT_EQ(colors(0), "rrsf");
	te->add_color_override("symbol_color", GREEN);
	EXPECT_EQ(colors(0), "rrGf");
	te->add_color_override("symbol_color", SYMBOL);
	te->clear_colors();
	EXPECT_FALSE(te->has_keyword_color("if"));
	EXPECT_EQ(colors(0), "ffsf");
	ErrorCapture errors;
	EXPECT_EQ(te->get_keyword_color("if"), Color(0, 0, 0, 1));
	EXPECT_EQ(errors.count(), 1u);
}

// An entry is written only where the colour changes, and opaque black is
// the colour before column 0.
TEST_F(TextColorTest, EntriesOnlyWhereTheColourChanges) {
	te->set_text("ab cd");
	Map<int, TextEdit::HighlighterInfo> map = te->_get_line_syntax_highlighting(0);
	EXPECT_EQ(map.size(), 3);
	EXPECT_TRUE(map.has(0) && map.has(2) && map.has(3));
	te->add_color_override("font_color", Color(0, 0, 0, 1));
	map = te->_get_line_syntax_highlighting(0);
	EXPECT_FALSE(map.has(0));
	te->set_text("");
	EXPECT_TRUE(te->_get_line_syntax_highlighting(0).empty());
}

} // namespace QV_TEST_UNIT
