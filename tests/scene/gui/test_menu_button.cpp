// MenuButton: where the menu opens, the order of the two "about_to_show"
// signals, the button pressed exactly while its menu is open, the outside
// press that closes it, hiding, item shortcuts while closed, and the
// stored "items".

#include "core/os/engine.h"
#include "scene/gui/menu_button.h"
#include "tests/scene/gui/button_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Drives a MenuButton with simulated presses, key events and direct calls, then checks its popup,
// its pressed state and the order of signals in the fixture's log. log->take() hands over what was
// recorded so far, so the next expectation sees just the signals that came after it. Popups are
// modal and react to input, so the tests that loop over cases delete their nodes at the end of
// each round, before the next round builds its own.
class MenuButtonTest : public ButtonFixture {
protected:
	MenuButton *make(const Rect2 &p_rect, Node *p_parent = nullptr) {
		MenuButton *b = placed<MenuButton>(p_parent ? p_parent : root(), p_rect, "menu");
		flush();
		b->set_size(p_rect.size);
		return b;
	}
	void click(const Vector2 &p_at) {
		button(p_at, 1, true);
		button(p_at, 1, false);
		flush();
	}
};

} // namespace

TEST_F(MenuButtonTest, TheMenuOpensBelowTheButton) {
	struct Case {
		Vector2 scale;
		Point2 menu_at;
	};
	// The holder ends at (10, 50) and the button is 20 high at its origin, so the menu's top is 50
	// + 20 = 70 at scale 1 and 50 + 2 * 20 = 90 at scale 2.
	const Case cases[] = { { Vector2(1, 1), Point2(10, 70) }, { Vector2(2, 2), Point2(10, 90) } };
	for (const Case &c : cases) {
		Control *holder = placed<Control>(root(), Rect2(0, 0, 400, 400));
		holder->set_scale(c.scale);
		MenuButton *b = make(Rect2(0, 0, 100, 20), holder);
		// Moving the holder after the button is laid out makes the menu depend on the button's
		// global position at the time of opening.
		holder->set_position(Point2(10, 50));
		b->get_popup()->add_item("one");
		b->pressed();
		PopupMenu *menu = b->get_popup();
		EXPECT_TRUE(menu->is_visible());
		EXPECT_EQ(menu->get_global_position(), c.menu_at);
		EXPECT_GE(menu->get_size().width, 100);
		EXPECT_EQ(menu->get_scale(), c.scale);
		EXPECT_EQ(root()->get_modal_stack_top(), menu);
		memdelete(holder);
	}
}

TEST_F(MenuButtonTest, AClickOpensTheMenuAndTheButtonStaysPressedWhileItIsOpen) {
	MenuButton *b = make(Rect2(10, 10, 100, 20));
	PopupMenu *menu = b->get_popup();
	menu->add_item("one");
	log->watch(b);
	log->listen(b, "menu", "about_to_show", 0);
	log->listen(menu, "popup", "about_to_show", 0);
	log->listen(menu, "popup", "popup_hide", 0);
	// The button's signal first: a listener may still fill the menu.
	b->connect("about_to_show", menu, "add_item", varray(String("late"), -1));
	button(Vector2(20, 20), 1, true); // opens on the way down
	EXPECT_EQ(log->take(), (Log{ "menu:button_down", "menu:toggled(True)", "menu:about_to_show", "popup:about_to_show", "menu:pressed" }));
	// "one" plus "late", which the listener added through its two bound arguments before the menu
	// opened.
	EXPECT_EQ(menu->get_item_count(), 2);
	EXPECT_TRUE(menu->is_visible());
	EXPECT_TRUE(b->is_pressed());
	button(Vector2(20, 20), 1, false);
	EXPECT_EQ(log->take(), (Log{ "menu:button_up" }));
	// An outside press closes the menu, releases the button, and reaches
	// nothing beneath.
	ButtonLog *beneath_log = log;
	Button *beneath = placed<Button>(root(), Rect2(200, 200, 50, 50), "beneath");
	// Both buttons write to the same log, so a press that got through to this one would show up in
	// the expectation below.
	beneath_log->watch(beneath);
	Engine::get_singleton()->_add_frame_drawn(); // a press in the opening frame is not outside
	click(Vector2(220, 220));
	EXPECT_FALSE(menu->is_visible());
	EXPECT_FALSE(b->is_pressed());
	EXPECT_EQ(log->take(), (Log{ "popup:popup_hide", "menu:toggled(False)" }));
	// Choosing an item closes it too.
	b->pressed();
	log->take();
	// Index 0 is still "one": the connection is alive, so each opening appends another "late"
	// behind it.
	menu->activate_item(0);
	EXPECT_FALSE(menu->is_visible());
	EXPECT_FALSE(b->is_pressed());
}

TEST_F(MenuButtonTest, HidingTheButtonOrAnAncestorClosesTheMenu) {
	// The second round hides just the holder; the button must notice that it is no longer visible
	// in the tree.
	for (bool ancestor : { false, true }) {
		Control *holder = placed<Control>(root(), Rect2(0, 0, 400, 400));
		MenuButton *b = make(Rect2(10, 10, 100, 20), holder);
		b->pressed();
		ASSERT_TRUE(b->get_popup()->is_visible());
		(ancestor ? static_cast<Control *>(holder) : b)->hide();
		EXPECT_FALSE(b->get_popup()->is_visible()) << ancestor;
		EXPECT_FALSE(b->is_pressed()) << ancestor;
		memdelete(holder);
	}
}

TEST_F(MenuButtonTest, ItemAcceleratorsWorkWhileTheMenuIsClosed) {
	struct Case {
		const char *what;
		std::function<void(MenuButton *)> setup;
		bool pressed, echo;
		bool activated;
	};
	// Declared outside the table so that the last case's lambda can hand its control to the loop,
	// which deletes it.
	Control *modal = nullptr;
	// The first row is the case that works; each later one changes a single condition.
	const Case cases[] = {
		{ "a key press", [](MenuButton *) {}, true, false, true },
		{ "released", [](MenuButton *) {}, false, false, false },
		{ "a repeat", [](MenuButton *) {}, true, true, false },
		{ "shortcuts disabled", [](MenuButton *b) { b->set_disable_shortcuts(true); }, true, false, false },
		{ "button disabled", [](MenuButton *b) { b->set_disabled(true); }, true, false, false },
		{ "button hidden", [](MenuButton *b) { b->hide(); }, true, false, false },
		{ "another modal open: not a global shortcut", [&](MenuButton *) {
			 modal = memnew(Control);
			 modal->set_as_toplevel(true);
			 root()->add_child(modal);
			 modal->show_modal();
		 },
				true, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MenuButton *b = make(Rect2(10, 10, 100, 20));
		b->get_popup()->add_item("save", 7, KEY_MASK_CTRL | KEY_S);
		log->listen(b->get_popup(), "popup", "id_pressed", 1);
		c.setup(b);
		key(KEY_S, c.pressed, c.echo, true);
		EXPECT_EQ(log->take(), c.activated ? Log{ "popup:id_pressed(7)" } : Log{});
		memdelete(b);
		if (modal) {
			memdelete(modal);
			modal = nullptr;
		}
	}
	// A parentless button hands nothing to its menu.
	MenuButton *loose = memnew(MenuButton);
	loose->get_popup()->add_item("save", 7, KEY_MASK_CTRL | KEY_S);
	log->listen(loose->get_popup(), "popup", "id_pressed", 1);
	// Called directly because a button outside the tree gets no input from the viewport.
	loose->_unhandled_key_input(ActionInput::key(KEY_S, true));
	EXPECT_TRUE(log->take().empty());
	memdelete(loose);
}

TEST_F(MenuButtonTest, TheStoredItemsGoToTheMenu) {
	MenuButton *b = make(Rect2(10, 10, 100, 20));
	Array items;
	// Ten values describe one item. The checks below pin two of them: the fourth is the checked
	// state and the sixth the id, 10 + 1 = 11 for the second item.
	for (int i = 0; i < 2; i++) {
		items.push_back(String("item") + itos(i));
		items.push_back(Variant());
		items.push_back(i == 1 ? 2 : 0);
		items.push_back(i == 1);
		items.push_back(false);
		items.push_back(10 + i);
		items.push_back(0);
		items.push_back(Variant());
		items.push_back(String());
		items.push_back(false);
	}
	b->set("items", items);
	ASSERT_EQ(b->get_popup()->get_item_count(), 2);
	EXPECT_EQ(b->get_popup()->get_item_id(1), 11);
	EXPECT_TRUE(b->get_popup()->is_item_checked(1));
	EXPECT_EQ(Array(b->get("items")).size(), 20);
	{
		ErrorCapture errors;
		Array nine;
		nine.resize(9);
		// 9 % 10 is not zero, so the array is refused before the menu's two items are touched. An
		// empty array passes the same check and clears the menu.
		b->set("items", nine);
		EXPECT_EQ(errors.last(), "Condition \"p_items.size() % 10\" is true.");
	}
	EXPECT_EQ(b->get_popup()->get_item_count(), 2);
	b->set("items", Array());
	EXPECT_EQ(b->get_popup()->get_item_count(), 0);
	// What the class promises at construction.
	EXPECT_TRUE(b->is_flat());
	// Toggle mode lets the button stay down after the mouse is released, and the press action mode
	// opens the menu on the way down.
	EXPECT_TRUE(b->is_toggle_mode());
	EXPECT_EQ(b->get_action_mode(), BaseButton::ACTION_MODE_BUTTON_PRESS);
	EXPECT_FALSE(b->get_popup()->get_pass_on_modal_close_click());
}

} // namespace QV_TEST_UNIT
