#ifndef QV_PHYSICS_BODY_2D_H
#define QV_PHYSICS_BODY_2D_H

// PhysicsBody2D: a collision object around a server body, with its mode
// (fixed by the subclass), collision layer and mask (mirrored into the
// server at every change) and collision exceptions (kept by the server).
// StaticBody2D: a body in static mode with constant velocities that the
// server's contacts see, and a physics material override for its surface.

#include "scene/2d/collision_object_2d.h"
#include "scene/resources/physics_material.h"
#include "servers/physics_2d_server.h"

class PhysicsBody2D : public CollisionObject2D {
	QVCLASS(PhysicsBody2D, CollisionObject2D);

	uint32_t collision_layer = 1; // equals the server body's layer
	uint32_t collision_mask = 1; // equals the server body's mask

	void _set_layers(uint32_t p_mask);
	uint32_t _get_layers() const { return collision_layer; }

protected:
	explicit PhysicsBody2D(Physics2DServer::BodyMode p_mode);
	static void _bind_methods();

	// The material override and its deprecated accessors, shared by the
	// static and the rigid body; each class passes its own once-per-process
	// warning flags.
	void _set_material_override(Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material);
	void _send_material(const Ref<PhysicsMaterial> &p_held);
	void _deprecated_set_friction(Ref<PhysicsMaterial> &r_held, real_t p_friction, bool &r_warned, const char *p_function);
	void _deprecated_set_bounce(Ref<PhysicsMaterial> &r_held, real_t p_bounce, bool &r_warned, const char *p_function);
	static real_t _deprecated_get_friction(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function);
	static real_t _deprecated_get_bounce(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function);

public:
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	Array get_collision_exceptions();
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

class StaticBody2D : public PhysicsBody2D {
	QVCLASS(StaticBody2D, PhysicsBody2D);

	Vector2 constant_linear_velocity;
	real_t constant_angular_velocity = 0;
	Ref<PhysicsMaterial> physics_material_override; // connected to _reload_physics_characteristics while held

protected:
	static void _bind_methods();

public:
	void set_constant_linear_velocity(const Vector2 &p_vel);
	Vector2 get_constant_linear_velocity() const { return constant_linear_velocity; }
	void set_constant_angular_velocity(real_t p_vel);
	real_t get_constant_angular_velocity() const { return constant_angular_velocity; }

	void set_friction(real_t p_friction);
	real_t get_friction() const;
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	void set_physics_material_override(const Ref<PhysicsMaterial> &p_material);
	Ref<PhysicsMaterial> get_physics_material_override() const { return physics_material_override; }
	void _reload_physics_characteristics();

	StaticBody2D();
	~StaticBody2D() override;
};

#endif // QV_PHYSICS_BODY_2D_H
