// LineEdit: mouse and keyboard input, drag and drop, the context menu.

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/caret_blink.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// ---- Dispatch ---------------------------------------------------------------------------------

void LineEdit::_gui_input(const Ref<InputEvent> &p_event) {
	if (p_event.is_null()) {
		return;
	}
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_mouse_button(mb);
	} else if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_mouse_motion(mm);
	} else if (const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr())) {
		_key(k);
	}
}

// A press starts a full visible phase of the blinking caret.
void LineEdit::_restart_blink() {
	if (!caret_blink) {
		return;
	}
	draw_caret = true;
	caret_blink_restart(caret_blink_timer, has_focus());
	if (has_focus()) {
		update();
	}
}

// ---- Mouse ------------------------------------------------------------------------------------

bool LineEdit::_mouse_button(const InputEventMouseButton *p_mb) {
	if (p_mb->get_button_index() == BUTTON_RIGHT && p_mb->is_pressed()) {
		if (!context_menu_enabled) {
			return false;
		}
		_open_menu_at(get_local_mouse_position(), false);
		grab_focus();
		accept_event();
		return true;
	}
	if (p_mb->get_button_index() != BUTTON_LEFT) {
		return false;
	}
	_restart_blink();
	const Point2 pos = p_mb->get_position();
	if (p_mb->is_pressed()) {
		accept_event();
		if (!text.empty() && editable && _is_over_clear_button(pos)) {
			clear_press_started = true;
			clear_press_inside = true;
			return true;
		}
		// Without Shift the selection is dropped below only when the press
		// lands outside it, so that a press inside can start a drag.
		if (p_mb->get_shift()) {
			shift_selection_check_pre(true);
		}
		set_cursor_at_pixel_pos(int(pos.x));
		if (p_mb->get_shift()) {
			shift_selection_check_post(true);
			selection.creating = true;
		} else {
			if (p_mb->is_doubleclick() && selecting_enabled) {
				selection.enabled = true;
				selection.begin = 0;
				selection.end = text.length();
				selection.double_click = true;
			}
			selection.drag_attempt = false;
			if (selection.enabled && selection.begin <= caret_position && caret_position <= selection.end) {
				selection.drag_attempt = true;
			} else {
				deselect();
				selection.creating = true;
				selection.anchor = caret_position;
			}
		}
		update();
		return true;
	}
	if (!text.empty() && editable && clear_button_enabled) {
		const bool was_pressed = clear_press_started;
		clear_press_started = false;
		if (was_pressed && clear_press_inside && _is_over_clear_button(pos)) {
			clear_internal();
			_text_changed();
			return false;
		}
	}
	if (!selection.creating && !selection.double_click) {
		deselect();
	}
	selection.creating = false;
	selection.double_click = false;
	_show_virtual_keyboard();
	update();
	return false;
}

void LineEdit::_mouse_motion(const InputEventMouseMotion *p_mm) {
	if (!text.empty() && editable && clear_button_enabled) {
		const bool inside = clear_press_started && _is_over_clear_button(p_mm->get_position());
		if (inside != clear_press_inside) {
			clear_press_inside = inside;
			update();
		}
	}
	if ((p_mm->get_button_mask() & BUTTON_MASK_LEFT) && selection.creating) {
		set_cursor_at_pixel_pos(int(p_mm->get_position().x));
		shift_selection_check_post(true);
	}
}

// ---- Keys -------------------------------------------------------------------------------------

// Separators are passed over first, then the word: the walk stops at the
// separator that precedes it, or at column 0.
int LineEdit::_word_start(int p_column) const {
	int c = p_column;
	bool in_word = false;
	while (c > 0) {
		const bool sep = is_symbol(text[c - 1]);
		if (sep && in_word) {
			break;
		}
		in_word = in_word || !sep;
		c--;
	}
	return c;
}

int LineEdit::_word_end(int p_column) const {
	int c = p_column;
	bool in_word = false;
	while (c < text.length()) {
		const bool sep = is_symbol(text[c]);
		if (sep && in_word) {
			break;
		}
		in_word = in_word || !sep;
		c++;
	}
	return c;
}

// Control shortcuts; true when the key is one of them.
bool LineEdit::_shortcut(const InputEventKey *p_key) {
	switch (p_key->get_scancode()) {
		case KEY_A:
			select(0, -1);
			break;
		case KEY_C:
			_copy_selection_to_clipboard();
			break;
		case KEY_X:
			if (editable) {
				cut_text();
			}
			break;
		case KEY_V:
		case KEY_Y:
			if (editable) {
				paste_text();
			}
			break;
		case KEY_Z:
			if (editable) {
				p_key->get_shift() ? redo() : undo();
			}
			break;
		case KEY_K:
		case KEY_U:
			if (editable) {
				const bool kill_after = p_key->get_scancode() == KEY_K;
				deselect();
				text = kill_after ? text.substr(0, caret_position) : text.substr(caret_position, -1);
				update_cached_width();
				if (!kill_after) {
					set_cursor_position(0);
				}
				_text_changed();
			}
			break;
		default:
			return false;
	}
	return true;
}

// The keypad's navigation keys count only with Num Lock off.
static uint32_t _line_edit_navigation_key(const InputEventKey *p_key) {
	static const uint32_t keypad[][2] = { { KEY_KP_7, KEY_HOME }, { KEY_KP_1, KEY_END }, { KEY_KP_4, KEY_LEFT }, { KEY_KP_6, KEY_RIGHT } };
	const uint32_t code = p_key->get_scancode();
	for (const auto &pair : keypad) {
		if (code == pair[0]) {
			return p_key->get_unicode() == 0 ? pair[1] : 0;
		}
	}
	return code;
}

int LineEdit::_key_table(const InputEventKey *p_key) {
	const bool shift = p_key->get_shift();
	const bool alt = p_key->get_alt();
	const bool ctrl = p_key->get_control();
	const int len = text.length();
	switch (_line_edit_navigation_key(p_key)) {
		case KEY_BACKSPACE:
			if (!editable) {
				return 1;
			}
			if (selection.enabled) {
				selection_delete();
				return 1;
			}
			if (alt) {
				return 0;
			}
			if (ctrl) {
				const int start = _word_start(caret_position);
				delete_text(start, caret_position);
				set_cursor_position(start);
				return 1;
			}
			delete_char();
			return 1;
		case KEY_ENTER:
		case KEY_KP_ENTER:
			emit_signal("text_entered", text);
			if (OS::get_singleton()->has_virtual_keyboard() && virtual_keyboard_enabled) {
				OS::get_singleton()->hide_virtual_keyboard();
			}
			return 1;
		case KEY_DELETE:
			if (!editable) {
				return 1;
			}
			if (shift && !ctrl && !alt) {
				cut_text();
				return 1;
			}
			if (selection.enabled) {
				selection_delete();
				return 1;
			}
			if (caret_position == len) {
				return 1;
			}
			if (alt) {
				return 0;
			}
			if (ctrl) {
				delete_text(caret_position, _word_end(caret_position));
				return 1;
			}
			set_cursor_position(caret_position + 1);
			delete_char();
			return 1;
		case KEY_HOME:
		case KEY_END:
			shift_selection_check_pre(shift);
			set_cursor_position(_line_edit_navigation_key(p_key) == KEY_HOME ? 0 : len);
			shift_selection_check_post(shift);
			return 1;
		case KEY_LEFT:
			if (alt) {
				return 0;
			}
			shift_selection_check_pre(shift);
			set_cursor_position(ctrl ? _word_start(caret_position) : caret_position - 1);
			shift_selection_check_post(shift);
			return 1;
		case KEY_RIGHT:
			shift_selection_check_pre(shift);
			if (alt) {
				return 0;
			}
			set_cursor_position(ctrl ? _word_end(caret_position) : caret_position + 1);
			shift_selection_check_post(shift);
			return 1;
		case KEY_UP:
		case KEY_DOWN: {
			const bool up = p_key->get_scancode() == KEY_UP;
			shift_selection_check_pre(shift);
			const bool at_limit = caret_position == (up ? 0 : len);
			set_cursor_position(up ? 0 : len);
			shift_selection_check_post(shift);
			return at_limit ? 0 : 1;
		}
		case KEY_MENU:
			if (context_menu_enabled) {
				// The menu opens where the column walk puts the caret.
				const Ref<Font> font = get_font("font");
				int x = _start_offset_for_caret_walk();
				const CharType secret_char = secret_character[0];
				for (int i = first_visible_column; i < caret_position && i < len; i++) {
					x = font_pixels(x + _char_width(secret ? secret_char : text[i], 0, font));
				}
				const float h = font.is_valid() ? font->get_height() : 0;
				_open_menu_at(Point2(x, (h + get_size().height) * 0.5), true);
			}
			return 1;
		default:
			return -1;
	}
}

void LineEdit::_key(const InputEventKey *p_key) {
	if (!p_key->is_pressed()) {
		return;
	}
	if (p_key->get_control() && shortcut_keys_enabled && _shortcut(p_key)) {
		accept_event();
		return;
	}
	_restart_blink();
	if (p_key->get_metakey()) {
		return;
	}
	const int handled = _key_table(p_key);
	if (handled == 1) {
		accept_event();
		update();
		return;
	}
	// Not handled by the table (0: a row that leaves the key alone; -1: no
	// row): a typed key.
	if (p_key->get_control() && !p_key->get_alt()) {
		update();
		return;
	}
	if (p_key->get_unicode() < 32 || p_key->get_scancode() == KEY_DELETE) {
		return;
	}
	if (!editable) {
		update();
		return;
	}
	selection_delete();
	const int prev_len = text.length();
	const CharType ch = CharType(p_key->get_unicode());
	append_at_cursor(String(&ch, 1));
	if (text.length() != prev_len) {
		_text_changed();
	}
	accept_event();
	update();
}

// ---- Drag and drop ------------------------------------------------------------------------------

Variant LineEdit::get_drag_data(const Point2 &p_point) {
	if (!selection.drag_attempt || !selection.enabled || secret) {
		return Variant();
	}
	const int begin = CLAMP(selection.begin, 0, text.length());
	const int end = CLAMP(selection.end, begin, text.length());
	const String dragged = text.substr(begin, end - begin);
	// A preview is shown only by a drag the viewport is running; asked at
	// any other time, the text is answered without one.
	if (get_viewport() && get_viewport()->gui_is_dragging()) {
		Label *preview = memnew(Label);
		preview->set_text(dragged);
		set_drag_preview(preview);
	}
	return dragged;
}

bool LineEdit::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	return p_data.get_type() == Variant::STRING && editable;
}

void LineEdit::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (!can_drop_data(p_point, p_data)) {
		return;
	}
	// Only a live selection is moved, and only the part of it inside the
	// text: an undo can leave a stale range behind.
	int begin = 0;
	int n = 0;
	if (selection.enabled) {
		begin = CLAMP(selection.begin, 0, text.length());
		n = CLAMP(selection.end, begin, text.length()) - begin;
	}
	// The caret goes to the drop point first. A drop too long for the field
	// is then refused whole, before anything is erased: it must not lose the
	// text it would have moved.
	set_cursor_at_pixel_pos(int(p_point.x));
	const String dropped = p_data;
	if (max_length > 0 && text.length() - n + dropped.length() > max_length) {
		emit_signal("text_change_rejected");
		return;
	}
	const String before = text;
	const Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		for (int i = begin; i < begin + n; i++) {
			cached_width = font_pixels(cached_width - _char_width(secret ? secret_character[0] : text[i], 0, font));
		}
	}
	text.erase(begin, n);
	if (caret_position > begin) {
		caret_position -= MIN(caret_position - begin, n);
	}
	append_at_cursor(dropped);
	// The range taken out is selected again before the caret, but never from
	// before the text's start: dropped text shorter than the range it
	// replaces, at the start of the field, would leave a selection from a
	// negative column, which the next edit over it fails to delete.
	selection.end = caret_position;
	selection.begin = MAX(caret_position - n, 0);
	// A drop emits no "text_changed", but it is one step of the undo
	// history: unrecorded, the next undo would jump past the drop and the
	// edit before it at once, and no redo could bring the dropped text back.
	if (text != before) {
		_record_undo_step();
	}
}

// ---- Context menu --------------------------------------------------------------------------------

// The entries are kept beside the menu's items, so what the menu offers
// can be read without drawing it.
void LineEdit::_generate_context_menu() {
	const int cmd = shortcut_keys_enabled ? int(KEY_MASK_CMD) : 0;
	const auto accel = [&](int p_key, int p_extra = 0) { return shortcut_keys_enabled ? (cmd | p_extra | p_key) : 0; };
	struct Row {
		const char *label;
		int id;
		int accel;
		bool present;
	};
	const Row rows[] = {
		{ "Cut", MENU_CUT, accel(KEY_X), editable },
		{ "Copy", MENU_COPY, accel(KEY_C), true },
		{ "Paste", MENU_PASTE, accel(KEY_V), editable },
		{ "", -1, 0, true },
		{ "Select All", MENU_SELECT_ALL, accel(KEY_A), selecting_enabled },
		{ "Clear", MENU_CLEAR, 0, editable },
		{ "", -1, 0, editable },
		{ "Undo", MENU_UNDO, accel(KEY_Z), editable },
		{ "Redo", MENU_REDO, accel(KEY_Z, KEY_MASK_SHIFT), editable },
	};
	menu_entries.resize(0);
	menu->clear();
	for (const Row &r : rows) {
		if (!r.present) {
			continue;
		}
		MenuEntry e;
		e.label = r.id < 0 ? String() : RTR(r.label);
		e.id = r.id;
		e.accel = r.accel;
		menu_entries.push_back(e);
		if (r.id < 0) {
			menu->add_separator();
		} else {
			menu->add_item(e.label, e.id, e.accel);
		}
	}
}

void LineEdit::_open_menu_at(const Point2 &p_local, bool p_focus_menu) {
	const Transform2D xform = get_global_transform();
	menu->set_position(xform.xform(p_local));
	menu->set_size(Size2(1, 1));
	menu->set_scale(xform.get_scale());
	menu->popup();
	if (p_focus_menu) {
		menu->grab_focus();
	}
}

void LineEdit::menu_option(int p_option) {
	switch (p_option) {
		case MENU_CUT:
			if (editable) {
				cut_text();
			}
			break;
		case MENU_COPY:
			_copy_selection_to_clipboard();
			break;
		case MENU_PASTE:
			if (editable) {
				paste_text();
			}
			break;
		case MENU_CLEAR:
			if (editable) {
				clear_internal();
				_text_changed();
			}
			break;
		case MENU_SELECT_ALL:
			select_all();
			break;
		case MENU_UNDO:
			if (editable) {
				undo();
			}
			break;
		case MENU_REDO:
			if (editable) {
				redo();
			}
			break;
	}
}
