#include "scene/physics_3d/physics_body.h"

#include "core/object/class_db.h"
#include "scene/resources/physics_material.h"

static PhysicsServer *_pb3d_ps() {
	return PhysicsServer::get_singleton();
}

// A new server body already has layer 1 and mask 1: nothing is sent.
PhysicsBody::PhysicsBody(PhysicsServer::BodyMode p_mode) :
		PhysicsBodyNode(_pb3d_ps()->body_create(p_mode, false)) {
}

void PhysicsBody::add_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	ERR_FAIL_COND(!collision_object);
	_pb3d_ps()->body_add_collision_exception(get_rid(), collision_object->get_rid());
}

void PhysicsBody::remove_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	ERR_FAIL_COND(!collision_object);
	_pb3d_ps()->body_remove_collision_exception(get_rid(), collision_object->get_rid());
}

void PhysicsBody::_bind_methods() {
	ClassDB::bind_method("set_collision_layer", own(&PhysicsBody::set_collision_layer));
	ClassDB::bind_method("get_collision_layer", own(&PhysicsBody::get_collision_layer));
	ClassDB::bind_method("set_collision_mask", own(&PhysicsBody::set_collision_mask));
	ClassDB::bind_method("get_collision_mask", own(&PhysicsBody::get_collision_mask));
	ClassDB::bind_method("set_collision_mask_bit", own(&PhysicsBody::set_collision_mask_bit));
	ClassDB::bind_method("get_collision_mask_bit", own(&PhysicsBody::get_collision_mask_bit));
	ClassDB::bind_method("set_collision_layer_bit", own(&PhysicsBody::set_collision_layer_bit));
	ClassDB::bind_method("get_collision_layer_bit", own(&PhysicsBody::get_collision_layer_bit));
	ClassDB::bind_method("_set_layers", own(&PhysicsBody::_set_layers));
	ClassDB::bind_method("_get_layers", own(&PhysicsBody::_get_layers));

	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
}

StaticBody::StaticBody() :
		MaterialOverrideBody(PhysicsServer::BODY_MODE_STATIC) {
}

StaticBody::~StaticBody() {
}

void StaticBody::set_constant_linear_velocity(const Vector3 &p_vel) {
	constant_linear_velocity = p_vel;
	_pb3d_ps()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY, p_vel);
}

void StaticBody::set_constant_angular_velocity(const Vector3 &p_vel) {
	constant_angular_velocity = p_vel;
	_pb3d_ps()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, p_vel);
}

void StaticBody::_bind_methods() {
	ClassDB::bind_method("set_constant_linear_velocity", &StaticBody::set_constant_linear_velocity);
	ClassDB::bind_method("set_constant_angular_velocity", &StaticBody::set_constant_angular_velocity);
	ClassDB::bind_method("get_constant_linear_velocity", &StaticBody::get_constant_linear_velocity);
	ClassDB::bind_method("get_constant_angular_velocity", &StaticBody::get_constant_angular_velocity);
	ClassDB::bind_method("set_friction", own(&StaticBody::set_friction));
	ClassDB::bind_method("get_friction", own(&StaticBody::get_friction));
	ClassDB::bind_method("set_bounce", own(&StaticBody::set_bounce));
	ClassDB::bind_method("get_bounce", own(&StaticBody::get_bounce));
	ClassDB::bind_method("set_physics_material_override", own(&StaticBody::set_physics_material_override));
	ClassDB::bind_method("get_physics_material_override", own(&StaticBody::get_physics_material_override));
	ClassDB::bind_method("_reload_physics_characteristics", own(&StaticBody::_reload_physics_characteristics));
	// Every body class has these; they are bound here, after the static
	// body's own methods, but as PhysicsBody's (inside StaticBody, own()
	// would name StaticBody).
	ClassDB::bind_method("get_collision_exceptions", bound_in<PhysicsBody>(&PhysicsBody::get_collision_exceptions));
	ClassDB::bind_method("add_collision_exception_with", &PhysicsBody::add_collision_exception_with);
	ClassDB::bind_method("remove_collision_exception_with", &PhysicsBody::remove_collision_exception_with);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "constant_linear_velocity"), "set_constant_linear_velocity", "get_constant_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "constant_angular_velocity"), "set_constant_angular_velocity", "get_constant_angular_velocity");
}
