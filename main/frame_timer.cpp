#include "main/frame_timer.h"

#include "core/math/math_funcs.h"
#include "core/os/engine.h"

#include <cmath>

MainTimerSync::MainTimerSync() {
	for (int i = 0; i < CONTROL_STEPS; i++) {
		accumulated_steps[i] = i;
		typical_steps[i] = i;
	}
}

void MainTimerSync::init(uint64_t p_ticks_usec) {
	last_ticks_usec = p_ticks_usec;
	current_ticks_usec = p_ticks_usec;
}

// A step count from the accumulated time, floored. At a physics rate near
// 2^31 steps a second a long frame holds more steps than an int, and the
// history sums twelve frames of them: the count is held where those sums
// fit (a frame runs at most 8 steps without a fixed rate anyway), where the
// plain cast was undefined and made the counts negative.
static int _whole_steps(float p_count) {
	const float limit = float(INT32_MAX / 16);
	const float steps = std::floor(p_count);
	if (!(steps > -limit)) {
		return steps < 0 ? -(int)limit : 0; // NaN counts as none
	}
	return steps < limit ? (int)steps : (int)limit;
}

int MainTimerSync::_step_count(float p_frame_slice, int p_ips, float p_jitter_fix) {
	const float ips = (float)p_ips;
	int steps = _whole_steps(time_accumulator * ips);

	// The range of counts that keeps every window of the last frames at its
	// typical count; a history that cannot be kept is replaced below.
	int min_typical = typical_steps[0];
	int max_typical = min_typical + 1;
	bool update_typical = false;
	for (int i = 0; i < CONTROL_STEPS - 1; ++i) {
		const int steps_left_to_match_typical = typical_steps[i + 1] - accumulated_steps[i];
		if (steps_left_to_match_typical > max_typical || steps_left_to_match_typical + 1 < min_typical) {
			update_typical = true;
			break;
		}
		min_typical = MAX(min_typical, steps_left_to_match_typical);
		max_typical = MIN(max_typical, steps_left_to_match_typical + 1);
	}

	// Within the jitter fix the count bends to the typical range.
	if (steps < min_typical) {
		const int max_possible = _whole_steps(time_accumulator * ips + p_jitter_fix);
		if (max_possible < min_typical) {
			steps = max_possible;
			update_typical = true;
		} else {
			steps = min_typical;
		}
	} else if (steps > max_typical) {
		const int min_possible = _whole_steps(time_accumulator * ips - p_jitter_fix);
		if (min_possible > max_typical) {
			steps = min_possible;
			update_typical = true;
		} else {
			steps = max_typical;
		}
	}

	time_accumulator -= (float)steps * p_frame_slice;

	for (int i = CONTROL_STEPS - 2; i >= 0; --i) {
		accumulated_steps[i + 1] = accumulated_steps[i] + steps;
	}
	accumulated_steps[0] = steps;

	if (update_typical) {
		for (int i = CONTROL_STEPS - 1; i >= 0; --i) {
			if (typical_steps[i] > accumulated_steps[i]) {
				typical_steps[i] = accumulated_steps[i];
			} else if (typical_steps[i] < accumulated_steps[i] - 1) {
				typical_steps[i] = accumulated_steps[i] - 1;
			}
		}
	}
	return steps;
}

int MainTimerSync::_average_physics_steps(float &r_min, float &r_max) const {
	r_min = (float)typical_steps[0];
	r_max = r_min + 1;
	for (int i = 1; i < CONTROL_STEPS; ++i) {
		const float typical_lower = (float)typical_steps[i];
		const float current_min = typical_lower / (float)(i + 1);
		if (current_min > r_max) {
			return i;
		}
		r_min = MAX(r_min, current_min);
		const float current_max = (typical_lower + 1) / (float)(i + 1);
		if (r_min > current_max) {
			return i;
		}
		r_max = MIN(r_max, current_max);
	}
	return CONTROL_STEPS;
}

// Clamps with the lower bound tested first: it wins when the bounds cross.
static void _clamp(float &r_value, float p_low, float p_high) {
	if (r_value < p_low) {
		r_value = p_low;
	} else if (r_value > p_high) {
		r_value = p_high;
	}
}

FrameAdvance MainTimerSync::advance(float p_frame_slice, int p_ips) {
	const double measured = (double)(current_ticks_usec - last_ticks_usec) / 1000000.0;
	last_ticks_usec = current_ticks_usec;

	float requested = fixed_fps >= 1 ? (float)(1.0 / fixed_fps) : (float)measured;
	requested += time_deficit;

	const float jitter_fix = Engine::get_singleton() ? Engine::get_singleton()->get_physics_jitter_fix() : 0.5f;

	FrameAdvance ret;
	time_accumulator += requested;
	ret.physics_steps = _step_count(p_frame_slice, p_ips, jitter_fix);

	// The idle step, smoothed; the accumulator keeps its distance to it.
	float idle = requested;
	const double idle_minus_accumulator = (double)(requested - time_accumulator);

	float min_average_steps;
	float max_average_steps;
	if (_average_physics_steps(min_average_steps, max_average_steps) > 3) {
		_clamp(idle, min_average_steps * p_frame_slice, max_average_steps * p_frame_slice);
	}
	const float max_clock_deviation = p_frame_slice * jitter_fix;
	_clamp(idle, requested - max_clock_deviation, requested + max_clock_deviation);
	_clamp(idle, (float)idle_minus_accumulator, (float)((double)p_frame_slice + idle_minus_accumulator));
	// A short frame after long ones (or after a change of the physics rate)
	// can request less than nothing once the time already handed out ahead
	// is taken off, and the clamps above then keep the idle step negative:
	// scripts and timers would run backwards. The step stops at zero; what
	// is still owed stays in the deficit and is taken off later frames.
	// Raising it to zero keeps it within the bounds just applied (a frame
	// without a step has a negative lower bound and an upper bound of at
	// least zero; any other frame a positive lower bound), so the
	// accumulator stays within one step.
	if (idle < 0) {
		idle = 0;
	}

	time_accumulator = (float)((double)idle - idle_minus_accumulator);
	time_deficit = requested - idle;

	ret.idle_step = idle;
	ret.interpolation_fraction = time_accumulator / p_frame_slice;
	return ret;
}
