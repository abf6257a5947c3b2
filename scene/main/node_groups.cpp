// Node groups, the processing switches (each a group membership), pause
// modes with the pause-owner inheritance, and the queued free.

#include "scene/main/node.h"

#include "scene/main/node_walk.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

void Node::add_to_group(const StringName &p_identifier, bool p_persistent) {
	ERR_FAIL_COND(!p_identifier.operator String().length());
	if (data.grouped.has(p_identifier)) {
		return;
	}
	GroupData gd;
	gd.persistent = p_persistent;
	gd.group = data.tree ? data.tree->add_to_group(p_identifier, this) : nullptr;
	data.grouped.insert(p_identifier, gd);
}

void Node::remove_from_group(const StringName &p_identifier) {
	ERR_FAIL_COND(!data.grouped.has(p_identifier));
	Map<StringName, GroupData>::Element *E = data.grouped.find(p_identifier);
	ERR_FAIL_COND(!E);
	if (data.tree) {
		data.tree->remove_from_group(p_identifier, this);
	}
	data.grouped.erase(E);
}

void Node::get_groups(List<GroupInfo> *p_groups) const {
	for (const Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		GroupInfo gi;
		gi.name = E->key();
		gi.persistent = E->value().persistent;
		p_groups->push_back(gi);
	}
}

Array Node::_get_groups() const {
	Array groups;
	for (const Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		groups.push_back(String(E->key()));
	}
	return groups;
}

void Node::_set_frame_switch(bool &r_flag, bool p_enable, const StringName &p_group) {
	if (r_flag == p_enable) {
		return;
	}
	r_flag = p_enable;
	if (p_enable) {
		add_to_group(p_group, false);
	} else {
		remove_from_group(p_group);
	}
}

void Node::set_process(bool p_process) {
	_set_frame_switch(data.idle_process, p_process, SceneTree::idle_process_group());
}

void Node::set_physics_process(bool p_process) {
	_set_frame_switch(data.physics_process, p_process, SceneTree::physics_process_group());
}

void Node::set_process_internal(bool p_process) {
	_set_frame_switch(data.idle_process_internal, p_process, SceneTree::idle_process_internal_group());
}

void Node::set_physics_process_internal(bool p_process) {
	_set_frame_switch(data.physics_process_internal, p_process, SceneTree::physics_process_internal_group());
}

StringName Node::_vp_group(const char *p_prefix) const {
	return StringName(String(p_prefix) + itos(data.viewport->get_instance_id()));
}

void Node::_update_input_group(bool p_on, const char *p_prefix) {
	// A node inside the tree whose viewport is already gone (a handler of the
	// exit step switching input) has no group name to join or leave: the name
	// is built from the viewport, read through null otherwise.
	if (!data.viewport) {
		return;
	}
	const StringName group = _vp_group(p_prefix);
	if (p_on) {
		add_to_group(group, false);
	} else {
		remove_from_group(group);
	}
}

void Node::set_process_input(bool p_enable) {
	if (p_enable == data.input) {
		return;
	}
	data.input = p_enable;
	if (data.inside_tree) {
		_update_input_group(p_enable, "_vp_input");
	}
}

void Node::set_process_unhandled_input(bool p_enable) {
	if (p_enable == data.unhandled_input) {
		return;
	}
	data.unhandled_input = p_enable;
	if (data.inside_tree) {
		_update_input_group(p_enable, "_vp_unhandled_input");
	}
}

void Node::set_process_unhandled_key_input(bool p_enable) {
	if (p_enable == data.unhandled_key_input) {
		return;
	}
	data.unhandled_key_input = p_enable;
	if (data.inside_tree) {
		_update_input_group(p_enable, "_vp_unhandled_key_input");
	}
}

void Node::set_process_priority(int p_priority) {
	data.process_priority = p_priority;
	if (!data.tree) {
		return;
	}
	if (data.idle_process) {
		data.tree->mark_group_changed(SceneTree::idle_process_group());
	}
	if (data.idle_process_internal) {
		data.tree->mark_group_changed(SceneTree::idle_process_internal_group());
	}
	if (data.physics_process) {
		data.tree->mark_group_changed(SceneTree::physics_process_group());
	}
	if (data.physics_process_internal) {
		data.tree->mark_group_changed(SceneTree::physics_process_internal_group());
	}
}

// A mode outside the three is kept: it is no inherit and no stop, so the
// node and what inherits from it process while the tree is paused.
void Node::set_pause_mode(PauseMode p_mode) {
	if (data.pause_mode == p_mode) {
		return;
	}
	const bool prev_inherits = data.pause_mode == PAUSE_MODE_INHERIT;
	data.pause_mode = p_mode;
	if (!data.inside_tree) {
		return;
	}
	if (prev_inherits == (p_mode == PAUSE_MODE_INHERIT)) {
		return; // between stop and process: the owners below already point here
	}
	Node *owner = nullptr;
	if (p_mode == PAUSE_MODE_INHERIT) {
		owner = data.parent ? data.parent->data.pause_owner : nullptr;
	} else {
		owner = this;
	}
	_propagate_pause_owner(owner);
}

void Node::_propagate_pause_owner(Node *p_owner) {
	data.pause_owner = p_owner;
	NodeWalks::walk(this, false, [this, p_owner](Node *n) {
		if (n == this) {
			return true;
		}
		if (n->data.pause_mode != PAUSE_MODE_INHERIT) {
			return false;
		}
		n->data.pause_owner = p_owner;
		return true;
	},
			[](Node *) {});
}

bool Node::can_process() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	return can_process_quiet();
}

bool Node::can_process_quiet() const {
	if (!data.inside_tree) {
		return false;
	}
	if (!data.tree->is_paused()) {
		return true;
	}
	switch (data.pause_mode) {
		case PAUSE_MODE_STOP:
			return false;
		case PAUSE_MODE_PROCESS:
			return true;
		default:
			return data.pause_owner && data.pause_owner->data.pause_mode != PAUSE_MODE_STOP;
	}
}

float Node::get_process_delta_time() const {
	return data.tree ? data.tree->get_idle_process_time() : 0;
}

float Node::get_physics_process_delta_time() const {
	return data.tree ? data.tree->get_physics_process_time() : 0;
}

void Node::queue_delete() {
	SceneTree *t = data.tree ? data.tree : SceneTree::get_singleton();
	// Under a main loop that is not a scene tree there is no queue to put the
	// node on: reported, where the queue would be reached through null.
	ERR_FAIL_COND_MSG(!t, "No scene tree to free the node at the end of the frame.");
	t->queue_delete(this);
}

Vector<Variant> Node::make_binds(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	Vector<Variant> binds;
	for (int i = 0; i < 5 && args[i]->get_type() != Variant::NIL; i++) {
		binds.push_back(*args[i]);
	}
	return binds;
}
