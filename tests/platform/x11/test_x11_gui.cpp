// GUI routing on the real X11 platform: a pointer move and a click sent by
// xdotool reach a control through the root viewport's GUI half (hover,
// press and release in the control's own coordinates, click focus).

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/platform/x11/x11_default_theme.h"

namespace QV_TEST_UNIT {

namespace {

class GuiProbe : public Control {
	QVCLASS(GuiProbe, Control);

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

class X11Gui : public X11Suite {
protected:
	MessageQueue *queue = nullptr;
	SceneTree *tree = nullptr;
	GuiProbe *probe = nullptr;

	void SetUp() override {
		X11Suite::SetUp();
		if (!ClassDB::class_exists("Viewport")) {
			register_scene_types();
		} else {
			x11_make_default_theme();
		}
		if (!ClassDB::class_exists("GuiProbe")) {
			ClassDB::register_class<GuiProbe>();
		}
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		x11_os()->delete_main_loop();
		tree = memnew(SceneTree);
		x11_os()->set_main_loop(tree);
		tree->init();
		probe = memnew(GuiProbe);
		probe->set_position(Vector2(20, 20));
		probe->set_size(Vector2(100, 100));
		probe->set_focus_mode(Control::FOCUS_CLICK);
		tree->get_root()->add_child(probe);
	}
	void TearDown() override {
		tree->finish();
		X11Suite::TearDown(); // deletes the tree
		x11_clear_default_theme(); // its textures live in this suite's rendering server
		if (queue) {
			MessageQueue::get_singleton()->flush();
			memdelete(queue);
		}
	}
};

} // namespace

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

} // namespace QV_TEST_UNIT
