#include "scene/3d/proximity_group.h"

#include "core/object/class_db.h"
#include "scene/main/scene_tree.h"

#include <cmath>

ProximityGroup::ProximityGroup() {
	set_notify_transform(true);
}

// Leaves the groups the current pass did not reach, sixteen names per walk
// of the map: the names are taken first and the groups left after it.
void ProximityGroup::clear_groups() {
	const int BATCH = 16;
	bool more = true;
	while (more) {
		StringName stale[BATCH];
		int count = 0;
		Map<StringName, uint32_t>::Element *E = joined_groups.front();
		while (E && count < BATCH) {
			if (E->value() != update_pass) {
				stale[count++] = E->key();
			}
			E = E->next();
		}
		for (int i = 0; i < count; i++) {
			remove_from_group(stale[i]);
			joined_groups.erase(stale[i]);
		}
		more = count == BATCH && E;
	}
}

void ProximityGroup::_new_group(const StringName &p_name) {
	if (!joined_groups.has(p_name)) {
		add_to_group(p_name);
	}
	joined_groups[p_name] = update_pass;
}

// Both ends of an axis's range are truncated toward zero; an axis of
// radius 0 also names the group with that coordinate left empty.
void ProximityGroup::add_groups(int *p_cell, String p_base, int p_depth) {
	p_base = p_base + "|";
	const float radius = grid_radius[p_depth];
	if (radius == 0) {
		if (p_depth == 2) {
			_new_group(p_base);
		} else {
			add_groups(p_cell, p_base, p_depth + 1);
		}
	}
	const int start = int(float(p_cell[p_depth]) - radius);
	const int end = int(radius + float(p_cell[p_depth]));
	for (int i = start; i <= end; i++) {
		const String name = p_base + itos(i);
		if (p_depth == 2) {
			_new_group(name);
		} else {
			add_groups(p_cell, name, p_depth + 1);
		}
	}
}

// The cell is the nearest integer of each coordinate, halves away from
// zero. Two refusals, after which the groups stay as they were: a cell or
// a range end outside the integers (or not finite), whose conversion to
// int is undefined (x86 gives INT_MIN, so far-apart nodes would share
// cells); and
// a radius reaching more than MAX_GROUPS groups, where a radius of 1000
// from a file or a script would join eight billion groups and exhaust the
// memory and the frame.
void ProximityGroup::_update_groups() {
	if (grid_radius == Vector3()) {
		return;
	}
	const Vector3 pos = get_global_transform().get_origin();
	const double int_bound = 2147483648.0; // 2^31
	int cell[3];
	double groups_reached = 1;
	for (int i = 0; i < 3; i++) {
		const double q = double(pos[i] / cell_size);
		const double rounded = q > 0 ? q + 0.5 : q - 0.5;
		ERR_FAIL_COND_MSG(!(rounded > -int_bound - 1 && rounded < int_bound), "Proximity group cell out of range.");
		cell[i] = int(rounded);
		// The range ends as add_groups computes them, in single precision.
		const float radius = grid_radius[i];
		const float start = float(cell[i]) - radius;
		const float end = radius + float(cell[i]);
		ERR_FAIL_COND_MSG(!(start > -int_bound - 1 && start < int_bound && end > -int_bound - 1 && end < int_bound), "Proximity group grid radius out of range.");
		const double per_axis = (radius == 0 ? 1 : 0) + MAX(0.0, double(int(end)) - double(int(start)) + 1);
		groups_reached *= per_axis;
	}
	ERR_FAIL_COND_MSG(groups_reached > MAX_GROUPS, "Proximity group grid radius reaches more than " + itos(MAX_GROUPS) + " groups.");
	update_pass++;
	add_groups(cell, group_name, 0);
	clear_groups();
}

void ProximityGroup::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_EXIT_TREE:
			update_pass++;
			clear_groups();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_update_groups();
			break;
		default:
			break;
	}
}

// One queued call per member of every joined group, the sender included.
void ProximityGroup::broadcast(String p_name, Variant p_params) {
	for (Map<StringName, uint32_t>::Element *E = joined_groups.front(); E; E = E->next()) {
		get_tree()->call_group_flags(0, E->key(), "_proximity_group_broadcast", p_name, p_params);
	}
}

// A message queued for a node that has since lost its parent goes nowhere.
void ProximityGroup::_proximity_group_broadcast(String p_name, Variant p_params) {
	if (dispatch_mode == MODE_PROXY) {
		if (Node *parent = get_parent()) {
			parent->call(p_name, p_params, Variant(), Variant(), Variant(), Variant());
		}
	} else {
		emit_signal("broadcast", p_name, p_params, Variant(), Variant(), Variant());
	}
}

void ProximityGroup::_bind_methods() {
	ClassDB::bind_method("set_group_name", &ProximityGroup::set_group_name);
	ClassDB::bind_method("get_group_name", &ProximityGroup::get_group_name);
	ClassDB::bind_method("set_dispatch_mode", &ProximityGroup::set_dispatch_mode);
	ClassDB::bind_method("get_dispatch_mode", &ProximityGroup::get_dispatch_mode);
	ClassDB::bind_method("set_grid_radius", &ProximityGroup::set_grid_radius);
	ClassDB::bind_method("get_grid_radius", &ProximityGroup::get_grid_radius);
	ClassDB::bind_method("broadcast", &ProximityGroup::broadcast);
	ClassDB::bind_method("_proximity_group_broadcast", &ProximityGroup::_proximity_group_broadcast);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "group_name"), "set_group_name", "get_group_name");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dispatch_mode", PROPERTY_HINT_ENUM, "Proxy,Signal"), "set_dispatch_mode", "get_dispatch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "grid_radius"), "set_grid_radius", "get_grid_radius");

	ADD_SIGNAL(MethodInfo("broadcast", PropertyInfo(Variant::STRING, "group_name"), PropertyInfo(Variant::ARRAY, "parameters")));

	BIND_CONSTANT(MODE_PROXY);
	BIND_CONSTANT(MODE_SIGNAL);
}
