// TextEdit's pointer input: wheel and pan scrolling, clicks on the
// gutters, the folded-line marker and the text (with Shift extension,
// double-click words and triple-click lines), the right button's menu,
// releases and drag selection.

#include "scene/gui/text_edit.h"

#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/style_box.h"

namespace {

// Milliseconds cut to 32 bits, so the count wraps after about 49.7 days; callers should compare
// times by unsigned subtraction, which stays right across the wrap. Without an OS singleton it is
// 0, the value _text_click() reads as no double click.
uint32_t text_mouse_ticks() {
	return OS::get_singleton() ? uint32_t(OS::get_singleton()->get_ticks_msec()) : 0;
}

} // namespace

// The x where the gutters start. It is 0 while the cached style is unset, so hit tests work before
// the theme is read.
float TextEdit::_style_left() const {
	return cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_LEFT) : 0;
}

void TextEdit::_wheel_input(const Ref<InputEventMouseButton> &p_mb) {
	const float factor = p_mb->get_factor();
	switch (p_mb->get_button_index()) {
		case BUTTON_WHEEL_UP:
		case BUTTON_WHEEL_DOWN: {
			const bool up = p_mb->get_button_index() == BUTTON_WHEEL_UP;
			// With the command key held the vertical wheel scrolls nothing here, even if Shift is
			// down too.
			if (p_mb->get_command()) {
				break;
			}
			if (p_mb->get_shift()) {
				// The factor scales the step: 0.5 moves the bar by 50. The bar clamps the value to
				// its own range.
				h_scroll->set_value(h_scroll->get_value() + (up ? -1 : 1) * factor * 100);
			} else if (v_scroll->is_visible()) {
				if (up) {
					_scroll_up(3 * factor);
				} else {
					_scroll_down(3 * factor);
				}
			}
			break;
		}
		case BUTTON_WHEEL_LEFT:
		case BUTTON_WHEEL_RIGHT:
			h_scroll->set_value(h_scroll->get_value() + (p_mb->get_button_index() == BUTTON_WHEEL_LEFT ? -1 : 1) * factor * 100);
			break;
		default:
			break;
	}
}

// Gutters and the folded-line marker; true when the click was theirs.
bool TextEdit::_gutter_click(float p_x, int p_row) {
	const int left = int(_style_left());
	// The hit zone is shifted a few pixels left of the gutter. With left 4 and a width of 20 it
	// takes x above -2 and up to 21.
	if (draw_breakpoint_gutter && p_x > left - 6 && p_x <= left + cache.breakpoint_gutter_width - 3) {
		set_line_as_breakpoint(p_row, !is_line_set_as_breakpoint(p_row));
		emit_signal("breakpoint_toggled", p_row);
		return true;
	}
	// Left edge of the fold gutter, which comes after the breakpoint, line number and info
	// gutters.
	const int g = left + cache.breakpoint_gutter_width + cache.line_number_width + cache.info_gutter_width;
	if (draw_fold_gutter && p_x > g - 6 && p_x <= g + cache.fold_gutter_width - 3) {
		if (is_folded(p_row)) {
			unfold_line(p_row);
		} else if (can_fold(p_row)) {
			fold_line(p_row);
		}
		// Taken even when the row can neither fold nor unfold, so a click in this gutter never
		// moves the caret.
		return true;
	}
	if (is_folded(p_row)) {
		// Where the row's text ends on screen, less the horizontal scroll. With 30 of line
		// numbers, a margin of 4, a fold gutter of 12, an offset of 10 and a text width of 200 it
		// is 236; a 16 pixel icon then takes x above 233 and up to 255.
		const int e = int(cache.line_number_width + _style_left() + cache.breakpoint_gutter_width + cache.info_gutter_width + cache.fold_gutter_width - cursor.h_offset + text.get_line_width(p_row));
		const int eol = cache.folded_eol_icon.is_valid() ? cache.folded_eol_icon->get_width() : 0;
		if (p_x > e - 3 && p_x <= e + eol + 3) {
			unfold_line(p_row);
			return true;
		}
	}
	return false;
}

void TextEdit::_text_click(const Ref<InputEventMouseButton> &p_mb, int p_row, int p_column) {
	// The old caret must be saved before the setters run: it becomes the anchor of a new Shift
	// selection and tells whether the click changed line.
	const int prev_line = cursor.line;
	const int prev_column = cursor.column;
	cursor_set_line(p_row, true, false);
	cursor_set_column(p_column);
	const bool moved = cursor.line != prev_line || cursor.column != prev_column;
	if (p_mb->get_shift() && moved) {
		if (!selection.active) {
			// The earlier of old caret and click becomes the start. From caret 2,5 a Shift click
			// at 4,1 selects 2,5 to 4,1 forward, anchored at 2,5.
			const bool prev_first = prev_line < cursor.line || (prev_line == cursor.line && prev_column < cursor.column);
			selection.active = true;
			selection.mode = MODE_POINTER;
			selection.from_line = prev_first ? prev_line : cursor.line;
			selection.from_column = prev_first ? prev_column : cursor.column;
			selection.to_line = prev_first ? cursor.line : prev_line;
			selection.to_column = prev_first ? cursor.column : prev_column;
			selection.forward = prev_first;
			selection.anchor_line = prev_line;
			selection.anchor_column = prev_column;
		} else {
			const bool before = cursor.line < selection.anchor_line || (cursor.line == selection.anchor_line && cursor.column < selection.anchor_column);
			const bool after = cursor.line > selection.anchor_line || (cursor.line == selection.anchor_line && cursor.column > selection.anchor_column);
			// Crossing the anchor flips the selection: the end on the anchor's side is fixed there
			// before the other follows the caret. With 2,5 to 4,1 selected forward, a Shift click
			// at 1,0 first sets the end to 2,5, then the start to 1,0.
			if (before) {
				if (selection.forward) {
					selection.forward = false;
					selection.to_line = selection.from_line;
					selection.to_column = selection.from_column;
				}
				selection.from_line = cursor.line;
				selection.from_column = cursor.column;
			} else if (after) {
				if (!selection.forward) {
					selection.forward = true;
					selection.from_line = selection.to_line;
					selection.from_column = selection.to_column;
				}
				selection.to_line = cursor.line;
				selection.to_column = cursor.column;
			} else {
				selection.active = false;
			}
		}
		update();
	} else {
		// A plain click, or a Shift click that leaves the caret in place, drops the selection and
		// sets the anchor for the next extension or drag.
		selection.anchor_line = p_row;
		selection.anchor_column = p_column;
		selection.active = false;
		selection.mode = MODE_POINTER;
	}
	const uint32_t now = text_mouse_ticks();
	if (p_mb->is_doubleclick()) {
		// An empty line has no word to select, and leaves the time unset so that no triple click
		// follows from it.
		if (!text[cursor.line].empty()) {
			selection.mode = MODE_WORD;
			_update_selection_mode_word();
			last_double_click_msec = now;
		}
	} else if (last_double_click_msec != 0 && now - last_double_click_msec < 600 && cursor.line == prev_line) {
		// 0 is "no double click yet": without that test any click in the
		// first 600 ms of the process would select its whole line.
		selection.mode = MODE_LINE;
		_update_selection_mode_line();
		// Cleared so that a fourth quick click is a plain one again.
		last_double_click_msec = 0;
	}
	update();
}

void TextEdit::_right_click(int p_row, int p_column) {
	_reset_caret_blink_timer();
	if (right_click_moves_caret) {
		if (selection.active) {
			// Both ends count as inside: with 2,3 to 2,8 selected, column 8 keeps the selection
			// and column 9 drops it. A kept selection also keeps the caret still, so the menu can
			// act on it.
			const bool outside = p_row < selection.from_line || p_row > selection.to_line || (p_row == selection.from_line && p_column < selection.from_column) || (p_row == selection.to_line && p_column > selection.to_column);
			if (outside) {
				deselect();
			}
		}
		if (!selection.active) {
			cursor_set_line(p_row, true, false);
			cursor_set_column(p_column);
		}
	}
	const Transform2D xform = get_global_transform();
	// The menu is placed in global coordinates, so the local mouse position goes through this
	// control's transform. The 1 by 1 size lets it shrink to the minimum its items need.
	menu->set_position(xform.xform(get_local_mouse_position()));
	menu->set_size(Size2(1, 1));
	menu->set_scale(xform.get_scale());
	menu->popup();
	grab_focus();
}

// Returns true only when a gutter, the fold marker or the minimap took a left press.
bool TextEdit::_mouse_button_input(const Ref<InputEventMouseButton> &p_mb) {
	update();
	const int button = p_mb->get_button_index();
	if (!p_mb->is_pressed()) {
		if (button == BUTTON_LEFT) {
			dragging_selection = false;
			dragging_minimap = false;
			can_drag_minimap = false;
			click_select_held_timer->stop();
		}
		// Runs the focus-enter handling on the release of any button; it does not itself move the
		// focus.
		notification(NOTIFICATION_FOCUS_ENTER);
		return false;
	}
	// Relies on the four wheel buttons being consecutive values. Releases have returned above, so
	// a wheel event scrolls only on its press.
	if (button >= BUTTON_WHEEL_UP && button <= BUTTON_WHEEL_RIGHT) {
		_wheel_input(p_mb);
		return false;
	}
	int row, column;
	const Point2 pos = p_mb->get_position();
	if (button == BUTTON_LEFT) {
		_reset_caret_blink_timer();
		_get_mouse_pos(Point2i(pos.x, pos.y), row, column);
		if (_gutter_click(pos.x, row)) { // a fraction of a pixel counts at the edges
			return true;
		}
		if (draw_minimap && _minimap_press()) {
			return true;
		}
		_text_click(p_mb, row, column);
	} else if (button == BUTTON_RIGHT && context_menu_enabled) {
		_get_mouse_pos(Point2i(pos.x, pos.y), row, column);
		_right_click(row, column);
	}
	return false;
}

void TextEdit::_mouse_motion_input(const Ref<InputEventMouseMotion> &p_mm) {
	// Motion counts only with the left button held and no drag-and-drop under way, which non-nil
	// drag data would show.
	if (!(p_mm->get_button_mask() & BUTTON_MASK_LEFT) || get_viewport()->gui_get_drag_data().get_type() != Variant::NIL) {
		return;
	}
	_reset_caret_blink_timer();
	// A text selection already being dragged keeps the motion even when the pointer crosses the
	// minimap.
	if (draw_minimap && !dragging_selection && can_drag_minimap) {
		_minimap_drag();
	}
	if (dragging_minimap) {
		return;
	}
	_update_selection_mode();
}
