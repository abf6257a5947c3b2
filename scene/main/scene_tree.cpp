#include "scene/main/scene_tree.h"

#include "core/config/project_settings.h"
#include "core/io/multiplayer_api.h"
#include "core/io/resource_loader.h"
#include "core/object/message_queue.h"
#include "core/object/object_connection.h"
#include "core/os/engine.h"
#include "core/os/input_default.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/debugger/script_debugger_remote.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/redoru_rezize.h"

SceneTree *SceneTree::singleton = nullptr;
SceneTree::IdleCallback SceneTree::idle_callbacks[SceneTree::MAX_IDLE_CALLBACKS];
int SceneTree::idle_callback_count = 0;

SceneTree::SceneTree() {
	if (!singleton) {
		singleton = this;
	}
	mutex = Mutex::create(true);

	debug_collisions_color = GLOBAL_DEF("debug/shapes/collision/shape_color", Color(0.0, 0.6, 0.7, 0.5));
	debug_collision_contact_color = GLOBAL_DEF("debug/shapes/collision/contact_color", Color(1.0, 0.2, 0.1, 0.8));
	debug_navigation_color = GLOBAL_DEF("debug/shapes/navigation/geometry_color", Color(0.1, 1.0, 0.7, 0.4));
	debug_navigation_disabled_color = GLOBAL_DEF("debug/shapes/navigation/disabled_geometry_color", Color(1.0, 0.7, 0.1, 0.4));
	collision_debug_contacts = GLOBAL_DEF("debug/shapes/collision/max_contacts_displayed", 10000);
	ProjectSettings::get_singleton()->set_custom_property_info("debug/shapes/collision/max_contacts_displayed", PropertyInfo(Variant::INT, "debug/shapes/collision/max_contacts_displayed", PROPERTY_HINT_RANGE, "0,20000,1"));

	root = memnew(Viewport);
	root->set_name("root");
	// Every size or usage change of a sized target rebuilds its buffers: the
	// root's target waits for start-up's settings and is made once, at init.
	root->hold_server_size(true);
	root->set_handle_input_locally(false);
	if (!root->get_world().is_valid()) {
		root->set_world(Ref<World>(memnew(World)));
	}
	set_multiplayer(Ref<MultiplayerAPI>(memnew(MultiplayerAPI)));
	// The window hears positional sound: the players look for listening
	// viewports, and the root is the one every game has.
	root->set_as_audio_listener(true);
	root->set_as_audio_listener_2d(true);

	// The root's world keeps its reflection probes' reflections in an atlas
	// of this size and subdivision (given to it below).
	const int ref_atlas_size = _GLOBAL_DEF("rendering/quality/reflections/atlas_size", 2048, true);
	ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/reflections/atlas_size", PropertyInfo(Variant::INT, "rendering/quality/reflections/atlas_size", PROPERTY_HINT_RANGE, "0,8192,or_greater"));
	const int ref_atlas_subdiv = _GLOBAL_DEF("rendering/quality/reflections/atlas_subdiv", 8, true);
	ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/reflections/atlas_subdiv", PropertyInfo(Variant::INT, "rendering/quality/reflections/atlas_subdiv", PROPERTY_HINT_RANGE, "0,32,or_greater"));
	const int msaa = GLOBAL_DEF("rendering/quality/filters/msaa", 0);
	ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/filters/msaa", PropertyInfo(Variant::INT, "rendering/quality/filters/msaa", PROPERTY_HINT_ENUM, "Disabled,2x,4x,8x,16x,AndroidVR 2x,AndroidVR 4x"));
	root->set_msaa(Viewport::MSAA(msaa));
	root->set_use_fxaa(GLOBAL_DEF("rendering/quality/filters/use_fxaa", false));
	_GLOBAL_DEF("rendering/quality/depth/hdr", true, true);
	GLOBAL_DEF("rendering/quality/depth/hdr.mobile", false);
	root->set_hdr(ProjectSettings::get_singleton()->get("rendering/quality/depth/hdr"));
	RedoruRezize::get_singleton()->scenario_set_reflection_atlas_size(root->get_world()->get_scenario(), ref_atlas_size, ref_atlas_subdiv);
	const String env_path = String(GLOBAL_DEF("rendering/environment/default_environment", "")).strip_edges();
	ProjectSettings::get_singleton()->set_custom_property_info("rendering/environment/default_environment", PropertyInfo(Variant::STRING, "rendering/environment/default_environment", PROPERTY_HINT_FILE, "*.tres,*.res"));
	// The project's environment lights whatever 3D the root shows unless a
	// scene brings its own.
	if (env_path != "") {
		const Ref<Environment> env = ResourceLoader::load(env_path);
		if (env.is_valid()) {
			root->get_world()->set_fallback_environment(env);
		} else {
			ERR_PRINT(RTR("Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded."));
		}
	}

	last_window_size = OS::get_singleton()->get_window_size();
	_update_root_rect();

	_hand_over_to_debugger();
	root->set_physics_object_picking(GLOBAL_DEF("physics/common/enable_object_picking", true));
}

void SceneTree::_hand_over_to_debugger() {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger) {
		return;
	}
	// Checked by type too: a debugger may call itself remote without being ours.
	ScriptDebuggerRemote *remote = debugger->is_remote() ? dynamic_cast<ScriptDebuggerRemote *>(debugger) : nullptr;
	if (remote) {
		remote->set_scene_tree(this);
	}
	debugger->set_multiplayer(multiplayer);
}

SceneTree::~SceneTree() {
	// The debugger outlives trees: it must not keep pointing at this one.
	ScriptDebuggerRemote *remote = dynamic_cast<ScriptDebuggerRemote *>(ScriptDebugger::get_singleton());
	if (remote && remote->get_scene_tree() == this) {
		remote->set_scene_tree(nullptr);
	}
	_release_root();
	timers.clear();
	if (mutex) {
		memdelete(mutex);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void SceneTree::_release_root() {
	if (!root) {
		return;
	}
	_exit_root();
	memdelete(root);
	root = nullptr;
}

void SceneTree::_exit_root() {
	if (!root || !root->is_inside_tree()) {
		return;
	}
	root->_set_tree(nullptr);
	root->_propagate_after_exit_tree();
}

// ---- Node hooks --------------------------------------------------------------

void SceneTree::node_added(Node *p_node) {
	emit_signal(SceneStringNames::get_singleton()->node_added, p_node);
}

void SceneTree::node_removed(Node *p_node) {
	if (current_scene == p_node) {
		current_scene = nullptr;
	}
	emit_signal(SceneStringNames::get_singleton()->node_removed, p_node);
	if (call_depth > 0) {
		skipped_nodes.insert(p_node);
	}
}

void SceneTree::node_renamed(Node *p_node) {
	emit_signal(SceneStringNames::get_singleton()->node_renamed, p_node);
}

void SceneTree::tree_changed() {
	emit_signal(SceneStringNames::get_singleton()->tree_changed, nullptr, 0);
}

// ---- Main loop ----------------------------------------------------------------

void SceneTree::init() {
	initialized = true;
	root->hold_server_size(false);
	root->_set_tree(this);
	MainLoop::init();
}

bool SceneTree::iteration(float p_time) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	frame_counter++;
	flush_transform_notifications();
	MainLoop::iteration(p_time);
	physics_delta = p_time;
	emit_signal(sn->physics_frame, nullptr, 0);
	_notify_group_pause(sn->physics_process_internal, Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
	_notify_group_pause(sn->physics_process, Node::NOTIFICATION_PHYSICS_PROCESS);
	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, sn->_viewports, sn->update_worlds);
	_flush_delete_queue();
	_call_idle_callbacks();
	return quit_requested;
}

bool SceneTree::idle(float p_time) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	MainLoop::idle(p_time);
	idle_delta = p_time;
	if (multiplayer_poll) {
		multiplayer->poll(); // a pointer test while no network peer is set
	}
	emit_signal(sn->idle_frame, nullptr, 0);
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	_notify_group_pause(sn->idle_process_internal, Node::NOTIFICATION_INTERNAL_PROCESS);
	_notify_group_pause(sn->idle_process, Node::NOTIFICATION_PROCESS);
	_check_window_size();
	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, sn->_viewports, sn->update_worlds);
	_flush_delete_queue();
	_update_timers(p_time);
	flush_transform_notifications();
	_call_idle_callbacks();
	return quit_requested;
}

void SceneTree::_check_window_size() {
	const Size2 win = OS::get_singleton()->get_window_size();
	if (win.x != last_window_size.x || win.y != last_window_size.y) {
		last_window_size = win;
		_update_root_rect();
		emit_signal(SceneStringNames::get_singleton()->screen_resized, nullptr, 0);
	}
}

void SceneTree::input_event(const Ref<InputEvent> &p_event) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	event_count++;
	input_handled = false;
	const Ref<InputEvent> ev = p_event; // kept for the whole delivery
	MainLoop::input_event(ev);
	call_group_flags(GROUP_CALL_REALTIME, sn->_viewports, sn->_vp_input, ev);
	_check_debugger_quit_key(ev);
	_flush_ugc();
	if (!input_handled) {
		call_group_flags(GROUP_CALL_REALTIME, sn->_viewports, sn->_vp_unhandled_input, ev);
		_flush_ugc();
	}
	_call_idle_callbacks();
}

void SceneTree::input_text(const String &p_text) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	call_group_flags(GROUP_CALL_REALTIME, sn->_viewports, sn->_vp_input_text, p_text);
}

void SceneTree::finish() {
	_flush_delete_queue();
	_flush_ugc();
	initialized = false;
	// The nodes leave the tree before any script thread is waited for: a
	// node's leaving is where it tells its worker to stop. The tree keeps its
	// own script until the root is freed, so the nodes' last callbacks can
	// still reach it: taken away first, a node's call to it on leaving (to
	// keep what the game saves at quit) would be lost without a word.
	_finalize_script();
	_exit_root();
	_wait_for_script_threads();
	_release_root();
	_release_script();
	for (List<Ref<SceneTreeTimer>>::Element *E = timers.front(); E; E = E->next()) {
		List<Object::Connection> connections;
		E->get()->get_all_signal_connections(&connections);
		for (List<Object::Connection>::Element *C = connections.front(); C; C = C->next()) {
			E->get()->disconnect(C->get().signal, C->get().target, C->get().method);
		}
	}
	timers.clear();
}

void SceneTree::drop_files(const Vector<String> &p_files, int p_from_screen) {
	emit_signal("files_dropped", p_files, p_from_screen);
	MainLoop::drop_files(p_files, p_from_screen);
}

void SceneTree::global_menu_action(const Variant &p_id, const Variant &p_meta) {
	emit_signal("global_menu_action", p_id, p_meta);
	MainLoop::global_menu_action(p_id, p_meta);
}

void SceneTree::_call_idle_callbacks() {
	for (int i = 0; i < idle_callback_count; i++) {
		idle_callbacks[i]();
	}
}

void SceneTree::add_idle_callback(IdleCallback p_callback) {
	ERR_FAIL_COND(idle_callback_count >= MAX_IDLE_CALLBACKS);
	idle_callbacks[idle_callback_count++] = p_callback;
}

void SceneTree::flush_transform_notifications() {
	// A marker in the list holds the flush's place: the node after it is
	// told next. A handler's move queues a 3D node at the front, before the
	// marker, so it waits for the next flush; a 2D item is appended at the
	// back and is told in this one. The marker is read again after each
	// notification, since a handler may take other entries out (or free
	// their nodes). A node already told in this flush (a 2D item that moves
	// itself, or items that move each other) is stepped over and kept for
	// the next flush, so handlers cannot keep the loop going.
	const uint64_t flush = ++xform_flush_count;
	SelfList<Node> place(nullptr);
	xform_change_list.add(&place);
	while (SelfList<Node> *n = place.next()) {
		Node *node = n->self();
		if (!node || node->data.xform_flush == flush) {
			// Told already in this flush, or the marker of the flush whose
			// handler started this one.
			xform_change_list.remove(&place);
			xform_change_list.insert_after(&place, n);
			continue;
		}
		xform_change_list.remove(n);
		node->data.xform_flush = flush;
		node->notification(NOTIFICATION_TRANSFORM_CHANGED);
	}
	xform_change_list.remove(&place);
}

void SceneTree::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_WM_QUIT_REQUEST:
		case NOTIFICATION_WM_GO_BACK_REQUEST:
			if (root) {
				root->propagate_notification(p_notification);
			}
			if (p_notification == NOTIFICATION_WM_QUIT_REQUEST ? auto_accept_quit : quit_on_go_back) {
				quit_requested = true;
			}
			break;
		case NOTIFICATION_WM_UNFOCUS_REQUEST:
			notify_group_flags(GROUP_CALL_REALTIME | GROUP_CALL_MULTILEVEL, SceneStringNames::get_singleton()->input, p_notification);
			if (root) {
				root->propagate_notification(p_notification);
			}
			break;
		case NOTIFICATION_WM_FOCUS_IN:
			// A touch that drove the mouse when focus was lost never lifts;
			// it still drives it when the emulation was switched off since.
			if (InputDefault *id = Object::cast_to<InputDefault>(Input::get_singleton())) {
				id->raise_touch_mouse();
			}
			if (root) {
				root->propagate_notification(p_notification);
			}
			break;
		case NOTIFICATION_WM_MOUSE_ENTER:
		case NOTIFICATION_WM_MOUSE_EXIT:
		case NOTIFICATION_WM_FOCUS_OUT:
		case NOTIFICATION_OS_MEMORY_WARNING:
		case NOTIFICATION_TRANSLATION_CHANGED:
		case NOTIFICATION_WM_ABOUT:
		case NOTIFICATION_CRASH:
		case NOTIFICATION_OS_IME_UPDATE:
		case NOTIFICATION_APP_RESUMED:
		case NOTIFICATION_APP_PAUSED:
			if (root) {
				root->propagate_notification(p_notification);
			}
			break;
		default:
			break;
	}
}

// ---- Delete queue, quitting, pausing ------------------------------------------

static bool _is_engine_singleton(const Object *p_object) {
	if (!Engine::get_singleton()) {
		return false;
	}
	List<Engine::Singleton> singletons;
	Engine::get_singleton()->get_singletons(&singletons);
	for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		if (E->get().ptr == p_object) {
			return true;
		}
	}
	return false;
}

void SceneTree::queue_delete(Object *p_object) {
	MutexLock lock(mutex);
	ERR_FAIL_NULL(p_object);
	// A reference-counted object belongs to its references, a singleton to
	// the engine and the root to this tree: freeing any of them here would
	// leave their holders pointing at freed memory.
	ERR_FAIL_COND_MSG(Object::cast_to<Reference>(p_object), "Can't queue a reference-counted object for deletion; drop its references instead.");
	ERR_FAIL_COND_MSG(_is_engine_singleton(p_object), "Can't queue an engine singleton for deletion.");
	ERR_FAIL_COND_MSG(p_object == root, "Can't queue the scene tree's root for deletion: the tree owns it and frees it when it ends.");
	p_object->_set_queued_for_deletion(true);
	delete_queue.push_back(p_object->get_instance_id());
}

// The queue is taken out under the lock and freed outside it, so a
// destructor that waits on a thread queueing more objects cannot deadlock;
// what the frees queue runs in the same flush, in order.
void SceneTree::_flush_delete_queue() {
	while (true) {
		List<ObjectID> batch;
		{
			MutexLock lock(mutex);
			if (delete_queue.empty()) {
				return;
			}
			SWAP(batch, delete_queue);
		}
		while (batch.size()) {
			Object *obj = ObjectDB::get_instance(batch.front()->get());
			batch.erase(batch.front());
			if (obj) {
				memdelete(obj);
			}
		}
	}
}

void SceneTree::quit(int p_exit_code) {
	if (p_exit_code >= 0) {
		OS::get_singleton()->set_exit_code(p_exit_code);
	}
	quit_requested = true;
}

void SceneTree::set_pause(bool p_enabled) {
	if (p_enabled == paused) {
		return;
	}
	paused = p_enabled;
	if (PhysicsServer::get_singleton()) {
		PhysicsServer::get_singleton()->set_active(!p_enabled);
	}
	if (Physics2DServer::get_singleton()) {
		Physics2DServer::get_singleton()->set_active(!p_enabled);
	}
	if (root) {
		root->propagate_notification(p_enabled ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
	}
}

void SceneTree::set_input_as_handled() {
	input_handled = true;
}

// ---- Timers --------------------------------------------------------------------

Ref<SceneTreeTimer> SceneTree::create_timer(float p_delay_sec, bool p_process_pause) {
	Ref<SceneTreeTimer> stt;
	stt.instance();
	stt->set_pause_mode_process(p_process_pause);
	stt->set_time_left(p_delay_sec);
	timers.push_back(stt);
	return stt;
}

void SceneTree::_update_timers(float p_delta) {
	List<Ref<SceneTreeTimer>>::Element *L = timers.back();
	for (List<Ref<SceneTreeTimer>>::Element *E = timers.front(); E;) {
		List<Ref<SceneTreeTimer>>::Element *N = E->next();
		const bool last = E == L;
		if (!paused || E->get()->is_pause_mode_process()) {
			const float left = E->get()->get_time_left() - p_delta;
			E->get()->set_time_left(left);
			if (left < 0) {
				E->get()->emit_signal(SceneStringNames::get_singleton()->timeout, nullptr, 0);
				timers.erase(E);
			}
		}
		if (last) {
			break;
		}
		E = N;
	}
}

// ---- Current scene ---------------------------------------------------------------

void SceneTree::set_current_scene(Node *p_scene) {
	ERR_FAIL_COND(p_scene && p_scene->get_parent() != root);
	current_scene = p_scene;
}

void SceneTree::_change_scene(Node *p_to) {
	if (current_scene) {
		memdelete(current_scene);
		current_scene = nullptr;
	}
	if (quit_requested) {
		if (p_to) {
			memdelete(p_to);
		}
		return;
	}
	if (p_to) {
		current_scene = p_to;
		root->add_child(p_to);
	}
}
