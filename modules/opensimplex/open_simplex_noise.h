#ifndef QV_OPEN_SIMPLEX_NOISE_H
#define QV_OPEN_SIMPLEX_NOISE_H

// OpenSimplexNoise: fractal OpenSimplex noise in one to four dimensions and
// greyscale noise images, plain or tiling. Octave i samples at
// lacunarity^i / period with weight persistence^i, and the result is the
// weighted mean. Nine contexts are kept seeded (context i from seed + 2i),
// so queries allocate nothing and changing the octave count never reseeds.
// Queries only read; setters emit "changed".

#include "core/classes/image.h"
#include "core/math/vector3.h"
#include "core/object/resource.h"
#include "modules/opensimplex/open_simplex_kit.h"

class OpenSimplexNoise : public Resource {
	QVCLASS(OpenSimplexNoise, Resource);

public:
	enum {
		MAX_OCTAVES = 9,
	};

private:
	osn_context contexts[MAX_OCTAVES];

	int seed = 0;
	float persistence = 0.5f; // amplitude factor from one octave to the next
	int octaves = 3; // 1..MAX_OCTAVES
	float period = 64.0f; // divides every coordinate
	float lacunarity = 2.0f; // frequency factor from one octave to the next

	void _init_seeds(int p_seed);
	template <int N>
	float _fractal(float *p_coords) const;

protected:
	static void _bind_methods();

public:
	String get_save_class() const override { return "OpenSimplexNoise"; }

	int get_seed() const { return seed; }
	void set_seed(int p_seed);
	void set_octaves(int p_octaves);
	int get_octaves() const { return octaves; }
	void set_period(float p_period);
	float get_period() const { return period; }
	void set_persistence(float p_persistence);
	float get_persistence() const { return persistence; }
	void set_lacunarity(float p_lacunarity);
	float get_lacunarity() const { return lacunarity; }

	Ref<Image> get_image(int p_width, int p_height) const;
	Ref<Image> get_seamless_image(int p_size) const;

	float get_noise_1d(float p_x) const;
	float get_noise_2d(float p_x, float p_y) const;
	float get_noise_3d(float p_x, float p_y, float p_z) const;
	float get_noise_4d(float p_x, float p_y, float p_z, float p_w) const;
	float get_noise_2dv(const Vector2 &p_v) const { return get_noise_2d(p_v.x, p_v.y); }
	float get_noise_3dv(const Vector3 &p_v) const { return get_noise_3d(p_v.x, p_v.y, p_v.z); }

	// An independent copy of the settings and contexts, for a worker that
	// must not see later changes.
	Ref<OpenSimplexNoise> snapshot() const;

	OpenSimplexNoise();
};

#endif // QV_OPEN_SIMPLEX_NOISE_H
