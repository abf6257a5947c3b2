// AnimationNodeBlendSpace1D: the points, their stored form and the blend of
// the two neighbours of the blend position.

#include "scene/animation/animation_blend_space_1d.h"

// A point's name is its slot number as text, which get_child_by_name turns back into an index. The
// names belong to the slots and stay put when points are moved between them.
AnimationNodeBlendSpace1D::AnimationNodeBlendSpace1D() {
	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		blend_points[i].name = itos(i);
	}
}

void AnimationNodeBlendSpace1D::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::REAL, blend_position));
}

void AnimationNodeBlendSpace1D::get_child_nodes(List<ChildNode> *r_child_nodes) {
	for (int i = 0; i < blend_points_used; i++) {
		ChildNode child;
		child.name = blend_points[i].name;
		child.node = blend_points[i].node;
		r_child_nodes->push_back(child);
	}
}

Ref<AnimationNode> AnimationNodeBlendSpace1D::get_child_by_name(const StringName &p_name) {
	return get_blend_point_node(String(p_name).to_int());
}

// Inserts before p_at_index, while -1 or the current count appends. Points need not be in order of
// position, as process searches them all.
void AnimationNodeBlendSpace1D::add_blend_point(const Ref<AnimationRootNode> &p_node, float p_position, int p_at_index) {
	ERR_FAIL_COND(blend_points_used >= MAX_BLEND_POINTS);
	ERR_FAIL_COND(p_node.is_null());
	ERR_FAIL_COND(p_at_index < -1 || p_at_index > blend_points_used);

	if (p_at_index == -1 || p_at_index == blend_points_used) {
		p_at_index = blend_points_used;
	} else {
		// Goes from the end down so that no slot is overwritten before it is copied: inserting at
		// 1 among 3 points moves 2 to 3, then 1 to 2. The capacity check above keeps i + 1 inside
		// the array.
		for (int i = blend_points_used - 1; i >= p_at_index; i--) {
			blend_points[i + 1].node = blend_points[i].node;
			blend_points[i + 1].position = blend_points[i].position;
		}
	}
	blend_points[p_at_index].node = p_node;
	blend_points[p_at_index].position = p_position;
	// The same node may sit in several points. Counted connections allow one connect for each use,
	// and each must be matched by one disconnect when the use ends.
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	blend_points_used++;
	_emit_tree_changed();
}

// Moving a point changes only its weight, not which nodes there are, so no tree change is emitted.
void AnimationNodeBlendSpace1D::set_blend_point_position(int p_point, float p_position) {
	ERR_FAIL_INDEX(p_point, blend_points_used);
	blend_points[p_point].position = p_position;
}

float AnimationNodeBlendSpace1D::get_blend_point_position(int p_point) const {
	ERR_FAIL_INDEX_V(p_point, blend_points_used, 0);
	return blend_points[p_point].position;
}

void AnimationNodeBlendSpace1D::set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node) {
	ERR_FAIL_INDEX(p_point, blend_points_used);
	ERR_FAIL_COND(p_node.is_null());
	// Released before the slot is overwritten, as the old node could not be reached through it
	// afterwards.
	if (blend_points[p_point].node.is_valid()) {
		blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");
	}
	blend_points[p_point].node = p_node;
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	_emit_tree_changed();
}

Ref<AnimationRootNode> AnimationNodeBlendSpace1D::get_blend_point_node(int p_point) const {
	ERR_FAIL_INDEX_V(p_point, blend_points_used, Ref<AnimationRootNode>());
	return blend_points[p_point].node;
}

void AnimationNodeBlendSpace1D::remove_blend_point(int p_point) {
	ERR_FAIL_INDEX(p_point, blend_points_used);
	ERR_FAIL_COND(blend_points[p_point].node.is_null());
	blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");
	for (int i = p_point; i < blend_points_used - 1; i++) {
		blend_points[i].node = blend_points[i + 1].node;
		blend_points[i].position = blend_points[i + 1].position;
	}
	blend_points_used--;
	// The vacated slot would otherwise keep its last node alive. Its position may stay, since
	// add_blend_point sets it on reuse.
	blend_points[blend_points_used].node = Ref<AnimationRootNode>();
	_emit_tree_changed();
}

// Setter of the stored node properties. Loading slots 0, 1, 2 in turn appends each one at position
// 0, and an index already in use has its node replaced. An index beyond the count is refused by
// set_blend_point_node.
void AnimationNodeBlendSpace1D::_add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node) {
	if (p_index == blend_points_used) {
		add_blend_point(p_node, 0, -1);
	} else {
		set_blend_point_node(p_index, p_node);
	}
}

// The bound being set gives way, never the other one: with a maximum of 1, a minimum of 3 becomes
// 0. set_max_space does the same from its side, so the range does not become empty.
void AnimationNodeBlendSpace1D::set_min_space(float p_min) {
	min_space = p_min;
	if (min_space >= max_space) {
		min_space = max_space - 1;
	}
}

void AnimationNodeBlendSpace1D::set_max_space(float p_max) {
	max_space = p_max;
	if (min_space >= max_space) {
		max_space = min_space + 1;
	}
}

void AnimationNodeBlendSpace1D::_tree_changed() {
	_relay_tree_changed();
}

// Weighs the nearest point on each side of the blend position and gives the rest 0. With points at
// 0, 1 and 3 and a position of 1.5, the blend is 0.5 / 2 = 0.25 and the weights are 0, 0.75 and
// 0.25.
float AnimationNodeBlendSpace1D::process(float p_time, bool p_seek) {
	if (blend_points_used == 0) {
		return 0;
	}
	if (blend_points_used == 1) {
		return blend_node(blend_points[0].name, blend_points[0].node, p_time, p_seek, 1.0, FILTER_IGNORE, false);
	}

	const float v = get_parameter(blend_position);
	int lower = -1;
	int higher = -1;
	for (int i = 0; i < blend_points_used; i++) {
		const float p = blend_points[i].position;
		// A point exactly at the position counts as lower, so the higher one lies strictly above
		// it and the division below has a divisor above 0. Of several points at the same position
		// the first is kept.
		if (v >= p) {
			if (lower == -1 || v - p < v - blend_points[lower].position) {
				lower = i;
			}
		} else if (higher == -1 || p - v < blend_points[higher].position - v) {
			higher = i;
		}
	}

	float weights[MAX_BLEND_POINTS] = {};
	if (lower != -1 && higher != -1) {
		const float blend = (v - blend_points[lower].position) / (blend_points[higher].position - blend_points[lower].position);
		weights[lower] = 1.0f - blend;
		weights[higher] = blend;
	} else if (lower != -1) {
		weights[lower] = 1.0;
	} else {
		weights[higher] = 1.0;
	}

	float max_time_remaining = 0;
	// Points of weight 0 are handed the time as well, and their remaining time counts towards the
	// maximum returned.
	for (int i = 0; i < blend_points_used; i++) {
		const float remaining = blend_node(blend_points[i].name, blend_points[i].node, p_time, p_seek, weights[i], FILTER_IGNORE, false);
		max_time_remaining = MAX(max_time_remaining, remaining);
	}
	return max_time_remaining;
}

void AnimationNodeBlendSpace1D::_validate_property(PropertyInfo &p_property) const {
	const String name = p_property.name;
	if (name.begins_with("blend_point_")) {
		const String left = name.get_slicec('/', 0);
		// "blend_point_12/node" gives "blend_point_12" and then "12", which is hidden unless more
		// than 12 points are in use.
		if (left.get_slicec('_', 2).to_int() >= blend_points_used) {
			p_property.usage = 0;
		}
	}
	AnimationRootNode::_validate_property(p_property);
}

void AnimationNodeBlendSpace1D::_bind_methods() {
	ClassDB::bind_method("add_blend_point", &AnimationNodeBlendSpace1D::add_blend_point, -1);
	ClassDB::bind_method("set_blend_point_position", &AnimationNodeBlendSpace1D::set_blend_point_position);
	ClassDB::bind_method("get_blend_point_position", &AnimationNodeBlendSpace1D::get_blend_point_position);
	ClassDB::bind_method("set_blend_point_node", &AnimationNodeBlendSpace1D::set_blend_point_node);
	ClassDB::bind_method("get_blend_point_node", &AnimationNodeBlendSpace1D::get_blend_point_node);
	ClassDB::bind_method("remove_blend_point", &AnimationNodeBlendSpace1D::remove_blend_point);
	ClassDB::bind_method("get_blend_point_count", &AnimationNodeBlendSpace1D::get_blend_point_count);
	ClassDB::bind_method("set_min_space", &AnimationNodeBlendSpace1D::set_min_space);
	ClassDB::bind_method("get_min_space", &AnimationNodeBlendSpace1D::get_min_space);
	ClassDB::bind_method("set_max_space", &AnimationNodeBlendSpace1D::set_max_space);
	ClassDB::bind_method("get_max_space", &AnimationNodeBlendSpace1D::get_max_space);
	ClassDB::bind_method("set_snap", &AnimationNodeBlendSpace1D::set_snap);
	ClassDB::bind_method("get_snap", &AnimationNodeBlendSpace1D::get_snap);
	ClassDB::bind_method("set_value_label", &AnimationNodeBlendSpace1D::set_value_label);
	ClassDB::bind_method("get_value_label", &AnimationNodeBlendSpace1D::get_value_label);
	ClassDB::bind_method("_add_blend_point", &AnimationNodeBlendSpace1D::_add_blend_point);
	// Bound because the signal connections above name it as a string.
	ClassDB::bind_method("_tree_changed", &AnimationNodeBlendSpace1D::_tree_changed);

	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		const String prefix = "blend_point_" + itos(i) + "/";
		// The node goes before the position: set_blend_point_position refuses a slot that is not
		// in use yet, and setting the node is what brings it into use.
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, prefix + "node", PROPERTY_HINT_RESOURCE_TYPE, "AnimationRootNode", PROPERTY_USAGE_NOEDITOR | 1048576), "_add_blend_point", "get_blend_point_node", i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, prefix + "pos", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576), "set_blend_point_position", "get_blend_point_position", i);
	}
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_space", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_min_space", "get_min_space");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_space", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_max_space", "get_max_space");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "snap", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_snap", "get_snap");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "value_label", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_value_label", "get_value_label");
}
