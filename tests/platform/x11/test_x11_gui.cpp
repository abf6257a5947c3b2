// GUI routing on the real X11 platform: pointer moves, clicks, drags, wheel
// turns and keys sent by xdotool reach controls through the root viewport's
// GUI half (hover, press and release in the control's own coordinates, click
// focus, drag and drop, scrolling, focus moves by the "ui_*" actions).

#include "tests/platform/x11/x11_scene_suite.h"

#include "scene/gui/box_container.h"
#include "scene/gui/control.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/resources/font.h"
#include "tests/scene/gui/action_input.h"

namespace QV_TEST_UNIT {

namespace {

class GuiProbe : public Control {
	QVCLASS(GuiProbe, Control);

protected:
	// The viewport reaches the handler by name.
	static void _bind_methods() { ClassDB::bind_method("_gui_input", &GuiProbe::_gui_input); }

public:
	std::vector<std::string> seen;
	bool hovered = false;

	void _gui_input(const Ref<InputEvent> &p_event) override {
		if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
			seen.push_back(std::string(mb->is_pressed() ? "press " : "release ") + std::to_string(mb->get_button_index()));
			local = mb->get_position();
		}
	}
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_MOUSE_ENTER) {
			hovered = true;
		}
	}
	Vector2 local;
};

// Offers its name as drag data and takes any drop.
class DragProbe : public Control {
	QVCLASS(DragProbe, Control);

public:
	String dropped;

	Variant get_drag_data(const Point2 &p_point) override { return String(get_name()); }
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override { return true; }
	void drop_data(const Point2 &p_point, const Variant &p_data) override { dropped = p_data; }
};

class X11Gui : public X11SceneSuite {
protected:
	GuiProbe *probe = nullptr;

	void SetUp() override {
		X11SceneSuite::SetUp();
		if (!ClassDB::class_exists("GuiProbe")) {
			ClassDB::register_class<GuiProbe>();
			ClassDB::register_class<DragProbe>();
		}
		probe = memnew(GuiProbe);
		probe->set_position(Vector2(20, 20));
		probe->set_size(Vector2(100, 100));
		probe->set_focus_mode(Control::FOCUS_CLICK);
		tree->get_root()->add_child(probe);
	}
};

} // namespace

// The built-in theme is made from PNG bytes: with the decoders registered
// as the executable registers them, its icons and its font's glyph page
// have pixels (without them every one is an empty texture).
TEST_F(X11Gui, TheBuiltInThemesImagesDecode) {
	EXPECT_GT(probe->get_icon("updown", "SpinBox")->get_width(), 0);
	const Ref<BitmapFont> font = probe->get_font("font", "Label");
	ASSERT_TRUE(font.is_valid());
	ASSERT_GT(font->get_texture_count(), 0);
	EXPECT_GT(font->get_texture(0)->get_width(), 0);
}

TEST_F(X11Gui, ARealClickReachesTheControlUnderThePointer) {
	focus_game_window();
	const std::string window = std::to_string(X11TestAccess::window());
	run_tool(QV_XDOTOOL, { "mousemove", "--window", window, "50", "40" });
	EXPECT_TRUE(pump_until([&]() { return probe->hovered; }));
	run_tool(QV_XDOTOOL, { "click", "--window", window, "1" });
	EXPECT_TRUE(pump_until([&]() { return probe->seen.size() >= 2; }));
	EXPECT_EQ(probe->seen, (std::vector<std::string>{ "press 1", "release 1" }));
	EXPECT_EQ(probe->local, Vector2(30, 20));
	EXPECT_TRUE(probe->has_focus());
}

// Arrow keys and Tab typed on the real keyboard move the focus between the
// buttons of a column through the "ui_*" actions; Escape (ui_cancel) has
// nothing to close and leaves it.
TEST_F(X11Gui, TypedArrowsAndTabMoveTheFocusThroughAColumn) {
	ActionInput actions;
	VBoxContainer *column = memnew(VBoxContainer);
	column->set_position(Vector2(150, 20));
	column->add_constant_override("separation", 4);
	tree->get_root()->add_child(column);
	Control *items[3];
	for (Control *&item : items) {
		item = memnew(Control);
		item->set_custom_minimum_size(Size2(100, 30));
		item->set_focus_mode(Control::FOCUS_ALL);
		column->add_child(item);
	}
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(items[2]->get_position().y, 68);
	items[0]->grab_focus();
	focus_game_window();
	const std::string window = std::to_string(X11TestAccess::window());
	struct Step {
		const char *key;
		int focused;
	};
	const Step steps[] = { { "Down", 1 }, { "Down", 2 }, { "Up", 1 }, { "Tab", 2 }, { "shift+Tab", 1 }, { "Escape", 1 } };
	for (const Step &s : steps) {
		run_tool(QV_XDOTOOL, { "key", "--window", window, s.key });
		EXPECT_TRUE(pump_until([&]() { return items[s.focused]->has_focus(); })) << s.key;
	}
}

// A real wheel turn over a scroll container scrolls its content.
TEST_F(X11Gui, ARealWheelTurnScrollsAScrollContainer) {
	ScrollContainer *sc = memnew(ScrollContainer);
	sc->set_position(Vector2(20, 140));
	sc->set_size(Vector2(100, 80));
	tree->get_root()->add_child(sc);
	Control *content = memnew(Control);
	content->set_custom_minimum_size(Size2(80, 400));
	sc->add_child(content);
	for (int i = 0; i < 4; i++) {
		MessageQueue::get_singleton()->flush();
	}
	ASSERT_TRUE(sc->get_v_scrollbar()->is_visible());
	focus_game_window();
	const std::string window = std::to_string(X11TestAccess::window());
	run_tool(QV_XDOTOOL, { "mousemove", "--window", window, "60", "180" });
	run_tool(QV_XDOTOOL, { "click", "--window", window, "5" });
	EXPECT_TRUE(pump_until([&]() { return sc->get_v_scroll() > 0; }));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(content->get_position().y, -sc->get_v_scroll());
}

// A real press, moves with the button held and a release carry a drag from
// one control to another: the motions report the held button, so the drag
// starts past its threshold, and the release drops on the control beneath.
TEST_F(X11Gui, ARealDragCarriesDataToTheControlBeneathTheRelease) {
	DragProbe *source = memnew(DragProbe);
	source->set_name("source");
	source->set_position(Vector2(150, 20));
	source->set_size(Vector2(60, 60));
	tree->get_root()->add_child(source);
	DragProbe *target = memnew(DragProbe);
	target->set_name("target");
	target->set_position(Vector2(250, 20));
	target->set_size(Vector2(60, 60));
	tree->get_root()->add_child(target);
	focus_game_window();
	const std::string window = std::to_string(X11TestAccess::window());
	run_tool(QV_XDOTOOL, { "mousemove", "--window", window, "170", "40" });
	run_tool(QV_XDOTOOL, { "mousedown", "--window", window, "1" });
	run_tool(QV_XDOTOOL, { "mousemove", "--window", window, "200", "40" });
	EXPECT_TRUE(pump_until([&]() { return tree->get_root()->gui_is_dragging(); }));
	EXPECT_EQ(String(tree->get_root()->gui_get_drag_data()), "source");
	run_tool(QV_XDOTOOL, { "mousemove", "--window", window, "270", "40" });
	run_tool(QV_XDOTOOL, { "mouseup", "--window", window, "1" });
	EXPECT_TRUE(pump_until([&]() { return !target->dropped.empty(); }));
	EXPECT_EQ(target->dropped, "source");
	EXPECT_TRUE(source->dropped.empty());
	EXPECT_FALSE(tree->get_root()->gui_is_dragging());
}
} // namespace QV_TEST_UNIT
