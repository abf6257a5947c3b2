/*
 * Connects the shared area code in AreaNode to the 2D physics server and adds an audio bus
 * setting. The server's overlap callbacks arrive by name in _body_inout and _area_inout, which
 * reduce the status to entered or left and pass it to the monitor's bodies or areas table. The
 * audio bus name is stored as given and resolved by the audio server at each read. Most of the
 * scripting interface is inherited, so _bind_methods mixes inherited members with the few declared
 * here.
 */
#include "scene/2d/area_2d.h"

#include "core/object/class_db.h"
#include "scene/scene_string_names.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"

Area2D::Area2D() :
		AreaNode(1, AreaOverlapMonitor::Rules(), true, false) {
	_set_fresh_defaults(98, Vector2(0, 1));
}

Area2D::~Area2D() {
}

// Refuses the change while the monitor is locked, or while the area is in the tree and the server
// is flushing its queries; the setting then stays as it was. Outside the tree the server is not
// asked at all, because the tree test comes first.
void Area2D::set_monitorable(bool p_enable) {
	const bool locked = monitor.is_locked();
	ERR_FAIL_COND(locked || (is_inside_tree() && Physics2DServer::get_singleton()->is_flushing_queries()));
	_set_monitorable(p_enable);
}

// Any status other than AREA_BODY_ADDED counts as leaving. The other object is identified by
// p_instance alone; its RID is not passed on.
void Area2D::_body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape) {
	monitor.report(this, monitor.bodies, p_status == Physics2DServer::AREA_BODY_ADDED, p_instance, p_body_shape, p_area_shape);
}

// Areas share the AREA_BODY_ADDED status with bodies. Mind the shape names: p_area_shape is this
// area's own shape in _body_inout but the other area's shape here, where p_self_shape is the own
// one. Both methods hand over the other object's shape first, then the own.
void Area2D::_area_inout(int p_status, const RID &p_area, ObjectID p_instance, int p_area_shape, int p_self_shape) {
	monitor.report(this, monitor.areas, p_status == Physics2DServer::AREA_BODY_ADDED, p_instance, p_area_shape, p_self_shape);
}

void Area2D::set_audio_bus_override(bool p_override) {
	audio_bus_override = p_override;
}

// The name is not checked against the existing buses, so it may be set before its bus exists.
void Area2D::set_audio_bus_name(const StringName &p_audio_bus) {
	audio_bus = p_audio_bus;
}

// The result can differ from the name that was set and can change later without a call to the
// setter, since the server resolves the stored name each time. The stored name itself stays
// untouched.
StringName Area2D::get_audio_bus_name() const {
	return AudioServer::get_singleton()->get_bus_name_or_master(audio_bus);
}

void Area2D::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "audio_bus_name") {
		return;
	}
	// Bus names are only known at run time, so the choices are filled in whenever the property is
	// queried and not at registration.
	p_property.hint_string = AudioServer::get_singleton()->get_bus_name_choices();
}

void Area2D::_bind_methods() {
	// The address of an inherited member has the base class's member pointer type, even when
	// written &Area2D::name. The entries wrapped in own() are the inherited ones; those without it
	// are declared by Area2D itself.
	ClassDB::bind_method("_body_enter_tree", own(&Area2D::_body_enter_tree));
	ClassDB::bind_method("_body_exit_tree", own(&Area2D::_body_exit_tree));
	ClassDB::bind_method("_area_enter_tree", own(&Area2D::_area_enter_tree));
	ClassDB::bind_method("_area_exit_tree", own(&Area2D::_area_exit_tree));
	ClassDB::bind_method("set_space_override_mode", own(&Area2D::set_space_override_mode));
	ClassDB::bind_method("get_space_override_mode", own(&Area2D::get_space_override_mode));
	ClassDB::bind_method("set_gravity_is_point", own(&Area2D::set_gravity_is_point));
	ClassDB::bind_method("is_gravity_a_point", own(&Area2D::is_gravity_a_point));
	ClassDB::bind_method("set_gravity_distance_scale", own(&Area2D::set_gravity_distance_scale));
	ClassDB::bind_method("get_gravity_distance_scale", own(&Area2D::get_gravity_distance_scale));
	ClassDB::bind_method("set_gravity_vector", own(&Area2D::set_gravity_vector));
	ClassDB::bind_method("get_gravity_vector", own(&Area2D::get_gravity_vector));
	ClassDB::bind_method("set_gravity", own(&Area2D::set_gravity));
	ClassDB::bind_method("get_gravity", own(&Area2D::get_gravity));
	ClassDB::bind_method("set_linear_damp", own(&Area2D::set_linear_damp));
	ClassDB::bind_method("get_linear_damp", own(&Area2D::get_linear_damp));
	ClassDB::bind_method("set_angular_damp", own(&Area2D::set_angular_damp));
	ClassDB::bind_method("get_angular_damp", own(&Area2D::get_angular_damp));
	ClassDB::bind_method("set_priority", own(&Area2D::set_priority));
	ClassDB::bind_method("get_priority", own(&Area2D::get_priority));
	ClassDB::bind_method("set_collision_mask", own(&Area2D::set_collision_mask));
	ClassDB::bind_method("get_collision_mask", own(&Area2D::get_collision_mask));
	ClassDB::bind_method("set_collision_layer", own(&Area2D::set_collision_layer));
	ClassDB::bind_method("get_collision_layer", own(&Area2D::get_collision_layer));
	ClassDB::bind_method("set_collision_mask_bit", own(&Area2D::set_collision_mask_bit));
	ClassDB::bind_method("get_collision_mask_bit", own(&Area2D::get_collision_mask_bit));
	ClassDB::bind_method("set_collision_layer_bit", own(&Area2D::set_collision_layer_bit));
	ClassDB::bind_method("get_collision_layer_bit", own(&Area2D::get_collision_layer_bit));
	ClassDB::bind_method("set_monitoring", own(&Area2D::set_monitoring));
	ClassDB::bind_method("is_monitoring", own(&Area2D::is_monitoring));
	ClassDB::bind_method("set_monitorable", &Area2D::set_monitorable);
	ClassDB::bind_method("is_monitorable", own(&Area2D::is_monitorable));
	ClassDB::bind_method("get_overlapping_bodies", own(&Area2D::get_overlapping_bodies));
	ClassDB::bind_method("get_overlapping_areas", own(&Area2D::get_overlapping_areas));
	ClassDB::bind_method("overlaps_body", own(&Area2D::overlaps_body));
	ClassDB::bind_method("overlaps_area", own(&Area2D::overlaps_area));
	ClassDB::bind_method("set_audio_bus_name", &Area2D::set_audio_bus_name);
	ClassDB::bind_method("get_audio_bus_name", &Area2D::get_audio_bus_name);
	ClassDB::bind_method("set_audio_bus_override", &Area2D::set_audio_bus_override);
	ClassDB::bind_method("is_overriding_audio_bus", &Area2D::is_overriding_audio_bus);
	// Registered because the overlap callbacks are reached by name; renaming either string cuts
	// the area off from its reports.
	ClassDB::bind_method("_body_inout", &Area2D::_body_inout);
	ClassDB::bind_method("_area_inout", &Area2D::_area_inout);

	// The base registers what all areas share; the arguments supply the 2D vector type, its range
	// hint and the 2D layer names.
	_bind_signals_and_properties(Variant::VECTOR2, "-1024,1024,0.001", PROPERTY_HINT_LAYERS_2D_PHYSICS);
	ADD_GROUP("Audio Bus", "audio_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_bus_override"), "set_audio_bus_override", "is_overriding_audio_bus");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "audio_bus_name", PROPERTY_HINT_ENUM, ""), "set_audio_bus_name", "get_audio_bus_name");

	_bind_space_override_constants();
}
