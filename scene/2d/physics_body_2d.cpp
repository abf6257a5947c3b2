/*
 * Creates bodies on the 2D physics server and forwards node settings to them by RID. PhysicsBody2D
 * makes the server body, hands its RID to the base class and sets the mode its subclass chose;
 * collision exceptions are then registered between the RIDs of two such nodes. StaticBody2D fixes
 * the mode to static and adds constant velocities, which it keeps in the node and sends to the
 * server on each change.
 */
#include "scene/2d/physics_body_2d.h"

#include "core/object/class_db.h"
#include "scene/resources/physics_material.h"

// Looked up at each use, so no server pointer is held from before the singleton was set up.
static Physics2DServer *_pb2d_ps() {
	return Physics2DServer::get_singleton();
}

// The body must exist before the base is built, because the base receives its RID; only then can
// get_rid() be used to set the mode.
PhysicsBody2D::PhysicsBody2D(Physics2DServer::BodyMode p_mode) :
		PhysicsBodyNode(_pb2d_ps()->body_create()) {
	_pb2d_ps()->body_set_mode(get_rid(), p_mode);
	// Picking starts switched off; code that needs it on a body has to call set_pickable(true).
	set_pickable(false);
}

// Takes any Node, so the type is checked at run time. Null and a node that is not a PhysicsBody2D
// fail as separate errors, both before the server is touched.
void PhysicsBody2D::add_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	PhysicsBody2D *physics_body = Object::cast_to<PhysicsBody2D>(p_node);
	ERR_FAIL_COND(!physics_body);
	// This body comes first and the other second; no matching call is made for the other body.
	_pb2d_ps()->body_add_collision_exception(get_rid(), physics_body->get_rid());
}

void PhysicsBody2D::remove_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	PhysicsBody2D *physics_body = Object::cast_to<PhysicsBody2D>(p_node);
	ERR_FAIL_COND(!physics_body);
	// Same order of RIDs as when adding, so call it on the body the exception was added to.
	_pb2d_ps()->body_remove_collision_exception(get_rid(), physics_body->get_rid());
}

void PhysicsBody2D::_bind_methods() {
	// In C++, &PhysicsBody2D::f has the type of the class that declares f, which matters when
	// binding inherited methods. The two exception methods, defined by this class itself, are
	// bound without own().
	ClassDB::bind_method("set_collision_layer", own(&PhysicsBody2D::set_collision_layer));
	ClassDB::bind_method("get_collision_layer", own(&PhysicsBody2D::get_collision_layer));
	ClassDB::bind_method("set_collision_mask", own(&PhysicsBody2D::set_collision_mask));
	ClassDB::bind_method("get_collision_mask", own(&PhysicsBody2D::get_collision_mask));
	ClassDB::bind_method("set_collision_mask_bit", own(&PhysicsBody2D::set_collision_mask_bit));
	ClassDB::bind_method("get_collision_mask_bit", own(&PhysicsBody2D::get_collision_mask_bit));
	ClassDB::bind_method("set_collision_layer_bit", own(&PhysicsBody2D::set_collision_layer_bit));
	ClassDB::bind_method("get_collision_layer_bit", own(&PhysicsBody2D::get_collision_layer_bit));
	ClassDB::bind_method("_set_layers", own(&PhysicsBody2D::_set_layers));
	ClassDB::bind_method("_get_layers", own(&PhysicsBody2D::_get_layers));
	ClassDB::bind_method("get_collision_exceptions", own(&PhysicsBody2D::get_collision_exceptions));
	ClassDB::bind_method("add_collision_exception_with", &PhysicsBody2D::add_collision_exception_with);
	ClassDB::bind_method("remove_collision_exception_with", &PhysicsBody2D::remove_collision_exception_with);

	// Usage 0 sets neither the storage nor the editor flag: "layers" can be reached by name but is
	// not saved or shown, unlike collision_layer and collision_mask.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "layers", PROPERTY_HINT_LAYERS_2D_PHYSICS, "", 0), "_set_layers", "_get_layers");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");
}

StaticBody2D::StaticBody2D() :
		MaterialOverrideBody(Physics2DServer::BODY_MODE_STATIC) {
}

StaticBody2D::~StaticBody2D() {
}

void StaticBody2D::set_constant_linear_velocity(const Vector2 &p_vel) {
	// The node's copy and the server's state are written together; changing one alone would let
	// them disagree.
	constant_linear_velocity = p_vel;
	_pb2d_ps()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY, p_vel);
}

void StaticBody2D::set_constant_angular_velocity(real_t p_vel) {
	constant_angular_velocity = p_vel;
	// Sent as its own state, so the linear velocity already on the server is left alone.
	_pb2d_ps()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, p_vel);
}

void StaticBody2D::_bind_methods() {
	ClassDB::bind_method("set_constant_linear_velocity", &StaticBody2D::set_constant_linear_velocity);
	ClassDB::bind_method("set_constant_angular_velocity", &StaticBody2D::set_constant_angular_velocity);
	ClassDB::bind_method("get_constant_linear_velocity", &StaticBody2D::get_constant_linear_velocity);
	ClassDB::bind_method("get_constant_angular_velocity", &StaticBody2D::get_constant_angular_velocity);
	ClassDB::bind_method("set_friction", own(&StaticBody2D::set_friction));
	ClassDB::bind_method("get_friction", own(&StaticBody2D::get_friction));
	ClassDB::bind_method("set_bounce", own(&StaticBody2D::set_bounce));
	ClassDB::bind_method("get_bounce", own(&StaticBody2D::get_bounce));
	ClassDB::bind_method("set_physics_material_override", own(&StaticBody2D::set_physics_material_override));
	ClassDB::bind_method("get_physics_material_override", own(&StaticBody2D::get_physics_material_override));
	ClassDB::bind_method("_reload_physics_characteristics", own(&StaticBody2D::_reload_physics_characteristics));

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "constant_linear_velocity"), "set_constant_linear_velocity", "get_constant_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "constant_angular_velocity"), "set_constant_angular_velocity", "get_constant_angular_velocity");
	// Usage 0 again: friction and bounce stay reachable by name, while physics_material_override
	// is the property that is saved and shown.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
}
