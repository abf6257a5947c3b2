/*
 * Reports a rectangle to the 2D world and keeps the set of viewports that show it, then uses that
 * to rest and wake scene nodes. The notifier registers on entering the tree, sends each new
 * bounding box while registered and unregisters on exit; the world answers through _enter_viewport
 * and _exit_viewport. The enabler collects nodes on entering the tree and puts them to rest at
 * once, then switches them in _screen_enter and _screen_exit. Its map and screen_visible must stay
 * in step with this, as they decide which nodes are woken when they or the enabler leave.
 */
#include "scene/2d/visibility_notifier_2d.h"

#include "core/object/class_db.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/main/viewport.h"

// Grows a box from one transformed corner over the other three, since rotation can make any of
// them the outermost. A 20 x 20 rectangle turned by 45 degrees gives a box about 28.3 on each
// side. Starting from a corner with zero size also handles negative sizes in rect.
Rect2 VisibilityNotifier2D::_global_rect() const {
	const Transform2D xform = get_global_transform();
	Rect2 box(xform.xform(rect.position), Size2());
	box.expand_to(xform.xform(rect.position + Vector2(rect.size.x, 0)));
	box.expand_to(xform.xform(rect.position + Vector2(0, rect.size.y)));
	box.expand_to(xform.xform(rect.position + rect.size));
	return box;
}

void VisibilityNotifier2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The world is kept, not asked of the viewport again: a viewport
			// given another world leaves this notifier in the one it entered,
			// and a second viewport can still show that world. Moves and the
			// exit asking the viewport anew would go to the new world, which
			// never had it, and the old one would keep a freed notifier for
			// its next pass.
			world = get_viewport() ? get_viewport()->find_world_2d() : Ref<World2D>();
			if (world.is_valid()) {
				world->_register_notifier(this, _global_rect());
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (world.is_valid()) {
				world->_update_notifier(this, _global_rect());
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			if (world.is_valid()) {
				// The local reference keeps the world alive through the removal. The member is
				// cleared first, so a set_rect called during the removal finds no world and does
				// not update an entry that is going away.
				Ref<World2D> w = world;
				world.unref();
				w->_remove_notifier(this);
			}
			break;
		default:
			break;
	}
}

void VisibilityNotifier2D::set_rect(const Rect2 &p_rect) {
	rect = p_rect;
	// Outside the tree the rectangle is only stored; registration on entering the tree picks it
	// up.
	if (world.is_valid()) {
		world->_update_notifier(this, _global_rect());
	}
}

void VisibilityNotifier2D::_enter_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(viewports.has(p_viewport));
	// Inserted before the watchers' base is told, so a size of 1 means this is the first viewport
	// to show the rectangle. A second viewport makes it 2, and the flag is false. is_on_screen()
	// is already true by then.
	viewports.insert(p_viewport);
	static const StringName screen_entered = "screen_entered";
	static const StringName viewport_entered = "viewport_entered";
	_watcher_came(p_viewport, viewports.size() == 1, screen_entered, viewport_entered);
}

void VisibilityNotifier2D::_exit_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(!viewports.has(p_viewport));
	// Erased first, so an empty set marks the last viewport: going from two to one passes false,
	// from one to none true.
	viewports.erase(p_viewport);
	static const StringName screen_exited = "screen_exited";
	static const StringName viewport_exited = "viewport_exited";
	_watcher_went(p_viewport, viewports.empty(), screen_exited, viewport_exited);
}

void VisibilityNotifier2D::_bind_methods() {
	ClassDB::bind_method("set_rect", &VisibilityNotifier2D::set_rect);
	ClassDB::bind_method("get_rect", &VisibilityNotifier2D::get_rect);
	ClassDB::bind_method("is_on_screen", &VisibilityNotifier2D::is_on_screen);
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");
	ADD_SIGNAL(MethodInfo("viewport_entered", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("viewport_exited", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}

// Players and particle nodes live in areas above this one: they are told
// apart by class name.
static bool _is_collected_kind(Node *p_node) {
	if (RigidBody2D *body = Object::cast_to<RigidBody2D>(p_node)) {
		const RigidBody2D::Mode mode = body->get_mode();
		return mode == RigidBody2D::MODE_RIGID || mode == RigidBody2D::MODE_CHARACTER; // never static or kinematic
	}
	return p_node->is_class("AnimationPlayer") || Object::cast_to<AnimatedSprite>(p_node) || p_node->is_class("Particles2D");
}

// The class's own method, through its bind: a call by name would reach a
// script method of the same name first, and the node would not be switched.
static void _call_own_method(Node *p_node, const StringName &p_class, const StringName &p_method, bool p_flag) {
	MethodBind *method = ClassDB::get_method(p_class, p_method);
	ERR_FAIL_NULL(method);
	const Variant arg = p_flag;
	const Variant *args[1] = { &arg };
	VariantCallError error;
	method->call(p_node, args, 1, error);
}

// The node must be in the map: _find_nodes adds it before calling this, and _node_removed erases
// it only afterwards. Kinds whose flag is off are left as they are.
void VisibilityEnabler2D::_change_node_state(Node *p_node, bool p_awake) {
	ERR_FAIL_COND(!nodes.has(p_node));
	if (enabler[ENABLER_FREEZE_BODIES]) {
		if (RigidBody2D *body = Object::cast_to<RigidBody2D>(p_node)) {
			// Sleeping is the opposite of awake, hence the negation.
			body->set_sleeping(!p_awake);
		}
	}
	if (enabler[ENABLER_PAUSE_ANIMATIONS] && p_node->is_class("AnimationPlayer")) {
		_call_own_method(p_node, "AnimationPlayer", "set_active", p_awake);
	}
	if (enabler[ENABLER_PAUSE_ANIMATED_SPRITES]) {
		if (AnimatedSprite *sprite = Object::cast_to<AnimatedSprite>(p_node)) {
			if (p_awake) {
				sprite->play();
			} else {
				sprite->stop();
			}
		}
	}
	if (enabler[ENABLER_PAUSE_PARTICLES] && p_node->is_class("Particles2D")) {
		_call_own_method(p_node, "Particles2D", "set_emitting", p_awake);
	}
}

// Walks the tree downwards, registering and resting each matching node before its children. Nodes
// start at rest because no viewport has reported the rectangle yet; _screen_enter wakes them.
void VisibilityEnabler2D::_find_nodes(Node *p_node) {
	if (_is_collected_kind(p_node)) {
		Vector<Variant> binds;
		// The node is bound as the signal's argument, which tells _node_removed who is leaving.
		binds.push_back(p_node);
		p_node->connect("tree_exiting", this, "_node_removed", binds, CONNECT_ONESHOT);
		nodes[p_node] = Variant();
		_change_node_state(p_node, false);
	}
	// Instanced sub-scenes are left to enablers of their own.
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *child = p_node->get_child(i);
		// A child with a filename is the root of an instanced scene, so it is skipped together
		// with everything below it.
		if (child->get_filename().empty()) {
			_find_nodes(child);
		}
	}
}

void VisibilityEnabler2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		Node *from = this;
		// Climbs to the root of the scene this node belongs to: the nearest node, itself included,
		// that has a filename, or else the topmost node. If the enabler is itself the root of an
		// instanced scene, only its own branch is searched.
		while (from->get_parent() && from->get_filename().empty()) {
			from = from->get_parent();
		}
		_find_nodes(from);
		// The parent switches its own processing off when it emits "ready",
		// after its ready notification may have switched it on.
		Node *parent = get_parent();
		if (parent && enabler[ENABLER_PARENT_PHYSICS_PROCESS]) {
			parent->connect("ready", parent, "set_physics_process", varray(false), CONNECT_ONESHOT);
		}
		if (parent && enabler[ENABLER_PARENT_PROCESS]) {
			parent->connect("ready", parent, "set_process", varray(false), CONNECT_ONESHOT);
		}
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next()) {
			// Nodes at rest are woken before being let go, since nothing here would wake them
			// later. On screen they are already awake.
			if (!screen_visible) {
				_change_node_state(E->key(), true);
			}
			// Disconnected before the map is cleared; a later "tree_exiting" would otherwise ask
			// _node_removed to switch a node that is no longer in the map. Nodes that left earlier
			// were erased there, so each one here is still connected.
			E->key()->disconnect("tree_exiting", this, "_node_removed");
		}
		nodes.clear();
	}
}

// Both flags are off by default, so the parent is left alone unless asked for. An enabler at the
// top of the tree has no parent to switch.
void VisibilityEnabler2D::_set_parent_processing(bool p_enabled) {
	Node *parent = get_parent();
	if (parent && enabler[ENABLER_PARENT_PHYSICS_PROCESS]) {
		parent->set_physics_process(p_enabled);
	}
	if (parent && enabler[ENABLER_PARENT_PROCESS]) {
		parent->set_process(p_enabled);
	}
}

void VisibilityEnabler2D::_screen_enter() {
	for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->key(), true);
	}
	_set_parent_processing(true);
	// Recorded so that nodes leaving from now on are not woken a second time.
	screen_visible = true;
}

void VisibilityEnabler2D::_screen_exit() {
	for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->key(), false);
	}
	_set_parent_processing(false);
	screen_visible = false;
}

// Runs when a collected node leaves the tree before the enabler does. Erasing it keeps the map
// from holding a pointer to a node that may be freed; the one-shot connection has already ended by
// itself.
void VisibilityEnabler2D::_node_removed(Node *p_node) {
	if (!screen_visible) {
		_change_node_state(p_node, true);
	}
	nodes.erase(p_node);
}

void VisibilityEnabler2D::set_enabler(int p_enabler, bool p_enable) {
	ERR_FAIL_INDEX(p_enabler, ENABLER_MAX);
	// Only the flag changes here. Nodes and parent keep their present state until the next switch
	// reads it.
	enabler[p_enabler] = p_enable;
}

bool VisibilityEnabler2D::is_enabler_enabled(int p_enabler) const {
	ERR_FAIL_INDEX_V(p_enabler, ENABLER_MAX, false);
	return enabler[p_enabler];
}

void VisibilityEnabler2D::_bind_methods() {
	ClassDB::bind_method("set_enabler", &VisibilityEnabler2D::set_enabler);
	ClassDB::bind_method("is_enabler_enabled", &VisibilityEnabler2D::is_enabler_enabled);
	// The "tree_exiting" connections find this method by name, so it has to stay bound.
	ClassDB::bind_method("_node_removed", &VisibilityEnabler2D::_node_removed);

	// All six properties share one setter and getter; the last argument is the index passed to
	// them, so it must match the property's name.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animations"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATIONS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "freeze_bodies"), "set_enabler", "is_enabler_enabled", ENABLER_FREEZE_BODIES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_particles"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_PARTICLES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animated_sprites"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATED_SPRITES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "process_parent"), "set_enabler", "is_enabler_enabled", ENABLER_PARENT_PROCESS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "physics_process_parent"), "set_enabler", "is_enabler_enabled", ENABLER_PARENT_PHYSICS_PROCESS);

	BIND_CONSTANT(ENABLER_PAUSE_ANIMATIONS);
	BIND_CONSTANT(ENABLER_FREEZE_BODIES);
	BIND_CONSTANT(ENABLER_PAUSE_PARTICLES);
	BIND_CONSTANT(ENABLER_PARENT_PROCESS);
	BIND_CONSTANT(ENABLER_PARENT_PHYSICS_PROCESS);
	BIND_CONSTANT(ENABLER_PAUSE_ANIMATED_SPRITES);
	// This is the number of flags, not a flag: set_enabler rejects it as an index.
	BIND_CONSTANT(ENABLER_MAX);
}
