// ItemList's input: presses that select, extend, reduce or activate, the
// exclusive selection a press on a selected item leaves for its release
// (so that dragging keeps a multi-selection), wheel and pan scrolling, the
// "ui_*" moves of the current item and type-to-search. Every signal of the
// list is emitted from here.
//
// A handler may change the list or free it while it emits: after each
// signal nothing of a freed list is touched, and indexes are checked
// against the items again before they are read.

#include "core/config/project_settings.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/gui/item_list.h"
#include "scene/gui/scroll_bar.h"

namespace {

bool item_list_alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

// Milliseconds from the 64-bit clock: a 32-bit count wraps after 49.7 days,
// and a prefix typed across the wrap would be cut in two.
uint64_t item_list_now_msec() {
	return OS::get_singleton()->get_ticks_usec() / 1000;
}

// Type-to-search declares the setting with its default; the row search only
// reads it (a setting cleared reads as 0, and no row search is running).
uint64_t item_list_search_interval() {
	return uint64_t(int64_t(GLOBAL_DEF("gui/timers/incremental_search_max_interval_msec", 2000)));
}

uint64_t item_list_row_search_interval() {
	return uint64_t(int64_t(ProjectSettings::get_singleton()->get("gui/timers/incremental_search_max_interval_msec")));
}

} // namespace

void ItemList::_gui_input(const Ref<InputEvent> &p_event) {
	if (p_event.is_null()) {
		return;
	}
	const ObjectID self = get_instance_id();
	const double previous_scroll = v_scroll_bar->get_value();

	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (mm && pending_single_select >= 0) {
		// A drag keeps the multi-selection the press left.
		pending_single_select = -1;
		return;
	}
	if (mb && mb->get_button_index() == BUTTON_LEFT && !mb->is_pressed() && pending_single_select >= 0) {
		const int p = pending_single_select;
		const ObjectID self = get_instance_id();
		select(p, true);
		emit_signal("multi_selected", p, true);
		// A handler may have freed the list.
		if (ObjectDB::get_instance(self)) {
			pending_single_select = -1;
		}
		return;
	}

	if (mb && mb->is_pressed() && (mb->get_button_index() == BUTTON_LEFT || (allow_rmb_select && mb->get_button_index() == BUTTON_RIGHT))) {
		if (!_mouse_press(mb)) {
			return;
		}
	}

	if (mb && mb->is_pressed()) {
		const int button = mb->get_button_index();
		const double step = v_scroll_bar->get_page() * mb->get_factor() * 0.125;
		if (button == BUTTON_WHEEL_UP) {
			v_scroll_bar->set_value(v_scroll_bar->get_value() - step);
		} else if (button == BUTTON_WHEEL_DOWN) {
			v_scroll_bar->set_value(v_scroll_bar->get_value() + step);
		}
		if (!item_list_alive(self)) {
			return;
		}
	}

	if (p_event->is_pressed() && items.size() > 0) {
		// The row searches end the handler, as a handler that freed the list does.
		if (_keys(p_event) || !item_list_alive(self)) {
			return;
		}
	}

	if (const InputEventPanGesture *pan = Object::cast_to<InputEventPanGesture>(p_event.ptr())) {
		v_scroll_bar->set_value(v_scroll_bar->get_value() + v_scroll_bar->get_page() * pan->get_delta().y * 0.125);
		if (!item_list_alive(self)) {
			return;
		}
	}

	if (v_scroll_bar->get_value() != previous_scroll) {
		accept_event();
	}
}

// A press of the left button, or of the right one when it selects. False
// when the handler must end here.
bool ItemList::_mouse_press(const InputEventMouseButton *p_mb) {
	search_text = String();
	Vector2 pos = p_mb->get_position() - get_stylebox("bg")->get_offset();
	pos.y += v_scroll_bar->get_value();
	const float control_width = get_size().width;
	for (int i = 0; i < items.size(); i++) {
		Rect2 rc = items[i].layout_rect;
		if (i % column_count == column_count - 1) {
			rc.size.width = control_width; // past the last column still hits it
		}
		if (rc.has_point(pos)) {
			_click_item(p_mb, i);
			return false;
		}
	}
	if (p_mb->get_button_index() == BUTTON_RIGHT) {
		emit_signal("rmb_clicked", p_mb->get_position());
		return false;
	}
	const ObjectID self = get_instance_id();
	emit_signal("nothing_selected");
	return item_list_alive(self);
}

void ItemList::_click_item(const InputEventMouseButton *p_mb, int p_index) {
	const ObjectID self = get_instance_id();
	const bool right = p_mb->get_button_index() == BUTTON_RIGHT;
	const bool command = p_mb->get_command();
	const bool multi = select_mode == SELECT_MULTI;
	const Item &item = items[p_index];

	if (multi && item.selected && command) {
		unselect(p_index);
		emit_signal("multi_selected", p_index, false);
		return;
	}
	if (multi && p_mb->get_shift() && current >= 0 && current < items.size() && current != p_index) {
		const int from = MIN(current, p_index);
		const int to = MAX(current, p_index);
		for (int j = from; j <= to && j < items.size(); j++) {
			const bool was_selected = items[j].selected;
			select(j, false);
			if (!was_selected) {
				emit_signal("multi_selected", j, true);
				if (!item_list_alive(self)) {
					return;
				}
			}
		}
		if (right) {
			emit_signal("item_rmb_selected", p_index, get_local_mouse_position());
		}
		return;
	}
	if (multi && !p_mb->is_doubleclick() && !command && item.selectable && !item.disabled && item.selected && !right) {
		pending_single_select = p_index; // completed by the release, dropped by a motion
		return;
	}
	if (item.selected && right) {
		emit_signal("item_rmb_selected", p_index, get_local_mouse_position());
		return;
	}

	const bool was_selected = item.selected;
	select(p_index, multi ? !command : true);
	if (!was_selected || allow_reselect) {
		if (multi) {
			emit_signal("multi_selected", p_index, true);
		} else {
			emit_signal("item_selected", p_index);
		}
		if (!item_list_alive(self)) {
			return;
		}
	}
	if (right) {
		emit_signal("item_rmb_selected", p_index, get_local_mouse_position());
	} else if (p_mb->is_doubleclick()) {
		emit_signal("item_activated", p_index);
	}
}

// ---- Keys -----------------------------------------------------------------------------------

bool ItemList::_row_search_active() const {
	if (search_text.empty()) {
		return false;
	}
	return item_list_now_msec() - search_time < 2 * item_list_row_search_interval();
}

// Makes p_target current when it lies in the list. The targets are worked
// out in 64 bits: a single-row layout has 2147483647 columns.
void ItemList::_move_to(int64_t p_target) {
	if (p_target < 0 || p_target >= items.size()) {
		return;
	}
	const ObjectID self = get_instance_id();
	set_current(int(p_target));
	ensure_current_is_visible();
	if (select_mode == SELECT_SINGLE) {
		emit_signal("item_selected", current);
		if (!item_list_alive(self)) {
			return;
		}
	}
	accept_event();
}

// True when the handler ends here (after a search by row).
bool ItemList::_keys(const Ref<InputEvent> &p_event) {
	const int64_t count = items.size();
	const int64_t columns = column_count;
	const int64_t cur = current;
	if (p_event->is_action("ui_up")) {
		if (_row_search_active()) {
			_search_step(true);
			return true;
		}
		if (cur >= columns) {
			_move_to(cur - columns);
		}
		return false;
	}
	if (p_event->is_action("ui_down")) {
		if (_row_search_active()) {
			_search_step(false);
			return true;
		}
		if (cur < count - columns) {
			_move_to(cur + columns);
		}
		return false;
	}
	if (p_event->is_action("ui_page_up")) {
		search_text = String();
		for (int64_t rows = 4; rows > 0; rows--) {
			if (cur - rows * columns >= 0) {
				_move_to(cur - rows * columns);
				break;
			}
		}
		return false;
	}
	if (p_event->is_action("ui_page_down")) {
		search_text = String();
		for (int64_t rows = 4; rows > 0; rows--) {
			if (cur + rows * columns < count) {
				_move_to(cur + rows * columns);
				break;
			}
		}
		return false;
	}
	if (p_event->is_action("ui_left")) {
		search_text = String();
		if (cur % columns != 0) {
			_move_to(cur - 1);
		}
		return false;
	}
	if (p_event->is_action("ui_right")) {
		search_text = String();
		// With no current item (-1) and several columns this moves to item 0.
		if (cur % columns != columns - 1 && cur + 1 < count) {
			_move_to(cur + 1);
		}
		return false;
	}
	if (p_event->is_action("ui_cancel")) {
		search_text = String();
		return false;
	}
	if (select_mode == SELECT_MULTI && p_event->is_action("ui_select")) {
		if (cur >= 0 && cur < count) {
			const int index = current;
			const Item &item = items[index];
			if (item.selectable && !item.disabled && !item.selected) {
				select(index, false);
				emit_signal("multi_selected", index, true);
			} else if (item.selected) {
				unselect(index);
				emit_signal("multi_selected", index, false);
			}
		}
		return false;
	}
	if (p_event->is_action("ui_accept")) {
		search_text = String();
		if (cur >= 0 && cur < count) {
			emit_signal("item_activated", current);
		}
		return false;
	}
	const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr());
	if (k && k->get_unicode()) {
		_type_to_search(k->get_unicode());
	}
	return false;
}

// "ui_up" and "ui_down" while typed text is fresh: the nearest item above
// or below whose text begins with it, case-sensitive.
void ItemList::_search_step(bool p_up) {
	const ObjectID self = get_instance_id();
	const int count = items.size();
	int found = -1;
	if (p_up) {
		for (int j = current - 1; j >= 0; j--) {
			if (j < count && items[j].text.begins_with(search_text)) {
				found = j;
				break;
			}
		}
	} else {
		for (int j = current + 1; j < count; j++) {
			if (items[j].text.begins_with(search_text)) {
				found = j;
				break;
			}
		}
	}
	if (found >= 0) {
		set_current(found);
		ensure_current_is_visible();
		if (select_mode == SELECT_SINGLE) {
			emit_signal("item_selected", current);
			if (!item_list_alive(self)) {
				return;
			}
		}
	}
	accept_event();
}

// The next item after the current one whose text begins with the typed
// text, ignoring case, wrapping once. One letter typed again and again
// steps through the items that begin with it.
void ItemList::_type_to_search(uint32_t p_char) {
	const uint64_t now = item_list_now_msec();
	const uint64_t elapsed = now - search_time;
	const uint64_t interval = item_list_search_interval();
	search_time = now;
	if (elapsed > interval) {
		search_text = String();
	}
	const String typed = String::chr(p_char);
	if (search_text != typed) {
		search_text += typed;
	}
	const int count = items.size();
	int j = current + 1;
	if (j > count) {
		return;
	}
	while (true) {
		if (j == count) {
			if (current == -1 || current == 0) {
				return;
			}
			j = 0;
		}
		if (j == current) {
			return;
		}
		if (items[j].text.findn(search_text) == 0) {
			break;
		}
		j++;
	}
	set_current(j);
	ensure_current_is_visible();
	if (select_mode == SELECT_SINGLE) {
		emit_signal("item_selected", current);
	}
}
