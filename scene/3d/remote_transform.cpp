/*
 * Resolves a path to another node, remembers that node by id, and copies this node's transform
 * onto it. Entering the tree or setting a new path refreshes the id; a transform change or an
 * edited update flag then runs _update_remote(), which looks the id up afresh. An id of 0 switches
 * the copying off until the path is resolved again.
 */
#include "scene/3d/remote_transform.h"

#include "core/object/class_db.h"

RemoteTransform::RemoteTransform() {
	// Spatial sends NOTIFICATION_TRANSFORM_CHANGED only to nodes that ask for it; without this
	// call a move would never reach _notification().
	set_notify_transform(true);
}

// The class of the node is looked at only when it is updated.
void RemoteTransform::force_update_cache() {
	// Cleared first, so that each early return below leaves no stale target behind.
	remote_id = 0;
	Node *node = get_node_or_null(remote_path);
	// Moving an ancestor would move this node as well and raise its transform notification again.
	// A descendant already follows this node through the tree.
	if (!node || node == this || node->is_a_parent_of(this) || is_a_parent_of(node)) {
		return;
	}
	remote_id = node->get_instance_id();
}

// The parts copied from this node's global basis are written as the
// remote node's local rotation and scale.
void RemoteTransform::_update_remote() {
	if (!remote_id) {
		return;
	}
	Spatial *n = Object::cast_to<Spatial>(ObjectDB::get_instance(remote_id));
	// A node that was freed, is not a Spatial or has left the tree is skipped without a report.
	// The id is kept, so a target that comes back into the tree is followed again.
	if (!n || !n->is_inside_tree()) {
		return;
	}
	const bool all = update_remote_position && update_remote_rotation && update_remote_scale;
	if (use_global_coordinates) {
		// With all three parts wanted, one assignment of the whole transform does the work and
		// keeps any shear, which separate rotation and scale would lose.
		if (all) {
			n->set_global_transform(get_global_transform());
			return;
		}
		const Transform t = get_global_transform();
		if (update_remote_rotation) {
			n->set_rotation(t.basis.get_rotation_euler());
		}
		if (update_remote_scale) {
			n->set_scale(t.basis.get_scale());
		}
		if (update_remote_position) {
			// Read after the rotation and scale were written, so the new basis is kept and only
			// the origin changes. Taken earlier, it would put the old basis back.
			Transform n_trans = n->get_global_transform();
			n_trans.set_origin(t.get_origin());
			n->set_global_transform(n_trans);
		}
	} else {
		if (all) {
			n->set_transform(get_transform());
			return;
		}
		const Transform t = get_transform();
		if (update_remote_rotation) {
			n->set_rotation(t.basis.get_rotation_euler());
		}
		if (update_remote_scale) {
			n->set_scale(t.basis.get_scale());
		}
		if (update_remote_position) {
			Transform n_trans = n->get_transform();
			n_trans.set_origin(t.get_origin());
			n->set_transform(n_trans);
		}
	}
}

void RemoteTransform::_update_if_inside() {
	if (is_inside_tree()) {
		_update_remote();
	}
}

void RemoteTransform::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			force_update_cache();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (is_inside_tree() && remote_id) {
				_update_remote();
			}
			break;
		default:
			break;
	}
}

void RemoteTransform::set_remote_node(const NodePath &p_remote_node) {
	remote_path = p_remote_node;
	// Outside the tree the path is only stored; NOTIFICATION_ENTER_TREE resolves it later.
	if (is_inside_tree()) {
		force_update_cache();
		_update_remote();
	}
}

void RemoteTransform::set_update_position(bool p_update) {
	update_remote_position = p_update;
	_update_if_inside();
}

void RemoteTransform::set_update_rotation(bool p_update) {
	update_remote_rotation = p_update;
	_update_if_inside();
}

void RemoteTransform::set_update_scale(bool p_update) {
	update_remote_scale = p_update;
	_update_if_inside();
}

// The run-time carries no text for the missing-target message: a failed
// check adds the separator only.
String RemoteTransform::get_configuration_warning() const {
	String warning = Spatial::get_configuration_warning();
	// The cast gives null for an unresolved path and for a node of another class, so both count as
	// a missing target.
	if (!Object::cast_to<Spatial>(get_node_or_null(remote_path)) && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void RemoteTransform::_bind_methods() {
	ClassDB::bind_method("set_remote_node", &RemoteTransform::set_remote_node);
	ClassDB::bind_method("get_remote_node", &RemoteTransform::get_remote_node);
	ClassDB::bind_method("force_update_cache", &RemoteTransform::force_update_cache);
	ClassDB::bind_method("set_use_global_coordinates", &RemoteTransform::set_use_global_coordinates);
	ClassDB::bind_method("get_use_global_coordinates", &RemoteTransform::get_use_global_coordinates);
	ClassDB::bind_method("set_update_position", &RemoteTransform::set_update_position);
	ClassDB::bind_method("get_update_position", &RemoteTransform::get_update_position);
	ClassDB::bind_method("set_update_rotation", &RemoteTransform::set_update_rotation);
	ClassDB::bind_method("get_update_rotation", &RemoteTransform::get_update_rotation);
	ClassDB::bind_method("set_update_scale", &RemoteTransform::set_update_scale);
	ClassDB::bind_method("get_update_scale", &RemoteTransform::get_update_scale);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "remote_path", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Spatial"), "set_remote_node", "get_remote_node");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_global_coordinates"), "set_use_global_coordinates", "get_use_global_coordinates");
	ADD_GROUP("Update", "update_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_position"), "set_update_position", "get_update_position");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_rotation"), "set_update_rotation", "get_update_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_scale"), "set_update_scale", "get_update_scale");
}
