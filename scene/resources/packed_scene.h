#ifndef QV_PACKED_SCENE_H
#define QV_PACKED_SCENE_H

// SceneState: a scene in packed form. Flat tables: names and values shared
// by all records, one node record per stored node (record 0 the root,
// parents before children) and one record per signal connection. A node id
// in a record is a record index, or FLAG_PATH_ID plus an index into
// node_paths (a node reached by path from the root). Producers: the packer
// (pack), the text scene reader (the append operations) and the stored
// dictionary (set_bundled_scene, the "_bundled" property of PackedScene).
//
// PackedScene: the resource that owns one SceneState and instances it.
//
// A scene file is code: it names classes and may attach scripts and make
// connections. A state read from outside the game's own files instances in
// safe mode: no "script" property is set and no connection is made. That
// follows where the records came from, not the path the state has now:
// records packed by the game or read from its own files stay trusted under
// any later path (a save slot in user://), and records read from outside
// stay safe under any later path (renaming them res:// runs no code). The
// origin is given by pack, or by whoever made the state from bytes it read
// (set_safe_mode, through Resource::set_read_in_safe_mode): the format
// readers by the file they read, whatever path they leave (none, read
// again past the cache), and the decoders of values, which take an object
// as data, never code. A dictionary given later keeps that origin. Records
// given by code (a dictionary, appends) take it from the first path they
// carry. A copy (duplicate, a copy local to a scene) keeps its source's.
//
// Reading is bounded: every id is checked against its table before
// instancing uses it (a bad state is refused with a report, nothing is read
// outside a table); a dictionary whose records run past their arrays is
// refused whole; a scene that instances itself, directly or through a chain
// of sub-scenes, is refused, and sub-scenes nest at most MAX_INSTANCE_DEPTH
// deep and never past the end of the thread's native stack. Instancing is linear in the number of records: parent paths are
// resolved once per distinct path and per call.
//
// One thread at a time per state; no locks.

#include "core/object/resource.h"
#include "core/string/node_path.h"
#include "core/templates/hash_map.h"
#include "core/templates/pool_vector.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"
#include "core/variant/dictionary.h"

class Node;
class PackedScene;

class SceneState : public Reference {
	QVCLASS(SceneState, Reference);

public:
	enum {
		FLAG_MASK = 0xFFFFFF,
		FLAG_PATH_ID = 0x40000000,
		FLAG_PLACEHOLDER_INSTANCE = 0x40000000,
		PARENT_NOT_SAVED = 0x7FFFFFFF,
		TYPE_FROM_INSTANCE = 0x7FFFFFFF,
		NAME_INDEX_SHIFT = 18,
		NAME_ID_MASK = 0x3FFFF,
		// Sub-scenes inside sub-scenes, counted from the outermost call.
		// Each level instances the next inside its own call, about 1.7 KiB
		// of native stack in the sanitizer build (less in release): 1024
		// levels take under 2 MiB of the main thread's 8 MiB. A thread with
		// a smaller stack is also stopped near its end (native_stack_floor).
		MAX_INSTANCE_DEPTH = 1024,
	};

	enum GenEditState {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
	};

	struct NodeData {
		int parent = -1; // node id; -1 for the root
		int owner = -1; // node id; -1 for none
		int type = TYPE_FROM_INSTANCE; // name id, or TYPE_FROM_INSTANCE
		int name = -1; // name id
		int instance = -1; // value id (FLAG_PLACEHOLDER_INSTANCE: a path String), or -1
		int index = -1; // position among the parent's children; -1: none stored
		struct Property {
			int name; // name id
			int value; // value id
		};
		Vector<Property> properties;
		Vector<int> groups; // name ids
	};

	struct ConnectionData {
		int from = 0; // node id
		int to = 0; // node id
		int signal = 0; // name id
		int method = 0; // name id
		int flags = 0;
		Vector<int> binds; // value ids
	};

private:
	Vector<StringName> names; // the name table
	Vector<Variant> variants; // the value table
	Vector<NodePath> node_paths; // paths from the root, for ids with FLAG_PATH_ID
	Vector<NodePath> editable_instances;
	mutable HashMap<NodePath, int> node_index_by_path; // filled by edit-state instancing only (never here)
	mutable Map<int, int> base_scene_remap; // filled by find_node_by_path only
	int base_scene = -1; // value id of the inherited scene, or -1
	Vector<NodeData> nodes;
	Vector<ConnectionData> connections;
	String path; // resource path of the owning scene
	uint64_t last_modified_time = 0;
	enum Origin {
		ORIGIN_UNKNOWN, // records from a dictionary or appends, no path yet
		ORIGIN_GAME, // packed by the game, or read from its own files
		ORIGIN_OUTSIDE, // read from outside the game's own files
	};
	Origin origin = ORIGIN_UNKNOWN;
	// What the maker of the state said of the bytes it read (set_safe_mode);
	// records from a dictionary given later take it before any path.
	Origin read_origin = ORIGIN_UNKNOWN;

	// Whether the ids instancing uses without a check of its own (types,
	// names, instances, stored paths, connection names and binds) lie
	// inside their tables; reports the first fault. Record indices and
	// property and group ids are checked by instancing in their record's
	// step.
	bool _check_ids() const;
	// The path of record p_idx (for_parent: of its parent).
	NodePath _record_path(int p_idx, bool p_for_parent) const;
	// The path a node id stands for (record or stored path).
	NodePath _id_path(int p_id) const;
	Ref<SceneState> get_base_state() const;
	bool _instances_safely() const;

	// Packing: one node's record and one node's connections. Each says
	// whether the walk goes on into the node's children (r_idx: the index
	// they get as their parent's; r_walk_children).
	Error _parse_node(Node *p_owner, Node *p_node, int p_parent_idx, int &r_idx, Map<StringName, int> &name_map, HashMap<Variant, int, VariantHasher, VariantComparator> &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map);
	Error _parse_connections(Node *p_owner, Node *p_node, bool &r_walk_children, Map<StringName, int> &name_map, HashMap<Variant, int, VariantHasher, VariantComparator> &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map);

protected:
	static void _bind_methods();

public:
	static int _nm_get_string(const String &p_string, Map<StringName, int> &name_map);
	static int _vm_get_variant(const Variant &p_variant, HashMap<Variant, int, VariantHasher, VariantComparator> &variant_map);

	// Appending (no search for equal entries).
	int add_name(const StringName &p_name);
	int add_value(const Variant &p_value);
	int add_node_path(const NodePath &p_path);
	int add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index);
	void add_node_property(int p_node, int p_name, int p_value);
	void add_node_group(int p_node, int p_group);
	void add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds);
	void add_editable_instance(const NodePath &p_path);
	void set_base_scene(int p_idx);
	virtual void set_last_modified_time(uint64_t p_time) { last_modified_time = p_time; }
	uint64_t get_last_modified_time() const { return last_modified_time; }
	void clear();

	void set_path(const String &p_path);
	String get_path() const { return path; }
	// Marks a state read from a file outside the game's own, or from data
	// (or, false, from one of the game's own files).
	void set_safe_mode(bool p_safe) { origin = read_origin = p_safe ? ORIGIN_OUTSIDE : ORIGIN_GAME; }
	bool is_safe_mode() const { return origin == ORIGIN_OUTSIDE; }
	// Gives this state the origin of p_state, whose records it holds a copy of.
	void take_origin_of(const SceneState &p_state) {
		origin = p_state.origin;
		read_origin = p_state.read_origin;
	}

	// The stored dictionary form ("_bundled").
	Dictionary get_bundled_scene() const;
	void set_bundled_scene(const Dictionary &p_dictionary);

	// Queries.
	int get_node_count() const { return nodes.size(); }
	int get_connection_count() const { return connections.size(); }
	StringName get_node_type(int p_idx) const;
	StringName get_node_name(int p_idx) const;
	int get_node_index(int p_idx) const;
	bool is_node_instance_placeholder(int p_idx) const;
	String get_node_instance_placeholder(int p_idx) const;
	Ref<PackedScene> get_node_instance(int p_idx) const;
	Vector<StringName> get_node_groups(int p_idx) const;
	PoolStringArray _get_node_groups(int p_idx) const;
	NodePath get_node_path(int p_idx, bool p_for_parent = false) const;
	NodePath get_node_owner_path(int p_idx) const;
	int get_node_property_count(int p_idx) const;
	StringName get_node_property_name(int p_idx, int p_prop) const;
	Variant get_node_property_value(int p_idx, int p_prop) const;
	NodePath get_connection_source(int p_idx) const;
	NodePath get_connection_target(int p_idx) const;
	StringName get_connection_signal(int p_idx) const;
	StringName get_connection_method(int p_idx) const;
	int get_connection_flags(int p_idx) const;
	Array get_connection_binds(int p_idx) const;
	Vector<NodePath> get_editable_instances() const { return editable_instances; }

	int find_node_by_path(const NodePath &p_node) const;
	Variant get_property_value(int p_node, const StringName &p_property, bool &found) const;
	bool is_node_in_group(int p_node, const StringName &p_group) const;
	bool is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const;
	bool has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method) const;

	// Builds a new node tree (only GEN_EDIT_STATE_DISABLED is used); null on failure.
	Node *instance(GenEditState p_edit_state) const;
	// Replaces the state with the tree below and including p_scene.
	Error pack(Node *p_scene);

	// Table sizes, for the readers that check ids.
	int get_name_table_size() const { return names.size(); }
	int get_value_table_size() const { return variants.size(); }
	int get_node_path_count() const { return node_paths.size(); }
};

DECLARE_RELOCATABLE(SceneState::NodeData)
DECLARE_RELOCATABLE(SceneState::ConnectionData)

class PackedScene : public Resource {
	QVCLASS(PackedScene, Resource);

	Ref<SceneState> state; // never null

	void _set_bundled_scene(const Dictionary &p_scene) { state->set_bundled_scene(p_scene); }
	Dictionary _get_bundled_scene() const { return state->get_bundled_scene(); }

protected:
	static void _bind_methods();
	// A copy made from the stored dictionary would have records of no
	// origin, and one of a scene from outside would run its code.
	void _copied_to(Resource *p_copy) const override;

public:
	enum GenEditState : int {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
	};

	Error pack(Node *p_scene);
	bool can_instance() const { return state->get_node_count() > 0; }
	Node *instance(GenEditState p_edit_state = GEN_EDIT_STATE_DISABLED) const;
	Ref<SceneState> get_state() const { return state; }

	void set_path(const String &p_path, bool p_take_over = false) override;
	void set_read_in_safe_mode(bool p_safe) override { state->set_safe_mode(p_safe); }
	QV_RESOURCE_BASE_EXTENSION("scn")
	bool editor_can_reload_from_file() override { return false; }

	PackedScene();
};

#endif // QV_PACKED_SCENE_H
