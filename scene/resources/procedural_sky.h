#ifndef QV_PROCEDURAL_SKY_H
#define QV_PROCEDURAL_SKY_H

// ProceduralSky: a sky whose panorama it computes itself: a sky gradient
// from the horizon to the zenith and a ground gradient from the horizon to
// the nadir, each shaped by an ease curve and scaled by an energy, and a sun
// disc with a soft glow. The panorama is an equirectangular RGBE9995 image
// (high dynamic range) uploaded into a texture of its own and attached to
// its server sky with the radiance size.
//
// Changes are coalesced: every setter queues one deferred "_update_sky"
// (at most one is queued at a time), so all changes before the next flush
// make one generation. The first generation runs at once on the main thread
// (the sky is usable from the first frame); later ones run on a worker,
// whose image comes back through a deferred "_thread_done". A sky has at
// most one worker: changes during a generation ask for one more when it
// ends.
//
// Threads: the setters, the server calls, the hand-over and the destructor
// run on the main thread. A generation reads a copy of the parameters taken
// under `lock` right after it clears `update_pending` (also under `lock`),
// so any change made after that copy queues a further update and none is
// lost. The destructor waits for a running worker before anything goes.

#include "core/base/thread.h"
#include "core/classes/image.h"
#include "scene/resources/sky.h"

#include <mutex>

class ProceduralSky : public Sky {
	QVCLASS(ProceduralSky, Sky);

public:
	// Fixed to int: a script may pass any number, which is refused.
	enum TextureSize : int {
		TEXTURE_SIZE_256,
		TEXTURE_SIZE_512,
		TEXTURE_SIZE_1024,
		TEXTURE_SIZE_2048,
		TEXTURE_SIZE_4096,
		TEXTURE_SIZE_MAX
	};

	// Everything a generation reads.
	struct Params {
		Color sky_top_color = Color(165 / 255.0f, 214 / 255.0f, 241 / 255.0f); // sRGB
		Color sky_horizon_color = Color(214 / 255.0f, 234 / 255.0f, 250 / 255.0f); // sRGB
		float sky_curve = 0.09;
		float sky_energy = 1.0;
		Color ground_bottom_color = Color(40 / 255.0f, 47 / 255.0f, 54 / 255.0f); // sRGB
		Color ground_horizon_color = Color(108 / 255.0f, 101 / 255.0f, 95 / 255.0f); // sRGB
		float ground_curve = 0.02;
		float ground_energy = 1.0;
		Color sun_color = Color(1, 1, 1); // used as it is, not converted
		float sun_latitude = 35; // degrees above the horizon
		float sun_longitude = 0; // degrees; 0 toward -Z, 90 toward -X
		float sun_angle_min = 1; // degrees: radius of the solid disc
		float sun_angle_max = 100; // degrees: where the glow ends
		float sun_curve = 0.05;
		float sun_energy = 1.0;
		TextureSize texture_size = TEXTURE_SIZE_1024; // always below TEXTURE_SIZE_MAX
	};

private:
	Thread *worker_thread = nullptr; // the running generation; main thread only
	Params params; // written on the main thread under `lock`
	RID server_sky; // owned
	RID server_texture; // owned; receives every generated panorama
	bool update_pending = false; // an "_update_sky" is queued and no generation started since; under `lock`
	bool regenerate_pending = false; // a change came while the worker ran; main thread only
	bool first_update = true; // the next update generates on the calling thread; main thread only
	mutable std::mutex lock;

	template <class T>
	void _set_param(T Params::*p_field, const T &p_value) {
		{
			std::lock_guard<std::mutex> guard(lock);
			params.*p_field = p_value;
		}
		_queue_update();
	}
	void _queue_update();
	void _start_worker();
	void _hand_over(const Ref<Image> &p_image);
	static void _thread_function(void *p_sky);

protected:
	static void _bind_methods();
	void _radiance_changed() override;

public:
	// The image's width for a size (its height is half of it).
	static int texture_width(TextureSize p_size) { return 256 << int(p_size); }
	// One pixel of the image format: the colour clamped to the format's
	// range, with a shared exponent.
	static uint32_t encode_rgbe9995(float p_r, float p_g, float p_b);
	// The panorama of the parameters, on any thread; touches no server.
	static Ref<Image> generate_image(const Params &p_params);

	// Lets tests follow generations: called on the generating thread once a
	// generation has taken its parameters (true), and on a worker once its
	// image is queued for the main thread (false). Null in a game.
	static void (*generation_observer)(ProceduralSky *p_sky, bool p_started);

	RID get_rid() const override { return server_sky; }

	void set_sky_top_color(const Color &p_color) { _set_param(&Params::sky_top_color, p_color); }
	Color get_sky_top_color() const { return params.sky_top_color; }
	void set_sky_horizon_color(const Color &p_color) { _set_param(&Params::sky_horizon_color, p_color); }
	Color get_sky_horizon_color() const { return params.sky_horizon_color; }
	void set_sky_curve(float p_curve) { _set_param(&Params::sky_curve, p_curve); }
	float get_sky_curve() const { return params.sky_curve; }
	void set_sky_energy(float p_energy) { _set_param(&Params::sky_energy, p_energy); }
	float get_sky_energy() const { return params.sky_energy; }
	void set_ground_bottom_color(const Color &p_color) { _set_param(&Params::ground_bottom_color, p_color); }
	Color get_ground_bottom_color() const { return params.ground_bottom_color; }
	void set_ground_horizon_color(const Color &p_color) { _set_param(&Params::ground_horizon_color, p_color); }
	Color get_ground_horizon_color() const { return params.ground_horizon_color; }
	void set_ground_curve(float p_curve) { _set_param(&Params::ground_curve, p_curve); }
	float get_ground_curve() const { return params.ground_curve; }
	void set_ground_energy(float p_energy) { _set_param(&Params::ground_energy, p_energy); }
	float get_ground_energy() const { return params.ground_energy; }
	void set_sun_color(const Color &p_color) { _set_param(&Params::sun_color, p_color); }
	Color get_sun_color() const { return params.sun_color; }
	void set_sun_latitude(float p_angle) { _set_param(&Params::sun_latitude, p_angle); }
	float get_sun_latitude() const { return params.sun_latitude; }
	void set_sun_longitude(float p_angle) { _set_param(&Params::sun_longitude, p_angle); }
	float get_sun_longitude() const { return params.sun_longitude; }
	void set_sun_angle_min(float p_angle) { _set_param(&Params::sun_angle_min, p_angle); }
	float get_sun_angle_min() const { return params.sun_angle_min; }
	void set_sun_angle_max(float p_angle) { _set_param(&Params::sun_angle_max, p_angle); }
	float get_sun_angle_max() const { return params.sun_angle_max; }
	void set_sun_curve(float p_curve) { _set_param(&Params::sun_curve, p_curve); }
	float get_sun_curve() const { return params.sun_curve; }
	void set_sun_energy(float p_energy) { _set_param(&Params::sun_energy, p_energy); }
	float get_sun_energy() const { return params.sun_energy; }
	// Refuses (with the index report) a value outside the sizes.
	void set_texture_size(TextureSize p_size);
	TextureSize get_texture_size() const { return params.texture_size; }

	// Starts a generation: at once the first time, else on the worker (or,
	// while one runs, when it is done).
	void _update_sky();
	// Clears the queued mark and computes the panorama of the parameters as
	// they are then; callable on any thread.
	Ref<Image> _generate_sky();
	// A worker's finished image, on the main thread.
	void _thread_done(const Ref<Image> &p_image);

	ProceduralSky();
	~ProceduralSky() override;
};

#endif // QV_PROCEDURAL_SKY_H
