/*
 * Lets the user pick one entry from a popup list and shows the picked entry on the button. Items
 * live in the popup, and the item methods forward to it; the button adds the selected index and
 * copies of that item's text and icon, which have to be refreshed whenever the item changes. A
 * choice in the list arrives through the popup's signal and ends in _select, the same path that
 * code and stored properties use, but only the user's choice emits "item_selected". Theme lookups
 * serve the arrow, which takes its own room at the right.
 */
#include "scene/gui/option_button.h"

#include "core/object/class_db.h"
#include "scene/gui/popup_menu.h"

namespace {

// Theme item names kept as ready StringNames, so drawing and measuring do not build them from text
// again.
struct OptionItems {
	StringName arrow = "arrow";
	StringName arrow_margin = "arrow_margin";
	StringName hseparation = "hseparation";
	StringName modulate_arrow = "modulate_arrow";
	StringName font_color = "font_color";
	StringName font_color_pressed = "font_color_pressed";
	StringName font_color_hover = "font_color_hover";
	StringName font_color_disabled = "font_color_disabled";
	StringName normal = "normal";
};

const OptionItems &option_items() {
	// Built on the first call rather than at program start, so no StringName is made during static
	// initialisation.
	static const OptionItems names;
	return names;
}

// The stored "items" array: storage and network, plus a flag bit that has
// no name in the global constants.
const uint32_t OPTION_ITEMS_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;
// _get_items and _set_items must agree on this number and on the order of the fields.
const int OPTION_ITEM_FIELDS = 5; // text, icon, disabled, id, metadata

} // namespace

OptionButton::OptionButton() {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
	// The list opens when the mouse button goes down, not when it is released.
	set_action_mode(ACTION_MODE_BUTTON_PRESS);
	_update_arrow_margin();
	popup = memnew(PopupMenu);
	popup->hide();
	add_child(popup);
	// The outside press that closes the list goes no further.
	popup->set_pass_on_modal_close_click(false);
	popup->set_notify_transform(true);
	popup->set_allow_search(true);
	// The signal carries an index, which is what _select works with; an item's id may differ from
	// its position.
	popup->connect("index_pressed", this, "_selected");
	popup->connect("id_focused", this, "_focused");
	// However the list closes, the toggle is released; otherwise the button would stay pressed
	// after a choice.
	popup->connect("popup_hide", this, "set_pressed", varray(false));
}

// Keeps the button's own content clear of the arrow. It runs again on a theme change, since
// another theme can bring an arrow of another width.
void OptionButton::_update_arrow_margin() {
	if (has_icon(option_items().arrow)) {
		set_reserved_margin(MARGIN_RIGHT, get_icon(option_items().arrow)->get_width());
	}
}

Size2 OptionButton::get_minimum_size() const {
	const OptionItems &n = option_items();
	Size2 size = Button::get_minimum_size();
	if (!has_icon(n.arrow)) {
		return size;
	}
	const Ref<StyleBox> normal = get_stylebox(n.normal);
	const Size2 margins = normal.is_valid() ? normal->get_minimum_size() : Size2();
	const Ref<Texture> arrow = get_icon(n.arrow);
	const Size2 arrow_size = arrow.is_valid() ? arrow->get_size() : Size2();
	size.width += arrow_size.width + get_constant(n.hseparation);
	// The arrow shares the content height with the text, so the box margins are taken off before
	// comparing and put back after. With a base height of 30, margins of 10 and an arrow 24 high,
	// the result is max(20, 24) + 10 = 34.
	size.height = MAX(size.height - margins.height, arrow_size.height) + margins.height;
	return size;
}

void OptionButton::_notification(int p_what) {
	const OptionItems &n = option_items();
	switch (p_what) {
		case NOTIFICATION_THEME_CHANGED:
			_update_arrow_margin();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			// Hiding an ancestor counts as well, so the list does not stay open without its
			// button.
			if (!is_visible_in_tree()) {
				popup->hide();
			}
			break;
		case NOTIFICATION_DRAW: {
			if (!has_icon(n.arrow)) {
				return;
			}
			const Ref<Texture> arrow = get_icon(n.arrow);
			if (arrow.is_null()) {
				return;
			}
			// White leaves the arrow's own colours as they are; they are tinted only if the theme
			// constant asks for it.
			Color color(1, 1, 1, 1);
			if (get_constant(n.modulate_arrow) != 0) {
				switch (get_draw_mode()) {
					case DRAW_PRESSED:
						color = get_color(n.font_color_pressed);
						break;
					case DRAW_HOVER:
						color = get_color(n.font_color_hover);
						break;
					case DRAW_DISABLED:
						color = get_color(n.font_color_disabled);
						break;
					// Covers the normal state and every draw mode not named above.
					default:
						color = get_color(n.font_color);
						break;
				}
			}
			const Size2 size = get_size();
			// The vertical offset is cut to whole pixels: a button 31 high with an arrow 16 high
			// gives 7.5, drawn at 7.
			const Point2 at(size.width - arrow->get_width() - get_constant(n.arrow_margin), int(Math::abs(size.height - arrow->get_height()) / 2));
			arrow->draw(get_canvas_item(), at, color);
		} break;
	}
}

// Makes one item the selection and keeps the radio marks, the index, the text and the icon in
// step. A negative index or the current one returns quietly, so choosing the same item again emits
// nothing; an index past the end is reported as an error and changes nothing.
void OptionButton::_select(int p_which, bool p_emit) {
	if (p_which < 0 || p_which == selected) {
		return;
	}
	ERR_FAIL_INDEX(p_which, popup->get_item_count());
	for (int i = 0; i < popup->get_item_count(); i++) {
		popup->set_item_checked(i, i == p_which);
	}
	// Stored before the signal, so a handler that calls get_selected sees the new index.
	selected = p_which;
	set_text(popup->get_item_text(selected));
	set_icon(popup->get_item_icon(selected));
	if (p_emit && is_inside_tree()) {
		emit_signal("item_selected", selected);
	}
}

// Setter of the "selected" property. An index that fits no item is dropped without an error, so
// the items must be set first: with an empty list, even 0 is ignored.
void OptionButton::_select_int(int p_which) {
	if (p_which < 0 || p_which >= popup->get_item_count()) {
		return;
	}
	_select(p_which, false);
}

void OptionButton::_focused(int p_which) {
	emit_signal("item_focused", p_which);
}

// Places the list at the button's lower edge in global coordinates, hence the scaled height: a
// button 24 high at y 50 with a scale of 1.5 opens its list at y 86. The popup is shown last, once
// its place, width and scale are set.
void OptionButton::pressed() {
	const Size2 size = get_size();
	const Vector2 scale = get_global_transform().get_scale();
	popup->set_global_position(get_global_position() + Vector2(0, size.height * scale.y));
	popup->set_size(Size2(size.width, 0));
	popup->set_scale(scale);
	popup->popup();
}

void OptionButton::add_item(const String &p_label, int p_id) {
	popup->add_radio_check_item(p_label, p_id);
	// The first item becomes the selection at once, without a signal, so a list filled this way
	// starts with a choice.
	if (popup->get_item_count() == 1) {
		select(0);
	}
}

void OptionButton::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id) {
	popup->add_icon_radio_check_item(p_icon, p_label, p_id);
	if (popup->get_item_count() == 1) {
		select(0);
	}
}

void OptionButton::set_item_text(int p_idx, const String &p_text) {
	popup->set_item_text(p_idx, p_text);
	// The button shows a copy of the selected item's text, so the copy has to be renewed along
	// with the item.
	if (p_idx == selected) {
		set_text(p_text);
	}
}

void OptionButton::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	popup->set_item_icon(p_idx, p_icon);
	if (p_idx == selected) {
		set_icon(p_icon);
	}
}

void OptionButton::set_item_disabled(int p_idx, bool p_disabled) {
	popup->set_item_disabled(p_idx, p_disabled);
}

void OptionButton::set_item_id(int p_idx, int p_id) {
	popup->set_item_id(p_idx, p_id);
}

void OptionButton::set_item_metadata(int p_idx, const Variant &p_metadata) {
	popup->set_item_metadata(p_idx, p_metadata);
}

String OptionButton::get_item_text(int p_idx) const {
	return popup->get_item_text(p_idx);
}

Ref<Texture> OptionButton::get_item_icon(int p_idx) const {
	return popup->get_item_icon(p_idx);
}

int OptionButton::get_item_id(int p_idx) const {
	return popup->get_item_id(p_idx);
}

int OptionButton::get_item_index(int p_id) const {
	return popup->get_item_index(p_id);
}

Variant OptionButton::get_item_metadata(int p_idx) const {
	return popup->get_item_metadata(p_idx);
}

bool OptionButton::is_item_disabled(int p_idx) const {
	return popup->is_item_disabled(p_idx);
}

int OptionButton::get_item_count() const {
	return popup->get_item_count();
}

void OptionButton::add_separator() {
	popup->add_separator();
}

void OptionButton::clear() {
	popup->clear();
	set_text("");
	// Needed for refilling: if the index stayed at 0, the select(0) made for the next first item
	// would return early and leave the text empty.
	selected = -1;
}

// Without a selection this gives 0, which is also a possible id; get_selected tells the two apart
// by returning -1.
int OptionButton::get_selected_id() const {
	return selected < 0 ? 0 : get_item_id(selected);
}

Variant OptionButton::get_selected_metadata() const {
	return selected < 0 ? Variant() : get_item_metadata(selected);
}

void OptionButton::remove_item(int p_idx) {
	popup->remove_item(p_idx);
}

void OptionButton::get_translatable_strings(List<String> *p_strings) const {
	popup->get_translatable_strings(p_strings);
}

// Flattens the items into one array, five values each, so two items give ten elements. _set_items
// reads them back in the same order.
Array OptionButton::_get_items() const {
	Array items;
	for (int i = 0; i < get_item_count(); i++) {
		items.push_back(get_item_text(i));
		items.push_back(get_item_icon(i));
		items.push_back(is_item_disabled(i));
		items.push_back(get_item_id(i));
		items.push_back(get_item_metadata(i));
	}
	return items;
}

void OptionButton::_set_items(const Array &p_items) {
	// Checked before clearing, so an array of a wrong length, such as 12 values, leaves the
	// present list untouched.
	ERR_FAIL_COND(p_items.size() % 5);
	clear();
	for (int i = 0; i < p_items.size(); i += OPTION_ITEM_FIELDS) {
		const String text = p_items[i + 0];
		const Ref<Texture> icon = p_items[i + 1];
		const bool disabled = p_items[i + 2];
		const int id = p_items[i + 3];
		const Variant metadata = p_items[i + 4];
		// Taken before the item is added, the count is the index the new item will get.
		const int idx = get_item_count();
		add_item(text, id);
		// For the first item, add_item has already selected it without an icon; since the index is
		// now the selected one, this call also puts the icon on the button.
		set_item_icon(idx, icon);
		set_item_disabled(idx, disabled);
		set_item_metadata(idx, metadata);
	}
}

void OptionButton::_bind_methods() {
	ClassDB::bind_method("_selected", &OptionButton::_selected);
	ClassDB::bind_method("_focused", &OptionButton::_focused);
	ClassDB::bind_method("add_item", &OptionButton::add_item, -1);
	ClassDB::bind_method("add_icon_item", &OptionButton::add_icon_item, -1);
	ClassDB::bind_method("set_item_text", &OptionButton::set_item_text);
	ClassDB::bind_method("set_item_icon", &OptionButton::set_item_icon);
	ClassDB::bind_method("set_item_disabled", &OptionButton::set_item_disabled);
	ClassDB::bind_method("set_item_id", &OptionButton::set_item_id);
	ClassDB::bind_method("set_item_metadata", &OptionButton::set_item_metadata);
	ClassDB::bind_method("get_item_text", &OptionButton::get_item_text);
	ClassDB::bind_method("get_item_icon", &OptionButton::get_item_icon);
	ClassDB::bind_method("get_item_id", &OptionButton::get_item_id);
	ClassDB::bind_method("get_item_index", &OptionButton::get_item_index);
	ClassDB::bind_method("get_item_metadata", &OptionButton::get_item_metadata);
	ClassDB::bind_method("is_item_disabled", &OptionButton::is_item_disabled);
	ClassDB::bind_method("get_item_count", &OptionButton::get_item_count);
	ClassDB::bind_method("add_separator", &OptionButton::add_separator);
	ClassDB::bind_method("clear", &OptionButton::clear);
	ClassDB::bind_method("select", &OptionButton::select);
	ClassDB::bind_method("get_selected", &OptionButton::get_selected);
	ClassDB::bind_method("get_selected_id", &OptionButton::get_selected_id);
	ClassDB::bind_method("get_selected_metadata", &OptionButton::get_selected_metadata);
	ClassDB::bind_method("remove_item", &OptionButton::remove_item);
	ClassDB::bind_method("_select_int", &OptionButton::_select_int);
	ClassDB::bind_method("get_popup", &OptionButton::get_popup);
	ClassDB::bind_method("_set_items", &OptionButton::_set_items);
	ClassDB::bind_method("_get_items", &OptionButton::_get_items);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", OPTION_ITEMS_USAGE), "_set_items", "_get_items");
	// Registered after "items", which has to be filled before an index can be accepted.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "selected"), "_select_int", "get_selected");

	ADD_SIGNAL(MethodInfo("item_selected", PropertyInfo(Variant::INT, "index")));
	ADD_SIGNAL(MethodInfo("item_focused", PropertyInfo(Variant::INT, "index")));
}
