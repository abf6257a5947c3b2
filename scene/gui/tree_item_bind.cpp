// TreeItem's script interface: the methods, properties and constants.

#include "core/object/class_db.h"
#include "scene/gui/tree_item.h"

// Registers TreeItem with ClassDB under the string names that scripts call. Most names lead
// straight to the public method. Where a script's argument types differ from the C++ ones, a
// private form ending in _bind stands in between. Values after a method pointer are the defaults
// of its last parameters. The properties come after the methods and refer to their accessors by
// the names registered here, so renaming one means changing both places. get_tree and get_cell are
// not registered and stay reachable from C++ alone.
void TreeItem::_bind_methods() {
	using C = TreeItem;
	ClassDB::bind_method("set_cell_mode", &C::set_cell_mode);
	ClassDB::bind_method("get_cell_mode", &C::get_cell_mode);
	ClassDB::bind_method("set_checked", &C::set_checked);
	ClassDB::bind_method("is_checked", &C::is_checked);
	ClassDB::bind_method("set_text", &C::set_text);
	ClassDB::bind_method("get_text", &C::get_text);
	ClassDB::bind_method("set_suffix", &C::set_suffix);
	ClassDB::bind_method("get_suffix", &C::get_suffix);
	ClassDB::bind_method("set_icon", &C::set_icon);
	ClassDB::bind_method("get_icon", &C::get_icon);
	ClassDB::bind_method("set_icon_region", &C::set_icon_region);
	ClassDB::bind_method("get_icon_region", &C::get_icon_region);
	ClassDB::bind_method("set_icon_max_width", &C::set_icon_max_width);
	ClassDB::bind_method("get_icon_max_width", &C::get_icon_max_width);
	ClassDB::bind_method("set_icon_modulate", &C::set_icon_modulate);
	ClassDB::bind_method("get_icon_modulate", &C::get_icon_modulate);
	ClassDB::bind_method("set_range", &C::set_range);
	ClassDB::bind_method("get_range", &C::get_range);
	// A pointer to a method carries no default arguments, so the header's p_exp = false has to be
	// repeated here; change both together.
	ClassDB::bind_method("set_range_config", &C::set_range_config, false);
	ClassDB::bind_method("get_range_config", &C::get_range_config);
	ClassDB::bind_method("set_metadata", &C::set_metadata);
	ClassDB::bind_method("get_metadata", &C::get_metadata);
	// Bound through the wrapper because set_custom_draw takes a StringName, while the wrapper
	// takes the callback as a String and converts it on the way.
	ClassDB::bind_method("set_custom_draw", &C::_set_custom_draw_bind);
	ClassDB::bind_method("set_collapsed", &C::set_collapsed);
	ClassDB::bind_method("is_collapsed", &C::is_collapsed);
	ClassDB::bind_method("set_custom_minimum_height", &C::set_custom_minimum_height);
	ClassDB::bind_method("get_custom_minimum_height", &C::get_custom_minimum_height);
	ClassDB::bind_method("get_next", &C::get_next);
	ClassDB::bind_method("get_prev", &C::get_prev);
	ClassDB::bind_method("get_parent", &C::get_parent);
	ClassDB::bind_method("get_children", &C::get_children);
	// The default is p_wrap, so a script call without arguments does not wrap around.
	ClassDB::bind_method("get_next_visible", &C::get_next_visible, false);
	ClassDB::bind_method("get_prev_visible", &C::get_prev_visible, false);
	// The bound form accepts a plain Object, whereas remove_child needs a TreeItem pointer.
	ClassDB::bind_method("remove_child", &C::_remove_child_bind);
	ClassDB::bind_method("set_selectable", &C::set_selectable);
	ClassDB::bind_method("is_selectable", &C::is_selectable);
	ClassDB::bind_method("is_selected", &C::is_selected);
	ClassDB::bind_method("select", &C::select);
	ClassDB::bind_method("deselect", &C::deselect);
	ClassDB::bind_method("set_editable", &C::set_editable);
	ClassDB::bind_method("is_editable", &C::is_editable);
	ClassDB::bind_method("set_custom_color", &C::set_custom_color);
	ClassDB::bind_method("clear_custom_color", &C::clear_custom_color);
	ClassDB::bind_method("get_custom_color", &C::get_custom_color);
	ClassDB::bind_method("set_custom_bg_color", &C::set_custom_bg_color, false);
	ClassDB::bind_method("clear_custom_bg_color", &C::clear_custom_bg_color);
	ClassDB::bind_method("get_custom_bg_color", &C::get_custom_bg_color);
	ClassDB::bind_method("set_custom_as_button", &C::set_custom_as_button);
	ClassDB::bind_method("is_custom_set_as_button", &C::is_custom_set_as_button);
	// The defaults fill p_id, p_disabled and p_tooltip in that order, so a script must pass at
	// least the column and the texture.
	ClassDB::bind_method("add_button", &C::add_button, -1, false, "");
	ClassDB::bind_method("get_button_count", &C::get_button_count);
	ClassDB::bind_method("get_button_tooltip", &C::get_button_tooltip);
	ClassDB::bind_method("get_button", &C::get_button);
	ClassDB::bind_method("set_button", &C::set_button);
	ClassDB::bind_method("erase_button", &C::erase_button);
	ClassDB::bind_method("set_button_disabled", &C::set_button_disabled);
	ClassDB::bind_method("is_button_disabled", &C::is_button_disabled);
	ClassDB::bind_method("set_expand_right", &C::set_expand_right);
	ClassDB::bind_method("get_expand_right", &C::get_expand_right);
	ClassDB::bind_method("set_tooltip", &C::set_tooltip);
	ClassDB::bind_method("get_tooltip", &C::get_tooltip);
	ClassDB::bind_method("set_text_align", &C::set_text_align);
	ClassDB::bind_method("get_text_align", &C::get_text_align);
	ClassDB::bind_method("move_to_top", &C::move_to_top);
	ClassDB::bind_method("move_to_bottom", &C::move_to_bottom);
	ClassDB::bind_method("set_disable_folding", &C::set_disable_folding);
	ClassDB::bind_method("is_folding_disabled", &C::is_folding_disabled);
	// Only the leading method name is described. The arguments after it vary in number, and
	// _call_recursive_bind receives them as an array with a count.
	MethodInfo mi("call_recursive", PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_recursive", &C::_call_recursive_bind, mi);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collapsed"), "set_collapsed", "is_collapsed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disable_folding"), "set_disable_folding", "is_folding_disabled");
	// The 0 to 1000 range is a hint attached to the property. A script calling
	// set_custom_minimum_height directly does not pass through it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "custom_minimum_height", PROPERTY_HINT_RANGE, "0,1000,1"), "set_custom_minimum_height", "get_custom_minimum_height");

	// Scripts see plain integers, counted from 0 in enum order, so CELL_MODE_CUSTOM is 4. An
	// enumerator inserted before the end would shift the numbers that scripts may have stored.
	BIND_CONSTANT(CELL_MODE_STRING);
	BIND_CONSTANT(CELL_MODE_CHECK);
	BIND_CONSTANT(CELL_MODE_RANGE);
	BIND_CONSTANT(CELL_MODE_ICON);
	BIND_CONSTANT(CELL_MODE_CUSTOM);
	// Numbering starts again at 0, so ALIGN_CENTER equals CELL_MODE_CHECK. The setters store any
	// int, and mixing up the two sets raises no error.
	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
}
