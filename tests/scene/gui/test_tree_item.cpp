// TreeItem rows and cells: creation and insertion, the cells' defaults and
// what a mode change resets, range values and option lists, buttons, the
// visible order with folding and a hidden root, moving and detaching rows,
// folding under the cursor, freeing rows the tree points at, and the
// recursive call.

#include "tests/scene/gui/tree_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Checks rows and cells through TreeItem's own calls and the tree pointers that refer to them,
// mostly with no painting. Sibling order is compared as one string: children_of() follows the
// first-child and next links and joins the texts of column 0, so only direct children appear,
// whether or not their parent is folded. Signal checks read a tape that take() empties, so each
// expectation covers what was emitted since the previous take().
class TreeItemTest : public TreeFixture {
protected:
	std::string children_of(TreeItem *p_item) {
		std::string out;
		for (TreeItem *c = p_item->get_children(); c; c = c->get_next()) {
			out += std::string(out.empty() ? "" : " ") + c->get_text(0).utf8().get_data();
		}
		return out;
	}
};

} // namespace

TEST_F(TreeItemTest, NewRowsHaveDefaultCellsAndGoInAtTheirIndex) {
	t->set_columns(3);
	TreeItem *r = t->create_item();
	EXPECT_EQ(t->get_root(), r);
	TreeItem *a = t->create_item();
	EXPECT_EQ(a->get_parent(), r) << "a second parentless row is a child of the root";
	const TreeItem::Cell &c = a->get_cell(2);
	EXPECT_EQ(c.mode, TreeItem::CELL_MODE_STRING);
	EXPECT_TRUE(c.selectable && !c.checked && !c.editable);
	EXPECT_EQ(c.min, 0);
	EXPECT_EQ(c.max, 100);
	EXPECT_EQ(c.step, 1);
	EXPECT_EQ(c.icon_modulate, Color(1, 1, 1, 1));
	a->set_text(0, "A");
	row("B", r);
	row("C", r);
	// The index counts siblings before the new row: 2 puts X after A and B. The child count (3), a
	// larger index and -1 all append.
	const struct Case {
		int index;
		const char *expected;
	} cases[] = { { 0, "X A B C" }, { 2, "A B X C" }, { 3, "A B C X" }, { 99, "A B C X" }, { -1, "A B C X" } };
	for (const Case &cs : cases) {
		TreeItem *x = t->create_item(r, cs.index);
		x->set_text(0, "X");
		EXPECT_EQ(children_of(r), cs.expected) << cs.index;
		// X must go before the next case, because each expected string starts from exactly A, B
		// and C.
		memdelete(x);
	}
	// A parent of another tree is refused: its row would belong to neither.
	Tree *other = make_tree();
	TreeItem *foreign = other->create_item();
	EXPECT_EQ(t->create_item(foreign), nullptr);
	EXPECT_EQ(foreign->get_children(), nullptr);
}

TEST_F(TreeItemTest, RangeValuesSnapAndClampAndOptionTextSetsTheBounds) {
	TreeItem *it = row("n");
	it->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	// Snapping rounds to the nearest step: 12 / 5 = 2.4 gives 10, while 12.5 / 5 = 2.5 goes up to
	// 15. Step 0 turns snapping off, so 12.3 stays. With the bounds reversed (10..5) the upper one
	// wins, so both 7 and 20 end at 5.
	const struct Case {
		double min, max, step, in, out;
	} cases[] = {
		{ 0, 100, 5, 12, 10 }, { 0, 100, 5, 12.5, 15 }, { 0, 100, 5, -3, 0 }, { 0, 100, 5, 101, 100 },
		{ 0, 100, 0, 12.3, 12.3 }, { 10, 5, 1, 7, 5 }, { 10, 5, 1, 20, 5 },
	};
	for (const Case &c : cases) {
		it->set_range_config(0, c.min, c.max, c.step);
		it->set_range(0, c.in);
		EXPECT_DOUBLE_EQ(it->get_range(0), c.out) << c.in << " in " << c.min << ".." << c.max << " step " << c.step;
	}
	it->set_range_config(0, 0, 100, 1);
	it->set_range(0, 80);
	it->set_range_config(0, 0, 50, 1, true);
	EXPECT_EQ(it->get_range(0), 80) << "a new range does not clamp the stored value";
	const Dictionary config = it->get_range_config(0);
	EXPECT_EQ(double(config["max"]), 50);
	EXPECT_FALSE(bool(config["expr"])) << "the exponential flag is never reported";

	// An option without a number takes its position as its id, and the bounds are the smallest and
	// largest id. In "A:7,B" the ids are 7 and 1, hence 1..7; in "a,b,c" they are 0, 1 and 2.
	const struct Options {
		const char *text;
		double min, max;
	} options[] = { { "a,b,c", 0, 2 }, { "x:-3,y:4", -3, 4 }, { "", 0, 0 }, { "A:7,B", 1, 7 }, { "Off:0,Slow:5,Fast:10", 0, 10 } };
	for (const Options &o : options) {
		// The cell is still in range mode, where setting the text also recomputes min, max and
		// step. The bounds configured above are overwritten.
		it->set_text(0, o.text);
		EXPECT_EQ(it->get_cell(0).min, o.min) << o.text;
		EXPECT_EQ(it->get_cell(0).max, o.max) << o.text;
		EXPECT_EQ(it->get_cell(0).step, 0) << o.text;
	}
}

TEST_F(TreeItemTest, AModeChangeResetsTheContentAndKeepsTheRest) {
	TreeItem *it = row("text");
	it->set_suffix(0, "kg");
	it->set_editable(0, true);
	it->set_selectable(0, false);
	it->set_checked(0, true);
	it->set_icon(0, checked);
	it->set_metadata(0, 7);
	it->set_tooltip(0, "tip");
	it->set_custom_color(0, Color(1, 0, 0));
	it->add_button(0, checked);
	// None of these numbers is a default, so the reset of min, max and step below is visible. The
	// exponential flag is set as well, and it must survive.
	it->set_range_config(0, 5, 9, 2, true);
	it->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	const TreeItem::Cell &c = it->get_cell(0);
	EXPECT_TRUE(c.text.empty() && c.icon.is_null() && !c.checked);
	EXPECT_TRUE(c.min == 0 && c.max == 100 && c.step == 1 && c.value == 0);
	EXPECT_EQ(c.suffix, "kg");
	// The flag is read from the cell itself because get_range_config() does not report it.
	EXPECT_TRUE(c.editable && !c.selectable && c.expr);
	EXPECT_EQ(int(c.metadata), 7);
	EXPECT_EQ(c.tooltip, "tip");
	EXPECT_EQ(it->get_custom_color(0), Color(1, 0, 0));
	EXPECT_EQ(it->get_button_count(0), 1);
	// A selected cell made unselectable keeps its flag but no longer counts.
	it->set_selectable(0, true);
	it->select(0);
	it->set_selectable(0, false);
	EXPECT_TRUE(it->get_cell(0).selected);
	EXPECT_FALSE(it->is_selected(0));
}

TEST_F(TreeItemTest, ButtonsTakeTheirPositionAsIdAndGuardTheirArguments) {
	TreeItem *it = row("b");
	for (int i = 0; i < 3; i++) {
		it->add_button(0, checked);
	}
	// Erasing position 0 leaves ids 1 and 2. The next button takes the current count, 2, as its
	// id, so the ids become 1, 2, 2: an id need not be unique within a cell, and calls that take
	// an index mean the position.
	it->erase_button(0, 0);
	it->add_button(0, unchecked);
	EXPECT_EQ(it->get_button_count(0), 3);
	EXPECT_EQ(it->get_cell(0).buttons[0].id, 1);
	EXPECT_EQ(it->get_cell(0).buttons[2].id, 2);
	EXPECT_EQ(it->get_button(0, 2), unchecked);
	errors.clear();
	it->add_button(0, Ref<Texture>());
	EXPECT_TRUE(errors.has("Condition \"!p_button.is_valid()\" is true."));
	it->set_button(5, 9, Ref<Texture>());
	EXPECT_EQ(errors.last(), "Condition \"p_button.is_null()\" is true.") << "the null texture is refused before the index guards";
	// A column past the last cell gives a fixed fallback from each getter. Here -1 is distinct
	// from the 0 of an existing cell without buttons.
	EXPECT_EQ(it->get_button_count(4), -1);
	EXPECT_EQ(it->get_text(4), "");
	EXPECT_EQ(it->get_custom_bg_color(4), Color(0, 0, 0, 1));
	EXPECT_FALSE(it->is_button_disabled(0, 7));
	// The size of 3 in the report also shows that the refused null textures added nothing.
	EXPECT_EQ(errors.last(), "Index p_idx = 7 is out of bounds (cells[p_column].buttons.size() = 3).");
}

TEST_F(TreeItemTest, TheVisibleOrderSkipsFoldedRowsAndWrapsAroundTheTree) {
	standard_rows();
	const struct Case {
		const char *from;
		bool forward, wrap;
		const char *expected; // "-" for none
	} cases[] = {
		{ "R", true, false, "A" }, { "A2", true, false, "B" }, { "B", true, false, "C" }, { "C", true, false, "-" },
		{ "C", true, true, "R" }, { "C", false, false, "B" }, { "B", false, false, "A2" }, { "A", false, false, "R" },
		{ "R", false, false, "-" }, { "R", false, true, "C" }, { "B1", true, false, "C" },
	};
	// Going forward from A2 climbs out of A to A's next sibling, B; going back from B descends to
	// the last visible row under A, which is A2. B is folded, so its successor is C, and B1 inside
	// it also climbs to C.
	for (const Case &c : cases) {
		TreeItem *from = find(c.from);
		TreeItem *got = c.forward ? from->get_next_visible(c.wrap) : from->get_prev_visible(c.wrap);
		EXPECT_EQ(got ? std::string(got->get_text(0).utf8().get_data()) : "-", c.expected) << c.from << (c.forward ? " forward" : " back") << (c.wrap ? " wrapping" : "");
	}
	t->set_hide_root(true);
	EXPECT_EQ(find("A")->get_prev_visible(), nullptr) << "nothing above the first row of a hidden root";
	Tree *lone = make_tree();
	TreeItem *only = lone->create_item();
	// With a single row, wrapping comes back to the row it started from.
	EXPECT_EQ(only->get_prev_visible(true), only);
}

TEST_F(TreeItemTest, RowsMoveAmongTheirSiblingsAndDetachedRowsGoWithTheTree) {
	standard_rows();
	TreeItem *r = t->get_root();
	find("A")->move_to_top();
	find("C")->move_to_bottom();
	EXPECT_EQ(children_of(r), "A B C") << "no move for the first row to the top or the last to the bottom";
	// Two moves reverse the list: A to the bottom gives B C A, then C to the top gives C B A.
	find("A")->move_to_bottom();
	find("C")->move_to_top();
	EXPECT_EQ(children_of(r), "C B A");
	errors.clear();
	// A1 is a grandchild of the root. Only a direct child can be removed, so the call fails and
	// leaves the list as it was.
	r->remove_child(find("A1"));
	EXPECT_EQ(errors.last(), "Method failed.");
	EXPECT_EQ(children_of(r), "C B A");
	TreeItem *b = find("B");
	r->remove_child(b);
	EXPECT_EQ(children_of(r), "C A");
	EXPECT_EQ(b->get_parent(), nullptr);
	EXPECT_EQ(b->get_next(), nullptr) << "a detached row keeps no link into the list it left";
	// Detaching cuts the links to the parent and siblings only; the row keeps its own children.
	EXPECT_EQ(children_of(b), "B1");
	// The detached row and its child are freed with the tree, so that none
	// is left pointing at a freed tree.
	const ObjectID detached[] = { b->get_instance_id(), b->get_children()->get_instance_id() };
	// The ids were taken while the rows were alive. Afterwards only a lookup by id is valid, since
	// the pointers would dangle. Deletion is deferred, so a frame has to run before the lookup.
	t->queue_delete();
	frame();
	for (const ObjectID id : detached) {
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

TEST_F(TreeItemTest, FoldingTheCursorRowsParentMovesTheCursorThere) {
	standard_rows();
	watch_all();
	TreeItem *a = find("A");
	find("A2")->select(0);
	tree_tape->take();
	// Folding A hides A2, which holds the cursor, so A is selected in its place. The selection
	// signals come before item_collapsed.
	a->set_collapsed(true);
	EXPECT_EQ(tree_tape->take(), (std::vector<std::string>{ "cell_selected", "item_selected", "item_collapsed A" }));
	EXPECT_EQ(cursor(), "A");
	// Unfolding emits item_collapsed too, so a handler must ask the row for its state.
	a->set_collapsed(false);
	EXPECT_EQ(tree_tape->take(), (std::vector<std::string>{ "item_collapsed A" })) << "reselecting the cursor row is no new selection";
	t->set_select_mode(Tree::SELECT_MULTI);
	find("A1")->select(0);
	// In multi mode select() leaves the cursor alone; folding moves it (here onto itself).
	a->set_collapsed(true);
	// The tape was not emptied after selecting A1, so this is what both calls emitted together.
	// There is no item_selected in multi mode.
	EXPECT_EQ(tree_tape->take(), (std::vector<std::string>{ "cell_selected", "item_collapsed A" }));
	EXPECT_EQ(cursor(), "A");
}

TEST_F(TreeItemTest, FreeingARowClearsEveryPointerTheTreeHadIntoIt) {
	standard_rows();
	TreeItem *a = find("A");
	find("A2")->select(0);
	// The edited, selected and hovered rows are all children of A, not A itself. Freeing A must
	// therefore clear pointers to rows that are freed along with it.
	t->item_edited(0, find("A1"));
	draw_now();
	pointer(at_row(2)); // hover A1
	mouse(at_row(2, 195), BUTTON_LEFT, true); // no button there: a plain press
	// The row goes while the mouse button is still down on A1, so the release below arrives for a
	// press whose row no longer exists.
	memdelete(a);
	EXPECT_EQ(t->get_selected(), nullptr);
	EXPECT_EQ(t->get_edited(), nullptr);
	EXPECT_EQ(t->get_cache().hover_item, nullptr);
	EXPECT_EQ(children_of(t->get_root()), "B C");
	mouse(at_row(2, 195), BUTTON_LEFT, false);
	// With A and its children gone, row 1 is now B; hovering has to work from the new rows.
	pointer(at_row(1));
	t->clear();
	EXPECT_EQ(t->get_root(), nullptr);
}

TEST_F(TreeItemTest, ARecursiveCallReachesEveryRowAndReportsTheLastCall) {
	standard_rows();
	TreeItem *r = t->get_root();
	VariantCallError err;
	const Variant name = "set_custom_minimum_height";
	const Variant height = 20;
	// The first argument names the method, and the rest are passed on to it for each row.
	const Variant *args[2] = { &name, &height };
	r->call("call_recursive", args, 2, err);
	EXPECT_EQ(err.error, VariantCallError::CALL_OK);
	for (const char *n : { "R", "A", "A2", "B1", "C" }) {
		EXPECT_EQ(find(n)->get_custom_minimum_height(), 20) << n << " (folded rows too)";
	}
	// The array is unchanged but the count is 0, so the method name itself counts as missing.
	r->call("call_recursive", args, 0, err);
	EXPECT_EQ(err.error, VariantCallError::CALL_TOO_FEW_ARGUMENTS);
	const Variant not_a_name = 5;
	const Variant *bad[1] = { &not_a_name };
	r->call("call_recursive", bad, 1, err);
	EXPECT_EQ(err.error, VariantCallError::CALL_ARGUMENT_NOT_CONVERTIBLE);
	EXPECT_EQ(err.expected_type, Variant::STRING);
	// A call that frees its row: the rows freed with it are not called again.
	const Variant free_name = "free";
	const Variant *frees[1] = { &free_name };
	// The call covers A and the rows below it, not its siblings, so B survives. Freeing A takes A1
	// and A2 with it, and the walk must not step onto them afterwards.
	find("A")->call("call_recursive", frees, 1, err);
	EXPECT_EQ(find("A1"), nullptr);
	EXPECT_NE(find("B"), nullptr);
}

} // namespace QV_TEST_UNIT
