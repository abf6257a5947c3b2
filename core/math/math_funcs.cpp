#include "core/math/math_funcs.h"

#include "core/base/error_macros.h"

#include <mutex>

Pcg32Generator Math::default_rand;

int64_t Math::posmod(int64_t p_x, int64_t p_y) {
	ERR_FAIL_COND_V(p_y == 0, 0);
	// x % -1 is 0 for every x; asking the hardware traps on INT64_MIN % -1.
	if (p_y == -1) {
		return 0;
	}
	int64_t value = p_x % p_y;
	if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
		value += p_y;
	}
	return value;
}

int64_t Math::wrapi(int64_t p_value, int64_t p_min, int64_t p_max) {
	// In 128 bits: the differences of two 64-bit values cannot overflow.
	__int128 range = (__int128)p_max - p_min;
	if (range == 0) {
		return p_min;
	}
	__int128 v = ((((__int128)p_value - p_min) % range) + range) % range;
	return (int64_t)(p_min + v);
}

double Math::smoothstep(double p_from, double p_to, double p_weight) {
	if (is_equal_approx((float)p_from, (float)p_to)) {
		return p_from;
	}
	double x = (p_weight - p_from) / (p_to - p_from);
	x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
	return x * x * (3.0 - 2.0 * x);
}

double Math::stepify(double p_value, double p_step) {
	if (p_step != 0) {
		p_value = Math::floor(p_value / p_step + 0.5) * p_step;
	}
	return p_value;
}

double Math::ease(double p_x, double p_c) {
	if (p_x < 0) {
		p_x = 0;
	} else if (p_x > 1.0) {
		p_x = 1.0;
	}
	if (p_c > 0) {
		if (p_c < 1.0) {
			return 1.0 - Math::pow(1.0 - p_x, 1.0 / p_c);
		}
		return Math::pow(p_x, p_c);
	}
	if (p_c < 0) {
		if (p_x < 0.5) {
			return Math::pow(p_x * 2.0, -p_c) * 0.5;
		}
		return (1.0 - Math::pow(1.0 - (p_x - 0.5) * 2.0, -p_c)) * 0.5 + 0.5;
	}
	return 0; // no ease (the curve is flat)
}

int Math::step_decimals(double p_step) {
	static const int maxn = 10;
	static const double sd[maxn] = {
		0.9999, // somehow compensate for floating point error
		0.09999,
		0.009999,
		0.0009999,
		0.00009999,
		0.000009999,
		0.0000009999,
		0.00000009999,
		0.000000009999,
		0.0000000009999
	};

	double abs = Math::abs(p_step);
	// Steps beyond the int range have no fraction a float can show.
	double whole = abs < 2147483648.0 ? (double)(int)abs : abs;
	double decs = abs - whole;
	for (int i = 0; i < maxn; i++) {
		if (decs >= sd[i]) {
			return i;
		}
	}
	return 0;
}

int Math::range_step_decimals(double p_step) {
	if (p_step < 0.0000000000001) {
		return 16; // Max value hardcoded in String::num
	}
	return step_decimals(p_step);
}

// Serialises the draws from default_rand made here: script threads draw
// beside the main thread, and two draws from one state would give the same
// number.
static std::mutex default_rand_mutex;

uint32_t Math::rand() {
	std::lock_guard<std::mutex> lock(default_rand_mutex);
	return default_rand.randi();
}

double Math::random(double p_from, double p_to) {
	std::lock_guard<std::mutex> lock(default_rand_mutex);
	return p_from + (p_to - p_from) * default_rand.randd();
}

float Math::randf_range(float p_from, float p_to) {
	std::lock_guard<std::mutex> lock(default_rand_mutex);
	return default_rand.randf_range(p_from, p_to);
}

void Math::seed(uint64_t p_seed) {
	std::lock_guard<std::mutex> lock(default_rand_mutex);
	default_rand.set_seed(p_seed);
}

void Math::randomize() {
	std::lock_guard<std::mutex> lock(default_rand_mutex);
	default_rand.randomize();
}

uint32_t Math::rand_from_seed(uint64_t *p_seed) {
	Pcg32Generator rng;
	rng.set_seed(*p_seed);
	*p_seed = rng.state;
	return Pcg32Generator::output(rng.state);
}
