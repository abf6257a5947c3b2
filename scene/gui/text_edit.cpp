// TextEdit: construction, the tree notifications the change signals rely
// on, and the script interface.

#include "scene/gui/text_edit.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"
#include "scene/resources/style_box.h"

namespace {

// A project setting read once at construction, with its registered default
// when no settings exist (tools and tests without a project).
Variant text_edit_setting(const char *p_name, const Variant &p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	return ps->get(p_name);
}

} // namespace

TextEdit::TextEdit() {
	setting_text = true;
	text.set_color_regions(&color_regions);
	text.clear();
	_clear();
	setting_text = false;

	h_scroll = memnew(HScrollBar);
	v_scroll = memnew(VScrollBar);
	add_child(h_scroll);
	add_child(v_scroll);
	h_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("scrolling", this, "_v_scroll_input");

	caret_blink_timer = memnew(Timer);
	add_child(caret_blink_timer);
	caret_blink_timer->set_wait_time(0.65);
	caret_blink_timer->connect("timeout", this, "_toggle_draw_caret");
	cursor_set_blink_enabled(false);

	idle_detect_timer = memnew(Timer);
	add_child(idle_detect_timer);
	idle_detect_timer->set_one_shot(true);
	idle_detect_timer->set_wait_time(float(text_edit_setting("gui/timers/text_edit_idle_detect_sec", 3)));
	idle_detect_timer->connect("timeout", this, "_push_current_op");

	click_select_held_timer = memnew(Timer);
	add_child(click_select_held_timer);
	click_select_held_timer->set_wait_time(0.05);
	click_select_held_timer->connect("timeout", this, "_click_selection_held");

	current_op.type = TextOperation::TYPE_NONE;
	undo_stack_max_size = int(text_edit_setting("gui/common/text_edit_undo_stack_max_size", 1024));
}

void TextEdit::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// Changes made outside the tree owe their signals now.
			if (text_changed_pending) {
				MessageQueue::get_singleton()->push_call(this, "_text_changed_emit");
			}
			if (caret_changed_pending) {
				MessageQueue::get_singleton()->push_call(this, "_cursor_changed_emit");
			}
			[[fallthrough]];
		case NOTIFICATION_THEME_CHANGED:
			_update_cache();
			_update_wrap_at();
			break;
		case NOTIFICATION_RESIZED:
			_update_scrollbars();
			_update_wrap_at();
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_smooth_scroll_step(get_physics_process_delta_time());
			break;
		default:
			break;
	}
}

void TextEdit::_update_cache() {
	cache.style_normal = get_stylebox("normal");
	cache.font = get_font("font");
	cache.line_spacing = get_constant("line_spacing");
	text.set_font(cache.font);
}

void TextEdit::_bind_methods() {
	typedef TextEdit C;
	ClassDB::bind_method("_text_changed_emit", &C::_text_changed_emit);
	ClassDB::bind_method("_cursor_changed_emit", &C::_cursor_changed_emit);
	ClassDB::bind_method("_push_current_op", &C::_push_current_op);
	ClassDB::bind_method("_scroll_moved", &C::_scroll_moved);
	ClassDB::bind_method("_toggle_draw_caret", &C::_toggle_draw_caret);
	ClassDB::bind_method("_click_selection_held", &C::_click_selection_held);
	ClassDB::bind_method("_v_scroll_input", &C::_v_scroll_input);

	ClassDB::bind_method("set_text", &C::set_text);
	ClassDB::bind_method("insert_text_at_cursor", &C::insert_text_at_cursor);
	ClassDB::bind_method("get_line_count", &C::get_line_count);
	ClassDB::bind_method("get_text", &C::get_text);
	ClassDB::bind_method("get_line", &C::get_line);
	ClassDB::bind_method("set_line", &C::set_line);
	ClassDB::bind_method("cursor_set_column", &C::cursor_set_column, true);
	ClassDB::bind_method("cursor_set_line", &C::cursor_set_line, true, true, 0);
	ClassDB::bind_method("cursor_get_column", &C::cursor_get_column);
	ClassDB::bind_method("cursor_get_line", &C::cursor_get_line);
	ClassDB::bind_method("set_selecting_enabled", &C::set_selecting_enabled);
	ClassDB::bind_method("is_selecting_enabled", &C::is_selecting_enabled);
	ClassDB::bind_method("select_all", &C::select_all);
	ClassDB::bind_method("select", &C::select);
	ClassDB::bind_method("deselect", &C::deselect);
	ClassDB::bind_method("is_selection_active", &C::is_selection_active);
	ClassDB::bind_method("get_selection_from_line", &C::get_selection_from_line);
	ClassDB::bind_method("get_selection_from_column", &C::get_selection_from_column);
	ClassDB::bind_method("get_selection_to_line", &C::get_selection_to_line);
	ClassDB::bind_method("get_selection_to_column", &C::get_selection_to_column);
	ClassDB::bind_method("get_selection_text", &C::get_selection_text);
	ClassDB::bind_method("set_wrap_enabled", &C::set_wrap_enabled);
	ClassDB::bind_method("is_wrap_enabled", &C::is_wrap_enabled);
	ClassDB::bind_method("set_hiding_enabled", &C::set_hiding_enabled);
	ClassDB::bind_method("is_hiding_enabled", &C::is_hiding_enabled);
	ClassDB::bind_method("set_v_scroll", &C::set_v_scroll);
	ClassDB::bind_method("get_v_scroll", &C::get_v_scroll);
	ClassDB::bind_method("set_h_scroll", &C::set_h_scroll);
	ClassDB::bind_method("get_h_scroll", &C::get_h_scroll);
	ClassDB::bind_method("set_smooth_scroll_enable", &C::set_smooth_scroll_enabled);
	ClassDB::bind_method("is_smooth_scroll_enabled", &C::is_smooth_scroll_enabled);
	ClassDB::bind_method("set_v_scroll_speed", &C::set_v_scroll_speed);
	ClassDB::bind_method("get_v_scroll_speed", &C::get_v_scroll_speed);
	ClassDB::bind_method("center_viewport_to_cursor", &C::center_viewport_to_cursor);
	ClassDB::bind_method("cursor_set_blink_enabled", &C::cursor_set_blink_enabled);
	ClassDB::bind_method("cursor_get_blink_enabled", &C::cursor_get_blink_enabled);
	ClassDB::bind_method("cursor_set_blink_speed", &C::cursor_set_blink_speed);
	ClassDB::bind_method("cursor_get_blink_speed", &C::cursor_get_blink_speed);
	ClassDB::bind_method("cursor_set_block_mode", &C::cursor_set_block_mode);
	ClassDB::bind_method("cursor_is_block_mode", &C::cursor_is_block_mode);
	ClassDB::bind_method("set_right_click_moves_caret", &C::set_right_click_moves_caret);
	ClassDB::bind_method("is_right_click_moving_caret", &C::is_right_click_moving_caret);
	ClassDB::bind_method("undo", &C::undo);
	ClassDB::bind_method("redo", &C::redo);
	ClassDB::bind_method("clear_undo_history", &C::clear_undo_history);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "selecting_enabled"), "set_selecting_enabled", "is_selecting_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_scrolling"), "set_smooth_scroll_enable", "is_smooth_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_scroll_speed"), "set_v_scroll_speed", "get_v_scroll_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hiding_enabled"), "set_hiding_enabled", "is_hiding_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "wrap_enabled"), "set_wrap_enabled", "is_wrap_enabled");
	ADD_GROUP("Caret", "caret_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_block_mode"), "cursor_set_block_mode", "cursor_is_block_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_blink"), "cursor_set_blink_enabled", "cursor_get_blink_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "caret_blink_speed", PROPERTY_HINT_RANGE, "0.1,10,0.01"), "cursor_set_blink_speed", "cursor_get_blink_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_moving_by_right_click"), "set_right_click_moves_caret", "is_right_click_moving_caret");
	ADD_GROUP("Scroll", "scroll_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "scroll_vertical"), "set_v_scroll", "get_v_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_horizontal"), "set_h_scroll", "get_h_scroll");

	ADD_SIGNAL(MethodInfo("cursor_changed"));
	ADD_SIGNAL(MethodInfo("text_changed"));
	ADD_SIGNAL(MethodInfo("breakpoint_toggled", PropertyInfo(Variant::INT, "row")));
}
