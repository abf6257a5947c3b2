/*
 * Creates a Bullet slider constraint between two bodies, or between one body and the world, and
 * passes numeric settings through to it. A parameter's number picks a row in a table of
 * member-function pointers, so one setter and one getter serve the whole list. The values live in
 * the Bullet constraint alone, and a read asks Bullet for what it holds.
 */
#include "modules/bullet/slider_joint_bullet.h"

#include "modules/bullet/rigid_body_bullet.h"

#include <btBulletDynamicsCommon.h>

namespace {

// One row per SliderJointParam, in its order: the Bullet setting's setter
// and getter.
struct SliderSetting {
	// Pointers to member functions need a constraint to be called on, hence the ->* calls below.
	void (btSliderConstraint::*set)(btScalar);
	btScalar (btSliderConstraint::*get)();
};

// The row position is the parameter's number: 0 reaches the upper linear limit and 11 the upper
// angular one. A new parameter needs its row at the same place, since a missing last row would be
// left with null pointers.
const SliderSetting slider_settings[PhysicsServer::SLIDER_JOINT_MAX] = {
	{ &btSliderConstraint::setUpperLinLimit, &btSliderConstraint::getUpperLinLimit },
	{ &btSliderConstraint::setLowerLinLimit, &btSliderConstraint::getLowerLinLimit },
	{ &btSliderConstraint::setSoftnessLimLin, &btSliderConstraint::getSoftnessLimLin },
	{ &btSliderConstraint::setRestitutionLimLin, &btSliderConstraint::getRestitutionLimLin },
	{ &btSliderConstraint::setDampingLimLin, &btSliderConstraint::getDampingLimLin },
	{ &btSliderConstraint::setSoftnessDirLin, &btSliderConstraint::getSoftnessDirLin },
	{ &btSliderConstraint::setRestitutionDirLin, &btSliderConstraint::getRestitutionDirLin },
	{ &btSliderConstraint::setDampingDirLin, &btSliderConstraint::getDampingDirLin },
	{ &btSliderConstraint::setSoftnessOrthoLin, &btSliderConstraint::getSoftnessOrthoLin },
	{ &btSliderConstraint::setRestitutionOrthoLin, &btSliderConstraint::getRestitutionOrthoLin },
	{ &btSliderConstraint::setDampingOrthoLin, &btSliderConstraint::getDampingOrthoLin },
	{ &btSliderConstraint::setUpperAngLimit, &btSliderConstraint::getUpperAngLimit },
	{ &btSliderConstraint::setLowerAngLimit, &btSliderConstraint::getLowerAngLimit },
	{ &btSliderConstraint::setSoftnessLimAng, &btSliderConstraint::getSoftnessLimAng },
	{ &btSliderConstraint::setRestitutionLimAng, &btSliderConstraint::getRestitutionLimAng },
	{ &btSliderConstraint::setDampingLimAng, &btSliderConstraint::getDampingLimAng },
	{ &btSliderConstraint::setSoftnessDirAng, &btSliderConstraint::getSoftnessDirAng },
	{ &btSliderConstraint::setRestitutionDirAng, &btSliderConstraint::getRestitutionDirAng },
	{ &btSliderConstraint::setDampingDirAng, &btSliderConstraint::getDampingDirAng },
	{ &btSliderConstraint::setSoftnessOrthoAng, &btSliderConstraint::getSoftnessOrthoAng },
	{ &btSliderConstraint::setRestitutionOrthoAng, &btSliderConstraint::getRestitutionOrthoAng },
	{ &btSliderConstraint::setDampingOrthoAng, &btSliderConstraint::getDampingOrthoAng },
};

} // namespace

SliderJointBullet::SliderJointBullet(RigidBodyBullet *p_body_a, RigidBodyBullet *p_body_b, const Transform &p_frame_a, const Transform &p_frame_b) {
	set_bodies(p_body_a, p_body_b);
	const btTransform frame_a = body_frame(p_body_a, p_frame_a);
	if (p_body_b) {
		sliderConstraint = new btSliderConstraint(*p_body_a->get_bt_rigid_body(), *p_body_b->get_bt_rigid_body(), frame_a, body_frame(p_body_b, p_frame_b), true);
	} else {
		// Bullet treats this single body as its body B and a fixed body as A, deriving A's frame
		// from where the body stands now, so place the body before making the joint.
		sliderConstraint = new btSliderConstraint(*p_body_a->get_bt_rigid_body(), frame_a, true);
	}
	setup(sliderConstraint);
}

void SliderJointBullet::set_param(PhysicsServer::SliderJointParam p_param, real_t p_value) {
	const int index = int(p_param);
	// SLIDER_JOINT_MAX itself is refused too, as it is one past the last row.
	if (index < 0 || index >= PhysicsServer::SLIDER_JOINT_MAX) {
		return;
	}
	const SliderSetting &setting = slider_settings[index];
	(sliderConstraint->*(setting.set))(p_value);
}

real_t SliderJointBullet::get_param(PhysicsServer::SliderJointParam p_param) const {
	const int index = int(p_param);
	if (index < 0 || index >= PhysicsServer::SLIDER_JOINT_MAX) {
		// An unknown parameter reads as 0, which a caller cannot tell from a setting that is 0.
		return 0;
	}
	const SliderSetting &setting = slider_settings[index];
	return (sliderConstraint->*(setting.get))();
}
