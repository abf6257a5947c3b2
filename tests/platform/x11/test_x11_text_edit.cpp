// A TextEdit on the real X11 platform: text typed by xdotool (characters
// off the keyboard and Return too) reaches the focused editor, and the
// real pointer selects by dragging and by double-clicking a word, at the
// places the theme's font metrics give.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "scene/gui/text_edit.h"
#include "scene/resources/style_box.h"
#include "tests/platform/x11/x11_scene_suite.h"
#include "tests/scene/gui/action_input.h"

#include <cstdlib>
#include <string>

namespace QV_TEST_UNIT {

namespace {

String te_utf8(const char *p_text) {
	String s;
	s.parse_utf8(p_text);
	return s;
}

const Vector2 EDITOR_AT(20, 20);

class X11TextEdit : public X11SceneSuite {
protected:
	TextEdit *editor = nullptr;
	std::string window;
	ActionInput actions; // the GUI's key steps read the action map

	void SetUp() override {
		X11SceneSuite::SetUp();
		editor = memnew(TextEdit);
		editor->set_position(EDITOR_AT);
		editor->set_size(Vector2(400, 200));
		tree->get_root()->add_child(editor);
		editor->grab_focus();
		focus_game_window();
		window = std::to_string(X11TestAccess::window());
	}
	void xdo(std::vector<std::string> p_args) {
		p_args.insert(p_args.begin() + 1, { "--window", window });
		run_tool(QV_XDOTOOL, p_args);
	}
	// The window point on the left half of a character: the text starts at
	// the normal box's left margin (no gutters are shown), and rows are
	// line spacing plus the font's height.
	std::vector<std::string> point(int p_line, int p_column) const {
		const Ref<StyleBox> box = editor->get_stylebox("normal");
		const Ref<Font> font = editor->get_font("font");
		const int row = int(editor->get_constant("line_spacing") + font->get_height());
		const int x = int(EDITOR_AT.x + box->get_margin(MARGIN_LEFT)) + editor->get_column_x_offset(p_column, editor->get_line(p_line)) + 2;
		const int y = int(EDITOR_AT.y + box->get_margin(MARGIN_TOP)) + p_line * row + row / 2;
		return { std::to_string(x), std::to_string(y) };
	}
	void move_to(int p_line, int p_column) {
		const std::vector<std::string> at = point(p_line, p_column);
		xdo({ "mousemove", at[0], at[1] });
	}
};

// xdotool reads the text to type in its locale's encoding, and the tests
// run in the C locale: while alive, its children run in a UTF-8 one.
class TeUtf8Children {
	std::string old;
	bool had_old;

public:
	TeUtf8Children() {
		const char *value = getenv("LC_ALL");
		had_old = value != nullptr;
		old = value ? value : "";
		setenv("LC_ALL", "C.UTF-8", 1);
	}
	~TeUtf8Children() {
		if (had_old) {
			setenv("LC_ALL", old.c_str(), 1);
		} else {
			unsetenv("LC_ALL");
		}
	}
	TeUtf8Children(const TeUtf8Children &) = delete;
	TeUtf8Children &operator=(const TeUtf8Children &) = delete;
};

} // namespace

// xdotool binds characters the keyboard lacks to a spare key for the
// moment of the press, and may rebind it before a loaded game reads the
// event: slow tries for a while tell that race from an editor that never
// follows a mapping.
TEST_F(X11TextEdit, TypedTextOffTheKeyboardAndReturnArriveAsTyped) {
	TeUtf8Children utf8;
	const char *first = "Grüße €5";
	const char *second = "日本 ñ";
	const int seconds = 3 * X11_WAIT_SECONDS;
	const bool arrived = try_until([&]() {
		editor->set_text("");
		run_tool(QV_XDOTOOL, { "type", "--delay", "60", "--window", window, first });
		xdo({ "key", "Return" });
		run_tool(QV_XDOTOOL, { "type", "--delay", "60", "--window", window, second });
		return pump_until([&]() { return editor->get_text() == te_utf8(first) + "\n" + te_utf8(second); });
	}, seconds);
	EXPECT_TRUE(arrived) << "typed for " << seconds << " s, the text is " << editor->get_text().utf8().get_data();
	EXPECT_EQ(editor->get_line_count(), 2);
	EXPECT_EQ(editor->cursor_get_line(), 1);
	EXPECT_EQ(editor->cursor_get_column(), 4);
	// The typing after Return is one step, Return another.
	xdo({ "key", "ctrl+z" });
	EXPECT_TRUE(pump_until([&]() { return editor->get_text() == te_utf8(first) + "\n"; })) << editor->get_text().utf8().get_data();
}

TEST_F(X11TextEdit, ThePointerSelectsByDraggingAndByDoubleClicking) {
	editor->set_text(te_utf8("héllo wörld\nsecond line"));
	move_to(0, 6);
	xdo({ "mousedown", "1" });
	move_to(1, 3);
	move_to(1, 6);
	xdo({ "mouseup", "1" });
	EXPECT_TRUE(pump_until([&]() { return editor->get_selection_text() == te_utf8("wörld\nsecond"); })) << editor->get_selection_text().utf8().get_data();
	EXPECT_EQ(editor->cursor_get_line(), 1);
	EXPECT_EQ(editor->cursor_get_column(), 6);

	move_to(0, 2);
	xdo({ "click", "--repeat", "2", "--delay", "80", "1" });
	EXPECT_TRUE(pump_until([&]() { return editor->get_selection_text() == te_utf8("héllo"); })) << editor->get_selection_text().utf8().get_data();
}

} // namespace QV_TEST_UNIT
