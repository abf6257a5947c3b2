// Tree's script interface: the callbacks its own child controls and the GUI
// routing reach by name, the methods, properties, signals and constants.

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/tree.h"

// Registers the tree's script-facing surface in one pass: methods first, then the properties built
// on them, the signals and the constants. Each method entry ties a string to a member pointer, so
// the string is what callers depend on: a C++ member can be renamed freely, while a changed string
// breaks whatever connects to or calls it by name. Properties hold no data here and go through the
// setter and getter named in their entry. Signals are only declared, so emitting code has to match
// their arguments in number and order.
void Tree::_bind_methods() {
	using C = Tree;
	ClassDB::bind_method("_range_click_timeout", &C::_range_click_timeout);
	ClassDB::bind_method("_gui_input", &C::_gui_input);
	// The bound name differs from the member here: connections have to say _popup_select with the
	// underscore, while C++ code calls popup_select. The text and value editor callbacks below
	// follow the same pattern.
	ClassDB::bind_method("_popup_select", &C::popup_select);
	ClassDB::bind_method("_text_editor_enter", &C::text_editor_enter);
	ClassDB::bind_method("_text_editor_modal_close", &C::_text_editor_modal_close);
	ClassDB::bind_method("_value_editor_changed", &C::value_editor_changed);
	ClassDB::bind_method("_scroll_moved", &C::_scroll_moved);

	ClassDB::bind_method("clear", &C::clear);
	// Goes through a wrapper that takes a plain Object and casts it, so an object of another class
	// arrives in create_item as a null parent. The defaults give a null parent and index -1, as in
	// the C++ declaration.
	ClassDB::bind_method("create_item", &C::_create_item_bind, Variant(), -1);
	ClassDB::bind_method("get_root", &C::get_root);
	ClassDB::bind_method("set_column_min_width", &C::set_column_min_width);
	ClassDB::bind_method("set_column_expand", &C::set_column_expand);
	ClassDB::bind_method("get_column_width", &C::get_column_width);
	ClassDB::bind_method("set_hide_root", &C::set_hide_root);
	ClassDB::bind_method("is_root_hidden", &C::is_root_hidden);
	ClassDB::bind_method("get_next_selected", &C::_get_next_selected_bind);
	ClassDB::bind_method("get_selected", &C::get_selected);
	ClassDB::bind_method("get_selected_column", &C::get_selected_column);
	ClassDB::bind_method("get_pressed_button", &C::get_pressed_button);
	ClassDB::bind_method("set_select_mode", &C::set_select_mode);
	ClassDB::bind_method("get_select_mode", &C::get_select_mode);
	ClassDB::bind_method("set_columns", &C::set_columns);
	ClassDB::bind_method("get_columns", &C::get_columns);
	ClassDB::bind_method("get_edited", &C::get_edited);
	ClassDB::bind_method("get_edited_column", &C::get_edited_column);
	ClassDB::bind_method("get_custom_popup_rect", &C::get_custom_popup_rect);
	// Scripts see get_item_area_rect, although the member behind it is _get_item_rect. Leaving out
	// the column passes -1, the same default as in C++.
	ClassDB::bind_method("get_item_area_rect", &C::_get_item_rect_bind, -1);
	ClassDB::bind_method("get_item_at_position", &C::get_item_at_position);
	ClassDB::bind_method("get_column_at_position", &C::get_column_at_position);
	ClassDB::bind_method("get_drop_section_at_position", &C::get_drop_section_at_position);
	ClassDB::bind_method("ensure_cursor_is_visible", &C::ensure_cursor_is_visible);
	ClassDB::bind_method("set_column_titles_visible", &C::set_column_titles_visible);
	ClassDB::bind_method("are_column_titles_visible", &C::are_column_titles_visible);
	ClassDB::bind_method("set_column_title", &C::set_column_title);
	ClassDB::bind_method("get_column_title", &C::get_column_title);
	ClassDB::bind_method("get_scroll", &C::get_scroll);
	ClassDB::bind_method("set_hide_folding", &C::set_hide_folding);
	ClassDB::bind_method("is_folding_hidden", &C::is_folding_hidden);
	ClassDB::bind_method("set_drop_mode_flags", &C::set_drop_mode_flags);
	ClassDB::bind_method("get_drop_mode_flags", &C::get_drop_mode_flags);
	ClassDB::bind_method("set_allow_rmb_select", &C::set_allow_rmb_select);
	ClassDB::bind_method("get_allow_rmb_select", &C::get_allow_rmb_select);
	ClassDB::bind_method("set_allow_reselect", &C::set_allow_reselect);
	ClassDB::bind_method("get_allow_reselect", &C::get_allow_reselect);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "columns"), "set_columns", "get_columns");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_reselect"), "set_allow_reselect", "get_allow_reselect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_rmb_select"), "set_allow_rmb_select", "get_allow_rmb_select");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_folding"), "set_hide_folding", "is_folding_hidden");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_root"), "set_hide_root", "is_root_hidden");
	// The hint names stand for bits in order: On Item is 1 and In between is 2, matching
	// DROP_MODE_ON_ITEM and DROP_MODE_INBETWEEN, so ticking both stores 3. Reordering the names
	// would swap their meaning.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "drop_mode_flags", PROPERTY_HINT_FLAGS, "On Item,In between"), "set_drop_mode_flags", "get_drop_mode_flags");
	// Enum names count from 0 in the order of SelectMode, so Multi stores 2, the value of
	// SELECT_MULTI. A new mode has to take the same place in both lists.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "select_mode", PROPERTY_HINT_ENUM, "Single,Row,Multi"), "set_select_mode", "get_select_mode");

	// Shared argument descriptions, so that the signals passing an item or a position declare it
	// under the same name and type.
	const PropertyInfo item(Variant::OBJECT, "item", PROPERTY_HINT_RESOURCE_TYPE, "TreeItem");
	const PropertyInfo position(Variant::VECTOR2, "position");
	ADD_SIGNAL(MethodInfo("item_selected"));
	ADD_SIGNAL(MethodInfo("cell_selected"));
	ADD_SIGNAL(MethodInfo("multi_selected", item, PropertyInfo(Variant::INT, "column"), PropertyInfo(Variant::BOOL, "selected")));
	ADD_SIGNAL(MethodInfo("item_rmb_selected", position));
	ADD_SIGNAL(MethodInfo("empty_rmb", position));
	ADD_SIGNAL(MethodInfo("empty_tree_rmb_selected", position));
	ADD_SIGNAL(MethodInfo("item_edited"));
	ADD_SIGNAL(MethodInfo("item_rmb_edited"));
	ADD_SIGNAL(MethodInfo("item_custom_button_pressed"));
	ADD_SIGNAL(MethodInfo("item_double_clicked"));
	ADD_SIGNAL(MethodInfo("item_collapsed", item));
	ADD_SIGNAL(MethodInfo("button_pressed", item, PropertyInfo(Variant::INT, "column"), PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("custom_popup_edited", PropertyInfo(Variant::BOOL, "arrow_clicked")));
	ADD_SIGNAL(MethodInfo("item_activated"));
	ADD_SIGNAL(MethodInfo("column_title_pressed", PropertyInfo(Variant::INT, "column")));
	ADD_SIGNAL(MethodInfo("nothing_selected"));

	BIND_CONSTANT(SELECT_SINGLE);
	BIND_CONSTANT(SELECT_ROW);
	BIND_CONSTANT(SELECT_MULTI);
	BIND_CONSTANT(DROP_MODE_DISABLED);
	BIND_CONSTANT(DROP_MODE_ON_ITEM);
	BIND_CONSTANT(DROP_MODE_INBETWEEN);
}
