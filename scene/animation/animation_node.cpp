// AnimationNode: inputs, filter, parameters read through the tree, the
// script hooks, and the blending operations that hand children their weights
// and pass contexts.

#include "scene/animation/animation_node.h"

#include "core/object/script_language.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/resources/bind_rows.h"

// A track weight counts as present above this.
static const double ANIMATION_WEIGHT_PRESENT = 0.00001;

bool AnimationNode::_script_call(const StringName &p_method, Variant &r_ret, const Variant &p_arg1, const Variant &p_arg2) const {
	ScriptInstance *si = get_script_instance();
	if (!si) {
		return false;
	}
	r_ret = si->call(p_method, p_arg1, p_arg2);
	return true;
}

void AnimationNode::get_parameter_list(List<PropertyInfo> *r_list) const {
	Variant ret;
	if (!_script_call("get_parameter_list", ret)) {
		return;
	}
	const Array parameters = ret;
	for (int i = 0; i < parameters.size(); i++) {
		const Dictionary d = parameters[i];
		ERR_CONTINUE(d.empty());
		r_list->push_back(PropertyInfo::from_dict(d));
	}
}

Variant AnimationNode::get_parameter_default_value(const StringName &p_parameter) const {
	Variant ret;
	_script_call("get_parameter_default_value", ret, p_parameter);
	return ret;
}

void AnimationNode::get_child_nodes(List<ChildNode> *r_child_nodes) {
	Variant ret;
	if (!_script_call("get_child_nodes", ret)) {
		return;
	}
	const Dictionary children = ret;
	List<Variant> keys;
	children.get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		ChildNode child;
		child.name = E->get();
		child.node = Ref<AnimationNode>(Object::cast_to<AnimationNode>(children[E->get()]));
		r_child_nodes->push_back(child);
	}
}

float AnimationNode::process(float p_time, bool p_seek) {
	Variant ret;
	_script_call("process", ret, p_time, p_seek);
	return ret;
}

String AnimationNode::get_caption() const {
	Variant ret;
	if (!_script_call("get_caption", ret)) {
		return "Node";
	}
	// A script that defines no "get_caption" answers nil: no caption, not
	// the text "Null" a nil converts to.
	return ret.get_type() == Variant::NIL ? String() : String(ret);
}

bool AnimationNode::has_filter() const {
	return false;
}

Ref<AnimationNode> AnimationNode::get_child_by_name(const StringName &p_name) {
	Variant ret;
	_script_call("get_child_by_name", ret, p_name);
	return Ref<AnimationNode>(Object::cast_to<AnimationNode>(ret));
}

// Where a parameter of this node at its place in the pass's tree keeps its
// value, or null after the report of the step that failed, made as the
// accessor p_function's (p_returned is the report's tail: its result).
Variant *AnimationNode::_parameter_value(const StringName &p_name, const char *p_function, const char *p_returned) const {
	QV_REPORTS_FOR(p_function);
	const HashMap<StringName, AnimationTree::ParameterSlot> *names = state->tree->property_parent_map.find_value(base_path);
	if (!names) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String("Condition \"!state->tree->property_parent_map.has(base_path)\" is true.") + p_returned);
		return nullptr;
	}
	const AnimationTree::ParameterSlot *slot = names->find_value(p_name);
	if (!slot) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String("Condition \"!state->tree->property_parent_map[base_path].has(p_name)\" is true.") + p_returned);
		return nullptr;
	}
	return slot->value;
}

void AnimationNode::set_parameter(const StringName &p_name, const Variant &p_value) {
	ERR_FAIL_COND(!state);
	if (Variant *value = _parameter_value(p_name, FUNCTION_STR, "")) {
		*value = p_value;
	}
}

Variant AnimationNode::get_parameter(const StringName &p_name) const {
	ERR_FAIL_COND_V(!state, Variant());
	const Variant *value = _parameter_value(p_name, FUNCTION_STR, " Returned: Variant()");
	return value ? *value : Variant();
}

String AnimationNode::get_input_name(int p_input) {
	ERR_FAIL_INDEX_V(p_input, inputs.size(), String());
	return inputs[p_input].name;
}

void AnimationNode::add_input(const String &p_name) {
	ERR_FAIL_COND(Object::cast_to<AnimationRootNode>(this) != NULL);
	ERR_FAIL_COND(p_name.find(".") != -1 || p_name.find("/") != -1);
	Input input;
	input.name = p_name;
	inputs.push_back(input);
	emit_changed();
}

void AnimationNode::set_input_name(int p_input, const String &p_name) {
	ERR_FAIL_INDEX(p_input, inputs.size());
	ERR_FAIL_COND(p_name.find(".") != -1 || p_name.find("/") != -1);
	inputs.write[p_input].name = p_name;
	emit_changed();
}

void AnimationNode::remove_input(int p_index) {
	ERR_FAIL_INDEX(p_index, inputs.size());
	inputs.remove(p_index);
	emit_changed();
}

void AnimationNode::set_filter_path(const NodePath &p_path, bool p_enable) {
	if (p_enable) {
		filter[p_path] = true;
	} else {
		filter.erase(p_path);
	}
}

bool AnimationNode::is_path_filtered(const NodePath &p_path) const {
	return filter.has(p_path);
}

void AnimationNode::_set_filters(const Array &p_filters) {
	filter.clear();
	for (int i = 0; i < p_filters.size(); i++) {
		const Variant &v = p_filters[i];
		NodePath path;
		if (v.get_type() == Variant::NODE_PATH) {
			path = v;
		} else if (v.get_type() == Variant::STRING) {
			path = NodePath(String(v));
		}
		filter[path] = true;
	}
}

Array AnimationNode::_get_filters() const {
	Array paths;
	const NodePath *K = nullptr;
	while ((K = filter.next(K))) {
		paths.push_back(String(*K));
	}
	paths.sort();
	return paths;
}

void AnimationNode::_validate_property(PropertyInfo &p_property) const {
	if (!has_filter() && (p_property.name == "filter_enabled" || p_property.name == "filters")) {
		p_property.usage = 0;
	}
}

void AnimationNode::make_invalid(const String &p_reason) {
	ERR_FAIL_COND(!state);
	state->valid = false;
}

// Waves of "tree_changed" on this thread: how many were started, and the
// one being passed on (0 when none).
static thread_local uint64_t tree_changed_waves = 0;
static thread_local uint64_t tree_changed_wave = 0;

void AnimationNode::_emit_tree_changed() {
	const uint64_t outer = tree_changed_wave;
	tree_changed_wave = ++tree_changed_waves;
	emit_signal("tree_changed");
	tree_changed_wave = outer;
}

void AnimationNode::_relay_tree_changed() {
	const uint64_t outer = tree_changed_wave;
	if (outer == 0) {
		tree_changed_wave = ++tree_changed_waves; // emitted by someone else
	}
	if (relaying_wave != tree_changed_wave) {
		const uint64_t mine = relaying_wave;
		relaying_wave = tree_changed_wave;
		emit_signal("tree_changed");
		relaying_wave = mine;
	}
	tree_changed_wave = outer;
}

// A node reached again inside its own processing: one with inputs is shared
// by two entries of one blend tree, one feeding the other (the tree's
// connections hold no loop), so it runs at its new place and the outer place
// then gets its context back, or its remaining inputs would find no pass (the
// weights are given back by _blend_node, which wrote them). A node without
// inputs can only be reached again through a container that holds itself:
// running it would recurse without end.
float AnimationNode::_pre_process(const StringName &p_base_path, AnimationNode *p_parent, State *p_state, float p_time, bool p_seek, const Vector<StringName> &p_connections) {
	if (state && get_input_count() == 0) {
		ERR_PRINT("AnimationNode: the graph reaches this node again inside its own processing (a cycle); the pass is dropped.");
		p_state->valid = false;
		return 0;
	}
	// Empty unless this node is already processing.
	const StringName outer_base_path = base_path;
	AnimationNode *outer_parent = parent;
	const Vector<StringName> outer_connections = connections;
	State *outer_state = state;
	base_path = p_base_path;
	parent = p_parent;
	connections = p_connections;
	state = p_state;
	// Kept alive for the call: a script node may drop the last reference to itself.
	Ref<AnimationNode> self(this);
	const float remaining = process(p_time, p_seek);
	state = outer_state;
	parent = outer_parent;
	base_path = outer_base_path;
	connections = outer_connections;
	return remaining;
}

StringName AnimationNode::_child_base_path(const StringName &p_subpath) {
	// A node shared by places of different paths rebuilds as it moves between them.
	if (child_paths_base != base_path) {
		child_paths.clear();
		child_paths_base = base_path;
	}
	if (const StringName *known = child_paths.find_value(p_subpath)) {
		return *known;
	}
	const StringName composed = String(base_path) + String(p_subpath) + "/";
	child_paths[p_subpath] = composed;
	return composed;
}

float AnimationNode::_blend_node(const StringName &p_subpath, const Vector<StringName> &p_connections, AnimationNode *p_new_parent, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize) {
	ERR_FAIL_COND_V(!p_node.is_valid(), 0);
	ERR_FAIL_COND_V(!state, 0);

	// A child that is processing already (one resource at two places of a
	// chain) gets its own weights back once it has run at the new place.
	const bool again = p_node->state != nullptr;
	const Vector<float> outer_weights = again ? p_node->track_weights : Vector<float>();
	const int count = track_weights.size();
	if (p_node->track_weights.size() != count) {
		p_node->track_weights.resize(count);
	}
	const float *parent_weights = track_weights.ptr();
	float *child_weights = p_node->track_weights.ptrw();
	bool any_present = false;

	if (has_filter() && filter_enabled && p_filter != FILTER_IGNORE) {
		// 1 marks a filtered slot while the weights are computed.
		for (int i = 0; i < count; i++) {
			child_weights[i] = 0;
		}
		const NodePath *K = nullptr;
		while ((K = filter.next(K))) {
			const int *slot = state->track_map.find_value(*K);
			if (slot && *slot >= 0 && *slot < count) {
				child_weights[*slot] = 1.0;
			}
		}
		for (int i = 0; i < count; i++) {
			const bool filtered = child_weights[i] > 0.5f;
			float w;
			switch (p_filter) {
				case FILTER_PASS:
					w = filtered ? parent_weights[i] * p_blend : 0.0f;
					break;
				case FILTER_STOP:
					w = filtered ? 0.0f : parent_weights[i] * p_blend;
					break;
				default: // FILTER_BLEND
					w = filtered ? parent_weights[i] * p_blend : parent_weights[i];
					break;
			}
			child_weights[i] = w;
			any_present = any_present || double(w) > ANIMATION_WEIGHT_PRESENT;
		}
	} else {
		for (int i = 0; i < count; i++) {
			const float w = parent_weights[i] * p_blend;
			child_weights[i] = w;
			any_present = any_present || double(w) > ANIMATION_WEIGHT_PRESENT;
		}
	}

	if (p_optimize && !p_seek && !any_present) {
		if (again) {
			p_node->track_weights = outer_weights;
		}
		return 0;
	}

	StringName child_base;
	AnimationNode *child_parent;
	if (p_new_parent) {
		child_base = _child_base_path(p_subpath);
		child_parent = p_new_parent;
	} else {
		ERR_FAIL_COND_V(!parent, 0);
		child_base = parent->_child_base_path(p_subpath);
		child_parent = parent;
	}
	const float remaining = p_node->_pre_process(child_base, child_parent, state, p_time, p_seek, p_connections);
	if (again) {
		p_node->track_weights = outer_weights;
	}
	return remaining;
}

float AnimationNode::blend_node(const StringName &p_sub_path, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize) {
	return _blend_node(p_sub_path, Vector<StringName>(), this, p_node, p_time, p_seek, p_blend, p_filter, p_optimize);
}

float AnimationNode::blend_input(int p_input, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize) {
	ERR_FAIL_INDEX_V(p_input, inputs.size(), 0);
	ERR_FAIL_COND_V(!state, 0);
	AnimationNodeBlendTree *blend_tree = Object::cast_to<AnimationNodeBlendTree>(parent);
	ERR_FAIL_COND_V(!blend_tree, 0);

	// An input past the list the blend tree handed down counts as unconnected.
	const StringName name = p_input < connections.size() ? connections[p_input] : StringName();
	if (!blend_tree->has_node(name)) {
		make_invalid("input " + itos(p_input) + " is not connected");
		return 0;
	}
	const Ref<AnimationNode> node = blend_tree->get_node(name);
	return _blend_node(name, blend_tree->get_node_connection_array(name), nullptr, node, p_time, p_seek, p_blend, p_filter, p_optimize);
}

void AnimationNode::blend_animation(const StringName &p_animation, float p_time, float p_delta, bool p_seeked, float p_blend) {
	ERR_FAIL_COND(!state);
	ERR_FAIL_COND(!state->player->has_animation(p_animation));
	BlendedAnimation entry;
	entry.animation = state->player->get_animation(p_animation);
	entry.time = p_time;
	entry.delta = p_delta;
	entry.owner = Ref<Resource>(this);
	entry.track_weights = &track_weights;
	entry.seeked = p_seeked;
	state->blended_animations.push_back(entry);
}

void AnimationNode::_bind_methods() {
	ClassDB::bind_method("get_input_count", &AnimationNode::get_input_count);
	ClassDB::bind_method("get_input_name", &AnimationNode::get_input_name);
	ClassDB::bind_method("add_input", &AnimationNode::add_input);
	ClassDB::bind_method("remove_input", &AnimationNode::remove_input);
	ClassDB::bind_method("set_filter_path", &AnimationNode::set_filter_path);
	ClassDB::bind_method("is_path_filtered", &AnimationNode::is_path_filtered);
	ClassDB::bind_method("set_filter_enabled", &AnimationNode::set_filter_enabled);
	ClassDB::bind_method("is_filter_enabled", &AnimationNode::is_filter_enabled);
	ClassDB::bind_method("_set_filters", &AnimationNode::_set_filters);
	ClassDB::bind_method("_get_filters", &AnimationNode::_get_filters);
	ClassDB::bind_method("blend_animation", &AnimationNode::blend_animation);
	ClassDB::bind_method("blend_node", &AnimationNode::blend_node, (int)FILTER_IGNORE, true);
	ClassDB::bind_method("blend_input", &AnimationNode::blend_input, (int)FILTER_IGNORE, true);
	ClassDB::bind_method("set_parameter", &AnimationNode::set_parameter);
	ClassDB::bind_method("get_parameter", &AnimationNode::get_parameter);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter_enabled", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_filter_enabled", "is_filter_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "filters", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576), "_set_filters", "_get_filters");

	ADD_SIGNAL(MethodInfo("removed_from_graph"));
	ADD_SIGNAL(MethodInfo("tree_changed"));

	static const ConstantRow constants[] = {
		{ "FILTER_IGNORE", FILTER_IGNORE },
		{ "FILTER_PASS", FILTER_PASS },
		{ "FILTER_STOP", FILTER_STOP },
		{ "FILTER_BLEND", FILTER_BLEND },
	};
	bind_constant_rows(get_class_cstr_static(), constants, 4);
}
