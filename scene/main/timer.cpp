#include "scene/main/timer.h"

#include "core/object/class_db.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_string_names.h"

void Timer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
			if (autostart) {
				start();
				autostart = false;
			}
			break;
		// A pass counts every timer whose switch for it is on, unless the
		// timer's mode is the other pass: a running timer moved to a mode
		// outside the two counts on in the pass its switch moved to.
		case NOTIFICATION_INTERNAL_PROCESS:
			if (process_mode != TIMER_PROCESS_PHYSICS && is_processing_internal()) {
				_count(get_process_delta_time());
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			if (process_mode != TIMER_PROCESS_IDLE && is_physics_processing_internal()) {
				_count(get_physics_process_delta_time());
			}
			break;
		default:
			break;
	}
}

// The firing state is settled before "timeout", so a handler sees a one-shot
// timer stopped and a repeating one rescheduled.
void Timer::_count(double p_delta) {
	time_left -= p_delta;
	if (time_left < 0) {
		if (one_shot) {
			stop();
		} else {
			time_left += wait_time;
		}
		emit_signal(SceneStringNames::get_singleton()->timeout, nullptr, 0);
	}
}

void Timer::set_wait_time(float p_time) {
	ERR_FAIL_COND(p_time <= 0);
	wait_time = p_time;
}

void Timer::start(float p_time) {
	ERR_FAIL_COND(!is_inside_tree());
	if (p_time > 0) {
		wait_time = p_time;
	}
	time_left = wait_time;
	_set_process(true);
}

void Timer::stop() {
	time_left = -1;
	_set_process(false);
	autostart = false;
}

void Timer::set_paused(bool p_paused) {
	if (paused == p_paused) {
		return;
	}
	paused = p_paused;
	_set_process(started);
}

// A mode outside the two is stored as given (the enumeration holds any
// int): start turns on no switch for it, so such a timer never counts, but a
// running timer moved into it counts on in the pass its switch moves to
// below, until it is stopped or paused (see _set_process).
void Timer::set_timer_process_mode(TimerProcessMode p_mode) {
	if (process_mode == p_mode) {
		return;
	}
	if (process_mode == TIMER_PROCESS_PHYSICS && is_physics_processing_internal()) {
		set_physics_process_internal(false);
		set_process_internal(true);
	} else if (process_mode == TIMER_PROCESS_IDLE && is_processing_internal()) {
		set_process_internal(false);
		set_physics_process_internal(true);
	}
	process_mode = p_mode;
}

void Timer::_set_process(bool p_process) {
	switch (process_mode) {
		case TIMER_PROCESS_PHYSICS:
			set_physics_process_internal(p_process && !paused);
			break;
		case TIMER_PROCESS_IDLE:
			set_process_internal(p_process && !paused);
			break;
		default:
			// No switch belongs to the mode, so none is turned on; but a stop
			// or a pause turns off both, or a running timer moved into this
			// mode would count on stopped, a one-shot one firing "timeout"
			// every frame.
			if (!p_process || paused) {
				set_process_internal(false);
				set_physics_process_internal(false);
			}
			break;
	}
	started = p_process;
}

void Timer::_bind_methods() {
	ClassDB::bind_method("set_wait_time", &Timer::set_wait_time);
	ClassDB::bind_method("get_wait_time", &Timer::get_wait_time);
	ClassDB::bind_method("set_one_shot", &Timer::set_one_shot);
	ClassDB::bind_method("is_one_shot", &Timer::is_one_shot);
	ClassDB::bind_method("set_autostart", &Timer::set_autostart);
	ClassDB::bind_method("has_autostart", &Timer::has_autostart);
	ClassDB::bind_method("start", &Timer::start, -1);
	ClassDB::bind_method("stop", &Timer::stop);
	ClassDB::bind_method("set_paused", &Timer::set_paused);
	ClassDB::bind_method("is_paused", &Timer::is_paused);
	ClassDB::bind_method("is_stopped", &Timer::is_stopped);
	ClassDB::bind_method("get_time_left", &Timer::get_time_left);
	ClassDB::bind_method("set_timer_process_mode", &Timer::set_timer_process_mode);
	ClassDB::bind_method("get_timer_process_mode", &Timer::get_timer_process_mode);

	ADD_SIGNAL(MethodInfo("timeout"));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_timer_process_mode", "get_timer_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wait_time", PROPERTY_HINT_EXP_RANGE, "0.001,4096,0.001,or_greater"), "set_wait_time", "get_wait_time");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "is_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autostart"), "set_autostart", "has_autostart");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "paused", PROPERTY_HINT_NONE, "", 0), "set_paused", "is_paused");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_left", PROPERTY_HINT_NONE, "", 0), "", "get_time_left");

	BIND_CONSTANT(TIMER_PROCESS_PHYSICS);
	BIND_CONSTANT(TIMER_PROCESS_IDLE);
}
