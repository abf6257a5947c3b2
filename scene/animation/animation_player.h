#ifndef QV_ANIMATION_PLAYER_H
#define QV_ANIMATION_PLAYER_H

// AnimationPlayer: plays Animation resources from its library onto the
// nodes below its root node, with cross-fades, a queue and one shared target
// record per animated object (and bone), where the current animation and
// those fading out are blended before one write per target and frame step.
//
// A frame step (idle, physics, or advance by hand) advances the current
// animation and then each fading one, newest first; events (method calls,
// discrete and trigger keys, audio, sub-animations) act during the
// evaluation, values are written at its end. Handlers and called methods
// run inside the step and may play, stop, queue, change the library or
// free nodes: a step re-reads its records after every outgoing call, and a
// free of the player itself waits until the step is over.
//
// Transform tracks drive the local transforms of Spatial nodes and the
// poses of Skeleton bones.

#include "core/templates/map.h"
#include "core/templates/set.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"

class AnimationPlayer : public Node {
	QVCLASS(AnimationPlayer, Node);

public:
	enum AnimationProcessMode : int {
		ANIMATION_PROCESS_PHYSICS,
		ANIMATION_PROCESS_IDLE,
		ANIMATION_PROCESS_MANUAL,
	};
	enum AnimationMethodCallMode : int {
		ANIMATION_METHOD_CALL_DEFERRED,
		ANIMATION_METHOD_CALL_IMMEDIATE,
	};

private:
	enum {
		NODE_CACHE_UPDATE_MAX = 1024, // distinct targets of one kind written per frame step
	};

	// One animated object (and bone), shared by every track that reaches it.
	struct TrackNodeCache {
		struct PropertyAnim {
			TrackNodeCache *owner = nullptr;
			Vector<StringName> subpath; // the property path inside object
			Object *object = nullptr; // the reached resource, else the node
			ObjectID object_id = 0; // object's id, checked before every use
			Variant value_accum;
			uint64_t accum_pass = 0; // equals the player's pass while listed for the write-back
			Variant capture; // a capture track's starting value
		};
		struct BezierAnim {
			Vector<StringName> bezier_property;
			TrackNodeCache *owner = nullptr;
			float bezier_accum = 0;
			Object *object = nullptr;
			ObjectID object_id = 0;
			uint64_t accum_pass = 0;
		};

		Ref<Resource> resource; // the resource the path reached, if any
		Node *node = nullptr; // not kept alive; node_id is checked before every use
		ObjectID node_id = 0;
		bool spatial = false; // node is a Spatial (set for transform tracks)
		bool skeleton = false; // node is a Skeleton and a bone of it the target
		int bone_idx = -1;
		Vector3 loc_accum;
		Quat rot_accum;
		Vector3 scale_accum;
		uint64_t accum_pass = 0;
		bool audio_playing = false;
		float audio_start = 0;
		float audio_len = 0; // seconds until stopped; 0 for no limit
		bool animation_playing = false; // this player started the node's own animation
		Map<StringName, PropertyAnim> property_anim; // by the track path's joined subnames
		Map<StringName, BezierAnim> bezier_anim;
	};

	// Full instance ids: distinct objects never share a record.
	struct TrackNodeCacheKey {
		ObjectID id = 0;
		int bone_idx = -1;
		bool operator<(const TrackNodeCacheKey &p_right) const {
			if (id == p_right.id) {
				return bone_idx < p_right.bone_idx;
			}
			return id < p_right.id;
		}
	};

	struct AnimationData {
		String name; // equals the entry's key
		StringName next; // played after this one ends; empty for none
		Vector<TrackNodeCache *> node_cache; // one per track once resolved; null where a track did not resolve
		Ref<Animation> animation; // never null
	};

	struct BlendKey {
		StringName from;
		StringName to;
		bool operator<(const BlendKey &bk) const {
			return from == bk.from ? String(to) < String(bk.to) : String(from) < String(bk.from);
		}
	};

	struct PlaybackData {
		AnimationData *from = nullptr; // an entry of animation_set, or null
		float pos = 0;
		float speed_scale = 1.0; // negative plays backwards
	};

	struct Blend {
		PlaybackData data; // the animation fading out; it keeps advancing
		float blend_time = 0; // always above 0
		float blend_left = 0;
	};

	struct Playback {
		List<Blend> blend; // fading out, newest last
		PlaybackData current;
		StringName assigned; // kept after a stop
		bool seeked = false; // the next non-zero step treats tracks as seeked
		bool started = false; // play ran since the last frame step
	};

	Map<TrackNodeCacheKey, TrackNodeCache> node_cache_map; // owns every target record
	Set<TrackNodeCache *> playing_caches; // targets whose audio or sub-animation this player started

	TrackNodeCache *cache_update[NODE_CACHE_UPDATE_MAX];
	int cache_update_size = 0;
	TrackNodeCache::PropertyAnim *cache_update_prop[NODE_CACHE_UPDATE_MAX];
	int cache_update_prop_size = 0;
	TrackNodeCache::BezierAnim *cache_update_bezier[NODE_CACHE_UPDATE_MAX];
	int cache_update_bezier_size = 0;

	Map<StringName, AnimationData> animation_set;
	Map<BlendKey, float> blend_times; // above 0, or NaN
	Playback playback;
	List<StringName> queued;

	uint64_t accum_pass = 1; // raised at every frame step
	uint64_t cache_serial = 0; // raised by every clear of the caches: records read earlier are gone
	uint64_t fade_serial = 0; // raised whenever the fading list is emptied
	int step_depth = 0; // frame steps of this player under way (a sub-animation may nest one)
	bool end_reached = false; // the current animation reached an end in the step under way
	bool end_notify = false;
	bool end_handling = false; // the step under way is handling the end it reached (hand-over or finish)
	float speed_scale = 1.0;
	float default_blend_time = 0;
	String autoplay;
	AnimationProcessMode animation_process_mode = ANIMATION_PROCESS_IDLE;
	AnimationMethodCallMode method_call_mode = ANIMATION_METHOD_CALL_DEFERRED;
	bool processing = false; // the player wants per-frame processing
	bool active = true; // processing is allowed at all
	NodePath root = NodePath("..");
	bool playing = false;

	// Track target caches (animation_player_cache.cpp).
	void _ensure_node_caches(AnimationData *p_anim);
	void _node_removed(Node *p_node);
	void _animation_changed();
	void _stop_playing_caches();

	// Track evaluation and write-back (animation_player_process.cpp).
	void _animation_process_animation(AnimationData *p_anim, float p_time, float p_delta, float p_interp, bool p_is_current, bool p_seeked, bool p_started);
	void _process_value_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, float p_interp, bool p_is_current, bool p_started);
	void _process_method_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, bool p_can_call);
	void _process_audio_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, bool p_seeked);
	void _process_animation_track(TrackNodeCache *nc, const Ref<Animation> &a, int i, float p_time, float p_delta, bool p_seeked);
	void _accumulate_property(TrackNodeCache::PropertyAnim *pa, const Variant &p_value, float p_interp);
	void _animation_update_transforms();

	// Playback (animation_player.cpp).
	void _animation_process_data(PlaybackData &cd, float p_delta, float p_blend, bool p_seeked, bool p_started);
	void _animation_process(float p_delta);
	void _frame_step(float p_delta);
	void _set_process(bool p_process, bool p_force = false);
	void _drop_pending_end(); // the current animation was replaced during a step

	// Library (animation_player_library.cpp).
	void _unref_anim(const Ref<Animation> &p_anim);
	PoolVector<String> _get_animation_list() const;

protected:
	// Stored properties (animation_player_props.cpp).
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _validate_property(PropertyInfo &p_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	Error add_animation(const StringName &p_name, const Ref<Animation> &p_animation);
	void remove_animation(const StringName &p_name);
	void rename_animation(const StringName &p_name, const StringName &p_new_name);
	bool has_animation(const StringName &p_name) const;
	Ref<Animation> get_animation(const StringName &p_name) const;
	void get_animation_list(List<StringName> *p_animations) const;
	StringName find_animation(const Ref<Animation> &p_animation) const;

	void animation_set_next(const StringName &p_animation, const StringName &p_next);
	StringName animation_get_next(const StringName &p_animation) const;

	void set_blend_time(const StringName &p_animation1, const StringName &p_animation2, float p_time);
	float get_blend_time(const StringName &p_animation1, const StringName &p_animation2) const;
	void set_default_blend_time(float p_default) { default_blend_time = p_default; }
	float get_default_blend_time() const { return default_blend_time; }

	void play(const StringName &p_name = StringName(), float p_custom_blend = -1, float p_custom_scale = 1.0, bool p_from_end = false);
	void play_backwards(const StringName &p_name = StringName(), float p_custom_blend = -1);
	void queue(const StringName &p_name);
	PoolVector<String> get_queue();
	void clear_queue();
	void stop(bool p_reset = true);
	bool is_playing() const { return playing; }
	String get_current_animation() const;
	void set_current_animation(const String &p_anim);
	String get_assigned_animation() const;
	void set_assigned_animation(const String &p_anim);
	void set_active(bool p_active);
	bool is_active() const { return active; }

	void set_speed_scale(float p_speed) { speed_scale = p_speed; }
	float get_speed_scale() const { return speed_scale; }
	float get_playing_speed() const;

	void set_autoplay(const String &p_name);
	String get_autoplay() const { return autoplay; }

	void set_animation_process_mode(AnimationProcessMode p_mode);
	AnimationProcessMode get_animation_process_mode() const { return animation_process_mode; }
	void set_method_call_mode(AnimationMethodCallMode p_mode) { method_call_mode = p_mode; }
	AnimationMethodCallMode get_method_call_mode() const { return method_call_mode; }

	void seek(float p_time, bool p_update = false);
	float get_current_animation_position() const;
	float get_current_animation_length() const;
	void advance(float p_time);

	void set_root(const NodePath &p_root);
	NodePath get_root() const { return root; }
	void clear_caches();

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	AnimationPlayer() {}
	~AnimationPlayer() override {}
};

#endif // QV_ANIMATION_PLAYER_H
