#ifndef QV_ANIMATION_NODE_H
#define QV_ANIMATION_NODE_H

// AnimationNode: a node of the graph an AnimationTree evaluates. A node
// declares inputs (fed by a blend tree), parameters (values kept in the tree,
// one per place of the node in the graph, so a resource can be shared) and a
// filter of track paths. During a pass the tree lends each node a context
// (pass state, parameter base path, parent, input connections) for exactly
// the length of its process call; the blending operations hand children
// their own per-track weights and contexts.

#include "core/base/relocatable.h"
#include "core/object/resource.h"
#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"
#include "scene/resources/animation.h"

class AnimationPlayer;
class AnimationTree;

// Declared outside the class: its containers need them complete and relocatable.
struct AnimationNodeInput {
	String name;
};
DECLARE_RELOCATABLE(AnimationNodeInput)

// One animation a pass plays; the tree folds it into its tracks afterwards.
struct AnimationNodeBlendedAnimation {
	Ref<Animation> animation;
	float time = 0;
	float delta = 0; // 0 when the position was set by seeking
	Ref<Resource> owner; // the node that appended it, kept alive until the tree reads its weights
	const Vector<float> *track_weights = nullptr; // owner's weights as they stand after the pass
	bool seeked = false;
};
DECLARE_RELOCATABLE(AnimationNodeBlendedAnimation)

class AnimationNode : public Resource {
	QVCLASS(AnimationNode, Resource);

public:
	enum FilterAction : int {
		FILTER_IGNORE,
		FILTER_PASS,
		FILTER_STOP,
		FILTER_BLEND,
	};

	typedef AnimationNodeInput Input;

	struct ChildNode {
		StringName name;
		Ref<AnimationNode> node;
	};

	typedef AnimationNodeBlendedAnimation BlendedAnimation;

	// The record of one pass, owned by the tree and handed to every node.
	struct State {
		int track_count = 0; // slots in the pass; equals track_map's size
		HashMap<NodePath, int> track_map; // slot of each track path, 0 to track_count - 1
		LocalVector<BlendedAnimation> blended_animations; // in call order
		bool valid = false; // false once a node called make_invalid
		AnimationPlayer *player = nullptr;
		AnimationTree *tree = nullptr;
	};

private:
	friend class AnimationTree;

	Vector<Input> inputs; // an input's index is its position
	Vector<float> track_weights; // one weight per slot; written by the parent before process
	State *state = nullptr; // only during this node's process call
	StringName base_path; // where the tree keeps this node's parameters; only during process
	Vector<StringName> connections; // what feeds each input, from the parent blend tree; only during process
	AnimationNode *parent = nullptr; // the container holding this node in the pass; not owned
	StringName child_paths_base; // the base_path child_paths was built under
	HashMap<StringName, StringName> child_paths; // sub-path -> base_path + sub-path + "/", so passes compose no text
	HashMap<NodePath, bool> filter; // filtered paths; the value is always true
	bool filter_enabled = false;
	uint64_t relaying_wave = 0; // the wave of "tree_changed" this node is passing on; 0 when none

	StringName _child_base_path(const StringName &p_subpath);
	Variant *_parameter_value(const StringName &p_name, const char *p_function, const char *p_returned) const;
	// Calls a script hook of the attached script, or tells there is none.
	bool _script_call(const StringName &p_method, Variant &r_ret, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant()) const;

protected:
	float _blend_node(const StringName &p_subpath, const Vector<StringName> &p_connections, AnimationNode *p_new_parent, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize);
	float _pre_process(const StringName &p_base_path, AnimationNode *p_parent, State *p_state, float p_time, bool p_seek, const Vector<StringName> &p_connections);

	void _set_filters(const Array &p_filters);
	Array _get_filters() const;
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

	void make_invalid(const String &p_reason);
	// Emits "tree_changed" for a change of this node's own graph, starting a
	// wave of relays of its own.
	void _emit_tree_changed();
	// Passes a child's "tree_changed" on as this node's own, within the wave
	// that carries it. A graph may hold itself (a file can say so): the relay
	// that comes around such a loop to a node already passing the wave on
	// stops there instead of recursing without end. A change a listener makes
	// while a relay runs starts a wave of its own and reaches everyone.
	void _relay_tree_changed();
	AnimationNode *get_parent_node() const { return parent; }
	State *get_state() const { return state; }

public:
	virtual void get_parameter_list(List<PropertyInfo> *r_list) const;
	virtual Variant get_parameter_default_value(const StringName &p_parameter) const;
	virtual void get_child_nodes(List<ChildNode> *r_child_nodes);
	virtual float process(float p_time, bool p_seek);
	virtual String get_caption() const;
	virtual bool has_filter() const;
	virtual Ref<AnimationNode> get_child_by_name(const StringName &p_name);

	void set_parameter(const StringName &p_name, const Variant &p_value);
	Variant get_parameter(const StringName &p_name) const;

	int get_input_count() const { return inputs.size(); }
	String get_input_name(int p_input);
	void add_input(const String &p_name);
	void set_input_name(int p_input, const String &p_name);
	void remove_input(int p_index);

	void set_filter_path(const NodePath &p_path, bool p_enable);
	bool is_path_filtered(const NodePath &p_path) const;
	void set_filter_enabled(bool p_enable) { filter_enabled = p_enable; }
	bool is_filter_enabled() const { return filter_enabled; }

	void blend_animation(const StringName &p_animation, float p_time, float p_delta, bool p_seeked, float p_blend);
	float blend_node(const StringName &p_sub_path, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter = FILTER_IGNORE, bool p_optimize = true);
	float blend_input(int p_input, float p_time, bool p_seek, float p_blend, FilterAction p_filter = FILTER_IGNORE, bool p_optimize = true);

	const Vector<float> &get_track_weights() const { return track_weights; }

	AnimationNode() {}
};

// A node that may stand as a tree's root, a state or a blend point; it takes no inputs.
class AnimationRootNode : public AnimationNode {
	QVCLASS(AnimationRootNode, AnimationNode);

public:
	AnimationRootNode() {}
};

#endif // QV_ANIMATION_NODE_H
