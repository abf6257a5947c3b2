// LineEdit's input: keys (word moves and deletions, the shortcuts, which
// keys are accepted), typing (also non-ASCII) under a maximum length, the
// mouse (click, shift-click, double click, the clear button), drag and drop
// of the selection, the context menu's entries and actions, and committed
// platform text reaching the focused field.

#include "scene/gui/popup_menu.h"
#include "tests/scene/gui/line_edit_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

using Log = std::vector<std::string>;

// The case tables store a key and its modifiers in one number. Masking with ~MODS gives the key
// code and masking with MODS the modifiers, which key() takes separately.
const uint32_t MODS = KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_CTRL | KEY_MASK_META;

// Decodes UTF-8, so that "é", two bytes in the source, becomes one character. Caret positions and
// lengths would be off if each byte counted.
String u8(const char *p_text) {
	String s;
	s.parse_utf8(p_text);
	return s;
}

class LineEditInputTest : public LineEditFixture {
protected:
	// The caret is set last because its position counts in the new text.
	void with(const char *p_text, int p_caret) {
		field->set_text(p_text);
		field->set_cursor_position(p_caret);
	}
	// Sends a press and its release through the tree, so the event takes the viewport's route to
	// the field. The y of 15 is the middle of the field's height of 30.
	void click(float p_x, bool p_shift = false, bool p_double = false) {
		for (const bool pressed : { true, false }) {
			Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
			mb->set_position(Vector2(p_x, 15));
			mb->set_global_position(Vector2(p_x, 15));
			mb->set_button_index(BUTTON_LEFT);
			mb->set_pressed(pressed);
			mb->set_shift(p_shift);
			// The double click flag belongs to the press; the release that follows is an ordinary
			// one.
			mb->set_doubleclick(p_double && pressed);
			tree->input_event(mb);
		}
	}
};

TEST_F(LineEditInputTest, WordMovesAndDeletions) {
	struct Case {
		const char *text;
		int caret;
		uint32_t key;
		const char *expect_text;
		int expect_caret;
	};
	const uint32_t C = KEY_MASK_CTRL;
	// Ctrl+Left stops at a word's start and Ctrl+Right at a word's end: from 0 in "foo bar" the
	// caret goes to 3, not 4. A comma ends a word but an underscore does not, so from 8 in
	// "foo_bar baz" it goes back to 0. Ctrl+Backspace at 7 removes the "bar" and leaves the space.
	// Ctrl+K deletes from the caret to the end, Ctrl+U from the start to the caret.
	const Case cases[] = {
		{ "foo bar", 7, KEY_LEFT | C, "foo bar", 4 },
		{ "foo bar", 4, KEY_LEFT | C, "foo bar", 0 },
		{ "foo bar", 0, KEY_RIGHT | C, "foo bar", 3 },
		{ "foo bar", 3, KEY_RIGHT | C, "foo bar", 7 },
		{ "a, b", 0, KEY_RIGHT | C, "a, b", 1 },
		{ "foo_bar baz", 11, KEY_LEFT | C, "foo_bar baz", 8 },
		{ "foo_bar baz", 8, KEY_LEFT | C, "foo_bar baz", 0 },
		{ "foo bar", 7, KEY_BACKSPACE | C, "foo ", 4 },
		{ "foo bar", 0, KEY_DELETE | C, " bar", 0 },
		{ "abc", 2, KEY_BACKSPACE, "ac", 1 },
		{ "abc", 1, KEY_DELETE, "ac", 1 },
		{ "abcd", 2, KEY_K | C, "ab", 2 },
		{ "abcd", 2, KEY_U | C, "cd", 0 },
		{ "abc", 1, KEY_HOME, "abc", 0 },
		{ "abc", 1, KEY_END, "abc", 3 },
	};
	for (const Case &c : cases) {
		with(c.text, c.caret);
		// key() answers whether the field accepted the event, so a case fails if the right edit
		// happens but the key is left for others.
		EXPECT_TRUE(key(c.key & ~MODS, 0, c.key & MODS)) << c.text << " " << c.key;
		EXPECT_EQ(text(), c.expect_text) << c.text << " " << c.key;
		EXPECT_EQ(field->get_cursor_position(), c.expect_caret) << c.text << " " << c.key;
	}
}

TEST_F(LineEditInputTest, WhichKeysAreAccepted) {
	struct Case {
		int caret;
		uint32_t key;
		uint32_t unicode;
		bool accepted;
	};
	// Up and Down are accepted only if the caret can move: Up at 2 is, Up at 0 is not. Left at the
	// start and Delete at the end are accepted though they change nothing. Tab and Escape carry
	// the control characters 9 and 27, which are not typed. The Menu key stands last because it
	// opens the menu, which may take the focus from the field.
	const Case cases[] = {
		{ 0, KEY_UP, 0, false },
		{ 3, KEY_DOWN, 0, false },
		{ 2, KEY_UP, 0, true },
		{ 0, KEY_LEFT, 0, true },
		{ 3, KEY_DELETE, 0, true },
		{ 1, KEY_LEFT | KEY_MASK_ALT, 0, false },
		{ 1, KEY_B | KEY_MASK_CTRL, 0, false },
		{ 1, KEY_A | KEY_MASK_META, 'a', false },
		{ 1, KEY_TAB, 9, false },
		{ 1, KEY_ESCAPE, 27, false },
		{ 1, KEY_ENTER, 0, true },
		{ 1, KEY_MENU, 0, true },
	};
	for (const Case &c : cases) {
		with("abc", c.caret);
		EXPECT_EQ(key(c.key & ~MODS, c.unicode, c.key & MODS), c.accepted) << c.key;
		EXPECT_EQ(text(), "abc") << c.key;
	}
}

// A key the table leaves alone (Up at the start, Down at the end, Alt with
// a move or a deletion) is a typed key like any other: with a character of
// its own, the character is typed.
TEST_F(LineEditInputTest, KeysTheTableLeavesAloneTypeTheirCharacter) {
	struct Case {
		int caret;
		uint32_t key;
		const char *expect;
	};
	const Case cases[] = {
		{ 0, KEY_UP, "xabc" },
		{ 3, KEY_DOWN, "abcx" },
		{ 1, KEY_LEFT | KEY_MASK_ALT, "axbc" },
		{ 1, KEY_RIGHT | KEY_MASK_ALT, "axbc" },
		{ 1, KEY_BACKSPACE | KEY_MASK_ALT, "axbc" },
		{ 1, KEY_DELETE | KEY_MASK_ALT, "abc" }, // Delete never types
	};
	for (const Case &c : cases) {
		with("abc", c.caret);
		// A case that leaves "abc" unchanged expects a refused key; the others expect an accepted
		// one, so the table needs no extra column.
		const bool typed = std::string(c.expect) != "abc";
		EXPECT_EQ(key(c.key & ~MODS, 'x', c.key & MODS), typed) << c.key;
		EXPECT_EQ(text(), c.expect) << c.key;
	}
}

TEST_F(LineEditInputTest, AltMovesLeaveTheSelection) {
	with("abcdef", 3);
	field->select(1, 4);
	EXPECT_FALSE(key(KEY_LEFT, 0, KEY_MASK_ALT));
	EXPECT_TRUE(field->get_selection().enabled);
	// Left and Right differ here, though both go unaccepted: Left keeps the range 1 to 4 selected,
	// Right drops it.
	EXPECT_FALSE(key(KEY_RIGHT, 0, KEY_MASK_ALT));
	EXPECT_FALSE(field->get_selection().enabled);
}

TEST_F(LineEditInputTest, KeypadNavigatesOnlyWithNumLockOff) {
	with("12", 2);
	// Without a character the keypad 4 acts as Left and moves the caret from 2 to 1. With the
	// character '4' it types at that place: "1", "4", "2".
	EXPECT_TRUE(key(KEY_KP_4, 0));
	EXPECT_EQ(field->get_cursor_position(), 1);
	EXPECT_TRUE(key(KEY_KP_4, '4'));
	EXPECT_EQ(text(), "142");
}

TEST_F(LineEditInputTest, ShiftMovesSelectAndTypingReplacesTheSelection) {
	with("hello", 1);
	// The caret goes from 1 to 3 while 1 stays the anchor, so "el" is selected and the typed "é"
	// takes its place.
	key(KEY_RIGHT, 0, KEY_MASK_SHIFT);
	key(KEY_RIGHT, 0, KEY_MASK_SHIFT);
	EXPECT_EQ(field->get_selection().begin, 1);
	EXPECT_EQ(field->get_selection().end, 3);
	// Empties the log, so the comparison below sees the reports of the typing alone.
	signals->take();
	type(u8("é"));
	EXPECT_EQ(field->get_text(), u8("hélo"));
	flush();
	// Typing reports at once, and the deletion's queued report follows.
	EXPECT_EQ(signals->take(), (Log{ "text_changed:hélo", "text_changed:hélo" }));
}

TEST_F(LineEditInputTest, TypingAtTheMaximumLengthIsRejectedButAccepted) {
	field->set_max_length(3);
	with("abc", 3);
	signals->take();
	// The key counts as used even though its character is refused; the refusal shows in the
	// signal, not in the return value.
	EXPECT_TRUE(key(0, 'x'));
	EXPECT_EQ(text(), "abc");
	EXPECT_EQ(signals->take(), Log{ "rejected" });
}

TEST_F(LineEditInputTest, AFieldThatIsNotEditable) {
	with("abc", 1);
	field->set_editable(false);
	// A character is left unaccepted here, while Backspace and Enter are accepted. Backspace then
	// changes nothing, but Enter still reports the text.
	EXPECT_FALSE(key(0, 'x'));
	EXPECT_TRUE(key(KEY_BACKSPACE));
	EXPECT_TRUE(key(KEY_ENTER));
	EXPECT_EQ(text(), "abc");
	// The log was not emptied after with(), so this equality also shows that neither setting the
	// text nor the refused Backspace left a report in it.
	EXPECT_EQ(signals->take(), Log{ "entered:abc" });
	EXPECT_FALSE(field->can_drop_data(Point2(), "x"));
	std::vector<int> ids;
	for (int i = 0; i < field->get_menu_entries().size(); i++) {
		ids.push_back(field->get_menu_entries()[i].id);
	}
	// The id -1 marks a separator. The entries that would change the text are gone; copying and
	// selecting stay.
	EXPECT_EQ(ids, (std::vector<int>{ LineEdit::MENU_COPY, -1, LineEdit::MENU_SELECT_ALL }));
}

TEST_F(LineEditInputTest, ClipboardShortcutsAndSecretMode) {
	OS *os = OS::get_singleton();
	with("abc", 0);
	EXPECT_TRUE(key(KEY_A, 0, KEY_MASK_CTRL));
	EXPECT_TRUE(key(KEY_C, 0, KEY_MASK_CTRL));
	EXPECT_EQ(os->get_clipboard(), "abc");
	field->set_cursor_position(3);
	field->deselect();
	// Ctrl+Y pastes here and does not redo, which is Ctrl+Shift+Z below. With the caret at 3 and
	// no selection, the clipboard's "abc" is appended.
	EXPECT_TRUE(key(KEY_Y, 0, KEY_MASK_CTRL));
	EXPECT_EQ(text(), "abcabc");
	flush(); // the paste's report records its snapshot
	EXPECT_TRUE(key(KEY_Z, 0, KEY_MASK_CTRL));
	EXPECT_EQ(text(), ""); // the state before set_text
	EXPECT_TRUE(key(KEY_Z, 0, KEY_MASK_CTRL | KEY_MASK_SHIFT));
	EXPECT_EQ(text(), "abcabc");

	// A known clipboard text makes a leak visible: if the secret field copied, "clip" would turn
	// into "abcabc".
	os->set_clipboard(String("clip"));
	field->set_secret(true);
	field->select_all();
	EXPECT_TRUE(key(KEY_C, 0, KEY_MASK_CTRL));
	field->menu_option(LineEdit::MENU_COPY);
	// Shift+Delete is the cut key. In secret mode it is accepted but must neither fill the
	// clipboard nor remove the text.
	EXPECT_TRUE(key(KEY_DELETE, 0, KEY_MASK_SHIFT));
	EXPECT_EQ(os->get_clipboard(), "clip");
	EXPECT_EQ(text(), "abcabc");

	field->set_secret(false);
	field->set_shortcut_keys_enabled(false);
	EXPECT_FALSE(key(KEY_C, 0, KEY_MASK_CTRL));
	EXPECT_EQ(os->get_clipboard(), "clip");
	for (int i = 0; i < field->get_menu_entries().size(); i++) {
		// The entries remain in the menu but carry no accelerator, so the menu does not offer the
		// keys that the field ignores.
		EXPECT_EQ(field->get_menu_entries()[i].accel, 0);
	}
}

TEST_F(LineEditInputTest, ContextMenuEntriesAndActions) {
	struct Entry {
		const char *label;
		int id;
		int accel;
	};
	const Entry expect[] = {
		{ "Cut", LineEdit::MENU_CUT, KEY_MASK_CMD | KEY_X },
		{ "Copy", LineEdit::MENU_COPY, KEY_MASK_CMD | KEY_C },
		{ "Paste", LineEdit::MENU_PASTE, KEY_MASK_CMD | KEY_V },
		{ "", -1, 0 },
		{ "Select All", LineEdit::MENU_SELECT_ALL, KEY_MASK_CMD | KEY_A },
		{ "Clear", LineEdit::MENU_CLEAR, 0 },
		{ "", -1, 0 },
		{ "Undo", LineEdit::MENU_UNDO, KEY_MASK_CMD | KEY_Z },
		{ "Redo", LineEdit::MENU_REDO, KEY_MASK_CMD | KEY_MASK_SHIFT | KEY_Z },
	};
	const Vector<LineEdit::MenuEntry> &entries = field->get_menu_entries();
	// The loop below indexes nine entries, so a shorter list has to end the test here.
	ASSERT_EQ(entries.size(), 9);
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(entries[i].label, expect[i].label);
		EXPECT_EQ(entries[i].id, expect[i].id);
		EXPECT_EQ(entries[i].accel, expect[i].accel);
	}
	with("abc", 3);
	// Each action works on what the one before it left: Cut needs the selection and fills the
	// clipboard, Paste reads that clipboard, and Undo takes back the Clear.
	field->menu_option(LineEdit::MENU_SELECT_ALL);
	field->menu_option(LineEdit::MENU_CUT);
	EXPECT_EQ(text(), "");
	field->menu_option(LineEdit::MENU_PASTE);
	EXPECT_EQ(text(), "abc");
	field->menu_option(LineEdit::MENU_CLEAR);
	EXPECT_EQ(text(), "");
	field->menu_option(LineEdit::MENU_UNDO);
	EXPECT_EQ(text(), "abc");
	field->menu_option(LineEdit::MENU_REDO);
	EXPECT_EQ(text(), "");
	// These ids belong to no action; the calls merely have to return.
	field->menu_option(99);
	field->menu_option(-1);

	field->set_context_menu_enabled(false);
	Ref<InputEventMouseButton> right = new_event<InputEventMouseButton>();
	right->set_position(Vector2(10, 10));
	right->set_button_index(BUTTON_RIGHT);
	right->set_pressed(true);
	tree->input_event(right);
	// The Menu key is accepted even with the menu disabled, but no menu opens.
	EXPECT_TRUE(key(KEY_MENU));
	EXPECT_FALSE(field->get_menu()->is_visible());
	field->set_context_menu_enabled(true);
	tree->input_event(right);
	EXPECT_TRUE(field->get_menu()->is_visible());
}

// The Menu key hands the menu the focus by its own grab_focus, which warns
// when the menu's focus mode takes none.
TEST_F(LineEditInputTest, TheMenuKeyAsksTheMenuToTakeTheFocus) {
	const char *const warning = "This control can't grab focus. Use set_focus_mode() to allow a control to get focus.";
	PopupMenu *menu = field->get_menu();
	for (const Control::FocusMode mode : { Control::FOCUS_ALL, Control::FOCUS_NONE }) {
		SCOPED_TRACE(mode == Control::FOCUS_ALL ? "focus all" : "focus none");
		// The first round leaves the menu open with the focus, so both are put back before the key
		// is sent again.
		menu->hide();
		field->grab_focus();
		menu->set_focus_mode(mode);
		// The capture is made after the setup of each round, so what it holds comes from the key
		// press and not from the calls above.
		ErrorCapture errors;
		EXPECT_TRUE(key(KEY_MENU));
		EXPECT_TRUE(menu->is_visible());
		EXPECT_EQ(menu->has_focus(), mode == Control::FOCUS_ALL);
		EXPECT_EQ(errors.has(warning), mode == Control::FOCUS_NONE);
	}
}

TEST_F(LineEditInputTest, ClicksPlaceTheCaretAndSelect) {
	with("hello world", 0); // characters at 4, 14, 24, ...
	// The third character spans 24 to 34, and 25 lies in its left half, so the caret goes before
	// it, to 2. This is the anchor for the shift-clicks that follow.
	click(25);
	EXPECT_EQ(field->get_cursor_position(), 2);
	click(55, true);
	EXPECT_EQ(field->get_selection().begin, 2);
	EXPECT_EQ(field->get_selection().end, 5);
	click(75, true); // keeps the anchor
	EXPECT_EQ(field->get_selection().begin, 2);
	EXPECT_EQ(field->get_selection().end, 7);
	// Characters 2 to 7 span 24 to 74, so 45 is inside. The press might begin a drag; since no
	// drag follows, the click ends with the selection gone and the caret at 4.
	click(45); // inside the selection, released without a drag
	EXPECT_FALSE(field->get_selection().enabled);
	EXPECT_EQ(field->get_cursor_position(), 4);
	click(45, false, true); // a double click selects the whole text
	EXPECT_TRUE(field->get_selection().enabled);
	EXPECT_EQ(field->get_selection().begin, 0);
	EXPECT_EQ(field->get_selection().end, 11);
	// Drag with the button held extends a new selection.
	button(Vector2(125, 15), BUTTON_LEFT, true);
	motion(Vector2(135, 15), Vector2(), BUTTON_MASK_LEFT);
	// The text ends at 4 + 11 * 10 = 114, so the press at 125 falls on position 11, which is also
	// the end of the selection. The flag means that a drag of the selected text is armed.
	EXPECT_TRUE(field->get_selection().drag_attempt);
	button(Vector2(135, 15), BUTTON_LEFT, false);
}

TEST_F(LineEditInputTest, TheClearButtonEmptiesOnlyWhenReleasedOverIt) {
	field->set_clear_button_enabled(true);
	const int icon_w = field->get_icon("clear")->get_width();
	// The icon lies against the right edge of the field, 200 wide, so this is the middle of the
	// icon.
	const float over = 200 - icon_w / 2.0f;
	with("abc", 1);
	signals->take();
	button(Vector2(over, 15), BUTTON_LEFT, true);
	// The pointer leaves the button while it is held, and the release at 10 must then clear
	// nothing.
	motion(Vector2(10, 15), Vector2(), BUTTON_MASK_LEFT);
	button(Vector2(10, 15), BUTTON_LEFT, false);
	EXPECT_EQ(text(), "abc");
	button(Vector2(over, 15), BUTTON_LEFT, true);
	EXPECT_EQ(field->get_cursor_shape(Vector2(over, 15)), Control::CURSOR_ARROW);
	button(Vector2(over, 15), BUTTON_LEFT, false);
	EXPECT_EQ(text(), "");
	EXPECT_EQ(signals->take(), Log{ "text_changed:" });
	// With the text gone, the same point no longer acts as a button and shows the text cursor
	// again.
	EXPECT_EQ(field->get_cursor_shape(Vector2(over, 15)), Control::CURSOR_IBEAM);
}

TEST_F(LineEditInputTest, DraggingTheSelectionMovesIt) {
	struct Case {
		float drop_x;
		const char *expect;
		int begin;
	};
	// x = 54 is position 5 in "abcdef". Taking "bc" out first moves that place two to the left, to
	// 3, which gives "ade", "bc", "f" and a selection from 3 to 5.
	const Case cases[] = {
		{ 54, "adebcf", 3 }, // between e and f
		{ 0, "bcadef", 0 },
		{ 24, "abcdef", 1 }, // inside the selection: lands at its start
	};
	for (const Case &c : cases) {
		with("abcdef", 0);
		field->select(1, 3);
		button(Vector2(24, 15), BUTTON_LEFT, true); // a press inside the selection arms a drag
		const Variant data = field->get_drag_data(Point2());
		EXPECT_EQ(String(data), "bc");
		ASSERT_TRUE(field->can_drop_data(Point2(c.drop_x, 10), data));
		field->drop_data(Point2(c.drop_x, 10), data);
		EXPECT_EQ(text(), c.expect) << c.drop_x;
		EXPECT_EQ(field->get_selection().begin, c.begin) << c.drop_x;
		EXPECT_EQ(field->get_selection().end, c.begin + 2) << c.drop_x;
		// Six characters of 10 each: the cached width must come out unchanged after the removal
		// and the insertion.
		EXPECT_EQ(field->get_cached_width(), 60);
		// The release ends the press, so the next case starts without an armed drag.
		button(Vector2(24, 15), BUTTON_LEFT, false);
	}
	// No drag in secret mode; only strings drop.
	field->set_secret(true);
	EXPECT_EQ(field->get_drag_data(Point2()).get_type(), Variant::NIL);
	EXPECT_FALSE(field->can_drop_data(Point2(), 5));
	// A stale selection past the end is clamped, not erased blindly.
	field->set_secret(false);
	with("ab", 2);
	type("cdef");
	field->select(2, 6);
	// Undo shortens the text while the selection still ends at 6. The drop removes what is left
	// from 2 on, then puts "X" at 0 before "ab".
	field->undo();
	field->drop_data(Point2(0, 0), "X");
	EXPECT_EQ(text(), "Xab");
}

// A drop is one step of the undo history but emits no "text_changed"; one
// too long for the field is refused whole, the moved text kept.
TEST_F(LineEditInputTest, ADropIsOneUndoableEditOrRefusedWhole) {
	type("abcdef"); // typed: each character a step
	field->select(1, 3);
	// Queued reports reach the log only when flushed, so the flush comes before the log is
	// emptied; otherwise the typing would show up in the check after the drop.
	flush();
	signals->take();
	field->drop_data(Point2(54, 10), "bc");
	EXPECT_EQ(text(), "adebcf");
	flush();
	EXPECT_EQ(signals->take(), Log{});
	// One undo has to take back both the removal and the insertion.
	field->undo();
	EXPECT_EQ(text(), "abcdef");
	field->redo();
	EXPECT_EQ(text(), "adebcf");
	signals->take();

	field->set_max_length(6);
	field->select(0, 1);
	// The move would give 6 - 1 + 2 = 7 characters against a limit of 6. The length is judged
	// before anything is removed, so the "a" survives.
	field->drop_data(Point2(54, 10), "XY");
	EXPECT_EQ(text(), "adebcf");
	EXPECT_EQ(signals->take(), Log{ "rejected" });
}

TEST_F(LineEditInputTest, CommittedTextGoesToTheFocusedField) {
	// This text arrives as a whole string through the tree, not as key events, and goes to the
	// control that has the focus.
	tree->input_text(u8("ünïcode"));
	EXPECT_EQ(field->get_text(), u8("ünïcode"));
	field->release_focus();
	// With no focused field the text has nowhere to go, so the earlier text must remain.
	tree->input_text("other");
	EXPECT_EQ(field->get_text(), u8("ünïcode"));
}

} // namespace QV_TEST_UNIT
