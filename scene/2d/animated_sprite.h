#ifndef QV_ANIMATED_SPRITE_H
#define QV_ANIMATED_SPRITE_H

// SpriteFrames: named frame animations (textures, a speed in frames per
// second, a loop flag, a companion animation of normal maps). Its stored
// form, the property "animations", is an array of dictionaries with the keys
// "name", "speed", "loop" and "frames" in that order, one per animation in
// map order; loading replaces every animation and skips malformed entries.
//
// AnimatedSprite: plays one animation of a SpriteFrames on the idle pass,
// carrying elapsed time exactly between steps and frames; draws the current
// frame with its normal-map frame, centred with integer halves.

#include "core/object/resource.h"
#include "core/templates/map.h"
#include "scene/2d/node_2d.h"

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

class AnimatedSprite : public Node2D {
	QVCLASS(AnimatedSprite, Node2D);

	Ref<SpriteFrames> frames; // its "changed" is connected to _res_changed while set
	bool playing = false; // switched together with internal processing
	bool backwards = false;
	StringName animation = "default";
	int frame = 0; // -1 after an empty animation ended in some directions
	float speed_scale = 1; // >= 0
	bool centered = true;
	Point2 offset;
	bool is_over = false; // "animation_finished" emitted for this end
	float timeout = 0; // seconds the current frame is still shown
	bool hflip = false;
	bool vflip = false;

	void _res_changed();
	float _get_frame_duration() const;
	void _reset_timeout();
	void _set_playing(bool p_playing);
	bool _is_playing() const { return playing; }
	void _advance_frame();
	void _process_step();
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void set_sprite_frames(const Ref<SpriteFrames> &p_frames);
	Ref<SpriteFrames> get_sprite_frames() const { return frames; }
	void play(const StringName &p_animation = StringName(), bool p_backwards = false);
	void stop() { _set_playing(false); }
	bool is_playing() const { return playing; }
	void set_animation(const StringName &p_animation);
	StringName get_animation() const { return animation; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }
	void set_speed_scale(float p_speed_scale);
	float get_speed_scale() const { return speed_scale; }
	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return hflip; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return vflip; }

	Rect2 get_anchorable_rect() const override;
	String get_configuration_warning() const override;
};

#endif // QV_ANIMATED_SPRITE_H
