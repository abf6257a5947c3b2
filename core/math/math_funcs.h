#ifndef QV_MATH_FUNCS_H
#define QV_MATH_FUNCS_H

// Math: the engine's scalar functions and the process-wide random generator.
//
// Float and double overloads are kept apart on purpose: the value types
// compute in float, and where a formula says a step is made in double the
// caller widens explicitly. Nothing here reports an error except posmod by
// zero; degenerate input gives the IEEE result.

#include "core/math/math_defs.h"
#include "core/math/random_pcg.h"

#include <cfloat>
#include <cmath>

class Math {
public:
	// The global generator, in the state of a new RandomNumberGenerator at start.
	static Pcg32Generator default_rand;

	static QV_ALWAYS_INLINE double sin(double p_x) { return ::sin(p_x); }
	static QV_ALWAYS_INLINE float sin(float p_x) { return ::sinf(p_x); }
	static QV_ALWAYS_INLINE double cos(double p_x) { return ::cos(p_x); }
	static QV_ALWAYS_INLINE float cos(float p_x) { return ::cosf(p_x); }
	static QV_ALWAYS_INLINE double tan(double p_x) { return ::tan(p_x); }
	static QV_ALWAYS_INLINE float tan(float p_x) { return ::tanf(p_x); }
	static QV_ALWAYS_INLINE double sinh(double p_x) { return ::sinh(p_x); }
	static QV_ALWAYS_INLINE float sinh(float p_x) { return ::sinhf(p_x); }
	static QV_ALWAYS_INLINE double cosh(double p_x) { return ::cosh(p_x); }
	static QV_ALWAYS_INLINE float cosh(float p_x) { return ::coshf(p_x); }
	static QV_ALWAYS_INLINE double tanh(double p_x) { return ::tanh(p_x); }
	static QV_ALWAYS_INLINE float tanh(float p_x) { return ::tanhf(p_x); }
	static QV_ALWAYS_INLINE double asin(double p_x) { return ::asin(p_x); }
	static QV_ALWAYS_INLINE float asin(float p_x) { return ::asinf(p_x); }
	static QV_ALWAYS_INLINE double acos(double p_x) { return ::acos(p_x); }
	static QV_ALWAYS_INLINE float acos(float p_x) { return ::acosf(p_x); }
	static QV_ALWAYS_INLINE double atan(double p_x) { return ::atan(p_x); }
	static QV_ALWAYS_INLINE float atan(float p_x) { return ::atanf(p_x); }
	static QV_ALWAYS_INLINE double atan2(double p_y, double p_x) { return ::atan2(p_y, p_x); }
	static QV_ALWAYS_INLINE float atan2(float p_y, float p_x) { return ::atan2f(p_y, p_x); }
	static QV_ALWAYS_INLINE double sqrt(double p_x) { return ::sqrt(p_x); }
	static QV_ALWAYS_INLINE float sqrt(float p_x) { return ::sqrtf(p_x); }
	static QV_ALWAYS_INLINE double fmod(double p_x, double p_y) { return ::fmod(p_x, p_y); }
	static QV_ALWAYS_INLINE float fmod(float p_x, float p_y) { return ::fmodf(p_x, p_y); }
	static QV_ALWAYS_INLINE double floor(double p_x) { return ::floor(p_x); }
	static QV_ALWAYS_INLINE float floor(float p_x) { return ::floorf(p_x); }
	static QV_ALWAYS_INLINE double ceil(double p_x) { return ::ceil(p_x); }
	static QV_ALWAYS_INLINE float ceil(float p_x) { return ::ceilf(p_x); }
	static QV_ALWAYS_INLINE double pow(double p_x, double p_y) { return ::pow(p_x, p_y); }
	static QV_ALWAYS_INLINE float pow(float p_x, float p_y) { return ::powf(p_x, p_y); }
	static QV_ALWAYS_INLINE double log(double p_x) { return ::log(p_x); }
	static QV_ALWAYS_INLINE float log(float p_x) { return ::logf(p_x); }
	static QV_ALWAYS_INLINE double exp(double p_x) { return ::exp(p_x); }
	static QV_ALWAYS_INLINE float exp(float p_x) { return ::expf(p_x); }

	static QV_ALWAYS_INLINE bool is_nan(double p_x) { return std::isnan(p_x); }
	static QV_ALWAYS_INLINE bool is_nan(float p_x) { return std::isnan(p_x); }
	static QV_ALWAYS_INLINE bool is_inf(double p_x) { return std::isinf(p_x); }
	static QV_ALWAYS_INLINE bool is_inf(float p_x) { return std::isinf(p_x); }

	static QV_ALWAYS_INLINE double abs(double p_x) { return ::fabs(p_x); }
	static QV_ALWAYS_INLINE float abs(float p_x) { return ::fabsf(p_x); }
	static QV_ALWAYS_INLINE int abs(int p_x) { return p_x < 0 ? (int)(0u - (uint32_t)p_x) : p_x; } // INT_MIN stays INT_MIN
	static QV_ALWAYS_INLINE int64_t abs(int64_t p_x) { return p_x < 0 ? (int64_t)(0ull - (uint64_t)p_x) : p_x; }

	// Remainder with the sign of the divisor; a negative zero comes out as +0.
	static QV_ALWAYS_INLINE double fposmod(double p_x, double p_y) {
		double value = Math::fmod(p_x, p_y);
		if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
			value += p_y;
		}
		value += 0.0;
		return value;
	}
	static QV_ALWAYS_INLINE float fposmod(float p_x, float p_y) {
		float value = Math::fmod(p_x, p_y);
		if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
			value += p_y;
		}
		value += 0.0f;
		return value;
	}
	// Integer remainder with the sign of the divisor. A divisor of 0 is
	// reported and gives 0 (the hardware would trap).
	static int64_t posmod(int64_t p_x, int64_t p_y);

	static QV_ALWAYS_INLINE double deg2rad(double p_y) { return p_y * Math_PI / 180.0; }
	static QV_ALWAYS_INLINE float deg2rad(float p_y) { return p_y * (float)(Math_PI / 180.0); }
	static QV_ALWAYS_INLINE double rad2deg(double p_y) { return p_y * 180.0 / Math_PI; }
	static QV_ALWAYS_INLINE float rad2deg(float p_y) { return p_y * (float)(180.0 / Math_PI); }

	static QV_ALWAYS_INLINE double lerp(double p_from, double p_to, double p_weight) { return p_from + (p_to - p_from) * p_weight; }
	static QV_ALWAYS_INLINE float lerp(float p_from, float p_to, float p_weight) { return p_from + (p_to - p_from) * p_weight; }
	// Shortest way round from one angle to the other.
	static QV_ALWAYS_INLINE double lerp_angle(double p_from, double p_to, double p_weight) {
		double difference = fmod(p_to - p_from, Math_TAU);
		double distance = fmod(2.0 * difference, Math_TAU) - difference;
		return p_from + distance * p_weight;
	}
	static QV_ALWAYS_INLINE double inverse_lerp(double p_from, double p_to, double p_value) { return (p_value - p_from) / (p_to - p_from); }
	static QV_ALWAYS_INLINE double range_lerp(double p_value, double p_istart, double p_istop, double p_ostart, double p_ostop) {
		return p_ostart + (p_ostop - p_ostart) * ((p_value - p_istart) / (p_istop - p_istart));
	}
	static double smoothstep(double p_from, double p_to, double p_weight);
	static QV_ALWAYS_INLINE double move_toward(double p_from, double p_to, double p_delta) {
		return abs(p_to - p_from) <= p_delta ? p_to : p_from + (p_to - p_from < 0 ? -p_delta : p_delta);
	}
	static QV_ALWAYS_INLINE double dectime(double p_value, double p_amount, double p_step) {
		double sgn = p_value < 0 ? -1.0 : 1.0;
		double val = abs(p_value);
		val -= p_amount * p_step;
		if (val < 0.0) {
			val = 0.0;
		}
		return val * sgn;
	}
	static QV_ALWAYS_INLINE double linear2db(double p_linear) { return Math::log(p_linear) * 8.6858896380650365530225783783321; }
	static QV_ALWAYS_INLINE double db2linear(double p_db) { return Math::exp(p_db * 0.11512925464970228420089957273422); }

	// Wraps into [min, max); an empty range gives min.
	static int64_t wrapi(int64_t p_value, int64_t p_min, int64_t p_max);
	static QV_ALWAYS_INLINE double wrapf(double p_value, double p_min, double p_max) {
		double range = p_max - p_min;
		return is_zero_approx((float)range) ? p_min : p_value - (range * Math::floor((p_value - p_min) / range));
	}

	// Halves away from zero.
	static QV_ALWAYS_INLINE double round(double p_val) { return (p_val >= 0) ? Math::floor(p_val + 0.5) : -Math::floor(-p_val + 0.5); }

	// The value unchanged for a zero step, else the nearest multiple (halves upwards).
	static double stepify(double p_value, double p_step);
	// Easing curve: out for 0 < c < 1, in for c >= 1, in-out for c < 0, 0 for c = 0.
	static double ease(double p_x, double p_c);
	// Number of decimals that show a step value (0 to 9).
	static int step_decimals(double p_step);
	// 16 for steps below 1e-13 (zero and negative included), else step_decimals.
	static int range_step_decimals(double p_step);

	// Approximate equality: equal, or closer than 0.00001 x |a| (at least 0.00001).
	static QV_ALWAYS_INLINE bool is_equal_approx(float p_a, float p_b) {
		if (p_a == p_b) {
			return true;
		}
		float tolerance = CMP_EPSILON * abs(p_a);
		if (tolerance < CMP_EPSILON) {
			tolerance = CMP_EPSILON;
		}
		return abs(p_a - p_b) < tolerance;
	}
	// The same rule with another relative tolerance (which is also the floor).
	static QV_ALWAYS_INLINE bool is_equal_approx_eps(float p_a, float p_b, double p_epsilon) {
		if (p_a == p_b) {
			return true;
		}
		float tolerance = p_epsilon * abs(p_a);
		if (tolerance < p_epsilon) {
			tolerance = p_epsilon;
		}
		return abs(p_a - p_b) < tolerance;
	}
	static QV_ALWAYS_INLINE bool is_zero_approx(float p_value) { return abs(p_value) < CMP_EPSILON; }

	// Rounds a float to an int by the FPU's rounding (to nearest even).
	static QV_ALWAYS_INLINE int fast_ftoi(float p_a) { return (int)lrintf(p_a); }

	// Smallest power of two not below the value (low 32 bits); 0 stays 0 and
	// values above 2^31 give 0.
	static QV_ALWAYS_INLINE uint32_t nearest_power_of_2(uint32_t p_x) { return next_power_of_2(p_x); }

	// The next output of default_rand.
	static uint32_t rand();
	// rand() x 2^-32 in float.
	static QV_ALWAYS_INLINE float randf() { return (float)rand() * (1.0f / 4294967296.0f); }
	// p_from + (p_to - p_from) x r, with r a double in [0, 1] from default_rand.
	static double random(double p_from, double p_to);
	// default_rand.randf_range(p_from, p_to): its float draw, whose values for
	// a seed callers such as the tile picks keep.
	static float randf_range(float p_from, float p_to);
	// Seeds default_rand as RandomNumberGenerator::set_seed does.
	static void seed(uint64_t p_seed);
	// Reseeds default_rand from the clock.
	static void randomize();
	// The first output of a generator seeded with *p_seed; stores its state back.
	static uint32_t rand_from_seed(uint64_t *p_seed);
};

#endif // QV_MATH_FUNCS_H
