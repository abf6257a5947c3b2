/*
 * Pulls a point of each body together with impulses along world x, y and z in turn. setup builds
 * one Jacobian row per axis and clears the impulse sum; solve relies on those rows, so it must
 * follow a setup that returned true. Bias, damping and clamp are read by solve itself, so a
 * changed value counts from its next call.
 */
#include "servers/physics/joints/pin_joint_sw.h"

bool PinJointSW::setup(real_t p_step) {
	if (!_solvable_step(p_step)) {
		return false;
	}
	m_appliedImpulse = real_t(0.);
	Vector3 normal(0, 0, 0);
	for (int i = 0; i < 3; i++) {
		// One vector serves all three axes, so its entry goes back to 0 at the loop's end;
		// otherwise the next row would point along a diagonal.
		normal[i] = 1;
		m_jac[i] = JacobianEntrySW(A->get_principal_inertia_axes().transposed(), B->get_principal_inertia_axes().transposed(),
				A->get_transform().xform(m_pivotInA) - A->get_transform().origin - A->get_center_of_mass(),
				B->get_transform().xform(m_pivotInB) - B->get_transform().origin - B->get_center_of_mass(),
				normal, A->get_inv_inertia(), A->get_inv_mass(), B->get_inv_inertia(), B->get_inv_mass());
		normal[i] = 0;
	}
	return true;
}

void PinJointSW::solve(real_t p_step) {
	const Vector3 pivotAInW = A->get_transform().xform(m_pivotInA);
	const Vector3 pivotBInW = B->get_transform().xform(m_pivotInB);
	Vector3 normal(0, 0, 0);
	for (int i = 0; i < 3; i++) {
		normal[i] = 1;
		const real_t jacDiagABInv = m_jac[i].get_inverse_diagonal();

		const Vector3 rel_pos1 = pivotAInW - A->get_transform().origin;
		const Vector3 rel_pos2 = pivotBInW - B->get_transform().origin;
		// Read afresh: it includes the impulses of the earlier axes.
		const Vector3 vel = A->get_velocity_in_local_point(rel_pos1) - B->get_velocity_in_local_point(rel_pos2);
		const real_t rel_vel = normal.dot(vel);

		// Positive when B's point lies further along the axis. With a gap of 0.1, a bias of 0.3
		// and a step of 0.02, the wanted closing speed is 0.1 * 0.3 / 0.02 = 1.5.
		const real_t depth = -(pivotAInW - pivotBInW).dot(normal);
		real_t impulse = depth * m_tau / p_step * jacDiagABInv - m_damping * rel_vel * jacDiagABInv;
		// Limits each axis in each call, not the sum; a clamp of zero or less means no limit.
		if (m_impulseClamp > 0) {
			impulse = CLAMP(impulse, -m_impulseClamp, m_impulseClamp);
		}
		m_appliedImpulse += impulse;
		const Vector3 impulse_vector = normal * impulse;
		A->apply_impulse(pivotAInW - A->get_transform().origin, impulse_vector);
		B->apply_impulse(pivotBInW - B->get_transform().origin, -impulse_vector);
		normal[i] = 0;
	}
}

void PinJointSW::set_param(PhysicsServer::PinJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			m_tau = p_value;
			break;
		case PhysicsServer::PIN_JOINT_DAMPING:
			m_damping = p_value;
			break;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			m_impulseClamp = p_value;
			break;
	}
}

real_t PinJointSW::get_param(PhysicsServer::PinJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS:
			return m_tau;
		case PhysicsServer::PIN_JOINT_DAMPING:
			return m_damping;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP:
			return m_impulseClamp;
	}
	return 0;
}

PinJointSW::PinJointSW(BodySW *p_body_a, const Vector3 &p_pos_a, BodySW *p_body_b, const Vector3 &p_pos_b) :
		JointSW(p_body_a, p_body_b) {
	m_pivotInA = p_pos_a;
	m_pivotInB = p_pos_b;
	// Neither body may be null here; the numbers are their indices in the joint's body array.
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}
