// AnimationTreePlayer's stored form: the whole graph as one dictionary under
// "data" (nodes with their settings, then connection triples, the active
// flag and the master player), written in node table order and read back
// through the graph operations, so a bad file meets the same guards as a
// script. Playback state (current transitions, pending seeks, started
// one-shots, positions) is not stored.

#include "scene/animation/animation_tree_player.h"

namespace {

// Type words by NodeType.
const char *const atp_type_words[AnimationTreePlayer::NODE_MAX] = {
	"output", "animation", "oneshot", "mix", "blend2", "blend3", "blend4", "timescale", "timeseek", "transition"
};

// A missing key reads as Nil and is applied like any other value.
Variant atp_key(const Dictionary &p_dict, const char *p_key) {
	return p_dict.get(p_key, Variant());
}

// Only the paths are kept, since being in the set is the whole setting. The array is sized once
// and then filled by index, so the walk has to yield exactly size() paths.
Array atp_filter_array(const AnimationTreePlayer::Filter &p_filter) {
	Array arr;
	arr.resize(p_filter.size());
	int i = 0;
	for (const NodePath *K = p_filter.next(nullptr); K; K = p_filter.next(K)) {
		arr[i++] = *K;
	}
	return arr;
}

} // namespace

// Returns true once a name is handled and false for an unknown one, or for graph data that fails a
// check. Entries take effect as they are read, so a false result from "data" does not undo the
// nodes added before the failing entry.
bool AnimationTreePlayer::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "base_path") {
		set_base_path(p_value);
		return true;
	}
	if (p_name == "master_player") {
		set_master_player(p_value);
		return true;
	}
	if (p_name == "playback/active") {
		set_active(p_value);
		return true;
	}
	if (p_name != "data") {
		return false;
	}

	const Dictionary data = p_value;
	const Array nodes = atp_key(data, "nodes");
	for (int i = 0; i < nodes.size(); i++) {
		const Dictionary entry = nodes[i];
		const StringName id = String(atp_key(entry, "id"));
		const Point2 pos = atp_key(entry, "position");
		const String type = atp_key(entry, "type");
		// NODE_MAX doubles as "no match": it survives the search only if no word equals the stored
		// type, and the check below then ends the load.
		NodeType nt = NODE_MAX;
		for (int j = 0; j < NODE_MAX; j++) {
			if (type == atp_type_words[j]) {
				nt = NodeType(j);
				break;
			}
		}
		ERR_FAIL_COND_V(nt == NODE_MAX, false);
		// The writer stores the output node like any other, but here it is taken to exist already,
		// so only its position is applied.
		if (nt != NODE_OUTPUT) {
			add_node(nt, id);
		}
		node_set_position(id, pos);
		_read_node_entry(entry, nt, id);
	}

	// Connections wait until every node is in, because a triple may name a node that comes later
	// in the table. Transition nodes have their input count by then too, so a high input index has
	// a slot to land in.
	const Array connections = atp_key(data, "connections");
	// The list is flat, three elements to a connection: 6 elements make two, and 7 leave a
	// remainder of 1 and are refused before any is connected.
	ERR_FAIL_COND_V(connections.size() % 3, false);
	for (int i = 0; i < connections.size() / 3; i++) {
		const StringName from = String(connections[i * 3 + 0]);
		const StringName to = String(connections[i * 3 + 1]);
		const int to_input = connections[i * 3 + 2];
		connect_nodes(from, to, to_input);
	}
	set_active(atp_key(data, "active"));
	set_master_player(atp_key(data, "master"));
	return true;
}

// Expects the node to exist under p_id with type p_type. Each case applies its own settings and,
// if the type has a filter, picks the setter that the shared loop at the end calls.
void AnimationTreePlayer::_read_node_entry(const Dictionary &p_entry, NodeType p_type, const StringName &p_id) {
	const Array filter = atp_key(p_entry, "filter");
	void (AnimationTreePlayer::*set_filter)(const StringName &, const NodePath &, bool) = nullptr;
	switch (p_type) {
		case NODE_ANIMATION: {
			// Presence of the key decides, not its value: the writer emits either "from" or
			// "animation", never both.
			if (p_entry.has("from")) {
				animation_node_set_master_animation(p_id, String(p_entry["from"]));
			} else {
				const Ref<Animation> animation = atp_key(p_entry, "animation");
				animation_node_set_animation(p_id, animation);
			}
			set_filter = &AnimationTreePlayer::animation_node_set_filter_path;
		} break;
		case NODE_ONESHOT: {
			oneshot_node_set_fadein_time(p_id, atp_key(p_entry, "fade_in"));
			oneshot_node_set_fadeout_time(p_id, atp_key(p_entry, "fade_out"));
			// "mix" is a mode here but a blend amount in a mix node; the type decides how the key
			// is read.
			oneshot_node_set_mix_mode(p_id, atp_key(p_entry, "mix"));
			oneshot_node_set_autorestart(p_id, atp_key(p_entry, "autorestart"));
			oneshot_node_set_autorestart_delay(p_id, atp_key(p_entry, "autorestart_delay"));
			oneshot_node_set_autorestart_random_delay(p_id, atp_key(p_entry, "autorestart_random_delay"));
			set_filter = &AnimationTreePlayer::oneshot_node_set_filter_path;
		} break;
		case NODE_MIX: {
			mix_node_set_amount(p_id, atp_key(p_entry, "mix"));
		} break;
		case NODE_BLEND2: {
			blend2_node_set_amount(p_id, atp_key(p_entry, "blend"));
			set_filter = &AnimationTreePlayer::blend2_node_set_filter_path;
		} break;
		case NODE_BLEND3: {
			blend3_node_set_amount(p_id, atp_key(p_entry, "blend"));
		} break;
		case NODE_BLEND4: {
			blend4_node_set_amount(p_id, atp_key(p_entry, "blend"));
		} break;
		case NODE_TIMESCALE: {
			timescale_node_set_scale(p_id, atp_key(p_entry, "scale"));
		} break;
		case NODE_TRANSITION: {
			transition_node_set_xfade_time(p_id, atp_key(p_entry, "xfade"));
			const Array transitions = atp_key(p_entry, "transitions");
			// The count comes from the array's length and must be set before the loop: three
			// entries give inputs 0 to 2, which the calls below address by index.
			transition_node_set_input_count(p_id, transitions.size());
			for (int i = 0; i < transitions.size(); i++) {
				const Dictionary d = transitions[i];
				transition_node_set_input_auto_advance(p_id, i, atp_key(d, "auto_advance"));
			}
		} break;
		default:
			break;
	}
	// Still null for types without a filter, whose "filter" key is ignored even if present.
	if (set_filter) {
		for (int i = 0; i < filter.size(); i++) {
			(this->*set_filter)(p_id, filter[i], true);
		}
	}
}

// Counterpart of _read_node_entry: a key renamed in one must be renamed in the other. The casts
// rely on each node's type field matching its real class.
Dictionary AnimationTreePlayer::_write_node_entry(const StringName &p_id, const NodeBase *p_node) const {
	Dictionary entry;
	entry["id"] = String(p_id);
	entry["position"] = p_node->position;
	// Stored as a word, so changing a word in the table makes data saved with the old one fail to
	// load.
	entry["type"] = atp_type_words[p_node->type];
	switch (p_node->type) {
		case NODE_ANIMATION: {
			const AnimationNode *an = static_cast<const AnimationNode *>(p_node);
			// The name alone is stored only while a master player is set; without one the
			// animation itself is written, even if a master name remains.
			if (!master_player.is_empty() && an->master_animation != "") {
				entry["from"] = an->master_animation;
			} else {
				entry["animation"] = an->animation;
			}
			entry["filter"] = atp_filter_array(an->filter);
		} break;
		case NODE_ONESHOT: {
			const OneShotNode *osn = static_cast<const OneShotNode *>(p_node);
			entry["fade_in"] = osn->fade_in;
			entry["fade_out"] = osn->fade_out;
			entry["mix"] = osn->mix;
			entry["autorestart"] = osn->autorestart;
			entry["autorestart_delay"] = osn->autorestart_delay;
			entry["autorestart_random_delay"] = osn->autorestart_random_delay;
			entry["filter"] = atp_filter_array(osn->filter);
		} break;
		case NODE_MIX: {
			entry["mix"] = static_cast<const MixNode *>(p_node)->amount;
		} break;
		case NODE_BLEND2: {
			const Blend2Node *bn = static_cast<const Blend2Node *>(p_node);
			entry["blend"] = bn->amount;
			entry["filter"] = atp_filter_array(bn->filter);
		} break;
		case NODE_BLEND3: {
			entry["blend"] = static_cast<const Blend3Node *>(p_node)->amount;
		} break;
		case NODE_BLEND4: {
			entry["blend"] = static_cast<const Blend4Node *>(p_node)->amount;
		} break;
		case NODE_TIMESCALE: {
			entry["scale"] = static_cast<const TimeScaleNode *>(p_node)->scale;
		} break;
		case NODE_TRANSITION: {
			const TransitionNode *tn = static_cast<const TransitionNode *>(p_node);
			entry["xfade"] = tn->xfade;
			Array transitions;
			// An entry is written for each input, whatever its flag, because the array's length is
			// what restores the input count.
			for (int i = 0; i < tn->inputs.size(); i++) {
				Dictionary d;
				d["auto_advance"] = tn->input_data[i].auto_advance;
				transitions.push_back(d);
			}
			entry["transitions"] = transitions;
		} break;
		default:
			break;
	}
	return entry;
}

bool AnimationTreePlayer::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "base_path") {
		r_ret = base_path;
	} else if (p_name == "master_player") {
		r_ret = master_player;
	} else if (p_name == "playback/active") {
		r_ret = active;
	} else if (p_name == "data") {
		Dictionary data;
		Array nodes;
		Array connections;
		for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
			nodes.push_back(_write_node_entry(E->key(), E->value()));
		}
		// Links are held by the receiving node, so each triple is source, this node, input index:
		// "walk" feeding input 1 of "mix" gives "walk", "mix", 1.
		for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
			const NodeBase *nb = E->value();
			for (int i = 0; i < nb->inputs.size(); i++) {
				// Unconnected inputs are left out, but the index is stored explicitly, so links on
				// inputs 0 and 2 return to 0 and 2.
				if (nb->inputs[i].source == StringName()) {
					continue;
				}
				connections.push_back(String(nb->inputs[i].source));
				connections.push_back(String(E->key()));
				connections.push_back(i);
			}
		}
		data["nodes"] = nodes;
		data["connections"] = connections;
		data["active"] = active;
		data["master"] = master_player;
		r_ret = data;
	} else {
		return false;
	}
	return true;
}

void AnimationTreePlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	// Storage and network usage without the editor flag: the graph is saved with the scene but not
	// shown in the inspector.
	p_list->push_back(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK));
}

// Copies the names out, so the result stays valid if nodes are added or removed afterwards.
PoolVector<String> AnimationTreePlayer::_get_node_list() {
	PoolVector<String> ret;
	for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		ret.push_back(E->key());
	}
	return ret;
}
