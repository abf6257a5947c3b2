// Tree: the pointer half of the input handler (hover, drop tracking, number
// drags, touch scrolling, presses and releases, the wheel and pan gestures),
// the per-row hit test that turns a press into folding, a cell-button press,
// a selection change, a check toggle, a number step, an option menu, a
// custom-cell report or an armed editor, and the number arrows' repeat timer.
//
// A press walks the rows with `blocked` raised, so its handlers cannot
// create rows, clear the tree or change the columns under the walk; a row
// freed by a handler ends the walk at once.

#include "core/math/math_funcs.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/resources/style_box.h"

namespace {

// Drops the fraction toward zero: 12.9 becomes 12 and -0.5 becomes 0. The row walk works in whole
// pixels.
Point2i tree_truncated(const Point2 &p_point) {
	return Point2i(int(p_point.x), int(p_point.y));
}

} // namespace

// Adds up column widths until the sum passes p_x, which must already include the horizontal
// scroll. With widths 100 and 50, x = 99 gives column 0, x = 100 gives column 1, and x = 150 gives
// -1.
int Tree::_title_column_at(float p_x) const {
	int total = 0;
	for (int i = 0; i < columns.size(); i++) {
		total += get_column_width(i);
		if (total > p_x) {
			return i;
		}
	}
	return -1;
}

// ---- Motion -----------------------------------------------------------------------------------

void Tree::_mouse_motion(const InputEventMouseMotion *p_mm) {
	// The title height and offsets used below depend on the theme cache, which is filled here if
	// no font has been loaded yet.
	if (cache.font.is_null()) {
		update_cache();
	}
	const Point2 pos = p_mm->get_position() - _bg_offset();
	const Cache::ClickType old_hover = cache.hover_type;
	const int old_index = cache.hover_index;
	// The title hover is worked out afresh on each motion and compared with the saved old values
	// at the end, so moving within one title causes no redraw.
	cache.hover_type = Cache::CLICK_NONE;
	cache.hover_index = 0;
	const int tbh = _get_title_button_height();
	if (column_titles_visible && pos.y - tbh < 0) {
		const int col = _title_column_at(pos.x + cache.offset.x);
		if (col >= 0) {
			cache.hover_type = Cache::CLICK_TITLE;
			cache.hover_index = col;
		}
	}
	if (root) {
		Point2 mpos = pos;
		mpos.y -= tbh;
		if (mpos.y >= 0) {
			// A bar's value counts only while the bar is shown; without it the rows are taken as
			// not scrolled on that axis.
			if (h_scroll->is_visible_in_tree()) {
				mpos.x += h_scroll->get_value();
			}
			if (v_scroll->is_visible_in_tree()) {
				mpos.y += v_scroll->get_value();
			}
			int col = -1;
			int h = 0;
			int section = 0;
			TreeItem *it = _find_item_at_pos(root, mpos, col, h, section);
			// The drop target is tracked only while drop_mode_flags is set, and a redraw is
			// requested only when the row or the section changes.
			if (drop_mode_flags && it != drop_mode_over) {
				drop_mode_over = it;
				update();
			}
			if (it && section != drop_mode_section) {
				drop_mode_section = section;
				update();
			}
			if (!it) {
				col = -1;
			}
			TreeItem *old_item = cache.hover_item;
			const int old_col = cache.hover_cell;
			cache.hover_item = it;
			cache.hover_cell = col;
			if (it != old_item || col != old_col) {
				auto button_cell = [](TreeItem *p_at, int p_col) {
					return p_at && p_col >= 0 && p_col < p_at->cells.size() && p_at->cells[p_col].mode == TreeItem::CELL_MODE_CUSTOM && p_at->cells[p_col].custom_button;
				};
				// If the columns shrank, the old column may no longer exist in the old row. Its
				// former mode can't be read then, so the tree is redrawn in any case.
				const bool old_invalid = old_item && (old_col < 0 || old_col >= old_item->cells.size());
				// Of the cells, only custom ones set as a button cause a redraw when the pointer
				// enters or leaves them. Moving between other cells costs nothing.
				if (old_invalid || button_cell(old_item, old_col) || button_cell(it, col)) {
					update();
				}
			}
		}
	}
	if (cache.hover_type != old_hover || cache.hover_index != old_index) {
		update();
	}

	// The columns may have shrunk since the press armed the cell (a script
	// may change them between press and release): a column gone is not dragged.
	if (pressing_for_editor && popup_edited_item && popup_edited_item_col < popup_edited_item->cells.size() && popup_edited_item->cells[popup_edited_item_col].mode == TreeItem::CELL_MODE_RANGE) {
		const int col = popup_edited_item_col;
		if (!range_drag_enabled) {
			// Up to 2 pixels of movement still counts as a click, which the release turns into
			// editing. Beyond that the press becomes a number drag, and the pointer is captured so
			// the screen edge does not stop it.
			if (p_mm->get_position().distance_to(pressing_pos) > 2.0f) {
				range_drag_enabled = true;
				range_drag_capture_pos = p_mm->get_position();
				// The drag keeps its own running value. Small movements add up here even if
				// set_range snaps what the cell stores.
				range_drag_base = popup_edited_item->get_range(col);
				Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
			}
		} else {
			const TreeItem::Cell &c = popup_edited_item->cells[col];
			// Moving up gives a negative relative y, so the sign is flipped to make upward motion
			// raise the value.
			float diff_y = -p_mm->get_relative().y;
			// The curve makes slow motion fine and fast motion coarse. With a step of 1, moving up
			// 1 pixel adds 0.1, while 10 pixels in one event add 10^1.8 * 0.1, about 6.3.
			diff_y = Math::pow(Math::abs(diff_y), 1.8f) * SGN(diff_y) * 0.1f;
			range_drag_base = CLAMP(range_drag_base + c.step * diff_y, c.min, c.max);
			popup_edited_item->set_range(col, range_drag_base);
			const ObjectID self = get_instance_id();
			item_edited(col, popup_edited_item);
			// A handler of the edit signal may free the tree, so no member may be touched after
			// this unless the id still resolves.
			if (!_alive(self)) {
				return;
			}
		}
	}

	// The scroll position is the value at the press plus the total finger travel. The last speed
	// is kept because _button_release uses it to choose between stopping and coasting.
	if (drag_touching && !drag_touching_deaccel) {
		drag_accum -= p_mm->get_relative().y;
		v_scroll->set_value(drag_from + drag_accum);
		drag_speed = -p_mm->get_speed().y;
	}
}

// ---- Buttons ----------------------------------------------------------------------------------

void Tree::_mouse_button(const Ref<InputEvent> &p_event) {
	// This reference keeps the event alive while handlers run. It is used without a null check, so
	// the caller must pass a mouse button event.
	const Ref<InputEventMouseButton> b = p_event;
	if (cache.font.is_null()) {
		update_cache();
	}
	if (!b->is_pressed()) {
		if (b->get_button_index() == BUTTON_LEFT) {
			_button_release(b.ptr());
		}
		return;
	}
	// During a number drag the pointer is captured and its position means nothing for the rows, so
	// further presses and the wheel are ignored until the release.
	if (range_drag_enabled) {
		return;
	}
	switch (b->get_button_index()) {
		case BUTTON_WHEEL_UP:
		case BUTTON_WHEEL_DOWN: {
			const double prev = v_scroll->get_value();
			// One notch moves an eighth of a page, scaled by the event's factor: a page of 400 and
			// a factor of 1 give 50.
			const double delta = v_scroll->get_page() * b->get_factor() / 8;
			v_scroll->set_value(prev + (b->get_button_index() == BUTTON_WHEEL_UP ? -delta : delta));
			// The event is accepted only if the bar really moved, so at either end of the range it
			// stays unaccepted here.
			if (v_scroll->get_value() != prev) {
				accept_event();
			}
		} break;
		case BUTTON_LEFT:
		case BUTTON_RIGHT:
			_button_press(b);
			break;
		default:
			break;
	}
}

// Handles a press in three stages: the title bar, then the row walk, then what depends on the
// walk's outcome. The walk reports back through click_handled, pressing_for_editor and
// propagate_mouse_activated, which must be reset before it starts.
void Tree::_button_press(const Ref<InputEventMouseButton> &p_mb) {
	Point2 pos = p_mb->get_position() - _bg_offset();
	const int button = p_mb->get_button_index();
	cache.click_type = Cache::CLICK_NONE;
	if (column_titles_visible) {
		pos.y -= _get_title_button_height();
		if (pos.y < 0) {
			if (button == BUTTON_LEFT) {
				const int col = _title_column_at(pos.x + cache.offset.x);
				if (col >= 0) {
					cache.click_type = Cache::CLICK_TITLE;
					cache.click_index = col;
					update();
				}
			}
			return;
		}
	}
	// A hidden root without children leaves no row to hit, so the tree counts as empty.
	if (!root || (hide_root && !root->children)) {
		if (button == BUTTON_RIGHT && allow_rmb_select) {
			emit_signal("empty_tree_rmb_selected", get_local_mouse_position());
		}
		return;
	}

	click_handled = false;
	pressing_for_editor = false;
	propagate_mouse_activated = false;
	const ObjectID self = get_instance_id();
	blocked++;
	propagate_mouse_event(tree_truncated(pos + cache.offset), 0, 0, p_mb->is_doubleclick(), root, button, p_mb);
	// A freed tree has no counter left to lower, so the test must come before blocked is
	// decremented.
	if (!_alive(self)) {
		return; // a handler freed the tree during the walk
	}
	blocked--;
	if (pressing_for_editor) {
		pressing_pos = p_mb->get_position();
	}
	// Touch scrolling, "nothing_selected" and "item_activated" below follow a left press only.
	if (button == BUTTON_RIGHT) {
		return;
	}
	// A new press catches a list that is still being dragged or coasting, and clears the old
	// motion before a new drag may begin.
	if (drag_touching) {
		set_physics_process_internal(false);
		drag_touching_deaccel = false;
		drag_touching = false;
		drag_speed = 0;
		drag_from = 0;
	}
	// Cell editors, checks and number arrows set click_handled. A press that merely selects does
	// not, so touch scrolling can start from a row.
	if (!click_handled) {
		drag_speed = 0;
		drag_accum = 0;
		drag_from = v_scroll->get_value();
		drag_touching = OS::get_singleton()->has_touchscreen_ui_hint();
		drag_touching_deaccel = false;
		if (drag_touching) {
			set_physics_process_internal(true);
		}
		if (button == BUTTON_LEFT && !get_item_at_position(p_mb->get_position()) && !p_mb->get_shift() && !p_mb->get_control() && !p_mb->get_command()) {
			emit_signal("nothing_selected");
			if (!_alive(self)) {
				return;
			}
		}
	}
	// The walk only sets the flag. The signal is sent here, after blocked has been lowered, so its
	// handlers are not bound by the limits of the walk.
	if (propagate_mouse_activated) {
		propagate_mouse_activated = false;
		emit_signal("item_activated");
	}
}

// Finishes what the press began: a title click, a delayed selection, the number arrows, an armed
// editor or drag, a cell button and touch scrolling. Each signal may free the tree, hence the test
// after each one before the next member is read.
void Tree::_button_release(const InputEventMouseButton *p_mb) {
	const ObjectID self = get_instance_id();
	if (column_titles_visible) {
		const Point2 pos = p_mb->get_position() - _bg_offset();
		if (pos.y - _get_title_button_height() < 0) {
			const int col = _title_column_at(pos.x + cache.offset.x);
			if (col >= 0) {
				emit_signal("column_title_pressed", col);
				if (!_alive(self)) {
					return;
				}
			}
		}
	}
	if (single_select_defer) {
		TreeItem *target = single_select_defer;
		// Cleared before selecting, so a handler that causes another release does not run the same
		// selection twice. Freeing the row also clears this field, so a target found here still
		// exists.
		single_select_defer = nullptr;
		if (root) {
			select_single_item(target, root, single_select_defer_column);
			if (!_alive(self)) {
				return;
			}
		}
	}
	range_click_timer->stop();
	if (pressing_for_editor) {
		if (range_drag_enabled) {
			// End of a number drag: the pointer is shown again and put back where the capture
			// began, since it did not visibly move meanwhile.
			range_drag_enabled = false;
			Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
			warp_mouse(range_drag_capture_pos);
		} else if (selected_item) {
			// A press armed without a cursor row (possible after a Control-click
			// in multi mode) is treated as never armed.
			const Rect2 rect = selected_item->get_meta("__focus_rect");
			// Without a drag, a release inside the focus rectangle opens the editor. edit_selected
			// can run handlers, so its false result may also mean that the tree is gone, which is
			// tested before the signal is sent.
			if (!rect.has_point(p_mb->get_position()) || !edit_selected()) {
				if (!_alive(self)) {
					return;
				}
				emit_signal("item_double_clicked");
			}
			if (!_alive(self)) {
				return;
			}
		}
		pressing_for_editor = false;
	}
	if (cache.click_type == Cache::CLICK_BUTTON) {
		// The row now under the press, which a handler may have rebuilt (null
		// then); the pressed row itself may be gone.
		cache.click_item = get_item_at_position(cache.click_pos);
		const Variant item = cache.click_item;
		const Variant column = cache.click_column;
		const Variant id = cache.click_id;
		const Variant *args[3] = { &item, &column, &id };
		emit_signal("button_pressed", args, 3);
		if (!_alive(self)) {
			return;
		}
	}
	cache.click_type = Cache::CLICK_NONE;
	cache.click_index = -1;
	cache.click_id = -1;
	cache.click_item = nullptr;
	cache.click_column = 0;
	if (drag_touching) {
		// A finger lifted at rest stops at once. Otherwise the physics processing stays on to slow
		// the list down.
		if (drag_speed == 0) {
			drag_touching_deaccel = false;
			drag_touching = false;
			set_physics_process_internal(false);
		} else {
			drag_touching_deaccel = true;
		}
	}
	update();
}

// Scrolls both axes by an eighth of a page per unit of the gesture and accepts the event if either
// bar moved.
void Tree::_pan(const Ref<InputEvent> &p_event) {
	const Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_null()) {
		return;
	}
	const double prev_v = v_scroll->get_value();
	v_scroll->set_value(prev_v + v_scroll->get_page() * pan->get_delta().y / 8);
	const double prev_h = h_scroll->get_value();
	h_scroll->set_value(prev_h + h_scroll->get_page() * pan->get_delta().x / 8);
	if (v_scroll->get_value() != prev_v || h_scroll->get_value() != prev_h) {
		accept_event();
	}
}

// ---- The row walk -----------------------------------------------------------------------------

int Tree::propagate_mouse_event(const Point2i &p_pos, int p_x_ofs, int p_y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const Ref<InputEventWithModifiers> &p_mod) {
	int item_h = compute_item_height(p_item) + cache.vseparation;
	const bool skip = p_item == root && hide_root;
	if (!skip && p_pos.y < item_h) {
		return _row_hit(p_pos, p_x_ofs, p_y_ofs, p_doubleclick, p_item, p_button, p_mod, item_h);
	}
	Point2i pos = p_pos;
	int x_ofs = p_x_ofs;
	int y_ofs = p_y_ofs;
	// A hidden root takes no space and adds no indent, so its children start at the same place as
	// the root would.
	if (!skip) {
		x_ofs += cache.item_margin;
		y_ofs += item_h;
		pos.y -= item_h;
	}
	if (!p_item->collapsed) {
		for (TreeItem *c = p_item->children; c; c = c->next) {
			const int child_h = propagate_mouse_event(pos, x_ofs, y_ofs, p_doubleclick, c, p_button, p_mod);
			// The row may have been freed by a handler, so the loop must leave without reading
			// c->next.
			if (child_h < 0) {
				return -1;
			}
			pos.y -= child_h;
			y_ofs += child_h;
			item_h += child_h;
		}
	}
	// Reached only when no row took the press, because a hit returns earlier.
	if (p_item == root && p_button == BUTTON_RIGHT) {
		emit_signal("empty_rmb", get_local_mouse_position());
	}
	return item_h;
}

// Turns a press inside a row into an action, tried in order: fold, cell button, selection,
// editing. Each path returns -1, so the walk ends with the first row hit. p_pos.y is relative to
// the row, but p_pos.x still counts from the left of the content.
int Tree::_row_hit(const Point2i &p_pos, int p_x_ofs, int p_y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const Ref<InputEventWithModifiers> &p_mod, int p_item_h) {
	if (!range_click_timer->is_stopped() && p_item != range_item_last) {
		return -1; // held number arrows own the press
	}
	const bool folding = !p_item->disable_folding && !hide_folding;
	// The fold strip is one item_margin wide and starts at the row's indent: with a margin of 16
	// and an indent of 32 it covers x from 32 to 47. A press there is used up even when the row
	// has no children.
	if (folding && p_pos.x >= p_x_ofs && p_pos.x < p_x_ofs + cache.item_margin) {
		if (p_item->children) {
			p_item->set_collapsed(!p_item->collapsed);
		}
		return -1;
	}

	int x = p_pos.x;
	int col = -1;
	int col_ofs = 0;
	int col_width = 0;
	for (int i = 0; i < columns.size(); i++) {
		int w = get_column_width(i);
		int merged = 0;
		if (p_item->cells[i].expand_right) {
			// The cell covers the columns it takes over and nothing more,
			// as it is drawn: a separation added per column taken would
			// give the first pixels of the next drawn cell to this one.
			// With none taken it keeps its own column.
			while (i + merged + 1 < columns.size()) {
				const TreeItem::Cell &next = p_item->cells[i + merged + 1];
				// Only a plain, empty, non-editable text cell without an icon can be covered; the
				// first other cell ends the extension.
				if (next.editable || next.mode != TreeItem::CELL_MODE_STRING || !next.text.empty() || next.icon.is_valid()) {
					break;
				}
				merged++;
				w += get_column_width(i + merged);
			}
		}
		if (x > w) {
			col_ofs += w;
			x -= w;
			// Skips the covered columns as well; the loop's own increment then moves to the next
			// separate cell.
			i += merged;
			continue;
		}
		col = i;
		col_width = w;
		break;
	}
	if (col == -1) {
		return -1;
	}
	// From here x and col_width refer to the cell's content. In the first column the indent is
	// taken off: with an indent and margin of 16 each, a width of 200 and x = 50 become 168 and
	// 18.
	if (col == 0) {
		const int margin = p_x_ofs + cache.item_margin;
		col_width -= margin;
		col_ofs += margin;
		x -= margin;
	} else {
		col_width -= cache.hseparation;
		x -= cache.hseparation;
	}

	const TreeItem::Cell &c = p_item->cells[col];
	// A cell that can be neither edited nor selected has no other use for a press, so it works as
	// a fold handle for a row with children.
	if (folding && !c.editable && !c.selectable && p_item->children) {
		p_item->set_collapsed(!p_item->collapsed);
		return -1;
	}
	// Saved now because the selection step below changes both, and editing depends on how things
	// stood before the press.
	const bool already_selected = c.selected;
	const bool already_cursor = p_item == selected_item && col == selected_col;

	const float pad_w = cache.button_pressed.is_valid() ? cache.button_pressed->get_minimum_size().width : 0;
	// Buttons are laid out from the right, the last one outermost. With a width of 100, two
	// buttons of 20 and a margin of 2, x above 80 hits button 1 and 59 to 80 hits button 0. The 56
	// left over is the width passed on to editing.
	for (int j = c.buttons.size() - 1; j >= 0; j--) {
		const int w = int(c.buttons[j].texture->get_width() + pad_w);
		if (x > col_width - w) {
			// A disabled button still uses up the press, but leaves click_type at none, so the
			// release reports nothing.
			if (c.buttons[j].disabled) {
				pressed_button = -1;
				cache.click_type = Cache::CLICK_NONE;
			} else {
				pressed_button = j;
				cache.click_type = Cache::CLICK_BUTTON;
				cache.click_index = j;
				cache.click_id = c.buttons[j].id;
				cache.click_item = p_item;
				cache.click_column = col;
				cache.click_pos = get_global_mouse_position() - get_global_position();
				update();
			}
			return -1;
		}
		col_width -= w + cache.button_margin;
	}

	const ObjectID self = get_instance_id();
	// The id is taken beforehand because p_item can't be read after a handler has freed it.
	const ObjectID item_id = p_item->get_instance_id();
	if (_hit_selection(p_item, col, p_button, p_doubleclick, p_mod) || !_alive(self) || !_live_item(item_id)) {
		return -1;
	}
	return _hit_editing(p_item, col, p_pos, x, col_width, col_ofs, p_y_ofs, p_item_h, p_button, already_selected, already_cursor);
}

// The selection step of a press on a cell; true when the press ends there.
bool Tree::_hit_selection(TreeItem *p_item, int p_col, int p_button, bool p_doubleclick, const Ref<InputEventWithModifiers> &p_mod) {
	// Returning false lets the press go on to editing, so a right press can still work the number
	// arrows without changing the selection.
	if (p_button != BUTTON_LEFT && !(p_button == BUTTON_RIGHT && allow_rmb_select)) {
		return false;
	}
	const TreeItem::Cell &c = p_item->cells[p_col];
	// Activates cells that have no text or number editor to open. Other editable cells treat the
	// double click as a normal press.
	if (p_doubleclick && (!c.editable || c.mode == TreeItem::CELL_MODE_ICON || c.mode == TreeItem::CELL_MODE_CUSTOM)) {
		propagate_mouse_activated = true;
		incr_search = "";
		return true;
	}
	const ObjectID self = get_instance_id();
	const ObjectID item_id = p_item->get_instance_id();
	const bool command = p_mod.is_valid() && p_mod->get_command();
	const bool shift = p_mod.is_valid() && p_mod->get_shift();
	if (select_mode == SELECT_MULTI && command) {
		if (!c.selectable) {
			return false;
		}
		// Command toggles the cell on a left press, while a right press never deselects, so a menu
		// opened from "item_rmb_selected" finds the cell selected.
		if (c.selected && p_button != BUTTON_RIGHT) {
			p_item->deselect(p_col);
			emit_signal("multi_selected", p_item, p_col, false);
		} else {
			p_item->select(p_col);
			emit_signal("multi_selected", p_item, p_col, true);
			if (p_button == BUTTON_RIGHT && _live_item(item_id)) {
				emit_signal("item_rmb_selected", get_local_mouse_position());
			}
		}
		return false;
	}
	if (!c.selectable) {
		return false;
	}
	if (select_mode == SELECT_MULTI && shift && selected_item && selected_item != p_item) {
		bool in_range = false;
		// Selects the range between the cursor row and the pressed row.
		select_single_item(p_item, root, p_col, selected_item, &in_range);
		if (p_button == BUTTON_RIGHT && _live_item(item_id)) {
			emit_signal("item_rmb_selected", get_local_mouse_position());
		}
	} else if (select_mode == SELECT_MULTI && p_button == BUTTON_LEFT && _count_selected_items(root) > 1) {
		// Dragging a multiple selection keeps it: the plain click waits for the release.
		single_select_defer = p_item;
		single_select_defer_column = p_col;
	} else {
		// A right press on a selected cell leaves the selection as it is, so a menu can act on
		// several rows.
		if (p_button != BUTTON_RIGHT || !c.selected) {
			select_single_item(p_item, root, p_col);
		}
		if (p_button == BUTTON_RIGHT && _live_item(item_id)) {
			emit_signal("item_rmb_selected", get_local_mouse_position());
		}
	}
	if (!_alive(self)) {
		return true;
	}
	update();
	return false;
}

int Tree::_hit_editing(TreeItem *p_item, int p_col, const Point2i &p_pos, int p_x, int p_col_width, int p_col_ofs, int p_y_ofs, int p_item_h, int p_button, bool p_already_selected, bool p_already_cursor) {
	const TreeItem::Cell &c = p_item->cells[p_col];
	if (!c.editable) {
		return -1;
	}
	// c.selected is read after the selection step. A press that has just selected the cell arms
	// the editor if allow_reselect is off; if it is on, the cell must have been selected before
	// the press.
	const bool bring_up_editor = c.selected && (!allow_reselect || p_already_selected);
	const bool focus_press = get_tree() && get_tree()->get_event_count() == focus_in_id;
	switch (c.mode) {
		case TreeItem::CELL_MODE_STRING:
			// In multi mode a text cell must already hold the cursor, so the first press only
			// selects.
			if (select_mode == SELECT_MULTI && (focus_press || !p_already_cursor)) {
				return -1;
			}
			break;
		case TreeItem::CELL_MODE_CHECK:
			click_handled = true; // before the signal, whose handler may free the tree
			p_item->set_checked(p_col, !c.checked);
			item_edited(p_col, p_item);
			return -1;
		case TreeItem::CELL_MODE_RANGE:
			if (!c.text.empty()) {
				_fill_option_menu(c);
				popup_menu->set_size(Size2(p_col_width, 0));
				// The menu opens at the row's lower edge. With the tree at (100, 50), titles of
				// 20, a column offset of 100, a row at 40 of height 20 and a scroll of (0, 30),
				// that is (200, 100).
				popup_menu->set_position(get_global_position() + Point2(p_col_ofs, _get_title_button_height() + p_y_ofs + p_item_h) - cache.offset);
				// Set before the menu opens: its own signals' handlers may free the tree.
				popup_edited_item = p_item;
				popup_edited_item_col = p_col;
				click_handled = true;
				popup_menu->popup();
				return -1;
			}
			// The arrows fill a strip half a row wide at the right end, split at mid-height. With
			// a row of 20 and a width of 56, x from 46 on is an arrow, and y below 10 means up.
			if (p_x >= p_col_width - p_item_h / 2) {
				const bool up = p_pos.y < p_item_h / 2;
				if (p_button == BUTTON_LEFT) {
					if (range_click_timer->is_stopped()) {
						range_item_last = p_item;
						range_up_last = up;
						range_click_timer->set_wait_time(0.6);
						range_click_timer->set_one_shot(true);
						range_click_timer->start();
					} else if (up != range_up_last) {
						// Leaves click_handled false, which makes _range_click_timeout stop the
						// timer.
						return -1; // no change of direction while held
					}
					click_handled = true;
					p_item->set_range(p_col, c.value + (up ? c.step : -c.step));
					item_edited(p_col, p_item);
				} else if (p_button == BUTTON_RIGHT) {
					click_handled = true;
					// A right press jumps to the limit instead of moving one step, and does not
					// start the timer.
					p_item->set_range(p_col, up ? c.max : c.min);
					item_edited(p_col, p_item);
				} else {
					click_handled = true;
				}
				return -1;
			}
			click_handled = true;
			if (select_mode == SELECT_MULTI && focus_press) {
				return -1;
			}
			break;
		case TreeItem::CELL_MODE_ICON:
			return -1;
		case TreeItem::CELL_MODE_CUSTOM: {
			edited_item = p_item;
			edited_col = p_col;
			const int arrow_w = cache.select_arrow.is_valid() ? cache.select_arrow->get_width() : 0;
			const bool on_arrow = p_x > p_col_width - arrow_w;
			const Point2 g = get_global_position();
			custom_popup_rect = Rect2(int(g.x + p_col_ofs), int(g.y + _get_title_button_height() + p_y_ofs + p_item_h - cache.offset.y), get_column_width(p_col), p_item_h);
			// Copied because c may refer to a freed cell once the first signal has run.
			const bool as_button = c.custom_button;
			const ObjectID self = get_instance_id();
			const ObjectID item_id = p_item->get_instance_id();
			click_handled = true; // before the signals, whose handlers may free the tree
			// A cell set as a button reports the popup on its arrow and an edit elsewhere. Other
			// custom cells report both, the popup first.
			if (on_arrow || !as_button) {
				emit_signal("custom_popup_edited", p_x >= p_col_width - p_item_h / 2);
			}
			if ((!as_button || !on_arrow) && _alive(self) && _live_item(item_id)) {
				item_edited(p_col, p_item, p_button == BUTTON_LEFT);
			}
			return -1;
		}
	}
	if (!bring_up_editor || p_button != BUTTON_LEFT) {
		return -1;
	}
	click_handled = true;
	popup_edited_item = p_item;
	popup_edited_item_col = p_col;
	// Nothing opens yet. _mouse_motion may turn the armed press into a number drag, and otherwise
	// _button_release opens the editor.
	pressing_for_editor = true;
	return -1;
}

// ---- The arrows' repeat timer -----------------------------------------------------------------

void Tree::_range_click_timeout() {
	// The timer gets no release event of its own, so it polls the button. range_item_last is null
	// once the row has been freed.
	if (!range_item_last || range_drag_enabled || !Input::get_singleton()->is_mouse_button_pressed(BUTTON_LEFT) || !root) {
		range_click_timer->stop();
		return;
	}
	Point2 pos = get_local_mouse_position() - _bg_offset();
	if (column_titles_visible) {
		pos.y -= _get_title_button_height();
		if (pos.y < 0) {
			range_click_timer->stop();
			return;
		}
	}
	click_handled = false;
	Ref<InputEventMouseButton> mb;
	mb.instance();
	const ObjectID self = get_instance_id();
	blocked++;
	propagate_mouse_activated = false;
	// Repeats the press at the pointer's present position with a blank event, so no modifiers
	// apply. _row_hit rejects a row other than the one first pressed.
	propagate_mouse_event(tree_truncated(pos + cache.offset), 0, 0, false, root, BUTTON_LEFT, mb);
	if (!_alive(self)) {
		return;
	}
	blocked--;
	// After the first delay of 0.6 seconds the timer switches to repeating every 0.05 seconds,
	// about 20 steps a second.
	if (range_click_timer->is_one_shot()) {
		range_click_timer->set_wait_time(0.05);
		range_click_timer->set_one_shot(false);
		range_click_timer->start();
	}
	// The pointer has left the arrow or changed direction, so the repeat ends and does not resume
	// if it comes back.
	if (!click_handled) {
		range_click_timer->stop();
	}
	if (propagate_mouse_activated) {
		propagate_mouse_activated = false;
		emit_signal("item_activated");
	}
}
