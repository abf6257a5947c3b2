// A label drawn in a font read from a BMFont file whose numbers are the
// largest a text can give (a line height and base of 2^31 - 1, a glyph as
// wide and as far off as that), kept by the font as the file gives them:
// its lines are measured and drawn in every vertical and horizontal
// alignment without any sum of them leaving the range of the label's
// arithmetic. The same for fonts saved as resources whose numbers are the
// extremes their stored forms hold.

#include "core/io/resource_loader.h"
#include "scene/gui/label.h"
#include "scene/resources/font.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/support/temp_dir.h"

namespace QV_TEST_UNIT {

namespace {

class LabelFontFileTest : public GuiFixture {
protected:
	// A label of p_text in p_font (its one page a 1x1 texture, so each glyph
	// drawn is a command), no margins, 3 pixels between lines, 100x40.
	Label *label_in(const Ref<BitmapFont> &p_font, const String &p_text) {
		p_font->add_texture(texture(1, 1));
		Label *l = memnew(Label);
		l->add_font_override("font", p_font);
		l->add_style_override("normal", RecordingBox::make(0, 0, 0, 0));
		l->add_constant_override("line_spacing", 3);
		l->set_text(p_text);
		root()->add_child(l);
		l->set_size(Size2(100, 40));
		return l;
	}
};

} // namespace

TEST_F(LabelFontFileTest, AFontOfHugeNumbersMeasuresAndDrawsInRange) {
	TempDir dir;
	dir.write("huge.fnt", "common lineHeight=2147483647 base=2147483647\n"
						  "char id=97 width=2147483647 height=2147483647 xoffset=-2147483647 yoffset=2147483647 xadvance=2147483647\n"
						  "char id=32 xadvance=2147483647\n");
	Ref<BitmapFont> font;
	font.instance();
	ASSERT_EQ(font->create_from_fnt(dir.str("huge.fnt")), OK);

	Label *l = label_in(font, "aa a\na");
	// The height, 2^31 as a float, is past int's range: the most it holds.
	EXPECT_EQ(l->get_line_height(), INT32_MAX);
	// Three glyphs and a space of the highest advance, as wide as int goes;
	// two lines of the highest height and the spacing between them.
	EXPECT_EQ(l->get_minimum_size(), Size2(float(INT32_MAX), 2 * 2147483648.0f + 3));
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

// Fonts saved as resources whose numbers are the extremes their stored forms
// hold: glyphs of the widest rectangles and offsets, kerning amounts that
// double an advance or cancel it, and line heights and ascents beyond any
// int (infinite and not a number among them).
TEST_F(LabelFontFileTest, AFontResourceOfExtremeNumbersMeasuresAndDraws) {
	const char *const metrics[] = {
		"height = 3.40282e+38\nascent = 3.40282e+38\n",
		"height = -3.40282e+38\nascent = -3.40282e+38\n",
		"height = inf\nascent = -inf\n",
		"height = nan\nascent = nan\n",
		"height = 2.14748e+09\nascent = -2.14748e+09\n",
	};
	struct Glyphs {
		const char *stored;
		bool drawn;
	};
	const Glyphs glyphs[] = {
		// 'a' as wide and as far off as an int goes, a space advancing as
		// far; a kerning of the lowest int doubles the advances.
		{ "chars = PoolIntArray( 97, 0, 2147483647, 2147483647, 2147483647, 2147483647, -2147483648, 2147483647, 2147483647, 32, -1, 0, 0, 0, 0, 0, 0, 2147483647 )\n"
		  "kernings = PoolIntArray( 97, 97, -2147483648, 97, 32, -2147483648, 32, 97, -2147483648 )\n",
				true },
		// Negative offsets and a kerning of the highest int: advances far
		// below zero, so no word has a width to be drawn with.
		{ "chars = PoolIntArray( 97, 0, -2147483648, -2147483648, 2147483647, -2147483648, 2147483647, -2147483648, 0, 32, -1, 0, 0, -2147483648, 0, 0, 0, 0 )\n"
		  "kernings = PoolIntArray( 97, 97, 2147483647, 97, 32, 2147483647, 32, 97, 2147483647 )\n",
				false },
	};
	TempDir dir;
	for (const char *m : metrics) {
		for (const Glyphs &g : glyphs) {
			dir.write("extreme.tres", std::string("[qv_resource type=\"BitmapFont\" format=2]\n\n[resource]\n") + g.stored + m);
			const Ref<BitmapFont> font = ResourceLoader::load(dir.str("extreme.tres"), "", true);
			ASSERT_TRUE(font.is_valid()) << m << g.stored;

			Label *l = label_in(font, "aa a\na a");
			l->get_minimum_size();
			l->get_visible_line_count();
			l->get_line_height();
			for (int valign = Label::VALIGN_TOP; valign <= Label::VALIGN_FILL; valign++) {
				for (int align = Label::ALIGN_LEFT; align <= Label::ALIGN_FILL; align++) {
					l->set_valign(Label::VAlign(valign));
					l->set_align(Label::Align(align));
					l->set_autowrap(align == Label::ALIGN_FILL);
					l->update();
					frame();
					EXPECT_EQ(command_count(l) > 0, g.drawn) << m << g.stored << valign << " " << align;
				}
			}
			memdelete(l);
		}
	}
}

} // namespace QV_TEST_UNIT
