// A label drawn in a font read from a BMFont file whose numbers are the
// largest a text can give (a line height and base of 2^31 - 1, a glyph as
// wide and as far off as that): its lines are measured and drawn in every vertical
// and horizontal alignment with the font's numbers cut to a font's ranges,
// and no sum of them leaves the range of the label's arithmetic.

#include "scene/gui/label.h"
#include "scene/resources/font.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/support/temp_dir.h"

namespace QV_TEST_UNIT {

namespace {

class LabelFontFileTest : public GuiFixture {};

} // namespace

TEST_F(LabelFontFileTest, AFontOfHugeNumbersMeasuresAndDrawsInRange) {
	TempDir dir;
	dir.write("huge.fnt", "common lineHeight=2147483647 base=2147483647\n"
						  "char id=97 width=2147483647 height=2147483647 xoffset=-2147483647 yoffset=2147483647 xadvance=2147483647\n"
						  "char id=32 xadvance=2147483647\n");
	Ref<BitmapFont> font;
	font.instance();
	ASSERT_EQ(font->create_from_fnt(dir.str("huge.fnt")), OK);
	font->add_texture(texture(1, 1)); // the glyphs' page: each one drawn is a command

	Label *l = memnew(Label);
	l->add_font_override("font", font);
	l->add_style_override("normal", RecordingBox::make(0, 0, 0, 0));
	l->add_constant_override("line_spacing", 3);
	l->set_text("aa a\na");
	root()->add_child(l);
	l->set_size(Size2(100, 40));
	EXPECT_EQ(l->get_line_height(), 65535);
	// Three glyphs and a space of the highest advance; two lines of the
	// highest height and the spacing between them.
	EXPECT_EQ(l->get_minimum_size(), Size2(4 * 32767, 2 * 65535 + 3));
	for (int valign = Label::VALIGN_TOP; valign <= Label::VALIGN_FILL; valign++) {
		for (int align = Label::ALIGN_LEFT; align <= Label::ALIGN_FILL; align++) {
			l->set_valign(Label::VAlign(valign));
			l->set_align(Label::Align(align));
			l->set_autowrap(align == Label::ALIGN_FILL);
			l->update();
			frame();
			EXPECT_GT(command_count(l), 0) << valign << " " << align;
		}
	}
}

} // namespace QV_TEST_UNIT
