// TextEdit drawn for real (Xvfb + llvmpipe): a keyword and a colour region
// in their colours, the selection behind its glyph, the current line, the
// caret, the line-number gutter and the minimap's runs, at the places the
// font's metrics give.

#include "scene/gui/text_edit.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Glyphs are solid 4 x 8 blocks advancing 5, in a font 10 high with ascent
// 8; a space only advances. Rows are 12 high (line spacing 2), each glyph
// 1 below its row's top (half the spacing) and 1 more (half of 12 - 10).
const int ADVANCE = 5;
const int GLYPH_W = 4;
const int GLYPH_H = 8;
const int ROW = 12;
const int MARGIN = 2;

const Color BACKGROUND(0.1, 0.1, 0.1);
const Color TEXT(1, 1, 1);
const Color KEYWORD(1, 0, 0);
const Color REGION(0, 1, 0);
const Color SELECTION(0, 0, 1);
const Color CURRENT(0.4, 0.4, 0);
const Color CARET(1, 1, 0);
const Color NUMBERS(1, 0, 1);

Pixel pixel_of(const Color &p_color) {
	return { int(p_color.r * 255 + 0.5f), int(p_color.g * 255 + 0.5f), int(p_color.b * 255 + 0.5f), 255 };
}

class TextEditPixelsTest : public PixelsFixture {
protected:
	Ref<BitmapFont> block_font() {
		Ref<BitmapFont> f;
		f.instance();
		f->set_height(10);
		f->set_ascent(8);
		f->add_texture(texture(8, 16));
		for (CharType c = 33; c < 127; c++) {
			f->add_char(c, 0, Rect2(0, 0, GLYPH_W, GLYPH_H), Vector2(), ADVANCE);
		}
		f->add_char(' ', -1, Rect2(0, 0, 0, GLYPH_H), Vector2(), ADVANCE);
		return f;
	}
	static int row_top(int p_row) { return p_row * ROW + 1; }
	static int glyph_top(int p_row) { return row_top(p_row) + 1; }
};

} // namespace

TEST_F(TextEditPixelsTest, ColoursSelectionCaretGutterAndMinimap) {
	TextEdit *te = memnew(TextEdit);
	te->set_size(Size2(SIZE, SIZE));
	root()->add_child(te);
	Ref<StyleBoxFlat> normal;
	normal.instance();
	normal->set_bg_color(BACKGROUND);
	for (int m = 0; m < 4; m++) {
		normal->set_default_margin(Margin(m), MARGIN);
	}
	te->add_style_override("normal", normal);
	Ref<StyleBoxEmpty> none;
	none.instance();
	te->add_style_override("focus", none);
	te->add_font_override("font", block_font());
	te->add_constant_override("line_spacing", 2);
	const struct {
		const char *name;
		Color color;
	} colors[] = { { "font_color", TEXT }, { "selection_color", SELECTION }, { "current_line_color", CURRENT }, { "caret_color", CARET }, { "line_number_color", NUMBERS }, { "background_color", Color(0, 0, 0, 0) }, { "symbol_color", TEXT } };
	for (const auto &c : colors) {
		te->add_color_override(c.name, c.color);
	}
	te->set_syntax_coloring(true);
	te->add_keyword_color("if", KEYWORD);
	te->add_color_region("\"", "\"", REGION);
	te->set_show_line_numbers(true);
	te->set_highlight_current_line(true);
	te->set_draw_minimap(true);
	te->set_minimap_width(16);
	te->set_text("if x\n\"ab\"\ncd");
	te->grab_focus();
	te->cursor_set_line(2);
	te->cursor_set_column(2);
	te->select(0, 3, 0, 4);
	for (int i = 0; i < 3; i++) {
		frame();
	}
	render();

	// Three lines: one digit, so the number gutter is two "0" advances.
	const int text_left = MARGIN + 2 * ADVANCE;
	const int text_right = SIZE - MARGIN - 16;
	auto column_x = [&](int p_column) { return text_left + p_column * ADVANCE; };
	struct Probe {
		const char *what;
		int x, y;
		Pixel expected;
	};
	const Probe probes[] = {
		{ "keyword", column_x(0) + 1, glyph_top(0) + 3, pixel_of(KEYWORD) },
		{ "keyword's second letter", column_x(1) + 2, glyph_top(0) + 6, pixel_of(KEYWORD) },
		{ "plain glyph over the selection", column_x(3) + 1, glyph_top(0) + 3, pixel_of(TEXT) },
		{ "selection right of the glyph", column_x(3) + GLYPH_W, glyph_top(0) + 3, pixel_of(SELECTION) },
		{ "selection under the glyph", column_x(3) + 1, glyph_top(0) + GLYPH_H + 1, pixel_of(SELECTION) },
		{ "region's opening quote", column_x(0) + 1, glyph_top(1) + 3, pixel_of(REGION) },
		{ "region's closing quote", column_x(3) + 1, glyph_top(1) + 3, pixel_of(REGION) },
		{ "line number", MARGIN + 1, glyph_top(0) + 3, pixel_of(NUMBERS) },
		{ "current line in the gutter", MARGIN + GLYPH_W + 1, row_top(2) + 5, pixel_of(CURRENT) },
		{ "current line right of the text", column_x(2) + 6, row_top(2) + 5, pixel_of(CURRENT) },
		{ "caret at the end of the line", column_x(2), row_top(2) + 5, pixel_of(CARET) },
		{ "plain background", text_right - 4, glyph_top(1) + 3, pixel_of(BACKGROUND) },
		{ "minimap caret row", text_right + 8, 2 * 3, pixel_of(CURRENT) },
	};
	for (const Probe &p : probes) {
		EXPECT_TRUE(pixel_near(at(p.x, p.y), p.expected)) << p.what << " at " << p.x << "," << p.y;
	}
	// The minimap's line 0 from text_right + 2, one pixel a character: "if"
	// red at 60 % over the background and the translucent viewport box, the
	// space only the box, "x" light.
	const Pixel keyword_run = at(text_right + 3, 0);
	EXPECT_GT(keyword_run.r, 150);
	EXPECT_LT(keyword_run.g, 40);
	EXPECT_LT(at(text_right + 4, 0).r, 60);
	EXPECT_GT(at(text_right + 5, 0).g, 150);
	EXPECT_LT(at(text_right + 6, 0).g, 60);
}

} // namespace QV_TEST_UNIT
