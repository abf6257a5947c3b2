// AnimationPlayer track evaluation: one animation's tracks at one time,
// blended per target into the accumulators with the animation's weight,
// and the single write of every accumulated target at the end of a step.
// Event tracks (method calls, discrete and trigger keys, audio,
// sub-animations) act during the evaluation. Every outgoing call may clear
// the target records, so nothing read from a record is used after a call;
// nodes are found again by their ids.

#include "scene/animation/animation_player.h"

#include "core/math/math_funcs.h"
#include "core/math/transform.h"
#include "scene/3d/skeleton.h"
#include "servers/audio/audio_stream.h"

static QV_ALWAYS_INLINE Node *_live_node(ObjectID p_id) {
	return Object::cast_to<Node>(ObjectDB::get_instance(p_id));
}

void AnimationPlayer::_animation_process_animation(AnimationData *p_anim, float p_time, float p_delta, float p_interp, bool p_is_current, bool p_seeked, bool p_started) {
	_ensure_node_caches(p_anim);
	ERR_FAIL_COND(p_anim->node_cache.size() != p_anim->animation->get_track_count());

	// Held for the whole evaluation: a call may take it out of the library.
	const Ref<Animation> a = p_anim->animation;
	const StringName name = p_anim->name;
	const bool can_call = is_inside_tree();
	uint64_t serial = cache_serial;

	for (int i = 0; i < a->get_track_count(); i++) {
		if (serial != cache_serial) {
			// A call cleared the caches; the entry survives only if still listed with this animation.
			Map<StringName, AnimationData>::Element *E = animation_set.find(name);
			if (!E || &E->value() != p_anim || p_anim->animation != a) {
				return;
			}
			serial = cache_serial;
		}
		if (p_anim->node_cache.size() != a->get_track_count()) {
			_ensure_node_caches(p_anim);
			if (p_anim->node_cache.size() != a->get_track_count()) {
				return;
			}
		}
		TrackNodeCache *nc = p_anim->node_cache[i];
		if (!nc || !a->track_is_enabled(i) || a->track_get_key_count(i) == 0) {
			continue;
		}

		switch (a->track_get_type(i)) {
			case Animation::TYPE_TRANSFORM: {
				if (!nc->spatial) {
					continue;
				}
				Vector3 loc;
				Quat rot;
				Vector3 scale;
				if (a->transform_track_interpolate(i, p_time, &loc, &rot, &scale) != OK) {
					continue;
				}
				if (nc->accum_pass != accum_pass) {
					ERR_CONTINUE(cache_update_size >= NODE_CACHE_UPDATE_MAX);
					cache_update[cache_update_size++] = nc;
					nc->accum_pass = accum_pass;
					nc->loc_accum = loc;
					nc->rot_accum = rot;
					nc->scale_accum = scale;
				} else {
					nc->loc_accum = nc->loc_accum.linear_interpolate(loc, p_interp);
					nc->rot_accum = nc->rot_accum.slerp(rot, p_interp);
					nc->scale_accum = nc->scale_accum.linear_interpolate(scale, p_interp);
				}
			} break;
			case Animation::TYPE_VALUE: {
				Map<StringName, TrackNodeCache::PropertyAnim>::Element *E = nc->property_anim.find(a->track_get_path(i).get_concatenated_subnames());
				ERR_CONTINUE(!E);
				TrackNodeCache::PropertyAnim *pa = &E->value();
				const Animation::UpdateMode update_mode = a->value_track_get_update_mode(i);
				Variant value;
				bool captured = false;
				if (update_mode == Animation::UPDATE_CAPTURE) {
					if (p_started || pa->capture.get_type() == Variant::NIL) {
						Object *object = ObjectDB::get_instance(pa->object_id);
						if (object != pa->object) {
							continue;
						}
						pa->capture = object->get_indexed(pa->subpath);
					}
					const int key_count = a->track_get_key_count(i);
					float first_key_time = a->track_get_key_time(i, 0);
					float transition = 1.0;
					int first_key = 0;
					if (first_key_time == 0.0f) {
						if (key_count == 1) {
							continue;
						}
						transition = a->track_get_key_transition(i, 0);
						first_key_time = a->track_get_key_time(i, 1);
						first_key = 1;
					}
					if (p_time < first_key_time) {
						// From the value the property had at the start to the first key.
						const float c = (float)Math::ease(p_time / first_key_time, transition);
						Variant::interpolate(pa->capture, a->track_get_key_value(i, first_key), c, value);
						captured = true;
					}
				}
				if (!captured) {
					const bool sampled = update_mode == Animation::UPDATE_CONTINUOUS || update_mode == Animation::UPDATE_CAPTURE || (p_delta == 0 && update_mode == Animation::UPDATE_DISCRETE);
					if (!sampled) {
						_process_value_track(nc, a, i, p_time, p_delta, p_interp, p_is_current, p_started);
						continue;
					}
					value = a->value_track_interpolate(i, p_time);
					if (value.get_type() == Variant::NIL) {
						continue;
					}
				}
				if (pa->accum_pass != accum_pass) {
					ERR_CONTINUE(cache_update_prop_size >= NODE_CACHE_UPDATE_MAX);
					cache_update_prop[cache_update_prop_size++] = pa;
					pa->value_accum = value;
					pa->accum_pass = accum_pass;
				} else {
					Variant mixed;
					Variant::interpolate(pa->value_accum, value, p_interp, mixed);
					pa->value_accum = mixed;
				}
			} break;
			case Animation::TYPE_METHOD: {
				// A fading animation's method keys are neither called nor checked.
				if (p_is_current) {
					_process_method_track(nc, a, i, p_time, p_delta, can_call);
				}
			} break;
			case Animation::TYPE_BEZIER: {
				Map<StringName, TrackNodeCache::BezierAnim>::Element *E = nc->bezier_anim.find(a->track_get_path(i).get_concatenated_subnames());
				ERR_CONTINUE(!E);
				TrackNodeCache::BezierAnim *ba = &E->value();
				const float bezier = a->bezier_track_interpolate(i, p_time);
				if (ba->accum_pass != accum_pass) {
					ERR_CONTINUE(cache_update_bezier_size >= NODE_CACHE_UPDATE_MAX);
					cache_update_bezier[cache_update_bezier_size++] = ba;
					ba->bezier_accum = bezier;
					ba->accum_pass = accum_pass;
				} else {
					ba->bezier_accum = Math::lerp(ba->bezier_accum, bezier, p_interp);
				}
			} break;
			case Animation::TYPE_AUDIO: {
				_process_audio_track(nc, a, i, p_time, p_delta, p_seeked);
			} break;
			case Animation::TYPE_ANIMATION: {
				_process_animation_track(nc, a, i, p_time, p_delta, p_seeked);
			} break;
		}
	}
}

// Discrete keys passed during play, and trigger keys: set at once, past the
// accumulators and the weight, by the current animation only.
void AnimationPlayer::_process_value_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, float p_interp, bool p_is_current, bool p_started) {
	if (!p_is_current || p_delta == 0) {
		return;
	}
	const TrackNodeCache::PropertyAnim *pa = &nc->property_anim[a->track_get_path(i).get_concatenated_subnames()];
	const ObjectID object_id = pa->object_id;
	const Vector<StringName> subpath = pa->subpath;
	List<int> indices;
	a->value_track_get_key_indices(i, p_time, p_delta, &indices);
	for (List<int>::Element *F = indices.front(); F; F = F->next()) {
		Object *object = ObjectDB::get_instance(object_id);
		if (!object) {
			break;
		}
		object->set_indexed(subpath, a->track_get_key_value(i, F->get()));
	}
}

void AnimationPlayer::_process_method_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, bool p_can_call) {
	QV_REPORTS_AS("_animation_process_animation");
	if (p_delta == 0) {
		return;
	}
	const ObjectID node_id = nc->node_id;
	List<int> indices;
	a->method_track_get_key_indices(i, p_time, p_delta, &indices);
	for (List<int>::Element *E = indices.front(); E; E = E->next()) {
		const int key = E->get();
		const StringName method = a->method_track_get_name(i, key);
		const Vector<Variant> params = a->method_track_get_params(i, key);
		const int s = params.size();
		ERR_CONTINUE(s > 5);
		if (!p_can_call) {
			continue;
		}
		Node *node = _live_node(node_id);
		if (!node) {
			break;
		}
		Variant args[5];
		for (int j = 0; j < s; j++) {
			args[j] = params[j];
		}
		if (method_call_mode == ANIMATION_METHOD_CALL_DEFERRED) {
			node->call_deferred(method, args[0], args[1], args[2], args[3], args[4]);
		} else {
			node->call(method, args[0], args[1], args[2], args[3], args[4]);
		}
	}
}

static float _stream_length(const RES &p_stream) {
	const AudioStream *stream = Object::cast_to<AudioStream>(p_stream.ptr());
	return stream ? stream->get_length() : 0.0f;
}

void AnimationPlayer::_process_audio_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, bool p_seeked) {
	if (p_delta == 0) {
		return;
	}
	const ObjectID node_id = nc->node_id;
	// Records first, calls after: a call may clear the records.
	auto stop_audio = [&]() {
		nc->audio_playing = false;
		playing_caches.erase(nc);
		if (Node *node = _live_node(node_id)) {
			node->call("stop");
		}
	};
	auto start_audio = [&](const RES &p_stream, float p_from, float p_end_ofs) {
		const float len = _stream_length(p_stream);
		nc->audio_playing = true;
		playing_caches.insert(nc);
		nc->audio_len = (len != 0 && p_end_ofs > 0) ? len - p_from - p_end_ofs : 0;
		nc->audio_start = p_time;
		if (Node *node = _live_node(node_id)) {
			node->call("set_stream", p_stream, Variant(), Variant(), Variant(), Variant());
		}
		if (Node *node = _live_node(node_id)) {
			node->call("play", p_from, Variant(), Variant(), Variant(), Variant());
		}
	};

	if (p_seeked) {
		// Lands in the middle of the sound that should be playing.
		const int idx = a->track_find_key(i, p_time);
		if (idx < 0) {
			return;
		}
		const RES stream = a->audio_track_get_key_stream(i, idx);
		if (!stream.is_valid()) {
			stop_audio();
			return;
		}
		const float start_ofs = a->audio_track_get_key_start_offset(i, idx) + (p_time - a->track_get_key_time(i, idx));
		const float end_ofs = a->audio_track_get_key_end_offset(i, idx);
		if (start_ofs > _stream_length(stream) - end_ofs) {
			stop_audio();
			return;
		}
		start_audio(stream, start_ofs, end_ofs);
		return;
	}

	List<int> to_play;
	a->track_get_key_indices_in_range(i, p_time, p_delta, &to_play);
	if (to_play.size()) {
		const int idx = to_play.back()->get();
		const RES stream = a->audio_track_get_key_stream(i, idx);
		if (!stream.is_valid()) {
			stop_audio();
		} else {
			start_audio(stream, a->audio_track_get_key_start_offset(i, idx), a->audio_track_get_key_end_offset(i, idx));
		}
	} else if (nc->audio_playing) {
		bool stop = false;
		if (!a->has_loop() && p_time < nc->audio_start) {
			// Played back to before the start.
			stop = true;
		} else if (nc->audio_len > 0) {
			const float len = nc->audio_start > p_time ? (a->get_length() - nc->audio_start) + p_time : p_time - nc->audio_start;
			stop = len > nc->audio_len;
		}
		if (stop) {
			stop_audio();
		}
	}
}

void AnimationPlayer::_process_animation_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, bool p_seeked) {
	const ObjectID node_id = nc->node_id;
	AnimationPlayer *player = Object::cast_to<AnimationPlayer>(_live_node(node_id));
	if (!player) {
		return;
	}
	// Listed before the call, which may clear the records. A player driving
	// itself empties that list in its own play (another animation stops what
	// the player had started), so while the records live it is listed again:
	// a later "[stop]" key of the chained animation then stops it.
	const bool own = player == this;
	auto play_sub = [&](const StringName &p_name) {
		nc->animation_playing = true;
		playing_caches.insert(nc);
		const uint64_t serial = cache_serial;
		player->play(p_name);
		if (own && serial == cache_serial) {
			nc->animation_playing = true;
			playing_caches.insert(nc);
		}
	};
	if (p_delta == 0 || p_seeked) {
		const int idx = a->track_find_key(i, p_time);
		if (idx < 0) {
			return;
		}
		const float pos = a->track_get_key_time(i, idx);
		const StringName anim_name = a->animation_track_get_key_animation(i, idx);
		if (String(anim_name) == "[stop]" || !player->has_animation(anim_name)) {
			return;
		}
		const Ref<Animation> anim = player->get_animation(anim_name);
		float at_anim_pos;
		if (anim->has_loop()) {
			at_anim_pos = Math::fposmod(p_time - pos, anim->get_length());
		} else {
			at_anim_pos = MIN(anim->get_length(), p_time - pos);
		}
		if (player->is_playing() || p_seeked) {
			play_sub(anim_name);
			if ((player = Object::cast_to<AnimationPlayer>(_live_node(node_id)))) {
				player->seek(at_anim_pos);
			}
		} else if (player->step_depth == 0) {
			// Shows the pose without playing. The seek runs a step of the
			// sub-player, so one whose step is under way is left as it is:
			// players driving each other, or a player driving itself (it is
			// always in its own step here), would recurse without end.
			player->set_assigned_animation(anim_name);
			if ((player = Object::cast_to<AnimationPlayer>(_live_node(node_id)))) {
				player->seek(at_anim_pos, true);
			}
		}
		return;
	}
	List<int> to_play;
	a->track_get_key_indices_in_range(i, p_time, p_delta, &to_play);
	if (!to_play.size()) {
		return;
	}
	const int idx = to_play.back()->get();
	const StringName anim_name = a->animation_track_get_key_animation(i, idx);
	if (String(anim_name) == "[stop]" || !player->has_animation(anim_name)) {
		if (playing_caches.has(nc)) {
			playing_caches.erase(nc);
			nc->animation_playing = false;
			player->stop();
		}
	} else {
		play_sub(anim_name);
	}
}

void AnimationPlayer::_animation_update_transforms() {
	// Sizes are read again each time round: a setter may clear the caches.
	for (int i = 0; i < cache_update_size; i++) {
		TrackNodeCache *nc = cache_update[i];
		ERR_CONTINUE(nc->accum_pass != accum_pass);
		Node *node = _live_node(nc->node_id);
		if (node != nc->node) {
			continue;
		}
		Transform t;
		t.origin = nc->loc_accum;
		t.basis.set_quat_scale(nc->rot_accum, nc->scale_accum);
		if (nc->skeleton && nc->bone_idx >= 0) {
			Object::cast_to<Skeleton>(node)->set_bone_pose(nc->bone_idx, t);
		} else if (nc->spatial) {
			Object::cast_to<Spatial>(node)->set_transform(t);
		}
	}
	cache_update_size = 0;

	for (int i = 0; i < cache_update_prop_size; i++) {
		TrackNodeCache::PropertyAnim *pa = cache_update_prop[i];
		ERR_CONTINUE(pa->accum_pass != accum_pass);
		Object *object = ObjectDB::get_instance(pa->object_id);
		if (object != pa->object) {
			continue;
		}
		object->set_indexed(pa->subpath, pa->value_accum);
	}
	cache_update_prop_size = 0;

	for (int i = 0; i < cache_update_bezier_size; i++) {
		TrackNodeCache::BezierAnim *ba = cache_update_bezier[i];
		ERR_CONTINUE(ba->accum_pass != accum_pass);
		Object *object = ObjectDB::get_instance(ba->object_id);
		if (object != ba->object) {
			continue;
		}
		object->set_indexed(ba->bezier_property, ba->bezier_accum);
	}
	cache_update_bezier_size = 0;
}
