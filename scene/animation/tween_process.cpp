// Tween processing: every step replays queued commands, advances each
// active record by the scaled frame time, writes its value through the
// easing equations, fires callbacks, emits the signals, and removes (or,
// repeating, restarts) finished records.

#include "scene/animation/tween.h"

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "scene/animation/deferred_free.h"
#include "scene/animation/easing_equations.h"

#include <cmath>

// Turns elapsed time into values and events for the records on the tween's list. A step replays
// queued commands, then walks the list; for each value record it fetches the start and the delta,
// runs the curve on every component and hands the result to _apply_tween_value. Follow and
// targeting records read their second object afresh at each evaluation, so their curve bends as
// that object changes. While the list is walked pending_update stays above 0, which makes start
// and the removals defer themselves. Seeking uses the same evaluation, but emits no signals and
// makes no callbacks.
real_t Tween::_run_equation(TransitionType p_trans_type, EaseType p_ease_type, real_t t, real_t b, real_t c, real_t d) {
	// Rows and columns of the table stand in enum order, so a new or moved enumerator needs the
	// same change there. The curve takes the time t, start b, change c and duration d.
	const easing::Interpolater cb = easing::interpolaters[p_trans_type][p_ease_type];
	ERR_FAIL_COND_V(cb == NULL, b);
	return cb(t, b, c, d);
}

// A curve value as an int, truncated toward zero; not-a-number and values
// beyond the 32-bit range have no int of their own.
static int _truncate(real_t p_value) {
	// Only not-a-number differs from itself.
	if (!(p_value == p_value)) {
		return 0;
	}
	// The limit is 2 to the 31st, which a float holds exactly, while INT32_MAX would be rounded.
	// Casting a float beyond the int range is undefined in C++, so infinities must be caught here
	// too.
	if (p_value >= 2147483648.0f) {
		return INT32_MAX;
	}
	if (p_value <= -2147483648.0f) {
		return INT32_MIN;
	}
	return (int)p_value;
}

// Targeting records take their start from the second object at the moment of the call; if it is
// gone or the read fails, the stored initial_val is used.
Variant Tween::_get_initial_val(const InterpolateData &p_data) const {
	switch (p_data.type) {
		case TARGETING_PROPERTY: {
			Object *object = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(object == NULL, p_data.initial_val);
			bool valid = false;
			Variant initial_val = object->get_indexed(p_data.target_key, &valid);
			ERR_FAIL_COND_V(!valid, p_data.initial_val);
			return initial_val;
		}
		case TARGETING_METHOD: {
			Object *object = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(object == NULL, p_data.initial_val);
			Variant::CallError error;
			// target_key[0] is the method's name. It is called without arguments and runs foreign
			// code in the middle of the walk.
			Variant initial_val = object->call(p_data.target_key[0], nullptr, 0, error);
			ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			return initial_val;
		}
		default:
			return p_data.initial_val;
	}
}

// Follow records end wherever their target is now. When the target cannot be read, the record's
// start value is returned instead.
Variant Tween::_get_final_val(const InterpolateData &p_data) const {
	switch (p_data.type) {
		case FOLLOW_PROPERTY: {
			Object *target = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(target == NULL, p_data.initial_val);
			bool valid = false;
			Variant final_val = target->get_indexed(p_data.target_key, &valid);
			ERR_FAIL_COND_V(!valid, p_data.initial_val);
			// An integer end is passed on as a float, the same conversion _get_delta_val makes, so
			// both work from the same type.
			if (final_val.get_type() == Variant::INT) {
				final_val = (float)(int64_t)final_val;
			}
			return final_val;
		}
		case FOLLOW_METHOD: {
			Object *target = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(target == NULL, p_data.initial_val);
			Variant::CallError error;
			Variant final_val = target->call(p_data.target_key[0], nullptr, 0, error);
			ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			if (final_val.get_type() == Variant::INT) {
				final_val = (float)(int64_t)final_val;
			}
			return final_val;
		}
		default:
			return p_data.final_val;
	}
}

// For follow and targeting records the delta is worked out anew and kept in the record, which is
// why p_data is not const. With a start of 0 and a target at 10 the delta is 10; if the target has
// moved to 20 by the next step it is 20, and a linear curve at half time then gives 10.
Variant &Tween::_get_delta_val(InterpolateData &p_data) {
	switch (p_data.type) {
		case FOLLOW_PROPERTY: {
			Object *target = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(target == NULL, p_data.initial_val);
			bool valid = false;
			Variant target_val = target->get_indexed(p_data.target_key, &valid);
			ERR_FAIL_COND_V(!valid, p_data.initial_val);
			if (target_val.get_type() == Variant::INT) {
				target_val = (float)(int64_t)target_val;
			}
			_calc_delta_val(p_data.initial_val, target_val, p_data.delta_val);
			return p_data.delta_val;
		}
		case FOLLOW_METHOD: {
			Object *target = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(target == NULL, p_data.initial_val);
			Variant::CallError error;
			Variant target_val = target->call(p_data.target_key[0], nullptr, 0, error);
			ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			if (target_val.get_type() == Variant::INT) {
				target_val = (float)(int64_t)target_val;
			}
			_calc_delta_val(p_data.initial_val, target_val, p_data.delta_val);
			return p_data.delta_val;
		}
		case TARGETING_PROPERTY:
		case TARGETING_METHOD: {
			// _run_equation has already fetched this start once, so a targeting method is called
			// twice per evaluation.
			Variant initial_val = _get_initial_val(p_data);
			if (initial_val.get_type() == Variant::INT) {
				initial_val = (float)(int64_t)initial_val;
			}
			_calc_delta_val(initial_val, p_data.final_val, p_data.delta_val);
			return p_data.delta_val;
		}
		default:
			return p_data.delta_val;
	}
}

// The curve applied to every component of a value; the other types keep their start value.
template <class Run>
static Variant _curve_value(const Variant &initial_val, const Variant &delta_val, Run &run) {
	// The type of the start value decides how both values are read.
	switch (initial_val.get_type()) {
		case Variant::BOOL:
			// A start of 0 with a delta of 1 on a linear curve turns true at half time.
			return run((real_t)initial_val, (real_t)delta_val) >= 0.5;
		case Variant::INT:
			// Fractions are dropped, not rounded: start 0, delta 10 at 0.37 of a linear curve
			// gives 3.7, written as 3.
			return _truncate(run((real_t)(int)initial_val, (real_t)(int)delta_val));
		case Variant::REAL:
			return run((real_t)initial_val, (real_t)delta_val);
		case Variant::VECTOR2: {
			const Vector2 i = initial_val;
			const Vector2 dv = delta_val;
			return Vector2(run(i.x, dv.x), run(i.y, dv.y));
		}
		case Variant::RECT2: {
			const Rect2 i = initial_val;
			const Rect2 dv = delta_val;
			return Rect2(run(i.position.x, dv.position.x), run(i.position.y, dv.position.y),
					run(i.size.x, dv.size.x), run(i.size.y, dv.size.y));
		}
		case Variant::VECTOR3: {
			const Vector3 i = initial_val;
			const Vector3 dv = delta_val;
			return Vector3(run(i.x, dv.x), run(i.y, dv.y), run(i.z, dv.z));
		}
		case Variant::TRANSFORM2D: {
			const Transform2D i = initial_val;
			const Transform2D dv = delta_val;
			return Transform2D(run(i.elements[0][0], dv.elements[0][0]), run(i.elements[0][1], dv.elements[0][1]),
					run(i.elements[1][0], dv.elements[1][0]), run(i.elements[1][1], dv.elements[1][1]),
					run(i.elements[2][0], dv.elements[2][0]), run(i.elements[2][1], dv.elements[2][1]));
		}
		case Variant::QUAT: {
			const Quat i = initial_val;
			const Quat dv = delta_val;
			return Quat(run(i.x, dv.x), run(i.y, dv.y), run(i.z, dv.z), run(i.w, dv.w));
		}
		case Variant::AABB: {
			const ::AABB i = initial_val;
			const ::AABB dv = delta_val;
			return ::AABB(Vector3(run(i.position.x, dv.position.x), run(i.position.y, dv.position.y), run(i.position.z, dv.position.z)),
					Vector3(run(i.size.x, dv.size.x), run(i.size.y, dv.size.y), run(i.size.z, dv.size.z)));
		}
		case Variant::BASIS: {
			const Basis i = initial_val;
			const Basis dv = delta_val;
			return Basis(run(i.elements[0][0], dv.elements[0][0]), run(i.elements[0][1], dv.elements[0][1]), run(i.elements[0][2], dv.elements[0][2]),
					run(i.elements[1][0], dv.elements[1][0]), run(i.elements[1][1], dv.elements[1][1]), run(i.elements[1][2], dv.elements[1][2]),
					run(i.elements[2][0], dv.elements[2][0]), run(i.elements[2][1], dv.elements[2][1]), run(i.elements[2][2], dv.elements[2][2]));
		}
		case Variant::TRANSFORM: {
			const Transform i = initial_val;
			const Transform dv = delta_val;
			const Basis &ib = i.basis;
			const Basis &db = dv.basis;
			return Transform(run(ib.elements[0][0], db.elements[0][0]), run(ib.elements[0][1], db.elements[0][1]), run(ib.elements[0][2], db.elements[0][2]),
					run(ib.elements[1][0], db.elements[1][0]), run(ib.elements[1][1], db.elements[1][1]), run(ib.elements[1][2], db.elements[1][2]),
					run(ib.elements[2][0], db.elements[2][0]), run(ib.elements[2][1], db.elements[2][1]), run(ib.elements[2][2], db.elements[2][2]),
					run(i.origin.x, dv.origin.x), run(i.origin.y, dv.origin.y), run(i.origin.z, dv.origin.z));
		}
		case Variant::COLOR: {
			const Color i = initial_val;
			const Color dv = delta_val;
			return Color(run(i.r, dv.r), run(i.g, dv.g), run(i.b, dv.b), run(i.a, dv.a));
		}
		default:
			// A record of such a type holds its start value until _tween_step writes the final
			// value at its finish.
			return initial_val;
	}
}

Variant Tween::_run_equation(InterpolateData &p_data) {
	const Variant initial_val = _get_initial_val(p_data);
	const Variant delta_val = _get_delta_val(p_data);
	// The curve's clock starts after the delay: elapsed 1.5 with a delay of 1 gives 0.5. Both
	// callers skip records still waiting and clamp elapsed at the end, so t stays within the
	// duration.
	const real_t t = p_data.elapsed - p_data.delay;
	const real_t d = p_data.duration;
	const TransitionType trans = p_data.trans_type;
	const EaseType ease = p_data.ease_type;
	bool off_curve = false;
	auto run = [&](real_t b, real_t c) {
		const real_t v = _run_equation(trans, ease, t, b, c, d);
		// The flag is sticky, so one bad component marks the whole value. It is set here because
		// _truncate would turn a NaN into an ordinary 0 and hide it.
		off_curve = off_curve || !std::isfinite(v);
		return v;
	};
	const Variant result = _curve_value(initial_val, delta_val, run);
	// At a zero duration a curve with no exact test for it divides 0 by 0,
	// and the NaN would be written into the property (an int has none of its
	// own): the whole end value then, never a mix. A bool holds no NaN: its
	// test against one half reads one as false, and that value stands.
	if (off_curve && d == 0 && initial_val.get_type() != Variant::BOOL) {
		return _get_final_val(p_data);
	}
	return result;
}

// Handlers and setters may free this tween during the step, which goes on using its members
// afterwards; so the whole step runs inside run_deferring_free, as seek and the resets do.
void Tween::_tween_process(float p_delta) {
	run_deferring_free(this, [&]() { _tween_step(p_delta); });
}

// The key path the signals carry: no node names, the record's key as subnames.
static NodePath _key_path(const Vector<StringName> &p_key) {
	return NodePath(Vector<StringName>(), p_key, false);
}

void Tween::_tween_step(float p_delta) {
	// This must come before pending_update is raised, as commands queue themselves while it is
	// above 0. It also comes before the speed test, so queued commands join the list even at speed
	// 0.
	_process_pending_commands();
	if (speed_scale == 0) {
		return;
	}
	p_delta *= speed_scale;
	// A depth, not a flag: reset_all below, or a handler calling seek or stop, raises and lowers
	// it again, and the outer walk must still count as busy afterwards.
	pending_update++;

	// A repeating tween restarts its records together. With durations of 1 and 3 seconds, the
	// shorter record waits about 2 seconds, finished, for the longer one.
	if (repeat && interpolates.size()) {
		bool all_finished = true;
		for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
			if (!E->get().finish) {
				all_finished = false;
				break;
			}
		}
		if (all_finished) {
			reset_all();
		}
	}

	// An empty list leaves this true, so the tween switches itself off and reports completion.
	bool all_finished = true;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		InterpolateData &data = E->get();
		// This reads the flag as it was before the record's own step. A record finishing now still
		// counts as unfinished, so "tween_all_completed" comes in a later step.
		all_finished = all_finished && data.finish;
		if (!data.active || data.finish) {
			continue;
		}
		// The object is looked up again after every call out: a setter,
		// handler or callback may free it. Once it is gone only the calls
		// and signals naming it are left out; the record's step goes on, so
		// it still finishes and leaves the list.
		if (!ObjectDB::get_instance(data.id)) {
			continue;
		}
		// Equality counts as waiting, so a record without delay, at elapsed 0, still gets its
		// start value and "tween_started" on its first step.
		const bool prev_delaying = data.elapsed <= data.delay;
		data.elapsed += p_delta;
		// Time past the delay is not lost: with a delay of 0.5, going from 0.49 to 0.51 starts the
		// curve at 0.01.
		if (data.elapsed < data.delay) {
			continue;
		}
		if (prev_delaying) {
			_apply_tween_value(data, data.initial_val);
			if (Object *object = ObjectDB::get_instance(data.id)) {
				emit_signal("tween_started", object, _key_path(data.key));
			}
		}
		// Clamping makes the last evaluation fall on the end of the curve: delay 0.5 and duration
		// 1 turn 1.52 into 1.5. A zero duration finishes on its first step with t and d both 0,
		// the case _run_equation guards against.
		if (data.elapsed > (data.delay + data.duration)) {
			data.elapsed = data.delay + data.duration;
			data.finish = true;
		}
		// A callback record does nothing until its time is up, then makes its one call.
		if (data.type == INTERPOLATE_CALLBACK) {
			Object *object = ObjectDB::get_instance(data.id);
			if (data.finish && object) {
				if (data.call_deferred) {
					object->call_deferred(data.key[0], data.arg[0], data.arg[1], data.arg[2], data.arg[3], data.arg[4]);
				} else {
					// The direct call passes only the data.args arguments in use; the deferred one
					// hands over all five slots.
					const Variant *args[5] = { &data.arg[0], &data.arg[1], &data.arg[2], &data.arg[3], &data.arg[4] };
					Variant::CallError error;
					object->call(data.key[0], args, data.args, error);
				}
			}
		} else {
			Variant result = _run_equation(data);
			_apply_tween_value(data, result);
			if (Object *object = ObjectDB::get_instance(data.id)) {
				emit_signal("tween_step", object, _key_path(data.key), data.elapsed, result, Variant());
			}
		}
		if (data.finish) {
			Variant final_val = _get_final_val(data);
			// The end value is written over the curve's last result, so the property lands on it
			// exactly whatever rounding the curve left.
			_apply_tween_value(data, final_val);
			data.elapsed = 0;
			Object *object = ObjectDB::get_instance(data.id);
			if (object) {
				emit_signal("tween_completed", object, _key_path(data.key));
			}
			// The removal goes through the message queue because the loop still needs this element
			// to reach the next. A repeating record stays, marked finished, until reset_all
			// rewinds it.
			if (!repeat) {
				_queue_remove_by_uid(data.uid);
			}
		} else if (!repeat) {
			all_finished = false;
		}
	}
	// Lowered before the closing signal, so its handlers can add records or call start directly
	// instead of having them queued.
	pending_update--;

	if (all_finished) {
		// Switched off before the signal: a handler that calls start again would otherwise have
		// its work undone.
		set_active(false);
		emit_signal("tween_all_completed");
	}
}

// Moves every record to p_time, stopped ones included. The time counts from the start with delays
// included and is not scaled by speed. With delay 1 and duration 2, seeking to 2 gives half time,
// and seeking to 5 clamps to 3 and marks the record finished.
bool Tween::seek(real_t p_time) {
	run_deferring_free(this, [&]() {
		pending_update++;
		for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
			InterpolateData &data = E->get();
			data.elapsed = p_time;
			if (data.elapsed < data.delay) {
				// Clearing the flag lets a finished record run again; its property keeps its
				// present value while the delay lasts.
				data.finish = false;
				continue;
			}
			if (data.elapsed >= (data.delay + data.duration)) {
				data.elapsed = data.delay + data.duration;
				data.finish = true;
			} else {
				data.finish = false;
			}
			if (data.type != INTERPOLATE_CALLBACK) {
				Variant result = _run_equation(data);
				_apply_tween_value(data, result);
			}
		}
		pending_update--;
	});
	return true;
}

// The furthest elapsed time among the records, delay included, or 0 for an empty list. Records
// finished by a step have been set back to 0 and no longer count.
real_t Tween::tell() const {
	real_t pos = 0;
	for (const List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		if (E->get().elapsed > pos) {
			pos = E->get().elapsed;
		}
	}
	return pos;
}

real_t Tween::get_runtime() const {
	// At speed 0 the end is never reached; dividing would give NaN for an empty list.
	if (speed_scale == 0) {
		return INFINITY;
	}
	real_t runtime = 0;
	for (const List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		const InterpolateData &data = E->get();
		const real_t t = data.delay + data.duration;
		if (t > runtime) {
			runtime = t;
		}
	}
	// The longest record sets the length: delay 1 plus duration 2 beside a plain 2.5 gives 3,
	// which at speed 2 takes 1.5 seconds.
	return runtime / speed_scale;
}
