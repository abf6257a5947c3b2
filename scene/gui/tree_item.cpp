// TreeItem: its cells and their buttons, selection through the tree, the
// hierarchy links, folding, the recursive call and the item's life cycle.

#include "scene/gui/tree_item.h"

#include "core/math/math_funcs.h"
#include "scene/gui/tree.h"

// An all-zero region means the whole texture, so its own size is returned. Any other region gives
// the region's size, and a cell without an icon gives zero. The maximum width is not applied here.
Size2 TreeItem::Cell::get_icon_size() const {
	if (icon.is_null()) {
		return Size2();
	}
	if (icon_region == Rect2i()) {
		return icon->get_size();
	}
	return Size2(icon_region.size.x, icon_region.size.y);
}

TreeItem::TreeItem(Tree *p_tree) :
		tree(p_tree) {
}

TreeItem::~TreeItem() {
	// Children first, each told it has no parent, so none unlinks itself
	// from this half-dismantled list.
	TreeItem *c = children;
	while (c) {
		// Read the sibling link before the delete, since the child's memory is gone afterwards.
		TreeItem *following = c->next;
		c->parent = nullptr;
		memdelete(c);
		c = following;
	}
	children = nullptr;
	// Only an item still linked under a parent gets here with one set. A child deleted by the loop
	// above, or one already taken out by remove_child(), has a null parent and skips this.
	if (parent && !parent->_unlink_child(this)) {
		_err_print_error("remove_child", __FILE__, __LINE__, "Method failed.");
	}
	if (tree) {
		// Told last, after the links are undone, and children report before their parent because
		// the loop above has already run their destructors.
		tree->_item_freed(this);
	}
}

// The common tail of the setters that change how a row looks. It only asks for a redraw and emits
// no signal, so a setter called from code is not reported as a user's edit; Tree::edit_selected()
// calls item_edited() itself after set_checked().
void TreeItem::_changed_notify() {
	if (tree) {
		tree->update();
	}
}

bool TreeItem::_unlink_child(TreeItem *p_item) {
	// The walk holds the address of the link rather than the item, so taking out the first child
	// rewrites the children head by the same assignment that rewrites a sibling's next in the
	// middle.
	for (TreeItem **c = &children; *c; c = &(*c)->next) {
		if (*c == p_item) {
			*c = p_item->next;
			p_item->parent = nullptr;
			// Its old sibling may be freed later while it is out of the
			// list: a kept link would dangle.
			p_item->next = nullptr;
			return true;
		}
	}
	// Reached when the item is not a direct child; a grandchild is not searched for, and nothing
	// has been changed.
	return false;
}

// ---- Cells ------------------------------------------------------------------------------------

void TreeItem::set_cell_mode(int p_column, TreeCellMode p_mode) {
	// Changing the mode, even to the one already set, drops the cell's content and puts the range
	// back to 0..100 in steps of 1. Call it before set_text(), set_icon() or set_range_config(),
	// or what they stored is lost.
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write[p_column];
	c.mode = p_mode;
	c.min = 0;
	c.max = 100;
	c.step = 1;
	c.value = 0;
	c.checked = false;
	c.icon = Ref<Texture>();
	c.text = "";
	c.icon_max_width = 0;
	_changed_notify();
}

TreeItem::TreeCellMode TreeItem::get_cell_mode(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), TreeItem::CELL_MODE_STRING);
	return cells[p_column].mode;
}

void TreeItem::set_checked(int p_column, bool p_checked) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].checked = p_checked;
	_changed_notify();
}

bool TreeItem::is_checked(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].checked;
}

void TreeItem::set_text(int p_column, const String &p_text) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write[p_column];
	c.text = p_text;
	// Options are parsed only if the cell is already in range mode when the text arrives. The text
	// itself is kept as given, because Tree::_fill_option_menu() splits it again by the same rule
	// when the menu opens.
	if (c.mode == CELL_MODE_RANGE) {
		// The option list: "label[:id]" pieces; a piece without an id is its position.
		const Vector<String> options = p_text.split(",");
		// Start from the opposite extremes so the first option sets both limits.
		// "Low:5,High:20,Auto" gives the values 5, 20 and 2 (Auto's position), hence min 2 and max
		// 20. The current value is left as it was.
		c.min = INT_MAX;
		c.max = INT_MIN;
		for (int i = 0; i < options.size(); i++) {
			int value = i;
			if (!options[i].get_slicec(':', 1).empty()) {
				value = options[i].get_slicec(':', 1).to_int();
			}
			c.min = MIN(c.min, double(value));
			c.max = MAX(c.max, double(value));
		}
		// Option ids are not a regular grid, so a zero step turns off the rounding in set_range()
		// and in Tree::text_editor_enter().
		c.step = 0;
	}
	_changed_notify();
}

String TreeItem::get_text(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), "");
	return cells[p_column].text;
}

void TreeItem::set_suffix(int p_column, const String &p_suffix) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].suffix = p_suffix;
	_changed_notify();
}

String TreeItem::get_suffix(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), "");
	return cells[p_column].suffix;
}

void TreeItem::set_icon(int p_column, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_column, cells.size());
	if (cells[p_column].icon != p_icon) {
		cells.write[p_column].icon = p_icon;
	}
	_changed_notify();
}

Ref<Texture> TreeItem::get_icon(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Ref<Texture>());
	return cells[p_column].icon;
}

void TreeItem::set_icon_region(int p_column, const Rect2 &p_region) {
	ERR_FAIL_INDEX(p_column, cells.size());
	// The conversion to int cuts off fractions, so a position of 10.7 is stored as 10 and
	// get_icon_region() returns the cut value.
	cells.write[p_column].icon_region = Rect2i(int(p_region.position.x), int(p_region.position.y), int(p_region.size.x), int(p_region.size.y));
	_changed_notify();
}

Rect2 TreeItem::get_icon_region(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Rect2());
	const Rect2i &r = cells[p_column].icon_region;
	return Rect2(r.position.x, r.position.y, r.size.x, r.size.y);
}

void TreeItem::set_icon_max_width(int p_column, int p_max) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].icon_max_width = p_max;
	_changed_notify();
}

int TreeItem::get_icon_max_width(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), 0);
	return cells[p_column].icon_max_width;
}

void TreeItem::set_icon_modulate(int p_column, const Color &p_modulate) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].icon_modulate = p_modulate;
	_changed_notify();
}

Color TreeItem::get_icon_modulate(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Color());
	return cells[p_column].icon_modulate;
}

void TreeItem::set_range(int p_column, double p_value) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write[p_column];
	double v = p_value;
	// Rounds to the nearest multiple of the step, counted from zero and not from min: with step 5,
	// 12.4 gives floor(2.98) * 5 = 10, and 12.5 gives floor(3.0) * 5 = 15. The test also keeps a
	// zero step out of the division.
	if (c.step > 0) {
		v = Math::floor(v / c.step + 0.5) * c.step;
	}
	// Clamping comes after rounding so the limits win: with max 10 and step 4, a value of 10
	// rounds up to 12 and is brought back to 10, which is not a multiple of 4.
	c.value = MIN(c.max, MAX(c.min, v));
	_changed_notify();
}

double TreeItem::get_range(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), 0);
	return cells[p_column].value;
}

// Replaces the limits without touching the stored value. They take effect the next time
// set_range() or a committed edit stores a number, so set the configuration before the value.
void TreeItem::set_range_config(int p_column, double p_min, double p_max, double p_step, bool p_exp) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write[p_column];
	c.min = p_min;
	c.max = p_max;
	c.step = p_step;
	c.expr = p_exp;
	_changed_notify();
}

Dictionary TreeItem::get_range_config(int p_column) const {
	Dictionary d;
	// The dictionary is filled before the index check so that a bad column still reports its error
	// and yet returns the four keys, with zeros for the numbers.
	const bool valid = p_column >= 0 && p_column < cells.size();
	d["min"] = valid ? cells[p_column].min : 0.0;
	d["max"] = valid ? cells[p_column].max : 0.0;
	d["step"] = valid ? cells[p_column].step : 0.0;
	// The exponential flag is kept for editing only and never reported.
	d["expr"] = false;
	ERR_FAIL_INDEX_V(p_column, cells.size(), d);
	return d;
}

void TreeItem::set_metadata(int p_column, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].metadata = p_meta;
}

Variant TreeItem::get_metadata(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Variant());
	return cells[p_column].metadata;
}

void TreeItem::set_custom_draw(int p_column, Object *p_object, const StringName &p_callback) {
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_NULL(p_object);
	// The cell holds the object's id and not a pointer, so it neither owns the object nor keeps it
	// alive; the id has to be looked up again before the callback is used.
	cells.write[p_column].custom_draw_object_id = p_object->get_instance_id();
	cells.write[p_column].custom_draw_callback = p_callback;
}

void TreeItem::set_editable(int p_column, bool p_editable) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].editable = p_editable;
	_changed_notify();
}

bool TreeItem::is_editable(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].editable;
}

void TreeItem::set_selectable(int p_column, bool p_selectable) {
	ERR_FAIL_INDEX(p_column, cells.size());
	// The selected flag is not cleared here. is_selected() hides it while the column is not
	// selectable, and it shows again if the column is made selectable later.
	cells.write[p_column].selectable = p_selectable;
}

bool TreeItem::is_selectable(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].selectable;
}

bool TreeItem::is_selected(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].selectable && cells[p_column].selected;
}

void TreeItem::set_custom_color(int p_column, const Color &p_color) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].custom_color = true;
	cells.write[p_column].color = p_color;
	_changed_notify();
}

void TreeItem::clear_custom_color(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].custom_color = false;
	cells.write[p_column].color = Color();
	_changed_notify();
}

Color TreeItem::get_custom_color(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Color());
	// An unset colour and one explicitly set to the default Color() read the same here; only the
	// cell's flag tells them apart.
	return cells[p_column].custom_color ? cells[p_column].color : Color();
}

void TreeItem::set_custom_bg_color(int p_column, const Color &p_color, bool p_bg_outline) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells.write[p_column];
	c.custom_bg_color = true;
	c.custom_bg_outline = p_bg_outline;
	c.bg_color = p_color;
	_changed_notify();
}

void TreeItem::clear_custom_bg_color(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].custom_bg_color = false;
	cells.write[p_column].bg_color = Color();
	_changed_notify();
}

Color TreeItem::get_custom_bg_color(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Color());
	return cells[p_column].custom_bg_color ? cells[p_column].bg_color : Color();
}

void TreeItem::set_custom_as_button(int p_column, bool p_button) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].custom_button = p_button;
}

bool TreeItem::is_custom_set_as_button(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].custom_button;
}

void TreeItem::set_expand_right(int p_column, bool p_enable) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].expand_right = p_enable;
	_changed_notify();
}

bool TreeItem::get_expand_right(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].expand_right;
}

void TreeItem::set_tooltip(int p_column, const String &p_tooltip) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].tooltip = p_tooltip;
}

String TreeItem::get_tooltip(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), "");
	return cells[p_column].tooltip;
}

void TreeItem::set_text_align(int p_column, TextAlign p_align) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells.write[p_column].text_align = p_align;
	_changed_notify();
}

TreeItem::TextAlign TreeItem::get_text_align(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), ALIGN_LEFT);
	return cells[p_column].text_align;
}

// ---- Buttons ----------------------------------------------------------------------------------

void TreeItem::add_button(int p_column, const Ref<Texture> &p_button, int p_id, bool p_disabled, const String &p_tooltip) {
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_COND(!p_button.is_valid());
	Cell::Button button;
	button.texture = p_button;
	// A negative id asks for a default: the button's position before it is appended, so the first
	// button gets 0 and the third gets 2. An explicit id is stored as given and is not checked
	// against those of the other buttons.
	button.id = p_id < 0 ? cells[p_column].buttons.size() : p_id;
	button.disabled = p_disabled;
	button.tooltip = p_tooltip;
	cells.write[p_column].buttons.push_back(button);
	_changed_notify();
}

int TreeItem::get_button_count(int p_column) const {
	// A bad column gives -1, which tells it apart from a valid column with no buttons.
	ERR_FAIL_INDEX_V(p_column, cells.size(), -1);
	return cells[p_column].buttons.size();
}

Ref<Texture> TreeItem::get_button(int p_column, int p_idx) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Ref<Texture>());
	// The column has to be checked first, as this check already indexes the cells with it. The
	// other button methods keep the same order.
	ERR_FAIL_INDEX_V(p_idx, cells[p_column].buttons.size(), Ref<Texture>());
	return cells[p_column].buttons[p_idx].texture;
}

String TreeItem::get_button_tooltip(int p_column, int p_idx) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), String());
	ERR_FAIL_INDEX_V(p_idx, cells[p_column].buttons.size(), String());
	return cells[p_column].buttons[p_idx].tooltip;
}

void TreeItem::set_button(int p_column, int p_idx, const Ref<Texture> &p_button) {
	// As in add_button(), a null texture is refused, so a button cannot be blanked this way; use
	// erase_button() to take it out.
	ERR_FAIL_COND(p_button.is_null());
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	if (cells[p_column].buttons[p_idx].texture != p_button) {
		cells.write[p_column].buttons.write[p_idx].texture = p_button;
	}
	_changed_notify();
}

void TreeItem::erase_button(int p_column, int p_idx) {
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	// Later buttons move down one index but keep their ids: after erasing index 0 of ids 0, 1, 2,
	// index 0 holds id 1. Indices held by a caller have to be worked out again.
	cells.write[p_column].buttons.remove(p_idx);
	_changed_notify();
}

void TreeItem::set_button_disabled(int p_column, int p_idx, bool p_disabled) {
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	cells.write[p_column].buttons.write[p_idx].disabled = p_disabled;
	_changed_notify();
}

bool TreeItem::is_button_disabled(int p_column, int p_idx) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	ERR_FAIL_INDEX_V(p_idx, cells[p_column].buttons.size(), false);
	return cells[p_column].buttons[p_idx].disabled;
}

// ---- Selection --------------------------------------------------------------------------------

void TreeItem::select(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	// Held in a local because the tree is still needed after the walk below, when this item and
	// its tree field may be gone.
	Tree *t = tree;
	// In multi mode the cell joins whatever is already selected, no signal is emitted from here,
	// and an unselectable cell is ignored. The other modes hand over to the tree, which walks from
	// the root.
	if (t->select_mode == Tree::SELECT_MULTI) {
		if (!cells[p_column].selectable) {
			return;
		}
		cells.write[p_column].selected = true;
		t->selected_col = p_column;
	} else {
		// The walk's handlers may free this item, or the whole tree.
		const ObjectID tree_id = t->get_instance_id();
		t->select_single_item(this, t->root, p_column);
		if (!Tree::_alive(tree_id)) {
			return;
		}
	}
	t->update();
}

void TreeItem::deselect(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	// In row mode the flag is left alone and only a redraw is asked for.
	if (tree->select_mode != Tree::SELECT_ROW) {
		cells.write[p_column].selected = false;
	}
	_changed_notify();
}

// ---- Hierarchy --------------------------------------------------------------------------------

TreeItem *TreeItem::get_prev() {
	// Siblings are linked forwards only, so the previous one is found by walking from the parent's
	// first child, at a cost that grows with the position. An item with no parent, or the first
	// child, has none.
	if (!parent || parent->children == this) {
		return nullptr;
	}
	TreeItem *prev = parent->children;
	while (prev && prev->next != this) {
		prev = prev->next;
	}
	return prev;
}

TreeItem *TreeItem::get_next_visible(bool p_wrap) {
	// Goes down first, then sideways, then up: the first child of an unfolded row, else the next
	// sibling, else the next sibling of the nearest ancestor that has one. Children of a folded
	// row are thereby stepped over.
	if (!collapsed && children) {
		return children;
	}
	if (next) {
		return next;
	}
	TreeItem *current = this;
	while (current && !current->next) {
		current = current->parent;
	}
	if (!current) {
		// The climb ran past the top, so this was the last visible row; wrapping starts again at
		// the root.
		return p_wrap ? tree->root : nullptr;
	}
	return current->next;
}

TreeItem *TreeItem::get_prev_visible(bool p_wrap) {
	TreeItem *prev = get_prev();
	if (prev) {
		// The row just above is the deepest last descendant of the previous sibling. If that
		// sibling is open with children A and B, and B is open with the single child C, the answer
		// is C; if B is folded, it is B.
		while (!prev->collapsed && prev->children) {
			prev = prev->children;
			while (prev->next) {
				prev = prev->next;
			}
		}
		return prev;
	}
	if (parent) {
		// A first child steps up to its parent. Under a hidden root there is no row to step to, so
		// the answer is null whether or not wrapping was asked for.
		return (parent == tree->root && tree->hide_root) ? nullptr : parent;
	}
	if (!p_wrap) {
		return nullptr;
	}
	TreeItem *last = this;
	// Only an item with neither parent nor previous sibling gets here, so stepping forward without
	// wrapping reaches the last visible row and then ends at null.
	for (TreeItem *at = get_next_visible(); at; at = at->get_next_visible()) {
		last = at;
	}
	return last;
}

void TreeItem::remove_child(TreeItem *p_item) {
	ERR_FAIL_NULL(p_item);
	if (!_unlink_child(p_item)) {
		ERR_FAIL();
	}
	// Nothing links it in again, and it keeps its tree: once the tree was
	// gone, any setter or freeing the row would reach the freed tree. So
	// the tree frees it with itself unless a script does first.
	if (tree) {
		tree->detached_items.push_back(p_item->get_instance_id());
	}
}

void TreeItem::_remove_child_bind(Object *p_child) {
	TreeItem *p_item = Object::cast_to<TreeItem>(p_child);
	// The cast gives null for an object of another class, which remove_child() reports as an
	// error.
	remove_child(p_item);
}

void TreeItem::move_to_top() {
	if (!parent || parent->children == this) {
		return;
	}
	// Not null, as the test above has ruled out the first child. It must be found before the links
	// change: moving C in A, B, C ends B's list, points C at A and makes C the head.
	TreeItem *prev = get_prev();
	prev->next = next;
	next = parent->children;
	parent->children = this;
}

void TreeItem::move_to_bottom() {
	if (!parent || !next) {
		return;
	}
	// Both neighbours are looked up while the list is intact. Moving A in A, B, C makes B the
	// head, links C to A and ends the list at A.
	TreeItem *prev = get_prev();
	TreeItem *last = next;
	while (last->next) {
		last = last->next;
	}
	if (prev) {
		prev->next = next;
	} else {
		parent->children = next;
	}
	last->next = this;
	next = nullptr;
}

void TreeItem::set_collapsed(bool p_collapsed) {
	// Setting the present state again does nothing, so "item_collapsed" is emitted only for a real
	// change.
	if (collapsed == p_collapsed || !tree) {
		return;
	}
	collapsed = p_collapsed;
	Tree *t = tree;
	const ObjectID self = get_instance_id();
	const ObjectID tree_id = t->get_instance_id();

	// Climb from the cursor's item towards the root. It stops at this row if the cursor is on it
	// or anywhere below it, and ends at null if the cursor is elsewhere or there is none.
	TreeItem *at = t->selected_item;
	while (at && at != this) {
		at = at->parent;
	}
	if (at) {
		// The cursor was inside: it comes up to this row, folded or not.
		if (t->select_mode == Tree::SELECT_MULTI) {
			t->selected_item = this;
			// Emitted by hand, since select() reports nothing in multi mode.
			t->emit_signal("cell_selected");
		} else {
			select(t->selected_col);
		}
		// Handlers may have freed the tree or just this row. The tree is tested first because the
		// row is looked up through it.
		if (!Tree::_alive(tree_id) || !t->_live_item(self)) {
			return;
		}
	}
	t->update();
	// Emitted last, with no member touched afterwards, so a handler may free the row or the tree.
	t->emit_signal("item_collapsed", this);
}

void TreeItem::set_disable_folding(bool p_disable) {
	disable_folding = p_disable;
	_changed_notify();
}

void TreeItem::set_custom_minimum_height(int p_height) {
	custom_minimum_height = p_height;
	_changed_notify();
}

void TreeItem::call_recursive(const StringName &p_method, const Variant **p_args, int p_argcount, VariantCallError &r_error) {
	// A live walk, so a child a call adds is reached too; the calls may free
	// items, so each step holds ids and looks its items up again.
	const ObjectID self_id = get_instance_id();
	// The item itself is called before its children, and each child does the same for its own
	// subtree. All calls share r_error, and a failure does not stop the walk, so a later call can
	// overwrite it.
	call(p_method, p_args, p_argcount, r_error);
	TreeItem *self = Object::cast_to<TreeItem>(ObjectDB::get_instance(self_id));
	TreeItem *c = self ? self->children : nullptr;
	while (c) {
		const ObjectID child_id = c->get_instance_id();
		// The sibling's id is taken before the call, because unlinking a child clears its next
		// link and freeing it loses the link altogether.
		const ObjectID next_id = c->next ? c->next->get_instance_id() : ObjectID();
		c->call_recursive(p_method, p_args, p_argcount, r_error);
		self = Object::cast_to<TreeItem>(ObjectDB::get_instance(self_id));
		if (!self) {
			return;
		}
		TreeItem *child = Object::cast_to<TreeItem>(ObjectDB::get_instance(child_id));
		// Being alive is not enough: a child that now has another parent, or none, would lead the
		// walk out of this list.
		if (child && child->parent == self) {
			c = child->next;
		} else {
			// The child was freed or moved away: go on with the sibling it had.
			TreeItem *sibling = Object::cast_to<TreeItem>(ObjectDB::get_instance(next_id));
			// If that sibling has gone as well, the walk over these children ends here.
			c = sibling && sibling->parent == self ? sibling : nullptr;
		}
	}
}

Variant TreeItem::_call_recursive_bind(const Variant **p_args, int p_argcount, VariantCallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = VariantCallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = 0;
		return Variant();
	}
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = VariantCallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = 0;
		r_error.expected_type = Variant::STRING;
		return Variant();
	}
	const StringName method = *p_args[0];
	// The first argument names the method and the rest are passed on, so the count drops by one.
	// The methods' return values are not collected, and the script receives a nil Variant.
	call_recursive(method, &p_args[1], p_argcount - 1, r_error);
	return Variant();
}
