// SceneTree: changing the current scene (deferred to the next message
// flush), the debug collision material and the multiplayer hooks.

#include "core/io/dir_access.h"
#include "core/io/resource_loader.h"
#include "core/io/multiplayer_api.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/templates/set.h"
#include "scene/main/scene_instancing.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

// ---- Scene changing ----------------------------------------------------------

// Loaded without a type hint: a path to another kind of resource loads and
// is turned away here, with no report.
Error SceneTree::change_scene(const String &p_path) {
	Ref<Resource> new_scene = ResourceLoader::load(p_path);
	if (!SceneInstancing::is_packed_scene(new_scene)) {
		return ERR_CANT_OPEN;
	}
	return change_scene_to(new_scene);
}

Error SceneTree::change_scene_to(const Ref<Resource> &p_scene) {
	Node *new_scene = nullptr;
	if (SceneInstancing::is_packed_scene(p_scene)) {
		new_scene = SceneInstancing::instance(p_scene);
		ERR_FAIL_COND_V(!new_scene, ERR_CANT_CREATE);
	}
	// One argument even when it is null: the call then only removes the
	// current scene.
	const Variant arg = new_scene;
	const Variant *args[1] = { &arg };
	MessageQueue::get_singleton()->push_call(get_instance_id(), "_change_scene", args, 1);
	return OK;
}

Error SceneTree::reload_current_scene() {
	ERR_FAIL_COND_V(!current_scene, ERR_UNCONFIGURED);
	return change_scene(current_scene->get_filename());
}

// ---- Debug drawing -------------------------------------------------------------

Ref<Resource> SceneTree::get_debug_collision_material() {
	if (collision_material.is_valid()) {
		return collision_material;
	}
	// The 3D material class stands above the tree; it is reached by name,
	// and a program without it has no debug material.
	const StringName cls = "SpatialMaterial";
	if (!ClassDB::class_exists(cls)) {
		return Ref<Resource>();
	}
	Ref<Resource> mat = Ref<Resource>(Object::cast_to<Resource>(ClassDB::instance(cls)));
	// A class that could not be made (disabled) gives no material: the
	// calls below would go through null.
	ERR_FAIL_COND_V(mat.is_null(), Ref<Resource>());
	static const char *const calls[][2] = {
		{ "set_flag", "FLAG_UNSHADED" },
		{ "set_feature", "FEATURE_TRANSPARENT" },
		{ "set_flag", "FLAG_SRGB_VERTEX_COLOR" },
		{ "set_flag", "FLAG_ALBEDO_FROM_VERTEX_COLOR" },
	};
	for (const auto &c : calls) {
		mat->call(c[0], ClassDB::get_integer_constant(cls, c[1]), true, Variant(), Variant(), Variant());
	}
	mat->call("set_albedo", get_debug_collisions_color(), Variant(), Variant(), Variant(), Variant());
	collision_material = mat;
	return collision_material;
}

// ---- Editor completion ------------------------------------------------------------

void SceneTree::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	if (p_function != "change_scene") {
		return;
	}
	DirAccessRef dir_access(DirAccess::create(DirAccess::ACCESS_RESOURCES));
	List<String> directories;
	directories.push_back("res://");
	// Each folder is entered once, so a link back up cannot loop.
	Set<String> seen;
	while (!directories.empty()) {
		const String dir = directories.back()->get();
		directories.erase(directories.back());
		if (seen.has(dir) || dir_access->change_dir(dir) != OK) {
			continue;
		}
		seen.insert(dir);
		const String current = dir_access->get_current_dir();
		dir_access->list_dir_begin();
		for (String filename = dir_access->get_next(); filename != ""; filename = dir_access->get_next()) {
			if (filename == "." || filename == "..") {
				continue;
			}
			if (dir_access->current_is_dir()) {
				directories.push_back(current.plus_file(filename));
			} else if (filename.ends_with(".tscn") || filename.ends_with(".scn")) {
				r_options->push_back("\"" + current.plus_file(filename) + "\"");
			}
		}
		dir_access->list_dir_end();
	}
}

// ---- Debugger --------------------------------------------------------------------

void SceneTree::_check_debugger_quit_key(const Ref<InputEvent> &p_event) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || !debugger->is_remote()) {
		return;
	}
	Ref<InputEventKey> k = p_event;
	if (k.is_valid() && k->is_pressed() && !k->is_echo() && k->get_scancode() == KEY_F8) {
		debugger->request_quit(); // the key still reaches the game
	}
}

// ---- Multiplayer ------------------------------------------------------------------

// The multiplayer object's signals and the tree's relays of them.
static const char *const multiplayer_relays[5][2] = {
	{ "network_peer_connected", "_network_peer_connected" },
	{ "network_peer_disconnected", "_network_peer_disconnected" },
	{ "connected_to_server", "_connected_to_server" },
	{ "connection_failed", "_connection_failed" },
	{ "server_disconnected", "_server_disconnected" },
};

void SceneTree::set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) {
	ERR_FAIL_COND(!p_multiplayer.is_valid());
	if (multiplayer.is_valid()) {
		for (const auto &relay : multiplayer_relays) {
			multiplayer->disconnect(relay[0], this, relay[1]);
		}
	}
	multiplayer = p_multiplayer;
	multiplayer->set_root_node(root);
	for (const auto &relay : multiplayer_relays) {
		multiplayer->connect(relay[0], this, relay[1]);
	}
}

Ref<MultiplayerAPI> SceneTree::get_multiplayer() const {
	return multiplayer;
}

void SceneTree::_network_peer_connected(int p_id) {
	emit_signal("network_peer_connected", p_id);
}

void SceneTree::_network_peer_disconnected(int p_id) {
	emit_signal("network_peer_disconnected", p_id);
}

void SceneTree::_connected_to_server() {
	emit_signal("connected_to_server");
}

void SceneTree::_connection_failed() {
	emit_signal("connection_failed");
}

void SceneTree::_server_disconnected() {
	emit_signal("server_disconnected");
}

void SceneTree::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer) {
	multiplayer->set_network_peer(p_network_peer);
}

Ref<NetworkedMultiplayerPeer> SceneTree::get_network_peer() const {
	return multiplayer->get_network_peer();
}

bool SceneTree::is_network_server() const {
	return multiplayer->is_network_server();
}

bool SceneTree::has_network_peer() const {
	return multiplayer->has_network_peer();
}

int SceneTree::get_network_unique_id() const {
	return multiplayer->get_network_unique_id();
}

Vector<int> SceneTree::get_network_connected_peers() const {
	return multiplayer->get_network_connected_peers();
}

int SceneTree::get_rpc_sender_id() const {
	return multiplayer->get_rpc_sender_id();
}

void SceneTree::set_refuse_new_network_connections(bool p_refuse) {
	multiplayer->set_refuse_new_network_connections(p_refuse);
}

bool SceneTree::is_refusing_new_network_connections() const {
	return multiplayer->is_refusing_new_network_connections();
}
