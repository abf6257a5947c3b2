#include "scene/register_scene_types.h"

#include "core/object/class_db.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/primitive_shapes_2d.h"

void register_scene_types() {
	ClassDB::register_virtual_class<Shape2D>();
	ClassDB::register_class<LineShape2D>();
	ClassDB::register_class<SegmentShape2D>();
	ClassDB::register_class<RayShape2D>();
	ClassDB::register_class<CircleShape2D>();
	ClassDB::register_class<RectangleShape2D>();
	ClassDB::register_class<CapsuleShape2D>();
	ClassDB::register_class<ConvexPolygonShape2D>();
	ClassDB::register_class<ConcavePolygonShape2D>();
	ClassDB::register_class<PhysicsMaterial>();
}

void unregister_scene_types() {
}
