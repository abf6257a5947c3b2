#ifndef QV_ANIMATION_TREE_H
#define QV_ANIMATION_TREE_H

// AnimationTree: plays the animations of an AnimationPlayer through a graph
// of AnimationNode resources. Each pass runs the graph, which appends the
// animations it wants with per-track weights, then folds them into one record
// per animated path (node, bone or property) and writes each record once.
// The values steering the graph live here as "parameters/..." properties,
// one per place of a node in the graph. A transform track may be chosen as
// root motion: its motion is collected instead of applied.
//
// Transform tracks drive the local transforms of Spatial nodes and the
// poses of Skeleton bones, as the player does.

#include "core/math/transform.h"
#include "core/templates/local_vector.h"
#include "core/templates/set.h"
#include "scene/animation/animation_node.h"
#include "scene/main/node.h"

class MethodBind;

class AnimationTree : public Node {
	QVCLASS(AnimationTree, Node);

public:
	enum AnimationProcessMode : int {
		ANIMATION_PROCESS_PHYSICS,
		ANIMATION_PROCESS_IDLE,
		ANIMATION_PROCESS_MANUAL,
	};

private:
	friend class AnimationNode;

	enum {
		MAX_GRAPH_DEPTH = 1024, // nesting the parameter walk follows (its native stack)
	};

	// One record per animated path; made for one track type, never retyped.
	struct TrackCache {
		bool is_root_motion = false; // the path equals root_motion_track (set every pass)
		uint64_t setup_counter = 0; // the rebuild that last found the track
		uint64_t process_counter = 0; // the pass that last started accumulating here
		Animation::TrackType track_type = Animation::TYPE_ANIMATION;
		Object *target = nullptr; // checked through target_id before every use
		ObjectID target_id = 0;
		virtual ~TrackCache() {}
	};
	struct TrackCacheTransform : public TrackCache {
		bool skeleton = false; // a bone of a Skeleton is the target
		int bone_index = -1;
		Vector3 location;
		Quat rotation;
		float rotation_weight_sum = 0; // weights folded into rotation this pass
		Vector3 scale;
	};
	struct TrackCacheValue : public TrackCache {
		Variant value;
		Vector<StringName> property_subpath;
	};
	struct TrackCacheMethod : public TrackCache {};
	struct TrackCacheBezier : public TrackCache {
		float value = 0;
		Vector<StringName> property_subpath;
	};
	struct TrackCacheAudio : public TrackCache {
		bool playing = false;
		float start_time = 0;
		float play_length = 0; // seconds after start_time it stops; 0 for no limit
	};
	struct TrackCacheAnimation : public TrackCache {
		bool playing = false; // this tree started the nested player
	};

	HashMap<NodePath, TrackCache *> track_cache; // owns every record
	LocalVector<TrackCache *> track_list; // the records of track_cache in slot order, as of the last rebuild
	Set<TrackCache *> playing_tracks; // audio and animation records started and not stopped; all in track_cache

	Ref<AnimationNode> tree_root;
	AnimationProcessMode process_mode = ANIMATION_PROCESS_IDLE;
	bool active = false;
	NodePath animation_player;
	AnimationNode::State state;
	bool cache_ready = false; // track_cache matches the player's animations
	uint64_t setup_counter = 1; // raised by every rebuild
	uint64_t process_counter = 1; // raised by every pass that got past validation, and once more between a first pass's seek and step
	bool first_pass_pending = true; // the next pass first seeks the graph to 0
	NodePath root_motion_track;
	Transform root_motion_transform; // motion of the last pass; identity when none
	uint64_t pass_serial = 0; // raised by every pass and every clear of the records: a running pass stops when it moved

	bool parameters_stale = true; // the list and the path map must be rebuilt before use
	List<PropertyInfo> parameter_properties; // graph order, full names
	// A parameter at its place: its full name and its value's place in
	// parameter_values (whose entries never move or go).
	struct ParameterSlot {
		StringName full;
		Variant *value = nullptr;
	};
	HashMap<StringName, HashMap<StringName, ParameterSlot>> property_parent_map; // base path -> parameter -> slot
	HashMap<StringName, Variant> parameter_values; // full name -> value; never shrinks
	ObjectID connected_player_id = 0; // whose "caches_cleared" reaches _clear_caches

	// Parameters (animation_tree.cpp).
	void _update_properties();
	void _update_properties_for_node(const String &p_base_path, Ref<AnimationNode> p_node, Vector<const AnimationNode *> &r_path);
	void _tree_changed();

	// Records and passes (animation_tree_process.cpp).
	// What a track of an animation resolved to at the last rebuild.
	enum SlotFault : uint8_t {
		SLOT_OK,
		SLOT_ROOT_MOTION, // fine, and the root-motion track
		SLOT_NO_RECORD,
		SLOT_OTHER_TYPE, // the record is of another track type
		SLOT_NOT_MAPPED,
		SLOT_OUT_OF_RANGE,
	};
	struct AnimationSlots {
		uint64_t setup = 0; // the rebuild it was resolved against
		uint64_t tracks_version = 0; // the animation's track list when resolved
		NodePath root_motion; // root_motion_track when resolved
		LocalVector<TrackCache *> tracks; // per track; null without a record
		LocalVector<int> slots; // per track; -1 when not mapped
		LocalVector<uint8_t> fault; // per track, a SlotFault
	};
	HashMap<ObjectID, AnimationSlots> animation_slots; // by animation; emptied with the records
	int pass_depth = 0; // passes under way (a handler may start another)
	LocalVector<AnimationNode::BlendedAnimation> blend_scratch; // the outermost pass's entries, kept for its capacity
	LocalVector<TrackCache *> apply_scratch; // the outermost pass's records to write
	LocalVector<TrackCache *> retired_tracks; // cleared during a pass; destroyed when it ends
	TrackCache *_make_track(Animation::TrackType p_type, const StringName &p_animation, const NodePath &p_path, Node *p_node, Object *p_target, const Vector<StringName> &p_leftover);
	void _destroy_track(TrackCache *p_track);
	bool _update_caches(AnimationPlayer *p_player);
	void _clear_caches();
	void _node_removed(Node *p_node);
	void _process_graph(float p_delta);
	void _process_graph_body(float p_delta);
	bool _first_touch(TrackCache *p_track);
	const AnimationSlots &_slots_for(const Animation *p_animation);
	void _blend_tracks(const AnimationNode::BlendedAnimation &p_blended, bool p_can_call, uint64_t p_serial);
	void _fold_transform(TrackCacheTransform *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, float w);
	void _fold_value(TrackCacheValue *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, float w);
	void _fold_method(TrackCache *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, bool p_can_call);
	void _fold_audio(TrackCacheAudio *t, const AnimationNode::BlendedAnimation &p_blended, int p_track, float w);
	void _fold_animation(TrackCacheAnimation *t, const AnimationNode::BlendedAnimation &p_blended, int p_track);
	void _apply_tracks(uint64_t p_pass_counter, uint64_t p_serial);
	void _stop_playing_tracks();
	void _set_process(bool p_process);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_tree_root(const Ref<AnimationNode> &p_root);
	Ref<AnimationNode> get_tree_root() const { return tree_root; }
	void set_active(bool p_active);
	bool is_active() const { return active; }
	void set_process_mode(AnimationProcessMode p_mode);
	AnimationProcessMode get_process_mode() const { return process_mode; }
	void set_animation_player(const NodePath &p_player) { animation_player = p_player; }
	NodePath get_animation_player() const { return animation_player; }
	void set_root_motion_track(const NodePath &p_track) { root_motion_track = p_track; }
	NodePath get_root_motion_track() const { return root_motion_track; }
	Transform get_root_motion_transform() const { return root_motion_transform; }

	void rename_parameter(const String &p_base, const String &p_new_base);
	void advance(float p_time);

	String get_configuration_warning() const override;

	AnimationTree() {}
	~AnimationTree() override;
};

#endif // QV_ANIMATION_TREE_H
