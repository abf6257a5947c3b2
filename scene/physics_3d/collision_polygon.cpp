/*
 * Turns a 2D outline into convex 3D shapes on the parent collision object. Parenting creates a
 * shape owner and fills it, and unparenting removes it. Changes to the outline or depth rebuild
 * all pieces, whereas transform and disabled changes only update the owner. Settings are stored
 * even without a parent and are applied once one arrives.
 */
#include "scene/physics_3d/collision_polygon.h"

#include "core/math/geometry.h"
#include "core/object/class_db.h"
#include "scene/resources/polygon_shapes_3d.h"

CollisionPolygon::CollisionPolygon() {
	// Without this the node would get no NOTIFICATION_LOCAL_TRANSFORM_CHANGED, and moving it under
	// its parent would leave the shapes behind.
	set_notify_local_transform(true);
}

// Every rebuild starts from an empty owner: pieces are made anew, never
// edited in place. Each outline point appears twice, on the +z face first.
void CollisionPolygon::_build_polygon() {
	if (!parent) {
		return;
	}
	// Clearing comes before the empty test so that setting an empty outline removes the old
	// shapes.
	parent->shape_owner_clear_shapes(owner_id);
	if (polygon.empty()) {
		return;
	}
	// The convex shape class cannot represent a dent, so a concave outline is split and each piece
	// gets a shape of its own.
	const Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(polygon);
	for (int i = 0; i < pieces.size(); i++) {
		const Vector<Vector2> &piece = pieces[i];
		PoolVector<Vector3> points;
		points.resize(piece.size() * 2);
		{
			// The inner block ends the write access before the array is handed to set_points.
			PoolVector<Vector3>::Write w = points.write();
			for (int j = 0; j < piece.size(); j++) {
				// For a four-point piece and depth 1 the array holds 8 points; j = 1 fills entries
				// 2 and 3, at z = 0.5 and z = -0.5.
				w[j * 2 + 0] = Vector3(piece[j].x, piece[j].y, depth * 0.5);
				w[j * 2 + 1] = Vector3(piece[j].x, piece[j].y, -depth * 0.5);
			}
		}
		Ref<ConvexPolygonShape> shape;
		shape.instance();
		shape->set_points(points);
		parent->shape_owner_add_shape(owner_id, shape);
		parent->shape_owner_set_disabled(owner_id, disabled);
	}
}

void CollisionPolygon::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PARENTED:
			// The cast gives null for any other kind of parent, which turns the remaining handlers
			// into no-ops.
			parent = Object::cast_to<CollisionObject>(get_parent());
			if (parent) {
				// The owner must exist before _build_polygon, which adds its shapes under
				// owner_id.
				owner_id = parent->create_shape_owner(this);
				_build_polygon();
				parent->shape_owner_set_transform(owner_id, get_transform());
				parent->shape_owner_set_disabled(owner_id, disabled);
			}
			break;
		case NOTIFICATION_ENTER_TREE:
			if (parent) {
				parent->shape_owner_set_transform(owner_id, get_transform());
				parent->shape_owner_set_disabled(owner_id, disabled);
			}
			break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
			if (parent) {
				parent->shape_owner_set_transform(owner_id, get_transform());
			}
			break;
		case NOTIFICATION_UNPARENTED:
			if (parent) {
				// The owner is removed while the pointer to the old parent is still held;
				// afterwards the id would mean nothing to a new parent.
				parent->remove_shape_owner(owner_id);
			}
			owner_id = 0;
			parent = nullptr;
			break;
		default:
			break;
	}
}

void CollisionPolygon::set_depth(float p_depth) {
	depth = p_depth;
	// No parent check is needed, as _build_polygon returns early without one. A depth of 2 puts
	// the faces at z = 1 and z = -1.
	_build_polygon();
}

void CollisionPolygon::set_polygon(const Vector<Vector2> &p_polygon) {
	polygon = p_polygon;
	if (parent) {
		_build_polygon();
	}
}

void CollisionPolygon::set_disabled(bool p_disabled) {
	// Stored first, so a node disabled before it has a parent passes the flag on when it is
	// parented.
	disabled = p_disabled;
	if (parent) {
		parent->shape_owner_set_disabled(owner_id, p_disabled);
	}
}

// Each failing check adds only a separator: the texts are empty.
String CollisionPolygon::get_configuration_warning() const {
	String warning = Node::get_configuration_warning();
	const bool checks_fail[] = { !Object::cast_to<CollisionObject>(get_parent()), polygon.empty() };
	for (bool fails : checks_fail) {
		if (fails && !warning.empty()) {
			warning += "\n\n";
		}
	}
	return warning;
}

void CollisionPolygon::_bind_methods() {
	ClassDB::bind_method("set_depth", &CollisionPolygon::set_depth);
	ClassDB::bind_method("get_depth", &CollisionPolygon::get_depth);
	ClassDB::bind_method("set_polygon", &CollisionPolygon::set_polygon);
	ClassDB::bind_method("get_polygon", &CollisionPolygon::get_polygon);
	ClassDB::bind_method("set_disabled", &CollisionPolygon::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionPolygon::is_disabled);
	ClassDB::bind_method("_is_editable_3d_polygon", &CollisionPolygon::_is_editable_3d_polygon);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth"), "set_depth", "get_depth");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
}
