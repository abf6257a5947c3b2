// AnimationPlayer playback: starting, queueing, stopping and seeking, the
// cross-fade list, the frame step with its end and queue handling, the
// process modes and the notifications that drive the steps.

#include "scene/animation/animation_player.h"

#include "core/math/math_funcs.h"
#include "scene/animation/deferred_free.h"

void AnimationPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// A state saved with the node must not restart processing.
			if (!processing) {
				set_physics_process_internal(false);
				set_process_internal(false);
			}
			clear_caches();
		} break;
		case NOTIFICATION_READY: {
			if (animation_set.has(autoplay)) {
				play(autoplay);
				_animation_process(0);
			}
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			if (animation_process_mode != ANIMATION_PROCESS_PHYSICS && processing) {
				_animation_process(get_process_delta_time());
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (animation_process_mode != ANIMATION_PROCESS_IDLE && processing) {
				_animation_process(get_physics_process_delta_time());
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			clear_caches();
		} break;
	}
}

void AnimationPlayer::_animation_process_data(PlaybackData &cd, float p_delta, float p_blend, bool p_seeked, bool p_started) {
	AnimationData *anim = cd.from;
	float delta = p_delta * speed_scale * cd.speed_scale;
	float next_pos = cd.pos + delta;
	const float len = anim->animation->get_length();
	const bool loop = anim->animation->has_loop();
	if (!loop) {
		if (next_pos < 0) {
			next_pos = 0;
		} else if (next_pos > len) {
			next_pos = len;
		}
		delta = next_pos - cd.pos;
		if (&cd == &playback.current) {
			// Resting at an end (a zero step) reports the end again, silently.
			if (delta < 0 && cd.pos >= 0 && next_pos == 0) {
				end_reached = true;
				end_notify = cd.pos > 0;
			} else if (delta >= 0 && cd.pos <= len && next_pos == len) {
				end_reached = true;
				end_notify = cd.pos < len;
			}
		}
	} else if (len > 0) {
		const float looped = Math::fposmod(next_pos, len);
		if (looped == 0 && next_pos != 0) {
			// Landing exactly on the end shows the end, not the start.
			next_pos = len;
		} else {
			next_pos = looped;
		}
	} else {
		next_pos = 0;
	}
	cd.pos = next_pos;
	// Last: the evaluation calls out, and cd may belong to a fade it ends.
	_animation_process_animation(anim, next_pos, delta, p_blend, &cd == &playback.current, p_seeked, p_started);
}

void AnimationPlayer::_animation_process(float p_delta) {
	run_deferring_free(this, [&]() { _frame_step(p_delta); });
}

void AnimationPlayer::_frame_step(float p_delta) {
	if (!playback.current.from) {
		_set_process(false);
		return;
	}
	step_depth++;
	accum_pass++;
	end_reached = false;
	end_notify = false;
	// A step nested in an outer step's end handling has handlers of its own.
	const bool outer_end_handling = end_handling;
	end_handling = false;

	_animation_process_data(playback.current, p_delta, 1.0f, playback.seeked && p_delta != 0, playback.started);
	if (p_delta != 0) {
		playback.seeked = false;
	}

	// Newest fade first, from the list as the current animation's calls left
	// it (a nested step may have ended fades, a stop emptied it). A fade's own
	// calls that empty or shorten the list end the walk: E may be gone.
	uint64_t fades = fade_serial;
	List<Blend>::Element *prev = nullptr;
	for (List<Blend>::Element *E = playback.blend.back(); E; E = prev) {
		Blend &b = E->get();
		const float blend = b.blend_left / b.blend_time;
		_animation_process_data(b.data, p_delta, blend, false, false);
		if (fades != fade_serial) {
			break;
		}
		b.blend_left -= Math::abs(speed_scale * p_delta);
		prev = E->prev();
		if (b.blend_left < 0) {
			playback.blend.erase(E);
			// An enclosing step of this player sees the list changed; this walk goes on with the older fades.
			fades = ++fade_serial;
		}
	}
	playback.started = false;

	_animation_update_transforms();

	if (end_reached) {
		// Until the step ends, a play (this hand-over's, or one from a handler
		// of the signals below) keeps the queue.
		end_handling = true;
		const bool notify = end_notify;
		if (queued.size()) {
			const String old = playback.assigned;
			const StringName next = queued.front()->get();
			play(next);
			const String new_name = playback.assigned;
			if (queued.size()) {
				queued.erase(queued.front());
			}
			if (notify) {
				emit_signal("animation_changed", old, new_name);
			}
		} else {
			playing = false;
			_set_process(false);
			if (notify) {
				emit_signal("animation_finished", String(playback.assigned));
			}
		}
		end_reached = false;
	}
	end_handling = outer_end_handling;
	step_depth--;
}

void AnimationPlayer::play(const StringName &p_name_ref, float p_custom_blend, float p_custom_scale, bool p_from_end) {
	// A copy: the name may live in the queue, which a signal handler can clear.
	const StringName p_name = p_name_ref;
	StringName name = p_name;
	if (String(name) == "") {
		name = playback.assigned;
	}
	ERR_FAIL_COND(!animation_set.has(name));

	run_deferring_free(this, [&]() {
		Playback &c = playback;
		if (c.current.from) {
			float blend_time = 0;
			if (p_custom_blend < 0) {
				// Asked in order: the pair, any animation to this one, this one to any.
				BlendKey bk;
				bk.from = c.current.from->name;
				bk.to = name;
				const BlendKey keys[3] = { bk, { StringName("*"), name }, { bk.from, StringName("*") } };
				for (const BlendKey &k : keys) {
					const Map<BlendKey, float>::Element *E = blend_times.find(k);
					if (E) {
						blend_time = E->value();
						break;
					}
				}
			} else {
				blend_time = p_custom_blend;
			}
			if (blend_time == 0 && p_custom_blend < 0 && default_blend_time != 0) {
				blend_time = default_blend_time;
			}
			if (blend_time > 0) {
				Blend b;
				b.data = c.current;
				b.blend_time = blend_time;
				b.blend_left = blend_time;
				c.blend.push_back(b);
			}
		}

		if (get_current_animation() != String(p_name)) {
			_stop_playing_caches();
		}

		c.current.from = &animation_set[name];
		const float len = c.current.from->animation->get_length();
		if (c.assigned != name) {
			c.current.pos = p_from_end ? len : 0;
		} else if (p_from_end && c.current.pos == 0) {
			// Restarts at the end an animation played backwards from its start.
			c.current.pos = len;
		} else if (!p_from_end && c.current.pos == len) {
			c.current.pos = 0;
		}
		c.current.speed_scale = p_custom_scale;
		c.assigned = name;
		c.seeked = false;
		c.started = true;

		// Played before the step under way handles the end it reached (from a
		// method key at the end, say), this animation replaces the one that
		// ended, and that end is dropped: handled, it would stop this
		// animation at once and report it finished, or hand over from it to
		// the queue, before it played at all. The queue then goes as after any
		// play; played while the end is handled, the queue stays.
		if (end_reached && !end_handling) {
			_drop_pending_end();
		}
		if (!end_reached) {
			queued.clear();
		}
		_set_process(true);
		playing = true;

		emit_signal("animation_started", String(c.assigned));

		const StringName next = animation_get_next(p_name);
		if (next != StringName() && animation_set.has(next)) {
			queue(next);
		}
	});
}

void AnimationPlayer::play_backwards(const StringName &p_name, float p_custom_blend) {
	play(p_name, p_custom_blend, -1, true);
}

void AnimationPlayer::queue(const StringName &p_name) {
	if (!is_playing()) {
		play(p_name);
	} else {
		queued.push_back(p_name);
	}
}

PoolVector<String> AnimationPlayer::get_queue() {
	PoolVector<String> ret;
	for (List<StringName>::Element *E = queued.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void AnimationPlayer::clear_queue() {
	queued.clear();
}

void AnimationPlayer::stop(bool p_reset) {
	run_deferring_free(this, [&]() {
		_stop_playing_caches();
		Playback &c = playback;
		c.blend.clear();
		fade_serial++;
		if (p_reset) {
			c.current.from = nullptr;
			c.current.speed_scale = 1;
			c.current.pos = 0;
		}
		_set_process(false);
		queued.clear();
		playing = false;
		// An end the step under way reached stays: the step still reports
		// that the animation finished.
	});
}

void AnimationPlayer::_drop_pending_end() {
	end_reached = false;
	end_notify = false;
}

float AnimationPlayer::get_playing_speed() const {
	if (!playing) {
		return 0;
	}
	return speed_scale * playback.current.speed_scale;
}

String AnimationPlayer::get_current_animation() const {
	return is_playing() ? String(playback.assigned) : String();
}

void AnimationPlayer::set_current_animation(const String &p_anim) {
	if (p_anim == "[stop]" || p_anim.empty()) {
		stop();
	} else if (!is_playing() || String(playback.assigned) != p_anim) {
		play(p_anim);
	}
}

String AnimationPlayer::get_assigned_animation() const {
	return playback.assigned;
}

void AnimationPlayer::set_assigned_animation(const String &p_anim) {
	if (is_playing()) {
		play(p_anim);
	} else {
		ERR_FAIL_COND(!animation_set.has(p_anim));
		playback.current.pos = 0;
		playback.current.from = &animation_set[p_anim];
		playback.assigned = p_anim;
		// Assigned during a step that reached the end, the step would report
		// "animation_finished" naming this animation, which has not played:
		// the end it saw is dropped.
		_drop_pending_end();
	}
}

void AnimationPlayer::seek(float p_time, bool p_update) {
	if (!playback.current.from) {
		if (playback.assigned != StringName()) {
			ERR_FAIL_COND(!animation_set.has(playback.assigned));
			playback.current.from = &animation_set[playback.assigned];
		}
		ERR_FAIL_COND(!playback.current.from);
	}
	playback.current.pos = p_time;
	playback.seeked = true;
	if (p_update) {
		_animation_process(0);
	}
}

float AnimationPlayer::get_current_animation_position() const {
	ERR_FAIL_COND_V(!playback.current.from, 0);
	return playback.current.pos;
}

float AnimationPlayer::get_current_animation_length() const {
	ERR_FAIL_COND_V(!playback.current.from, 0);
	return playback.current.from->animation->get_length();
}

void AnimationPlayer::advance(float p_time) {
	_animation_process(p_time);
}

void AnimationPlayer::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	_set_process(processing, true);
}

void AnimationPlayer::set_animation_process_mode(AnimationProcessMode p_mode) {
	if (animation_process_mode == p_mode) {
		return;
	}
	const bool pr = processing;
	if (pr) {
		_set_process(false);
	}
	animation_process_mode = p_mode;
	if (pr) {
		_set_process(true);
	}
}

void AnimationPlayer::_set_process(bool p_process, bool p_force) {
	if (processing == p_process && !p_force) {
		return;
	}
	switch (animation_process_mode) {
		case ANIMATION_PROCESS_PHYSICS:
			set_physics_process_internal(p_process && active);
			break;
		case ANIMATION_PROCESS_IDLE:
			set_process_internal(p_process && active);
			break;
		case ANIMATION_PROCESS_MANUAL:
			break;
	}
	processing = p_process;
}
