// PopupMenu input as sequences of events through the viewport, with the
// signals they give in order: keyboard navigation, activation by release
// (and the guard on the release of the opening click), separators and
// disabled items, hide flags along a submenu chain, submenus by key, click
// and hover, type-to-search, scrolling, accelerators and shortcuts, and a
// handler that frees the menu inside its own signal.

#include "core/os/engine.h"
#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "tests/scene/gui/popup_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/test_os.h"

#include <algorithm>

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Tape;

Tape operator+(Tape p_a, const Tape &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

class PopupMenuInputTest : public PopupFixture {
protected:
	PopupMenu *m = nullptr;
	PopupMenu *sub = nullptr;

	void SetUp() override {
		PopupFixture::SetUp();
		root()->set_size(Size2(1024, 600));
		m = make_menu();
	}
	// The menu of every test, with its submenu "Sub", its signals watched.
	PopupMenu *make_menu() {
		PopupMenu *top = menu(Vector2(100, 50), 120);
		top->add_item("Open", 10); // 0
		top->add_separator(); // 1
		top->add_item("Save", 20); // 2, disabled
		top->set_item_disabled(2, true);
		top->add_check_item("Check", 30); // 3
		top->add_radio_check_item("Radio", 40); // 4
		top->add_multistate_item("Multi", 3); // 5
		top->add_submenu_item("Sub", "Sub"); // 6
		top->add_item("Quit"); // 7, id 7
		sub = memnew(PopupMenu);
		sub->set_name("Sub");
		sub->set_theme(menu_theme);
		top->add_child(sub);
		sub->add_item("Deep", 70);
		sub->add_check_item("Deeper", 71);
		for (PopupMenu *p : { top, sub }) {
			const String label = p == top ? "" : "sub ";
			tape->watch(p, "id_pressed", 1, label + "id_pressed");
			tape->watch(p, "id_focused", 1, label + "id_focused");
			tape->watch(p, "index_pressed", 1, label + "index_pressed");
			tape->watch(p, "popup_hide", 0, label + "popup_hide");
			tape->watch(p, "about_to_show", 0, label + "about_to_show");
		}
		return top;
	}
	// The middle of row p_index of the menu in the viewport.
	Vector2 row(int p_index, const Control *p_menu = nullptr) const {
		const Control *c = p_menu ? p_menu : m;
		return c->get_global_position() + Vector2(10, 6 + p_index * 18.6f + 7);
	}
	// Shows the menu, lets a frame pass and moves far enough to lift the release guard.
	void open() {
		m->popup(Rect2(100, 50, 120, 10));
		flush();
		frame();
		Engine::get_singleton()->_add_frame_drawn();
		motion(Vector2(110, 52), Vector2(0, 10)); // in the top margin: no row
		tape->take();
	}
};

} // namespace

TEST_F(PopupMenuInputTest, KeyboardSequences) {
	struct Case {
		const char *what;
		std::vector<int> keys;
		Tape signals;
		int current;
		bool open;
	};
	const Case cases[] = {
		{ "down skips separators and disabled items", { KEY_DOWN, KEY_DOWN }, { "id_focused 0", "id_focused 3" }, 3, true },
		{ "accept a check item", { KEY_DOWN, KEY_DOWN, KEY_ENTER }, { "id_focused 0", "id_focused 3", "id_pressed 30", "index_pressed 3", "popup_hide" }, -1, false },
		{ "up from none takes the last", { KEY_UP }, { "id_focused 7" }, 7, true },
		{ "down from the last wraps to the top", { KEY_UP, KEY_DOWN }, { "id_focused 7", "id_focused 0" }, 0, true },
		{ "up from the first wraps to the bottom", { KEY_DOWN, KEY_UP }, { "id_focused 0", "id_focused 7" }, 7, true },
		{ "an id of -1 reports the index", { KEY_UP, KEY_ENTER }, { "id_focused 7", "id_pressed 7", "index_pressed 7", "popup_hide" }, -1, false },
		{ "multistate items keep the menu open", { KEY_UP, KEY_UP, KEY_UP, KEY_ENTER }, { "id_focused 7", "id_focused 6", "id_focused 5", "id_pressed 5", "index_pressed 5" }, 5, true },
		{ "left in a top-level menu does nothing", { KEY_DOWN, KEY_LEFT }, { "id_focused 0" }, 0, true },
		{ "right on a plain item does nothing", { KEY_DOWN, KEY_RIGHT }, { "id_focused 0" }, 0, true },
		{ "right opens the submenu", { KEY_UP, KEY_UP, KEY_RIGHT }, { "id_focused 7", "id_focused 6", "sub about_to_show" }, 6, true },
		{ "accept opens the submenu", { KEY_UP, KEY_UP, KEY_ENTER }, { "id_focused 7", "id_focused 6", "sub about_to_show" }, 6, true },
	};
	for (const Case &c : cases) {
		open();
		for (int k : c.keys) {
			key(k);
		}
		EXPECT_EQ(tape->take(), c.signals) << c.what;
		EXPECT_EQ(m->get_current_index(), c.current) << c.what;
		EXPECT_EQ(m->is_visible(), c.open) << c.what;
		sub->hide();
		m->hide();
		tape->take();
	}
}

TEST_F(PopupMenuInputTest, MouseSequences) {
	struct Case {
		const char *what;
		std::function<void()> act;
		Tape signals;
		bool open;
	};
	const Case cases[] = {
		{ "release over an item", [this]() { click(row(0)); }, { "id_pressed 10", "index_pressed 0", "popup_hide" }, false },
		{ "release over a separator", [this]() { click(row(1)); }, {}, true },
		{ "release over a disabled item", [this]() { click(row(2)); }, {}, true },
		{ "release below the last row", [this]() { click(Vector2(110, 50 + 155)); }, { "popup_hide" }, false },
		{ "right button not held at popup", [this]() { click(row(0), BUTTON_RIGHT); }, {}, true },
		{ "release over a submenu item", [this]() { click(row(6)); }, { "sub about_to_show" }, true },
		{ "hover emits nothing", [this]() { motion(row(4), Vector2(0, 1)); }, {}, true },
		{ "a press outside closes", [this]() { button(Vector2(600, 500), BUTTON_LEFT, true); }, { "popup_hide" }, false },
	};
	for (const Case &c : cases) {
		open();
		c.act();
		EXPECT_EQ(tape->take(), c.signals) << c.what;
		EXPECT_EQ(m->is_visible(), c.open) << c.what;
		sub->hide();
		m->hide();
		button(Vector2(600, 500), BUTTON_LEFT, false);
		tape->take();
	}
}

// A menu opened by a press on its opener takes over that click: the release
// that ends it is swallowed unless the pointer moved more than 4 units.
TEST_F(PopupMenuInputTest, TheReleaseOfTheOpeningClickIsSwallowedUntilThePointerMoves) {
	Control *opener = placed(root(), Rect2(100, 20, 50, 20));
	struct Case {
		float moved;
		Tape signals;
	};
	const Case cases[] = {
		{ 4, {} },
		{ 5, { "id_pressed 10", "index_pressed 0", "popup_hide" } },
	};
	for (const Case &c : cases) {
		button(Vector2(110, 30), BUTTON_LEFT, true);
		ASSERT_EQ(gui()->get_mouse_focus(), opener);
		m->popup(Rect2(100, 50, 120, 10));
		flush();
		EXPECT_EQ(gui()->get_mouse_focus(), m) << c.moved;
		motion(row(0), Vector2(c.moved, 0), BUTTON_MASK_LEFT);
		button(row(0), BUTTON_LEFT, false);
		EXPECT_EQ(tape->take(), (Tape{ "about_to_show" }) + c.signals) << c.moved;
		// Either way a later click acts.
		if (m->is_visible()) {
			click(row(0));
			EXPECT_EQ(tape->take(), (Tape{ "id_pressed 10", "index_pressed 0", "popup_hide" })) << c.moved;
		}
	}
}

TEST_F(PopupMenuInputTest, HideFlagsAlongTheSubmenuChain) {
	struct Case {
		const char *what;
		bool parent_checkable;
		bool sub_checkable;
		int sub_item;
		Tape signals;
		bool parent_open;
		bool sub_open;
	};
	const Case cases[] = {
		// The parent's hiding closes its open submenu before it reports its own end.
		{ "a plain item closes the chain", true, true, 0, { "sub popup_hide", "popup_hide", "sub id_pressed 70", "sub index_pressed 0" }, false, false },
		{ "checkable, both flags off", false, false, 1, { "sub id_pressed 71", "sub index_pressed 1" }, true, true },
		{ "checkable, only the submenu's flag", false, true, 1, { "sub id_pressed 71", "sub index_pressed 1", "sub popup_hide" }, true, false },
	};
	for (const Case &c : cases) {
		m->set_hide_on_checkable_item_selection(c.parent_checkable);
		sub->set_hide_on_checkable_item_selection(c.sub_checkable);
		open();
		click(row(6));
		ASSERT_TRUE(sub->is_visible()) << c.what;
		EXPECT_EQ(sub->get_position(), Vector2(220, 50 + 6 * 18.6f + 6 - 6).floor()) << c.what;
		motion(row(c.sub_item, sub), Vector2(0, 10));
		tape->take();
		click(row(c.sub_item, sub));
		EXPECT_EQ(tape->take(), c.signals) << c.what;
		EXPECT_EQ(m->is_visible(), c.parent_open) << c.what;
		EXPECT_EQ(sub->is_visible(), c.sub_open) << c.what;
		sub->hide();
		m->hide();
		tape->take();
	}
}

TEST_F(PopupMenuInputTest, HoverOpensASubmenuAfterTheDelayAndLeavingItClosesIt) {
	open();
	motion(row(6), Vector2(0, 1));
	EXPECT_EQ(m->get_current_index(), 6);
	frame(0.2f);
	EXPECT_FALSE(sub->is_visible());
	frame(0.2f);
	EXPECT_TRUE(sub->is_visible());
	EXPECT_EQ(tape->take(), (Tape{ "sub about_to_show" }));
	// The opening item stays highlighted while the pointer is away.
	m->notification(Control::NOTIFICATION_MOUSE_EXIT);
	EXPECT_EQ(m->get_current_index(), 6);
	// Into the submenu, then onto another item of the parent: the submenu goes.
	motion(row(0, sub), Vector2(0, 1));
	EXPECT_EQ(sub->get_current_index(), 0);
	motion(row(0), Vector2(0, 1));
	flush();
	EXPECT_FALSE(sub->is_visible());
	EXPECT_TRUE(m->is_visible());
	// Hiding the parent hides an open submenu with it.
	click(row(6));
	ASSERT_TRUE(sub->is_visible());
	m->hide();
	EXPECT_FALSE(sub->is_visible());
	// A plain highlighted item loses its highlight when the pointer leaves.
	open();
	motion(row(0), Vector2(0, 1));
	m->notification(Control::NOTIFICATION_MOUSE_EXIT);
	EXPECT_EQ(m->get_current_index(), -1);
}

TEST_F(PopupMenuInputTest, LeftClosesOnlyASubmenu) {
	open();
	click(row(6));
	ASSERT_TRUE(sub->is_visible());
	sub->grab_focus();
	tape->take();
	key(KEY_LEFT);
	EXPECT_EQ(tape->take(), (Tape{ "sub popup_hide" }));
	EXPECT_TRUE(m->is_visible());
}

// Each case types into a fresh menu: its search string starts empty.
TEST_F(PopupMenuInputTest, TypeToSearch) {
	struct Case {
		const char *what;
		std::vector<std::pair<int, char>> typed;
		Tape signals;
	};
	const Case cases[] = {
		{ "a first letter", { { KEY_Q, 'q' } }, { "id_focused 7" } },
		{ "disabled items match", { { KEY_S, 'S' } }, { "id_focused 2" } },
		{ "the same letter again moves on", { { KEY_S, 's' }, { KEY_S, 's' } }, { "id_focused 2", "id_focused 6" } },
		{ "two letters make a prefix", { { KEY_S, 's' }, { KEY_U, 'u' } }, { "id_focused 2", "id_focused 6" } },
		{ "no match", { { KEY_Z, 'z' } }, {} },
	};
	for (const Case &c : cases) {
		m->queue_delete();
		m = make_menu();
		m->set_allow_search(true);
		open();
		for (const auto &t : c.typed) {
			key(t.first, t.second);
		}
		EXPECT_EQ(tape->take(), c.signals) << c.what;
		m->hide();
		tape->take();
	}
	// A disabled item found by search is made current, but Enter does not
	// activate it.
	m->queue_delete();
	m = make_menu();
	open();
	key(KEY_Q, 'q'); // no search while it is not allowed
	EXPECT_TRUE(tape->take().empty());
	m->set_allow_search(true);
	key(KEY_S, 's');
	key(KEY_ENTER);
	EXPECT_EQ(tape->take(), (Tape{ "id_focused 2" }));
	EXPECT_TRUE(m->is_visible());
	// Nor do Right and Enter open a disabled submenu item's submenu.
	m->queue_delete();
	m = make_menu();
	m->set_item_disabled(6, true);
	m->set_allow_search(true);
	open();
	key(KEY_S, 's');
	key(KEY_S, 's'); // on from Save to Sub
	key(KEY_RIGHT);
	key(KEY_ENTER);
	EXPECT_EQ(tape->take(), (Tape{ "id_focused 2", "id_focused 6" }));
	EXPECT_FALSE(sub->is_visible());
	EXPECT_TRUE(m->is_visible());
}

// The pause between letters is measured on the 32-bit millisecond count:
// when it passes 2^32 (after 49.7 days) the time since the last letter
// reads as a long pause, and the search starts over.
TEST_F(PopupMenuInputTest, TypeToSearchStartsOverWhereTheMillisecondCountWraps) {
	m->set_allow_search(true);
	open();
	const uint64_t wrap_usec = (uint64_t(1) << 32) * 1000;
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_time = true;
	os->fake_ticks = wrap_usec - 100 * 1000;
	key(KEY_S, 's');
	os->fake_ticks = wrap_usec + 100 * 1000;
	key(KEY_U, 'u'); // "u" alone: no item starts with it
	os->fake_time = false;
	EXPECT_EQ(tape->take(), (Tape{ "id_focused 2" }));
}

// remove_item leaves the current index as it was, so it can lie at or past
// the end of the list: the search then tests every item once from the top,
// the last one included.
// Each case types in a child with a processor-time limit, so that a search
// that never ends fails here instead of stopping the suite.
TEST_F(PopupMenuInputTest, TypeToSearchWhenTheCurrentIndexIsPastTheEnd) {
	struct Case {
		const char *what;
		int removed; // items removed from the end after "ui_up" made the last current
		std::pair<int, char> typed;
		Tape signals;
		int current;
	};
	const Case cases[] = {
		{ "a match above the index", 1, { KEY_A, 'a' }, { "id_focused 0" }, 0 },
		{ "the removed item no longer matches", 1, { KEY_G, 'g' }, {}, 2 },
		{ "an index two past the end, no match", 2, { KEY_B, 'b' }, {}, 2 },
		{ "an index at the end finds the last item", 1, { KEY_B, 'b' }, { "id_focused 1" }, 1 },
		{ "an index past the end finds the last item", 2, { KEY_A, 'a' }, { "id_focused 0" }, 0 },
	};
	for (const Case &c : cases) {
		m->queue_delete();
		m = menu(Vector2(100, 50), 120);
		for (const char *text : { "Alpha", "Beta", "Gamma" }) {
			m->add_item(text);
		}
		tape->watch(m, "id_focused", 1);
		m->set_allow_search(true);
		open();
		key(KEY_UP);
		ASSERT_EQ(tape->take(), (Tape{ "id_focused 2" })) << c.what;
		for (int i = 0; i < c.removed; i++) {
			m->remove_item(m->get_item_count() - 1);
		}
		const int status = run_with_cpu_limit(5, [&]() {
			key(c.typed.first, c.typed.second);
			return (tape->take() == c.signals && m->get_current_index() == c.current) ? 0 : 1;
		});
		EXPECT_TRUE(exited_cleanly(status)) << c.what << (WIFSIGNALED(status) ? ": the search did not end" : ": wrong item found");
		m->hide();
		tape->take();
	}
}

// The same index past the end for "ui_up" and "ui_down": up from two or
// more past the end starts at the last item, never at one the list no
// longer has; down starts over at the top.
TEST_F(PopupMenuInputTest, UpAndDownWhenTheCurrentIndexIsPastTheEnd) {
	const struct {
		int removed; // items removed from the end after "ui_up" made the last current
		int key;
		const char *focused;
	} cases[] = {
		{ 1, KEY_UP, "id_focused 2" }, // the index at the end: the item below it
		{ 2, KEY_UP, "id_focused 1" },
		{ 3, KEY_UP, "id_focused 0" },
		{ 2, KEY_DOWN, "id_focused 0" },
	};
	for (const auto &c : cases) {
		m->queue_delete();
		m = menu(Vector2(100, 50), 120);
		for (const char *text : { "A", "B", "C", "D" }) {
			m->add_item(text);
		}
		tape->watch(m, "id_focused", 1);
		open();
		key(KEY_UP);
		ASSERT_EQ(tape->take(), (Tape{ "id_focused 3" }));
		for (int i = 0; i < c.removed; i++) {
			m->remove_item(m->get_item_count() - 1);
		}
		key(c.key);
		EXPECT_EQ(tape->take(), (Tape{ c.focused })) << c.removed << " " << c.key;
		m->hide();
		tape->take();
	}
}

TEST_F(PopupMenuInputTest, TheWheelScrollsAMenuLargerThanTheViewport) {
	open();
	m->set_position(Vector2(100, 300)); // inside: the wheel does nothing
	click(Vector2(110, 320), BUTTON_WHEEL_UP);
	EXPECT_EQ(m->get_position().y, 300);
	m->set_position(Vector2(100, -50));
	click(Vector2(110, 20), BUTTON_WHEEL_UP);
	EXPECT_EQ(m->get_position().y, 0); // a step of 55.8, limited to 50
	m->set_position(Vector2(100, 500)); // 156 high: 56 below the bottom
	click(Vector2(110, 520), BUTTON_WHEEL_DOWN);
	EXPECT_NEAR(m->get_position().y, 444.2f, 1e-3);
	click(Vector2(110, 520), BUTTON_WHEEL_DOWN);
	EXPECT_NEAR(m->get_position().y, 444, 1e-3);
}

TEST_F(PopupMenuInputTest, AcceleratorsAndShortcuts) {
	PopupMenu *keys = menu();
	tape->watch(keys, "id_pressed", 1);
	Ref<ShortCut> local;
	local.instance();
	local->set_shortcut(ActionInput::key(KEY_L, true));
	Ref<ShortCut> global;
	global.instance();
	global->set_shortcut(ActionInput::key(KEY_G, true));
	keys->add_item("save", 1, KEY_MASK_CTRL | KEY_S);
	keys->add_shortcut(local, 2);
	keys->add_shortcut(global, 3, true);
	keys->add_item("off", 4, KEY_O);
	keys->set_item_disabled(3, true);
	keys->add_submenu_item("more", "More");
	PopupMenu *more = memnew(PopupMenu);
	more->set_name("More");
	keys->add_child(more);
	more->add_item("deep", 5, KEY_D);
	tape->watch(more, "id_pressed", 1, "more id_pressed");
	struct Case {
		const char *what;
		int scancode;
		bool ctrl;
		bool shift;
		bool global_only;
		Tape signals;
	};
	const Case cases[] = {
		{ "accelerator", KEY_S, true, false, false, { "id_pressed 1" } },
		{ "accelerator, extra modifier", KEY_S, true, true, false, {} },
		{ "accelerators ignore global_only", KEY_S, true, false, true, { "id_pressed 1" } },
		{ "shortcut", KEY_L, false, false, false, { "id_pressed 2" } },
		{ "local shortcut, global only", KEY_L, false, false, true, {} },
		{ "global shortcut, global only", KEY_G, false, false, true, { "id_pressed 3" } },
		{ "disabled item", KEY_O, false, false, false, {} },
		{ "in a submenu", KEY_D, false, false, false, { "more id_pressed 5" } },
	};
	for (const Case &c : cases) {
		Ref<InputEventKey> k = ActionInput::key(c.scancode, true, c.shift);
		k->set_control(c.ctrl);
		EXPECT_EQ(keys->activate_item_by_event(k, c.global_only), !c.signals.empty()) << c.what;
		EXPECT_EQ(tape->take(), c.signals) << c.what;
	}
	keys->set_item_shortcut_disabled(1, true);
	EXPECT_FALSE(keys->activate_item_by_event(ActionInput::key(KEY_L, true)));
}

TEST_F(PopupMenuInputTest, TheOwnersAreaCountsAsInside) {
	m->set_parent_rect(Rect2(-50, -20, 40, 20));
	EXPECT_TRUE(m->has_point(Vector2(-50, -20)));
	EXPECT_FALSE(m->has_point(Vector2(-10, -20)));
	EXPECT_TRUE(m->has_point(Vector2(0, 0)));
}

// A handler may free the menu inside its own signal: nothing of the menu is
// touched afterwards, and the later signal does not come.
TEST_F(PopupMenuInputTest, AHandlerMayFreeTheMenu) {
	struct Case {
		const char *frees_on;
		bool by_key;
		Tape signals; // freeing the shown menu ends its showing
	};
	const Case cases[] = {
		{ "id_pressed 10", false, { "id_pressed 10", "popup_hide" } },
		{ "index_pressed 0", false, { "id_pressed 10", "index_pressed 0", "popup_hide" } },
		{ "id_focused 0", true, { "id_focused 0", "popup_hide" } },
	};
	for (const Case &c : cases) {
		open();
		PopupMenu *doomed = m;
		const std::string entry = c.frees_on;
		tape->on_record = [&](const std::string &p_entry) {
			if (p_entry == entry && doomed) {
				PopupMenu *gone = doomed;
				doomed = nullptr;
				memdelete(gone);
			}
		};
		if (c.by_key) {
			key(KEY_DOWN);
		} else {
			click(row(0));
		}
		tape->on_record = nullptr;
		EXPECT_EQ(doomed, nullptr) << entry;
		Tape seen = tape->take();
		seen.erase(std::remove(seen.begin(), seen.end(), "sub popup_hide"), seen.end());
		EXPECT_EQ(seen, c.signals) << entry;
		m = make_menu();
	}
}

// A script that rebuilds the menus when a submenu opens may empty the menu
// that is opening it; the submenu still opens beside its old row, and the
// rows that are gone give it no area.
TEST_F(PopupMenuInputTest, ASubmenuMayEmptyItsParentAsItOpens) {
	for (bool by_key : { false, true }) {
		open();
		const Vector2 row_at = row(6);
		tape->on_record = [&](const std::string &p_entry) {
			if (p_entry == "sub about_to_show") {
				m->clear();
			}
		};
		if (by_key) {
			for (int i = 0; i < 5; i++) {
				key(KEY_DOWN);
			}
			key(KEY_RIGHT);
		} else {
			click(row_at);
		}
		tape->on_record = nullptr;
		EXPECT_EQ(m->get_item_count(), 0) << by_key;
		EXPECT_TRUE(sub->is_visible()) << by_key;
		EXPECT_FALSE(sub->has_point(row_at - sub->get_global_position() + Vector2(0, -20))) << by_key; // the parent above the row
		memdelete(m);
		m = make_menu();
	}
}

TEST_F(PopupMenuInputTest, ReleasesOfButtonsOutsideTheMaskDoNothing) {
	open();
	for (int index : { 0, -3, 40 }) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(row(0) - m->get_global_position());
		mb->set_button_index(index);
		m->_gui_input(mb);
		EXPECT_TRUE(m->is_visible()) << index;
	}
	EXPECT_TRUE(tape->take().empty());
}

TEST_F(PopupMenuInputTest, BadSubmenuPathsAndSeparatorsAreReported) {
	m->activate_item(1);
	EXPECT_EQ(errors.last(), "Condition \"items[p_item].separator\" is true.");
	m->set_item_submenu(0, "Nowhere"); // names no node
	m->set_item_submenu(3, "../"); // names a node that is no popup
	open();
	errors.clear();
	key(KEY_DOWN);
	key(KEY_RIGHT);
	EXPECT_TRUE(errors.has("Condition \"!n\" is true."));
	// Hiding skips the bad paths and still closes the good submenu.
	click(row(6));
	ASSERT_TRUE(sub->is_visible());
	errors.clear();
	m->hide();
	EXPECT_FALSE(sub->is_visible());
	EXPECT_TRUE(errors.has("Condition \"!node\" is true. Returned: __null"));
	EXPECT_FALSE(m->activate_item_by_event(ActionInput::key(KEY_X, true)));
}

} // namespace QV_TEST_UNIT
