// Tree in-place editing: what edit_selected does for each cell mode, the
// text editor committed by Enter or by a click elsewhere and left by Escape,
// numbers parsed, snapped and clamped, the value slider under a number,
// option menus, and handlers that free the row being edited.

#include "core/os/engine.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/slider.h"
#include "tests/scene/gui/tree_fixture.h"

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Signals;

class TreeEditTest : public TreeFixture {
protected:
	TreeItem *cell = nullptr;

	void SetUp() override {
		TreeFixture::SetUp();
		TreeItem *r = row("R");
		cell = row("cell", r);
		cell->set_editable(0, true);
		watch_all();
		t->grab_focus();
	}
	// The cell made the cursor, painted so that it has its focus rectangle.
	void cursor_on(TreeItem::TreeCellMode p_mode, const char *p_text = "") {
		cell->set_cell_mode(0, p_mode);
		cell->set_text(0, p_text);
		cell->select(0);
		t->update();
		draw_now();
		tree_tape->take();
	}
	void type(const char *p_text) {
		for (const char *c = p_text; *c; c++) {
			tree_key(*c >= 'a' && *c <= 'z' ? KEY_A + (*c - 'a') : KEY_0, *c);
		}
	}
};

// Frees the row it is told of when the tree reports an edit.
class TreeEditFreer : public Object {
	QVCLASS(TreeEditFreer, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("fire", &TreeEditFreer::fire); }

public:
	Tree *tree = nullptr;
	void fire() {
		if (tree->get_edited()) {
			memdelete(tree->get_edited());
		}
	}
};

} // namespace

TEST_F(TreeEditTest, EachCellModeEditsInItsOwnWay) {
	const struct Case {
		TreeItem::TreeCellMode mode;
		const char *text;
		bool edited;
		Signals signals;
		bool text_editor, slider, menu;
	} cases[] = {
		{ TreeItem::CELL_MODE_STRING, "name", true, {}, true, false, false },
		{ TreeItem::CELL_MODE_RANGE, "", true, {}, true, true, false },
		{ TreeItem::CELL_MODE_RANGE, "Low,Mid:5,High", true, {}, false, false, true },
		{ TreeItem::CELL_MODE_CHECK, "", true, { "item_edited" }, false, false, false },
		{ TreeItem::CELL_MODE_CUSTOM, "", true, { "custom_popup_edited False", "item_edited" }, false, false, false },
		{ TreeItem::CELL_MODE_ICON, "", false, {}, false, false, false },
	};
	for (const Case &c : cases) {
		cursor_on(c.mode, c.text);
		EXPECT_EQ(t->edit_selected(), c.edited) << c.mode << c.text;
		EXPECT_EQ(tree_tape->take(), c.signals) << c.mode << c.text;
		EXPECT_EQ(t->get_text_editor()->is_visible(), c.text_editor) << c.mode << c.text;
		EXPECT_EQ(t->get_value_editor()->is_visible(), c.slider) << c.mode << c.text;
		EXPECT_EQ(t->get_popup_menu()->is_visible(), c.menu) << c.mode << c.text;
		if (c.mode == TreeItem::CELL_MODE_CHECK) {
			EXPECT_TRUE(cell->is_checked(0));
		}
		t->get_text_editor()->hide();
		t->get_value_editor()->hide();
		t->get_popup_menu()->hide();
	}
	cell->set_editable(0, false);
	cursor_on(TreeItem::CELL_MODE_STRING, "name");
	EXPECT_FALSE(t->edit_selected());
}

TEST_F(TreeEditTest, TheTextEditorSitsOnTheCellAndCommitsOnEnterOnly) {
	cursor_on(TreeItem::CELL_MODE_STRING, "name");
	ASSERT_TRUE(t->edit_selected());
	LineEdit *editor = t->get_text_editor();
	// The cell's focus rectangle: x 21, y 17, 178 x 16; the editor is centred on it.
	EXPECT_EQ(editor->get_global_position().x, 21);
	EXPECT_EQ(editor->get_size().width, 178);
	EXPECT_TRUE(editor->has_focus());
	EXPECT_TRUE(editor->get_selection().enabled && editor->get_selection().begin == 0 && editor->get_selection().end == 4) << "all of the text selected";
	type("new");
	tree_key(KEY_ENTER);
	EXPECT_EQ(cell->get_text(0), "new");
	EXPECT_EQ(tree_tape->take(), Signals{ "item_edited" });
	EXPECT_FALSE(editor->is_visible());
	EXPECT_EQ(t->get_edited(), cell);
	EXPECT_EQ(t->get_edited_column(), 0);

	// Escape leaves the cell as it was.
	t->edit_selected();
	type("xyz");
	tree_key(KEY_ESCAPE);
	EXPECT_FALSE(editor->is_visible());
	EXPECT_EQ(cell->get_text(0), "new");
	EXPECT_EQ(tree_tape->take(), Signals{});

	// A click elsewhere commits what was typed.
	t->edit_selected();
	type("zz");
	Engine::get_singleton()->_add_frame_drawn(); // not the frame it opened in
	mouse(Vector2(500, 500), BUTTON_LEFT, true);
	mouse(Vector2(500, 500), BUTTON_LEFT, false);
	EXPECT_FALSE(editor->is_visible());
	EXPECT_EQ(cell->get_text(0), "zz");
	EXPECT_EQ(tree_tape->take(), Signals{ "item_edited" });
}

// The slider keeps its place under an earlier number's editor while hidden:
// a click there, outside a text cell's editor, commits the typed text.
TEST_F(TreeEditTest, AClickWhereAHiddenSliderLayCommitsTheText) {
	cursor_on(TreeItem::CELL_MODE_RANGE);
	ASSERT_TRUE(t->edit_selected());
	HSlider *slider = t->get_value_editor();
	const Vector2 on_slider = slider->get_global_position() + Vector2(5, 0);
	tree_key(KEY_ENTER);
	ASSERT_FALSE(slider->is_visible());
	cursor_on(TreeItem::CELL_MODE_STRING, "name");
	ASSERT_TRUE(t->edit_selected());
	type("zz");
	Engine::get_singleton()->_add_frame_drawn(); // not the frame it opened in
	mouse(on_slider, BUTTON_LEFT, true);
	mouse(on_slider, BUTTON_LEFT, false);
	EXPECT_FALSE(t->get_text_editor()->is_visible());
	EXPECT_EQ(cell->get_text(0), "zz");
}

TEST_F(TreeEditTest, NumbersAreParsedSnappedAndClampedAndTheSliderFollows) {
	cursor_on(TreeItem::CELL_MODE_RANGE);
	cell->set_range_config(0, 0, 10, 0.5);
	cell->set_range(0, 4.5);
	ASSERT_TRUE(t->edit_selected());
	EXPECT_EQ(t->get_text_editor()->get_text(), "4.5");
	HSlider *slider = t->get_value_editor();
	EXPECT_EQ(slider->get_max(), 10);
	EXPECT_EQ(slider->get_step(), 0.5);
	EXPECT_EQ(slider->get_value(), 4.5);
	EXPECT_EQ(slider->get_global_position().y, t->get_text_editor()->get_global_position().y + int(t->get_text_editor()->get_size().height));
	EXPECT_EQ(tree_tape->take(), Signals{}) << "configuring the slider reports nothing";
	const struct Case {
		const char *text;
		double value;
	} cases[] = { { "12.34", 10 }, { "3.3", 3.5 }, { "-2", 0 }, { "not a number", 0 } };
	for (const Case &c : cases) {
		t->text_editor_enter(c.text);
		EXPECT_EQ(cell->get_range(0), c.value) << c.text;
	}
	// The slider's value goes into the cell as it is, each change reported.
	t->edit_selected();
	tree_tape->take();
	slider->set_step(0);
	slider->set_value(7.25);
	EXPECT_EQ(cell->get_range(0), 7.25);
	EXPECT_EQ(tree_tape->take(), Signals{ "item_edited" });
}

TEST_F(TreeEditTest, AnOptionListOffersItsIdsAndStoresTheChosenOne) {
	cursor_on(TreeItem::CELL_MODE_RANGE, "Low,Mid:5,High");
	ASSERT_TRUE(t->edit_selected());
	PopupMenu *menu = t->get_popup_menu();
	ASSERT_EQ(menu->get_item_count(), 3);
	EXPECT_EQ(menu->get_item_text(1), "Mid");
	const int ids[] = { 0, 5, 2 };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(menu->get_item_id(i), ids[i]) << i;
	}
	menu->activate_item(1);
	EXPECT_EQ(cell->get_range(0), 5);
	EXPECT_EQ(tree_tape->take(), Signals{ "item_edited" });
}

TEST_F(TreeEditTest, AHandlerThatFreesTheEditedRowLeavesTheEditorsHarmless) {
	register_classes<TreeEditFreer>();
	TreeEditFreer freer;
	freer.tree = t;
	t->connect("item_edited", &freer, "fire");
	cursor_on(TreeItem::CELL_MODE_STRING, "name");
	ASSERT_TRUE(t->edit_selected());
	t->text_editor_enter("gone");
	EXPECT_EQ(find("gone"), nullptr);
	EXPECT_EQ(t->get_edited(), nullptr);
	EXPECT_EQ(t->get_selected(), nullptr);
	// The editors no longer point anywhere: their results are dropped.
	t->text_editor_enter("again");
	t->value_editor_changed(3);
	t->popup_select(1);
	t->_text_editor_modal_close();
	EXPECT_EQ(t->get_root()->get_children(), nullptr);
}

} // namespace QV_TEST_UNIT
