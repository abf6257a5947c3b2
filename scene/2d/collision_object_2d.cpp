/*
 * Carries the state of a collision node to its object in the 2D physics server, and links shape
 * nodes to it. Tree, canvas, visibility and transform notifications each push one part of that
 * state, through the area or the body form of the call as the area flag says. Shape owners live in
 * the shapes map under their ids, and per-shape server calls use the index stored in each entry.
 * ShapeOwnerLink works from the child's side: it turns the shape node's notifications and setters
 * into calls on the parent's owner methods, so an owner must exist before it is filled or updated.
 */
#include "scene/2d/collision_object_2d.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/world_2d.h"
#include "scene/resources/shape_2d.h"
#include "servers/physics_2d_server.h"

static Physics2DServer *_co2d_ps() {
	return Physics2DServer::get_singleton();
}

// p_area must match the kind of object p_rid names, because it later decides between the area and
// body calls of the server.
CollisionObject2D::CollisionObject2D(RID p_rid, bool p_area) :
		CollisionObjectNode(p_rid, p_area) {
}

CollisionObject2D::~CollisionObject2D() {
	// The server object goes with the node, so a derived class must not free the same RID again.
	_co2d_ps()->free(rid);
}

// An area has a transform setter of its own, while a body takes its transform as one of its
// states.
void CollisionObject2D::_push_transform() {
	const Transform2D gt = get_global_transform();
	if (area) {
		_co2d_ps()->area_set_transform(rid, gt);
	} else {
		_co2d_ps()->body_set_state(rid, Physics2DServer::BODY_STATE_TRANSFORM, gt);
	}
}

void CollisionObject2D::_notification(int p_what) {
	Physics2DServer *ps = _co2d_ps();
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Sent whatever transform_push_disabled says: the server object
			// must start where the node is.
			_push_transform();
			const Ref<World2D> world = get_world_2d();
			const RID space = world.is_valid() ? world->get_space() : RID();
			// The space is set after the transform, so the object joins it already in place.
			// Without a valid world the RID is empty and the object stays out of any space.
			_set_space(space);
			// Changes made outside the tree were not sent, so the pick flag is brought up to date
			// on entry.
			_update_pickable();
		} break;
		case NOTIFICATION_EXIT_TREE:
			_set_space(RID());
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_inside_tree()) {
				_update_pickable();
			}
			break;
		case NOTIFICATION_ENTER_CANVAS:
		case NOTIFICATION_EXIT_CANVAS: {
			// Leaving the canvas, or being on one without a CanvasLayer, gives id 0, which
			// replaces the id attached before.
			CanvasLayer *layer = p_what == NOTIFICATION_ENTER_CANVAS ? get_canvas_layer() : nullptr;
			const ObjectID id = layer ? layer->get_instance_id() : 0;
			if (area) {
				ps->area_attach_canvas_instance_id(rid, id);
			} else {
				ps->body_attach_canvas_instance_id(rid, uint32_t(id));
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			// While the flag is set, moving the node sends nothing; only entering the tree still
			// does.
			if (!transform_push_disabled) {
				_push_transform();
			}
			break;
		default:
			break;
	}
}

void CollisionObject2D::_update_pickable() {
	if (!is_inside_tree()) {
		return;
	}
	// The property and the visibility are combined only for the server, and pickable itself is
	// left alone. With pickable true, hiding the node sends false and showing it again sends true,
	// with no saved state to restore.
	const bool value = pickable && is_visible_in_tree();
	if (area) {
		_co2d_ps()->area_set_pickable(rid, value);
	} else {
		_co2d_ps()->body_set_pickable(rid, value);
	}
}

void CollisionObject2D::set_pickable(bool p_enabled) {
	if (pickable == p_enabled) {
		return;
	}
	// Stored before the update, which reads the member. Outside the tree the update returns at
	// once and the value waits for NOTIFICATION_ENTER_TREE.
	pickable = p_enabled;
	_update_pickable();
}

// Ids are appended to r_owners; whatever the caller left in the list stays in front.
void CollisionObject2D::get_shape_owners(List<uint32_t> *r_owners) const {
	for (const Map<uint32_t, ShapeData>::Element *E = shapes.front(); E; E = E->next()) {
		r_owners->push_back(E->key());
	}
}

Transform2D CollisionObject2D::shape_owner_get_transform(uint32_t p_owner) const {
	// An unknown owner id is reported as an error and answered with an identity transform.
	ERR_FAIL_COND_V(!shapes.has(p_owner), Transform2D());
	return shapes[p_owner].transform;
}

// One-way collision is a body setting: an area ignores it, silently.
void CollisionObject2D::shape_owner_set_one_way_collision(uint32_t p_owner, bool p_enable) {
	if (area) {
		return;
	}
	ERR_FAIL_COND(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	sd.one_way_collision = p_enable;
	for (int i = 0; i < sd.shapes.size(); i++) {
		// The server call takes flag and margin together, so each of the two setters sends the
		// other's stored value along. With shapes at server indices 2 and 5 and a stored margin of
		// 4, enabling sends (2, true, 4) and (5, true, 4).
		_co2d_ps()->body_set_shape_as_one_way_collision(rid, sd.shapes[i].index, p_enable, sd.one_way_collision_margin);
	}
}

bool CollisionObject2D::is_shape_owner_one_way_collision_enabled(uint32_t p_owner) const {
	ERR_FAIL_COND_V(!shapes.has(p_owner), false);
	return shapes[p_owner].one_way_collision;
}

void CollisionObject2D::shape_owner_set_one_way_collision_margin(uint32_t p_owner, float p_margin) {
	if (area) {
		return;
	}
	ERR_FAIL_COND(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	// The margin is kept even while one-way collision is off, so turning it on later uses this
	// value.
	sd.one_way_collision_margin = p_margin;
	for (int i = 0; i < sd.shapes.size(); i++) {
		_co2d_ps()->body_set_shape_as_one_way_collision(rid, sd.shapes[i].index, sd.one_way_collision, p_margin);
	}
}

float CollisionObject2D::get_shape_owner_one_way_collision_margin(uint32_t p_owner) const {
	ERR_FAIL_COND_V(!shapes.has(p_owner), 0);
	return shapes[p_owner].one_way_collision_margin;
}

Ref<Shape2D> CollisionObject2D::shape_owner_get_shape(uint32_t p_owner, int p_shape) const {
	ERR_FAIL_COND_V(!shapes.has(p_owner), Ref<Shape2D>());
	// p_shape counts within this owner, from 0 to its shape count minus one; it is not the index
	// in the server's shape list.
	ERR_FAIL_INDEX_V(p_shape, shapes[p_owner].shapes.size(), Ref<Shape2D>());
	return shapes[p_owner].shapes[p_shape].shape;
}

void CollisionObject2D::_mouse_enter() {
	// Static, so the two names are built on the first call and reused afterwards.
	static const StringName method = "_mouse_enter";
	static const StringName signal = "mouse_entered";
	if (get_script_instance()) {
		get_script_instance()->call(method);
	}
	emit_signal(signal, nullptr, 0);
}

void CollisionObject2D::_mouse_exit() {
	static const StringName method = "_mouse_exit";
	static const StringName signal = "mouse_exited";
	if (get_script_instance()) {
		get_script_instance()->call(method);
	}
	emit_signal(signal, nullptr, 0);
}

void CollisionObject2D::_input_event(Object *p_viewport, const Ref<InputEvent> &p_event, int p_shape) {
	static const StringName method = "_input_event";
	static const StringName signal = "input_event";
	const Variant viewport = p_viewport;
	const Variant event = p_event;
	const Variant shape = p_shape;
	// The array holds pointers to the three local Variants, so these must outlive both the script
	// call and the signal.
	const Variant *args[3] = { &viewport, &event, &shape };
	// Taken before the script runs, because afterwards this may no longer be read; the lookup by
	// id needs only the saved value.
	const ObjectID self = get_instance_id();
	if (get_script_instance()) {
		Variant::CallError ce;
		get_script_instance()->call(method, args, 3, ce);
	}
	// The script may have freed the node.
	if (ObjectDB::get_instance(self)) {
		emit_signal(signal, args, 3);
	}
}

void CollisionObject2D::_bind_methods() {
	ClassDB::bind_method("get_rid", &CollisionObject2D::get_rid);
	ClassDB::bind_method("set_pickable", &CollisionObject2D::set_pickable);
	ClassDB::bind_method("is_pickable", &CollisionObject2D::is_pickable);
	// The methods wrapped in own() are inherited from CollisionObjectNode, and the bare ones are
	// declared in this class. In C++ the address of an inherited method has the base class's
	// member pointer type, even when written with the derived name.
	ClassDB::bind_method("create_shape_owner", own(&CollisionObject2D::create_shape_owner));
	ClassDB::bind_method("remove_shape_owner", own(&CollisionObject2D::remove_shape_owner));
	ClassDB::bind_method("get_shape_owners", own(&CollisionObject2D::_get_shape_owners));
	ClassDB::bind_method("shape_owner_set_transform", own(&CollisionObject2D::shape_owner_set_transform));
	ClassDB::bind_method("shape_owner_get_transform", &CollisionObject2D::shape_owner_get_transform);
	ClassDB::bind_method("shape_owner_get_owner", own(&CollisionObject2D::shape_owner_get_owner));
	ClassDB::bind_method("shape_owner_set_disabled", own(&CollisionObject2D::shape_owner_set_disabled));
	ClassDB::bind_method("is_shape_owner_disabled", own(&CollisionObject2D::is_shape_owner_disabled));
	ClassDB::bind_method("shape_owner_set_one_way_collision", &CollisionObject2D::shape_owner_set_one_way_collision);
	ClassDB::bind_method("is_shape_owner_one_way_collision_enabled", &CollisionObject2D::is_shape_owner_one_way_collision_enabled);
	ClassDB::bind_method("shape_owner_set_one_way_collision_margin", &CollisionObject2D::shape_owner_set_one_way_collision_margin);
	ClassDB::bind_method("get_shape_owner_one_way_collision_margin", &CollisionObject2D::get_shape_owner_one_way_collision_margin);
	ClassDB::bind_method("shape_owner_add_shape", own(&CollisionObject2D::shape_owner_add_shape));
	ClassDB::bind_method("shape_owner_get_shape_count", own(&CollisionObject2D::shape_owner_get_shape_count));
	ClassDB::bind_method("shape_owner_get_shape", &CollisionObject2D::shape_owner_get_shape);
	ClassDB::bind_method("shape_owner_get_shape_index", own(&CollisionObject2D::shape_owner_get_shape_index));
	ClassDB::bind_method("shape_owner_remove_shape", own(&CollisionObject2D::shape_owner_remove_shape));
	ClassDB::bind_method("shape_owner_clear_shapes", own(&CollisionObject2D::shape_owner_clear_shapes));
	ClassDB::bind_method("shape_find_owner", own(&CollisionObject2D::shape_find_owner));

	ADD_SIGNAL(MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::INT, "shape_idx")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));

	ADD_GROUP("Pickable", "input_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_pickable"), "set_pickable", "is_pickable");
	// The empty group ends "Pickable", so properties registered later do not fall under it.
	ADD_GROUP("", "");
}

void ShapeOwnerLink::notification(Node2D *p_node, int p_what, void (*p_fill)(Node2D *)) {
	switch (p_what) {
		case Node::NOTIFICATION_PARENTED:
			// The cast gives null for a parent that does not collide, and the other steps test
			// parent before using it.
			parent = Object::cast_to<CollisionObject2D>(p_node->get_parent());
			if (parent) {
				// The id has to be stored before p_fill runs, since the fill functions read parent
				// and owner_id from the node's link.
				owner_id = parent->create_shape_owner(p_node);
				p_fill(p_node);
			}
			// This follows the fill because the one-way setters loop over the shapes the owner
			// already has; run earlier, they would reach none of the new ones.
			update(p_node);
			break;
		case Node::NOTIFICATION_ENTER_TREE:
			update(p_node);
			break;
		case CanvasItem::NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
			if (parent) {
				parent->shape_owner_set_transform(owner_id, p_node->get_transform());
			}
			break;
		case Node::NOTIFICATION_UNPARENTED:
			if (parent) {
				parent->remove_shape_owner(owner_id);
			}
			// Cleared only after the removal, which needs the id. From here on the setters just
			// store their values until the next parent.
			owner_id = 0;
			parent = nullptr;
			break;
		case CanvasItem::NOTIFICATION_DRAW:
			p_node->get_tree();
			break;
		default:
			break;
	}
}

void ShapeOwnerLink::update(const Node2D *p_node) {
	if (!parent) {
		return;
	}
	parent->shape_owner_set_transform(owner_id, p_node->get_transform());
	parent->shape_owner_set_disabled(owner_id, disabled);
	// This first sends the flag with the owner's old margin, and the next call corrects it. For a
	// new owner with one shape under a body, the defaults send margin 0 here and then 1.
	parent->shape_owner_set_one_way_collision(owner_id, one_way_collision);
	parent->shape_owner_set_one_way_collision_margin(owner_id, one_way_collision_margin);
}

void ShapeOwnerLink::set_disabled(bool p_disabled) {
	// Stored first, with or without a parent, so that update() can hand it to an owner created
	// later.
	disabled = p_disabled;
	if (parent) {
		parent->shape_owner_set_disabled(owner_id, p_disabled);
	}
}

void ShapeOwnerLink::set_one_way_collision(bool p_enable) {
	one_way_collision = p_enable;
	if (parent) {
		parent->shape_owner_set_one_way_collision(owner_id, p_enable);
	}
}

void ShapeOwnerLink::set_one_way_collision_margin(float p_margin) {
	one_way_collision_margin = p_margin;
	if (parent) {
		parent->shape_owner_set_one_way_collision_margin(owner_id, p_margin);
	}
}
