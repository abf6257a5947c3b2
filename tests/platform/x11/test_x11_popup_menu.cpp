// Popup menus and dialogs driven by real events (xdotool) on the X11
// platform: typed arrows and Return move through a menu and activate, a
// click activates and closes, a right-button drag from the opener chooses
// on release, a submenu opens by click and its item closes the chain, a
// click outside closes the menu, and a dialog's OK button is clicked.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/platform/x11/x11_default_theme.h"
#include "tests/scene/gui/action_input.h"

namespace QV_TEST_UNIT {

namespace {

// Records the signals it is connected to, in order.
class X11MenuTape : public Object {
	QVCLASS(X11MenuTape, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_on0", &X11MenuTape::_on0);
		ClassDB::bind_method("_on1", &X11MenuTape::_on1);
	}

public:
	std::vector<std::string> entries;
	void _on0(const String &p_name) { entries.push_back(p_name.utf8().get_data()); }
	void _on1(const Variant &p_value, const String &p_name) { entries.push_back(std::string(p_name.utf8().get_data()) + " " + String(p_value).utf8().get_data()); }
	void watch(Object *p_object, const char *p_signal, int p_args, const String &p_label) {
		Vector<Variant> binds;
		binds.push_back(p_label);
		p_object->connect(p_signal, this, p_args ? "_on1" : "_on0", binds);
	}
};

// Opens its menu at the pointer on a right-button press, as a context menu does.
class MenuOpener : public Control {
	QVCLASS(MenuOpener, Control);

protected:
	static void _bind_methods() { ClassDB::bind_method("_gui_input", &MenuOpener::_gui_input); }

public:
	PopupMenu *menu = nullptr;
	void _gui_input(const Ref<InputEvent> &p_event) override {
		const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
		if (mb && mb->is_pressed() && mb->get_button_index() == BUTTON_RIGHT) {
			menu->popup(Rect2(get_global_transform().xform(mb->get_position()), Size2(1, 1)));
		}
	}
};

class X11PopupMenu : public X11Suite {
protected:
	ActionInput actions; // the menus test every event against the "ui_*" actions
	MessageQueue *queue = nullptr;
	Engine *engine = nullptr; // owned when made here: the modal stack reads its frame count
	SceneTree *tree = nullptr;
	PopupMenu *menu = nullptr;
	PopupMenu *sub = nullptr;
	X11MenuTape *tape = nullptr;
	std::string window;

	void SetUp() override {
		X11Suite::SetUp();
		ActionInput::bind("ui_accept", KEY_ENTER, false);
		if (!ClassDB::class_exists("Viewport")) {
			register_scene_types();
		} else {
			x11_make_default_theme();
		}
		if (!ClassDB::class_exists("X11MenuTape")) {
			ClassDB::register_class<X11MenuTape>();
			ClassDB::register_class<MenuOpener>();
		}
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		x11_os()->delete_main_loop();
		tree = memnew(SceneTree);
		x11_os()->set_main_loop(tree);
		tree->init();
		tape = memnew(X11MenuTape);
		menu = make_menu(tree->get_root(), "");
		menu->add_item("Open", 10);
		menu->add_separator();
		menu->add_check_item("Check", 30);
		menu->add_submenu_item("More", "More");
		sub = make_menu(menu, "sub ");
		sub->set_name("More");
		sub->add_item("Deep", 70);
		window = std::to_string(X11TestAccess::window());
	}
	void TearDown() override {
		tree->finish();
		X11Suite::TearDown(); // deletes the tree
		memdelete(tape);
		x11_clear_default_theme();
		if (queue) {
			MessageQueue::get_singleton()->flush();
			memdelete(queue);
		}
		if (engine) {
			memdelete(engine);
		}
	}
	PopupMenu *make_menu(Node *p_parent, const String &p_label) {
		PopupMenu *m = memnew(PopupMenu);
		p_parent->add_child(m);
		tape->watch(m, "id_pressed", 1, p_label + "id_pressed");
		tape->watch(m, "id_focused", 1, p_label + "id_focused");
		tape->watch(m, "popup_hide", 0, p_label + "popup_hide");
		return m;
	}
	// Handles X events and the deferred work until p_done, or about five seconds.
	bool pump(const std::function<bool()> &p_done) {
		return pump_until([&]() {
			MessageQueue::get_singleton()->flush();
			return p_done();
		});
	}
	void show_menu() {
		menu->popup(Rect2(40, 40, 120, 10));
		MessageQueue::get_singleton()->flush(); // draws: rows learn their places
		Engine::get_singleton()->_add_frame_drawn();
	}
	// The middle of item p_index of p_menu, in window coordinates.
	static Vector2 row(const PopupMenu *p_menu, int p_index) {
		const float half = p_menu->get_font("font")->get_height() * 0.5f;
		return p_menu->get_global_position() + Vector2(30, p_menu->get_item(p_index).cached_y_offset + half);
	}
	void pointer_to(const Vector2 &p_at) {
		run_tool(QV_XDOTOOL, { "mousemove", "--window", window, std::to_string(int(p_at.x)), std::to_string(int(p_at.y)) });
	}
	bool tape_reads(const std::vector<std::string> &p_expected) {
		const bool done = pump([&]() { return tape->entries.size() >= p_expected.size(); });
		EXPECT_EQ(tape->entries, p_expected);
		tape->entries.clear();
		return done;
	}
};

} // namespace

TEST_F(X11PopupMenu, TypedKeysMoveThroughTheMenuAndActivate) {
	focus_game_window();
	show_menu();
	ASSERT_TRUE(menu->has_focus());
	for (const char *key : { "Down", "Down", "Return" }) {
		run_tool(QV_XDOTOOL, { "key", "--window", window, key });
	}
	EXPECT_TRUE(tape_reads({ "id_focused 0", "id_focused 2", "id_pressed 30", "popup_hide" }));
	EXPECT_FALSE(menu->is_visible());
}

TEST_F(X11PopupMenu, ARealClickActivatesAnItemAndAClickOutsideCloses) {
	focus_game_window();
	// The pointer may already rest on the row (another test left it there):
	// a move of a few pixels would not lift the guard against the release
	// of the opening click. Start it well away and wait until the game saw it.
	// It may also rest on the far point already, and a move onto the spot
	// the pointer holds sends no motion: step beside it first.
	pointer_to(Vector2(307, 225));
	pointer_to(Vector2(300, 220));
	EXPECT_TRUE(pump([&]() { return tree->get_root()->get_mouse_position() == Vector2(300, 220); }));
	show_menu();
	pointer_to(row(menu, 0));
	EXPECT_TRUE(pump([&]() { return menu->get_current_index() == 0; }));
	run_tool(QV_XDOTOOL, { "click", "--window", window, "1" });
	EXPECT_TRUE(tape_reads({ "id_pressed 10", "popup_hide" }));

	show_menu();
	pointer_to(Vector2(300, 220));
	run_tool(QV_XDOTOOL, { "click", "--window", window, "1" });
	EXPECT_TRUE(tape_reads({ "popup_hide" }));
}

// The right button pressed on the opener stays held while the menu opens;
// dragged onto an item and released there, it chooses that item.
TEST_F(X11PopupMenu, ARightButtonDragFromTheOpenerChoosesOnRelease) {
	MenuOpener *opener = memnew(MenuOpener);
	opener->menu = menu;
	opener->set_position(Vector2(200, 20));
	opener->set_size(Vector2(60, 60));
	tree->get_root()->add_child(opener);
	focus_game_window();
	pointer_to(Vector2(210, 30));
	run_tool(QV_XDOTOOL, { "mousedown", "--window", window, "3" });
	ASSERT_TRUE(pump([&]() { return menu->is_visible(); }));
	Engine::get_singleton()->_add_frame_drawn();
	pointer_to(row(menu, 2));
	EXPECT_TRUE(pump([&]() { return menu->get_current_index() == 2; }));
	run_tool(QV_XDOTOOL, { "mouseup", "--window", window, "3" });
	EXPECT_TRUE(tape_reads({ "id_pressed 30", "popup_hide" }));
}

TEST_F(X11PopupMenu, ASubmenuItemClosesTheWholeChain) {
	focus_game_window();
	show_menu();
	pointer_to(row(menu, 3));
	EXPECT_TRUE(pump([&]() { return menu->get_current_index() == 3; }));
	run_tool(QV_XDOTOOL, { "click", "--window", window, "1" });
	ASSERT_TRUE(pump([&]() { return sub->is_visible(); }));
	EXPECT_EQ(sub->get_global_position().x, menu->get_global_position().x + menu->get_size().x);
	Engine::get_singleton()->_add_frame_drawn();
	pointer_to(row(sub, 0));
	EXPECT_TRUE(pump([&]() { return sub->get_current_index() == 0; }));
	run_tool(QV_XDOTOOL, { "click", "--window", window, "1" });
	EXPECT_TRUE(tape_reads({ "sub popup_hide", "popup_hide", "sub id_pressed 70" }));
}

TEST_F(X11PopupMenu, ARealClickOnOkConfirmsADialog) {
	AcceptDialog *dialog = memnew(AcceptDialog);
	tree->get_root()->add_child(dialog);
	tape->watch(dialog, "confirmed", 0, "confirmed");
	tape->watch(dialog, "popup_hide", 0, "dialog popup_hide");
	focus_game_window();
	dialog->popup_centered(Size2(200, 100));
	MessageQueue::get_singleton()->flush();
	Button *ok = dialog->get_ok();
	ASSERT_TRUE(ok->has_focus());
	pointer_to(ok->get_global_position() + ok->get_size() * 0.5f);
	run_tool(QV_XDOTOOL, { "click", "--window", window, "1" });
	EXPECT_TRUE(tape_reads({ "dialog popup_hide", "confirmed" }));
}

} // namespace QV_TEST_UNIT
