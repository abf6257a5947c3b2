#include <cmath>
#include "servers/physics_2d/joints_2d_sw.h"

#include "servers/physics_2d/space_2d_sw.h"

// Relative velocity of B against A at the two anchors.
static inline Vector2 _relative_velocity(const Body2DSW *a, const Body2DSW *b, const Vector2 &rA, const Vector2 &rB) {
	const Vector2 va = a->get_linear_velocity() + Vector2(-a->get_angular_velocity() * rA.y, a->get_angular_velocity() * rA.x);
	const Vector2 vb = b ? b->get_linear_velocity() + Vector2(-b->get_angular_velocity() * rB.y, b->get_angular_velocity() * rB.x) : Vector2();
	return vb - va;
}

static inline real_t _normal_relative_velocity(const Body2DSW *a, const Body2DSW *b, const Vector2 &rA, const Vector2 &rB, const Vector2 &n) {
	return _relative_velocity(a, b, rA, rB).dot(n);
}

static inline real_t _k_scalar_body(const Body2DSW *body, const Vector2 &r, const Vector2 &n) {
	const real_t rcn = r.cross(n);
	return body->get_inv_mass() + body->get_inv_inertia() * rcn * rcn;
}

static inline real_t _k_scalar(const Body2DSW *a, const Body2DSW *b, const Vector2 &rA, const Vector2 &rB, const Vector2 &n) {
	real_t value = _k_scalar_body(a, rA, n);
	if (b) {
		value += _k_scalar_body(b, rB, n);
	}
	return value;
}

// The inverse of the 2x2 effective mass of a point constraint, into k1 and
// k2. A determinant of exactly 0 is reported and leaves k1 and k2 as they
// were, for the step to go on with.
static void k_tensor(const Body2DSW *a, const Body2DSW *b, const Vector2 &r1, const Vector2 &r2, Vector2 *k1, Vector2 *k2) {
	const real_t m_sum = a->get_inv_mass() + (b ? b->get_inv_mass() : 0);
	real_t k11 = m_sum, k12 = 0, k21 = 0, k22 = m_sum;

	real_t a_i_inv = a->get_inv_inertia();
	real_t r1xsq = r1.x * r1.x * a_i_inv;
	real_t r1ysq = r1.y * r1.y * a_i_inv;
	real_t r1nxy = -r1.x * r1.y * a_i_inv;
	k11 += r1ysq;
	k12 += r1nxy;
	k21 += r1nxy;
	k22 += r1xsq;

	if (b) {
		const real_t b_i_inv = b->get_inv_inertia();
		const real_t r2xsq = r2.x * r2.x * b_i_inv;
		const real_t r2ysq = r2.y * r2.y * b_i_inv;
		const real_t r2nxy = -r2.x * r2.y * b_i_inv;
		k11 += r2ysq;
		k12 += r2nxy;
		k21 += r2nxy;
		k22 += r2xsq;
	}

	const real_t determinant = k11 * k22 - k12 * k21;
	if (determinant == 0.0) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"determinant == 0.0\" is true.");
		return;
	}
	*k1 = Vector2(k22 / determinant, -k12 / determinant);
	*k2 = Vector2(-k21 / determinant, k11 / determinant);
}

static inline Vector2 _mult_k(const Vector2 &vr, const Vector2 &k1, const Vector2 &k2) {
	return Vector2(vr.dot(k1), vr.dot(k2));
}

Joint2DSW::Joint2DSW(Body2DSW *p_a, Body2DSW *p_b) :
		Constraint2DSW(bodies, 2) {
	bodies[0] = p_a;
	bodies[1] = p_b;
}

bool Joint2DSW::_bodies_ready() const {
	return bodies[0] != nullptr;
}

bool Joint2DSW::detach_body(Body2DSW *p_body) {
	for (int i = 0; i < 2; i++) {
		if (bodies[i] == p_body) {
			bodies[i] = nullptr;
		}
	}
	// The joint stops acting: let go of the other body too.
	for (int i = 0; i < 2; i++) {
		if (bodies[i]) {
			bodies[i]->remove_constraint(this);
			bodies[i] = nullptr;
		}
	}
	return true;
}

Joint2DSW::~Joint2DSW() {
	for (int i = 0; i < get_body_count(); i++) {
		if (bodies[i]) {
			bodies[i]->remove_constraint(this);
		}
	}
}

// pin

bool PinJoint2DSW::setup(real_t p_step) {
	if (!_bodies_ready() || p_step <= 0) {
		return false;
	}
	Body2DSW *A = bodies[0];
	Body2DSW *B = bodies[1];
	dynamic_A = A->get_mode() > Physics2DServer::BODY_MODE_KINEMATIC;
	dynamic_B = B && B->get_mode() > Physics2DServer::BODY_MODE_KINEMATIC;
	Space2DSW *space = A->get_space();
	ERR_FAIL_COND_V(!space, false);
	rA = A->get_transform().basis_xform(anchor_A);
	rB = B ? B->get_transform().basis_xform(anchor_B) : anchor_B;

	// Effective mass matrix.
	real_t B_inv_mass = B ? B->get_inv_mass() : 0.0;
	Transform2D K1;
	K1[0].x = A->get_inv_mass() + B_inv_mass;
	K1[1].x = 0.0f;
	K1[0].y = 0.0f;
	K1[1].y = A->get_inv_mass() + B_inv_mass;

	Transform2D K2;
	K2[0].x = A->get_inv_inertia() * rA.y * rA.y;
	K2[1].x = -A->get_inv_inertia() * rA.x * rA.y;
	K2[0].y = -A->get_inv_inertia() * rA.x * rA.y;
	K2[1].y = A->get_inv_inertia() * rA.x * rA.x;

	Transform2D K;
	K[0] = K1[0] + K2[0];
	K[1] = K1[1] + K2[1];

	if (B) {
		Transform2D K3;
		K3[0].x = B->get_inv_inertia() * rB.y * rB.y;
		K3[1].x = -B->get_inv_inertia() * rB.x * rB.y;
		K3[0].y = -B->get_inv_inertia() * rB.x * rB.y;
		K3[1].y = B->get_inv_inertia() * rB.x * rB.x;
		K[0] += K3[0];
		K[1] += K3[1];
	}

	K[0].x += softness;
	K[1].y += softness;

	// Only a singular system is skipped. A small determinant is no sign of
	// one: a single body of mass m pinned at its origin gives 1/m², so a
	// cut-off would let every heavy body fall through its pin. The inverse
	// is taken in floats; where that one fails (a determinant that
	// underflows, or 1/det that overflows, for masses near 1e19) it is
	// taken again in double, where neither happens.
	Transform2D inv;
	const real_t fdet = K.basis_determinant();
	bool inverted = false;
	if (fdet != 0 && std::isfinite(fdet) && std::isfinite(1.0f / fdet)) {
		inv = K.affine_inverse();
		inv[2] = Vector2();
		inverted = std::isfinite(inv[0].x) && std::isfinite(inv[0].y) && std::isfinite(inv[1].x) && std::isfinite(inv[1].y);
	}
	if (!inverted) {
		const double k00 = K[0].x, k01 = K[0].y, k10 = K[1].x, k11 = K[1].y;
		const double det = k00 * k11 - k01 * k10;
		if (det == 0.0 || !std::isfinite(det)) {
			return false; // singular: nothing to act on this step
		}
		inv[0] = Vector2(real_t(k11 / det), real_t(-k01 / det));
		inv[1] = Vector2(real_t(-k10 / det), real_t(k00 / det));
		if (!std::isfinite(inv[0].x) || !std::isfinite(inv[0].y) || !std::isfinite(inv[1].x) || !std::isfinite(inv[1].y)) {
			return false; // no inverse in floats: the bodies' velocities would turn infinite
		}
	}
	M = inv;

	const Vector2 gA = A->get_transform().get_origin() + rA;
	const Vector2 gB = B ? B->get_transform().get_origin() + rB : rB;
	const Vector2 delta = gB - gA;

	bias = delta * -(get_bias() == 0 ? space->get_constraint_bias() : get_bias()) * (1.0 / p_step);

	// Apply accumulated impulse.
	if (dynamic_A) {
		A->apply_impulse(rA, -P);
	}
	if (B && dynamic_B) {
		B->apply_impulse(rB, P);
	}
	return true;
}

void PinJoint2DSW::solve(real_t p_step) {
	Body2DSW *A = bodies[0];
	Body2DSW *B = bodies[1];
	if (!A) {
		return;
	}
	// Compute relative velocity.
	const Vector2 rel_vel = _relative_velocity(A, B, rA, rB);
	const Vector2 impulse = M.basis_xform(bias - rel_vel - Vector2(softness, softness) * P);
	if (dynamic_A) {
		A->apply_impulse(rA, -impulse);
	}
	if (B && dynamic_B) {
		B->apply_impulse(rB, impulse);
	}
	P += impulse;
}

void PinJoint2DSW::set_param(Physics2DServer::PinJointParam p_param, real_t p_value) {
	if (p_param == Physics2DServer::PIN_JOINT_SOFTNESS) {
		softness = p_value;
	}
}

real_t PinJoint2DSW::get_param(Physics2DServer::PinJointParam p_param) const {
	if (p_param == Physics2DServer::PIN_JOINT_SOFTNESS) {
		return softness;
	}
	ERR_FAIL_V(0);
}

PinJoint2DSW::PinJoint2DSW(const Vector2 &p_pos, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(p_body_a, p_body_b) {
	anchor_A = p_body_a->get_inv_transform().xform(p_pos);
	anchor_B = p_body_b ? p_body_b->get_inv_transform().xform(p_pos) : p_pos;
	p_body_a->add_constraint(this, 0);
	if (p_body_b) {
		p_body_b->add_constraint(this, 1);
	}
}

// groove

bool GrooveJoint2DSW::setup(real_t p_step) {
	Body2DSW *A = bodies[0];
	Body2DSW *B = bodies[1];
	if (!A || !B || p_step <= 0) {
		return false;
	}

	// Calculate endpoints in worldspace.
	const Vector2 ta = A->get_transform().xform(A_groove_1);
	const Vector2 tb = A->get_transform().xform(A_groove_2);

	// Calculate axis.
	const Vector2 n = -(tb - ta).tangent().normalized();
	const real_t d = ta.dot(n);

	xf_normal = n;
	rB = B->get_transform().basis_xform(B_anchor);

	// Calculate tangential distance along the axis of rB.
	const real_t td = (B->get_transform().get_origin() + rB).cross(n);
	// Calculate clamping factor and rB.
	if (td <= ta.cross(n)) {
		clamp = 1.0f;
		rA = ta - A->get_transform().get_origin();
	} else if (td >= tb.cross(n)) {
		clamp = -1.0f;
		rA = tb - A->get_transform().get_origin();
	} else {
		clamp = 0.0f;
		rA = ((-n.tangent() * -td) + n * d) - A->get_transform().get_origin();
	}

	// Calculate mass tensor; a singular one keeps the previous inverse.
	k_tensor(A, B, rA, rB, &k1, &k2);

	// Compute max impulse.
	jn_max = get_max_force() * p_step;

	// Calculate bias velocity.
	const Vector2 delta = (B->get_transform().get_origin() + rB) - (A->get_transform().get_origin() + rA);
	real_t bias_coef = get_bias();
	if (bias_coef == 0) {
		// The space's bias stands in; with A in no space there is none to
		// read (a null pointer).
		Space2DSW *space = A->get_space();
		ERR_FAIL_COND_V(!space, false);
		bias_coef = space->get_constraint_bias();
	}
	gbias = (delta * -bias_coef * (1.0 / p_step)).clamped(get_max_bias());

	// Apply accumulated impulse.
	A->apply_impulse(rA, -jn_acc);
	B->apply_impulse(rB, jn_acc);

	correct = true;
	return true;
}

void GrooveJoint2DSW::solve(real_t p_step) {
	Body2DSW *A = bodies[0];
	Body2DSW *B = bodies[1];
	if (!A || !B) {
		return;
	}
	// Compute impulse.
	const Vector2 vr = _relative_velocity(A, B, rA, rB);

	Vector2 j = _mult_k(gbias - vr, k1, k2);
	const Vector2 jOld = jn_acc;
	j += jOld;

	// The projection on the groove's normal; a groove of no length has no
	// normal (zero), and dividing by its squared length would give NaN.
	const real_t nn = xf_normal.length_squared();
	const Vector2 projected = nn > 0 ? xf_normal * (xf_normal.dot(j) / nn) : Vector2();
	jn_acc = (((clamp * j.cross(xf_normal)) > 0) ? j : projected).clamped(jn_max);
	j = jn_acc - jOld;

	A->apply_impulse(rA, -j);
	B->apply_impulse(rB, j);
}

GrooveJoint2DSW::GrooveJoint2DSW(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(p_body_a, p_body_b) {
	A_groove_1 = p_body_a->get_inv_transform().xform(p_a_groove1);
	A_groove_2 = p_body_a->get_inv_transform().xform(p_a_groove2);
	B_anchor = p_body_b->get_inv_transform().xform(p_b_anchor);
	A_groove_normal = -(A_groove_2 - A_groove_1).normalized().tangent();
	p_body_a->add_constraint(this, 0);
	p_body_b->add_constraint(this, 1);
}

// damped spring

bool DampedSpringJoint2DSW::setup(real_t p_step) {
	Body2DSW *A = bodies[0];
	Body2DSW *B = bodies[1];
	if (!A || !B || p_step <= 0) {
		return false;
	}

	rA = A->get_transform().basis_xform(anchor_A);
	rB = B->get_transform().basis_xform(anchor_B);

	const Vector2 delta = (B->get_transform().get_origin() + rB) - (A->get_transform().get_origin() + rA);
	const real_t dist = delta.length();
	n = dist > 0 ? delta / dist : Vector2();

	const real_t k = _k_scalar(A, B, rA, rB, n);
	// Only no mass at all is skipped: two heavy bodies give a small k that
	// still has an inverse, and a cut-off would leave them unsprung.
	if (!(k > 0) || !std::isfinite(k)) {
		return false; // no mass along the spring: nothing to do
	}
	n_mass = 1.0f / k;

	target_vrn = 0.0f;
	v_coef = 1.0f - Math::exp(-damping * p_step * k);

	// Apply spring force.
	const real_t f_spring = (rest_length - dist) * stiffness;
	const Vector2 j = n * f_spring * p_step;

	A->apply_impulse(rA, -j);
	B->apply_impulse(rB, j);
	return true;
}

void DampedSpringJoint2DSW::solve(real_t p_step) {
	Body2DSW *A = bodies[0];
	Body2DSW *B = bodies[1];
	if (!A || !B) {
		return;
	}
	// Compute relative velocity.
	const real_t vrn = _normal_relative_velocity(A, B, rA, rB, n) - target_vrn;

	// Compute velocity loss from drag.
	// not 100% certain this is derived correctly, though it makes sense
	const real_t v_damp = -vrn * v_coef;
	target_vrn = vrn + v_damp;
	const Vector2 j = n * v_damp * n_mass;

	A->apply_impulse(rA, -j);
	B->apply_impulse(rB, j);
}

void DampedSpringJoint2DSW::set_param(Physics2DServer::DampedStringParam p_param, real_t p_value) {
	switch (p_param) {
		case Physics2DServer::DAMPED_STRING_REST_LENGTH: {
			rest_length = p_value;
		} break;
		case Physics2DServer::DAMPED_STRING_DAMPING: {
			damping = p_value;
		} break;
		case Physics2DServer::DAMPED_STRING_STIFFNESS: {
			stiffness = p_value;
		} break;
	}
}

real_t DampedSpringJoint2DSW::get_param(Physics2DServer::DampedStringParam p_param) const {
	switch (p_param) {
		case Physics2DServer::DAMPED_STRING_REST_LENGTH:
			return rest_length;
		case Physics2DServer::DAMPED_STRING_DAMPING:
			return damping;
		case Physics2DServer::DAMPED_STRING_STIFFNESS:
			return stiffness;
	}
	ERR_FAIL_V(0);
}

DampedSpringJoint2DSW::DampedSpringJoint2DSW(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(p_body_a, p_body_b) {
	anchor_A = p_body_a->get_inv_transform().xform(p_anchor_a);
	anchor_B = p_body_b->get_inv_transform().xform(p_anchor_b);
	rest_length = p_anchor_a.distance_to(p_anchor_b);
	p_body_a->add_constraint(this, 0);
	p_body_b->add_constraint(this, 1);
}
