/*
 * Turns reported positions into a velocity: update_position stores them newest first, one for each
 * stamp, and get_tracked_linear_velocity walks back from the newest, summing movement and time.
 * Both take their stamps from the clock physics_step selects, so a switch of clock belongs before
 * the first sample or just ahead of reset, which starts the history again with a single sample.
 */
#include "scene/3d/spatial_velocity_tracker.h"

#include "core/object/class_db.h"
#include "core/os/engine.h"

uint64_t SpatialVelocityTracker::_current_stamp() const {
	const Engine *e = Engine::get_singleton();
	return physics_step ? e->get_physics_frames() : e->get_frame_ticks();
}

// In physics mode 30 ticks at 60 iterations per second give 0.5 s; in idle mode 500000 ticks give
// the same.
float SpatialVelocityTracker::_to_seconds(uint64_t p_ticks) const {
	if (physics_step) {
		return float(p_ticks) / float(Engine::get_singleton()->get_iterations_per_second());
	}
	return float(double(p_ticks) / 1000000.0);
}

// A second report in the same frame replaces the newest sample.
void SpatialVelocityTracker::update_position(const Vector3 &p_position) {
	const uint64_t stamp = _current_stamp();
	if (position_history_len == 0 || position_history[0].stamp != stamp) {
		// The length grows before the shift so that the oldest sample has a slot to move into; at
		// four samples the oldest is overwritten instead.
		position_history_len = MIN(position_history_len + 1, int(HISTORY_SIZE));
		for (int i = position_history_len - 1; i > 0; i--) {
			position_history[i] = position_history[i - 1];
		}
	}
	position_history[0].stamp = stamp;
	position_history[0].position = p_position;
}

// Stamps of the other clock make differences that run backwards; being
// unsigned, they are huge and end the walk there.
Vector3 SpatialVelocityTracker::get_tracked_linear_velocity() const {
	if (position_history_len == 0) {
		return Vector3();
	}
	const float age = _to_seconds(_current_stamp() - position_history[0].stamp);
	if (position_history_len == 1) {
		return Vector3();
	}
	float time = 0;
	Vector3 distance;
	for (int i = 0; i < position_history_len - 1; i++) {
		const float interval = _to_seconds(position_history[i].stamp - position_history[i + 1].stamp);
		const Vector3 movement = position_history[i].position - position_history[i + 1].position;
		// Tested before adding, so distance and time cover the same intervals. With age 0.05 and
		// two intervals of 0.1, the first reaches 0.15 and counts, the second would reach 0.25 and
		// ends the walk.
		if (age + time + interval > 0.2f) {
			break;
		}
		distance += movement;
		time += interval;
	}
	return time != 0 ? distance / time : Vector3();
}

void SpatialVelocityTracker::reset(const Vector3 &p_new_pos) {
	// A lone sample yields zero velocity, so a jump passed to reset is not measured as movement.
	position_history[0].stamp = _current_stamp();
	position_history[0].position = p_new_pos;
	position_history_len = 1;
}

void SpatialVelocityTracker::_bind_methods() {
	ClassDB::bind_method("set_track_physics_step", &SpatialVelocityTracker::set_track_physics_step);
	ClassDB::bind_method("is_tracking_physics_step", &SpatialVelocityTracker::is_tracking_physics_step);
	ClassDB::bind_method("update_position", &SpatialVelocityTracker::update_position);
	ClassDB::bind_method("get_tracked_linear_velocity", &SpatialVelocityTracker::get_tracked_linear_velocity);
	ClassDB::bind_method("reset", &SpatialVelocityTracker::reset);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "track_physics_step"), "set_track_physics_step", "is_tracking_physics_step");
}
