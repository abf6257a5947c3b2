#ifndef QV_PARTICLES_STEPS_H
#define QV_PARTICLES_STEPS_H

// The step counts the CPU particle nodes and the GPU particle storage share.
// Both count their steps in single precision, as they always did, so the
// counts of ordinary settings stay exactly what they were. A pre-process
// runs in full; the bounds below only keep a time from a scene or a script
// from spinning a loop whose step no longer changes the time left (from
// about 2^20 s at 1/30 s a step).

#include <cfloat>

namespace particles_steps {

// The settled state, for a time whose loop would never end: the longer of
// the longest pre-process the inspector offers and this many cycles of the
// emission clock, after which every slot has started anew more than once.
constexpr double FULL_PRE_PROCESS_TIME = 600.0;
constexpr double SETTLED_CYCLES = 4.0;

// No settled pre-process runs more steps. The longest time the inspector
// offers needs fewer at the highest rate it offers (600 s at 1000 a
// second); only a lifetime of hours or a speed scale near 0 reaches it.
constexpr int MAX_PRE_PROCESS_STEPS = 1 << 20;

// The settled steps of a pre-process of p_time (> 0) at p_step: a step,
// then p_step off the time left, until that is below 0, so at least one. A
// time past both the full length and the settled cycles (p_lifetime of the
// clock at p_speed_scale) counts as the longer of the two.
inline int pre_process_steps(float p_time, float p_step, float p_lifetime, float p_speed_scale) {
	double span = FULL_PRE_PROCESS_TIME;
	if (p_lifetime > 0 && p_speed_scale > 0) {
		const double settled = SETTLED_CYCLES * double(p_lifetime) / double(p_speed_scale);
		if (settled > span) {
			span = settled < double(FLT_MAX) ? settled : double(FLT_MAX);
		}
	}
	float left = double(p_time) > span ? float(span) : p_time;
	int steps = 0;
	do {
		steps++;
		left -= p_step;
	} while (left >= 0 && steps < MAX_PRE_PROCESS_STEPS);
	return steps;
}

// The steps of a particle pre-process of p_time at p_step: a step, then
// p_step off the time left, until that is below 0, so at least one; every
// time runs in full, however long, since the state it ends in (the clock's
// phase, the particles' ages) is the one asked for. Only a time whose first
// step does not lower it (from about 2^20 s at 1/30 s a step) would loop for
// ever (where the first step lowers the time, every later one does): such a
// time runs as pre_process_steps settles it.
inline int full_pre_process_steps(float p_time, float p_step, float p_lifetime, float p_speed_scale) {
	if (p_time - p_step == p_time) {
		return pre_process_steps(p_time, p_step, p_lifetime, p_speed_scale);
	}
	float left = p_time;
	int steps = 0;
	do {
		steps++;
		left -= p_step;
	} while (left >= 0);
	return steps;
}

} // namespace particles_steps

#endif // QV_PARTICLES_STEPS_H
