#ifndef QV_ANIMATION_TREE_PLAYER_H
#define QV_ANIMATION_TREE_PLAYER_H

// AnimationTreePlayer: blends the animations of a graph of fixed node kinds
// (one-shots, mixes, 2/3/4-way blends, time scale and seek, transitions)
// into properties, 3D transforms and bones of the nodes below its base
// node. Animation nodes may take their animation by name from a master
// AnimationPlayer.
//
// A pass (idle, physics or advance) evaluates the graph from the output
// node, which gives every reached animation node a time and a weight per
// track; the tracks are then summed per target into a shared record and
// every target is written once. Method tracks call out in the middle of
// the sum: a called method may edit the graph or free the player, so
// removed records are kept until the pass is over, a nested pass is
// refused, and targets are checked by their instance id before each use.
//
// Transform targets are the local transforms of Spatial nodes and the
// poses of Skeleton bones.

#include "core/templates/hash_map.h"
#include "core/templates/map.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"

class AnimationTreePlayer : public Node {
	QVCLASS(AnimationTreePlayer, Node);

public:
	enum AnimationProcessMode : int {
		ANIMATION_PROCESS_PHYSICS,
		ANIMATION_PROCESS_IDLE,
	};

	enum NodeType : int {
		NODE_OUTPUT,
		NODE_ANIMATION,
		NODE_ONESHOT,
		NODE_MIX,
		NODE_BLEND2,
		NODE_BLEND3,
		NODE_BLEND4,
		NODE_TIMESCALE,
		NODE_TIMESEEK,
		NODE_TRANSITION,
		NODE_MAX,
	};

	enum ConnectState : int {
		CONNECT_COMPLETE,
		CONNECT_INCOMPLETE,
		CONNECT_CYCLIC,
	};

	typedef HashMap<NodePath, bool> Filter; // holds enabled paths only, always true
	typedef HashMap<NodePath, float> WeightTable; // track path to weight; paths a filter introduced

	// One animated object (and bone); every track reaching it shares it.
	struct Track {
		Object *object = nullptr; // the resource the path reached, else the node; only used while object_id finds it
		ObjectID object_id = 0;
		bool spatial = false; // object is a node of class Spatial
		bool skeleton = false; // object is a node of class Skeleton
		int bone_index = -1; // a bone of the skeleton, or -1
		Vector<StringName> subpath; // property path inside object; empty for transforms and bones
		Vector3 location;
		Quat rotation;
		Vector3 scale_offset; // applied as (1, 1, 1) + scale_offset
		Variant value;
	};

	// Full instance ids: distinct objects never share a record.
	struct TrackKey {
		ObjectID object_id = 0;
		StringName subpath_name;
		int bone_index = -1;
		bool operator<(const TrackKey &p_right) const;
	};

private:
	struct Input {
		StringName source; // empty when unconnected
	};

	struct NodeBase {
		bool cycle_visited = false; // mark of the graph check, cleared before each check
		NodeType type = NODE_MAX;
		Point2 position;
		Vector<Input> inputs; // count fixed by kind, but for transitions (at least 1)
		virtual ~NodeBase() {}
	};

	struct NodeOut : public NodeBase {};

	struct TrackLink {
		int track_index = -1;
		Track *track = nullptr; // an entry of track_map; rebuilt with it
		float weight = 0;
	};

	struct AnimationNode : public NodeBase {
		Ref<Animation> animation;
		List<TrackLink> track_links; // one per track of animation whose target was found
		AnimationNode *next_reached = nullptr; // the chain of nodes reached by the current pass
		float time = 0;
		float step = 0;
		String master_animation; // the master player's animation taken, empty for none
		bool skip = false; // no track weighs above 0.00001 in this pass
		Filter filter;
	};

	struct OneShotNode : public NodeBase {
		bool active = false;
		bool start_pending = false; // started and not yet evaluated
		float fade_in = 0;
		float fade_out = 0;
		bool autorestart = false;
		float autorestart_delay = 1;
		float autorestart_random_delay = 0;
		bool mix = false; // the one-shot input adds on top of input 0 instead of fading it
		float time = 0;
		float remaining = 0;
		Filter filter;
	};

	struct MixNode : public NodeBase {
		float amount = 0;
	};

	struct Blend2Node : public NodeBase {
		float amount = 0;
		Filter filter;
	};

	struct Blend3Node : public NodeBase {
		float amount = 0;
	};

	struct Blend4Node : public NodeBase {
		Vector2 amount;
	};

	struct TimeScaleNode : public NodeBase {
		float scale = 1;
	};

	struct TimeSeekNode : public NodeBase {
		float seek_position = -1; // negative for no seek requested
	};

	struct TransitionNode : public NodeBase {
		struct InputData {
			bool auto_advance = false;
		};
		Vector<InputData> input_data; // parallel to inputs
		float previous_fade_left = 0;
		int previous = -1; // input fading out, -1 for none
		bool switched = false; // current changed and was not evaluated since
		float time = 0;
		int current = 0;
		float xfade = 0;
		void set_current(int p_current);
	};

	Map<TrackKey, Track> track_map;
	Map<StringName, NodeBase *> node_map; // owns its records; ordered by name identity
	Vector<NodeBase *> retired; // removed while a pass runs; freed when it ends
	StringName out_name = "out";
	NodePath base_path = NodePath("..");
	NodePath master_player;
	ConnectState connect_state = CONNECT_INCOMPLETE;
	AnimationNode *reached_animations = nullptr; // head of the chain of the last pass
	AnimationProcessMode animation_process_mode = ANIMATION_PROCESS_IDLE;
	bool processing = false;
	bool active = false;
	bool caches_dirty = true;
	bool reset_pending = true;
	int pass_depth = 0; // a pass under way; nested passes are refused

	enum {
		MAX_GRAPH_DEPTH = 1024, // longest path from the output the graph check accepts; evaluation recurses along it
	};

	NodeBase *_create_node(NodeType p_type) const;
	void _clear_cycle_marks();
	ConnectState _cycle_test(const StringName &p_at_node, int p_depth = 0);
	void _check_graph();
	void _update_sources();
	void _destroy_node(NodeBase *p_node);

	// Evaluation (animation_tree_player_eval.cpp).
	void _compute_weights(float *p_fallback_weight, WeightTable *p_weights, float p_coeff, const Filter *p_filter = nullptr, float p_filtered_coeff = 0);
	float _process_node(const StringName &p_node, AnimationNode **r_prev_anim, float p_time, bool p_seek = false, float p_fallback_weight = 1.0, WeightTable *p_weights = nullptr);
	float _process_animation_node(AnimationNode *an, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, WeightTable *p_weights);
	float _process_oneshot_node(OneShotNode *osn, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, WeightTable *p_weights);
	float _process_transition_node(TransitionNode *tn, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, WeightTable *p_weights);

	// Processing and track output (animation_tree_player_process.cpp).
	void _set_process(bool p_process, bool p_force = false);
	void _switch_processing(bool p_enable);
	void _recompute_caches(const StringName &p_node);
	Track *_find_track(const NodePath &p_path);
	void _process_animation(float p_delta);
	void _run_pass(float p_delta);
	void _clear_accumulators();
	void _blend_tracks();
	void _blend_link(AnimationNode *an, const TrackLink &p_link);
	void _apply_tracks();

	// Stored form (animation_tree_player_props.cpp).
	bool _read_graph(const Dictionary &p_data);
	void _read_node_entry(const Dictionary &p_entry, NodeType p_type, const StringName &p_id);
	Dictionary _write_node_entry(const StringName &p_id, const NodeBase *p_node) const;
	PoolVector<String> _get_node_list();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Graph (animation_tree_player.cpp).
	void add_node(NodeType p_type, const StringName &p_node);
	bool node_exists(const StringName &p_name) const;
	Error node_rename(const StringName &p_node, const StringName &p_new_name);
	NodeType node_get_type(const StringName &p_node) const;
	void node_set_position(const StringName &p_node, const Vector2 &p_pos);
	Point2 node_get_position(const StringName &p_node) const;
	int node_get_input_count(const StringName &p_node) const;
	StringName node_get_input_source(const StringName &p_node, int p_input) const;
	void remove_node(const StringName &p_node);
	Error connect_nodes(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input);
	bool are_nodes_connected(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) const;
	void disconnect_nodes(const StringName &p_node, int p_input);
	ConnectState get_connect_state() const { return connect_state; }
	void get_node_list(List<StringName> *p_node_list) const;

	void animation_node_set_animation(const StringName &p_node, const Ref<Animation> &p_animation);
	Ref<Animation> animation_node_get_animation(const StringName &p_node) const;
	void animation_node_set_master_animation(const StringName &p_node, const String &p_master_animation);
	String animation_node_get_master_animation(const StringName &p_node) const;
	float animation_node_get_position(const StringName &p_node) const;
	void animation_node_set_filter_path(const StringName &p_node, const NodePath &p_track_path, bool p_filter);

	void oneshot_node_set_fadein_time(const StringName &p_node, float p_time);
	float oneshot_node_get_fadein_time(const StringName &p_node) const;
	void oneshot_node_set_fadeout_time(const StringName &p_node, float p_time);
	float oneshot_node_get_fadeout_time(const StringName &p_node) const;
	void oneshot_node_set_autorestart(const StringName &p_node, bool p_active);
	bool oneshot_node_has_autorestart(const StringName &p_node) const;
	void oneshot_node_set_autorestart_delay(const StringName &p_node, float p_time);
	float oneshot_node_get_autorestart_delay(const StringName &p_node) const;
	void oneshot_node_set_autorestart_random_delay(const StringName &p_node, float p_time);
	float oneshot_node_get_autorestart_random_delay(const StringName &p_node) const;
	void oneshot_node_set_mix_mode(const StringName &p_node, bool p_mix);
	void oneshot_node_start(const StringName &p_node);
	void oneshot_node_stop(const StringName &p_node);
	bool oneshot_node_is_active(const StringName &p_node) const;
	void oneshot_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable);

	void mix_node_set_amount(const StringName &p_node, float p_amount);
	float mix_node_get_amount(const StringName &p_node) const;
	void blend2_node_set_amount(const StringName &p_node, float p_amount);
	float blend2_node_get_amount(const StringName &p_node) const;
	void blend2_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable);
	void blend3_node_set_amount(const StringName &p_node, float p_amount);
	float blend3_node_get_amount(const StringName &p_node) const;
	void blend4_node_set_amount(const StringName &p_node, const Vector2 &p_amount);
	Vector2 blend4_node_get_amount(const StringName &p_node) const;

	void timescale_node_set_scale(const StringName &p_node, float p_scale);
	float timescale_node_get_scale(const StringName &p_node) const;
	void timeseek_node_seek(const StringName &p_node, float p_pos);

	void transition_node_set_input_count(const StringName &p_node, int p_inputs);
	int transition_node_get_input_count(const StringName &p_node) const;
	void transition_node_delete_input(const StringName &p_node, int p_input);
	void transition_node_set_input_auto_advance(const StringName &p_node, int p_input, bool p_auto_advance);
	bool transition_node_has_input_auto_advance(const StringName &p_node, int p_input) const;
	void transition_node_set_xfade_time(const StringName &p_node, float p_time);
	float transition_node_get_xfade_time(const StringName &p_node) const;
	void transition_node_set_current(const StringName &p_node, int p_current);
	int transition_node_get_current(const StringName &p_node) const;

	void set_base_path(const NodePath &p_path);
	NodePath get_base_path() const { return base_path; }
	void set_master_player(const NodePath &p_path);
	NodePath get_master_player() const { return master_player; }

	String get_configuration_warning() const override { return String(); }

	// Processing (animation_tree_player_process.cpp).
	void set_active(bool p_active);
	bool is_active() const { return active; }
	void set_animation_process_mode(AnimationProcessMode p_mode);
	AnimationProcessMode get_animation_process_mode() const { return animation_process_mode; }
	void advance(float p_time);
	void reset();
	void recompute_caches();

	AnimationTreePlayer();
	~AnimationTreePlayer() override;
};

template <>
struct is_relocatable<AnimationTreePlayer::Input> : std::true_type {};
template <>
struct is_relocatable<AnimationTreePlayer::TransitionNode::InputData> : std::true_type {};

#endif // QV_ANIMATION_TREE_PLAYER_H
