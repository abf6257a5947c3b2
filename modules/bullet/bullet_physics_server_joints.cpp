// BulletPhysicsServer: the joint operations. A joint needs its bodies in
// one space and lives in that space's world; freeing a body takes its
// joints out of the world, so no constraint is left pointing at it.

#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/cone_twist_joint_bullet.h"
#include "modules/bullet/finite_checks_bullet.h"
#include "modules/bullet/generic_6dof_joint_bullet.h"
#include "modules/bullet/hinge_joint_bullet.h"
#include "modules/bullet/pin_joint_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/slider_joint_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <btBulletDynamicsCommon.h>

// Enters a newly built joint into the world and gives it a handle. p_space is dereferenced without
// a check, so the caller must vouch for it; QV_JOINT_CREATE does that by refusing a body A that is
// in no space. The joint must also arrive with its Bullet constraint already built, since that
// constraint is what the world receives here.
RID BulletPhysicsServer::make_joint(JointBullet *p_joint, SpaceBullet *p_space) {
	p_joint->set_space(p_space);
	// Bullet takes the collision setting as an argument at the moment a constraint is added, so
	// the joint's current flag has to be read and passed along here.
	p_space->add_constraint(p_joint->get_bt_constraint(), p_joint->is_disabled_collisions_between_bodies());
	RID rid = joint_owner.make_rid(p_joint);
	// The RID exists only once joint_owner has made it, so the joint can learn its own handle no
	// earlier than this.
	p_joint->set_self(rid);
	p_joint->_set_physics_server(this);
	return rid;
}

// Walks all joints of the server, since the body is not asked for a list of its own; the cost
// grows with the joints in all spaces together. The joint objects stay in joint_owner, so their
// RIDs still resolve afterwards and nothing here frees them.
void BulletPhysicsServer::detach_joints(RigidBodyBullet *p_body) {
	// Bullet lists a body's constraints only when they disable collisions,
	// so the joints are found by their bodies. A joint left holding a freed
	// body would have its constraint read freed memory.
	joint_owner.for_each([p_body](JointBullet *p_joint) {
		if (p_joint->involves(p_body)) {
			// The constraint is destroyed while the joint still holds its bodies, and the pointers
			// are cleared after that. Both are cleared although one body is going away, so the
			// joint lets go of the surviving body as well.
			p_joint->destroy_internal_constraint();
			p_joint->set_bodies(nullptr, nullptr);
		}
	});
}

// Finds the two bodies of a new joint; refuses (reported) unless body A is
// in a space and body B, when given, is another body in the same space. A B
// handle that names no rigid body (an area, a soft body, a freed body) looks
// up to null, which the checks after it would dereference.
#define QV_JOINT_CREATE(m_make)                                                                                                            \
	RigidBodyBullet *body_A = rigid_body_owner.get_or_null(p_body_A);                                                                     \
	ERR_FAIL_COND_V(!body_A, RID());                                                                                                     \
	ERR_FAIL_COND_V_MSG(!body_A->get_space(), RID(), "Before create a joint the BodyA must be added to a space!");                      \
	RigidBodyBullet *body_B = nullptr;                                                                                                    \
	if (p_body_B.is_valid()) {                                                                                                            \
		body_B = rigid_body_owner.get_or_null(p_body_B);                                                                                  \
		ERR_FAIL_COND_V(!body_B, RID());                                                                                                 \
		ERR_FAIL_COND_V_MSG(!body_B->get_space(), RID(), "Before create a joint the BodyB must be added to a space!");                  \
		ERR_FAIL_COND_V_MSG(body_A->get_space() != body_B->get_space(), RID(), "In order to create a joint the Body_A and Body_B must be in the same space!"); \
		ERR_FAIL_COND_V(body_A == body_B, RID());                                                                                        \
	}                                                                                                                                     \
	RigidBodyBullet *body_a = body_A;                                                                                                     \
	RigidBodyBullet *body_b = body_B;                                                                                                     \
	return make_joint(m_make, body_A->get_space())

// The points are checked before either body is looked up, and p_local_B is checked even when
// p_body_B is empty: a joint with one body and a NaN in its unused second point is still refused.
RID BulletPhysicsServer::joint_create_pin(RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B) {
	QV_BT_REFUSE_NONFINITE_V(p_local_A, RID());
	QV_BT_REFUSE_NONFINITE_V(p_local_B, RID());
	// The memnew is a macro argument and is pasted into the final return, after the checks on the
	// bodies, so a refused call allocates nothing. With an empty p_body_B the constructor receives
	// a null body_b. This constructor takes body, point, body, point, while the other joints take
	// both bodies first.
	QV_JOINT_CREATE(memnew(PinJointBullet(body_a, p_local_A, body_b, p_local_B)));
}

RID BulletPhysicsServer::joint_create_hinge(RID p_body_A, const Transform &p_hinge_A, RID p_body_B, const Transform &p_hinge_B) {
	QV_BT_REFUSE_NONFINITE_V(p_hinge_A, RID());
	QV_BT_REFUSE_NONFINITE_V(p_hinge_B, RID());
	// Both bodies come first, then both frames; the two frames have the same type, so swapping
	// them would compile unnoticed.
	QV_JOINT_CREATE(memnew(HingeJointBullet(body_a, body_b, p_hinge_A, p_hinge_B)));
}

// The second way to make a hinge, from a point and an axis per body in place of a full frame. It
// yields the same class as joint_create_hinge, so the hinge operations below accept both.
RID BulletPhysicsServer::joint_create_hinge_simple(RID p_body_A, const Vector3 &p_pivot_A, const Vector3 &p_axis_A, RID p_body_B, const Vector3 &p_pivot_B, const Vector3 &p_axis_B) {
	QV_BT_REFUSE_NONFINITE_V(p_pivot_A, RID());
	QV_BT_REFUSE_NONFINITE_V(p_axis_A, RID());
	QV_BT_REFUSE_NONFINITE_V(p_pivot_B, RID());
	QV_BT_REFUSE_NONFINITE_V(p_axis_B, RID());
	// The order changes on the way: the parameters run pivot A, axis A, pivot B, axis B, but the
	// constructor wants both pivots and then both axes. All four are Vector3, so the compiler
	// would not catch a mix-up.
	QV_JOINT_CREATE(memnew(HingeJointBullet(body_a, body_b, p_pivot_A, p_pivot_B, p_axis_A, p_axis_B)));
}

RID BulletPhysicsServer::joint_create_slider(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	QV_BT_REFUSE_NONFINITE_V(p_local_frame_A, RID());
	QV_BT_REFUSE_NONFINITE_V(p_local_frame_B, RID());
	QV_JOINT_CREATE(memnew(SliderJointBullet(body_a, body_b, p_local_frame_A, p_local_frame_B)));
}

RID BulletPhysicsServer::joint_create_cone_twist(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	QV_BT_REFUSE_NONFINITE_V(p_local_frame_A, RID());
	QV_BT_REFUSE_NONFINITE_V(p_local_frame_B, RID());
	// The twist joint and the two others built from frames share one argument order, bodies and
	// then frames, A before B in each pair.
	QV_JOINT_CREATE(memnew(ConeTwistJointBullet(body_a, body_b, p_local_frame_A, p_local_frame_B)));
}

RID BulletPhysicsServer::joint_create_generic_6dof(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	QV_BT_REFUSE_NONFINITE_V(p_local_frame_A, RID());
	QV_BT_REFUSE_NONFINITE_V(p_local_frame_B, RID());
	QV_JOINT_CREATE(memnew(Generic6DOFJointBullet(body_a, body_b, p_local_frame_A, p_local_frame_B)));
}

#undef QV_JOINT_CREATE

// A handle that names no joint is reported and answered with JOINT_PIN, which is also a real type,
// so the return value alone does not prove that the joint exists.
PhysicsServer::JointType BulletPhysicsServer::joint_get_type(RID p_joint) const {
	const JointBullet *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND_V(!joint, JOINT_PIN);
	return joint->get_type();
}

// Bullet has no solver priority: the value is ignored, for a joint that exists.
void BulletPhysicsServer::joint_set_solver_priority(RID p_joint, int p_priority) {
	const JointBullet *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND(!joint);
}

// Answers 0 whatever was set before: after setting a priority of 5, this still returns 0. The
// lookup serves only to report a handle that names no joint.
int BulletPhysicsServer::joint_get_solver_priority(RID p_joint) const {
	const JointBullet *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND_V(!joint, 0);
	return 0;
}

// make_joint reads this flag once, when the constraint enters the world. A later change goes to
// the joint, which holds the flag, and not straight to the space.
void BulletPhysicsServer::joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) {
	JointBullet *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND(!joint);
	joint->disable_collisions_between_bodies(p_disable);
}

bool BulletPhysicsServer::joint_is_disabled_collisions_between_bodies(RID p_joint) const {
	const JointBullet *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND_V(!joint, false);
	return joint->is_disabled_collisions_between_bodies();
}

// The typed joint behind a handle, or a report (missing, or of another type).
#define QV_TYPED_JOINT(m_class, m_type, m_retval)                    \
	JointBullet *joint = joint_owner.get_or_null(p_joint);            \
	ERR_FAIL_COND_V(!joint, m_retval);                                \
	ERR_FAIL_COND_V(joint->get_type() != m_type, m_retval);           \
	m_class *typed = static_cast<m_class *>(joint)
// The twin for operations that return nothing, needed because the other macro returns a value on
// failure. The type test has to come before the static_cast, which checks nothing at run time and
// would treat a slider as a hinge. Both macros read p_joint from the enclosing function and
// declare joint and typed there, so they fit once per function.
#define QV_TYPED_JOINT_VOID(m_class, m_type)                         \
	JointBullet *joint = joint_owner.get_or_null(p_joint);            \
	ERR_FAIL_COND(!joint);                                            \
	ERR_FAIL_COND(joint->get_type() != m_type);                       \
	m_class *typed = static_cast<m_class *>(joint)

// The value is forwarded as given. In this group the finite checks guard the points and frames,
// not the parameters.
void BulletPhysicsServer::pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) {
	QV_TYPED_JOINT_VOID(PinJointBullet, JOINT_PIN);
	typed->set_param(p_param, p_value);
}

real_t BulletPhysicsServer::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	// The class is passed with its const, so the getter works on a read-only joint even though the
	// lookup hands out a mutable pointer.
	QV_TYPED_JOINT(const PinJointBullet, JOINT_PIN, 0);
	return typed->get_param(p_param);
}

// Here the handle is resolved before the point is checked, the reverse of the create operations: a
// dead handle with a NaN point is reported as a missing joint.
void BulletPhysicsServer::pin_joint_set_local_a(RID p_joint, const Vector3 &p_A) {
	QV_TYPED_JOINT_VOID(PinJointBullet, JOINT_PIN);
	QV_BT_REFUSE_NONFINITE(p_A);
	typed->setPivotInA(p_A);
}

// The failure value is the zero vector, which is also a valid point, so a caller cannot tell the
// two apart by the result.
Vector3 BulletPhysicsServer::pin_joint_get_local_a(RID p_joint) const {
	QV_TYPED_JOINT(const PinJointBullet, JOINT_PIN, Vector3());
	return typed->getPivotInA();
}

void BulletPhysicsServer::pin_joint_set_local_b(RID p_joint, const Vector3 &p_B) {
	QV_TYPED_JOINT_VOID(PinJointBullet, JOINT_PIN);
	QV_BT_REFUSE_NONFINITE(p_B);
	typed->setPivotInB(p_B);
}

Vector3 BulletPhysicsServer::pin_joint_get_local_b(RID p_joint) const {
	QV_TYPED_JOINT(const PinJointBullet, JOINT_PIN, Vector3());
	return typed->getPivotInB();
}

// A handle to a joint of another type, such as a pin, is reported and left unchanged.
void BulletPhysicsServer::hinge_joint_set_param(RID p_joint, HingeJointParam p_param, real_t p_value) {
	QV_TYPED_JOINT_VOID(HingeJointBullet, JOINT_HINGE);
	typed->set_param(p_param, p_value);
}

real_t BulletPhysicsServer::hinge_joint_get_param(RID p_joint, HingeJointParam p_param) const {
	QV_TYPED_JOINT(const HingeJointBullet, JOINT_HINGE, 0);
	return typed->get_param(p_param);
}

void BulletPhysicsServer::hinge_joint_set_flag(RID p_joint, HingeJointFlag p_flag, bool p_value) {
	QV_TYPED_JOINT_VOID(HingeJointBullet, JOINT_HINGE);
	typed->set_flag(p_flag, p_value);
}

// False means either that the flag is off or that the handle was refused; only the report tells
// which.
bool BulletPhysicsServer::hinge_joint_get_flag(RID p_joint, HingeJointFlag p_flag) const {
	QV_TYPED_JOINT(const HingeJointBullet, JOINT_HINGE, false);
	return typed->get_flag(p_flag);
}

void BulletPhysicsServer::slider_joint_set_param(RID p_joint, SliderJointParam p_param, real_t p_value) {
	QV_TYPED_JOINT_VOID(SliderJointBullet, JOINT_SLIDER);
	typed->set_param(p_param, p_value);
}

real_t BulletPhysicsServer::slider_joint_get_param(RID p_joint, SliderJointParam p_param) const {
	QV_TYPED_JOINT(const SliderJointBullet, JOINT_SLIDER, 0);
	return typed->get_param(p_param);
}

void BulletPhysicsServer::cone_twist_joint_set_param(RID p_joint, ConeTwistJointParam p_param, real_t p_value) {
	QV_TYPED_JOINT_VOID(ConeTwistJointBullet, JOINT_CONE_TWIST);
	typed->set_param(p_param, p_value);
}

real_t BulletPhysicsServer::cone_twist_joint_get_param(RID p_joint, ConeTwistJointParam p_param) const {
	QV_TYPED_JOINT(const ConeTwistJointBullet, JOINT_CONE_TWIST, 0.); // reports "Returned: 0."
	return typed->get_param(p_param);
}

// Parameters of this joint are kept per axis, so the axis travels with the parameter. Neither is
// range checked here; both go to the joint as they came.
void BulletPhysicsServer::generic_6dof_joint_set_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, real_t p_value) {
	QV_TYPED_JOINT_VOID(Generic6DOFJointBullet, JOINT_6DOF);
	typed->set_param(p_axis, p_param, p_value);
}

// Unlike the other getters above, this one is not a const method, so it casts to the mutable
// class.
real_t BulletPhysicsServer::generic_6dof_joint_get_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param) {
	QV_TYPED_JOINT(Generic6DOFJointBullet, JOINT_6DOF, 0);
	return typed->get_param(p_axis, p_param);
}

void BulletPhysicsServer::generic_6dof_joint_set_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_enable) {
	QV_TYPED_JOINT_VOID(Generic6DOFJointBullet, JOINT_6DOF);
	typed->set_flag(p_axis, p_flag, p_enable);
}

bool BulletPhysicsServer::generic_6dof_joint_get_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag) {
	QV_TYPED_JOINT(Generic6DOFJointBullet, JOINT_6DOF, false);
	return typed->get_flag(p_axis, p_flag);
}

// Precision belongs to the joint as a whole: there is no axis argument, unlike the parameters and
// flags of the same joint.
void BulletPhysicsServer::generic_6dof_joint_set_precision(RID p_joint, int p_precision) {
	QV_TYPED_JOINT_VOID(Generic6DOFJointBullet, JOINT_6DOF);
	typed->set_precision(p_precision);
}

int BulletPhysicsServer::generic_6dof_joint_get_precision(RID p_joint) {
	QV_TYPED_JOINT(Generic6DOFJointBullet, JOINT_6DOF, 0);
	return typed->get_precision();
}
