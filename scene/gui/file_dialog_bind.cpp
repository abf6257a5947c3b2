// FileDialog's script interface: the methods (the dialog's own widget
// connections reach their handlers through these names), the properties,
// the signals and the constants.

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/box_container.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/line_edit.h"

// Registers everything that scripts, string-named signal connections and deferred calls can reach
// on the dialog. Methods come first, because the properties below name their setters and getters
// by the strings bound here; signals and constants follow. Nothing in it runs per dialog: it
// describes the class, while the state behind the properties lives in the widgets and fields that
// the bound methods work on.
void FileDialog::_bind_methods() {
	using C = FileDialog;
	// The names starting with an underscore are looked up as text at run time. A renamed or
	// dropped one still compiles, but the connection or deferred call that uses it stops reaching
	// its handler.
	ClassDB::bind_method("_unhandled_input", &C::_unhandled_input);
	ClassDB::bind_method("_tree_multi_selected", &C::_tree_multi_selected);
	ClassDB::bind_method("_tree_selected", &C::_tree_selected);
	ClassDB::bind_method("_tree_item_activated", &C::_tree_item_activated);
	ClassDB::bind_method("_dir_entered", &C::_dir_entered);
	ClassDB::bind_method("_file_entered", &C::_file_entered);
	ClassDB::bind_method("_action_pressed", &C::_action_pressed);
	ClassDB::bind_method("_cancel_pressed", &C::_cancel_pressed);
	ClassDB::bind_method("_filter_selected", &C::_filter_selected);
	ClassDB::bind_method("_save_confirm_pressed", &C::_save_confirm_pressed);
	ClassDB::bind_method("clear_filters", &C::clear_filters);
	ClassDB::bind_method("add_filter", &C::add_filter);
	ClassDB::bind_method("set_filters", &C::set_filters);
	ClassDB::bind_method("get_filters", &C::get_filters);
	ClassDB::bind_method("get_current_dir", &C::get_current_dir);
	ClassDB::bind_method("get_current_file", &C::get_current_file);
	ClassDB::bind_method("get_current_path", &C::get_current_path);
	ClassDB::bind_method("set_current_dir", &C::set_current_dir);
	ClassDB::bind_method("set_current_file", &C::set_current_file);
	ClassDB::bind_method("set_current_path", &C::set_current_path);
	ClassDB::bind_method("set_mode_overrides_title", &C::set_mode_overrides_title);
	ClassDB::bind_method("is_mode_overriding_title", &C::is_mode_overriding_title);
	ClassDB::bind_method("set_mode", &C::set_mode);
	ClassDB::bind_method("get_mode", &C::get_mode);
	ClassDB::bind_method("get_vbox", &C::get_vbox);
	ClassDB::bind_method("get_line_edit", &C::get_line_edit);
	ClassDB::bind_method("set_access", &C::set_access);
	ClassDB::bind_method("get_access", &C::get_access);
	ClassDB::bind_method("set_show_hidden_files", &C::set_show_hidden_files);
	ClassDB::bind_method("is_showing_hidden_files", &C::is_showing_hidden_files);
	ClassDB::bind_method("_select_drive", &C::_select_drive);
	ClassDB::bind_method("_make_dir", &C::_make_dir);
	ClassDB::bind_method("_make_dir_confirm", &C::_make_dir_confirm);
	// These three are bound with a leading underscore although the C++ methods have none.
	// _tree_item_activated defers "_update_file_list" and "_update_dir" by exactly these strings.
	ClassDB::bind_method("_update_file_name", &C::update_file_name);
	ClassDB::bind_method("_update_file_list", &C::update_file_list);
	ClassDB::bind_method("_update_dir", &C::update_dir);
	ClassDB::bind_method("_go_up", &C::_go_up);
	ClassDB::bind_method("deselect_items", &C::deselect_items);
	ClassDB::bind_method("invalidate", &C::invalidate);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "mode_overrides_title"), "set_mode_overrides_title", "is_mode_overriding_title");
	// The enum hint numbers its entries from 0 in the order written, so that order has to follow
	// the values of the mode constants: "Open Folder" is the third entry and stands for value 2.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Open File,Open Files,Open Folder,Open Any,Save"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "access", PROPERTY_HINT_ENUM, "Resources,User data,File system"), "set_access", "get_access");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_STRING_ARRAY, "filters"), "set_filters", "get_filters");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_hidden_files"), "set_show_hidden_files", "is_showing_hidden_files");
	// These three overlap: setting current_path splits it at the last slash and sets the other
	// two, and reading it joins them again.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_dir"), "set_current_dir", "get_current_dir");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_file"), "set_current_file", "get_current_file");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_path"), "set_current_path", "get_current_path");

	ADD_SIGNAL(MethodInfo("file_selected", PropertyInfo(Variant::STRING, "path")));
	// The argument type matches the PoolVector of full paths that _action_pressed emits for a
	// multiple choice; the other two signals carry one string.
	ADD_SIGNAL(MethodInfo("files_selected", PropertyInfo(Variant::POOL_STRING_ARRAY, "paths")));
	ADD_SIGNAL(MethodInfo("dir_selected", PropertyInfo(Variant::STRING, "dir")));

	BIND_CONSTANT(MODE_OPEN_FILE);
	BIND_CONSTANT(MODE_OPEN_FILES);
	BIND_CONSTANT(MODE_OPEN_DIR);
	BIND_CONSTANT(MODE_OPEN_ANY);
	BIND_CONSTANT(MODE_SAVE_FILE);
	BIND_CONSTANT(ACCESS_RESOURCES);
	BIND_CONSTANT(ACCESS_USERDATA);
	BIND_CONSTANT(ACCESS_FILESYSTEM);
}
