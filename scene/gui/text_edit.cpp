// TextEdit: construction, the tree notifications the change signals rely
// on, and the script interface.

#include "scene/gui/text_edit.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"
#include "scene/resources/style_box.h"

namespace {

// A project setting read once at construction, with its registered default
// when no settings exist (tools and tests without a project).
Variant text_edit_setting(const char *p_name, const Variant &p_default) {
	// The default also serves when settings exist but lack this one name. Since the constructor
	// does the asking, a setting changed later reaches only controls made after that.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	return ps->get(p_name);
}

} // namespace

TextEdit::TextEdit() {
	// The flag is up for this first _clear alone and is lowered before anything else is set up.
	setting_text = true;
	_clear();
	setting_text = false;
	set_focus_mode(FOCUS_ALL);
	_update_caches();
	// The theme's row height is in force only from the next refill.
	cache.row_height = 1;
	// These starting values come after _update_caches on purpose: placed before it, they could be
	// overwritten at once. They stand until the caches are filled again, on entering the tree or
	// when the theme changes.
	cache.line_spacing = 1;
	cache.line_number_width = 1;
	set_default_cursor_shape(CURSOR_IBEAM);
	text.set_indent_size(4);
	text.clear();
	// The text gets the address of this control's own list and not a list of its own, so both
	// belong to the same object and the member must stay in place while the text is in use.
	text.set_color_regions(&color_regions);

	h_scroll = memnew(HScrollBar);
	v_scroll = memnew(VScrollBar);
	add_child(h_scroll);
	add_child(v_scroll);
	// Both bars report to one handler, so a move in either direction takes the same path; the
	// vertical bar's scrolling signal has a handler to itself. All these targets are found by name
	// and have to stay bound in _bind_methods.
	h_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("scrolling", this, "_v_scroll_input");

	caret_blink_timer = memnew(Timer);
	add_child(caret_blink_timer);
	caret_blink_timer->set_wait_time(0.65);
	caret_blink_timer->connect("timeout", this, "_toggle_draw_caret");
	// Called once the timer exists. Blinking is off to begin with, and _focus_entered starts the
	// timer only while it is enabled.
	cursor_set_blink_enabled(false);

	idle_detect_timer = memnew(Timer);
	add_child(idle_detect_timer);
	// One-shot, so each start leads to a single _push_current_op. The wait is 3 seconds unless the
	// project sets another.
	idle_detect_timer->set_one_shot(true);
	idle_detect_timer->set_wait_time(float(text_edit_setting("gui/timers/text_edit_idle_detect_sec", 3)));
	idle_detect_timer->connect("timeout", this, "_push_current_op");

	click_select_held_timer = memnew(Timer);
	add_child(click_select_held_timer);
	// Not one-shot: while it runs, _click_selection_held is called about 20 times a second (1 /
	// 0.05).
	click_select_held_timer->set_wait_time(0.05);
	click_select_held_timer->connect("timeout", this, "_click_selection_held");

	// No edit is being gathered at the start.
	current_op.type = TextOperation::TYPE_NONE;
	undo_stack_max_size = int(text_edit_setting("gui/common/text_edit_undo_stack_max_size", 1024));

	menu = memnew(PopupMenu);
	add_child(menu);
	// Kept behind the creation of the scroll bars, the timers and the menu, so that set_readonly
	// runs with all of them in place.
	set_readonly(false);
	// The chosen entry's id arrives as the argument of menu_option, which scripts can call as
	// well; both ways of giving a command run the same code.
	menu->connect("id_pressed", this, "menu_option");
}

void TextEdit::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The caches are filled before the wrap step, here as on a theme change, so that
			// wrapping is worked out after the current theme's values are in.
			_update_caches();
			// Changes made outside the tree owe their signals now.
			if (caret_changed_pending) {
				// Queued instead of called, so that handlers run when the queue is flushed and not
				// halfway through entering the tree. If both signals are owed, the caret's is
				// queued before the text's.
				MessageQueue::get_singleton()->push_call(this, "_cursor_changed_emit");
			}
			if (text_changed_pending) {
				MessageQueue::get_singleton()->push_call(this, "_text_changed_emit");
			}
			_update_wrap_at();
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			// Arrives only while internal physics processing is switched on; the step is given the
			// time since the last one.
			_smooth_scroll_step(get_physics_process_delta_time());
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			// Hiding sends this notification too, and a hidden control has nothing to lay out.
			if (is_visible()) {
				// "_update_scrollbars" is not bound: the deferred call reaches
				// only a script's method of that name (the draw lays the bars
				// out), but it is queued and counted as any other call.
				call_deferred("_update_scrollbars");
				// This one is bound, so the deferred call does reach the method.
				call_deferred("_update_wrap_at");
			}
			break;
		case NOTIFICATION_RESIZED:
			// Called directly here, unlike in the case above, so the bars and the wrap width fit
			// the new size before the notification ends.
			_update_scrollbars();
			_update_wrap_at();
			break;
		case NOTIFICATION_FOCUS_ENTER:
			_focus_entered();
			break;
		case NOTIFICATION_FOCUS_EXIT:
			_focus_exited();
			break;
		case NOTIFICATION_THEME_CHANGED:
			_update_caches();
			_update_wrap_at();
			// Every line's colours again, from the new theme's.
			_clear_syntax_highlighting_cache();
			break;
		case NOTIFICATION_WM_FOCUS_IN:
		case NOTIFICATION_WM_FOCUS_OUT:
			// One branch serves both messages: gaining the window's focus sets both flags, losing
			// it clears both, and the caret is then not drawn in an inactive window.
			window_has_focus = p_what == NOTIFICATION_WM_FOCUS_IN;
			draw_caret = window_has_focus;
			update();
			break;
		case NOTIFICATION_OS_IME_UPDATE:
			// Text being composed in an input method belongs to the control with the focus; any
			// other TextEdit ignores the update. The OS object may be absent, which every use in
			// these methods allows for.
			if (has_focus() && OS::get_singleton()) {
				ime_text = OS::get_singleton()->get_ime_text();
				ime_selection = OS::get_singleton()->get_ime_selection();
				update();
			}
			break;
		default:
			break;
	}
}

void TextEdit::_focus_entered() {
	if (caret_blink_enabled) {
		// The timer's timeout toggles the caret through _toggle_draw_caret. Without blinking no
		// timer runs, so the caret has to be switched on by hand below.
		caret_blink_timer->start();
	} else {
		draw_caret = true;
	}
	OS *os = OS::get_singleton();
	if (!os) {
		// The caret is already dealt with at this point; what follows needs the platform.
		return;
	}
	os->set_ime_active(true);
	// A first estimate; the next draw places it exactly.
	const float row = float(font_pixels(float(cache.line_spacing) + (cache.font.is_valid() ? cache.font->get_height() : 0)));
	os->set_ime_position(get_global_position() + Point2(cursor.column * row, cursor.line * row));
	// The platform must have such a keyboard and the control's own switch must allow it;
	// _focus_exited tests the same pair before hiding it.
	if (os->has_virtual_keyboard() && virtual_keyboard_enabled) {
		os->show_virtual_keyboard(get_text(), get_global_rect(), true, -1, -1, -1);
	}
}

void TextEdit::_focus_exited() {
	if (caret_blink_enabled) {
		// Stopped so that the caret of a control without the focus does not go on toggling and
		// asking for work.
		caret_blink_timer->stop();
	}
	OS *os = OS::get_singleton();
	if (os) {
		// The position goes back to the origin before the input method is switched off.
		os->set_ime_position(Point2());
		os->set_ime_active(false);
	}
	// Cleared even when there is no OS object, so that unfinished input is not kept for the next
	// time the control gets the focus.
	ime_text = String();
	ime_selection = Point2();
	if (os && os->has_virtual_keyboard() && virtual_keyboard_enabled) {
		os->hide_virtual_keyboard();
	}
}

void TextEdit::_bind_methods() {
	// The order below is the order scripts see the method and constant
	// lists in (the registry's tables keep it among names that share a
	// bucket): callbacks, SEARCH constants, public methods, properties,
	// signals, MENU constants.
	typedef TextEdit C;
	// Apart from _gui_input, the callbacks in this group are the targets of the constructor's
	// connections and of the queued and deferred calls in _notification. Those find them by these
	// strings, so a renamed method must keep its string or have it changed in both places.
	ClassDB::bind_method("_gui_input", &C::_gui_input);
	ClassDB::bind_method("_scroll_moved", &C::_scroll_moved);
	ClassDB::bind_method("_cursor_changed_emit", &C::_cursor_changed_emit);
	ClassDB::bind_method("_text_changed_emit", &C::_text_changed_emit);
	ClassDB::bind_method("_push_current_op", &C::_push_current_op);
	ClassDB::bind_method("_click_selection_held", &C::_click_selection_held);
	ClassDB::bind_method("_toggle_draw_caret", &C::_toggle_draw_caret);
	ClassDB::bind_method("_v_scroll_input", &C::_v_scroll_input);
	ClassDB::bind_method("_update_wrap_at", &C::_update_wrap_at);

	const struct {
		const char *name;
		int value;
	} search_constants[] = { { "SEARCH_MATCH_CASE", SEARCH_MATCH_CASE }, { "SEARCH_WHOLE_WORDS", SEARCH_WHOLE_WORDS }, { "SEARCH_BACKWARDS", SEARCH_BACKWARDS }, { "SEARCH_RESULT_COLUMN", SEARCH_RESULT_COLUMN }, { "SEARCH_RESULT_LINE", SEARCH_RESULT_LINE } };
	// Registered in the table's order, so moving an entry changes the order described above. The
	// value comes from the enumerator itself; only the name is repeated as a string.
	for (const auto &c : search_constants) {
		ClassDB::bind_integer_constant(get_class_static(), StringName(), c.name, c.value);
	}

	ClassDB::bind_method("set_text", &C::set_text);
	ClassDB::bind_method("insert_text_at_cursor", &C::insert_text_at_cursor);
	ClassDB::bind_method("get_line_count", &C::get_line_count);
	ClassDB::bind_method("get_text", &C::get_text);
	ClassDB::bind_method("get_line", &C::get_line);
	ClassDB::bind_method("set_line", &C::set_line);
	ClassDB::bind_method("center_viewport_to_cursor", &C::center_viewport_to_cursor);
	ClassDB::bind_method("cursor_set_column", &C::cursor_set_column, true);
	// Defaults fill the last parameters: a script's cursor_set_line(5) passes true, true and 0
	// after the line. They are kept here for scripts, apart from any defaults in the C++
	// declaration, so a change to one does not carry over to the other.
	ClassDB::bind_method("cursor_set_line", &C::cursor_set_line, true, true, 0);
	ClassDB::bind_method("cursor_get_column", &C::cursor_get_column);
	ClassDB::bind_method("cursor_get_line", &C::cursor_get_line);
	ClassDB::bind_method("cursor_set_blink_enabled", &C::cursor_set_blink_enabled);
	ClassDB::bind_method("cursor_get_blink_enabled", &C::cursor_get_blink_enabled);
	ClassDB::bind_method("cursor_set_blink_speed", &C::cursor_set_blink_speed);
	ClassDB::bind_method("cursor_get_blink_speed", &C::cursor_get_blink_speed);
	ClassDB::bind_method("cursor_set_block_mode", &C::cursor_set_block_mode);
	ClassDB::bind_method("cursor_is_block_mode", &C::cursor_is_block_mode);
	ClassDB::bind_method("set_right_click_moves_caret", &C::set_right_click_moves_caret);
	ClassDB::bind_method("is_right_click_moving_caret", &C::is_right_click_moving_caret);
	ClassDB::bind_method("set_readonly", &C::set_readonly);
	ClassDB::bind_method("is_readonly", &C::is_readonly);
	ClassDB::bind_method("set_wrap_enabled", &C::set_wrap_enabled);
	ClassDB::bind_method("is_wrap_enabled", &C::is_wrap_enabled);
	ClassDB::bind_method("set_context_menu_enabled", &C::set_context_menu_enabled);
	ClassDB::bind_method("is_context_menu_enabled", &C::is_context_menu_enabled);
	ClassDB::bind_method("set_shortcut_keys_enabled", &C::set_shortcut_keys_enabled);
	ClassDB::bind_method("is_shortcut_keys_enabled", &C::is_shortcut_keys_enabled);
	ClassDB::bind_method("set_virtual_keyboard_enabled", &C::set_virtual_keyboard_enabled);
	ClassDB::bind_method("is_virtual_keyboard_enabled", &C::is_virtual_keyboard_enabled);
	ClassDB::bind_method("set_selecting_enabled", &C::set_selecting_enabled);
	ClassDB::bind_method("is_selecting_enabled", &C::is_selecting_enabled);
	ClassDB::bind_method("cut", &C::cut);
	ClassDB::bind_method("copy", &C::copy);
	ClassDB::bind_method("paste", &C::paste);
	ClassDB::bind_method("select", &C::select);
	ClassDB::bind_method("select_all", &C::select_all);
	ClassDB::bind_method("deselect", &C::deselect);
	ClassDB::bind_method("is_selection_active", &C::is_selection_active);
	ClassDB::bind_method("get_selection_from_line", &C::get_selection_from_line);
	ClassDB::bind_method("get_selection_from_column", &C::get_selection_from_column);
	ClassDB::bind_method("get_selection_to_line", &C::get_selection_to_line);
	ClassDB::bind_method("get_selection_to_column", &C::get_selection_to_column);
	ClassDB::bind_method("get_selection_text", &C::get_selection_text);
	ClassDB::bind_method("get_word_under_cursor", &C::get_word_under_cursor);
	// Scripts see the name search, but the call goes to _search_bind. A change to the script's
	// arguments or result is therefore made in that method.
	ClassDB::bind_method("search", &C::_search_bind);
	ClassDB::bind_method("undo", &C::undo);
	ClassDB::bind_method("redo", &C::redo);
	ClassDB::bind_method("clear_undo_history", &C::clear_undo_history);
	ClassDB::bind_method("set_show_line_numbers", &C::set_show_line_numbers);
	ClassDB::bind_method("is_show_line_numbers_enabled", &C::is_show_line_numbers_enabled);
	ClassDB::bind_method("set_draw_tabs", &C::set_draw_tabs);
	ClassDB::bind_method("is_drawing_tabs", &C::is_drawing_tabs);
	ClassDB::bind_method("set_draw_spaces", &C::set_draw_spaces);
	ClassDB::bind_method("is_drawing_spaces", &C::is_drawing_spaces);
	ClassDB::bind_method("set_breakpoint_gutter_enabled", &C::set_breakpoint_gutter_enabled);
	ClassDB::bind_method("is_breakpoint_gutter_enabled", &C::is_breakpoint_gutter_enabled);
	ClassDB::bind_method("set_draw_fold_gutter", &C::set_draw_fold_gutter);
	ClassDB::bind_method("is_drawing_fold_gutter", &C::is_drawing_fold_gutter);
	ClassDB::bind_method("set_hiding_enabled", &C::set_hiding_enabled);
	ClassDB::bind_method("is_hiding_enabled", &C::is_hiding_enabled);
	ClassDB::bind_method("set_line_as_hidden", &C::set_line_as_hidden);
	ClassDB::bind_method("is_line_hidden", &C::is_line_hidden);
	ClassDB::bind_method("fold_all_lines", &C::fold_all_lines);
	ClassDB::bind_method("unhide_all_lines", &C::unhide_all_lines);
	ClassDB::bind_method("fold_line", &C::fold_line);
	ClassDB::bind_method("unfold_line", &C::unfold_line);
	ClassDB::bind_method("toggle_fold_line", &C::toggle_fold_line);
	ClassDB::bind_method("can_fold", &C::can_fold);
	ClassDB::bind_method("is_folded", &C::is_folded);
	ClassDB::bind_method("set_highlight_all_occurrences", &C::set_highlight_all_occurrences);
	ClassDB::bind_method("is_highlight_all_occurrences_enabled", &C::is_highlight_all_occurrences_enabled);
	ClassDB::bind_method("set_override_selected_font_color", &C::set_override_selected_font_color);
	ClassDB::bind_method("is_overriding_selected_font_color", &C::is_overriding_selected_font_color);
	ClassDB::bind_method("set_syntax_coloring", &C::set_syntax_coloring);
	ClassDB::bind_method("is_syntax_coloring_enabled", &C::is_syntax_coloring_enabled);
	ClassDB::bind_method("set_highlight_current_line", &C::set_highlight_current_line);
	ClassDB::bind_method("is_highlight_current_line_enabled", &C::is_highlight_current_line_enabled);
	// The script name has no final d while the C++ method has one. The smooth_scrolling property
	// below uses the script name, so the two strings must change together.
	ClassDB::bind_method("set_smooth_scroll_enable", &C::set_smooth_scroll_enabled);
	ClassDB::bind_method("is_smooth_scroll_enabled", &C::is_smooth_scroll_enabled);
	ClassDB::bind_method("set_v_scroll_speed", &C::set_v_scroll_speed);
	ClassDB::bind_method("get_v_scroll_speed", &C::get_v_scroll_speed);
	ClassDB::bind_method("set_v_scroll", &C::set_v_scroll);
	ClassDB::bind_method("get_v_scroll", &C::get_v_scroll);
	ClassDB::bind_method("set_h_scroll", &C::set_h_scroll);
	ClassDB::bind_method("get_h_scroll", &C::get_h_scroll);
	ClassDB::bind_method("add_keyword_color", &C::add_keyword_color);
	ClassDB::bind_method("has_keyword_color", &C::has_keyword_color);
	ClassDB::bind_method("get_keyword_color", &C::get_keyword_color);
	// The last argument may be left out by scripts and is then false.
	ClassDB::bind_method("add_color_region", &C::add_color_region, false);
	ClassDB::bind_method("clear_colors", &C::clear_colors);
	// Also the target of the menu's id_pressed connection, so this name serves the constructor as
	// well as scripts.
	ClassDB::bind_method("menu_option", &C::menu_option);
	ClassDB::bind_method("get_menu", &C::get_menu);
	// Bound to the array form, while scripts use the shorter name.
	ClassDB::bind_method("get_breakpoints", &C::get_breakpoints_array);
	ClassDB::bind_method("remove_breakpoints", &C::remove_breakpoints);
	// Despite its name this sets a switch: it is the setter of minimap_draw and draws nothing by
	// itself.
	ClassDB::bind_method("draw_minimap", &C::set_draw_minimap);
	ClassDB::bind_method("is_drawing_minimap", &C::is_drawing_minimap);
	ClassDB::bind_method("set_minimap_width", &C::set_minimap_width);
	ClassDB::bind_method("get_minimap_width", &C::get_minimap_width);

	// From here on setters and getters are given by their registered names, not by the C++ ones,
	// and so must already be bound above.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "readonly"), "set_readonly", "is_readonly");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "highlight_current_line"), "set_highlight_current_line", "is_highlight_current_line_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "syntax_highlighting"), "set_syntax_coloring", "is_syntax_coloring_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_line_numbers"), "set_show_line_numbers", "is_show_line_numbers_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_tabs"), "set_draw_tabs", "is_drawing_tabs");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_spaces"), "set_draw_spaces", "is_drawing_spaces");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "breakpoint_gutter"), "set_breakpoint_gutter_enabled", "is_breakpoint_gutter_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fold_gutter"), "set_draw_fold_gutter", "is_drawing_fold_gutter");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "highlight_all_occurrences"), "set_highlight_all_occurrences", "is_highlight_all_occurrences_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "override_selected_font_color"), "set_override_selected_font_color", "is_overriding_selected_font_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "context_menu_enabled"), "set_context_menu_enabled", "is_context_menu_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shortcut_keys_enabled"), "set_shortcut_keys_enabled", "is_shortcut_keys_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "virtual_keyboard_enabled"), "set_virtual_keyboard_enabled", "is_virtual_keyboard_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "selecting_enabled"), "set_selecting_enabled", "is_selecting_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_scrolling"), "set_smooth_scroll_enable", "is_smooth_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_scroll_speed"), "set_v_scroll_speed", "get_v_scroll_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hiding_enabled"), "set_hiding_enabled", "is_hiding_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "wrap_enabled"), "set_wrap_enabled", "is_wrap_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "scroll_vertical"), "set_v_scroll", "get_v_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_horizontal"), "set_h_scroll", "get_h_scroll");
	// The group gathers the properties that follow and start with this prefix; the editor leaves
	// the prefix out, so minimap_width is shown as Width under Minimap.
	ADD_GROUP("Minimap", "minimap_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "minimap_draw"), "draw_minimap", "is_drawing_minimap");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "minimap_width"), "set_minimap_width", "get_minimap_width");
	ADD_GROUP("Caret", "caret_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_block_mode"), "cursor_set_block_mode", "cursor_is_block_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_blink"), "cursor_set_blink_enabled", "cursor_get_blink_enabled");
	// The range guides the editor's field only; a script's value goes to the setter as it is. The
	// constructor's wait of 0.65 lies within it.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "caret_blink_speed", PROPERTY_HINT_RANGE, "0.1,10,0.01"), "cursor_set_blink_speed", "cursor_get_blink_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_moving_by_right_click"), "set_right_click_moves_caret", "is_right_click_moving_caret");

	// Neither of these two signals carries an argument: a handler asks the control for the caret's
	// place or the text.
	ADD_SIGNAL(MethodInfo("cursor_changed"));
	ADD_SIGNAL(MethodInfo("text_changed"));
	// Declared for scripts that connect to them; this control never emits them.
	ADD_SIGNAL(MethodInfo("request_completion"));
	ADD_SIGNAL(MethodInfo("breakpoint_toggled", PropertyInfo(Variant::INT, "row")));
	ADD_SIGNAL(MethodInfo("symbol_lookup", PropertyInfo(Variant::STRING, "symbol"), PropertyInfo(Variant::INT, "row"), PropertyInfo(Variant::INT, "column")));
	ADD_SIGNAL(MethodInfo("info_clicked", PropertyInfo(Variant::INT, "row"), PropertyInfo(Variant::STRING, "info")));

	const struct {
		const char *name;
		int value;
	} menu_constants[] = { { "MENU_CUT", MENU_CUT }, { "MENU_COPY", MENU_COPY }, { "MENU_PASTE", MENU_PASTE }, { "MENU_CLEAR", MENU_CLEAR }, { "MENU_SELECT_ALL", MENU_SELECT_ALL }, { "MENU_UNDO", MENU_UNDO }, { "MENU_REDO", MENU_REDO }, { "MENU_MAX", MENU_MAX } };
	// Bound last to keep the order given at the top. Scripts can pass these values to menu_option
	// to run a command without opening the menu.
	for (const auto &c : menu_constants) {
		ClassDB::bind_integer_constant(get_class_static(), StringName(), c.name, c.value);
	}
}
