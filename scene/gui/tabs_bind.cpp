// Tabs: the script interface.

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/tabs.h"

// Registers what scripts, scenes and the engine's calls by name can reach on the control: methods
// first, then signals, properties and constants. Properties name their setter and getter by
// string, so each name has to match a method bound above it. The select_with_rmb and
// tabs_rearrange_group settings are bound as methods only and have no property.
void Tabs::_bind_methods() {
	using C = Tabs;
	ClassDB::bind_method("_gui_input", &C::_gui_input);
	// Needed by the control itself: add_tab and remove_tab defer this call by name, and the
	// constructor connects mouse_exited to the next one by name.
	ClassDB::bind_method("_update_hover", &C::_update_hover);
	ClassDB::bind_method("_on_mouse_exited", &C::_on_mouse_exited);
	ClassDB::bind_method("get_tab_count", &C::get_tab_count);
	ClassDB::bind_method("set_current_tab", &C::set_current_tab);
	ClassDB::bind_method("get_current_tab", &C::get_current_tab);
	ClassDB::bind_method("get_previous_tab", &C::get_previous_tab);
	ClassDB::bind_method("set_tab_title", &C::set_tab_title);
	ClassDB::bind_method("get_tab_title", &C::get_tab_title);
	ClassDB::bind_method("set_tab_icon", &C::set_tab_icon);
	ClassDB::bind_method("get_tab_icon", &C::get_tab_icon);
	ClassDB::bind_method("set_tab_disabled", &C::set_tab_disabled);
	ClassDB::bind_method("get_tab_disabled", &C::get_tab_disabled);
	ClassDB::bind_method("remove_tab", &C::remove_tab);
	// The two defaults let a script call add_tab with no arguments, or with a title and no icon.
	ClassDB::bind_method("add_tab", &C::add_tab, "", Variant());
	ClassDB::bind_method("set_tab_align", &C::set_tab_align);
	ClassDB::bind_method("get_tab_align", &C::get_tab_align);
	ClassDB::bind_method("get_tab_offset", &C::get_tab_offset);
	ClassDB::bind_method("get_offset_buttons_visible", &C::get_offset_buttons_visible);
	ClassDB::bind_method("ensure_tab_visible", &C::ensure_tab_visible);
	ClassDB::bind_method("get_tab_rect", &C::get_tab_rect);
	ClassDB::bind_method("move_tab", &C::move_tab);
	ClassDB::bind_method("set_tab_close_display_policy", &C::set_tab_close_display_policy);
	ClassDB::bind_method("get_tab_close_display_policy", &C::get_tab_close_display_policy);
	ClassDB::bind_method("set_scrolling_enabled", &C::set_scrolling_enabled);
	ClassDB::bind_method("get_scrolling_enabled", &C::get_scrolling_enabled);
	ClassDB::bind_method("set_drag_to_rearrange_enabled", &C::set_drag_to_rearrange_enabled);
	ClassDB::bind_method("get_drag_to_rearrange_enabled", &C::get_drag_to_rearrange_enabled);
	ClassDB::bind_method("set_tabs_rearrange_group", &C::set_tabs_rearrange_group);
	ClassDB::bind_method("get_tabs_rearrange_group", &C::get_tabs_rearrange_group);
	ClassDB::bind_method("set_select_with_rmb", &C::set_select_with_rmb);
	ClassDB::bind_method("get_select_with_rmb", &C::get_select_with_rmb);

	// Carries the new index. It is sent by set_current_tab when the index changes, and by a drop
	// from another control.
	ADD_SIGNAL(MethodInfo("tab_changed", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("right_button_pressed", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("tab_close", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("tab_hover", PropertyInfo(Variant::INT, "tab")));
	// Sent after a tab was dragged within its own row, with the place it now has and before it is
	// made current.
	ADD_SIGNAL(MethodInfo("reposition_active_tab_request", PropertyInfo(Variant::INT, "idx_to")));
	ADD_SIGNAL(MethodInfo("tab_clicked", PropertyInfo(Variant::INT, "tab")));

	// Which tab is current is not stored with a scene.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "current_tab", PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR), "set_current_tab", "get_current_tab");
	// The hint's names stand for values by position, so they follow the enum's order: Left is 0,
	// Center 1, Right 2. The close policy below works the same way.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_tab_align", "get_tab_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_close_display_policy", PROPERTY_HINT_ENUM, "Show Never,Show Active Only,Show Always"), "set_tab_close_display_policy", "get_tab_close_display_policy");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scrolling_enabled"), "set_scrolling_enabled", "get_scrolling_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_to_rearrange_enabled"), "set_drag_to_rearrange_enabled", "get_drag_to_rearrange_enabled");

	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
	BIND_CONSTANT(ALIGN_MAX);
	BIND_CONSTANT(CLOSE_BUTTON_SHOW_NEVER);
	BIND_CONSTANT(CLOSE_BUTTON_SHOW_ACTIVE_ONLY);
	BIND_CONSTANT(CLOSE_BUTTON_SHOW_ALWAYS);
	BIND_CONSTANT(CLOSE_BUTTON_MAX);
}
