// ItemList's layout and drawing with the fixture's measures (a 200 by 100
// list: 184 pixels to fit columns into; texts 5 pixels a character, rows
// 16 high with 2 between): the rectangles, column counts and guide lines
// of the column settings, the scroll bar's range, the drawn selection,
// cursor and focus boxes, guide lines, texts (also broken into lines
// under an icon) and icons (also fitted into a fixed size), the item at a
// point, tooltips, the automatic height and scrolling to the current item.

#include "tests/scene/gui/item_views_fixture.h"
#include "tests/support/allocation_probe.h"

#include <climits>

namespace QV_TEST_UNIT {

namespace {

typedef RedoruRezizeCanvas::Item::Command Command;
typedef RedoruRezizeCanvas::Item::CommandRect CommandRect;
typedef RedoruRezizeCanvas::Item::CommandLine CommandLine;

class ItemListLayoutTest : public ItemViewsFixture {
protected:
	// The top left of the glyphs drawn, in order, with their colours.
	std::vector<std::pair<Point2, Color>> glyph_tops(const ItemList *p_list) const {
		std::vector<std::pair<Point2, Color>> out;
		for (const auto &g : drawn_with(p_list, glyphs)) {
			out.push_back({ g.first.position, g.second });
		}
		return out;
	}
	std::vector<const CommandLine *> lines(const ItemList *p_list) const {
		std::vector<const CommandLine *> out;
		for (int i = 0; i < command_count(p_list); i++) {
			const Command *c = command<Command>(p_list, i);
			if (c->type == Command::TYPE_LINE) {
				out.push_back(static_cast<const CommandLine *>(c));
			}
		}
		return out;
	}
};

} // namespace

TEST_F(ItemListLayoutTest, ColumnSettingsGiveRectanglesColumnsAndGuides) {
	struct Case {
		const char *what;
		int max_columns;
		bool same_width;
		int fixed_width;
		std::vector<const char *> texts;
		std::vector<Rect2> rects;
		int columns;
		std::vector<int> guides;
	};
	const std::vector<const char *> four = { "a", "aaa", "aaaaaa", "aa" };
	const Case cases[] = {
		{ "one column", 1, false, 0, four, { Rect2(0, 0, 9, 16), Rect2(0, 18, 19, 16), Rect2(0, 36, 34, 16), Rect2(0, 54, 14, 16) }, 1, { 17, 35, 53 } },
		{ "unbounded: all in one row", 0, false, 0, four, { Rect2(0, 0, 9, 16), Rect2(13, 0, 19, 16), Rect2(36, 0, 34, 16), Rect2(74, 0, 14, 16) }, INT_MAX, {} },
		{ "three columns", 3, false, 0, four, { Rect2(0, 0, 9, 16), Rect2(13, 0, 19, 16), Rect2(36, 0, 34, 16), Rect2(0, 18, 14, 16) }, 3, { 17 } },
		{ "same width: the widest without separation", 0, true, 0, four, { Rect2(0, 0, 30, 16), Rect2(34, 0, 30, 16), Rect2(68, 0, 30, 16), Rect2(102, 0, 30, 16) }, INT_MAX, {} },
		{ "fixed width: three fit", 0, false, 50, four, { Rect2(0, 0, 54, 16), Rect2(58, 0, 54, 16), Rect2(116, 0, 54, 16), Rect2(0, 18, 54, 16) }, 3, { 17 } },
		{ "an item wider than the list: one column", 0, false, 0, { "a", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" }, { Rect2(0, 0, 9, 16), Rect2(0, 18, 204, 16) }, 1, { 17 } },
	};
	for (const Case &c : cases) {
		ItemList *l = list();
		for (const char *t : c.texts) {
			l->add_item(t);
		}
		l->set_max_columns(c.max_columns);
		l->set_same_column_width(c.same_width);
		l->set_fixed_column_width(c.fixed_width);
		redraw(l);
		ASSERT_EQ(l->get_item_count(), int(c.rects.size())) << c.what;
		for (int i = 0; i < l->get_item_count(); i++) {
			EXPECT_EQ(l->get_item_record(i).layout_rect, c.rects[i]) << c.what << " item " << i;
		}
		EXPECT_EQ(l->get_column_count(), c.columns) << c.what;
		std::vector<int> guides;
		for (int i = 0; i < l->get_row_guides().size(); i++) {
			guides.push_back(l->get_row_guides()[i]);
		}
		EXPECT_EQ(guides, c.guides) << c.what;
		memdelete(l);
	}
}

TEST_F(ItemListLayoutTest, TheScrollBarCoversTheContentAndHidesWhenItFits) {
	ItemList *empty = list();
	redraw(empty);
	EXPECT_FALSE(empty->get_v_scroll()->is_visible());
	EXPECT_EQ(empty->get_v_scroll()->get_max(), 92); // the page: 100 less the box's 8
	EXPECT_EQ(empty->get_v_scroll()->get_page(), 92);

	ItemList *l = list({ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" });
	redraw(l);
	EXPECT_TRUE(l->get_v_scroll()->is_visible());
	EXPECT_EQ(l->get_v_scroll()->get_max(), 180);
	EXPECT_EQ(l->get_v_scroll()->get_rect(), Rect2(190, 3, 10, 92)); // right edge, inside the box's top and bottom

	// Scrolled to the end, the last item is drawn 86 higher.
	l->get_v_scroll()->set_value(86);
	redraw(l);
	EXPECT_EQ(glyph_tops(l).back().first, Point2(2, 162 + 3 - 86));

	// The current item is scrolled into view by the next draw, either way.
	l->get_v_scroll()->set_value(0);
	l->set_current(9);
	l->ensure_current_is_visible();
	redraw(l);
	EXPECT_EQ(l->get_v_scroll()->get_value(), 162 + 16 - 92);
	l->set_current(1);
	l->ensure_current_is_visible();
	redraw(l);
	EXPECT_EQ(l->get_v_scroll()->get_value(), 18);
}

TEST_F(ItemListLayoutTest, AutomaticHeightFollowsTheContent) {
	ItemList *l = list({ "a", "b" });
	redraw(l);
	EXPECT_EQ(l->get_minimum_size(), Size2());
	l->set_auto_height(true);
	redraw(l);
	EXPECT_EQ(l->get_minimum_size(), Size2(0, 36 + 8));
}

TEST_F(ItemListLayoutTest, SelectionCursorFocusAndGuidesAreDrawnWhereTheRowsAre) {
	ItemList *l = list({ "a", "b", "c", "d" });
	l->select(1);
	redraw(l);
	selected->drawn.clear();
	redraw(l);
	// One column: the box stretches to the text area's right edge (194).
	ASSERT_EQ(selected->drawn.size(), 1u);
	EXPECT_EQ(selected->drawn[0], Rect2(0, 20, 198, 18));
	EXPECT_TRUE(cursor_unfocused->drawn.empty()); // single mode draws no cursor
	const std::vector<const CommandLine *> guides = lines(l);
	ASSERT_EQ(guides.size(), 3u);
	const float ys[] = { 20, 38, 56 };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(guides[i]->from, Vector2(2, ys[i])) << i;
		EXPECT_EQ(guides[i]->to, Vector2(194, ys[i])) << i;
		EXPECT_EQ(guides[i]->color, Color(0, 0, 1)) << i;
	}

	// Focused, in multi mode: the focus boxes and the cursor around the current item.
	l->set_select_mode(ItemList::SELECT_MULTI);
	l->set_current(3);
	l->grab_focus();
	redraw(l);
	selected_focus->drawn.clear();
	cursor->drawn.clear();
	redraw(l);
	EXPECT_EQ(selected_focus->drawn, std::vector<Rect2>{ Rect2(0, 20, 198, 18) });
	EXPECT_EQ(cursor->drawn, std::vector<Rect2>{ Rect2(0, 56, 198, 18) });
	EXPECT_EQ(list_focus->drawn.back(), Rect2(0, 0, 200, 100));
	int ignores = 0;
	for (int i = 0; i < command_count(l); i++) {
		ignores += command<Command>(l, i)->type == Command::TYPE_CLIP_IGNORE;
	}
	EXPECT_EQ(ignores, 2); // on around the focus frame, then off
}

TEST_F(ItemListLayoutTest, TextColoursAndPlaces) {
	ItemList *l = list({ "a", "b", "c", "d", "e" });
	l->select(0);
	l->set_item_custom_fg_color(1, Color(1, 0, 0));
	l->set_item_custom_fg_color(2, Color(0, 0, 0, 1)); // stands for "none"
	l->set_item_disabled(3, true);
	l->set_item_custom_bg_color(4, Color(1, 1, 0, 0.5));
	redraw(l);
	const std::vector<std::pair<Point2, Color>> g = glyph_tops(l);
	ASSERT_EQ(g.size(), 5u);
	const Color colours[] = { Color(1, 1, 1), Color(1, 0, 0), Color(0, 1, 0), Color(0, 1, 0, 0.5), Color(0, 1, 0) };
	for (int i = 0; i < 5; i++) {
		// Baseline at 11.7 floored (centred 0.7 down, then the ascent), from the box's (2, 3).
		EXPECT_EQ(g[i].first, Point2(2, 3 + 18 * i)) << i;
		EXPECT_EQ(g[i].second, colours[i]) << i;
	}
	bool background = false;
	for (int i = 0; i < command_count(l); i++) {
		const CommandRect *r = command<CommandRect>(l, i);
		if (r->type == Command::TYPE_RECT && !r->texture.is_valid() && r->modulate == Color(1, 1, 0, 0.5)) {
			background = r->rect == Rect2(0, 74, 198, 18);
		}
	}
	EXPECT_TRUE(background);
}

TEST_F(ItemListLayoutTest, TextUnderAnIconBreaksIntoCentredLines) {
	ItemList *l = list();
	l->set_icon_mode(ItemList::ICON_MODE_TOP);
	l->set_max_text_lines(2);
	l->set_fixed_column_width(12);
	l->add_item("abcdefg"); // lines "ab" and "cde"; "fg" is beyond the two lines
	redraw(l);
	EXPECT_EQ(l->get_item_record(0).layout_rect.size, Size2(16, 32)); // two lines of 15 whatever the text
	std::vector<Point2> tops;
	for (const auto &g : glyph_tops(l)) {
		tops.push_back(g.first);
	}
	// Each line centred on its measured width, 10 of 12; the second 15 lower.
	const std::vector<Point2> expected = { Point2(3, 3), Point2(8, 3), Point2(3, 18), Point2(8, 18), Point2(13, 18) };
	EXPECT_EQ(tops, expected);
}

// Only the offset inside the item is floored: a content origin at a
// fraction of a pixel keeps its fraction.
TEST_F(ItemListLayoutTest, TextUnderAnIconKeepsAFractionalOrigin) {
	ItemList *l = list();
	l->add_style_override("bg", RecordingBox::make(2.5, 3, 4, 5));
	l->set_icon_mode(ItemList::ICON_MODE_TOP);
	l->set_fixed_column_width(12);
	l->add_item("ab");
	redraw(l);
	std::vector<float> xs;
	for (const auto &g : glyph_tops(l)) {
		xs.push_back(g.first.x);
	}
	EXPECT_EQ(xs, (std::vector<float>{ 3.5, 8.5 })); // 2.5 + (12 - 10) / 2, then 5 on
}

// A script may allow any number of lines and the theme any separation:
// a draw keeps room only for the lines the longest text can fill, and
// heights are worked out wide and held at the int range (an int product
// and a row height's conversion overflowed before).
TEST_F(ItemListLayoutTest, AHugeLineCountOrSeparationCostsNothingAndOverflowsNothing) {
	ItemList *l = list();
	l->set_icon_mode(ItemList::ICON_MODE_TOP);
	l->set_fixed_column_width(12);
	l->set_max_text_lines(1000000);
	l->add_item("abcdefg"); // lines "ab", "cde", "fg"
	{
		AllocationProbe probe;
		redraw(l);
		if (AllocationProbe::available()) {
			EXPECT_LT(probe.get_largest(), 100000u); // not a million lines' worth
		}
	}
	EXPECT_EQ(glyph_tops(l).size(), 7u);
	EXPECT_FLOAT_EQ(l->get_item_record(0).layout_rect.size.y, 15.0f * 1000000 + 2);
	views->set_constant("line_separation", "ItemList", 1 << 30);
	l->set_max_text_lines(4);
	redraw(l);
	EXPECT_EQ(glyph_tops(l).size(), 7u);
	EXPECT_EQ(l->get_item_record(0).layout_rect.size.y, float(INT_MAX)); // a row is at most that tall
}

TEST_F(ItemListLayoutTest, IconsArePlacedScaledFittedAndFaded) {
	const Ref<SizedTexture> icon = texture(8, 8);
	const Ref<SizedTexture> wide = texture(20, 10);
	struct Case {
		const char *what;
		std::function<void(ItemList *)> setup;
		Ref<SizedTexture> texture;
		Rect2 dest;
		Color modulate;
	};
	const Case cases[] = {
		{ "left of the text, centred on the row", [&](ItemList *l) { l->add_item("a", icon); }, icon, Rect2(2, 7, 8, 8), Color(1, 1, 1) },
		{ "above the text, centred on the column", [&](ItemList *l) {
			 l->set_icon_mode(ItemList::ICON_MODE_TOP);
			 l->add_item("aaa", icon);
		 },
				icon, Rect2(2 + 5, 3, 8, 8), Color(1, 1, 1) },
		{ "fitted into a fixed size, keeping its shape", [&](ItemList *l) {
			 l->set_fixed_icon_size(Size2(10, 10));
			 l->add_icon_item(wide);
		 },
				wide, Rect2(2, 3 + 1 + 2, 10, 5), Color(1, 1, 1) },
		{ "disabled: half the modulate's alpha", [&](ItemList *l) {
			 l->add_icon_item(icon);
			 l->set_item_icon_modulate(0, Color(1, 0, 0, 0.8));
			 l->set_item_disabled(0, true);
		 },
				icon, Rect2(2, 4, 8, 8), Color(1, 0, 0, 0.4) },
		{ "scaled", [&](ItemList *l) {
			 l->set_icon_scale(2);
			 l->add_icon_item(icon);
		 },
				icon, Rect2(2, 4, 16, 16), Color(1, 1, 1) },
	};
	for (const Case &c : cases) {
		ItemList *l = list();
		c.setup(l);
		redraw(l);
		const auto drawn = drawn_with(l, c.texture);
		ASSERT_EQ(drawn.size(), 1u) << c.what;
		EXPECT_EQ(drawn[0].first, c.dest) << c.what;
		EXPECT_TRUE(drawn[0].second.is_equal_approx(c.modulate)) << c.what;
		memdelete(l);
	}
	// A new scale alone draws at once, while the rectangles wait for a relayout.
	ItemList *l = list();
	l->add_icon_item(icon);
	redraw(l);
	l->set_icon_scale(2);
	redraw(l);
	EXPECT_EQ(drawn_with(l, icon)[0].first.size, Size2(16, 16));
	EXPECT_EQ(l->get_item_record(0).layout_rect.size, Size2(12, 10));
	l->set_item_text(0, "");
	redraw(l);
	EXPECT_EQ(l->get_item_record(0).layout_rect.size, Size2(20, 18));
}

TEST_F(ItemListLayoutTest, TheItemAtAPointAndItsTooltip) {
	ItemList *l = list({ "a", "aaa", "aaaaaa", "aa" }); // three columns: rows (0, 1, 2) and (3)
	l->set_max_columns(3);
	redraw(l);
	struct Case {
		const char *what;
		Vector2 at; // control coordinates; content starts at (2, 3)
		int exact, nearest;
	};
	const Case cases[] = {
		{ "inside the first", Vector2(3, 4), 0, 0 },
		{ "in the gap after the first", Vector2(12, 5), -1, 0 },
		{ "right of a row's last column", Vector2(152, 5), 2, 2 },
		{ "right of a short row's item: a tie keeps the earlier", Vector2(52, 23), -1, 0 },
		{ "below everything: the smallest overshoot of any edge", Vector2(7, 63), -1, 1 },
		{ "left edge in, right edge out", Vector2(2 + 13, 3), 1, 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(l->get_item_at_position(c.at, true), c.exact) << c.what;
		EXPECT_EQ(l->get_item_at_position(c.at, false), c.nearest) << c.what;
	}

	l->set_tooltip("list tip");
	l->set_item_tooltip(0, "first");
	l->set_item_tooltip_enabled(2, false);
	l->add_icon_item(texture(4, 4)); // no text, no tooltip
	redraw(l);
	EXPECT_EQ(l->get_tooltip(Vector2(3, 4)), "first");
	EXPECT_EQ(l->get_tooltip(Vector2(20, 4)), "aaa"); // the text stands in
	EXPECT_EQ(l->get_tooltip(Vector2(40, 4)), ""); // disabled: not the list's either
	EXPECT_EQ(l->get_tooltip(Vector2(20, 23)), "list tip"); // the icon-only item
	EXPECT_EQ(l->get_tooltip(Vector2(150, 80)), "list tip"); // no item
}

} // namespace QV_TEST_UNIT
