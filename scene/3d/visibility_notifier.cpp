/*
 * Keeps a node's box registered with its world's notifier index and turns the index's camera
 * callbacks into signals and, for the enabler, into switching nodes on and off. World and
 * transform notifications drive the registration, and registered_world holds it from one to the
 * next. The camera callbacks change the camera set first and report afterwards, the set's size
 * telling whether the screen state changed too. The enabler gathers its nodes on entering the
 * tree, starts them switched off, and switches them on again when they or it leave while off
 * screen.
 */
#include "scene/3d/visibility_notifier.h"

#include "core/object/class_db.h"
#include "scene/scene_string_names.h"

// ---- VisibilityNotifier --------------------------------------------------------

AABB VisibilityNotifier::_world_aabb() const {
	// The result is the axis-aligned box around the transformed one, so it can grow: the default
	// box, 2 units wide, turned 45 degrees about Y becomes about 2.83 wide in X and Z.
	return get_global_transform().xform(aabb);
}

void VisibilityNotifier::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD:
			registered_world = get_world();
			if (registered_world.is_valid()) {
				registered_world->_register_notifier(this, _world_aabb());
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (registered_world.is_valid()) {
				registered_world->_update_notifier(this, _world_aabb());
			}
			break;
		case NOTIFICATION_EXIT_WORLD:
			if (registered_world.is_valid()) {
				// The field is emptied before the world is told, so code run during the removal
				// already sees no registration; the local reference keeps the world alive until
				// the call returns.
				const Ref<World> w = registered_world;
				registered_world.unref();
				w->_remove_notifier(this);
			}
			break;
		default:
			break;
	}
}

// NaN never compares equal, so a box holding one always counts as new.
void VisibilityNotifier::set_aabb(const AABB &p_aabb) {
	if (aabb == p_aabb) {
		return;
	}
	aabb = p_aabb;
	// Outside a world the box is only stored; entering one registers whatever box is held then.
	if (!is_inside_world()) {
		return;
	}
	// A handler run while the notifier leaves its world finds it already
	// dropped there: the world is told all the same, and refuses it.
	const Ref<World> w = registered_world.is_valid() ? registered_world : get_world();
	if (w.is_valid()) {
		w->_update_notifier(this, _world_aabb());
	}
}

void VisibilityNotifier::_enter_camera(Object *p_camera) {
	ERR_FAIL_COND(cameras.has(p_camera));
	// Inserted before reporting, so is_on_screen is already true in the handlers. If cameras A and
	// B arrive in turn, A makes the size 1 and reports the screen as entered too; B makes it 2 and
	// reports only itself.
	cameras.insert(p_camera);
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	_watcher_came(p_camera, cameras.size() == 1, sn->screen_entered, sn->camera_entered);
}

void VisibilityNotifier::_exit_camera(Object *p_camera) {
	ERR_FAIL_COND(!cameras.has(p_camera));
	cameras.erase(p_camera);
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	_watcher_went(p_camera, cameras.empty(), sn->screen_exited, sn->camera_exited);
}

void VisibilityNotifier::_bind_methods() {
	ClassDB::bind_method("set_aabb", &VisibilityNotifier::set_aabb);
	ClassDB::bind_method("get_aabb", &VisibilityNotifier::get_aabb);
	ClassDB::bind_method("is_on_screen", &VisibilityNotifier::is_on_screen);
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "aabb"), "set_aabb", "get_aabb");
	ADD_SIGNAL(MethodInfo("camera_entered", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("camera_exited", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}

// ---- VisibilityEnabler ------------------------------------------------------------

static const StringName &_enabler_node_removed() {
	static const StringName name = "_node_removed";
	return name;
}

static bool _is_controlled_body(Node *p_node) {
	// The class is tested first because get_mode is called by name and belongs to bodies.
	if (!p_node->is_class("RigidBody")) {
		return false;
	}
	const int mode = p_node->call("get_mode");
	return mode == 0 || mode == 2; // rigid or character
}

void VisibilityEnabler::_find_nodes(Node *p_node) {
	if (_is_controlled_body(p_node) || p_node->is_class("AnimationPlayer")) {
		p_node->connect(SceneStringNames::get_singleton()->tree_exiting, this, _enabler_node_removed(), varray(p_node), CONNECT_ONESHOT);
		// The node must be in the set before it is switched, since _change_node_state refuses
		// nodes the set does not hold.
		nodes.insert(p_node);
		_change_node_state(p_node, false);
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *c = p_node->get_child(i);
		// A child with a filename is the root of an instanced scene and is skipped with everything
		// below it.
		if (c->get_filename() == String()) {
			_find_nodes(c);
		}
	}
}

// The kinds are switched only while their flag is on; the body's mode is
// not looked at again.
void VisibilityEnabler::_change_node_state(Node *p_node, bool p_enabled) {
	ERR_FAIL_COND(!nodes.has(p_node));
	if (enablers[ENABLER_FREEZE_BODIES] && p_node->is_class("RigidBody")) {
		// Sleeping is the opposite of enabled, hence the negation; set_active below takes the
		// value as it is.
		p_node->call("set_sleeping", !p_enabled, Variant(), Variant(), Variant(), Variant());
	}
	if (enablers[ENABLER_PAUSE_ANIMATIONS] && p_node->is_class("AnimationPlayer")) {
		p_node->call("set_active", p_enabled, Variant(), Variant(), Variant(), Variant());
	}
}

void VisibilityEnabler::_node_removed(Node *p_node) {
	// A node leaving while off screen is switched back on first, and only then erased, because the
	// switch needs it in the set.
	if (!screen_visible) {
		_change_node_state(p_node, true);
	}
	nodes.erase(p_node);
}

void VisibilityEnabler::_screen_enter() {
	for (Set<Node *>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->get(), true);
	}
	screen_visible = true;
}

void VisibilityEnabler::_screen_exit() {
	for (Set<Node *>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->get(), false);
	}
	screen_visible = false;
}

void VisibilityEnabler::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		Node *from = this;
		// Climbs to the nearest node with a filename, this one included, or to the topmost node.
		// For an enabler under a plain group in a saved level, the search starts at the level's
		// root and so covers the group's siblings.
		while (from->get_parent() && from->get_filename() == String()) {
			from = from->get_parent();
		}
		_find_nodes(from);
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		for (Set<Node *>::Element *E = nodes.front(); E; E = E->next()) {
			if (!screen_visible) {
				_change_node_state(E->get(), true);
			}
			// Nodes that left earlier have erased themselves, so those still here have a live
			// connection to drop.
			E->get()->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, _enabler_node_removed());
		}
		nodes.clear();
	}
}

void VisibilityEnabler::set_enabler(Enabler p_enabler, bool p_enable) {
	ERR_FAIL_INDEX(p_enabler, ENABLER_MAX);
	enablers[p_enabler] = p_enable;
}

bool VisibilityEnabler::is_enabler_enabled(Enabler p_enabler) const {
	ERR_FAIL_INDEX_V(p_enabler, ENABLER_MAX, false);
	return enablers[p_enabler];
}

void VisibilityEnabler::_bind_methods() {
	ClassDB::bind_method("set_enabler", &VisibilityEnabler::set_enabler);
	ClassDB::bind_method("is_enabler_enabled", &VisibilityEnabler::is_enabler_enabled);
	// Bound because the tree_exiting connection reaches it by name.
	ClassDB::bind_method("_node_removed", &VisibilityEnabler::_node_removed);
	// Both properties share one setter and getter; the index at the end is passed as p_enabler.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animations"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATIONS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "freeze_bodies"), "set_enabler", "is_enabler_enabled", ENABLER_FREEZE_BODIES);
	BIND_CONSTANT(ENABLER_PAUSE_ANIMATIONS);
	BIND_CONSTANT(ENABLER_FREEZE_BODIES);
	BIND_CONSTANT(ENABLER_MAX);
}
