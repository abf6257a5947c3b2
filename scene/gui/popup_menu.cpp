// PopupMenu's item list: appending, editing and removing items, the use
// counts of the shortcuts the items carry, the stored "items" array, the
// menu-wide settings, and the script interface.

#include "scene/gui/popup_menu.h"

#include "core/object/class_db.h"
#include "scene/main/timer.h"

namespace {

// Holds the method name that shortcut connections call, built once on the first call and then
// reused. Connecting and disconnecting both take it from here, so the two can't drift apart; a
// disconnect under another name would leave the connection in place.
const StringName &update_method() {
	static const StringName name = "update";
	return name;
}

} // namespace

// Common tail of the item edits: it requests a redraw, and with p_size set also reports that the
// minimum size may differ, so the layout can be computed again. Pass true when an edit can alter
// the width or height of a row.
void PopupMenu::_changed(bool p_size) {
	update();
	if (p_size) {
		minimum_size_changed();
	}
}

// ---- Shortcut use counts ------------------------------------------------------------------

void PopupMenu::_ref_shortcut(const Ref<ShortCut> &p_sc) {
	// The counts live in the menu, not in the shortcut, so several items can share one shortcut
	// over a single connection. A second item with the same shortcut only raises the count from 1
	// to 2 and returns before the connect below.
	if (Map<Ref<ShortCut>, int>::Element *e = shortcut_refcount.find(p_sc)) {
		e->value()++;
		return;
	}
	shortcut_refcount[p_sc] = 1;
	// The signal leads to a redraw and nothing more: an item keeps the text it copied from the
	// shortcut's name when it was added, even if the shortcut is renamed later.
	p_sc->connect("changed", this, update_method());
}

// Counterpart of _ref_shortcut, to be called once for each item that gives up the shortcut. With
// two users the count goes 2 to 1 and the connection stays; the next call takes it to 0,
// disconnects and drops the entry. A shortcut that was never counted is reported as an error and
// changes nothing.
void PopupMenu::_unref_shortcut(const Ref<ShortCut> &p_sc) {
	ERR_FAIL_COND(!shortcut_refcount.has(p_sc));
	Map<Ref<ShortCut>, int>::Element *e = shortcut_refcount.find(p_sc);
	if (--e->value() > 0) {
		return;
	}
	p_sc->_disconnect("changed", this, update_method());
	shortcut_refcount.erase(e);
}

// ---- Appending ----------------------------------------------------------------------------

void PopupMenu::_append(Item &p_item, const String &p_text, int p_id) {
	p_item.text = p_text;
	p_item.translated_text = tr(p_text);
	// The size is read before the push, so an id of -1 becomes the new item's own index: the third
	// item gets id 2. Ids are not kept unique or renumbered. After removing the first of three
	// such items, ids 1 and 2 remain, and the next automatic id is 2 again.
	p_item.id = p_id == -1 ? items.size() : p_id;
	items.push_back(p_item);
	_changed(true);
}

// Shared body of the six plain, check-box and radio adders, which differ only in the icon and the
// kind they pass. A null icon reference means no icon.
void PopupMenu::_add_labelled(const Ref<Texture> &p_icon, const String &p_label, CheckableKind p_kind, int p_id, uint32_t p_accel) {
	Item item;
	item.icon = p_icon;
	item.checkable_kind = p_kind;
	item.accelerator = p_accel;
	_append(item, p_label, p_id);
}

void PopupMenu::add_item(const String &p_label, int p_id, uint32_t p_accel) {
	_add_labelled(Ref<Texture>(), p_label, CHECKABLE_NONE, p_id, p_accel);
}

void PopupMenu::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	_add_labelled(p_icon, p_label, CHECKABLE_NONE, p_id, p_accel);
}

void PopupMenu::add_check_item(const String &p_label, int p_id, uint32_t p_accel) {
	_add_labelled(Ref<Texture>(), p_label, CHECKABLE_CHECK_BOX, p_id, p_accel);
}

void PopupMenu::add_icon_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	_add_labelled(p_icon, p_label, CHECKABLE_CHECK_BOX, p_id, p_accel);
}

void PopupMenu::add_radio_check_item(const String &p_label, int p_id, uint32_t p_accel) {
	_add_labelled(Ref<Texture>(), p_label, CHECKABLE_RADIO_BUTTON, p_id, p_accel);
}

void PopupMenu::add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	_add_labelled(p_icon, p_label, CHECKABLE_RADIO_BUTTON, p_id, p_accel);
}

// Multistate items keep the checkable kind CHECKABLE_NONE; it is max_states above 0 that sets them
// apart. The default state is stored as given, without a check against p_max_states, so callers
// should pass a value from 0 to p_max_states - 1.
void PopupMenu::add_multistate_item(const String &p_label, int p_max_states, int p_default_state, int p_id, uint32_t p_accel) {
	Item item;
	item.max_states = p_max_states;
	item.state = p_default_state;
	item.accelerator = p_accel;
	_append(item, p_label, p_id);
}

// Shared body of the six shortcut adders. p_function is the name of the public method that was
// called, so that the error for a null shortcut points to that method rather than to this helper.
// Returns false, with nothing added or counted, when the shortcut is null.
bool PopupMenu::_add_shortcut_item(const char *p_function, const Ref<ShortCut> &p_shortcut, const Ref<Texture> &p_icon, CheckableKind p_kind, int p_id, bool p_global) {
	if (p_shortcut.is_null()) {
		_err_print_error(p_function, __FILE__, __LINE__, "Condition \"p_shortcut.is_null()\" is true.");
		return false;
	}
	// Each item that holds a shortcut must be matched by one count, since remove_item, clear and
	// set_item_shortcut each give one back per item. The null check has to come first, because the
	// reference is dereferenced from here on.
	_ref_shortcut(p_shortcut);
	Item item;
	item.icon = p_icon;
	item.checkable_kind = p_kind;
	item.shortcut = p_shortcut;
	item.shortcut_is_global = p_global;
	// The label is a copy of the shortcut's name at this moment, and it goes through translation
	// like any other text. The item's own accelerator stays 0.
	_append(item, p_shortcut->get_name(), p_id);
	return true;
}

void PopupMenu::add_shortcut(const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	_add_shortcut_item(FUNCTION_STR, p_shortcut, Ref<Texture>(), CHECKABLE_NONE, p_id, p_global);
}

void PopupMenu::add_icon_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	_add_shortcut_item(FUNCTION_STR, p_shortcut, p_icon, CHECKABLE_NONE, p_id, p_global);
}

void PopupMenu::add_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	_add_shortcut_item(FUNCTION_STR, p_shortcut, Ref<Texture>(), CHECKABLE_CHECK_BOX, p_id, p_global);
}

void PopupMenu::add_icon_check_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	_add_shortcut_item(FUNCTION_STR, p_shortcut, p_icon, CHECKABLE_CHECK_BOX, p_id, p_global);
}

void PopupMenu::add_radio_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	_add_shortcut_item(FUNCTION_STR, p_shortcut, Ref<Texture>(), CHECKABLE_RADIO_BUTTON, p_id, p_global);
}

void PopupMenu::add_icon_radio_check_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	_add_shortcut_item(FUNCTION_STR, p_shortcut, p_icon, CHECKABLE_RADIO_BUTTON, p_id, p_global);
}

// The submenu is kept as a path and is not looked up here, so the node it names need not exist yet
// when the item is added.
void PopupMenu::add_submenu_item(const String &p_label, const String &p_submenu, int p_id) {
	Item item;
	item.submenu = p_submenu;
	_append(item, p_label, p_id);
}

// Pushes the item directly instead of going through _append, which would turn the id -1 into an
// index. The separator still takes up an index in the list, so the items after it are numbered
// past it.
void PopupMenu::add_separator(const String &p_label) {
	Item item;
	item.separator = true;
	item.id = -1; // kept: a separator is never given its index as id
	if (!p_label.empty()) {
		item.text = p_label;
		item.translated_text = tr(p_label);
	}
	items.push_back(item);
	update();
}

// ---- One item -----------------------------------------------------------------------------

void PopupMenu::set_item_text(int p_idx, const String &p_text) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].text = p_text;
	// The translated copy is the one that is drawn and measured, so it has to be refreshed
	// together with the text; otherwise the menu would go on showing the old label.
	items.write[p_idx].translated_text = tr(p_text);
	_changed(true);
}

void PopupMenu::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].icon = p_icon;
	_changed(true);
}

void PopupMenu::set_item_checked(int p_idx, bool p_checked) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Stores the flag whatever the item's checkable kind is, and leaves the other items alone:
	// radio items are not grouped here, so the caller unchecks the previous choice itself.
	items.write[p_idx].checked = p_checked;
	_changed(true);
}

void PopupMenu::set_item_id(int p_idx, int p_id) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Here -1 is stored literally, unlike in the adders, where it stands for the item's index.
	// Duplicates are accepted, and get_item_index then finds the first of them.
	items.write[p_idx].id = p_id;
	_changed(true);
}

void PopupMenu::set_item_accelerator(int p_idx, uint32_t p_accel) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].accelerator = p_accel;
	_changed(true);
}

void PopupMenu::set_item_metadata(int p_idx, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].metadata = p_meta;
	_changed(true);
}

void PopupMenu::set_item_disabled(int p_idx, bool p_disabled) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].disabled = p_disabled;
	_changed(true);
}

void PopupMenu::set_item_submenu(int p_idx, const String &p_submenu) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].submenu = p_submenu;
	_changed(true);
}

void PopupMenu::set_item_as_separator(int p_idx, bool p_separator) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Only the flag changes. The text, id and other fields stay, so clearing the flag later brings
	// the former item back.
	items.write[p_idx].separator = p_separator;
	update();
}

void PopupMenu::set_item_as_checkable(int p_idx, bool p_checkable) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Check-box and radio share one field, so the last call wins: passing false here also ends a
	// radio item's checkable state, and passing true turns a radio item into a check box. The
	// checked flag is kept in each case.
	items.write[p_idx].checkable_kind = p_checkable ? CHECKABLE_CHECK_BOX : CHECKABLE_NONE;
	update();
}

void PopupMenu::set_item_as_radio_checkable(int p_idx, bool p_radio) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].checkable_kind = p_radio ? CHECKABLE_RADIO_BUTTON : CHECKABLE_NONE;
	update();
}

void PopupMenu::set_item_tooltip(int p_idx, const String &p_tooltip) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].tooltip = p_tooltip;
	update();
}

// Replaces or, with a null reference, removes the item's shortcut while keeping the use counts in
// step. The item's text is not touched, so it does not take on the new shortcut's name.
void PopupMenu::set_item_shortcut(int p_idx, const Ref<ShortCut> &p_shortcut, bool p_global) {
	ERR_FAIL_INDEX(p_idx, items.size());
	Item &item = items.write[p_idx];
	// The old shortcut has to be released before the field is overwritten, as it could not be
	// found afterwards. Setting the same shortcut again is fine: its count drops by one here and
	// is raised again below, with a reconnect if this was its only user.
	if (item.shortcut.is_valid()) {
		_unref_shortcut(item.shortcut);
	}
	item.shortcut = p_shortcut;
	item.shortcut_is_global = p_global;
	if (item.shortcut.is_valid()) {
		_ref_shortcut(item.shortcut);
	}
	update();
}

void PopupMenu::set_item_multistate(int p_idx, int p_state) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Stored without a range check; a value at or above max_states stays until
	// toggle_item_multistate next wraps it to 0.
	items.write[p_idx].state = p_state;
	update();
}

void PopupMenu::set_item_shortcut_disabled(int p_idx, bool p_disabled) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// Kept apart from the item's disabled flag, so the shortcut can be switched off without
	// disabling the item itself, and neither setter alters the other flag.
	items.write[p_idx].shortcut_disabled = p_disabled;
	update();
}

void PopupMenu::toggle_item_checked(int p_idx) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].checked = !items[p_idx].checked;
	_changed(true);
}

// Steps to the next state and wraps to 0 after the last. With max_states 3 the states run 0, 1, 2,
// 0.
void PopupMenu::toggle_item_multistate(int p_idx) {
	ERR_FAIL_INDEX(p_idx, items.size());
	Item &item = items.write[p_idx];
	// An item that is not multistate has max_states 0. Without this return its state would be
	// raised to 1 and at once reset to 0, wiping a value set through set_item_multistate.
	if (item.max_states <= 0) {
		return;
	}
	item.state++;
	if (item.state >= item.max_states) {
		item.state = 0;
	}
	update();
}

String PopupMenu::get_item_text(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), String());
	// Returns the text as the caller gave it, not the translated copy, so it can be passed back to
	// set_item_text without being translated twice.
	return items[p_idx].text;
}

Ref<Texture> PopupMenu::get_item_icon(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Ref<Texture>());
	return items[p_idx].icon;
}

bool PopupMenu::is_item_checked(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].checked;
}

int PopupMenu::get_item_id(int p_idx) const {
	// The fallback 0 is also a valid id, so the result alone does not tell a bad index from an
	// item whose id is 0.
	ERR_FAIL_INDEX_V(p_idx, items.size(), 0);
	return items[p_idx].id;
}

// Linear search for the first item with this id, or -1 if there is none. Separators from
// add_separator carry the id -1, so asking for -1 yields the first of them rather than "not
// found".
int PopupMenu::get_item_index(int p_id) const {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].id == p_id) {
			return i;
		}
	}
	return -1;
}

uint32_t PopupMenu::get_item_accelerator(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), 0);
	return items[p_idx].accelerator;
}

Variant PopupMenu::get_item_metadata(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Variant());
	return items[p_idx].metadata;
}

bool PopupMenu::is_item_disabled(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].disabled;
}

String PopupMenu::get_item_submenu(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), String());
	return items[p_idx].submenu;
}

bool PopupMenu::is_item_separator(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].separator;
}

bool PopupMenu::is_item_checkable(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	// True for radio items as well as check boxes, but not for multistate items;
	// is_item_radio_checkable tells the first two apart.
	return items[p_idx].checkable_kind != CHECKABLE_NONE;
}

bool PopupMenu::is_item_radio_checkable(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].checkable_kind == CHECKABLE_RADIO_BUTTON;
}

bool PopupMenu::is_item_shortcut_disabled(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].shortcut_disabled;
}

String PopupMenu::get_item_tooltip(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), String());
	return items[p_idx].tooltip;
}

Ref<ShortCut> PopupMenu::get_item_shortcut(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Ref<ShortCut>());
	return items[p_idx].shortcut;
}

// ---- Removing -----------------------------------------------------------------------------

void PopupMenu::remove_item(int p_idx) {
	ERR_FAIL_INDEX(p_idx, items.size());
	// The count must be given back while the item is still in the list, because the shortcut
	// reference is read from it. After the removal, later items move down by one index, while
	// their ids stay as they were.
	if (items[p_idx].shortcut.is_valid()) {
		_unref_shortcut(items[p_idx].shortcut);
	}
	items.remove(p_idx);
	_changed(true);
}

// Empties the list and, unlike remove_item, also resets the highlighted index. The menu-wide
// settings stay.
void PopupMenu::clear() {
	for (int i = 0; i < items.size(); i++) {
		// Released once per item, not once per shortcut: one shared by three items is counted down
		// 3, 2, 1, 0 and disconnected at the third.
		if (items[i].shortcut.is_valid()) {
			_unref_shortcut(items[i].shortcut);
		}
	}
	items.resize(0);
	current_index = -1;
	_changed(true);
}

void PopupMenu::get_translatable_strings(List<String> *p_strings) const {
	for (int i = 0; i < items.size(); i++) {
		if (!items[i].translated_text.empty()) {
			p_strings->push_back(items[i].translated_text);
		}
	}
}

// ---- The stored array: 10 values per item --------------------------------------------------

Array PopupMenu::_get_items() const {
	// Flattens the list into one array, so item n starts at position 10 * n. The order of the
	// pushes is the storage format and has to match the offsets read in _set_items. Shortcuts,
	// tooltips and multistate values are not among the ten, so they do not survive a round trip.
	Array a;
	for (int i = 0; i < items.size(); i++) {
		const Item &item = items[i];
		a.push_back(item.text);
		a.push_back(item.icon);
		// Stored as the enum's number: 0 for none, 1 for check box, 2 for radio. Reordering
		// CheckableKind would therefore change the meaning of arrays already saved.
		a.push_back(int(item.checkable_kind));
		a.push_back(item.checked);
		a.push_back(item.disabled);
		a.push_back(item.id);
		// Widened to a signed 64-bit integer so that an accelerator with its top bit set is stored
		// as a positive number rather than a negative one.
		a.push_back(int64_t(item.accelerator));
		a.push_back(item.metadata);
		a.push_back(item.submenu);
		a.push_back(item.separator);
	}
	return a;
}

// Replaces the whole list with the one in the array, rebuilding each item through the public adder
// and setters. An empty array passes the length check and simply clears the menu.
void PopupMenu::_set_items(const Array &p_items) {
	// Checked before clear(), so an array of the wrong length, say 25 values, is refused with the
	// present items still in place. It also guarantees that the offsets up to i + 9 stay inside
	// the array.
	ERR_FAIL_COND(p_items.size() % 10);
	clear();
	for (int i = 0; i < p_items.size(); i += 10) {
		const String text = p_items[i + 0];
		// An entry that is empty or holds some other kind of object gives a null pointer from the
		// cast, and so an item without an icon.
		const Ref<Texture> icon = Object::cast_to<Texture>(p_items[i + 1].operator Object *());
		// Kept as a Variant because its type is not fixed: a plain true is accepted besides the
		// numbers that _get_items writes.
		const Variant checkable = p_items[i + 2];
		const bool checked = !p_items[i + 3].is_zero();
		const bool disabled = !p_items[i + 4].is_zero();
		const int id = p_items[i + 5];
		const uint32_t accel = uint32_t(int(p_items[i + 6]));
		const Variant meta = p_items[i + 7];
		const String submenu = p_items[i + 8];
		const bool separator = !p_items[i + 9].is_zero();

		// Taken before the append, so it is the index that the new item is about to get, and the
		// setters below address that item.
		const int idx = items.size();
		add_item(text, id);
		set_item_icon(idx, icon);
		if (!checkable.is_zero()) {
			// Only 2 selects radio; 1, true or another non-zero value gives a check box. Zero
			// skips the block and leaves the CHECKABLE_NONE of a fresh item.
			items.write[idx].checkable_kind = int(checkable) == 2 ? CHECKABLE_RADIO_BUTTON : CHECKABLE_CHECK_BOX;
			update();
		}
		set_item_checked(idx, checked);
		set_item_disabled(idx, disabled);
		// Needed although add_item was already given the id: it turns a stored -1 into the index.
		// A separator at index 2 gets id 2 there, and this call puts its -1 back.
		set_item_id(idx, id);
		set_item_metadata(idx, meta);
		set_item_as_separator(idx, separator);
		set_item_accelerator(idx, accel);
		set_item_submenu(idx, submenu);
	}
}

// ---- Settings -----------------------------------------------------------------------------

void PopupMenu::set_submenu_popup_delay(float p_seconds) {
	// Timer needs a wait time above zero, so zero and negative delays become a hundredth of a
	// second, which is close to opening at once. The timer holds the only copy of the setting, so
	// the getter then returns about 0.01 and not the value passed in.
	submenu_timer->set_wait_time(p_seconds <= 0 ? 0.01f : p_seconds);
}

float PopupMenu::get_submenu_popup_delay() const {
	return submenu_timer->get_wait_time();
}

PopupMenu::~PopupMenu() {
	// The shortcuts' connections go with the object's teardown.
}

// Makes the methods, properties and signals reachable by name. The values after a method pointer
// are the defaults of its last parameters, in order: for add_multistate_item, 0, -1 and 0 belong
// to the default state, the id and the accelerator. They repeat the defaults in the class
// declaration and have to be changed together with them.
void PopupMenu::_bind_methods() {
	using C = PopupMenu;
	ClassDB::bind_method("_gui_input", &C::_gui_input);
	ClassDB::bind_method("add_item", &C::add_item, -1, 0);
	ClassDB::bind_method("add_icon_item", &C::add_icon_item, -1, 0);
	ClassDB::bind_method("add_check_item", &C::add_check_item, -1, 0);
	ClassDB::bind_method("add_icon_check_item", &C::add_icon_check_item, -1, 0);
	ClassDB::bind_method("add_radio_check_item", &C::add_radio_check_item, -1, 0);
	ClassDB::bind_method("add_icon_radio_check_item", &C::add_icon_radio_check_item, -1, 0);
	ClassDB::bind_method("add_multistate_item", &C::add_multistate_item, 0, -1, 0);
	ClassDB::bind_method("add_shortcut", &C::add_shortcut, -1, false);
	ClassDB::bind_method("add_icon_shortcut", &C::add_icon_shortcut, -1, false);
	ClassDB::bind_method("add_check_shortcut", &C::add_check_shortcut, -1, false);
	ClassDB::bind_method("add_icon_check_shortcut", &C::add_icon_check_shortcut, -1, false);
	ClassDB::bind_method("add_radio_check_shortcut", &C::add_radio_check_shortcut, -1, false);
	ClassDB::bind_method("add_icon_radio_check_shortcut", &C::add_icon_radio_check_shortcut, -1, false);
	ClassDB::bind_method("add_submenu_item", &C::add_submenu_item, -1);
	ClassDB::bind_method("set_item_text", &C::set_item_text);
	ClassDB::bind_method("set_item_icon", &C::set_item_icon);
	ClassDB::bind_method("set_item_checked", &C::set_item_checked);
	ClassDB::bind_method("set_item_id", &C::set_item_id);
	ClassDB::bind_method("set_item_accelerator", &C::set_item_accelerator);
	ClassDB::bind_method("set_item_metadata", &C::set_item_metadata);
	ClassDB::bind_method("set_item_disabled", &C::set_item_disabled);
	ClassDB::bind_method("set_item_submenu", &C::set_item_submenu);
	ClassDB::bind_method("set_item_as_separator", &C::set_item_as_separator);
	ClassDB::bind_method("set_item_as_checkable", &C::set_item_as_checkable);
	ClassDB::bind_method("set_item_as_radio_checkable", &C::set_item_as_radio_checkable);
	ClassDB::bind_method("set_item_tooltip", &C::set_item_tooltip);
	ClassDB::bind_method("set_item_shortcut", &C::set_item_shortcut, false);
	ClassDB::bind_method("set_item_multistate", &C::set_item_multistate);
	ClassDB::bind_method("set_item_shortcut_disabled", &C::set_item_shortcut_disabled);
	ClassDB::bind_method("toggle_item_checked", &C::toggle_item_checked);
	ClassDB::bind_method("toggle_item_multistate", &C::toggle_item_multistate);
	ClassDB::bind_method("get_item_text", &C::get_item_text);
	ClassDB::bind_method("get_item_icon", &C::get_item_icon);
	ClassDB::bind_method("is_item_checked", &C::is_item_checked);
	ClassDB::bind_method("get_item_id", &C::get_item_id);
	ClassDB::bind_method("get_item_index", &C::get_item_index);
	ClassDB::bind_method("get_item_accelerator", &C::get_item_accelerator);
	ClassDB::bind_method("get_item_metadata", &C::get_item_metadata);
	ClassDB::bind_method("is_item_disabled", &C::is_item_disabled);
	ClassDB::bind_method("get_item_submenu", &C::get_item_submenu);
	ClassDB::bind_method("is_item_separator", &C::is_item_separator);
	ClassDB::bind_method("is_item_checkable", &C::is_item_checkable);
	ClassDB::bind_method("is_item_radio_checkable", &C::is_item_radio_checkable);
	ClassDB::bind_method("is_item_shortcut_disabled", &C::is_item_shortcut_disabled);
	ClassDB::bind_method("get_item_tooltip", &C::get_item_tooltip);
	ClassDB::bind_method("get_item_shortcut", &C::get_item_shortcut);
	ClassDB::bind_method("get_current_index", &C::get_current_index);
	ClassDB::bind_method("get_item_count", &C::get_item_count);
	ClassDB::bind_method("remove_item", &C::remove_item);
	ClassDB::bind_method("add_separator", &C::add_separator, String());
	ClassDB::bind_method("clear", &C::clear);
	ClassDB::bind_method("_set_items", &C::_set_items);
	ClassDB::bind_method("_get_items", &C::_get_items);
	ClassDB::bind_method("set_hide_on_item_selection", &C::set_hide_on_item_selection);
	ClassDB::bind_method("is_hide_on_item_selection", &C::is_hide_on_item_selection);
	ClassDB::bind_method("set_hide_on_checkable_item_selection", &C::set_hide_on_checkable_item_selection);
	ClassDB::bind_method("is_hide_on_checkable_item_selection", &C::is_hide_on_checkable_item_selection);
	// The script names say "state" where the C++ methods say "multistate". The property below
	// refers to the script names, so renaming only one side would cut it off from its accessors.
	ClassDB::bind_method("set_hide_on_state_item_selection", &C::set_hide_on_multistate_item_selection);
	ClassDB::bind_method("is_hide_on_state_item_selection", &C::is_hide_on_multistate_item_selection);
	ClassDB::bind_method("set_submenu_popup_delay", &C::set_submenu_popup_delay);
	ClassDB::bind_method("get_submenu_popup_delay", &C::get_submenu_popup_delay);
	// This flag is bound as methods only and has no property below, so it does not appear among
	// the menu's stored properties as the other hide flags do.
	ClassDB::bind_method("set_hide_on_window_lose_focus", &C::set_hide_on_window_lose_focus);
	ClassDB::bind_method("is_hide_on_window_lose_focus", &C::is_hide_on_window_lose_focus);
	ClassDB::bind_method("set_allow_search", &C::set_allow_search);
	ClassDB::bind_method("get_allow_search", &C::get_allow_search);
	ClassDB::bind_method("_submenu_timeout", &C::_submenu_timeout);

	// Bit 20 keeps the stored list out of the property editor's sight.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_items", "_get_items");
	// The accessors are given as strings and looked up by bound name, so each must match a
	// bind_method entry above exactly; a misspelt one is not caught when compiling.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_on_item_selection"), "set_hide_on_item_selection", "is_hide_on_item_selection");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_on_checkable_item_selection"), "set_hide_on_checkable_item_selection", "is_hide_on_checkable_item_selection");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_on_state_item_selection"), "set_hide_on_state_item_selection", "is_hide_on_state_item_selection");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "submenu_popup_delay"), "set_submenu_popup_delay", "get_submenu_popup_delay");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_search"), "set_allow_search", "get_allow_search");

	// The id signals carry the item's id, which several items may share; index_pressed carries the
	// position, which is unique but shifts when earlier items are removed.
	ADD_SIGNAL(MethodInfo("id_pressed", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("id_focused", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("index_pressed", PropertyInfo(Variant::INT, "index")));
}
