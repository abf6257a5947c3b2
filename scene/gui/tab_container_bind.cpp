// TabContainer: the script interface.

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/popup.h"
#include "scene/gui/tab_container.h"

// Registers the container's methods, signals, properties and alignment constants with the class
// database, which makes them reachable by name from scripts and the editor. Methods come first
// because the properties refer to their setters and getters by the registered strings. A few
// entries are internal callbacks that the container itself reaches by name through signal
// connections and deferred calls, so renaming one means changing both its registration and the
// strings used elsewhere.
void TabContainer::_bind_methods() {
	using C = TabContainer;
	ClassDB::bind_method("_gui_input", &C::_gui_input);
	ClassDB::bind_method("get_tab_count", &C::get_tab_count);
	ClassDB::bind_method("set_current_tab", &C::set_current_tab);
	ClassDB::bind_method("get_current_tab", &C::get_current_tab);
	ClassDB::bind_method("get_previous_tab", &C::get_previous_tab);
	ClassDB::bind_method("get_current_tab_control", &C::get_current_tab_control);
	ClassDB::bind_method("get_tab_control", &C::get_tab_control);
	ClassDB::bind_method("set_tab_align", &C::set_tab_align);
	ClassDB::bind_method("get_tab_align", &C::get_tab_align);
	ClassDB::bind_method("set_tabs_visible", &C::set_tabs_visible);
	ClassDB::bind_method("are_tabs_visible", &C::are_tabs_visible);
	ClassDB::bind_method("set_tab_title", &C::set_tab_title);
	ClassDB::bind_method("get_tab_title", &C::get_tab_title);
	ClassDB::bind_method("set_tab_icon", &C::set_tab_icon);
	ClassDB::bind_method("get_tab_icon", &C::get_tab_icon);
	ClassDB::bind_method("set_tab_disabled", &C::set_tab_disabled);
	ClassDB::bind_method("get_tab_disabled", &C::get_tab_disabled);
	ClassDB::bind_method("set_popup", &C::set_popup);
	ClassDB::bind_method("get_popup", &C::get_popup);
	ClassDB::bind_method("set_drag_to_rearrange_enabled", &C::set_drag_to_rearrange_enabled);
	ClassDB::bind_method("get_drag_to_rearrange_enabled", &C::get_drag_to_rearrange_enabled);
	ClassDB::bind_method("set_tabs_rearrange_group", &C::set_tabs_rearrange_group);
	ClassDB::bind_method("get_tabs_rearrange_group", &C::get_tabs_rearrange_group);
	ClassDB::bind_method("set_use_hidden_tabs_for_min_size", &C::set_use_hidden_tabs_for_min_size);
	ClassDB::bind_method("get_use_hidden_tabs_for_min_size", &C::get_use_hidden_tabs_for_min_size);
	// This group is not meant as ordinary calls: "renamed" and "mouse_exited" are connected to two
	// of these names, and call_deferred uses the other two after a theme change or a removal.
	ClassDB::bind_method("_child_renamed_callback", &C::_child_renamed_callback);
	ClassDB::bind_method("_on_theme_changed", &C::_on_theme_changed);
	ClassDB::bind_method("_on_mouse_exited", &C::_on_mouse_exited);
	ClassDB::bind_method("_update_current_tab", &C::_update_current_tab);

	// Both signals carry the tab index. "tab_selected" goes out on each accepted selection,
	// "tab_changed" when the index differs or a first page is added.
	ADD_SIGNAL(MethodInfo("tab_changed", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("tab_selected", PropertyInfo(Variant::INT, "tab")));
	// Has no argument and is sent before the popup is looked up and placed, so a handler can still
	// fill, resize or replace it.
	ADD_SIGNAL(MethodInfo("pre_popup_pressed"));

	// The hint's names stand for 0, 1 and 2 by position and must keep the order of TabAlign.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_tab_align", "get_tab_align");
	// Which tab is current is not stored with a scene.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "current_tab", PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR), "set_current_tab", "get_current_tab");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "tabs_visible"), "set_tabs_visible", "are_tabs_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_to_rearrange_enabled"), "set_drag_to_rearrange_enabled", "get_drag_to_rearrange_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_hidden_tabs_for_min_size"), "set_use_hidden_tabs_for_min_size", "get_use_hidden_tabs_for_min_size");

	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
}
