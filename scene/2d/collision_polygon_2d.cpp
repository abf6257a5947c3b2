/*
 * Builds the shapes of a polygon node and puts them into its owner on the parent collision object.
 * Being parented, a new polygon and a new build mode all end in _build_polygon, which replaces the
 * owner's shapes as a whole instead of patching them. The flags and the margin take another path:
 * they go straight through the link and need no rebuild.
 */
#include "scene/2d/collision_polygon_2d.h"

#include "core/math/geometry.h"
#include "core/object/class_db.h"
#include "scene/resources/polygon_shapes_2d.h"

CollisionPolygon2D::CollisionPolygon2D() {
	// Without this the node gets no local transform notifications, and the owner's transform would
	// stay behind when the node moves.
	set_notify_local_transform(true);
}

void CollisionPolygon2D::_build_polygon() {
	// Used without a null test: the setters check link.parent first, and the link calls the fill
	// function only once parent and owner_id are set.
	CollisionObject2D *parent = link.parent;
	const uint32_t owner_id = link.owner_id;
	// Clearing comes before the empty test, so setting an empty polygon also removes the old
	// shapes.
	parent->shape_owner_clear_shapes(owner_id);
	if (polygon.size() == 0) {
		return;
	}
	if (build_mode == BUILD_SOLIDS) {
		// Each convex piece becomes a shape of its own under the same owner; if no pieces come
		// back, the owner stays empty.
		const Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(polygon);
		for (int i = 0; i < pieces.size(); i++) {
			Ref<ConvexPolygonShape2D> convex;
			convex.instance();
			convex->set_points(pieces[i]);
			parent->shape_owner_add_shape(owner_id, convex);
		}
		return;
	}
	// The closed outline: segment i runs from point i to the next, the last
	// one back to the first.
	Ref<ConcavePolygonShape2D> concave;
	concave.instance();
	PoolVector<Vector2> segments;
	const int n = polygon.size();
	segments.resize(n * 2);
	{
		// The write access lives in this inner block so that it is released before the vector is
		// handed to the shape.
		PoolVector<Vector2>::Write w = segments.write();
		// Each segment takes two entries. For three points the array becomes p0, p1, p1, p2, p2,
		// p0, where the modulo turns index 3 back to 0 for the closing segment.
		for (int i = 0; i < n; i++) {
			w[(i << 1) + 0] = polygon[i];
			w[(i << 1) + 1] = polygon[(i + 1) % n];
		}
	}
	concave->set_segments(segments);
	parent->shape_owner_add_shape(owner_id, concave);
}

void CollisionPolygon2D::_fill_owner(Node2D *p_node) {
	// The cast holds because _notification passes this as the node together with this function.
	static_cast<CollisionPolygon2D *>(p_node)->_build_polygon();
}

void CollisionPolygon2D::_notification(int p_what) {
	link.notification(this, p_what, &_fill_owner);
}

void CollisionPolygon2D::set_polygon(const Vector<Vector2> &p_polygon) {
	polygon = p_polygon;
	// Without a colliding parent the points are only stored, and the shapes are built when the
	// node gets one.
	if (link.parent) {
		_build_polygon();
	}
	update();
}

void CollisionPolygon2D::set_build_mode(BuildMode p_mode) {
	// Values other than 0 and 1 are reported as an error and leave mode and shapes unchanged.
	ERR_FAIL_INDEX((int)p_mode, 2);
	build_mode = p_mode;
	if (link.parent) {
		_build_polygon();
	}
}

void CollisionPolygon2D::set_disabled(bool p_disabled) {
	link.set_disabled(p_disabled);
	// This is the node's own redraw request, not the link's update(), which pushes the owner
	// settings.
	update();
}

void CollisionPolygon2D::set_one_way_collision(bool p_enable) {
	link.set_one_way_collision(p_enable);
	update();
}

void CollisionPolygon2D::set_one_way_collision_margin(float p_margin) {
	link.set_one_way_collision_margin(p_margin);
}

String CollisionPolygon2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	// Each holding check adds its separator; the texts themselves are empty
	// in this run-time.
	const bool checks[] = { !Object::cast_to<CollisionObject2D>(get_parent()), polygon.empty() };
	// The separator is added only to text that is already there, so an empty warning stays empty
	// even when both checks hold.
	for (bool holds : checks) {
		if (holds && !warning.empty()) {
			warning += "\n\n";
		}
	}
	return warning;
}

void CollisionPolygon2D::_bind_methods() {
	ClassDB::bind_method("set_polygon", &CollisionPolygon2D::set_polygon);
	ClassDB::bind_method("get_polygon", &CollisionPolygon2D::get_polygon);
	ClassDB::bind_method("set_build_mode", &CollisionPolygon2D::set_build_mode);
	ClassDB::bind_method("get_build_mode", &CollisionPolygon2D::get_build_mode);
	ClassDB::bind_method("set_disabled", &CollisionPolygon2D::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionPolygon2D::is_disabled);
	ClassDB::bind_method("set_one_way_collision", &CollisionPolygon2D::set_one_way_collision);
	ClassDB::bind_method("is_one_way_collision_enabled", &CollisionPolygon2D::is_one_way_collision_enabled);
	ClassDB::bind_method("set_one_way_collision_margin", &CollisionPolygon2D::set_one_way_collision_margin);
	ClassDB::bind_method("get_one_way_collision_margin", &CollisionPolygon2D::get_one_way_collision_margin);

	// The hint names follow the order of the BuildMode values, 0 for solids and 1 for segments,
	// and must change with them.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "build_mode", PROPERTY_HINT_ENUM, "Solids,Segments"), "set_build_mode", "get_build_mode");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_way_collision"), "set_one_way_collision", "is_one_way_collision_enabled");
	// The range is a hint for the property's editor; the setter stores and forwards values outside
	// it unchanged.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "one_way_collision_margin", PROPERTY_HINT_RANGE, "0,128,0.1"), "set_one_way_collision_margin", "get_one_way_collision_margin");

	BIND_CONSTANT(BUILD_SOLIDS);
	BIND_CONSTANT(BUILD_SEGMENTS);
}
