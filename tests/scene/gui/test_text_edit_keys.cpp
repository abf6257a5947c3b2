// TextEdit's keyboard input through the viewport's key delivery to the
// focused control: typing (non-ASCII too) and overwrite mode, the
// selection-replacing keys, moves with and without Shift, Enter's
// indentation, word deletion, shortcuts and which keys are passed on.

#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/text_edit_fixture.h"

namespace QV_TEST_UNIT {

namespace {

enum {
	CTRL = 1,
	SHIFT = 2,
	ALT = 4
};

class TextKeyTest : public TextEditFixture {
protected:
	ActionInput input;
	TextEdit *te = nullptr;

	void SetUp() override {
		TextEditFixture::SetUp();
		te = make_sized(Size2(400, 160));
		te->grab_focus();
	}
	// Presses a key on the focused control; true when it was accepted.
	bool press(uint32_t p_code, int p_mods = 0, uint32_t p_unicode = 0) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_code);
		k->set_unicode(p_unicode);
		k->set_pressed(true);
		k->set_command(p_mods & CTRL);
		k->set_shift(p_mods & SHIFT);
		k->set_alt(p_mods & ALT);
		tree->input_event(k);
		return gui()->is_key_event_accepted();
	}
	void type(const String &p_text) {
		for (int i = 0; i < p_text.length(); i++) {
			press(p_text[i] < 128 ? uint32_t(p_text[i]) : uint32_t(KEY_UNKNOWN), 0, p_text[i]);
		}
	}
	void put(const char *p_text, int p_line, int p_column) {
		te->set_text(p_text);
		te->cursor_set_line(p_line);
		te->cursor_set_column(p_column);
	}
	std::string all() const { return str(te->get_text()); }
};

TEST_F(TextKeyTest, TypingEntersTextAndUndoesInOneStep) {
	String word;
	word.parse_utf8("h\xc3\xa9llo \xe4\xb8\x96");
	type(word);
	EXPECT_EQ(te->get_text(), word);
	EXPECT_EQ(caret(te), "0:7");
	EXPECT_TRUE(press(KEY_Z, CTRL));
	EXPECT_EQ(all(), "");
	EXPECT_TRUE(press(KEY_Z, CTRL | SHIFT));
	EXPECT_EQ(te->get_text(), word);
	// A released key is never accepted.
	Ref<InputEventKey> up;
	up.instance();
	up->set_scancode(KEY_A);
	up->set_unicode('a');
	tree->input_event(up);
	EXPECT_FALSE(gui()->is_key_event_accepted());
	EXPECT_EQ(te->get_text(), word);
}

TEST_F(TextKeyTest, TypingReplacesTheSelectionInOneUndoStep) {
	put("hello world", 0, 0);
	te->select(0, 0, 0, 5);
	type("b");
	EXPECT_EQ(all(), "b world");
	te->undo();
	EXPECT_EQ(all(), "hello world");
	te->select(0, 5, 0, 11);
	EXPECT_TRUE(press(KEY_DELETE));
	EXPECT_EQ(all(), "hello");
	te->select(0, 0, 0, 2);
	EXPECT_FALSE(press(KEY_DELETE, SHIFT | ALT)); // nothing, passed on
	EXPECT_TRUE(press(KEY_DELETE, SHIFT)); // cuts
	EXPECT_EQ(all(), "llo");
	EXPECT_EQ(str(OS::get_singleton()->get_clipboard()), "he");
}

TEST_F(TextKeyTest, InsertKeyTogglesOverwriteAndTranslatesClipboardKeys) {
	put("abcd", 0, 1);
	press(KEY_INSERT);
	EXPECT_TRUE(te->is_insert_mode());
	type("XY");
	EXPECT_EQ(all(), "aXYd");
	te->undo();
	EXPECT_EQ(all(), "aXcd"); // one step per overwritten character
	press(KEY_INSERT, CTRL | SHIFT);
	EXPECT_FALSE(te->is_insert_mode());
	te->select(0, 0, 0, 2);
	press(KEY_INSERT, CTRL); // copies
	EXPECT_EQ(str(OS::get_singleton()->get_clipboard()), "aX");
	te->deselect();
	te->cursor_set_column(4);
	press(KEY_INSERT, SHIFT); // pastes
	EXPECT_EQ(all(), "aXcdaX");
}

TEST_F(TextKeyTest, MovesAndShiftSelection) {
	put("abc def\n    xyz\nlast", 0, 0);
	const struct {
		uint32_t code;
		int mods;
		const char *caret;
	} moves[] = {
		{ KEY_RIGHT, CTRL, "0:3" },
		{ KEY_RIGHT, CTRL, "0:7" },
		{ KEY_RIGHT, 0, "1:0" }, // past the end: the next line
		{ KEY_END, 0, "1:7" },
		{ KEY_HOME, 0, "1:4" }, // smart home: the text first
		{ KEY_HOME, 0, "1:0" },
		{ KEY_HOME, 0, "1:4" },
		{ KEY_LEFT, CTRL, "1:0" },
		{ KEY_LEFT, 0, "0:7" },
		{ KEY_DOWN, 0, "1:7" },
		{ KEY_DOWN, 0, "2:4" },
		{ KEY_DOWN, 0, "2:4" }, // the last line's end
		{ KEY_UP, 0, "1:5" }, // at the x remembered from the end of "last"
		{ KEY_HOME, CTRL, "0:0" },
		{ KEY_END, CTRL, "2:4" },
	};
	for (const auto &m : moves) {
		EXPECT_TRUE(press(m.code, m.mods));
		EXPECT_EQ(caret(te), m.caret) << m.code << "/" << m.mods;
	}
	press(KEY_LEFT, SHIFT);
	press(KEY_LEFT, SHIFT);
	EXPECT_EQ(str(te->get_selection_text()), "st");
	press(KEY_UP, SHIFT);
	EXPECT_EQ(str(te->get_selection_text()), "  xyz\nlast");
	press(KEY_RIGHT); // a plain move drops the selection
	EXPECT_FALSE(te->is_selection_active());
	EXPECT_FALSE(press(KEY_LEFT, ALT));
}

TEST_F(TextKeyTest, EnterKeepsWholeIndentUnits) {
	put("\t  a", 0, 4);
	press(KEY_ENTER);
	EXPECT_EQ(all(), "\t  a\n\t");
	EXPECT_EQ(caret(te), "1:1");
	put("one\ntwo", 1, 1);
	press(KEY_ENTER, CTRL | SHIFT); // a new line above
	EXPECT_EQ(all(), "one\n\ntwo");
	EXPECT_EQ(caret(te), "1:0");
	put("one\ntwo", 0, 1);
	press(KEY_ENTER, CTRL); // a new line below
	EXPECT_EQ(all(), "one\n\ntwo");
	te->undo();
	EXPECT_EQ(all(), "one\ntwo");
}

TEST_F(TextKeyTest, WordDeletionAndTabs) {
	const struct {
		const char *line;
		int column;
		uint32_t code;
		int mods;
		const char *after;
	} cases[] = {
		{ "foo bar", 7, KEY_BACKSPACE, CTRL, "foo " },
		{ "foo ", 4, KEY_BACKSPACE, CTRL, "" },
		{ "a  ", 3, KEY_BACKSPACE, CTRL, "a" },
		{ "a.b", 1, KEY_BACKSPACE, CTRL, ".b" }, // column 1: a plain Backspace
		{ "foo bar", 0, KEY_DELETE, CTRL, " bar" },
		{ "foo bar", 3, KEY_DELETE, CTRL, "foo" },
		{ "\t\tx", 3, KEY_TAB, SHIFT, "\tx" },
		{ "    x", 5, KEY_TAB, SHIFT, "x" },
		{ "x", 1, KEY_TAB, 0, "x\t" },
		{ "x", 1, KEY_TAB, CTRL, "x" },
	};
	for (const auto &c : cases) {
		put(c.line, 0, c.column);
		EXPECT_TRUE(press(c.code, c.mods)) << c.line;
		EXPECT_EQ(all(), c.after) << c.line << " @" << c.column;
	}
}

TEST_F(TextKeyTest, ReadonlyAndDisabledShortcutsStillSwallowKeys) {
	put("text", 0, 4);
	te->set_shortcut_keys_enabled(false);
	EXPECT_TRUE(press(KEY_A, CTRL));
	EXPECT_FALSE(te->is_selection_active());
	te->set_shortcut_keys_enabled(true);
	te->set_readonly(true);
	for (uint32_t code : { (uint32_t)KEY_Z, (uint32_t)KEY_X, (uint32_t)KEY_V, (uint32_t)KEY_Y }) {
		EXPECT_TRUE(press(code, 0, code + 32));
	}
	EXPECT_TRUE(press(KEY_TAB));
	EXPECT_TRUE(press(KEY_BACKSPACE));
	EXPECT_FALSE(press(KEY_Q, 0, 'q')); // typing refused, passed on
	EXPECT_EQ(all(), "text");
	EXPECT_FALSE(press(KEY_ESCAPE));
	EXPECT_FALSE(press(KEY_B, CTRL));
}

// Each edit made at the keyboard is one step: one Ctrl+Z brings the text
// back (re-inserted text selected when it was more than one character, the
// caret at the end of what came back or where an insertion began), one
// Ctrl+Shift+Z the edited text with the caret at the end of the last entry
// redone (for a removal the end of the removed range, kept on the text).
TEST_F(TextKeyTest, EveryEditUndoesAndRedoesInOneStep) {
	const struct {
		const char *before;
		const char *caret;
		int sel[4]; // from line, column, to line, column; -1 for none
		const char *clip;
		uint32_t code;
		int mods;
		int times; // presses, or 0 to type `clip`
		const char *after;
		const char *after_caret;
		const char *undo_caret, *undo_selection, *redo_caret;
	} cases[] = {
		{ "ab", "0:1", { -1 }, "xyz", 0, 0, 0, "axyzb", "0:4", "0:1", "none", "0:4" },
		{ "hello", "0:4", { 0, 1, 0, 4 }, "Z", 0, 0, 0, "hZo", "0:2", "0:4", "none", "0:2" },
		{ "ab", "0:1", { -1 }, "XY", KEY_V, CTRL, 1, "aXYb", "0:3", "0:1", "none", "0:3" },
		{ "hello", "0:4", { 0, 1, 0, 4 }, "X\nY", KEY_V, CTRL, 1, "hX\nYo", "1:1", "0:4", "none", "1:1" },
		{ "hello", "0:4", { 0, 1, 0, 4 }, "", KEY_X, CTRL, 1, "ho", "0:1", "0:4", "0:1-0:4", "0:2" },
		{ "a\nbb\nc", "1:1", { -1 }, "", KEY_X, CTRL, 1, "a\nc", "1:1", "1:2", "0:1-1:2", "1:1" },
		{ "a\nb", "1:1", { 0, 0, 1, 1 }, "", KEY_TAB, 0, 1, "\ta\n\tb", "1:2", "0:1", "none", "1:2" },
		{ "\tab", "0:3", { -1 }, "", KEY_ENTER, 0, 1, "\tab\n\t", "1:1", "0:3", "none", "1:1" },
		{ "hello", "0:5", { -1 }, "", KEY_BACKSPACE, 0, 3, "he", "0:2", "0:5", "0:2-0:5", "0:2" },
		{ "foo bar", "0:7", { -1 }, "", KEY_BACKSPACE, CTRL, 1, "foo ", "0:4", "0:7", "0:4-0:7", "0:4" },
		{ "abc", "0:1", { -1 }, "", KEY_DELETE, 0, 1, "ac", "0:1", "0:2", "none", "0:2" },
	};
	for (const auto &c : cases) {
		const String before = String(c.before);
		te->set_text(before);
		te->clear_undo_history();
		const int line = c.caret[0] - '0';
		const int column = c.caret[2] - '0';
		te->cursor_set_line(line);
		te->cursor_set_column(column);
		if (c.sel[0] >= 0) {
			te->select(c.sel[0], c.sel[1], c.sel[2], c.sel[3]);
		}
		if (c.times == 0) {
			type(String(c.clip));
		} else {
			OS::get_singleton()->set_clipboard(String(c.clip));
			for (int i = 0; i < c.times; i++) {
				EXPECT_TRUE(press(c.code, c.mods)) << c.before;
			}
		}
		EXPECT_EQ(te->get_text(), String(c.after)) << c.before;
		EXPECT_EQ(caret(te), c.after_caret) << c.before;
		EXPECT_TRUE(press(KEY_Z, CTRL));
		EXPECT_EQ(te->get_text(), before) << c.before;
		EXPECT_EQ(caret(te), c.undo_caret) << c.before;
		EXPECT_EQ(range(te), c.undo_selection) << c.before;
		EXPECT_TRUE(press(KEY_Z, CTRL | SHIFT));
		EXPECT_EQ(te->get_text(), String(c.after)) << c.before;
		EXPECT_EQ(caret(te), c.redo_caret) << c.before;
		EXPECT_EQ(range(te), "none") << c.before;
		// Nothing more to undo than the one step.
		te->undo();
		te->undo();
		EXPECT_EQ(te->get_text(), before) << c.before;
	}
}

TEST_F(TextKeyTest, KeypadTypesDigitsOrMoves) {
	put("abc", 0, 1);
	press(KEY_KP_7, 0, '7');
	EXPECT_EQ(all(), "a7bc");
	press(KEY_KP_7);
	EXPECT_EQ(caret(te), "0:0");
}

} // namespace

} // namespace QV_TEST_UNIT
