#ifndef QV_RIGID_BODY_BULLET_H
#define QV_RIGID_BODY_BULLET_H

// RigidBodyBullet: a body of any mode on a btRigidBody. Static and massless
// kinematic bodies sit in the world as plain collision objects; rigid and
// character bodies are simulated. The body collects the contacts the space
// reports each step, tracks the areas it is inside and combines their
// gravity and damping with the space defaults before each step (Bullet's
// own world gravity stays zero), and runs the force-integration callback.

#include "core/string/string_name.h"
#include "core/variant/variant.h"
#include "modules/bullet/collision_object_bullet.h"
#include "servers/physics_server.h"

#include <LinearMath/btMotionState.h>

class RigidBodyBullet;
class btConvexShape;
class btRigidBody;

// Bullet reads the kinematic transform from here and writes the simulated
// one back.
class QuovenMotionState : public btMotionState {
	btTransform kinematicWorldTransform = btTransform::getIdentity();
	btTransform currentWorldTransform = btTransform::getIdentity();
	RigidBodyBullet *ownerBody;

public:
	explicit QuovenMotionState(RigidBodyBullet *p_owner) :
			ownerBody(p_owner) {}
	void getWorldTransform(btTransform &r_transform) const override { r_transform = kinematicWorldTransform; }
	void setWorldTransform(const btTransform &p_transform) override;
	void set_kinematic_transform(const btTransform &p_transform) { kinematicWorldTransform = p_transform; }
	const btTransform &get_current_transform() const { return currentWorldTransform; }
};

// The convex copies of a kinematic body's shapes, grown by the safe margin,
// that the motion tests push out of penetration.
struct KinematicShape {
	btConvexShape *shape = nullptr; // owned; none when the attachment has no kinematic form
	btTransform transform = btTransform::getIdentity();
};

class KinematicUtilities {
public:
	RigidBodyBullet *owner;
	btScalar safe_margin = 0.001;
	std::vector<KinematicShape> shapes;

	explicit KinematicUtilities(RigidBodyBullet *p_owner) :
			owner(p_owner) {}
	~KinematicUtilities() { just_delete_shapes(0); }
	void setSafeMargin(btScalar p_margin);
	void copyAllOwnerShapes();
	void just_delete_shapes(int p_new_size);
};

class RigidBodyBullet : public RigidCollisionObjectBullet {
public:
	struct CollisionData {
		RigidBodyBullet *otherObject = nullptr;
		int other_object_shape = 0;
		int local_shape = 0;
		Vector3 hitLocalLocation; // relative to the collider's origin
		Vector3 hitWorldLocation;
		Vector3 hitNormal;
		float appliedImpulse = 0;
	};

	struct ForceIntegrationCallback {
		ObjectID id = 0;
		StringName method;
		Variant udata;
	};

	static const int areaSlotCount = 10; // at most areaSlotCount - 1 are held

private:
	KinematicUtilities *kinematic_utilities = nullptr; // only in kinematic mode
	PhysicsServer::BodyMode mode = PhysicsServer::BODY_MODE_RIGID;
	QuovenMotionState *quovenMotionState;
	btRigidBody *btBody;
	uint16_t locked_axis = 0; // BodyAxis bits
	real_t mass = 1;
	real_t gravity_scale = 1;
	real_t linearDamp = 0;
	real_t angularDamp = 0;
	bool can_sleep = true;
	bool omit_forces_integration = false;
	bool can_integrate_forces = false; // set by a transform change, cleared on mode or space change

	std::vector<CollisionData> collisions; // grown as contacts come, up to the reporting maximum
	std::vector<RigidBodyBullet *> collision_traces_1;
	std::vector<RigidBodyBullet *> collision_traces_2;
	std::vector<RigidBodyBullet *> *prev_collision_traces;
	std::vector<RigidBodyBullet *> *curr_collision_traces;
	int maxCollisionsDetection = 0;
	int collisionsCount = 0;
	int prev_collision_count = 0;

	AreaBullet *areasWhereIam[areaSlotCount] = {}; // by ascending priority
	int areaWhereIamCount = 0;
	int countGravityPointSpaces = 0;
	bool isScratchedSpaceOverrideModality = false; // gravity and damping must be recombined
	bool previousActiveState = true;

	ForceIntegrationCallback *force_integration_callback = nullptr;

	void _internal_set_mass(real_t p_mass);
	void reload_space_override_modificator();
	void remove_from_world();

public:
	// Warns that the body leaves its world while Bullet still lists
	// constraints on it.
	void assert_no_constraints();
	RigidBodyBullet();
	~RigidBodyBullet() override;

	btRigidBody *get_bt_rigid_body() const { return btBody; }
	KinematicUtilities *get_kinematic_utilities() const { return kinematic_utilities; }

	void set_mode(PhysicsServer::BodyMode p_mode);
	PhysicsServer::BodyMode get_mode() const { return mode; }

	void set_param(PhysicsServer::BodyParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::BodyParameter p_param) const;
	void set_state(PhysicsServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(PhysicsServer::BodyState p_state) const;

	void wakeup();
	void set_activation_state(bool p_active);
	bool is_active() const;
	void set_linear_velocity(const Vector3 &p_velocity);
	Vector3 get_linear_velocity() const;
	void set_angular_velocity(const Vector3 &p_velocity);
	Vector3 get_angular_velocity() const;
	void apply_central_impulse(const Vector3 &p_impulse);
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse);
	void apply_torque_impulse(const Vector3 &p_impulse);
	void apply_central_force(const Vector3 &p_force);
	void apply_force(const Vector3 &p_force, const Vector3 &p_pos);
	void apply_torque(const Vector3 &p_torque);
	void set_applied_force(const Vector3 &p_force);
	Vector3 get_applied_force() const;
	void set_applied_torque(const Vector3 &p_torque);
	Vector3 get_applied_torque() const;

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock);
	bool is_axis_locked(PhysicsServer::BodyAxis p_axis) const;
	void reload_axis_lock();

	void set_continuous_collision_detection(bool p_enable);
	bool is_continuous_collision_detection_enabled() const;

	void set_omit_forces_integration(bool p_omit) { omit_forces_integration = p_omit; }
	bool get_omit_forces_integration() const { return omit_forces_integration; }
	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata);

	void set_max_collisions_detection(int p_maxCollisionsDetection);
	int get_max_collisions_detection() const { return maxCollisionsDetection; }
	bool can_add_collision() const { return collisionsCount < maxCollisionsDetection; }
	bool add_collision_object(RigidBodyBullet *p_other, const Vector3 &p_hitWorldLocation, const Vector3 &p_hitLocalLocation, const Vector3 &p_hitNormal, float p_appliedImpulse, int p_other_shape_index, int p_local_shape_index);
	bool was_colliding(RigidBodyBullet *p_other) const;
	// Drops a body that is going away from the contacts and traces.
	void forget_collider(RigidBodyBullet *p_other);
	int get_contact_count() const { return collisionsCount; }
	const CollisionData &get_contact(int p_index) const { return collisions[p_index]; }

	void set_kinematic_safe_margin(real_t p_margin);
	real_t get_kinematic_safe_margin() const;

	int get_area_count() const { return areaWhereIamCount; }
	void scratch_space_override_modificator() { isScratchedSpaceOverrideModality = true; }

	void on_collision_filters_change() override;
	void reload_body() override;
	void set_space(SpaceBullet *p_space) override;
	void on_collision_checker_start() override;
	void on_collision_checker_end() override;
	void dispatch_callbacks() override;
	void on_enter_area(AreaBullet *p_area) override;
	void on_exit_area(AreaBullet *p_area) override;
	void set_transform__bullet(const btTransform &p_transform) override;
	const btTransform &get_transform__bullet() const override;
	void notify_transform_changed() override;
	void reload_shapes() override;
	void main_shape_changed() override;
};

#endif // QV_RIGID_BODY_BULLET_H
