#ifndef QV_BULLET_PHYSICS_DIRECT_BODY_STATE_H
#define QV_BULLET_PHYSICS_DIRECT_BODY_STATE_H

// BulletPhysicsDirectBodyState: the one direct body state of the Bullet
// server, pointed at a body each time it is handed out. It speaks for the
// body it was last pointed at; when that body is freed it lets go, and its
// getters then report and give empty values.

#include "servers/physics_server.h"

class RigidBodyBullet;

class BulletPhysicsDirectBodyState : public PhysicsDirectBodyState {
	QVCLASS(BulletPhysicsDirectBodyState, PhysicsDirectBodyState);

	static BulletPhysicsDirectBodyState *singleton;

public:
	RigidBodyBullet *body = nullptr; // null once that body is freed
	real_t deltaTime = 0; // of the last server step

	static BulletPhysicsDirectBodyState *get_singleton() { return singleton; }
	static void make_singleton();
	static void destroy_singleton();

	Vector3 get_total_gravity() const override;
	real_t get_total_angular_damp() const override;
	real_t get_total_linear_damp() const override;
	Vector3 get_center_of_mass() const override;
	Basis get_principal_inertia_axes() const override;
	real_t get_inverse_mass() const override;
	Vector3 get_inverse_inertia() const override;
	Basis get_inverse_inertia_tensor() const override;
	void set_linear_velocity(const Vector3 &p_velocity) override;
	Vector3 get_linear_velocity() const override;
	void set_angular_velocity(const Vector3 &p_velocity) override;
	Vector3 get_angular_velocity() const override;
	void set_transform(const Transform &p_transform) override;
	Transform get_transform() const override;
	void add_central_force(const Vector3 &p_force) override;
	void add_force(const Vector3 &p_force, const Vector3 &p_pos) override;
	void add_torque(const Vector3 &p_torque) override;
	void apply_central_impulse(const Vector3 &p_j) override;
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) override;
	void apply_torque_impulse(const Vector3 &p_j) override;
	void set_sleep_state(bool p_sleep) override;
	bool is_sleeping() const override;
	int get_contact_count() const override;
	Vector3 get_contact_local_position(int p_contact_idx) const override;
	Vector3 get_contact_local_normal(int p_contact_idx) const override;
	float get_contact_impulse(int p_contact_idx) const override;
	int get_contact_local_shape(int p_contact_idx) const override;
	RID get_contact_collider(int p_contact_idx) const override;
	Vector3 get_contact_collider_position(int p_contact_idx) const override;
	ObjectID get_contact_collider_id(int p_contact_idx) const override;
	int get_contact_collider_shape(int p_contact_idx) const override;
	Vector3 get_contact_collider_velocity_at_position(int p_contact_idx) const override;
	real_t get_step() const override { return deltaTime; }
	void integrate_forces() override {}
	PhysicsDirectSpaceState *get_space_state() override;
};

#endif // QV_BULLET_PHYSICS_DIRECT_BODY_STATE_H
