/*
 * Turns the noise settings into an image and uploads it to the rendering server, either directly
 * or through a worker thread. Setters and the noise's "changed" signal all lead to _queue_update,
 * whose deferred _update_texture decides where the image is made. Both routes share _generate and
 * end in _set_texture_data on the main thread. The three flags first_time, update_queued and
 * regen_queued, together with noise_thread, hold the state between these steps.
 */
#include "modules/opensimplex/noise_texture.h"

#include "core/base/thread.h"
#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

NoiseTexture::NoiseTexture() {
	texture = _rs()->texture_create();
	// Deferred, so setters called right after construction still count for the first image.
	_queue_update();
}

NoiseTexture::~NoiseTexture() {
	_rs()->free(texture);
	// The worker holds a raw pointer to this object and reads thread_job through it, so it has to
	// end before the members are destroyed.
	if (noise_thread) {
		Thread::wait_to_finish(noise_thread);
		memdelete(noise_thread);
		noise_thread = nullptr;
	}
}

void NoiseTexture::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "bump_strength" && !as_normalmap) {
		p_property.usage = PROPERTY_USAGE_NOEDITOR | (1 << 20); // saved, not shown
	}
}

NoiseTexture::Job NoiseTexture::_current_job() const {
	Job job;
	job.noise = noise;
	job.width = width;
	job.height = height;
	job.seamless = seamless;
	job.as_normalmap = as_normalmap;
	job.bump_strength = bump_strength;
	return job;
}

// Static and fed only by the job, so the same code serves the main thread and the worker without
// reading the live settings. Without a noise the result is a null image.
Ref<Image> NoiseTexture::_generate(const Job &p_job) {
	if (p_job.noise.is_null()) {
		return Ref<Image>();
	}
	Ref<Image> image = p_job.seamless ? p_job.noise->get_seamless_image(p_job.width) : p_job.noise->get_image(p_job.width, p_job.height);
	// The noise always gives an image (an empty one for a size past the
	// limits, which the conversion reports and leaves as it is).
	if (p_job.as_normalmap) {
		image->bumpmap_to_normalmap(p_job.bump_strength);
	}
	return image;
}

Ref<Image> NoiseTexture::_generate_texture() {
	return _generate(_current_job());
}

// A null image skips the server, which keeps its previous contents, but it still replaces
// image_data and emits the change, so get_data then returns null.
void NoiseTexture::_set_texture_data(const Ref<Image> &p_image) {
	image_data = p_image;
	// Allocated at the set width and height, which the server then reports
	// and draws, also for a tiling image of width x width. An empty image (a
	// size outside the image limits) is handed over too; the server's own
	// checks report it.
	if (p_image.is_valid()) {
		_rs()->texture_allocate(texture, width, height, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, flags);
		_rs()->texture_set_data(texture, p_image);
	}
	emit_changed();
}

void (*NoiseTexture::generation_observer)(NoiseTexture *p_texture, bool p_started) = nullptr;

void NoiseTexture::_thread_function(void *p_ud) {
	NoiseTexture *tex = (NoiseTexture *)p_ud;
	if (generation_observer) {
		generation_observer(tex, true);
	}
	const Ref<Image> image = _generate(tex->thread_job);
	tex->call_deferred("_thread_done", image, Variant(), Variant(), Variant(), Variant());
	if (generation_observer) {
		generation_observer(tex, false);
	}
}

void NoiseTexture::_start_worker() {
	// Filled before the thread is created, since the worker reads it from its first step. The job
	// holds a reference to the shared noise until the snapshot replaces it.
	thread_job = _current_job();
	// The worker's own copy of the noise: reseeding the original while it
	// runs must not change the contexts under it.
	if (thread_job.noise.is_valid()) {
		thread_job.noise = thread_job.noise->snapshot();
	}
	noise_thread = Thread::create(_thread_function, this);
}

void NoiseTexture::_thread_done(const Ref<Image> &p_image) {
	_set_texture_data(p_image);
	// The worker queues this call before it returns, so it may still be finishing. The join has to
	// come before thread_job is cleared and before a new handle overwrites this one.
	if (noise_thread) {
		Thread::wait_to_finish(noise_thread);
		memdelete(noise_thread);
		noise_thread = nullptr;
	}
	thread_job = Job();
	// The new run reads the settings as they are now. If width goes from 512 to 256 and then 128
	// during a run, one more run follows, at 128.
	if (regen_queued) {
		_start_worker();
		regen_queued = false;
	}
}

void NoiseTexture::_queue_update() {
	if (update_queued) {
		return;
	}
	update_queued = true;
	call_deferred("_update_texture");
}

void NoiseTexture::_update_texture() {
	// The first pass uses up this flag even when no noise is set, so a noise assigned after it is
	// generated on the worker.
	if (first_time) {
		first_time = false;
		_set_texture_data(_generate_texture());
		update_queued = false;
		return;
	}
	if (noise_thread) {
		regen_queued = true;
		update_queued = false;
		return;
	}
	_start_worker();
	regen_queued = false;
	update_queued = false;
}

void NoiseTexture::set_width(int p_width) {
	if (p_width == width) {
		return;
	}
	width = p_width;
	_queue_update();
}

void NoiseTexture::set_height(int p_height) {
	if (p_height == height) {
		return;
	}
	height = p_height;
	_queue_update();
}

void NoiseTexture::set_seamless(bool p_seamless) {
	if (p_seamless == seamless) {
		return;
	}
	seamless = p_seamless;
	_queue_update();
}

void NoiseTexture::set_as_normalmap(bool p_as_normalmap) {
	if (p_as_normalmap == as_normalmap) {
		return;
	}
	as_normalmap = p_as_normalmap;
	_queue_update();
}

void NoiseTexture::set_bump_strength(float p_bump_strength) {
	if (p_bump_strength == bump_strength) {
		return;
	}
	bump_strength = p_bump_strength;
	// Without a normal map the strength does not affect the image, so it is only stored;
	// set_as_normalmap queues the update that picks it up.
	if (as_normalmap) {
		_queue_update();
	}
}

void NoiseTexture::set_noise(const Ref<OpenSimplexNoise> &p_noise) {
	if (p_noise == noise) {
		return;
	}
	// The old noise is disconnected before the reference is replaced, or its later edits would
	// keep triggering updates here. The early return above keeps the same noise from being
	// connected twice.
	if (noise.is_valid()) {
		noise->disconnect("changed", this, "_queue_update");
	}
	noise = p_noise;
	if (noise.is_valid()) {
		noise->connect("changed", this, "_queue_update");
	}
	_queue_update();
}

// Flags do not alter the image, so nothing is regenerated. They are stored because each later
// texture_allocate passes them again.
void NoiseTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	_rs()->texture_set_flags(texture, flags);
}

void NoiseTexture::_bind_methods() {
	ClassDB::bind_method("set_width", &NoiseTexture::set_width);
	ClassDB::bind_method("set_height", &NoiseTexture::set_height);
	ClassDB::bind_method("set_noise", &NoiseTexture::set_noise);
	ClassDB::bind_method("get_noise", &NoiseTexture::get_noise);
	ClassDB::bind_method("set_seamless", &NoiseTexture::set_seamless);
	ClassDB::bind_method("get_seamless", &NoiseTexture::get_seamless);
	ClassDB::bind_method("set_as_normalmap", &NoiseTexture::set_as_normalmap);
	ClassDB::bind_method("is_normalmap", &NoiseTexture::is_normalmap);
	ClassDB::bind_method("set_bump_strength", &NoiseTexture::set_bump_strength);
	ClassDB::bind_method("get_bump_strength", &NoiseTexture::get_bump_strength);
	// These are bound because deferred calls and the signal connection find their target by name;
	// renaming one means changing those strings too.
	ClassDB::bind_method("_update_texture", &NoiseTexture::_update_texture);
	ClassDB::bind_method("_queue_update", &NoiseTexture::_queue_update);
	ClassDB::bind_method("_generate_texture", &NoiseTexture::_generate_texture);
	ClassDB::bind_method("_thread_done", &NoiseTexture::_thread_done);

	// The range only guides the editor; the setters store whatever value they are given.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "width", PROPERTY_HINT_RANGE, "1,2048,1,or_greater"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "height", PROPERTY_HINT_RANGE, "1,2048,1,or_greater"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "seamless"), "set_seamless", "get_seamless");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "as_normalmap"), "set_as_normalmap", "is_normalmap");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bump_strength", PROPERTY_HINT_RANGE, "0,32,0.1,or_greater"), "set_bump_strength", "get_bump_strength");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "noise", PROPERTY_HINT_RESOURCE_TYPE, "OpenSimplexNoise"), "set_noise", "get_noise");
}
