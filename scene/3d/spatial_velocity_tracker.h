#ifndef QV_SPATIAL_VELOCITY_TRACKER_H
#define QV_SPATIAL_VELOCITY_TRACKER_H

// SpatialVelocityTracker: estimates the velocity of something that moves
// from the last four positions its owner reported, each stamped with the
// frame it was reported in (the idle frame's microsecond stamp, or the
// physics frame count). The estimate averages the newest intervals that
// fit, with the age of the newest sample, in a window of 0.2 seconds.

#include "core/math/vector3.h"
#include "core/object/reference.h"

class SpatialVelocityTracker : public Reference {
	QVCLASS(SpatialVelocityTracker, Reference);

	struct PositionHistory {
		uint64_t stamp = 0; // µs of the idle clock, or the physics frame number
		Vector3 position;
	};

	enum {
		HISTORY_SIZE = 4,
	};

	bool physics_step = false;
	PositionHistory position_history[HISTORY_SIZE]; // newest first
	int position_history_len = 0; // valid samples at the front, 0..HISTORY_SIZE

	uint64_t _current_stamp() const;
	// A stamp difference in seconds in the current clock.
	float _to_seconds(uint64_t p_ticks) const;

protected:
	static void _bind_methods();

public:
	void set_track_physics_step(bool p_track) { physics_step = p_track; }
	bool is_tracking_physics_step() const { return physics_step; }
	void update_position(const Vector3 &p_position);
	Vector3 get_tracked_linear_velocity() const;
	void reset(const Vector3 &p_new_pos);
};

#endif // QV_SPATIAL_VELOCITY_TRACKER_H
