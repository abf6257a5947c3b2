// Tree pointer input as sequences of presses and releases with the signals
// they give: plain and double clicks, fold arrows, clicks beside the rows,
// the multi-mode Control and Shift clicks and the deferred plain click,
// check, number, option and custom cells, cell buttons, title buttons,
// merged cells, the wheel, the armed editor and a number dragged.

#include "core/os/input.h"
#include "core/os/input_hooks.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/tree_fixture.h"

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Signals;

const Signals SELECTED = { "cell_selected", "item_selected" };

class TreeMouseTest : public TreeFixture {
protected:
	enum Act {
		CLICK,
		PRESS,
		RELEASE,
		CTRL_CLICK,
		SHIFT_CLICK,
		RIGHT_CLICK,
		RIGHT_CTRL_CLICK,
		DOUBLE_PRESS,
		RIGHT_DOUBLE_PRESS,
	};
	struct Step {
		Act act;
		Vector2 at;
		Signals signals;
	};
	void SetUp() override {
		TreeFixture::SetUp();
		standard_rows();
		watch_all();
		draw_now();
	}
	void act(Act p_act, const Vector2 &p_at) {
		switch (p_act) {
			case CLICK:
				mouse_click(p_at);
				break;
			case PRESS:
				mouse(p_at, BUTTON_LEFT, true);
				break;
			case RELEASE:
				mouse(p_at, BUTTON_LEFT, false);
				break;
			case CTRL_CLICK:
				mouse_click(p_at, BUTTON_LEFT, false, true);
				break;
			case SHIFT_CLICK:
				mouse_click(p_at, BUTTON_LEFT, true);
				break;
			case RIGHT_CLICK:
				mouse_click(p_at, BUTTON_RIGHT);
				break;
			case RIGHT_CTRL_CLICK:
				mouse_click(p_at, BUTTON_RIGHT, false, true);
				break;
			case DOUBLE_PRESS:
				mouse(p_at, BUTTON_LEFT, true, false, false, true);
				mouse(p_at, BUTTON_LEFT, false);
				break;
			case RIGHT_DOUBLE_PRESS:
				mouse(p_at, BUTTON_RIGHT, true, false, false, true);
				mouse(p_at, BUTTON_RIGHT, false);
				break;
		}
	}
	void run_steps(const std::vector<Step> &p_steps) {
		for (size_t i = 0; i < p_steps.size(); i++) {
			act(p_steps[i].act, p_steps[i].at);
			EXPECT_EQ(tree_tape->take(), p_steps[i].signals) << "step " << i;
			draw_now();
		}
	}
	// Row p_row of the standard rows made an editable cell of p_mode.
	TreeItem *editable(int p_row, TreeItem::TreeCellMode p_mode) {
		const char *names[] = { "R", "A", "A1", "A2", "B", "C" };
		TreeItem *it = find(names[p_row]);
		it->set_cell_mode(0, p_mode);
		it->set_editable(0, true);
		return it;
	}
};

} // namespace

TEST_F(TreeMouseTest, ClicksSelectDoubleClicksActivateAndFoldArrowsFold) {
	t->set_allow_rmb_select(true);
	run_steps({
			{ CLICK, at_row(1), SELECTED },
			{ DOUBLE_PRESS, at_row(1), { "item_activated" } },
			{ RIGHT_DOUBLE_PRESS, at_row(1), {} }, // the right button never activates
			{ CLICK, at_row(2, 25), {} }, // the fold arrow of a row without children
			{ CLICK, at_row(4, 15), { "item_collapsed B" } },
			{ CLICK, Vector2(60, 150), { "nothing_selected" } },
			{ RIGHT_CLICK, Vector2(60, 150), { "empty_rmb (60, 150)" } },
	});
	EXPECT_EQ(cursor(), "A") << "a click beside the rows changes no selection";
	EXPECT_FALSE(find("B")->is_collapsed());
	// A tree without rows to show has only the empty-tree report, and only with right-button selection.
	t->set_hide_root(true);
	t->clear();
	row("R");
	run_steps({ { RIGHT_CLICK, at_row(0), { "empty_tree_rmb_selected (60, 9)" } } });
	t->set_allow_rmb_select(false);
	run_steps({ { RIGHT_CLICK, at_row(0), {} } });
}

TEST_F(TreeMouseTest, MultiModeClicksAddRangesAndDeferAPlainClickToTheRelease) {
	t->set_select_mode(Tree::SELECT_MULTI);
	t->set_allow_rmb_select(true);
	run_steps({
			{ CLICK, at_row(1), { "cell_selected", "multi_selected A 0 True" } },
			{ CTRL_CLICK, at_row(2), { "multi_selected A1 0 True" } },
			{ CTRL_CLICK, at_row(5), { "multi_selected C 0 True" } },
			{ PRESS, at_row(2), {} }, // three selected: a plain click waits
			{ RELEASE, at_row(2), { "multi_selected A 0 False", "cell_selected", "multi_selected C 0 False" } },
	});
	EXPECT_EQ(cursor(), "A1");
	// A Shift range runs in tree order from the cursor: the folded row's
	// child is cleared, not added; the cursor stays.
	t->set_select_mode(Tree::SELECT_MULTI);
	find("B1")->select(0);
	run_steps({
			{ SHIFT_CLICK, at_row(5), { "multi_selected A2 0 True", "multi_selected B 0 True", "multi_selected B1 0 False", "multi_selected C 0 True" } },
			{ CTRL_CLICK, at_row(3), { "multi_selected A2 0 False" } },
			{ RIGHT_CTRL_CLICK, at_row(3), { "multi_selected A2 0 True", "item_rmb_selected (60, 57)" } },
			{ RIGHT_CTRL_CLICK, at_row(3), { "multi_selected A2 0 True", "item_rmb_selected (60, 57)" } }, // the right button always adds
	});
	EXPECT_EQ(cursor(), "A1");
	EXPECT_EQ(t->_count_selected_items(t->get_root()), 4);
}

TEST_F(TreeMouseTest, EditableCellsActOnTheClickItself) {
	TreeItem *check = editable(1, TreeItem::CELL_MODE_CHECK);
	TreeItem *number = editable(2, TreeItem::CELL_MODE_RANGE);
	number->set_range_config(0, 0, 10, 1);
	number->set_range(0, 4);
	TreeItem *options = editable(3, TreeItem::CELL_MODE_RANGE);
	options->set_text(0, "Low,Mid:5,High");
	editable(5, TreeItem::CELL_MODE_CUSTOM);
	// Column 0 of the number's row (depth 2) starts at x 1 + 30; the
	// arrows take the last 8 pixels of its 168.
	const float arrows = 195;
	run_steps({
			{ CLICK, at_row(1), { "cell_selected", "item_selected", "item_edited" } },
			{ RIGHT_CLICK, at_row(1), { "item_edited" } }, // no selection without right-button selection, still a toggle
			{ RIGHT_CLICK, Vector2(arrows, 1 + 16 * 2 + 3), { "item_edited" } }, // upper half: to the maximum
			{ RIGHT_CLICK, Vector2(arrows, 1 + 16 * 2 + 12), { "item_edited" } }, // lower half: to the minimum
			{ PRESS, Vector2(arrows, 1 + 16 * 2 + 3), { "cell_selected", "item_selected", "item_edited" } },
			{ RELEASE, Vector2(arrows, 1 + 16 * 2 + 3), {} },
			{ CLICK, at_row(5), { "cell_selected", "item_selected", "custom_popup_edited False", "item_edited" } },
			{ RIGHT_CLICK, at_row(5), { "custom_popup_edited False", "item_rmb_edited" } },
	});
	EXPECT_FALSE(check->is_checked(0)) << "toggled twice";
	EXPECT_EQ(number->get_range(0), 1) << "the minimum, then one step up";
	// Under the row, from the cell's start in content coordinates.
	EXPECT_EQ(t->get_custom_popup_rect(), Rect2(20, 16 * 5 + 16, 198, 16));
	// An option list opens its menu under the cell; choosing stores the option's id.
	mouse_click(at_row(3));
	PopupMenu *menu = t->get_popup_menu();
	ASSERT_TRUE(menu->is_visible());
	EXPECT_EQ(menu->get_item_count(), 3);
	EXPECT_EQ(menu->get_item_id(1), 5);
	EXPECT_EQ(menu->get_position(), Vector2(30, 16 * 4));
	tree_tape->take();
	menu->activate_item(1);
	EXPECT_EQ(options->get_range(0), 5);
	EXPECT_EQ(tree_tape->take(), Signals{ "item_edited" });
	EXPECT_EQ(t->get_edited(), options);
}

TEST_F(TreeMouseTest, CellButtonsReportOnReleaseWhatLiesUnderThePress) {
	TreeItem *r = t->get_root();
	r->add_button(0, checked, 7);
	r->add_button(0, unchecked, 8, true);
	draw_now();
	// From the right: the last button, the disabled one (10 wide with the
	// pressed box's margins), then 3 of margin, then the enabled one.
	const Vector2 enabled(182, 9);
	const Vector2 disabled(195, 9);
	run_steps({
			{ PRESS, enabled, {} },
			{ RELEASE, enabled, { "button_pressed R 0 7" } },
			{ CLICK, disabled, {} },
	});
	EXPECT_EQ(t->get_pressed_button(), -1);
	EXPECT_EQ(cursor(), "-") << "a button press selects nothing";
	// The tree rebuilt between press and release: no row is there any more.
	mouse(enabled, BUTTON_LEFT, true);
	t->clear();
	mouse(enabled, BUTTON_LEFT, false);
	EXPECT_EQ(tree_tape->take(), Signals{ "button_pressed [Object:null] 0 7" });
}

TEST_F(TreeMouseTest, TitleButtonsReportTheColumnUnderTheRelease) {
	t->set_columns(2);
	t->set_column_titles_visible(true);
	draw_now();
	run_steps({
			{ PRESS, Vector2(150, 8), {} },
			{ RELEASE, Vector2(150, 8), { "column_title_pressed 1" } },
			{ PRESS, Vector2(50, 30), SELECTED }, // on a row
			{ RELEASE, Vector2(50, 8), { "column_title_pressed 0" } },
	});
}

TEST_F(TreeMouseTest, AMergedCellTakesTheClicksOfTheEmptyCellsItCovers) {
	t->set_size(Size2(302, 200));
	t->set_columns(3);
	TreeItem *r = t->get_root();
	r->set_expand_right(0, true);
	r->set_text(2, "last");
	draw_now();
	const struct Case {
		float x;
		int column;
	} cases[] = { { 1 + 50, 0 }, { 1 + 150, 0 }, { 1 + 250, 2 } };
	for (const Case &c : cases) {
		mouse_click(Vector2(c.x, 9));
		EXPECT_EQ(t->get_selected_column(), c.column) << c.x;
	}
}

TEST_F(TreeMouseTest, TheWheelScrollsAnEighthOfAPage) {
	t->set_size(Size2(200, 60));
	for (int i = 0; i < 20; i++) {
		row("more", t->get_root());
	}
	draw_now();
	ScrollBar *bar = t->get_v_scroll();
	const double page = bar->get_page();
	mouse(Vector2(60, 30), BUTTON_WHEEL_DOWN, true);
	EXPECT_DOUBLE_EQ(bar->get_value(), page / 8);
	EXPECT_TRUE(tree->is_input_handled());
	mouse(Vector2(60, 30), BUTTON_WHEEL_UP, true);
	mouse(Vector2(60, 30), BUTTON_WHEEL_UP, true);
	EXPECT_EQ(bar->get_value(), 0);
}

TEST_F(TreeMouseTest, APressOnASelectedEditableCellOpensItsEditorOnRelease) {
	TreeItem *a = editable(1, TreeItem::CELL_MODE_STRING);
	a->set_text(0, "name");
	// The first click selects; the row has no painted focus rectangle yet.
	run_steps({ { CLICK, at_row(1), { "cell_selected", "item_selected", "item_double_clicked" } } });
	run_steps({ { CLICK, at_row(1), {} } });
	LineEdit *editor = t->get_text_editor();
	EXPECT_TRUE(editor->is_visible());
	EXPECT_EQ(editor->get_text(), "name");
	// A release outside the cell's focus rectangle only reports.
	editor->hide();
	mouse(at_row(1), BUTTON_LEFT, true);
	mouse(Vector2(8, 120), BUTTON_LEFT, false);
	EXPECT_EQ(tree_tape->take(), Signals{ "item_double_clicked" });
	EXPECT_FALSE(editor->is_visible());
}

TEST_F(TreeMouseTest, DraggingAnArmedNumberStepsItByTheDistance) {
	TreeItem *n = editable(1, TreeItem::CELL_MODE_RANGE);
	n->set_range_config(0, 0, 100, 1);
	n->set_range(0, 50);
	mouse_click(at_row(1));
	draw_now();
	tree_tape->take();
	// The pointer is captured for the drag and let go at its end.
	static std::vector<int> modes;
	modes.clear();
	void (*saved)(int) = InputHooks::set_mouse_mode;
	InputHooks::set_mouse_mode = [](int p_mode) { modes.push_back(p_mode); };
	mouse(at_row(1), BUTTON_LEFT, true);
	pointer(at_row(1) + Vector2(0, -3), Vector2(0, -3), BUTTON_MASK_LEFT); // past 2 pixels: the drag begins
	pointer(at_row(1) + Vector2(0, -13), Vector2(0, -10), BUTTON_MASK_LEFT);
	EXPECT_EQ(n->get_range(0), 56) << "50 + 10^1.8 x 0.1, snapped to the step";
	EXPECT_EQ(tree_tape->take(), Signals{ "item_edited" });
	mouse(at_row(1), BUTTON_LEFT, false);
	InputHooks::set_mouse_mode = saved;
	EXPECT_EQ(modes, (std::vector<int>{ Input::MOUSE_MODE_CAPTURED, Input::MOUSE_MODE_VISIBLE }));
	EXPECT_FALSE(t->get_text_editor()->is_visible()) << "a drag opens no editor";
}

TEST_F(TreeMouseTest, AnArmedCellThatLostItsColumnIsNotDragged) {
	t->set_columns(2);
	TreeItem *a = find("A");
	a->set_cell_mode(1, TreeItem::CELL_MODE_RANGE);
	a->set_editable(1, true);
	a->set_range(1, 50);
	draw_now();
	const Vector2 on_number = at_row(1, 150); // column 1, left of the arrows
	mouse(on_number, BUTTON_LEFT, true); // selects the cell and arms it
	EXPECT_EQ(tree_tape->take(), SELECTED);
	t->set_columns(1); // before the release: the armed column goes
	pointer(on_number + Vector2(0, -3), Vector2(0, -3), BUTTON_MASK_LEFT);
	pointer(on_number + Vector2(0, -13), Vector2(0, -10), BUTTON_MASK_LEFT);
	EXPECT_EQ(tree_tape->take(), Signals{}) << "nothing left to drag";
	EXPECT_EQ(Input::get_singleton()->get_mouse_mode(), Input::MOUSE_MODE_VISIBLE);
	mouse(on_number, BUTTON_LEFT, false);
}

// Handlers that free the whole tree while it emits, from the keys, the
// pointer and the editors: the rest of the handling touches nothing of it
// (the sanitizers watch) and nothing more is sent.
TEST_F(TreeMouseTest, HandlersMayFreeTheTreeInItsSignals) {
	typedef std::function<void(Tree *)> Step;
	struct Case {
		const char *what;
		Step prepare;
		const char *on; // the signal whose handler frees the tree
		Step act;
		Signals signals;
	};
	const Step nothing = [](Tree *) {};
	const Case cases[] = {
		{ "enter", [this](Tree *p) { find("A", p)->select(0); }, "item_activated", [this](Tree *) { tree_key(KEY_ENTER); }, { "item_activated" } },
		{ "a key move", [this](Tree *p) { find("A", p)->select(0); }, "item_selected", [this](Tree *) { tree_key(KEY_DOWN); }, SELECTED },
		{ "a typed letter", nothing, "item_selected", [this](Tree *) { tree_key(KEY_A, 'a'); }, SELECTED },
		{ "a click", nothing, "cell_selected", [this](Tree *) { mouse_click(at_row(1)); }, { "cell_selected" } },
		{ "a double click", [this](Tree *) { mouse_click(at_row(1)); }, "item_activated", [this](Tree *) { act(DOUBLE_PRESS, at_row(1)); }, { "item_activated" } },
		{ "a fold arrow", nothing, "item_collapsed", [this](Tree *) { mouse_click(at_row(1, 15)); }, { "item_collapsed A" } },
		{ "a check cell",
				[this](Tree *p) {
					TreeItem *a = find("A", p);
					a->set_cell_mode(0, TreeItem::CELL_MODE_CHECK); // the text goes with the mode
					a->set_editable(0, true);
				},
				"item_edited", [this](Tree *) { mouse_click(at_row(1)); }, { "cell_selected", "item_selected", "item_edited" } },
		{ "an armed text cell's release",
				[this](Tree *p) { find("A", p)->set_editable(0, true); },
				"item_double_clicked", [this](Tree *) { mouse_click(at_row(1)); }, { "cell_selected", "item_selected", "item_double_clicked" } },
		{ "a cell button", [this](Tree *p) { find("A", p)->add_button(0, texture(8, 8)); }, "button_pressed", [this](Tree *) { mouse_click(at_row(1, 191)); }, { "button_pressed A 0 0" } },
		{ "a title", [](Tree *p) { p->set_column_titles_visible(true); }, "column_title_pressed", [this](Tree *) { mouse_click(Vector2(50, 5)); }, { "column_title_pressed 0" } },
		{ "a control click", [](Tree *p) { p->set_select_mode(Tree::SELECT_MULTI); }, "multi_selected", [this](Tree *) { act(CTRL_CLICK, at_row(1)); }, { "multi_selected A 0 True" } },
		{ "an edit's commit",
				[this](Tree *p) {
					find("A", p)->set_editable(0, true);
					find("A", p)->select(0);
					draw_now();
					p->edit_selected();
				},
				"item_edited", [](Tree *p) { p->text_editor_enter("x"); }, { "item_edited" } },
	};
	for (const Case &c : cases) {
		Tree *tr = make_tree();
		TreeItem *r = row("R", nullptr, tr);
		row("A1", row("A", r, tr), tr);
		row("B", r, tr);
		watch_all(tr);
		tr->grab_focus();
		c.prepare(tr);
		draw_now();
		tree_tape->take();
		const ObjectID id = tr->get_instance_id();
		const std::string on = c.on;
		tree_tape->on_record = [&on, tr](const std::string &p_entry) {
			if (p_entry.compare(0, on.size(), on) == 0) {
				memdelete(tr);
			}
		};
		c.act(tr);
		tree_tape->on_record = nullptr;
		EXPECT_EQ(tree_tape->take(), c.signals) << c.what;
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << c.what;
		draw_now();
		errors.clear(); // freeing during an emission is reported
	}
}

} // namespace QV_TEST_UNIT
