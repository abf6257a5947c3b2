// SpinBox: the value's text (decimals from the step, prefix and suffix),
// typed entries evaluated as expressions (and the entries refused), the
// arrows with their click repeat, the right-click jumps, the wheel while
// the field has the focus, and the press-and-drag that captures the
// pointer.

#include "core/os/input_hooks.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/spin_box.h"
#include "scene/main/timer.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/scene/gui/recording_icon.h"
#include "tests/support/child_process.h"
#include "tests/support/printed_lines.h"

namespace QV_TEST_UNIT {

namespace {

// What the spin box asked of the pointer.
int pointer_mode = 0;
std::vector<Vector2> pointer_warps;

class SpinBoxTest : public GuiFixture {
protected:
	ActionInput actions;
	Ref<RecordingIcon> updown;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<RecordingIcon>();
		updown = RecordingIcon::make(16, 20);
		pointer_mode = Input::MOUSE_MODE_VISIBLE;
		pointer_warps.clear();
		InputHooks::set_mouse_mode = [](int p_mode) { pointer_mode = p_mode; };
		InputHooks::get_mouse_mode = [] { return pointer_mode; };
		InputHooks::warp_mouse_position = [](const Vector2 &p_to) { pointer_warps.push_back(p_to); };
	}
	void TearDown() override {
		// Let go of any button a test left held.
		for (int b : { BUTTON_LEFT, BUTTON_RIGHT }) {
			mouse(b, Vector2(), false);
		}
		InputHooks::reset();
		GuiFixture::TearDown();
	}
	// A 100 x 40 spin box at (10, 10); its arrows (the icon) span x 94..110
	// in the root, the text field the rest, which keeps left and right
	// presses for itself.
	SpinBox *spin() {
		SpinBox *s = memnew(SpinBox);
		s->add_icon_override("updown", updown);
		s->set_position(Vector2(10, 10));
		s->set_size(Vector2(100, 40));
		root()->add_child(s);
		return s;
	}
	// A button as the platform reports it: the input state learns of it,
	// then the viewport delivers it. p_at is in the root's coordinates.
	void mouse(int p_button, const Vector2 &p_at, bool p_pressed, float p_factor = 1) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(p_at);
		mb->set_global_position(p_at);
		mb->set_button_index(p_button);
		mb->set_pressed(p_pressed);
		mb->set_factor(p_factor);
		if (p_pressed) {
			mb->set_button_mask(1 << (p_button - 1));
		}
		actions.input->parse_input_event(mb);
		tree->input_event(mb);
	}
	void move_to(const Vector2 &p_at, const Vector2 &p_relative, int p_mask = BUTTON_MASK_LEFT) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_position(p_at);
		mm->set_global_position(p_at);
		mm->set_relative(p_relative);
		mm->set_button_mask(p_mask);
		actions.input->parse_input_event(mm);
		tree->input_event(mm);
	}
	void type(const String &p_text) {
		for (int i = 0; i < p_text.length(); i++) {
			Ref<InputEventKey> k = ActionInput::key(0, true);
			k->set_unicode(p_text[i]);
			tree->input_event(k);
		}
	}
	void key(int p_scancode) {
		tree->input_event(ActionInput::key(p_scancode, true));
		tree->input_event(ActionInput::key(p_scancode, false));
	}
	String text(SpinBox *p_spin) { return p_spin->get_line_edit()->get_text(); }
};

} // namespace

TEST_F(SpinBoxTest, TheTextShowsTheStepsDecimalsBetweenPrefixAndSuffix) {
	SpinBox *s = spin();
	EXPECT_EQ(text(s), "0");
	struct Case {
		double step;
		double value;
		const char *prefix;
		const char *suffix;
		const char *text;
	};
	const Case cases[] = {
		{ 1, 5, "", "", "5" },
		{ 1, 5, "$", "", "$ 5" },
		{ 1, 5, "$", "kg", "$ 5 kg" },
		{ 1, 5, "", "kg", "5 kg" },
		{ 0.05, 0.1, "", "", "0.1" }, // two decimals, the trailing zero dropped
		{ 0.25, 0.5, "", "", "0.5" },
		{ 0.01, 0.37, "", "", "0.37" },
		{ 2.001, 4.002, "", "", "4.002" },
		{ 0, 1.0 / 3, "", "", "0.3333333333333333" }, // no step: 16 decimals
	};
	for (const Case &c : cases) {
		s->set_step(c.step);
		s->set_value(c.value);
		s->set_prefix(c.prefix);
		s->set_suffix(c.suffix);
		EXPECT_EQ(text(s), c.text) << c.step << " " << c.value;
	}
}

TEST_F(SpinBoxTest, ValuesSetOutsideTheTreeReachTheTextWhenItEnters) {
	SpinBox *s = memnew(SpinBox);
	s->set_value(42);
	EXPECT_EQ(text(s), "");
	EXPECT_EQ(s->get_minimum_size().x, s->get_line_edit()->get_combined_minimum_size().x); // no icon yet
	s->add_icon_override("updown", updown);
	root()->add_child(s);
	EXPECT_EQ(text(s), "42");
	EXPECT_EQ(s->get_minimum_size().x, s->get_line_edit()->get_combined_minimum_size().x + 16);
	EXPECT_EQ(s->get_line_edit()->get_margin(MARGIN_RIGHT), -16); // the field ends where the icon begins
}

TEST_F(SpinBoxTest, EntriesAreEvaluatedAndTheTextRefreshed) {
	SpinBox *s = spin();
	s->set_allow_greater(true);
	struct Case {
		const char *entry;
		double value; // from 3
		const char *text_after;
	};
	const Case cases[] = {
		{ "2*3+1", 7, "7" },
		{ "sqrt(16) + max(1, 2)", 6, "6" },
		{ "Vector2(3, 4).length_squared", 3, "3" }, // a member that is not one: evaluates to null
		{ "Vector2(3, 4).x", 3, "3" },
		{ "\"42\"", 42, "42" }, // a String holding a number
		{ "Vector2(1, 2)", 0, "0" }, // any other type counts as 0
		{ "true", 1, "1" },
		{ "null", 3, "3" }, // no value: unchanged, the text refreshed
		{ "NAN", 3, "3" }, // not a number is no value either
		{ "0.0 / 0", 3, "3" },
		{ "(1 +", 3, "(1 +" }, // does not parse: value and text stay
		{ "\"print(1)\"", 0, "0" }, // words inside a string are text
		// The built-in functions, and the methods of values.
		{ "print(5)", 3, "3" }, // prints, and gives no value
		{ "str(9)", 9, "9" },
		{ "typeof(3)", 2, "2" },
		{ "char(55)", 7, "7" },
		{ "ord(\"A\")", 65, "65" },
		{ "str2var(\"5\")", 5, "5" },
		{ "var2str(5)", 5, "5" },
		{ "var2str(5).length()", 1, "1" },
		{ "str(Array(var2bytes(\"abc\", false))).length()", 39, "39" },
		{ "bytes2var(PoolByteArray([2, 0, 0, 0, 6, 0, 0, 0]), false)", 6, "6" },
		{ "funcref(Object(), \"x\")", 0, "0" }, // an object counts as 0
		{ "len(\"abcd\")", 3, "3" }, // a method of the base object, and there is none
		{ "Vector2(3, 4).length()", 5, "5" },
		{ "\"abcd\".length()", 4, "4" },
		{ "Color(1, 0, 0).to_html(false).length()", 6, "6" },
		{ "[2, 7].back()", 7, "7" },
		{ "\"abcd\".to_upper().length()", 4, "4" },
		{ "\" a/b/file.txt \".strip_edges().get_file().get_basename().length()", 4, "4" },
		{ "\"12345\".left(2)", 12, "12" },
		{ "\"5\".insert(1, \"%31\".percent_decode())", 51, "51" },
		{ "\"ab\".md5_text().length()", 32, "32" },
		{ "PoolByteArray([9, 52, 50]).subarray(1, 2).get_string_from_ascii()", 42, "42" },
		{ "\"7\".repeat(2)", 77, "77" },
		{ "\"5\".pad_zeros(3)", 5, "5" },
		{ "\"\\\\\".c_escape().length()", 2, "2" },
		{ "\"8\".c_escape()", 8, "8" },
		{ "\"a\".replace(\"a\", \"aa\").length()", 2, "2" },
		{ "\"7\".format([])", 7, "7" },
		{ "PoolByteArray([1]).hex_encode()", 1, "1" },
		{ "\"aA1\".capitalize().length()", 5, "5" }, // spaces between the words
		{ "\"a,b\".split(\",\").size()", 2, "2" },
		{ "PoolStringArray([\"1\", \"2\"]).join(\"0\")", 102, "102" },
		{ "[1, 2].size()", 2, "2" },
		// Formats, with their widths and precisions.
		{ "\"%d\" % 8", 8, "8" },
		{ "\"%5d\" % 3", 3, "3" },
		{ "\"%05d\" % 8", 8, "8" },
		{ "\"%.1f\" % 2.0", 2, "2" },
		{ "(\"%*d\" % [9, 3]).length()", 9, "9" },
		{ "9 % 5", 4, "4" },
		// Refused, as an evaluation error: a count typed in sizes a result
		// past what an entry may build, texts multiply or grow at each step
		// past it, or an object would run a named method.
		{ "\"%474511595d\" % 3", 3, "3" },
		{ "\"%.474511595f\" % 3", 3, "3" },
		{ "\"%*d\" % [474511595, 3]", 3, "3" },
		{ "(char(37) + str(474511595) + char(100)) % 3", 3, "3" },
		{ "\"a\".repeat(474511595).length()", 3, "3" },
		{ "\"5\".pad_zeros(474511595).length()", 3, "3" },
		{ "[1].resize(474511595)", 3, "3" },
		{ "PoolByteArray([1]).decompress(474511595).size()", 3, "3" },
		{ "\"a\".repeat(5000).replace(\"a\", \"a\".repeat(5000)).length()", 3, "3" },
		{ "funcref(Object(), \"x\").is_valid()", 3, "3" },
		{ "[2, 1].sort_custom(funcref(Object(), \"x\"), \"call\")", 3, "3" },
	};
	PrintedLines printed;
	for (const Case &c : cases) {
		s->set_value(3);
		s->get_line_edit()->set_text(c.entry);
		s->apply();
		EXPECT_EQ(s->get_value(), c.value) << c.entry;
		EXPECT_EQ(std::string(text(s).utf8().get_data()), c.text_after) << c.entry;
	}
	EXPECT_EQ(printed.lines, std::vector<std::string>{ "5" }); // from print(5)
	// Steps each within the bounds, adding up: a text doubled by each call,
	// a list of texts of a million characters each. Past what an entry may
	// build (sixteen million) they are refused.
	const auto doubled = [](int p_calls) {
		String entry = "\"\\\\\"";
		for (int i = 0; i < p_calls; i++) {
			entry += ".c_escape()";
		}
		return entry + ".length()";
	};
	const auto listed = [](int p_texts) {
		String entry = "[";
		for (int i = 0; i < p_texts; i++) {
			entry += "\"%999999d\" % 1, ";
		}
		return entry + "].size()";
	};
	const std::pair<String, double> built[] = { { doubled(20), 1 << 20 }, { doubled(30), 3 }, { listed(4), 4 }, { listed(30), 3 } };
	for (const auto &b : built) {
		s->set_value(3);
		s->get_line_edit()->set_text(b.first);
		s->apply();
		EXPECT_EQ(s->get_value(), b.second) << b.first.utf8().get_data();
		EXPECT_EQ(text(s), String::num(b.second));
	}
	// A search of a long text for another long one compares them at each
	// position, for minutes: refused at once. In a child with a processor
	// time limit, so that a search that runs fails here instead of holding
	// up the suite.
	for (const char *search : { "(\"a\".repeat(300000) + \"b\") in \"a\".repeat(600000)", "\"a\".repeat(600000).find(\"a\".repeat(300000) + \"b\")" }) {
		const int status = run_with_cpu_limit(5, [&]() {
			s->set_value(3);
			s->get_line_edit()->set_text(search);
			s->apply();
			return s->get_value() == 3 && text(s) == "3" ? 0 : 1;
		});
		EXPECT_TRUE(exited_cleanly(status)) << search << (WIFSIGNALED(status) ? ": the search ran" : ": not refused");
	}
	// The prefix and suffix (each with its space) are taken off once.
	s->set_prefix("$");
	s->set_suffix("kg");
	s->get_line_edit()->set_text("$ 12 kg");
	s->apply();
	EXPECT_EQ(s->get_value(), 12);
	EXPECT_EQ(text(s), "$ 12 kg");
}

TEST_F(SpinBoxTest, TypedEntriesAreTakenOnEnterAndOnLeavingTheField) {
	SpinBox *s = spin();
	Control *other = placed(root(), Rect2(200, 0, 20, 20));
	other->set_focus_mode(Control::FOCUS_ALL);
	s->get_line_edit()->grab_focus();
	s->get_line_edit()->set_text("");
	type("2*3+1");
	EXPECT_EQ(text(s), "2*3+1");
	key(KEY_ENTER);
	EXPECT_EQ(s->get_value(), 0); // deferred
	flush();
	EXPECT_EQ(s->get_value(), 7);
	EXPECT_EQ(text(s), "7");
	key(KEY_END); // the field puts its caret at the start of new text
	key(KEY_BACKSPACE);
	type("5");
	other->grab_focus();
	flush();
	EXPECT_EQ(s->get_value(), 5);
	// A field that is not editable takes no typing.
	s->set_editable(false);
	s->get_line_edit()->grab_focus();
	type("9");
	EXPECT_EQ(text(s), "5");
}

TEST_F(SpinBoxTest, TheFieldKeepsItsPressesAndItsMenuTakingTheFocusIsNoConfirmation) {
	SpinBox *s = spin();
	s->set_value(50);
	Control *other = placed(root(), Rect2(200, 0, 20, 20));
	other->set_focus_mode(Control::FOCUS_ALL);
	// Presses over the text place the caret or open the menu, not step.
	mouse(BUTTON_LEFT, Vector2(20, 15), true);
	mouse(BUTTON_LEFT, Vector2(20, 15), false);
	mouse(BUTTON_RIGHT, Vector2(20, 15), true);
	mouse(BUTTON_RIGHT, Vector2(20, 15), false);
	EXPECT_EQ(s->get_value(), 50);
	PopupMenu *menu = s->get_line_edit()->get_menu();
	ASSERT_NE(menu, nullptr);
	EXPECT_TRUE(menu->is_visible());
	menu->hide();
	s->get_line_edit()->grab_focus();
	s->get_line_edit()->set_text("");
	type("2*3");
	key(KEY_MENU); // opens the menu with the focus on it
	ASSERT_TRUE(menu->is_visible());
	EXPECT_FALSE(s->get_line_edit()->has_focus());
	flush();
	EXPECT_EQ(s->get_value(), 50);
	EXPECT_EQ(text(s), "2*3");
	menu->hide();
	s->get_line_edit()->grab_focus();
	other->grab_focus();
	flush();
	EXPECT_EQ(s->get_value(), 6);
	EXPECT_EQ(text(s), "6");
}

TEST_F(SpinBoxTest, ALeftClickStepsAndHoldingRepeatsTowardTheHalfUnderThePointer) {
	SpinBox *s = spin();
	s->set_value(50);
	mouse(BUTTON_LEFT, Vector2(100, 29), true); // upper half: 19 < 20
	EXPECT_EQ(s->get_value(), 51);
	EXPECT_TRUE(s->get_line_edit()->has_focus());
	frame(0.5);
	EXPECT_EQ(s->get_value(), 51);
	frame(0.11); // 0.6 s have passed
	EXPECT_EQ(s->get_value(), 52);
	for (int i = 0; i < 4; i++) {
		frame(0.08); // each frame a little over the 0.075 s repeat
	}
	EXPECT_EQ(s->get_value(), 56);
	// Two pixels down, too little for a drag: over the lower half now.
	move_to(Vector2(100, 31), Vector2(0, 2));
	frame(0.08);
	EXPECT_EQ(s->get_value(), 55);
	mouse(BUTTON_LEFT, Vector2(100, 31), false);
	for (int i = 0; i < 4; i++) {
		frame(0.08);
	}
	EXPECT_EQ(s->get_value(), 55);
	// The middle counts as the lower half.
	mouse(BUTTON_LEFT, Vector2(100, 30), true);
	mouse(BUTTON_LEFT, Vector2(100, 30), false);
	EXPECT_EQ(s->get_value(), 54);
}

// A typed NaN is taken as no value. Stored, as the range stores one set
// from a script, it lies outside the bounds and the arrows no longer move it.
TEST_F(SpinBoxTest, ATypedNaNIsNoValueSoTheArrowsStillStep) {
	SpinBox *s = spin();
	s->set_value(3);
	for (const char *entry : { "NAN", "0.0 / 0" }) {
		s->get_line_edit()->set_text(entry);
		s->apply();
		mouse(BUTTON_LEFT, Vector2(100, 29), true);
		mouse(BUTTON_LEFT, Vector2(100, 29), false);
	}
	EXPECT_EQ(s->get_value(), 5);
	EXPECT_EQ(text(s), "5");
	s->set_value(NAN);
	mouse(BUTTON_LEFT, Vector2(100, 29), true);
	mouse(BUTTON_LEFT, Vector2(100, 29), false);
	EXPECT_TRUE(std::isnan(s->get_value()));
}

TEST_F(SpinBoxTest, RightClicksJumpToTheBoundsAndTheWheelNeedsTheFocus) {
	SpinBox *s = spin();
	s->set_page(10);
	s->set_value(50);
	struct Step {
		const char *what;
		int button;
		float y; // in the root
		float factor;
		double after;
	};
	const Step steps[] = {
		{ "wheel without focus", BUTTON_WHEEL_UP, 20, 1, 50 },
		{ "right, upper half", BUTTON_RIGHT, 15, 1, 90 }, // the maximum less the page
		{ "wheel up with focus", BUTTON_WHEEL_DOWN, 20, 1, 89 },
		{ "wheel up, factor 3", BUTTON_WHEEL_UP, 20, 3, 90 },
		{ "right, lower half", BUTTON_RIGHT, 45, 1, 0 },
		{ "wheel up", BUTTON_WHEEL_UP, 20, 1, 1 },
	};
	for (const Step &st : steps) {
		mouse(st.button, Vector2(100, st.y), true, st.factor);
		mouse(st.button, Vector2(100, st.y), false, st.factor);
		EXPECT_EQ(s->get_value(), st.after) << st.what;
	}
	// With step 0 only the right click moves the value.
	s->set_step(0);
	s->set_value(20);
	mouse(BUTTON_LEFT, Vector2(100, 15), true);
	mouse(BUTTON_LEFT, Vector2(100, 15), false);
	mouse(BUTTON_WHEEL_UP, Vector2(100, 15), true);
	EXPECT_EQ(s->get_value(), 20);
	mouse(BUTTON_RIGHT, Vector2(100, 15), true);
	EXPECT_EQ(s->get_value(), 90);
}

TEST_F(SpinBoxTest, PressingAndDraggingCapturesThePointerAndGrowsWithTheDistance) {
	SpinBox *s = spin();
	s->set_value(9);
	mouse(BUTTON_LEFT, Vector2(100, 15), true); // 10 after the press
	EXPECT_EQ(s->get_value(), 10);
	move_to(Vector2(100, 13), Vector2(0, -2)); // 2 pixels: not yet a drag
	EXPECT_EQ(pointer_mode, Input::MOUSE_MODE_VISIBLE);
	move_to(Vector2(100, 12), Vector2(0, -1)); // 3 pixels: captured
	EXPECT_EQ(pointer_mode, Input::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(s->get_value(), 10); // the motion that starts it changes nothing
	move_to(Vector2(100, -88), Vector2(0, -100)); // 10 + 0.01 x 100^1.8 = 49.81
	EXPECT_EQ(s->get_value(), 50);
	move_to(Vector2(100, 112), Vector2(0, 200)); // 100 down from the start: 10 - 39.81
	EXPECT_EQ(s->get_value(), 0); // clamped to the minimum
	frame(1); // no click repeat during a drag
	EXPECT_EQ(s->get_value(), 0);
	mouse(BUTTON_LEFT, Vector2(100, 112), false);
	EXPECT_EQ(pointer_mode, Input::MOUSE_MODE_VISIBLE);
	EXPECT_EQ(pointer_warps, std::vector<Vector2>{ Vector2(100, 15) }); // back where it was pressed
	// A release without a drag leaves the pointer alone.
	mouse(BUTTON_LEFT, Vector2(100, 15), true);
	mouse(BUTTON_LEFT, Vector2(100, 15), false);
	EXPECT_EQ(pointer_warps.size(), 1u);
}

TEST_F(SpinBoxTest, ANonEditableSpinBoxIgnoresTheMouseButStillShowsItsValue) {
	SpinBox *s = spin();
	s->set_value(5);
	s->set_editable(false);
	for (int b : { BUTTON_LEFT, BUTTON_RIGHT, BUTTON_WHEEL_UP }) {
		mouse(b, Vector2(20, 15), true);
		mouse(b, Vector2(20, 15), false);
	}
	EXPECT_EQ(s->get_value(), 5);
	s->set_prefix("x");
	EXPECT_EQ(text(s), "x 5");
}

TEST_F(SpinBoxTest, TheIconIsDrawnCentredAtTheRightEdge) {
	SpinBox *s = spin();
	s->set_size(Vector2(100.7, 41));
	updown->drawn.clear();
	frame();
	EXPECT_EQ(updown->drawn, std::vector<Point2>{ Point2(84, 10) }); // (41 - 20) / 2
	EXPECT_EQ(updown->modulate, Color(1, 1, 1, 1));
	s->add_icon_override("updown", RecordingIcon::make(24, 20));
	frame();
	EXPECT_EQ(s->get_line_edit()->get_margin(MARGIN_RIGHT), -24);
}

} // namespace QV_TEST_UNIT
