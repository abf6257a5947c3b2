#include "scene/2d/area_2d.h"

#include "core/object/class_db.h"
#include "scene/scene_string_names.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"

static Physics2DServer *_area2d_ps() {
	return Physics2DServer::get_singleton();
}

Area2D::Area2D() :
		AreaNode(1, AreaOverlapMonitor::Rules(), true) {
	// A fresh server area differs from the node's defaults only in these.
	set_gravity(98);
	set_gravity_vector(Vector2(0, 1));
	set_monitoring(true);
	set_monitorable(true);
}

Area2D::~Area2D() {
}

void Area2D::set_space_override_mode(SpaceOverride p_mode) {
	ERR_FAIL_INDEX((int)p_mode, SPACE_OVERRIDE_REPLACE_COMBINE + 1);
	space_override = p_mode;
	_area2d_ps()->area_set_space_override_mode(get_rid(), Physics2DServer::AreaSpaceOverrideMode(p_mode));
}

void Area2D::set_monitoring(bool p_enable) {
	if (p_enable == monitoring) {
		return;
	}
	const bool locked = monitor.is_locked();
	ERR_FAIL_COND(locked);
	monitoring = p_enable;
	if (monitoring) {
		_area2d_ps()->area_set_monitor_callback(get_rid(), this, "_body_inout");
		_area2d_ps()->area_set_area_monitor_callback(get_rid(), this, "_area_inout");
	} else {
		_area2d_ps()->area_set_monitor_callback(get_rid(), nullptr, StringName());
		_area2d_ps()->area_set_area_monitor_callback(get_rid(), nullptr, StringName());
		_clear_monitoring();
	}
}

void Area2D::set_monitorable(bool p_enable) {
	const bool locked = monitor.is_locked();
	ERR_FAIL_COND(locked || (is_inside_tree() && Physics2DServer::get_singleton()->is_flushing_queries()));
	if (p_enable == monitorable) {
		return;
	}
	monitorable = p_enable;
	_area2d_ps()->area_set_monitorable(get_rid(), monitorable);
}

void Area2D::_body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape) {
	monitor.report(this, monitor.bodies, p_status == Physics2DServer::AREA_BODY_ADDED, p_instance, p_body_shape, p_area_shape);
}

void Area2D::_area_inout(int p_status, const RID &p_area, ObjectID p_instance, int p_area_shape, int p_self_shape) {
	monitor.report(this, monitor.areas, p_status == Physics2DServer::AREA_BODY_ADDED, p_instance, p_area_shape, p_self_shape);
}

void Area2D::_notification(int p_what) {
	_area_notification(p_what);
}

void Area2D::set_audio_bus_override(bool p_override) {
	audio_bus_override = p_override;
}

void Area2D::set_audio_bus_name(const StringName &p_audio_bus) {
	audio_bus = p_audio_bus;
}

// A name set before its bus exists is reported once the bus is there.
StringName Area2D::get_audio_bus_name() const {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(audio_bus)) {
			return audio_bus;
		}
	}
	return "Master";
}

void Area2D::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "audio_bus_name") {
		return;
	}
	String options;
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (i > 0) {
			options += ",";
		}
		options += AudioServer::get_singleton()->get_bus_name(i);
	}
	p_property.hint_string = options;
}

void Area2D::_bind_methods() {
	ClassDB::bind_method("_body_enter_tree", own(&Area2D::_body_enter_tree));
	ClassDB::bind_method("_body_exit_tree", own(&Area2D::_body_exit_tree));
	ClassDB::bind_method("_area_enter_tree", own(&Area2D::_area_enter_tree));
	ClassDB::bind_method("_area_exit_tree", own(&Area2D::_area_exit_tree));
	ClassDB::bind_method("set_space_override_mode", &Area2D::set_space_override_mode);
	ClassDB::bind_method("get_space_override_mode", &Area2D::get_space_override_mode);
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
	ClassDB::bind_method("set_monitoring", &Area2D::set_monitoring);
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
	ClassDB::bind_method("_body_inout", &Area2D::_body_inout);
	ClassDB::bind_method("_area_inout", &Area2D::_area_inout);

	const struct {
		const char *prefix, *hint;
	} kinds[] = { { "body", "Node" }, { "area", "Area2D" } };
	for (const auto &k : kinds) {
		const String p = k.prefix;
		const String self_shape = p == "body" ? "area_shape" : "self_shape";
		for (const char *what : { "_shape_entered", "_shape_exited" }) {
			ADD_SIGNAL(MethodInfo(p + what, PropertyInfo(Variant::INT, p + "_id"), PropertyInfo(Variant::OBJECT, p, PROPERTY_HINT_RESOURCE_TYPE, k.hint), PropertyInfo(Variant::INT, p + "_shape"), PropertyInfo(Variant::INT, self_shape)));
		}
		for (const char *what : { "_entered", "_exited" }) {
			ADD_SIGNAL(MethodInfo(p + what, PropertyInfo(Variant::OBJECT, p, PROPERTY_HINT_RESOURCE_TYPE, k.hint)));
		}
	}

	ADD_PROPERTY(PropertyInfo(Variant::INT, "space_override", PROPERTY_HINT_ENUM, "Disabled,Combine,Combine-Replace,Replace,Replace-Combine"), "set_space_override_mode", "get_space_override_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gravity_point"), "set_gravity_is_point", "is_gravity_a_point");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_distance_scale", PROPERTY_HINT_EXP_RANGE, "0,1024,0.001,or_greater"), "set_gravity_distance_scale", "get_gravity_distance_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "gravity_vec"), "set_gravity_vector", "get_gravity_vector");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, "-1024,1024,0.001"), "set_gravity", "get_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "0,100,0.001,or_greater"), "set_linear_damp", "get_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "0,100,0.001,or_greater"), "set_angular_damp", "get_angular_damp");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,128,1"), "set_priority", "get_priority");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitoring"), "set_monitoring", "is_monitoring");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitorable"), "set_monitorable", "is_monitorable");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Audio Bus", "audio_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_bus_override"), "set_audio_bus_override", "is_overriding_audio_bus");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "audio_bus_name", PROPERTY_HINT_ENUM, ""), "set_audio_bus_name", "get_audio_bus_name");

	BIND_CONSTANT(SPACE_OVERRIDE_DISABLED);
	BIND_CONSTANT(SPACE_OVERRIDE_COMBINE);
	BIND_CONSTANT(SPACE_OVERRIDE_COMBINE_REPLACE);
	BIND_CONSTANT(SPACE_OVERRIDE_REPLACE);
	BIND_CONSTANT(SPACE_OVERRIDE_REPLACE_COMBINE);
}
