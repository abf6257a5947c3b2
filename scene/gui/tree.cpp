// Tree: construction and its child controls, item creation and freeing,
// the columns, and every layout rule (row heights, column widths, row
// offsets, the title row, the content size, the scroll bars).

#include "scene/gui/tree.h"

#include "core/os/input.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/main/timer.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

// The popup and the two editors start hidden and are top-level, which frees them from the clipping
// the tree sets on itself below. Signals are linked to their handlers by method name.
Tree::Tree() {
	popup_menu = memnew(PopupMenu);
	popup_menu->hide();
	add_child(popup_menu);
	popup_menu->set_as_toplevel(true);
	text_editor = memnew(LineEdit);
	add_child(text_editor);
	text_editor->set_as_toplevel(true);
	text_editor->hide();
	value_editor = memnew(HSlider);
	add_child(value_editor);
	value_editor->set_as_toplevel(true);
	value_editor->hide();
	h_scroll = memnew(HScrollBar);
	v_scroll = memnew(VScrollBar);
	add_child(h_scroll);
	add_child(v_scroll);
	range_click_timer = memnew(Timer);
	range_click_timer->connect("timeout", this, "_range_click_timeout");
	add_child(range_click_timer);

	h_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("value_changed", this, "_scroll_moved");
	text_editor->connect("text_entered", this, "_text_editor_enter");
	text_editor->connect("modal_closed", this, "_text_editor_modal_close");
	popup_menu->connect("id_pressed", this, "_popup_select");
	value_editor->connect("value_changed", this, "_value_editor_changed");

	set_focus_mode(FOCUS_ALL);
	set_mouse_filter(MOUSE_FILTER_STOP);
	set_clip_contents(true);
	set_notify_transform(true);
	columns.resize(1);
}

// Frees the rows under root, then those outside the hierarchy. The list holds ids, so an entry
// whose row is already gone resolves to null. A row that has a parent is left to that parent, or
// it could be freed twice.
Tree::~Tree() {
	if (root) {
		memdelete(root);
	}
	// Rows a script took out of the hierarchy and never freed: they would
	// outlive the tree still pointing at it.
	for (int i = 0; i < detached_items.size(); i++) {
		if (TreeItem *item = _live_item(detached_items[i])) {
			if (!item->parent) {
				memdelete(item);
			}
		}
	}
}

// Resolves an id to a row of this tree. A freed object, one of another class and a row of another
// tree all give null, so callers need a single test.
TreeItem *Tree::_live_item(ObjectID p_id) const {
	TreeItem *item = Object::cast_to<TreeItem>(ObjectDB::get_instance(p_id));
	return item && item->tree == this ? item : nullptr;
}

// Drops the pointers held here to a row being freed, since a later read would touch freed memory.
// Losing the edited row also ends the press that was meant for it.
void Tree::_item_freed(TreeItem *p_item) {
	items_freed++;
	if (root == p_item) {
		root = nullptr;
	}
	if (popup_edited_item == p_item) {
		popup_edited_item = nullptr;
		pressing_for_editor = false;
	}
	if (cache.hover_item == p_item) {
		cache.hover_item = nullptr;
	}
	if (selected_item == p_item) {
		selected_item = nullptr;
	}
	if (drop_mode_over == p_item) {
		drop_mode_over = nullptr;
	}
	if (single_select_defer == p_item) {
		single_select_defer = nullptr;
	}
	if (edited_item == p_item) {
		edited_item = nullptr;
		pressing_for_editor = false;
	}
	// A pressed cell button and held number arrows must not outlive their row.
	if (cache.click_item == p_item) {
		cache.click_item = nullptr;
	}
	if (range_item_last == p_item) {
		range_item_last = nullptr;
	}
	if (last_appended == p_item) {
		last_appended = nullptr;
	}
}

// ---- Structure --------------------------------------------------------------------------------

TreeItem *Tree::create_item(TreeItem *p_parent, int p_idx) {
	ERR_FAIL_COND_V(blocked > 0, NULL); // NULL: the report reads "Returned: __null"
	// A parent of another tree would hand this tree's row to that one's owner.
	ERR_FAIL_COND_V(p_parent && p_parent->tree != this, nullptr);
	TreeItem *item = memnew(TreeItem(this));
	// Cells come before linking, because compute_item_height indexes one for each column.
	item->cells.resize(columns.size());
	if (!p_parent && !root) {
		root = item;
		return item;
	}
	if (!p_parent) {
		p_parent = root;
	}
	// This points at the link to rewrite, either the parent's children or a row's next, so
	// inserting at the front needs no separate case. With rows A, B, C and p_idx 1 the loop takes
	// one step and the new row lands between A and B. A negative index, or one past the end,
	// appends.
	TreeItem **at = &p_parent->children;
	// Saves walking the whole list on repeated appends: while the last appended row is still this
	// parent's final child, its next is the end of the list.
	if (p_idx < 0 && last_appended && last_appended->parent == p_parent && !last_appended->next) {
		at = &last_appended->next;
	} else {
		for (int i = 0; *at && i != p_idx; i++) {
			at = &(*at)->next;
		}
	}
	item->next = *at;
	*at = item;
	item->parent = p_parent;
	if (!item->next) {
		last_appended = item;
	}
	return item;
}

// Frees the rows under root and keeps the columns with their settings. Rows outside the hierarchy
// are not touched here; the destructor takes those still left.
void Tree::clear() {
	ERR_FAIL_COND(blocked > 0);
	// An edit in progress ends first. If a number was being dragged, the pointer is made visible
	// again and put back where the drag captured it.
	if (pressing_for_editor) {
		if (range_drag_enabled) {
			range_drag_enabled = false;
			Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
			warp_mouse(range_drag_capture_pos);
		}
		pressing_for_editor = false;
	}
	if (root) {
		memdelete(root);
		root = nullptr;
	}
	edited_item = nullptr;
	popup_edited_item = nullptr;
	selected_item = nullptr;
	update();
}

void Tree::set_columns(int p_columns) {
	ERR_FAIL_COND(p_columns < 1);
	ERR_FAIL_COND(blocked > 0);
	columns.resize(p_columns);
	if (root) {
		// Rows under root get exactly the new count, so fewer columns drop the cells beyond it.
		propagate_set_columns(root);
	}
	// Rows a script took out of the hierarchy are still this tree's: each
	// gets a cell for every new column, or measuring one would read past its
	// cells; fewer columns leave their cells, and what they hold, as they were.
	for (int i = 0; i < detached_items.size(); i++) {
		TreeItem *item = _live_item(detached_items[i]);
		if (item && !item->parent) {
			_grow_detached_cells(item);
		}
	}
	// Going from three columns to two moves a selected column 2 to 1; -1, meaning no column,
	// stays.
	if (selected_col >= p_columns) {
		selected_col = p_columns - 1;
	}
	update();
}

// Covers the whole detached branch, collapsed or not, and only adds cells: a row with three cells
// in a tree of two columns keeps its third.
void Tree::_grow_detached_cells(TreeItem *p_item) {
	if (p_item->cells.size() < columns.size()) {
		p_item->cells.resize(columns.size());
	}
	for (TreeItem *c = p_item->children; c; c = c->next) {
		_grow_detached_cells(c);
	}
}

void Tree::propagate_set_columns(TreeItem *p_item) {
	p_item->cells.resize(columns.size());
	for (TreeItem *c = p_item->children; c; c = c->next) {
		propagate_set_columns(c);
	}
}

void Tree::set_column_min_width(int p_column, int p_min_width) {
	ERR_FAIL_INDEX(p_column, columns.size());
	// Widths below 1 are ignored without an error. get_column_width divides by the sum of the
	// expanding columns' widths, so they have to stay positive.
	if (p_min_width < 1) {
		return;
	}
	columns.write[p_column].min_width = p_min_width;
	update();
}

void Tree::set_column_expand(int p_column, bool p_expand) {
	ERR_FAIL_INDEX(p_column, columns.size());
	columns.write[p_column].expand = p_expand;
	update();
}

void Tree::set_column_title(int p_column, const String &p_title) {
	ERR_FAIL_INDEX(p_column, columns.size());
	columns.write[p_column].title = p_title;
	update();
}

String Tree::get_column_title(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, columns.size(), "");
	return columns[p_column].title;
}

void Tree::set_hide_root(bool p_enabled) {
	hide_root = p_enabled;
	update();
}

void Tree::set_column_titles_visible(bool p_show) {
	column_titles_visible = p_show;
	update();
}

void Tree::set_hide_folding(bool p_hide) {
	hide_folding = p_hide;
	update();
}

void Tree::deselect_all() {
	// Every cell of every row, whatever the column and the mode: afterwards
	// nothing is selected and there is no cursor.
	TreeItem *item = root;
	while (item) {
		for (int i = 0; i < item->cells.size(); i++) {
			item->cells.write[i].selected = false;
		}
		// Collapsed rows are entered too, unlike in get_item_offset, so cells out of view are
		// deselected as well.
		if (item->children) {
			item = item->children;
			continue;
		}
		// At the end of a list, climb until an ancestor has a next row. Climbing past the root
		// gives null and ends the walk.
		while (item && !item->next) {
			item = item->parent;
		}
		item = item ? item->next : nullptr;
	}
	selected_item = nullptr;
	selected_col = -1;
	update();
}

// ---- Layout -----------------------------------------------------------------------------------

// Before the first cache refresh the background counts as a box without margins.
int Tree::_bg_left() const {
	return cache.bg.is_valid() ? int(cache.bg->get_margin(MARGIN_LEFT)) : 0;
}

int Tree::_bg_top() const {
	return cache.bg.is_valid() ? int(cache.bg->get_margin(MARGIN_TOP)) : 0;
}

Point2 Tree::_bg_offset() const {
	return cache.bg.is_valid() ? cache.bg->get_offset() : Point2();
}

Size2 Tree::_bg_minimum_size() const {
	return cache.bg.is_valid() ? cache.bg->get_minimum_size() : Size2();
}

// Measures one row, without its children. The result already includes one vseparation, and the
// functions that stack rows add another: a font height of 20 with a separation of 4 gives a row of
// 24, and the next row starts 28 lower.
int Tree::compute_item_height(TreeItem *p_item) const {
	if (p_item == root && hide_root) {
		return 0;
	}
	ERR_FAIL_COND_V(cache.font.is_null(), 0);
	int height = font_pixels(cache.font->get_height());
	for (int i = 0; i < columns.size(); i++) {
		const TreeItem::Cell &c = p_item->cells[i];
		for (int j = 0; j < c.buttons.size(); j++) {
			height = MAX(height, int(c.buttons[j].texture->get_height()));
		}
		switch (c.mode) {
			// Falls through because a check cell may also carry an icon.
			case TreeItem::CELL_MODE_CHECK:
				height = MAX(height, int(cache.checked->get_height()));
				[[fallthrough]];
			case TreeItem::CELL_MODE_STRING:
			case TreeItem::CELL_MODE_CUSTOM:
			case TreeItem::CELL_MODE_ICON: {
				if (c.icon.is_valid()) {
					const Size2 s = c.get_icon_size();
					const int w = int(s.width);
					int h = int(s.height);
					// The icon is scaled to the allowed width with its aspect kept: 64x32 limited
					// to 16 counts as 32 * 16 / 64 = 8 high.
					if (c.icon_max_width > 0 && w > c.icon_max_width) {
						h = h * c.icon_max_width / w;
					}
					height = MAX(height, h);
				}
				if (c.mode == TreeItem::CELL_MODE_CUSTOM && c.custom_button) {
					height += int(cache.custom_button->get_minimum_size().height);
				}
			} break;
			default:
				break;
		}
	}
	height = MAX(height, p_item->custom_minimum_height);
	// A font's height may be int's largest: sums of heights are taken in
	// 64 bits and held within int's range.
	return font_pixels(double(int64_t(height) + cache.vseparation));
}

// Measures a row together with the rows showing under it; a collapsed row counts alone. Each level
// of the recursion brings its 64-bit sum back into int's range.
int Tree::get_item_height(TreeItem *p_item) const {
	int64_t height = int64_t(compute_item_height(p_item)) + cache.vseparation;
	if (!p_item->collapsed) {
		for (TreeItem *c = p_item->children; c; c = c->next) {
			height += get_item_height(c);
		}
	}
	return font_pixels(double(height));
}

// Walks the rows in display order, adding heights until p_item is met, and starts below the title
// row. A hidden root adds neither height nor gap, so its first child sits right under the titles.
int Tree::get_item_offset(TreeItem *p_item) const {
	int ofs = _get_title_button_height();
	if (!root) {
		return 0;
	}
	TreeItem *it = root;
	while (true) {
		if (it == p_item) {
			return ofs;
		}
		ofs += compute_item_height(it);
		if (it != root || !hide_root) {
			ofs += cache.vseparation;
		}
		if (it->children && !it->collapsed) {
			it = it->children;
			continue;
		}
		while (!it->next) {
			it = it->parent;
			// The walk has passed the root without meeting p_item, as happens for a row inside a
			// collapsed branch or outside the hierarchy. Callers get 0, which is not a usable
			// position.
			if (!it) {
				return 0;
			}
		}
		it = it->next;
	}
}

// Expanding columns share what the background margins, the visible vertical bar and the fixed
// columns leave, in proportion to their minimum widths: 300 pixels between minimums of 50 and 100
// give 100 and 200. If less than the sum of the minimums is left, the minimum width is returned.
int Tree::get_column_width(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, columns.size(), -1);
	if (!columns[p_column].expand) {
		return columns[p_column].min_width;
	}
	const Size2 bg_min = _bg_minimum_size();
	int area = int(get_size().width - bg_min.width);
	if (v_scroll->is_visible_in_tree()) {
		area -= int(v_scroll->get_combined_minimum_size().width);
	}
	int expanding_total = 0;
	int expanding_columns = 0;
	for (int i = 0; i < columns.size(); i++) {
		if (columns[i].expand) {
			expanding_total += columns[i].min_width;
			expanding_columns++;
		} else {
			area -= columns[i].min_width;
		}
	}
	if (area < expanding_total) {
		return columns[p_column].min_width;
	}
	ERR_FAIL_COND_V(expanding_columns == 0, -1);
	return columns[p_column].min_width * area / expanding_total;
}

int Tree::_get_title_button_height() const {
	// Checked before visibility, so a missing font or title box is reported even while the titles
	// are hidden.
	ERR_FAIL_COND_V(cache.font.is_null() || cache.title_button.is_null(), 0);
	return column_titles_visible ? font_pixels(cache.font->get_height() + cache.title_button->get_minimum_size().height) : 0;
}

// The rectangle is in content coordinates: the title row is counted, the scroll offset and
// background margins are not. Column -1 stands for the full width of the control.
Rect2 Tree::_get_item_rect(Object *p_object, int p_column) const {
	TreeItem *p_item = Object::cast_to<TreeItem>(p_object);
	ERR_FAIL_NULL_V(p_item, Rect2());
	ERR_FAIL_COND_V(p_item->tree != this, Rect2());
	Rect2 r;
	r.position.y = get_item_offset(p_item);
	r.size.y = compute_item_height(p_item);
	if (p_column == -1) {
		r.position.x = 0;
		r.size.x = get_size().width;
		return r;
	}
	ERR_FAIL_INDEX_V(p_column, columns.size(), Rect2());
	int x = 0;
	for (int i = 0; i < p_column; i++) {
		x += get_column_width(i);
	}
	r.position.x = x;
	r.size.x = get_column_width(p_column);
	return r;
}

// Adds the left and top margins, the rows not folded away and the columns at their minimum widths.
// The title row is not part of it.
Size2 Tree::get_internal_min_size() const {
	Size2 size = Size2(_bg_left(), _bg_top());
	if (root) {
		size.height += get_item_height(root);
	}
	for (int i = 0; i < columns.size(); i++) {
		size.width += columns[i].min_width;
	}
	return size;
}

// Places both bars, then decides from the content size which of them show. Room for the other bar
// is taken off whether or not it is visible, so neither decision depends on the other.
void Tree::update_scrollbars() {
	const Size2 size = get_size();
	const int tbh = column_titles_visible ? _get_title_button_height() : 0;
	const Size2 hmin = h_scroll->get_combined_minimum_size();
	const Size2 vmin = v_scroll->get_combined_minimum_size();
	const float top = cache.bg.is_valid() ? cache.bg->get_margin(MARGIN_TOP) : 0;
	const float bottom = cache.bg.is_valid() ? cache.bg->get_margin(MARGIN_BOTTOM) : 0;

	v_scroll->set_begin(Point2(size.width - vmin.width, top));
	v_scroll->set_end(Point2(size.width, size.height - top - bottom));
	h_scroll->set_begin(Point2(0, size.height - hmin.height));
	h_scroll->set_end(Point2(size.width - vmin.width, size.height));

	const Size2 min = get_internal_min_size();
	if (min.height < size.height - hmin.height) {
		v_scroll->hide();
		// Without a bar the offset goes back to 0, or the content would stay shifted with no bar
		// to move it back.
		cache.offset.y = 0;
	} else {
		v_scroll->show();
		// Limits first, value after: a range holds its value within them, so shorter content pulls
		// the offset back before it is read. At a height of 200 with a 12 pixel bar and 24 of
		// titles, the page is 164.
		v_scroll->set_max(min.height);
		v_scroll->set_page(size.height - hmin.height - tbh);
		cache.offset.y = v_scroll->get_value();
	}
	if (min.width < size.width - vmin.width) {
		h_scroll->hide();
		cache.offset.x = 0;
	} else {
		h_scroll->show();
		h_scroll->set_max(min.width);
		h_scroll->set_page(size.width - vmin.width);
		cache.offset.x = h_scroll->get_value();
	}
}

// Copies the theme's items into cache, which the layout functions above read instead of the theme.
// A theme change shows in them after this has run again, and until a font is cached
// compute_item_height reports an error and gives 0 for a visible row.
void Tree::update_cache() {
	cache.font = get_font("font");
	cache.title_button_font = get_font("title_button_font");
	cache.bg = get_stylebox("bg");
	cache.selected = get_stylebox("selected");
	cache.selected_focus = get_stylebox("selected_focus");
	cache.cursor = get_stylebox("cursor");
	cache.cursor_unfocused = get_stylebox("cursor_unfocused");
	cache.button_pressed = get_stylebox("button_pressed");
	cache.checked = get_icon("checked");
	cache.unchecked = get_icon("unchecked");
	cache.arrow_collapsed = get_icon("arrow_collapsed");
	cache.arrow = get_icon("arrow");
	cache.select_arrow = get_icon("select_arrow");
	cache.updown = get_icon("updown");
	cache.custom_button = get_stylebox("custom_button");
	cache.custom_button_hover = get_stylebox("custom_button_hover");
	cache.custom_button_pressed = get_stylebox("custom_button_pressed");
	cache.custom_button_font_highlight = get_color("custom_button_font_highlight");
	cache.font_color = get_color("font_color");
	cache.font_color_selected = get_color("font_color_selected");
	cache.guide_color = get_color("guide_color");
	cache.drop_position_color = get_color("drop_position_color");
	cache.hseparation = get_constant("hseparation");
	cache.vseparation = get_constant("vseparation");
	cache.item_margin = get_constant("item_margin");
	cache.button_margin = get_constant("button_margin");
	cache.draw_guides = get_constant("draw_guides");
	cache.draw_relationship_lines = get_constant("draw_relationship_lines");
	cache.relationship_line_color = get_color("relationship_line_color");
	cache.scroll_border = get_constant("scroll_border");
	cache.scroll_speed = get_constant("scroll_speed");
	cache.title_button = get_stylebox("title_button_normal");
	cache.title_button_pressed = get_stylebox("title_button_pressed");
	cache.title_button_hover = get_stylebox("title_button_hover");
	cache.title_button_color = get_color("title_button_color");
	// The step is one line of text, so it is set again whenever the font is.
	v_scroll->set_custom_step(cache.font.is_valid() ? cache.font->get_height() : 0);
}
