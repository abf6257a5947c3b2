#include "servers/physics_2d/body_pair_2d_sw.h"

#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#define ACCUMULATE_IMPULSES

uint64_t Constraint2DSW::last_serial = 0;

void BodyPair2DSW::_add_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_self) {
	BodyPair2DSW *self = static_cast<BodyPair2DSW *>(p_self);
	self->_contact_added_callback(p_point_A, p_point_B);
}

void BodyPair2DSW::_contact_added_callback(const Vector2 &p_point_A, const Vector2 &p_point_B) {
	// Check if we already have the contact.
	const Vector2 local_A = A->get_inv_transform().basis_xform(p_point_A);
	const Vector2 local_B = B->get_inv_transform().basis_xform(p_point_B - offset_B);

	int new_index = contact_count;
	ERR_FAIL_COND(new_index >= (MAX_CONTACTS + 1));

	Contact contact;
	contact.acc_normal_impulse = 0;
	contact.acc_bias_impulse = 0;
	contact.acc_tangent_impulse = 0;
	contact.local_A = local_A;
	contact.local_B = local_B;
	contact.reused = true;
	contact.normal = (p_point_A - p_point_B).normalized();

	const real_t recycle_radius_2 = space->get_contact_recycle_radius() * space->get_contact_recycle_radius();

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		if (c.local_A.distance_squared_to(local_A) < (recycle_radius_2) &&
				c.local_B.distance_squared_to(local_B) < (recycle_radius_2)) {
			contact.acc_normal_impulse = c.acc_normal_impulse;
			contact.acc_tangent_impulse = c.acc_tangent_impulse;
			contact.acc_bias_impulse = c.acc_bias_impulse;
			new_index = i;
			break;
		}
	}

	// Full: the least deep of the stored contacts and the new one gives way,
	// each measured along its own normal; the new one, compared last, only
	// when strictly shallower than both.
	if (new_index == MAX_CONTACTS) {
		real_t least_depth = 1e10;
		int least_deep = -1;
		for (int i = 0; i <= MAX_CONTACTS; i++) {
			const Contact &c = i == MAX_CONTACTS ? contact : contacts[i];
			const Vector2 global_A = A->get_transform().basis_xform(c.local_A);
			const Vector2 global_B = B->get_transform().basis_xform(c.local_B) + offset_B;
			const real_t depth = (global_A - global_B).dot(c.normal);
			if (depth < least_depth) {
				least_depth = depth;
				least_deep = i;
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

void BodyPair2DSW::_validate_contacts() {
	// Make sure to erase contacts that are no longer valid.
	const real_t max_separation = space->get_contact_max_separation();
	const real_t max_separation2 = max_separation * max_separation;

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		bool erase = false;
		if (!c.reused) {
			// Was left behind in previous frame.
			erase = true;
		} else {
			c.reused = false;
			const Vector2 global_A = A->get_transform().basis_xform(c.local_A);
			const Vector2 global_B = B->get_transform().basis_xform(c.local_B) + offset_B;
			const Vector2 axis = global_A - global_B;
			const real_t depth = axis.dot(c.normal);
			if (depth < -max_separation || (global_B + c.normal * depth - global_A).length_squared() > max_separation2) {
				erase = true;
			}
		}
		if (erase) {
			// Contact no longer needed, remove.
			if ((i + 1) < contact_count) {
				// Swap with the last one.
				SWAP(contacts[i], contacts[contact_count - 1]);
			}
			i--;
			contact_count--;
		}
	}
}

bool BodyPair2DSW::_test_ccd(real_t p_step, Body2DSW *p_A, int p_shape_A, const Transform2D &p_xform_A, Body2DSW *p_B, int p_shape_B, const Transform2D &p_xform_B, bool p_swap_result) {
	const Vector2 motion = p_A->get_linear_velocity() * p_step;
	const real_t mlen = motion.length();
	if (mlen < CMP_EPSILON) {
		return false;
	}
	const Vector2 mnormal = motion / mlen;

	real_t min, max;
	p_A->get_shape(p_shape_A)->project_rangev(mnormal, p_xform_A, min, max);
	const bool fast_object = mlen > (max - min) * 0.3; // going too fast in that direction
	if (!fast_object) {
		return false;
	}

	// Cast a segment from the support in the motion direction: the
	// direction is taken into the shape's frame through the transposed
	// basis; through the forward basis a rotated body would cast from a
	// point that does not lead, and could pass what it hits.
	const Vector2 local_dir = p_xform_A.basis_xform_inv(mnormal).normalized();
	const Vector2 from = p_xform_A.xform(p_A->get_shape(p_shape_A)->get_support(local_dir));
	const Vector2 to = from + motion;

	const Transform2D from_inv = p_xform_B.affine_inverse();

	// Start from a little inside the bounding box, to avoid tunnelling
	// through a shape the support point already touches.
	const Vector2 local_from = from_inv.xform(from - mnormal * mlen * 0.1);
	const Vector2 local_to = from_inv.xform(to);

	Vector2 rpos, rnorm;
	if (!p_B->get_shape(p_shape_B)->intersect_segment(local_from, local_to, rpos, rnorm)) {
		return false;
	}

	// Hit: a contact from the end of the motion to the hit point, which the
	// solver then stops the body at (the first point always A's).
	const Vector2 contact = p_xform_B.xform(rpos);
	if (p_swap_result) {
		_contact_added_callback(contact, to);
	} else {
		_contact_added_callback(to, contact);
	}
	return true;
}

static real_t combine_bounce(Body2DSW *A, Body2DSW *B) {
	return CLAMP(A->get_bounce() + B->get_bounce(), 0, 1);
}

static real_t combine_friction(Body2DSW *A, Body2DSW *B) {
	return ABS(MIN(A->get_friction(), B->get_friction()));
}

bool BodyPair2DSW::setup(real_t p_step) {
	// Cannot collide.
	if (!A->test_collision_mask(B) || A->has_exception(B->get_self()) || B->has_exception(A->get_self()) ||
			(A->get_mode() <= Physics2DServer::BODY_MODE_KINEMATIC && B->get_mode() <= Physics2DServer::BODY_MODE_KINEMATIC && A->get_max_contacts_reported() == 0 && B->get_max_contacts_reported() == 0)) {
		collided = false;
		return false;
	}

	if (A->is_shape_set_as_disabled(shape_A) || B->is_shape_set_as_disabled(shape_B)) {
		collided = false;
		return false;
	}

	// Use local A coordinates to avoid numerical issues on collision detection.
	offset_B = B->get_transform().get_origin() - A->get_transform().get_origin();

	_validate_contacts();

	const Vector2 offset_A = A->get_transform().get_origin();
	Transform2D xform_Au = A->get_transform().untranslated();
	Transform2D xform_A = xform_Au * A->get_shape_transform(shape_A);

	Transform2D xform_Bu = B->get_transform();
	xform_Bu.elements[2] -= offset_A;
	Transform2D xform_B = xform_Bu * B->get_shape_transform(shape_B);

	Shape2DSW *shape_A_ptr = A->get_shape(shape_A);
	Shape2DSW *shape_B_ptr = B->get_shape(shape_B);

	Vector2 motion_A, motion_B;
	if (A->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_SHAPE) {
		motion_A = A->get_motion();
	}
	if (B->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_SHAPE) {
		motion_B = B->get_motion();
	}

	const bool prev_collided = collided;
	collided = CollisionSolver2DSW::solve(shape_A_ptr, xform_A, motion_A, shape_B_ptr, xform_B, motion_B, _add_contact, this, &sep_axis);
	if (!collided) {
		// A fast body casting a ray may still hit what it would pass.
		if (A->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_RAY && A->get_mode() > Physics2DServer::BODY_MODE_KINEMATIC) {
			if (_test_ccd(p_step, A, shape_A, xform_A, B, shape_B, xform_B)) {
				collided = true;
			}
		}
		if (B->get_continuous_collision_detection_mode() == Physics2DServer::CCD_MODE_CAST_RAY && B->get_mode() > Physics2DServer::BODY_MODE_KINEMATIC) {
			if (_test_ccd(p_step, B, shape_B, xform_B, A, shape_A, xform_A, true)) {
				collided = true;
			}
		}
		if (!collided) {
			oneway_disabled = false;
			return false;
		}
	}

	if (oneway_disabled) {
		return false;
	}

	// One-way shapes: only along their y axis, from the side it points away from.
	if (!prev_collided) {
		if (A->is_shape_set_as_one_way_collision(shape_A)) {
			const Vector2 direction = xform_A.get_axis(1).normalized();
			bool valid = false;
			if (B->get_linear_velocity().dot(direction) >= 0) {
				for (int i = 0; i < contact_count; i++) {
					Contact &c = contacts[i];
					if (!c.reused) {
						continue;
					}
					if (c.normal.dot(direction) > 0) { // greater (normal inverted)
						continue;
					}
					valid = true;
					break;
				}
			}
			if (!valid) {
				collided = false;
				oneway_disabled = true;
				return false;
			}
		}
		if (B->is_shape_set_as_one_way_collision(shape_B)) {
			const Vector2 direction = xform_B.get_axis(1).normalized();
			bool valid = false;
			if (A->get_linear_velocity().dot(direction) >= 0) {
				for (int i = 0; i < contact_count; i++) {
					Contact &c = contacts[i];
					if (!c.reused) {
						continue;
					}
					if (c.normal.dot(direction) < 0) { // less (normal ok)
						continue;
					}
					valid = true;
					break;
				}
			}
			if (!valid) {
				collided = false;
				oneway_disabled = true;
				return false;
			}
		}
	}

	const real_t max_penetration = space->get_contact_max_allowed_penetration();

	real_t bias = 0.3;
	if (shape_A_ptr->get_custom_bias() || shape_B_ptr->get_custom_bias()) {
		if (shape_A_ptr->get_custom_bias() == 0) {
			bias = shape_B_ptr->get_custom_bias();
		} else if (shape_B_ptr->get_custom_bias() == 0) {
			bias = shape_A_ptr->get_custom_bias();
		} else {
			bias = (shape_B_ptr->get_custom_bias() + shape_A_ptr->get_custom_bias()) * 0.5;
		}
	}

	// No position correction in no time: over a step of 0 the bias would be
	// infinite, and a contact deeper than the allowed penetration would turn
	// the bodies' positions NaN.
	const real_t inv_dt = p_step != 0 ? 1.0 / p_step : 0;
	bool do_process = false;
	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];

		const Vector2 global_A = xform_Au.xform(c.local_A);
		const Vector2 global_B = xform_Bu.xform(c.local_B);

		const real_t depth = c.normal.dot(global_A - global_B);
		if (depth <= 0 || !c.reused) {
			c.active = false;
			continue;
		}
		c.active = true;

		c.rA = global_A;
		c.rB = global_B - offset_B;

		if (A->can_report_contacts()) {
			const Vector2 crB(-B->get_angular_velocity() * c.rB.y, B->get_angular_velocity() * c.rB.x);
			A->add_contact(global_A + offset_A, -c.normal, depth, shape_A, global_B + offset_A, shape_B, B->get_instance_id(), B->get_self(), crB + B->get_linear_velocity());
		}
		if (B->can_report_contacts()) {
			const Vector2 crA(-A->get_angular_velocity() * c.rA.y, A->get_angular_velocity() * c.rA.x);
			B->add_contact(global_B + offset_A, c.normal, depth, shape_B, global_A + offset_A, shape_A, A->get_instance_id(), A->get_self(), crA + A->get_linear_velocity());
		}

		if (A->get_mode() <= Physics2DServer::BODY_MODE_KINEMATIC && B->get_mode() <= Physics2DServer::BODY_MODE_KINEMATIC) {
			c.active = false;
			collided = false;
			continue;
		}

		// Precompute normal mass, tangent mass, and bias. A body of infinite
		// mass (the mass setter takes it) has no inverse mass and no inverse
		// inertia, so against a static body both sums are 0: such a contact
		// gets no mass and gives no impulse. One over 0 would give an
		// infinite impulse, which the zero inverse mass turns into a NaN
		// velocity.
		const real_t rnA = c.rA.dot(c.normal);
		const real_t rnB = c.rB.dot(c.normal);
		real_t kNormal = A->get_inv_mass() + B->get_inv_mass();
		kNormal += A->get_inv_inertia() * (c.rA.dot(c.rA) - rnA * rnA) + B->get_inv_inertia() * (c.rB.dot(c.rB) - rnB * rnB);
		c.mass_normal = kNormal > 0 ? 1.0f / kNormal : 0;

		const Vector2 tangent = c.normal.tangent();
		const real_t rtA = c.rA.dot(tangent);
		const real_t rtB = c.rB.dot(tangent);
		real_t kTangent = A->get_inv_mass() + B->get_inv_mass();
		kTangent += A->get_inv_inertia() * (c.rA.dot(c.rA) - rtA * rtA) + B->get_inv_inertia() * (c.rB.dot(c.rB) - rtB * rtB);
		c.mass_tangent = kTangent > 0 ? 1.0f / kTangent : 0;

		c.bias = -bias * inv_dt * MIN(0.0f, -depth + max_penetration);
		c.depth = depth;

#ifdef ACCUMULATE_IMPULSES
		{
			// Apply normal + friction impulse.
			const Vector2 P = c.acc_normal_impulse * c.normal + c.acc_tangent_impulse * tangent;
			A->apply_impulse(c.rA, -P);
			B->apply_impulse(c.rB, P);
		}
#endif

		c.bounce = combine_bounce(A, B);
		if (c.bounce) {
			const Vector2 crA(-A->get_angular_velocity() * c.rA.y, A->get_angular_velocity() * c.rA.x);
			const Vector2 crB(-B->get_angular_velocity() * c.rB.y, B->get_angular_velocity() * c.rB.x);
			const Vector2 dv = B->get_linear_velocity() + crB - A->get_linear_velocity() - crA;
			c.bounce = c.bounce * dv.dot(c.normal);
		}
		do_process = true;
	}

	return do_process;
}

void BodyPair2DSW::solve(real_t p_step) {
	if (!collided) {
		return;
	}
	for (int i = 0; i < contact_count; ++i) {
		Contact &c = contacts[i];
		if (!c.active) {
			continue;
		}

		// Relative velocity at contact.
		const Vector2 crA(-A->get_angular_velocity() * c.rA.y, A->get_angular_velocity() * c.rA.x);
		const Vector2 crB(-B->get_angular_velocity() * c.rB.y, B->get_angular_velocity() * c.rB.x);
		const Vector2 dv = B->get_linear_velocity() + crB - A->get_linear_velocity() - crA;

		const Vector2 crbA(-A->get_biased_angular_velocity() * c.rA.y, A->get_biased_angular_velocity() * c.rA.x);
		const Vector2 crbB(-B->get_biased_angular_velocity() * c.rB.y, B->get_biased_angular_velocity() * c.rB.x);
		const Vector2 dbv = B->get_biased_linear_velocity() + crbB - A->get_biased_linear_velocity() - crbA;

		const real_t vn = dv.dot(c.normal);
		const real_t vbn = dbv.dot(c.normal);
		const Vector2 tangent = c.normal.tangent();
		const real_t vt = dv.dot(tangent);

		real_t jbn = (c.bias - vbn) * c.mass_normal;
		const real_t jbnOld = c.acc_bias_impulse;
		c.acc_bias_impulse = MAX(jbnOld + jbn, 0.0f);

		const Vector2 jb = c.normal * (c.acc_bias_impulse - jbnOld);

		A->apply_bias_impulse(c.rA, -jb);
		B->apply_bias_impulse(c.rB, jb);

		real_t jn = -(c.bounce + vn) * c.mass_normal;
		const real_t jnOld = c.acc_normal_impulse;
		c.acc_normal_impulse = MAX(jnOld + jn, 0.0f);

		const real_t friction = combine_friction(A, B);

		real_t jtMax = friction * c.acc_normal_impulse;
		real_t jt = -vt * c.mass_tangent;
		const real_t jtOld = c.acc_tangent_impulse;
		c.acc_tangent_impulse = CLAMP(jtOld + jt, -jtMax, jtMax);

		const Vector2 j = c.normal * (c.acc_normal_impulse - jnOld) + tangent * (c.acc_tangent_impulse - jtOld);

		A->apply_impulse(c.rA, -j);
		B->apply_impulse(c.rB, j);
	}
}

BodyPair2DSW::BodyPair2DSW(Body2DSW *p_A, int p_shape_A, Body2DSW *p_B, int p_shape_B) :
		Constraint2DSW(_arr, 2) {
	A = p_A;
	B = p_B;
	shape_A = p_shape_A;
	shape_B = p_shape_B;
	space = A->get_space();
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
	contact_count = 0;
	collided = false;
}

BodyPair2DSW::~BodyPair2DSW() {
	A->remove_constraint(this);
	B->remove_constraint(this);
}
