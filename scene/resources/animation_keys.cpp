// Animation key values: the Variant form of a key per track type, and the
// typed accessors of transform, bezier, audio, animation and method keys.

#include "scene/resources/animation.h"

// Converts every element of an Array or pool array into a call argument.
static Vector<Variant> _args_from(const Variant &p_args) {
	return Vector<Variant>(p_args);
}

// The form p_key must have depends on the track type, and a key that fails a check returns before
// _insert, so the track stays as it was and no changed signal goes out. p_transition is stored for
// value, transform and method tracks; bezier, audio and animation tracks take no notice of it.
void Animation::track_insert_key(int p_track, float p_time, const Variant &p_key, float p_transition) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			TKey<Variant> k;
			k.transition = p_transition;
			k.time = p_time;
			k.value = p_key;
			_insert(p_time, vt->values, k);
		} break;
		case TYPE_TRANSFORM: {
			// The three entries are optional on insertion. An absent location is the zero vector
			// and an absent rotation the identity, so a Dictionary holding only a location gives
			// an unrotated key with zero scale.
			const Dictionary d = p_key;
			const Vector3 loc = d.has("location") ? Vector3(d["location"]) : Vector3();
			const Quat rot = d.has("rotation") ? Quat(d["rotation"]) : Quat();
			// A missing scale is zero, not one: files rely on it.
			const Vector3 scale = d.has("scale") ? Vector3(d["scale"]) : Vector3();
			// The typed insert has no transition parameter, so the transition is set afterwards
			// through the returned index, before another key can shift it. The typed insert also
			// emits the changed signal itself, so a transform key leads to more than one.
			const int idx = transform_track_insert_key(p_track, p_time, loc, rot, scale);
			track_set_key_transition(p_track, idx, p_transition);
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			// A method key has no defaults: both entries must be there with the right type before
			// anything is built. An empty array is accepted and stands for a call without
			// arguments.
			ERR_FAIL_COND(p_key.get_type() != Variant::DICTIONARY);
			const Dictionary d = p_key;
			ERR_FAIL_COND(!d.has("method") || d["method"].get_type() != Variant::STRING);
			ERR_FAIL_COND(!d.has("args") || !d["args"].is_array());
			// MethodKey carries time and transition itself, next to the name and the arguments, so
			// it goes into the list without the TKey wrapper that the other kinds use.
			MethodKey k;
			k.transition = p_transition;
			k.time = p_time;
			k.method = d["method"];
			k.params = _args_from(d["args"]);
			_insert(p_time, mt->methods, k);
		} break;
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			const Array arr = p_key;
			// The order is value, in handle x and y, out handle x and y: [2, -0.1, 0, 0.3, 1]
			// gives value 2, in handle (-0.1, 0) and out handle (0.3, 1). track_get_key_value
			// writes the same order, so the two must change together.
			ERR_FAIL_COND(arr.size() != 5);
			TKey<BezierKey> k;
			k.time = p_time;
			k.value.value = arr[0];
			k.value.in_handle = Vector2(float(arr[1]), float(arr[2]));
			k.value.out_handle = Vector2(float(arr[3]), float(arr[4]));
			_insert(p_time, bt->values, k);
		} break;
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			const Dictionary k = p_key;
			ERR_FAIL_COND(!k.has("start_offset"));
			ERR_FAIL_COND(!k.has("end_offset"));
			ERR_FAIL_COND(!k.has("stream"));
			TKey<AudioKey> ak;
			ak.time = p_time;
			ak.value.start_offset = k["start_offset"];
			ak.value.end_offset = k["end_offset"];
			ak.value.stream = k["stream"];
			_insert(p_time, at->values, ak);
		} break;
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			TKey<StringName> ak;
			ak.time = p_time;
			ak.value = p_key;
			_insert(p_time, at->values, ak);
		} break;
	}
	emit_changed();
}

// Replaces the value of an existing key and leaves its time and transition alone, so the key keeps
// its index. Bezier and audio keys must be given whole, while transform and method keys may be
// partial.
void Animation::track_set_key_value(int p_track, int p_key_idx, const Variant &p_value) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, vt->values.size());
			// write is the mutable access of the copy-on-write Vector: it first detaches a buffer
			// shared with another Vector, so copies of the list keep the old value.
			vt->values.write[p_key_idx].value = p_value;
		} break;
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, tt->transforms.size());
			const Dictionary d = p_value;
			TransformKey &k = tt->transforms.write[p_key_idx].value;
			// A missing entry means no change here, not the default used on insertion: a
			// Dictionary with only a scale keeps the key's location and rotation.
			if (d.has("location")) {
				k.location = d["location"];
			}
			if (d.has("rotation")) {
				k.rotation = d["rotation"];
			}
			if (d.has("scale")) {
				k.scale = d["scale"];
			}
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, mt->methods.size());
			const Dictionary d = p_value;
			MethodKey &k = mt->methods.write[p_key_idx];
			if (d.has("method")) {
				k.method = d["method"];
			}
			if (d.has("args")) {
				k.params = _args_from(d["args"]);
			}
		} break;
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, bt->values.size());
			const Array arr = p_value;
			ERR_FAIL_COND(arr.size() != 5);
			BezierKey &k = bt->values.write[p_key_idx].value;
			k.value = arr[0];
			k.in_handle = Vector2(float(arr[1]), float(arr[2]));
			k.out_handle = Vector2(float(arr[3]), float(arr[4]));
		} break;
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, at->values.size());
			const Dictionary k = p_value;
			// All three entries are checked before the first write, so a refused Dictionary can't
			// leave a key with a new offset and an old stream.
			ERR_FAIL_COND(!k.has("start_offset"));
			ERR_FAIL_COND(!k.has("end_offset"));
			ERR_FAIL_COND(!k.has("stream"));
			AudioKey &ak = at->values.write[p_key_idx].value;
			ak.start_offset = k["start_offset"];
			ak.end_offset = k["end_offset"];
			ak.stream = k["stream"];
		} break;
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, at->values.size());
			at->values.write[p_key_idx].value = p_value;
		} break;
	}
	emit_changed();
}

// Builds the same Variant form that track_insert_key accepts for the track type, which lets
// copy_track move keys without knowing their kind. Time and transition aren't part of it and must
// be read separately. A bad index gives a null Variant, which a value key may also hold.
Variant Animation::track_get_key_value(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), Variant());
	const Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, vt->values.size(), Variant());
			return vt->values[p_key_idx].value;
		}
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, tt->transforms.size(), Variant());
			const TransformKey &k = tt->transforms[p_key_idx].value;
			Dictionary d;
			// All three entries are written even when they hold defaults, so inserting the result
			// again doesn't fall back on the zero scale of a missing entry.
			d["location"] = k.location;
			d["rotation"] = k.rotation;
			d["scale"] = k.scale;
			return d;
		}
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, mt->methods.size(), Variant());
			const MethodKey &k = mt->methods[p_key_idx];
			Dictionary d;
			d["method"] = k.method;
			// The argument vector becomes an Array inside the Variant, which is what the is_array
			// check on insertion expects.
			d["args"] = k.params;
			return d;
		}
		case TYPE_BEZIER: {
			const BezierTrack *bt = static_cast<const BezierTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, bt->values.size(), Variant());
			const BezierKey &k = bt->values[p_key_idx].value;
			Array arr;
			arr.resize(5);
			arr[0] = k.value;
			arr[1] = k.in_handle.x;
			arr[2] = k.in_handle.y;
			arr[3] = k.out_handle.x;
			arr[4] = k.out_handle.y;
			return arr;
		}
		case TYPE_AUDIO: {
			const AudioTrack *at = static_cast<const AudioTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, at->values.size(), Variant());
			const AudioKey &k = at->values[p_key_idx].value;
			Dictionary d;
			d["start_offset"] = k.start_offset;
			d["end_offset"] = k.end_offset;
			d["stream"] = k.stream;
			return d;
		}
		case TYPE_ANIMATION: {
			const AnimationTrack *at = static_cast<const AnimationTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, at->values.size(), Variant());
			return String(at->values[p_key_idx].value);
		}
	}
	return Variant();
}

// Returns the index of the new key, or -1 if the track doesn't exist or has another type. No
// transition is set here, so the key keeps the TKey default.
int Animation::transform_track_insert_key(int p_track, float p_time, const Vector3 &p_loc, const Quat &p_rot, const Vector3 &p_scale) {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	// The type check has to come before the static_cast, which would otherwise treat one track
	// struct as another without any error. The typed accessors below rely on the same order.
	ERR_FAIL_COND_V(t->type != TYPE_TRANSFORM, -1);
	TKey<TransformKey> k;
	k.time = p_time;
	k.value.location = p_loc;
	k.value.rotation = p_rot;
	k.value.scale = p_scale;
	const int idx = _insert(p_time, static_cast<TransformTrack *>(t)->transforms, k);
	emit_changed();
	return idx;
}

int Animation::bezier_track_insert_key(int p_track, float p_time, float p_value, const Vector2 &p_in_handle, const Vector2 &p_out_handle) {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_BEZIER, -1);
	TKey<BezierKey> k;
	k.time = p_time;
	k.value.value = p_value;
	k.value.in_handle = p_in_handle;
	// An in handle may only reach back in time and an out handle only forward. A wrong sign is cut
	// to zero and y is kept: an in handle of (0.3, 1) becomes (0, 1). bezier_track_interpolate
	// adds the handles to the key positions, so the limit keeps a control point on its own side of
	// the key.
	if (k.value.in_handle.x > 0) {
		k.value.in_handle.x = 0;
	}
	k.value.out_handle = p_out_handle;
	if (k.value.out_handle.x < 0) {
		k.value.out_handle.x = 0;
	}
	const int idx = _insert(p_time, static_cast<BezierTrack *>(t)->values, k);
	emit_changed();
	return idx;
}

void Animation::bezier_track_set_key_value(int p_track, int p_index, float p_value) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_BEZIER);
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	ERR_FAIL_INDEX(p_index, bt->values.size());
	bt->values.write[p_index].value.value = p_value;
	emit_changed();
}

// Applies the same limit as insertion, so a handle edited here can't point forward in time. The
// correction is made before the changed signal goes out, so listeners don't see the uncorrected
// handle.
void Animation::bezier_track_set_key_in_handle(int p_track, int p_index, const Vector2 &p_handle) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_BEZIER);
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	ERR_FAIL_INDEX(p_index, bt->values.size());
	Vector2 &handle = bt->values.write[p_index].value.in_handle;
	handle = p_handle;
	if (handle.x > 0) {
		handle.x = 0;
	}
	emit_changed();
}

// Mirrors the in handle: x is kept at zero or above, so (-0.2, 3) is stored as (0, 3).
void Animation::bezier_track_set_key_out_handle(int p_track, int p_index, const Vector2 &p_handle) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_BEZIER);
	BezierTrack *bt = static_cast<BezierTrack *>(t);
	ERR_FAIL_INDEX(p_index, bt->values.size());
	Vector2 &handle = bt->values.write[p_index].value.out_handle;
	handle = p_handle;
	if (handle.x < 0) {
		handle.x = 0;
	}
	emit_changed();
}

float Animation::bezier_track_get_key_value(int p_track, int p_index) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), 0);
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_BEZIER, 0);
	const BezierTrack *bt = static_cast<const BezierTrack *>(t);
	ERR_FAIL_INDEX_V(p_index, bt->values.size(), 0);
	return bt->values[p_index].value.value;
}

Vector2 Animation::bezier_track_get_key_in_handle(int p_track, int p_index) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), Vector2());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_BEZIER, Vector2());
	const BezierTrack *bt = static_cast<const BezierTrack *>(t);
	ERR_FAIL_INDEX_V(p_index, bt->values.size(), Vector2());
	return bt->values[p_index].value.in_handle;
}

Vector2 Animation::bezier_track_get_key_out_handle(int p_track, int p_index) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), Vector2());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_BEZIER, Vector2());
	const BezierTrack *bt = static_cast<const BezierTrack *>(t);
	ERR_FAIL_INDEX_V(p_index, bt->values.size(), Vector2());
	return bt->values[p_index].value.out_handle;
}

// Negative offsets are stored as 0, so -0.5 becomes 0; there is no upper limit and no comparison
// with the stream's length. A failed check returns -1.
int Animation::audio_track_insert_key(int p_track, float p_time, const RES &p_stream, float p_start_offset, float p_end_offset) {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_AUDIO, -1);
	TKey<AudioKey> k;
	k.time = p_time;
	k.value.stream = p_stream;
	k.value.start_offset = p_start_offset < 0 ? 0 : p_start_offset;
	k.value.end_offset = p_end_offset < 0 ? 0 : p_end_offset;
	const int idx = _insert(p_time, static_cast<AudioTrack *>(t)->values, k);
	emit_changed();
	return idx;
}

void Animation::audio_track_set_key_stream(int p_track, int p_key, const RES &p_stream) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_AUDIO);
	AudioTrack *at = static_cast<AudioTrack *>(t);
	ERR_FAIL_INDEX(p_key, at->values.size());
	at->values.write[p_key].value.stream = p_stream;
	emit_changed();
}

// Has the same lower limit as audio_track_insert_key, so an edited offset isn't negative either.
void Animation::audio_track_set_key_start_offset(int p_track, int p_key, float p_offset) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_AUDIO);
	AudioTrack *at = static_cast<AudioTrack *>(t);
	ERR_FAIL_INDEX(p_key, at->values.size());
	at->values.write[p_key].value.start_offset = p_offset < 0 ? 0 : p_offset;
	emit_changed();
}

void Animation::audio_track_set_key_end_offset(int p_track, int p_key, float p_offset) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_AUDIO);
	AudioTrack *at = static_cast<AudioTrack *>(t);
	ERR_FAIL_INDEX(p_key, at->values.size());
	at->values.write[p_key].value.end_offset = p_offset < 0 ? 0 : p_offset;
	emit_changed();
}

RES Animation::audio_track_get_key_stream(int p_track, int p_key) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), RES());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_AUDIO, RES());
	const AudioTrack *at = static_cast<const AudioTrack *>(t);
	ERR_FAIL_INDEX_V(p_key, at->values.size(), RES());
	return at->values[p_key].value.stream;
}

float Animation::audio_track_get_key_start_offset(int p_track, int p_key) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), 0);
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_AUDIO, 0);
	const AudioTrack *at = static_cast<const AudioTrack *>(t);
	ERR_FAIL_INDEX_V(p_key, at->values.size(), 0);
	return at->values[p_key].value.start_offset;
}

float Animation::audio_track_get_key_end_offset(int p_track, int p_key) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), 0);
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_AUDIO, 0);
	const AudioTrack *at = static_cast<const AudioTrack *>(t);
	ERR_FAIL_INDEX_V(p_key, at->values.size(), 0);
	return at->values[p_key].value.end_offset;
}

// The name isn't looked up, so a key may name an animation that doesn't exist. A failed check
// returns -1.
int Animation::animation_track_insert_key(int p_track, float p_time, const StringName &p_animation) {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_ANIMATION, -1);
	TKey<StringName> k;
	k.time = p_time;
	k.value = p_animation;
	const int idx = _insert(p_time, static_cast<AnimationTrack *>(t)->values, k);
	emit_changed();
	return idx;
}

void Animation::animation_track_set_key_animation(int p_track, int p_key, const StringName &p_animation) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_ANIMATION);
	AnimationTrack *at = static_cast<AnimationTrack *>(t);
	ERR_FAIL_INDEX(p_key, at->values.size());
	at->values.write[p_key].value = p_animation;
	emit_changed();
}

StringName Animation::animation_track_get_key_animation(int p_track, int p_key) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), StringName());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_ANIMATION, StringName());
	const AnimationTrack *at = static_cast<const AnimationTrack *>(t);
	ERR_FAIL_INDEX_V(p_key, at->values.size(), StringName());
	return at->values[p_key].value;
}

// The name and the arguments of one call are read separately with the same key index, so no key
// may be inserted or removed between this and method_track_get_params.
StringName Animation::method_track_get_name(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), StringName());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_METHOD, StringName());
	const MethodTrack *pm = static_cast<const MethodTrack *>(t);
	ERR_FAIL_INDEX_V(p_key_idx, pm->methods.size(), StringName());
	return pm->methods[p_key_idx].method;
}

Vector<Variant> Animation::method_track_get_params(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), Vector<Variant>());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_METHOD, Vector<Variant>());
	const MethodTrack *pm = static_cast<const MethodTrack *>(t);
	ERR_FAIL_INDEX_V(p_key_idx, pm->methods.size(), Vector<Variant>());
	return pm->methods[p_key_idx].params;
}

void Animation::value_track_set_update_mode(int p_track, UpdateMode p_mode) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_VALUE);
	// Accepts 0 to 3 and refuses negative values as well; a fifth update mode would need a larger
	// bound.
	ERR_FAIL_INDEX((int)p_mode, 4);
	static_cast<ValueTrack *>(t)->update_mode = p_mode;
}

Animation::UpdateMode Animation::value_track_get_update_mode(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), UPDATE_CONTINUOUS);
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_VALUE, UPDATE_CONTINUOUS);
	return static_cast<const ValueTrack *>(t)->update_mode;
}

// Goes through the target's own operations, so the copy follows their
// rules (and signals) exactly; the target may be this animation.
void Animation::copy_track(int p_track, Ref<Animation> p_to_animation) {
	ERR_FAIL_COND(p_to_animation.is_null());
	ERR_FAIL_INDEX(p_track, get_track_count());
	// The count is taken before add_track appends the new track, so it is that track's index: with
	// 3 tracks, dst is 3. When the target is this animation, p_track still names the source
	// afterwards, because the new track goes behind it.
	const int dst = p_to_animation->get_track_count();
	p_to_animation->add_track(track_get_type(p_track));
	p_to_animation->track_set_path(dst, track_get_path(p_track));
	p_to_animation->track_set_imported(dst, track_is_imported(p_track));
	p_to_animation->track_set_enabled(dst, track_is_enabled(p_track));
	p_to_animation->track_set_interpolation_type(dst, track_get_interpolation_type(p_track));
	p_to_animation->track_set_interpolation_loop_wrap(dst, track_get_interpolation_loop_wrap(p_track));
	// The update mode accessors report an error on other track types, hence the test.
	if (track_get_type(p_track) == TYPE_VALUE) {
		p_to_animation->value_track_set_update_mode(dst, value_track_get_update_mode(p_track));
	}
	for (int i = 0; i < track_get_key_count(p_track); i++) {
		// Keys travel in their Variant form, so bezier handles and audio offsets arrive as stored.
		// An insertion emits the changed signal on the target, so copying 50 keys sends at least
		// 50 signals.
		p_to_animation->track_insert_key(dst, track_get_key_time(p_track, i), track_get_key_value(p_track, i), track_get_key_transition(p_track, i));
	}
}
