/*
 * Stores the marker size as node metadata through a setter and getter that share one key and one
 * default, and requests a redraw on a change and on entering the tree.
 */
#include "scene/2d/position_2d.h"

#include "core/object/class_db.h"

static const float DEFAULT_EXTENTS = 10;

void Position2D::set_gizmo_extents(float p_extents) {
	if (p_extents == DEFAULT_EXTENTS) {
		// An empty Variant removes the entry, so the getter finds none and answers 10.
		set_meta("_gizmo_extents_", Variant());
	} else {
		set_meta("_gizmo_extents_", p_extents);
	}
	update();
}

float Position2D::get_gizmo_extents() const {
	if (has_meta("_gizmo_extents_")) {
		return get_meta("_gizmo_extents_");
	}
	return DEFAULT_EXTENTS;
}

void Position2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		update();
	}
}

void Position2D::_bind_methods() {
	ClassDB::bind_method("_set_gizmo_extents", &Position2D::set_gizmo_extents);
	ClassDB::bind_method("_get_gizmo_extents", &Position2D::get_gizmo_extents);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gizmo_extents", PROPERTY_HINT_RANGE, "0,1000,0.1,or_greater", PROPERTY_USAGE_EDITOR | 1048576), "_set_gizmo_extents", "_get_gizmo_extents");
}
