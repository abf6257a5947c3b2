/*
 * Plays a series of textures as one by pointing a single server-side proxy at whichever frame is
 * current. The rendering server's pre-draw signal calls the bound update, which adds the elapsed
 * time, steps the frame and relinks the proxy, all under the exclusive lock. Setters change the
 * same state under that lock but leave the proxy alone, so what they change is drawn from the next
 * update on. Queries about size, opacity, alpha, flags and pixels first copy the current frame's
 * reference, then ask that texture once the lock is released.
 */
#include "scene/resources/texture_animated.h"

#include "core/base/os_core.h"
#include "core/base/rw_lock.h"
#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// The rendering server must exist before an instance is made. The signal is connected by method
// name, so it depends on _bind_methods registering _update_proxy under exactly that name.
AnimatedTexture::AnimatedTexture() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	proxy = rs->texture_create();
	rs->texture_set_force_redraw_if_visible(proxy, true);
	rs->connect("frame_pre_draw", this, "_update_proxy");
	rw_lock = RWLock::create();
}

// The proxy is freed first, while the textures it may be linked to are still referenced; the frame
// references go last.
AnimatedTexture::~AnimatedTexture() {
	RedoruRezize::get_singleton()->free(proxy);
	if (rw_lock) {
		memdelete(rw_lock);
	}
	for (int i = MAX_FRAMES - 1; i >= 0; i--) {
		frames[i].texture.unref();
	}
}

void AnimatedTexture::_update_proxy() {
	_update_proxy_at(OSCore::get_singleton()->get_ticks_usec());
}

void AnimatedTexture::_update_proxy_at(uint64_t p_ticks_usec) {
	// Held until the function returns, so no setter can change the frames between the step and the
	// proxy link.
	RWLockWrite lock(rw_lock);
	float delta = 0;
	// The first update has no earlier reading and adds no time; without this test the whole clock
	// value would count as elapsed. Later readings must not run backwards, because the difference
	// is unsigned. Two readings 16000 microseconds apart give 0.016 seconds.
	if (prev_ticks != 0) {
		delta = float(double(p_ticks_usec - prev_ticks) / 1000000.0);
	}
	prev_ticks = p_ticks_usec;
	// Time is added while paused too; pause only holds back the stepping below.
	time += delta;

	const float step = fps != 0 ? 1.0f / fps : 0.0f;
	// At most one pass over the frames per update: a long stall drains over
	// the following updates instead of looping here.
	for (int i = 0; !pause && i < frame_count; i++) {
		const float duration = frames[current_frame].delay_sec + step;
		// With fps 4, no delays, three frames and 0.6 seconds gathered at frame 0, the loop steps
		// at 0.6 and at 0.35, then stops at frame 2 with 0.1 left. A time exactly equal to the
		// duration does not step yet.
		if (!(time > duration)) {
			break;
		}
		current_frame++;
		// Testing with >= also brings back an index that a smaller set_frames left past the end. A
		// oneshot animation stays on its last frame, though time is still used up there.
		if (current_frame >= frame_count) {
			current_frame = oneshot ? frame_count - 1 : 0;
		}
		// Subtracting instead of clearing carries the remainder into the next frame, so the rhythm
		// does not drift with the update rate. A zero or negative duration takes nothing away
		// here, and then only the loop's limit ends the stepping.
		time -= duration;
	}
	if (frames[current_frame].texture.is_valid()) {
		RedoruRezize::get_singleton()->texture_set_proxy(proxy, frames[current_frame].texture->get_rid());
	}
}

// Slots beyond the new count keep their texture and delay, so raising the count again brings them
// back. The current frame is left as it is.
void AnimatedTexture::set_frames(int p_frames) {
	ERR_FAIL_COND(p_frames < 1 || p_frames > MAX_FRAMES);
	RWLockWrite lock(rw_lock);
	frame_count = p_frames;
}

int AnimatedTexture::get_frames() const {
	RWLockRead lock(rw_lock);
	return frame_count;
}

void AnimatedTexture::set_current_frame(int p_frame) {
	RWLockWrite lock(rw_lock);
	// Checked under the lock because frame_count is shared; an early return releases the lock as
	// well. The time already gathered is kept, so the chosen frame may be shown for less than its
	// full duration.
	ERR_FAIL_COND(p_frame < 0 || p_frame >= frame_count);
	current_frame = p_frame;
}

int AnimatedTexture::get_current_frame() const {
	RWLockRead lock(rw_lock);
	return current_frame;
}

void AnimatedTexture::set_pause(bool p_pause) {
	RWLockWrite lock(rw_lock);
	pause = p_pause;
}

bool AnimatedTexture::get_pause() const {
	RWLockRead lock(rw_lock);
	return pause;
}

void AnimatedTexture::set_oneshot(bool p_oneshot) {
	RWLockWrite lock(rw_lock);
	oneshot = p_oneshot;
}

bool AnimatedTexture::get_oneshot() const {
	RWLockRead lock(rw_lock);
	return oneshot;
}

void AnimatedTexture::set_fps(float p_fps) {
	ERR_FAIL_COND(p_fps < 0 || p_fps >= 1000);
	RWLockWrite lock(rw_lock);
	fps = p_fps;
}

float AnimatedTexture::get_fps() const {
	RWLockRead lock(rw_lock);
	return fps;
}

// The index is checked against MAX_FRAMES, not frame_count, so slots can be filled before the
// count is raised. A null texture is accepted and empties the slot. The walk for loops runs before
// the lock is taken, which keeps the lock to the assignment alone.
void AnimatedTexture::set_frame_texture(int p_frame, const Ref<Texture> &p_texture) {
	ERR_FAIL_COND(p_texture == this);
	ERR_FAIL_INDEX(p_frame, MAX_FRAMES);
	ERR_FAIL_COND_MSG(p_texture.is_valid() && p_texture->leads_to(this), "The frame leads back to this texture.");
	RWLockWrite lock(rw_lock);
	frames[p_frame].texture = p_texture;
}

Ref<Texture> AnimatedTexture::get_frame_texture(int p_frame) const {
	ERR_FAIL_INDEX_V(p_frame, MAX_FRAMES, Ref<Texture>());
	RWLockRead lock(rw_lock);
	return frames[p_frame].texture;
}

void AnimatedTexture::set_frame_delay(int p_frame, float p_delay_sec) {
	ERR_FAIL_INDEX(p_frame, MAX_FRAMES);
	RWLockWrite lock(rw_lock);
	frames[p_frame].delay_sec = p_delay_sec;
}

float AnimatedTexture::get_frame_delay(int p_frame) const {
	ERR_FAIL_INDEX_V(p_frame, MAX_FRAMES, 0);
	RWLockRead lock(rw_lock);
	return frames[p_frame].delay_sec;
}

// Returning a counted reference keeps the texture alive for the caller even if another thread
// replaces the frame right after the lock is released.
Ref<Texture> AnimatedTexture::_current_texture() const {
	RWLockRead lock(rw_lock);
	return frames[current_frame].texture;
}

// Without a frame texture the size is 1 x 1, not 0.
int AnimatedTexture::get_width() const {
	const Ref<Texture> t = _current_texture();
	return t.is_valid() ? t->get_width() : 1;
}

int AnimatedTexture::get_height() const {
	const Ref<Texture> t = _current_texture();
	return t.is_valid() ? t->get_height() : 1;
}

bool AnimatedTexture::is_pixel_opaque(int p_x, int p_y) const {
	const Ref<Texture> t = _current_texture();
	return t.is_null() || t->is_pixel_opaque(p_x, p_y);
}

bool AnimatedTexture::has_alpha() const {
	const Ref<Texture> t = _current_texture();
	return t.is_valid() && t->has_alpha();
}

uint32_t AnimatedTexture::get_flags() const {
	const Ref<Texture> t = _current_texture();
	return t.is_valid() ? t->get_flags() : 0;
}

Ref<Image> AnimatedTexture::get_data() const {
	const Ref<Texture> t = _current_texture();
	return t.is_valid() ? t->get_data() : Ref<Image>();
}

// Reports slots past frame_count too, since raising the count would put them in use; a loop
// through such a slot is therefore found when links are checked. Entries are appended and the list
// is not cleared.
void AnimatedTexture::get_referenced_textures(Vector<Ref<Texture>> &r_textures) const {
	RWLockRead lock(rw_lock);
	for (int i = 0; i < MAX_FRAMES; i++) {
		if (frames[i].texture.is_valid()) {
			r_textures.push_back(frames[i].texture);
		}
	}
}

void AnimatedTexture::_validate_property(PropertyInfo &p_property) const {
	const String name = p_property.name;
	if (name.begins_with("frame_")) {
		// For "frame_12/texture" the part before the slash is "frame_12" and its second piece is
		// 12; with four frames that property loses its usage. The "frames" property lacks the
		// underscore and never gets here.
		const int frame = name.get_slicec('/', 0).get_slicec('_', 1).to_int();
		RWLockRead lock(rw_lock);
		if (frame >= frame_count) {
			p_property.usage = 0;
		}
	}
}

void AnimatedTexture::_bind_methods() {
	ClassDB::bind_method("set_frames", &AnimatedTexture::set_frames);
	ClassDB::bind_method("get_frames", &AnimatedTexture::get_frames);
	ClassDB::bind_method("set_current_frame", &AnimatedTexture::set_current_frame);
	ClassDB::bind_method("get_current_frame", &AnimatedTexture::get_current_frame);
	ClassDB::bind_method("set_pause", &AnimatedTexture::set_pause);
	ClassDB::bind_method("get_pause", &AnimatedTexture::get_pause);
	ClassDB::bind_method("set_oneshot", &AnimatedTexture::set_oneshot);
	ClassDB::bind_method("get_oneshot", &AnimatedTexture::get_oneshot);
	ClassDB::bind_method("set_fps", &AnimatedTexture::set_fps);
	ClassDB::bind_method("get_fps", &AnimatedTexture::get_fps);
	ClassDB::bind_method("set_frame_texture", &AnimatedTexture::set_frame_texture);
	ClassDB::bind_method("get_frame_texture", &AnimatedTexture::get_frame_texture);
	ClassDB::bind_method("set_frame_delay", &AnimatedTexture::set_frame_delay);
	ClassDB::bind_method("get_frame_delay", &AnimatedTexture::get_frame_delay);
	ClassDB::bind_method("_update_proxy", &AnimatedTexture::_update_proxy);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "frames", PROPERTY_HINT_RANGE, "1," + itos(MAX_FRAMES), PROPERTY_USAGE_DEFAULT | (1 << 16)), "set_frames", "get_frames");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "current_frame", PROPERTY_HINT_NONE, "", 0), "set_current_frame", "get_current_frame");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pause"), "set_pause", "get_pause");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "oneshot"), "set_oneshot", "get_oneshot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "fps", PROPERTY_HINT_RANGE, "0,1024,0.1"), "set_fps", "get_fps");
	// Both properties of every possible slot are registered once for the class, 512 in all, and
	// _validate_property then trims them per instance. The index i is passed to the shared setter
	// and getter as their first argument.
	for (int i = 0; i < MAX_FRAMES; i++) {
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "frame_" + itos(i) + "/texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT | (1 << 20)), "set_frame_texture", "get_frame_texture", i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, "frame_" + itos(i) + "/delay_sec", PROPERTY_HINT_RANGE, "0.0,16.0,0.01", PROPERTY_USAGE_DEFAULT | (1 << 20)), "set_frame_delay", "get_frame_delay", i);
	}

	BIND_CONSTANT(MAX_FRAMES);
}
