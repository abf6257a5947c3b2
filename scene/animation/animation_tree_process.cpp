// AnimationTree passes: the per-path records rebuilt from the player, one
// run of the graph, the fold of every blended animation into the records by
// track type, and one write per record. Audio players, nested players and
// property setters are called during the pass and may clear the records,
// remove or free the tree: records cleared by them are retired (destroyed
// when the pass ends) and the pass stops at the next check, and a free of
// the tree waits until the pass is over.

#include "scene/animation/animation_tree.h"

#include "core/object/class_db.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/deferred_free.h"
#include "scene/scene_string_names.h"
#include "servers/audio/audio_stream.h"

#include <cmath>

// Weights at or below this are skipped before any sampling.
static const double TRACK_WEIGHT_MIN = 1e-5;


void AnimationTree::_destroy_track(TrackCache *p_track) {
	playing_tracks.erase(p_track);
	if (pass_depth > 0) {
		retired_tracks.push_back(p_track);
	} else {
		memdelete(p_track);
	}
}

void AnimationTree::_clear_caches() {
	for (const NodePath *K = track_cache.next(nullptr); K; K = track_cache.next(K)) {
		_destroy_track(track_cache[*K]);
	}
	playing_tracks.clear();
	track_cache.clear();
	track_list.clear();
	animation_slots.clear();
	cache_ready = false;
	pass_serial++;
}

void AnimationTree::_node_removed(Node *p_node) {
	cache_ready = false;
}

AnimationTree::TrackCache *AnimationTree::_make_track(Animation::TrackType p_type, const StringName &p_animation, const NodePath &p_path, Node *p_node, Object *p_target, const Vector<StringName> &p_leftover) {
	QV_REPORTS_AS("_update_caches"); // a step of the caches' rebuild
	switch (p_type) {
		case Animation::TYPE_VALUE: {
			TrackCacheValue *track = memnew(TrackCacheValue);
			track->property_subpath = p_leftover;
			return track;
		}
		case Animation::TYPE_TRANSFORM: {
			if (!Object::cast_to<Spatial>(p_node)) {
				ERR_PRINT("AnimationTree: '" + String(p_animation) + "', transform track does not point to spatial:  '" + String(p_path) + "'");
				return nullptr;
			}
			TrackCacheTransform *track = memnew(TrackCacheTransform);
			Skeleton *sk = Object::cast_to<Skeleton>(p_node);
			if (p_path.get_subname_count() == 1 && sk) {
				const int bone_index = sk->find_bone(p_path.get_subname(0));
				if (bone_index >= 0) {
					track->skeleton = true;
					track->bone_index = bone_index;
				}
			}
			return track;
		}
		case Animation::TYPE_METHOD:
			return memnew(TrackCacheMethod);
		case Animation::TYPE_BEZIER: {
			TrackCacheBezier *track = memnew(TrackCacheBezier);
			track->property_subpath = p_leftover;
			return track;
		}
		case Animation::TYPE_AUDIO:
			return memnew(TrackCacheAudio);
		case Animation::TYPE_ANIMATION:
			return memnew(TrackCacheAnimation);
	}
	ERR_PRINT("Animation corrupted (invalid track type)");
	return nullptr;
}

bool AnimationTree::_update_caches(AnimationPlayer *p_player) {
	setup_counter++;
	Node *parent = p_player->get_node_or_null(p_player->get_root());
	if (!parent) {
		ERR_PRINT("AnimationTree: AnimationPlayer root is invalid.");
		set_active(false);
		return false;
	}

	List<StringName> names;
	p_player->get_animation_list(&names);
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		const Ref<Animation> anim = p_player->get_animation(E->get());
		for (int i = 0; i < anim->get_track_count(); i++) {
			const NodePath path = anim->track_get_path(i);
			const Animation::TrackType type = anim->track_get_type(i);

			TrackCache **found = track_cache.find_value(path);
			if (found && ((*found)->track_type != type || !ObjectDB::get_instance((*found)->target_id))) {
				_destroy_track(*found);
				track_cache.erase(path);
				found = nullptr;
			}
			if (!found) {
				RES resource;
				Vector<StringName> leftover;
				Node *child = parent->get_node_and_resource(path, resource, leftover);
				if (!child) {
					ERR_PRINT("AnimationTree: '" + String(E->get()) + "', couldn't resolve track:  '" + String(path) + "'");
					continue;
				}
				if (!child->is_connected(SceneStringNames::get_singleton()->tree_exited, this, "_node_removed")) {
					child->connect(SceneStringNames::get_singleton()->tree_exited, this, "_node_removed", make_binds(child));
				}
				Object *target = child;
				if (resource.is_valid() && (type == Animation::TYPE_VALUE || type == Animation::TYPE_METHOD || type == Animation::TYPE_BEZIER)) {
					target = resource.ptr();
				}
				TrackCache *track = _make_track(type, E->get(), path, child, target, leftover);
				if (!track) {
					continue;
				}
				track->track_type = type;
				track->target = target;
				track->target_id = target->get_instance_id();
				track_cache[path] = track;
				found = track_cache.find_value(path);
			}
			(*found)->setup_counter = setup_counter;
		}
	}

	List<NodePath> gone;
	for (const NodePath *K = track_cache.next(nullptr); K; K = track_cache.next(K)) {
		if (track_cache[*K]->setup_counter != setup_counter) {
			gone.push_back(*K);
		}
	}
	for (List<NodePath>::Element *E = gone.front(); E; E = E->next()) {
		_destroy_track(track_cache[E->get()]);
		track_cache.erase(E->get());
	}

	state.track_map.clear();
	track_list.clear();
	int slot = 0;
	for (const NodePath *K = track_cache.next(nullptr); K; K = track_cache.next(K)) {
		state.track_map[*K] = slot++;
		track_list.push_back(track_cache[*K]);
	}
	state.track_count = slot;
	animation_slots.clear(); // resolved against the old records and slots
	cache_ready = true;
	return true;
}

void AnimationTree::_process_graph(float p_delta) {
	// A handler that frees the tree during the pass only asks for it.
	run_deferring_free(this, [&]() {
		pass_depth++;
		_process_graph_body(p_delta);
		pass_depth--;
		if (pass_depth == 0) {
			for (uint32_t i = 0; i < retired_tracks.size(); i++) {
				memdelete(retired_tracks[i]);
			}
			retired_tracks.clear();
		}
	});
}

void AnimationTree::_process_graph_body(float p_delta) {
	QV_REPORTS_AS("_process_graph"); // the pass itself
	_update_properties();
	root_motion_transform = Transform();

	// Held for the pass: a handler may replace the root.
	const Ref<AnimationNode> root = tree_root;
	if (root.is_null()) {
		ERR_PRINT("AnimationTree: root AnimationNode is not set, disabling playback.");
		set_active(false);
		cache_ready = false;
		return;
	}
	if (!has_node(animation_player)) {
		ERR_PRINT("AnimationTree: no valid AnimationPlayer path set, disabling playback");
		set_active(false);
		cache_ready = false;
		return;
	}
	AnimationPlayer *player = Object::cast_to<AnimationPlayer>(get_node(animation_player));
	const ObjectID player_id = player ? player->get_instance_id() : 0;
	if (player_id != connected_player_id) {
		if (connected_player_id) {
			if (Object *old_player = ObjectDB::get_instance(connected_player_id)) {
				old_player->disconnect("caches_cleared", this, "_clear_caches");
			}
		}
		if (player) {
			player->connect("caches_cleared", this, "_clear_caches");
		}
		connected_player_id = player_id;
	}
	if (!player) {
		ERR_PRINT("AnimationTree: path points to a node not an AnimationPlayer, disabling playback");
		set_active(false);
		cache_ready = false;
		return;
	}
	if (!cache_ready && !_update_caches(player)) {
		return;
	}

	const uint64_t pass_counter = ++process_counter;
	state.valid = true;
	state.blended_animations.clear();
	state.player = player;
	state.tree = this;
	root->track_weights.resize(state.track_count);
	float *weights = root->track_weights.ptrw();
	for (int i = 0; i < state.track_count; i++) {
		weights[i] = 1.0;
	}

	const uint64_t serial = ++pass_serial;
	const StringName &base = SceneStringNames::get_singleton()->parameters_base_path;
	uint32_t seek_entries = 0; // the entries of the first pass's seek to 0
	if (first_pass_pending) {
		root->_pre_process(base, nullptr, &state, 0.0, true, Vector<StringName>());
		first_pass_pending = false;
		seek_entries = state.blended_animations.size();
	}
	root->_pre_process(base, nullptr, &state, p_delta, false, Vector<StringName>());
	if (!state.valid || serial != pass_serial) {
		return;
	}

	// Taken out of the state: a call below may start another pass, which
	// then folds from a vector of its own.
	LocalVector<AnimationNode::BlendedAnimation> nested;
	LocalVector<AnimationNode::BlendedAnimation> &blended = pass_depth == 1 ? blend_scratch : nested;
	blended.resize(state.blended_animations.size());
	for (uint32_t i = 0; i < blended.size(); i++) {
		blended[i] = state.blended_animations[i];
	}
	state.blended_animations.clear();

	const bool can_call = is_inside_tree();
	for (uint32_t i = 0; i < blended.size() && serial == pass_serial; i++) {
		// The step's entries mix afresh: folded on top of the seek's, each
		// animation would count twice and the first pass after activation
		// would end at another mix than every later one (0.75 of 0 and 0.25
		// of 100 gave 29.6875, not 25). The seek's entries still act (audio
		// and nested players start) and a record only they reach keeps
		// their mix.
		if (i == seek_entries && i > 0) {
			process_counter++;
		}
		_blend_tracks(blended[i], can_call, serial);
	}
	// Dropped now: the entries hold the nodes and animations of this pass.
	blended.clear();
	if (serial == pass_serial) {
		_apply_tracks(pass_counter, serial);
	}
}

// Whether a record's target still is the object it was made for.
static QV_ALWAYS_INLINE Object *_live_target(ObjectID p_id, Object *p_target) {
	Object *object = ObjectDB::get_instance(p_id);
	return object == p_target ? object : nullptr;
}

// Resolves each track of an animation to its record and slot once per
// rebuild, so a pass looks up no path per track. An animation edited while
// the records stand (taken out of the player, a path changed, put back) is
// resolved again: its old slots would write into the old path's target.
const AnimationTree::AnimationSlots &AnimationTree::_slots_for(const Animation *p_animation) {
	AnimationSlots &slots = animation_slots[p_animation->get_instance_id()];
	const int count = p_animation->get_track_count();
	const uint64_t version = p_animation->get_tracks_version();
	if (slots.setup == setup_counter && slots.tracks_version == version && int(slots.tracks.size()) == count && slots.root_motion == root_motion_track) {
		return slots;
	}
	slots.setup = setup_counter;
	slots.tracks_version = version;
	slots.root_motion = root_motion_track;
	slots.tracks.resize(count);
	slots.slots.resize(count);
	slots.fault.resize(count);
	for (int i = 0; i < count; i++) {
		const NodePath path = p_animation->track_get_path(i);
		TrackCache **found = track_cache.find_value(path);
		const int *slot = state.track_map.find_value(path);
		slots.tracks[i] = found ? *found : nullptr;
		slots.slots[i] = slot ? *slot : -1;
		if (!found) {
			slots.fault[i] = SLOT_NO_RECORD;
		} else if ((*found)->track_type != p_animation->track_get_type(i)) {
			slots.fault[i] = SLOT_OTHER_TYPE;
		} else if (!slot) {
			slots.fault[i] = SLOT_NOT_MAPPED;
		} else if (*slot < 0 || *slot >= state.track_count) {
			slots.fault[i] = SLOT_OUT_OF_RANGE;
		} else {
			slots.fault[i] = path == root_motion_track ? SLOT_ROOT_MOTION : SLOT_OK;
		}
	}
	return slots;
}

void AnimationTree::_blend_tracks(const AnimationNode::BlendedAnimation &p_blended, bool p_can_call, uint64_t p_serial) {
	QV_REPORTS_AS("_process_graph"); // a stage of the pass
	const Ref<Animation> &a = p_blended.animation;
	const Vector<float> &weights = *p_blended.track_weights;
	const AnimationSlots &slots = _slots_for(a.ptr());
	const int count = slots.tracks.size();
	for (int i = 0; i < count && p_serial == pass_serial; i++) {
		switch (slots.fault[i]) {
			case SLOT_NO_RECORD:
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!track_cache.has(path)\" is true. Continuing.");
				continue;
			case SLOT_OTHER_TYPE:
				continue;
			case SLOT_NOT_MAPPED:
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!state.track_map.has(path)\" is true. Continuing.");
				continue;
			case SLOT_OUT_OF_RANGE:
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"blend_idx < 0 || blend_idx >= state.track_count\" is true. Continuing.");
				continue;
			default:
				break;
		}
		TrackCache *track = slots.tracks[i];
		track->is_root_motion = slots.fault[i] == SLOT_ROOT_MOTION;
		const int blend_idx = slots.slots[i];
		ERR_CONTINUE(blend_idx >= weights.size());
		const float w = weights[blend_idx];
		if (double(w) < TRACK_WEIGHT_MIN) {
			continue;
		}
		switch (track->track_type) {
			case Animation::TYPE_TRANSFORM:
				_fold_transform(static_cast<TrackCacheTransform *>(track), p_blended, i, w);
				break;
			case Animation::TYPE_VALUE:
				_fold_value(static_cast<TrackCacheValue *>(track), p_blended, i, w);
				break;
			case Animation::TYPE_METHOD:
				_fold_method(track, p_blended, i, p_can_call);
				break;
			case Animation::TYPE_BEZIER: {
				TrackCacheBezier *t = static_cast<TrackCacheBezier *>(track);
				const float b = a->bezier_track_interpolate(i, p_blended.time);
				if (_first_touch(t)) {
					t->value = b;
				}
				t->value = t->value + (b - t->value) * w;
			} break;
			case Animation::TYPE_AUDIO:
				_fold_audio(static_cast<TrackCacheAudio *>(track), p_blended, i, w);
				break;
			case Animation::TYPE_ANIMATION:
				_fold_animation(static_cast<TrackCacheAnimation *>(track), p_blended, i);
				break;
		}
	}
}

bool AnimationTree::_first_touch(TrackCache *p_track) {
	if (p_track->process_counter == process_counter) {
		return false;
	}
	p_track->process_counter = process_counter;
	return true;
}

void AnimationTree::_fold_transform(TrackCacheTransform *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, float w) {
	const Animation *a = p_blended.animation.ptr();
	Vector3 loc[2];
	Quat rot[2];
	Vector3 scale[2];
	if (!t->is_root_motion) {
		if (a->transform_track_interpolate(p_track, p_blended.time, &loc[0], &rot[0], &scale[0]) != OK) {
			return;
		}
		if (_first_touch(t)) {
			t->location = loc[0];
			t->rotation = rot[0];
			t->rotation_weight_sum = 0;
			t->scale = scale[0];
		}
		t->location = t->location.linear_interpolate(loc[0], w);
		if (t->rotation_weight_sum == 0) {
			t->rotation = rot[0];
			t->rotation_weight_sum = w;
		} else {
			const float total = t->rotation_weight_sum + w;
			t->rotation = rot[0].slerp(t->rotation, t->rotation_weight_sum / total).normalized();
			t->rotation_weight_sum = total;
		}
		t->scale = t->scale.linear_interpolate(scale[0], w);
		return;
	}

	if (_first_touch(t)) {
		t->location = Vector3();
		t->rotation = Quat();
		t->rotation_weight_sum = 0;
		t->scale = Vector3(1, 1, 1);
	}
	// The motion from the previous position to this one, over the loop point when it wrapped.
	auto add_motion = [&]() {
		t->location += (loc[1] - loc[0]) * w;
		t->scale += (scale[1] - scale[0]) * w;
		const Quat q = Quat().slerp(rot[0].normalized().inverse() * rot[1].normalized(), w).normalized();
		t->rotation = (t->rotation * q).normalized();
	};
	float prev = p_blended.time - p_blended.delta;
	if (prev < 0) {
		prev = a->has_loop() ? a->get_length() + prev : 0;
	}
	if (prev > p_blended.time) {
		if (a->transform_track_interpolate(p_track, prev, &loc[0], &rot[0], &scale[0]) != OK) {
			return;
		}
		a->transform_track_interpolate(p_track, a->get_length(), &loc[1], &rot[1], &scale[1]);
		add_motion();
		prev = 0;
	}
	if (a->transform_track_interpolate(p_track, prev, &loc[0], &rot[0], &scale[0]) != OK) {
		return;
	}
	a->transform_track_interpolate(p_track, p_blended.time, &loc[1], &rot[1], &scale[1]);
	add_motion();
}

void AnimationTree::_fold_value(TrackCacheValue *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, float w) {
	const Animation *a = p_blended.animation.ptr();
	const Animation::UpdateMode mode = a->value_track_get_update_mode(p_track);
	if (mode == Animation::UPDATE_CONTINUOUS || mode == Animation::UPDATE_CAPTURE) {
		const Variant v = a->value_track_interpolate(p_track, p_blended.time);
		if (v.get_type() == Variant::NIL) {
			return;
		}
		if (_first_touch(t)) {
			t->value = v;
		}
		Variant mixed;
		Variant::interpolate(t->value, v, w, mixed);
		t->value = mixed;
		return;
	}
	if (p_blended.delta == 0) {
		return;
	}
	// Read before the calls: a setter may clear the records.
	const ObjectID id = t->target_id;
	Object *const expected = t->target;
	const Vector<StringName> subpath = t->property_subpath;
	const uint64_t serial = pass_serial;
	List<int> keys;
	a->value_track_get_key_indices(p_track, p_blended.time, p_blended.delta, &keys);
	for (List<int>::Element *E = keys.front(); E; E = E->next()) {
		Object *target = _live_target(id, expected);
		if (!target || serial != pass_serial) {
			return;
		}
		target->set_indexed(subpath, a->track_get_key_value(p_track, E->get()));
	}
}

void AnimationTree::_fold_method(TrackCache *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, bool p_can_call) {
	QV_REPORTS_AS("_process_graph"); // a stage of the pass
	if (p_blended.delta == 0) {
		return;
	}
	const Animation *a = p_blended.animation.ptr();
	List<int> keys;
	a->method_track_get_key_indices(p_track, p_blended.time, p_blended.delta, &keys);
	for (List<int>::Element *E = keys.front(); E; E = E->next()) {
		const StringName method = a->method_track_get_name(p_track, E->get());
		const Vector<Variant> params = a->method_track_get_params(p_track, E->get());
		const int s = params.size();
		ERR_CONTINUE(s > 5);
		Object *target = _live_target(t->target_id, t->target);
		if (!p_can_call || !target) {
			continue;
		}
		Variant args[5];
		for (int j = 0; j < s; j++) {
			args[j] = params[j];
		}
		target->call_deferred(method, args[0], args[1], args[2], args[3], args[4]);
	}
}

static float _audio_stream_length(const Ref<AudioStream> &p_stream) {
	return p_stream.is_valid() ? p_stream->get_length() : 0.0f;
}

// A key's stream as an audio stream: any other resource counts as none, so
// the key stops the sound rather than handing the player something it cannot play.
static Ref<AudioStream> _audio_key_stream(const Animation *p_animation, int p_track, int p_key) {
	const RES stream = p_animation->audio_track_get_key_stream(p_track, p_key);
	return Ref<AudioStream>(Object::cast_to<AudioStream>(stream.ptr()));
}

void AnimationTree::_fold_audio(TrackCacheAudio *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, float w) {
	const Animation *a = p_blended.animation.ptr();
	const float time = p_blended.time;
	const ObjectID id = t->target_id;
	Object *const expected = t->target;
	const uint64_t serial = pass_serial;
	// Records first, calls after; a call may clear the records (the serial then moves).
	auto stop_audio = [&]() {
		t->playing = false;
		playing_tracks.erase(t);
		if (Object *target = _live_target(id, expected)) {
			target->call("stop");
		}
	};
	auto start_audio = [&](const Ref<AudioStream> &p_stream, float p_start, float p_end) {
		const float len = _audio_stream_length(p_stream);
		t->playing = true;
		playing_tracks.insert(t);
		t->play_length = (len != 0 && p_end > 0) ? len - p_start - p_end : 0;
		t->start_time = time;
		if (Object *target = _live_target(id, expected)) {
			target->call("set_stream", p_stream, Variant(), Variant(), Variant(), Variant());
		}
		if (serial != pass_serial) {
			return;
		}
		if (Object *target = _live_target(id, expected)) {
			target->call("play", p_start, Variant(), Variant(), Variant(), Variant());
		}
	};

	if (p_blended.seeked) {
		const int idx = a->track_find_key(p_track, time);
		if (idx < 0) {
			return;
		}
		const Ref<AudioStream> stream = _audio_key_stream(a, p_track, idx);
		if (stream.is_null()) {
			stop_audio();
		} else {
			const float start = a->audio_track_get_key_start_offset(p_track, idx) + (time - a->track_get_key_time(p_track, idx));
			const float end = a->audio_track_get_key_end_offset(p_track, idx);
			if (start > _audio_stream_length(stream) - end) {
				stop_audio();
				return;
			}
			start_audio(stream, start, end);
		}
	} else {
		List<int> keys;
		a->track_get_key_indices_in_range(p_track, time, p_blended.delta, &keys);
		if (keys.size()) {
			const int idx = keys.back()->get();
			const Ref<AudioStream> stream = _audio_key_stream(a, p_track, idx);
			if (stream.is_null()) {
				stop_audio();
			} else {
				start_audio(stream, a->audio_track_get_key_start_offset(p_track, idx), a->audio_track_get_key_end_offset(p_track, idx));
			}
		} else if (t->playing) {
			bool stop = false;
			if (!a->has_loop() && time < t->start_time) {
				stop = true;
			} else if (t->play_length > 0) {
				const float elapsed = t->start_time > time ? (a->get_length() - t->start_time) + time : time - t->start_time;
				stop = elapsed > t->play_length;
			}
			if (stop) {
				stop_audio();
			}
		}
	}
	if (serial != pass_serial) {
		return;
	}
	const double db = std::log(MAX(double(w), 1e-5)) * 8.685889638065037;
	if (Object *target = _live_target(id, expected)) {
		if (target->has_method("set_unit_db")) {
			target->call("set_unit_db", float(db), Variant(), Variant(), Variant(), Variant());
		} else {
			target->call("set_volume_db", float(db), Variant(), Variant(), Variant(), Variant());
		}
	}
}

void AnimationTree::_fold_animation(TrackCacheAnimation *t, const AnimationNode::BlendedAnimation &p_blended, int p_track) {
	const Animation *a = p_blended.animation.ptr();
	const float time = p_blended.time;
	const ObjectID id = t->target_id;
	AnimationPlayer *player = Object::cast_to<AnimationPlayer>(_live_target(id, t->target));
	if (!player) {
		return;
	}
	if (p_blended.delta == 0 || p_blended.seeked) {
		const int idx = a->track_find_key(p_track, time);
		if (idx < 0) {
			return;
		}
		const float pos = a->track_get_key_time(p_track, idx);
		const StringName name = a->animation_track_get_key_animation(p_track, idx);
		if (String(name) == "[stop]" || !player->has_animation(name)) {
			return;
		}
		const Ref<Animation> anim = player->get_animation(name);
		const float len = anim->get_length();
		// A non-looping animation is seeked to the time since its key, resting
		// at its end once that time passes it. The larger of the two would
		// show the end of the clip as soon as it starts (a 4 s clip keyed at
		// 0.5 and seeked at 1.5 would stand at 4, not 1), and past its end
		// later: a plainly wrong frame.
		const float at = anim->has_loop() ? Math::fposmod(time - pos, len) : MIN(len, time - pos);
		if (player->is_playing() || p_blended.seeked) {
			t->playing = true;
			playing_tracks.insert(t);
			player->play(name, -1, 1.0, false);
			if ((player = Object::cast_to<AnimationPlayer>(ObjectDB::get_instance(id)))) {
				player->seek(at, false);
			}
		} else {
			player->set_assigned_animation(name);
			if ((player = Object::cast_to<AnimationPlayer>(ObjectDB::get_instance(id)))) {
				player->seek(at, true);
			}
		}
		return;
	}
	List<int> keys;
	a->track_get_key_indices_in_range(p_track, time, p_blended.delta, &keys);
	if (keys.empty()) {
		return;
	}
	const StringName name = a->animation_track_get_key_animation(p_track, keys.back()->get());
	if (String(name) == "[stop]" || !player->has_animation(name)) {
		if (playing_tracks.has(t)) {
			playing_tracks.erase(t);
			t->playing = false;
			player->stop(true);
		}
	} else {
		t->playing = true;
		playing_tracks.insert(t);
		player->play(name, -1, 1.0, false);
	}
}

// Writes the records this pass reached: their counters are p_pass_counter
// or, on a first pass, the step's one above it.
void AnimationTree::_apply_tracks(uint64_t p_pass_counter, uint64_t p_serial) {
	// Listed first: a setter may clear the records while they are written.
	LocalVector<TrackCache *> nested;
	LocalVector<TrackCache *> &touched = pass_depth == 1 ? apply_scratch : nested;
	touched.clear();
	for (uint32_t i = 0; i < track_list.size(); i++) {
		if (track_list[i]->process_counter >= p_pass_counter) {
			touched.push_back(track_list[i]);
		}
	}
	for (uint32_t i = 0; i < touched.size() && p_serial == pass_serial; i++) {
		TrackCache *track = touched[i];
		switch (track->track_type) {
			case Animation::TYPE_TRANSFORM: {
				TrackCacheTransform *t = static_cast<TrackCacheTransform *>(track);
				Transform xform;
				xform.basis.set_quat_scale(t->rotation, t->scale);
				xform.origin = t->location;
				Object *target = _live_target(t->target_id, t->target);
				if (t->is_root_motion) {
					root_motion_transform = xform;
					Skeleton *sk = t->skeleton && t->bone_index >= 0 ? Object::cast_to<Skeleton>(target) : nullptr;
					if (sk) {
						const Transform rest = sk->get_bone_rest(t->bone_index);
						root_motion_transform = rest * xform * rest.affine_inverse();
					}
				} else if (t->skeleton && t->bone_index >= 0) {
					// The target is the node unless the path reached a resource.
					if (Skeleton *sk = Object::cast_to<Skeleton>(target)) {
						sk->set_bone_pose(t->bone_index, xform);
					}
				} else if (Spatial *sp = Object::cast_to<Spatial>(target)) {
					sp->set_transform(xform);
				}
			} break;
			case Animation::TYPE_VALUE: {
				TrackCacheValue *t = static_cast<TrackCacheValue *>(track);
				if (Object *target = _live_target(t->target_id, t->target)) {
					target->set_indexed(t->property_subpath, t->value);
				}
			} break;
			case Animation::TYPE_BEZIER: {
				TrackCacheBezier *t = static_cast<TrackCacheBezier *>(track);
				if (Object *target = _live_target(t->target_id, t->target)) {
					target->set_indexed(t->property_subpath, t->value);
				}
			} break;
			default:
				break;
		}
	}
}
