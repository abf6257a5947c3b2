/*
 * Computes a sky panorama from a set of parameters and keeps a server texture filled with it. A
 * setter stores its value and queues _update_sky, which leads to _generate_sky directly or through
 * a worker; the image then reaches the texture and the server sky by way of _hand_over and
 * _radiance_changed. The pixel work in generate_image uses a private copy of the parameters, so it
 * needs neither the lock nor the server. The two pending flags make a burst of changes cost one
 * generation, or one more after the running one.
 */
#include "scene/resources/procedural_sky.h"

#include "core/math/basis.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"
#include "servers/redoru_rezize.h"

#include <cmath>

ProceduralSky::ProceduralSky() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	server_sky = rs->sky_create();
	server_texture = rs->texture_create();
	// Gives a sky whose setters are never called its panorama too. Setters called before the flush
	// find the mark set and join this update.
	_queue_update();
}

ProceduralSky::~ProceduralSky() {
	// The worker reads this object: it finishes first. Its queued
	// "_thread_done" is dropped with the object.
	if (worker_thread) {
		Thread::wait_to_finish(worker_thread);
		memdelete(worker_thread);
		worker_thread = nullptr;
	}
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->free(server_sky);
	rs->free(server_texture);
}

void ProceduralSky::set_texture_size(TextureSize p_size) {
	// Tested unsigned so negative sizes fail too.
	if (unlikely(uint32_t(p_size) >= uint32_t(TEXTURE_SIZE_MAX))) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int(p_size), TEXTURE_SIZE_MAX, "p_size", "TEXTURE_SIZE_MAX");
		return;
	}
	// Only sizes 0 to 4 get here, so the shift in texture_width stays between 256 << 0 = 256 and
	// 256 << 4 = 4096.
	_set_param(&Params::texture_size, p_size);
}

// ---- Update protocol ----

void ProceduralSky::_queue_update() {
	{
		std::lock_guard<std::mutex> guard(lock);
		if (update_pending) {
			return;
		}
		update_pending = true;
	}
	// Posted with the lock already released; the mark set above is enough to keep a second call
	// out of the queue.
	call_deferred("_update_sky");
}

void ProceduralSky::_update_sky() {
	if (first_update) {
		first_update = false;
		_hand_over(_generate_sky());
		return;
	}
	if (worker_thread) {
		// The queued mark stays set, because only _generate_sky clears it. Setters called from now
		// on therefore queue nothing, and the single rerun reads all their values.
		regenerate_pending = true;
		return;
	}
	_start_worker();
}

// Needs worker_thread to be null, since the pointer is overwritten: _update_sky returns early
// while a worker exists, and _thread_done deletes the old one first.
void ProceduralSky::_start_worker() {
	regenerate_pending = false;
	Thread::Settings settings;
	settings.priority = Thread::PRIORITY_NORMAL;
	worker_thread = Thread::create(_thread_function, this, settings);
	if (!worker_thread) {
		// No thread layer: the generation runs here instead.
		_hand_over(_generate_sky());
	}
}

void ProceduralSky::_thread_function(void *p_sky) {
	ProceduralSky *sky = static_cast<ProceduralSky *>(p_sky);
	// The image travels as an argument of the deferred call, so the worker itself never touches
	// the texture or the server.
	sky->call_deferred("_thread_done", sky->_generate_sky(), Variant(), Variant(), Variant(), Variant());
	if (generation_observer) {
		generation_observer(sky, false);
	}
}

void ProceduralSky::_thread_done(const Ref<Image> &p_image) {
	// A script may call this too. A null image would have its size read
	// through a null reference: refused. Any other image, an empty one
	// included, is handed over as it is; the server judges it.
	ERR_FAIL_COND(p_image.is_null());
	_hand_over(p_image);
	if (worker_thread) {
		// The call was queued from inside the worker, which may still be in its last lines, so it
		// is joined before its object is deleted.
		Thread::wait_to_finish(worker_thread);
		memdelete(worker_thread);
		worker_thread = nullptr;
	}
	// Tested after the hand-over and the join, when worker_thread is null again and a new worker
	// can take its place.
	if (regenerate_pending) {
		_start_worker();
	}
}

void ProceduralSky::_hand_over(const Ref<Image> &p_image) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	// The size comes from the image and not from params, whose texture_size may have changed since
	// the worker took its copy. The storage is allocated anew for each image, before the data is
	// set.
	rs->texture_allocate(server_texture, p_image->get_width(), p_image->get_height(), 0, Image::FORMAT_RGBE9995, RedoruRezize::TEXTURE_TYPE_2D,
			RedoruRezize::TEXTURE_FLAG_FILTER | RedoruRezize::TEXTURE_FLAG_REPEAT);
	rs->texture_set_data(server_texture, p_image, 0);
	_radiance_changed();
}

void ProceduralSky::_radiance_changed() {
	{
		// The queued update attaches its own image with the size then current.
		std::lock_guard<std::mutex> guard(lock);
		// The constructor's update leaves the mark set until the first generation, so a radiance
		// change before that does not attach a texture that has no storage yet.
		if (update_pending) {
			return;
		}
	}
	RedoruRezize::get_singleton()->sky_set_texture(server_sky, server_texture, radiance_edge(RadianceSize(get_radiance_size())));
}

void (*ProceduralSky::generation_observer)(ProceduralSky *p_sky, bool p_started) = nullptr;

Ref<Image> ProceduralSky::_generate_sky() {
	Params p;
	{
		std::lock_guard<std::mutex> guard(lock);
		update_pending = false;
		p = params;
	}
	if (generation_observer) {
		generation_observer(this, true);
	}
	// Runs outside the lock, so a setter on the main thread does not wait for the pixels.
	return generate_image(p);
}

// ---- Generation ----

uint32_t ProceduralSky::encode_rgbe9995(float p_r, float p_g, float p_b) {
	const float largest = 65408.0f; // 511/512 * 2^16
	// NaN counts as 0, like a negative channel. A NaN would pass a plain
	// clamp and, taken as the largest channel, leave the shared exponent
	// unspecified (frexp of NaN; the logarithm's NaN converted to int is
	// undefined); its own mantissa's conversion to an integer is undefined
	// as well, so the word, finite channels included, would be garbage.
	auto clamp = [largest](float p_c) { return p_c > 0 ? MIN(p_c, largest) : 0.0f; };
	const float r = clamp(p_r), g = clamp(p_g), b = clamp(p_b);
	const float m = MAX(r, MAX(g, b));
	// Without this exit black would not be the zero word: frexp gives exponent 0 for 0, so p would
	// be -1 and the word 15 << 27.
	if (m == 0) {
		return 0;
	}
	// floor(ln m / ln 2): frexp gives it exactly, and the quotient of the
	// logarithms can only fall on the other side of an integer when m is a
	// power of two, where it is computed as such.
	int e2 = 0;
	// The fraction lies in [0.5, 1), so the floor of log2 is e2 - 1: 3 is 0.75 * 2^2, which gives
	// p = 1.
	const double fraction = std::frexp(double(m), &e2);
	const double p = fraction == 0.5 ? std::floor(std::log(double(m)) / Math_LN2) : double(e2 - 1);
	// The lower bound keeps the exponent from going negative, so everything below 2^-16 shares
	// exponent 0. The clamp bounds the other end: 65408 gives p = 15 and exponent 31, the most
	// that five bits hold.
	int exponent = int(MAX(-16.0, p)) + 16;
	// Rounding may lift the largest mantissa to 512, which needs a tenth bit. For 1.999 the
	// exponent is 16 and 1.999 * 256 rounds to 512, so the exponent becomes 17 and the mantissa
	// 256. The clamp limit itself gives 65408 / 128 = 511 and stays at 31.
	if (std::floor(m * std::ldexp(1.0, 24 - exponent) + 0.5) >= 512) {
		exponent++;
	}
	const double scale = std::ldexp(1.0, 24 - exponent); // exact: a power of two
	const uint32_t mr = uint32_t(std::floor(r * scale + 0.5));
	const uint32_t mg = uint32_t(std::floor(g * scale + 0.5));
	const uint32_t mb = uint32_t(std::floor(b * scale + 0.5));
	// Three mantissas of nine bits, red lowest, then five bits of exponent. White (1, 1, 1) has
	// exponent 16, scale 256 and mantissas of 256, which makes 0x84020100.
	return mr | (mg << 9) | (mb << 18) | (uint32_t(exponent) << 27);
}

// The sRGB curve: a straight line near black, a power above it. An input of 0.5 comes out as about
// 0.214.
static float _sky_srgb_to_linear(float p_c) {
	const double c = p_c;
	return float(c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

static Color _sky_linear(const Color &p_srgb) {
	return Color(_sky_srgb_to_linear(p_srgb.r), _sky_srgb_to_linear(p_srgb.g), _sky_srgb_to_linear(p_srgb.b), p_srgb.a);
}

static float _sky_ease(float p_x, float p_c) {
	return float(Math::ease(p_x, p_c));
}

// Rounding can push the cosine of a unit vector slightly past 1, where acos returns NaN; the clamp
// prevents that.
static float _sky_acos(float p_cos) {
	return float(std::acos(double(CLAMP(p_cos, -1.0f, 1.0f))));
}

// Treats each pixel as a direction: the column is the angle around the Y axis, the row the angle
// down from straight up. The direction's height picks the sky or ground gradient, and its angle to
// the sun adds the disc or the glow.
Ref<Image> ProceduralSky::generate_image(const Params &p_params) {
	const int w = texture_width(p_params.texture_size);
	const int h = w / 2;
	PoolVector<uint8_t> data;
	// Four bytes a pixel; the largest size, 4096 x 2048, takes 33554432 bytes, well within an int.
	data.resize(w * h * 4);

	// Converted once, before any mixing, so the gradients are interpolated in linear light.
	const Color sky_top = _sky_linear(p_params.sky_top_color);
	const Color sky_horizon = _sky_linear(p_params.sky_horizon_color);
	const Color ground_bottom = _sky_linear(p_params.ground_bottom_color);
	const Color ground_horizon = _sky_linear(p_params.ground_horizon_color);
	// Alpha is set to 1 whatever sun_color holds, so a translucent sun colour draws like an opaque
	// one.
	const Color sun(p_params.sun_color.r * p_params.sun_energy, p_params.sun_color.g * p_params.sun_energy, p_params.sun_color.b * p_params.sun_energy, 1.0f);

	Vector3 sun_dir(0, 0, -1);
	// Latitude must be applied first. At latitude 35 the direction becomes (0, 0.574, -0.819), and
	// longitude 90 then turns it to (-0.819, 0.574, 0). In the other order the longitude would put
	// it on the X axis, where the latitude turn has no effect.
	sun_dir = Basis(Vector3(1, 0, 0), float(p_params.sun_latitude * Math_PI / 180.0)).xform(sun_dir);
	sun_dir = Basis(Vector3(0, 1, 0), float(p_params.sun_longitude * Math_PI / 180.0)).xform(sun_dir);
	sun_dir.normalize();

	const float half_pi = float(Math_PI * 0.5);
	// Used as a divisor only for angles from the minimum up to below the maximum, so it is
	// positive there. A maximum at or below the minimum simply gives no glow.
	const float sun_span = p_params.sun_angle_max - p_params.sun_angle_min;
	// The angles of a column and of a row are shared by all their pixels.
	Vector<float> col_sin, col_cos;
	col_sin.resize(w);
	col_cos.resize(w);
	for (int x = 0; x < w; x++) {
		// Dividing by w - 1 gives the first column angle 0 and the last a full turn, so both edges
		// look toward -Z; a quarter of the way across looks toward -X.
		const float phi = float(double(float(x) / float(w - 1)) * (2.0 * Math_PI));
		col_sin.write[x] = std::sin(phi);
		col_cos.write[x] = std::cos(phi);
	}

	PoolVector<uint8_t>::Write out = data.write();
	uint8_t *bytes = out.ptr();
	for (int y = 0; y < h; y++) {
		// The first row looks straight up and the last straight down. As h is even, no row falls
		// on the horizon: with h = 512, rows 0 to 255 are sky and 256 to 511 ground.
		const float theta = float(double(float(y) / float(h - 1)) * Math_PI);
		const float row_sin = std::sin(theta);
		const float row_cos = std::cos(theta);
		// The gradients depend on the direction's height alone, which the
		// pixels of a row share but for rounding: the last one is kept.
		float last_height = NAN;
		Color gradient;
		uint32_t ground_word = 0;
		for (int x = 0; x < w; x++) {
			const Vector3 normal = Vector3(-col_sin[x] * row_sin, row_cos, -col_cos[x] * row_sin).normalized();
			const bool ground = normal.y < 0;
			uint32_t word;
			// NaN differs from every value, so the first pixel of a row always computes its
			// gradient.
			if (normal.y != last_height) {
				last_height = normal.y;
				const float v_angle = _sky_acos(normal.y);
				if (ground) {
					// Runs from 0 at the horizon to 1 straight down.
					const float t = (v_angle - half_pi) / half_pi;
					gradient = ground_horizon.linear_interpolate(ground_bottom, _sky_ease(t, p_params.ground_curve));
					gradient.r *= p_params.ground_energy;
					gradient.g *= p_params.ground_energy;
					gradient.b *= p_params.ground_energy;
					// Encoded once for each height, since nothing else is drawn over the ground;
					// sky pixels differ by their sun angle and are encoded one by one.
					ground_word = encode_rgbe9995(gradient.r, gradient.g, gradient.b);
				} else {
					const float t = v_angle / half_pi;
					// Here t is 0 straight up, so 1 - t makes the ease start at the horizon, as on
					// the ground side.
					gradient = sky_horizon.linear_interpolate(sky_top, _sky_ease(1.0f - t, p_params.sky_curve));
					gradient.r *= p_params.sky_energy;
					gradient.g *= p_params.sky_energy;
					gradient.b *= p_params.sky_energy;
				}
			}
			if (ground) {
				word = ground_word; // the sun is not drawn on the ground
			} else {
				Color color = gradient;
				const float sun_angle = float(std::acos(double(CLAMP(sun_dir.dot(normal), -1.0f, 1.0f))) * (180.0 / Math_PI));
				if (sun_angle < p_params.sun_angle_min) {
					color = color.blend(sun);
				} else if (sun_angle < p_params.sun_angle_max) {
					// Goes from 0 at the disc's edge to 1 where the glow ends: with the default 1
					// and 100 degrees, an angle of 50.5 gives 49.5 / 99 = 0.5 before easing. The
					// mix then leads from the sun's colour back to the plain gradient.
					const float k = _sky_ease((sun_angle - p_params.sun_angle_min) / sun_span, p_params.sun_curve);
					color = color.blend(sun).linear_interpolate(color, k);
				}
				word = encode_rgbe9995(color.r, color.g, color.b);
			}
			// Stored little-endian whatever the host's order.
			uint8_t *dst = bytes + (size_t(y) * w + x) * 4;
			dst[0] = word & 0xFF;
			dst[1] = (word >> 8) & 0xFF;
			dst[2] = (word >> 16) & 0xFF;
			dst[3] = word >> 24;
		}
	}
	// Ends the write access before the image is given the data.
	out.release();

	Ref<Image> image;
	image.instance();
	image->create(w, h, false, Image::FORMAT_RGBE9995, data);
	return image;
}

// ---- Bindings ----

void ProceduralSky::_bind_methods() {
#define QV_BIND(m_name) ClassDB::bind_method(#m_name, &ProceduralSky::m_name)
	// This method and _thread_done are bound because call_deferred finds them by name.
	QV_BIND(_update_sky);
	QV_BIND(set_sky_top_color);
	QV_BIND(get_sky_top_color);
	QV_BIND(set_sky_horizon_color);
	QV_BIND(get_sky_horizon_color);
	QV_BIND(set_sky_curve);
	QV_BIND(get_sky_curve);
	QV_BIND(set_sky_energy);
	QV_BIND(get_sky_energy);
	QV_BIND(set_ground_bottom_color);
	QV_BIND(get_ground_bottom_color);
	QV_BIND(set_ground_horizon_color);
	QV_BIND(get_ground_horizon_color);
	QV_BIND(set_ground_curve);
	QV_BIND(get_ground_curve);
	QV_BIND(set_ground_energy);
	QV_BIND(get_ground_energy);
	QV_BIND(set_sun_color);
	QV_BIND(get_sun_color);
	QV_BIND(set_sun_latitude);
	QV_BIND(get_sun_latitude);
	QV_BIND(set_sun_longitude);
	QV_BIND(get_sun_longitude);
	QV_BIND(set_sun_angle_min);
	QV_BIND(get_sun_angle_min);
	QV_BIND(set_sun_angle_max);
	QV_BIND(get_sun_angle_max);
	QV_BIND(set_sun_curve);
	QV_BIND(get_sun_curve);
	QV_BIND(set_sun_energy);
	QV_BIND(get_sun_energy);
	QV_BIND(set_texture_size);
	QV_BIND(get_texture_size);
	QV_BIND(_thread_done);
#undef QV_BIND

	// The accessor names must match methods bound above. The ranges are only hints: the float
	// setters store a value outside them as it is. The texture_size list follows the order of the
	// enum, so entry 2 is 1024.
	static const PropertyRow rows[] = {
		{ Variant::NIL, "Sky", PROPERTY_HINT_NONE, "sky_", nullptr, nullptr, -1 },
		{ Variant::COLOR, "sky_top_color", PROPERTY_HINT_NONE, "", "set_sky_top_color", "get_sky_top_color", -1 },
		{ Variant::COLOR, "sky_horizon_color", PROPERTY_HINT_NONE, "", "set_sky_horizon_color", "get_sky_horizon_color", -1 },
		{ Variant::REAL, "sky_curve", PROPERTY_HINT_EXP_EASING, "", "set_sky_curve", "get_sky_curve", -1 },
		{ Variant::REAL, "sky_energy", PROPERTY_HINT_RANGE, "0,64,0.01", "set_sky_energy", "get_sky_energy", -1 },
		{ Variant::NIL, "Ground", PROPERTY_HINT_NONE, "ground_", nullptr, nullptr, -1 },
		{ Variant::COLOR, "ground_bottom_color", PROPERTY_HINT_NONE, "", "set_ground_bottom_color", "get_ground_bottom_color", -1 },
		{ Variant::COLOR, "ground_horizon_color", PROPERTY_HINT_NONE, "", "set_ground_horizon_color", "get_ground_horizon_color", -1 },
		{ Variant::REAL, "ground_curve", PROPERTY_HINT_EXP_EASING, "", "set_ground_curve", "get_ground_curve", -1 },
		{ Variant::REAL, "ground_energy", PROPERTY_HINT_RANGE, "0,64,0.01", "set_ground_energy", "get_ground_energy", -1 },
		{ Variant::NIL, "Sun", PROPERTY_HINT_NONE, "sun_", nullptr, nullptr, -1 },
		{ Variant::COLOR, "sun_color", PROPERTY_HINT_NONE, "", "set_sun_color", "get_sun_color", -1 },
		{ Variant::REAL, "sun_latitude", PROPERTY_HINT_RANGE, "-180,180,0.01", "set_sun_latitude", "get_sun_latitude", -1 },
		{ Variant::REAL, "sun_longitude", PROPERTY_HINT_RANGE, "-180,180,0.01", "set_sun_longitude", "get_sun_longitude", -1 },
		{ Variant::REAL, "sun_angle_min", PROPERTY_HINT_RANGE, "0,360,0.01", "set_sun_angle_min", "get_sun_angle_min", -1 },
		{ Variant::REAL, "sun_angle_max", PROPERTY_HINT_RANGE, "0,360,0.01", "set_sun_angle_max", "get_sun_angle_max", -1 },
		{ Variant::REAL, "sun_curve", PROPERTY_HINT_EXP_EASING, "", "set_sun_curve", "get_sun_curve", -1 },
		{ Variant::REAL, "sun_energy", PROPERTY_HINT_RANGE, "0,64,0.01", "set_sun_energy", "get_sun_energy", -1 },
		{ Variant::NIL, "Texture", PROPERTY_HINT_NONE, "texture_", nullptr, nullptr, -1 },
		{ Variant::INT, "texture_size", PROPERTY_HINT_ENUM, "256,512,1024,2048,4096", "set_texture_size", "get_texture_size", -1 },
	};
	bind_property_rows(get_class_cstr_static(), rows, sizeof(rows) / sizeof(rows[0]));

	static const ConstantRow constants[] = {
		{ "TEXTURE_SIZE_256", TEXTURE_SIZE_256 },
		{ "TEXTURE_SIZE_512", TEXTURE_SIZE_512 },
		{ "TEXTURE_SIZE_1024", TEXTURE_SIZE_1024 },
		{ "TEXTURE_SIZE_2048", TEXTURE_SIZE_2048 },
		{ "TEXTURE_SIZE_4096", TEXTURE_SIZE_4096 },
		{ "TEXTURE_SIZE_MAX", TEXTURE_SIZE_MAX },
	};
	bind_constant_rows(get_class_cstr_static(), constants, sizeof(constants) / sizeof(constants[0]));
}
