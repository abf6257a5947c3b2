#ifndef QV_FRAME_TIMER_H
#define QV_FRAME_TIMER_H

// MainTimerSync: decides, once per frame, how many fixed physics steps the
// frame loop runs and which time step the idle pass gets.
//
// On average it runs as many steps as the measured time holds, keeps the
// count per frame steady while the time stays within the Engine's jitter
// fix of the typical count, and hands the idle pass a smoothed step whose
// difference from the measured time is carried into later frames. With a
// fixed frame rate the frame period replaces the measured time; a rate
// below 1 counts as none. All arithmetic is in 32-bit floats where the
// steps say so: the results are exact, frame by frame.
//
// Main thread only; no allocation. time_accumulator stays within one
// physics step after every advance.

#include "core/base/typedefs.h"

// One frame's decision.
struct FrameAdvance {
	float idle_step = 0; // seconds, for the idle pass
	int physics_steps = 0; // fixed steps to run
	float interpolation_fraction = 0; // part of a step left in the accumulator, 0 to 1
};

class MainTimerSync {
	enum {
		CONTROL_STEPS = 12, // frames of step history
	};

	uint64_t last_ticks_usec = 0; // clock at the previous frame
	uint64_t current_ticks_usec = 0; // clock at this frame
	float time_accumulator = 0; // real time not yet covered by physics steps
	float time_deficit = 0; // how far the idle steps handed out lag the measured time
	int accumulated_steps[CONTROL_STEPS]; // [i]: steps run in the last i + 1 frames
	int typical_steps[CONTROL_STEPS]; // [i]: the step count over i + 1 frames regarded as typical
	int fixed_fps = 0; // the fixed frame rate; below 1 (-1 once set): none

	// Steps for the accumulated time, kept near the typical history.
	int _step_count(float p_frame_slice, int p_ips, float p_jitter_fix);
	// How many history entries agree on an average step count, and its range.
	int _average_physics_steps(float &r_min, float &r_max) const;

public:
	void init(uint64_t p_ticks_usec);
	void set_ticks(uint64_t p_ticks_usec) { current_ticks_usec = p_ticks_usec; }
	// -1 (or any rate below 1): no fixed frame rate; 1 / 0 would be an
	// infinite step and a negative rate a negative one.
	void set_fixed_fps(int p_fixed_fps) { fixed_fps = p_fixed_fps >= 1 ? p_fixed_fps : -1; }
	// The frame's physics steps and idle step; p_frame_slice is one physics step in seconds.
	FrameAdvance advance(float p_frame_slice, int p_ips);

	MainTimerSync();
};

#endif // QV_FRAME_TIMER_H
