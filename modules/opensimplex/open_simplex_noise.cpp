/*
 * Turns a seed and four settings into fractal noise values and greyscale RGBA8 images. The noise
 * queries put their coordinates in a local array for _fractal, which adds one sample per octave,
 * each from its own entry of contexts; the image methods run one such query per pixel. set_seed
 * refills contexts, while the other setters change only numbers that the next query reads.
 */
#include "modules/opensimplex/open_simplex_noise.h"

#include <cmath>

#include "core/object/class_db.h"

namespace {

// Maps -1..1 to 0..255 and clamps what falls outside. The cast drops the fraction: noise 0 gives
// 127.5 and so 127, and only 1 or more reaches 255.
inline uint8_t osn_value_to_byte(float p_value) {
	const float unit = (float)(p_value * 0.5 + 0.5);
	const double scaled = unit * 255.0;
	if (scaled < 0) {
		return 0;
	}
	if (scaled > 255) {
		return 255;
	}
	return (uint8_t)scaled;
}

inline void osn_put_grey(uint8_t *p_pixel, uint8_t p_value) {
	p_pixel[0] = p_value;
	p_pixel[1] = p_value;
	p_pixel[2] = p_value;
	p_pixel[3] = 255;
}

// The image limits: outside them the image reports and stays empty, and no
// noise is computed.
Ref<Image> osn_checked_image(int p_width, int p_height) {
	// A null reference means the size is accepted, so callers return early when the result is
	// valid.
	if (p_width >= 1 && p_height >= 1 && p_width <= Image::MAX_WIDTH && p_height <= Image::MAX_HEIGHT) {
		return Ref<Image>();
	}
	Ref<Image> empty;
	empty.instance();
	empty->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	return empty;
}

} // namespace

// Seeds for 0 to match the field's default; set_seed(0) returns early on a new object and would
// leave the contexts unfilled.
OpenSimplexNoise::OpenSimplexNoise() {
	_init_seeds(0);
}

void OpenSimplexNoise::_init_seeds(int p_seed) {
	for (int i = 0; i < MAX_OCTAVES; i++) {
		// Seed 5 fills the nine contexts from 5, 7, 9 and so on up to 21.
		const int s = (int)((uint32_t)p_seed + (uint32_t)(i * 2)); // wraps like 32-bit arithmetic
		open_simplex_noise((int64_t)s, &contexts[i]);
	}
}

void OpenSimplexNoise::set_seed(int p_seed) {
	// An unchanged seed skips refilling nine contexts and sends no signal.
	if (seed == p_seed) {
		return;
	}
	seed = p_seed;
	_init_seeds(p_seed);
	emit_changed();
}

void OpenSimplexNoise::set_octaves(int p_octaves) {
	if (p_octaves == octaves) {
		return;
	}
	// Spelt out so the report names the limit itself.
	static_assert(MAX_OCTAVES == 9, "the octave check below");
	// Too large a count is reported and the old one kept, since octave i indexes contexts[i]; a
	// count below 1 is raised to 1 instead.
	ERR_FAIL_COND(p_octaves > 9);
	octaves = p_octaves < 1 ? 1 : p_octaves;
	emit_changed();
}

void OpenSimplexNoise::set_period(float p_period) {
	if (p_period == period) {
		return;
	}
	// No context depends on the period, so nothing is reseeded here.
	period = p_period;
	emit_changed();
}

void OpenSimplexNoise::set_persistence(float p_persistence) {
	if (p_persistence == persistence) {
		return;
	}
	persistence = p_persistence;
	emit_changed();
}

void OpenSimplexNoise::set_lacunarity(float p_lacunarity) {
	if (p_lacunarity == lacunarity) {
		return;
	}
	lacunarity = p_lacunarity;
	emit_changed();
}

template <int N>
float OpenSimplexNoise::_fractal(float *p_coords) const {
	// N is fixed per instantiation, but these are plain ifs, so the branches for other dimensions
	// still compile and are just not taken.
	auto noise = [&](int p_context) -> float {
		const osn_context *ctx = &contexts[p_context];
		if (N == 2) {
			return (float)open_simplex_noise2(ctx, p_coords[0], p_coords[1]);
		}
		if (N == 3) {
			return (float)open_simplex_noise3(ctx, p_coords[0], p_coords[1], p_coords[2]);
		}
		return (float)open_simplex_noise4(ctx, p_coords[0], p_coords[1], p_coords[2], p_coords[3]);
	};
	// p_coords is scratch space that is overwritten from here on. With period 64 and lacunarity 2,
	// a coordinate of 128 is sampled at 2, then 4, then 8.
	for (int k = 0; k < N; k++) {
		p_coords[k] /= period;
	}
	float sum = noise(0);
	if (octaves <= 1) {
		return sum;
	}
	float amp = 1.0f;
	float max = 1.0f;
	for (int i = 1; i < octaves; i++) {
		for (int k = 0; k < N; k++) {
			p_coords[k] *= lacunarity;
		}
		amp *= persistence;
		// max gathers the weights for the final division: persistence 0.5 over three octaves gives
		// 1 + 0.5 + 0.25 = 1.75.
		max += amp;
		sum += noise(i) * amp;
	}
	return sum / max;
}

// A row of the 2D noise. The fixed 1 is divided by the period like any coordinate, so changing the
// period also moves the row.
float OpenSimplexNoise::get_noise_1d(float p_x) const {
	return get_noise_2d(p_x, 1.0f);
}

float OpenSimplexNoise::get_noise_2d(float p_x, float p_y) const {
	float c[2] = { p_x, p_y };
	return _fractal<2>(c);
}

float OpenSimplexNoise::get_noise_3d(float p_x, float p_y, float p_z) const {
	float c[3] = { p_x, p_y, p_z };
	return _fractal<3>(c);
}

float OpenSimplexNoise::get_noise_4d(float p_x, float p_y, float p_z, float p_w) const {
	float c[4] = { p_x, p_y, p_z, p_w };
	return _fractal<4>(c);
}

// The row index is the first coordinate: the image shows the plane transposed.
Ref<Image> OpenSimplexNoise::get_image(int p_width, int p_height) const {
	Ref<Image> refused = osn_checked_image(p_width, p_height);
	if (refused.is_valid()) {
		return refused;
	}
	PoolVector<uint8_t> data;
	// Pixels the allocator refuses (reported there) give the empty image a
	// size past the limits gives; the noise was written through no buffer.
	if (data.resize(p_width * p_height * 4) != OK) {
		return memnew(Image);
	}
	{
		// The inner scope ends the write access before data is handed to the Image.
		PoolVector<uint8_t>::Write wd = data.write();
		uint8_t *px = wd.ptr();
		for (int i = 0; i < p_height; i++) {
			for (int j = 0; j < p_width; j++) {
				osn_put_grey(px + ((size_t)i * p_width + j) * 4, osn_value_to_byte(get_noise_2d(i, j)));
			}
		}
	}
	return memnew(Image(p_width, p_height, false, Image::FORMAT_RGBA8, data));
}

// Each axis runs once round a circle of circumference p_size in its own
// plane of 4D noise, so both axes tile.
Ref<Image> OpenSimplexNoise::get_seamless_image(int p_size) const {
	Ref<Image> refused = osn_checked_image(p_size, p_size);
	if (refused.is_valid()) {
		return refused;
	}
	PoolVector<uint8_t> data;
	if (data.resize(p_size * p_size * 4) != OK) {
		return memnew(Image); // as in get_image
	}
	// With this radius one pixel is one unit of arc, so features keep about the size they have in
	// get_image; a side of 256 gives about 40.74.
	const float radius = (float)(p_size / 6.283185307179586);
	{
		PoolVector<uint8_t>::Write wd = data.write();
		uint8_t *px = wd.ptr();
		for (int i = 0; i < p_size; i++) {
			// Dividing by p_size, not p_size - 1, leaves the last row one step short of the full
			// turn, so row 0 is not repeated at the seam.
			const float ai = (float)(((float)i / p_size) * 6.283185307179586);
			const float z = radius * std::sin(ai);
			const float w = radius * std::cos(ai);
			for (int j = 0; j < p_size; j++) {
				const float aj = (float)(((float)j / p_size) * 6.283185307179586);
				const float x = radius * std::sin(aj);
				const float y = radius * std::cos(aj);
				osn_put_grey(px + ((size_t)i * p_size + j) * 4, osn_value_to_byte(get_noise_4d(x, y, z, w)));
			}
		}
	}
	return memnew(Image(p_size, p_size, false, Image::FORMAT_RGBA8, data));
}

Ref<OpenSimplexNoise> OpenSimplexNoise::snapshot() const {
	Ref<OpenSimplexNoise> copy = memnew(OpenSimplexNoise);
	// Copying the tables replaces those the constructor seeded for 0. The fields are assigned
	// directly, past the setters, so nothing is reseeded or signalled; a new setting must be added
	// here or the copy keeps its default.
	memcpy(copy->contexts, contexts, sizeof(contexts));
	copy->seed = seed;
	copy->persistence = persistence;
	copy->octaves = octaves;
	copy->period = period;
	copy->lacunarity = lacunarity;
	return copy;
}

void OpenSimplexNoise::_bind_methods() {
	ClassDB::bind_method("get_seed", &OpenSimplexNoise::get_seed);
	ClassDB::bind_method("set_seed", &OpenSimplexNoise::set_seed);
	ClassDB::bind_method("set_octaves", &OpenSimplexNoise::set_octaves);
	ClassDB::bind_method("get_octaves", &OpenSimplexNoise::get_octaves);
	ClassDB::bind_method("set_period", &OpenSimplexNoise::set_period);
	ClassDB::bind_method("get_period", &OpenSimplexNoise::get_period);
	ClassDB::bind_method("set_persistence", &OpenSimplexNoise::set_persistence);
	ClassDB::bind_method("get_persistence", &OpenSimplexNoise::get_persistence);
	ClassDB::bind_method("set_lacunarity", &OpenSimplexNoise::set_lacunarity);
	ClassDB::bind_method("get_lacunarity", &OpenSimplexNoise::get_lacunarity);
	ClassDB::bind_method("get_image", &OpenSimplexNoise::get_image);
	ClassDB::bind_method("get_seamless_image", &OpenSimplexNoise::get_seamless_image);
	ClassDB::bind_method("get_noise_1d", &OpenSimplexNoise::get_noise_1d);
	ClassDB::bind_method("get_noise_2d", &OpenSimplexNoise::get_noise_2d);
	ClassDB::bind_method("get_noise_3d", &OpenSimplexNoise::get_noise_3d);
	ClassDB::bind_method("get_noise_4d", &OpenSimplexNoise::get_noise_4d);
	ClassDB::bind_method("get_noise_2dv", &OpenSimplexNoise::get_noise_2dv);
	ClassDB::bind_method("get_noise_3dv", &OpenSimplexNoise::get_noise_3dv);

	// Properties name their setter and getter by the strings bound above, so a renamed binding has
	// to be changed in both places.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "octaves", PROPERTY_HINT_RANGE, "1," + itos(MAX_OCTAVES) + ",1"), "set_octaves", "get_octaves");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "period", PROPERTY_HINT_RANGE, "0.1,256.0,0.1"), "set_period", "get_period");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "persistence", PROPERTY_HINT_RANGE, "0.0,1.0,0.001"), "set_persistence", "get_persistence");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lacunarity", PROPERTY_HINT_RANGE, "0.1,4.0,0.01"), "set_lacunarity", "get_lacunarity");
}
