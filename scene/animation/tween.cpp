// Tween records and commands: each command checks its arguments, resolves
// its objects and appends one record; a command that arrives while the
// records are walked is queued and replayed at the start of the next step.

#include "scene/animation/tween.h"

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant/variant.h"

// A number given as an int is interpolated as a 32-bit float.
static void _as_float(Variant &r_value) {
	// Two numbers then share one type: 0 to 1.5 would otherwise be INT against REAL and fail the
	// type check. Above 2 to the 24th not every integer survives: 16777217 becomes 16777216. Other
	// types pass through unchanged.
	if (r_value.get_type() == Variant::INT) {
		r_value = (float)(int64_t)r_value;
	}
}

void Tween::_add_pending_command(StringName p_key, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8, const Variant &p_arg9, const Variant &p_arg10) {
	// Gathered by address so that one loop can count and another copy them. The longest command
	// queued in this code has nine arguments, one fewer than the ten slots.
	const Variant *args[10] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8, &p_arg9, &p_arg10 };
	PendingCommand cmd;
	cmd.key = p_key;
	// Up to the last argument that is not nil; nils before it stay in place.
	cmd.args = 0;
	// For interpolate_callback with the arguments a, nil, b the values sit at 0 to 5 after object,
	// duration and name, so the count is 6 and the nil at 4 is kept.
	for (int i = 0; i < 10; i++) {
		if (args[i]->get_type() != Variant::NIL) {
			cmd.args = i + 1;
		}
	}
	for (int i = 0; i < cmd.args; i++) {
		cmd.arg[i] = *args[i];
	}
	pending_commands.push_back(cmd);
}

void Tween::_process_pending_commands() {
	// Taken off before the replay. A replayed command can run code that
	// walks the records (a getter calling reset_all, say) and so has a
	// command issued while the tween is busy, queued after the ones being
	// replayed. It answered true, so emptying the queue after the replay
	// would lose it; running it in this same replay would never end when
	// each replayed command has the next one issued. It waits in the fresh
	// queue for the next step, as every command issued during a walk does.
	List<PendingCommand> commands = pending_commands;
	pending_commands.clear();
	for (List<PendingCommand>::Element *E = commands.front(); E; E = E->next()) {
		PendingCommand &cmd = E->get();
		// Only the first cmd.args pointers are filled, and call is told that count. They point
		// into the local copy of the queue, which lives until the loop ends.
		const Variant *args[10];
		for (int i = 0; i < cmd.args; i++) {
			args[i] = &cmd.arg[i];
		}
		Variant::CallError err;
		// Goes through the method by name, so a replayed command passes the same checks as a
		// direct one; it would be queued once more if pending_update were not 0 by now.
		call(cmd.key, args, cmd.args, err);
	}
}

bool Tween::_calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &p_delta_val) {
	const Variant &initial_val = p_initial_val;
	const Variant &final_val = p_final_val;
	Variant &delta_val = p_delta_val;
	switch (initial_val.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
			// A bool counts as 0 or 1, so false to true gives 1 and true to false gives -1. The
			// commands here turn INT values into REAL before they get this far.
			delta_val = (int)final_val - (int)initial_val;
			break;
		case Variant::REAL:
			delta_val = (float)final_val - (float)initial_val;
			break;
		case Variant::VECTOR2:
			delta_val = final_val.operator Vector2() - initial_val.operator Vector2();
			break;
		case Variant::RECT2: {
			const Rect2 i = initial_val;
			const Rect2 f = final_val;
			// Position and size change independently: from position 0,0 and size 10,10 to position
			// 5,0 and size 20,10 the delta is 5,0 and 10,0.
			delta_val = Rect2(f.position - i.position, f.size - i.size);
		} break;
		case Variant::VECTOR3:
			delta_val = final_val.operator Vector3() - initial_val.operator Vector3();
			break;
		case Variant::TRANSFORM2D: {
			const Transform2D i = initial_val;
			const Transform2D f = final_val;
			// A plain difference of the six numbers, not a transform that leads from one to the
			// other; two equal transforms give all zeros. The same holds for the quaternion, basis
			// and 3D transform below.
			delta_val = Transform2D(f.elements[0][0] - i.elements[0][0], f.elements[0][1] - i.elements[0][1],
					f.elements[1][0] - i.elements[1][0], f.elements[1][1] - i.elements[1][1],
					f.elements[2][0] - i.elements[2][0], f.elements[2][1] - i.elements[2][1]);
		} break;
		case Variant::QUAT:
			delta_val = final_val.operator Quat() - initial_val.operator Quat();
			break;
		case Variant::AABB: {
			const ::AABB i = initial_val;
			const ::AABB f = final_val;
			delta_val = ::AABB(f.position - i.position, f.size - i.size);
		} break;
		case Variant::BASIS: {
			const Basis i = initial_val;
			const Basis f = final_val;
			delta_val = Basis(f.elements[0][0] - i.elements[0][0], f.elements[0][1] - i.elements[0][1], f.elements[0][2] - i.elements[0][2],
					f.elements[1][0] - i.elements[1][0], f.elements[1][1] - i.elements[1][1], f.elements[1][2] - i.elements[1][2],
					f.elements[2][0] - i.elements[2][0], f.elements[2][1] - i.elements[2][1], f.elements[2][2] - i.elements[2][2]);
		} break;
		case Variant::TRANSFORM: {
			const Transform i = initial_val;
			const Transform f = final_val;
			const Basis &ib = i.basis;
			const Basis &fb = f.basis;
			delta_val = Transform(fb.elements[0][0] - ib.elements[0][0], fb.elements[0][1] - ib.elements[0][1], fb.elements[0][2] - ib.elements[0][2],
					fb.elements[1][0] - ib.elements[1][0], fb.elements[1][1] - ib.elements[1][1], fb.elements[1][2] - ib.elements[1][2],
					fb.elements[2][0] - ib.elements[2][0], fb.elements[2][1] - ib.elements[2][1], fb.elements[2][2] - ib.elements[2][2],
					f.origin.x - i.origin.x, f.origin.y - i.origin.y, f.origin.z - i.origin.z);
		} break;
		case Variant::COLOR: {
			const Color i = initial_val;
			const Color f = final_val;
			// Channels are subtracted singly and may come out negative, as alpha does when fading
			// out: 0 - 1 = -1.
			delta_val = Color(f.r - i.r, f.g - i.g, f.b - i.b, f.a - i.a);
		} break;
		default: {
			// Must list the same types as the cases above, and the loop's 12 is its length; a new
			// case needs all three changed.
			static const Variant::Type supported[] = {
				Variant::BOOL, Variant::INT, Variant::REAL, Variant::VECTOR2, Variant::RECT2, Variant::VECTOR3,
				Variant::TRANSFORM2D, Variant::QUAT, Variant::AABB, Variant::BASIS, Variant::TRANSFORM, Variant::COLOR
			};
			String error = "Invalid parameter type. Supported types are: ";
			for (int i = 0; i < 12; i++) {
				error += (i ? ", " : "") + Variant::get_type_name(supported[i]);
			}
			ERR_PRINT(error + ".");
			// The callers here drop their record on false. Two nil values also end here, since
			// they pass the equal-type check.
			return false;
		}
	}
	return true;
}

bool Tween::_apply_tween_value(InterpolateData &p_data, Variant &value) {
	// Records hold an id instead of a pointer, so an object freed while its tween runs is noticed
	// here and gives false.
	Object *object = ObjectDB::get_instance(p_data.id);
	ERR_FAIL_COND_V(object == NULL, false);
	switch (p_data.type) {
		case INTERPOLATE_PROPERTY:
		case FOLLOW_PROPERTY:
		case TARGETING_PROPERTY: {
			bool valid = false;
			// The key holds the whole chain of subnames, so a tween can set one part of a
			// property, such as x of a position, and a refused set is reported to the caller.
			object->set_indexed(p_data.key, value, &valid);
			return valid;
		}
		case INTERPOLATE_METHOD:
		case FOLLOW_METHOD:
		case TARGETING_METHOD: {
			Variant::CallError error;
			// A nil value means a call without arguments, not a call with one nil.
			if (value.get_type() != Variant::NIL) {
				const Variant *arg[1] = { &value };
				object->call(p_data.key[0], arg, 1, error);
			} else {
				object->call(p_data.key[0], nullptr, 0, error);
			}
			return error.error == Variant::CallError::CALL_OK;
		}
		// A callback record carries no value, so there is nothing to apply and this counts as
		// success.
		case INTERPOLATE_CALLBACK:
			break;
	}
	return true;
}

void Tween::_push_interpolate_data(InterpolateData &p_data) {
	// A command that arrives while the count is raised goes into the queue instead of changing the
	// list halfway through.
	pending_update++;
	uid++;
	p_data.uid = uid;
	interpolates.push_back(p_data);
	pending_update--;
}

bool Tween::_build_interpolation(InterpolateType p_interpolation_type, Object *p_object, NodePath *p_property, StringName *p_method, Variant p_initial_val, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	// The null test comes first and the liveness test second; only after both is the object
	// called.
	ERR_FAIL_COND_V(p_object == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_object), false);
	ERR_FAIL_COND_V(p_initial_val.get_type() != p_final_val.get_type(), false);
	ERR_FAIL_COND_V(p_duration < 0, false);
	ERR_FAIL_COND_V(p_delay < 0, false);
	ERR_FAIL_COND_V(p_trans_type < 0 || p_trans_type >= TRANS_COUNT, false);
	ERR_FAIL_COND_V(p_ease_type < 0 || p_ease_type >= EASE_COUNT, false);

	InterpolateData data;
	data.active = true;
	data.type = p_interpolation_type;
	data.finish = false;
	data.elapsed = 0;
	// Both callers pass either a property or a method and null for the other, so exactly one of
	// these branches fills the key.
	if (p_property) {
		bool prop_valid = false;
		// Read only to learn whether the property exists; the value is thrown away.
		p_object->get_indexed(p_property->get_subnames(), &prop_valid);
		ERR_FAIL_COND_V(!prop_valid, false);
		data.key = p_property->get_subnames();
		data.concatenated_key = p_property->get_concatenated_subnames();
	}
	if (p_method) {
		ERR_FAIL_COND_V(!p_object->has_method(*p_method), false);
		// A method is a single name, and _apply_tween_value calls key[0]. How many arguments it
		// takes is not checked here.
		data.key.push_back(*p_method);
		data.concatenated_key = *p_method;
	}
	data.id = p_object->get_instance_id();
	data.initial_val = p_initial_val;
	data.final_val = p_final_val;
	data.duration = p_duration;
	data.trans_type = p_trans_type;
	data.ease_type = p_ease_type;
	data.delay = p_delay;
	// Comes before the push, so that a type without a delta leaves no record behind.
	if (!_calc_delta_val(data.initial_val, data.final_val, data.delta_val)) {
		return false;
	}
	_push_interpolate_data(data);
	return true;
}

bool Tween::interpolate_property(Object *p_object, NodePath p_property, Variant p_initial_val, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	// While records are walked the command is only stored. True then means accepted for replay,
	// not valid: a bad object or property shows up when the next step runs it.
	if (pending_update != 0) {
		_add_pending_command("interpolate_property", p_object, p_property, p_initial_val, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	// Turns a path such as position:x into one made of subnames only, which get_subnames then
	// returns whole as position and x.
	p_property = p_property.get_as_property_path();
	// A start value left out is the property's value now; a dead object is left to the checks.
	if (p_initial_val.get_type() == Variant::NIL && p_object && ObjectDB::instance_validate(p_object)) {
		// A queued command reads it at replay, so the start is the value at that moment, not the
		// one when the command was issued.
		p_initial_val = p_object->get_indexed(p_property.get_subnames());
	}
	_as_float(p_initial_val);
	_as_float(p_final_val);
	return _build_interpolation(INTERPOLATE_PROPERTY, p_object, &p_property, nullptr, p_initial_val, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
}

bool Tween::interpolate_method(Object *p_object, StringName p_method, Variant p_initial_val, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("interpolate_method", p_object, p_method, p_initial_val, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	// No start value is looked up for a method: a nil start with an end value that is not nil
	// fails the type check.
	_as_float(p_initial_val);
	_as_float(p_final_val);
	return _build_interpolation(INTERPOLATE_METHOD, p_object, nullptr, &p_method, p_initial_val, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
}

// Shared by both callback commands, which differ here only in the deferred flag stored with the
// record. p_args must point to five values.
bool Tween::_interpolate_callback(Object *p_object, real_t p_duration, const String &p_callback, const Variant *p_args, bool p_deferred) {
	QV_REPORTS_FOR(p_deferred ? "interpolate_deferred_callback" : "interpolate_callback");
	ERR_FAIL_COND_V(p_object == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_object), false);
	ERR_FAIL_COND_V(p_duration < 0, false);
	// Checked now so that a wrong name fails when the command is given instead of at the call.
	ERR_FAIL_COND_V(!p_object->has_method(p_callback), false);

	InterpolateData data;
	data.active = true;
	data.type = INTERPOLATE_CALLBACK;
	data.finish = false;
	data.call_deferred = p_deferred;
	data.elapsed = 0;
	data.id = p_object->get_instance_id();
	data.key.push_back(p_callback);
	data.concatenated_key = p_callback;
	// The duration is the only time a callback has: the delay is 0, and no start value, end value
	// or delta is recorded.
	data.duration = p_duration;
	data.delay = 0;
	// Up to the last argument that is not nil; nils before it are passed as nil.
	data.args = 0;
	// Arguments 1, nil, 7, nil, nil give a count of 3, while all five are copied.
	for (int i = 0; i < 5; i++) {
		data.arg[i] = p_args[i];
		if (p_args[i].get_type() != Variant::NIL) {
			data.args = i + 1;
		}
	}
	_push_interpolate_data(data);
	return true;
}

bool Tween::interpolate_callback(Object *p_object, real_t p_duration, String p_callback, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	if (pending_update != 0) {
		_add_pending_command("interpolate_callback", p_object, p_duration, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
		return true;
	}
	const Variant args[5] = { p_arg1, p_arg2, p_arg3, p_arg4, p_arg5 };
	return _interpolate_callback(p_object, p_duration, p_callback, args, false);
}

bool Tween::interpolate_deferred_callback(Object *p_object, real_t p_duration, String p_callback, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// Queued under its own name, since a replay as interpolate_callback would lose the deferral.
	if (pending_update != 0) {
		_add_pending_command("interpolate_deferred_callback", p_object, p_duration, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
		return true;
	}
	const Variant args[5] = { p_arg1, p_arg2, p_arg3, p_arg4, p_arg5 };
	return _interpolate_callback(p_object, p_duration, p_callback, args, true);
}

// The end value belongs to another object. It is read here once, for checking only; the record
// keeps the target's id and key, and neither final_val nor delta_val is set.
bool Tween::follow_property(Object *p_object, NodePath p_property, Variant p_initial_val, Object *p_target, NodePath p_target_property, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("follow_property", p_object, p_property, p_initial_val, p_target, p_target_property, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	p_property = p_property.get_as_property_path();
	p_target_property = p_target_property.get_as_property_path();
	if (p_initial_val.get_type() == Variant::NIL && p_object && ObjectDB::instance_validate(p_object)) {
		p_initial_val = p_object->get_indexed(p_property.get_subnames());
	}
	_as_float(p_initial_val);

	ERR_FAIL_COND_V(p_object == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_object), false);
	ERR_FAIL_COND_V(p_target == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_target), false);
	ERR_FAIL_COND_V(p_duration < 0, false);
	ERR_FAIL_COND_V(p_trans_type < 0 || p_trans_type >= TRANS_COUNT, false);
	ERR_FAIL_COND_V(p_ease_type < 0 || p_ease_type >= EASE_COUNT, false);
	ERR_FAIL_COND_V(p_delay < 0, false);

	bool prop_valid = false;
	p_object->get_indexed(p_property.get_subnames(), &prop_valid);
	ERR_FAIL_COND_V(!prop_valid, false);

	bool target_prop_valid = false;
	Variant target_val = p_target->get_indexed(p_target_property.get_subnames(), &target_prop_valid);
	ERR_FAIL_COND_V(!target_prop_valid, false);
	_as_float(target_val);
	// An int start of 3 and a float target of 4.5 match, both being REAL by now; a vector against
	// a number is refused.
	ERR_FAIL_COND_V(target_val.get_type() != p_initial_val.get_type(), false);

	InterpolateData data;
	data.active = true;
	data.type = FOLLOW_PROPERTY;
	data.finish = false;
	data.elapsed = 0;
	data.id = p_object->get_instance_id();
	data.key = p_property.get_subnames();
	data.concatenated_key = p_property.get_concatenated_subnames();
	data.initial_val = p_initial_val;
	data.target_id = p_target->get_instance_id();
	data.target_key = p_target_property.get_subnames();
	data.duration = p_duration;
	data.trans_type = p_trans_type;
	data.ease_type = p_ease_type;
	data.delay = p_delay;
	_push_interpolate_data(data);
	return true;
}

// The counterpart of follow_property for methods: p_target_method supplies the end value and
// p_method receives the tweened ones.
bool Tween::follow_method(Object *p_object, StringName p_method, Variant p_initial_val, Object *p_target, StringName p_target_method, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("follow_method", p_object, p_method, p_initial_val, p_target, p_target_method, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	_as_float(p_initial_val);

	ERR_FAIL_COND_V(p_object == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_object), false);
	ERR_FAIL_COND_V(p_target == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_target), false);
	ERR_FAIL_COND_V(p_duration < 0, false);
	ERR_FAIL_COND_V(p_trans_type < 0 || p_trans_type >= TRANS_COUNT, false);
	ERR_FAIL_COND_V(p_ease_type < 0 || p_ease_type >= EASE_COUNT, false);
	ERR_FAIL_COND_V(p_delay < 0, false);

	ERR_FAIL_COND_V(!p_object->has_method(p_method), false);
	ERR_FAIL_COND_V(!p_target->has_method(p_target_method), false);

	Variant::CallError error;
	// This really calls the target's method, once, when the command is run; it must accept a call
	// without arguments, and any side effect happens now.
	Variant target_val = p_target->call(p_target_method, nullptr, 0, error);
	ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, false);
	_as_float(target_val);
	ERR_FAIL_COND_V(target_val.get_type() != p_initial_val.get_type(), false);

	InterpolateData data;
	data.active = true;
	data.type = FOLLOW_METHOD;
	data.finish = false;
	data.elapsed = 0;
	data.id = p_object->get_instance_id();
	data.key.push_back(p_method);
	data.concatenated_key = p_method;
	data.initial_val = p_initial_val;
	data.target_id = p_target->get_instance_id();
	data.target_key.push_back(p_target_method);
	data.duration = p_duration;
	data.trans_type = p_trans_type;
	data.ease_type = p_ease_type;
	data.delay = p_delay;
	_push_interpolate_data(data);
	return true;
}

// The mirror of follow_property: the start comes from another object and the end is given. The
// start is read once and stored as a value, so the delta is fixed at this point.
bool Tween::targeting_property(Object *p_object, NodePath p_property, Object *p_initial, NodePath p_initial_property, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("targeting_property", p_object, p_property, p_initial, p_initial_property, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	p_property = p_property.get_as_property_path();
	p_initial_property = p_initial_property.get_as_property_path();
	_as_float(p_final_val);

	ERR_FAIL_COND_V(p_object == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_object), false);
	ERR_FAIL_COND_V(p_initial == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_initial), false);
	ERR_FAIL_COND_V(p_duration < 0, false);
	ERR_FAIL_COND_V(p_trans_type < 0 || p_trans_type >= TRANS_COUNT, false);
	ERR_FAIL_COND_V(p_ease_type < 0 || p_ease_type >= EASE_COUNT, false);
	ERR_FAIL_COND_V(p_delay < 0, false);

	bool prop_valid = false;
	p_object->get_indexed(p_property.get_subnames(), &prop_valid);
	ERR_FAIL_COND_V(!prop_valid, false);

	bool initial_prop_valid = false;
	Variant initial_val = p_initial->get_indexed(p_initial_property.get_subnames(), &initial_prop_valid);
	ERR_FAIL_COND_V(!initial_prop_valid, false);
	_as_float(initial_val);
	ERR_FAIL_COND_V(initial_val.get_type() != p_final_val.get_type(), false);

	InterpolateData data;
	data.active = true;
	data.type = TARGETING_PROPERTY;
	data.finish = false;
	data.elapsed = 0;
	data.id = p_object->get_instance_id();
	data.key = p_property.get_subnames();
	data.concatenated_key = p_property.get_concatenated_subnames();
	// In targeting records the target fields name the source of the start value, where in follow
	// records they name the source of the end value.
	data.target_id = p_initial->get_instance_id();
	data.target_key = p_initial_property.get_subnames();
	data.initial_val = initial_val;
	data.final_val = p_final_val;
	data.duration = p_duration;
	data.trans_type = p_trans_type;
	data.ease_type = p_ease_type;
	data.delay = p_delay;
	// A delta is possible here because both ends are known, unlike in the follow commands.
	if (!_calc_delta_val(data.initial_val, data.final_val, data.delta_val)) {
		return false;
	}
	_push_interpolate_data(data);
	return true;
}

bool Tween::targeting_method(Object *p_object, StringName p_method, Object *p_initial, StringName p_initial_method, Variant p_final_val, real_t p_duration, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("targeting_method", p_object, p_method, p_initial, p_initial_method, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	_as_float(p_final_val);

	ERR_FAIL_COND_V(p_object == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_object), false);
	ERR_FAIL_COND_V(p_initial == NULL, false);
	ERR_FAIL_COND_V(!ObjectDB::instance_validate(p_initial), false);
	ERR_FAIL_COND_V(p_duration < 0, false);
	ERR_FAIL_COND_V(p_trans_type < 0 || p_trans_type >= TRANS_COUNT, false);
	ERR_FAIL_COND_V(p_ease_type < 0 || p_ease_type >= EASE_COUNT, false);
	ERR_FAIL_COND_V(p_delay < 0, false);

	// Both names are checked before the call below, so a misspelt p_method does not first trigger
	// side effects in p_initial.
	ERR_FAIL_COND_V(!p_object->has_method(p_method), false);
	ERR_FAIL_COND_V(!p_initial->has_method(p_initial_method), false);

	Variant::CallError error;
	// Called once without arguments; a failed call, or a result of another type than the end
	// value, leaves no record.
	Variant initial_val = p_initial->call(p_initial_method, nullptr, 0, error);
	ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, false);
	_as_float(initial_val);
	ERR_FAIL_COND_V(initial_val.get_type() != p_final_val.get_type(), false);

	InterpolateData data;
	data.active = true;
	data.type = TARGETING_METHOD;
	data.finish = false;
	data.elapsed = 0;
	data.id = p_object->get_instance_id();
	data.key.push_back(p_method);
	data.concatenated_key = p_method;
	data.target_id = p_initial->get_instance_id();
	data.target_key.push_back(p_initial_method);
	data.initial_val = initial_val;
	data.final_val = p_final_val;
	data.duration = p_duration;
	data.trans_type = p_trans_type;
	data.ease_type = p_ease_type;
	data.delay = p_delay;
	// Methods can return anything, for instance a string to match a string end value; such a pair
	// passes the type check and is refused here.
	if (!_calc_delta_val(data.initial_val, data.final_val, data.delta_val)) {
		return false;
	}
	_push_interpolate_data(data);
	return true;
}
