/*
 * Links a shape resource to a shape owner on the parent collision object. The shape and the parent
 * may arrive in either order: set_shape fills an existing owner, and the parenting notification
 * adds a shape that was set earlier. The resource's "changed" signal leads back to _shape_changed,
 * which sends the transform again. The debug mesh is a separate child, replaced at each request.
 */
#include "scene/physics_3d/collision_shape.h"

#include "core/object/class_db.h"
#include "scene/3d/mesh_instance.h"
#include "scene/physics_3d/rigid_body.h"
#include "scene/resources/polygon_shapes_3d.h"

// Connecting and disconnecting must use the same signal and method names, so both take them from
// these two helpers.
static const StringName &_cs3d_changed() {
	static const StringName name = "changed";
	return name;
}

static const StringName &_cs3d_method() {
	// Has to equal the name bound in _bind_methods, since the connection finds its target by name.
	static const StringName name = "_shape_changed";
	return name;
}

CollisionShape::CollisionShape() {
	// Asks for local transform notifications, which are off by default; the owner's transform
	// follows the node through them.
	set_notify_local_transform(true);
}

CollisionShape::~CollisionShape() {
	// The resource is reference-counted and may outlive this node, so it must not keep the node in
	// its list of owners.
	if (shape.is_valid()) {
		shape->unregister_owner(this);
	}
}

void CollisionShape::_send_transform() {
	if (parent) {
		parent->shape_owner_set_transform(owner_id, get_transform());
	}
}

void CollisionShape::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PARENTED:
			parent = Object::cast_to<CollisionObject>(get_parent());
			if (parent) {
				owner_id = parent->create_shape_owner(this);
				// A shape set before parenting had no owner to go to and is added now.
				if (shape.is_valid()) {
					parent->shape_owner_add_shape(owner_id, shape);
				}
				_send_transform();
				parent->shape_owner_set_disabled(owner_id, disabled);
			}
			break;
		case NOTIFICATION_ENTER_TREE:
			if (parent) {
				_send_transform();
				parent->shape_owner_set_disabled(owner_id, disabled);
			}
			break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
			_send_transform();
			break;
		case NOTIFICATION_UNPARENTED:
			if (parent) {
				// Must happen before parent is cleared, as the id is valid only in that object.
				parent->remove_shape_owner(owner_id);
			}
			owner_id = 0;
			parent = nullptr;
			break;
		default:
			break;
	}
}

void CollisionShape::set_shape(const Ref<Shape> &p_shape) {
	// The old shape is released before the new one is taken. Setting the same shape again is
	// therefore harmless: it is unregistered and disconnected, then registered and connected once
	// more, leaving a single connection.
	if (shape.is_valid()) {
		shape->unregister_owner(this);
		shape->disconnect(_cs3d_changed(), this, _cs3d_method());
	}
	shape = p_shape;
	if (shape.is_valid()) {
		shape->register_owner(this);
		shape->connect(_cs3d_changed(), this, _cs3d_method());
	}
	if (parent) {
		// The owner holds at most this one shape, so it is emptied first; a null shape leaves it
		// empty.
		parent->shape_owner_clear_shapes(owner_id);
		if (shape.is_valid()) {
			parent->shape_owner_add_shape(owner_id, shape);
		}
	}
	if (is_inside_tree()) {
		_send_transform();
	}
}

void CollisionShape::set_disabled(bool p_disabled) {
	// Kept in the node as well, because a later parent gets its flag from here.
	disabled = p_disabled;
	if (parent) {
		parent->shape_owner_set_disabled(owner_id, p_disabled);
	}
}

// The shape resource updates its server data itself; the owner only gets
// its transform again.
void CollisionShape::_shape_changed() {
	_send_transform();
}

// The last sibling mesh instance with a mesh decides.
void CollisionShape::make_convex_from_brothers() {
	Node *p = get_parent();
	if (!p) {
		return;
	}
	for (int i = 0; i < p->get_child_count(); i++) {
		MeshInstance *mi = Object::cast_to<MeshInstance>(p->get_child(i));
		if (mi && mi->get_mesh().is_valid()) {
			// Each match replaces the previous result: with two mesh siblings two convex shapes
			// are built and the second one stays.
			set_shape(mi->get_mesh()->create_convex_shape());
		}
	}
}

void CollisionShape::_update_debug_shape() {
	// The child may have been freed by other code in the meantime; looking it up by id then yields
	// null instead of a dangling pointer.
	if (Node *old = Object::cast_to<Node>(ObjectDB::get_instance(debug_shape))) {
		// Deletion is queued, so the old mesh can still be a child when the new one is added
		// below.
		old->queue_delete();
	}
	// Reset before the early return, so that a node without a shape remembers no debug child.
	debug_shape = 0;
	if (shape.is_null()) {
		return;
	}
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_mesh(shape->get_debug_collision_mesh());
	// The node owns the mesh instance from here on and frees it along with its other children.
	add_child(mi);
	debug_shape = mi->get_instance_id();
}

// Every advice has an empty text: only its separator shows, and only after
// a warning of the node's own.
String CollisionShape::get_configuration_warning() const {
	String warning = Spatial::get_configuration_warning();
	const auto fail = [&warning]() {
		if (!warning.empty()) {
			warning += "\n\n";
		}
	};
	if (!Object::cast_to<CollisionObject>(get_parent())) {
		fail();
	}
	if (shape.is_null()) {
		fail();
		// The checks below dereference the shape, so a null one has to end the method here.
		return warning;
	}
	if (shape->is_class("PlaneShape")) {
		fail();
	}
	// A triangle mesh cannot give a moving body its mass.
	const RigidBody *body = Object::cast_to<RigidBody>(get_parent());
	// The null test on body comes first because the parent may be another kind of collision
	// object, or none. A static rigid body may use a triangle mesh without failing this check.
	if (body && Object::cast_to<ConcavePolygonShape>(shape.ptr()) && body->get_mode() != RigidBody::MODE_STATIC) {
		fail();
	}
	return warning;
}

void CollisionShape::_bind_methods() {
	ClassDB::bind_method("resource_changed", &CollisionShape::resource_changed);
	ClassDB::bind_method("set_shape", &CollisionShape::set_shape);
	ClassDB::bind_method("get_shape", &CollisionShape::get_shape);
	ClassDB::bind_method("set_disabled", &CollisionShape::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionShape::is_disabled);
	// The editor flag marks this method as one to be offered in the editor, besides being callable
	// from scripts.
	ClassDB::bind_method("make_convex_from_brothers", &CollisionShape::make_convex_from_brothers)->set_hint_flags(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);
	ClassDB::bind_method("_shape_changed", &CollisionShape::_shape_changed);
	ClassDB::bind_method("_update_debug_shape", &CollisionShape::_update_debug_shape);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
}
