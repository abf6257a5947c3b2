/*
 * Copies this node's transform, whole or in part, onto another Node2D as this node moves. A path
 * is resolved to an instance id when the node enters the tree, when the path is set inside the
 * tree, or on request; a push then works from the id and not from the path. Transform
 * notifications and the property setters end in the same push, which does nothing outside the tree
 * or without an id. Entering the tree resolves the target but does not itself push.
 */
#include "scene/2d/remote_transform_2d.h"

#include "core/object/class_db.h"

#include <cmath>

RemoteTransform2D::RemoteTransform2D() {
	// Asks for NOTIFICATION_TRANSFORM_CHANGED; without it, moving this node would push nothing.
	set_notify_transform(true);
}

void RemoteTransform2D::force_update_cache() {
	// Cleared first, so that each refusal below leaves "no target" and not the previous one.
	// Ancestors are refused because moving one moves this node too, which would set off the next
	// push.
	cached_target_id = 0;
	Node *target = get_node_or_null(remote_path);
	if (!target || target == this || target->is_a_parent_of(this) || is_a_parent_of(target)) {
		return;
	}
	cached_target_id = target->get_instance_id();
}

// The parts the flags leave out are written back from the target itself;
// the final set_scale always decides the target's scale.
static Transform2D _remote_blend(Transform2D p_own, const Transform2D &p_target, bool p_position, bool p_rotation) {
	if (!p_position) {
		p_own.set_origin(p_target.get_origin());
	}
	if (!p_rotation) {
		// The angle is that of the target's x axis: an axis of (0, 2) gives atan2(2, 0), a quarter
		// turn, whatever its length.
		p_own.set_rotation(std::atan2(p_target.elements[0].y, p_target.elements[0].x));
	}
	return p_own;
}

void RemoteTransform2D::_update_remote() {
	if (!is_inside_tree() || !cached_target_id) {
		return;
	}
	Node2D *target = Object::cast_to<Node2D>(ObjectDB::get_instance(cached_target_id));
	if (!target || !target->is_inside_tree()) {
		return;
	}
	const bool all = update_position && update_rotation && update_scale;
	// Read before the transform is written, since that write replaces the target's scale and the
	// old value would be lost.
	const Vector2 kept_scale = target->get_scale();
	if (use_global_coordinates) {
		// With all three parts on, the matrix is copied as it is, without being taken apart into
		// position, rotation and scale.
		if (all) {
			target->set_global_transform(get_global_transform());
			return;
		}
		target->set_global_transform(_remote_blend(get_global_transform(), target->get_global_transform(), update_position, update_rotation));
		target->set_scale(update_scale ? get_global_transform().get_scale() : kept_scale);
	} else {
		// Here both transforms are relative to their own parents, so two nodes under different
		// parents can end up at different places on the canvas.
		if (all) {
			target->set_transform(get_transform());
			return;
		}
		target->set_transform(_remote_blend(get_transform(), target->get_transform(), update_position, update_rotation));
		target->set_scale(update_scale ? get_scale() : kept_scale);
	}
}

void RemoteTransform2D::_push_if_inside() {
	if (is_inside_tree()) {
		_update_remote();
	}
}

void RemoteTransform2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		force_update_cache();
	} else if (p_what == NOTIFICATION_TRANSFORM_CHANGED) {
		// Transform changes are only reported again once the global transform
		// was read; reading it here keeps a remote without a target (one to
		// be found later through force_update_cache) hearing of its moves.
		get_global_transform();
		if (is_inside_tree() && cached_target_id) {
			_update_remote();
		}
	}
}

void RemoteTransform2D::set_remote_node(const NodePath &p_path) {
	remote_path = p_path;
	// Outside the tree just the path is stored; entering the tree resolves it.
	if (is_inside_tree()) {
		force_update_cache();
		_update_remote();
	}
}

void RemoteTransform2D::set_use_global_coordinates(bool p_enable) {
	use_global_coordinates = p_enable;
	_push_if_inside();
}

void RemoteTransform2D::set_update_position(bool p_update) {
	// Turning a part off leaves the target's current value in place, because the push that follows
	// writes that value back to it.
	update_position = p_update;
	_push_if_inside();
}

void RemoteTransform2D::set_update_rotation(bool p_update) {
	update_rotation = p_update;
	_push_if_inside();
}

void RemoteTransform2D::set_update_scale(bool p_update) {
	update_scale = p_update;
	_push_if_inside();
}

String RemoteTransform2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	if (!Object::cast_to<Node2D>(get_node_or_null(remote_path)) && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void RemoteTransform2D::_bind_methods() {
	ClassDB::bind_method("set_remote_node", &RemoteTransform2D::set_remote_node);
	ClassDB::bind_method("get_remote_node", &RemoteTransform2D::get_remote_node);
	// Lets a script resolve the path again when another node has come to stand at it; the cached
	// id would still mean the old node.
	ClassDB::bind_method("force_update_cache", &RemoteTransform2D::force_update_cache);
	ClassDB::bind_method("set_use_global_coordinates", &RemoteTransform2D::set_use_global_coordinates);
	ClassDB::bind_method("get_use_global_coordinates", &RemoteTransform2D::get_use_global_coordinates);
	ClassDB::bind_method("set_update_position", &RemoteTransform2D::set_update_position);
	ClassDB::bind_method("get_update_position", &RemoteTransform2D::get_update_position);
	ClassDB::bind_method("set_update_rotation", &RemoteTransform2D::set_update_rotation);
	ClassDB::bind_method("get_update_rotation", &RemoteTransform2D::get_update_rotation);
	ClassDB::bind_method("set_update_scale", &RemoteTransform2D::set_update_scale);
	ClassDB::bind_method("get_update_scale", &RemoteTransform2D::get_update_scale);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "remote_path", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Node2D"), "set_remote_node", "get_remote_node");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_global_coordinates"), "set_use_global_coordinates", "get_use_global_coordinates");
	ADD_GROUP("Update", "update_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_position"), "set_update_position", "get_update_position");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_rotation"), "set_update_rotation", "get_update_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_scale"), "set_update_scale", "get_update_scale");
}
