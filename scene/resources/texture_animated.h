#ifndef QV_TEXTURE_ANIMATED_H
#define QV_TEXTURE_ANIMATED_H

// AnimatedTexture: a texture that cycles through up to MAX_FRAMES frame
// textures. Before every frame the rendering server draws ("frame_pre_draw",
// on the render thread when rendering has one) it advances its current
// frame by the elapsed time and links its proxy texture to that frame's
// texture, so whatever draws it shows the current frame. A frame lasts
// 1 / fps plus its own delay; one update steps at most frame_count frames,
// and time not used up stays accumulated.
//
// The state is shared between the render thread's update and the callers'
// thread: a read-write lock guards every field but the proxy handle, which
// never changes. Frames that lead back to this texture are refused.

#include "scene/resources/texture.h"

class RWLock;

class AnimatedTexture : public Texture {
	QVCLASS(AnimatedTexture, Texture);

public:
	enum {
		MAX_FRAMES = 256
	};

private:
	struct Frame {
		Ref<Texture> texture; // null: the proxy keeps its previous link
		float delay_sec = 0; // shown this long beyond 1 / fps; any value
	};

	RWLock *rw_lock = nullptr; // may be null: then nothing is locked
	RID proxy; // made by the constructor, freed by the destructor; read without the lock
	Frame frames[MAX_FRAMES]; // fixed: the per-frame update allocates nothing
	int frame_count = 1; // 1..MAX_FRAMES
	int current_frame = 0; // 0..MAX_FRAMES-1; may exceed frame_count - 1 until the next step
	bool pause = false;
	bool oneshot = false;
	float fps = 4; // 0..1000 (exclusive); 0: only the delays time the frames
	float time = 0; // accumulated seconds not yet used by steps
	uint64_t prev_ticks = 0; // clock at the last update; 0 before the first

	// The current frame's texture, read under the shared lock.
	Ref<Texture> _current_texture() const;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	void set_frames(int p_frames);
	int get_frames() const;
	void set_current_frame(int p_frame);
	int get_current_frame() const;
	void set_pause(bool p_pause);
	bool get_pause() const;
	void set_oneshot(bool p_oneshot);
	bool get_oneshot() const;
	void set_fps(float p_fps);
	float get_fps() const;
	void set_frame_texture(int p_frame, const Ref<Texture> &p_texture);
	Ref<Texture> get_frame_texture(int p_frame) const;
	void set_frame_delay(int p_frame, float p_delay_sec);
	float get_frame_delay(int p_frame) const;

	// The per-frame update with the clock read now, and with a given clock
	// reading in microseconds (the update itself; tests drive it).
	void _update_proxy();
	void _update_proxy_at(uint64_t p_ticks_usec);

	RID get_rid() const override { return proxy; }
	int get_width() const override;
	int get_height() const override;
	bool is_pixel_opaque(int p_x, int p_y) const override;
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override;
	Ref<Image> get_data() const override;
	void get_referenced_textures(Vector<Ref<Texture>> &r_textures) const override;

	AnimatedTexture();
	~AnimatedTexture() override;
};

#endif // QV_TEXTURE_ANIMATED_H
