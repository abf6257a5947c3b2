#ifndef QV_BODY_SW_H
#define QV_BODY_SW_H

// BodySW: a body of the built-in 3D server: its mode (static, kinematic,
// rigid, character), parameters, mass properties (in the body frame and in
// world orientation), velocities, the forces gathered for the next step,
// axis locks, sleep state, its links into the space's work lists, the
// overriding areas it is inside, its reported contacts, its constraints and
// its force-integration callback.
//
// An active body that is in a space and not static is on the space's
// awake list; nothing else is. Values from outside (transforms, velocities,
// forces, parameters) are stored as given, a NaN or an infinity too.

#include "core/templates/map.h"
#include "core/templates/vset.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/pooled_allocator_sw.h"

class ConstraintSW;

class BodySW : public CollisionObjectSW {
public:
	// One reported contact, seen from this body; positions are relative to
	// the first body of the pair that reported it, in world orientation.
	struct Contact {
		Vector3 local_pos;
		Vector3 local_normal; // from the other body towards this one
		real_t depth = 0;
		int local_shape = 0;
		Vector3 collider_pos;
		int collider_shape = 0;
		ObjectID collider_instance_id = 0;
		RID collider;
		Vector3 collider_velocity_at_pos; // this body's own velocity at its point
	};

	// The body's constraints, each with the body's index in it.
	typedef Map<ConstraintSW *, int, ConstraintSWOrder, PooledAllocatorSW> ConstraintMap;

	// An overriding area the body is inside, with the number of shape pairs
	// that overlap it.
	struct AreaCMP {
		AreaSW *area = nullptr;
		int refCount = 0;
		QV_FORCE_INLINE bool operator==(const AreaCMP &p_cmp) const { return area->get_self() == p_cmp.area->get_self(); }
		QV_FORCE_INLINE bool operator<(const AreaCMP &p_cmp) const { return area->get_priority() < p_cmp.area->get_priority(); }
		AreaCMP() {}
		AreaCMP(AreaSW *p_area) :
				area(p_area), refCount(1) {}
	};

	struct ForceIntegrationCallback {
		ObjectID id = 0;
		StringName method;
		Variant udata;
	};

private:
	PhysicsServer::BodyMode mode = PhysicsServer::BODY_MODE_RIGID;

	Vector3 linear_velocity;
	Vector3 angular_velocity;
	// Position correction of the solvers during one step; cleared by
	// integrate_forces.
	Vector3 biased_linear_velocity;
	Vector3 biased_angular_velocity;

	real_t mass = 1; // always > 0
	real_t bounce = 0;
	real_t friction = 1;
	real_t linear_damp = -1; // < 0: the areas' damping applies
	real_t angular_damp = -1;
	real_t gravity_scale = 1;
	uint16_t locked_axis = 0; // BodyAxis bits
	real_t kinematic_safe_margin = 0.001;

	real_t _inv_mass = 1; // 0 for static and kinematic bodies
	Vector3 _inv_inertia; // inverse principal moments
	Basis principal_inertia_axes_local; // columns are the axes, body frame
	Vector3 center_of_mass_local; // body frame
	Basis _inv_inertia_tensor; // world orientation
	Basis principal_inertia_axes; // world orientation
	Vector3 center_of_mass; // from the origin, world orientation

	Vector3 gravity; // gathered by the last integrate_forces
	real_t still_time = 0; // seconds under the sleep thresholds

	Vector3 applied_force;
	Vector3 applied_torque;
	real_t area_angular_damp = 0; // gathered by the last integrate_forces
	real_t area_linear_damp = 0;

	SelfList<BodySW> active_list;
	SelfList<BodySW> inertia_update_list;
	SelfList<BodySW> direct_state_query_list;

	VSet<RID> exceptions;
	bool omit_force_integration = false;
	bool active = true;
	bool first_integration = false; // set when entering a space: forces skip one step
	bool continuous_cd = false;
	bool can_sleep = true;
	bool first_time_kinematic = false; // the next transform of a kinematic body is taken at once
	Transform new_transform; // kinematic: the transform to reach in the next step

	PooledAllocatorSW::User pool_user; // outlives the constraint map's nodes
	ConstraintMap constraint_map;
	Vector<AreaCMP> areas; // sorted by area priority at each step
	Vector<Contact> contacts; // its size is the number of contacts reported
	int contact_count = 0;

	ForceIntegrationCallback *fi_callback = nullptr; // owned

	uint64_t island_step = 0;
	BodySW *island_next = nullptr;
	BodySW *island_list_next = nullptr;

	void _update_inertia_tensor();
	void _update_transform_dependant();
	void _compute_area_gravity_and_dampenings(const AreaSW *p_area);
	// Has the constraints set up at the next step when the step would not
	// reach them through this body (see is_stepped).
	void _recheck_constraints_if_not_stepped();

	friend class PhysicsDirectBodyStateSW; // reads and writes the fields directly

protected:
	void _shapes_changed() override;

public:
	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata = Variant());
	const ForceIntegrationCallback *get_force_integration_callback() const { return fi_callback; }
	// The receiver went away: no more callbacks.
	void clear_force_integration_callback();

	QV_FORCE_INLINE uint64_t get_island_step() const { return island_step; }
	QV_FORCE_INLINE void set_island_step(uint64_t p_step) { island_step = p_step; }
	QV_FORCE_INLINE BodySW *get_island_next() const { return island_next; }
	QV_FORCE_INLINE void set_island_next(BodySW *p_next) { island_next = p_next; }
	QV_FORCE_INLINE BodySW *get_island_list_next() const { return island_list_next; }
	QV_FORCE_INLINE void set_island_list_next(BodySW *p_next) { island_list_next = p_next; }

	QV_FORCE_INLINE void add_constraint(ConstraintSW *p_constraint, int p_pos) { constraint_map[p_constraint] = p_pos; }
	QV_FORCE_INLINE void remove_constraint(ConstraintSW *p_constraint) { constraint_map.erase(p_constraint); }
	const ConstraintMap &get_constraint_map() const { return constraint_map; }
	QV_FORCE_INLINE void clear_constraint_map() { constraint_map.clear(); }

	void add_area(AreaSW *p_area);
	void remove_area(AreaSW *p_area);
	int get_area_count() const { return areas.size(); }

	void set_max_contacts_reported(int p_size);
	QV_FORCE_INLINE int get_max_contacts_reported() const { return contacts.size(); }
	QV_FORCE_INLINE bool can_report_contacts() const { return !contacts.empty(); }
	void add_contact(const Vector3 &p_local_pos, const Vector3 &p_local_normal, real_t p_depth, int p_local_shape, const Vector3 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector3 &p_collider_velocity_at_pos);
	QV_FORCE_INLINE int get_contact_count() const { return contact_count; }

	QV_FORCE_INLINE void add_exception(const RID &p_exception) { exceptions.insert(p_exception); }
	QV_FORCE_INLINE void remove_exception(const RID &p_exception) { exceptions.erase(p_exception); }
	QV_FORCE_INLINE bool has_exception(const RID &p_exception) const { return exceptions.has(p_exception); }
	QV_FORCE_INLINE const VSet<RID> &get_exceptions() const { return exceptions; }

	QV_FORCE_INLINE void set_omit_force_integration(bool p_omit) { omit_force_integration = p_omit; }
	QV_FORCE_INLINE bool get_omit_force_integration() const { return omit_force_integration; }

	QV_FORCE_INLINE void set_linear_velocity(const Vector3 &p_velocity) { linear_velocity = p_velocity; }
	QV_FORCE_INLINE Vector3 get_linear_velocity() const { return linear_velocity; }
	QV_FORCE_INLINE void set_angular_velocity(const Vector3 &p_velocity) { angular_velocity = p_velocity; }
	QV_FORCE_INLINE Vector3 get_angular_velocity() const { return angular_velocity; }
	QV_FORCE_INLINE const Vector3 &get_biased_linear_velocity() const { return biased_linear_velocity; }
	QV_FORCE_INLINE const Vector3 &get_biased_angular_velocity() const { return biased_angular_velocity; }
	// The velocity of the body at p_pos (relative to its origin, world orientation).
	QV_FORCE_INLINE Vector3 get_velocity_in_local_point(const Vector3 &p_pos) const { return linear_velocity + angular_velocity.cross(p_pos - center_of_mass); }

	QV_FORCE_INLINE void apply_central_impulse(const Vector3 &p_j) { linear_velocity += p_j * _inv_mass; }
	QV_FORCE_INLINE void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) { apply_impulse_at_arm(p_pos - center_of_mass, p_j); }
	// As apply_impulse, with the arm from the centre of mass already taken:
	// a solver that applies many impulses at one point takes it once.
	QV_FORCE_INLINE void apply_impulse_at_arm(const Vector3 &p_arm, const Vector3 &p_j) {
		linear_velocity += p_j * _inv_mass;
		angular_velocity += _inv_inertia_tensor.xform(p_arm.cross(p_j));
	}
	QV_FORCE_INLINE void apply_torque_impulse(const Vector3 &p_j) { angular_velocity += _inv_inertia_tensor.xform(p_j); }
	// On the bias velocities; p_max_delta_av > 0 caps the angular change.
	QV_FORCE_INLINE void apply_bias_impulse(const Vector3 &p_pos, const Vector3 &p_j, real_t p_max_delta_av = -1.0) { apply_bias_impulse_at_arm(p_pos - center_of_mass, p_j, p_max_delta_av); }
	QV_FORCE_INLINE void apply_bias_impulse_at_arm(const Vector3 &p_arm, const Vector3 &p_j, real_t p_max_delta_av) {
		biased_linear_velocity += p_j * _inv_mass;
		if (p_max_delta_av != 0.0) {
			Vector3 delta_av = _inv_inertia_tensor.xform(p_arm.cross(p_j));
			if (p_max_delta_av > 0 && delta_av.length() > p_max_delta_av) {
				delta_av = delta_av.normalized() * p_max_delta_av;
			}
			biased_angular_velocity += delta_av;
		}
	}
	QV_FORCE_INLINE void apply_bias_torque_impulse(const Vector3 &p_j) { biased_angular_velocity += _inv_inertia_tensor.xform(p_j); }
	// The linear-only second stage of the contacts' position correction.
	QV_FORCE_INLINE void add_biased_linear_velocity(const Vector3 &p_dv) { biased_linear_velocity += p_dv; }

	QV_FORCE_INLINE void add_central_force(const Vector3 &p_force) { applied_force += p_force; }
	// p_pos is relative to the origin, in world orientation. The torque is
	// taken about the centre of mass, which the body turns about (as
	// apply_impulse does): taken about the origin, a push through the centre
	// of an off-centre body would spin it and a push at its origin would not.
	QV_FORCE_INLINE void add_force(const Vector3 &p_force, const Vector3 &p_pos) {
		applied_force += p_force;
		applied_torque += (p_pos - center_of_mass).cross(p_force);
	}
	QV_FORCE_INLINE void add_torque(const Vector3 &p_torque) { applied_torque += p_torque; }
	QV_FORCE_INLINE void set_applied_force(const Vector3 &p_force) { applied_force = p_force; }
	QV_FORCE_INLINE Vector3 get_applied_force() const { return applied_force; }
	QV_FORCE_INLINE void set_applied_torque(const Vector3 &p_torque) { applied_torque = p_torque; }
	QV_FORCE_INLINE Vector3 get_applied_torque() const { return applied_torque; }

	void set_active(bool p_active);
	QV_FORCE_INLINE bool is_active() const { return active; }
	// Whether the step sets up this body's constraints: it reaches them
	// through the awake bodies of its active list, where a static body
	// never is.
	QV_FORCE_INLINE bool is_stepped() const { return active && mode != PhysicsServer::BODY_MODE_STATIC; }
	// Rigid and character bodies in a space; others are left as they are.
	QV_FORCE_INLINE void wakeup() {
		if ((!get_space()) || mode == PhysicsServer::BODY_MODE_STATIC || mode == PhysicsServer::BODY_MODE_KINEMATIC) {
			return;
		}
		set_active(true);
	}
	// Wakes the sleeping rigid bodies that share a constraint with this one.
	void wakeup_neighbours();

	void set_param(PhysicsServer::BodyParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::BodyParameter p_param) const;

	void set_mode(PhysicsServer::BodyMode p_mode);
	PhysicsServer::BodyMode get_mode() const { return mode; }

	void set_state(PhysicsServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(PhysicsServer::BodyState p_state) const;

	void set_applied_state_transform(const Transform &p_transform);

	QV_FORCE_INLINE void set_continuous_collision_detection(bool p_enable) { continuous_cd = p_enable; }
	QV_FORCE_INLINE bool is_continuous_collision_detection_enabled() const { return continuous_cd; }

	void set_space(SpaceSW *p_space) override;

	void update_inertias();

	QV_FORCE_INLINE real_t get_inv_mass() const { return _inv_mass; }
	QV_FORCE_INLINE Vector3 get_inv_inertia() const { return _inv_inertia; }
	QV_FORCE_INLINE Basis get_inv_inertia_tensor() const { return _inv_inertia_tensor; }
	QV_FORCE_INLINE real_t get_friction() const { return friction; }
	QV_FORCE_INLINE Vector3 get_gravity() const { return gravity; }
	QV_FORCE_INLINE real_t get_bounce() const { return bounce; }
	QV_FORCE_INLINE real_t get_still_time() const { return still_time; }
	QV_FORCE_INLINE void set_still_time(real_t p_time) { still_time = p_time; }
	QV_FORCE_INLINE bool can_sleep_now() const { return can_sleep; }
	QV_FORCE_INLINE const Vector3 &get_center_of_mass() const { return center_of_mass; }
	QV_FORCE_INLINE const Basis &get_principal_inertia_axes() const { return principal_inertia_axes; }
	QV_FORCE_INLINE real_t get_linear_damp() const { return area_linear_damp; }
	QV_FORCE_INLINE real_t get_angular_damp() const { return area_angular_damp; }

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool lock);
	bool is_axis_locked(PhysicsServer::BodyAxis p_axis) const;

	QV_FORCE_INLINE void set_kinematic_margin(real_t p_margin) { kinematic_safe_margin = p_margin; }
	QV_FORCE_INLINE real_t get_kinematic_margin() const { return kinematic_safe_margin; }

	// The denominator of an angular impulse along p_axis.
	QV_FORCE_INLINE real_t compute_angular_impulse_denominator(const Vector3 &p_axis) const { return p_axis.dot(_inv_inertia_tensor.transposed().xform(p_axis)); }

	void integrate_forces(real_t p_step);
	void integrate_velocities(real_t p_step);

	BodySW(SelfList<CollisionObjectSW>::List *p_pending_shape_updates);
	~BodySW() override;
};

// Records a contact: while there is room it is appended, then it replaces
// the shallowest one when it is deeper.
inline void BodySW::add_contact(const Vector3 &p_local_pos, const Vector3 &p_local_normal, real_t p_depth, int p_local_shape, const Vector3 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector3 &p_collider_velocity_at_pos) {
	const int c_max = contacts.size();
	if (c_max == 0) {
		return;
	}
	Contact *c = contacts.ptrw();
	int idx = -1;
	if (contact_count < c_max) {
		idx = contact_count++;
	} else {
		real_t least_depth = 1e20;
		int least_deep = -1;
		for (int i = 0; i < c_max; i++) {
			if (i == 0 || c[i].depth < least_depth) {
				least_deep = i;
				least_depth = c[i].depth;
			}
		}
		if (least_deep >= 0 && least_depth < p_depth) {
			idx = least_deep;
		}
		if (idx == -1) {
			return; // none shallower than this one
		}
	}
	c[idx].local_pos = p_local_pos;
	c[idx].local_normal = p_local_normal;
	c[idx].depth = p_depth;
	c[idx].local_shape = p_local_shape;
	c[idx].collider_pos = p_collider_pos;
	c[idx].collider_shape = p_collider_shape;
	c[idx].collider_instance_id = p_collider_instance_id;
	c[idx].collider = p_collider;
	c[idx].collider_velocity_at_pos = p_collider_velocity_at_pos;
}

#endif // QV_BODY_SW_H
