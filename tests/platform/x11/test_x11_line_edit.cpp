// A LineEdit on the real X11 platform: text and keys typed by xdotool reach
// the focused field, Control+C puts its (non-ASCII) selection on the X
// clipboard for xclip to read, and Control+V pastes what xclip owns.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "scene/gui/line_edit.h"
#include "tests/platform/x11/x11_scene_suite.h"
#include "tests/scene/gui/action_input.h"

namespace QV_TEST_UNIT {

namespace {

String utf8_text(const char *p_text) {
	String s;
	s.parse_utf8(p_text);
	return s;
}

class X11LineEdit : public X11SceneSuite {
protected:
	LineEdit *field = nullptr;
	std::string window;
	ActionInput actions; // the GUI's key steps read the action map

	void SetUp() override {
		X11SceneSuite::SetUp();
		field = memnew(LineEdit);
		field->set_position(Vector2(20, 20));
		field->set_size(Vector2(300, 30));
		tree->get_root()->add_child(field);
		field->grab_focus();
		focus_game_window();
		window = std::to_string(X11TestAccess::window());
	}
	void keys(const char *p_keys) { run_tool(QV_XDOTOOL, { "key", "--window", window, p_keys }); }
};

} // namespace

TEST_F(X11LineEdit, TypedTextAndEditingKeysReachTheField) {
	run_tool(QV_XDOTOOL, { "type", "--window", window, "Hello, field 5" });
	EXPECT_TRUE(pump_until([&]() { return field->get_text() == "Hello, field 5"; })) << field->get_text().utf8().get_data();
	keys("BackSpace");
	keys("ctrl+Left");
	keys("ctrl+BackSpace");
	EXPECT_TRUE(pump_until([&]() { return field->get_text() == "field "; })) << field->get_text().utf8().get_data();
}

TEST_F(X11LineEdit, CopyGoesToTheXClipboard) {
	field->set_text(utf8_text("naïve copy"));
	keys("ctrl+a");
	keys("ctrl+c");
	ASSERT_TRUE(pump_until([&]() { return x11_os()->get_clipboard() == utf8_text("naïve copy"); }));
	std::string out;
	EXPECT_EQ(run_tool(QV_XCLIP, { "-o", "-selection", "clipboard" }, &out), 0);
	EXPECT_EQ(out, "naïve copy");
}

TEST_F(X11LineEdit, PasteTakesWhatAnotherClientOwns) {
	field->set_text("<>");
	field->set_cursor_position(1);
	const OS::ProcessID pid = own_selection_with_xclip("clipboard", "from\txclip ü");
	keys("ctrl+v");
	EXPECT_TRUE(pump_until([&]() { return field->get_text() == utf8_text("<fromxclip ü>"); })) << field->get_text().utf8().get_data();
	x11_os()->kill(pid);
}

} // namespace QV_TEST_UNIT
