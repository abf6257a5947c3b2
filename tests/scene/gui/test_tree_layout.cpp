// Tree columns and layout: a new tree's parts, the column count and what it
// does to rows and the cursor column, column widths with expanding and
// fixed columns, row heights, row offsets with a hidden root and folded
// rows, the scroll bars, and structure changes refused during a press.

#include "scene/gui/line_edit.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/main/timer.h"
#include "tests/scene/gui/tree_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Checks the numbers that layout produces, mostly by setting a size, a column or a cell and asking
// the tree directly, with a paint first where the scroll bars must be in place. The expected
// values share a few fixture measures: a text line is 12 high, one separation of 2 makes a row 14,
// and a second makes the distance between rows 16. The background margin takes 1 pixel on each
// side. The last test uses a signal handler to change the structure in the middle of a press.
class TreeLayoutTest : public TreeFixture {};

// Tries to rebuild the tree from inside a press.
class TreeRebuilder : public Object {
	QVCLASS(TreeRebuilder, Object);

protected:
	// The name bound here is the string the test passes to connect().
	static void _bind_methods() { ClassDB::bind_method("rebuild", &TreeRebuilder::rebuild); }

public:
	// Borrowed from the fixture; it must be set before the signal can fire.
	Tree *tree = nullptr;
	// Tries three structure changes in turn. During a press each is refused on its own, so the
	// handler always reaches the last line and records whether a row came back.
	void rebuild() {
		tree->clear();
		tree->set_columns(4);
		created = tree->create_item() != nullptr;
	}
	// Starts true, so a false value proves both that the handler ran and that create_item()
	// returned null.
	bool created = true;
};

} // namespace

TEST_F(TreeLayoutTest, ANewTreeHasOneColumnNoRowsAndItsSixParts) {
	// Made outside the fixture, so the test frees it itself.
	Tree *fresh = memnew(Tree);
	EXPECT_EQ(fresh->get_columns(), 1);
	EXPECT_EQ(fresh->get_root(), nullptr);
	EXPECT_EQ(fresh->get_minimum_size(), Size2(1, 1));
	ASSERT_EQ(fresh->get_child_count(), 6);
	const char *classes[] = { "PopupMenu", "LineEdit", "HSlider", "HScrollBar", "VScrollBar", "Timer" };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(fresh->get_child(i)->get_class(), classes[i]) << i;
	}
	memdelete(fresh);
}

TEST_F(TreeLayoutTest, TheColumnCountResizesEveryRowAndClampsTheCursorColumn) {
	t->set_column_title(0, "Name");
	t->set_columns(5);
	standard_rows();
	find("B1")->select(4);
	EXPECT_EQ(t->get_selected_column(), 4);
	errors.clear();
	t->set_columns(0);
	EXPECT_EQ(errors.last(), "Condition \"p_columns < 1\" is true.");
	// The cursor column was 4; with two columns it is clamped to the last one, 1.
	t->set_columns(2);
	EXPECT_EQ(t->get_columns(), 2);
	EXPECT_EQ(t->get_column_title(0), "Name");
	EXPECT_EQ(t->get_selected_column(), 1);
	for (const char *n : { "R", "A1", "B1", "C" }) {
		// The button count serves as a probe for the cell: 0 means it exists without buttons, -1
		// that there is no such cell. B1 checks that rows inside a folded parent are resized too.
		EXPECT_EQ(find(n)->get_button_count(1), 0) << n;
		EXPECT_EQ(find(n)->get_button_count(2), -1) << n << " has no third cell";
	}
}

TEST_F(TreeLayoutTest, ColumnWidthsShareTheInnerWidthByWeight) {
	// The tree is 102 wide: 100 inside the "bg" margins.
	t->set_size(Size2(102, 200));
	t->set_columns(2);
	draw_now(); // the bars take their places: no vertical bar without rows
	// For an expanding column the minimum width is also its weight. Weights 1 and 3 split 100 into
	// 25 and 75; 1 and 2 give 33.3 and 66.7, cut to 33 and 66. A fixed column is taken off first:
	// 100 - 30 leaves 70 for the other. Where only 20 is left, the minimum of 50 holds and the
	// columns add up to 130.
	const struct Case {
		bool expand0, expand1;
		int min0, min1;
		int w0, w1;
	} cases[] = {
		{ true, true, 1, 3, 25, 75 },
		{ true, true, 1, 2, 33, 66 }, // one pixel stays empty
		{ false, true, 80, 50, 80, 50 }, // 20 left for a weight of 50: no shrinking
		{ false, true, 30, 10, 30, 70 },
		{ false, false, 10, 20, 10, 20 },
	};
	for (const Case &c : cases) {
		t->set_column_expand(0, c.expand0);
		t->set_column_expand(1, c.expand1);
		t->set_column_min_width(0, c.min0);
		t->set_column_min_width(1, c.min1);
		EXPECT_EQ(t->get_column_width(0), c.w0) << c.min0 << "/" << c.min1;
		EXPECT_EQ(t->get_column_width(1), c.w1) << c.min0 << "/" << c.min1;
	}
	errors.clear();
	t->set_column_min_width(0, 0);
	t->set_column_min_width(0, -5);
	// Widths below 1 are ignored without a report, so the 10 from the last case stays.
	EXPECT_EQ(t->get_column_width(0), 10);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(t->get_column_width(2), -1);
}

TEST_F(TreeLayoutTest, RowHeightsFollowTheTallestCellContent) {
	TreeItem *r = row("R");
	EXPECT_EQ(t->compute_item_height(r), 12 + 2);
	r->set_custom_minimum_height(40);
	EXPECT_EQ(t->compute_item_height(r), 40 + 2);
	r->set_custom_minimum_height(0);
	r->set_icon(0, texture(64, 32));
	r->set_icon_max_width(0, 16);
	EXPECT_EQ(t->compute_item_height(r), 12 + 2) << "64 x 32 drawn 16 wide is 8 high";
	// A maximum width of 0 means no limit, so the icon counts with its full height of 32.
	r->set_icon_max_width(0, 0);
	EXPECT_EQ(t->compute_item_height(r), 32 + 2);
	// The icon is 32 high and would hide the effect of the button, which is 20 high.
	r->set_icon(0, Ref<Texture>());
	r->add_button(0, texture(4, 20));
	EXPECT_EQ(t->compute_item_height(r), 20 + 2);
	// A row's pitch holds the separation twice.
	EXPECT_EQ(t->get_item_height(r), 20 + 2 + 2);
}

TEST_F(TreeLayoutTest, RowOffsetsWalkTheVisibleRows) {
	standard_rows();
	// An offset is 16 for each visible row above, plus 16 for the title row. A2 has R, A and A1
	// above it: 48. C has five rows above it, 80, or four with the root hidden, 64.
	const struct Case {
		bool hide_root, titles;
		const char *item;
		int offset;
	} cases[] = {
		{ false, false, "R", 0 }, { false, false, "A", 16 }, { false, false, "A2", 48 }, { false, false, "C", 80 },
		{ false, false, "B1", 0 }, // inside a folded row
		{ true, false, "A", 0 }, { true, false, "C", 64 }, { false, true, "A", 16 + 16 }, { true, true, "A", 16 },
	};
	for (const Case &c : cases) {
		t->set_hide_root(c.hide_root);
		t->set_column_titles_visible(c.titles);
		EXPECT_EQ(t->get_item_offset(find(c.item)), c.offset) << c.item << (c.hide_root ? " hidden root" : "") << (c.titles ? " titles" : "");
	}
	t->set_hide_root(true);
	EXPECT_EQ(t->compute_item_height(t->get_root()), 0);
	EXPECT_EQ(t->get_item_height(t->get_root()), 2 + 5 * 16) << "a hidden root still counts one separation";
	// The titles are still on from the last case. The rectangle is 14 high, not 16, because it
	// leaves out the second separation.
	EXPECT_EQ(t->_get_item_rect(find("C")), Rect2(0, 16 + 64, 200, 14)) << "below the title row";
}

TEST_F(TreeLayoutTest, RowsTakenOutOfTheHierarchyFollowTheColumnCount) {
	standard_rows();
	TreeItem *c = find("C");
	t->get_root()->remove_child(c);
	// A detached row still belongs to the tree, so it can be given children; both rows must get
	// new cells when the column count changes.
	TreeItem *under = t->create_item(c);
	t->set_columns(3);
	errors.clear();
	for (TreeItem *it : { c, under }) {
		it->set_text(2, "x");
		EXPECT_EQ(it->get_text(2), String("x"));
	}
	EXPECT_EQ(t->_get_item_rect(c, 2).size.height, 14) << "measured over all three cells";
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(TreeLayoutTest, AnItemRectIsRefusedForWhatIsNotOneOfItsRows) {
	standard_rows();
	Tree *other = make_tree();
	TreeItem *stranger = other->create_item();
	Object plain;
	// A plain Object is reported exactly like null, since it does not convert to a TreeItem. A
	// real row of another tree gets past that check and is stopped by the owner check.
	const struct Case {
		Object *item;
		const char *report;
	} cases[] = {
		{ nullptr, "Parameter \"p_item\" is null." },
		{ &plain, "Parameter \"p_item\" is null." },
		{ stranger, "Condition \"p_item->tree != this\" is true. Returned: Rect2()" },
	};
	for (const Case &c : cases) {
		errors.clear();
		EXPECT_EQ(t->_get_item_rect(c.item, 0), Rect2()) << c.report;
		EXPECT_EQ(errors.last(), c.report);
	}
}

TEST_F(TreeLayoutTest, TheVerticalBarShowsOnceTheContentFillsItsSpace) {
	// The horizontal bar's height is kept below the rows whether it shows or not.
	const float hbar = t->get_h_scroll()->get_combined_minimum_size().height;
	TreeItem *r = row("R");
	for (int i = 0; i < 3; i++) {
		row("x", r);
	}
	// Content: 1 (bg top) + 4 rows of 16 = 65.
	const struct Case {
		float height;
		bool shown;
	} cases[] = { { 65 + hbar + 1, false }, { 65 + hbar, true }, { 40, true } };
	// The space for rows is the height less the horizontal bar's. At 66 the content of 65 fits and
	// the bar is hidden; at exactly 65 it already shows. The page follows the space while the
	// maximum stays at 65.
	for (const Case &c : cases) {
		t->set_size(Size2(200, c.height));
		draw_now();
		EXPECT_EQ(t->get_v_scroll()->is_visible(), c.shown) << c.height;
		if (c.shown) {
			EXPECT_EQ(t->get_v_scroll()->get_max(), 65);
			EXPECT_EQ(t->get_v_scroll()->get_page(), c.height - hbar);
		}
	}
}

TEST_F(TreeLayoutTest, RowsColumnsAndClearingAreRefusedWhileAPressWalksTheRows) {
	register_classes<TreeRebuilder>();
	TreeRebuilder rebuilder;
	rebuilder.tree = t;
	standard_rows();
	t->connect("cell_selected", &rebuilder, "rebuild");
	draw_now();
	errors.clear();
	// Row 1 is A. Its cell_selected is emitted from inside the press, so rebuild() runs while the
	// tree is blocked.
	mouse_click(at_row(1));
	EXPECT_TRUE(errors.has("Condition \"blocked > 0\" is true."));
	// create_item() has a return value, so its report differs from the one of the calls that
	// return nothing.
	EXPECT_TRUE(errors.has_from("create_item", "Condition \"blocked > 0\" is true. Returned: __null")) << errors.last();
	EXPECT_FALSE(rebuilder.created);
	EXPECT_EQ(cursor(), "A");
	EXPECT_EQ(t->get_columns(), 1);
	// Outside a press the same handler runs through.
	find("C")->select(0);
	EXPECT_TRUE(rebuilder.created);
	EXPECT_EQ(t->get_columns(), 4);
	// clear() ran inside the selection of C and removed the row, so the cursor must end up empty
	// and not on C.
	EXPECT_EQ(t->get_selected(), nullptr);
}

} // namespace QV_TEST_UNIT
