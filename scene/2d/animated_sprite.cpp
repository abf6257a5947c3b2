#include "scene/2d/animated_sprite.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "scene/resources/texture.h"
#include "scene/scene_string_names.h"

// The most frames one idle step advances. A duration just above the float
// resolution of the step's time (a stored speed of some 1e7, say) would
// otherwise make every step millions of advances, each with its signals: a
// stall of seconds every frame. The rest of such a step's time is dropped.
static const int MAX_ADVANCES_PER_STEP = 1 << 16;

float AnimatedSprite::_get_frame_duration() const {
	if (frames.is_valid() && frames->has_animation(animation)) {
		const float speed = frames->get_animation_speed(animation) * speed_scale;
		if (speed > 0) {
			return 1.0f / speed;
		}
	}
	return 0.0f;
}

void AnimatedSprite::_reset_timeout() {
	if (!playing) {
		return;
	}
	timeout = _get_frame_duration();
	is_over = false;
}

void AnimatedSprite::_advance_frame() {
	timeout = _get_frame_duration();
	const int count = frames->get_frame_count(animation);
	if (!backwards && frame < count - 1) {
		frame++;
	} else if (backwards && frame > 0) {
		frame--;
	} else if (frames->get_animation_loop(animation)) {
		frame = backwards ? count - 1 : 0;
		emit_signal(SceneStringNames::get_singleton()->animation_finished);
	} else {
		frame = backwards ? 0 : count - 1;
		if (!is_over) {
			is_over = true;
			emit_signal(SceneStringNames::get_singleton()->animation_finished);
		}
	}
	update();
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void AnimatedSprite::_process_step() {
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0) {
		return;
	}
	const float speed = frames->get_animation_speed(animation) * speed_scale;
	// A speed whose duration comes out 0 (negative, infinite or not a
	// number, from stored data) holds the animation like a speed of 0.
	const float duration = _get_frame_duration();
	if (speed == 0 || duration == 0 || duration != duration) {
		return;
	}
	float remaining = get_process_delta_time();
	// A step advances as many frames as its time holds, each with its own
	// signals; it ends early where its time stops going down (a frame
	// duration below the float resolution of what is left: it would never
	// end) or at the cap above.
	int advances = 0;
	while (remaining) {
		bool gone = false;
		if (timeout <= 0) {
			if (++advances > MAX_ADVANCES_PER_STEP) {
				break;
			}
			_advance_frame();
			// A handler may have emptied the frames or the animation: the
			// step's time still counts against the frame just shown, and the
			// step ends before the next advance, which would see a duration
			// of 0 and never end the loop.
			gone = frames.is_null() || !frames->has_animation(animation);
			// A handler that set the speed to 0 holds the animation, as a
			// speed of 0 does, instead of advancing without end.
			if (!gone && _get_frame_duration() == 0) {
				return;
			}
		}
		const float to_process = MIN(timeout, remaining);
		const float before = remaining;
		remaining -= to_process;
		timeout -= to_process;
		if (gone || remaining == before) {
			break;
		}
	}
}

void AnimatedSprite::_draw() {
	if (frames.is_null() || frame < 0 || !frames->has_animation(animation)) {
		return;
	}
	const Ref<Texture> texture = frames->get_frame(animation, frame);
	if (texture.is_null()) {
		return;
	}
	const Ref<Texture> normal = frames->get_normal_frame(animation, frame);
	const Size2 full = texture->get_size();
	// A size no int holds (a texture may report any float) takes the
	// nearest limit: the plain cast is undefined.
	const int sx = texture_truncate(full.x);
	const int sy = texture_truncate(full.y);
	Point2 ofs = offset;
	if (centered) {
		ofs -= Point2(sx / 2, sy / 2); // integer halves, unlike Sprite
	}
	if (Engine::get_singleton()->get_use_pixel_snap()) {
		ofs = ofs.floor();
	}
	Rect2 dst(ofs, Size2(sx, sy));
	if (hflip) {
		dst.size.x = -dst.size.x;
	}
	if (vflip) {
		dst.size.y = -dst.size.y;
	}
	texture->draw_rect_region(get_canvas_item(), dst, Rect2(Vector2(), full), Color(1, 1, 1), false, normal, true);
}

void AnimatedSprite::_notification(int p_what) {
	if (p_what == NOTIFICATION_INTERNAL_PROCESS) {
		_process_step();
	} else if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

void AnimatedSprite::set_sprite_frames(const Ref<SpriteFrames> &p_frames) {
	const StringName &changed = SceneStringNames::get_singleton()->changed;
	if (frames.is_valid()) {
		frames->disconnect(changed, this, "_res_changed");
	}
	frames = p_frames;
	if (frames.is_valid()) {
		frames->connect(changed, this, "_res_changed");
		set_frame(frame);
	} else {
		frame = 0;
	}
	_reset_timeout();
	update();
}

void AnimatedSprite::set_animation(const StringName &p_animation) {
	ERR_FAIL_COND(frames == NULL); // NULL: the report names it "__null"
	ERR_FAIL_COND(frames->get_animation_names().find(p_animation) == -1);
	if (animation == p_animation) {
		return;
	}
	animation = p_animation;
	_reset_timeout();
	set_frame(0);
	update();
}

void AnimatedSprite::play(const StringName &p_animation, bool p_backwards) {
	backwards = p_backwards;
	if (p_animation) {
		set_animation(p_animation);
		if (backwards && frame == 0 && frames.is_valid()) {
			set_frame(frames->get_frame_count(p_animation) - 1);
		}
	}
	_set_playing(true);
}

void AnimatedSprite::_set_playing(bool p_playing) {
	if (playing == p_playing) {
		return;
	}
	playing = p_playing;
	if (playing) {
		_reset_timeout();
	}
	set_process_internal(playing);
}

void AnimatedSprite::set_frame(int p_frame) {
	if (frames.is_null()) {
		return;
	}
	if (frames->has_animation(animation)) {
		const int limit = frames->get_frame_count(animation);
		if (p_frame >= limit) {
			p_frame = limit - 1;
		}
	}
	if (p_frame < 0) {
		p_frame = 0;
	}
	if (frame == p_frame) {
		return;
	}
	frame = p_frame;
	_reset_timeout();
	update();
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void AnimatedSprite::set_speed_scale(float p_speed_scale) {
	const float elapsed = _get_frame_duration() - timeout;
	speed_scale = p_speed_scale > 0 ? p_speed_scale : 0;
	_reset_timeout();
	timeout -= elapsed;
}

void AnimatedSprite::set_centered(bool p_center) {
	centered = p_center;
	update();
	item_rect_changed();
}

void AnimatedSprite::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	update();
	item_rect_changed();
}

void AnimatedSprite::set_flip_h(bool p_flip) {
	hflip = p_flip;
	update();
}

void AnimatedSprite::set_flip_v(bool p_flip) {
	vflip = p_flip;
	update();
}

void AnimatedSprite::_res_changed() {
	set_frame(frame);
	update();
}

Rect2 AnimatedSprite::get_anchorable_rect() const {
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0 || frame >= frames->get_frame_count(animation) || animation == StringName()) {
		return Rect2();
	}
	const Ref<Texture> t = frames->get_frame(animation, frame);
	if (t.is_null()) {
		return Rect2();
	}
	Size2 s = t->get_size();
	Point2 ofs = offset;
	if (centered) {
		ofs -= s * 0.5f;
	}
	if (s == Size2(0, 0)) {
		s = Size2(1, 1);
	}
	return Rect2(ofs, s);
}

String AnimatedSprite::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	if (frames.is_null() && !warning.empty()) {
		warning += "\n\n"; // the missing-frames message itself is empty here
	}
	return warning;
}

void AnimatedSprite::_validate_property(PropertyInfo &p_property) const {
	if (frames.is_null()) {
		return;
	}
	if (p_property.name == "animation") {
		p_property.hint = PROPERTY_HINT_ENUM;
		List<StringName> names;
		frames->get_animation_list(&names);
		names.sort_custom<StringName::AlphCompare>();
		bool current_found = false;
		String list;
		for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
			if (E->prev()) {
				list += ",";
			}
			list += String(E->get());
			current_found = current_found || E->get() == animation;
		}
		if (!current_found) {
			list = list.empty() ? String(animation) : String(animation) + "," + list;
		}
		p_property.hint_string = list;
	}
	if (p_property.name == "frame") {
		p_property.hint = PROPERTY_HINT_RANGE;
		if (frames->has_animation(animation) && frames->get_frame_count(animation) > 1) {
			p_property.hint_string = "0," + itos(frames->get_frame_count(animation) - 1) + ",1";
		}
		p_property.usage |= 33554432; // refreshed in editors when the animation changes
	}
}

void AnimatedSprite::_bind_methods() {
	ClassDB::bind_method("set_sprite_frames", &AnimatedSprite::set_sprite_frames);
	ClassDB::bind_method("get_sprite_frames", &AnimatedSprite::get_sprite_frames);
	ClassDB::bind_method("set_animation", &AnimatedSprite::set_animation);
	ClassDB::bind_method("get_animation", &AnimatedSprite::get_animation);
	ClassDB::bind_method("_set_playing", &AnimatedSprite::_set_playing);
	ClassDB::bind_method("_is_playing", &AnimatedSprite::_is_playing);
	ClassDB::bind_method("play", &AnimatedSprite::play, StringName(), false);
	ClassDB::bind_method("stop", &AnimatedSprite::stop);
	ClassDB::bind_method("is_playing", &AnimatedSprite::is_playing);
	ClassDB::bind_method("set_centered", &AnimatedSprite::set_centered);
	ClassDB::bind_method("is_centered", &AnimatedSprite::is_centered);
	ClassDB::bind_method("set_offset", &AnimatedSprite::set_offset);
	ClassDB::bind_method("get_offset", &AnimatedSprite::get_offset);
	ClassDB::bind_method("set_flip_h", &AnimatedSprite::set_flip_h);
	ClassDB::bind_method("is_flipped_h", &AnimatedSprite::is_flipped_h);
	ClassDB::bind_method("set_flip_v", &AnimatedSprite::set_flip_v);
	ClassDB::bind_method("is_flipped_v", &AnimatedSprite::is_flipped_v);
	ClassDB::bind_method("set_frame", &AnimatedSprite::set_frame);
	ClassDB::bind_method("get_frame", &AnimatedSprite::get_frame);
	ClassDB::bind_method("set_speed_scale", &AnimatedSprite::set_speed_scale);
	ClassDB::bind_method("get_speed_scale", &AnimatedSprite::get_speed_scale);
	ClassDB::bind_method("_res_changed", &AnimatedSprite::_res_changed);

	ADD_SIGNAL(MethodInfo("frame_changed"));
	ADD_SIGNAL(MethodInfo("animation_finished"));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "frames", PROPERTY_HINT_RESOURCE_TYPE, "SpriteFrames"), "set_sprite_frames", "get_sprite_frames");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "animation"), "set_animation", "get_animation");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame"), "set_frame", "get_frame");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing"), "_set_playing", "_is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
}
