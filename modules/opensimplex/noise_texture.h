#ifndef QV_NOISE_TEXTURE_H
#define QV_NOISE_TEXTURE_H

// NoiseTexture: a texture filled from an OpenSimplexNoise, plain or tiling,
// optionally turned into a normal map, kept up to date as its settings or
// the noise change. The first generation runs on the main thread; later ones
// run on one worker at a time. Changes coalesce: at most one deferred update
// is pending, and changes that arrive while the worker runs cause exactly
// one more run when it ends.
//
// The worker is handed a copy of the settings and of the noise when it
// starts and touches nothing else of the texture; it returns its image by a
// deferred call. The handle is made, joined and deleted on the main thread.

#include "modules/opensimplex/open_simplex_noise.h"
#include "scene/resources/texture.h"

class Thread;

class NoiseTexture : public Texture {
	QVCLASS(NoiseTexture, Texture);

	// What one generation reads: copied for the worker, so the main thread's
	// setters never race with it.
	struct Job {
		Ref<OpenSimplexNoise> noise;
		int width = 512;
		int height = 512;
		bool seamless = false;
		bool as_normalmap = false;
		float bump_strength = 8.0f;
	};

	Ref<Image> image_data; // the last image handed to the server
	Thread *noise_thread = nullptr; // the worker, while one exists
	Job thread_job; // written before the worker starts; read only by it then
	bool first_time = true; // the next update runs on the main thread
	bool update_queued = false; // a deferred _update_texture is pending
	bool regen_queued = false; // a change arrived while the worker ran

	RID texture;
	uint32_t flags = FLAGS_DEFAULT;

	Ref<OpenSimplexNoise> noise;
	int width = 512;
	int height = 512;
	bool seamless = false;
	bool as_normalmap = false;
	float bump_strength = 8.0f;

	Job _current_job() const;
	static Ref<Image> _generate(const Job &p_job);
	void _set_texture_data(const Ref<Image> &p_image);
	void _start_worker();
	static void _thread_function(void *p_ud);

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	// Lets tests follow the worker: called on it once it has its settings
	// (true) and once its image is queued for the main thread (false). Null
	// in a game.
	static void (*generation_observer)(NoiseTexture *p_texture, bool p_started);

	void _update_texture();
	void _queue_update();
	Ref<Image> _generate_texture();
	void _thread_done(const Ref<Image> &p_image);

	void set_width(int p_width);
	void set_height(int p_height);
	void set_noise(const Ref<OpenSimplexNoise> &p_noise);
	Ref<OpenSimplexNoise> get_noise() const { return noise; }
	void set_seamless(bool p_seamless);
	bool get_seamless() const { return seamless; }
	void set_as_normalmap(bool p_as_normalmap);
	bool is_normalmap() const { return as_normalmap; }
	void set_bump_strength(float p_bump_strength);
	float get_bump_strength() const { return bump_strength; }

	int get_width() const override { return width; }
	int get_height() const override { return height; }
	RID get_rid() const override { return texture; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	Ref<Image> get_data() const override { return image_data; }

	NoiseTexture();
	~NoiseTexture() override;
};

#endif // QV_NOISE_TEXTURE_H
