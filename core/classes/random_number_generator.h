#ifndef QV_RANDOM_NUMBER_GENERATOR_H
#define QV_RANDOM_NUMBER_GENERATOR_H

// RandomNumberGenerator: a script-visible PCG32 generator. Each instance owns
// its own generator record, independent of the engine's global one, so a
// script can keep several reproducible sequences side by side. A new
// instance behaves as if just seeded with Pcg32Generator::DEFAULT_SEED.
// Seeds are the full 64 unsigned bits of a script integer. No lock: callers
// sharing one instance between threads serialise their calls.

#include "core/math/random_pcg.h"
#include "core/object/reference.h"

class RandomNumberGenerator : public Reference {
	QVCLASS(RandomNumberGenerator, Reference);

	Pcg32Generator randbase; // the only state besides the Reference part

protected:
	static void _bind_methods();

public:
	// Restarts the sequence of p_seed.
	void set_seed(uint64_t p_seed) { randbase.set_seed(p_seed); }
	// The last seed set, or the state from which the latest draw came.
	uint64_t get_seed() { return randbase.get_seed(); }
	// One draw: 0 to 4294967295.
	uint32_t randi() { return randbase.randi(); }
	// A value from 0 to 1, both included.
	float randf() { return randbase.randf(); }
	// A normally distributed value.
	float randfn(float p_mean = 0.0, float p_deviation = 1.0) { return randbase.randfn(p_mean, p_deviation); }
	// p_from + (p_to - p_from) * randf().
	float randf_range(float p_from, float p_to) { return randbase.randf_range(p_from, p_to); }
	// A value between the two bounds, both included, in either order.
	int randi_range(int p_from, int p_to) { return randbase.randi_range(p_from, p_to); }
	// Reseeds from the microsecond clock mixed with the current state.
	void randomize() { randbase.randomize(); }
};

#endif // QV_RANDOM_NUMBER_GENERATOR_H
