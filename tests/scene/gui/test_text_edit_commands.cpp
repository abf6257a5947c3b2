// TextEdit's construction defaults, context menu, and the editing commands
// on the clipboard: whole-line copy and paste, cut, indentation with tabs,
// Backspace carrying line marks up, and the menu's dispatcher.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "tests/scene/gui/text_edit_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

// Every test builds a TextEdit through the fixture, drives it by direct calls and compares the
// resulting text, caret or menu as a string. The helpers turn the menu and the clipboard into such
// strings. The clipboard belongs to the OS singleton, not to the control, so what one test copies
// is still there when the next begins; a test that reads it has to fill it first.
class TextCommandTest : public TextEditFixture {
protected:
	// Flattens the menu into one string, so a single comparison covers order, ids and shortcuts.
	// An item becomes its text, "#" and its id, a separator becomes "-", and "*" marks an entry
	// with an accelerator. "Cut#0* " is thus item Cut with id 0 and a shortcut. Ids are not
	// positions: Select All has id 4 but stands before Clear, id 3.
	static std::string menu_items(TextEdit *p_te) {
		PopupMenu *m = p_te->get_menu();
		std::string out;
		for (int i = 0; i < m->get_item_count(); i++) {
			out += m->is_item_separator(i) ? std::string("-") : str(m->get_item_text(i)) + "#" + std::to_string(m->get_item_id(i));
			out += m->get_item_accelerator(i) ? "* " : " ";
		}
		return out;
	}
	static void clipboard(const String &p_text) { OS::get_singleton()->set_clipboard(p_text); }
	static std::string clipboard() { return str(OS::get_singleton()->get_clipboard()); }
};

TEST_F(TextCommandTest, NewControlDefaults) {
	// This control starts outside the tree, so the values checked first do not depend on a parent
	// or on entering a tree. It joins the root further down, before its row height is read.
	TextEdit *te = make(false);
	EXPECT_FALSE(te->is_readonly());
	EXPECT_TRUE(te->is_selecting_enabled());
	EXPECT_TRUE(te->is_context_menu_enabled());
	EXPECT_TRUE(te->is_shortcut_keys_enabled());
	EXPECT_TRUE(te->is_virtual_keyboard_enabled());
	EXPECT_EQ(te->get_minimap_width(), 80);
	EXPECT_FLOAT_EQ(te->get_v_scroll_speed(), 80);
	EXPECT_EQ(te->get_line_count(), 1);
	EXPECT_TRUE(te->is_text_field());
	EXPECT_EQ(te->get_focus_mode(), Control::FOCUS_ALL);
	// Without extra spacing between lines the row height comes down to the font's own height, so
	// an exact 16 can be expected whatever spacing the theme sets.
	te->add_constant_override("line_spacing", 0);
	root()->add_child(te);
	EXPECT_EQ(te->get_row_height(), 16);

	// Without overrides the theme's row height is in force only once the
	// control enters a tree.
	TextEdit *plain = memnew(TextEdit);
	EXPECT_EQ(plain->get_row_height(), 1);
	root()->add_child(plain);
	EXPECT_GT(plain->get_row_height(), 1);
}

TEST_F(TextCommandTest, ContextMenuFollowsReadonlySelectingAndShortcuts) {
	TextEdit *te = make();
	EXPECT_EQ(menu_items(te), "Cut#0* Copy#1* Paste#2* - Select All#4* Clear#3 - Undo#5* Redo#6* ");
	// The index counts separators: Cut 0, Copy 1, Paste 2, separator 3, Select All 4, Clear 5,
	// separator 6, Undo 7, Redo 8. This is therefore Redo's accelerator, although Redo's id is 6.
	EXPECT_EQ(te->get_menu()->get_item_accelerator(8), uint32_t(KEY_MASK_CMD | KEY_MASK_SHIFT | KEY_Z));
	// Read-only leaves just the entries that do not change the text, and one separator between
	// them.
	te->set_readonly(true);
	EXPECT_EQ(menu_items(te), "Copy#1* - Select All#4* ");
	// Switching shortcuts off takes away the accelerators, not the entries: once the control is
	// writable again the full list is back, without a single "*".
	te->set_shortcut_keys_enabled(false);
	te->set_readonly(false);
	EXPECT_EQ(menu_items(te), "Cut#0 Copy#1 Paste#2 - Select All#4 Clear#3 - Undo#5 Redo#6 ");
	te->set_text("abc");
	te->select(0, 0, 0, 2);
	// Turning selecting off also drops the selection that exists at that moment. Select All leaves
	// the menu, while Cut and Copy stay, since without a selection they work on the caret's line.
	te->set_selecting_enabled(false);
	EXPECT_FALSE(te->is_selection_active());
	EXPECT_EQ(menu_items(te), "Cut#0 Copy#1 Paste#2 - Clear#3 - Undo#5 Redo#6 ");
}

TEST_F(TextCommandTest, WholeLineCopyPastesAsALineAbove) {
	TextEdit *te = make();
	te->set_text("x\nabc");
	te->copy();
	EXPECT_EQ(clipboard(), "x");
	te->cursor_set_line(1);
	te->cursor_set_column(2);
	te->paste();
	EXPECT_EQ(str(te->get_text()), "x\nx\nabc");
	EXPECT_EQ(caret(te), "2:0");
	te->undo();
	EXPECT_EQ(str(te->get_text()), "x\nabc");

	// A copied selection pastes at the caret even when it is one line.
	te->select(1, 0, 1, 3);
	te->copy();
	// Without this the paste would replace the selected "abc". With the caret at column 1 the
	// result is "a" + "abc" + "bc".
	te->deselect();
	te->cursor_set_column(1);
	te->paste();
	EXPECT_EQ(str(te->get_text()), "x\naabcbc");
	// An empty line copies nothing.
	te->set_text("\nq");
	te->copy();
	EXPECT_EQ(clipboard(), "abc");
}

TEST_F(TextCommandTest, PasteReplacesTheSelectionInOneStep) {
	TextEdit *te = make();
	te->set_text("hello world");
	// The text is put on the clipboard directly, not through copy(), so the paste cannot count as
	// a whole-line one.
	clipboard("there\nfriend");
	te->select(0, 6, 0, 11);
	te->paste();
	EXPECT_EQ(str(te->get_text()), "hello there\nfriend");
	EXPECT_EQ(caret(te), "1:6");
	// Columns 6 to 11 held "world". Removing it and inserting two lines form a single undo step,
	// so one undo brings back the original text.
	te->undo();
	EXPECT_EQ(str(te->get_text()), "hello world");
}

TEST_F(TextCommandTest, CutWithoutSelectionTakesTheWholeLine) {
	// Cutting the sole line leaves one empty line, since a text has at least one. Otherwise the
	// line goes together with its line break, so no blank line stays behind.
	const struct {
		const char *before;
		int line;
		const char *after;
		const char *caret;
	} cases[] = {
		{ "only", 0, "", "0:0" },
		{ "l0\nl1\nl2", 0, "l1\nl2", "0:0" },
		{ "l0\nl1\nl2", 1, "l0\nl2", "1:2" }, // on the line that followed
	};
	for (const auto &c : cases) {
		// Each case gets a new control, so no caret, selection or undo history carries over from
		// the case before.
		TextEdit *te = make();
		te->set_text(c.before);
		te->cursor_set_line(c.line);
		te->cut();
		EXPECT_EQ(str(te->get_text()), c.after) << c.before << " @" << c.line;
		EXPECT_EQ(caret(te), c.caret) << c.before << " @" << c.line;
		te->queue_delete();
	}
}

TEST_F(TextCommandTest, IndentationUsesTabsAndSkipsEmptyLines) {
	TextEdit *te = make();
	te->set_text("a\nb\n\nc\nd\ne");
	te->select(1, 0, 4, 0);
	te->indent_right();
	EXPECT_EQ(str(te->get_text()), "a\n\tb\n\n\tc\nd\ne");
	EXPECT_EQ(te->get_selection_from_column(), 0); // a selection ending at column 0 keeps its columns
	te->undo();
	EXPECT_EQ(str(te->get_text()), "a\nb\n\nc\nd\ne");

	// Leading spaces are removed back to the previous multiple of four, not four at a time: six
	// spaces lose two and become four, while four or two lose all. A tab counts as one level, so
	// two tabs become one. A line without indent stays as it is.
	const struct {
		const char *line;
		const char *after;
	} lefts[] = { { "  x", "x" }, { "    x", "x" }, { "      x", "    x" }, { "\t\tx", "\tx" }, { "x", "x" } };
	for (const auto &l : lefts) {
		te->set_text(l.line);
		te->indent_left();
		EXPECT_EQ(str(te->get_text()), l.after) << l.line;
	}
}

// Unindenting a selection whose last line has no indent still shortens its
// first line: the selection is kept inside the text, so cutting it works
// and undoes exactly. A change at a position the text no longer has is
// refused and leaves no step behind.
TEST_F(TextCommandTest, UnindentKeepsTheSelectionInsideTheText) {
	TextEdit *te = make();
	te->set_text("a:\n\tb\nc");
	te->select(1, 2, 2, 0);
	// The selection starts at column 2, the end of "\tb", and holds just the line break. Losing
	// the tab leaves "b" with length 1, so the start has to move to column 1; column 2 would lie
	// past the end of the line.
	te->indent_left();
	EXPECT_EQ(str(te->get_text()), "a:\nb\nc");
	EXPECT_EQ(range(te), "1:1-2:0");
	// The range 1:1-2:0 is the break between "b" and "c", so the cut joins them into "bc". Cut and
	// unindent are separate steps: the first undo restores the break, the second the tab.
	te->cut();
	EXPECT_EQ(str(te->get_text()), "a:\nbc");
	te->undo();
	EXPECT_EQ(str(te->get_text()), "a:\nb\nc");
	te->undo();
	EXPECT_EQ(str(te->get_text()), "a:\n\tb\nc");

	ErrorCapture errors;
	te->redo();
	te->_remove_text(1, 5, 2, 0); // refused by its read and by the removal
	te->_insert_text(9, 0, "x");
	// Two errors come from the removal and one from the insertion; the redo adds none.
	EXPECT_EQ(errors.count(), 3u);
	// Had a refused call recorded a step, this undo would take back that step and the tab would
	// still be missing.
	te->undo();
	EXPECT_EQ(str(te->get_text()), "a:\n\tb\nc"); // the indent's step, nothing after it
}

TEST_F(TextCommandTest, BackspaceJoinsLinesAndCarriesTheBreakpoint) {
	TextEdit *te = make();
	te->set_text("ab\ncd");
	te->set_line_as_breakpoint(1, true);
	// Throws away what the setup has logged, so that the first entry read later comes from the
	// Backspace.
	signals();
	te->cursor_set_line(1);
	te->backspace_at_cursor();
	EXPECT_EQ(str(te->get_text()), "abcd");
	EXPECT_EQ(caret(te), "0:2");
	EXPECT_TRUE(te->get_line_store().is_breakpoint(0));
	const std::vector<std::string> log = signals();
	EXPECT_EQ(log.front(), "breakpoint_toggled(0)");
	te->cursor_set_column(0);
	te->backspace_at_cursor(); // at the very start: nothing
	te->set_readonly(true);
	// The caret still moves while the control is read-only. A Backspace here would otherwise
	// remove "c", so the unchanged text shows that the call was refused.
	te->cursor_set_column(3);
	te->backspace_at_cursor();
	EXPECT_EQ(str(te->get_text()), "abcd");
}

TEST_F(TextCommandTest, MenuClearAndReadonlyGuards) {
	TextEdit *te = make();
	te->set_text("keep");
	te->set_readonly(true);
	// The read-only menu does not list these entries, but their ids can still reach the
	// dispatcher, so the dispatcher itself has to refuse them.
	for (int id : { TextEdit::MENU_CLEAR, TextEdit::MENU_CUT, TextEdit::MENU_PASTE }) {
		te->menu_option(id);
	}
	EXPECT_EQ(str(te->get_text()), "keep");
	te->set_readonly(false);
	te->menu_option(TextEdit::MENU_SELECT_ALL);
	EXPECT_EQ(str(te->get_selection_text()), "keep");
	te->menu_option(TextEdit::MENU_CLEAR);
	EXPECT_EQ(str(te->get_text()), "");
	te->menu_option(TextEdit::MENU_UNDO);
	EXPECT_EQ(str(te->get_text()), ""); // the history went with it
	// An id beyond MENU_MAX, which is 7, matches no entry; the call just has to return.
	te->menu_option(99);
}

} // namespace

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

namespace {

class TextScriptTest : public TextEditFixture {};

TEST_F(TextScriptTest, ScriptNamesConstantsAndSettings) {
	// The last argument limits the lookup to what the class registers itself, so an inherited
	// method cannot satisfy it. The setter's script name ends in "enable", although its getter
	// ends in "enabled"; scripts call it by this exact spelling.
	EXPECT_TRUE(ClassDB::has_method("TextEdit", "set_smooth_scroll_enable", true));
	EXPECT_FALSE(ClassDB::has_method("TextEdit", "set_smooth_scroll_enabled", true));
	EXPECT_TRUE(ClassDB::has_method("TextEdit", "draw_minimap", true));
	for (const char *s : { "cursor_changed", "text_changed", "request_completion", "breakpoint_toggled", "symbol_lookup", "info_clicked" }) {
		EXPECT_TRUE(ClassDB::has_signal("TextEdit", s)) << s;
	}
	// The three search options are separate bits, 1, 2 and 4, so they can be combined.
	// MENU_SELECT_ALL is the id 4 seen in the menu strings, and MENU_MAX is one past Redo's 6.
	const struct {
		const char *name;
		int value;
	} constants[] = { { "SEARCH_MATCH_CASE", 1 }, { "SEARCH_WHOLE_WORDS", 2 }, { "SEARCH_BACKWARDS", 4 }, { "SEARCH_RESULT_COLUMN", 0 }, { "SEARCH_RESULT_LINE", 1 }, { "MENU_SELECT_ALL", 4 }, { "MENU_MAX", 7 } };
	for (const auto &c : constants) {
		// The value alone would not prove that a constant exists, since SEARCH_RESULT_COLUMN is
		// itself 0; the flag tells a registered zero from a missing name.
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("TextEdit", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
	}
	// The class's own record: 9 callbacks and 98 public methods, the
	// properties in order with their two groups, 6 signals, 13 constants.
	List<MethodInfo> methods;
	ClassDB::get_method_list("TextEdit", &methods, true);
	EXPECT_EQ(methods.size(), 107);
	EXPECT_FALSE(ClassDB::has_method("TextEdit", "_update_scrollbars", true));
	for (const char *m : { "add_keyword_color", "has_keyword_color", "get_keyword_color", "add_color_region", "clear_colors", "_update_wrap_at" }) {
		EXPECT_TRUE(ClassDB::has_method("TextEdit", m, true)) << m;
	}
	List<PropertyInfo> properties;
	ClassDB::get_property_list("TextEdit", &properties, true);
	std::string order;
	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		order += (order.empty() ? "" : " ") + str(e->get().name);
	}
	// The groups Minimap and Caret are entries of this list too, and the properties after such an
	// entry belong to it. Registering a property at another place therefore changes its group as
	// well as this string.
	EXPECT_EQ(order, "text readonly highlight_current_line syntax_highlighting show_line_numbers draw_tabs draw_spaces breakpoint_gutter fold_gutter highlight_all_occurrences override_selected_font_color context_menu_enabled shortcut_keys_enabled virtual_keyboard_enabled selecting_enabled smooth_scrolling v_scroll_speed hiding_enabled wrap_enabled scroll_vertical scroll_horizontal Minimap minimap_draw minimap_width Caret caret_block_mode caret_blink caret_blink_speed caret_moving_by_right_click");
	List<MethodInfo> signal_list;
	ClassDB::get_signal_list("TextEdit", &signal_list, true);
	EXPECT_EQ(signal_list.size(), 6);
	List<String> constant_list;
	ClassDB::get_integer_constant_list("TextEdit", &constant_list, true);
	EXPECT_EQ(constant_list.size(), 13);
	const Vector<Variant> region_defaults = ClassDB::get_method("TextEdit", "add_color_region")->get_default_arguments();
	EXPECT_EQ(region_defaults.size(), 1);

	ProjectSettings *ps = ProjectSettings::get_singleton();
	EXPECT_EQ(ps->get("gui/timers/text_edit_idle_detect_sec"), Variant(3));
	EXPECT_EQ(ps->get("gui/common/text_edit_undo_stack_max_size"), Variant(1024));

	// A script sets text and moves the caret with only a line number.
	TextEdit *te = Object::cast_to<TextEdit>(ClassDB::instance("TextEdit"));
	ASSERT_TRUE(te);
	root()->add_child(te);
	te->set("text", "a\nbb\nccc");
	// Calls a method by name with exactly one argument. If the method needed a second one without
	// a default, the error code would show it; this is how cursor_set_line is shown to work with
	// just a line number.
	auto call1 = [te](const char *p_method, const Variant &p_arg) {
		const Variant *args[] = { &p_arg };
		VariantCallError error;
		const Variant r = te->call(p_method, args, 1, error);
		EXPECT_EQ(error.error, VariantCallError::CALL_OK) << p_method;
		return r;
	};
	call1("cursor_set_line", 2);
	EXPECT_EQ(int(te->call("cursor_get_line")), 2);
	EXPECT_EQ(str(call1("get_line", 1)), "bb");
}

// Scripts get a class's methods and constants in the order of the
// registry's tables, which keep the order of registration among names that
// share a bucket. The control's names entered into such a table in the
// order the control registers them must come out as ClassDB lists them:
// the callbacks, then the public methods; the SEARCH constants, then MENU.
TEST_F(TextScriptTest, MethodAndConstantListsFollowTheRegistrationOrder) {
	// The nine callbacks come first, then the 98 public methods. A newly bound method has to be
	// entered here at its place of registration, and the count of 107 in the test above changes
	// with it.
	const std::vector<std::string> methods_in_order = {
		"_gui_input", "_scroll_moved", "_cursor_changed_emit", "_text_changed_emit", "_push_current_op", "_click_selection_held",
		"_toggle_draw_caret", "_v_scroll_input", "_update_wrap_at", "set_text", "insert_text_at_cursor", "get_line_count",
		"get_text", "get_line", "set_line", "center_viewport_to_cursor", "cursor_set_column", "cursor_set_line",
		"cursor_get_column", "cursor_get_line", "cursor_set_blink_enabled", "cursor_get_blink_enabled", "cursor_set_blink_speed", "cursor_get_blink_speed",
		"cursor_set_block_mode", "cursor_is_block_mode", "set_right_click_moves_caret", "is_right_click_moving_caret", "set_readonly", "is_readonly",
		"set_wrap_enabled", "is_wrap_enabled", "set_context_menu_enabled", "is_context_menu_enabled", "set_shortcut_keys_enabled", "is_shortcut_keys_enabled",
		"set_virtual_keyboard_enabled", "is_virtual_keyboard_enabled", "set_selecting_enabled", "is_selecting_enabled", "cut", "copy",
		"paste", "select", "select_all", "deselect", "is_selection_active", "get_selection_from_line",
		"get_selection_from_column", "get_selection_to_line", "get_selection_to_column", "get_selection_text", "get_word_under_cursor", "search",
		"undo", "redo", "clear_undo_history", "set_show_line_numbers", "is_show_line_numbers_enabled", "set_draw_tabs",
		"is_drawing_tabs", "set_draw_spaces", "is_drawing_spaces", "set_breakpoint_gutter_enabled", "is_breakpoint_gutter_enabled", "set_draw_fold_gutter",
		"is_drawing_fold_gutter", "set_hiding_enabled", "is_hiding_enabled", "set_line_as_hidden", "is_line_hidden", "fold_all_lines",
		"unhide_all_lines", "fold_line", "unfold_line", "toggle_fold_line", "can_fold", "is_folded",
		"set_highlight_all_occurrences", "is_highlight_all_occurrences_enabled", "set_override_selected_font_color", "is_overriding_selected_font_color", "set_syntax_coloring", "is_syntax_coloring_enabled",
		"set_highlight_current_line", "is_highlight_current_line_enabled", "set_smooth_scroll_enable", "is_smooth_scroll_enabled", "set_v_scroll_speed", "get_v_scroll_speed",
		"set_v_scroll", "get_v_scroll", "set_h_scroll", "get_h_scroll", "add_keyword_color", "has_keyword_color",
		"get_keyword_color", "add_color_region", "clear_colors", "menu_option", "get_menu", "get_breakpoints",
		"remove_breakpoints", "draw_minimap", "is_drawing_minimap", "set_minimap_width", "get_minimap_width",
	};
	const std::vector<std::string> constants_in_order = {
		"SEARCH_MATCH_CASE", "SEARCH_WHOLE_WORDS", "SEARCH_BACKWARDS", "SEARCH_RESULT_COLUMN", "SEARCH_RESULT_LINE",
		"MENU_CUT", "MENU_COPY", "MENU_PASTE", "MENU_CLEAR", "MENU_SELECT_ALL", "MENU_UNDO", "MENU_REDO", "MENU_MAX",
	};
	// Enters the names into a NameTable one by one and reads them back in the table's own order.
	// The stored 0 has no meaning; just the keys count. Swapping two names in the input shows in
	// the output when they share a bucket.
	const auto table_order = [](const std::vector<std::string> &p_names) {
		NameTable<int> table;
		for (const std::string &n : p_names) {
			table[StringName(n.c_str())] = 0;
		}
		std::vector<std::string> out;
		for (NameTable<int>::const_iterator it = table.begin(); it != table.end(); ++it) {
			out.push_back(str(it->first));
		}
		return out;
	};

	List<MethodInfo> methods;
	ClassDB::get_method_list("TextEdit", &methods, true);
	std::vector<std::string> listed;
	for (const List<MethodInfo>::Element *e = methods.front(); e; e = e->next()) {
		listed.push_back(str(e->get().name));
	}
	// Comparing whole lists also catches a missing, an extra or a renamed method, not just a
	// changed order.
	EXPECT_EQ(listed, table_order(methods_in_order));

	List<String> constants;
	ClassDB::get_integer_constant_list("TextEdit", &constants, true);
	// The vector is used again; without clearing it the method names would stand before the
	// constants and the comparison would fail.
	listed.clear();
	for (const List<String>::Element *e = constants.front(); e; e = e->next()) {
		listed.push_back(str(e->get()));
	}
	EXPECT_EQ(listed, table_order(constants_in_order));
}

} // namespace

} // namespace QV_TEST_UNIT
