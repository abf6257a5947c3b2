// Rich text drawn for real (Xvfb + llvmpipe) in a bitmap font whose glyphs
// are solid 8 x 8 blocks on a 10-pixel advance: coloured runs where the
// font's metrics put them, a selection's highlight under its glyphs, the
// cells of a table, and an underline below its word.

#include "scene/gui/rich_text_label.h"
#include "scene/resources/font.h"
#include "tests/scene/2d/pixels_fixture.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const Pixel RT_BLACK = { 0, 0, 0, 255 };
const Pixel RT_RED = { 255, 0, 0, 255 };
const Pixel RT_GREEN = { 0, 255, 0, 255 };
const Pixel RT_BLUE = { 0, 0, 255, 255 };
const Pixel RT_WHITE = { 255, 255, 255, 255 };

class RichTextPixelsTest : public PixelsFixture {
protected:
	RichTextLabel *label = nullptr;

	void SetUp() override {
		PixelsFixture::SetUp();
		if (!server) {
			return;
		}
		if (!ClassDB::class_exists("RecordingBox")) {
			ClassDB::register_class<RecordingBox>();
		}
		// Height 10, ascent 8: a glyph's block fills the top 8 rows of its line.
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(10);
		font->set_ascent(8);
		font->add_texture(texture(8, 8));
		for (const CharType c : { 'a', 'b', 'c', 'd' }) {
			font->add_char(c, 0, Rect2(0, 0, 8, 8), Vector2(), 10);
		}
		font->add_char(' ', -1, Rect2(), Vector2(), 4);
		label = memnew(RichTextLabel);
		label->add_font_override("normal_font", font);
		label->add_style_override("normal", RecordingBox::make(0, 0, 0, 0));
		label->add_color_override("default_color", Color(1, 1, 1));
		label->add_color_override("font_color_shadow", Color(0, 0, 0, 0));
		label->add_color_override("selection_color", Color(0, 0, 1));
		label->add_constant_override("line_separation", 0);
		label->add_constant_override("table_hseparation", 4);
		label->add_constant_override("table_vseparation", 2);
		label->set_position(Vector2(2, 2));
		label->set_size(Vector2(60, 60));
		root()->add_child(label);
	}
	void settle() {
		for (int i = 0; i < 3; i++) {
			frame();
		}
		render();
	}
};

} // namespace

TEST_F(RichTextPixelsTest, ColouredRunsLandWhereTheFontPutsThem) {
	label->push_color(Color(1, 0, 0));
	label->add_text("ab ");
	label->pop();
	label->push_color(Color(0, 1, 0));
	label->add_text("c\nd");
	settle();
	// Blocks at x 2, 12 (red), 26 (green) on the first line; 2 on the next.
	EXPECT_TRUE(pixel_near(at(2, 2), RT_RED));
	EXPECT_TRUE(pixel_near(at(9, 9), RT_RED));
	EXPECT_TRUE(pixel_near(at(10, 5), RT_BLACK)); // between two glyphs
	EXPECT_TRUE(pixel_near(at(12, 5), RT_RED));
	EXPECT_TRUE(pixel_near(at(24, 5), RT_BLACK)); // the space
	EXPECT_TRUE(pixel_near(at(26, 5), RT_GREEN));
	EXPECT_TRUE(pixel_near(at(5, 10), RT_BLACK)); // under the glyph, inside the line
	EXPECT_TRUE(pixel_near(at(5, 12), RT_GREEN));
	EXPECT_TRUE(pixel_near(at(5, 22), RT_BLACK));
}

TEST_F(RichTextPixelsTest, TheSelectionHighlightLiesUnderItsGlyphs) {
	label->add_text("abc");
	settle();
	label->selection.from = label->main->child_items.front()->get();
	label->selection.to = label->selection.from;
	label->selection.from_char = 1;
	label->selection.to_char = 1;
	label->selection.active = true;
	label->update();
	settle();
	// b's highlight spans its advance (x 12 to 22) and the line's 10 rows.
	EXPECT_TRUE(pixel_near(at(15, 5), RT_WHITE));
	EXPECT_TRUE(pixel_near(at(20, 5), RT_BLUE));
	EXPECT_TRUE(pixel_near(at(15, 11), RT_BLUE));
	EXPECT_TRUE(pixel_near(at(10, 5), RT_BLACK));
	EXPECT_TRUE(pixel_near(at(22, 5), RT_WHITE)); // c, not selected
	EXPECT_TRUE(pixel_near(at(15, 12), RT_BLACK));
}

TEST_F(RichTextPixelsTest, ATablesCellsSitInTheirColumnsAndRows) {
	label->clear(); // a new label's first line would keep the table off it
	label->push_table(2);
	const struct {
		const char *text;
		Color color;
	} cells[] = { { "a", Color(1, 0, 0) }, { "bb", Color(0, 1, 0) }, { "c", Color(0, 0, 1) }, { "d", Color(1, 1, 1) } };
	for (const auto &c : cells) {
		label->push_cell();
		label->push_color(c.color);
		label->add_text(c.text);
		label->pop();
		label->pop();
	}
	label->pop();
	settle();
	// Columns 10 and 20 wide after a 4-pixel gap each; rows 10 high after 2.
	EXPECT_TRUE(pixel_near(at(6, 4), RT_RED)); // (4, 2) in the label
	EXPECT_TRUE(pixel_near(at(20, 4), RT_GREEN)); // 4 + 10 + 4
	EXPECT_TRUE(pixel_near(at(30, 4), RT_GREEN));
	EXPECT_TRUE(pixel_near(at(6, 16), RT_BLUE)); // 2 + 10 + 2
	EXPECT_TRUE(pixel_near(at(20, 16), RT_WHITE));
	EXPECT_TRUE(pixel_near(at(4, 4), RT_BLACK)); // the gap before the first column
	EXPECT_TRUE(pixel_near(at(6, 3), RT_BLACK)); // and above the first row
}

TEST_F(RichTextPixelsTest, AnUnderlineRunsBelowItsWord) {
	label->push_underline();
	label->add_text("ab");
	settle();
	// Two pixels under the baseline (row 8 of the line), in half white.
	const Pixel grey = { 128, 128, 128, 255 };
	bool found = false;
	int row = -1;
	for (int y = 10; y <= 13 && !found; y++) {
		found = pixel_near(at(10, y), grey, 3);
		row = y;
	}
	ASSERT_TRUE(found);
	EXPECT_TRUE(pixel_near(at(3, row), grey, 3));
	EXPECT_TRUE(pixel_near(at(21, row), grey, 3));
	EXPECT_TRUE(pixel_near(at(23, row), RT_BLACK)); // past the word
	EXPECT_TRUE(pixel_near(at(10, row + 2), RT_BLACK));
}

} // namespace QV_TEST_UNIT
