// An item list and a tab container drawn for real (Xvfb + llvmpipe): the
// list's background, an icon beside its text, the selection box of a
// selected row with its white text and the guide line over the box's
// top; the container's tab row (current and other tabs in their boxes
// with their texts), its panel and the shown page, before and after the
// other tab is chosen.

#include "scene/gui/color_rect.h"
#include "scene/gui/item_list.h"
#include "scene/gui/tab_container.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const Pixel BLUE = { 0, 0, 255, 255 };
const Pixel RED = { 255, 0, 0, 255 };
const Pixel GREEN = { 0, 255, 0, 255 };
const Pixel WHITE = { 255, 255, 255, 255 };
const Pixel YELLOW = { 255, 255, 0, 255 };
const Pixel CYAN = { 0, 255, 255, 255 };
const Pixel GREY = { 128, 128, 128, 255 };
const Pixel MAGENTA = { 255, 0, 255, 255 };

Ref<StyleBoxFlat> flat(const Color &p_color, float p_margin) {
	Ref<StyleBoxFlat> b;
	b.instance();
	b->set_bg_color(p_color);
	for (int m = 0; m < 4; m++) {
		b->set_default_margin(Margin(m), p_margin);
	}
	return b;
}

class ItemViewsPixelsTest : public PixelsFixture {
protected:
	// Glyphs "a" and "b", 5 wide, white.
	Ref<BitmapFont> font(float p_height, float p_ascent) {
		Ref<BitmapFont> f;
		f.instance();
		f->set_height(p_height);
		f->set_ascent(p_ascent);
		f->add_texture(texture(8, 16));
		for (CharType c = 'a'; c <= 'b'; c++) {
			f->add_char(c, 0, Rect2(0, 0, 5, p_height), Vector2(), 5);
		}
		return f;
	}
	struct Probe {
		const char *what;
		int x, y;
		Pixel expected;
	};
	void check(const std::vector<Probe> &p_probes) {
		for (const Probe &p : p_probes) {
			EXPECT_TRUE(pixel_near(at(p.x, p.y), p.expected)) << p.what;
		}
	}
};

} // namespace

// Content from (2, 2). Row 0 (16 high): the icon at (2, 7), its text at x
// 10 from y 3. Row 1 from y 18, selected: its box spans (1, 19) to
// (63, 37) and its text starts at (2, 21); the guide line lies on y 19.
TEST_F(ItemViewsPixelsTest, AListWithAnIconASelectedRowAndAGuide) {
	Ref<Theme> theme;
	theme.instance();
	theme->set_stylebox("bg", "ItemList", flat(Color(0, 0, 1), 2));
	theme->set_stylebox("selected", "ItemList", flat(Color(1, 0, 0), 0));
	theme->set_font("font", "ItemList", font(14, 11));
	theme->set_color("font_color", "ItemList", Color(0, 1, 0));
	theme->set_color("font_color_selected", "ItemList", Color(1, 1, 1));
	theme->set_color("guide_color", "ItemList", Color(0, 1, 1));
	theme->set_constant("hseparation", "ItemList", 2);
	theme->set_constant("vseparation", "ItemList", 2);
	theme->set_constant("icon_margin", "ItemList", 2);

	ItemList *l = memnew(ItemList);
	l->set_theme(theme);
	l->set_size(Size2(SIZE, SIZE));
	root()->add_child(l);
	l->add_item("a", texture(6, 6, Color(1, 1, 0)));
	l->add_item("a");
	l->select(1);
	frame();
	l->update(); // the first draw laid out with the scroll bar still shown
	frame();
	render();
	check({
			{ "background", 40, 8, BLUE },
			{ "icon", 4, 9, YELLOW },
			{ "above the icon", 4, 5, BLUE },
			{ "text of row 0", 12, 8, GREEN },
			{ "selection box", 40, 25, RED },
			{ "selection box's left end", 1, 30, RED },
			{ "left of the box", 0, 30, BLUE },
			{ "white text on it", 4, 28, WHITE },
			{ "below the rows", 40, 45, BLUE },
	});
	// The guide line lies on y 19, over the box's top edge: a one-pixel
	// line there may fall on either row next to it.
	EXPECT_TRUE(pixel_near(at(40, 19), CYAN) || pixel_near(at(40, 18), CYAN));
	EXPECT_TRUE(pixel_near(at(40, 21), RED));
}

// The header is 4 + 10 high; its row starts at the side margin 2: tab "a"
// (current) over 2 to 11, tab "b" over 11 to 20. The panel lies below,
// the page inside its margins of 2.
TEST_F(ItemViewsPixelsTest, ATabRowItsPanelAndTheShownPage) {
	Ref<Theme> theme;
	theme.instance();
	theme->set_stylebox("panel", "TabContainer", flat(Color(0.5, 0.5, 0.5), 2));
	theme->set_stylebox("tab_fg", "TabContainer", flat(Color(0, 1, 0), 2));
	theme->set_stylebox("tab_bg", "TabContainer", flat(Color(0, 0, 1), 2));
	theme->set_stylebox("tab_disabled", "TabContainer", flat(Color(0, 0, 1), 2));
	theme->set_font("font", "TabContainer", font(10, 8));
	theme->set_color("font_color_fg", "TabContainer", Color(1, 1, 1));
	theme->set_color("font_color_bg", "TabContainer", Color(1, 1, 0));
	theme->set_constant("side_margin", "TabContainer", 2);

	TabContainer *c = memnew(TabContainer);
	c->set_theme(theme);
	c->set_tab_align(TabContainer::ALIGN_LEFT);
	c->set_size(Size2(SIZE, SIZE));
	root()->add_child(c);
	const Color colours[] = { Color(1, 0, 0), Color(1, 0, 1) };
	for (int i = 0; i < 2; i++) {
		ColorRect *page = memnew(ColorRect);
		page->set_name(i ? "b" : "a");
		page->set_frame_color(colours[i]);
		c->add_child(page);
	}
	for (int i = 0; i < 3; i++) {
		frame();
	}
	render();
	check({
			{ "current tab", 3, 12, GREEN },
			{ "its text", 5, 6, WHITE },
			{ "other tab", 19, 12, BLUE },
			{ "its text", 14, 6, YELLOW },
			{ "header right of the row", 40, 6, { 0, 0, 0, 255 } },
			{ "left of the row", 0, 6, { 0, 0, 0, 255 } },
			{ "panel", 1, 40, GREY },
			{ "panel above the page", 30, 15, GREY },
			{ "the page", 30, 40, RED },
	});

	c->set_current_tab(1);
	for (int i = 0; i < 3; i++) {
		frame();
	}
	render();
	check({
			{ "tab a now behind", 3, 12, BLUE },
			{ "tab b current", 19, 12, GREEN },
			{ "the other page", 30, 40, MAGENTA },
	});
}

} // namespace QV_TEST_UNIT
