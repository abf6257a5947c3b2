// Buttons pressed by real input: pointer clicks, presses dragged out and
// back, other mouse buttons, the Enter key on a focused button, a shortcut
// typed on the keyboard and a radio group, all sent by xdotool and routed
// through the root viewport, against the exact signals in order.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "scene/gui/button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/shortcut.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/platform/x11/x11_default_theme.h"
#include "tests/scene/gui/action_input.h"

#include <memory>

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Logs "name:signal" (and the toggled state) of the buttons it watches.
class RealButtonLog : public Object {
	QVCLASS(RealButtonLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("rec0", &RealButtonLog::rec0);
		ClassDB::bind_method("rec1", &RealButtonLog::rec1);
	}

public:
	Log entries;
	void rec0(const String &p_entry) { entries.push_back(p_entry.utf8().get_data()); }
	void rec1(bool p_on, const String &p_entry) { entries.push_back(std::string(p_entry.utf8().get_data()) + (p_on ? "(on)" : "(off)")); }
	void watch(BaseButton *p_button) {
		const String who = String(p_button->get_name()) + ":";
		for (const char *s : { "button_down", "button_up", "pressed" }) {
			p_button->connect(s, this, "rec0", varray(who + s));
		}
		p_button->connect("toggled", this, "rec1", varray(who + "toggled"));
	}
};

class X11Buttons : public X11Suite {
protected:
	MessageQueue *queue = nullptr;
	Engine *engine = nullptr; // made when the process has none: the modal stack counts its frames
	SceneTree *tree = nullptr;
	RealButtonLog *log = nullptr;
	std::unique_ptr<ActionInput> actions; // the ui_* actions, Enter for ui_accept
	Button *sentinel = nullptr; // clicked after each sequence: its press ends the wait
	std::string window;

	void SetUp() override {
		X11Suite::SetUp();
		if (!ClassDB::class_exists("Viewport")) {
			register_scene_types();
		} else {
			x11_make_default_theme();
		}
		if (!ClassDB::class_exists("RealButtonLog")) {
			ClassDB::register_class<RealButtonLog>();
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
		log = memnew(RealButtonLog);
		actions.reset(new ActionInput);
		ActionInput::bind("ui_accept", KEY_ENTER, false);
		sentinel = make("sentinel", Rect2(300, 20, 60, 30));
		window = std::to_string(X11TestAccess::window());
	}
	void TearDown() override {
		actions.reset();
		tree->finish();
		X11Suite::TearDown(); // deletes the tree
		memdelete(log);
		x11_clear_default_theme(); // its textures live in this suite's rendering server
		if (queue) {
			MessageQueue::get_singleton()->flush();
			memdelete(queue);
		}
		if (engine) {
			memdelete(engine);
		}
	}
	Button *make(const String &p_name, const Rect2 &p_rect) {
		Button *b = memnew(Button);
		b->set_name(p_name);
		b->set_position(p_rect.position);
		b->set_size(p_rect.size);
		tree->get_root()->add_child(b);
		log->watch(b);
		return b;
	}
	void xdo(const std::vector<std::string> &p_args) {
		std::vector<std::string> args = p_args;
		args.insert(args.begin() + 1, { "--window", window });
		run_tool(QV_XDOTOOL, args);
	}
	// Runs the xdotool steps, then clicks the sentinel and waits for it;
	// returns what the other buttons said meanwhile.
	Log run(const std::vector<std::vector<std::string>> &p_steps) {
		log->entries.clear();
		for (const std::vector<std::string> &s : p_steps) {
			xdo(s);
		}
		return settle();
	}
	// Clicks the sentinel and waits for it: every event sent before has
	// been handled then. Returns what the other buttons said.
	Log settle() {
		xdo({ "mousemove", "330", "35" });
		xdo({ "click", "1" });
		EXPECT_TRUE(pump_until([&]() { return !log->entries.empty() && log->entries.back() == "sentinel:button_up"; }));
		Log out;
		for (const std::string &e : log->entries) {
			if (e.compare(0, 9, "sentinel:") != 0) {
				out.push_back(e);
			}
		}
		return out;
	}
};

} // namespace

TEST_F(X11Buttons, RealPointerAndKeySequencesPressTheButton) {
	Button *b = make("b", Rect2(20, 20, 100, 40));
	Ref<ShortCut> sc;
	sc.instance();
	Ref<InputEventKey> ctrl_s = ActionInput::key(KEY_S, true);
	ctrl_s->set_control(true);
	sc->set_shortcut(ctrl_s);
	b->set_shortcut(sc);
	focus_game_window();
	struct Case {
		const char *what;
		std::function<void()> before;
		std::vector<std::vector<std::string>> steps;
		Log signals;
	};
	const Case cases[] = {
		{ "a click", [] {}, { { "mousemove", "60", "40" }, { "click", "1" } }, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "dragged out and released", [] {}, { { "mousemove", "60", "40" }, { "mousedown", "1" }, { "mousemove", "200", "200" }, { "mouseup", "1" } }, { "b:button_down", "b:button_up" } },
		{ "out and back in", [] {}, { { "mousemove", "60", "40" }, { "mousedown", "1" }, { "mousemove", "200", "200" }, { "mousemove", "70", "45" }, { "mouseup", "1" } }, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "the right button: not in the mask", [] {}, { { "mousemove", "60", "40" }, { "click", "3" } }, {} },
		{ "press mode: counted going down", [&] { b->set_action_mode(BaseButton::ACTION_MODE_BUTTON_PRESS); }, { { "mousemove", "60", "40" }, { "mousedown", "1" }, { "mouseup", "1" } }, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "Enter on the focused button", [&] { b->grab_focus(); }, { { "key", "Return" } }, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "the shortcut", [] {}, { { "keydown", "ctrl" }, { "keydown", "s" }, { "keyup", "s" }, { "keyup", "ctrl" } }, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "the shortcut key without ctrl", [] {}, { { "key", "s" } }, {} },
		// xdotool lets go of Control first: the bare release matches no
		// more, so the press stays in progress until something ends it.
		{ "Control let go first", [] {}, { { "key", "ctrl+s" } }, { "b:button_down" } },
		{ "disabled", [&] { b->set_disabled(true); }, { { "mousemove", "60", "40" }, { "click", "1" }, { "key", "ctrl+s" } }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		c.before();
		EXPECT_EQ(run(c.steps), c.signals);
		b->set_action_mode(BaseButton::ACTION_MODE_BUTTON_RELEASE);
	}
}

TEST_F(X11Buttons, RealClicksMoveARadioGroup) {
	Ref<ButtonGroup> group;
	group.instance();
	Button *a = make("a", Rect2(20, 20, 100, 40));
	Button *b = make("b", Rect2(20, 80, 100, 40));
	for (Button *m : { a, b }) {
		m->set_toggle_mode(true);
		m->set_button_group(group);
	}
	focus_game_window();
	EXPECT_EQ(run({ { "mousemove", "60", "40" }, { "click", "1" } }), (Log{ "a:button_down", "a:toggled(on)", "a:pressed", "a:button_up" }));
	EXPECT_EQ(run({ { "mousemove", "60", "100" }, { "click", "1" } }), (Log{ "b:button_down", "a:toggled(off)", "b:toggled(on)", "b:pressed", "b:button_up" }));
	EXPECT_EQ(run({ { "mousemove", "60", "100" }, { "click", "1" } }), (Log{ "b:button_down", "b:toggled(on)", "b:pressed", "b:button_up" }));
	EXPECT_EQ(group->get_pressed_button(), b);
}

// A real press opens a menu button's menu below it and keeps the button
// pressed; a real press outside closes the menu, releases the button and
// reaches nothing beneath.
TEST_F(X11Buttons, ARealClickOpensAMenuAndAnOutsideClickClosesIt) {
	MenuButton *menu = memnew(MenuButton);
	menu->set_name("menu");
	menu->set_position(Vector2(20, 20));
	menu->set_size(Vector2(100, 30));
	tree->get_root()->add_child(menu);
	menu->get_popup()->add_item("Open");
	log->watch(menu);
	make("beneath", Rect2(20, 150, 100, 40));
	focus_game_window();
	log->entries.clear();
	xdo({ "mousemove", "60", "35" });
	xdo({ "click", "1" });
	EXPECT_TRUE(pump_until([&]() { return menu->get_popup()->is_visible(); }));
	EXPECT_EQ(menu->get_popup()->get_global_position(), Point2(20, 50));
	EXPECT_TRUE(menu->is_pressed());
	// The pump handles events but draws no frame; a press in the frame
	// that opened the menu would not count as outside.
	Engine::get_singleton()->_add_frame_drawn();
	xdo({ "mousemove", "60", "170" });
	xdo({ "click", "1" });
	EXPECT_TRUE(pump_until([&]() { return !menu->get_popup()->is_visible(); }));
	EXPECT_FALSE(menu->is_pressed());
	EXPECT_EQ(settle(), (Log{ "menu:button_down", "menu:toggled(on)", "menu:pressed", "menu:button_up", "menu:toggled(off)" }));
}

} // namespace QV_TEST_UNIT
