// ItemList's script interface: its methods, properties, constants, signals
// and the setting of type-to-search.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/item_list.h"
#include "scene/gui/scroll_bar.h"

// Each string here is the name that scripts, signal connections and stored properties use, so
// renaming a C++ method is harmless only while its string stays the same. Methods come first
// because the properties further down refer to their setters and getters by these strings.
void ItemList::_bind_methods() {
	using C = ItemList;
	// A member pointer carries no C++ default arguments, so they are repeated here and fill the
	// parameters from the right: Variant() stands for a null icon, true for selectable. They must
	// be kept equal to the defaults in the header.
	ClassDB::bind_method("add_item", &C::add_item, Variant(), true);
	ClassDB::bind_method("add_icon_item", &C::add_icon_item, true);
	ClassDB::bind_method("set_item_text", &C::set_item_text);
	ClassDB::bind_method("get_item_text", &C::get_item_text);
	ClassDB::bind_method("set_item_icon", &C::set_item_icon);
	ClassDB::bind_method("get_item_icon", &C::get_item_icon);
	ClassDB::bind_method("set_item_icon_transposed", &C::set_item_icon_transposed);
	ClassDB::bind_method("is_item_icon_transposed", &C::is_item_icon_transposed);
	ClassDB::bind_method("set_item_icon_region", &C::set_item_icon_region);
	ClassDB::bind_method("get_item_icon_region", &C::get_item_icon_region);
	ClassDB::bind_method("set_item_icon_modulate", &C::set_item_icon_modulate);
	ClassDB::bind_method("get_item_icon_modulate", &C::get_item_icon_modulate);
	ClassDB::bind_method("set_item_selectable", &C::set_item_selectable);
	ClassDB::bind_method("is_item_selectable", &C::is_item_selectable);
	ClassDB::bind_method("set_item_disabled", &C::set_item_disabled);
	ClassDB::bind_method("is_item_disabled", &C::is_item_disabled);
	ClassDB::bind_method("set_item_metadata", &C::set_item_metadata);
	ClassDB::bind_method("get_item_metadata", &C::get_item_metadata);
	// The colour is painted after the selection box, so an opaque one hides the selected look.
	ClassDB::bind_method("set_item_custom_bg_color", &C::set_item_custom_bg_color);
	ClassDB::bind_method("get_item_custom_bg_color", &C::get_item_custom_bg_color);
	// The theme's selected colour wins over this one while the item is selected.
	ClassDB::bind_method("set_item_custom_fg_color", &C::set_item_custom_fg_color);
	ClassDB::bind_method("get_item_custom_fg_color", &C::get_item_custom_fg_color);
	ClassDB::bind_method("set_item_tooltip_enabled", &C::set_item_tooltip_enabled);
	ClassDB::bind_method("is_item_tooltip_enabled", &C::is_item_tooltip_enabled);
	// With tooltips enabled, an empty tooltip falls back to the item's text, then to the control's
	// own tooltip.
	ClassDB::bind_method("set_item_tooltip", &C::set_item_tooltip);
	ClassDB::bind_method("get_item_tooltip", &C::get_item_tooltip);
	ClassDB::bind_method("select", &C::select, true);
	ClassDB::bind_method("unselect", &C::unselect);
	ClassDB::bind_method("unselect_all", &C::unselect_all);
	ClassDB::bind_method("is_selected", &C::is_selected);
	ClassDB::bind_method("get_selected_items", &C::get_selected_items);
	ClassDB::bind_method("move_item", &C::move_item);
	ClassDB::bind_method("get_item_count", &C::get_item_count);
	ClassDB::bind_method("remove_item", &C::remove_item);
	ClassDB::bind_method("clear", &C::clear);
	ClassDB::bind_method("sort_items_by_text", &C::sort_items_by_text);
	ClassDB::bind_method("set_fixed_column_width", &C::set_fixed_column_width);
	ClassDB::bind_method("get_fixed_column_width", &C::get_fixed_column_width);
	ClassDB::bind_method("set_same_column_width", &C::set_same_column_width);
	ClassDB::bind_method("is_same_column_width", &C::is_same_column_width);
	ClassDB::bind_method("set_max_text_lines", &C::set_max_text_lines);
	ClassDB::bind_method("get_max_text_lines", &C::get_max_text_lines);
	ClassDB::bind_method("set_max_columns", &C::set_max_columns);
	ClassDB::bind_method("get_max_columns", &C::get_max_columns);
	ClassDB::bind_method("set_select_mode", &C::set_select_mode);
	ClassDB::bind_method("get_select_mode", &C::get_select_mode);
	ClassDB::bind_method("set_icon_mode", &C::set_icon_mode);
	ClassDB::bind_method("get_icon_mode", &C::get_icon_mode);
	ClassDB::bind_method("set_fixed_icon_size", &C::set_fixed_icon_size);
	ClassDB::bind_method("get_fixed_icon_size", &C::get_fixed_icon_size);
	ClassDB::bind_method("set_icon_scale", &C::set_icon_scale);
	ClassDB::bind_method("get_icon_scale", &C::get_icon_scale);
	ClassDB::bind_method("set_allow_rmb_select", &C::set_allow_rmb_select);
	ClassDB::bind_method("get_allow_rmb_select", &C::get_allow_rmb_select);
	ClassDB::bind_method("set_allow_reselect", &C::set_allow_reselect);
	ClassDB::bind_method("get_allow_reselect", &C::get_allow_reselect);
	ClassDB::bind_method("set_auto_height", &C::set_auto_height);
	ClassDB::bind_method("has_auto_height", &C::has_auto_height);
	ClassDB::bind_method("is_anything_selected", &C::is_anything_selected);
	// With the default false, a point outside the items yields the nearest one; pass true to get
	// -1 there.
	ClassDB::bind_method("get_item_at_position", &C::get_item_at_position, false);
	// Only raises a flag and requests a redraw. The scroll bar moves in the next draw, after any
	// pending layout, and follows whatever item is current by then.
	ClassDB::bind_method("ensure_current_is_visible", &C::ensure_current_is_visible);
	// Each layout sets this bar's maximum, page and visibility again, so changes a script makes to
	// those do not last.
	ClassDB::bind_method("get_v_scroll", &C::get_v_scroll);
	ClassDB::bind_method("_scroll_changed", &C::_scroll_changed);
	ClassDB::bind_method("_gui_input", &C::_gui_input);
	ClassDB::bind_method("_set_items", &C::_set_items);
	ClassDB::bind_method("_get_items", &C::_get_items);

	// Bit 20 keeps the stored list out of the property editor's sight.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_items", "_get_items");
	// The hint names values by position, so its order must follow the enum: Single is 0, Multi is
	// 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "select_mode", PROPERTY_HINT_ENUM, "Single,Multi"), "set_select_mode", "get_select_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_reselect"), "set_allow_reselect", "get_allow_reselect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_rmb_select"), "set_allow_rmb_select", "get_allow_rmb_select");
	// Counts only with icons on top, where each text reserves all its lines: font height 14,
	// separation 2 and 3 lines take (14 + 2) * 3 = 48 pixels.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_text_lines", PROPERTY_HINT_RANGE, "1,10,1,or_greater"), "set_max_text_lines", "get_max_text_lines");
	// The minimum height comes from the last layout, so switching this on shows its effect after
	// the next draw.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "auto_height"), "set_auto_height", "has_auto_height");
	ADD_GROUP("Columns", "");
	// 0 starts the layout from INT_MAX columns and lets the width decide. With 300 pixels to fill,
	// items 90 wide and hseparation 4, each rectangle is 94 wide and starts 98 after the last; the
	// fourth would end at 294 + 94 = 388, so three columns remain.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_columns", PROPERTY_HINT_RANGE, "0,10,1,or_greater"), "set_max_columns", "get_max_columns");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "same_column_width"), "set_same_column_width", "is_same_column_width");
	// Above 0 this replaces the measured width of icon and text together; 0 keeps the measured
	// one.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_column_width", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_fixed_column_width", "get_fixed_column_width");
	ADD_GROUP("Icon", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "icon_mode", PROPERTY_HINT_ENUM, "Top,Left"), "set_icon_mode", "get_icon_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "icon_scale"), "set_icon_scale", "get_icon_scale");
	// Icons keep their shape inside this box: at scale 1, a 64x32 icon in a 32x32 box is drawn
	// 32x16, moved down by 8.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "fixed_icon_size"), "set_fixed_icon_size", "get_fixed_icon_size");

	// Properties store these as plain integers, so reordering the enums would change what saved
	// values mean.
	BIND_CONSTANT(ICON_MODE_TOP);
	BIND_CONSTANT(ICON_MODE_LEFT);
	BIND_CONSTANT(SELECT_SINGLE);
	BIND_CONSTANT(SELECT_MULTI);

	ADD_SIGNAL(MethodInfo("item_selected", PropertyInfo(Variant::INT, "index")));
	ADD_SIGNAL(MethodInfo("item_rmb_selected", PropertyInfo(Variant::INT, "index"), PropertyInfo(Variant::VECTOR2, "at_position")));
	ADD_SIGNAL(MethodInfo("multi_selected", PropertyInfo(Variant::INT, "index"), PropertyInfo(Variant::BOOL, "selected")));
	ADD_SIGNAL(MethodInfo("item_activated", PropertyInfo(Variant::INT, "index")));
	ADD_SIGNAL(MethodInfo("rmb_clicked", PropertyInfo(Variant::VECTOR2, "at_position")));
	ADD_SIGNAL(MethodInfo("nothing_selected"));

	// In milliseconds, like search_time. The setting is defined before the editor hint below is
	// attached to it.
	GLOBAL_DEF("gui/timers/incremental_search_max_interval_msec", 2000);
	if (ProjectSettings *ps = ProjectSettings::get_singleton()) {
		ps->set_custom_property_info("gui/timers/incremental_search_max_interval_msec", PropertyInfo(Variant::INT, "gui/timers/incremental_search_max_interval_msec", PROPERTY_HINT_RANGE, "0,10000,1,or_greater"));
	}
}
