#ifndef QV_NODE_H
#define QV_NODE_H

// Node: the base of everything that lives in the scene tree. A node has a
// name unique among its siblings, at most one parent, ordered children that
// it owns, an owner (an ancestor: the root of the saved scene it belongs
// to), group memberships, a pause mode and processing switches; it gets the
// enter, ready and exit notifications as it joins and leaves a tree.
//
// A node that walks its own children is busy (`blocked` > 0): add_child,
// remove_child and move_child on it are refused until the walk ends, and a
// node freed under a busy parent is queued for the end of the frame instead
// (freeing it there would leave a dangling child pointer in the walk).
// No walk recurses: deep trees (10,000 levels and more) cost heap, not stack;
// copies (duplicate) are built from a queue for the same reason.
//
// Remote peers reach a node only through the methods and properties it (or
// its script) gives an RPC mode; the multiplayer object it uses is its own
// when set, else its tree's.
// Main thread only, except that a node outside every tree may be made, set
// up and freed on another thread; nothing here takes a lock.

#include "core/io/multiplayer_api.h"
#include "core/object/object.h"
#include "core/string/node_path.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

#include <atomic>

class SceneTree;
class Viewport;
class Resource;

class Node : public Object {
	QVCLASS(Node, Object);

public:
	enum PauseMode : int {
		PAUSE_MODE_INHERIT,
		PAUSE_MODE_STOP,
		PAUSE_MODE_PROCESS
	};

	enum DuplicateFlags {
		DUPLICATE_SIGNALS = 1,
		DUPLICATE_GROUPS = 2,
		DUPLICATE_SCRIPTS = 4,
		DUPLICATE_USE_INSTANCING = 8
	};

	enum {
		NOTIFICATION_ENTER_TREE = 10,
		NOTIFICATION_EXIT_TREE = 11,
		NOTIFICATION_MOVED_IN_PARENT = 12,
		NOTIFICATION_READY = 13,
		NOTIFICATION_PAUSED = 14,
		NOTIFICATION_UNPAUSED = 15,
		NOTIFICATION_PHYSICS_PROCESS = 16,
		NOTIFICATION_PROCESS = 17,
		NOTIFICATION_PARENTED = 18,
		NOTIFICATION_UNPARENTED = 19,
		NOTIFICATION_INSTANCED = 20,
		NOTIFICATION_DRAG_BEGIN = 21,
		NOTIFICATION_DRAG_END = 22,
		NOTIFICATION_PATH_CHANGED = 23,
		NOTIFICATION_INTERNAL_PROCESS = 25,
		NOTIFICATION_INTERNAL_PHYSICS_PROCESS = 26,
		NOTIFICATION_POST_ENTER_TREE = 27,

		NOTIFICATION_WM_MOUSE_ENTER = 1002,
		NOTIFICATION_WM_MOUSE_EXIT = 1003,
		NOTIFICATION_WM_FOCUS_IN = 1004,
		NOTIFICATION_WM_FOCUS_OUT = 1005,
		NOTIFICATION_WM_QUIT_REQUEST = 1006,
		NOTIFICATION_WM_GO_BACK_REQUEST = 1007,
		NOTIFICATION_WM_UNFOCUS_REQUEST = 1008,
		NOTIFICATION_OS_MEMORY_WARNING = 1009,
		NOTIFICATION_TRANSLATION_CHANGED = 1010,
		NOTIFICATION_WM_ABOUT = 1011,
		NOTIFICATION_CRASH = 1012,
		NOTIFICATION_OS_IME_UPDATE = 1013,
		NOTIFICATION_APP_RESUMED = 1014,
		NOTIFICATION_APP_PAUSED = 1015,
	};

	// One membership of `grouped`.
	struct GroupData {
		bool persistent = false; // saved with the scene
		void *group = nullptr; // the tree's SceneTree::Group while inside a tree, else null
	};

	// One entry of get_groups.
	struct GroupInfo {
		StringName name;
		bool persistent = false;
	};

	// Tree order: a before b when b is greater.
	struct Comparator {
		bool operator()(const Node *p_a, const Node *p_b) const { return p_b->is_greater_than(p_a); }
	};
	// Process priority ascending, ties in tree order.
	struct ComparatorWithPriority {
		bool operator()(const Node *p_a, const Node *p_b) const {
			return p_b->data.process_priority == p_a->data.process_priority ? p_b->is_greater_than(p_a) : p_b->data.process_priority > p_a->data.process_priority;
		}
	};

	// Nodes that exist and are not inside a tree. Atomic: script threads
	// make and free nodes outside the tree while the main thread runs it.
	static std::atomic<int> orphan_node_count;
	// The characters a name may not hold, separated by blanks.
	static String invalid_character;
	// Starts the numbering of machine-made names (scene class registration).
	static void init_node_hrcr();

private:
	friend class SceneTree;
	friend struct NodeWalks;

	struct Data {
		String filename; // scene file this node is the instanced root of, else empty
		Node *parent = nullptr; // null for a root or a detached node
		Node *owner = nullptr; // a proper ancestor, or null
		Vector<Node *> children; // owned, in order
		int pos = -1; // index in the parent's children; -1 without parent
		int depth = -1; // 1 for a tree's root, parent's + 1 below; -1 outside a tree
		int blocked = 0; // > 0 while this node walks its own children
		// > 0 while the tree runs this node's own entry, ready or exit
		// callbacks: the walk goes on with the node after them.
		int tree_callbacks = 0;
		// The tree's transform flush that last told this node it moved.
		uint64_t xform_flush = 0;
		StringName name;
		SceneTree *tree = nullptr; // set while inside a tree
		bool inside_tree = false;
		bool ready_done = false; // the ready pass reached this node since it last entered
		bool ready_pending = true; // the next ready pass sends READY
		Viewport *viewport = nullptr; // nearest Viewport at or above, inside a tree
		Map<StringName, GroupData> grouped;
		List<Node *>::Element *owned_element = nullptr; // entry in owner's `owned`, while owner is set
		List<Node *> owned; // nodes whose owner is this one, in the order they got it
		PauseMode pause_mode = PAUSE_MODE_INHERIT;
		Node *pause_owner = nullptr; // nearest non-inherit node at or above, inside a tree
		int network_master = 1;
		int process_priority = 0;
		bool physics_process = false;
		bool idle_process = false;
		bool physics_process_internal = false;
		bool idle_process_internal = false;
		bool input = false;
		bool unhandled_input = false;
		bool unhandled_key_input = false;
		bool created_by_parent = false;
		bool constructing = true; // until the post-initialise notification
		bool display_folded = false;
		bool use_placeholder = false; // an instanced sub-scene to load as a placeholder
		Vector<NodePath> editable_instances; // paths (from this node) of sub-scenes shown editable
		Map<StringName, MultiplayerAPI::RPCMode> rpc_methods; // remote-call modes set on this node
		Map<StringName, MultiplayerAPI::RPCMode> rpc_properties; // remote-set modes set on this node
		Ref<MultiplayerAPI> multiplayer; // used instead of the tree's when set
		mutable NodePath *cached_path = nullptr; // owned; null until get_path computes it
	} data;

	// The three viewport input groups, by switch.
	StringName _vp_group(const char *p_prefix) const;
	void _update_input_group(bool p_on, const char *p_prefix);
	void _set_frame_switch(bool &r_flag, bool p_enable, const StringName &p_group);

	void _propagate_enter_tree();
	void _propagate_ready();
	void _propagate_exit_tree();
	void _propagate_after_exit_tree();
	void _propagate_pause_owner(Node *p_owner);
	// Hands this node (and its subtree) to p_tree, leaving its old tree first.
	void _set_tree(SceneTree *p_tree);
	void _add_child_nocheck(Node *p_child, const StringName &p_name);
	void _generate_readable_name(Node *p_child, String &r_name) const;
	bool _name_taken(const Node *p_child, const StringName &p_name) const;
	void _predelete();
	void _remove_child(Node *p_child, bool p_validate_owners);
	void _clear_cached_path();

	// Duplication.
	Node *_duplicate(int p_flags) const;
	void _duplicate_signals(const Node *p_original, Node *p_copy) const;
	void _copy_stored_properties(const Node *p_from, Node *p_to, int p_flags) const;

	// Remote calls: the four script entries.
	Variant _rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_entry(bool p_with_id, bool p_unreliable, const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	Array _get_children() const;
	Array _get_groups() const;
	void _set_name_bind(const String &p_name) { set_name(p_name); }

protected:
	void _notification(int p_notification);
	static void _bind_methods();
	// Refuses the free being asked (the node cannot go now) and queues it
	// for the end of the frame.
	void _queue_refused_free();
	// Marks this node busy walking its own children (see the header's contract).
	void _block() { data.blocked++; }
	void _unblock() { data.blocked--; }

	virtual void add_child_notify(Node *p_child) {}
	virtual void remove_child_notify(Node *p_child) {}
	virtual void move_child_notify(Node *p_child) {}

public:
	virtual String get_configuration_warning() const;

	// Names and paths.
	StringName get_name() const { return data.name; }
	void set_name(const String &p_name);
	void _validate_child_name(Node *p_child, bool p_readable = false);
	Node *get_node_or_null(const NodePath &p_path) const;
	Node *get_node(const NodePath &p_path) const;
	bool has_node(const NodePath &p_path) const;
	NodePath get_path() const;
	NodePath get_path_to(const Node *p_node) const;
	Node *find_node(const String &p_mask, bool p_recursive = true, bool p_owned = true) const;
	Node *find_parent(const String &p_mask) const;
	Node *get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftover_subpath, bool p_last_is_property = true) const;
	bool has_node_and_resource(const NodePath &p_path) const;
	Array _get_node_and_resource(const NodePath &p_path);
	// Completion of the path argument of get_node and has_node: this node
	// and the owned nodes below it, quoted.
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	// Children.
	void add_child(Node *p_child, bool p_legible_unique_name = false);
	// Attaches as the last child under p_name as given (no validation, no
	// de-duplication): instancing trusts the names a scene stores.
	void _attach_child(Node *p_child, const StringName &p_name) { _add_child_nocheck(p_child, p_name); }
	// Names the node as given (no validation): instancing gives a scene's
	// root its stored name this way.
	void _set_name_nocheck(const StringName &p_name);
	// Sets the owner without the ancestor check (instancing owns a node
	// whose parent is missing too, before it frees it); a node that has
	// another owner keeps it.
	void _set_owner_nocheck(Node *p_owner);
	void add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name = false);
	void remove_child(Node *p_child);
	void move_child(Node *p_child, int p_pos);
	void raise();
	int get_child_count() const { return data.children.size(); }
	// Whether this node walks its children now: its child list cannot change.
	bool is_busy() const { return data.blocked > 0; }
	Node *get_child(int p_index) const;
	Node *get_parent() const { return data.parent; }
	int get_index() const { return data.pos; }
	int get_position_in_parent() const { return data.pos; }
	void set_owner(Node *p_owner);
	Node *get_owner() const { return data.owner; }
	bool is_a_parent_of(const Node *p_node) const;
	bool is_greater_than(const Node *p_node) const;
	void _propagate_replace_owner(Node *p_owner, Node *p_by_owner);
	void _propagate_validate_owner();

	// The tree.
	SceneTree *get_tree() const;
	Viewport *get_viewport() const { return data.viewport; }
	bool is_inside_tree() const { return data.inside_tree; }
	int get_depth() const { return data.depth; }
	void request_ready() { data.ready_pending = true; }
	void propagate_notification(int p_notification);
	void propagate_call(const StringName &p_method, const Array &p_args = Array(), bool p_parent_first = false);

	// Groups and processing.
	void add_to_group(const StringName &p_identifier, bool p_persistent = false);
	void remove_from_group(const StringName &p_identifier);
	bool is_in_group(const StringName &p_identifier) const { return data.grouped.has(p_identifier); }
	void get_groups(List<GroupInfo> *p_groups) const;
	void set_process(bool p_process);
	bool is_processing() const { return data.idle_process; }
	void set_physics_process(bool p_process);
	bool is_physics_processing() const { return data.physics_process; }
	void set_process_internal(bool p_process);
	bool is_processing_internal() const { return data.idle_process_internal; }
	void set_physics_process_internal(bool p_process);
	bool is_physics_processing_internal() const { return data.physics_process_internal; }
	void set_process_input(bool p_enable);
	bool is_processing_input() const { return data.input; }
	void set_process_unhandled_input(bool p_enable);
	bool is_processing_unhandled_input() const { return data.unhandled_input; }
	void set_process_unhandled_key_input(bool p_enable);
	bool is_processing_unhandled_key_input() const { return data.unhandled_key_input; }
	void set_process_priority(int p_priority);
	int get_process_priority() const { return data.process_priority; }
	void set_pause_mode(PauseMode p_mode);
	PauseMode get_pause_mode() const { return data.pause_mode; }
	bool can_process() const;
	// Whether this node may get processing and input now (no report outside a tree).
	bool can_process_quiet() const;
	float get_process_delta_time() const;
	float get_physics_process_delta_time() const;
	void queue_delete();
	static Vector<Variant> make_binds(const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());

	// Scene bookkeeping.
	void set_filename(const String &p_filename) { data.filename = p_filename; }
	String get_filename() const { return data.filename; }
	void set_network_master(int p_peer_id, bool p_recursive = true);
	int get_network_master() const { return data.network_master; }
	void set_display_folded(bool p_folded) { data.display_folded = p_folded; }
	bool is_displayed_folded() const { return data.display_folded; }
	// A child its parent makes for itself (a popup, a part of a compound
	// control): copies and replacements of the parent leave it out.
	void set_created_by_parent(bool p_created) { data.created_by_parent = p_created; }
	bool is_created_by_parent() const { return data.created_by_parent; }
	void set_editable_instance(Node *p_node, bool p_editable);
	bool is_editable_instance(const Node *p_node) const;
	void set_editable_instances(const Vector<NodePath> &p_paths) { data.editable_instances = p_paths; }
	Vector<NodePath> get_editable_instances() const { return data.editable_instances; }
	void set_scene_instance_load_placeholder(bool p_enable) { data.use_placeholder = p_enable; }
	bool get_scene_instance_load_placeholder() const { return data.use_placeholder; }
	void set_editor_description(const String &p_editor_description);
	String get_editor_description() const;
	void set_import_path(const NodePath &p_import_path) {}
	NodePath get_import_path() const { return NodePath(); }
	void update_configuration_warning() {}
	void print_stray_nodes() {}

	// Copies and replacement.
	Node *duplicate(int p_flags = DUPLICATE_GROUPS | DUPLICATE_SIGNALS | DUPLICATE_SCRIPTS | DUPLICATE_USE_INSTANCING) const;
	void replace_by(Node *p_node, bool p_keep_data = false);
	void remove_and_skip();

	// Multiplayer.
	bool is_network_master() const;
	void set_custom_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) { data.multiplayer = p_multiplayer; }
	Ref<MultiplayerAPI> get_custom_multiplayer() const { return data.multiplayer; }
	Ref<MultiplayerAPI> get_multiplayer() const;
	void rpc_config(const StringName &p_method, MultiplayerAPI::RPCMode p_mode);
	void rset_config(const StringName &p_property, MultiplayerAPI::RPCMode p_mode);
	// The mode this node itself gives a method (a property), -1 for none.
	int get_node_rpc_mode(const StringName &p_member, bool p_property) const;
	void rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);
	void rset(const StringName &p_property, const Variant &p_value);
	void rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value);
	void rset_unreliable(const StringName &p_property, const Variant &p_value);
	void rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value);
	// Hands MultiplayerAPI what it needs of nodes (class registration).
	static void install_multiplayer_hooks();

	// Printing.
	void print_tree();
	void print_tree_pretty();
	String to_string() override;

	Node();
	~Node() override;
};

#endif // QV_NODE_H
