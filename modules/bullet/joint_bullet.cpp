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
}

void ConstraintBullet::disable_collisions_between_bodies(bool p_disabled) {
	disabled_collisions_between_bodies = p_disabled;
	if (space && space->get_dynamic_world()) {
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
