// ItemList's items and selection: construction, adding, editing, moving,
// sorting and removing items, the selection operations, the list-wide
// settings and the stored "items" array. Nothing here emits a signal: the
// input handler does, after calling these.

#include "scene/gui/item_list.h"

#include "scene/gui/scroll_bar.h"

// Natural size of the icon before any fixed size or scaling is applied; zero when there is no
// icon. A region's size wins over the texture's, taken without its sign, and transposing swaps the
// axes last: a region of -16 x 32 on a transposed icon gives 32 x 16.
Size2 ItemList::Item::get_icon_size() const {
	if (icon.is_null()) {
		return Size2();
	}
	Size2 size;
	// Both axes must be non-zero for the region to count; a region of 16 x 0 falls back to the
	// whole texture.
	if (icon_region.size.x != 0 && icon_region.size.y != 0) {
		size = Size2(ABS(icon_region.size.x), ABS(icon_region.size.y));
	} else {
		size = icon->get_size();
	}
	if (icon_transposed) {
		SWAP(size.x, size.y);
	}
	return size;
}

ItemList::ItemList() {
	v_scroll_bar = memnew(VScrollBar);
	add_child(v_scroll_bar);
	layout_dirty = true;
	// Connected by name, so _scroll_changed has to stay bound as a method under exactly this name.
	v_scroll_bar->connect("value_changed", this, "_scroll_changed");
	set_focus_mode(FOCUS_ALL);
	set_clip_contents(true);
}

ItemList::~ItemList() {
	// The items release their textures, texts and metadata with the vector;
	// the scroll bar goes with the children.
}

// Common tail of the setters. It only queues a redraw and raises a flag: the layout is not
// recomputed here, so positions computed earlier are stale until layout_dirty has been handled.
// Pass false when the change can't move or resize an item.
void ItemList::_changed(bool p_relayout) {
	update();
	if (p_relayout) {
		layout_dirty = true;
	}
}

// ---- Adding, moving and removing ----------------------------------------------------------

void ItemList::add_item(const String &p_text, const Ref<Texture> &p_icon, bool p_selectable) {
	Item item;
	item.icon = p_icon;
	item.text = p_text;
	item.selectable = p_selectable;
	items.push_back(item);
	_changed(true);
}

void ItemList::add_icon_item(const Ref<Texture> &p_icon, bool p_selectable) {
	add_item(String(), p_icon, p_selectable);
}

void ItemList::remove_item(int p_idx) {
	// Negative indices fail this check too; it prints an error and returns before anything is
	// changed. The other methods that take an index guard it the same way.
	ERR_FAIL_INDEX(p_idx, items.size());
	items.remove(p_idx);
	_changed(true);
	// Removal shifts every later item down by one, so an index remembered from before could name a
	// different item.
	pending_single_select = -1;
}

// p_to_idx is the index the item ends up at, since it is taken out before being put back. With A B
// C D, moving 0 to 2 leaves B C D and then gives B C A D. The selected flag is part of the item
// and travels with it.
void ItemList::move_item(int p_from_idx, int p_to_idx) {
	ERR_FAIL_INDEX(p_from_idx, items.size());
	ERR_FAIL_INDEX(p_to_idx, items.size());
	// Read before the items move, while the flags still sit at the old indices.
	const Vector<int> selected = get_selected_items();
	if (selected.size() && selected[0] == p_from_idx) {
		current = p_to_idx;
	}
	// A copy, not a reference: the removal below destroys or overwrites the element in the vector.
	const Item item = items[p_from_idx];
	items.remove(p_from_idx);
	items.insert(p_to_idx, item);
	_changed(true);
}

void ItemList::clear() {
	items.resize(0);
	current = -1;
	scroll_to_current = false;
	_changed(true);
	pending_single_select = -1;
}

namespace {

// Strict less-than, as the sort requires; items with equal text compare as equivalent, so their
// relative order isn't something to rely on.
struct ItemListTextOrder {
	bool operator()(const ItemList::Item &p_a, const ItemList::Item &p_b) const { return p_a.text < p_b.text; }
};

} // namespace

void ItemList::sort_items_by_text() {
	items.sort_custom<ItemListTextOrder>();
	_changed(true);
	// The flags moved with their items, so the selection itself is intact. Going on in a
	// multi-select mode would lose it, because select(i, true) clears every other flag.
	if (select_mode != SELECT_SINGLE) {
		return;
	}
	for (int i = 0; i < items.size(); i++) {
		if (items[i].selected) {
			// Points current at the selected item's new index.
			select(i, true);
			return;
		}
	}
}

// ---- One item -----------------------------------------------------------------------------

void ItemList::set_item_text(int p_idx, const String &p_text) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].text = p_text;
	_changed(true);
}

String ItemList::get_item_text(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), String());
	return items[p_idx].text;
}

void ItemList::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Writing through items.write can make the vector copy its shared data, so an unchanged icon
	// skips it.
	if (items[p_idx].icon != p_icon) {
		items.write[p_idx].icon = p_icon;
	}
	_changed(true);
}

Ref<Texture> ItemList::get_item_icon(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Ref<Texture>());
	return items[p_idx].icon;
}

void ItemList::set_item_icon_transposed(int p_idx, bool p_transposed) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].icon_transposed = p_transposed;
	_changed(true);
}

bool ItemList::is_item_icon_transposed(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].icon_transposed;
}

void ItemList::set_item_icon_region(int p_idx, const Rect2 &p_region) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Each component toward zero, as the integer rectangle takes it.
	items.write[p_idx].icon_region = Rect2i(int(p_region.position.x), int(p_region.position.y), int(p_region.size.x), int(p_region.size.y));
	_changed(true);
}

// Returns the truncated values, not those passed in: a width of 10.9 reads back as 10.
Rect2 ItemList::get_item_icon_region(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Rect2());
	const Rect2i &r = items[p_idx].icon_region;
	return Rect2(r.position.x, r.position.y, r.size.x, r.size.y);
}

void ItemList::set_item_icon_modulate(int p_idx, const Color &p_modulate) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].icon_modulate = p_modulate;
	// Colour affects no sizes, so a redraw is enough.
	_changed(false);
}

Color ItemList::get_item_icon_modulate(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Color());
	return items[p_idx].icon_modulate;
}

// An item that is already selected stays so; the flag is consulted when select() is next called on
// it.
void ItemList::set_item_selectable(int p_idx, bool p_selectable) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].selectable = p_selectable;
}

bool ItemList::is_item_selectable(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].selectable;
}

void ItemList::set_item_disabled(int p_idx, bool p_disabled) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].disabled = p_disabled;
	_changed(false);
}

bool ItemList::is_item_disabled(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].disabled;
}

void ItemList::set_item_metadata(int p_idx, const Variant &p_metadata) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].metadata = p_metadata;
	_changed(true);
}

Variant ItemList::get_item_metadata(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Variant());
	return items[p_idx].metadata;
}

void ItemList::set_item_custom_bg_color(int p_idx, const Color &p_color) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].custom_bg = p_color;
}

Color ItemList::get_item_custom_bg_color(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Color());
	return items[p_idx].custom_bg;
}

void ItemList::set_item_custom_fg_color(int p_idx, const Color &p_color) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].custom_fg = p_color;
}

Color ItemList::get_item_custom_fg_color(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Color());
	return items[p_idx].custom_fg;
}

void ItemList::set_item_tooltip_enabled(int p_idx, bool p_enabled) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].tooltip_enabled = p_enabled;
}

bool ItemList::is_item_tooltip_enabled(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].tooltip_enabled;
}

void ItemList::set_item_tooltip(int p_idx, const String &p_tooltip) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].tooltip = p_tooltip;
	_changed(true);
}

String ItemList::get_item_tooltip(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), String());
	return items[p_idx].tooltip;
}

// ---- Selection ----------------------------------------------------------------------------

void ItemList::select(int p_idx, bool p_single) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Applies to calls from code as well as from input: an item that is disabled or not selectable
	// can't become selected here.
	const bool takeable = items[p_idx].selectable && !items[p_idx].disabled;
	if (p_single || select_mode == SELECT_SINGLE) {
		// Returns before the loop, so a refused item leaves the previous selection and current
		// untouched.
		if (!takeable) {
			return;
		}
		for (int i = 0; i < items.size(); i++) {
			items.write[i].selected = i == p_idx;
		}
		current = p_idx;
		scroll_to_current = false;
	} else if (takeable) {
		// Adds to the selection; current stays where it was, being separate from the flags when
		// several items can be selected.
		items.write[p_idx].selected = true;
	}
	update();
}

void ItemList::unselect(int p_idx) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].selected = false;
	if (select_mode == SELECT_SINGLE) {
		current = -1;
	}
	update();
}

void ItemList::unselect_all() {
	if (items.size() < 1) {
		return;
	}
	for (int i = 0; i < items.size(); i++) {
		items.write[i].selected = false;
	}
	current = -1;
	update();
}

bool ItemList::is_selected(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].selected;
}

// In single mode current and the selection move together, so an item that select() refuses doesn't
// become current. Otherwise only current moves: no flag changes, and a disabled item is accepted.
void ItemList::set_current(int p_current) {
	ERR_FAIL_INDEX(p_current, items.size());
	if (select_mode == SELECT_SINGLE) {
		select(p_current, true);
		return;
	}
	current = p_current;
	update();
}

bool ItemList::is_anything_selected() const {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].selected) {
			return true;
		}
	}
	return false;
}

// Indices come out in ascending order, not in the order of selection. In single mode the result
// holds one index at most.
Vector<int> ItemList::get_selected_items() const {
	Vector<int> selected;
	for (int i = 0; i < items.size(); i++) {
		if (items[i].selected) {
			selected.push_back(i);
			if (select_mode == SELECT_SINGLE) {
				break;
			}
		}
	}
	return selected;
}

// ---- Settings -----------------------------------------------------------------------------

void ItemList::set_fixed_column_width(int p_size) {
	ERR_FAIL_COND(p_size < 0);
	fixed_column_width = p_size;
	_changed(true);
}

void ItemList::set_same_column_width(bool p_enable) {
	same_column_width = p_enable;
	_changed(true);
}

void ItemList::set_max_text_lines(int p_lines) {
	ERR_FAIL_COND(p_lines < 1);
	max_text_lines = p_lines;
	_changed(true);
}

void ItemList::set_max_columns(int p_amount) {
	ERR_FAIL_COND(p_amount < 0);
	max_columns = p_amount;
	_changed(true);
}

void ItemList::set_select_mode(SelectMode p_mode) {
	// Existing flags are kept. After a switch to single mode with items 1 and 4 selected,
	// get_selected_items() reports just 1.
	select_mode = p_mode;
	_changed(false);
}

void ItemList::set_icon_mode(IconMode p_mode) {
	// Accepts the values 0 and 1 only; a new icon mode needs this bound raised.
	ERR_FAIL_INDEX((int)p_mode, 2);
	icon_mode = p_mode;
	_changed(true);
}

void ItemList::set_fixed_icon_size(const Size2 &p_size) {
	fixed_icon_size = p_size;
	_changed(false);
}

void ItemList::set_auto_height(bool p_enable) {
	auto_height = p_enable;
	_changed(true);
}

// ---- The stored array: text, icon and disabled flag per item -----------------------------

Array ItemList::_get_items() const {
	Array a;
	for (int i = 0; i < items.size(); i++) {
		a.push_back(items[i].text);
		a.push_back(items[i].icon); // a null object, not Nil, when there is none
		a.push_back(items[i].disabled);
	}
	return a;
}

void ItemList::_set_items(const Array &p_items) {
	// Checked before clear(), so an array of, say, 7 entries is rejected with the present items
	// still in place.
	ERR_FAIL_COND(p_items.size() % 3);
	clear();
	for (int i = 0; i < p_items.size(); i += 3) {
		const String text = p_items[i + 0];
		// Gives null for an entry that holds no object or one that isn't a Texture; the item is
		// then added without an icon.
		const Ref<Texture> icon = Object::cast_to<Texture>(p_items[i + 1].operator Object *());
		const bool disabled = p_items[i + 2];
		// Taken before the append, so it is the index the new item will get: i = 3 gives idx 1.
		const int idx = items.size();
		add_item(text, icon, true);
		set_item_disabled(idx, disabled);
	}
}
