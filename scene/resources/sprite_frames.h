#ifndef QV_SPRITE_FRAMES_H
#define QV_SPRITE_FRAMES_H

// SpriteFrames: named frame animations (textures, a speed in frames per
// second, a loop flag, a companion animation of normal maps), shown by the
// animated sprites of 2D and 3D. Its stored form, the property
// "animations", is an array of dictionaries with the keys "name", "speed",
// "loop" and "frames" in that order, one per animation in map order;
// loading replaces every animation and skips malformed entries.

#include "core/object/resource.h"
#include "core/templates/map.h"
#include "scene/resources/texture.h"

class SpriteFrames : public Resource {
	QVCLASS(SpriteFrames, Resource);

	struct Anim {
		float speed = 5.0; // frames per second; never set below 0 by the setter
		bool loop = true;
		Vector<Ref<Texture>> frames; // null entries are empty frames
		StringName normal_name; // the companion animation of normal maps; may not exist
	};

	Map<StringName, Anim> animations;

	Array _get_frames() const { return Array(); }
	void _set_frames(const Array &p_frames);
	Array _get_animations() const;
	void _set_animations(const Array &p_animations);
	Vector<String> _get_animation_names() const { return get_animation_names(); }

protected:
	static void _bind_methods();

public:
	void add_animation(const StringName &p_anim);
	bool has_animation(const StringName &p_anim) const { return animations.has(p_anim); }
	void remove_animation(const StringName &p_anim) { animations.erase(p_anim); }
	void rename_animation(const StringName &p_prev, const StringName &p_next);
	void get_animation_list(List<StringName> *r_animations) const;
	Vector<String> get_animation_names() const;

	void set_animation_speed(const StringName &p_anim, float p_fps);
	float get_animation_speed(const StringName &p_anim) const;
	void set_animation_loop(const StringName &p_anim, bool p_loop);
	bool get_animation_loop(const StringName &p_anim) const;

	void add_frame(const StringName &p_anim, const Ref<Texture> &p_frame, int p_at_pos = -1);
	int get_frame_count(const StringName &p_anim) const;
	Ref<Texture> get_frame(const StringName &p_anim, int p_idx) const;
	Ref<Texture> get_normal_frame(const StringName &p_anim, int p_idx) const;
	void set_frame(const StringName &p_anim, int p_idx, const Ref<Texture> &p_frame);
	void remove_frame(const StringName &p_anim, int p_idx);
	void clear(const StringName &p_anim);
	void clear_all();

	SpriteFrames();
};

#endif // QV_SPRITE_FRAMES_H
