/*
 * Supplies the 3D side of the area node: gravity, damping and overlap queries are inherited from
 * AreaNode, and the code here adds what is particular to this dimension. The constructor hands the
 * base its monitoring rules, then sets the default gravity. Overlap reports arrive at the two
 * inout callbacks, which pass them to the shared monitor together with its body or area table; the
 * same monitor's lock decides whether set_monitorable may run. Bus names are stored as given and
 * resolved against the audio server when they are read.
 */
#include "scene/physics_3d/area.h"

#include "core/object/class_db.h"
#include "scene/scene_string_names.h"
#include "servers/audio_server.h"
#include "servers/physics_server.h"

// The 3D area's own ways: bodies that are no node get no shape signals,
// tree-change signals go out unlocked (their handlers may switch
// monitoring off), and clearing disconnects after the exit signals.
static AreaOverlapMonitor::Rules _area3d_monitor_rules() {
	AreaOverlapMonitor::Rules rules;
	rules.lock_tree_signals = false;
	rules.disconnect_after_clear_signals = true;
	return rules;
}

// The rules come from a static function that touches no member, so it can be called in the
// initialiser list, before any part of the object exists.
Area::Area() :
		AreaNode(0.1, _area3d_monitor_rules(), false, true) {
	// This waits for the constructor body because the base must be complete before its defaults
	// can be set. The vector has length 1 and points down the Y axis.
	_set_fresh_defaults(9.8, Vector3(0, -1, 0));
}

Area::~Area() {
}

bool Area::_server_reports_overlaps_on_leaving_space() const {
	// The shared base gets its answer through this override; the server is asked at each call and
	// nothing is cached.
	return PhysicsServer::get_singleton()->area_reports_overlaps_on_leaving_space();
}

void Area::set_monitorable(bool p_enable) {
	const bool locked = monitor.is_locked();
	// Refused with an error, leaving the setting as it was, in two cases: while the monitor is
	// locked, inside the tree or not, and while the server flushes its queries if the area is
	// inside the tree. Code that runs during such a flush has to defer the call.
	ERR_FAIL_COND(locked || (is_inside_tree() && PhysicsServer::get_singleton()->is_flushing_queries()));
	_set_monitorable(p_enable);
}

// Instance ids are taken whole: cut to a 32-bit int and widened with its
// sign, an id past 2^31 (an object made after two billion others) would
// name no object, and its overlaps would never be signalled; one past 2^32
// would name another object.
void Area::_body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape) {
	// Any status other than AREA_BODY_ADDED counts as a departure. The RID is not passed on, so
	// the instance id alone tells the monitor which body is meant. The other object's shape index
	// goes before this area's own.
	monitor.report(this, monitor.bodies, p_status == PhysicsServer::AREA_BODY_ADDED, p_instance, p_body_shape, p_area_shape);
}

void Area::_area_inout(int p_status, const RID &p_area, ObjectID p_instance, int p_area_shape, int p_self_shape) {
	// The table handed over is what separates areas from bodies, not the status: AREA_BODY_ADDED
	// marks an arrival here too.
	monitor.report(this, monitor.areas, p_status == PhysicsServer::AREA_BODY_ADDED, p_instance, p_area_shape, p_self_shape);
}

StringName Area::get_audio_bus() const {
	// The lookup happens at each read because the setter accepts any name unchecked. The result
	// may therefore differ from the stored name, which stays untouched; reading the property gives
	// the resolved name as well.
	return AudioServer::get_singleton()->get_bus_name_or_master(audio_bus);
}

StringName Area::get_reverb_bus() const {
	return AudioServer::get_singleton()->get_bus_name_or_master(reverb_bus);
}

void Area::_validate_property(PropertyInfo &p_property) const {
	// These two names must match the ones registered in _bind_methods; a property renamed only
	// there would lose its list of choices.
	if (p_property.name != "audio_bus_name" && p_property.name != "reverb_bus_name") {
		return;
	}
	// The buses are run-time data of the audio server, while the class is registered once, so the
	// choices are filled in when the property is queried.
	p_property.hint_string = AudioServer::get_singleton()->get_bus_name_choices();
}

void Area::_bind_methods() {
	// Methods inherited from the template base are wrapped in own(), since in C++ the address of
	// an inherited member has the base's type even when written with Area::. Those declared in
	// Area itself are bound directly.
	ClassDB::bind_method("_body_enter_tree", own(&Area::_body_enter_tree));
	ClassDB::bind_method("_body_exit_tree", own(&Area::_body_exit_tree));
	ClassDB::bind_method("_area_enter_tree", own(&Area::_area_enter_tree));
	ClassDB::bind_method("_area_exit_tree", own(&Area::_area_exit_tree));
	ClassDB::bind_method("set_space_override_mode", own(&Area::set_space_override_mode));
	ClassDB::bind_method("get_space_override_mode", own(&Area::get_space_override_mode));
	ClassDB::bind_method("set_gravity_is_point", own(&Area::set_gravity_is_point));
	ClassDB::bind_method("is_gravity_a_point", own(&Area::is_gravity_a_point));
	ClassDB::bind_method("set_gravity_distance_scale", own(&Area::set_gravity_distance_scale));
	ClassDB::bind_method("get_gravity_distance_scale", own(&Area::get_gravity_distance_scale));
	ClassDB::bind_method("set_gravity_vector", own(&Area::set_gravity_vector));
	ClassDB::bind_method("get_gravity_vector", own(&Area::get_gravity_vector));
	ClassDB::bind_method("set_gravity", own(&Area::set_gravity));
	ClassDB::bind_method("get_gravity", own(&Area::get_gravity));
	ClassDB::bind_method("set_angular_damp", own(&Area::set_angular_damp));
	ClassDB::bind_method("get_angular_damp", own(&Area::get_angular_damp));
	ClassDB::bind_method("set_linear_damp", own(&Area::set_linear_damp));
	ClassDB::bind_method("get_linear_damp", own(&Area::get_linear_damp));
	ClassDB::bind_method("set_priority", own(&Area::set_priority));
	ClassDB::bind_method("get_priority", own(&Area::get_priority));
	ClassDB::bind_method("set_collision_mask", own(&Area::set_collision_mask));
	ClassDB::bind_method("get_collision_mask", own(&Area::get_collision_mask));
	ClassDB::bind_method("set_collision_layer", own(&Area::set_collision_layer));
	ClassDB::bind_method("get_collision_layer", own(&Area::get_collision_layer));
	ClassDB::bind_method("set_collision_mask_bit", own(&Area::set_collision_mask_bit));
	ClassDB::bind_method("get_collision_mask_bit", own(&Area::get_collision_mask_bit));
	ClassDB::bind_method("set_collision_layer_bit", own(&Area::set_collision_layer_bit));
	ClassDB::bind_method("get_collision_layer_bit", own(&Area::get_collision_layer_bit));
	ClassDB::bind_method("set_monitorable", &Area::set_monitorable);
	ClassDB::bind_method("is_monitorable", own(&Area::is_monitorable));
	ClassDB::bind_method("set_monitoring", own(&Area::set_monitoring));
	ClassDB::bind_method("is_monitoring", own(&Area::is_monitoring));
	ClassDB::bind_method("get_overlapping_bodies", own(&Area::get_overlapping_bodies));
	ClassDB::bind_method("get_overlapping_areas", own(&Area::get_overlapping_areas));
	ClassDB::bind_method("overlaps_body", own(&Area::overlaps_body));
	ClassDB::bind_method("overlaps_area", own(&Area::overlaps_area));
	// Both callbacks are private, yet binding them makes them callable by name through the object
	// system. Their names and argument order are thus a contract with the caller.
	ClassDB::bind_method("_body_inout", &Area::_body_inout);
	ClassDB::bind_method("_area_inout", &Area::_area_inout);
	ClassDB::bind_method("set_audio_bus_override", &Area::set_audio_bus_override);
	ClassDB::bind_method("is_overriding_audio_bus", &Area::is_overriding_audio_bus);
	ClassDB::bind_method("set_audio_bus", &Area::set_audio_bus);
	ClassDB::bind_method("get_audio_bus", &Area::get_audio_bus);
	ClassDB::bind_method("set_use_reverb_bus", &Area::set_use_reverb_bus);
	ClassDB::bind_method("is_using_reverb_bus", &Area::is_using_reverb_bus);
	ClassDB::bind_method("set_reverb_bus", &Area::set_reverb_bus);
	ClassDB::bind_method("get_reverb_bus", &Area::get_reverb_bus);
	ClassDB::bind_method("set_reverb_amount", &Area::set_reverb_amount);
	ClassDB::bind_method("get_reverb_amount", &Area::get_reverb_amount);
	ClassDB::bind_method("set_reverb_uniformity", &Area::set_reverb_uniformity);
	ClassDB::bind_method("get_reverb_uniformity", &Area::get_reverb_uniformity);

	// Properties refer to their setters and getters by name, so this and the lines below come
	// after the method bindings.
	_bind_signals_and_properties(Variant::VECTOR3, "-1024,1024,0.01", PROPERTY_HINT_LAYERS_3D_PHYSICS);
	// The prefix decides which of the following properties belong to the group and is cut from the
	// displayed name: audio_bus_override is shown as "Override".
	ADD_GROUP("Audio Bus", "audio_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_bus_override"), "set_audio_bus_override", "is_overriding_audio_bus");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "audio_bus_name", PROPERTY_HINT_ENUM, ""), "set_audio_bus", "get_audio_bus");
	ADD_GROUP("Reverb Bus", "reverb_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "reverb_bus_enable"), "set_use_reverb_bus", "is_using_reverb_bus");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "reverb_bus_name", PROPERTY_HINT_ENUM, ""), "set_reverb_bus", "get_reverb_bus");
	// The range limits only the editor's slider. The setter does not clamp, so a script passing
	// 2.0 gets 2.0 stored.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "reverb_bus_amount", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_reverb_amount", "get_reverb_amount");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "reverb_bus_uniformity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_reverb_uniformity", "get_reverb_uniformity");

	_bind_space_override_constants();
}
