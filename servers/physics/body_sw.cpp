#include "servers/physics/body_sw.h"

#include "servers/physics/area_sw.h"
#include "servers/physics/space_sw.h"

namespace {

// The rotation taking the principal axes of the symmetric p_tensor to the
// coordinate axes, by plane rotations (at most 1024) until the squares of
// the off-diagonal elements sum to no more than 1e-10. p_tensor becomes
// diagonal (to that precision).
Basis diagonalize_inertia_3d(Basis &p_tensor) {
	Basis acc_rot;
	double off_matrix_norm_2 = double(p_tensor[0][1]) * p_tensor[0][1] + double(p_tensor[0][2]) * p_tensor[0][2] + double(p_tensor[1][2]) * p_tensor[1][2];
	int iterations = 0;
	while (off_matrix_norm_2 > 1e-10 && iterations++ < 1024) {
		// The pivot: the largest off-diagonal element.
		int i, j;
		if (p_tensor[0][1] * p_tensor[0][1] > p_tensor[0][2] * p_tensor[0][2]) {
			if (p_tensor[1][2] * p_tensor[1][2] > p_tensor[0][1] * p_tensor[0][1]) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 1;
			}
		} else {
			if (p_tensor[1][2] * p_tensor[1][2] > p_tensor[0][2] * p_tensor[0][2]) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 2;
			}
		}
		real_t angle;
		if (Math::is_equal_approx(p_tensor[j][j], p_tensor[i][i])) {
			angle = Math_PI / 4;
		} else {
			angle = 0.5 * Math::atan(2 * p_tensor[i][j] / (p_tensor[j][j] - p_tensor[i][i]));
		}
		Basis rot;
		rot[i][i] = rot[j][j] = Math::cos(angle);
		rot[i][j] = -(rot[j][i] = Math::sin(angle));

		off_matrix_norm_2 -= double(p_tensor[i][j]) * p_tensor[i][j];
		p_tensor = rot * p_tensor * rot.transposed();
		acc_rot = rot * acc_rot;
	}
	return acc_rot;
}

real_t inverse_moment_3d(real_t p_moment) {
	return p_moment != 0 ? real_t(1.0) / p_moment : real_t(0);
}

// A shape's moment past the float range (a shape vast enough, or heavy
// enough, to overflow it) is held here. Left infinite, turning it into the
// body frame multiplies it by the basis's zeros, and the NaN that gives
// spreads to the principal axes and the inverse inertia, and from the
// first angular impulse on to the body's velocity and transform. The body
// turns about such an axis no more than it would under an infinite moment,
// while the rotation and the sums stay finite.
const real_t MAX_SHAPE_MOMENT_3D = 1e30;

Vector3 finite_shape_moment_3d(const Vector3 &p_moment) {
	Vector3 moment = p_moment;
	for (int i = 0; i < 3; i++) {
		if (Math::is_inf(moment[i])) {
			moment[i] = moment[i] > 0 ? MAX_SHAPE_MOMENT_3D : -MAX_SHAPE_MOMENT_3D;
		}
	}
	return moment;
}

// The axis and angle of the rotation p_rot, with rotations whose antisymmetric
// part is below 0.01 and whose trace is within 0.1 of 3 taken as none.
void rotation_axis_angle_3d(const Basis &p_rot, Vector3 &r_axis, real_t &r_angle) {
	const Basis &m = p_rot;
	const real_t epsilon = 0.01; // for the angle
	const real_t epsilon2 = 0.1; // for no rotation at all
	if ((Math::abs(m[1][0] - m[0][1]) < epsilon) && (Math::abs(m[2][0] - m[0][2]) < epsilon) && (Math::abs(m[2][1] - m[1][2]) < epsilon)) {
		// Symmetric: no rotation, or a half turn.
		if ((Math::abs(m[1][0] + m[0][1]) < epsilon2) && (Math::abs(m[2][0] + m[0][2]) < epsilon2) && (Math::abs(m[2][1] + m[1][2]) < epsilon2) && (Math::abs(m[0][0] + m[1][1] + m[2][2] - 3) < epsilon2)) {
			r_axis = Vector3(0, 1, 0);
			r_angle = 0;
			return;
		}
		r_angle = Math_PI;
		const real_t xx = (m[0][0] + 1) / 2;
		const real_t yy = (m[1][1] + 1) / 2;
		const real_t zz = (m[2][2] + 1) / 2;
		const real_t xy = (m[1][0] + m[0][1]) / 4;
		const real_t xz = (m[2][0] + m[0][2]) / 4;
		const real_t yz = (m[2][1] + m[1][2]) / 4;
		const real_t half = Math_SQRT12;
		if ((xx > yy) && (xx > zz)) {
			if (xx < epsilon) {
				r_axis = Vector3(0, half, half);
			} else {
				const real_t x = Math::sqrt(xx);
				r_axis = Vector3(x, xy / x, xz / x);
			}
		} else if (yy > zz) {
			if (yy < epsilon) {
				r_axis = Vector3(half, 0, half);
			} else {
				const real_t y = Math::sqrt(yy);
				r_axis = Vector3(xy / y, y, yz / y);
			}
		} else {
			if (zz < epsilon) {
				r_axis = Vector3(half, half, 0);
			} else {
				const real_t z = Math::sqrt(zz);
				r_axis = Vector3(xz / z, yz / z, z);
			}
		}
		return;
	}
	const real_t s = Math::sqrt((m[1][2] - m[2][1]) * (m[1][2] - m[2][1]) + (m[2][0] - m[0][2]) * (m[2][0] - m[0][2]) + (m[0][1] - m[1][0]) * (m[0][1] - m[1][0]));
	// The trace can leave the cosine's range by rounding.
	r_angle = Math::acos(CLAMP((m[0][0] + m[1][1] + m[2][2] - 1) / 2, real_t(-1), real_t(1)));
	r_axis = Vector3((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s);
}

} // namespace

void BodySW::_update_inertia_tensor() {
	_inv_inertia_tensor = principal_inertia_axes * _inv_inertia.to_diagonal_matrix() * principal_inertia_axes.transposed();
}

void BodySW::_update_transform_dependant() {
	center_of_mass = get_transform().basis.xform(center_of_mass_local);
	principal_inertia_axes = get_transform().basis * principal_inertia_axes_local;
	_update_inertia_tensor();
}

void BodySW::update_inertias() {
	switch (mode) {
		case PhysicsServer::BODY_MODE_RIGID: {
			// Shares of the mass by shape measure. A plane (an endless
			// measure) or shapes without any measure give no usable shares:
			// the shapes then share the mass equally.
			real_t total_area = 0;
			for (int i = 0; i < get_shape_count(); i++) {
				total_area += get_shape_area(i);
			}
			const bool equal_shares = !(total_area > 0) || !std::isfinite(total_area);
			const int shape_count = get_shape_count();
			auto share = [&](int p_shape) -> real_t {
				return equal_shares ? mass / shape_count : get_shape_area(p_shape) * mass / total_area;
			};

			center_of_mass_local = Vector3();
			for (int i = 0; i < shape_count; i++) {
				center_of_mass_local += share(i) * get_shape_transform(i).origin;
			}
			center_of_mass_local /= mass;

			Basis inertia_tensor;
			inertia_tensor.set_zero();
			for (int i = 0; i < shape_count; i++) {
				if (is_shape_set_as_disabled(i)) {
					continue;
				}
				const real_t mass_i = share(i);
				const Basis shape_inertia = finite_shape_moment_3d(get_shape(i)->get_moment_of_inertia(mass_i)).to_diagonal_matrix();
				const Transform shape_transform = get_shape_transform(i);
				const Basis shape_basis = shape_transform.basis.orthonormalized();
				// The shape's own moments turned into the body frame, plus
				// the parallel axis part of its distance to the centre of mass.
				inertia_tensor += shape_basis * shape_inertia * shape_basis.transposed();
				const Vector3 shift = shape_transform.origin - center_of_mass_local;
				inertia_tensor += (Basis() * shift.dot(shift) - shift.outer(shift)) * mass_i;
			}

			principal_inertia_axes_local = diagonalize_inertia_3d(inertia_tensor).transposed();
			_inv_inertia = Vector3(inverse_moment_3d(inertia_tensor[0][0]), inverse_moment_3d(inertia_tensor[1][1]), inverse_moment_3d(inertia_tensor[2][2]));
			_inv_mass = mass > 0 ? real_t(1.0) / mass : real_t(0);
		} break;
		case PhysicsServer::BODY_MODE_KINEMATIC:
		case PhysicsServer::BODY_MODE_STATIC: {
			_inv_inertia = Vector3();
			_inv_mass = 0;
		} break;
		case PhysicsServer::BODY_MODE_CHARACTER: {
			_inv_inertia = Vector3();
			_inv_mass = real_t(1.0) / mass;
		} break;
	}
	_update_transform_dependant();
}

void BodySW::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	if (!p_active) {
		if (get_space()) {
			get_space()->body_remove_from_active_list(&active_list);
		}
		return;
	}
	if (mode == PhysicsServer::BODY_MODE_STATIC) {
		return; // the flag is kept, but static bodies are never stepped
	}
	if (get_space()) {
		get_space()->body_add_to_active_list(&active_list);
	}
}

void BodySW::set_param(PhysicsServer::BodyParameter p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			bounce = p_value;
			break;
		case PhysicsServer::BODY_PARAM_FRICTION:
			friction = p_value;
			break;
		case PhysicsServer::BODY_PARAM_MASS:
			ERR_FAIL_COND(p_value <= 0);
			mass = p_value;
			_shapes_changed();
			break;
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			gravity_scale = p_value;
			break;
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			linear_damp = p_value;
			break;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			angular_damp = p_value;
			break;
		default: {
		}
	}
}

real_t BodySW::get_param(PhysicsServer::BodyParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			return bounce;
		case PhysicsServer::BODY_PARAM_FRICTION:
			return friction;
		case PhysicsServer::BODY_PARAM_MASS:
			return mass;
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			return gravity_scale;
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			return linear_damp;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			return angular_damp;
		default: {
		}
	}
	return 0;
}

void BodySW::set_mode(PhysicsServer::BodyMode p_mode) {
	const PhysicsServer::BodyMode prev = mode;
	mode = p_mode;
	switch (p_mode) {
		case PhysicsServer::BODY_MODE_STATIC:
		case PhysicsServer::BODY_MODE_KINEMATIC: {
			_set_inv_transform(get_transform().affine_inverse());
			_inv_mass = 0;
			_set_static(p_mode == PhysicsServer::BODY_MODE_STATIC);
			set_active(p_mode == PhysicsServer::BODY_MODE_KINEMATIC && contacts.size());
			linear_velocity = Vector3();
			angular_velocity = Vector3();
			if (mode == PhysicsServer::BODY_MODE_KINEMATIC && prev != mode) {
				first_time_kinematic = true;
			}
		} break;
		case PhysicsServer::BODY_MODE_RIGID: {
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
			_set_static(false);
			set_active(true);
		} break;
		case PhysicsServer::BODY_MODE_CHARACTER: {
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
			_set_static(false);
			set_active(true);
			angular_velocity = Vector3();
		} break;
	}
	_shapes_changed();
}

void BodySW::_shapes_changed() {
	if (get_space() && !inertia_update_list.in_list()) {
		get_space()->body_add_to_inertia_update_list(&inertia_update_list);
	}
	_recheck_constraints_if_not_stepped();
}

// Without it an area never tested its pairs with a static body again unless
// the area itself moved: a static body moved back in, or made inside, was
// never reported entering (its new pair was never set up), and one whose
// shape moved out, or was turned off, while the boxes still overlapped was
// never reported leaving; only a pair ending in the broadphase told.
void BodySW::_recheck_constraints_if_not_stepped() {
	if (is_stepped()) {
		return;
	}
	for (ConstraintMap::Element *E = constraint_map.front(); E; E = E->next()) {
		E->key()->recheck_at_next_step();
	}
}

void BodySW::set_state(PhysicsServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM: {
			if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
				new_transform = p_variant;
				set_active(true);
				if (first_time_kinematic) {
					_set_transform(p_variant);
					_set_inv_transform(get_transform().affine_inverse());
					first_time_kinematic = false;
				}
			} else if (mode == PhysicsServer::BODY_MODE_STATIC) {
				_set_transform(p_variant);
				_set_inv_transform(get_transform().affine_inverse());
				wakeup_neighbours();
				_recheck_constraints_if_not_stepped();
			} else {
				Transform t = p_variant;
				t.orthonormalize();
				new_transform = get_transform(); // kinematic targets only
				if (t == get_transform()) {
					break;
				}
				_set_transform(t);
				_set_inv_transform(get_transform().inverse());
				wakeup();
			}
		} break;
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY: {
			linear_velocity = p_variant;
			wakeup();
		} break;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY: {
			angular_velocity = p_variant;
			wakeup();
		} break;
		case PhysicsServer::BODY_STATE_SLEEPING: {
			if (mode == PhysicsServer::BODY_MODE_STATIC || mode == PhysicsServer::BODY_MODE_KINEMATIC) {
				break;
			}
			const bool do_sleep = p_variant;
			if (do_sleep) {
				linear_velocity = Vector3();
				angular_velocity = Vector3();
				set_active(false);
			} else {
				set_active(true);
			}
		} break;
		case PhysicsServer::BODY_STATE_CAN_SLEEP: {
			can_sleep = p_variant;
			if (mode == PhysicsServer::BODY_MODE_RIGID && !active && !can_sleep) {
				set_active(true);
			}
		} break;
	}
}

Variant BodySW::get_state(PhysicsServer::BodyState p_state) const {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM:
			return get_transform();
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY:
			return linear_velocity;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY:
			return angular_velocity;
		case PhysicsServer::BODY_STATE_SLEEPING:
			return !is_active();
		case PhysicsServer::BODY_STATE_CAN_SLEEP:
			return can_sleep;
	}
	return Variant();
}

void BodySW::set_space(SpaceSW *p_space) {
	if (get_space()) {
		if (inertia_update_list.in_list()) {
			get_space()->body_remove_from_inertia_update_list(&inertia_update_list);
		}
		if (active_list.in_list()) {
			get_space()->body_remove_from_active_list(&active_list);
		}
		if (direct_state_query_list.in_list()) {
			get_space()->body_remove_from_state_query_list(&direct_state_query_list);
		}
	}
	_set_space(p_space);
	if (get_space()) {
		_shapes_changed();
		// As in set_active, an awake static body stays off the list: there it
		// would root an island holding every body resting on it, so one body
		// that never sleeps would keep all the others on that floor awake.
		// A kinematic body entering over an area is woken, and listed, by
		// the new pair while its shapes go in.
		if (active && mode != PhysicsServer::BODY_MODE_STATIC && !active_list.in_list()) {
			get_space()->body_add_to_active_list(&active_list);
		}
	}
	first_integration = true;
}

void BodySW::add_area(AreaSW *p_area) {
	const int index = areas.find(AreaCMP(p_area));
	if (index > -1) {
		areas.write[index].refCount += 1;
		return;
	}
	// After every area of the same or a lower priority.
	int at = areas.size();
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i].area->get_priority() > p_area->get_priority()) {
			at = i;
			break;
		}
	}
	areas.insert(at, AreaCMP(p_area));
}

void BodySW::remove_area(AreaSW *p_area) {
	const int index = areas.find(AreaCMP(p_area));
	if (index > -1) {
		areas.write[index].refCount -= 1;
		if (areas[index].refCount < 1) {
			areas.remove(index);
		}
	}
}

void BodySW::set_max_contacts_reported(int p_size) {
	contacts.resize(p_size);
	contact_count = 0;
	if (mode == PhysicsServer::BODY_MODE_KINEMATIC && p_size) {
		set_active(true);
	}
}

void BodySW::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool lock) {
	if (lock) {
		locked_axis |= p_axis;
	} else {
		locked_axis &= ~p_axis;
	}
}

bool BodySW::is_axis_locked(PhysicsServer::BodyAxis p_axis) const {
	return locked_axis & p_axis;
}

void BodySW::_compute_area_gravity_and_dampenings(const AreaSW *p_area) {
	if (p_area->is_gravity_point()) {
		const Vector3 v = p_area->get_transform().xform(p_area->get_gravity_vector()) - get_transform().origin;
		if (p_area->get_gravity_distance_scale() > 0) {
			const real_t falloff = v.length() * p_area->get_gravity_distance_scale() + 1;
			gravity += v.normalized() * (p_area->get_gravity() / (falloff * falloff));
		} else {
			gravity += v.normalized() * p_area->get_gravity();
		}
	} else {
		gravity += p_area->get_gravity_vector() * p_area->get_gravity();
	}
	area_linear_damp += p_area->get_linear_damp();
	area_angular_damp += p_area->get_angular_damp();
}

void BodySW::integrate_forces(real_t p_step) {
	if (mode == PhysicsServer::BODY_MODE_STATIC) {
		return;
	}
	AreaSW *def_area = get_space()->get_default_area();
	ERR_FAIL_COND(!def_area);

	gravity = Vector3();
	area_linear_damp = 0;
	area_angular_damp = 0;

	// From the highest priority down, until an area that replaces the rest.
	bool stopped = false;
	const int ac = areas.size();
	if (ac) {
		areas.sort();
		const AreaCMP *aa = &areas[0];
		for (int i = ac - 1; i >= 0 && !stopped; i--) {
			const PhysicsServer::AreaSpaceOverrideMode area_mode = aa[i].area->get_space_override_mode();
			switch (area_mode) {
				case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE:
				case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE: {
					_compute_area_gravity_and_dampenings(aa[i].area);
					stopped = area_mode == PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE;
				} break;
				case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE:
				case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE_COMBINE: {
					gravity = Vector3();
					area_angular_damp = 0;
					area_linear_damp = 0;
					_compute_area_gravity_and_dampenings(aa[i].area);
					stopped = area_mode == PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE;
				} break;
				default: {
				}
			}
		}
	}
	if (!stopped) {
		_compute_area_gravity_and_dampenings(def_area);
	}

	gravity *= gravity_scale;
	// The body's own damping, when set, replaces what the areas gave.
	if (angular_damp >= 0) {
		area_angular_damp = angular_damp;
	}
	if (linear_damp >= 0) {
		area_linear_damp = linear_damp;
	}

	Vector3 motion;
	bool do_motion = false;
	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		// The velocities that reach the target transform in this step. In
		// no time there are none: the motion over 0 would be NaN or
		// infinite.
		if (p_step != 0) {
			linear_velocity = (new_transform.origin - get_transform().origin) / p_step;
			const Basis rot = new_transform.basis.orthonormalized() * get_transform().basis.orthonormalized().transposed();
			Vector3 axis;
			real_t angle;
			rotation_axis_angle_3d(rot, axis, angle);
			axis.normalize();
			angular_velocity = axis * (angle / p_step);
		} else {
			linear_velocity = Vector3();
			angular_velocity = Vector3();
		}
		motion = new_transform.origin - get_transform().origin;
		do_motion = true;
	} else {
		if (!omit_force_integration && !first_integration) {
			// Damping acts on the old velocity, before the step's forces. In
			// no time nothing is damped: an infinite damping times a step of
			// 0 is NaN, which would pass the clamp and take the velocity.
			real_t damp = p_step != 0 ? 1.0 - p_step * area_linear_damp : 1.0;
			if (damp < 0) { // would stop within the step
				damp = 0;
			}
			real_t angular_damp_factor = p_step != 0 ? 1.0 - p_step * area_angular_damp : 1.0;
			if (angular_damp_factor < 0) {
				angular_damp_factor = 0;
			}
			linear_velocity = linear_velocity * damp + (gravity * mass + applied_force) * _inv_mass * p_step;
			angular_velocity = angular_velocity * angular_damp_factor + _inv_inertia_tensor.xform(applied_torque) * p_step;
		}
		if (continuous_cd) {
			motion = linear_velocity * p_step;
			do_motion = true;
		}
	}

	applied_force = Vector3();
	applied_torque = Vector3();
	first_integration = false;
	biased_angular_velocity = Vector3();
	biased_linear_velocity = Vector3();

	if (do_motion) {
		_update_shapes_with_motion(motion);
	}
	contact_count = 0; // the pairs record this step's contacts
}

void BodySW::integrate_velocities(real_t p_step) {
	if (mode == PhysicsServer::BODY_MODE_STATIC) {
		return;
	}
	// A body still queued from a step whose flush was skipped is refused by
	// the queue (reported), and stays queued once.
	if (fi_callback) {
		get_space()->body_add_to_state_query_list(&direct_state_query_list);
	}

	for (int i = 0; i < 3; i++) {
		if (locked_axis & (1 << i)) {
			linear_velocity[i] = 0;
			biased_linear_velocity[i] = 0;
			new_transform.origin[i] = get_transform().origin[i];
		}
		if (locked_axis & (1 << (i + 3))) {
			angular_velocity[i] = 0;
			biased_angular_velocity[i] = 0;
		}
	}

	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		// The boxes were stretched to the target in integrate_forces.
		_set_transform(new_transform, false);
		_set_inv_transform(new_transform.affine_inverse());
		if (contacts.size() == 0 && linear_velocity == Vector3() && angular_velocity == Vector3()) {
			set_active(false); // stopped moving
		}
		return;
	}

	const Vector3 total_angular_velocity = angular_velocity + biased_angular_velocity;
	const real_t ang_vel = total_angular_velocity.length();
	Transform transform = get_transform();
	if (ang_vel != 0.0) {
		// About the centre of mass: the origin moves around it.
		const Vector3 ang_vel_axis = total_angular_velocity / ang_vel;
		const Basis rot(ang_vel_axis, ang_vel * p_step);
		transform.origin += ((Basis() - rot) * transform.basis).xform(center_of_mass_local);
		transform.basis = rot * transform.basis;
		transform.orthonormalize();
	}
	const Vector3 total_linear_velocity = linear_velocity + biased_linear_velocity;
	transform.origin += total_linear_velocity * p_step;

	_set_transform(transform);
	_set_inv_transform(get_transform().inverse());
	_update_transform_dependant();
}

void BodySW::wakeup_neighbours() {
	for (ConstraintMap::Element *E = constraint_map.front(); E; E = E->next()) {
		const ConstraintSW *c = E->key();
		BodySW **n = c->get_body_ptr();
		const int bc = c->get_body_count();
		for (int i = 0; i < bc; i++) {
			if (i == E->value()) {
				continue;
			}
			BodySW *b = n[i];
			if (b && b->mode == PhysicsServer::BODY_MODE_RIGID && !b->is_active()) {
				b->set_active(true);
			}
		}
	}
}

void BodySW::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	clear_force_integration_callback();
	if (p_id != 0) {
		fi_callback = memnew(ForceIntegrationCallback);
		fi_callback->id = p_id;
		fi_callback->method = p_method;
		fi_callback->udata = p_udata;
	}
}

void BodySW::clear_force_integration_callback() {
	if (fi_callback) {
		memdelete(fi_callback);
		fi_callback = nullptr;
	}
}

BodySW::BodySW(SelfList<CollisionObjectSW>::List *p_pending_shape_updates) :
		CollisionObjectSW(KIND_BODY, p_pending_shape_updates),
		active_list(this),
		inertia_update_list(this),
		direct_state_query_list(this) {
	_set_static(false);
}

BodySW::~BodySW() {
	clear_force_integration_callback();
}
