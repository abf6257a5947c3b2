#ifndef QV_PHYSICS_BODY_2D_H
#define QV_PHYSICS_BODY_2D_H

// PhysicsBody2D: a collision object around a server body, with its mode
// (fixed by the subclass), collision layer and mask (mirrored into the
// server at every change) and collision exceptions (kept by the server).
// StaticBody2D: a body in static mode with constant velocities that the
// server's contacts see, and a physics material override for its surface.

#include "scene/2d/collision_object_2d.h"
#include "scene/physics_common/material_override_body.h"
#include "scene/physics_common/physics_body_node.h"
#include "scene/resources/physics_material.h"
#include "servers/physics_2d_server.h"

class PhysicsBody2D : public PhysicsBodyNode<PhysicsBody2D, CollisionObject2D, Physics2DServer> {
	QVCLASS(PhysicsBody2D, CollisionObject2D);

protected:
	explicit PhysicsBody2D(Physics2DServer::BodyMode p_mode);
	static void _bind_methods();

public:
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

class StaticBody2D : public MaterialOverrideBody<StaticBody2D, PhysicsBody2D> {
	QVCLASS(StaticBody2D, PhysicsBody2D);

	Vector2 constant_linear_velocity;
	real_t constant_angular_velocity = 0;

protected:
	static void _bind_methods();

public:
	void set_constant_linear_velocity(const Vector2 &p_vel);
	Vector2 get_constant_linear_velocity() const { return constant_linear_velocity; }
	void set_constant_angular_velocity(real_t p_vel);
	real_t get_constant_angular_velocity() const { return constant_angular_velocity; }



	StaticBody2D();
	~StaticBody2D() override;
};

#endif // QV_PHYSICS_BODY_2D_H
