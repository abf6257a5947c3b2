#include "scene/gui/popup_menu.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"

PopupMenu::PopupMenu() {
	set_as_toplevel(true);
	hide();
}

void PopupMenu::_append(const Ref<Texture> &p_icon, const String &p_text, int p_id, uint32_t p_accel, int p_checkable) {
	Item item;
	item.icon = p_icon;
	item.text = p_text;
	item.translated_text = tr(p_text);
	item.id = p_id == -1 ? items.size() : p_id;
	item.accel = p_accel;
	item.checkable = p_checkable;
	items.push_back(item);
	update();
	minimum_size_changed();
}

void PopupMenu::add_item(const String &p_label, int p_id, uint32_t p_accel) {
	_append(Ref<Texture>(), p_label, p_id, p_accel, 0);
}

void PopupMenu::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	_append(p_icon, p_label, p_id, p_accel, 0);
}

void PopupMenu::add_radio_check_item(const String &p_label, int p_id, uint32_t p_accel) {
	_append(Ref<Texture>(), p_label, p_id, p_accel, 2);
}

void PopupMenu::add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	_append(p_icon, p_label, p_id, p_accel, 2);
}

void PopupMenu::add_separator(const String &p_label) {
	_append(Ref<Texture>(), p_label, -1, 0, 0);
	Item &sep = items.write[items.size() - 1];
	sep.separator = true;
	sep.id = -1;
}

void PopupMenu::set_item_text(int p_idx, const String &p_text) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].text = p_text;
	items.write[p_idx].translated_text = tr(p_text);
	update();
}

void PopupMenu::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].icon = p_icon;
	update();
}

void PopupMenu::set_item_checked(int p_idx, bool p_checked) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].checked = p_checked;
	update();
	minimum_size_changed();
}

void PopupMenu::set_item_id(int p_idx, int p_id) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].id = p_id;
	update();
	minimum_size_changed();
}

void PopupMenu::set_item_metadata(int p_idx, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].metadata = p_meta;
	update();
}

void PopupMenu::set_item_disabled(int p_idx, bool p_disabled) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.write[p_idx].disabled = p_disabled;
	update();
	minimum_size_changed();
}

String PopupMenu::get_item_text(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), "");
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
	ERR_FAIL_INDEX_V(p_idx, items.size(), 0);
	return items[p_idx].id;
}

int PopupMenu::get_item_index(int p_id) const {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].id == p_id) {
			return i;
		}
	}
	return -1;
}

Variant PopupMenu::get_item_metadata(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), Variant());
	return items[p_idx].metadata;
}

bool PopupMenu::is_item_disabled(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].disabled;
}

bool PopupMenu::is_item_separator(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].separator;
}

void PopupMenu::remove_item(int p_idx) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.remove(p_idx);
	update();
	minimum_size_changed();
}

void PopupMenu::clear() {
	items.resize(0);
	update();
	minimum_size_changed();
}

void PopupMenu::get_translatable_strings(List<String> *p_strings) const {
	for (int i = 0; i < items.size(); i++) {
		if (!items[i].translated_text.empty()) {
			p_strings->push_back(items[i].translated_text);
		}
	}
}

Array PopupMenu::_get_items() const {
	Array out;
	for (int i = 0; i < items.size(); i++) {
		const Item &it = items[i];
		out.push_back(it.text);
		out.push_back(it.icon);
		out.push_back(it.checkable);
		out.push_back(it.checked);
		out.push_back(it.disabled);
		out.push_back(it.id);
		out.push_back(it.accel);
		out.push_back(it.metadata);
		out.push_back(it.submenu);
		out.push_back(it.separator);
	}
	return out;
}

void PopupMenu::_set_items(const Array &p_items) {
	ERR_FAIL_COND(p_items.size() % 10);
	clear();
	for (int i = 0; i < p_items.size(); i += 10) {
		add_item(p_items[i], p_items[i + 5], 0);
		Item &it = items.write[items.size() - 1];
		it.icon = p_items[i + 1];
		const int kind = p_items[i + 2];
		it.checkable = kind == 2 ? 2 : (kind ? 1 : 0);
		it.checked = p_items[i + 3];
		it.disabled = p_items[i + 4];
		it.id = p_items[i + 5];
		it.accel = int(p_items[i + 6]);
		it.metadata = p_items[i + 7];
		it.submenu = p_items[i + 8];
		it.separator = p_items[i + 9];
	}
}

void PopupMenu::activate_item(int p_item) {
	ERR_FAIL_INDEX(p_item, items.size());
	const ObjectID self = get_instance_id();
	emit_signal("id_pressed", items[p_item].id >= 0 ? items[p_item].id : p_item);
	if (!ObjectDB::get_instance(self)) {
		return;
	}
	emit_signal("index_pressed", p_item);
	if (ObjectDB::get_instance(self)) {
		hide();
	}
}

bool PopupMenu::activate_item_by_event(const Ref<InputEvent> &p_event, bool p_global_only) {
	const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr());
	if (!k) {
		return false;
	}
	uint32_t code = k->get_scancode() ? k->get_scancode() : k->get_unicode();
	code |= k->get_control() ? uint32_t(KEY_MASK_CTRL) : 0;
	code |= k->get_alt() ? uint32_t(KEY_MASK_ALT) : 0;
	code |= k->get_metakey() ? uint32_t(KEY_MASK_META) : 0;
	code |= k->get_shift() ? uint32_t(KEY_MASK_SHIFT) : 0;
	for (int i = 0; i < items.size(); i++) {
		if (!items[i].disabled && code != 0 && items[i].accel == code) {
			activate_item(i);
			return true;
		}
	}
	return false;
}

bool PopupMenu::has_point(const Point2 &p_point) const {
	return owner_rect.has_point(p_point) || Control::has_point(p_point);
}

void PopupMenu::popup(const Rect2 &p_bounds) {
	grab_click_focus();
	emit_signal("about_to_show");
	show_modal();
	if (p_bounds.size.width > 0 && p_bounds.size.height > 0) {
		set_position(p_bounds.position);
		set_size(p_bounds.size);
	}
	popped_up = true;
}

void PopupMenu::_ended() {
	if (popped_up) {
		popped_up = false;
		emit_signal("popup_hide");
	}
}

void PopupMenu::_notification(int p_what) {
	if (p_what == NOTIFICATION_EXIT_TREE || (p_what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible_in_tree())) {
		_ended();
	}
}

void PopupMenu::_bind_methods() {
	ClassDB::bind_method("add_item", &PopupMenu::add_item, -1, 0);
	ClassDB::bind_method("add_separator", &PopupMenu::add_separator, String());
	ClassDB::bind_method("get_item_count", &PopupMenu::get_item_count);
	ClassDB::bind_method("get_item_text", &PopupMenu::get_item_text);
	ClassDB::bind_method("get_item_id", &PopupMenu::get_item_id);
	ClassDB::bind_method("is_item_checked", &PopupMenu::is_item_checked);
	ClassDB::bind_method("activate_item", &PopupMenu::activate_item);
	ClassDB::bind_method("_set_items", &PopupMenu::_set_items);
	ClassDB::bind_method("_get_items", &PopupMenu::_get_items);
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_items", "_get_items");
	ADD_SIGNAL(MethodInfo("id_pressed", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("id_focused", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("index_pressed", PropertyInfo(Variant::INT, "index")));
	ADD_SIGNAL(MethodInfo("about_to_show"));
	ADD_SIGNAL(MethodInfo("popup_hide"));
}
