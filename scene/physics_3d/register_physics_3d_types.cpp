/*
 * Builds the table through which the 3D physics classes get registered, and gives shapes a way to
 * reach the scene tree's debug material. The first entry does both jobs when it runs; the rest
 * name one class apiece.
 */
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
	// A main loop that is not a SceneTree leaves tree null, and the caller gets an empty
	// reference.
	SceneTree *tree = Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop());
	return tree ? Ref<Material>(Object::cast_to<Material>(tree->get_debug_collision_material().ptr())) : Ref<Material>();
}

// PhysicsBody stands ahead of RigidBody, which derives from it. A new node class needs its line
// here to be registered with the others.
static const SceneRegistrationEntry physics_3d_entries[] = {
	{ "CollisionObject", [] {
		 // Installed along with CollisionObject, so the hook is set as soon as this entry has run.
		 Shape::debug_collision_material_func = &_debug_collision_material;
		 ClassDB::register_virtual_class<CollisionObject>();
	 } },
	QV_SCENE_VIRTUAL_CLASS(PhysicsBody),
	QV_SCENE_CLASS(StaticBody),
	QV_SCENE_CLASS(RigidBody),
	QV_SCENE_CLASS(KinematicBody),
	QV_SCENE_CLASS(KinematicCollision),
	QV_SCENE_CLASS(Area),
	QV_SCENE_CLASS(RayCast),
	QV_SCENE_CLASS(SpringArm),
	QV_SCENE_CLASS(CollisionShape),
	QV_SCENE_CLASS(CollisionPolygon),
	QV_SCENE_VIRTUAL_CLASS(Joint),
	QV_SCENE_CLASS(PinJoint),
	QV_SCENE_CLASS(HingeJoint),
	QV_SCENE_CLASS(SliderJoint),
	QV_SCENE_CLASS(ConeTwistJoint),
	QV_SCENE_CLASS(Generic6DOFJoint),
	QV_SCENE_CLASS(VehicleBody),
	QV_SCENE_CLASS(VehicleWheel),
	QV_SCENE_CLASS(PhysicalBone),
	QV_SCENE_CLASS(SoftBody),
};

// The array is static, so a table that refers to it stays valid for the whole run.
SceneRegistrationTable scene_physics_3d_registration() {
	return make_scene_registration_table(physics_3d_entries);
}
