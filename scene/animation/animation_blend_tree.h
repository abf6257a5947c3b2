#ifndef QV_ANIMATION_BLEND_TREE_H
#define QV_ANIMATION_BLEND_TREE_H

// The blend tree and its simple nodes. A blend tree holds named entries whose
// inputs are fed by other entries; its reserved entry "output" delivers the
// result. Evaluation pulls depth first from "output", each node asking the
// blend tree what feeds its inputs, so every node of the graph runs with the
// blend tree as its parent and its parameters under the blend tree's path.

#include "core/object/class_db.h"
#include "core/templates/map.h"
#include "scene/animation/animation_node.h"

// Plays one animation of the tree's player; its position is the parameter "time".
class AnimationNodeAnimation : public AnimationRootNode {
	QVCLASS(AnimationNodeAnimation, AnimationRootNode);

	StringName animation; // a name in the tree's player
	StringName time = "time";

protected:
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Animation"; }

	void set_animation(const StringName &p_name) { animation = p_name; }
	StringName get_animation() const { return animation; }

	AnimationNodeAnimation() {}
};

// Passes the node connected to its single input "output" through at full weight.
class AnimationNodeOutput : public AnimationNode {
	QVCLASS(AnimationNodeOutput, AnimationNode);

public:
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Output"; }

	AnimationNodeOutput();
};

// What the add and blend nodes share: an amount parameter and the sync flag.
// Not a registered class: each of the four is registered under AnimationNode.
class AnimationNodeMix : public AnimationNode {
protected:
	StringName amount; // "add_amount" or "blend_amount"
	const char *range_hint = "0,1,0.01"; // editors only; nothing clamps
	bool sync = false; // process every input whatever its weight

	// Binds the sync accessors and property under the concrete class T.
	template <class T>
	static void bind_sync() {
		ClassDB::bind_method("set_use_sync", static_cast<void (T::*)(bool)>(&T::set_use_sync));
		ClassDB::bind_method("is_using_sync", static_cast<bool (T::*)() const>(&T::is_using_sync));
		ClassDB::add_property(T::get_class_cstr_static(), PropertyInfo(Variant::BOOL, "sync"), "set_use_sync", "is_using_sync");
	}

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override { return 0; }

	void set_use_sync(bool p_sync) { sync = p_sync; }
	bool is_using_sync() const { return sync; }
};

class AnimationNodeAdd2 : public AnimationNodeMix {
	QVCLASS(AnimationNodeAdd2, AnimationNode);

protected:
	static void _bind_methods() { bind_sync<AnimationNodeAdd2>(); }

public:
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Add2"; }
	bool has_filter() const override { return true; }
	AnimationNodeAdd2();
};

class AnimationNodeAdd3 : public AnimationNodeMix {
	QVCLASS(AnimationNodeAdd3, AnimationNode);

protected:
	static void _bind_methods() { bind_sync<AnimationNodeAdd3>(); }

public:
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Add3"; }
	bool has_filter() const override { return true; }
	AnimationNodeAdd3();
};

class AnimationNodeBlend2 : public AnimationNodeMix {
	QVCLASS(AnimationNodeBlend2, AnimationNode);

protected:
	static void _bind_methods() { bind_sync<AnimationNodeBlend2>(); }

public:
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Blend2"; }
	bool has_filter() const override { return true; }
	AnimationNodeBlend2();
};

class AnimationNodeBlend3 : public AnimationNodeMix {
	QVCLASS(AnimationNodeBlend3, AnimationNode);

protected:
	static void _bind_methods() { bind_sync<AnimationNodeBlend3>(); }

public:
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Blend3"; }
	AnimationNodeBlend3();
};

// Multiplies the time step of its input by the parameter "scale".
class AnimationNodeTimeScale : public AnimationNode {
	QVCLASS(AnimationNodeTimeScale, AnimationNode);

	StringName scale = "scale";

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override { return 1.0; }
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "TimeScale"; }
	AnimationNodeTimeScale();
};

// Seeks its input once to the parameter "seek_position", then sets it to -1.
class AnimationNodeTimeSeek : public AnimationNode {
	QVCLASS(AnimationNodeTimeSeek, AnimationNode);

	StringName seek_pos = "seek_position";

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override { return 1.0; }
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Seek"; }
	AnimationNodeTimeSeek();
};

// Plays its input "shot" once over "in": fades in, fades out before the
// shot ends, then clears its "active" parameter; may restart after a delay.
class AnimationNodeOneShot : public AnimationNode {
	QVCLASS(AnimationNodeOneShot, AnimationNode);

public:
	enum MixMode : int {
		MIX_MODE_BLEND,
		MIX_MODE_ADD,
	};

private:
	float fade_in = 0.1; // seconds the shot's weight rises over
	float fade_out = 0.1; // seconds of remaining shot time it falls over
	bool autorestart = false;
	float autorestart_delay = 1;
	float autorestart_random_delay = 0; // scale of a random addition to the delay
	MixMode mix = MIX_MODE_BLEND;
	bool sync = false; // process "in" even while its weight is nil

	StringName active = "active";
	StringName prev_active = "prev_active";
	StringName time = "time";
	StringName remaining = "remaining";
	StringName time_to_restart = "time_to_restart";

protected:
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "OneShot"; }
	bool has_filter() const override { return true; }

	void set_fadein_time(float p_time) { fade_in = p_time; }
	float get_fadein_time() const { return fade_in; }
	void set_fadeout_time(float p_time) { fade_out = p_time; }
	float get_fadeout_time() const { return fade_out; }
	void set_autorestart(bool p_active) { autorestart = p_active; }
	bool has_autorestart() const { return autorestart; }
	void set_autorestart_delay(float p_time) { autorestart_delay = p_time; }
	float get_autorestart_delay() const { return autorestart_delay; }
	void set_autorestart_random_delay(float p_time) { autorestart_random_delay = p_time; }
	float get_autorestart_random_delay() const { return autorestart_random_delay; }
	void set_mix_mode(MixMode p_mix) { mix = p_mix; }
	MixMode get_mix_mode() const { return mix; }
	void set_use_sync(bool p_sync) { sync = p_sync; }
	bool is_using_sync() const { return sync; }

	AnimationNodeOneShot();
};

// Plays the input named by its "current" parameter, cross-fading from the
// previous one when it changes; an input may advance to the next by itself.
class AnimationNodeTransition : public AnimationNode {
	QVCLASS(AnimationNodeTransition, AnimationNode);

	enum {
		MAX_INPUTS = 32,
	};
	struct InputData {
		String name; // the input's caption
		bool auto_advance = false;
	};
	InputData inputs[MAX_INPUTS];
	int enabled_inputs = 0; // the base's input list has exactly this many; at most 31
	float xfade = 0;

	StringName time = "time";
	StringName current = "current";
	StringName prev_current = "prev_current";
	StringName prev = "prev";
	StringName prev_xfading = "prev_xfading";

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "Transition"; }

	void set_enabled_inputs(int p_inputs);
	int get_enabled_inputs() const { return enabled_inputs; }
	void set_input_as_auto_advance(int p_input, bool p_enable);
	bool is_input_set_as_auto_advance(int p_input) const;
	void set_input_caption(int p_input, const String &p_name);
	String get_input_caption(int p_input) const;
	void set_cross_fade_time(float p_fade) { xfade = p_fade; }
	float get_cross_fade_time() const { return xfade; }

	AnimationNodeTransition();
};

class AnimationNodeBlendTree : public AnimationRootNode {
	QVCLASS(AnimationNodeBlendTree, AnimationRootNode);

public:
	enum {
		CONNECTION_OK,
		CONNECTION_ERROR_NO_INPUT,
		CONNECTION_ERROR_NO_INPUT_INDEX,
		CONNECTION_ERROR_NO_OUTPUT,
		CONNECTION_ERROR_SAME_NODE,
		CONNECTION_ERROR_CONNECTION_EXISTS,
	};

private:
	struct Node {
		Ref<AnimationNode> node; // never null
		Vector2 position; // for a graph editor only
		Vector<StringName> connections; // per input: the feeding entry, empty when unconnected
	};

	Map<StringName, Node> nodes; // always holds "output"
	Vector2 graph_offset; // for a graph editor only

	void _tree_changed();
	void _node_changed(const StringName &p_node);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position = Vector2());
	Ref<AnimationNode> get_node(const StringName &p_name) const;
	void remove_node(const StringName &p_name);
	void rename_node(const StringName &p_name, const StringName &p_new_name);
	bool has_node(const StringName &p_name) const { return nodes.has(p_name); }
	Vector<StringName> get_node_connection_array(const StringName &p_name) const;

	void connect_node(const StringName &p_input_node, int p_input_index, const StringName &p_output_node);
	void disconnect_node(const StringName &p_node, int p_input_index);

	void set_node_position(const StringName &p_node, const Vector2 &p_position);
	Vector2 get_node_position(const StringName &p_node) const;
	void set_graph_offset(const Vector2 &p_offset) { graph_offset = p_offset; }
	Vector2 get_graph_offset() const { return graph_offset; }

	void get_child_nodes(List<ChildNode> *r_child_nodes) override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "BlendTree"; }
	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override { return get_node(p_name); }

	AnimationNodeBlendTree();
};

#endif // QV_ANIMATION_BLEND_TREE_H
