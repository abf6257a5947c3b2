// The built-in 3D server's joint operations: the six creations, what every
// joint shares (type, solver priority, collisions between its bodies) and
// the parameters of each kind.

#include "servers/physics/joints/cone_twist_joint_sw.h"
#include "servers/physics/joints/generic_6dof_joint_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/pin_joint_sw.h"
#include "servers/physics/joints/slider_joint_sw.h"
#include "servers/physics/physics_server_sw.h"

// The two bodies of a new joint: body B may be left empty when body A is
// in a space, whose static anchor then takes its place.
#define QV_JOINT_BODIES_SW(m_body_A, m_body_B)                      \
	BodySW *body_A = body_owner.get_or_null(m_body_A);                \
	ERR_FAIL_COND_V(!body_A, RID());                                  \
	if (!m_body_B.is_valid()) {                                       \
		ERR_FAIL_COND_V(!body_A->get_space(), RID());                 \
		m_body_B = body_A->get_space()->get_static_global_body();     \
	}                                                                 \
	BodySW *body_B = body_owner.get_or_null(m_body_B);                \
	ERR_FAIL_COND_V(!body_B, RID());                                  \
	ERR_FAIL_COND_V(body_A == body_B, RID())

// The joint of a typed operation, refused when of another kind.
#define QV_TYPED_JOINT_SW(m_class, m_type)            \
	JointSW *joint = joint_owner.get_or_null(p_joint); \
	ERR_FAIL_COND(!joint);                             \
	ERR_FAIL_COND(joint->get_type() != m_type);        \
	m_class *typed = static_cast<m_class *>(joint)
// The form for getters: it gives back m_ret on failure and leaves a const pointer. Both macros
// expect a parameter named p_joint and declare joint and typed in the calling function, so a scope
// can hold one use. The type has to be compared before the static_cast, which checks nothing at
// run time: a hinge taken for a pin would be read through the wrong layout.
#define QV_TYPED_JOINT_V_SW(m_class, m_type, m_ret)    \
	JointSW *joint = joint_owner.get_or_null(p_joint); \
	ERR_FAIL_COND_V(!joint, m_ret);                    \
	ERR_FAIL_COND_V(joint->get_type() != m_type, m_ret); \
	const m_class *typed = static_cast<const m_class *>(joint)

// Hands a new joint over to joint_owner. The handle exists only once make_rid has run, so it is
// written into the joint afterwards; joint_disable_collisions_between_bodies shows the same
// pattern for bodies, whose own handle it reads with get_self. The creations check both bodies
// before they allocate, so a refused pair leaves no joint behind.
RID PhysicsServerSW::_make_joint(JointSW *p_joint) {
	RID rid = joint_owner.make_rid(p_joint);
	p_joint->set_self(rid);
	return rid;
}

PhysicsServer::JointType PhysicsServerSW::joint_get_type(RID p_joint) const {
	const JointSW *joint = joint_owner.get_or_null(p_joint);
	// A bad handle reads as JOINT_PIN, which is also a real answer. The error report is the one
	// thing that tells the two apart.
	ERR_FAIL_COND_V(!joint, JOINT_PIN);
	return joint->get_type();
}

void PhysicsServerSW::joint_set_solver_priority(RID p_joint, int p_priority) {
	JointSW *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND(!joint);
	joint->set_priority(p_priority);
}

int PhysicsServerSW::joint_get_solver_priority(RID p_joint) const {
	const JointSW *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND_V(!joint, 0);
	return joint->get_priority();
}

// Keeps the setting in two places: in the joint, for the getter, and as exceptions on both bodies.
// For a joint between bodies 1 and 2, disabling puts 2 on the list of 1 and 1 on the list of 2;
// enabling takes both off again. The removal names just the two bodies, so it does not distinguish
// an exception made here from one the user added for the same pair.
void PhysicsServerSW::joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) {
	JointSW *joint = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND(!joint);
	// Stored before the early return below, so the getter reports the setting even when there is
	// no pair of bodies to apply it to.
	joint->disable_collisions_between_bodies(p_disable);
	// A joint with a single body has no second list to write, and a detached one has lost a body.
	// Without this test get_self would be called through a pointer that no longer leads to a body.
	if (joint->get_body_count() != 2 || joint->is_detached()) {
		return;
	}
	// Through the server's own operations, so that each wakes its body.
	const RID a = joint->get_body_a()->get_self();
	const RID b = joint->get_body_b()->get_self();
	if (p_disable) {
		// Both directions are written because an exception is kept on the body that is named
		// first. The anchor that replaces an empty body B is found through body_owner as well, so
		// these calls work for it too.
		body_add_collision_exception(a, b);
		body_add_collision_exception(b, a);
	} else {
		body_remove_collision_exception(a, b);
		body_remove_collision_exception(b, a);
	}
}

bool PhysicsServerSW::joint_is_disabled_collisions_between_bodies(RID p_joint) const {
	const JointSW *joint = joint_owner.get_or_null(p_joint);
	// For a bad handle the answer is true, the same as for a joint whose bodies ignore each other.
	ERR_FAIL_COND_V(!joint, true);
	return joint->is_disabled_collisions_between_bodies();
}

// pin

RID PhysicsServerSW::joint_create_pin(RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B) {
	// May overwrite p_body_B with the anchor's handle. The parameter is a copy, so the caller's
	// RID stays empty.
	QV_JOINT_BODIES_SW(p_body_A, p_body_B);
	// PinJointSW takes each body next to its own point, while the other joint classes take both
	// bodies first.
	return _make_joint(memnew(PinJointSW(body_A, p_local_A, body_B, p_local_B)));
}

void PhysicsServerSW::pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) {
	// The handle of a hinge passed here is reported and left alone; its parameters are numbered by
	// a different enum.
	QV_TYPED_JOINT_SW(PinJointSW, JOINT_PIN);
	typed->set_param(p_param, p_value);
}

real_t PhysicsServerSW::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	QV_TYPED_JOINT_V_SW(PinJointSW, JOINT_PIN, 0);
	return typed->get_param(p_param);
}

void PhysicsServerSW::pin_joint_set_local_a(RID p_joint, const Vector3 &p_A) {
	QV_TYPED_JOINT_SW(PinJointSW, JOINT_PIN);
	typed->set_pos_a(p_A);
}

Vector3 PhysicsServerSW::pin_joint_get_local_a(RID p_joint) const {
	QV_TYPED_JOINT_V_SW(PinJointSW, JOINT_PIN, Vector3());
	return typed->get_position_a();
}

void PhysicsServerSW::pin_joint_set_local_b(RID p_joint, const Vector3 &p_B) {
	QV_TYPED_JOINT_SW(PinJointSW, JOINT_PIN);
	typed->set_pos_b(p_B);
}

Vector3 PhysicsServerSW::pin_joint_get_local_b(RID p_joint) const {
	QV_TYPED_JOINT_V_SW(PinJointSW, JOINT_PIN, Vector3());
	return typed->get_position_b();
}

// hinge

RID PhysicsServerSW::joint_create_hinge(RID p_body_A, const Transform &p_frame_A, RID p_body_B, const Transform &p_frame_B) {
	QV_JOINT_BODIES_SW(p_body_A, p_body_B);
	// Each frame belongs to the body with the same letter. Both are Transforms, so exchanging them
	// would still compile.
	return _make_joint(memnew(HingeJointSW(body_A, body_B, p_frame_A, p_frame_B)));
}

RID PhysicsServerSW::joint_create_hinge_simple(RID p_body_A, const Vector3 &p_pivot_A, const Vector3 &p_axis_A, RID p_body_B, const Vector3 &p_pivot_B, const Vector3 &p_axis_B) {
	QV_JOINT_BODIES_SW(p_body_A, p_body_B);
	// The constructor wants the two pivots and then the two axes, while this operation receives
	// pivot and axis body by body. All four are Vector3, so a wrong order would compile and give a
	// hinge about the wrong line.
	return _make_joint(memnew(HingeJointSW(body_A, body_B, p_pivot_A, p_pivot_B, p_axis_A, p_axis_B)));
}

void PhysicsServerSW::hinge_joint_set_param(RID p_joint, HingeJointParam p_param, real_t p_value) {
	QV_TYPED_JOINT_SW(HingeJointSW, JOINT_HINGE);
	typed->set_param(p_param, p_value);
}

real_t PhysicsServerSW::hinge_joint_get_param(RID p_joint, HingeJointParam p_param) const {
	QV_TYPED_JOINT_V_SW(HingeJointSW, JOINT_HINGE, 0);
	return typed->get_param(p_param);
}

void PhysicsServerSW::hinge_joint_set_flag(RID p_joint, HingeJointFlag p_flag, bool p_value) {
	QV_TYPED_JOINT_SW(HingeJointSW, JOINT_HINGE);
	typed->set_flag(p_flag, p_value);
}

bool PhysicsServerSW::hinge_joint_get_flag(RID p_joint, HingeJointFlag p_flag) const {
	QV_TYPED_JOINT_V_SW(HingeJointSW, JOINT_HINGE, false);
	return typed->get_flag(p_flag);
}

// slider

RID PhysicsServerSW::joint_create_slider(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	QV_JOINT_BODIES_SW(p_body_A, p_body_B);
	return _make_joint(memnew(SliderJointSW(body_A, body_B, p_local_frame_A, p_local_frame_B)));
}

void PhysicsServerSW::slider_joint_set_param(RID p_joint, SliderJointParam p_param, real_t p_value) {
	QV_TYPED_JOINT_SW(SliderJointSW, JOINT_SLIDER);
	typed->set_param(p_param, p_value);
}

real_t PhysicsServerSW::slider_joint_get_param(RID p_joint, SliderJointParam p_param) const {
	QV_TYPED_JOINT_V_SW(SliderJointSW, JOINT_SLIDER, 0);
	return typed->get_param(p_param);
}

// cone twist

RID PhysicsServerSW::joint_create_cone_twist(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	QV_JOINT_BODIES_SW(p_body_A, p_body_B);
	return _make_joint(memnew(ConeTwistJointSW(body_A, body_B, p_local_frame_A, p_local_frame_B)));
}

void PhysicsServerSW::cone_twist_joint_set_param(RID p_joint, ConeTwistJointParam p_param, real_t p_value) {
	QV_TYPED_JOINT_SW(ConeTwistJointSW, JOINT_CONE_TWIST);
	typed->set_param(p_param, p_value);
}

real_t PhysicsServerSW::cone_twist_joint_get_param(RID p_joint, ConeTwistJointParam p_param) const {
	QV_TYPED_JOINT_V_SW(ConeTwistJointSW, JOINT_CONE_TWIST, 0);
	// A result of 0 can be the stored value or the fallback for a bad or wrong handle.
	return typed->get_param(p_param);
}

// six degrees of freedom

RID PhysicsServerSW::joint_create_generic_6dof(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) {
	QV_JOINT_BODIES_SW(p_body_A, p_body_B);
	return _make_joint(memnew(Generic6DOFJointSW(body_A, body_B, p_local_frame_A, p_local_frame_B)));
}

void PhysicsServerSW::generic_6dof_joint_set_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, real_t p_value) {
	QV_TYPED_JOINT_SW(Generic6DOFJointSW, JOINT_6DOF);
	typed->set_param(p_axis, p_param, p_value); // checks the axis, then the value
}

// Not const, unlike the getters of the other joints, because an override has to repeat the
// qualifiers of the base declaration. The joint is still read through a const pointer.
real_t PhysicsServerSW::generic_6dof_joint_get_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param) {
	QV_TYPED_JOINT_V_SW(Generic6DOFJointSW, JOINT_6DOF, 0);
	return typed->get_param(p_axis, p_param);
}

void PhysicsServerSW::generic_6dof_joint_set_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_enable) {
	QV_TYPED_JOINT_SW(Generic6DOFJointSW, JOINT_6DOF);
	typed->set_flag(p_axis, p_flag, p_enable);
}

bool PhysicsServerSW::generic_6dof_joint_get_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag) {
	QV_TYPED_JOINT_V_SW(Generic6DOFJointSW, JOINT_6DOF, false);
	return typed->get_flag(p_axis, p_flag);
}

#undef QV_JOINT_BODIES_SW
#undef QV_TYPED_JOINT_SW
#undef QV_TYPED_JOINT_V_SW
