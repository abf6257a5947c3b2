// A touch screen button pressed by the real pointer: xdotool presses, drags
// and releases the left button over the window, the X11 platform turns them
// into mouse events, and the input singleton, standing the mouse in for a
// finger, hands the tree the touches and drags the button reads. Its
// signals come in order and its action is held in between.

#include "tests/platform/x11/x11_scene_suite.h"

#include "core/os/input_default.h"
#include "scene/2d/touch_screen_button.h"
#include "scene/resources/texture_image.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

namespace QV_TEST_UNIT {

namespace {

class TouchButtonLog : public Object {
	QVCLASS(TouchButtonLog, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("said", &TouchButtonLog::said); }

public:
	std::vector<std::string> entries;
	bool action_held_at_press = false;
	void said(const String &p_what) {
		entries.push_back(p_what.utf8().get_data());
		if (p_what == "pressed") {
			action_held_at_press = Input::get_singleton()->is_action_pressed("tsb_fire");
		}
	}
};

class X11TouchScreenButton : public X11SceneSuite {
protected:
	Physics2DServer *physics = nullptr; // the button's hit probe is a physics shape
	InputDefault *input = nullptr;
	TouchButtonLog *log = nullptr;
	TouchScreenButton *button = nullptr;
	std::string window;

	void SetUp() override {
		X11SceneSuite::SetUp();
		physics = memnew(Physics2DServerSW);
		physics->init();
		if (!ClassDB::class_exists("TouchButtonLog")) {
			ClassDB::register_class<TouchButtonLog>();
		}
		input = Object::cast_to<InputDefault>(Input::get_singleton());
		input->set_emulate_touch_from_mouse(true);
		log = memnew(TouchButtonLog);
		Ref<Image> image;
		image.instance();
		image->create(60, 40, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create_from_image(image);
		button = memnew(TouchScreenButton);
		button->set_texture(texture);
		button->set_position(Vector2(100, 80));
		button->set_action("tsb_fire");
		for (const char *s : { "pressed", "released" }) {
			button->connect(s, log, "said", varray(String(s)));
		}
		tree->get_root()->add_child(button);
		window = std::to_string(X11TestAccess::window());
		focus_game_window();
	}
	void TearDown() override {
		input->set_emulate_touch_from_mouse(false);
		button->get_parent()->remove_child(button);
		memdelete(button);
		memdelete(log);
		X11SceneSuite::TearDown();
		physics->finish();
		memdelete(physics);
	}
	void xdo(const std::vector<std::string> &p_args) {
		std::vector<std::string> args = p_args;
		if (args[0] == "mousemove") {
			args.insert(args.begin() + 1, { "--window", window });
		}
		run_tool(QV_XDOTOOL, args);
	}
	// Waits until the button is held (or not), then hands over what it
	// said on the way: every event sent before has been read by then.
	std::vector<std::string> settle(bool p_pressed) {
		EXPECT_TRUE(pump_until([&]() { return button->is_pressed() == p_pressed; }));
		std::vector<std::string> out;
		out.swap(log->entries);
		return out;
	}
};

} // namespace

TEST_F(X11TouchScreenButton, TheLeftButtonPressesAndReleasesLikeAFinger) {
	// Outside first: nothing. Then inside: the press that follows is the
	// only one.
	xdo({ "mousemove", "20", "20" });
	xdo({ "click", "1" });
	xdo({ "mousemove", "130", "100" });
	xdo({ "mousedown", "1" });
	EXPECT_EQ(settle(true), std::vector<std::string>{ "pressed" });
	EXPECT_TRUE(log->action_held_at_press);
	EXPECT_TRUE(Input::get_singleton()->is_action_pressed("tsb_fire"));
	// Without pass-by, sliding off keeps it; lifting anywhere lets go.
	xdo({ "mousemove", "20", "20" });
	xdo({ "mouseup", "1" });
	EXPECT_EQ(settle(false), std::vector<std::string>{ "released" });
	EXPECT_FALSE(Input::get_singleton()->is_action_pressed("tsb_fire"));
}

TEST_F(X11TouchScreenButton, DraggingOnAndOffWithPassbyPress) {
	button->set_passby_press(true);
	xdo({ "mousemove", "20", "20" });
	xdo({ "mousedown", "1" });
	xdo({ "mousemove", "120", "90" }); // slides on while held down
	EXPECT_EQ(settle(true), std::vector<std::string>{ "pressed" });
	xdo({ "mousemove", "300", "200" }); // and off again
	EXPECT_EQ(settle(false), std::vector<std::string>{ "released" });
	xdo({ "mouseup", "1" });
	EXPECT_FALSE(button->is_pressed());
}

} // namespace QV_TEST_UNIT
