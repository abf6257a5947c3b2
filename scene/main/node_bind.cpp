// Node's script interface: methods, constants, signals and properties.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

void Node::_bind_methods() {
	// The naming settings; a program without project settings (a tool, a
	// test) names its nodes with the machine scheme only.
	if (ProjectSettings::get_singleton()) {
		GLOBAL_DEF("node/name_num_separator", 0);
		ProjectSettings::get_singleton()->set_custom_property_info("node/name_num_separator", PropertyInfo(Variant::INT, "node/name_num_separator", PROPERTY_HINT_ENUM, "None,Space,Underscore,Dash"));
		GLOBAL_DEF("node/name_casing", 0);
		ProjectSettings::get_singleton()->set_custom_property_info("node/name_casing", PropertyInfo(Variant::INT, "node/name_casing", PROPERTY_HINT_ENUM, "PascalCase,camelCase,snake_case"));
	}

	ClassDB::bind_method("add_child_below_node", &Node::add_child_below_node, false);
	ClassDB::bind_method("set_name", &Node::_set_name_bind);
	ClassDB::bind_method("get_name", &Node::get_name);
	ClassDB::bind_method("add_child", &Node::add_child, false);
	ClassDB::bind_method("remove_child", &Node::remove_child);
	ClassDB::bind_method("get_child_count", &Node::get_child_count);
	ClassDB::bind_method("get_children", &Node::_get_children);
	ClassDB::bind_method("get_child", &Node::get_child);
	ClassDB::bind_method("has_node", &Node::has_node);
	ClassDB::bind_method("get_node", &Node::get_node);
	ClassDB::bind_method("get_node_or_null", &Node::get_node_or_null);
	ClassDB::bind_method("get_parent", &Node::get_parent);
	ClassDB::bind_method("find_node", &Node::find_node, true, true);
	ClassDB::bind_method("find_parent", &Node::find_parent);
	ClassDB::bind_method("has_node_and_resource", &Node::has_node_and_resource);
	ClassDB::bind_method("get_node_and_resource", &Node::_get_node_and_resource);
	ClassDB::bind_method("is_inside_tree", &Node::is_inside_tree);
	ClassDB::bind_method("is_a_parent_of", &Node::is_a_parent_of);
	ClassDB::bind_method("is_greater_than", &Node::is_greater_than);
	ClassDB::bind_method("get_path", &Node::get_path);
	ClassDB::bind_method("get_path_to", &Node::get_path_to);
	ClassDB::bind_method("add_to_group", &Node::add_to_group, false);
	ClassDB::bind_method("remove_from_group", &Node::remove_from_group);
	ClassDB::bind_method("is_in_group", &Node::is_in_group);
	ClassDB::bind_method("move_child", &Node::move_child);
	ClassDB::bind_method("get_groups", &Node::_get_groups);
	ClassDB::bind_method("raise", &Node::raise);
	ClassDB::bind_method("set_owner", &Node::set_owner);
	ClassDB::bind_method("get_owner", &Node::get_owner);
	ClassDB::bind_method("remove_and_skip", &Node::remove_and_skip);
	ClassDB::bind_method("get_index", &Node::get_index);
	ClassDB::bind_method("print_tree", &Node::print_tree);
	ClassDB::bind_method("print_tree_pretty", &Node::print_tree_pretty);
	ClassDB::bind_method("set_filename", &Node::set_filename);
	ClassDB::bind_method("get_filename", &Node::get_filename);
	ClassDB::bind_method("propagate_notification", &Node::propagate_notification);
	ClassDB::bind_method("propagate_call", &Node::propagate_call, Array(), false);
	ClassDB::bind_method("set_physics_process", &Node::set_physics_process);
	ClassDB::bind_method("get_physics_process_delta_time", &Node::get_physics_process_delta_time);
	ClassDB::bind_method("is_physics_processing", &Node::is_physics_processing);
	ClassDB::bind_method("get_process_delta_time", &Node::get_process_delta_time);
	ClassDB::bind_method("set_process", &Node::set_process);
	ClassDB::bind_method("set_process_priority", &Node::set_process_priority);
	ClassDB::bind_method("get_process_priority", &Node::get_process_priority);
	ClassDB::bind_method("is_processing", &Node::is_processing);
	ClassDB::bind_method("set_process_input", &Node::set_process_input);
	ClassDB::bind_method("is_processing_input", &Node::is_processing_input);
	ClassDB::bind_method("set_process_unhandled_input", &Node::set_process_unhandled_input);
	ClassDB::bind_method("is_processing_unhandled_input", &Node::is_processing_unhandled_input);
	ClassDB::bind_method("set_process_unhandled_key_input", &Node::set_process_unhandled_key_input);
	ClassDB::bind_method("is_processing_unhandled_key_input", &Node::is_processing_unhandled_key_input);
	ClassDB::bind_method("set_pause_mode", &Node::set_pause_mode);
	ClassDB::bind_method("get_pause_mode", &Node::get_pause_mode);
	ClassDB::bind_method("can_process", &Node::can_process);
	ClassDB::bind_method("print_stray_nodes", &Node::print_stray_nodes);
	ClassDB::bind_method("get_position_in_parent", &Node::get_position_in_parent);
	ClassDB::bind_method("set_display_folded", &Node::set_display_folded);
	ClassDB::bind_method("is_displayed_folded", &Node::is_displayed_folded);
	ClassDB::bind_method("set_process_internal", &Node::set_process_internal);
	ClassDB::bind_method("is_processing_internal", &Node::is_processing_internal);
	ClassDB::bind_method("set_physics_process_internal", &Node::set_physics_process_internal);
	ClassDB::bind_method("is_physics_processing_internal", &Node::is_physics_processing_internal);
	ClassDB::bind_method("get_tree", &Node::get_tree);
	ClassDB::bind_method("duplicate", &Node::duplicate, int(DUPLICATE_SIGNALS | DUPLICATE_GROUPS | DUPLICATE_SCRIPTS | DUPLICATE_USE_INSTANCING));
	ClassDB::bind_method("replace_by", &Node::replace_by, false);
	ClassDB::bind_method("set_scene_instance_load_placeholder", &Node::set_scene_instance_load_placeholder);
	ClassDB::bind_method("get_scene_instance_load_placeholder", &Node::get_scene_instance_load_placeholder);
	ClassDB::bind_method("get_viewport", &Node::get_viewport);
	ClassDB::bind_method("queue_free", &Node::queue_delete);
	ClassDB::bind_method("request_ready", &Node::request_ready);
	ClassDB::bind_method("set_network_master", &Node::set_network_master, true);
	ClassDB::bind_method("get_network_master", &Node::get_network_master);
	ClassDB::bind_method("is_network_master", &Node::is_network_master);
	ClassDB::bind_method("get_multiplayer", &Node::get_multiplayer);
	ClassDB::bind_method("get_custom_multiplayer", &Node::get_custom_multiplayer);
	ClassDB::bind_method("set_custom_multiplayer", &Node::set_custom_multiplayer);
	ClassDB::bind_method("rpc_config", &Node::rpc_config);
	ClassDB::bind_method("rset_config", &Node::rset_config);
	ClassDB::bind_method("_set_editor_description", &Node::set_editor_description);
	ClassDB::bind_method("_get_editor_description", &Node::get_editor_description);
	const uint32_t internal = 1048576; // not listed among the plain properties
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "editor_description", PROPERTY_HINT_MULTILINE_TEXT, "", PROPERTY_USAGE_EDITOR | internal), "_set_editor_description", "_get_editor_description");
	ClassDB::bind_method("_set_import_path", &Node::set_import_path);
	ClassDB::bind_method("_get_import_path", &Node::get_import_path);
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "_import_path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | internal), "_set_import_path", "_get_import_path");

	// The remote-call entries: the method name first (after the peer id
	// for the _id forms), then the call's own arguments.
	MethodInfo mi("rpc", PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc", &Node::_rpc_bind, mi);
	mi.name = "rpc_unreliable";
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc_unreliable", &Node::_rpc_unreliable_bind, mi);
	mi.arguments.push_front(PropertyInfo(Variant::INT, "peer_id"));
	mi.name = "rpc_id";
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc_id", &Node::_rpc_id_bind, mi);
	mi.name = "rpc_unreliable_id";
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc_unreliable_id", &Node::_rpc_unreliable_id_bind, mi);

	ClassDB::bind_method("rset", &Node::rset);
	ClassDB::bind_method("rset_id", &Node::rset_id);
	ClassDB::bind_method("rset_unreliable", &Node::rset_unreliable);
	ClassDB::bind_method("rset_unreliable_id", &Node::rset_unreliable_id);
	ClassDB::bind_method("update_configuration_warning", &Node::update_configuration_warning);

	BIND_CONSTANT(NOTIFICATION_ENTER_TREE);
	BIND_CONSTANT(NOTIFICATION_EXIT_TREE);
	BIND_CONSTANT(NOTIFICATION_MOVED_IN_PARENT);
	BIND_CONSTANT(NOTIFICATION_READY);
	BIND_CONSTANT(NOTIFICATION_PAUSED);
	BIND_CONSTANT(NOTIFICATION_UNPAUSED);
	BIND_CONSTANT(NOTIFICATION_PHYSICS_PROCESS);
	BIND_CONSTANT(NOTIFICATION_PROCESS);
	BIND_CONSTANT(NOTIFICATION_PARENTED);
	BIND_CONSTANT(NOTIFICATION_UNPARENTED);
	BIND_CONSTANT(NOTIFICATION_INSTANCED);
	BIND_CONSTANT(NOTIFICATION_DRAG_BEGIN);
	BIND_CONSTANT(NOTIFICATION_DRAG_END);
	BIND_CONSTANT(NOTIFICATION_PATH_CHANGED);
	BIND_CONSTANT(NOTIFICATION_INTERNAL_PROCESS);
	BIND_CONSTANT(NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
	BIND_CONSTANT(NOTIFICATION_POST_ENTER_TREE);
	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_IN);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_OUT);
	BIND_CONSTANT(NOTIFICATION_WM_QUIT_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_GO_BACK_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_UNFOCUS_REQUEST);
	BIND_CONSTANT(NOTIFICATION_OS_MEMORY_WARNING);
	BIND_CONSTANT(NOTIFICATION_TRANSLATION_CHANGED);
	BIND_CONSTANT(NOTIFICATION_WM_ABOUT);
	BIND_CONSTANT(NOTIFICATION_CRASH);
	BIND_CONSTANT(NOTIFICATION_OS_IME_UPDATE);
	BIND_CONSTANT(NOTIFICATION_APP_RESUMED);
	BIND_CONSTANT(NOTIFICATION_APP_PAUSED);
	BIND_CONSTANT(PAUSE_MODE_INHERIT);
	BIND_CONSTANT(PAUSE_MODE_STOP);
	BIND_CONSTANT(PAUSE_MODE_PROCESS);
	BIND_CONSTANT(DUPLICATE_SIGNALS);
	BIND_CONSTANT(DUPLICATE_GROUPS);
	BIND_CONSTANT(DUPLICATE_SCRIPTS);
	BIND_CONSTANT(DUPLICATE_USE_INSTANCING);

	ADD_SIGNAL(MethodInfo("ready"));
	ADD_SIGNAL(MethodInfo("renamed"));
	ADD_SIGNAL(MethodInfo("tree_entered"));
	ADD_SIGNAL(MethodInfo("tree_exiting"));
	ADD_SIGNAL(MethodInfo("tree_exited"));

	ADD_GROUP("Pause", "pause_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "pause_mode", PROPERTY_HINT_ENUM, "Inherit,Stop,Process"), "set_pause_mode", "get_pause_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "name", PROPERTY_HINT_NONE, "", 0), "set_name", "get_name");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "filename", PROPERTY_HINT_NONE, "", 0), "set_filename", "get_filename");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "owner", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "set_owner", "get_owner");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "multiplayer", PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0), "", "get_multiplayer");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_multiplayer", PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0), "set_custom_multiplayer", "get_custom_multiplayer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_priority"), "set_process_priority", "get_process_priority");
}
