#ifndef QV_PHYSICS_BODY_H
#define QV_PHYSICS_BODY_H

// PhysicsBody: a collision object around a server body made in the mode
// the subclass asks for, with its collision layer and mask (mirrored into
// the server at every change) and collision exceptions (kept by the server
// alone). Its three motion queries answer a body at rest with infinite mass
// unless a subclass moves. StaticBody: a body in static mode with constant
// velocities that the server's contacts see, and a physics material
// override for its surface.

#include "scene/physics_3d/collision_object.h"
#include "scene/physics_common/material_override_body.h"
#include "scene/physics_common/physics_body_node.h"
#include "scene/resources/physics_material.h"
#include "servers/physics_server.h"

class PhysicsBody : public PhysicsBodyNode<PhysicsBody, CollisionObject, PhysicsServer> {
	QVCLASS(PhysicsBody, CollisionObject);

protected:
	explicit PhysicsBody(PhysicsServer::BodyMode p_mode);
	static void _bind_methods();

public:
	virtual Vector3 get_linear_velocity() const { return Vector3(); }
	virtual Vector3 get_angular_velocity() const { return Vector3(); }
	virtual float get_inverse_mass() const { return 0; }

	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

class StaticBody : public MaterialOverrideBody<StaticBody, PhysicsBody> {
	QVCLASS(StaticBody, PhysicsBody);

	Vector3 constant_linear_velocity;
	Vector3 constant_angular_velocity;

protected:
	static void _bind_methods();

public:
	void set_constant_linear_velocity(const Vector3 &p_vel);
	Vector3 get_constant_linear_velocity() const { return constant_linear_velocity; }
	void set_constant_angular_velocity(const Vector3 &p_vel);
	Vector3 get_constant_angular_velocity() const { return constant_angular_velocity; }



	StaticBody();
	~StaticBody() override;
};

#endif // QV_PHYSICS_BODY_H
