#ifndef QV_BODY_2D_SW_H
#define QV_BODY_2D_SW_H

// Body2DSW: a static, kinematic, rigid or character body: its mode, state
// (transform, velocities, sleep), parameters (bounce, friction, mass,
// inertia, gravity scale, damping), the areas that affect it, the contacts
// it reports and its force-integration callback. Constraints that act on it
// are kept ordered by creation; the island step walks them.
//
// Server operations wake the body; its own setters do not. Static and
// kinematic bodies have zero inverse mass and inertia.

#include "core/templates/map.h"
#include "core/templates/vset.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class Constraint2DSW;
class Physics2DDirectBodyStateSW;

class Body2DSW : public CollisionObject2DSW {
	Physics2DServer::BodyMode mode = Physics2DServer::BODY_MODE_RIGID;

	Vector2 biased_linear_velocity; // position correction, this step only
	real_t biased_angular_velocity = 0;

	Vector2 linear_velocity;
	real_t angular_velocity = 0;

	real_t linear_damp = -1; // < 0: the areas' value
	real_t angular_damp = -1;
	real_t gravity_scale = 1;

	real_t mass = 1;
	real_t inertia = 0;
	real_t bounce = 0;
	real_t friction = 1;

	real_t _inv_mass = 1; // 0 for static and kinematic
	real_t _inv_inertia = 0;
	bool user_inertia = false; // inertia set by hand, not from the shapes

	Vector2 gravity; // total, from the areas, this step
	real_t area_linear_damp = 0;
	real_t area_angular_damp = 0;

	real_t still_time = 0; // seconds under the sleep thresholds

	Vector2 applied_force;
	real_t applied_torque = 0;

	SelfList<Body2DSW> active_list;
	SelfList<Body2DSW> inertia_update_list;
	SelfList<Body2DSW> direct_state_query_list;

	VSet<RID> exceptions; // bodies this one never collides with
	Physics2DServer::CCDMode continuous_cd_mode = Physics2DServer::CCD_MODE_DISABLED;
	bool omit_force_integration = false;
	bool active = true;
	bool can_sleep = true;
	bool first_time_kinematic = false;
	Transform2D new_transform; // a kinematic body's target

	Map<Constraint2DSW *, int, ConstraintOrder> constraint_map; // constraint -> this body's index in it

	struct AreaCMP {
		Area2DSW *area;
		int refCount;
		QV_FORCE_INLINE bool operator==(const AreaCMP &p_cmp) const { return area->get_self() == p_cmp.area->get_self(); }
		// Priority alone: add_area keeps equal priorities in the order the
		// body entered them, and the step's sort of a short list keeps it.
		QV_FORCE_INLINE bool operator<(const AreaCMP &p_cmp) const { return area->get_priority() < p_cmp.area->get_priority(); }
		QV_FORCE_INLINE AreaCMP() {}
		QV_FORCE_INLINE AreaCMP(Area2DSW *p_area) {
			area = p_area;
			refCount = 1;
		}
	};

	Vector<AreaCMP> areas;

public:
	struct Contact {
		Vector2 local_pos;
		Vector2 local_normal;
		real_t depth = 0;
		int local_shape = 0;
		Vector2 collider_pos;
		int collider_shape = 0;
		ObjectID collider_instance_id = 0;
		RID collider;
		Vector2 collider_velocity_at_pos;
	};

private:
	// Its contact getters guard their index against the count itself.
	friend class Physics2DDirectBodyStateSW;

	Vector<Contact> contacts; // no contacts reported when empty
	int contact_count = 0;

	struct ForceIntegrationCallback {
		ObjectID id = 0;
		StringName method;
		Variant callback_udata;
	};

	ForceIntegrationCallback *fi_callback = nullptr; // owned; null = none

	uint64_t island_step = 0;
	Body2DSW *island_next = nullptr;
	Body2DSW *island_list_next = nullptr;

	void _update_inertia();
	void _compute_area_gravity_and_dampenings(const Area2DSW *p_area);
	// Has the constraints set up at the next step when the step would not
	// reach them through this body (see is_stepped).
	void _recheck_constraints_if_not_stepped();

protected:
	void _shapes_changed() override;

public:
	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata = Variant());

	QV_FORCE_INLINE void add_area(Area2DSW *p_area) {
		const int index = areas.find(AreaCMP(p_area));
		if (index > -1) {
			areas.write[index].refCount += 1;
		} else {
			const AreaCMP cmp(p_area);
			int at = 0;
			while (at < areas.size() && !(cmp < areas[at])) { // after those of equal priority
				at++;
			}
			areas.insert(at, cmp);
		}
	}
	QV_FORCE_INLINE void remove_area(Area2DSW *p_area) {
		const int index = areas.find(AreaCMP(p_area));
		if (index > -1) {
			areas.write[index].refCount -= 1;
			if (areas[index].refCount < 1) {
				areas.remove(index);
			}
		}
	}

	QV_FORCE_INLINE void set_max_contacts_reported(int p_size) {
		contacts.resize(p_size); // a negative size is refused and the buffer kept
		contact_count = 0;
		if (mode == Physics2DServer::BODY_MODE_KINEMATIC && p_size) {
			set_active(true);
		}
	}
	QV_FORCE_INLINE int get_max_contacts_reported() const { return contacts.size(); }
	QV_FORCE_INLINE bool can_report_contacts() const { return !contacts.empty(); }
	QV_FORCE_INLINE void add_contact(const Vector2 &p_local_pos, const Vector2 &p_local_normal, real_t p_depth, int p_local_shape, const Vector2 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector2 &p_collider_velocity_at_pos);
	QV_FORCE_INLINE int get_contact_count() const { return contact_count; }
	QV_FORCE_INLINE const Contact &get_contact(int p_idx) const { return contacts[p_idx]; }

	QV_FORCE_INLINE void add_exception(const RID &p_exception) { exceptions.insert(p_exception); }
	QV_FORCE_INLINE void remove_exception(const RID &p_exception) { exceptions.erase(p_exception); }
	QV_FORCE_INLINE bool has_exception(const RID &p_exception) const { return exceptions.has(p_exception); }
	QV_FORCE_INLINE const VSet<RID> &get_exceptions() const { return exceptions; }

	QV_FORCE_INLINE uint64_t get_island_step() const { return island_step; }
	QV_FORCE_INLINE void set_island_step(uint64_t p_step) { island_step = p_step; }
	QV_FORCE_INLINE Body2DSW *get_island_next() const { return island_next; }
	QV_FORCE_INLINE void set_island_next(Body2DSW *p_next) { island_next = p_next; }
	QV_FORCE_INLINE Body2DSW *get_island_list_next() const { return island_list_next; }
	QV_FORCE_INLINE void set_island_list_next(Body2DSW *p_next) { island_list_next = p_next; }

	QV_FORCE_INLINE void add_constraint(Constraint2DSW *p_constraint, int p_pos) { constraint_map[p_constraint] = p_pos; }
	QV_FORCE_INLINE void remove_constraint(Constraint2DSW *p_constraint) {
		constraint_map.erase(p_constraint);
	}
	const Map<Constraint2DSW *, int, ConstraintOrder> &get_constraint_map() const { return constraint_map; }
	// Empties the constraint map before the body is freed or changes space
	// (so that leaving wakes no neighbour through it), and detaches every
	// joint of it.
	void clear_constraint_map();

	QV_FORCE_INLINE void set_omit_force_integration(bool p_omit) { omit_force_integration = p_omit; }
	QV_FORCE_INLINE bool get_omit_force_integration() const { return omit_force_integration; }

	QV_FORCE_INLINE void set_linear_velocity(const Vector2 &p_velocity) { linear_velocity = p_velocity; }
	QV_FORCE_INLINE Vector2 get_linear_velocity() const { return linear_velocity; }
	QV_FORCE_INLINE void set_angular_velocity(real_t p_velocity) { angular_velocity = p_velocity; }
	QV_FORCE_INLINE real_t get_angular_velocity() const { return angular_velocity; }
	QV_FORCE_INLINE void set_biased_linear_velocity(const Vector2 &p_velocity) { biased_linear_velocity = p_velocity; }
	QV_FORCE_INLINE Vector2 get_biased_linear_velocity() const { return biased_linear_velocity; }
	QV_FORCE_INLINE void set_biased_angular_velocity(real_t p_velocity) { biased_angular_velocity = p_velocity; }
	QV_FORCE_INLINE real_t get_biased_angular_velocity() const { return biased_angular_velocity; }

	QV_FORCE_INLINE void apply_central_impulse(const Vector2 &p_impulse) { linear_velocity += p_impulse * _inv_mass; }
	QV_FORCE_INLINE void apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) {
		linear_velocity += p_impulse * _inv_mass;
		angular_velocity += _inv_inertia * p_offset.cross(p_impulse);
	}
	QV_FORCE_INLINE void apply_torque_impulse(real_t p_torque) { angular_velocity += _inv_inertia * p_torque; }
	QV_FORCE_INLINE void apply_bias_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
		biased_linear_velocity += p_j * _inv_mass;
		biased_angular_velocity += _inv_inertia * p_pos.cross(p_j);
	}

	void set_active(bool p_active);
	QV_FORCE_INLINE bool is_active() const { return active; }
	// Whether the step sets up this body's constraints: it reaches them
	// through the awake bodies of its active list, where a static body
	// never is.
	QV_FORCE_INLINE bool is_stepped() const { return active && mode != Physics2DServer::BODY_MODE_STATIC; }
	QV_FORCE_INLINE void wakeup() {
		if ((!get_space()) || mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC) {
			return;
		}
		set_active(true);
	}

	void set_param(Physics2DServer::BodyParameter p_param, real_t p_value);
	real_t get_param(Physics2DServer::BodyParameter p_param) const;

	void set_mode(Physics2DServer::BodyMode p_mode);
	Physics2DServer::BodyMode get_mode() const { return mode; }

	void set_state(Physics2DServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(Physics2DServer::BodyState p_state) const;

	void set_applied_force(const Vector2 &p_force) { applied_force = p_force; }
	Vector2 get_applied_force() const { return applied_force; }
	void set_applied_torque(real_t p_torque) { applied_torque = p_torque; }
	real_t get_applied_torque() const { return applied_torque; }
	QV_FORCE_INLINE void add_central_force(const Vector2 &p_force) { applied_force += p_force; }
	QV_FORCE_INLINE void add_force(const Vector2 &p_offset, const Vector2 &p_force) {
		applied_force += p_force;
		applied_torque += p_offset.cross(p_force);
	}
	QV_FORCE_INLINE void add_torque(real_t p_torque) { applied_torque += p_torque; }

	void set_continuous_collision_detection_mode(Physics2DServer::CCDMode p_mode) { continuous_cd_mode = p_mode; }
	Physics2DServer::CCDMode get_continuous_collision_detection_mode() const { return continuous_cd_mode; }

	void set_space(Space2DSW *p_space) override;

	void update_inertias();

	QV_FORCE_INLINE real_t get_inv_mass() const { return _inv_mass; }
	QV_FORCE_INLINE real_t get_inv_inertia() const { return _inv_inertia; }
	QV_FORCE_INLINE real_t get_friction() const { return friction; }
	QV_FORCE_INLINE Vector2 get_gravity() const { return gravity; }
	QV_FORCE_INLINE real_t get_bounce() const { return bounce; }
	QV_FORCE_INLINE real_t get_linear_damp() const { return linear_damp; }
	QV_FORCE_INLINE real_t get_angular_damp() const { return angular_damp; }
	QV_FORCE_INLINE real_t get_area_linear_damp() const { return area_linear_damp; }
	QV_FORCE_INLINE real_t get_area_angular_damp() const { return area_angular_damp; }

	void integrate_forces(real_t p_step);
	void integrate_velocities(real_t p_step);

	QV_FORCE_INLINE Vector2 get_motion() const {
		if (mode > Physics2DServer::BODY_MODE_KINEMATIC) {
			return new_transform.get_origin() - get_transform().get_origin();
		} else if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
			return get_transform().get_origin() - new_transform.get_origin();
		}
		return Vector2();
	}

	// Whether the body may sleep after this step (and counts the still time),
	// against the thresholds of the space being stepped.
	bool sleep_test(const Space2DSW *p_space, real_t p_step);

	void call_queries();
	void wakeup_neighbours();

	Body2DSW();
	~Body2DSW() override;
};

// add_contact is inlined: the contact pairs call it once per contact.
void Body2DSW::add_contact(const Vector2 &p_local_pos, const Vector2 &p_local_normal, real_t p_depth, int p_local_shape, const Vector2 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector2 &p_collider_velocity_at_pos) {
	const int c_max = contacts.size();
	if (c_max == 0) {
		return;
	}
	Contact *c = contacts.ptrw();
	int idx = -1;
	if (contact_count < c_max) {
		idx = contact_count++;
	} else {
		// Replace the shallowest one when this is deeper.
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
			return;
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

// The direct body state: one per server, pointed at a body while a callback
// or a script uses it. A body being freed points it away, so a script that
// kept it reads a null body and gets defaults, never freed memory.
class Physics2DDirectBodyStateSW : public Physics2DDirectBodyState {
	QVCLASS(Physics2DDirectBodyStateSW, Physics2DDirectBodyState);

public:
	static Physics2DDirectBodyStateSW *singleton;
	Body2DSW *body = nullptr; // null when pointed at nothing
	real_t step = 0;

	Vector2 get_total_gravity() const override;
	real_t get_total_angular_damp() const override;
	real_t get_total_linear_damp() const override;
	float get_inverse_mass() const override;
	real_t get_inverse_inertia() const override;
	void set_linear_velocity(const Vector2 &p_velocity) override;
	Vector2 get_linear_velocity() const override;
	void set_angular_velocity(real_t p_velocity) override;
	real_t get_angular_velocity() const override;
	void set_transform(const Transform2D &p_transform) override;
	Transform2D get_transform() const override;
	void add_central_force(const Vector2 &p_force) override;
	void add_force(const Vector2 &p_offset, const Vector2 &p_force) override;
	void add_torque(real_t p_torque) override;
	void apply_central_impulse(const Vector2 &p_impulse) override;
	void apply_torque_impulse(real_t p_torque) override;
	void apply_impulse(const Vector2 &p_offset, const Vector2 &p_force) override;
	void set_sleep_state(bool p_enable) override;
	bool is_sleeping() const override;
	int get_contact_count() const override;
	Vector2 get_contact_local_position(int p_contact_idx) const override;
	Vector2 get_contact_local_normal(int p_contact_idx) const override;
	int get_contact_local_shape(int p_contact_idx) const override;
	RID get_contact_collider(int p_contact_idx) const override;
	Vector2 get_contact_collider_position(int p_contact_idx) const override;
	ObjectID get_contact_collider_id(int p_contact_idx) const override;
	int get_contact_collider_shape(int p_contact_idx) const override;
	Variant get_contact_collider_shape_metadata(int p_contact_idx) const override;
	Vector2 get_contact_collider_velocity_at_position(int p_contact_idx) const override;
	Physics2DDirectSpaceState *get_space_state() override;
	real_t get_step() const override { return step; }

	Physics2DDirectBodyStateSW();
	~Physics2DDirectBodyStateSW() override;
};

#endif // QV_BODY_2D_SW_H
