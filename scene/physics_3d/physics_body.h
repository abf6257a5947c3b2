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
#include "scene/resources/physics_material.h"
#include "servers/physics_server.h"

class PhysicsBody : public CollisionObject {
	QVCLASS(PhysicsBody, CollisionObject);

	uint32_t collision_layer = 1; // equals the server body's layer
	uint32_t collision_mask = 1; // equals the server body's mask

	void _set_layers(uint32_t p_mask);
	uint32_t _get_layers() const { return collision_layer; }

protected:
	explicit PhysicsBody(PhysicsServer::BodyMode p_mode);
	static void _bind_methods();

	// The material override and its deprecated accessors, shared by the
	// static and the rigid body; each class passes its own once-per-run
	// warning flags.
	void _set_material_override(Ref<PhysicsMaterial> &r_held, const Ref<PhysicsMaterial> &p_material);
	void _send_material(const Ref<PhysicsMaterial> &p_held);
	void _deprecated_set_friction(Ref<PhysicsMaterial> &r_held, real_t p_friction, bool &r_warned, const char *p_function);
	void _deprecated_set_bounce(Ref<PhysicsMaterial> &r_held, real_t p_bounce, bool &r_warned, const char *p_function);
	static real_t _deprecated_get_friction(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function);
	static real_t _deprecated_get_bounce(const Ref<PhysicsMaterial> &p_held, bool &r_warned, const char *p_function);

public:
	virtual Vector3 get_linear_velocity() const { return Vector3(); }
	virtual Vector3 get_angular_velocity() const { return Vector3(); }
	virtual float get_inverse_mass() const { return 0; }

	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	// Bit indices are taken modulo 32.
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	Array get_collision_exceptions();
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

class StaticBody : public PhysicsBody {
	QVCLASS(StaticBody, PhysicsBody);

	Vector3 constant_linear_velocity;
	Vector3 constant_angular_velocity;
	Ref<PhysicsMaterial> physics_material_override; // connected to _reload_physics_characteristics while held

protected:
	static void _bind_methods();

public:
	void set_constant_linear_velocity(const Vector3 &p_vel);
	Vector3 get_constant_linear_velocity() const { return constant_linear_velocity; }
	void set_constant_angular_velocity(const Vector3 &p_vel);
	Vector3 get_constant_angular_velocity() const { return constant_angular_velocity; }

	void set_friction(real_t p_friction);
	real_t get_friction() const;
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	void set_physics_material_override(const Ref<PhysicsMaterial> &p_material);
	Ref<PhysicsMaterial> get_physics_material_override() const { return physics_material_override; }
	void _reload_physics_characteristics();

	StaticBody();
	~StaticBody() override;
};

#endif // QV_PHYSICS_BODY_H
