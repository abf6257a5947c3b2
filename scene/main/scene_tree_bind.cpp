// SceneTree's script interface.

#include "core/io/multiplayer_api.h"
#include "core/object/class_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/viewport.h"

// Registers SceneTree with ClassDB: methods first, then the properties that name them, then
// signals and constants, so that scripts, queued calls and signal connections can reach the tree
// by name. Where a C++ signature does not suit a script, the public name is bound to an
// underscored adapter instead. The two adapters for network peers are defined below and convert
// between script types and the typed methods; the adapters for group calls unpack a variable
// argument list themselves.
void SceneTree::_bind_methods() {
	ClassDB::bind_method("get_root", &SceneTree::get_root);
	ClassDB::bind_method("has_group", &SceneTree::has_group);
	ClassDB::bind_method("set_auto_accept_quit", &SceneTree::set_auto_accept_quit);
	ClassDB::bind_method("set_quit_on_go_back", &SceneTree::set_quit_on_go_back);
	ClassDB::bind_method("set_debug_collisions_hint", &SceneTree::set_debug_collisions_hint);
	ClassDB::bind_method("is_debugging_collisions_hint", &SceneTree::is_debugging_collisions_hint);
	ClassDB::bind_method("set_debug_navigation_hint", &SceneTree::set_debug_navigation_hint);
	ClassDB::bind_method("is_debugging_navigation_hint", &SceneTree::is_debugging_navigation_hint);
	ClassDB::bind_method("set_edited_scene_root", &SceneTree::set_edited_scene_root);
	ClassDB::bind_method("get_edited_scene_root", &SceneTree::get_edited_scene_root);
	ClassDB::bind_method("set_pause", &SceneTree::set_pause);
	ClassDB::bind_method("is_paused", &SceneTree::is_paused);
	ClassDB::bind_method("set_input_as_handled", &SceneTree::set_input_as_handled);
	ClassDB::bind_method("is_input_handled", &SceneTree::is_input_handled);
	// The value after the method pointer is the default of the last parameter, so a script that
	// leaves it out passes true.
	ClassDB::bind_method("create_timer", &SceneTree::create_timer, true);
	ClassDB::bind_method("get_node_count", &SceneTree::get_node_count);
	ClassDB::bind_method("get_frame", &SceneTree::get_frame);
	// The script name differs from the C++ one here: scripts call quit, which runs _quit_bind,
	// with -1 when no argument is given.
	ClassDB::bind_method("quit", &SceneTree::_quit_bind, -1);
	ClassDB::bind_method("set_screen_stretch", &SceneTree::set_screen_stretch, 1);
	ClassDB::bind_method("queue_delete", &SceneTree::queue_delete);
	ClassDB::bind_method("notify_group_flags", &SceneTree::notify_group_flags);
	ClassDB::bind_method("set_group_flags", &SceneTree::set_group_flags);
	ClassDB::bind_method("notify_group", &SceneTree::notify_group);
	ClassDB::bind_method("set_group", &SceneTree::set_group);
	// The C++ get_nodes_in_group fills a List through a pointer, which a script cannot pass; the
	// adapter returns an Array.
	ClassDB::bind_method("get_nodes_in_group", &SceneTree::_get_nodes_in_group);
	ClassDB::bind_method("set_current_scene", &SceneTree::set_current_scene);
	ClassDB::bind_method("get_current_scene", &SceneTree::get_current_scene);
	ClassDB::bind_method("change_scene", &SceneTree::change_scene);
	ClassDB::bind_method("change_scene_to", &SceneTree::change_scene_to);
	ClassDB::bind_method("reload_current_scene", &SceneTree::reload_current_scene);
	// Bound although it is internal: change_scene_to queues this method by its name, so the string
	// here and the one pushed there must stay the same.
	ClassDB::bind_method("_change_scene", &SceneTree::_change_scene);
	ClassDB::bind_method("set_multiplayer", &SceneTree::set_multiplayer);
	ClassDB::bind_method("get_multiplayer", &SceneTree::get_multiplayer);
	ClassDB::bind_method("set_multiplayer_poll_enabled", &SceneTree::set_multiplayer_poll_enabled);
	ClassDB::bind_method("is_multiplayer_poll_enabled", &SceneTree::is_multiplayer_poll_enabled);
	ClassDB::bind_method("set_network_peer", &SceneTree::_set_network_peer_bind);
	ClassDB::bind_method("get_network_peer", &SceneTree::get_network_peer);
	ClassDB::bind_method("is_network_server", &SceneTree::is_network_server);
	ClassDB::bind_method("has_network_peer", &SceneTree::has_network_peer);
	ClassDB::bind_method("get_network_connected_peers", &SceneTree::_get_network_connected_peers);
	ClassDB::bind_method("get_network_unique_id", &SceneTree::get_network_unique_id);
	ClassDB::bind_method("get_rpc_sender_id", &SceneTree::get_rpc_sender_id);
	ClassDB::bind_method("set_refuse_new_network_connections", &SceneTree::set_refuse_new_network_connections);
	ClassDB::bind_method("is_refusing_new_network_connections", &SceneTree::is_refusing_new_network_connections);
	// These five handlers are bound because set_multiplayer connects the multiplayer object's
	// signals to them by name. Renaming one means changing the multiplayer_relays table as well.
	ClassDB::bind_method("_network_peer_connected", &SceneTree::_network_peer_connected);
	ClassDB::bind_method("_network_peer_disconnected", &SceneTree::_network_peer_disconnected);
	ClassDB::bind_method("_connected_to_server", &SceneTree::_connected_to_server);
	ClassDB::bind_method("_connection_failed", &SceneTree::_connection_failed);
	ClassDB::bind_method("_server_disconnected", &SceneTree::_server_disconnected);
	ClassDB::bind_method("set_use_font_oversampling", &SceneTree::set_use_font_oversampling);
	ClassDB::bind_method("is_using_font_oversampling", &SceneTree::is_using_font_oversampling);

	// The MethodInfo describes the fixed leading arguments only. Values after them go to the
	// called method: with flags, group, method and 7, _call_group_flags receives four arguments
	// and forwards the 7.
	MethodInfo mi("call_group_flags", PropertyInfo(Variant::INT, "flags"), PropertyInfo(Variant::STRING, "group"), PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_group_flags", &SceneTree::_call_group_flags, mi);
	MethodInfo mi2("call_group", PropertyInfo(Variant::STRING, "group"), PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_group", &SceneTree::_call_group, mi2);

	// Setters and getters are given by their bound names, so the bindings above have to run before
	// the properties are added.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "debug_collisions_hint"), "set_debug_collisions_hint", "is_debugging_collisions_hint");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "debug_navigation_hint"), "set_debug_navigation_hint", "is_debugging_navigation_hint");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "paused"), "set_pause", "is_paused");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "refuse_new_network_connections"), "set_refuse_new_network_connections", "is_refusing_new_network_connections");
	// The setting is kept by the multiplayer object, to which the getter forwards, not by the
	// tree; its default is therefore stated here outright.
	ClassDB::set_property_default_value(get_class_static(), "refuse_new_network_connections", false);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_font_oversampling"), "set_use_font_oversampling", "is_using_font_oversampling");
	// The final 0 is the usage mask: the property can be read and set from scripts but is neither
	// saved nor listed in the inspector. The object properties below do the same.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "edited_scene_root", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "set_edited_scene_root", "get_edited_scene_root");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "current_scene", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "set_current_scene", "get_current_scene");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "network_peer", PROPERTY_HINT_RESOURCE_TYPE, "NetworkedMultiplayerPeer", 0), "set_network_peer", "get_network_peer");
	// An empty setter name makes the property read-only.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "root", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "", "get_root");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "multiplayer", PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0), "set_multiplayer", "get_multiplayer");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "multiplayer_poll"), "set_multiplayer_poll_enabled", "is_multiplayer_poll_enabled");

	ADD_SIGNAL(MethodInfo("tree_changed"));
	ADD_SIGNAL(MethodInfo("node_added", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("node_removed", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("node_renamed", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("screen_resized"));
	ADD_SIGNAL(MethodInfo("node_configuration_warning_changed", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("idle_frame"));
	ADD_SIGNAL(MethodInfo("physics_frame"));
	ADD_SIGNAL(MethodInfo("files_dropped", PropertyInfo(Variant::POOL_STRING_ARRAY, "files"), PropertyInfo(Variant::INT, "screen")));
	ADD_SIGNAL(MethodInfo("global_menu_action", PropertyInfo(Variant::NIL, "id"), PropertyInfo(Variant::NIL, "meta")));
	// The tree emits these five network signals itself, from the handlers bound above. Listeners
	// connected to the tree stay connected when set_multiplayer swaps the object underneath,
	// because only the relays are moved.
	ADD_SIGNAL(MethodInfo("network_peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("connected_to_server"));
	ADD_SIGNAL(MethodInfo("connection_failed"));
	ADD_SIGNAL(MethodInfo("server_disconnected"));

	// The group flags are bits that call_group_flags tests one by one, so scripts may combine them
	// with a bitwise or.
	BIND_CONSTANT(GROUP_CALL_DEFAULT);
	BIND_CONSTANT(GROUP_CALL_REVERSE);
	BIND_CONSTANT(GROUP_CALL_REALTIME);
	BIND_CONSTANT(GROUP_CALL_UNIQUE);
	BIND_CONSTANT(STRETCH_MODE_DISABLED);
	BIND_CONSTANT(STRETCH_MODE_2D);
	BIND_CONSTANT(STRETCH_MODE_VIEWPORT);
	BIND_CONSTANT(STRETCH_ASPECT_IGNORE);
	BIND_CONSTANT(STRETCH_ASPECT_KEEP);
	BIND_CONSTANT(STRETCH_ASPECT_KEEP_WIDTH);
	BIND_CONSTANT(STRETCH_ASPECT_KEEP_HEIGHT);
	BIND_CONSTANT(STRETCH_ASPECT_EXPAND);
}

// Copies the peer ids one by one, in the same order, into the pool array type that scripts use; no
// peers gives an empty array.
PoolIntArray SceneTree::_get_network_connected_peers() const {
	const Vector<int> peers = get_network_connected_peers();
	PoolIntArray ret;
	for (int i = 0; i < peers.size(); i++) {
		ret.push_back(peers[i]);
	}
	return ret;
}

// Takes a plain Object because that is what the binding can pass. The cast yields null for a null
// argument and also for an object of another class, and in both cases set_network_peer receives an
// empty reference.
void SceneTree::_set_network_peer_bind(Object *p_peer) {
	set_network_peer(Ref<NetworkedMultiplayerPeer>(Object::cast_to<NetworkedMultiplayerPeer>(p_peer)));
}

