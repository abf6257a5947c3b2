// A RichTextLabel under real input from xdotool, routed through the root
// viewport: the pointer hovering two links and clicking one gives the link
// signals in order, and a drag selection copied with Control+C reaches the
// X clipboard for xclip to read.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_test_support.h"
#undef Font

#include "scene/gui/rich_text_label.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "tests/platform/x11/x11_scene_suite.h"
#include "tests/scene/gui/action_input.h"

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Logs "signal:meta" for the label's link signals.
class RealMetaLog : public Object {
	QVCLASS(RealMetaLog, Object);

	void _record(const Variant &p_meta, const String &p_signal) {
		entries.push_back(std::string(p_signal.utf8().get_data()) + ":" + std::string(String(p_meta).utf8().get_data()));
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("_record", &RealMetaLog::_record); }

public:
	Log entries;
};

class X11RichText : public X11SceneSuite {
protected:
	ActionInput actions;
	RichTextLabel *label = nullptr;
	RealMetaLog *log = nullptr;
	std::string window;

	void SetUp() override {
		X11SceneSuite::SetUp();
		if (!ClassDB::class_exists("RealMetaLog")) {
			ClassDB::register_class<RealMetaLog>();
		}
		log = memnew(RealMetaLog);
		// Every character 10 wide, a space 4, lines 10 high.
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(10);
		font->set_ascent(8);
		for (CharType c = 'a'; c <= 'z'; c++) {
			font->add_char(c, -1, Rect2(0, 0, 10, 10), Vector2(), 10);
		}
		font->add_char(' ', -1, Rect2(0, 0, 4, 10), Vector2(), 4);
		label = memnew(RichTextLabel);
		label->add_font_override("normal_font", font);
		label->add_style_override("normal", memnew(StyleBoxEmpty));
		label->add_constant_override("line_separation", 0);
		label->set_position(Vector2(20, 20));
		label->set_size(Vector2(280, 60));
		label->set_selection_enabled(true);
		tree->get_root()->add_child(label);
		for (const char *s : { "meta_clicked", "meta_hover_started", "meta_hover_ended" }) {
			label->connect(s, log, "_record", varray(s));
		}
		window = std::to_string(X11TestAccess::window());
	}
	void TearDown() override {
		X11SceneSuite::TearDown();
		memdelete(log);
	}
	void xdo(const std::vector<std::string> &p_args) {
		std::vector<std::string> args = p_args;
		args.insert(args.begin() + 1, { "--window", window });
		run_tool(QV_XDOTOOL, args);
	}
	// Runs the steps, then waits until the log holds what is expected.
	bool steps_give(const std::vector<std::vector<std::string>> &p_steps, const Log &p_expected) {
		log->entries.clear();
		for (const std::vector<std::string> &s : p_steps) {
			xdo(s);
		}
		return pump_until([&]() { return log->entries == p_expected; });
	}
};

} // namespace

TEST_F(X11RichText, RealPointerHoversAndClicksLinksAndCopiesADragSelection) {
	// "here" is the link first at window x 44 to 84, "there" the link 7 at
	// 112 to 162, both on the row from y 20 to 30; then a line of words.
	label->add_text("go ");
	label->push_meta("first");
	label->add_text("here");
	label->pop();
	label->add_text(" or ");
	label->push_meta(7);
	label->add_text("there");
	label->pop();
	label->add_text("\nselect these words");
	label->update();
	MessageQueue::get_singleton()->flush(); // the draw lays the lines out
	ASSERT_EQ(label->main->first_dirty_line, label->main->lines.size());
	focus_game_window();
	label->grab_focus();

	struct Case {
		const char *what;
		std::vector<std::vector<std::string>> steps;
		Log signals;
	};
	const Case cases[] = {
		{ "onto the first link", { { "mousemove", "50", "25" } }, { "meta_hover_started:first" } },
		{ "a click on it", { { "click", "1" } }, { "meta_clicked:first" } },
		{ "over to the second", { { "mousemove", "120", "25" } }, { "meta_hover_ended:first", "meta_hover_started:7" } },
		{ "pressed there, released on the first", { { "mousedown", "1" }, { "mousemove", "60", "25" }, { "mouseup", "1" } },
				{ "meta_hover_ended:7", "meta_hover_started:first", "meta_clicked:first" } },
		{ "out of the label", { { "mousemove", "200", "200" } }, { "meta_hover_ended:first" } },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(steps_give(c.steps, c.signals)) << c.what;
	}

	// From the s of "select" to the s of "these" (its middle passed).
	xdo({ "mousemove", "22", "35" });
	xdo({ "mousedown", "1" });
	xdo({ "mousemove", "120", "35" });
	xdo({ "mouseup", "1" });
	EXPECT_TRUE(pump_until([&]() { return label->selection.active && !label->selection.click; }));
	xdo({ "key", "ctrl+c" });
	ASSERT_TRUE(pump_until([&]() { return x11_os()->get_clipboard() == "select thes"; })) << x11_os()->get_clipboard().utf8().get_data();
	std::string out;
	EXPECT_EQ(run_tool(QV_XCLIP, { "-o", "-selection", "clipboard" }, &out), 0);
	EXPECT_EQ(out, "select thes");
}

} // namespace QV_TEST_UNIT
