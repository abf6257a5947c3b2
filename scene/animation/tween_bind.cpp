// What scripts, the class registry and the pending-command replay see of
// Tween, in the order the registry lists it.

#include "scene/animation/tween.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"

// Registers Tween's methods, signals, properties and constants under string names, by which
// scripts and call_deferred reach them. Methods that queue themselves while the records are
// walked, such as start, remove and remove_all, do so by these names, so a rename here must be
// matched by the strings in tween_control.cpp. The properties refer to their setters and getters
// the same way.
void Tween::_bind_methods() {
	ClassDB::bind_method("is_active", &Tween::is_active);
	ClassDB::bind_method("set_active", &Tween::set_active);

	ClassDB::bind_method("is_repeat", &Tween::is_repeat);
	ClassDB::bind_method("set_repeat", &Tween::set_repeat);

	ClassDB::bind_method("set_speed_scale", &Tween::set_speed_scale);
	ClassDB::bind_method("get_speed_scale", &Tween::get_speed_scale);

	ClassDB::bind_method("set_tween_process_mode", &Tween::set_tween_process_mode);
	ClassDB::bind_method("get_tween_process_mode", &Tween::get_tween_process_mode);

	ClassDB::bind_method("start", &Tween::start);
	// The default empty key selects every record of the given object; stop, resume and remove
	// share this default.
	ClassDB::bind_method("reset", &Tween::reset, "");
	ClassDB::bind_method("reset_all", &Tween::reset_all);
	ClassDB::bind_method("stop", &Tween::stop, "");
	ClassDB::bind_method("stop_all", &Tween::stop_all);
	ClassDB::bind_method("resume", &Tween::resume, "");
	ClassDB::bind_method("resume_all", &Tween::resume_all);
	ClassDB::bind_method("remove", &Tween::remove, "");
	// _queue_removal calls this by name through the message queue, so finished records leave the
	// list only while it stays bound.
	ClassDB::bind_method("_remove_by_uid", &Tween::_remove_by_uid);
	ClassDB::bind_method("remove_all", &Tween::remove_all);
	ClassDB::bind_method("seek", &Tween::seek);
	ClassDB::bind_method("tell", &Tween::tell);
	ClassDB::bind_method("get_runtime", &Tween::get_runtime);

	// The last three parameters default to TRANS_LINEAR (0), EASE_IN_OUT (2) and no delay. They
	// are plain numbers, so reordering either enum would change what they mean.
	ClassDB::bind_method("interpolate_property", &Tween::interpolate_property, 0, 2, 0);
	ClassDB::bind_method("interpolate_method", &Tween::interpolate_method, 0, 2, 0);
	ClassDB::bind_method("interpolate_callback", &Tween::interpolate_callback, Variant(), Variant(), Variant(), Variant(), Variant());
	ClassDB::bind_method("interpolate_deferred_callback", &Tween::interpolate_deferred_callback, Variant(), Variant(), Variant(), Variant(), Variant());
	ClassDB::bind_method("follow_property", &Tween::follow_property, 0, 2, 0);
	ClassDB::bind_method("follow_method", &Tween::follow_method, 0, 2, 0);
	ClassDB::bind_method("targeting_property", &Tween::targeting_property, 0, 2, 0);
	ClassDB::bind_method("targeting_method", &Tween::targeting_method, 0, 2, 0);

	ADD_SIGNAL(MethodInfo("tween_started", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::NODE_PATH, "key")));
	ADD_SIGNAL(MethodInfo("tween_step", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::NODE_PATH, "key"), PropertyInfo(Variant::REAL, "elapsed"), PropertyInfo(Variant::OBJECT, "value")));
	ADD_SIGNAL(MethodInfo("tween_completed", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::NODE_PATH, "key")));
	ADD_SIGNAL(MethodInfo("tween_all_completed"));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "repeat"), "set_repeat", "is_repeat");
	// The labels follow the values of TweenProcessMode: Physics is 0, Idle is 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "playback_process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_tween_process_mode", "get_tween_process_mode");
	// The range is a hint for editing; set_speed_scale itself stores whatever number it gets.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "playback_speed", PROPERTY_HINT_RANGE, "-64,64,0.01"), "set_speed_scale", "get_speed_scale");

	static const ConstantRow constants[] = {
		{ "TWEEN_PROCESS_PHYSICS", TWEEN_PROCESS_PHYSICS },
		{ "TWEEN_PROCESS_IDLE", TWEEN_PROCESS_IDLE },
		{ "TRANS_LINEAR", TRANS_LINEAR },
		{ "TRANS_SINE", TRANS_SINE },
		{ "TRANS_QUINT", TRANS_QUINT },
		{ "TRANS_QUART", TRANS_QUART },
		{ "TRANS_QUAD", TRANS_QUAD },
		{ "TRANS_EXPO", TRANS_EXPO },
		{ "TRANS_ELASTIC", TRANS_ELASTIC },
		{ "TRANS_CUBIC", TRANS_CUBIC },
		{ "TRANS_CIRC", TRANS_CIRC },
		{ "TRANS_BOUNCE", TRANS_BOUNCE },
		{ "TRANS_BACK", TRANS_BACK },
		{ "EASE_IN", EASE_IN },
		{ "EASE_OUT", EASE_OUT },
		{ "EASE_IN_OUT", EASE_IN_OUT },
		{ "EASE_OUT_IN", EASE_OUT_IN },
	};
	// The count must match the rows: 2 process modes, 11 curves and 4 ease modes make 17.
	bind_constant_rows(get_class_cstr_static(), constants, 17);
}
