#include "servers/physics/body_pair_sw.h"

#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/finite_checks_sw.h"
#include "servers/physics/space_sw.h"

namespace {

// Used when neither shape has a custom solver bias.
const real_t contact_default_bias_3d = 0.3;
// Relative velocities below this give no impulse.
const real_t contact_min_velocity_3d = 0.0001;
// Friction impulses shorter than this are not limited.
const real_t contact_min_tangent_3d = 0.00001;

} // namespace

void BodyPairSW::_contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	BodyPairSW *pair = static_cast<BodyPairSW *>(p_userdata);
	pair->contact_added_callback(p_point_A, p_point_B);
}

void BodyPairSW::contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B) {
	// Both points are in the pair's frame: world orientation, A's origin at zero.
	int new_index = contact_count;
	ERR_FAIL_COND(new_index >= (MAX_CONTACTS + 1));

	Contact contact;
	contact.acc_normal_impulse = 0;
	contact.acc_bias_impulse = 0;
	contact.acc_bias_impulse_center_of_mass = 0;
	contact.acc_tangent_impulse = Vector3();
	contact.local_A = A->get_inv_transform().basis.xform(p_point_A);
	contact.local_B = B->get_inv_transform().basis.xform(p_point_B - offset_B);
	contact.normal = (p_point_A - p_point_B).normalized();
	contact.mass_normal = 0;

	// A point found again keeps what the solver accumulated for it.
	const real_t recycle_radius_2 = space->get_contact_recycle_radius() * space->get_contact_recycle_radius();
	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		if (c.local_A.distance_squared_to(contact.local_A) < recycle_radius_2 &&
				c.local_B.distance_squared_to(contact.local_B) < recycle_radius_2) {
			contact.acc_normal_impulse = c.acc_normal_impulse;
			contact.acc_bias_impulse = c.acc_bias_impulse;
			contact.acc_bias_impulse_center_of_mass = c.acc_bias_impulse_center_of_mass;
			contact.acc_tangent_impulse = c.acc_tangent_impulse;
			new_index = i;
			break;
		}
	}

	if (new_index == contact_count && contact_count == MAX_CONTACTS) {
		// Full: the least deep of the stored four and the new one goes, so
		// the deepest points hold the bodies apart.
		real_t least_depth = 1e10;
		int least_deep = -1;
		for (int i = 0; i < MAX_CONTACTS + 1; i++) {
			const Contact &c = i == MAX_CONTACTS ? contact : contacts[i];
			const Vector3 global_A = A->get_transform().basis.xform(c.local_A);
			const Vector3 global_B = B->get_transform().basis.xform(c.local_B) + offset_B;
			const real_t depth = c.normal.dot(global_A - global_B);
			if (depth < least_depth) {
				least_deep = i;
				least_depth = depth;
			}
		}
		ERR_FAIL_COND(least_deep == -1);
		if (least_deep < MAX_CONTACTS) {
			contacts[least_deep] = contact;
		}
		return;
	}

	contacts[new_index] = contact;
	if (new_index == contact_count) {
		contact_count++;
	}
}

void BodyPairSW::validate_contacts() {
	// Drops contacts that separated or slid apart; the last one takes the place.
	const real_t max_separation = space->get_contact_max_separation();
	const real_t max_separation2 = max_separation * max_separation;
	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		const Vector3 global_A = A->get_transform().basis.xform(c.local_A);
		const Vector3 global_B = B->get_transform().basis.xform(c.local_B) + offset_B;
		const Vector3 axis = global_A - global_B;
		const real_t depth = axis.dot(c.normal);
		if (depth < -max_separation || (global_B + c.normal * depth - global_A).length_squared() > max_separation2) {
			if (i + 1 < contact_count) {
				SWAP(contacts[i], contacts[contact_count - 1]);
			}
			i--;
			contact_count--;
		}
	}
}

bool BodyPairSW::_test_ccd(real_t p_step, BodySW *p_A, int p_shape_A, const Transform &p_xform_A, BodySW *p_B, int p_shape_B, const Transform &p_xform_B) {
	const Vector3 motion = p_A->get_linear_velocity() * p_step;
	const real_t mlen = motion.length();
	if (double(mlen) < 0.00001) {
		return false;
	}
	const Vector3 mnormal = motion / mlen;

	real_t min, max;
	p_A->get_shape(p_shape_A)->project_range(mnormal, p_xform_A, min, max);
	// Slow enough that the contacts of the next step see it coming.
	if (!(double(mlen) > double(max - min) * 0.3)) {
		return false;
	}

	// A segment from a tenth of the travel behind the leading point to where
	// it would end up, against the other shape in that shape's frame. The
	// leading point is looked for along the travel in the shape's own
	// frame, so that a turned body leads with the right corner.
	const Vector3 s = p_A->get_shape(p_shape_A)->get_support(p_xform_A.basis.xform_inv(mnormal).normalized());
	const Vector3 from = p_xform_A.xform(s);
	const Vector3 to = from + motion;
	const Transform from_inv = p_xform_B.affine_inverse();
	const Vector3 local_from = from_inv.xform(from - mnormal * mlen * 0.1);
	const Vector3 local_to = from_inv.xform(to);
	Vector3 rpos, rnorm;
	if (!p_B->get_shape(p_shape_B)->intersect_segment(local_from, local_to, rpos, rnorm)) {
		return false;
	}

	// Stop a hundredth of the extent short of the hit; a hit closer than
	// that turns the body back by what is left.
	const Vector3 hitpos = p_xform_B.xform(rpos);
	const real_t newlen = real_t(double(hitpos.distance_to(from)) - double(max - min) * 0.01);
	p_A->set_linear_velocity(mnormal * (newlen / p_step));
	return true;
}

bool BodyPairSW::setup(real_t p_step) {
	if (!A->test_collision_mask(B) || A->has_exception(B->get_self()) || B->has_exception(A->get_self())) {
		collided = false;
		return false;
	}
	if (A->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC && B->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC && A->get_max_contacts_reported() == 0 && B->get_max_contacts_reported() == 0) {
		collided = false;
		return false;
	}
	if (A->is_shape_set_as_disabled(shape_A) || B->is_shape_set_as_disabled(shape_B)) {
		collided = false;
		return false;
	}
	// A body moving infinitely fast (an infinite velocity, force or impulse
	// given to it) would hand the body it touches an infinite impulse, and
	// that body would turn NaN too although nothing was wrong with it: its
	// contacts are found and reported, none is solved, and it casts no
	// continuous test.
	const bool infinitely_fast = !finite_vector3_sw(A->get_linear_velocity()) || !finite_vector3_sw(A->get_angular_velocity()) ||
			!finite_vector3_sw(B->get_linear_velocity()) || !finite_vector3_sw(B->get_angular_velocity());

	offset_B = B->get_transform().origin - A->get_transform().origin;
	validate_contacts();

	const Vector3 &offset_A = A->get_transform().origin;
	const Transform xform_Au = Transform(A->get_transform().basis, Vector3());
	const Transform xform_A = xform_Au * A->get_shape_transform(shape_A);
	const Transform xform_Bu = Transform(B->get_transform().basis, B->get_transform().origin - offset_A);
	const Transform xform_B = xform_Bu * B->get_shape_transform(shape_B);

	ShapeSW *shape_A_ptr = A->get_shape(shape_A);
	ShapeSW *shape_B_ptr = B->get_shape(shape_B);

	collided = CollisionSolverSW::solve_static(shape_A_ptr, xform_A, shape_B_ptr, xform_B, _contact_added_callback, this, &sep_axis, 0, 0);

	if (!collided) {
		if (infinitely_fast) {
			return false;
		}
		// Fast bodies only against static and kinematic ones.
		if (A->is_continuous_collision_detection_enabled() && A->get_mode() > PhysicsServer::BODY_MODE_KINEMATIC && B->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC) {
			_test_ccd(p_step, A, shape_A, xform_A, B, shape_B, xform_B);
		}
		if (B->is_continuous_collision_detection_enabled() && B->get_mode() > PhysicsServer::BODY_MODE_KINEMATIC && A->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC) {
			_test_ccd(p_step, B, shape_B, xform_B, A, shape_A, xform_A);
		}
		return false;
	}

	real_t bias = contact_default_bias_3d;
	if (shape_A_ptr->get_custom_bias() || shape_B_ptr->get_custom_bias()) {
		if (shape_A_ptr->get_custom_bias() == 0) {
			bias = shape_B_ptr->get_custom_bias();
		} else if (shape_B_ptr->get_custom_bias() == 0) {
			bias = shape_A_ptr->get_custom_bias();
		} else {
			bias = (shape_B_ptr->get_custom_bias() + shape_A_ptr->get_custom_bias()) * 0.5;
		}
	}

	// No position correction in no time: over a step of 0 the bias would
	// be infinite, and NaN for a contact within the allowed penetration.
	const real_t inv_dt = p_step != 0 ? 1.0 / p_step : 0;
	const real_t max_penetration = space->get_contact_max_allowed_penetration();
	// Neither body yields to an impulse: a static or kinematic body paired
	// with another only to report their contacts, or a body given a mode
	// outside the four, which keeps the inverse mass of its last mode (none
	// after a static or kinematic one) and is still taken for a moving body
	// above. Solving would divide by the zero sum of their inverse masses and
	// by a zero normal mass: the impulses are infinite, and times the zero
	// inverse masses they put NaN into both velocities (a static floor's
	// too, after which every body resting on it falls through). The contacts
	// are found and reported; none is solved.
	const bool unsolvable = infinitely_fast || (A->get_inv_mass() == 0 && B->get_inv_mass() == 0);

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		c.active = false;

		const Vector3 global_A = xform_Au.basis.xform(c.local_A);
		const Vector3 global_B = xform_Bu.basis.xform(c.local_B) + offset_B;
		const real_t depth = c.normal.dot(global_A - global_B);
		if (depth <= 0) {
			continue; // touching only: kept, but nothing to solve
		}
		c.active = true;

		c.rA = global_A - A->get_center_of_mass();
		c.rB = global_B - B->get_center_of_mass() - offset_B;

		if (A->can_report_contacts()) {
			const Vector3 crA = A->get_angular_velocity().cross(c.rA) + A->get_linear_velocity();
			A->add_contact(global_A, -c.normal, depth, shape_A, global_B, shape_B, B->get_instance_id(), B->get_self(), crA);
		}
		if (B->can_report_contacts()) {
			const Vector3 crB = B->get_angular_velocity().cross(c.rB) + B->get_linear_velocity();
			B->add_contact(global_B, c.normal, depth, shape_B, global_A, shape_A, A->get_instance_id(), A->get_self(), crB);
		}
		if (unsolvable) {
			c.active = false;
			continue;
		}

		// The effective mass along the normal.
		const Vector3 inertia_A = A->get_inv_inertia_tensor().xform(c.rA.cross(c.normal));
		const Vector3 inertia_B = B->get_inv_inertia_tensor().xform(c.rB.cross(c.normal));
		const real_t kNormal = A->get_inv_mass() + B->get_inv_mass() + c.normal.dot(inertia_A.cross(c.rA) + inertia_B.cross(c.rB));
		c.mass_normal = 1.0f / kNormal;

		c.depth = depth;
		c.bias = -bias * inv_dt * MIN(0.0f, -depth + max_penetration);

		// Warm start with what the point carried over.
		const Vector3 j_vec = c.normal * c.acc_normal_impulse + c.acc_tangent_impulse;
		A->apply_impulse(c.rA + A->get_center_of_mass(), -j_vec);
		B->apply_impulse(c.rB + B->get_center_of_mass(), j_vec);
		c.acc_bias_impulse = 0;
		c.acc_bias_impulse_center_of_mass = 0;

		c.bounce = 0;
		real_t combined_bounce = A->get_bounce() + B->get_bounce();
		if (combined_bounce > 1) {
			combined_bounce = 1;
		}
		if (combined_bounce > 0) {
			const Vector3 dv = B->get_linear_velocity() + B->get_angular_velocity().cross(c.rB) - A->get_linear_velocity() - A->get_angular_velocity().cross(c.rA);
			c.bounce = combined_bounce * dv.dot(c.normal);
		}
	}
	return true;
}

void BodyPairSW::solve(real_t p_step) {
	if (!collided) {
		return;
	}
	// What stays the same from contact to contact is read once: the code is
	// built without strict aliasing, so after every impulse the compiler
	// would fetch it all again from the bodies and the pair.
	BodySW *const body_A = A;
	BodySW *const body_B = B;
	const real_t max_bias_av = Math_PI / 8.0 / p_step;
	const real_t inv_mass_sum = body_A->get_inv_mass() + body_B->get_inv_mass();
	const real_t friction = Math::abs(MIN(body_A->get_friction(), body_B->get_friction()));
	const Vector3 center_A = body_A->get_center_of_mass();
	const Vector3 center_B = body_B->get_center_of_mass();

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		if (!c.active) {
			continue;
		}
		c.active = false; // until an impulse applies
		const Vector3 normal = c.normal;
		const Vector3 rA = c.rA;
		const Vector3 rB = c.rB;
		// The impulses go in at arm + centre of mass, and a body turns them
		// about that point less its centre of mass, as apply_impulse takes
		// it; in floats that is not always the arm to the last bit, so it is
		// taken that way, once per contact.
		const Vector3 arm_A = (rA + center_A) - center_A;
		const Vector3 arm_B = (rB + center_B) - center_B;

		// Position correction, on the bias velocities.
		Vector3 dbv = body_B->get_biased_linear_velocity() + body_B->get_biased_angular_velocity().cross(rB) - body_A->get_biased_linear_velocity() - body_A->get_biased_angular_velocity().cross(rA);
		real_t vbn = dbv.dot(normal);
		if (Math::abs(-vbn + c.bias) > contact_min_velocity_3d) {
			const real_t jbn = (-vbn + c.bias) * c.mass_normal;
			const real_t jbnOld = c.acc_bias_impulse;
			c.acc_bias_impulse = MAX(jbnOld + jbn, 0.0f);
			const Vector3 jb = normal * (c.acc_bias_impulse - jbnOld);
			body_A->apply_bias_impulse_at_arm(arm_A, -jb, max_bias_av);
			body_B->apply_bias_impulse_at_arm(arm_B, jb, max_bias_av);

			// What the rotation limit left uncorrected, linearly.
			dbv = body_B->get_biased_linear_velocity() + body_B->get_biased_angular_velocity().cross(rB) - body_A->get_biased_linear_velocity() - body_A->get_biased_angular_velocity().cross(rA);
			vbn = dbv.dot(normal);
			if (Math::abs(-vbn + c.bias) > contact_min_velocity_3d) {
				const real_t jbn_com = (-vbn + c.bias) / inv_mass_sum;
				const real_t jbnOld_com = c.acc_bias_impulse_center_of_mass;
				c.acc_bias_impulse_center_of_mass = MAX(jbnOld_com + jbn_com, 0.0f);
				const Vector3 jb_com = normal * (c.acc_bias_impulse_center_of_mass - jbnOld_com);
				body_A->add_biased_linear_velocity(-jb_com * body_A->get_inv_mass());
				body_B->add_biased_linear_velocity(jb_com * body_B->get_inv_mass());
			}
			c.active = true;
		}

		// The normal impulse, with restitution.
		Vector3 dv = body_B->get_linear_velocity() + body_B->get_angular_velocity().cross(rB) - body_A->get_linear_velocity() - body_A->get_angular_velocity().cross(rA);
		const real_t vn = dv.dot(normal);
		if (Math::abs(vn) > contact_min_velocity_3d) {
			const real_t jn = -(c.bounce + vn) * c.mass_normal;
			const real_t jnOld = c.acc_normal_impulse;
			c.acc_normal_impulse = MAX(jnOld + jn, 0.0f);
			const Vector3 j = normal * (c.acc_normal_impulse - jnOld);
			body_A->apply_impulse_at_arm(arm_A, -j);
			body_B->apply_impulse_at_arm(arm_B, j);
			c.active = true;
		}

		// Friction, within the cone of the normal impulse.
		dv = body_B->get_linear_velocity() + body_B->get_angular_velocity().cross(rB) - body_A->get_linear_velocity() - body_A->get_angular_velocity().cross(rA);
		const Vector3 tv = dv - normal * normal.dot(dv);
		const real_t tvl = tv.length();
		if (tvl > contact_min_velocity_3d) {
			const Vector3 t = tv / tvl;
			const Vector3 temp1 = body_A->get_inv_inertia_tensor().xform(rA.cross(t));
			const Vector3 temp2 = body_B->get_inv_inertia_tensor().xform(rB.cross(t));
			const real_t t_mass = inv_mass_sum + t.dot(temp1.cross(rA) + temp2.cross(rB));
			const real_t jt = -tvl / t_mass;
			const Vector3 jtOld = c.acc_tangent_impulse;
			c.acc_tangent_impulse += t * jt;
			const real_t fi_len = c.acc_tangent_impulse.length();
			const real_t jtMax = c.acc_normal_impulse * friction;
			if (fi_len > contact_min_tangent_3d && fi_len > jtMax) {
				c.acc_tangent_impulse *= jtMax / fi_len;
			}
			const Vector3 jt_vec = c.acc_tangent_impulse - jtOld;
			body_A->apply_impulse_at_arm(arm_A, -jt_vec);
			body_B->apply_impulse_at_arm(arm_B, jt_vec);
			c.active = true;
		}
	}
}

BodyPairSW::BodyPairSW(BodySW *p_A, int p_shape_A, BodySW *p_B, int p_shape_B) :
		ConstraintSW(_arr, 2) {
	A = p_A;
	B = p_B;
	shape_A = p_shape_A;
	shape_B = p_shape_B;
	space = A->get_space();
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

BodyPairSW::~BodyPairSW() {
	A->remove_constraint(this);
	B->remove_constraint(this);
}
