// PopupMenu's rows: the minimum size (font height truncated), the rows as
// drawn (font height kept) with their cached tops, the check and icon
// columns, the hover box, separators with and without a label, the hit
// bands of _get_mouse_over, tooltips and accelerator texts.

#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "tests/scene/gui/popup_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class PopupMenuLayoutTest : public PopupFixture {
protected:
	PopupMenu *m = nullptr;

	void SetUp() override {
		PopupFixture::SetUp();
		m = menu(Vector2(100, 50), 120);
	}
	// Shows the menu at its position, 120 wide, and draws it.
	void show_and_draw() {
		// The height asked for, 10, is less than the rows need, and the menu grows to its minimum
		// height. Three plain rows give 66.
		m->popup(Rect2(m->get_position(), Size2(120, 10)));
		frame();
	}
	// The top left of the first glyph of each drawn text, in order.
	std::vector<Point2> text_origins() const {
		std::vector<Point2> out;
		float last_y = -1000;
		for (const auto &g : drawn_with(m, glyphs)) {
			// A new text is recognised by a change of y from the glyph before. An accelerator on
			// the same row as its text shares that y and gets no entry of its own.
			if (g.first.position.y != last_y) {
				out.push_back(g.first.position);
				last_y = g.first.position.y;
			}
		}
		return out;
	}
};

} // namespace

TEST_F(PopupMenuLayoutTest, TheMinimumSizeTruncatesTheFontHeightAndDrawingDoesNot) {
	// An empty menu is just the panel's margins: 4 left and 8 right make 12, 6 above and 10 below
	// make 16.
	EXPECT_EQ(m->get_minimum_size(), Size2(12, 16));
	m->add_item("a");
	m->add_item("bb");
	m->add_item("ccc");
	// Glyphs are 5 wide, so "ccc" gives 15. The font height of 14.6 counts as 14 per row, with a
	// gap of 4 between rows: 16 + 42 + 8 = 66.
	EXPECT_EQ(m->get_minimum_size(), Size2(12 + 15, 16 + 3 * 14 + 2 * 4));
	show_and_draw();
	const int tops[] = { 6, 24, 43 }; // 6, 24.6 and 43.2 truncated
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(m->get_item(i).cached_y_offset, tops[i]) << i;
	}
	const std::vector<Point2> origins = text_origins();
	// Drawing steps by the full 14.6 + 4 = 18.6 per row, so the texts sit at fractional heights
	// while the cached tops above are whole numbers.
	const float text_tops[] = { 6, 24.6f, 43.2f };
	ASSERT_EQ(origins.size(), 3u);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(origins[i].x, 4) << i;
		EXPECT_NEAR(origins[i].y, text_tops[i], 1e-4) << i;
	}
	EXPECT_EQ(panel->drawn.back(), Rect2(0, 0, 120, 66));
}

TEST_F(PopupMenuLayoutTest, ColumnsOfChecksIconsAndAcceleratorsWidenTheMenu) {
	m->add_check_item("ab");
	m->add_icon_item(texture(16, 12), "abcd");
	m->add_item("x", -1, KEY_MASK_CTRL | KEY_S);
	// Two separations of 4 plus 5 per character. The length is read from the menu because the name
	// of the modifier key may vary.
	const float accel = 2 * 4 + 5 * m->_get_accel_text(2).length();
	// Each column is as wide as its widest entry, whichever row that is in: the text from "abcd",
	// the icon and its gap, the accelerator from row 2, and the check mark of 10 with its gap of
	// 4.
	EXPECT_EQ(m->get_minimum_size().x, 12 + 20 + (4 + 16) + accel + (10 + 4));
	show_and_draw();
	// Row 0 has no icon, yet its text still starts after the icon column, so that all the texts
	// line up.
	EXPECT_EQ(text_origins()[0].x, 4 + 14 + 20);
	const auto mark = drawn_with(m, marks[0]);
	ASSERT_EQ(mark.size(), 1u);
	EXPECT_EQ(mark[0].first.position, Point2(4, 8)); // 6 + floor((14.6 - 10) / 2)

	// That was the only checkable item, so the whole check column of 14 goes and the texts move
	// left by as much.
	m->set_item_as_checkable(0, false);
	m->set_item_disabled(1, true);
	flush();
	EXPECT_EQ(m->get_minimum_size().x, 12 + 20 + (4 + 16) + accel);
	frame();
	EXPECT_EQ(text_origins()[0].x, 4 + 20);
	EXPECT_TRUE(drawn_with(m, marks[0]).empty());
	// The accelerator ends at the right margin.
	const auto all = drawn_with(m, glyphs);
	EXPECT_FLOAT_EQ(all.back().first.position.x + 5, 120 - 8);
}

TEST_F(PopupMenuLayoutTest, ColoursFollowTheItemsState) {
	const Color normal(1, 0, 0), hovered(1, 1, 0), disabled(0, 1, 0), accel(0, 0, 1);
	menu_theme->set_color("font_color", "PopupMenu", normal);
	menu_theme->set_color("font_color_hover", "PopupMenu", hovered);
	menu_theme->set_color("font_color_disabled", "PopupMenu", disabled);
	menu_theme->set_color("font_color_accel", "PopupMenu", accel);
	m->add_check_item("a", -1, KEY_B); // disabled, checked
	m->set_item_checked(0, true);
	m->set_item_disabled(0, true);
	m->add_item("c", -1, KEY_D); // highlighted
	m->add_item("e"); // plain
	show_and_draw();
	// The first press of Down must pass over the disabled row 0 and highlight row 1.
	key(KEY_DOWN);
	frame();
	ASSERT_EQ(m->get_current_index(), 1);
	const auto mark = drawn_with(m, marks[1]);
	ASSERT_EQ(mark.size(), 1u);
	// A disabled row's check mark is drawn at half opacity.
	EXPECT_EQ(mark[0].second, Color(1, 1, 1, 0.5));
	std::vector<Color> colours;
	// Texts and accelerators are one glyph each, so this gives five colours. The disabled row's
	// accelerator keeps the accelerator colour, while the highlighted row's takes the hover
	// colour.
	for (const auto &g : drawn_with(m, glyphs)) {
		colours.push_back(g.second);
	}
	// Text then accelerator, row by row.
	EXPECT_EQ(colours, (std::vector<Color>{ disabled, accel, hovered, hovered, normal }));
	// The hover box reaches past the row by half the gap of 4 above and below, and by 4 on each
	// side of the 108 between the margins.
	EXPECT_EQ(hover->drawn.back(), Rect2(0, 24.6f - 2, 120 - 12 + 8, 14.6f + 4));
}

TEST_F(PopupMenuLayoutTest, SeparatorsSplitAroundTheirLabel) {
	m->add_item("a");
	m->add_separator();
	m->add_separator("ab");
	show_and_draw();
	ASSERT_EQ(separator->drawn.size(), 1u);
	// Positions are sums of fractional row heights and need a tolerance, but the sizes are
	// compared exactly.
	const auto near = [](const Rect2 &a, const Rect2 &b) { return (a.position - b.position).length() < 1e-4 && a.size == b.size; };
	// The line is 2 high and centred in the row with the offset rounded down: floor((14.6 - 2) /
	// 2) = 6.
	EXPECT_TRUE(near(separator->drawn[0], Rect2(4, 24.6f + 6, 108, 2)));
	ASSERT_EQ(sep_left->drawn.size(), 1u);
	ASSERT_EQ(sep_right->drawn.size(), 1u);
	// The label is 10 wide and starts at (120 - 10) / 2 = 55. The left part runs from 4 to 55 and
	// the right one from 65 to 112. They differ in width because the margins do.
	EXPECT_TRUE(near(sep_left->drawn[0], Rect2(4, 43.2f + 6, 51, 2)));
	EXPECT_TRUE(near(sep_right->drawn[0], Rect2(65, 43.2f + 6, 47, 2)));
	const std::vector<Point2> origins = text_origins();
	ASSERT_EQ(origins.size(), 2u);
	EXPECT_EQ(origins[1].x, 55); // centred on the whole width

}

TEST_F(PopupMenuLayoutTest, EachRowOwnsTheGapBelowIt) {
	EXPECT_EQ(m->_get_mouse_over(Vector2(10, 10)), -1);
	// Icons 20 high are taller than the font and set the row height. With the gap of 4, row 0
	// takes y from 6 up to 30 and row 1 from 30 up to 54.
	m->add_icon_item(texture(8, 20), "a");
	m->add_icon_item(texture(8, 20), "b");
	m->set_item_tooltip(1, "tip");
	m->set_size(Size2(120, 60));
	struct Case {
		Vector2 at;
		int over;
	};
	// The top and left edges belong to a row and the bottom and right edges do not. The last row
	// owns a gap as well, so 53.9 still hits it although its icon ends at 50.
	const Case cases[] = {
		{ { 10, 5.9f }, -1 }, { { 10, 6 }, 0 }, { { 10, 29.9f }, 0 }, { { 10, 30 }, 1 },
		{ { 10, 53.9f }, 1 }, { { 10, 54 }, -1 }, { { 120, 10 }, -1 }, { { -0.1f, 10 }, -1 }, { { 0, 10 }, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(m->_get_mouse_over(c.at), c.over) << c.at.x << ", " << c.at.y;
	}
	EXPECT_EQ(m->get_tooltip(Vector2(10, 35)), "tip");
	EXPECT_EQ(m->get_tooltip(Vector2(10, 10)), "");
	// Even with a tooltip of its own, the menu gives an empty one where no row is hit.
	m->set_tooltip("own");
	EXPECT_EQ(m->get_tooltip(Vector2(10, 100)), "");
}

TEST_F(PopupMenuLayoutTest, AShortcutOutranksTheAccelerator) {
	Ref<ShortCut> empty;
	empty.instance();
	m->add_item("a", -1, KEY_A);
	EXPECT_EQ(m->_get_accel_text(0), "A");
	// This shortcut has no input event. It still hides the accelerator "A", and its text "None"
	// takes 4 x 5 = 20 in the width below.
	m->set_item_shortcut(0, empty);
	EXPECT_EQ(m->_get_accel_text(0), "None");
	EXPECT_EQ(m->get_minimum_size().x, 12 + 5 + 8 + 20);
	EXPECT_EQ(m->_get_accel_text(3), "");
	EXPECT_EQ(errors.last(), "Index p_item = 3 is out of bounds (items.size() = 1).");
}

TEST_F(PopupMenuLayoutTest, ALanguageChangeRetranslatesEveryItem) {
	m->add_item("Open");
	m->add_item("Quit");
	EXPECT_EQ(m->get_minimum_size().x, 12 + 20);
	TestTranslation french;
	// The items were added before the translation existed, so their translated texts change only
	// through this notification. "Open" becomes "Ouvrir", 6 x 5 = 30 wide, and "Quit" has no
	// translation and stays.
	m->notification(Node::NOTIFICATION_TRANSLATION_CHANGED);
	EXPECT_EQ(m->get_item(0).translated_text, "Ouvrir");
	EXPECT_EQ(m->get_item(1).translated_text, "Quit");
	EXPECT_EQ(m->get_item_text(0), "Open");
	EXPECT_EQ(m->get_minimum_size().x, 12 + 30);
	flush();
	EXPECT_EQ(m->get_combined_minimum_size().x, 12 + 30);
}

TEST_F(PopupMenuLayoutTest, LosingTheWindowFocusHidesTheMenuWhenAsked) {
	for (bool hide_flag : { true, false }) {
		m->set_hide_on_window_lose_focus(hide_flag);
		m->popup(Rect2(0, 0, 50, 10));
		m->notification(Node::NOTIFICATION_WM_FOCUS_OUT);
		EXPECT_EQ(m->is_visible(), !hide_flag) << hide_flag;
		// When the flag is false the menu is still open here, and the next popup has to start from
		// a hidden one.
		m->hide();
	}
}

} // namespace QV_TEST_UNIT
