// AnimationTree: switching on and off, process modes, the root's and the
// player's connections, and the "parameters/" namespace rebuilt lazily after
// the graph changes.

#include "scene/animation/animation_tree.h"

#include "scene/animation/animation_player.h"
#include "scene/resources/bind_rows.h"
#include "scene/scene_string_names.h"

AnimationTree::~AnimationTree() {
	// track_cache holds raw pointers that this tree owns, so each record is freed by hand. A null
	// key starts the walk, and each key then leads to the next.
	for (const NodePath *K = track_cache.next(nullptr); K; K = track_cache.next(K)) {
		memdelete(track_cache[*K]);
	}
}

// Manual mode takes the physics branch as well, but _notification ignores physics ticks unless the
// mode is physics, so a manual tree is driven through advance().
void AnimationTree::_set_process(bool p_process) {
	if (process_mode == ANIMATION_PROCESS_IDLE) {
		set_process_internal(p_process);
	} else {
		set_physics_process_internal(p_process);
	}
}

void AnimationTree::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	// Set on each switch to active, and dropped again if the tree is switched off before a pass
	// has used it.
	first_pass_pending = p_active;
	_set_process(p_active);
	if (!p_active && is_inside_tree()) {
		_stop_playing_tracks();
	}
}

// Takes the targets off the set first: a stopped target's own calls may
// clear the records or play again.
void AnimationTree::_stop_playing_tracks() {
	Vector<ObjectID> targets;
	for (Set<TrackCache *>::Element *E = playing_tracks.front(); E; E = E->next()) {
		targets.push_back(E->get()->target_id);
	}
	playing_tracks.clear();
	for (int i = 0; i < targets.size(); i++) {
		// Each target is looked up by id just before its call, because stopping an earlier one may
		// have freed it.
		if (Object *target = ObjectDB::get_instance(targets[i])) {
			target->call("stop");
		}
	}
}

void AnimationTree::set_process_mode(AnimationProcessMode p_mode) {
	if (p_mode == process_mode) {
		return;
	}
	const bool was_active = active;
	if (was_active) {
		// Switching off under the old mode clears the processing flag that mode had set; changing
		// process_mode first would make _set_process clear the other one. The round trip also
		// stops playing tracks and makes the next pass a first pass again.
		set_active(false);
	}
	process_mode = p_mode;
	if (was_active) {
		set_active(true);
	}
}

void AnimationTree::set_tree_root(const Ref<AnimationNode> &p_root) {
	if (tree_root.is_valid()) {
		tree_root->disconnect("tree_changed", this, "_tree_changed");
	}
	tree_root = p_root;
	if (tree_root.is_valid()) {
		tree_root->connect("tree_changed", this, "_tree_changed");
	}
	// Only marks the parameters. The rebuild comes with the next _update_properties, for instance
	// when a parameter is read or the property list is asked for.
	parameters_stale = true;
}

void AnimationTree::advance(float p_time) {
	// Does not look at active, so a switched-off tree can still be stepped by hand.
	_process_graph(p_time);
}

void AnimationTree::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Takes up again the connection that leaving the tree dropped. The player is kept as
			// an id, zero meaning none, because it may have been freed in the meantime.
			if (connected_player_id) {
				if (Object *player = ObjectDB::get_instance(connected_player_id)) {
					player->connect("caches_cleared", this, "_clear_caches");
				}
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_clear_caches();
			if (connected_player_id) {
				if (Object *player = ObjectDB::get_instance(connected_player_id)) {
					player->disconnect("caches_cleared", this, "_clear_caches");
				}
			}
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			// Both conditions matter: a tick of the kind that does not match the current mode must
			// not advance the graph a second time.
			if (active && process_mode == ANIMATION_PROCESS_IDLE) {
				_process_graph(is_inside_tree() ? get_process_delta_time() : 0);
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (active && process_mode == ANIMATION_PROCESS_PHYSICS) {
				_process_graph(is_inside_tree() ? get_physics_process_delta_time() : 0);
			}
		} break;
	}
}

String AnimationTree::get_configuration_warning() const {
	String warning = Node::get_configuration_warning();
	// The checks add separators only; no message text goes with them.
	auto add = [&warning]() {
		if (warning != String()) {
			warning += "\n\n";
		}
	};
	if (tree_root.is_null()) {
		add();
	}
	AnimationPlayer *player = Object::cast_to<AnimationPlayer>(get_node_or_null(animation_player));
	if (!player) {
		add();
		// The next check calls into the player, so a missing one has to end the checks here.
		return warning;
	}
	if (!player->has_node(player->get_root())) {
		add();
	}
	return warning;
}

// Parameters.

void AnimationTree::_update_properties_for_node(const String &p_base_path, Ref<AnimationNode> p_node, Vector<const AnimationNode *> &r_path) {
	// A graph holding itself would nest without end: a node met again on its
	// own way down stops the walk there. A graph may hold one node at many
	// places, and nest deep without a loop; only a depth past what the
	// walk's stack holds stops it too.
	ERR_FAIL_COND_MSG(r_path.find(p_node.ptr()) != -1, "AnimationTree: the graph holds itself; its parameters stop there.");
	ERR_FAIL_COND_MSG(r_path.size() > MAX_GRAPH_DEPTH, "AnimationTree: the graph nests deeper than " + itos(MAX_GRAPH_DEPTH) + " levels; its parameters stop there.");
	// The entry is made even for a node without parameters, so each walked base path has a table,
	// possibly an empty one.
	if (!property_parent_map.has(p_base_path)) {
		property_parent_map[p_base_path] = HashMap<StringName, ParameterSlot>();
	}
	List<PropertyInfo> plist;
	p_node->get_parameter_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		PropertyInfo pinfo = E->get();
		const StringName key = pinfo.name;
		const StringName full = p_base_path + String(key);
		// Values outlive a rebuild: a default is filled in only for a name not seen before, so
		// editing the graph keeps what was set. With base "parameters/Walk/", the key "scale" is
		// stored as "parameters/Walk/scale".
		if (!parameter_values.has(full)) {
			parameter_values[full] = p_node->get_parameter_default_value(key);
		}
		ParameterSlot &slot = property_parent_map[p_base_path][key];
		slot.full = full;
		// Points straight into parameter_values, so a value written by _set is seen through the
		// slot without copying. An entry must therefore not be erased while a slot still refers to
		// it.
		slot.value = parameter_values.find_value(full);
		pinfo.name = full;
		parameter_properties.push_back(pinfo);
	}

	List<AnimationNode::ChildNode> children;
	p_node->get_child_nodes(&children);
	// r_path holds the ancestors of the node being walked, so the root is checked against an empty
	// path. The node is pushed only for its children and removed afterwards; that lets siblings
	// share one node without being taken for a loop. The early failures above return before the
	// push, so the path stays balanced.
	r_path.push_back(p_node.ptr());
	for (List<AnimationNode::ChildNode>::Element *E = children.front(); E; E = E->next()) {
		// A script's child list may name a value that is no node (its entry is
		// then null); walking it would ask a null node for its parameters.
		if (E->get().node.is_null()) {
			continue;
		}
		_update_properties_for_node(p_base_path + String(E->get().name) + "/", E->get().node, r_path);
	}
	r_path.resize(r_path.size() - 1);
}

void AnimationTree::_update_properties() {
	if (!parameters_stale) {
		return;
	}
	// The property list and slot tables are rebuilt from nothing, while parameter_values is kept.
	// Without a root both stay empty.
	parameter_properties.clear();
	property_parent_map.clear();
	// Cleared first: a node's hooks may read parameters, which must not rebuild again.
	parameters_stale = false;
	if (tree_root.is_valid()) {
		Vector<const AnimationNode *> path;
		_update_properties_for_node(SceneStringNames::get_singleton()->parameters_base_path, tree_root, path);
	}
	// Comes last, so that a listener asking for the list at once gets the finished one and starts
	// no second rebuild.
	property_list_changed_notify();
}

void AnimationTree::_tree_changed() {
	// A burst of changes queues one rebuild, since the later ones find the flag already set. If a
	// parameter is read before the queued call runs, that read rebuilds and the queued call
	// returns without work.
	if (parameters_stale) {
		return;
	}
	call_deferred("_update_properties");
	parameters_stale = true;
}

void AnimationTree::rename_parameter(const String &p_base, const String &p_new_base) {
	for (List<PropertyInfo>::Element *E = parameter_properties.front(); E; E = E->next()) {
		const String old_name = E->get().name;
		if (!old_name.begins_with(p_base)) {
			continue;
		}
		const String new_name = p_new_base + old_name.substr(p_base.length(), old_name.length());
		// Values are copied to the new names before the rebuild, which then finds them and does
		// not fill in defaults. Moving "parameters/A/" to "parameters/B/" carries 0.5 from
		// "parameters/A/scale" to "parameters/B/scale". The old entries stay in the map.
		parameter_values[new_name] = parameter_values[old_name];
	}
	parameters_stale = true;
	_update_properties();
}

bool AnimationTree::_set(const StringName &p_name, const Variant &p_value) {
	// Brings the names up to date first, so that a parameter set right after a new root is already
	// known. Names not in the map return false and are never created here.
	_update_properties();
	Variant *value = parameter_values.find_value(p_name);
	if (!value) {
		return false;
	}
	*value = p_value;
	return true;
}

bool AnimationTree::_get(const StringName &p_name, Variant &r_ret) const {
	// The lazy rebuild changes members, so this const getter casts const away; the same holds for
	// _get_property_list.
	const_cast<AnimationTree *>(this)->_update_properties();
	const Variant *value = parameter_values.find_value(p_name);
	if (!value) {
		return false;
	}
	r_ret = *value;
	return true;
}

void AnimationTree::_get_property_list(List<PropertyInfo> *p_list) const {
	const_cast<AnimationTree *>(this)->_update_properties();
	for (const List<PropertyInfo>::Element *E = parameter_properties.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

void AnimationTree::_bind_methods() {
	ClassDB::bind_method("set_active", &AnimationTree::set_active);
	ClassDB::bind_method("is_active", &AnimationTree::is_active);
	ClassDB::bind_method("set_tree_root", &AnimationTree::set_tree_root);
	ClassDB::bind_method("get_tree_root", &AnimationTree::get_tree_root);
	ClassDB::bind_method("set_process_mode", &AnimationTree::set_process_mode);
	ClassDB::bind_method("get_process_mode", &AnimationTree::get_process_mode);
	ClassDB::bind_method("set_animation_player", &AnimationTree::set_animation_player);
	ClassDB::bind_method("get_animation_player", &AnimationTree::get_animation_player);
	ClassDB::bind_method("set_root_motion_track", &AnimationTree::set_root_motion_track);
	ClassDB::bind_method("get_root_motion_track", &AnimationTree::get_root_motion_track);
	ClassDB::bind_method("get_root_motion_transform", &AnimationTree::get_root_motion_transform);
	// Signals and deferred calls reach their methods by these names: _tree_changed from the root,
	// _clear_caches from the player, _update_properties from the deferred rebuild. Renaming one
	// means changing the strings at its connect and call sites too.
	ClassDB::bind_method("_tree_changed", &AnimationTree::_tree_changed);
	ClassDB::bind_method("_update_properties", &AnimationTree::_update_properties);
	ClassDB::bind_method("rename_parameter", &AnimationTree::rename_parameter);
	ClassDB::bind_method("advance", &AnimationTree::advance);
	ClassDB::bind_method("_node_removed", &AnimationTree::_node_removed);
	ClassDB::bind_method("_clear_caches", &AnimationTree::_clear_caches);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "tree_root", PROPERTY_HINT_RESOURCE_TYPE, "AnimationRootNode"), "set_tree_root", "get_tree_root");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "anim_player", PropertyHint(35), "AnimationPlayer"), "set_animation_player", "get_animation_player");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "active"), "set_active", "is_active");
	// The labels are matched to enum values by position, so their order must follow the enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle,Manual"), "set_process_mode", "get_process_mode");
	ADD_GROUP("Root Motion", "root_motion_");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "root_motion_track"), "set_root_motion_track", "get_root_motion_track");

	static const ConstantRow constants[] = {
		{ "ANIMATION_PROCESS_PHYSICS", ANIMATION_PROCESS_PHYSICS },
		{ "ANIMATION_PROCESS_IDLE", ANIMATION_PROCESS_IDLE },
		{ "ANIMATION_PROCESS_MANUAL", ANIMATION_PROCESS_MANUAL },
	};
	// The count is passed by hand and has to change together with the rows.
	bind_constant_rows(get_class_cstr_static(), constants, 3);
}
