/*
 * Keeps an animation's list of tracks and the keys inside each one. The animation owns its tracks:
 * add_track allocates them, and remove_track, clear and the destructor delete them. A track's type
 * field tells which struct it really is, so the key methods switch on it, cast, and work on that
 * struct's own key vector. Those vectors are kept in time order by _insert, and _find relies on
 * that order for its binary search. Changes to the track list or to a path raise tracks_version
 * before the signals go out, so a handler already sees the new number.
 */
#include "scene/resources/animation.h"

#include "core/math/math_funcs.h"

// Two key times count as one when they differ by less than a tolerance
// relative to the reference time a: 0.00001 s up to 1 s, 0.01 s at 1000 s.
// The product is formed in double and narrowed; the test is single precision.
static QV_ALWAYS_INLINE bool _time_approx(float a, float b) {
	// Also covers two equal infinities, whose difference is not a number and would fail the test
	// below.
	if (a == b) {
		return true;
	}
	float tolerance = (float)(Math::abs((double)a) * 0.00001);
	if (tolerance < 0.00001f) {
		tolerance = 0.00001f;
	}
	return Math::abs(a - b) < tolerance;
}

// Scans from the end, so a key later than all others costs one comparison;
// a key at an occupied time takes that key's place but keeps its transition.
template <class K>
int Animation::_insert(real_t p_time, Vector<K> &p_keys, const K &p_key) {
	// With keys at 0, 1 and 2, a key for 1.5 passes over 2, stops at 1 and goes in at index 2. A
	// key for 1 replaces the one at index 1, and the count stays 3.
	int idx = p_keys.size();
	while (true) {
		// This must be tested before the order below: a key at 0.999995 is less than 1.0, so the
		// order test alone would put a second key beside it instead of merging the two.
		if (idx > 0 && _time_approx(p_keys[idx - 1].time, p_time)) {
			// Saved first, because the assignment to the slot overwrites the whole key, transition
			// included.
			const real_t transition = p_keys[idx - 1].transition;
			K &slot = p_keys.write[idx - 1];
			slot = p_key;
			slot.transition = transition;
			return idx - 1;
		}
		// The test for 0 comes first so that no key before the start is read. It also ends the
		// loop for an empty list and for a time earlier than every key.
		if (idx == 0 || p_keys[idx - 1].time < p_time) {
			p_keys.insert(idx, p_key);
			return idx;
		}
		idx--;
	}
}

// Binary search for the last key at or before p_time. An empty list gives -2 and a time before the
// first key gives -1, so callers must check for a negative result before they index with it. With
// keys at 0, 1 and 2, the time 1.5 gives 1 and the time -1 gives -1.
template <class K>
int Animation::_find(const Vector<K> &p_keys, real_t p_time) const {
	const int len = p_keys.size();
	if (len == 0) {
		return -2;
	}
	int low = 0;
	int high = len - 1;
	int middle = 0;
	const K *keys = p_keys.ptr();
	while (low <= high) {
		middle = (low + high) / 2;
		// A key within the tolerance counts as found even when it lies slightly after p_time. The
		// tolerance is taken from the time sought here, but from the stored key's time in _insert.
		if (_time_approx(p_time, keys[middle].time)) {
			return middle;
		} else if (p_time < keys[middle].time) {
			high = middle - 1;
		} else {
			low = middle + 1;
		}
	}
	// Without a match the search ends on a neighbour of p_time, on either side. For 1.5 among 0, 1
	// and 2 the last probe is index 2, whose time is later, so one step back gives 1. Before the
	// first key the step leads from 0 to -1.
	if (keys[middle].time > p_time) {
		middle--;
	}
	return middle;
}

// The instances the other Animation sources use.
template int Animation::_insert(real_t, Vector<TKey<Variant>> &, const TKey<Variant> &);
template int Animation::_insert(real_t, Vector<TKey<TransformKey>> &, const TKey<TransformKey> &);
template int Animation::_insert(real_t, Vector<MethodKey> &, const MethodKey &);
template int Animation::_insert(real_t, Vector<TKey<BezierKey>> &, const TKey<BezierKey> &);
template int Animation::_insert(real_t, Vector<TKey<AudioKey>> &, const TKey<AudioKey> &);
template int Animation::_insert(real_t, Vector<TKey<StringName>> &, const TKey<StringName> &);
// The template bodies stand in this source, so a key type that another source searches needs its
// own line here, or the program will not link.
template int Animation::_find(const Vector<TKey<Variant>> &, real_t) const;
template int Animation::_find(const Vector<TKey<TransformKey>> &, real_t) const;
template int Animation::_find(const Vector<MethodKey> &, real_t) const;
template int Animation::_find(const Vector<TKey<BezierKey>> &, real_t) const;
template int Animation::_find(const Vector<TKey<AudioKey>> &, real_t) const;
template int Animation::_find(const Vector<TKey<StringName>> &, real_t) const;

// Keys later than the new length stay in their tracks. A length of 0 is stored as 0.001.
void Animation::set_length(float p_length) {
	// Only a number below the least length is raised. Not a number is stored
	// as given: no sampler divides by the length (the key lookup at it finds
	// the last key, the range queries reduce into it and end), and the player
	// holds such an animation at position 0 when it loops.
	if (p_length < 0.001f) {
		p_length = 0.001f;
	}
	length = p_length;
	emit_changed();
}

void Animation::set_loop(bool p_enabled) {
	loop = p_enabled;
	emit_changed();
}

// Stored as given, with no lower bound, unlike the length.
void Animation::set_step(float p_step) {
	step = p_step;
	emit_changed();
}

// A negative position, or one at or past the end, appends: with three tracks, -1, 3 and 7 all
// become 3. Any other position pushes the track there and all later ones up by one, so indices
// held by callers may no longer fit.
int Animation::add_track(TrackType p_type, int p_at_pos) {
	if (p_at_pos < 0 || p_at_pos >= tracks.size()) {
		p_at_pos = tracks.size();
	}
	Track *track = nullptr;
	switch (p_type) {
		case TYPE_VALUE:
			track = memnew(ValueTrack);
			break;
		case TYPE_TRANSFORM:
			track = memnew(TransformTrack);
			break;
		case TYPE_METHOD:
			track = memnew(MethodTrack);
			break;
		case TYPE_BEZIER:
			track = memnew(BezierTrack);
			break;
		case TYPE_AUDIO:
			track = memnew(AudioTrack);
			break;
		case TYPE_ANIMATION:
			track = memnew(AnimationTrack);
			break;
		default:
			ERR_PRINT("Unknown track type");
	}
	if (track) {
		tracks.insert(p_at_pos, track);
	}
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
	return p_at_pos;
}

void Animation::remove_track(int p_track) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	// Deleted before the entry is removed, since the list holds the pointer. Later tracks then
	// move down one index.
	memdelete(tracks[p_track]);
	tracks.remove(p_track);
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
}

Animation::TrackType Animation::track_get_type(int p_track) const {
	// A bad index reports an error and gives the transform type, so the result alone does not tell
	// it from a real transform track.
	ERR_FAIL_INDEX_V(p_track, tracks.size(), TYPE_TRANSFORM);
	return tracks[p_track]->type;
}

void Animation::track_set_path(int p_track, const NodePath &p_path) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->path = p_path;
	// A new path counts as a change of the track list: it raises the version and sends
	// tracks_changed just as adding a track does.
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
}

NodePath Animation::track_get_path(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), NodePath());
	return tracks[p_track]->path;
}

// Nothing here keeps paths unique, so several tracks may share one; the lowest index wins.
int Animation::find_track(const NodePath &p_path) const {
	for (int i = 0; i < tracks.size(); i++) {
		if (tracks[i]->path == p_path) {
			return i;
		}
	}
	return -1;
}

// "Up" is towards the end of the list, as stored files and callers expect.
void Animation::track_move_up(int p_track) {
	// The last track has no place to move to and stays put, as does one with an index out of
	// range. With no tracks the bound is -1, so no index passes. The version and the signals
	// follow in either case.
	if (p_track >= 0 && p_track < (tracks.size() - 1)) {
		SWAP(tracks.write[p_track], tracks.write[p_track + 1]);
	}
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
}

// The mirror of track_move_up: it swaps towards index 0, where the first track stays put.
void Animation::track_move_down(int p_track) {
	if (p_track > 0 && p_track < tracks.size()) {
		SWAP(tracks.write[p_track], tracks.write[p_track - 1]);
	}
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
}

// The target is a gap in the list as it stands before the move, not a final index. Moving track 1
// of A, B, C, D to 3 takes B out, lowers the target to 2 and gives A, C, B, D.
void Animation::track_move_to(int p_track, int p_to_index) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	// One more than the last index is allowed: it is the gap after the last track.
	ERR_FAIL_INDEX(p_to_index, tracks.size() + 1);
	// Both values name a gap next to the track itself, so nothing would move and no signal is
	// sent.
	if (p_track == p_to_index || p_track == p_to_index - 1) {
		return;
	}
	// Kept in a local because remove only drops the list's pointer; the track itself lives on and
	// goes back in.
	Track *track = tracks[p_track];
	tracks.remove(p_track);
	// The removal moved every later track down one place.
	tracks.insert(p_to_index > p_track ? p_to_index - 1 : p_to_index, track);
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
}

void Animation::track_swap(int p_track, int p_with_track) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	ERR_FAIL_INDEX(p_with_track, tracks.size());
	// Unlike the move methods for one step, a swap that changes nothing sends no signal.
	if (p_track == p_with_track) {
		return;
	}
	SWAP(tracks.write[p_track], tracks.write[p_with_track]);
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
}

void Animation::clear() {
	// The list holds plain pointers, so shrinking it would not free the tracks; they must be
	// deleted first.
	for (int i = 0; i < tracks.size(); i++) {
		memdelete(tracks[i]);
	}
	tracks.resize(0);
	// Loop and length return to off and 1 second, while the step keeps its value.
	loop = false;
	length = 1;
	tracks_version++;
	emit_changed();
	emit_signal("tracks_changed");
}

// The track list itself is unchanged, so only changed is sent and tracks_version stays as it is.
void Animation::track_set_enabled(int p_track, bool p_enabled) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->enabled = p_enabled;
	emit_changed();
}

bool Animation::track_is_enabled(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), false);
	return tracks[p_track]->enabled;
}

// Sets the flag alone, without a signal.
void Animation::track_set_imported(int p_track, bool p_imported) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->imported = p_imported;
}

bool Animation::track_is_imported(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), false);
	return tracks[p_track]->imported;
}

void Animation::track_set_interpolation_type(int p_track, InterpolationType p_interp) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	// Accepts the values 0 to 2; a further interpolation type would need this bound raised.
	ERR_FAIL_INDEX(p_interp, 3);
	tracks[p_track]->interpolation = p_interp;
	emit_changed();
}

Animation::InterpolationType Animation::track_get_interpolation_type(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), INTERPOLATION_NEAREST);
	return tracks[p_track]->interpolation;
}

void Animation::track_set_interpolation_loop_wrap(int p_track, bool p_enable) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->loop_wrap = p_enable;
	emit_changed();
}

bool Animation::track_get_interpolation_loop_wrap(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), false);
	return tracks[p_track]->loop_wrap;
}

// A bad track index gives -1, which differs from the 0 of a track without keys.
int Animation::track_get_key_count(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	const Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_VALUE:
			return static_cast<const ValueTrack *>(t)->values.size();
		case TYPE_TRANSFORM:
			return static_cast<const TransformTrack *>(t)->transforms.size();
		case TYPE_METHOD:
			return static_cast<const MethodTrack *>(t)->methods.size();
		case TYPE_BEZIER:
			return static_cast<const BezierTrack *>(t)->values.size();
		case TYPE_AUDIO:
			return static_cast<const AudioTrack *>(t)->values.size();
		case TYPE_ANIMATION:
			return static_cast<const AnimationTrack *>(t)->values.size();
	}
	return -1;
}

// The time of key p_key of any list, or NAN when p_key is outside it.
template <class K>
static float _key_time(const Vector<K> &p_keys, int p_key) {
	// Narrowed to float so that track_find_key compares like with like. The range test takes in
	// the -1 and -2 that _find may return.
	return (p_key >= 0 && p_key < p_keys.size()) ? float(p_keys[p_key].time) : NAN;
}

// Without p_exact this gives the last key at or before p_time, within the tolerance of _find.
int Animation::track_find_key(int p_track, float p_time, bool p_exact) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	const Track *t = tracks[p_track];
	int k = -2;
	float key_time = 0;
	switch (t->type) {
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			k = _find(vt->values, p_time);
			key_time = _key_time(vt->values, k);
		} break;
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			k = _find(tt->transforms, p_time);
			key_time = _key_time(tt->transforms, k);
		} break;
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			k = _find(mt->methods, p_time);
			key_time = _key_time(mt->methods, k);
		} break;
		case TYPE_BEZIER: {
			const BezierTrack *bt = static_cast<const BezierTrack *>(t);
			k = _find(bt->values, p_time);
			key_time = _key_time(bt->values, k);
		} break;
		case TYPE_AUDIO: {
			const AudioTrack *at = static_cast<const AudioTrack *>(t);
			k = _find(at->values, p_time);
			key_time = _key_time(at->values, k);
		} break;
		case TYPE_ANIMATION: {
			const AnimationTrack *at = static_cast<const AnimationTrack *>(t);
			k = _find(at->values, p_time);
			key_time = _key_time(at->values, k);
		} break;
	}
	// Folds the two negative results of _find, no keys and before the first key, into a single -1.
	if (k < 0 || k >= track_get_key_count(p_track)) {
		return -1;
	}
	// _find accepts near times, but an exact lookup needs equal floats. For a key at 1.0, the time
	// 1.000005 finds it without p_exact and gives -1 with it.
	if (p_exact && key_time != p_time) {
		return -1;
	}
	return k;
}

// The key index is checked inside each case because its bound is the size of that type's own list.
// A bad index returns before the signal. Removing the last key leaves an empty track in place.
void Animation::track_remove_key(int p_track, int p_idx) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			ERR_FAIL_INDEX(p_idx, tt->transforms.size());
			tt->transforms.remove(p_idx);
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			ERR_FAIL_INDEX(p_idx, vt->values.size());
			vt->values.remove(p_idx);
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			ERR_FAIL_INDEX(p_idx, mt->methods.size());
			mt->methods.remove(p_idx);
		} break;
		case TYPE_BEZIER: {
			BezierTrack *bz = static_cast<BezierTrack *>(t);
			ERR_FAIL_INDEX(p_idx, bz->values.size());
			bz->values.remove(p_idx);
		} break;
		case TYPE_AUDIO: {
			AudioTrack *ad = static_cast<AudioTrack *>(t);
			ERR_FAIL_INDEX(p_idx, ad->values.size());
			ad->values.remove(p_idx);
		} break;
		case TYPE_ANIMATION: {
			AnimationTrack *an = static_cast<AnimationTrack *>(t);
			ERR_FAIL_INDEX(p_idx, an->values.size());
			an->values.remove(p_idx);
		} break;
	}
	emit_changed();
}

void Animation::track_remove_key_at_position(int p_track, float p_pos) {
	// The match is exact, so a position that is merely close to a key reports an error and removes
	// nothing.
	const int idx = track_find_key(p_track, p_pos, true);
	ERR_FAIL_COND(idx < 0);
	track_remove_key(p_track, idx);
}

float Animation::track_get_key_time(int p_track, int p_key_idx) const {
	// Both a bad track index and a bad key index give -1.
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	const Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, tt->transforms.size(), -1);
			return tt->transforms[p_key_idx].time;
		}
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, vt->values.size(), -1);
			return vt->values[p_key_idx].time;
		}
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, mt->methods.size(), -1);
			return mt->methods[p_key_idx].time;
		}
		case TYPE_BEZIER: {
			const BezierTrack *bt = static_cast<const BezierTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, bt->values.size(), -1);
			return bt->values[p_key_idx].time;
		}
		case TYPE_AUDIO: {
			const AudioTrack *at = static_cast<const AudioTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, at->values.size(), -1);
			return at->values[p_key_idx].time;
		}
		case TYPE_ANIMATION: {
			const AnimationTrack *at = static_cast<const AnimationTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, at->values.size(), -1);
			return at->values[p_key_idx].time;
		}
	}
	return -1;
}

// Takes the key out and inserts it again at its new time, where it may
// merge into the key already there (that key keeps its transition).
template <class K>
static K _take_key(Vector<K> &p_keys, int p_idx, float p_time) {
	// Copied out before the removal, which closes the gap and would leave a reference looking at
	// the following key.
	K key = p_keys[p_idx];
	key.time = p_time;
	p_keys.remove(p_idx);
	return key;
}

// The key may end up at another index, so callers must look it up again. With keys at 0, 1 and 2,
// moving key 0 to 1.5 makes it key 1. Moving it to 2 instead leaves two keys, the last with the
// moved key's value and the old transition of the key at 2.
void Animation::track_set_key_time(int p_track, int p_key_idx, float p_time) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, tt->transforms.size());
			// The key is taken out while the arguments are evaluated, before _insert starts. The
			// scan therefore cannot match the key's own old entry when the time shifts only
			// slightly.
			_insert(p_time, tt->transforms, _take_key(tt->transforms, p_key_idx, p_time));
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, vt->values.size());
			_insert(p_time, vt->values, _take_key(vt->values, p_key_idx, p_time));
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, mt->methods.size());
			_insert(p_time, mt->methods, _take_key(mt->methods, p_key_idx, p_time));
		} break;
		case TYPE_BEZIER: {
			BezierTrack *bt = static_cast<BezierTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, bt->values.size());
			_insert(p_time, bt->values, _take_key(bt->values, p_key_idx, p_time));
		} break;
		case TYPE_AUDIO: {
			AudioTrack *at = static_cast<AudioTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, at->values.size());
			_insert(p_time, at->values, _take_key(at->values, p_key_idx, p_time));
		} break;
		case TYPE_ANIMATION: {
			AnimationTrack *at = static_cast<AnimationTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, at->values.size());
			_insert(p_time, at->values, _take_key(at->values, p_key_idx, p_time));
		} break;
	}
}

// Bezier, audio and animation keys have no transition: 1.0 is read, and a
// write changes nothing but still signals.
float Animation::track_get_key_transition(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	const Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, tt->transforms.size(), -1);
			return tt->transforms[p_key_idx].transition;
		}
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, vt->values.size(), -1);
			return vt->values[p_key_idx].transition;
		}
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, mt->methods.size(), -1);
			return mt->methods[p_key_idx].transition;
		}
		// These types return before any look at the key index, so it is not checked for them.
		default:
			return 1;
	}
}

void Animation::track_set_key_transition(int p_track, int p_key_idx, float p_transition) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, tt->transforms.size());
			// Written in place: the transition plays no part in the order of keys, so nothing
			// needs inserting again.
			tt->transforms.write[p_key_idx].transition = p_transition;
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, vt->values.size());
			vt->values.write[p_key_idx].transition = p_transition;
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, mt->methods.size());
			mt->methods.write[p_key_idx].transition = p_transition;
		} break;
		default:
			break;
	}
	emit_changed();
}

// Frees the tracks still in the list, which the vector of plain pointers would not do. They are
// deleted through Track pointers, so Track needs a virtual destructor for the keys of each kind to
// be released.
Animation::~Animation() {
	for (int i = 0; i < tracks.size(); i++) {
		memdelete(tracks[i]);
	}
}
