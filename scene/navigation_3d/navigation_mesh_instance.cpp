/*
 * Keeps one registration in the nearest Navigation above in step with this node's place in the
 * tree, its mesh and its enabled flag. Those changes go through _register and _unregister, which
 * check their own preconditions, so callers need not. A move keeps the registration and its id and
 * only passes on the new transform.
 */
#include "scene/navigation_3d/navigation_mesh_instance.h"

#include "core/object/class_db.h"
#include "scene/navigation_3d/navigation.h"

NavigationMeshInstance::NavigationMeshInstance() {
	set_notify_transform(true);
}

Navigation *NavigationMeshInstance::_find_navigation(const Node *p_node) {
	const Node *c = p_node;
	while (c) {
		if (const Navigation *nav = Object::cast_to<Navigation>(c)) {
			return const_cast<Navigation *>(nav);
		}
		c = Object::cast_to<Spatial>(c->get_parent());
	}
	return nullptr;
}

void NavigationMeshInstance::_register() {
	if (navigation && navmesh.is_valid() && enabled) {
		// The result is -1 when no id is left, so the node then counts as unregistered.
		// Registering twice without _unregister between would lose the first id and leave its
		// polygons in the graph.
		nav_id = navigation->navmesh_add(navmesh, get_relative_transform(navigation), this);
	}
}

void NavigationMeshInstance::_unregister() {
	if (navigation && nav_id != -1) {
		navigation->navmesh_remove(nav_id);
		nav_id = -1;
	}
}

void NavigationMeshInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			navigation = _find_navigation(this);
			_register();
			break;
		case NOTIFICATION_EXIT_TREE:
			// Comes before navigation is cleared, because _unregister does nothing without that
			// pointer.
			_unregister();
			navigation = nullptr;
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (navigation && nav_id != -1) {
				navigation->navmesh_set_transform(nav_id, get_relative_transform(navigation));
			}
			break;
		default:
			break;
	}
}

void NavigationMeshInstance::set_navigation_mesh(const Ref<NavigationMesh> &p_navmesh) {
	if (p_navmesh == navmesh) {
		return;
	}
	// A changed mesh means a new registration with a new id; a null mesh leaves the node
	// unregistered.
	_unregister();
	navmesh = p_navmesh;
	_register();
}

void NavigationMeshInstance::set_enabled(bool p_enabled) {
	if (enabled == p_enabled) {
		return;
	}
	enabled = p_enabled;
	// Outside the tree only the flag is stored, and NOTIFICATION_ENTER_TREE registers by it later.
	if (!is_inside_tree()) {
		return;
	}
	if (enabled) {
		_register();
	} else {
		_unregister();
	}
}

// Both warnings carry no text in a shipped game: only their separator
// after an earlier warning shows.
String NavigationMeshInstance::get_configuration_warning() const {
	if (!is_inside_tree() || !is_visible_in_tree()) {
		return String();
	}
	String warning = Spatial::get_configuration_warning();
	if (navmesh.is_valid() && _find_navigation(this)) {
		return warning;
	}
	if (!warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void NavigationMeshInstance::_bind_methods() {
	ClassDB::bind_method("set_navigation_mesh", &NavigationMeshInstance::set_navigation_mesh);
	ClassDB::bind_method("get_navigation_mesh", &NavigationMeshInstance::get_navigation_mesh);
	ClassDB::bind_method("set_enabled", &NavigationMeshInstance::set_enabled);
	ClassDB::bind_method("is_enabled", &NavigationMeshInstance::is_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "navmesh", PROPERTY_HINT_RESOURCE_TYPE, "NavigationMesh"), "set_navigation_mesh", "get_navigation_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
}
