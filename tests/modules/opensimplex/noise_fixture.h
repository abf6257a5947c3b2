#ifndef QV_TEST_NOISE_FIXTURE_H
#define QV_TEST_NOISE_FIXTURE_H

// A model of the fractal sum and of the value-to-byte rule, written from the
// rule itself over freshly seeded kit contexts, and a counter of "changed"
// signals.

#include "core/object/class_db.h"
#include "modules/opensimplex/open_simplex_kit.h"
#include "modules/opensimplex/open_simplex_noise.h"

#include <cstdint>
#include <vector>

struct NoiseSettings {
	int seed = 0;
	int octaves = 3;
	float period = 64.0f;
	float persistence = 0.5f;
	float lacunarity = 2.0f;
};

// Octave i: the kit's noise on the context of seed + 2i (wrapping in 32
// bits) at the coordinates / period * lacunarity^i, weighted persistence^i;
// the weighted mean, in single precision except for the kit.
inline float noise_model(const NoiseSettings &p_s, std::vector<float> p_coords) {
	auto kit = [&](int p_octave) {
		osn_context ctx;
		open_simplex_noise((int64_t)(int32_t)((uint32_t)p_s.seed + 2u * (uint32_t)p_octave), &ctx);
		const std::vector<float> &c = p_coords;
		switch (c.size()) {
			case 2:
				return (float)open_simplex_noise2(&ctx, c[0], c[1]);
			case 3:
				return (float)open_simplex_noise3(&ctx, c[0], c[1], c[2]);
			default:
				return (float)open_simplex_noise4(&ctx, c[0], c[1], c[2], c[3]);
		}
	};
	for (float &c : p_coords) {
		c /= p_s.period;
	}
	float sum = kit(0);
	if (p_s.octaves <= 1) {
		return sum;
	}
	float amplitude = 1.0f, total = 1.0f;
	for (int i = 1; i < p_s.octaves; i++) {
		for (float &c : p_coords) {
			c *= p_s.lacunarity;
		}
		amplitude *= p_s.persistence;
		total += amplitude;
		sum += kit(i) * amplitude;
	}
	return sum / total;
}

inline uint8_t noise_model_byte(float p_value) {
	const double scaled = (float)(p_value * 0.5 + 0.5) * 255.0;
	return scaled < 0 ? 0 : scaled > 255 ? 255 : (uint8_t)scaled;
}

inline void noise_apply(OpenSimplexNoise *p_noise, const NoiseSettings &p_s) {
	p_noise->set_seed(p_s.seed);
	p_noise->set_octaves(p_s.octaves);
	p_noise->set_period(p_s.period);
	p_noise->set_persistence(p_s.persistence);
	p_noise->set_lacunarity(p_s.lacunarity);
}

class NoiseChangeCounter : public Object {
	QVCLASS(NoiseChangeCounter, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("on_changed", &NoiseChangeCounter::on_changed); }

public:
	int count = 0;
	void on_changed() { count++; }
	void watch(Object *p_source) { p_source->connect("changed", this, "on_changed"); }
	static void register_once() { ClassDB::register_class<NoiseChangeCounter>(); }
};

#endif // QV_TEST_NOISE_FIXTURE_H
