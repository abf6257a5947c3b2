// A popup menu drawn for real (Xvfb + llvmpipe): its panel, the hover box
// behind the highlighted row, the texts in their colours, a check mark in
// its column and a disabled row's faded text.

#include "scene/gui/popup_menu.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "tests/scene/2d/pixels_fixture.h"
#include "tests/support/input_event_builders.h"

namespace QV_TEST_UNIT {

namespace {

const Pixel BLACK = { 0, 0, 0, 255 };
const Pixel BLUE = { 0, 0, 255, 255 };
const Pixel RED = { 255, 0, 0, 255 };
const Pixel GREEN = { 0, 255, 0, 255 };
const Pixel WHITE = { 255, 255, 255, 255 };
const Pixel YELLOW = { 255, 255, 0, 255 };

Ref<StyleBoxFlat> flat(const Color &p_color, float p_margin) {
	Ref<StyleBoxFlat> b;
	b.instance();
	b->set_bg_color(p_color);
	for (int m = 0; m < 4; m++) {
		b->set_default_margin(Margin(m), p_margin);
	}
	return b;
}

class PopupMenuPixelsTest : public PixelsFixture {};

} // namespace

// Rows 14 high with 2 between, from y 2: "a" (highlighted) at 2, the
// checked "b" at 18, the disabled "c" at 34. The check column is 6 + 2
// wide, so every text starts at x 10.
TEST_F(PopupMenuPixelsTest, ItemsHoverBoxAndCheckMarks) {
	Ref<Theme> theme;
	theme.instance();
	theme->set_stylebox("panel", "PopupMenu", flat(Color(0, 0, 1), 2));
	theme->set_stylebox("hover", "PopupMenu", flat(Color(1, 0, 0), 0));
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(14);
	font->set_ascent(11);
	font->add_texture(texture(8, 16));
	for (CharType c = 'a'; c <= 'c'; c++) {
		font->add_char(c, 0, Rect2(0, 0, 5, 14), Vector2(), 5);
	}
	theme->set_font("font", "PopupMenu", font);
	theme->set_icon("checked", "PopupMenu", texture(6, 6, Color(1, 1, 0)));
	theme->set_icon("unchecked", "PopupMenu", texture(6, 6, Color(0, 1, 1)));
	theme->set_icon("radio_checked", "PopupMenu", texture(6, 6, Color(1, 0, 1)));
	theme->set_color("font_color", "PopupMenu", Color(0, 1, 0));
	theme->set_color("font_color_hover", "PopupMenu", Color(1, 1, 1));
	theme->set_color("font_color_disabled", "PopupMenu", Color(0, 1, 0, 0.5));
	theme->set_constant("vseparation", "PopupMenu", 2);
	theme->set_constant("hseparation", "PopupMenu", 2);

	PopupMenu *m = memnew(PopupMenu);
	m->set_theme(theme);
	root()->add_child(m);
	m->add_item("a");
	m->add_check_item("b");
	m->set_item_checked(1, true);
	m->add_item("c");
	m->set_item_disabled(2, true);
	m->popup(Rect2(0, 0, 40, 10));
	Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
	mm->set_position(Vector2(20, 8));
	mm->set_global_position(Vector2(20, 8));
	tree->input_event(mm);
	ASSERT_EQ(m->get_current_index(), 0);
	for (int i = 0; i < 3; i++) {
		frame();
	}
	render();
	ASSERT_EQ(m->get_size(), Size2(40, 50));
	struct Probe {
		const char *what;
		int x, y;
		Pixel expected;
	};
	const Probe probes[] = {
		{ "hover box", 30, 8, RED },
		{ "hover box, half a gap above", 30, 1, RED },
		{ "highlighted text", 12, 8, WHITE },
		{ "panel behind row 1", 30, 25, BLUE },
		{ "text of row 1", 12, 25, GREEN },
		{ "check mark", 4, 24, YELLOW },
		{ "no mark beside a plain row", 4, 8, RED },
		{ "panel's edge", 39, 49, BLUE },
		{ "outside", 50, 25, BLACK },
		{ "outside, below", 20, 55, BLACK },
	};
	for (const Probe &p : probes) {
		EXPECT_TRUE(pixel_near(at(p.x, p.y), p.expected)) << p.what;
	}
	// The disabled row's text at half opacity over the blue panel.
	const Pixel faded = at(12, 41);
	EXPECT_NEAR(faded.g, 128, 8);
	EXPECT_NEAR(faded.b, 128, 8);
}

} // namespace QV_TEST_UNIT
