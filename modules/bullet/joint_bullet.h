#ifndef QV_JOINT_BULLET_H
#define QV_JOINT_BULLET_H

// ConstraintBullet and JointBullet: a joint owns one Bullet constraint and
// lives in the world of its first body's space. Frames handed to Bullet
// are the engine frames with the body's scale applied and then taken out,
// since Bullet's bodies are unscaled.

#include "core/math/transform.h"
#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

#include <LinearMath/btTransform.h>

class RigidBodyBullet;
class SpaceBullet;
class btTypedConstraint;

class ConstraintBullet : public RIDBullet {
protected:
	SpaceBullet *space = nullptr; // null until added
	btTypedConstraint *constraint = nullptr; // owned
	bool disabled_collisions_between_bodies = true;
	RigidBodyBullet *body_a = nullptr;
	RigidBodyBullet *body_b = nullptr; // null for a joint to the fixed world
	// Out of its space's world while one of its bodies is not in that space.
	bool away = false;

	void keep_body_refs();

public:
	~ConstraintBullet() override;

	virtual void setup(btTypedConstraint *p_constraint);
	virtual void set_space(SpaceBullet *p_space) { space = p_space; }
	virtual void destroy_internal_constraint();

	btTypedConstraint *get_bt_constraint() const { return constraint; }
	SpaceBullet *get_space() const { return space; }
	bool involves(const RigidBodyBullet *p_body) const { return body_a == p_body || body_b == p_body; }
	void set_bodies(RigidBodyBullet *p_a, RigidBodyBullet *p_b) {
		body_a = p_a;
		body_b = p_b;
	}

	// Takes the constraint out of its world while a body is in another
	// space or none, and puts it back once both are in it again.
	void follow_bodies();

	void disable_collisions_between_bodies(bool p_disabled);
	bool is_disabled_collisions_between_bodies() const { return disabled_collisions_between_bodies; }
};

class JointBullet : public ConstraintBullet {
public:
	virtual PhysicsServer::JointType get_type() const = 0;

	// The Bullet frame of p_frame, given in p_body's own space.
	static btTransform body_frame(const RigidBodyBullet *p_body, const Transform &p_frame);
};

#endif // QV_JOINT_BULLET_H
