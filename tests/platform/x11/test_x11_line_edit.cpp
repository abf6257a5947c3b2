// A LineEdit on the real X11 platform: text and keys typed by xdotool reach
// the focused field (characters off the keyboard too), Control+C puts its (non-ASCII) selection on the X
// clipboard for xclip to read, and Control+V pastes what xclip owns.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "scene/gui/line_edit.h"
#include "tests/platform/x11/x11_scene_suite.h"
#include "tests/scene/gui/action_input.h"

#include <cstdlib>
#include <string>

namespace QV_TEST_UNIT {

namespace {

String utf8_text(const char *p_text) {
	String s;
	s.parse_utf8(p_text);
	return s;
}

// xdotool reads the text to type in its locale's encoding, and the tests
// run in the C locale: while alive, its children run in a UTF-8 one.
class Utf8Children {
	std::string old;
	bool had_old;

public:
	Utf8Children() {
		const char *value = getenv("LC_ALL");
		had_old = value != nullptr;
		old = value ? value : "";
		setenv("LC_ALL", "C.UTF-8", 1);
	}
	~Utf8Children() {
		if (had_old) {
			setenv("LC_ALL", old.c_str(), 1);
		} else {
			unsetenv("LC_ALL");
		}
	}
	Utf8Children(const Utf8Children &) = delete;
	Utf8Children &operator=(const Utf8Children &) = delete;
};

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

// xdotool types characters the keyboard lacks by binding them to a spare
// key for the moment of the press: the field must follow the new mapping.
TEST_F(X11LineEdit, TypedCharactersOffTheKeyboardArriveAsTyped) {
	struct Case {
		const char *typed;
	};
	const Case cases[] = {
		{ "Grüße €5" },
		// The same spare key again and again. (Capitals cannot be asked:
		// a key bound to one letter gives its small form without Shift.)
		{ "ñç åø" },
		{ "日本 → x" },
	};
	Utf8Children utf8;
	// xdotool rebinds the spare key for the next character right after a
	// press, and the game reads the binding when the event reaches it: on a
	// loaded machine the binding may already have moved on. Slow tries for a
	// while tell that race from a game that never follows a mapping (which
	// gets every such character wrong on every try).
	const int seconds = 3 * X11_WAIT_SECONDS;
	for (const Case &c : cases) {
		const bool arrived = try_until([&]() {
			field->clear();
			run_tool(QV_XDOTOOL, { "type", "--delay", "60", "--window", window, c.typed });
			return pump_until([&]() { return field->get_text() == utf8_text(c.typed); });
		}, seconds);
		EXPECT_TRUE(arrived) << c.typed << " typed for " << seconds << " s arrived as " << field->get_text().utf8().get_data();
	}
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
