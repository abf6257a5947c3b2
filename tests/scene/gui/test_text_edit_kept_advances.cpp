// TextEdit keeps the advances of pairs of ASCII characters: every change of
// its font that can change an advance makes it measure afresh, also the
// changes that emit no "changed" and the changes of a fallback font. Both
// the line store's widths and the caret's columns are read.

#include "scene/gui/text_edit.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/scene/resources/font_files.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class TextEditKeptAdvancesTest : public GuiFixture {
protected:
	TextEdit *te = nullptr;

	void TearDown() override {
		DynamicFontAtSize::font_oversampling = 1.0f;
		GuiFixture::TearDown();
	}
	void edit(const Ref<Font> &p_font) {
		te = memnew(TextEdit);
		te->add_font_override("font", p_font);
		root()->add_child(te);
	}
	// The widths of p_str the editor measures now: the line store's and
	// the caret's at the end of the line.
	std::pair<int, int> measured(const String &p_str) {
		te->set_text(p_str);
		return { te->get_line_store().get_line_width(0), te->get_column_x_offset(p_str.length(), p_str) };
	}
	// What the font gives now, pair by pair.
	static int asked(const Ref<Font> &p_font, const String &p_str) {
		int w = 0;
		for (int i = 0; i < p_str.length(); i++) {
			w += font_pixels(p_font->get_char_size(p_str[i], i + 1 < p_str.length() ? p_str[i + 1] : 0).width);
		}
		return w;
	}
	static Ref<BitmapFont> bitmap(const char *p_chars, float p_advance) {
		Ref<BitmapFont> f;
		f.instance();
		for (const char *c = p_chars; *c; c++) {
			f->add_char(*c, -1, Rect2(0, 0, 1, 1), Vector2(), p_advance);
		}
		return f;
	}
};

} // namespace

TEST_F(TextEditKeptAdvancesTest, BitmapFontsAndTheirFallbacksChangedInPlace) {
	// "a" is the font's own, "b" its fallback's, "c" and "d" the
	// fallback's fallback's. Each change is measured after the one before.
	Ref<BitmapFont> main = bitmap("a", 7);
	Ref<BitmapFont> near = bitmap("b", 5);
	Ref<BitmapFont> far = bitmap("cd", 3);
	main->set_fallback(near);
	near->set_fallback(far);
	edit(main);
	const String s = "abcd";
	ASSERT_EQ(measured(s), std::make_pair(18, 18));
	const struct {
		const char *change;
		std::function<void()> apply;
		int width;
	} cases[] = {
		{ "a glyph of the fallback's fallback", [&] { far->add_char('c', -1, Rect2(0, 0, 1, 1), Vector2(), 6); }, 7 + 5 + 6 + 3 },
		{ "a glyph of the fallback", [&] { near->add_char('b', -1, Rect2(0, 0, 1, 1), Vector2(), 9); }, 7 + 9 + 6 + 3 },
		{ "a kerning pair of the fallback", [&] { near->add_kerning_pair('b', 'c', 2); }, 7 + 7 + 6 + 3 },
		{ "a glyph of the font", [&] { main->add_char('d', -1, Rect2(0, 0, 1, 1), Vector2(), 1); }, 7 + 7 + 6 + 1 },
		{ "a kerning pair of the font", [&] { main->add_kerning_pair('a', 'b', 4); }, 3 + 7 + 6 + 1 },
		// The newest change is the far font's, and it stays in the chain.
		{ "the far font changed again", [&] { far->add_char('c', -1, Rect2(0, 0, 1, 1), Vector2(), 2); }, 3 + 7 + 2 + 1 },
		{ "the fallback swapped for the far font", [&] { main->set_fallback(far); }, 3 + 0 + 2 + 1 },
		{ "the font cleared", [&] { main->clear(); }, 0 + 0 + 2 + 3 },
	};
	for (const auto &c : cases) {
		c.apply();
		ASSERT_EQ(asked(main, s), c.width) << c.change;
		EXPECT_EQ(measured(s), std::make_pair(c.width, c.width)) << c.change;
	}
}

TEST_F(TextEditKeptAdvancesTest, DynamicFontSettingsAndFacesChangedInPlace) {
	Ref<DynamicFont> font;
	font.instance();
	font->set_size(16);
	font->set_font_data(font_data());
	edit(font);
	const String s = "a b";
	int before = asked(font, s);
	ASSERT_EQ(measured(s), std::make_pair(before, before));
	const struct {
		const char *change;
		std::function<void()> apply;
	} cases[] = {
		{ "the char spacing", [&] { font->set_spacing(DynamicFont::SPACING_CHAR, 3); } },
		{ "the space spacing", [&] { font->set_spacing(DynamicFont::SPACING_SPACE, 2); } },
		{ "the size", [&] { font->set_size(23); } },
		{ "the faces reloaded at a new oversampling", [&] {
			 DynamicFontAtSize::font_oversampling = 1.5f;
			 DynamicFont::update_oversampling();
		 } },
	};
	for (const auto &c : cases) {
		c.apply();
		const int now = asked(font, s);
		ASSERT_NE(now, before) << c.change; // the change shows in the widths
		EXPECT_EQ(measured(s), std::make_pair(now, now)) << c.change;
		before = now;
	}
}

} // namespace QV_TEST_UNIT
