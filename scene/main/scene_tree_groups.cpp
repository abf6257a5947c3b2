// SceneTree groups and group broadcasts: membership, lazy ordering, the
// realtime, deferred and unique calls, and the two internal broadcasts of
// the frame passes (processing notifications and input).

#include "scene/main/scene_tree.h"

#include "core/object/message_queue.h"
#include "core/os/input_event.h"
#include "scene/scene_string_names.h"

// Keeps named groups of nodes and broadcasts calls, notifications and property values to them.
// Membership changes only mark a group as changed; the next ordered use sorts it, and _walk_group
// then visits a snapshot so that callbacks may alter the group. Broadcasts run at once with the
// realtime flag and otherwise go through the message queue, while unique calls wait in a map until
// _flush_ugc runs them. The frame passes use their own two broadcasts, which also ask each node
// whether it may process.
const StringName &SceneTree::idle_process_group() {
	return SceneStringNames::get_singleton()->idle_process;
}

const StringName &SceneTree::physics_process_group() {
	return SceneStringNames::get_singleton()->physics_process;
}

const StringName &SceneTree::idle_process_internal_group() {
	return SceneStringNames::get_singleton()->idle_process_internal;
}

const StringName &SceneTree::physics_process_internal_group() {
	return SceneStringNames::get_singleton()->physics_process_internal;
}

// Creates the group on first use. The returned pointer refers to the map's own entry, so it is
// good only until remove_from_group takes the last node out and erases that entry.
SceneTree::Group *SceneTree::add_to_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (!E) {
		E = groups.insert(p_group, Group());
	}
	// A node is listed at most once: a second add reports an error and returns the group
	// unchanged.
	ERR_FAIL_COND_V(E->get().nodes.find(p_node) != -1, &E->get());
	E->value().nodes.push_back(p_node);
	// Sorting is put off, so adding a hundred nodes in a row costs one sort at the next ordered
	// use.
	E->value().changed = true;
	return &E->value();
}

void SceneTree::remove_from_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	ERR_FAIL_COND(!E);
	Vector<Node *> &nodes = E->value().nodes;
	const int idx = nodes.find(p_node);
	if (idx != -1) {
		// Taking one node out leaves the others in order, so the group is not marked as changed.
		nodes.remove(idx);
	}
	if (nodes.size() == 0) {
		groups.erase(E);
	}
}

void SceneTree::mark_group_changed(const StringName &p_group) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (E) {
		E->value().changed = true;
	}
}

// The group, sorted if it changed since its last sort; null when absent or
// empty. One flag serves both orders: the first ordered use after a change
// decides which order the group keeps.
SceneTree::Group *SceneTree::_ordered_group(const StringName &p_group, bool p_priority) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (!E || E->value().nodes.size() == 0) {
		return nullptr;
	}
	Group &g = E->value();
	if (g.changed) {
		if (p_priority) {
			g.nodes.sort_custom<Node::ComparatorWithPriority>();
		} else {
			g.nodes.sort_custom<Node::Comparator>();
		}
		g.changed = false;
	}
	return &g;
}

template <class F>
void SceneTree::_walk_group(const Vector<Node *> &p_nodes, bool p_reverse, F p_func) {
	// The copy also keeps alive the buffer that ptr points into, even if a callback empties the
	// group and its entry is erased.
	const Vector<Node *> nodes = p_nodes; // shared until the group changes
	const int count = nodes.size();
	Node *const *ptr = nodes.ptr();
	// Counts nested walks, since a callback may itself broadcast to a group.
	call_depth++;
	for (int i = 0; i < count; i++) {
		// With three nodes, a reverse walk visits indexes 2, 1, 0.
		Node *n = ptr[p_reverse ? count - 1 - i : i];
		// The snapshot can still list a node that has since been put in skipped_nodes. The pointer
		// is only compared here, before anything goes through it.
		if (skipped_nodes.size() && skipped_nodes.has(n)) {
			continue;
		}
		if (!p_func(n)) {
			break;
		}
	}
	call_depth--;
	// Only the outermost walk clears the set: when an inner walk ends, the snapshot of an outer
	// one may still hold the skipped nodes.
	if (call_depth == 0 && skipped_nodes.size()) {
		skipped_nodes.clear();
	}
}

void SceneTree::get_nodes_in_group(const StringName &p_group, List<Node *> *p_list) {
	Group *g = _ordered_group(p_group, false);
	if (!g) {
		return;
	}
	for (int i = 0; i < g->nodes.size(); i++) {
		p_list->push_back(g->nodes[i]);
	}
}

Array SceneTree::_get_nodes_in_group(const StringName &p_group) {
	Array ret;
	List<Node *> list;
	get_nodes_in_group(p_group, &list);
	for (List<Node *>::Element *E = list.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void SceneTree::call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// Looked up without sorting, because a unique call is only stored here. A group with no nodes
	// drops the call at once, even if nodes would join before the flush.
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (!E || E->value().nodes.size() == 0) {
		return;
	}
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	const int argc = count_leading_values(args, 5);
	// Realtime wins over unique: with both flags set the call runs now and is not stored.
	if ((p_call_flags & GROUP_CALL_UNIQUE) && !(p_call_flags & GROUP_CALL_REALTIME)) {
		// _flush_ugc loops until the map is empty, so a called method that could store itself
		// again would keep it running forever.
		ERR_FAIL_COND(ugc_locked);
		// The same call asked again, as each root item that moves among its
		// siblings asks it: found without making a key (two name references
		// taken and dropped) for the lookup.
		if (p_group == last_unique_call.group && p_function == last_unique_call.call && unique_calls.has(last_unique_call)) {
			return;
		}
		UGCall ug;
		ug.group = p_group;
		ug.call = p_function;
		if (unique_calls.has(ug)) {
			return; // the first call of the frame wins
		}
		Vector<Variant> stored;
		for (int i = 0; i < argc; i++) {
			stored.push_back(*args[i]);
		}
		unique_calls[ug] = stored;
		// This may outlast the flush that erases the entry; the lookup in unique_calls above
		// covers that case.
		last_unique_call = ug;
		return;
	}
	Group *g = _ordered_group(p_group, false);
	const bool reverse = p_call_flags & GROUP_CALL_REVERSE;
	if (p_call_flags & GROUP_CALL_REALTIME) {
		const bool multilevel = p_call_flags & GROUP_CALL_MULTILEVEL;
		_walk_group(g->nodes, reverse, [&](Node *n) {
			if (multilevel) {
				n->call_multilevel(p_function, args, argc);
			} else {
				// The error is not looked at, so a node that cannot take the call does not stop
				// the walk.
				VariantCallError err;
				n->call(p_function, args, argc, err);
			}
			return true;
		});
	} else {
		_walk_group(g->nodes, reverse, [&](Node *n) {
			// Queued by instance id rather than by pointer, so the node may be freed before the
			// queue is flushed.
			MessageQueue::get_singleton()->push_call(n->get_instance_id(), p_function, args, argc);
			return true;
		});
	}
}

void SceneTree::notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification) {
	Group *g = _ordered_group(p_group, false);
	if (!g) {
		return;
	}
	const bool realtime = p_call_flags & GROUP_CALL_REALTIME;
	// The unique flag has no effect on notifications: asking twice notifies twice.
	_walk_group(g->nodes, p_call_flags & GROUP_CALL_REVERSE, [&](Node *n) {
		if (realtime) {
			n->notification(p_notification);
		} else {
			MessageQueue::get_singleton()->push_notification(n->get_instance_id(), p_notification);
		}
		return true;
	});
}

void SceneTree::set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value) {
	Group *g = _ordered_group(p_group, false);
	if (!g) {
		return;
	}
	// Converted once here instead of once for each node.
	const StringName name = p_name;
	const bool realtime = p_call_flags & GROUP_CALL_REALTIME;
	_walk_group(g->nodes, p_call_flags & GROUP_CALL_REVERSE, [&](Node *n) {
		if (realtime) {
			n->set(name, p_value);
		} else {
			MessageQueue::get_singleton()->push_set(n->get_instance_id(), name, p_value);
		}
		return true;
	});
}

void SceneTree::_notify_group_pause(const StringName &p_group, int p_notification) {
	const bool processing = p_notification == Node::NOTIFICATION_PHYSICS_PROCESS || p_notification == Node::NOTIFICATION_PROCESS || p_notification == Node::NOTIFICATION_INTERNAL_PROCESS || p_notification == Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS;
	// Processing notifications ask for priority order, others for plain tree order.
	Group *g = _ordered_group(p_group, processing);
	if (!g) {
		return;
	}
	_walk_group(g->nodes, false, [&](Node *n) {
		if (!n->can_process_quiet()) {
			return true;
		}
		// An earlier node in this walk may have switched this one's processing off while the
		// snapshot still lists it, so the node's own flag is read at its turn. Other notifications
		// have no such flag and go through.
		bool on = true;
		switch (p_notification) {
			case Node::NOTIFICATION_PHYSICS_PROCESS:
				on = n->data.physics_process;
				break;
			case Node::NOTIFICATION_PROCESS:
				on = n->data.idle_process;
				break;
			case Node::NOTIFICATION_INTERNAL_PROCESS:
				on = n->data.idle_process_internal;
				break;
			case Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
				on = n->data.physics_process_internal;
				break;
			default:
				break;
		}
		if (on) {
			n->notification(p_notification);
		}
		return true;
	});
}

void SceneTree::_call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input) {
	Group *g = _ordered_group(p_group, false);
	if (!g) {
		return;
	}
	const Variant ev = p_input;
	const Variant *args[1] = { &ev };
	// Input goes in reverse order and stops once handled: of five nodes, if index 3 handles the
	// event, indexes 2, 1 and 0 do not get it.
	_walk_group(g->nodes, true, [&](Node *n) {
		if (input_handled) {
			return false;
		}
		if (n->can_process_quiet()) {
			n->call_multilevel(p_method, args, 1);
		}
		return true;
	});
}

void SceneTree::_flush_ugc() {
	ugc_locked = true;
	while (unique_calls.size()) {
		Map<UGCall, Vector<Variant>>::Element *E = unique_calls.front();
		// Slots beyond the stored arguments stay nil: with two stored, v[2] to v[4] are nil.
		Variant v[5];
		for (int i = 0; i < E->value().size() && i < 5; i++) {
			v[i] = E->value()[i];
		}
		// Copied because the erase below destroys the element that owns the key. The entry goes
		// even when the group has vanished meanwhile, so the loop always moves on.
		const UGCall key = E->key();
		call_group_flags(GROUP_CALL_REALTIME, key.group, key.call, v[0], v[1], v[2], v[3], v[4]);
		unique_calls.erase(key);
	}
	ugc_locked = false;
}

Variant SceneTree::_call_group_flags(const Variant **p_args, int p_argcount, VariantCallError &r_error) {
	r_error.error = VariantCallError::CALL_OK;
	ERR_FAIL_COND_V(p_argcount < 3, Variant());
	ERR_FAIL_COND_V(!p_args[0]->is_num(), Variant());
	ERR_FAIL_COND_V(p_args[1]->get_type() != Variant::STRING, Variant());
	ERR_FAIL_COND_V(p_args[2]->get_type() != Variant::STRING, Variant());
	Variant v[5];
	// The first three arguments are fixed, so argument 3 becomes v[0]. At most five are forwarded;
	// with ten arguments, the last two are dropped.
	for (int i = 0; i < MIN(p_argcount - 3, 5); i++) {
		v[i] = *p_args[i + 3];
	}
	call_group_flags(int(*p_args[0]), StringName(String(*p_args[1])), StringName(String(*p_args[2])), v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

Variant SceneTree::_call_group(const Variant **p_args, int p_argcount, VariantCallError &r_error) {
	r_error.error = VariantCallError::CALL_OK;
	ERR_FAIL_COND_V(p_argcount < 2, Variant());
	ERR_FAIL_COND_V(p_args[0]->get_type() != Variant::STRING, Variant());
	ERR_FAIL_COND_V(p_args[1]->get_type() != Variant::STRING, Variant());
	Variant v[5];
	for (int i = 0; i < MIN(p_argcount - 2, 5); i++) {
		v[i] = *p_args[i + 2];
	}
	// Flags of 0 mean a deferred call in forward order, neither realtime nor unique.
	call_group_flags(0, StringName(String(*p_args[0])), StringName(String(*p_args[1])), v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}
