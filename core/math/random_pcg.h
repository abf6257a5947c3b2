#ifndef QV_RANDOM_PCG_H
#define QV_RANDOM_PCG_H

// Pcg32Generator: the PCG32 generator (64-bit linear congruential state,
// 32-bit output by xorshift and a random rotation, "XSH RR").
//
// One record serves every random source of the engine: the process-wide
// Math::default_rand and each RandomNumberGenerator object. A record that is
// default-constructed behaves as if it had just been seeded with
// DEFAULT_SEED. No lock: callers that share a record serialise their draws.
// All arithmetic on the words is modulo 2^64.

#include "core/base/typedefs.h"

struct Pcg32Generator {
	static constexpr uint64_t MULTIPLIER = 6364136223846793005ULL;
	static constexpr uint64_t DEFAULT_SEED = 12047754176567800795ULL; // 0xA7323897838D73DB
	static constexpr uint64_t DEFAULT_STREAM = 1442695040888963407ULL; // 0x14057B7EF767814F

	uint64_t state = 12114003972236794897ULL; // what seeding with DEFAULT_SEED gives
	uint64_t increment = DEFAULT_STREAM * 2 + 1; // always stream * 2 + 1 (odd)
	uint64_t last_seed = DEFAULT_SEED; // last seed set, or the state before the latest draw
	uint64_t stream = DEFAULT_STREAM; // never changes after construction

	// Restarts the sequence of p_seed on this record's stream.
	void set_seed(uint64_t p_seed) {
		last_seed = p_seed;
		increment = stream * 2 + 1;
		state = (p_seed + increment) * MULTIPLIER + increment;
	}
	// The last seed set, or the state from which the latest output came.
	uint64_t get_seed() const { return last_seed; }

	// The XSH RR output of a state.
	static QV_ALWAYS_INLINE uint32_t output(uint64_t p_old) {
		uint32_t xorshifted = (uint32_t)(((p_old >> 18u) ^ p_old) >> 27u);
		uint32_t rot = (uint32_t)(p_old >> 59u);
		return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
	}

	// One draw: 0 to 4294967295.
	QV_ALWAYS_INLINE uint32_t randi() {
		uint64_t old = state;
		last_seed = old;
		state = old * MULTIPLIER + (increment | 1);
		return output(old);
	}

	// A float in [0, 1]: the leading zeros of one draw pick the exponent, a
	// second draw the significand (1.0 can come out of the rounding).
	float randf();
	// The same construction in double precision, with two draws for the significand.
	double randd();
	// Normally distributed value (Box-Muller); a second uniform value of 0 gives inf/NaN.
	float randfn(float p_mean, float p_deviation);
	// p_from + (p_to - p_from) * randf(), in float; the bounds may come in either order.
	float randf_range(float p_from, float p_to);
	// A value between the two bounds, both included, in either order.
	int32_t randi_range(int32_t p_from, int32_t p_to);
	// Reseeds from the microsecond clock mixed with the current state.
	void randomize();
};

#endif // QV_RANDOM_PCG_H
