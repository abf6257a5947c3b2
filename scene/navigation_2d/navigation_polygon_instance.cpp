#include "scene/navigation_2d/navigation_polygon_instance.h"

#include "core/object/class_db.h"
#include "scene/navigation_2d/navigation_2d.h"

NavigationPolygonInstance::NavigationPolygonInstance() {
	set_notify_transform(true);
}

void NavigationPolygonInstance::_register() {
	if (navigation && navpoly.is_valid() && enabled) {
		nav_id = navigation->navpoly_add(navpoly, get_relative_transform_to_parent(navigation), this);
	}
}

void NavigationPolygonInstance::_unregister() {
	if (nav_id != -1) {
		navigation->navpoly_remove(nav_id);
		nav_id = -1;
	}
}

void NavigationPolygonInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			navigation = Navigation2D::find_from(this);
			_register();
			break;
		case NOTIFICATION_EXIT_TREE:
			if (navigation) {
				_unregister();
			}
			navigation = nullptr;
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			// A change is passed on only while the global transform is
			// clean: read it, or the next move of this node or a parent
			// would leave the polygon where it was.
			get_global_transform();
			if (navigation && nav_id != -1) {
				navigation->navpoly_set_transform(nav_id, get_relative_transform_to_parent(navigation));
			}
			break;
	}
}

void NavigationPolygonInstance::set_enabled(bool p_enabled) {
	if (enabled == p_enabled) {
		return;
	}
	enabled = p_enabled;
	if (!is_inside_tree()) {
		return;
	}
	if (enabled) {
		_register();
	} else {
		_unregister();
	}
}

void NavigationPolygonInstance::set_navigation_polygon(const Ref<NavigationPolygon> &p_navpoly) {
	if (p_navpoly == navpoly) {
		return;
	}
	if (navigation && nav_id != -1) {
		_unregister();
	}
	if (navpoly.is_valid()) {
		navpoly->disconnect("changed", this, "_navpoly_changed");
	}
	navpoly = p_navpoly;
	if (navpoly.is_valid()) {
		navpoly->connect("changed", this, "_navpoly_changed");
	}
	_register();
}

// The registration keeps the polygons linked when it was made: a change of
// the resource is picked up at the next registration or move.
void NavigationPolygonInstance::_navpoly_changed() {
}

String NavigationPolygonInstance::get_configuration_warning() const {
	if (!is_visible_in_tree() || !is_inside_tree()) {
		return String();
	}
	// The run-time carries no editor texts: each item is empty, and only its
	// separator shows.
	String warning = Node2D::get_configuration_warning();
	if (navpoly.is_null() && !warning.empty()) {
		warning += "\n\n";
	}
	if (!Navigation2D::find_from(this) && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void NavigationPolygonInstance::_bind_methods() {
	ClassDB::bind_method("set_navigation_polygon", &NavigationPolygonInstance::set_navigation_polygon);
	ClassDB::bind_method("get_navigation_polygon", &NavigationPolygonInstance::get_navigation_polygon);
	ClassDB::bind_method("set_enabled", &NavigationPolygonInstance::set_enabled);
	ClassDB::bind_method("is_enabled", &NavigationPolygonInstance::is_enabled);
	ClassDB::bind_method("_navpoly_changed", &NavigationPolygonInstance::_navpoly_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "navpoly", PROPERTY_HINT_RESOURCE_TYPE, "NavigationPolygon"), "set_navigation_polygon", "get_navigation_polygon");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
}
