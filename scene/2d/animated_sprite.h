#ifndef QV_ANIMATED_SPRITE_H
#define QV_ANIMATED_SPRITE_H

// AnimatedSprite: plays one animation of a SpriteFrames on the idle pass,
// carrying elapsed time exactly between steps and frames; draws the current
// frame with its normal-map frame, centred with integer halves.

#include "scene/2d/node_2d.h"
#include "scene/resources/sprite_frames.h"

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
