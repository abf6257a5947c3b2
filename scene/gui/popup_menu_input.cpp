// PopupMenu's input: navigation by the "ui_*" actions, activation on mouse
// release (with a guard against the release of the click that opened the
// menu), hover with delayed submenus, wheel and pan scrolling of a menu
// larger than the viewport, type-to-search, shortcuts and accelerators.
// A handler may free the menu while it emits: nothing of the menu is used
// after a signal once the menu is gone.

#include "core/config/project_settings.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"

namespace {

bool popup_menu_alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

bool pressed_action(const Ref<InputEvent> &p_event, const char *p_action) {
	return p_event->is_action(p_action) && p_event->is_pressed();
}

} // namespace

bool PopupMenu::_hide_flag(const Item &p_item) const {
	if (p_item.checkable_kind != CHECKABLE_NONE) {
		return hide_on_checkable_item_selection;
	}
	if (p_item.max_states > 0) {
		return hide_on_multistate_item_selection;
	}
	return hide_on_item_selection;
}

void PopupMenu::_move_current(int p_index) {
	const ObjectID self = get_instance_id();
	current_index = p_index;
	emit_signal("id_focused", p_index);
	if (!popup_menu_alive(self)) {
		return;
	}
	update();
	accept_event();
}

void PopupMenu::_navigate(const Ref<InputEvent> &p_event) {
	const int count = items.size();
	const auto selectable = [this](int i) { return !items[i].separator && !items[i].disabled; };
	const bool valid_current = current_index >= 0 && current_index < count;
	if (pressed_action(p_event, "ui_down")) {
		int from = current_index + 1;
		if (from >= count) {
			from = 0;
		}
		for (int i = MAX(from, 0); i < count; i++) {
			if (selectable(i)) {
				_move_current(i);
				break;
			}
		}
		return;
	}
	if (pressed_action(p_event, "ui_up")) {
		int from = current_index - 1;
		// remove_item leaves the current index where it was, so it can lie
		// two or more past the end: a scan started just below it would read
		// items the list no longer has. It starts at the last item then.
		if (from < 0 || from >= count) {
			from = count - 1;
		}
		for (int i = from; i >= 0; i--) {
			if (selectable(i)) {
				_move_current(i);
				break;
			}
		}
		return;
	}
	if (pressed_action(p_event, "ui_left")) {
		if (Object::cast_to<PopupMenu>(get_parent())) {
			hide();
			accept_event();
		}
		return;
	}
	// A disabled item that type-to-search made current neither opens its
	// submenu nor activates by key, as the pointer's release leaves it: a
	// disabled item acting is a plainly wrong result.
	const bool usable_current = valid_current && !items[current_index].separator && !items[current_index].disabled;
	if (pressed_action(p_event, "ui_right")) {
		if (usable_current && !items[current_index].submenu.empty() && submenu_target != current_index) {
			_activate_submenu(current_index);
			accept_event();
		}
		return;
	}
	if (pressed_action(p_event, "ui_accept")) {
		if (usable_current) {
			const ObjectID self = get_instance_id();
			if (!items[current_index].submenu.empty() && submenu_target != current_index) {
				_activate_submenu(current_index);
			} else {
				activate_item(current_index);
			}
			if (popup_menu_alive(self)) {
				accept_event();
			}
		}
	}
}

void PopupMenu::_mouse_button(const InputEventMouseButton *p_mb) {
	if (p_mb->is_pressed()) {
		return;
	}
	const int button = p_mb->get_button_index();
	if (button == BUTTON_WHEEL_UP) {
		if (get_global_position().y < 0) {
			_scroll(p_mb->get_factor(), p_mb->get_position());
		}
		return;
	}
	if (button == BUTTON_WHEEL_DOWN) {
		if (get_global_position().y + get_size().y * get_global_transform().get_scale().y > get_viewport_rect().size.y) {
			_scroll(-p_mb->get_factor(), p_mb->get_position());
		}
		return;
	}
	// An index outside the mask's bits (events can carry any number) was not held.
	const bool held_at_popup = button >= 1 && button <= 31 && (popup_button_mask & (1 << (button - 1)));
	if (button != BUTTON_LEFT && !held_at_popup) {
		return;
	}
	const bool was_opened_during_click = opened_during_click;
	opened_during_click = false;
	popup_button_mask = 0;
	const int over = _get_mouse_over(p_mb->get_position());
	if (release_guard) {
		release_guard = false;
		return;
	}
	if (over < 0) {
		if (!was_opened_during_click) {
			hide();
		}
		return;
	}
	if (items[over].separator || items[over].disabled) {
		return;
	}
	if (!items[over].submenu.empty()) {
		_activate_submenu(over);
		return;
	}
	activate_item(over);
}

void PopupMenu::_mouse_motion(const InputEventMouseMotion *p_mm) {
	if (release_guard) {
		guard_motion += p_mm->get_relative();
		if (guard_motion.length() > 4) {
			release_guard = false;
		}
	}
	const Point2 pos = p_mm->get_position();
	const Rect2 own(Point2(), get_size());
	for (int i = 0; i < autoclose_areas.size(); i++) {
		if (!own.has_point(pos) && autoclose_areas[i].has_point(pos)) {
			call_deferred("hide");
			return;
		}
	}
	const int over = _get_mouse_over(pos);
	if (over < 0 || items[over].separator || items[over].disabled) {
		current_index = -1;
		update();
		return;
	}
	if (!items[over].submenu.empty() && submenu_target != over) {
		submenu_target = over;
		submenu_timer->start();
	}
	if (over != current_index) {
		current_index = over;
		update();
	}
}

void PopupMenu::_search(const Ref<InputEvent> &p_event) {
	const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr());
	if (!allow_search || !k || !k->get_unicode() || !k->is_pressed()) {
		return;
	}
	const uint64_t now = OS::get_singleton()->get_ticks_msec();
	const uint64_t elapsed = now - search_last_msec;
	const uint64_t limit = uint64_t(int64_t(GLOBAL_DEF("gui/timers/incremental_search_max_interval_msec", 2000)));
	search_last_msec = now;
	if (elapsed > limit) {
		search_text = String();
	}
	const String typed = String::chr(k->get_unicode());
	if (typed != search_text) {
		search_text += typed;
	}
	// From the item after the current one to the end, then from the top up
	// to the current item. remove_item can leave the current index at or
	// past the end: the wrapped half then stops at the end of the list, so
	// every item is tested once and the scan always ends.
	const int count = items.size();
	const int wrapped_end = MIN(current_index, count);
	for (int i = current_index + 1; i < count; i++) {
		if (_search_matches(i)) {
			_move_current(i);
			return;
		}
	}
	for (int i = 0; i < wrapped_end; i++) {
		if (_search_matches(i)) {
			_move_current(i);
			return;
		}
	}
}

bool PopupMenu::_search_matches(int p_index) const {
	return !search_text.empty() && items[p_index].text.findn(search_text) == 0;
}

void PopupMenu::_gui_input(const Ref<InputEvent> &p_event) {
	// The handler is bound: a script can hand in null, which the action
	// checks below would dereference (a crash).
	ERR_FAIL_COND(p_event.is_null());
	const ObjectID self = get_instance_id();
	_navigate(p_event);
	if (!popup_menu_alive(self)) {
		return; // freed by an "id_focused" or activation handler
	}
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_mouse_button(mb);
		return;
	}
	if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_mouse_motion(mm);
		return;
	}
	if (const InputEventPanGesture *pan = Object::cast_to<InputEventPanGesture>(p_event.ptr())) {
		const float top = get_global_position().y;
		if (top + get_size().y > get_viewport_rect().size.y || top < 0) {
			_scroll(-pan->get_delta().y, pan->get_position());
		}
		return;
	}
	_search(p_event);
}

void PopupMenu::_scroll(float p_factor, const Vector2 &p_over) {
	const Ref<Font> font = get_font("font");
	const float row = ((font.is_valid() ? font->get_height() : 0) + get_constant("vseparation")) * 3;
	const float scale_y = get_global_transform().get_scale().y;
	float dy = row * p_factor * scale_y;
	const float top = get_global_position().y;
	if (dy > 0) {
		dy = MIN(dy, top < 0 ? -top : 0.0f);
	} else if (dy < 0) {
		const float bottom = top + get_size().y * scale_y;
		const float vp_h = get_viewport_rect().size.y;
		dy = -MIN(-dy, bottom > vp_h ? bottom - vp_h : 0.0f);
	}
	set_position(get_position() + Vector2(0, dy));
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(Vector2(p_over.x, p_over.y - dy));
	_gui_input(mm);
}

void PopupMenu::_activate_submenu(int p_index) {
	ERR_FAIL_INDEX(p_index, items.size());
	Node *n = get_node(NodePath(items[p_index].submenu));
	ERR_FAIL_COND(!n);
	Popup *pm = Object::cast_to<Popup>(n);
	ERR_FAIL_COND(!pm);
	if (pm->is_visible_in_tree()) {
		return;
	}
	const Point2 p = get_global_position();
	const Size2 size = get_size();
	const Vector2 scale = get_global_transform().get_scale();
	const Ref<StyleBox> panel = get_stylebox("panel");
	const float panel_top = panel.is_valid() ? panel->get_offset().y : 0;
	Point2 pos(p.x + size.x * scale.x, p.y + (items[p_index].cached_y_offset - panel_top) * scale.y);
	if (pos.x + pm->get_size().x > get_viewport_rect().size.x) {
		pos.x = p.x - pm->get_size().x;
	}
	const ObjectID self = get_instance_id();
	pm->set_position(pos);
	pm->set_scale(scale);
	pm->popup();
	if (!popup_menu_alive(self)) {
		return; // freed by an "about_to_show" handler
	}
	PopupMenu *sub = Object::cast_to<PopupMenu>(pm);
	if (!sub) {
		return;
	}
	const Point2 o = p - sub->get_global_position();
	sub->autoclose_areas.resize(0);
	// A handler of the submenu's "about_to_show" may have emptied this menu
	// or added rows to it, so the rows are read as they are now, each index
	// checked against the list: a row that is gone gives no area instead of
	// a read past the end of the list.
	if (p_index < items.size()) {
		sub->autoclose_areas.push_back(Rect2(o.x, o.y, size.x, items[p_index].cached_y_offset));
	}
	if (p_index + 1 < items.size()) {
		const int from = items[p_index + 1].cached_y_offset;
		sub->autoclose_areas.push_back(Rect2(o.x, o.y + from, size.x, size.y - from));
	}
}

void PopupMenu::_submenu_timeout() {
	// The list may have changed while the timer ran.
	if (current_index == submenu_target && current_index >= 0 && current_index < items.size()) {
		_activate_submenu(current_index);
	}
	submenu_target = -1;
}

void PopupMenu::activate_item(int p_item) {
	ERR_FAIL_INDEX(p_item, items.size());
	ERR_FAIL_COND(items[p_item].separator);
	const int id = items[p_item].id >= 0 ? items[p_item].id : p_item;
	const bool hide_self = _hide_flag(items[p_item]);
	const Item kind = items[p_item];

	const ObjectID self = get_instance_id();
	Node *next = get_parent();
	while (PopupMenu *parent = Object::cast_to<PopupMenu>(next)) {
		if (!hide_self || !parent->_hide_flag(kind)) {
			break;
		}
		next = parent->get_parent();
		parent->hide();
		if (!popup_menu_alive(self)) {
			return; // a "popup_hide" handler freed the chain
		}
	}
	emit_signal("id_pressed", id);
	if (!popup_menu_alive(self)) {
		return;
	}
	emit_signal("index_pressed", p_item);
	if (!popup_menu_alive(self)) {
		return;
	}
	if (hide_self) {
		hide();
	}
}

bool PopupMenu::activate_item_by_event(const Ref<InputEvent> &p_event, bool p_global_only) {
	ERR_FAIL_COND_V(p_event.is_null(), false);
	uint32_t code = 0;
	if (const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr())) {
		code = k->get_scancode();
		if (code == 0) {
			code = k->get_unicode();
		}
		code |= k->get_control() ? uint32_t(KEY_MASK_CTRL) : 0;
		code |= k->get_alt() ? uint32_t(KEY_MASK_ALT) : 0;
		code |= k->get_metakey() ? uint32_t(KEY_MASK_META) : 0;
		code |= k->get_shift() ? uint32_t(KEY_MASK_SHIFT) : 0;
	}
	for (int i = 0; i < items.size(); i++) {
		const Item &item = items[i];
		if (item.disabled || item.shortcut_disabled) {
			continue;
		}
		if (item.shortcut.is_valid() && item.shortcut->is_shortcut(p_event) && (item.shortcut_is_global || !p_global_only)) {
			activate_item(i);
			return true;
		}
		if (code != 0 && item.accelerator == code) {
			activate_item(i);
			return true;
		}
		if (!item.submenu.empty()) {
			PopupMenu *sub = _submenu_node(item);
			if (sub && sub->activate_item_by_event(p_event, p_global_only)) {
				return true;
			}
		}
	}
	return false;
}

bool PopupMenu::has_point(const Point2 &p_point) const {
	if (owner_rect.has_point(p_point)) {
		return true;
	}
	for (int i = 0; i < autoclose_areas.size(); i++) {
		if (autoclose_areas[i].has_point(p_point)) {
			return true;
		}
	}
	return Control::has_point(p_point);
}

void PopupMenu::popup(const Rect2 &p_bounds) {
	grab_click_focus();
	guard_motion = Vector2();
	release_guard = true;
	_popup(p_bounds, false);
}
