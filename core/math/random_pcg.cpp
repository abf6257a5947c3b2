#include "core/math/random_pcg.h"

#include "core/math/math_defs.h"
#include "core/base/os_core.h"

#include <chrono>
#include <cmath>

float Pcg32Generator::randf() {
	uint32_t proto_exp_offset = randi();
	if (unlikely(proto_exp_offset == 0)) {
		return 0;
	}
	uint32_t significand = randi() | 0x80000001u;
	return ldexpf((float)significand, -32 - __builtin_clz(proto_exp_offset));
}

double Pcg32Generator::randd() {
	uint32_t proto_exp_offset = randi();
	if (unlikely(proto_exp_offset == 0)) {
		return 0;
	}
	uint64_t hi = randi();
	uint64_t lo = randi();
	uint64_t significand = ((hi << 32) | lo) | 0x8000000000000001ULL;
	return ldexp((double)significand, -64 - __builtin_clz(proto_exp_offset));
}

float Pcg32Generator::randfn(float p_mean, float p_deviation) {
	float u1 = randf();
	float u2 = randf();
	// The logarithm is taken in float, the rest in double.
	return p_mean + p_deviation * (cos(Math_TAU * (double)u1) * sqrt(-2.0 * (double)logf(u2)));
}

float Pcg32Generator::randf_range(float p_from, float p_to) {
	return p_from + randf() * (p_to - p_from);
}

int32_t Pcg32Generator::randi_range(int32_t p_from, int32_t p_to) {
	uint32_t r = randi();
	int32_t lo = p_to < p_from ? p_to : p_from;
	int32_t hi = p_to < p_from ? p_from : p_to;
	// The span is formed in 64 bits: the full 32-bit range has 2^32 values,
	// which wraps to 0 in 32 bits. There every draw is a valid offset.
	uint64_t span = (uint64_t)((int64_t)hi - (int64_t)lo) + 1;
	uint32_t offset = span > 0xFFFFFFFFull ? r : r % (uint32_t)span;
	return (int32_t)((uint32_t)lo + offset);
}

void Pcg32Generator::randomize() {
	uint64_t ticks;
	if (OSCore::get_singleton()) {
		ticks = OSCore::get_singleton()->get_ticks_usec();
	} else {
		ticks = (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
	}
	set_seed(ticks * state + DEFAULT_STREAM);
}
