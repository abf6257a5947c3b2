// Animation sampling: a track's value at a time, and the keys a time step
// passed. Everything here is const and keeps nothing between calls.

#include "scene/resources/animation.h"

#include "core/math/math_funcs.h"
#include "core/math/aabb.h"
#include "core/math/rect2.h"
#include "core/math/vector_interpolation.h"

// A time difference this small divides nothing.
static QV_ALWAYS_INLINE bool _is_zero_span(float p_d) {
	return Math::abs((double)p_d) < 0.00001;
}

// Two keys at the same time give a fraction of 0, hence the earlier key, and not an infinite or
// NaN weight. Otherwise 0.25 into a span of 0.5 gives 0.5.
static QV_ALWAYS_INLINE float _fraction(float p_from, float p_span) {
	return _is_zero_span(p_span) ? 0.0f : p_from / p_span;
}

// fmod made non-negative for a positive modulus, without a negative zero.
static QV_ALWAYS_INLINE float _posmod(float p_x, float p_len) {
	float r = Math::fmod(p_x, p_len);
	// fmod keeps the sign of p_x, so a time before the loop start needs one length added: -0.2 in
	// a loop of 1 becomes 0.8, while 2.5 gives 0.5 at once.
	if ((r < 0 && p_len > 0) || (r > 0 && p_len < 0)) {
		r += p_len;
	}
	return r + 0.0f;
}

// Blends of the two key kinds that value and transform tracks sample.

static Variant _blend_linear(const Variant &a, const Variant &b, float c) {
	Variant dst;
	if (a.get_type() == Variant::DICTIONARY && b.get_type() == Variant::DICTIONARY) {
		// Dictionaries do not blend; the earlier key holds until the next.
		return a;
	}
	Variant::interpolate(a, b, c, dst);
	return dst;
}

static Variant _blend_cubic(const Variant &pre, const Variant &a, const Variant &b, const Variant &post, float c) {
	const Variant::Type types[4] = { pre.get_type(), a.get_type(), b.get_type(), post.get_type() };
	bool all_numbers = true;
	bool one_type = true;
	for (int i = 0; i < 4; i++) {
		all_numbers = all_numbers && (types[i] == Variant::REAL || types[i] == Variant::INT);
		one_type = one_type && types[i] == types[0];
	}
	// Four ints blend linearly; any float among numbers makes a float spline.
	const bool any_real = types[0] == Variant::REAL || types[1] == Variant::REAL || types[2] == Variant::REAL || types[3] == Variant::REAL;
	if (all_numbers && any_real) {
		return catmull_rom<real_t>(pre, a, b, post, c);
	}
	// Mixed types that aren't all numbers can't be splined, so the earlier key holds. The outer
	// keys count too: a string in pre stops the blend between two Vector2 keys.
	if (!one_type) {
		return a;
	}
	switch (types[0]) {
		case Variant::VECTOR2:
			return Vector2(a).cubic_interpolate(b, pre, post, c);
		case Variant::RECT2: {
			const Rect2 ra = a, rb = b, rpre = pre, rpost = post;
			return Rect2(ra.position.cubic_interpolate(rb.position, rpre.position, rpost.position, c),
					ra.size.cubic_interpolate(rb.size, rpre.size, rpost.size, c));
		}
		case Variant::VECTOR3:
			return Vector3(a).cubic_interpolate(b, pre, post, c);
		case Variant::QUAT:
			return Quat(a).cubic_slerp(b, pre, post, c);
		case Variant::AABB: {
			const ::AABB ra = a, rb = b, rpre = pre, rpost = post;
			return ::AABB(ra.position.cubic_interpolate(rb.position, rpre.position, rpost.position, c),
					ra.size.cubic_interpolate(rb.size, rpre.size, rpost.size, c));
		}
		// Four ints end up here, as do types without a spline in this switch. The outer keys then
		// have no effect.
		default:
			return _blend_linear(a, b, c);
	}
}

// Overloading the two blend names lets _interpolate serve Variant and TransformKey values alike.
// Rotations use slerp because a componentwise blend of two quaternions wouldn't keep unit length.
static Animation::TransformKey _blend_linear(const Animation::TransformKey &a, const Animation::TransformKey &b, float c) {
	Animation::TransformKey r;
	r.location = a.location.linear_interpolate(b.location, c);
	r.rotation = a.rotation.slerp(b.rotation, c);
	r.scale = a.scale.linear_interpolate(b.scale, c);
	return r;
}

static Animation::TransformKey _blend_cubic(const Animation::TransformKey &pre, const Animation::TransformKey &a, const Animation::TransformKey &b, const Animation::TransformKey &post, float c) {
	Animation::TransformKey r;
	r.location = a.location.cubic_interpolate(b.location, pre.location, post.location, c);
	r.rotation = a.rotation.cubic_slerp(b.rotation, pre.rotation, post.rotation, c);
	r.scale = a.scale.cubic_interpolate(b.scale, pre.scale, post.scale, c);
	return r;
}

// Picks the two keys around the time (and their outer neighbours for
// cubic), wraps around the loop end, shapes the fraction by the key's
// transition and blends.
template <class T>
T Animation::_interpolate(const Vector<TKey<T>> &p_keys, real_t p_time, InterpolationType p_interp, bool p_loop_wrap, bool *p_ok) const {
	// last is the final key within the animation's length, so a key past the end isn't used as the
	// next neighbour. A negative result means there is no such key, and p_ok tells the caller that
	// the returned T() is not a value.
	const int last = _find(p_keys, length);
	if (last < 0) {
		*p_ok = false;
		return T();
	}
	*p_ok = true;
	if (last == 0) {
		return p_keys[0].value;
	}
	int idx = _find(p_keys, p_time);
	if (idx == -2) {
		*p_ok = false;
	}
	ERR_FAIL_COND_V(idx == -2, T());
	int next = 0;
	float c = 0;
	if (loop && p_loop_wrap) {
		if (idx >= 0) {
			if (idx < last) {
				next = idx + 1;
				c = _fraction(p_time - p_keys[idx].time, p_keys[next].time - p_keys[idx].time);
			} else {
				// After the last key the segment runs over the loop end to the first key. With
				// length 1 and keys at 0.2 and 0.8, time 0.9 gives 0.1 / (0.2 + 0.2) = 0.25.
				next = 0;
				c = _fraction(p_time - p_keys[idx].time, (length - p_keys[idx].time) + p_keys[next].time);
			}
		} else {
			idx = last;
			next = 0;
			// Before the first key the segment began at the last key of the previous pass. In the
			// same example endtime is 0.2, so time 0.1 gives (0.2 + 0.1) / (0.2 + 0.2) = 0.75.
			float endtime = length - p_keys[idx].time;
			if (endtime < 0) {
				endtime = 0;
			}
			c = _fraction(endtime + p_time, endtime + p_keys[next].time);
		}
	} else {
		if (idx >= 0) {
			if (idx < last) {
				next = idx + 1;
				c = _fraction(p_time - p_keys[idx].time, p_keys[next].time - p_keys[idx].time);
			} else {
				next = idx;
			}
		} else if (loop) {
			// A looping track without wrap extends its first key back to the start. Without
			// looping there is no value before the first key.
			idx = next = 0;
		} else {
			*p_ok = false;
			return T();
		}
	}
	const float tr = p_keys[idx].transition;
	// The earlier key's transition rules the whole segment: 0 holds its value until the next key,
	// 1 leaves the fraction as it is, and other values bend it through ease.
	if (tr == 0 || idx == next) {
		return p_keys[idx].value;
	}
	if (tr != 1.0f) {
		c = (float)Math::ease(c, tr);
	}
	switch (p_interp) {
		case INTERPOLATION_LINEAR:
			return _blend_linear(p_keys[idx].value, p_keys[next].value, c);
		case INTERPOLATION_CUBIC: {
			// At the ends of the list the outer neighbour is the key itself, doubled. With last =
			// 3, the segment from 0 to 1 uses keys 0, 0, 1, 2, and the one that wraps from 3 to 0
			// uses 2, 3, 0, 1.
			const int pre = idx > 0 ? idx - 1 : 0;
			const int post = next < last ? next + 1 : next;
			return _blend_cubic(p_keys[pre].value, p_keys[idx].value, p_keys[next].value, p_keys[post].value, c);
		}
		default:
			return p_keys[idx].value;
	}
}

Variant Animation::value_track_interpolate(int p_track, float p_time) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), 0);
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_VALUE, Variant());
	const ValueTrack *vt = static_cast<const ValueTrack *>(t);
	// Discrete and trigger tracks hold each key until the next.
	const bool holds = vt->update_mode == UPDATE_DISCRETE || vt->update_mode == UPDATE_TRIGGER;
	bool ok = false;
	const Variant res = _interpolate(vt->values, p_time, holds ? INTERPOLATION_NEAREST : vt->interpolation, vt->loop_wrap, &ok);
	return ok ? res : Variant();
}

// The three outputs must not be null and are written only when OK is returned. ERR_UNAVAILABLE
// means a valid track that has no value at this time.
Error Animation::transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	const Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_TRANSFORM, ERR_INVALID_PARAMETER);
	const TransformTrack *tt = static_cast<const TransformTrack *>(t);
	bool ok = false;
	const TransformKey tk = _interpolate(tt->transforms, p_time, tt->interpolation, tt->loop_wrap, &ok);
	if (!ok) {
		return ERR_UNAVAILABLE;
	}
	*r_loc = tk.location;
	*r_rot = tk.rotation;
	*r_scale = tk.scale;
	return OK;
}

Array Animation::_transform_track_interpolate(int p_track, float p_time) const {
	Vector3 loc;
	Quat rot;
	Vector3 scale;
	transform_track_interpolate(p_track, p_time, &loc, &rot, &scale);
	Array ret;
	ret.push_back(loc);
	ret.push_back(rot);
	ret.push_back(scale);
	return ret;
}

// The segment between two bezier keys is a cubic Bezier in the plane
// (time offset, value); the curve parameter is found by bisection on time.
static Vector2 _bezier_point(float s, const Vector2 &p0, const Vector2 &p1, const Vector2 &p2, const Vector2 &p3) {
	const float u = 1.0f - s;
	return p0 * (u * u * u) + p1 * (3.0f * u * u * s) + p2 * (3.0f * u * s * s) + p3 * (s * s * s);
}

float Animation::bezier_track_interpolate(int p_track, float p_time) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), 0);
	const Track *track = tracks[p_track];
	ERR_FAIL_COND_V(track->type != TYPE_BEZIER, 0);
	const BezierTrack *bt = static_cast<const BezierTrack *>(track);
	const Vector<TKey<BezierKey>> &keys = bt->values;
	const int len = _find(keys, length) + 1;
	if (len <= 0) {
		return 0;
	}
	if (len == 1) {
		return keys[0].value.value;
	}
	const int idx = _find(keys, p_time);
	ERR_FAIL_COND_V(idx == -2, 0);
	if (idx < 0) {
		return keys[0].value.value;
	}
	// This test uses the whole list, so a key past the length still shapes the final segment: with
	// length 1 and keys at 0, 0.5 and 1.5, time 0.8 lies between 0.5 and 1.5. Looping plays no
	// part; the outer keys hold their values.
	if (idx >= keys.size() - 1) {
		return keys[keys.size() - 1].value.value;
	}
	const float duration = keys[idx + 1].time - keys[idx].time;
	const float t = p_time - keys[idx].time;
	// Times are relative to the earlier key, and handles are offsets from their own keys. A key at
	// 1 with value 0 and out handle (0.25, 0), and one at 2 with value 10 and in handle (-0.25,
	// 0), give p1 (0.25, 0), p2 (0.75, 10) and p3 (1, 10).
	const Vector2 p0(0, keys[idx].value.value);
	const Vector2 p1 = p0 + keys[idx].value.out_handle;
	const Vector2 p3(duration, keys[idx + 1].value.value);
	const Vector2 p2 = p3 + keys[idx + 1].value.in_handle;
	float low = 0;
	float high = 1;
	// Ten halvings narrow the curve parameter to a range of 1/1024. The search relies on time
	// growing along the curve; the line drawn between the two bracketing points below covers the
	// rest.
	for (int i = 0; i < 10; i++) {
		const float middle = (low + high) / 2;
		if (_bezier_point(middle, p0, p1, p2, p3).x < t) {
			low = middle;
		} else {
			high = middle;
		}
	}
	const Vector2 low_pos = _bezier_point(low, p0, p1, p2, p3);
	const Vector2 high_pos = _bezier_point(high, p0, p1, p2, p3);
	const float c = (t - low_pos.x) / (high_pos.x - low_pos.x);
	return low_pos.y + (high_pos.y - low_pos.y) * c;
}

// Lists the keys in [p_from, p_to); a range that ends exactly at the length
// reaches a little past it, so a key at the very end is passed too.
template <class K>
void Animation::_track_get_key_indices_in_range(const Vector<K> &p_keys, real_t from_time, real_t to_time, List<int> *p_indices) const {
	// With length 2, a step that ends at 2 searches up to 2.02, so a key at 2 isn't lost. A step
	// that also starts at the length isn't extended and doesn't list that key again.
	if (from_time != length && to_time == length) {
		to_time = (float)(length * 1.01);
	}
	int to = _find(p_keys, to_time);
	if (to < 0) {
		return;
	}
	// A key exactly at the end of the step is left for the next step, which starts there, so two
	// steps in a row don't both list it.
	if (p_keys[to].time >= to_time) {
		to--;
	}
	if (to < 0) {
		return;
	}
	int from = _find(p_keys, from_time);
	if (from < 0 || p_keys[from].time < from_time) {
		from++;
	}
	const int max = p_keys.size();
	for (int i = from; i <= to; i++) {
		ERR_CONTINUE(i < 0 || i >= max);
		p_indices->push_back(i);
	}
}

// As the shared rule, with a smaller end extension and a zero step exactly
// on a key listing that key.
void Animation::_value_track_get_key_indices_in_range(const ValueTrack *vt, real_t from_time, real_t to_time, List<int> *p_indices) const {
	if (from_time != length && to_time == length) {
		to_time = (float)(length * 1.001);
	}
	int to = _find(vt->values, to_time);
	if (to < 0) {
		return;
	}
	// Must come before the half-open test below, which would drop the key.
	if (from_time == to_time && vt->values[to].time == from_time) {
		p_indices->push_back(to);
		return;
	}
	if (vt->values[to].time >= to_time) {
		to--;
	}
	if (to < 0) {
		return;
	}
	int from = _find(vt->values, from_time);
	if (from < 0 || vt->values[from].time < from_time) {
		from++;
	}
	const int max = vt->values.size();
	for (int i = from; i <= to; i++) {
		ERR_CONTINUE(i < 0 || i >= max);
		p_indices->push_back(i);
	}
}

void Animation::_method_track_get_key_indices_in_range(const MethodTrack *mt, real_t from_time, real_t to_time, List<int> *p_indices) const {
	_track_get_key_indices_in_range(mt->methods, from_time, to_time, p_indices);
}

// The step's two ends, low first; looping reduces them into the loop (the
// value query always, the others only when outside it), non-looping clamps.
// True when the step crossed the loop end.
static bool _step_range(float p_time, float p_delta, float p_length, bool p_loop, bool p_always_wrap, float *r_from, float *r_to) {
	// A negative delta puts from after to, and the swap makes it a forward range: time 0.2 with
	// delta -0.1 covers 0.2 to 0.3. Keys of a backward step are therefore listed in rising order
	// too.
	float from = p_time - p_delta;
	float to = p_time;
	if (from > to) {
		SWAP(from, to);
	}
	if (p_loop) {
		// With length 1, time 0.1 and delta 0.3, from is -0.2 and becomes 0.8, so it lies after to
		// and the step has crossed the loop end.
		if (p_always_wrap || from > p_length || from < 0) {
			from = _posmod(from, p_length);
		}
		if (p_always_wrap || to > p_length || to < 0) {
			to = _posmod(to, p_length);
		}
	} else {
		from = CLAMP(from, 0.0f, p_length);
		to = CLAMP(to, 0.0f, p_length);
	}
	*r_from = from;
	*r_to = to;
	return p_loop && from > to;
}

// Found indices are appended to p_indices, which isn't cleared first. Value tracks use the shared
// rule here, so results can differ from value_track_get_key_indices at the loop end and for a zero
// delta.
void Animation::track_get_key_indices_in_range(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	ERR_FAIL_INDEX(p_track, tracks.size());
	const Track *t = tracks[p_track];
	float from, to;
	// Every track type lists through the shared rule over its own key list.
	auto list = [&](float p_from, float p_to) {
		switch (t->type) {
			case TYPE_VALUE:
				_track_get_key_indices_in_range(static_cast<const ValueTrack *>(t)->values, p_from, p_to, p_indices);
				break;
			case TYPE_TRANSFORM:
				_track_get_key_indices_in_range(static_cast<const TransformTrack *>(t)->transforms, p_from, p_to, p_indices);
				break;
			case TYPE_METHOD:
				_track_get_key_indices_in_range(static_cast<const MethodTrack *>(t)->methods, p_from, p_to, p_indices);
				break;
			case TYPE_BEZIER:
				_track_get_key_indices_in_range(static_cast<const BezierTrack *>(t)->values, p_from, p_to, p_indices);
				break;
			case TYPE_AUDIO:
				_track_get_key_indices_in_range(static_cast<const AudioTrack *>(t)->values, p_from, p_to, p_indices);
				break;
			case TYPE_ANIMATION:
				_track_get_key_indices_in_range(static_cast<const AnimationTrack *>(t)->values, p_from, p_to, p_indices);
				break;
		}
	};
	if (_step_range(p_time, p_delta, length, loop, false, &from, &to)) {
		// The tail before the loop end comes first and the head from 0 second, as in forward play.
		// Passing length itself triggers the small extension that catches a key at the very end.
		list(from, length);
		list(0, to);
		return;
	}
	list(from, to);
}

void Animation::value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	ERR_FAIL_INDEX(p_track, tracks.size());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_VALUE);
	const ValueTrack *vt = static_cast<const ValueTrack *>(t);
	float from, to;
	// Both ends are reduced even at exactly the length. A step from 0.9 to 1 in a loop of 1
	// becomes 0.9 to 0 and is split; its second part is a zero step at 0, which lists a key placed
	// there.
	if (_step_range(p_time, p_delta, length, loop, true, &from, &to)) {
		_value_track_get_key_indices_in_range(vt, from, length, p_indices);
		_value_track_get_key_indices_in_range(vt, 0, to, p_indices);
		return;
	}
	_value_track_get_key_indices_in_range(vt, from, to, p_indices);
}

// A zero delta lists nothing, because the range is empty and the zero-step rule belongs to value
// tracks. Time standing still on a key thus doesn't report its call again.
void Animation::method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	ERR_FAIL_INDEX(p_track, tracks.size());
	const Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_METHOD);
	const MethodTrack *mt = static_cast<const MethodTrack *>(t);
	float from, to;
	if (_step_range(p_time, p_delta, length, loop, false, &from, &to)) {
		_method_track_get_key_indices_in_range(mt, from, length, p_indices);
		_method_track_get_key_indices_in_range(mt, 0, to, p_indices);
		return;
	}
	_method_track_get_key_indices_in_range(mt, from, to, p_indices);
}

static PoolVector<int> _to_pool(const List<int> &p_list) {
	PoolVector<int> ret;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

PoolVector<int> Animation::_value_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	// A failed check leaves the list empty, so the result is an empty pool array.
	value_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return _to_pool(idxs);
}

PoolVector<int> Animation::_method_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	method_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return _to_pool(idxs);
}
