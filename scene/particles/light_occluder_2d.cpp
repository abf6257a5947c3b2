/*
 * Feeds 2D shadow casters to the rendering server: a shareable outline resource, and a node that
 * places such an outline on a canvas. Their setters store a value and push it to a server object
 * made in the constructor and freed in the destructor, so they work in or out of the tree. The
 * node gives the server only the outline's handle, so an edited outline needs no call from the
 * node. Canvas, transform and visibility follow the node's notifications instead.
 */
#include "scene/particles/light_occluder_2d.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

OccluderPolygon2D::OccluderPolygon2D() {
	occ_polygon = RedoruRezize::get_singleton()->canvas_occluder_polygon_create();
}

OccluderPolygon2D::~OccluderPolygon2D() {
	// A node using this outline holds a reference to it, so this runs only after the last one has
	// let go.
	RedoruRezize::get_singleton()->free(occ_polygon);
}

void OccluderPolygon2D::set_polygon(const PoolVector<Vector2> &p_polygon) {
	polygon = p_polygon;
	// The call carries the closed flag too, so a flag changed while the outline was empty reaches
	// the server here.
	RedoruRezize::get_singleton()->canvas_occluder_polygon_set_shape(occ_polygon, p_polygon, closed);
	emit_changed();
}

void OccluderPolygon2D::set_closed(bool p_closed) {
	if (closed == p_closed) {
		return;
	}
	closed = p_closed;
	// Without points there is no shape to send; the flag waits in closed for the next set_polygon.
	if (polygon.size()) {
		RedoruRezize::get_singleton()->canvas_occluder_polygon_set_shape(occ_polygon, polygon, closed);
	}
	emit_changed();
}

void OccluderPolygon2D::set_cull_mode(CullMode p_mode) {
	cull = p_mode;
	// The cast goes by number, so CullMode must keep the order of the server's enum.
	RedoruRezize::get_singleton()->canvas_occluder_polygon_set_cull_mode(occ_polygon, RedoruRezize::CanvasOccluderPolygonCullMode(p_mode));
}

void OccluderPolygon2D::_bind_methods() {
	ClassDB::bind_method("set_closed", &OccluderPolygon2D::set_closed);
	ClassDB::bind_method("is_closed", &OccluderPolygon2D::is_closed);
	ClassDB::bind_method("set_cull_mode", &OccluderPolygon2D::set_cull_mode);
	ClassDB::bind_method("get_cull_mode", &OccluderPolygon2D::get_cull_mode);
	ClassDB::bind_method("set_polygon", &OccluderPolygon2D::set_polygon);
	ClassDB::bind_method("get_polygon", &OccluderPolygon2D::get_polygon);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "closed"), "set_closed", "is_closed");
	// The names match CullMode by position: Disabled is 0, ClockWise 1, CounterClockWise 2.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cull_mode", PROPERTY_HINT_ENUM, "Disabled,ClockWise,CounterClockWise"), "set_cull_mode", "get_cull_mode");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");

	BIND_CONSTANT(CULL_DISABLED);
	BIND_CONSTANT(CULL_CLOCKWISE);
	BIND_CONSTANT(CULL_COUNTER_CLOCKWISE);
}

LightOccluder2D::LightOccluder2D() {
	occluder = RedoruRezize::get_singleton()->canvas_light_occluder_create();
	// Without this, a move of the node would bring no NOTIFICATION_TRANSFORM_CHANGED and the
	// occluder would stay behind.
	set_notify_transform(true);
}

LightOccluder2D::~LightOccluder2D() {
	RedoruRezize::get_singleton()->free(occluder);
}

void LightOccluder2D::set_occluder_polygon(const Ref<OccluderPolygon2D> &p_polygon) {
	if (p_polygon != occluder_polygon) {
		occluder_polygon = p_polygon;
	}
	// Sent even when the reference is unchanged; an empty RID takes the outline off the occluder.
	RedoruRezize::get_singleton()->canvas_light_occluder_set_polygon(occluder, occluder_polygon.is_valid() ? occluder_polygon->get_rid() : RID());
}

void LightOccluder2D::set_occluder_light_mask(int p_mask) {
	mask = p_mask;
	RedoruRezize::get_singleton()->canvas_light_occluder_set_light_mask(occluder, mask);
}

String LightOccluder2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	// The run-time carries no editor texts: each item is empty, and only its
	// separator shows.
	const bool missing = occluder_polygon.is_null();
	const bool empty = occluder_polygon.is_valid() && occluder_polygon->get_polygon().size() == 0;
	if (missing || empty) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
	}
	return warning;
}

void LightOccluder2D::_notification(int p_what) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	switch (p_what) {
		case NOTIFICATION_ENTER_CANVAS:
			// Transform and visibility go along with the canvas, so the occluder starts out right
			// without waiting for the next move or visibility change.
			rs->canvas_light_occluder_attach_to_canvas(occluder, get_canvas());
			rs->canvas_light_occluder_set_transform(occluder, get_global_transform());
			rs->canvas_light_occluder_set_enabled(occluder, is_visible_in_tree());
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			rs->canvas_light_occluder_set_transform(occluder, get_global_transform());
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			rs->canvas_light_occluder_set_enabled(occluder, is_visible_in_tree());
			break;
		case NOTIFICATION_EXIT_CANVAS:
			// An empty RID detaches the occluder; the server object stays for the next canvas.
			rs->canvas_light_occluder_attach_to_canvas(occluder, RID());
			break;
	}
}

void LightOccluder2D::_bind_methods() {
	ClassDB::bind_method("set_occluder_polygon", &LightOccluder2D::set_occluder_polygon);
	ClassDB::bind_method("get_occluder_polygon", &LightOccluder2D::get_occluder_polygon);
	ClassDB::bind_method("set_occluder_light_mask", &LightOccluder2D::set_occluder_light_mask);
	ClassDB::bind_method("get_occluder_light_mask", &LightOccluder2D::get_occluder_light_mask);
	ClassDB::bind_method("_poly_changed", &LightOccluder2D::_poly_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "occluder", PROPERTY_HINT_RESOURCE_TYPE, "OccluderPolygon2D"), "set_occluder_polygon", "get_occluder_polygon");
	// Shadows this property of the canvas item: by name it is the occluder's mask.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_occluder_light_mask", "get_occluder_light_mask");
}
