// Tree selection and keys as tables of inputs with the signals they give in
// order: the three modes through TreeItem::select, cursor moves over folded
// rows and a hidden root, folding by arrow (with Alt the whole branch),
// pages, accept, the multi-mode toggle, the type-ahead search, keeping the
// cursor in view, walks without a root or a target, and handlers that
// free rows in the middle of a walk.

#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/tree_fixture.h"
#include "tests/support/test_os.h"

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Signals;

const Signals SELECTED = { "cell_selected", "item_selected" };

class TreeSelectionTest : public TreeFixture {
protected:
	void SetUp() override {
		TreeFixture::SetUp();
		watch_all();
		t->grab_focus();
	}
	struct Step {
		int key;
		const char *cursor; // after the key; "-" for none
		Signals signals;
		bool alt = false;
		uint32_t unicode = 0;
	};
	void run_steps(const std::vector<Step> &p_steps) {
		for (size_t i = 0; i < p_steps.size(); i++) {
			const Step &s = p_steps[i];
			tree_key(s.key, s.unicode, false, false, s.alt);
			EXPECT_EQ(cursor(), s.cursor) << "step " << i;
			EXPECT_EQ(tree_tape->take(), s.signals) << "step " << i;
		}
	}
};

// Frees a row when it hears a signal.
class TreeRowFreer : public Object {
	QVCLASS(TreeRowFreer, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("fire", &TreeRowFreer::fire); }

public:
	TreeItem *victim = nullptr;
	void fire() {
		if (victim) {
			TreeItem *v = victim;
			victim = nullptr;
			memdelete(v);
		}
	}
};

} // namespace

TEST_F(TreeSelectionTest, EachModeSelectsWithItsOwnSignals) {
	t->set_columns(2);
	standard_rows();
	TreeItem *a = find("A");
	TreeItem *b = find("B");
	a->select(0);
	EXPECT_EQ(tree_tape->take(), SELECTED);
	b->select(1);
	EXPECT_EQ(tree_tape->take(), SELECTED) << "the old cell is cleared without a signal";
	EXPECT_FALSE(a->is_selected(0));
	EXPECT_TRUE(b->is_selected(1) && !b->is_selected(0));
	EXPECT_EQ(t->get_selected_column(), 1);

	t->set_select_mode(Tree::SELECT_ROW);
	a->select(1);
	EXPECT_EQ(tree_tape->take(), Signals{ "item_selected" }) << "once for the row";
	EXPECT_TRUE(a->is_selected(0) && a->is_selected(1));
	EXPECT_EQ(t->get_selected_column(), 0);
	a->select(0);
	EXPECT_EQ(tree_tape->take(), Signals{});
	EXPECT_FALSE(a->is_selected(0) || a->is_selected(1)) << "selecting the selected row again clears it";
	EXPECT_EQ(t->get_selected(), a);
	t->set_allow_reselect(true);
	a->select(0);
	a->select(0);
	EXPECT_EQ(tree_tape->take(), (Signals{ "item_selected", "item_selected" }));
	a->deselect(0);
	EXPECT_TRUE(a->is_selected(0)) << "row mode keeps its row on deselect";

	t->set_select_mode(Tree::SELECT_MULTI);
	b->set_selectable(0, false);
	b->select(0);
	EXPECT_FALSE(b->get_cell(0).selected) << "an unselectable cell is left alone";
	b->select(1);
	EXPECT_EQ(tree_tape->take(), Signals{}) << "multi mode adds a cell without a walk";
	EXPECT_EQ(t->get_next_selected(nullptr), a);
	EXPECT_EQ(t->get_next_selected(a), b);
	EXPECT_EQ(t->_count_selected_items(t->get_root()), 3) << "cells, not rows";
}

TEST_F(TreeSelectionTest, ArrowsAndPagesWalkTheVisibleRows) {
	standard_rows();
	run_steps({
			{ KEY_DOWN, "R", SELECTED },
			{ KEY_DOWN, "A", SELECTED },
			{ KEY_DOWN, "A1", SELECTED },
			{ KEY_DOWN, "A2", SELECTED },
			{ KEY_DOWN, "B", SELECTED },
			{ KEY_DOWN, "C", SELECTED }, // B1 is folded away
			{ KEY_DOWN, "C", {} },
			{ KEY_UP, "B", SELECTED },
			{ KEY_LEFT, "R", SELECTED }, // a folded row: up to its parent
			{ KEY_RIGHT, "A", SELECTED }, // the last column of an open row: down
			{ KEY_LEFT, "A", { "item_collapsed A" } },
			{ KEY_DOWN, "B", SELECTED },
			{ KEY_UP, "A", SELECTED },
			{ KEY_RIGHT, "A", { "item_collapsed A" } },
			{ KEY_PAGEDOWN, "C", SELECTED }, // fewer than ten rows below: the last
			{ KEY_PAGEDOWN, "C", {} },
			{ KEY_PAGEUP, "R", SELECTED },
			{ KEY_UP, "R", {} },
			{ KEY_RIGHT, "R", { "item_collapsed B" }, true }, // Alt: the whole tree opens
			{ KEY_LEFT, "R", { "item_collapsed R", "item_collapsed A", "item_collapsed B", "item_collapsed C" }, true },
	});
	// Alt+Left folded the root and its children only.
	EXPECT_TRUE(find("A")->is_collapsed());
	EXPECT_FALSE(find("A1")->is_collapsed());
}

TEST_F(TreeSelectionTest, AHiddenRootIsNeverTheCursorAndUnselectableRowsArePassedOver) {
	standard_rows();
	t->set_hide_root(true);
	find("A1")->set_selectable(0, false);
	run_steps({
			{ KEY_DOWN, "A", SELECTED },
			{ KEY_DOWN, "A2", SELECTED },
			{ KEY_LEFT, "A", SELECTED },
			{ KEY_LEFT, "A", { "item_collapsed A" } },
			{ KEY_LEFT, "A", {} }, // its parent is the hidden root
			{ KEY_UP, "A", {} },
	});
	// Without a cursor, up goes to the last row of the tree, folded or not.
	t->clear();
	standard_rows();
	tree_key(KEY_UP);
	EXPECT_EQ(cursor(), "C");
	// Up and down with Control held are not the tree's.
	tree_tape->take();
	tree_key(KEY_UP, 0, false, true);
	EXPECT_EQ(cursor(), "C");
	EXPECT_EQ(tree_tape->take(), Signals{});
}

TEST_F(TreeSelectionTest, SeveralColumnsMoveTheCursorAcrossThenOn) {
	t->set_columns(2);
	standard_rows();
	find("R")->select(0);
	tree_tape->take();
	run_steps({
			{ KEY_RIGHT, "R", SELECTED },
			{ KEY_RIGHT, "A", SELECTED }, // past the last column: the next row's first
			{ KEY_DOWN, "A1", SELECTED },
			{ KEY_LEFT, "A", SELECTED }, // before the first: the previous row's last
	});
	EXPECT_EQ(t->get_selected_column(), 1);
	t->set_select_mode(Tree::SELECT_MULTI);
	tree_key(KEY_LEFT);
	EXPECT_EQ(tree_tape->take(), Signals{ "cell_selected" }) << "multi mode moves the cursor only";
	EXPECT_EQ(t->get_selected_column(), 0);
	EXPECT_TRUE(find("A")->is_selected(1));
	// The toggle key selects and deselects the cursor cell.
	tree_key(KEY_SPACE);
	tree_key(KEY_SPACE);
	EXPECT_EQ(tree_tape->take(), (Signals{ "multi_selected A 0 True", "multi_selected A 0 False" }));
	tree_key(KEY_DOWN);
	EXPECT_EQ(tree_tape->take(), Signals{ "cell_selected" });
	EXPECT_EQ(cursor(), "A1");
	EXPECT_FALSE(find("A1")->is_selected(0));
}

TEST_F(TreeSelectionTest, AcceptActivatesARowItCannotEdit) {
	standard_rows();
	tree_key(KEY_ENTER);
	EXPECT_EQ(tree_tape->take(), Signals{}) << "no cursor";
	find("A")->select(0);
	tree_tape->take();
	tree_key(KEY_ENTER);
	EXPECT_EQ(tree_tape->take(), Signals{ "item_activated" });
	TreeItem *r = t->get_root();
	r->set_editable(0, true);
	r->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	r->select(0);
	tree_tape->take();
	tree_key(KEY_ENTER);
	EXPECT_EQ(tree_tape->take(), Signals{ "item_edited" }) << "an editable check toggles instead";
	EXPECT_TRUE(r->is_checked(0));
}

TEST_F(TreeSelectionTest, TypedLettersFindRowsByTheStartOfTheirText) {
	TreeItem *r = row("root");
	for (const char *n : { "alpha", "Beta", "apple", "Abacus", "ab" }) {
		row(n, r);
	}
	find("Abacus")->set_selectable(0, false);
	run_steps({
			{ KEY_A, "alpha", SELECTED, false, 'a' },
			{ KEY_A, "apple", SELECTED, false, 'a' }, // the same letter again: the next match
			{ KEY_A, "ab", SELECTED, false, 'a' }, // Abacus cannot be selected
			{ KEY_A, "alpha", SELECTED, false, 'a' }, // round past the end
			{ KEY_B, "ab", SELECTED, false, 'b' }, // "ab": the first after the cursor
	});
	// While the search runs, down goes to the next match; that arrow ends it.
	find("root")->select(0);
	tree_tape->take();
	tree_key(KEY_DOWN);
	EXPECT_EQ(cursor(), "ab");
	tree_key(KEY_UP);
	EXPECT_EQ(cursor(), "apple") << "a plain move: the search is over";
}

TEST_F(TreeSelectionTest, AKeyThatEndsTheSearchLetsTheNextLetterStartAfresh) {
	TreeItem *r = row("root");
	for (const char *n : { "alpha", "apple", "pear" }) {
		row(n, r);
	}
	// Early in the run: the clock still reads less than the interval.
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_time = true;
	os->fake_ticks = 100 * 1000;
	tree_key(KEY_A, 'a');
	EXPECT_EQ(cursor(), "alpha");
	tree_key(KEY_F5); // no character: the search is over
	os->fake_ticks = 200 * 1000;
	tree_key(KEY_P, 'p');
	EXPECT_EQ(cursor(), "pear") << "not \"ap\": the ended search is not extended";
	os->fake_time = false;
}

// After 49.7 days of running the millisecond count passes 2^32: letters
// typed on both sides of that mark still make one search.
TEST_F(TreeSelectionTest, ASearchGoesOnAcrossTheMillisecondCountsWrapOf32Bits) {
	TreeItem *r = row("root");
	for (const char *n : { "alpha", "apple", "pear" }) {
		row(n, r);
	}
	const uint64_t wrap_usec = (uint64_t(1) << 32) * 1000;
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_time = true;
	os->fake_ticks = wrap_usec - 100 * 1000;
	tree_key(KEY_A, 'a');
	EXPECT_EQ(cursor(), "alpha");
	os->fake_ticks = wrap_usec + 100 * 1000;
	tree_key(KEY_P, 'p');
	EXPECT_EQ(cursor(), "apple") << "\"ap\", 200 ms after the \"a\"";
	os->fake_time = false;
}

TEST_F(TreeSelectionTest, TheCursorIsScrolledIntoView) {
	t->set_size(Size2(200, 60));
	TreeItem *r = row("R");
	for (int i = 0; i < 20; i++) {
		row(("row " + std::to_string(i)).c_str(), r);
	}
	draw_now();
	ASSERT_TRUE(t->get_v_scroll()->is_visible());
	find("row 9")->select(0);
	t->ensure_cursor_is_visible();
	draw_now(); // the move down runs deferred
	// The view: 60 less the "bg" margins and the horizontal bar's height.
	const int screen_h = int(58 - t->get_h_scroll()->get_combined_minimum_size().height);
	const int offset = t->get_item_offset(find("row 9"));
	EXPECT_EQ(t->get_v_scroll()->get_value(), offset - screen_h + 16) << "the row's bottom at the view's bottom";
	find("row 1")->select(0);
	t->ensure_cursor_is_visible();
	EXPECT_EQ(t->get_v_scroll()->get_value(), t->get_item_offset(find("row 1"))) << "moving up is at once";
}

// The walk goes on safely whatever a handler frees: the selected row, a
// row still to be visited, the whole tree.
// A row taken out of the hierarchy stays its tree's; once the tree is
// cleared there is no root to walk from. A walk with no target row clears
// every cell.
TEST_F(TreeSelectionTest, AWalkNeedsARootToStartFromButNoTarget) {
	standard_rows();
	TreeItem *a = find("A");
	t->get_root()->remove_child(a);
	t->clear();
	tree_tape->take();
	errors.clear();
	a->select(0);
	EXPECT_EQ(errors.last(), "Parameter \"p_current\" is null.");
	EXPECT_FALSE(a->is_selected(0));
	EXPECT_EQ(tree_tape->take(), Signals{});

	standard_rows();
	find("B")->select(0);
	tree_tape->take();
	errors.clear();
	t->select_single_item(nullptr, t->get_root(), 0);
	EXPECT_FALSE(find("B")->is_selected(0));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(tree_tape->take(), Signals{});
}

TEST_F(TreeSelectionTest, HandlersThatFreeRowsInTheMiddleOfAWalkAreSafe) {
	register_classes<TreeRowFreer>();
	TreeRowFreer freer;
	t->connect("cell_selected", &freer, "fire");
	const struct Case {
		const char *victim;
		Tree::SelectMode mode;
		const char *target;
	} cases[] = {
		{ "A", Tree::SELECT_SINGLE, "A" }, // the row being selected
		{ "C", Tree::SELECT_SINGLE, "A" }, // a row later in the walk
		{ "R", Tree::SELECT_SINGLE, "A2" }, // everything
		{ "A", Tree::SELECT_MULTI, "A" },
	};
	for (const Case &c : cases) {
		t->clear();
		standard_rows();
		t->set_select_mode(c.mode);
		freer.victim = find(c.victim);
		if (c.mode == Tree::SELECT_MULTI) {
			draw_now();
			mouse_click(at_row(1)); // A
		} else {
			find(c.target)->select(0);
		}
		EXPECT_EQ(find(c.victim), nullptr) << c.victim;
		if (t->get_selected()) {
			EXPECT_NE(std::string(t->get_selected()->get_text(0).utf8().get_data()), c.victim);
		}
		tree_key(KEY_DOWN);
		tree_key(KEY_UP);
	}
	// A freed row takes its folding walk's rest with it.
	t->clear();
	standard_rows();
	t->set_select_mode(Tree::SELECT_SINGLE);
	find("R")->select(0);
	freer.victim = find("A");
	t->disconnect("cell_selected", &freer, "fire");
	t->connect("item_collapsed", &freer, "fire");
	tree_key(KEY_LEFT, 0, false, false, true);
	EXPECT_EQ(find("A"), nullptr);
	EXPECT_TRUE(find("R")->is_collapsed());
}

} // namespace QV_TEST_UNIT
