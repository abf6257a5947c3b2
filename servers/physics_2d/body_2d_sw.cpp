#include <cmath>
#include "servers/physics_2d/body_2d_sw.h"

#include "core/object/object.h"
#include "core/templates/local_vector.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

void Body2DSW::_update_inertia() {
	if (!user_inertia && get_space() && !inertia_update_list.in_list()) {
		get_space()->body_add_to_inertia_update_list(&inertia_update_list);
	}
}

void Body2DSW::update_inertias() {
	switch (mode) {
		case Physics2DServer::BODY_MODE_RIGID: {
			if (user_inertia) {
				_inv_inertia = inertia > 0 ? (1.0 / inertia) : 0;
				break;
			}
			// Mass is shared by the shapes' bounding areas.
			real_t total_area = 0;
			for (int i = 0; i < get_shape_count(); i++) {
				total_area += get_shape_aabb(i).get_area();
			}
			real_t inertia_sum = 0;
			// Bounds of no area at all give no shares (area over the total
			// would be 0/0): such a body has no inertia and does not turn.
			const int count = total_area > 0 ? get_shape_count() : 0;
			for (int i = 0; i < count; i++) {
				if (is_shape_set_as_disabled(i)) {
					continue;
				}
				const real_t area = get_shape_aabb(i).get_area();
				const real_t mass_part = area * mass / total_area;
				const Shape2DSW *shape = get_shape(i);
				const Transform2D mtx = get_shape_transform(i);
				const Vector2 scale = mtx.get_scale();
				inertia_sum += shape->get_moment_of_inertia(mass_part, scale) + mass_part * mtx.get_origin().length_squared();
			}
			inertia = inertia_sum;
			_inv_inertia = (inertia > 0 && std::isfinite(inertia)) ? (1.0 / inertia) : 0;
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
		} break;
		case Physics2DServer::BODY_MODE_KINEMATIC:
		case Physics2DServer::BODY_MODE_STATIC: {
			_inv_inertia = 0;
			_inv_mass = 0;
		} break;
		case Physics2DServer::BODY_MODE_CHARACTER: {
			_inv_inertia = 0;
			_inv_mass = 1.0 / mass;
		} break;
	}
}

void Body2DSW::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	if (!p_active) {
		if (get_space()) {
			get_space()->body_remove_from_active_list(&active_list);
		}
	} else {
		if (mode == Physics2DServer::BODY_MODE_STATIC) {
			return; // static bodies can't become active
		}
		if (get_space()) {
			get_space()->body_add_to_active_list(&active_list);
		}
	}
}

void Body2DSW::set_param(Physics2DServer::BodyParameter p_param, real_t p_value) {
	switch (p_param) {
		case Physics2DServer::BODY_PARAM_BOUNCE: {
			bounce = p_value;
		} break;
		case Physics2DServer::BODY_PARAM_FRICTION: {
			friction = p_value;
		} break;
		case Physics2DServer::BODY_PARAM_MASS: {
			ERR_FAIL_COND(p_value <= 0);
			mass = p_value;
			// The inverse follows at once, with or without user inertia: an
			// impulse given before the next step would otherwise move the
			// body as if it still had its old mass.
			if (mode == Physics2DServer::BODY_MODE_RIGID || mode == Physics2DServer::BODY_MODE_CHARACTER) {
				_inv_mass = 1.0 / mass;
			}
			_update_inertia();
		} break;
		case Physics2DServer::BODY_PARAM_INERTIA: {
			if (p_value <= 0) {
				user_inertia = false;
				_update_inertia();
			} else {
				user_inertia = true;
				inertia = p_value;
				_inv_inertia = 1.0 / p_value;
			}
		} break;
		case Physics2DServer::BODY_PARAM_GRAVITY_SCALE: {
			gravity_scale = p_value;
		} break;
		case Physics2DServer::BODY_PARAM_LINEAR_DAMP: {
			linear_damp = p_value;
		} break;
		case Physics2DServer::BODY_PARAM_ANGULAR_DAMP: {
			angular_damp = p_value;
		} break;
		default: {
		}
	}
}

real_t Body2DSW::get_param(Physics2DServer::BodyParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::BODY_PARAM_BOUNCE:
			return bounce;
		case Physics2DServer::BODY_PARAM_FRICTION:
			return friction;
		case Physics2DServer::BODY_PARAM_MASS:
			return mass;
		case Physics2DServer::BODY_PARAM_INERTIA:
			return inertia;
		case Physics2DServer::BODY_PARAM_GRAVITY_SCALE:
			return gravity_scale;
		case Physics2DServer::BODY_PARAM_LINEAR_DAMP:
			return linear_damp;
		case Physics2DServer::BODY_PARAM_ANGULAR_DAMP:
			return angular_damp;
		default: {
		}
	}
	return 0;
}

void Body2DSW::set_mode(Physics2DServer::BodyMode p_mode) {
	const Physics2DServer::BodyMode prev = mode;
	mode = p_mode;

	switch (p_mode) {
		case Physics2DServer::BODY_MODE_STATIC:
		case Physics2DServer::BODY_MODE_KINEMATIC: {
			_set_inv_transform(get_transform().affine_inverse());
			_inv_mass = 0;
			_inv_inertia = 0;
			_set_static(p_mode == Physics2DServer::BODY_MODE_STATIC);
			set_active(p_mode == Physics2DServer::BODY_MODE_KINEMATIC && contacts.size());
			linear_velocity = Vector2();
			angular_velocity = 0;
			if (mode == Physics2DServer::BODY_MODE_KINEMATIC && prev != mode) {
				first_time_kinematic = true;
			}
		} break;
		case Physics2DServer::BODY_MODE_RIGID: {
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
			_inv_inertia = inertia > 0 ? (1.0 / inertia) : 0;
			_set_static(false);
			set_active(true);
		} break;
		case Physics2DServer::BODY_MODE_CHARACTER: {
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
			_inv_inertia = 0;
			_set_static(false);
			set_active(true);
			angular_velocity = 0;
		} break;
	}
	// Recomputed on every change to rigid, not only when no inertia is
	// known: the one known may be stale. A shape changed while the body was
	// static or kinematic queued an update that computed nothing then, and
	// the body would turn with the old shape's inertia until some later
	// change happened to queue another.
	if (p_mode == Physics2DServer::BODY_MODE_RIGID && !user_inertia) {
		_update_inertia();
	}
}

void Body2DSW::_shapes_changed() {
	_update_inertia();
	wakeup_neighbours();
	_recheck_constraints_if_not_stepped();
}

// Without it an area never tested its pairs with a static body again unless
// the area itself moved: a static body moved back in, or made inside, was
// never reported entering (its new pair was never set up), and one whose
// shape moved out while the boxes still overlapped was never reported
// leaving; only a pair ending in the broadphase told.
void Body2DSW::_recheck_constraints_if_not_stepped() {
	if (is_stepped()) {
		return;
	}
	for (Map<Constraint2DSW *, int, ConstraintOrder>::Element *E = constraint_map.front(); E; E = E->next()) {
		E->key()->recheck_at_next_step();
	}
}

void Body2DSW::set_state(Physics2DServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case Physics2DServer::BODY_STATE_TRANSFORM: {
			if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
				new_transform = p_variant;
				set_active(true);
				if (first_time_kinematic) {
					_set_transform(p_variant);
					_set_inv_transform(get_transform().affine_inverse());
					first_time_kinematic = false;
				}
			} else if (mode == Physics2DServer::BODY_MODE_STATIC) {
				_set_transform(p_variant);
				_set_inv_transform(get_transform().affine_inverse());
				wakeup_neighbours();
				_recheck_constraints_if_not_stepped();
			} else {
				Transform2D t = p_variant;
				t.orthonormalize();
				new_transform = get_transform(); // used as old to compute motion
				if (t == new_transform) {
					break;
				}
				_set_transform(t);
				_set_inv_transform(get_transform().inverse());
			}
			wakeup();
		} break;
		case Physics2DServer::BODY_STATE_LINEAR_VELOCITY: {
			linear_velocity = p_variant;
			wakeup();
		} break;
		case Physics2DServer::BODY_STATE_ANGULAR_VELOCITY: {
			angular_velocity = p_variant;
			wakeup();
		} break;
		case Physics2DServer::BODY_STATE_SLEEPING: {
			if (mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC) {
				break;
			}
			const bool do_sleep = p_variant;
			if (do_sleep) {
				linear_velocity = Vector2();
				angular_velocity = 0;
				set_active(false);
			} else if (mode != Physics2DServer::BODY_MODE_STATIC) {
				set_active(true);
			}
		} break;
		case Physics2DServer::BODY_STATE_CAN_SLEEP: {
			can_sleep = p_variant;
			if (mode == Physics2DServer::BODY_MODE_RIGID && !active && !can_sleep) {
				set_active(true);
			}
		} break;
	}
}

Variant Body2DSW::get_state(Physics2DServer::BodyState p_state) const {
	switch (p_state) {
		case Physics2DServer::BODY_STATE_TRANSFORM:
			return get_transform();
		case Physics2DServer::BODY_STATE_LINEAR_VELOCITY:
			return linear_velocity;
		case Physics2DServer::BODY_STATE_ANGULAR_VELOCITY:
			return angular_velocity;
		case Physics2DServer::BODY_STATE_SLEEPING:
			return !is_active();
		case Physics2DServer::BODY_STATE_CAN_SLEEP:
			return can_sleep;
	}
	return Variant();
}

void Body2DSW::set_space(Space2DSW *p_space) {
	if (get_space()) {
		wakeup_neighbours();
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
		_update_inertia();
		// A kinematic body entering over an area is woken, and listed, by
		// the new pair while its shapes go in. Listing it again would change
		// nothing but report the list's double-link error on an ordinary
		// move into a space, so a body already listed is left as it is.
		if (active && !active_list.in_list()) {
			get_space()->body_add_to_active_list(&active_list);
		}
	}
}

void Body2DSW::_compute_area_gravity_and_dampenings(const Area2DSW *p_area) {
	if (p_area->is_gravity_point()) {
		if (p_area->get_gravity_distance_scale() > 0) {
			const Vector2 v = p_area->get_transform().xform(p_area->get_gravity_vector()) - get_transform().get_origin();
			const real_t d = v.length() * p_area->get_gravity_distance_scale() + 1;
			gravity += v.normalized() * (p_area->get_gravity() / (d * d));
		} else {
			gravity += (p_area->get_transform().xform(p_area->get_gravity_vector()) - get_transform().get_origin()).normalized() * p_area->get_gravity();
		}
	} else {
		gravity += p_area->get_gravity_vector() * p_area->get_gravity();
	}
	area_linear_damp += p_area->get_linear_damp();
	area_angular_damp += p_area->get_angular_damp();
}

void Body2DSW::integrate_forces(real_t p_step) {
	if (mode == Physics2DServer::BODY_MODE_STATIC) {
		return;
	}
	Area2DSW *def_area = get_space()->get_default_area();
	ERR_FAIL_COND(!def_area);

	// Areas by priority, highest first; each mode says whether the next
	// ones and the space still count.
	const int ac = areas.size();
	bool stopped = false;
	gravity = Vector2();
	area_angular_damp = 0;
	area_linear_damp = 0;
	if (ac) {
		areas.sort();
		const AreaCMP *aa = &areas[0];
		for (int i = ac - 1; i >= 0 && !stopped; i--) {
			const Physics2DServer::AreaSpaceOverrideMode mode_i = aa[i].area->get_space_override_mode();
			switch (mode_i) {
				case Physics2DServer::AREA_SPACE_OVERRIDE_COMBINE:
				case Physics2DServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE: {
					_compute_area_gravity_and_dampenings(aa[i].area);
					stopped = mode_i == Physics2DServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE;
				} break;
				case Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE:
				case Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE_COMBINE: {
					gravity = Vector2(0, 0);
					area_angular_damp = 0;
					area_linear_damp = 0;
					_compute_area_gravity_and_dampenings(aa[i].area);
					stopped = mode_i == Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE;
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

	// Negative damping values mean the areas' values.
	if (angular_damp >= 0) {
		area_angular_damp = angular_damp;
	}
	if (linear_damp >= 0) {
		area_linear_damp = linear_damp;
	}

	Vector2 motion;
	bool do_motion = false;

	if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		// Velocity from where the body is told to go; no step, no velocity.
		motion = new_transform.get_origin() - get_transform().get_origin();
		if (p_step > 0) {
			linear_velocity = motion / p_step;
			const real_t rot = new_transform.get_rotation() - get_transform().get_rotation();
			angular_velocity = remainder(double(rot), 2.0 * Math_PI) / p_step;
		} else {
			linear_velocity = Vector2();
			angular_velocity = 0;
		}
		do_motion = true;
	} else {
		if (!omit_force_integration) {
			// Integrate forces.
			const Vector2 force = gravity * mass + applied_force;
			const real_t torque = applied_torque;

			// In no time nothing is damped: an infinite damping times a step
			// of 0 is NaN, which would pass the clamp and take the velocity.
			real_t damp = p_step != 0 ? 1.0 - p_step * area_linear_damp : 1.0;
			if (damp < 0) { // reached zero in the given time
				damp = 0;
			}
			real_t angular_damp_factor = p_step != 0 ? 1.0 - p_step * area_angular_damp : 1.0;
			if (angular_damp_factor < 0) {
				angular_damp_factor = 0;
			}
			linear_velocity *= damp;
			angular_velocity *= angular_damp_factor;

			linear_velocity += _inv_mass * force * p_step;
			angular_velocity += _inv_inertia * torque * p_step;
		}
		if (continuous_cd_mode != Physics2DServer::CCD_MODE_DISABLED) {
			motion = linear_velocity * p_step;
			do_motion = true;
		}
	}

	biased_angular_velocity = 0;
	biased_linear_velocity = Vector2();

	if (do_motion) { // shapes swept along the motion for the broadphase
		_update_shapes_with_motion(motion);
	}

	contact_count = 0;
}

void Body2DSW::integrate_velocities(real_t p_step) {
	if (mode == Physics2DServer::BODY_MODE_STATIC) {
		return;
	}
	if (fi_callback) {
		get_space()->body_add_to_state_query_list(&direct_state_query_list);
	}
	if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		_set_transform(new_transform, false);
		_set_inv_transform(new_transform.affine_inverse());
		if (contacts.size() == 0 && linear_velocity == Vector2() && angular_velocity == 0) {
			set_active(false); // stopped moving, deactivate
		}
		return;
	}

	const real_t total_angular_velocity = angular_velocity + biased_angular_velocity;
	const Vector2 total_linear_velocity = linear_velocity + biased_linear_velocity;

	const real_t angle = get_transform().get_rotation() + total_angular_velocity * p_step;
	const Vector2 pos = get_transform().get_origin() + total_linear_velocity * p_step;

	_set_transform(Transform2D(angle, pos), continuous_cd_mode == Physics2DServer::CCD_MODE_DISABLED);
	_set_inv_transform(get_transform().inverse());

	if (continuous_cd_mode != Physics2DServer::CCD_MODE_DISABLED) {
		new_transform = get_transform();
	}
}

void Body2DSW::wakeup_neighbours() {
	for (Map<Constraint2DSW *, int, ConstraintOrder>::Element *E = constraint_map.front(); E; E = E->next()) {
		const Constraint2DSW *c = E->key();
		Body2DSW **n = c->get_body_ptr();
		const int bc = c->get_body_count();
		for (int i = 0; i < bc; i++) {
			if (i == E->value() || !n[i]) {
				continue;
			}
			Body2DSW *b = n[i];
			if (b->mode != Physics2DServer::BODY_MODE_RIGID) {
				continue;
			}
			if (!b->is_active()) {
				b->set_active(true);
			}
		}
	}
}

void Body2DSW::call_queries() {
	if (!fi_callback) {
		return;
	}
	Physics2DDirectBodyStateSW *dbs = Physics2DDirectBodyStateSW::singleton;
	dbs->body = this;

	Variant v = dbs;
	const Variant *vp[2] = { &v, &fi_callback->callback_udata };

	Object *obj = ObjectDB::get_instance(fi_callback->id);
	if (!obj) {
		set_force_integration_callback(0, StringName());
		return;
	}
	Variant::CallError ce;
	const int argc = (fi_callback->callback_udata.get_type() == Variant::NIL) ? 1 : 2;
	obj->call(fi_callback->method, vp, argc, ce);
}

bool Body2DSW::sleep_test(const Space2DSW *p_space, real_t p_step) {
	if (mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		return true;
	}
	if (!can_sleep) {
		return false;
	}
	if (Math::abs(angular_velocity) < p_space->get_body_angular_velocity_sleep_threshold() && Math::abs(linear_velocity.length_squared()) < p_space->get_body_linear_velocity_sleep_threshold() * p_space->get_body_linear_velocity_sleep_threshold()) {
		still_time += p_step;
		return still_time > p_space->get_body_time_to_sleep();
	}
	still_time = 0; // maybe this should be set to 0 on set_active?
	return false;
}

void Body2DSW::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	if (fi_callback) {
		memdelete(fi_callback);
		fi_callback = nullptr;
	}
	if (p_id != 0) {
		fi_callback = memnew(ForceIntegrationCallback);
		fi_callback->id = p_id;
		fi_callback->method = p_method;
		fi_callback->callback_udata = p_udata;
	}
}

void Body2DSW::clear_constraint_map() {
	// Joints hold raw body pointers: each lets go of this body. Only
	// forgetting them here would leave a joint pointing at a body that no
	// longer lists it: freed later, the body leaves the joint reading freed
	// memory (its partner's island walk, its own destructor), and in another
	// space the body would still be held by a joint it does not know of.
	// Pairs need no telling: they go with the body's broadphase entries.
	LocalVector<Constraint2DSW *> joints;
	for (Map<Constraint2DSW *, int, ConstraintOrder>::Element *E = constraint_map.front(); E; E = E->next()) {
		joints.push_back(E->key());
	}
	for (uint32_t i = 0; i < joints.size(); i++) {
		joints[i]->detach_body(this);
	}
	constraint_map.clear();
}

Body2DSW::Body2DSW() :
		CollisionObject2DSW(TYPE_BODY),
		active_list(this),
		inertia_update_list(this),
		direct_state_query_list(this) {
	_set_static(false);
}

Body2DSW::~Body2DSW() {
	if (fi_callback) {
		memdelete(fi_callback);
	}
	if (Physics2DDirectBodyStateSW::singleton && Physics2DDirectBodyStateSW::singleton->body == this) {
		Physics2DDirectBodyStateSW::singleton->body = nullptr;
	}
}

// direct state: it changes the body as it is and wakes nothing

Physics2DDirectBodyStateSW *Physics2DDirectBodyStateSW::singleton = nullptr;

#define QV_DBS_BODY_V(m_ret) \
	if (!body) {               \
		return m_ret;          \
	}
#define QV_DBS_BODY \
	if (!body) {      \
		return;       \
	}

Vector2 Physics2DDirectBodyStateSW::get_total_gravity() const {
	QV_DBS_BODY_V(Vector2());
	return body->get_gravity();
}
real_t Physics2DDirectBodyStateSW::get_total_angular_damp() const {
	QV_DBS_BODY_V(0);
	return body->get_area_angular_damp();
}
real_t Physics2DDirectBodyStateSW::get_total_linear_damp() const {
	QV_DBS_BODY_V(0);
	return body->get_area_linear_damp();
}
float Physics2DDirectBodyStateSW::get_inverse_mass() const {
	QV_DBS_BODY_V(0);
	return body->get_inv_mass();
}
real_t Physics2DDirectBodyStateSW::get_inverse_inertia() const {
	QV_DBS_BODY_V(0);
	return body->get_inv_inertia();
}
void Physics2DDirectBodyStateSW::set_linear_velocity(const Vector2 &p_velocity) {
	QV_DBS_BODY;
	body->set_linear_velocity(p_velocity);
}
Vector2 Physics2DDirectBodyStateSW::get_linear_velocity() const {
	QV_DBS_BODY_V(Vector2());
	return body->get_linear_velocity();
}
void Physics2DDirectBodyStateSW::set_angular_velocity(real_t p_velocity) {
	QV_DBS_BODY;
	body->set_angular_velocity(p_velocity);
}
real_t Physics2DDirectBodyStateSW::get_angular_velocity() const {
	QV_DBS_BODY_V(0);
	return body->get_angular_velocity();
}
void Physics2DDirectBodyStateSW::set_transform(const Transform2D &p_transform) {
	QV_DBS_BODY;
	body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, p_transform);
}
Transform2D Physics2DDirectBodyStateSW::get_transform() const {
	QV_DBS_BODY_V(Transform2D());
	return body->get_transform();
}
void Physics2DDirectBodyStateSW::add_central_force(const Vector2 &p_force) {
	QV_DBS_BODY;
	body->add_central_force(p_force);
}
void Physics2DDirectBodyStateSW::add_force(const Vector2 &p_offset, const Vector2 &p_force) {
	QV_DBS_BODY;
	body->add_force(p_offset, p_force);
}
void Physics2DDirectBodyStateSW::add_torque(real_t p_torque) {
	QV_DBS_BODY;
	body->add_torque(p_torque);
}
void Physics2DDirectBodyStateSW::apply_central_impulse(const Vector2 &p_impulse) {
	QV_DBS_BODY;
	body->apply_central_impulse(p_impulse);
}
void Physics2DDirectBodyStateSW::apply_torque_impulse(real_t p_torque) {
	QV_DBS_BODY;
	body->apply_torque_impulse(p_torque);
}
void Physics2DDirectBodyStateSW::apply_impulse(const Vector2 &p_offset, const Vector2 &p_force) {
	QV_DBS_BODY;
	body->apply_impulse(p_offset, p_force);
}
void Physics2DDirectBodyStateSW::set_sleep_state(bool p_enable) {
	QV_DBS_BODY;
	body->set_active(!p_enable);
}
bool Physics2DDirectBodyStateSW::is_sleeping() const {
	QV_DBS_BODY_V(false);
	return !body->is_active();
}
int Physics2DDirectBodyStateSW::get_contact_count() const {
	QV_DBS_BODY_V(0);
	return body->get_contact_count();
}

// Contact getters: an index outside the reported contacts is an error.
#define QV_DBS_CONTACT(m_idx, m_ret)                       \
	QV_DBS_BODY_V(m_ret);                                  \
	ERR_FAIL_INDEX_V(m_idx, body->contact_count, m_ret);

Vector2 Physics2DDirectBodyStateSW::get_contact_local_position(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, Vector2());
	return body->get_contact(p_contact_idx).local_pos;
}
Vector2 Physics2DDirectBodyStateSW::get_contact_local_normal(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, Vector2());
	return body->get_contact(p_contact_idx).local_normal;
}
int Physics2DDirectBodyStateSW::get_contact_local_shape(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, -1);
	return body->get_contact(p_contact_idx).local_shape;
}
RID Physics2DDirectBodyStateSW::get_contact_collider(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, RID());
	return body->get_contact(p_contact_idx).collider;
}
Vector2 Physics2DDirectBodyStateSW::get_contact_collider_position(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, Vector2());
	return body->get_contact(p_contact_idx).collider_pos;
}
ObjectID Physics2DDirectBodyStateSW::get_contact_collider_id(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, 0);
	return body->get_contact(p_contact_idx).collider_instance_id;
}
int Physics2DDirectBodyStateSW::get_contact_collider_shape(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, 0);
	return body->get_contact(p_contact_idx).collider_shape;
}
Variant Physics2DDirectBodyStateSW::get_contact_collider_shape_metadata(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, Variant());
	if (!Physics2DServerSW::singletonsw) {
		return Variant();
	}
	const Body2DSW::Contact &c = body->get_contact(p_contact_idx);
	return Physics2DServerSW::singletonsw->collision_object_shape_metadata(c.collider, c.collider_shape);
}
Vector2 Physics2DDirectBodyStateSW::get_contact_collider_velocity_at_position(int p_contact_idx) const {
	QV_DBS_CONTACT(p_contact_idx, Vector2());
	return body->get_contact(p_contact_idx).collider_velocity_at_pos;
}
Physics2DDirectSpaceState *Physics2DDirectBodyStateSW::get_space_state() {
	QV_DBS_BODY_V(nullptr);
	return body->get_space() ? body->get_space()->get_direct_state() : nullptr;
}

Physics2DDirectBodyStateSW::Physics2DDirectBodyStateSW() {
	singleton = this;
}

Physics2DDirectBodyStateSW::~Physics2DDirectBodyStateSW() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
