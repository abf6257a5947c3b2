// Rich text input through the viewport's GUI routing, in the measured font:
// link signals in order for hovering, leaving and clicking; the pointer's
// shape; selection by dragging and by double clicks, and its copy; the
// wheel, pan gestures and keys scrolling only while they should.

#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/scroll_bar.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/rich_text_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using RTL = RichTextLabel;
using Log = std::vector<std::string>;

// Logs "signal:meta" for the label's three link signals.
class MetaSignalLog : public Object {
	QVCLASS(MetaSignalLog, Object);

	void _record(const Variant &p_meta, const String &p_signal) {
		entries.push_back(std::string(p_signal.utf8().get_data()) + ":" + std::string(String(p_meta).utf8().get_data()));
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("_record", &MetaSignalLog::_record); }

public:
	Log entries;
	void watch(Object *p_label) {
		for (const char *s : { "meta_clicked", "meta_hover_started", "meta_hover_ended" }) {
			p_label->connect(s, this, "_record", varray(s));
		}
	}
	Log take() {
		Log out;
		out.swap(entries);
		return out;
	}
};

class RichTextInputTest : public RichTextFixture {
protected:
	ActionInput input_state;
	MetaSignalLog *log = nullptr;

	void SetUp() override {
		RichTextFixture::SetUp();
		register_classes<MetaSignalLog>();
		log = memnew(MetaSignalLog);
		log->watch(label);
		laid_out(Size2(200, 100));
	}
	void TearDown() override {
		memdelete(log);
		RichTextFixture::TearDown();
	}
	// "go here or there": "here" is the link "first" (x 24 to 64), "there"
	// the link 7 (x 92 to 142).
	void two_links() {
		label->add_text("go ");
		label->push_meta("first");
		label->add_text("here");
		label->pop();
		label->add_text(" or ");
		label->push_meta(7);
		label->add_text("there");
		label->pop();
		glyphs();
	}
	void press(const Vector2 &p_pos, bool p_pressed, bool p_double = false) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(p_pressed);
		mb->set_doubleclick(p_double);
		mb->set_button_mask(p_pressed ? 1 : 0);
		SceneFixture::tree->input_event(mb);
	}
	void click(const Vector2 &p_pos) {
		press(p_pos, true);
		press(p_pos, false);
	}
	void drag(const Vector2 &p_pos) { motion(p_pos, Vector2(), 1); }
	// Sends a pressed key (and its release); whether the label took it.
	bool key(uint32_t p_scancode, bool p_ctrl = false, bool p_shift = false, bool p_alt = false) {
		bool accepted = false;
		for (const bool pressed : { true, false }) {
			Ref<InputEventKey> k = new_event<InputEventKey>();
			k->set_scancode(p_scancode);
			k->set_pressed(pressed);
			k->set_control(p_ctrl);
			k->set_shift(p_shift);
			k->set_alt(p_alt);
			SceneFixture::tree->input_event(k);
			accepted = accepted || SceneFixture::tree->is_input_handled();
		}
		return accepted;
	}
	std::string clipboard() { return OS::get_singleton()->get_clipboard().utf8().get_data(); }
};

} // namespace

TEST_F(RichTextInputTest, HoveringLinksStartsAndEndsInOrder) {
	two_links();
	struct Step {
		Vector2 to;
		Log signals;
	};
	const Step steps[] = {
		{ Vector2(30, 5), { "meta_hover_started:first" } },
		{ Vector2(40, 5), {} },
		{ Vector2(100, 5), { "meta_hover_ended:first", "meta_hover_started:7" } },
		{ Vector2(80, 5), { "meta_hover_ended:7" } }, // plain text between them
		{ Vector2(80, 50), {} },
		{ Vector2(30, 5), { "meta_hover_started:first" } },
	};
	for (const Step &s : steps) {
		motion(s.to);
		EXPECT_EQ(log->take(), s.signals) << s.to.x << "," << s.to.y;
	}
	// Leaving the control ends the hover, once.
	label->notification(Control::NOTIFICATION_MOUSE_EXIT);
	label->notification(Control::NOTIFICATION_MOUSE_EXIT);
	EXPECT_EQ(log->take(), (Log{ "meta_hover_ended:first" }));
	// A hovered link that clear() took away is still reported as left.
	motion(Vector2(100, 5));
	label->clear();
	label->add_text("plain");
	glyphs();
	motion(Vector2(10, 5));
	EXPECT_EQ(log->take(), (Log{ "meta_hover_started:7", "meta_hover_ended:7" }));
	// So is one that remove_line took away, once the pointer leaves it.
	label->clear();
	label->push_meta("go");
	label->add_text("link");
	label->pop();
	label->add_text("\nplain");
	glyphs();
	motion(Vector2(5, 5));
	EXPECT_TRUE(label->remove_line(0));
	glyphs();
	EXPECT_EQ(log->take(), (Log{ "meta_hover_started:go" }));
	motion(Vector2(5, 5)); // now over "plain"
	EXPECT_EQ(log->take(), (Log{ "meta_hover_ended:go" }));
}

TEST_F(RichTextInputTest, AReleaseOnALinkClicksIt) {
	two_links();
	struct Case {
		const char *name;
		Vector2 press_at, release_at;
		bool scroll_between;
		Log signals;
	};
	const Case cases[] = {
		{ "a click", Vector2(30, 5), Vector2(30, 5), false, { "meta_clicked:first" } },
		{ "the release decides", Vector2(30, 5), Vector2(100, 5), false, { "meta_clicked:7" } },
		{ "released off the text", Vector2(30, 5), Vector2(150, 5), false, {} },
		{ "released beside the words", Vector2(30, 5), Vector2(20, 5), false, {} },
		{ "the view scrolled meanwhile", Vector2(30, 5), Vector2(30, 5), true, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		press(c.press_at, true);
		if (c.scroll_between) {
			label->_scroll_changed(1);
		}
		press(c.release_at, false);
		EXPECT_EQ(log->take(), c.signals);
	}
	// Without underlines the link still reports, but the pointer stays an arrow.
	label->set_meta_underline(false);
	glyphs();
	click(Vector2(100, 5));
	EXPECT_EQ(log->take(), (Log{ "meta_clicked:7" }));
	EXPECT_EQ(label->get_cursor_shape(Point2(100, 5)), Control::CURSOR_ARROW);
}

TEST_F(RichTextInputTest, ThePointerShapeShowsLinksAndPendingPresses) {
	two_links();
	EXPECT_EQ(label->get_cursor_shape(Point2(30, 5)), Control::CURSOR_POINTING_HAND);
	EXPECT_EQ(label->get_cursor_shape(Point2(5, 5)), Control::CURSOR_ARROW);
	EXPECT_EQ(label->get_cursor_shape(Point2(150, 5)), Control::CURSOR_ARROW);
	label->set_selection_enabled(true);
	press(Vector2(5, 5), true);
	EXPECT_EQ(label->get_cursor_shape(Point2(30, 5)), Control::CURSOR_IBEAM);
	press(Vector2(5, 5), false);
	// Stale caches answer nothing until the next draw.
	label->add_text("!");
	EXPECT_EQ(label->get_cursor_shape(Point2(30, 5)), Control::CURSOR_ARROW);
	motion(Vector2(30, 5));
	click(Vector2(30, 5));
	EXPECT_EQ(log->take(), Log());
	glyphs();
	EXPECT_EQ(label->get_cursor_shape(Point2(30, 5)), Control::CURSOR_POINTING_HAND);
}

TEST_F(RichTextInputTest, DraggingSelectsAndTheCommandKeyCopies) {
	label->add_text("Hello");
	label->add_newline();
	label->push_color(Color(1, 0, 0));
	label->add_image(texture(4, 4));
	label->add_text("World");
	glyphs();
	label->set_selection_enabled(true);
	label->grab_focus();
	OS::get_singleton()->set_clipboard("before");
	// Character 1 of Hello (its e at x 10) to character 2 of World (its r
	// at x 24, after the image), either way; the image is skipped.
	const struct {
		Vector2 from, to;
	} drags[] = { { Vector2(16, 5), Vector2(30, 15) }, { Vector2(30, 15), Vector2(16, 5) } };
	for (const auto &d : drags) {
		press(d.from, true);
		drag(d.to);
		press(d.to, false);
		EXPECT_TRUE(label->selection.active);
		EXPECT_TRUE(key(KEY_C, true));
		EXPECT_EQ(clipboard(), "ello\nWor");
	}
	// Back onto the pressed character: nothing is selected.
	press(Vector2(16, 5), true);
	EXPECT_FALSE(label->selection.active); // a new press clears the range
	drag(Vector2(30, 15));
	EXPECT_TRUE(label->selection.active);
	drag(Vector2(16, 5));
	EXPECT_FALSE(label->selection.active);
	press(Vector2(16, 5), false);

	// Ctrl+Insert copies too; Ctrl+C with nothing selected is still taken.
	press(Vector2(16, 5), true);
	drag(Vector2(36, 5));
	press(Vector2(36, 5), false);
	OS::get_singleton()->set_clipboard("before");
	EXPECT_TRUE(key(KEY_INSERT, true));
	EXPECT_EQ(clipboard(), "ell");
	EXPECT_FALSE(key(KEY_INSERT, false, true)); // Shift+Insert
	EXPECT_FALSE(key(KEY_C, true, false, true)); // Ctrl+Alt+C
	click(Vector2(16, 5));
	OS::get_singleton()->set_clipboard("before");
	EXPECT_TRUE(key(KEY_C, true));
	EXPECT_EQ(clipboard(), "before");

	// Turning selection off clears the range and lets the focus go.
	press(Vector2(16, 5), true);
	drag(Vector2(36, 5));
	press(Vector2(36, 5), false);
	label->set_selection_enabled(false);
	EXPECT_FALSE(label->selection.active);
	EXPECT_FALSE(label->has_focus());
	EXPECT_EQ(label->get_focus_mode(), Control::FOCUS_NONE);
	press(Vector2(16, 5), true);
	EXPECT_EQ(label->selection.click, nullptr);
	press(Vector2(16, 5), false);
}

TEST_F(RichTextInputTest, ADoubleClickSelectsTheWordUnderIt) {
	label->add_text("ab cd");
	glyphs();
	label->set_selection_enabled(true);
	press(Vector2(30, 5), true, true);
	press(Vector2(30, 5), false);
	EXPECT_TRUE(label->selection.active);
	EXPECT_EQ(label->selection.from_char, 3);
	EXPECT_EQ(label->selection.to_char, 4);
	EXPECT_EQ(label->selection.click, nullptr); // a double click presses nothing
	// On the space (x 20 to 24, its middle passed) the range stays.
	press(Vector2(23, 5), true, true);
	EXPECT_EQ(label->selection.from_char, 3);
	EXPECT_TRUE(label->selection.active);
}

TEST_F(RichTextInputTest, TheWheelPanAndKeysScrollWhileTheyShould) {
	label->set_size(Size2(200, 32));
	label->set_selection_enabled(true);
	label->grab_focus();
	label->add_text("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
	glyphs();
	ScrollBar *bar = label->scroll_bar;
	ASSERT_TRUE(bar->is_visible());
	ASSERT_EQ(bar->get_page(), 32);
	auto wheel = [&](int p_button, bool p_pressed, float p_factor) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(Vector2(10, 10));
		mb->set_global_position(Vector2(10, 10));
		mb->set_button_index(p_button);
		mb->set_pressed(p_pressed);
		mb->set_factor(p_factor);
		SceneFixture::tree->input_event(mb);
	};
	// A notch is a press and a release: each moves a sixteenth of a page.
	wheel(BUTTON_WHEEL_DOWN, true, 1);
	EXPECT_EQ(bar->get_value(), 2);
	wheel(BUTTON_WHEEL_DOWN, false, 1);
	EXPECT_EQ(bar->get_value(), 4);
	wheel(BUTTON_WHEEL_UP, true, 2);
	EXPECT_EQ(bar->get_value(), 0);
	Ref<InputEventPanGesture> pan = new_event<InputEventPanGesture>();
	pan->set_position(Vector2(10, 10));
	pan->set_delta(Vector2(0, 4));
	label->_gui_input(pan);
	EXPECT_EQ(bar->get_value(), 8);

	struct KeyCase {
		uint32_t key;
		bool ctrl;
		double from, to;
	};
	const KeyCase keys[] = {
		{ KEY_PAGEDOWN, false, 0, 32 },
		{ KEY_PAGEUP, false, 50, 18 },
		{ KEY_DOWN, false, 10, 20 }, // the normal font's height
		{ KEY_UP, false, 20, 10 },
		{ KEY_END, false, 0, 68 }, // as far as the range goes
		{ KEY_HOME, false, 30, 0 },
		{ KEY_PAGEDOWN, true, 0, 32 }, // Control does not stop them
	};
	for (const KeyCase &k : keys) {
		bar->set_value(k.from);
		EXPECT_TRUE(key(k.key, k.ctrl)) << k.key;
		EXPECT_EQ(bar->get_value(), k.to) << k.key;
	}
	bar->set_value(0);
	EXPECT_FALSE(key(KEY_PAGEDOWN, false, true)); // with Shift
	EXPECT_EQ(bar->get_value(), 0);

	// Not scrolling: the wheel does nothing, the bar goes, keys pass.
	label->set_scroll_active(false);
	glyphs();
	wheel(BUTTON_WHEEL_DOWN, true, 1);
	EXPECT_EQ(bar->get_value(), 0);
	EXPECT_FALSE(bar->is_visible());
	EXPECT_FALSE(key(KEY_PAGEDOWN));
}

} // namespace QV_TEST_UNIT
