#include "modules/bullet/joint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <btBulletDynamicsCommon.h>

ConstraintBullet::~ConstraintBullet() {
	delete constraint;
}

void ConstraintBullet::setup(btTypedConstraint *p_constraint) {
	constraint = p_constraint;
	constraint->setUserConstraintPtr(this);
}

void ConstraintBullet::destroy_internal_constraint() {
	if (space && space->get_dynamic_world()) {
		space->remove_constraint(constraint);
	}
	space = nullptr;
	away = false;
}

// Bullet records a constraint on its bodies (so that they skip colliding)
// only when it disables their collisions; the record stays while the
// constraint is away, as it would in the world.
void ConstraintBullet::keep_body_refs() {
	constraint->getRigidBodyA().removeConstraintRef(constraint);
	constraint->getRigidBodyB().removeConstraintRef(constraint);
	if (disabled_collisions_between_bodies) {
		constraint->getRigidBodyA().addConstraintRef(constraint);
		constraint->getRigidBodyB().addConstraintRef(constraint);
	}
}

void ConstraintBullet::follow_bodies() {
	if (!space || !space->get_dynamic_world() || !body_a) {
		return;
	}
	// A constraint solved in a world its body is not in is fed the body's
	// island index from the other world (or a stale one), which Bullet uses
	// unchecked to index this world's island table: memory outside it is
	// read and written. So it waits outside the world until the body is back.
	const bool together = body_a->get_space() == space && (!body_b || body_b->get_space() == space);
	if (together != away) {
		return;
	}
	away = !together;
	if (away) {
		space->remove_constraint(constraint);
		keep_body_refs();
	} else {
		space->add_constraint(constraint, disabled_collisions_between_bodies);
	}
}

void ConstraintBullet::disable_collisions_between_bodies(bool p_disabled) {
	disabled_collisions_between_bodies = p_disabled;
	if (away) {
		keep_body_refs();
	} else if (space && space->get_dynamic_world()) {
		SpaceBullet *s = space;
		s->remove_constraint(constraint);
		s->add_constraint(constraint, disabled_collisions_between_bodies);
	}
}

btTransform JointBullet::body_frame(const RigidBodyBullet *p_body, const Transform &p_frame) {
	const Vector3 scale = p_body->get_body_scale();
	Transform scaled = p_frame;
	scaled.basis.scale(scale);
	scaled.origin *= scale;
	scaled.basis.rotref_posscale_decomposition(scaled.basis);
	return G_TO_B(scaled);
}
