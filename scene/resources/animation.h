#ifndef QV_ANIMATION_H
#define QV_ANIMATION_H

// Animation: the keyframe resource the animation player and the animation
// tree play. A length, a loop flag, an editing step and an ordered list of
// typed tracks, each with its keys sorted by time. A key inserted at nearly
// the time of another key replaces that key's time and value but keeps its
// transition. The samplers and key-range queries are const, keep nothing
// between calls and take no lock, so several players may read one animation.
//
// Edits emit "changed"; edits of the track list (add, remove, move, swap,
// clear, a path) emit "tracks_changed" right after it. Tracks are stored as
// the dynamic properties "tracks/N/type", "/path", "/interp", "/loop_wrap",
// "/imported", "/enabled" and "/keys" (animation_format.cpp).

#include "core/math/quat.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/object/resource.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"
#include "core/variant/variant.h"

class Animation : public Resource {
	QVCLASS(Animation, Resource);

public:
	// Of a fixed type: files and scripts hand these over as any int, which
	// the setters check; a value outside a plain enum's range is undefined.
	enum TrackType : int {
		TYPE_VALUE,
		TYPE_TRANSFORM,
		TYPE_METHOD,
		TYPE_BEZIER,
		TYPE_AUDIO,
		TYPE_ANIMATION,
	};
	enum InterpolationType : int {
		INTERPOLATION_NEAREST,
		INTERPOLATION_LINEAR,
		INTERPOLATION_CUBIC,
	};
	enum UpdateMode : int {
		UPDATE_CONTINUOUS,
		UPDATE_DISCRETE,
		UPDATE_TRIGGER,
		UPDATE_CAPTURE,
	};

	// The fields every key record starts with.
	struct Key {
		real_t transition = 1; // easing of the segment that starts at this key
		real_t time = 0; // seconds on the animation's time line
	};
	template <class T>
	struct TKey : public Key {
		T value;
	};
	struct TransformKey {
		Vector3 location;
		Quat rotation;
		Vector3 scale;
	};
	// Handles are offsets from the key's point (time, value); through the
	// typed operations an in handle never points forwards in time, an out
	// handle never backwards.
	struct BezierKey {
		Vector2 in_handle;
		Vector2 out_handle;
		real_t value = 0;
	};
	struct AudioKey {
		Ref<Resource> stream; // may be null
		real_t start_offset = 0; // seconds
		real_t end_offset = 0; // seconds
	};
	struct MethodKey : public Key {
		StringName method;
		Vector<Variant> params;
	};

	struct Track {
		TrackType type; // fixed by the record's class
		InterpolationType interpolation = INTERPOLATION_LINEAR;
		bool loop_wrap = true; // a looping animation blends from its last key to its first
		NodePath path; // the target the players resolve
		bool imported = false; // only stored and reported
		bool enabled = true; // the players skip disabled tracks
		explicit Track(TrackType p_type) :
				type(p_type) {}
		virtual ~Track() {}
	};
	struct ValueTrack : public Track {
		UpdateMode update_mode = UPDATE_CONTINUOUS;
		Vector<TKey<Variant>> values; // ascending time
		ValueTrack() :
				Track(TYPE_VALUE) {}
	};
	struct TransformTrack : public Track {
		Vector<TKey<TransformKey>> transforms; // ascending time
		TransformTrack() :
				Track(TYPE_TRANSFORM) {}
	};
	struct MethodTrack : public Track {
		Vector<MethodKey> methods; // ascending time
		MethodTrack() :
				Track(TYPE_METHOD) {}
	};
	struct BezierTrack : public Track {
		Vector<TKey<BezierKey>> values; // ascending time
		BezierTrack() :
				Track(TYPE_BEZIER) {}
	};
	struct AudioTrack : public Track {
		Vector<TKey<AudioKey>> values; // ascending time
		AudioTrack() :
				Track(TYPE_AUDIO) {}
	};
	struct AnimationTrack : public Track {
		Vector<TKey<StringName>> values; // ascending time
		AnimationTrack() :
				Track(TYPE_ANIMATION) {}
	};

private:
	Vector<Track *> tracks; // owned; a track's number is its position
	uint64_t tracks_version = 0; // raised by every edit of the track list or a path, before its signals
	real_t length = 1.0; // seconds; no number below 0.001
	real_t step = 0.1; // editing step, stored unchanged
	bool loop = false;

	// Sorted key storage (animation.cpp): the index that now holds p_key,
	// and the key at or last before p_time (-1 before the first, -2 empty).
	template <class K>
	int _insert(real_t p_time, Vector<K> &p_keys, const K &p_key);
	template <class K>
	int _find(const Vector<K> &p_keys, real_t p_time) const;

	// Sampling (animation_sampling.cpp).
	template <class T>
	T _interpolate(const Vector<TKey<T>> &p_keys, real_t p_time, InterpolationType p_interp, bool p_loop_wrap, bool *p_ok) const;
	template <class K>
	void _track_get_key_indices_in_range(const Vector<K> &p_keys, real_t from_time, real_t to_time, List<int> *p_indices) const;
	void _value_track_get_key_indices_in_range(const ValueTrack *vt, real_t from_time, real_t to_time, List<int> *p_indices) const;
	void _method_track_get_key_indices_in_range(const MethodTrack *mt, real_t from_time, real_t to_time, List<int> *p_indices) const;

	// Stored key lists (animation_format.cpp).
	bool _set_keys(int p_track, const Variant &p_value);
	Variant _get_keys(int p_track) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	QV_RESOURCE_BASE_EXTENSION("anim")

	// Length, loop and step.
	void set_length(float p_length);
	float get_length() const { return length; }
	void set_loop(bool p_enabled);
	bool has_loop() const { return loop; }
	void set_step(float p_step);
	float get_step() const { return step; }

	// The track list.
	int add_track(TrackType p_type, int p_at_pos = -1);
	void remove_track(int p_track);
	int get_track_count() const { return tracks.size(); }
	// Lets a reader that resolved the tracks once see that a path or a track changed since.
	uint64_t get_tracks_version() const { return tracks_version; }
	TrackType track_get_type(int p_track) const;
	void track_set_path(int p_track, const NodePath &p_path);
	NodePath track_get_path(int p_track) const;
	int find_track(const NodePath &p_path) const;
	void track_move_up(int p_track);
	void track_move_down(int p_track);
	void track_move_to(int p_track, int p_to_index);
	void track_swap(int p_track, int p_with_track);
	void clear();

	// Track flags.
	void track_set_enabled(int p_track, bool p_enabled);
	bool track_is_enabled(int p_track) const;
	void track_set_imported(int p_track, bool p_imported);
	bool track_is_imported(int p_track) const;
	void track_set_interpolation_type(int p_track, InterpolationType p_interp);
	InterpolationType track_get_interpolation_type(int p_track) const;
	void track_set_interpolation_loop_wrap(int p_track, bool p_enable);
	bool track_get_interpolation_loop_wrap(int p_track) const;

	// Keys of any track type.
	int track_get_key_count(int p_track) const;
	int track_find_key(int p_track, float p_time, bool p_exact = false) const;
	void track_remove_key(int p_track, int p_idx);
	void track_remove_key_at_position(int p_track, float p_pos);
	float track_get_key_time(int p_track, int p_key_idx) const;
	void track_set_key_time(int p_track, int p_key_idx, float p_time);
	float track_get_key_transition(int p_track, int p_key_idx) const;
	void track_set_key_transition(int p_track, int p_key_idx, float p_transition);

	// Key values (animation_keys.cpp): one Variant per key, whose form
	// depends on the track type.
	void track_insert_key(int p_track, float p_time, const Variant &p_key, float p_transition = 1);
	void track_set_key_value(int p_track, int p_key_idx, const Variant &p_value);
	Variant track_get_key_value(int p_track, int p_key_idx) const;

	int transform_track_insert_key(int p_track, float p_time, const Vector3 &p_loc, const Quat &p_rot = Quat(), const Vector3 &p_scale = Vector3());

	int bezier_track_insert_key(int p_track, float p_time, float p_value, const Vector2 &p_in_handle, const Vector2 &p_out_handle);
	void bezier_track_set_key_value(int p_track, int p_index, float p_value);
	void bezier_track_set_key_in_handle(int p_track, int p_index, const Vector2 &p_handle);
	void bezier_track_set_key_out_handle(int p_track, int p_index, const Vector2 &p_handle);
	float bezier_track_get_key_value(int p_track, int p_index) const;
	Vector2 bezier_track_get_key_in_handle(int p_track, int p_index) const;
	Vector2 bezier_track_get_key_out_handle(int p_track, int p_index) const;

	int audio_track_insert_key(int p_track, float p_time, const RES &p_stream, float p_start_offset = 0, float p_end_offset = 0);
	void audio_track_set_key_stream(int p_track, int p_key, const RES &p_stream);
	void audio_track_set_key_start_offset(int p_track, int p_key, float p_offset);
	void audio_track_set_key_end_offset(int p_track, int p_key, float p_offset);
	RES audio_track_get_key_stream(int p_track, int p_key) const;
	float audio_track_get_key_start_offset(int p_track, int p_key) const;
	float audio_track_get_key_end_offset(int p_track, int p_key) const;

	int animation_track_insert_key(int p_track, float p_time, const StringName &p_animation);
	void animation_track_set_key_animation(int p_track, int p_key, const StringName &p_animation);
	StringName animation_track_get_key_animation(int p_track, int p_key) const;

	StringName method_track_get_name(int p_track, int p_key_idx) const;
	Vector<Variant> method_track_get_params(int p_track, int p_key_idx) const;

	void value_track_set_update_mode(int p_track, UpdateMode p_mode);
	UpdateMode value_track_get_update_mode(int p_track) const;

	// Appends a copy of the track, with its settings and keys, to p_to_animation.
	void copy_track(int p_track, Ref<Animation> p_to_animation);

	// Sampling (animation_sampling.cpp).
	Variant value_track_interpolate(int p_track, float p_time) const;
	Error transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const;
	Array _transform_track_interpolate(int p_track, float p_time) const;
	float bezier_track_interpolate(int p_track, float p_time) const;

	// The keys a step from p_time - p_delta to p_time passed, appended to
	// p_indices in ascending order (wrapped ranges: the part up to the end
	// first, then the part from 0).
	void track_get_key_indices_in_range(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	void value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	void method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	PoolVector<int> _value_track_get_key_indices(int p_track, float p_time, float p_delta) const;
	PoolVector<int> _method_track_get_key_indices(int p_track, float p_time, float p_delta) const;

	Animation() {}
	~Animation() override;
};

// Keys hold handles to shared data only, so the key lists may move them.
template <class T>
struct is_relocatable<Animation::TKey<T>> : is_relocatable<T> {};
template <>
struct is_relocatable<Animation::TransformKey> : std::true_type {};
DECLARE_RELOCATABLE(Animation::AudioKey)
DECLARE_RELOCATABLE(Animation::MethodKey)

#endif // QV_ANIMATION_H
