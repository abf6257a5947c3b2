// The tree's smaller main-loop duties: F8 asks a remote debugger to stop
// the game (and still reaches the game), and regaining focus ends a touch
// that was driving the emulated mouse.

#include "core/object/script_language.h"
#include "core/os/input_default.h"
#include "core/os/keyboard.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using MainLoopDuties = SceneFixture;

// A remote debugger that only counts quit requests.
class CountingDebugger : public ScriptDebugger {
public:
	int quits = 0;
	void debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_remote() const override { return true; }
	void request_quit() override { quits++; }
	bool is_profiling() const override { return false; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

Ref<InputEventKey> _key(int p_scancode, bool p_pressed, bool p_echo) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_pressed(p_pressed);
	k->set_echo(p_echo);
	return k;
}

} // namespace

TEST_F(MainLoopDuties, F8AsksARemoteDebuggerToQuitAndStillReachesTheGame) {
	LogNode *n = add(root(), "N");
	n->set_process_input(true);
	CountingDebugger debugger;
	struct Case {
		int scancode;
		bool pressed, echo;
		int quits;
	};
	const Case cases[] = {
		{ KEY_F8, true, false, 1 },
		{ KEY_F8, true, true, 0 }, // an echo
		{ KEY_F8, false, false, 0 }, // a release
		{ KEY_F7, true, false, 0 },
	};
	for (const Case &c : cases) {
		debugger.quits = 0;
		scene_log().clear();
		tree->input_event(_key(c.scancode, c.pressed, c.echo));
		EXPECT_EQ(debugger.quits, c.quits) << c.scancode;
		EXPECT_EQ(scene_log_with("_input"), (std::vector<std::string>{ "N:_input" }));
	}
}

// Also when the emulation was switched off while the touch held the mouse:
// the touch still drives it, and its left button would stay down.
TEST_F(MainLoopDuties, FocusInEndsATouchDrivingTheMouse) {
	InputDefault *owned = Input::get_singleton() ? nullptr : memnew(InputDefault);
	InputDefault *input = Object::cast_to<InputDefault>(Input::get_singleton());
	ASSERT_TRUE(input);
	for (bool emulating_at_focus : { true, false }) {
		SCOPED_TRACE(emulating_at_focus);
		input->set_emulate_mouse_from_touch(true);
		Ref<InputEventScreenTouch> touch;
		touch.instance();
		touch->set_index(0);
		touch->set_pressed(true);
		input->parse_input_event(touch);
		EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_LEFT));
		input->set_emulate_mouse_from_touch(emulating_at_focus);
		tree->notification(Node::NOTIFICATION_WM_FOCUS_IN);
		EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));
		touch->set_pressed(false);
		input->parse_input_event(touch);
	}
	input->set_emulate_mouse_from_touch(false);
	if (owned) {
		memdelete(owned);
	}
}

} // namespace QV_TEST_UNIT
