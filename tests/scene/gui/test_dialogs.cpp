// WindowDialog: the title bar and resize border in hit tests and drags,
// the title's place, the minimum size, keeping the frame in the viewport,
// the close button. AcceptDialog and ConfirmationDialog: the button row,
// what each button does and in which order, the hand layout of content.

#include "core/os/engine.h"
#include "scene/gui/box_container.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/label.h"
#include "scene/resources/style_box.h"
#include "tests/scene/gui/popup_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Records when its hooks run, and whether it was still visible then.
class HookedDialog : public ConfirmationDialog {
	QVCLASS(HookedDialog, ConfirmationDialog);

protected:
	// The entry notes visibility at the moment the hook runs, which is how a test tells a hook run
	// before hiding from one run after it. All three overrides write through log without checking
	// it.
	void ok_pressed() override { log->entries.push_back(is_visible() ? "ok_pressed (shown)" : "ok_pressed (hidden)"); }
	void cancel_pressed() override { log->entries.push_back(is_visible() ? "cancel_pressed (shown)" : "cancel_pressed (hidden)"); }
	void custom_action(const String &p_action) override { log->entries.push_back(std::string("custom_action ") + p_action.utf8().get_data()); }

public:
	// Not owned. A test points it at its tape right after creating the dialog, before anything can
	// reach a hook.
	SignalTape *log = nullptr;
};

// Gives each test a theme with fixed measures, so the pixel numbers in the tests follow from
// SetUp() and not from a default theme. A change to a constant there shifts the expected values
// below.
class DialogTest : public PopupFixture {
protected:
	Ref<Theme> dialog_theme;
	Ref<StyleBoxFlat> frame_box;

	// The base fixture is set up first, since root() and the class registration are used straight
	// after it.
	void SetUp() override {
		PopupFixture::SetUp();
		register_classes<HookedDialog>();
		// The area that the frame has to stay within in ShowingKeepsTheFrameInTheViewport: 1024
		// wide, 600 high.
		root()->set_size(Size2(1024, 600));
		frame_box.instance();
		// Left, top, right, bottom, in the order of the Margin values. The frame is drawn this far
		// outside the control's own rect, so the title bar lies at negative y.
		const float expand[] = { 8, 24, 8, 6 };
		for (int i = 0; i < 4; i++) {
			frame_box->set_expand_margin_size(Margin(i), expand[i]);
		}
		dialog_theme.instance();
		dialog_theme->set_stylebox("panel", "WindowDialog", frame_box);
		// With a title 20 high and a border of 4, a resizable dialog reaches from y = -24 to 4
		// below its bottom edge, and the top resize strip ends at -20 + 4 = -16.
		dialog_theme->set_constant("scaleborder_size", "WindowDialog", 4);
		dialog_theme->set_constant("title_height", "WindowDialog", 20);
		dialog_theme->set_constant("close_h_ofs", "WindowDialog", 18);
		dialog_theme->set_constant("close_v_ofs", "WindowDialog", 18);
		dialog_theme->set_icon("close", "WindowDialog", texture(16, 16));
		dialog_theme->set_icon("close_highlight", "WindowDialog", texture(16, 16));
		dialog_theme->set_font("title_font", "WindowDialog", font(14, 11));
		dialog_theme->set_constant("margin", "Dialogs", 8);
		dialog_theme->set_constant("button_margin", "Dialogs", 32);
	}
	// Builds a dialog that is in the tree but not yet shown; tests that need it visible call
	// popup(). The theme is set before the dialog enters the tree, and the rect afterwards, so the
	// theme's measures are in place when the size is applied.
	template <class T = WindowDialog>
	T *dialog(const Rect2 &p_rect = Rect2(100, 100, 200, 100)) {
		T *d = memnew(T);
		d->set_theme(dialog_theme);
		root()->add_child(d);
		d->set_position(p_rect.position);
		d->set_size(p_rect.size);
		return d;
	}
	// The button row as texts, "|" for a spacer.
	static std::vector<std::string> row_of(AcceptDialog *p_dialog) {
		std::vector<std::string> out;
		// The row is reached through the OK button's parent, so this works for each dialog derived
		// from AcceptDialog. A child that isn't a Button counts as a spacer.
		Node *row = p_dialog->get_ok()->get_parent();
		for (int i = 0; i < row->get_child_count(); i++) {
			const Button *b = Object::cast_to<Button>(row->get_child(i));
			// The utf8() temporary lasts until the end of the statement, by which time push_back
			// has made its own string from it.
			out.push_back(b ? b->get_text().utf8().get_data() : "|");
		}
		return out;
	}
};

} // namespace

TEST_F(DialogTest, ZonesOfTheTitleBarAndTheBorder) {
	WindowDialog *d = dialog();
	d->set_resizable(true);
	struct Case {
		Vector2 at;
		int zone;
	};
	// Zones are bits: 1 move, 2 top, 4 right, 8 bottom, 16 left, and a corner is the sum of two.
	// In a 200 x 100 dialog (198, -23) is above -16 and within 4 of the right edge, giving 2 + 4 =
	// 6; (-3, 100) gives 16 + 8 = 24. At y = -15 the top strip is over and the title bar moves.
	const Case cases[] = {
		{ { -2, -22 }, 18 }, { { 100, -17 }, 2 }, { { 100, -15 }, 1 }, { { 199, 50 }, 4 },
		{ { 100, 97 }, 8 }, { { 100, 50 }, 0 }, { { -3, 100 }, 24 }, { { 198, -23 }, 6 }, { { 197, 99 }, 12 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(d->_drag_hit_test(c.at), c.zone) << c.at.x << ", " << c.at.y;
	}
	// The resizable area is the rect grown by 4 on each side plus the title's 20 on top. The near
	// edges belong to it and the far ones don't: y = -24 is in, y = 100 + 4 is out.
	EXPECT_TRUE(d->has_point(Vector2(-4, -24)));
	EXPECT_FALSE(d->has_point(Vector2(-5, 0)));
	EXPECT_FALSE(d->has_point(Vector2(0, 104)));
	// Without resizing the border is gone: only the rect and the 20 pixels of title remain, and
	// what was the top left corner now just moves the dialog.
	d->set_resizable(false);
	EXPECT_TRUE(d->has_point(Vector2(0, -20)));
	EXPECT_FALSE(d->has_point(Vector2(0, -21)));
	EXPECT_FALSE(d->has_point(Vector2(200, 0)));
	EXPECT_EQ(d->_drag_hit_test(Vector2(-2, -22)), WindowDialog::ZONE_MOVE);
	EXPECT_EQ(d->_drag_hit_test(Vector2(100, 50)), WindowDialog::ZONE_NONE);
}

TEST_F(DialogTest, HoverCursorsOfAResizableDialog) {
	WindowDialog *d = dialog();
	d->popup();
	struct Case {
		bool resizable;
		Vector2 at; // local
		Control::CursorShape cursor;
	};
	const Case cases[] = {
		{ true, { 100, -17 }, Control::CURSOR_VSIZE },
		{ true, { 199, 50 }, Control::CURSOR_HSIZE },
		{ true, { 198, -23 }, Control::CURSOR_BDIAGSIZE },
		{ true, { 197, 99 }, Control::CURSOR_FDIAGSIZE },
		{ true, { 100, -10 }, Control::CURSOR_ARROW },
		{ false, { 199, 50 }, Control::CURSOR_ARROW },
	};
	for (const Case &c : cases) {
		d->set_resizable(c.resizable);
		// The cases are in local coordinates, so the dialog's position is added to get the
		// pointer's. The dialog is shared, and the arrow cases come after resize cursors, so they
		// also show that the cursor is reset.
		motion(d->get_position() + c.at, Vector2(1, 0));
		EXPECT_EQ(d->get_default_cursor_shape(), c.cursor) << c.at.x << ", " << c.at.y;
	}
	// Only pointer events count: a missing event is none of them.
	errors.clear();
	d->_gui_input(Ref<InputEvent>());
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(d->get_default_cursor_shape(), Control::CURSOR_ARROW);
}

TEST_F(DialogTest, DraggingMovesAndResizesWithinLimits) {
	WindowDialog *d = dialog();
	d->set_custom_minimum_size(Size2(100, 60));
	d->set_resizable(true);
	d->popup();
	// Moves the drawn-frame count on, so the presses below come in a later frame than the one the
	// dialog was opened in.
	Engine::get_singleton()->_add_frame_drawn();
	struct Case {
		const char *what;
		Vector2 press; // global
		Vector2 to; // global
		Rect2 expected;
	};
	// Moving keeps the grab offset: a press at y = 90 is 10 above the dialog's top, so with the
	// pointer's y held at 0 the dialog stops at 10. Resizing holds the opposite edge: dragging the
	// top down would leave less than 60, so the height becomes 60 and the top 200 - 60 = 140. From
	// the left, the right edge stays at 300 and the width stops at 100, giving x = 200.
	const Case cases[] = {
		{ "move by the title bar", { 150, 90 }, { 170, 120 }, Rect2(120, 130, 200, 100) },
		{ "move stops at the canvas top", { 150, 90 }, { 150, -40 }, Rect2(100, 10, 200, 100) },
		{ "bottom edge", { 200, 198 }, { 200, 228 }, Rect2(100, 100, 200, 130) },
		{ "right edge", { 298, 150 }, { 318, 150 }, Rect2(100, 100, 220, 100) },
		{ "top edge down to the minimum height", { 200, 80 }, { 200, 300 }, Rect2(100, 140, 200, 60) },
		{ "left edge, the far edge stays", { 101, 150 }, { 250, 150 }, Rect2(200, 100, 100, 100) },
		{ "a press inside starts nothing", { 200, 150 }, { 250, 180 }, Rect2(100, 100, 200, 100) },
	};
	for (const Case &c : cases) {
		// One dialog serves all the cases, so each starts again from the rect that the press
		// points were chosen for.
		d->set_position(Vector2(100, 100));
		d->set_size(Size2(200, 100));
		// The dialog follows the pointer as the input singleton knows it.
		actions.input->set_mouse_position(c.press);
		motion(c.press);
		button(c.press, BUTTON_LEFT, true);
		actions.input->set_mouse_position(c.to);
		motion(c.to, c.to - c.press, BUTTON_MASK_LEFT);
		button(c.to, BUTTON_LEFT, false);
		EXPECT_EQ(d->get_rect(), c.expected) << c.what;
	}
}

TEST_F(DialogTest, TheTitleSitsCentredInTheBarAndSetsTheMinimumWidth) {
	WindowDialog *d = dialog();
	// The room for the close button is counted on both sides, because the title is centred:
	// widening one side only would let a long title run under the button.
	EXPECT_EQ(d->get_minimum_size(), Size2(48, 1)); // 2 × (16 + 8)
	d->set_title("abcdefghij"); // 50 wide
	EXPECT_EQ(d->get_minimum_size(), Size2(98, 1));
	d->popup();
	frame();
	const auto drawn = drawn_with(d, glyphs);
	ASSERT_EQ(drawn.size(), 10u);
	// x = (200 - 50) / 2; baseline (8 - 20) / 2 = -6, glyph top -6 - 11.
	EXPECT_EQ(drawn[0].first.position, Point2(75, -17));
	// (8 - 21) / 2 is -6.5, and the glyph's top stays at -17 only if that is cut to -6. Rounding
	// down to -7 would move the title by a pixel for an odd height.
	dialog_theme->set_constant("title_height", "WindowDialog", 21);
	frame();
	EXPECT_EQ(drawn_with(d, glyphs)[0].first.position, Point2(75, -17));
}

TEST_F(DialogTest, ShowingKeepsTheFrameInTheViewport) {
	WindowDialog *d = dialog(Rect2(50, 10, 1100, 100));
	d->popup();
	// The position is the frame's left and top margins. A dialog that can't be resized keeps its
	// 1100 even though it is wider than the viewport.
	EXPECT_EQ(d->get_position(), Vector2(8, 24));
	EXPECT_EQ(d->get_size(), Size2(1100, 100));
	d->set_resizable(true);
	d->set_custom_minimum_size(Size2(1020, 10));
	d->popup(Rect2(50, 10, 1100, 100));
	// The room left is 1024 - 8 - 8 = 1008, but the minimum width of 1020 wins. With the minimum
	// removed, the next showing gets 1008.
	EXPECT_EQ(d->get_rect(), Rect2(8, 24, 1020, 100));
	d->set_custom_minimum_size(Size2());
	d->popup(Rect2(50, 550, 1100, 100));
	EXPECT_EQ(d->get_rect(), Rect2(8, 494, 1008, 100)); // 600 - 100 - 6
}

TEST_F(DialogTest, TheCloseButtonSitsInTheBarAndRunsTheHookFirst) {
	HookedDialog *d = dialog<HookedDialog>();
	d->log = tape;
	TextureButton *close = d->get_close_button();
	// The horizontal offset counts from the right edge, the vertical one up from the rect's top,
	// which puts the button in the title bar.
	EXPECT_EQ(close->get_position(), Vector2(200 - 18, -18));
	d->popup();
	tape->watch(d, "popup_hide", 0);
	tape->watch(d, "confirmed", 0);
	close->emit_signal("pressed");
	EXPECT_EQ(tape->take(), (std::vector<std::string>{ "cancel_pressed (shown)", "popup_hide" }));
}

TEST_F(DialogTest, NewDialogsAndTheirButtonRows) {
	AcceptDialog *a = dialog<AcceptDialog>();
	EXPECT_EQ(a->get_title(), "Alert!");
	EXPECT_EQ(a->get_text(), "");
	EXPECT_TRUE(a->get_hide_on_ok());
	EXPECT_EQ(row_of(a), (std::vector<std::string>{ "|", "OK", "|" }));
	a->add_button("A", true, "a");
	// A button added on the right goes to the end of the row with a spacer after it; one added on
	// the left goes to the front, before OK.
	EXPECT_EQ(row_of(a), (std::vector<std::string>{ "|", "OK", "|", "A", "|" }));
	a->add_button("B");
	EXPECT_EQ(row_of(a), (std::vector<std::string>{ "|", "B", "|", "OK", "|", "A", "|" }));

	ConfirmationDialog *c = dialog<ConfirmationDialog>();
	EXPECT_EQ(c->get_title(), "Please Confirm...");
	EXPECT_EQ(row_of(c), (std::vector<std::string>{ "|", "Cancel", "|", "OK", "|" }));
	// The setting is static and read while a dialog is built. It is put back at once so that
	// dialogs made later, in other tests too, get the usual order.
	AcceptDialog::set_swap_ok_cancel(true);
	ConfirmationDialog *swapped = dialog<ConfirmationDialog>();
	AcceptDialog::set_swap_ok_cancel(false);
	EXPECT_EQ(row_of(swapped), (std::vector<std::string>{ "|", "OK", "|", "Cancel", "|" }));
	EXPECT_EQ(a->add_cancel("Cancel")->get_text(), a->add_cancel()->get_text());
}

TEST_F(DialogTest, WhatEachButtonDoes) {
	struct Case {
		const char *what;
		bool hide_on_ok;
		std::function<void(HookedDialog *)> act;
		std::vector<std::string> signals;
		bool visible;
	};
	// OK hides first, then runs the hook, then emits confirmed; Cancel runs its hook while the
	// dialog still shows. A custom action is recorded twice, once by the hook and once by the
	// signal with its argument.
	const Case cases[] = {
		{ "OK", true, [](HookedDialog *d) { d->get_ok()->emit_signal("pressed"); }, { "popup_hide", "ok_pressed (hidden)", "confirmed" }, false },
		{ "OK, kept open", false, [](HookedDialog *d) { d->get_ok()->emit_signal("pressed"); }, { "ok_pressed (shown)", "confirmed" }, true },
		{ "Cancel", true, [](HookedDialog *d) { d->get_cancel()->emit_signal("pressed"); }, { "cancel_pressed (shown)", "popup_hide" }, false },
		{ "a custom action", true, [](HookedDialog *d) { d->add_button("A", true, "a")->emit_signal("pressed"); }, { "custom_action a", "custom_action a" }, true },
		{ "a button without action", true, [](HookedDialog *d) { d->add_button("B")->emit_signal("pressed"); }, {}, true },
		{ "Enter in a text field", true, [](HookedDialog *d) { d->_builtin_text_entered("x"); }, { "popup_hide", "ok_pressed (hidden)", "confirmed" }, false },
	};
	for (const Case &c : cases) {
		HookedDialog *d = dialog<HookedDialog>();
		d->log = tape;
		d->set_hide_on_ok(c.hide_on_ok);
		tape->watch(d, "popup_hide", 0);
		tape->watch(d, "confirmed", 0);
		tape->watch(d, "custom_action", 1);
		d->popup();
		// Drops whatever showing the dialog recorded, so the comparison holds only what the act
		// caused.
		tape->take();
		c.act(d);
		EXPECT_EQ(tape->take(), c.signals) << c.what;
		EXPECT_EQ(d->is_visible(), c.visible) << c.what;
	}
}

TEST_F(DialogTest, AClickOutsideCancels) {
	HookedDialog *d = dialog<HookedDialog>();
	d->log = tape;
	tape->watch(d, "confirmed", 0);
	Control *before = placed(root(), Rect2(0, 0, 10, 10));
	before->set_focus_mode(Control::FOCUS_ALL);
	before->grab_focus();
	d->popup();
	EXPECT_TRUE(d->get_ok()->has_focus());
	Engine::get_singleton()->_add_frame_drawn();
	click(Vector2(900, 500));
	// popup_hide isn't watched here, so the hook is the only entry; confirmed is watched to show
	// that it stays silent.
	EXPECT_EQ(tape->take(), (std::vector<std::string>{ "cancel_pressed (shown)" }));
	EXPECT_FALSE(d->is_visible());
	EXPECT_TRUE(before->has_focus());
}

TEST_F(DialogTest, ContentSharesTheAreaBetweenTheLabelAndTheRow) {
	AcceptDialog *d = dialog<AcceptDialog>(Rect2(0, 0, 300, 200));
	Control *content = add<Control>(d);
	Control *second = add<Control>(d);
	second->set_custom_minimum_size(Size2(10, 150));
	// The expected rects use 201, so they can only come from a layout made after both children
	// were added.
	d->set_size(Size2(300, 201));
	const float rh = d->get_ok()->get_parent_control()->get_combined_minimum_size().y;
	// The 24 is three margins of 8: above the content, between content and row, and below the row.
	// An empty label takes no height.
	EXPECT_EQ(content->get_rect(), Rect2(8, 8, 284, 201 - 24 - rh));
	// Content children share one corner and aren't stacked.
	EXPECT_EQ(second->get_position(), Vector2(8, 8));
	EXPECT_EQ(d->get_ok()->get_parent_control()->get_rect(), Rect2(8, 201 - 8 - rh, 284, rh));
	d->set_text("line");
	const float lh = d->get_label()->get_minimum_size().y;
	ASSERT_GT(lh, 0);
	// The content starts below the text's own height and loses that much. The label's rect is not
	// cut to the text: it stays 201 - 42 - 8 = 151 high.
	EXPECT_EQ(content->get_rect(), Rect2(8, 8 + lh, 284, 201 - 24 - rh - lh));
	EXPECT_EQ(d->get_label()->get_rect(), Rect2(8, 8, 284, 201 - 42 - 8));
	// Minimum size: the larger of the label and the content, plus the row and three margins.
	EXPECT_EQ(d->get_minimum_size().y, MAX(d->get_label()->get_combined_minimum_size().y, 150.0f) + rh + 24);
}

TEST_F(DialogTest, TextEnterRegistration) {
	AcceptDialog *d = dialog<AcceptDialog>();
	Button *not_a_field = memnew(Button);
	d->add_child(not_a_field);
	errors.clear();
	// A control that isn't a line edit is passed over without an error; only null reports one.
	d->register_text_enter(not_a_field);
	EXPECT_EQ(errors.count(), 0u);
	d->register_text_enter(nullptr);
	EXPECT_EQ(errors.last(), "Parameter \"p_line_edit\" is null.");
}

TEST_F(DialogTest, ScriptInterface) {
	AcceptDialog *d = dialog<AcceptDialog>();
	d->set("dialog_text", "hello");
	EXPECT_EQ(d->get_text(), "hello");
	d->set("window_title", "T");
	EXPECT_EQ(d->get_title(), "T");
	d->set("dialog_hide_on_ok", false);
	EXPECT_FALSE(d->get_hide_on_ok());
	Object *b = invoke(d, "add_button", { "X" });
	EXPECT_TRUE(Object::cast_to<Button>(b));
	ConfirmationDialog *c = dialog<ConfirmationDialog>();
	EXPECT_EQ(Object::cast_to<Button>(invoke(c, "get_cancel").operator Object *()), c->get_cancel());
	for (const char *cls : { "WindowDialog", "AcceptDialog", "ConfirmationDialog" }) {
		EXPECT_TRUE(ClassDB::can_instance(cls)) << cls;
	}
}

TEST_F(DialogTest, TitlesAreTranslatedWhenSetAndOnALanguageChange) {
	WindowDialog *d = dialog();
	d->set_title("Title");
	// Five glyphs of 5 make 25, plus the 48 kept for the close button. After the language change
	// the translated text measures 50, while get_title() still returns the text as it was set.
	EXPECT_EQ(d->get_minimum_size().x, 25 + 48);
	TestTranslation french;
	d->notification(Node::NOTIFICATION_TRANSLATION_CHANGED);
	EXPECT_EQ(d->get_title(), "Title");
	EXPECT_EQ(d->get_minimum_size().x, 50 + 48);
}

} // namespace QV_TEST_UNIT
