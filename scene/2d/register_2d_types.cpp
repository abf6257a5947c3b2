/*
 * Lists the 2D scene classes in one static table, which scene_2d_registration turns into the
 * registration table its caller receives. The first entry does more than register a class: it also
 * connects style boxes to the canvas item being drawn. Adding a class here takes its header above
 * and one entry in the list.
 */
#include "scene/2d/register_2d_types.h"

#include "core/object/class_db.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/joint_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/line_2d.h"
#include "scene/2d/mesh_instance_2d.h"
#include "scene/2d/multimesh_instance_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/2d/path_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/2d/skeleton_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/touch_screen_button.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/2d/y_sort.h"
#include "scene/resources/style_box.h"

// Style boxes sit below the canvas items; they learn which item is drawing
// through this.
static Object *_current_item_drawn() {
	// The result is returned as a plain Object, so the hook's signature names no canvas class and
	// style boxes need not know one.
	return CanvasItem::get_current_item_drawn();
}

// StaticBody2D stands after its base PhysicsBody2D, and that one after CollisionObject2D; a new
// entry fits below its own base in the same way.
static const SceneRegistrationEntry entries_2d[] = {
	{ "CanvasItem", [] {
		 ClassDB::register_virtual_class<CanvasItem>();
		 // The hook is set as part of this entry, which is why CanvasItem has a function of its
		 // own instead of the macro used below.
		 StyleBox::current_item_drawn_func = &_current_item_drawn;
	 } },
	QV_SCENE_CLASS(Node2D),
	QV_SCENE_VIRTUAL_CLASS(CollisionObject2D),
	QV_SCENE_VIRTUAL_CLASS(PhysicsBody2D),
	QV_SCENE_CLASS(StaticBody2D),
	QV_SCENE_CLASS(RigidBody2D),
	QV_SCENE_CLASS(KinematicBody2D),
	QV_SCENE_CLASS(KinematicCollision2D),
	QV_SCENE_CLASS(Area2D),
	QV_SCENE_CLASS(CollisionShape2D),
	QV_SCENE_CLASS(CollisionPolygon2D),
	QV_SCENE_CLASS(RayCast2D),
	QV_SCENE_VIRTUAL_CLASS(Joint2D),
	QV_SCENE_CLASS(PinJoint2D),
	QV_SCENE_CLASS(GrooveJoint2D),
	QV_SCENE_CLASS(DampedSpringJoint2D),
	QV_SCENE_CLASS(VisibilityNotifier2D),
	QV_SCENE_CLASS(VisibilityEnabler2D),
	QV_SCENE_CLASS(Sprite),
	QV_SCENE_CLASS(YSort),
	QV_SCENE_CLASS(Position2D),
	QV_SCENE_CLASS(Polygon2D),
	QV_SCENE_CLASS(Skeleton2D),
	QV_SCENE_CLASS(Bone2D),
	QV_SCENE_CLASS(Line2D),
	QV_SCENE_CLASS(AnimatedSprite),
	QV_SCENE_CLASS(BackBufferCopy),
	QV_SCENE_CLASS(CanvasModulate),
	QV_SCENE_CLASS(Camera2D),
	QV_SCENE_CLASS(ParallaxBackground),
	QV_SCENE_CLASS(ParallaxLayer),
	QV_SCENE_CLASS(Path2D),
	QV_SCENE_CLASS(PathFollow2D),
	QV_SCENE_CLASS(RemoteTransform2D),
	QV_SCENE_CLASS(TouchScreenButton),
	QV_SCENE_CLASS(MeshInstance2D),
	QV_SCENE_CLASS(MultiMeshInstance2D),
};

SceneRegistrationTable scene_2d_registration() {
	// The array has static storage, so it outlives this call and the table may go on referring to
	// it.
	return make_scene_registration_table(entries_2d);
}
