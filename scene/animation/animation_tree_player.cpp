// AnimationTreePlayer's graph: the node records by kind, naming, inputs and
// connections, the check from the output node for unconnected inputs and
// cycles, and the per-kind settings. Every refusal is a guard report after
// which nothing changed.

#include "scene/animation/animation_tree_player.h"

#include "scene/animation/animation_player.h"

// The accessor guards: the name exists, then the record is of the kind.
#define ATP_NODE_OF(m_kind, m_record)                     \
	ERR_FAIL_COND(!node_map.has(p_node));                 \
	ERR_FAIL_COND(node_map[p_node]->type != m_kind);      \
	m_record *n = static_cast<m_record *>(node_map[p_node])
// The getters' form, with a const record. The kind test has to come before the static_cast, since
// type is the only evidence of which record the pointer holds. Both macros declare n in the
// caller's scope, so a method uses one of them once, before it touches n.
#define ATP_NODE_OF_V(m_kind, m_record, m_ret)            \
	ERR_FAIL_COND_V(!node_map.has(p_node), m_ret);        \
	ERR_FAIL_COND_V(node_map[p_node]->type != m_kind, m_ret); \
	const m_record *n = static_cast<const m_record *>(node_map[p_node])

// Compares object first, then bone, then subpath, going on to the next field only on a tie. Object
// 7, bone -1, subpath "b" sorts before object 7, bone 2, subpath "a", because the bones already
// decide. Two keys are the same map entry only when all three fields match.
bool AnimationTreePlayer::TrackKey::operator<(const TrackKey &p_right) const {
	if (object_id != p_right.object_id) {
		return object_id < p_right.object_id;
	}
	if (bone_index != p_right.bone_index) {
		return bone_index < p_right.bone_index;
	}
	return subpath_name < p_right.subpath_name;
}

// Starts a crossfade from the input now playing. With xfade 0.5, going from input 0 to input 2
// leaves previous 0, previous_fade_left 0.5, time 0 and current 2. Choosing the current input
// again changes nothing, so it neither restarts the clock nor begins another fade.
void AnimationTreePlayer::TransitionNode::set_current(int p_current) {
	ERR_FAIL_INDEX(p_current, inputs.size());
	if (current == p_current) {
		return;
	}
	// Has to be read before current is overwritten below, or the fade would start from the new
	// input itself.
	previous = current;
	previous_fade_left = xfade;
	time = 0;
	current = p_current;
	switched = true;
}

namespace {
// Inputs of a new record, by kind.
const int atp_inputs_on_creation[AnimationTreePlayer::NODE_MAX] = { 1, 0, 2, 2, 2, 3, 4, 1, 1, 1 };
} // namespace

// Allocates the record for a kind and sizes its inputs from the table above, but does not put it
// in node_map: the caller does that and so takes ownership. An unknown kind returns null before
// the table is indexed.
AnimationTreePlayer::NodeBase *AnimationTreePlayer::_create_node(NodeType p_type) const {
	NodeBase *n = nullptr;
	switch (p_type) {
		case NODE_OUTPUT: n = memnew(NodeOut); break;
		case NODE_ANIMATION: n = memnew(AnimationNode); break;
		case NODE_ONESHOT: n = memnew(OneShotNode); break;
		case NODE_MIX: n = memnew(MixNode); break;
		case NODE_BLEND2: n = memnew(Blend2Node); break;
		case NODE_BLEND3: n = memnew(Blend3Node); break;
		case NODE_BLEND4: n = memnew(Blend4Node); break;
		case NODE_TIMESCALE: n = memnew(TimeScaleNode); break;
		case NODE_TIMESEEK: n = memnew(TimeSeekNode); break;
		case NODE_TRANSITION: {
			TransitionNode *tn = memnew(TransitionNode);
			// Matches the one input the table gives a transition. input_data runs parallel to
			// inputs, so both need the same length from the start.
			tn->input_data.resize(1);
			n = tn;
		} break;
		default: return nullptr;
	}
	// The accessor guards rely on this tag to choose their cast, so it has to agree with the
	// record allocated above.
	n->type = p_type;
	n->inputs.resize(atp_inputs_on_creation[p_type]);
	return n;
}

// The output record exists from construction. add_node refuses its kind, and remove_node and
// node_rename refuse its name, so the graph check can start from out_name.
AnimationTreePlayer::AnimationTreePlayer() {
	NodeBase *out = _create_node(NODE_OUTPUT);
	out->position = Point2(40, 40);
	node_map[out_name] = out;
}

AnimationTreePlayer::~AnimationTreePlayer() {
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		memdelete(E->value());
	}
	// Records removed during a pass have already left node_map, so this loop and the one above
	// never delete the same record twice.
	for (int i = 0; i < retired.size(); i++) {
		memdelete(retired[i]);
	}
	node_map.clear();
	track_map.clear();
}

// A record removed inside a pass may still be in the reached chain.
void AnimationTreePlayer::_destroy_node(NodeBase *p_node) {
	if (pass_depth > 0) {
		retired.push_back(p_node);
	} else {
		memdelete(p_node);
	}
}

// Has to run before every walk from the output: a mark left by an earlier walk would make a sound
// graph look cyclic.
void AnimationTreePlayer::_clear_cycle_marks() {
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		E->value()->cycle_visited = false;
	}
}

// Walks depth first from a node towards its sources and returns the first problem met, so input
// order decides which one is reported when there are several. A name without a record and an
// overlong chain both count as incomplete.
AnimationTreePlayer::ConnectState AnimationTreePlayer::_cycle_test(const StringName &p_at_node, int p_depth) {
	ERR_FAIL_COND_V(!node_map.has(p_at_node), CONNECT_INCOMPLETE);
	// A graph from a file may chain any number of nodes; evaluation and the
	// cache rebuild recurse along every path, so an overlong one is never run.
	ERR_FAIL_COND_V_MSG(p_depth >= MAX_GRAPH_DEPTH, CONNECT_INCOMPLETE, "The node graph is too deep.");
	NodeBase *nb = node_map[p_at_node];
	// Marks are not taken back when the walk leaves a node. That works because connect_nodes lets
	// a node feed one input only: without a loop there is just one route to each node, so a second
	// arrival means a cycle.
	if (nb->cycle_visited) {
		return CONNECT_CYCLIC;
	}
	nb->cycle_visited = true;
	for (int i = 0; i < nb->inputs.size(); i++) {
		if (nb->inputs[i].source == StringName()) {
			return CONNECT_INCOMPLETE;
		}
		const ConnectState cs = _cycle_test(nb->inputs[i].source, p_depth + 1);
		if (cs != CONNECT_COMPLETE) {
			return cs;
		}
	}
	return CONNECT_COMPLETE;
}

// The state describes only what the output reaches. A detached node with empty inputs does not
// make the graph incomplete.
void AnimationTreePlayer::_check_graph() {
	_clear_cycle_marks();
	connect_state = _cycle_test(out_name);
}

void AnimationTreePlayer::add_node(NodeType p_type, const StringName &p_node) {
	ERR_FAIL_COND(p_type == NODE_OUTPUT);
	ERR_FAIL_COND(node_map.has(p_node));
	// Scripts hand over any int: a kind without a record is refused.
	ERR_FAIL_INDEX(p_type, NODE_MAX);
	node_map[p_node] = _create_node(p_type);
}

bool AnimationTreePlayer::node_exists(const StringName &p_name) const {
	return node_map.has(p_name);
}

// Moves the record to a new key and rewrites the inputs that name it. The record itself stays the
// same, so its settings, own inputs and position survive, and the shape of the graph needs no new
// check.
Error AnimationTreePlayer::node_rename(const StringName &p_node, const StringName &p_new_name) {
	if (p_new_name == p_node) {
		return OK;
	}
	ERR_FAIL_COND_V(!node_map.has(p_node), ERR_ALREADY_EXISTS);
	ERR_FAIL_COND_V(node_map.has(p_new_name), ERR_ALREADY_EXISTS);
	ERR_FAIL_COND_V(p_new_name == StringName(), ERR_INVALID_DATA);
	ERR_FAIL_COND_V(p_node == out_name, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(p_new_name == out_name, ERR_INVALID_DATA);

	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->value();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].source == p_node) {
				nb->inputs.write[i].source = p_new_name;
			}
		}
	}
	// The new key is filled before the old one is erased. The other way round, looking up the old
	// name would insert an empty entry and lose the record.
	node_map[p_new_name] = node_map[p_node];
	node_map.erase(p_node);
	return OK;
}

// A missing name also answers NODE_OUTPUT, after the guard report, so use node_exists to tell the
// two apart.
AnimationTreePlayer::NodeType AnimationTreePlayer::node_get_type(const StringName &p_node) const {
	ERR_FAIL_COND_V(!node_map.has(p_node), NODE_OUTPUT);
	return node_map[p_node]->type;
}

void AnimationTreePlayer::node_set_position(const StringName &p_node, const Vector2 &p_pos) {
	ERR_FAIL_COND(!node_map.has(p_node));
	node_map[p_node]->position = p_pos;
}

Point2 AnimationTreePlayer::node_get_position(const StringName &p_node) const {
	ERR_FAIL_COND_V(!node_map.has(p_node), Point2());
	return node_map[p_node]->position;
}

// Returns -1 for a missing node, because 0 is a real count: animation nodes are created without
// inputs.
int AnimationTreePlayer::node_get_input_count(const StringName &p_node) const {
	ERR_FAIL_COND_V(!node_map.has(p_node), -1);
	return node_map[p_node]->inputs.size();
}

// An empty name means an unconnected input, but is also the answer to a refused call.
StringName AnimationTreePlayer::node_get_input_source(const StringName &p_node, int p_input) const {
	ERR_FAIL_COND_V(!node_map.has(p_node), StringName());
	ERR_FAIL_INDEX_V(p_input, node_map[p_node]->inputs.size(), StringName());
	return node_map[p_node]->inputs[p_input].source;
}

void AnimationTreePlayer::remove_node(const StringName &p_node) {
	ERR_FAIL_COND(!node_map.has(p_node));
	ERR_FAIL_COND(p_node == out_name);

	// Inputs fed by the node are emptied first, so that none keeps a name without a record, which
	// the walk would report as an error.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->value();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].source == p_node) {
				nb->inputs.write[i].source = StringName();
			}
		}
	}
	NodeBase *removed = node_map[p_node];
	node_map.erase(p_node);
	_destroy_node(removed);
	_check_graph();
	caches_dirty = true;
}

// Returns the state of the whole graph after the change, not just of this link. Connecting A to a
// mix before the mix reaches the output gives ERR_UNCONFIGURED, yet the link is stored. A cyclic
// result leaves the link in place as well.
Error AnimationTreePlayer::connect_nodes(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) {
	ERR_FAIL_COND_V(!node_map.has(p_src_node), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!node_map.has(p_dst_node), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_src_node == p_dst_node, ERR_INVALID_PARAMETER);
	NodeBase *dst = node_map[p_dst_node];
	ERR_FAIL_INDEX_V(p_dst_input, dst->inputs.size(), ERR_INVALID_PARAMETER);

	// A node's output feeds one input at most.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->value();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].source == p_src_node) {
				nb->inputs.write[i].source = StringName();
			}
		}
	}
	// Comes after the loop above, which would otherwise clear the link just made. Whatever fed
	// this input before is replaced.
	dst->inputs.write[p_dst_input].source = p_src_node;
	_check_graph();
	if (connect_state == CONNECT_INCOMPLETE) {
		return ERR_UNCONFIGURED;
	}
	if (connect_state == CONNECT_CYCLIC) {
		return ERR_CYCLIC_LINK;
	}
	caches_dirty = true;
	return OK;
}

bool AnimationTreePlayer::are_nodes_connected(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) const {
	ERR_FAIL_COND_V(!node_map.has(p_src_node), false);
	ERR_FAIL_COND_V(!node_map.has(p_dst_node), false);
	ERR_FAIL_COND_V(p_src_node == p_dst_node, false);
	const NodeBase *dst = node_map[p_dst_node];
	// Scripts pass any index: one outside the inputs is refused, not read.
	ERR_FAIL_INDEX_V(p_dst_input, dst->inputs.size(), false);
	return dst->inputs[p_dst_input].source == p_src_node;
}

void AnimationTreePlayer::disconnect_nodes(const StringName &p_node, int p_input) {
	ERR_FAIL_COND(!node_map.has(p_node));
	NodeBase *dst = node_map[p_node];
	ERR_FAIL_INDEX(p_input, dst->inputs.size());
	dst->inputs.write[p_input].source = StringName();
	connect_state = CONNECT_INCOMPLETE;
	caches_dirty = true;
}

// Appends to the caller's list without clearing it; the output node is included.
void AnimationTreePlayer::get_node_list(List<StringName> *p_node_list) const {
	for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		p_node_list->push_back(E->key());
	}
}

namespace {
// A path is filtered when it is present: switching it off erases the entry instead of storing
// false, so the filter does not fill up with disabled paths.
void atp_set_filter_path(AnimationTreePlayer::Filter &r_filter, const NodePath &p_path, bool p_enable) {
	if (p_enable) {
		r_filter[p_path] = true;
	} else {
		r_filter.erase(p_path);
	}
}
} // namespace

void AnimationTreePlayer::animation_node_set_animation(const StringName &p_node, const Ref<Animation> &p_animation) {
	ATP_NODE_OF(NODE_ANIMATION, AnimationNode);
	n->animation = p_animation;
	caches_dirty = true;
}

Ref<Animation> AnimationTreePlayer::animation_node_get_animation(const StringName &p_node) const {
	ATP_NODE_OF_V(NODE_ANIMATION, AnimationNode, Ref<Animation>());
	return n->animation;
}

// The name is stored before _update_sources runs, since that reads it back from the record. With
// no master player set, the name just waits until one is.
void AnimationTreePlayer::animation_node_set_master_animation(const StringName &p_node, const String &p_master_animation) {
	ATP_NODE_OF(NODE_ANIMATION, AnimationNode);
	n->master_animation = p_master_animation;
	caches_dirty = true;
	if (!master_player.is_empty()) {
		_update_sources();
	}
}

String AnimationTreePlayer::animation_node_get_master_animation(const StringName &p_node) const {
	ATP_NODE_OF_V(NODE_ANIMATION, AnimationNode, String());
	return n->master_animation;
}

float AnimationTreePlayer::animation_node_get_position(const StringName &p_node) const {
	ATP_NODE_OF_V(NODE_ANIMATION, AnimationNode, 0);
	return n->time;
}

void AnimationTreePlayer::animation_node_set_filter_path(const StringName &p_node, const NodePath &p_track_path, bool p_filter) {
	ATP_NODE_OF(NODE_ANIMATION, AnimationNode);
	atp_set_filter_path(n->filter, p_track_path, p_filter);
}

// A setting stored as given and read back; a refused getter answers 0.
#define ATP_FIELD(m_set, m_get, m_kind, m_record, m_type, m_field)          \
	void AnimationTreePlayer::m_set(const StringName &p_node, m_type p_value) { \
		ATP_NODE_OF(m_kind, m_record);                                        \
		n->m_field = p_value;                                                 \
	}                                                                         \
	m_type AnimationTreePlayer::m_get(const StringName &p_node) const {       \
		ATP_NODE_OF_V(m_kind, m_record, 0);                                   \
		return n->m_field;                                                    \
	}

// Values are stored without clamping, so a negative time or an amount above 1 reads back as given.
// These setters leave the connections, the graph state and caches_dirty alone.
ATP_FIELD(oneshot_node_set_fadein_time, oneshot_node_get_fadein_time, NODE_ONESHOT, OneShotNode, float, fade_in)
ATP_FIELD(oneshot_node_set_fadeout_time, oneshot_node_get_fadeout_time, NODE_ONESHOT, OneShotNode, float, fade_out)
ATP_FIELD(oneshot_node_set_autorestart, oneshot_node_has_autorestart, NODE_ONESHOT, OneShotNode, bool, autorestart)
ATP_FIELD(oneshot_node_set_autorestart_delay, oneshot_node_get_autorestart_delay, NODE_ONESHOT, OneShotNode, float, autorestart_delay)
ATP_FIELD(oneshot_node_set_autorestart_random_delay, oneshot_node_get_autorestart_random_delay, NODE_ONESHOT, OneShotNode, float, autorestart_random_delay)
ATP_FIELD(mix_node_set_amount, mix_node_get_amount, NODE_MIX, MixNode, float, amount)
ATP_FIELD(blend2_node_set_amount, blend2_node_get_amount, NODE_BLEND2, Blend2Node, float, amount)
ATP_FIELD(blend3_node_set_amount, blend3_node_get_amount, NODE_BLEND3, Blend3Node, float, amount)
ATP_FIELD(timescale_node_set_scale, timescale_node_get_scale, NODE_TIMESCALE, TimeScaleNode, float, scale)
ATP_FIELD(transition_node_set_xfade_time, transition_node_get_xfade_time, NODE_TRANSITION, TransitionNode, float, xfade)

#undef ATP_FIELD

void AnimationTreePlayer::oneshot_node_set_mix_mode(const StringName &p_node, bool p_mix) {
	ATP_NODE_OF(NODE_ONESHOT, OneShotNode);
	n->mix = p_mix;
}

// start_pending sets a new start apart from a shot already running, so calling this on an active
// node asks for another start.
void AnimationTreePlayer::oneshot_node_start(const StringName &p_node) {
	ATP_NODE_OF(NODE_ONESHOT, OneShotNode);
	n->active = true;
	n->start_pending = true;
}

void AnimationTreePlayer::oneshot_node_stop(const StringName &p_node) {
	ATP_NODE_OF(NODE_ONESHOT, OneShotNode);
	n->active = false;
}

bool AnimationTreePlayer::oneshot_node_is_active(const StringName &p_node) const {
	ATP_NODE_OF_V(NODE_ONESHOT, OneShotNode, 0);
	return n->active;
}

void AnimationTreePlayer::oneshot_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable) {
	ATP_NODE_OF(NODE_ONESHOT, OneShotNode);
	atp_set_filter_path(n->filter, p_filter, p_enable);
}

void AnimationTreePlayer::blend2_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable) {
	ATP_NODE_OF(NODE_BLEND2, Blend2Node);
	atp_set_filter_path(n->filter, p_filter, p_enable);
}

void AnimationTreePlayer::blend4_node_set_amount(const StringName &p_node, const Vector2 &p_amount) {
	ATP_NODE_OF(NODE_BLEND4, Blend4Node);
	n->amount = p_amount;
}

// Written out because the macro for plain fields answers 0 when refused, which does not convert to
// a Vector2.
Vector2 AnimationTreePlayer::blend4_node_get_amount(const StringName &p_node) const {
	ATP_NODE_OF_V(NODE_BLEND4, Blend4Node, Vector2());
	return n->amount;
}

void AnimationTreePlayer::timeseek_node_seek(const StringName &p_node, float p_pos) {
	ATP_NODE_OF(NODE_TIMESEEK, TimeSeekNode);
	n->seek_position = p_pos;
}

// Both arrays are resized together to keep them parallel. Shrinking drops the connections of the
// removed inputs. Growing from 1 to 3 adds two unconnected ones, so a graph that reaches this node
// is no longer complete, hence the new check.
void AnimationTreePlayer::transition_node_set_input_count(const StringName &p_node, int p_inputs) {
	ATP_NODE_OF(NODE_TRANSITION, TransitionNode);
	ERR_FAIL_COND(p_inputs < 1);
	n->inputs.resize(p_inputs);
	n->input_data.resize(p_inputs);
	_check_graph();
}

int AnimationTreePlayer::transition_node_get_input_count(const StringName &p_node) const {
	ATP_NODE_OF_V(NODE_TRANSITION, TransitionNode, 0);
	return n->inputs.size();
}

void AnimationTreePlayer::transition_node_delete_input(const StringName &p_node, int p_input) {
	ATP_NODE_OF(NODE_TRANSITION, TransitionNode);
	ERR_FAIL_INDEX(p_input, n->inputs.size());
	// A transition keeps at least one input; deleting the last one is ignored without a report.
	if (n->inputs.size() <= 1) {
		return;
	}
	// Later inputs move down by one: after deleting input 1 of 3, the former input 2 answers to
	// index 1. Removing the same index from input_data keeps each auto-advance flag with its
	// connection.
	n->inputs.remove(p_input);
	n->input_data.remove(p_input);
	_check_graph();
}

void AnimationTreePlayer::transition_node_set_input_auto_advance(const StringName &p_node, int p_input, bool p_auto_advance) {
	ATP_NODE_OF(NODE_TRANSITION, TransitionNode);
	ERR_FAIL_INDEX(p_input, n->input_data.size());
	n->input_data.write[p_input].auto_advance = p_auto_advance;
}

bool AnimationTreePlayer::transition_node_has_input_auto_advance(const StringName &p_node, int p_input) const {
	ATP_NODE_OF_V(NODE_TRANSITION, TransitionNode, false);
	ERR_FAIL_INDEX_V(p_input, n->inputs.size(), false);
	return n->input_data[p_input].auto_advance;
}

// The range check is in set_current, which refuses a bad index before changing anything.
void AnimationTreePlayer::transition_node_set_current(const StringName &p_node, int p_current) {
	ATP_NODE_OF(NODE_TRANSITION, TransitionNode);
	n->set_current(p_current);
}

int AnimationTreePlayer::transition_node_get_current(const StringName &p_node) const {
	ATP_NODE_OF_V(NODE_TRANSITION, TransitionNode, -1);
	return n->current;
}

#undef ATP_NODE_OF
#undef ATP_NODE_OF_V

void AnimationTreePlayer::set_base_path(const NodePath &p_path) {
	base_path = p_path;
	caches_dirty = true;
}

// A failed lookup empties master_player, so giving the same path again later is not taken as
// unchanged and is tried anew.
void AnimationTreePlayer::set_master_player(const NodePath &p_path) {
	if (p_path == master_player) {
		return;
	}
	master_player = p_path;
	_update_sources();
	caches_dirty = true;
}

// Copies animations from the master player into the animation nodes that name one. Outside the
// tree the path cannot be resolved, so it is kept and nothing is copied. It does not mark the
// caches itself; the callers shown above do.
void AnimationTreePlayer::_update_sources() {
	if (master_player.is_empty() || !is_inside_tree()) {
		return;
	}
	Node *m = get_node(master_player);
	if (!m) {
		// Cleared before the guard, because the guard returns from the method.
		master_player = NodePath();
		ERR_FAIL_COND(!m);
	}
	AnimationPlayer *ap = Object::cast_to<AnimationPlayer>(m);
	if (!ap) {
		master_player = NodePath();
		ERR_FAIL_COND(!ap);
	}
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		if (E->value()->type != NODE_ANIMATION) {
			continue;
		}
		AnimationNode *an = static_cast<AnimationNode *>(E->value());
		// A node without a master name keeps the animation it was given directly. Clearing the
		// name therefore does not clear an animation copied earlier.
		if (an->master_animation != "") {
			an->animation = ap->get_animation(an->master_animation);
		}
	}
}
