// TextEdit's draw pass as recorded canvas commands: where the gutters put
// the text, line numbers and their padding, breakpoint marks, the
// read-only offset, selection, current line and caret in layer order, the
// caret's shapes, wrapped rows, other occurrences of the selection, glyph
// colours from syntax colouring, a tab of a font without a space width,
// and the minimap's runs and where its rows end. Rows are 16 pixels high;
// characters 8 wide, spaces 7, "0" 8.

#include "scene/resources/theme.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/text_edit_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using CommandRect = RasterizerCanvas::Item::CommandRect;

const Color FONT(0.9, 0.9, 0.9);
const Color READONLY(0.6, 0.6, 0.6, 0.5);
const Color SELECTED(1, 1, 0);
const Color SELECTION(0, 0, 1);
const Color CURRENT(0, 0.3, 0);
const Color CARET(1, 0, 0);
const Color CARET_BG(0, 0, 0.5);
const Color BREAKPOINT(0.8, 0.1, 0.1, 0.5);
const Color WORD(0.4, 0.4, 0);
const Color LINE_NUMBER(0.5, 0.5, 0.5);

struct DrawnRect {
	Rect2 rect;
	Color color;
	bool textured;
};

// The fixture's font with a space of no width.
class NoSpaceFont : public AdvanceFont {
	QVCLASS(NoSpaceFont, AdvanceFont);

public:
	Size2 get_char_size(CharType p_char, CharType p_next) const override {
		return p_char == ' ' ? Size2(0, 16) : AdvanceFont::get_char_size(p_char, p_next);
	}
};

class TextDrawTest : public TextEditFixture {
protected:
	TextEdit *te = nullptr;

	void SetUp() override {
		TextEditFixture::SetUp();
		register_classes<NoSpaceFont>();
		te = make_sized(Size2(200, 96));
		te->add_style_override("focus", RecordingBox::make(0, 0, 0, 0));
		te->add_style_override("read_only", RecordingBox::make(0, 0, 0, 0));
		const struct {
			const char *name;
			Color color;
		} colors[] = { { "font_color", FONT }, { "font_color_readonly", READONLY }, { "font_color_selected", SELECTED }, { "selection_color", SELECTION }, { "current_line_color", CURRENT }, { "caret_color", CARET }, { "caret_background_color", CARET_BG }, { "breakpoint_color", BREAKPOINT }, { "word_highlighted_color", WORD }, { "line_number_color", LINE_NUMBER }, { "background_color", Color(0, 0, 0, 0) } };
		for (const auto &c : colors) {
			te->add_color_override(c.name, c.color);
		}
	}
	// Draws once: the rectangles recorded, in order (glyphs go to the font).
	std::vector<DrawnRect> draw() {
		font->drawn.clear();
		te->update();
		frame();
		std::vector<DrawnRect> rects;
		for (int i = 0; i < command_count(te); i++) {
			const RasterizerCanvas::Item::Command *c = item_of(te)->commands[i];
			if (c->type == RasterizerCanvas::Item::Command::TYPE_RECT) {
				const CommandRect *r = static_cast<const CommandRect *>(c);
				rects.push_back({ r->rect, r->modulate, r->texture.is_valid() });
			}
		}
		return rects;
	}
	std::vector<DrawnRect> in(const std::vector<DrawnRect> &p_rects, const Color &p_color) {
		std::vector<DrawnRect> out;
		for (const DrawnRect &r : p_rects) {
			if (r.color == p_color && !r.textured) {
				out.push_back(r);
			}
		}
		return out;
	}
	// The glyphs drawn, as "c@x,y" in order.
	std::string glyphs(int p_from = 0, int p_count = 1000) {
		std::string out;
		for (int i = p_from; i < int(font->drawn.size()) && i < p_from + p_count; i++) {
			const AdvanceFont::Glyph &g = font->drawn[i];
			const CharType chr[2] = { g.c, 0 };
			out += (out.empty() ? "" : " ") + str(String(chr)) + "@" + std::to_string(int(g.pos.x)) + "," + std::to_string(int(g.pos.y));
		}
		return out;
	}
	static std::vector<Rect2> rects_of(const std::vector<DrawnRect> &p_rects) {
		std::vector<Rect2> out;
		for (const DrawnRect &r : p_rects) {
			out.push_back(r.rect);
		}
		return out;
	}
};

String numbered(int p_count) {
	String s;
	for (int i = 0; i < p_count; i++) {
		s += i ? "\na" : "a";
	}
	return s;
}

} // namespace

// The number gutter is one "0" wider than the digits; the breakpoint and
// fold gutters are 55 % of a row each; numbers are padded with spaces.
TEST_F(TextDrawTest, GuttersPlaceTheNumbersAndTheText) {
	const struct {
		int lines;
		bool breakpoints, folds;
		const char *first_row; // the glyphs of row 0
	} cases[] = {
		{ 9, false, false, "1@0,12 a@16,12" },
		{ 10, false, false, " @0,12 1@7,12 a@24,12" },
		{ 9, true, true, "1@8,12 a@32,12" },
	};
	te->set_show_line_numbers(true);
	for (const auto &c : cases) {
		te->set_text(numbered(c.lines));
		te->set_breakpoint_gutter_enabled(c.breakpoints);
		te->set_draw_fold_gutter(c.folds);
		draw();
		const int per_row = c.lines < 10 ? 2 : 3;
		EXPECT_EQ(glyphs(0, per_row), c.first_row) << c.lines;
		EXPECT_EQ(int(font->drawn.size()), 7 * per_row) << "the six rows that fit and one more";
	}
}

TEST_F(TextDrawTest, BreakpointMarksAndTheReadonlyOffset) {
	te->set_text("ab\ncd");
	te->set_line_as_breakpoint(1, true);
	auto marks = in(draw(), BREAKPOINT);
	ASSERT_EQ(marks.size(), 1u); // without the gutter: the line's whole text width
	EXPECT_EQ(marks[0].rect, Rect2(0, 16, 200, 16));
	te->set_breakpoint_gutter_enabled(true);
	auto opaque = in(draw(), Color(BREAKPOINT.r, BREAKPOINT.g, BREAKPOINT.b, 1));
	ASSERT_EQ(opaque.size(), 1u); // a marker inset by 30 % across and 40 % down, always opaque
	EXPECT_EQ(opaque[0].rect, Rect2(0, 16 + 6, 4, 4));
	EXPECT_EQ(glyphs(0, 1), "a@8,12");

	// Read-only: rows move by half the box's offset, the caret goes and
	// glyphs take the read-only colour.
	te->set_breakpoint_gutter_enabled(false);
	te->add_style_override("read_only", RecordingBox::make(8, 4, 0, 0));
	te->set_readonly(true);
	te->grab_focus();
	const auto rects = draw();
	EXPECT_TRUE(in(rects, CARET).empty());
	EXPECT_EQ(glyphs(0, 1), "a@4,14");
	EXPECT_EQ(font->drawn[0].color, READONLY);
}

// Layer order on a row: the whole-row fills, then per character its
// current-line or selection cell, then the caret before the glyph.
TEST_F(TextDrawTest, SelectionCurrentLineAndCaret) {
	te->set_text("ab\n\ncd");
	te->set_highlight_current_line(true);
	te->grab_focus();
	te->cursor_set_line(2);
	te->cursor_set_column(1);
	te->select(0, 1, 2, 1);
	const auto rects = draw();
	const std::vector<std::pair<Rect2, Color>> expected = {
		{ Rect2(8, 0, 8, 16), SELECTION }, // "b"
		{ Rect2(0, 16, 7, 16), SELECTION }, // the empty line: one space wide
		{ Rect2(0, 32, 0, 16), CURRENT }, // the margin part of the caret row
		{ Rect2(0, 32, 8, 16), SELECTION }, // "c"
		{ Rect2(16, 32, 184, 16), CURRENT }, // right of the last character
		{ Rect2(8, 32, 8, 16), CURRENT }, // "d"
		{ Rect2(8, 32, 2, 16), CARET },
	};
	ASSERT_EQ(rects.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(rects[i].rect, expected[i].first) << i;
		EXPECT_EQ(rects[i].color, expected[i].second) << i;
	}
	EXPECT_EQ(glyphs(), "a@0,12 b@8,12 c@0,44 d@8,44");
	EXPECT_EQ(font->drawn[1].color, FONT);
	te->set_override_selected_font_color(true);
	draw();
	EXPECT_EQ(font->drawn[1].color, SELECTED);
	EXPECT_EQ(font->drawn[3].color, FONT);
	// An empty caret line is filled across in one rectangle.
	te->deselect();
	te->cursor_set_line(1);
	const auto current = in(draw(), CURRENT);
	ASSERT_EQ(current.size(), 1u);
	EXPECT_EQ(current[0].rect, Rect2(0, 16, 200, 16));
}

TEST_F(TextDrawTest, CaretShapes) {
	const struct {
		const char *text;
		int column;
		bool block, insert;
		Rect2 rect;
	} cases[] = {
		{ "ab", 1, false, false, Rect2(8, 0, 2, 16) },
		{ "ab", 1, true, false, Rect2(8, 0, 8, 16) }, // the character's cell
		{ "ab", 1, false, true, Rect2(8, 13, 8, 2) }, // a bar font height - 3 down
		{ "ab", 1, true, true, Rect2(8, 13, 8, 4) },
		{ "ab", 2, true, false, Rect2(16, 0, 7, 16) }, // past the end: one space wide
		{ "\tb", 0, true, false, Rect2(0, 0, 7, 16) }, // on a tab: one space wide
	};
	te->grab_focus();
	for (const auto &c : cases) {
		te->set_text(c.text);
		te->cursor_set_column(c.column);
		te->cursor_set_block_mode(c.block);
		if (te->is_insert_mode() != c.insert) {
			te->_gui_input(ActionInput::key(KEY_INSERT, true));
		}
		const auto carets = in(draw(), CARET);
		ASSERT_EQ(carets.size(), 1u) << c.text << c.column;
		EXPECT_EQ(carets[0].rect, c.rect) << c.text << c.column << c.block << c.insert;
	}
	// A block caret draws its character in the caret background colour, but
	// not in the hidden phase of a blink.
	te->set_text("ab");
	te->cursor_set_column(1);
	draw();
	EXPECT_EQ(font->drawn[1].color, CARET_BG);
	te->_toggle_draw_caret();
	EXPECT_TRUE(in(draw(), CARET).empty());
	EXPECT_EQ(font->drawn[1].color, FONT);
}

// Continuation rows are shifted by the line's indent; the current-line
// fill covers that indent too.
TEST_F(TextDrawTest, WrappedRowsAreIndented) {
	draw(); // works out the gutters
	te->set_size(Size2(100, 96)); // wraps past 90 pixels
	te->set_wrap_enabled(true);
	te->set_text("\taaaa bbbbbbb");
	te->set_highlight_current_line(true);
	te->grab_focus();
	te->cursor_set_line(0);
	te->cursor_set_column(8);
	const auto rects = draw();
	EXPECT_EQ(glyphs(0, 6), "a@28,12 a@36,12 a@44,12 a@52,12  @60,12 b@28,28");
	const auto current = in(rects, CURRENT);
	ASSERT_FALSE(current.empty());
	EXPECT_EQ(current[0].rect, Rect2(0, 16, 0, 16)); // the margin part of the row
	EXPECT_EQ(current[1].rect, Rect2(0, 16, 28, 16)); // the indent
	EXPECT_EQ(rects_of(in(rects, CARET)), std::vector<Rect2>{ Rect2(44, 16, 2, 16) });
}

TEST_F(TextDrawTest, OtherOccurrencesOfTheSelectedWord) {
	te->set_highlight_all_occurrences(true);
	te->set_text("foo bar foo\nfoo xfoo");
	te->cursor_set_column(3);
	te->select(0, 0, 0, 3);
	// Not the selection itself, which holds the caret, nor "xfoo"; the
	// second "foo" starts after two words and two 7-pixel spaces.
	const std::vector<Rect2> expected = { Rect2(62, 0, 8, 16), Rect2(70, 0, 8, 16), Rect2(78, 0, 8, 16), Rect2(0, 16, 8, 16), Rect2(8, 16, 8, 16), Rect2(16, 16, 8, 16) };
	EXPECT_EQ(rects_of(in(draw(), WORD)), expected);
	te->select(0, 3, 0, 4); // only a space
	EXPECT_TRUE(in(draw(), WORD).empty());
}

TEST_F(TextDrawTest, SyntaxColoursTheGlyphs) {
	const Color KEYWORD(0.2, 0.8, 0.2);
	te->add_keyword_color("if", KEYWORD);
	te->add_color_override("symbol_color", Color(0.7, 0.7, 0.7));
	te->set_text("if x");
	te->set_syntax_coloring(true);
	draw();
	ASSERT_EQ(font->drawn.size(), 4u);
	EXPECT_EQ(font->drawn[0].color, KEYWORD);
	EXPECT_EQ(font->drawn[1].color, KEYWORD);
	EXPECT_EQ(font->drawn[3].color, FONT);
	// Read-only: never more opaque than the read-only colour.
	te->set_readonly(true);
	draw();
	EXPECT_EQ(font->drawn[0].color, Color(KEYWORD.r, KEYWORD.g, KEYWORD.b, READONLY.a));
	// A visible background colour fills the control first.
	te->add_color_override("background_color", Color(0.1, 0.1, 0.1));
	const auto rects = draw();
	ASSERT_FALSE(rects.empty());
	EXPECT_EQ(rects[0].rect, Rect2(0, 0, 200, 96));
}

// The strip right of the text: the viewport box, the caret row's mark, and
// one rectangle per run of one colour at 60 % of its alpha, a character 1 x 2
// from text_right + 2, a tab 5 wide.
TEST_F(TextDrawTest, MinimapRunsOfOneColour) {
	te->set_draw_minimap(true);
	te->set_highlight_current_line(true);
	te->set_text("abc de\n\tx\nobj.y");
	te->add_color_override("symbol_color", Color(0.7, 0.7, 0.7));
	te->add_color_override("member_variable_color", Color(0.3, 0.3, 0.9));
	te->set_syntax_coloring(true);
	const auto rects = draw();
	const Color run(FONT.r, FONT.g, FONT.b, 0.6);
	const std::vector<std::pair<Rect2, Color>> expected = {
		{ Rect2(122, 0, 80, 18), Color(1, 1, 1, 0.1) }, // light on a dark background
		{ Rect2(122, 0, 80, 2), CURRENT },
		{ Rect2(122, 0, 3, 2), run },
		{ Rect2(126, 0, 2, 2), run },
		{ Rect2(127, 3, 1, 2), run },
		{ Rect2(122, 6, 3, 2), run }, // "obj", then "." and "y" in their colours, touching
		{ Rect2(125, 6, 1, 2), Color(0.7, 0.7, 0.7, 0.6) },
		{ Rect2(126, 6, 1, 2), Color(0.3, 0.3, 0.9, 0.6) },
	};
	ASSERT_GE(rects.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(rects[i].rect, expected[i].first) << i;
		EXPECT_TRUE(rects[i].color.is_equal_approx(expected[i].second)) << i;
	}
	// The text stops short of the strip.
	EXPECT_EQ(glyphs(0, 1), "a@0,12");
}

// A row ends at the first character past the strip, a space or a tab as
// much as a letter: nothing is drawn right of the strip.
TEST_F(TextDrawTest, MinimapRowsEndAtTheStripsEdge) {
	te->set_draw_minimap(true);
	const Color run(FONT.r, FONT.g, FONT.b, 0.6);
	// The strip runs from text_right 120 to 200; the 80th character of a
	// row, at 121 + 79, is the first past it.
	String letters;
	for (int i = 0; i < 79; i++) {
		letters += "a";
	}
	const struct {
		const char *what;
		String text;
		float run_width;
	} cases[] = {
		{ "a letter past the strip joins the run", letters + "aa", 80 },
		{ "a space past the strip", letters + " a", 79 },
		{ "a tab past the strip", letters + "\ta", 79 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		te->set_text(c.text);
		std::vector<Rect2> runs;
		for (const DrawnRect &r : draw()) {
			if (!r.textured && r.color.is_equal_approx(run)) {
				runs.push_back(r.rect);
			}
		}
		EXPECT_EQ(runs, std::vector<Rect2>{ Rect2(122, 0, c.run_width, 2) });
	}
}

// A font whose space is under a quarter pixel gives tab stops of no width;
// a drawn tab then takes one pixel.
TEST_F(TextDrawTest, ATabOfAFontWithoutASpaceWidthTakesOnePixel) {
	Ref<NoSpaceFont> narrow;
	narrow.instance();
	te->add_font_override("font", narrow);
	te->get_line_store().set_font(narrow);
	font = narrow; // whose glyphs glyphs() reads
	te->set_text("a\tb");
	draw();
	EXPECT_EQ(glyphs(), "a@0,12 b@9,12");
}

} // namespace QV_TEST_UNIT
