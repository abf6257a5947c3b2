#ifndef QV_BODY_DIRECT_STATE_SW_H
#define QV_BODY_DIRECT_STATE_SW_H

// PhysicsDirectBodyStateSW: the built-in 3D server's one direct body
// state, pointed at a body right before its force-integration callback and
// by body_get_direct_state. Every operation reads or changes that body's
// fields directly, without waking it; values are stored as given, a NaN
// or an infinity too. When the body is freed the
// state lets go of it: from then on every operation reports and answers
// the empty value of its type.

#include "servers/physics/body_sw.h"

class PhysicsDirectBodyStateSW : public PhysicsDirectBodyState {
	QVCLASS(PhysicsDirectBodyStateSW, PhysicsDirectBodyState);

public:
	static PhysicsDirectBodyStateSW *singleton;
	BodySW *body = nullptr; // not owned; null until set and after that body is freed
	real_t step = 0; // of the current physics step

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
	float get_contact_impulse(int p_contact_idx) const override { return 0.0f; }
	int get_contact_local_shape(int p_contact_idx) const override;
	RID get_contact_collider(int p_contact_idx) const override;
	Vector3 get_contact_collider_position(int p_contact_idx) const override;
	ObjectID get_contact_collider_id(int p_contact_idx) const override;
	int get_contact_collider_shape(int p_contact_idx) const override;
	Vector3 get_contact_collider_velocity_at_position(int p_contact_idx) const override;

	PhysicsDirectSpaceState *get_space_state() override;

	real_t get_step() const override { return step; }

	PhysicsDirectBodyStateSW() { singleton = this; }
	~PhysicsDirectBodyStateSW() override;
};

#endif // QV_BODY_DIRECT_STATE_SW_H
