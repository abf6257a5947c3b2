// Tree: the selection walk every selection change goes through, the
// queries over the selection, the keyboard half of the input handler
// (cursor moves, folding, pages, accept, toggle, type-ahead search) and the
// scrolling that keeps the cursor in view.

#include "core/config/project_settings.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/templates/local_vector.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/tree.h"

// ---- The selection walk -----------------------------------------------------------------------

void Tree::select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev, bool *r_in_range, bool p_force_deselect) {
	// A row taken out of the hierarchy keeps its tree, and selecting it
	// after the tree was cleared starts the walk at the missing root: the
	// walk would read through a null row.
	ERR_FAIL_NULL(p_current);
	_select_walk(p_current, p_selected, p_col, p_prev, r_in_range, p_force_deselect);
}

// The handlers run in the middle of the walk and may change the rows: the
// walk goes on over the rows as it finds them (a row a handler adds is
// reached in its turn), and after any row was freed it looks its rows up
// again by id, going on with the sibling a freed or moved row had. Returns
// false once a handler freed the tree itself.
bool Tree::_select_walk(TreeItem *p_current, TreeItem *p_selected, int p_col, TreeItem *p_prev, bool *r_in_range, bool p_force_deselect) {
	const ObjectID self = get_instance_id();
	const ObjectID current_id = p_current->get_instance_id();
	uint64_t freed_mark = items_freed;
	_select_cell(p_current, p_selected, p_col, p_prev, r_in_range, p_force_deselect);
	if (!_alive(self)) {
		return false;
	}
	if (items_freed != freed_mark && !_live_item(current_id)) {
		return true;
	}
	const bool force = p_force_deselect || p_current->is_collapsed();
	TreeItem *c = p_current->children;
	while (c) {
		const ObjectID child_id = c->get_instance_id();
		TreeItem *next = c->next;
		const ObjectID next_id = next ? next->get_instance_id() : ObjectID();
		freed_mark = items_freed;
		if (!_select_walk(c, p_selected, p_col, p_prev, r_in_range, force)) {
			return false;
		}
		if (items_freed != freed_mark) {
			if (!_live_item(current_id)) {
				return true;
			}
			c = _live_item(child_id);
			next = _live_item(next_id);
		}
		if (c && c->parent == p_current) {
			c = c->next;
		} else {
			c = next && next->parent == p_current ? next : nullptr;
		}
	}
	return true;
}

void Tree::_select_cell(TreeItem *p_current, TreeItem *p_selected, int p_col, TreeItem *p_prev, bool *r_in_range, bool p_force_deselect) {
	bool switched = false;
	if (r_in_range && !*r_in_range && (p_current == p_selected || p_current == p_prev)) {
		*r_in_range = true;
		switched = true;
	}
	const ObjectID self = get_instance_id();
	const ObjectID current_id = p_current->get_instance_id();
	const uint64_t freed_mark = items_freed;
	// After a signal: whether the tree and the row are still there to go on with.
	auto gone = [&]() { return !_alive(self) || (items_freed != freed_mark && !_live_item(current_id)); };
	bool row_signalled = false;
	for (int i = 0; i < columns.size() && i < p_current->cells.size(); i++) {
		TreeItem::Cell &c = p_current->cells.write[i];
		if (!c.selectable) {
			continue;
		}
		if (select_mode == SELECT_ROW) {
			if (p_selected != p_current) {
				c.selected = false;
			} else if (!c.selected || allow_reselect) {
				c.selected = true;
				selected_item = p_selected;
				selected_col = 0;
				if (!row_signalled) {
					row_signalled = true;
					emit_signal("item_selected");
					if (gone()) {
						return;
					}
				}
			} else {
				c.selected = false;
			}
		} else if (!r_in_range && p_current == p_selected && i == p_col) {
			if (!c.selected || allow_reselect) {
				c.selected = true;
				selected_item = p_selected;
				selected_col = i;
				emit_signal("cell_selected");
				if (gone()) {
					return;
				}
				if (select_mode == SELECT_MULTI) {
					emit_signal("multi_selected", p_current, i, true);
				} else if (select_mode == SELECT_SINGLE) {
					emit_signal("item_selected");
				}
				if (gone()) {
					return;
				}
			} else if (select_mode == SELECT_MULTI && (selected_item != p_selected || selected_col != i)) {
				selected_item = p_selected;
				selected_col = i;
				emit_signal("cell_selected");
				if (gone()) {
					return;
				}
			}
		} else if (r_in_range && *r_in_range && !p_force_deselect) {
			if (!c.selected) {
				c.selected = true;
				emit_signal("multi_selected", p_current, i, true);
				if (gone()) {
					return;
				}
			}
		} else if (!r_in_range || p_force_deselect) {
			if (select_mode == SELECT_MULTI && c.selected) {
				emit_signal("multi_selected", p_current, i, false);
				if (gone()) {
					return;
				}
			}
			if (i < p_current->cells.size()) { // a handler may have dropped columns
				p_current->cells.write[i].selected = false;
			}
		}
	}
	if (!switched && r_in_range && *r_in_range && (p_current == p_selected || p_current == p_prev)) {
		*r_in_range = false;
	}
}

// ---- Queries ----------------------------------------------------------------------------------

TreeItem *Tree::get_next_selected(TreeItem *p_item) {
	if (!root) {
		return nullptr;
	}
	TreeItem *it = p_item;
	while (true) {
		// Pre-order, collapsed branches included.
		if (!it) {
			it = root;
		} else if (it->children) {
			it = it->children;
		} else {
			while (it && !it->next) {
				it = it->parent;
			}
			if (!it) {
				return nullptr;
			}
			it = it->next;
		}
		for (int i = 0; i < columns.size() && i < it->cells.size(); i++) {
			if (it->cells[i].selected) {
				return it;
			}
		}
	}
}

int Tree::_count_selected_items(TreeItem *p_from) const {
	int count = 0;
	for (TreeItem *it = p_from; it; it = it->next) {
		for (int i = 0; i < columns.size(); i++) {
			if (it->is_selected(i)) {
				count++;
			}
		}
		if (it->children) {
			count += _count_selected_items(it->children);
		}
	}
	return count;
}

// ---- Keyboard ---------------------------------------------------------------------------------

void Tree::_gui_input(const Ref<InputEvent> &p_event) {
	// A script may call this with null, which the key handling below reads.
	ERR_FAIL_COND(p_event.is_null());
	const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr());
	const bool command = k && k->get_command();
	const ObjectID self = get_instance_id();
	if (_key_actions(p_event, k, command) || !_alive(self)) {
		return;
	}
	if (k) {
		if (!k->is_pressed() || k->get_command() || (k->get_shift() && k->get_unicode() == 0) || k->get_metakey()) {
			return;
		}
		if (!root || (hide_root && !root->get_next_visible())) {
			return;
		}
		if (k->get_unicode() > 0) {
			_type_ahead(k->get_unicode());
			if (_alive(self)) {
				accept_event();
			}
			return;
		}
		if (k->get_scancode() != KEY_SHIFT) {
			last_keypress = 0; // the search is over
		}
		return;
	}
	if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_mouse_motion(mm);
		return;
	}
	if (Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_mouse_button(p_event);
		return;
	}
	_pan(p_event);
}

// The first action the event presses; true when the whole handler ends there.
bool Tree::_key_actions(const Ref<InputEvent> &p_event, const InputEventKey *p_key, bool p_command) {
	if (!p_event->is_pressed()) {
		return false;
	}
	auto is = [&](const char *p_action) { return p_event->is_action(p_action); };
	if (is("ui_right")) {
		return _move_right(p_key);
	}
	if (is("ui_left")) {
		return _move_left(p_key);
	}
	if (is("ui_up") && !p_command) {
		_go_up();
	} else if (is("ui_down") && !p_command) {
		_go_down();
	} else if (is("ui_page_down")) {
		return _page(true);
	} else if (is("ui_page_up")) {
		return _page(false);
	} else if (is("ui_accept")) {
		return _accept_action();
	} else if (is("ui_select")) {
		return _select_action();
	}
	return false;
}

void Tree::_move_column(int p_column) {
	if (select_mode == SELECT_MULTI) {
		selected_col = p_column;
		emit_signal("cell_selected");
	} else {
		selected_item->select(p_column);
	}
}

bool Tree::_move_right(const InputEventKey *p_key) {
	if (!selected_item || select_mode == SELECT_ROW || selected_col > columns.size() - 1) {
		return true;
	}
	const ObjectID self = get_instance_id();
	if (p_key && p_key->get_alt()) {
		_fold_walk(false);
		return false;
	}
	if (selected_col == columns.size() - 1) {
		if (selected_item->children && selected_item->collapsed) {
			selected_item->set_collapsed(false);
		} else if (selected_item->get_next_visible()) {
			selected_col = 0;
			_go_down();
		}
	} else {
		_move_column(selected_col + 1);
	}
	if (!_alive(self)) {
		return true;
	}
	update();
	ensure_cursor_is_visible();
	accept_event();
	return false;
}

bool Tree::_move_left(const InputEventKey *p_key) {
	if (!selected_item || select_mode == SELECT_ROW || selected_col < 0) {
		return true;
	}
	const ObjectID self = get_instance_id();
	if (p_key && p_key->get_alt()) {
		_fold_walk(true);
		return false;
	}
	if (selected_col == 0) {
		TreeItem *parent = selected_item->parent;
		if (selected_item->children && !selected_item->collapsed) {
			selected_item->set_collapsed(true);
		} else if (columns.size() == 1) {
			if (selected_item != root && parent && parent->is_selectable(0) && !(hide_root && parent == root)) {
				select_single_item(parent, root, selected_col);
			}
		} else if (selected_item->get_prev_visible()) {
			selected_col = columns.size() - 1;
			_go_up();
		}
	} else {
		_move_column(selected_col - 1);
	}
	if (!_alive(self)) {
		return true;
	}
	update();
	accept_event();
	ensure_cursor_is_visible();
	return false;
}

// Alt with an arrow: the cursor row, then the rows that follow it down to
// its next sibling (the end of the tree when it has none). Folding a row
// makes the walk pass over its subtree.
void Tree::_fold_walk(bool p_collapse) {
	TreeItem *cursor = selected_item;
	const ObjectID self = get_instance_id();
	const ObjectID cursor_id = cursor->get_instance_id();
	cursor->set_collapsed(p_collapse);
	if (!_alive(self) || !_live_item(cursor_id)) {
		return;
	}
	TreeItem *n = cursor->children;
	while (n && n != cursor->next) {
		const ObjectID id = n->get_instance_id();
		n->set_collapsed(p_collapse);
		if (!_alive(self) || !_live_item(id) || !_live_item(cursor_id)) {
			return;
		}
		n = n->get_next_visible();
	}
}

bool Tree::_page(bool p_down) {
	if (!selected_item) {
		return true;
	}
	auto step = [p_down](TreeItem *p_at) { return p_down ? p_at->get_next_visible() : p_at->get_prev_visible(); };
	TreeItem *target = selected_item;
	for (int i = 0; i < 10; i++) {
		TreeItem *n = step(target);
		if (!n) {
			break;
		}
		target = n;
	}
	if (target == selected_item) {
		return true;
	}
	const ObjectID self = get_instance_id();
	if (select_mode == SELECT_MULTI) {
		selected_item = target;
		emit_signal("cell_selected");
		if (!_alive(self)) {
			return true;
		}
		update();
		ensure_cursor_is_visible();
		return false;
	}
	// A cursor placed without a column pages in the first one.
	const int col = selected_col < 0 ? 0 : selected_col;
	while (target && (col >= target->cells.size() || !target->cells[col].selectable)) {
		target = step(target);
	}
	if (!target) {
		return true;
	}
	target->select(col);
	if (!_alive(self)) {
		return true;
	}
	ensure_cursor_is_visible();
	return false;
}

// True when a handler freed the tree: the handling ends there.
bool Tree::_accept_action() {
	const ObjectID self = get_instance_id();
	if (selected_item) {
		const bool edited = edit_selected();
		if (!_alive(self)) {
			return true;
		}
		if (!edited) {
			emit_signal("item_activated");
			if (!_alive(self)) {
				return true;
			}
			incr_search = "";
		}
	}
	accept_event();
	return false;
}

bool Tree::_select_action() {
	if (select_mode == SELECT_MULTI) {
		if (!selected_item) {
			return true;
		}
		TreeItem *item = selected_item;
		const int col = selected_col;
		const ObjectID self = get_instance_id();
		if (item->is_selected(col)) {
			item->deselect(col);
			emit_signal("multi_selected", item, col, false);
		} else if (item->is_selectable(col)) {
			item->select(col);
			emit_signal("multi_selected", item, col, true);
		}
		if (!_alive(self)) {
			return true;
		}
	}
	accept_event();
	return false;
}

void Tree::_go_down() {
	TreeItem *next = nullptr;
	if (!selected_item) {
		if (root) {
			next = hide_root ? root->get_next_visible() : root;
		}
	} else {
		next = selected_item->get_next_visible();
		if (last_keypress != 0) {
			int col;
			next = _search_item_text(next, incr_search, &col, true);
			if (!next) {
				accept_event();
				return;
			}
		}
	}
	_cursor_to(next, true);
}

void Tree::_go_up() {
	TreeItem *prev = nullptr;
	if (!selected_item) {
		// The last row of the tree, collapsed branches descended into.
		prev = root;
		while (prev) {
			if (prev->next) {
				prev = prev->next;
			} else if (prev->children) {
				prev = prev->children;
			} else {
				break;
			}
		}
		selected_col = 0;
	} else {
		prev = selected_item->get_prev_visible();
		if (last_keypress != 0) {
			int col;
			prev = _search_item_text(prev, incr_search, &col, true, true);
			if (!prev) {
				accept_event();
				return;
			}
		}
	}
	_cursor_to(prev, false);
}

void Tree::_cursor_to(TreeItem *p_candidate, bool p_down) {
	if (!p_candidate) {
		return;
	}
	const ObjectID self = get_instance_id();
	if (select_mode == SELECT_MULTI) {
		selected_item = p_candidate;
		emit_signal("cell_selected");
		if (!_alive(self)) {
			return;
		}
		update();
	} else {
		const int col = selected_col < 0 ? 0 : selected_col;
		TreeItem *at = p_candidate;
		while (at && (col >= at->cells.size() || !at->cells[col].selectable)) {
			at = p_down ? at->get_next_visible() : at->get_prev_visible();
		}
		if (!at) {
			return;
		}
		at->select(col);
		if (!_alive(self)) {
			return;
		}
	}
	ensure_cursor_is_visible();
	accept_event();
}

void Tree::_type_ahead(uint32_t p_unicode) {
	const String typed = String::chr(p_unicode);
	// Milliseconds from the 64-bit clock: a 32-bit count wraps after 49.7 days.
	const uint64_t now = OS::get_singleton()->get_ticks_usec() / 1000;
	const uint64_t max_interval = uint64_t(int64_t(GLOBAL_DEF("gui/timers/incremental_search_max_interval_msec", 2000)));
	// A search a key has ended (last_keypress 0) is not extended, also while
	// the clock still reads less than the interval early in the run.
	if (last_keypress == 0 || now - last_keypress > max_interval) {
		incr_search = typed;
	} else if (incr_search != typed) {
		incr_search += typed;
	}
	last_keypress = now == 0 ? 1 : now; // 0 would read as no search
	TreeItem *from = selected_item ? selected_item : root;
	from = from->get_next_visible(true);
	int col = 0;
	TreeItem *found = _search_item_text(from, incr_search, &col, true);
	if (found) {
		const ObjectID self = get_instance_id();
		found->select(col);
		if (_alive(self)) {
			ensure_cursor_is_visible();
		}
	}
}

void Tree::ensure_cursor_is_visible() {
	if (!is_inside_tree() || !selected_item || selected_col == -1) {
		return;
	}
	const Size2 area = get_size() - _bg_minimum_size();
	const int tbh = _get_title_button_height();
	const int y = get_item_offset(selected_item) - tbh;
	const int cell_h = compute_item_height(selected_item) + cache.vseparation;
	const int screen_h = int(area.height - h_scroll->get_combined_minimum_size().height - tbh);
	if (cell_h > screen_h) {
		v_scroll->set_value(y);
	} else if (y + cell_h > v_scroll->get_value() + screen_h) {
		v_scroll->call_deferred("set_value", y - screen_h + cell_h, Variant(), Variant(), Variant(), Variant());
	} else if (y < v_scroll->get_value()) {
		v_scroll->set_value(y);
	}
	if (select_mode == SELECT_ROW) {
		return;
	}
	int x = 0;
	for (int i = 0; i < selected_col; i++) {
		x += get_column_width(i);
	}
	const int cell_w = get_column_width(selected_col);
	const int screen_w = int(area.width - v_scroll->get_combined_minimum_size().width);
	if (cell_w > screen_w) {
		h_scroll->set_value(x);
	} else if (x + cell_w > h_scroll->get_value() + screen_w) {
		h_scroll->call_deferred("set_value", x - screen_w + cell_w, Variant(), Variant(), Variant(), Variant());
	} else if (x < h_scroll->get_value()) {
		h_scroll->set_value(x);
	}
}
