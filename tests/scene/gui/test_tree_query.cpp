// Tree queries: from a point to a row, a column and a drop section (with
// each drop mode), the tooltip of a point, the text search of the
// type-ahead, the drop state the pointer keeps, and the scroll position.

#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/tree_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TreeQueryTest : public TreeFixture {
protected:
	void SetUp() override {
		TreeFixture::SetUp();
		standard_rows();
		draw_now();
	}
};

} // namespace

TEST_F(TreeQueryTest, PointsMapToRowsColumnsAndDropSections) {
	// The root's row is 16 high and starts at y 1 (the "bg" margin).
	const struct Case {
		int flags;
		float y; // in the row
		int section;
	} cases[] = {
		{ 0, 0, -1 }, { 0, 3.9f, -1 }, { 0, 4, 0 }, { 0, 11.9f, 0 }, { 0, 12, 1 }, { 3, 3, -1 }, { 3, 12, 1 },
		{ Tree::DROP_MODE_INBETWEEN, 7.9f, -1 }, { Tree::DROP_MODE_INBETWEEN, 8, 1 },
		{ Tree::DROP_MODE_ON_ITEM, 0, 0 }, { Tree::DROP_MODE_ON_ITEM, 15, 0 },
	};
	for (const Case &c : cases) {
		t->set_drop_mode_flags(c.flags);
		EXPECT_EQ(t->get_drop_section_at_position(Vector2(60, 1 + c.y)), c.section) << c.flags << " at " << c.y;
	}
	EXPECT_EQ(t->get_item_at_position(Vector2(60, 1 + 16 * 5 + 2)), find("C")) << "rows below a folded one move up";
	EXPECT_EQ(t->get_item_at_position(Vector2(60, 1 + 16 * 6 + 2)), nullptr);
	// A point right of the last column, and one in the title row, find nothing.
	t->set_column_expand(0, false);
	t->set_column_min_width(0, 50);
	t->set_column_titles_visible(true);
	const Vector2 points[] = { Vector2(120, 20), Vector2(20, 8) };
	for (const Vector2 &p : points) {
		EXPECT_EQ(t->get_item_at_position(p), nullptr) << p.x << "," << p.y;
		EXPECT_EQ(t->get_column_at_position(p), -1) << p.x << "," << p.y;
		EXPECT_EQ(t->get_drop_section_at_position(p), -100) << p.x << "," << p.y;
	}
	EXPECT_EQ(t->get_column_at_position(Vector2(20, 20)), 0);
	// A hidden root is never found.
	t->set_hide_root(true);
	EXPECT_EQ(t->get_item_at_position(Vector2(20, 20)), find("A"));
}

TEST_F(TreeQueryTest, TooltipsComeFromButtonsThenTheCellThenItsText) {
	TreeItem *r = t->get_root();
	t->set_tooltip("the tree");
	r->add_button(0, checked, -1, false, "first");
	r->add_button(0, checked, -1, false, "");
	find("A")->set_tooltip(0, "about A");
	const struct Case {
		Vector2 at;
		const char *tip;
	} cases[] = {
		{ Vector2(60, 9), "R" }, // no tooltip of its own: the text
		{ Vector2(60, 25), "about A" },
		{ Vector2(183, 9), "first" },
		{ Vector2(195, 9), "first" }, // the button there has none: the one left of it, which also passes the test
		{ Vector2(60, 150), "the tree" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(t->get_tooltip(c.at), c.tip) << c.at.x << "," << c.at.y;
	}
}

TEST_F(TreeQueryTest, TheTextSearchMatchesTheStartOfACellInAnyCase) {
	t->set_columns(2);
	TreeItem *r = t->get_root();
	TreeItem *xab = row("xab", r);
	TreeItem *ab = row("AB c", r);
	TreeItem *second = row("zz", r);
	second->set_text(1, "abacus");
	int col = -1;
	EXPECT_EQ(t->_search_item_text(xab, "ab", &col, false), ab);
	ab->set_selectable(0, false);
	EXPECT_EQ(t->_search_item_text(xab, "ab", &col, true), second);
	EXPECT_EQ(col, 1);
	EXPECT_EQ(t->_search_item_text(second, "R", &col, false, true), r) << "backwards";
	EXPECT_EQ(t->_search_item_text(r, "", &col, false), nullptr);
	// From a row hidden under a folded one the walk never comes back to its
	// start or to the hidden row it reached first: it ends anyway.
	row("B2", find("B"));
	EXPECT_EQ(t->_search_item_text(find("B1"), "nowhere", &col, false), nullptr);
	EXPECT_EQ(t->_search_item_text(find("B1"), "A1", &col, false), find("A1"));
}

TEST_F(TreeQueryTest, ThePointerKeepsTheDropStateWhileFlagsAreSet) {
	pointer(Vector2(60, 1 + 16 + 2));
	t->set_drop_mode_flags(Tree::DROP_MODE_ON_ITEM | Tree::DROP_MODE_INBETWEEN);
	pointer(Vector2(60, 1 + 16 + 14));
	EXPECT_EQ(t->get_drop_section_at_position(Vector2(60, 1 + 16 + 14)), 1);
	t->update();
	draw_now();
	// Below A, which has children: its top edge is marked, in every column.
	const Color mark = t->get_cache().drop_position_color;
	int marks = 0;
	for (int i = 0; i < command_count(t); i++) {
		const auto *c = command<RedoruRezizeCanvas::Item::CommandRect>(t, i);
		if (c->type == RedoruRezizeCanvas::Item::Command::TYPE_RECT && c->modulate == mark) {
			EXPECT_EQ(c->rect, Rect2(21, 17, 178, 1));
			marks++;
		}
	}
	EXPECT_EQ(marks, 1);
	t->set_drop_mode_flags(0);
	t->set_drop_mode_flags(Tree::DROP_MODE_ON_ITEM);
	t->update();
	draw_now();
	for (int i = 0; i < command_count(t); i++) {
		const auto *c = command<RedoruRezizeCanvas::Item::CommandRect>(t, i);
		EXPECT_FALSE(c->type == RedoruRezizeCanvas::Item::Command::TYPE_RECT && c->modulate == mark) << "clearing the flags forgot the row";
	}
}

TEST_F(TreeQueryTest, TheScrollIsZeroWithoutItsBars) {
	t->get_v_scroll()->set_max(1000);
	t->get_v_scroll()->set_value(40);
	EXPECT_EQ(t->get_scroll(), Vector2());
	t->set_size(Size2(200, 40));
	draw_now();
	t->get_v_scroll()->set_value(10);
	EXPECT_EQ(t->get_scroll(), Vector2(0, 10));
}

} // namespace QV_TEST_UNIT
