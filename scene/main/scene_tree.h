#ifndef QV_SCENE_TREE_H
#define QV_SCENE_TREE_H

// SceneTree: the main loop of a running game. It owns the root Viewport,
// keeps the groups (named sets of nodes, ordered lazily into tree or
// priority order), runs the physics step and the idle pass of every frame
// in a fixed order, hands input to the viewports, frees queued objects,
// counts down its one-shot timers and fits the root to the window (screen
// stretch).
//
// Group broadcasts walk a shared copy of the member array, so members that
// join or leave meanwhile change the group, not the walk; a node that leaves
// the tree during a walk is put in `skipped_nodes` and not called again.
// Everything runs on the main thread except queue_delete, which takes the
// tree's lock; the delete queue is freed outside that lock.

#include "core/base/mutex.h"
#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/object/resource.h"
#include "core/os/main_loop.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/self_list.h"
#include "core/templates/set.h"
#include "scene/main/node.h"

class InputEvent;
class Viewport;
class SceneTreeTimer;
class MultiplayerAPI;
class NetworkedMultiplayerPeer;
class Resource;

class SceneTree : public MainLoop {
	QVCLASS(SceneTree, MainLoop);

public:
	enum GroupCallFlags {
		GROUP_CALL_DEFAULT = 0,
		GROUP_CALL_REVERSE = 1,
		GROUP_CALL_REALTIME = 2,
		GROUP_CALL_UNIQUE = 4,
		GROUP_CALL_MULTILEVEL = 8, // with REALTIME: call_multilevel; not offered to scripts
	};

	enum StretchMode : int {
		STRETCH_MODE_DISABLED,
		STRETCH_MODE_2D,
		STRETCH_MODE_VIEWPORT,
	};

	enum StretchAspect : int {
		STRETCH_ASPECT_IGNORE,
		STRETCH_ASPECT_KEEP,
		STRETCH_ASPECT_KEEP_WIDTH,
		STRETCH_ASPECT_KEEP_HEIGHT,
		STRETCH_ASPECT_EXPAND,
	};

	// One group: its members, ordered only after `changed` was cleared.
	struct Group {
		Vector<Node *> nodes;
		bool changed = false; // a member joined or changed priority since the last sort
	};

	typedef void (*IdleCallback)();
	enum {
		MAX_IDLE_CALLBACKS = 256
	};
	enum {
		// Sent by the transform flush; the 2D and 3D node classes share it.
		NOTIFICATION_TRANSFORM_CHANGED = 2000
	};

private:
	friend class Node;

	// Key of a queued unique call: group, then method, by name identity.
	struct UGCall {
		StringName group;
		StringName call;
		bool operator<(const UGCall &p_with) const { return group == p_with.group ? call < p_with.call : group < p_with.group; }
	};

	static SceneTree *singleton;
	static IdleCallback idle_callbacks[MAX_IDLE_CALLBACKS];
	static int idle_callback_count;

	Viewport *root = nullptr; // owned
	float physics_delta = 1.0; // step given to the last iteration
	float idle_delta = 1.0; // step given to the last idle
	bool auto_accept_quit = true;
	bool quit_on_go_back = true;
	bool paused = false;
	bool quit_requested = false; // only ever goes from false to true
	bool initialized = false; // between init and finish
	bool input_handled = false; // the current event was consumed
	bool multiplayer_poll = true;
	Size2 last_window_size; // window size seen by the last idle pass
	uint64_t frame_counter = 0; // physics steps run
	uint64_t event_count = 0; // input events delivered so far, the one being delivered included
	int node_count = 0; // nodes inside the tree
	// Nodes waiting for NOTIFICATION_TRANSFORM_CHANGED, in the order they
	// asked; each is in it at most once and leaves it at the next flush.
	// While a flush runs it also holds that flush's place, an entry with no
	// node.
	SelfList<Node>::List xform_change_list;
	uint64_t xform_flush_count = 0; // flushes of the list so far

	List<ObjectID> delete_queue;
	Mutex *mutex = nullptr; // recursive; guards delete_queue only

	Map<StringName, Group> groups; // a group exists only while it has members
	int call_depth = 0; // group walks running
	Set<Node *> skipped_nodes; // left the tree during a running walk; cleared at depth 0
	Map<UGCall, Vector<Variant>> unique_calls;
	UGCall last_unique_call; // the latest key put in unique_calls (it may have been flushed since)
	bool ugc_locked = false; // while _flush_ugc runs

	List<Ref<SceneTreeTimer>> timers; // creation order; the list holds a reference

	Node *current_scene = nullptr;
	StretchMode stretch_mode = STRETCH_MODE_DISABLED;
	StretchAspect stretch_aspect = STRETCH_ASPECT_IGNORE;
	Size2i stretch_min; // design size
	real_t stretch_shrink = 1.0;
	bool use_font_oversampling = false;
	Color debug_collisions_color;
	Color debug_collision_contact_color;
	Color debug_navigation_color;
	Color debug_navigation_disabled_color;
	int collision_debug_contacts = 0;
	Ref<MultiplayerAPI> multiplayer; // always valid after construction
	Ref<Resource> collision_material; // made on first request

	Group *_ordered_group(const StringName &p_group, bool p_priority);
	// Walks a shared copy of the ordered members, passing over skipped nodes.
	template <class F>
	void _walk_group(const Vector<Node *> &p_nodes, bool p_reverse, F p_func);

	void _flush_delete_queue();
	void _update_timers(float p_delta);
	void _release_root();
	void _exit_root(); // the nodes leave the tree; the root stays allocated
	void _call_idle_callbacks();
	void _update_root_rect();
	void _check_window_size();

	// Node hooks.
	void node_added(Node *p_node);
	void node_removed(Node *p_node);
	void node_renamed(Node *p_node);

	Variant _call_group_flags(const Variant **p_args, int p_argcount, VariantCallError &r_error);
	Variant _call_group(const Variant **p_args, int p_argcount, VariantCallError &r_error);
	Array _get_nodes_in_group(const StringName &p_group);
	void _quit_bind(int p_exit_code) { quit(p_exit_code); }
	// F8 asks a remote debugger to stop the game.
	void _check_debugger_quit_key(const Ref<InputEvent> &p_event);
	// The start-up step that gives the active script debugger this tree and its multiplayer object.
	void _hand_over_to_debugger();
	PoolIntArray _get_network_connected_peers() const;
	void _set_network_peer_bind(Object *p_peer);

	// Relays of the multiplayer object's signals.
	void _network_peer_connected(int p_id);
	void _network_peer_disconnected(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

protected:
	void _notification(int p_notification);
	static void _bind_methods();

public:
	static SceneTree *get_singleton() { return singleton; }

	// Groups.
	Group *add_to_group(const StringName &p_group, Node *p_node);
	void remove_from_group(const StringName &p_group, Node *p_node);
	bool has_group(const StringName &p_identifier) const { return groups.has(p_identifier); }
	void get_nodes_in_group(const StringName &p_group, List<Node *> *p_list);
	void mark_group_changed(const StringName &p_group);
	void call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	void notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification);
	void notify_group(const StringName &p_group, int p_notification) { notify_group_flags(0, p_group, p_notification); }
	void set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value);
	void set_group(const StringName &p_group, const String &p_name, const Variant &p_value) { set_group_flags(0, p_group, p_name, p_value); }
	void _notify_group_pause(const StringName &p_group, int p_notification);
	void _call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input);
	void _flush_ugc();

	// The processing groups' names.
	static const StringName &idle_process_group();
	static const StringName &physics_process_group();
	static const StringName &idle_process_internal_group();
	static const StringName &physics_process_internal_group();

	// Main loop.
	void input_text(const String &p_text) override;
	void input_event(const Ref<InputEvent> &p_event) override;
	void init() override;
	bool iteration(float p_time) override;
	bool idle(float p_time) override;
	void finish() override;
	void drop_files(const Vector<String> &p_files, int p_from_screen = 0) override;
	void global_menu_action(const Variant &p_id, const Variant &p_meta) override;

	// Tree services.
	Viewport *get_root() const { return root; }
	void queue_delete(Object *p_object);
	void quit(int p_exit_code = -1);
	void set_pause(bool p_enabled);
	bool is_paused() const { return paused; }
	void set_input_as_handled();
	bool is_input_handled() const { return input_handled; }
	uint64_t get_frame() const { return frame_counter; }
	uint64_t get_event_count() const { return event_count; }
	int get_node_count() const { return node_count; }
	float get_physics_process_time() const { return physics_delta; }
	float get_idle_process_time() const { return idle_delta; }
	void set_auto_accept_quit(bool p_enable) { auto_accept_quit = p_enable; }
	void set_quit_on_go_back(bool p_enable) { quit_on_go_back = p_enable; }
	void set_multiplayer_poll_enabled(bool p_enabled) { multiplayer_poll = p_enabled; }
	bool is_multiplayer_poll_enabled() const { return multiplayer_poll; }
	void flush_transform_notifications();
	SelfList<Node>::List &get_xform_change_list() { return xform_change_list; }
	void tree_changed();
	static void add_idle_callback(IdleCallback p_callback);

	// Timers.
	Ref<SceneTreeTimer> create_timer(float p_delay_sec, bool p_process_pause = true);

	// Scenes and stretch.
	Error change_scene(const String &p_path);
	// p_scene: a PackedScene (an invalid one just removes the current scene).
	Error change_scene_to(const Ref<Resource> &p_scene);
	Error reload_current_scene();
	void set_current_scene(Node *p_scene);
	Node *get_current_scene() const { return current_scene; }
	void _change_scene(Node *p_to);
	void set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, real_t p_shrink = 1);
	void set_use_font_oversampling(bool p_oversampling);
	bool is_using_font_oversampling() const { return use_font_oversampling; }
	void set_debug_collisions_hint(bool p_enabled) {}
	bool is_debugging_collisions_hint() const { return false; }
	void set_debug_navigation_hint(bool p_enabled) {}
	bool is_debugging_navigation_hint() const { return false; }
	void set_edited_scene_root(Node *p_node) {}
	Node *get_edited_scene_root() const { return nullptr; }
	Color get_debug_collisions_color() const { return debug_collisions_color; }
	Color get_debug_collision_contact_color() const { return debug_collision_contact_color; }
	Color get_debug_navigation_color() const { return debug_navigation_color; }
	Color get_debug_navigation_disabled_color() const { return debug_navigation_disabled_color; }
	int get_collision_debug_contact_count() const { return collision_debug_contacts; }
	// The 3D debug material of collision shapes; null without the 3D material class.
	Ref<Resource> get_debug_collision_material();
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	// Multiplayer: the tree's API object, rooted at the root; the rest
	// forward to it.
	void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer);
	Ref<MultiplayerAPI> get_multiplayer() const;
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const;
	bool is_network_server() const;
	bool has_network_peer() const;
	int get_network_unique_id() const;
	Vector<int> get_network_connected_peers() const;
	int get_rpc_sender_id() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;

	SceneTree();
	~SceneTree() override;
};

#endif // QV_SCENE_TREE_H
