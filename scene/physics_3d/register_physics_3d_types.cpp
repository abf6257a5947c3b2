#include "scene/physics_3d/register_physics_3d_types.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"
#include "scene/physics_3d/area.h"
#include "scene/physics_3d/collision_object.h"
#include "scene/physics_3d/collision_polygon.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/kinematic_body.h"
#include "scene/physics_3d/physics_body.h"
#include "scene/physics_3d/physical_bone.h"
#include "scene/physics_3d/physics_joint.h"
#include "scene/physics_3d/ray_cast.h"
#include "scene/physics_3d/rigid_body.h"
#include "scene/physics_3d/soft_body.h"
#include "scene/physics_3d/spring_arm.h"
#include "scene/physics_3d/vehicle_body.h"
#include "scene/resources/shape.h"

// Shapes sit below the scene tree; their debug outlines take its material
// through this.
static Ref<Material> _debug_collision_material() {
	SceneTree *tree = Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop());
	return tree ? Ref<Material>(Object::cast_to<Material>(tree->get_debug_collision_material().ptr())) : Ref<Material>();
}

void register_scene_physics_3d_types() {
	Shape::debug_collision_material_func = &_debug_collision_material;
	ClassDB::register_virtual_class<CollisionObject>();
	ClassDB::register_virtual_class<PhysicsBody>();
	ClassDB::register_class<StaticBody>();
	ClassDB::register_class<RigidBody>();
	ClassDB::register_class<KinematicBody>();
	ClassDB::register_class<KinematicCollision>();
	ClassDB::register_class<Area>();
	ClassDB::register_class<RayCast>();
	ClassDB::register_class<SpringArm>();
	ClassDB::register_class<CollisionShape>();
	ClassDB::register_class<CollisionPolygon>();
	ClassDB::register_virtual_class<Joint>();
	ClassDB::register_class<PinJoint>();
	ClassDB::register_class<HingeJoint>();
	ClassDB::register_class<SliderJoint>();
	ClassDB::register_class<ConeTwistJoint>();
	ClassDB::register_class<Generic6DOFJoint>();
	ClassDB::register_class<VehicleBody>();
	ClassDB::register_class<VehicleWheel>();
	ClassDB::register_class<PhysicalBone>();
	ClassDB::register_class<SoftBody>();
}
