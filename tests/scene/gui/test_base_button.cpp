// BaseButton's press logic driven through the viewport's input routing:
// sequences of pointer, key and shortcut events against the exact signals
// in order and the draw mode that follows; groups, set_pressed, disabling,
// cancelled presses, the tooltip, and handlers that free the button.

#include "scene/gui/button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/shortcut.h"
#include "scene/main/viewport.h"
#include "tests/scene/gui/button_fixture.h"
#include "tests/scene/gui/local_mouse_events.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Table-driven tests build a fresh button for a row, feed it events through the fixture, then
// compare the recorded log of "name:signal" entries and the state the button reports. The fixture
// class below turns short step strings into pointer and key events and remembers the pointer
// position and the held mouse buttons between calls. Because log->take() hands over the entries
// gathered since the last take, tests call it both to check a step and to throw away the noise of
// setting up. A row that frees its button with a mouse button still down must also send the
// release, or the next row starts from a stale mask.
const Rect2 BOX(10, 10, 100, 30);
// BOX covers x 10 to 110 and y 10 to 40, so (50, 20) lies on it. OUTSIDE at x 300 also misses the
// further buttons some tests stack below, which share the same x range.
const Vector2 INSIDE(50, 20);
const Vector2 OUTSIDE(300, 200);

// GoogleTest builds a new fixture for each TEST_F, so pointer and held start fresh per test, but
// not per row of a table inside one test. Loops that call run() for several rows therefore have to
// put both back themselves.
class BaseButtonTest : public ButtonFixture {
protected:
	Vector2 pointer = INSIDE;
	int held = 0; // the mouse buttons held, as a mask

	// The name becomes the prefix of the button's log entries, so two buttons watched at once need
	// different names. Watching starts before the caller configures the button, which means a
	// set_pressed() during setup is logged too and has to be taken away before the part under
	// test.
	Button *make(const String &p_name, const Rect2 &p_rect = BOX) {
		Button *b = placed<Button>(root(), p_rect, p_name);
		log->watch(b);
		return b;
	}
	// One letter a step: D/U left down/up, R/r right down/up at the
	// pointer; I/O the pointer moves inside/outside; K/k Enter down/up,
	// E an Enter repeat.
	void run(const char *p_steps) {
		for (const char *c = p_steps; *c; c++) {
			switch (*c) {
				case 'D':
				case 'U':
				case 'R':
				case 'r': {
					const bool down = *c == 'D' || *c == 'R';
					const int index = (*c == 'D' || *c == 'U') ? 1 : 2;
					// Button index n is bit n - 1 of the mask: left (1) is value 1 and right (2)
					// is value 2. "D" takes held from 0 to 1, a following "R" would make it 3, and
					// "U" then clears only the left bit, leaving 2.
					held = down ? (held | (1 << (index - 1))) : (held & ~(1 << (index - 1)));
					button(pointer, index, down);
				} break;
				case 'I':
				case 'O':
					// The new position is stored before the motion is sent and stays for later
					// steps. In "DOU" the release therefore happens at OUTSIDE, while the motion
					// before it still carries held = 1, as a real drag would.
					pointer = *c == 'I' ? INSIDE : OUTSIDE;
					motion(pointer, Vector2(), held);
					break;
				case 'K':
				case 'k':
				case 'E':
					// Arguments are the key, whether it is down and whether it is a repeat: "K"
					// gives down and no repeat, "E" down and repeat, "k" up and no repeat.
					key(KEY_ENTER, *c != 'k', *c == 'E');
					break;
			}
			flush();
		}
	}
};

// One row of the table: the button's settings, the steps for run(), and what must hold right after
// the last step. Rows may stop halfway through a press, so draw_after can describe a button that
// is still held.
struct Sequence {
	const char *what;
	bool toggle;
	BaseButton::ActionMode mode;
	// Uses the same bits as held: 1 accepts left, 2 right, 3 both.
	int mask;
	bool keep_outside;
	const char *steps;
	Log signals;
	BaseButton::DrawMode draw_after;
};

const BaseButton::ActionMode PRESS = BaseButton::ACTION_MODE_BUTTON_PRESS;
const BaseButton::ActionMode RELEASE = BaseButton::ACTION_MODE_BUTTON_RELEASE;

} // namespace

TEST_F(BaseButtonTest, InputSequencesEmitTheirSignalsInOrder) {
	// The draw mode depends on both the toggle state and the press in progress. After "DUD" in
	// release mode the button is on and held again, and the two cancel out to DRAW_NORMAL; in
	// press mode a single "D" has already flipped it, so it draws DRAW_HOVER_PRESSED. The Enter
	// rows end in a hover mode without any pointer motion, because the button has the focus.
	const Sequence cases[] = {
		{ "click, release mode", false, RELEASE, 1, false, "DU", { "b:button_down", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "held inside", false, RELEASE, 1, false, "D", { "b:button_down" }, BaseButton::DRAW_PRESSED },
		{ "held, moved out", false, RELEASE, 1, false, "DO", { "b:button_down" }, BaseButton::DRAW_NORMAL },
		{ "held, moved out, kept pressed", false, RELEASE, 1, true, "DO", { "b:button_down" }, BaseButton::DRAW_PRESSED },
		{ "released outside", false, RELEASE, 1, false, "DOU", { "b:button_down", "b:button_up" }, BaseButton::DRAW_NORMAL },
		{ "released outside, kept pressed", false, RELEASE, 1, true, "DOU", { "b:button_down", "b:button_up" }, BaseButton::DRAW_NORMAL },
		{ "out and back in", false, RELEASE, 1, false, "DOIU", { "b:button_down", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "press mode", false, PRESS, 1, false, "DU", { "b:button_down", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "press mode, counted on the way down", false, PRESS, 1, false, "D", { "b:button_down", "b:pressed" }, BaseButton::DRAW_PRESSED },
		{ "toggle on", true, RELEASE, 1, false, "DU", { "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER_PRESSED },
		{ "toggle on and off", true, RELEASE, 1, false, "DUDU", { "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up", "b:button_down", "b:toggled(False)", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "toggled on, being pressed", true, RELEASE, 1, false, "DUD", { "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up", "b:button_down" }, BaseButton::DRAW_NORMAL },
		{ "toggle, press mode: flips going down", true, PRESS, 1, false, "D", { "b:button_down", "b:toggled(True)", "b:pressed" }, BaseButton::DRAW_HOVER_PRESSED },
		{ "toggle, press mode, released", true, PRESS, 1, false, "DU", { "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER_PRESSED },
		{ "toggle, released outside", true, RELEASE, 1, false, "DOU", { "b:button_down", "b:button_up" }, BaseButton::DRAW_NORMAL },
		{ "right mask: left ignored", false, RELEASE, 2, false, "DOIU", {}, BaseButton::DRAW_HOVER },
		{ "right mask: right clicks", false, RELEASE, 2, false, "Rr", { "b:button_down", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "both masks: right while left ignored", false, RELEASE, 3, false, "Rr", { "b:button_down", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "ui_accept", false, RELEASE, 1, false, "Kk", { "b:button_down", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "ui_accept repeats ignored", false, RELEASE, 1, false, "KEEk", { "b:button_down", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER },
		{ "ui_accept held", false, RELEASE, 1, false, "KE", { "b:button_down" }, BaseButton::DRAW_PRESSED },
		{ "ui_accept toggles", true, PRESS, 1, false, "Kk", { "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up" }, BaseButton::DRAW_HOVER_PRESSED },
		{ "a lone release", false, RELEASE, 1, false, "k", { "b:button_up" }, BaseButton::DRAW_HOVER },
	};
	for (const Sequence &c : cases) {
		SCOPED_TRACE(c.what);
		Button *b = make("b");
		b->set_toggle_mode(c.toggle);
		b->set_action_mode(c.mode);
		b->set_button_mask(c.mask);
		b->set_keep_pressed_outside(c.keep_outside);
		// The Enter steps reach the button only through the keyboard focus; mouse-only rows get it
		// as well, so every row starts alike.
		b->grab_focus();
		// A row such as "DO" leaves the pointer outside, which would make the next row's "D" miss
		// the button.
		pointer = INSIDE;
		run(c.steps);
		EXPECT_EQ(log->take(), c.signals);
		EXPECT_EQ(b->get_draw_mode(), c.draw_after);
		// Let go of whatever is held, so the next case starts clean.
		memdelete(b);
		// One release is enough because no row ends with both buttons down: "D" leaves held = 1
		// and needs "U". It is sent after the button is gone, so it cannot add to that row's
		// expected signals.
		if (held) {
			run(held & 1 ? "U" : "r");
		}
		log->take();
	}
}

TEST_F(BaseButtonTest, HoverFollowsThePointerAndTheFocus) {
	Button *b = make("b");
	// This button spans y 60 to 90, clear of INSIDE, so it can take the focus while the pointer
	// stays over the first one.
	Button *other = make("other", Rect2(10, 60, 100, 30));
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_NORMAL);
	motion(INSIDE);
	EXPECT_TRUE(b->is_hovered());
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_HOVER);
	motion(OUTSIDE);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_NORMAL);
	// Keyboard focus alone counts as hovering; losing it clears that even
	// with the pointer still over the button.
	b->grab_focus();
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_HOVER);
	motion(INSIDE);
	other->grab_focus();
	EXPECT_FALSE(b->is_hovered());
}

// Cancelled presses end silently; only a later release still says
// "button_up", and a disabled button says nothing at all.
TEST_F(BaseButtonTest, CancelledPressesEndWithoutSignals) {
	// The log is not taken between the cancel and the release, so after_release covers both: a
	// signal emitted by the cancel itself would fail the row too.
	struct Case {
		const char *what;
		std::function<void(Button *)> cancel;
		Log after_release;
		bool pressed_flag_kept;
	};
	const Case cases[] = {
		{ "drag begins", [](Button *b) { b->notification(Node::NOTIFICATION_DRAG_BEGIN); }, { "b:button_up" }, true },
		{ "scroll begins", [](Button *b) { b->notification(Control::NOTIFICATION_SCROLL_BEGIN); }, { "b:button_up" }, true },
		{ "focus leaves", [](Button *b) { b->release_focus(); }, { "b:button_up" }, true },
		{ "disabled", [](Button *b) { b->set_disabled(true); }, {}, true },
		{ "hidden", [](Button *b) { b->hide(); }, {}, true },
		{ "removed from the tree", [](Button *b) { b->get_parent()->remove_child(b); }, {}, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Button *b = make("b");
		b->set_toggle_mode(true);
		// Starting switched on makes an unwanted completion visible: a press that went through
		// would log "b:toggled(False)" and turn the flag off.
		b->set_pressed(true);
		log->take();
		b->grab_focus();
		run("D");
		EXPECT_EQ(log->take(), (Log{ "b:button_down" }));
		c.cancel(b);
		EXPECT_FALSE(b->is_pressed() && !b->is_toggle_mode());
		run("U");
		EXPECT_EQ(log->take(), c.after_release);
		EXPECT_EQ(b->is_pressed(), c.pressed_flag_kept);
		memdelete(b);
	}
}

// Hiding ends a press with no signal, the release the viewport sends as it
// drops the button's mouse focus included; input handed straight to a
// hidden button, or to one outside the tree, presses it as usual.
TEST_F(BaseButtonTest, OnlyThePressHidingEndedIsSilencedOnAHiddenButton) {
	// Calls the button's input handler directly with a local position, bypassing the viewport. It
	// changes neither held nor pointer, so a press made by run("D") still counts as held after a
	// direct release.
	const auto direct = [](Button *b, bool p_pressed) { b->_gui_input(local_mouse_button(Vector2(5, 5), BUTTON_LEFT, p_pressed)); };
	const auto click = [&](Button *b) {
		direct(b, true);
		direct(b, false);
	};
	struct Case {
		const char *what;
		std::function<void(Button *)> steps;
		Log signals;
	};
	// In the row that hides and then clicks, the first "b:button_down" comes from the viewport's
	// press and the other three entries from the direct click. The silence thus ends with the
	// press that hiding cancelled and does not swallow the next release.
	const Case cases[] = {
		{ "hidden during a press", [&](Button *b) { run("D"); b->hide(); }, { "b:button_down" } },
		{ "hidden, then clicked", [&](Button *b) { b->hide(); click(b); }, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "outside the tree, clicked", [&](Button *b) { root()->remove_child(b); click(b); }, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "hidden during a press, then clicked", [&](Button *b) { run("D"); b->hide(); click(b); }, { "b:button_down", "b:button_down", "b:pressed", "b:button_up" } },
		{ "hidden during a press, then a lone release", [&](Button *b) { run("D"); b->hide(); direct(b, false); }, { "b:button_down", "b:button_up" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Button *b = make("b");
		pointer = INSIDE;
		c.steps(b);
		EXPECT_EQ(log->take(), c.signals);
		memdelete(b);
		// Rows that pressed through run() still have held = 1 here, even where a direct release
		// followed, so the viewport is given its own release.
		if (held) {
			run("U");
		}
		log->take();
	}
}

TEST_F(BaseButtonTest, HidingOrLeavingTheTreeClearsThePlainButtonsFlags) {
	Button *b = make("b");
	b->set_toggle_mode(true);
	b->set_pressed(true);
	b->set_toggle_mode(false); // the flag outlives toggle mode
	// Outside toggle mode the two queries disagree: the draw mode still shows the leftover flag,
	// while is_pressed() no longer reports it. That makes the draw mode the way to see below that
	// leaving the tree cleared it.
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);
	EXPECT_FALSE(b->is_pressed());
	root()->remove_child(b);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_NORMAL);
	root()->add_child(b);
	b->set_toggle_mode(true);
	b->set_pressed(true);
	b->hide();
	b->show();
	EXPECT_TRUE(b->is_pressed()); // toggle mode keeps its state
	log->take();
}

TEST_F(BaseButtonTest, SetPressedTogglesWithoutPressing) {
	Button *b = make("b");
	b->set_pressed(true); // not in toggle mode: nothing
	EXPECT_FALSE(b->is_pressed());
	b->set_toggle_mode(true);
	b->set_pressed(true);
	b->set_pressed(true); // unchanged: nothing
	b->set_pressed(false);
	// Four calls give two entries, since the first came before toggle mode and the third repeated
	// the current value. No "pressed" or "button_down" appears, because setting the state is not a
	// press.
	EXPECT_EQ(log->take(), (Log{ "b:toggled(True)", "b:toggled(False)" }));
}

TEST_F(BaseButtonTest, AGroupKeepsOneToggleMemberOn) {
	Ref<ButtonGroup> group;
	group.instance();
	Button *a = make("a", Rect2(10, 10, 100, 30));
	Button *b = make("b", Rect2(10, 60, 100, 30));
	Button *plain = make("plain", Rect2(10, 110, 100, 30));
	for (Button *m : { a, b, plain }) {
		m->set_toggle_mode(m != plain);
		m->set_button_group(group);
	}
	EXPECT_EQ(group->get_pressed_button(), nullptr);
	// Sends the events straight through the fixture, leaving the class's held and pointer
	// untouched, so positions on any of the three buttons can be used.
	auto click = [this](const Vector2 &p_at) {
		button(p_at, 1, true);
		button(p_at, 1, false);
	};
	click(Vector2(50, 20));
	EXPECT_EQ(log->take(), (Log{ "a:button_down", "a:toggled(True)", "a:pressed", "a:button_up" }));
	click(Vector2(50, 70));
	// The member that was on is switched off before the new one announces itself, so a handler of
	// "b:toggled(True)" already finds a released.
	EXPECT_EQ(log->take(), (Log{ "b:button_down", "a:toggled(False)", "b:toggled(True)", "b:pressed", "b:button_up" }));
	EXPECT_EQ(group->get_pressed_button(), b);
	// Clicking the member that is on keeps it on.
	click(Vector2(50, 70));
	// The state does not change, yet "toggled(True)" is emitted again; handlers in a group must
	// cope with repeats.
	EXPECT_EQ(log->take(), (Log{ "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up" }));
	// A plain member is never released by the rule, and counts as the
	// pressed one while held when no toggle member is on.
	click(Vector2(50, 120));
	EXPECT_EQ(log->take(), (Log{ "plain:button_down", "plain:pressed", "plain:button_up" }));
	EXPECT_TRUE(b->is_pressed());
	// The rule only acts when a member is switched on, so code can still turn the last one off and
	// leave the group with none.
	b->set_pressed(false);
	EXPECT_EQ(group->get_pressed_button(), nullptr);
	button(Vector2(50, 120), 1, true);
	EXPECT_EQ(group->get_pressed_button(), plain);
	button(Vector2(50, 120), 1, false);
	log->take();
	// set_pressed(true) applies the rule too.
	a->set_pressed(true);
	b->set_pressed(true);
	EXPECT_EQ(log->take(), (Log{ "a:toggled(True)", "a:toggled(False)", "b:toggled(True)" }));
}

TEST_F(BaseButtonTest, GroupMembershipFollowsTheButtons) {
	Ref<ButtonGroup> group;
	group.instance();
	EXPECT_TRUE(group->is_local_to_scene());
	EXPECT_EQ(group->call("get_buttons"), Variant(Array()));
	Button *a = make("a");
	Button *b = make("b", Rect2(10, 60, 100, 30));
	a->set_toggle_mode(true);
	b->set_toggle_mode(true);
	// Both are switched on before they join, since afterwards the second set_pressed(true) would
	// release the first.
	a->set_pressed(true);
	b->set_pressed(true);
	a->set_button_group(group);
	b->set_button_group(group);
	b->set_button_group(group); // again: still one membership
	// Joining releases no one; the lower address wins the query.
	EXPECT_TRUE(a->is_pressed() && b->is_pressed());
	// Which button has the lower address depends on the allocator, so the expected one is worked
	// out at run time.
	EXPECT_EQ(group->get_pressed_button(), a < b ? a : b);
	Array members = group->call("get_buttons");
	EXPECT_EQ(members.size(), 2);
	memdelete(a);
	members = group->call("get_buttons");
	ASSERT_EQ(members.size(), 1);
	EXPECT_EQ(Object::cast_to<Button>(members[0]), b);
	b->set_button_group(Ref<ButtonGroup>());
	EXPECT_EQ(Array(group->call("get_buttons")).size(), 0);
	// A group that only its buttons held goes with the last of them.
	ButtonGroup *raw = memnew(ButtonGroup);
	// The id is kept instead of a Ref, which would itself hold the group alive. Looking it up
	// later never touches the freed object.
	const ObjectID raw_id = raw->get_instance_id();
	b->set_button_group(Ref<ButtonGroup>(raw));
	b->set_button_group(Ref<ButtonGroup>());
	EXPECT_EQ(ObjectDB::get_instance(raw_id), nullptr);
	log->take();
}

TEST_F(BaseButtonTest, DisabledButtonsIgnoreEveryInput) {
	Button *b = make("b");
	Ref<ShortCut> sc;
	sc.instance();
	sc->set_shortcut(ActionInput::key(KEY_S, true));
	b->set_shortcut(sc);
	// Focus is taken before disabling, so the Enter steps are aimed at this button and the empty
	// log shows that it ignored them.
	b->grab_focus();
	b->set_disabled(true);
	run("DUKk");
	key(KEY_S, true);
	key(KEY_S, false);
	EXPECT_EQ(log->take(), Log{});
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_DISABLED);
	// The focus mode is not touched by disabling.
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_ALL);
}

TEST_F(BaseButtonTest, ShortcutsPressFromTheUnhandledInput) {
	Ref<ShortCut> sc;
	sc.instance();
	sc->set_name("Save");
	Ref<InputEventKey> ctrl_s = ActionInput::key(KEY_S, true);
	ctrl_s->set_control(true);
	sc->set_shortcut(ctrl_s);
	Button *a = make("a");
	Button *b = make("b", Rect2(10, 60, 100, 30));
	EXPECT_FALSE(a->is_processing_unhandled_input());
	a->set_shortcut(sc);
	b->set_shortcut(sc);
	EXPECT_TRUE(a->is_processing_unhandled_input());
	struct Case {
		const char *what;
		std::function<void()> before;
		bool control;
		Log signals;
	};
	Control *modal = memnew(Control);
	modal->set_as_toplevel(true);
	root()->add_child(modal);
	// The rows share a, b and modal and run in order. The last row moves a under modal for good,
	// so a row added after it would no longer find a beside b.
	const Case cases[] = {
		// Both react (the later in the tree first): buttons never mark the
		// event handled.
		{ "press and release", [] {}, true, { "b:button_down", "a:button_down", "b:pressed", "b:button_up", "a:pressed", "a:button_up" } },
		{ "other modifiers", [] {}, false, {} },
		{ "hidden", [&] { a->hide(); }, true, { "b:button_down", "b:pressed", "b:button_up" } },
		{ "behind a foreign modal", [&] { modal->show_modal(); }, true, {} },
		{ "inside the modal", [&] { modal->show_modal(); a->get_parent()->remove_child(a); modal->add_child(a); }, true, { "a:button_down", "a:pressed", "a:button_up" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		c.before();
		// A press, a repeat and a release make up each row. With control false the key is the same
		// but does not match the Ctrl+S shortcut, so nothing is logged.
		key(KEY_S, true, false, c.control);
		key(KEY_S, true, true, c.control); // a repeat is ignored
		key(KEY_S, false, false, c.control);
		EXPECT_EQ(log->take(), c.signals);
		// Undoes what a row's before step may have hidden or shown; a modal left open would block
		// the shortcut in the next row.
		a->show();
		modal->hide();
	}
	// Removing the shortcut stops the processing again.
	a->set_shortcut(Ref<ShortCut>());
	EXPECT_FALSE(a->is_processing_unhandled_input());
}

TEST_F(BaseButtonTest, TheTooltipNamesTheShortcut) {
	Button *b = make("b");
	Ref<ShortCut> sc;
	sc.instance();
	sc->set_name("Save");
	sc->set_shortcut(ActionInput::key(KEY_T, true));
	struct Case {
		String tooltip;
		bool in_tooltip;
		bool with_event;
		String name;
		String expected;
	};
	// The shortcut's name and key go on a line above the tooltip, unless the tooltip equals the
	// name apart from case: "save" with "Save" gives just "Save (T)". With the option off, or with
	// no event in the shortcut, the tooltip comes back unchanged.
	const Case cases[] = {
		{ "save", true, true, "Save", "Save (T)" },
		{ "Writes the file", true, true, "Save", "Save (T)\nWrites the file" },
		{ "", true, true, "Save", "Save (T)\n" },
		{ "", true, true, "", " (T)" },
		{ "Writes the file", false, true, "Save", "Writes the file" },
		{ "Writes the file", true, false, "Save", "Writes the file" },
	};
	b->set_shortcut(sc);
	for (const Case &c : cases) {
		b->set_tooltip(c.tooltip);
		b->set_shortcut_in_tooltip(c.in_tooltip);
		// The button keeps the same shortcut object throughout, so these changes also check that
		// the text is built from its current contents when asked.
		sc->set_name(c.name);
		// Both branches are spelled as Ref<InputEvent> to give the conditional one common type.
		sc->set_shortcut(c.with_event ? Ref<InputEvent>(ActionInput::key(KEY_T, true)) : Ref<InputEvent>());
		EXPECT_EQ(b->get_tooltip(Point2()), c.expected) << c.tooltip.utf8().get_data();
	}
}

TEST_F(BaseButtonTest, TheEnabledFocusModeWarnsOnceAndAppliesWhileEnabled) {
	ErrorCapture errors;
	Button *b = make("b");
	b->grab_focus();
	b->set_enabled_focus_mode(Control::FOCUS_NONE);
	EXPECT_FALSE(b->has_focus());
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_NONE);
	b->set_disabled(true);
	b->set_enabled_focus_mode(Control::FOCUS_CLICK);
	// While disabled the value is only stored; the control's own focus mode stays as it was.
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_NONE);
	EXPECT_EQ(b->get_enabled_focus_mode(), Control::FOCUS_CLICK);
	b->set_disabled(false);
	b->set_enabled_focus_mode(Control::FocusMode(7)); // refused by the control
	// Still FOCUS_NONE, which also shows that enabling the button did not apply the stored
	// FOCUS_CLICK. The getter below returns 7 all the same, so the stored value and the one in
	// effect can differ.
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_NONE);
	EXPECT_EQ(int(b->get_enabled_focus_mode()), 7);
	int deprecations = 0;
	for (const CapturedError &e : errors.errors) {
		deprecations += e.message.find("Enabled Focus Mode") != std::string::npos;
	}
	EXPECT_LE(deprecations, 1); // once per process: an earlier test may have had it
}

// A handler may free the button (or another member of its group) during
// any of its signals: the press logic stops touching the freed button.
TEST_F(BaseButtonTest, AHandlerMayFreeTheButtonDuringItsSignals) {
	// The last entry comes from the other group member, released while b is being switched on, so
	// b is freed in the middle of the group's work. Each of the five signals is tried in both
	// action modes, ten runs in all.
	const char *signals[] = { "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up", "a:toggled(False)" };
	for (const char *victim_signal : signals) {
		for (BaseButton::ActionMode mode : { PRESS, RELEASE }) {
			SCOPED_TRACE(victim_signal);
			ErrorCapture errors; // freeing during an emission is reported
			Ref<ButtonGroup> group;
			group.instance();
			Button *a = make("a", Rect2(10, 60, 100, 30));
			Button *b = make("b");
			for (Button *m : { a, b }) {
				m->set_toggle_mode(true);
				m->set_action_mode(mode);
				m->set_button_group(group);
			}
			// With a already on, pressing b has a member to release; otherwise "a:toggled(False)"
			// would never be logged and its run would free nothing.
			a->set_pressed(true);
			log->take();
			const ObjectID id = b->get_instance_id();
			log->hook = [&](const std::string &p_entry) {
				// The lookup by id keeps the hook from deleting b twice should the same entry be
				// logged again.
				if (p_entry == victim_signal && ObjectDB::get_instance(id)) {
					memdelete(b);
				}
			};
			run("DU");
			// The hook refers to this iteration's locals, so it has to go before they do and
			// before a is deleted.
			log->hook = nullptr;
			EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
			// The signal that freed b must be the last entry: for "b:pressed" no "b:button_up" may
			// follow, although the release was still sent.
			EXPECT_EQ(log->take().back(), victim_signal);
			memdelete(a);
		}
	}
}

} // namespace QV_TEST_UNIT
