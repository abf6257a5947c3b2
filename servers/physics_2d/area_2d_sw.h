#ifndef QV_AREA_2D_SW_H
#define QV_AREA_2D_SW_H

// Area2DSW: a region that changes gravity and damping of the bodies inside
// it (by its override mode and priority) and reports bodies and areas that
// enter and leave it. Overlap changes found during a step are counted per
// (object, shape, area shape) key and delivered at the next query flush.
// An area leaving its space keeps what is pending: the pairs it leaves
// count out what they held (an entering still to be reported drops to 0),
// and the area takes them queued to its new space, or out of any space to
// its server's queue, whose flush reports the exits of what its receivers
// heard enter. Joining a space from none starts afresh.
// A space's default area (priority -1) holds the space's own gravity.

#include "core/templates/map.h"
#include "core/templates/set.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class Space2DSW;
class Body2DSW;

class Area2DSW : public CollisionObject2DSW {
	Physics2DServer::AreaSpaceOverrideMode space_override_mode = Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	real_t gravity = 9.80665;
	Vector2 gravity_vector = Vector2(0, -1);
	bool gravity_is_point = false;
	real_t gravity_distance_scale = 0;
	real_t point_attenuation = 1;
	real_t linear_damp = 0.1;
	real_t angular_damp = 1;
	int priority = 0;
	bool monitorable = false;

	ObjectID monitor_callback_id = 0; // receiver of body events; 0 = none
	StringName monitor_callback_method;
	ObjectID area_monitor_callback_id = 0; // receiver of area events; 0 = none
	StringName area_monitor_callback_method;

	SelfList<Area2DSW> monitor_query_list;
	SelfList<Area2DSW> moved_list;
	// The server's queue for the events of an area in no space (none: they
	// are dropped when it leaves).
	SelfList<Area2DSW>::List *spaceless_monitor_queue = nullptr;

public:
	struct BodyKey {
		RID rid;
		ObjectID instance_id = 0;
		uint32_t body_shape = 0;
		uint32_t area_shape = 0;

		// By the handles themselves, never through them: a key outlives the
		// object it names when that object is freed inside the area (its
		// leaving is still to be reported).
		QV_FORCE_INLINE bool operator<(const BodyKey &p_key) const {
			if (rid == p_key.rid) {
				if (body_shape == p_key.body_shape) {
					return area_shape < p_key.area_shape;
				}
				return body_shape < p_key.body_shape;
			}
			return rid < p_key.rid;
		}

		BodyKey() {}
		BodyKey(CollisionObject2DSW *p_object, uint32_t p_body_shape, uint32_t p_area_shape);
	};

	struct BodyState {
		int state = 0; // > 0 entered, < 0 left, 0 nothing to report
		QV_FORCE_INLINE void inc() { state++; }
		QV_FORCE_INLINE void dec() { state--; }
	};

	// One event as the query flush delivers it: the five arguments of the
	// receiver's method, status first.
	struct MonitorEvent {
		ObjectID receiver = 0;
		StringName method;
		int status = Physics2DServer::AREA_BODY_ADDED;
		RID rid;
		ObjectID instance_id = 0;
		int other_shape = 0;
		int area_shape = 0;
	};

private:
	Map<BodyKey, BodyState> monitored_bodies;
	Map<BodyKey, BodyState> monitored_areas;
	Set<Constraint2DSW *, ConstraintOrder> constraints;

	void _queue_monitor_update();

protected:
	void _shapes_changed() override;

public:
	void set_monitor_callback(ObjectID p_id, const StringName &p_method);
	QV_FORCE_INLINE bool has_monitor_callback() const { return monitor_callback_id != 0; }
	void set_area_monitor_callback(ObjectID p_id, const StringName &p_method);
	QV_FORCE_INLINE bool has_area_monitor_callback() const { return area_monitor_callback_id != 0; }

	void add_body_to_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void remove_body_from_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void add_area_to_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);
	void remove_area_from_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);

	void set_param(Physics2DServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(Physics2DServer::AreaParameter p_param) const;

	void set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode p_mode);
	Physics2DServer::AreaSpaceOverrideMode get_space_override_mode() const { return space_override_mode; }

	QV_FORCE_INLINE void set_gravity(real_t p_gravity) { gravity = p_gravity; }
	QV_FORCE_INLINE real_t get_gravity() const { return gravity; }
	QV_FORCE_INLINE void set_gravity_vector(const Vector2 &p_gravity) { gravity_vector = p_gravity; }
	QV_FORCE_INLINE Vector2 get_gravity_vector() const { return gravity_vector; }
	QV_FORCE_INLINE void set_gravity_as_point(bool p_enable) { gravity_is_point = p_enable; }
	QV_FORCE_INLINE bool is_gravity_point() const { return gravity_is_point; }
	QV_FORCE_INLINE void set_gravity_distance_scale(real_t scale) { gravity_distance_scale = scale; }
	QV_FORCE_INLINE real_t get_gravity_distance_scale() const { return gravity_distance_scale; }
	QV_FORCE_INLINE void set_point_attenuation(real_t p_point_attenuation) { point_attenuation = p_point_attenuation; }
	QV_FORCE_INLINE real_t get_point_attenuation() const { return point_attenuation; }
	QV_FORCE_INLINE void set_linear_damp(real_t p_linear_damp) { linear_damp = p_linear_damp; }
	QV_FORCE_INLINE real_t get_linear_damp() const { return linear_damp; }
	QV_FORCE_INLINE void set_angular_damp(real_t p_angular_damp) { angular_damp = p_angular_damp; }
	QV_FORCE_INLINE real_t get_angular_damp() const { return angular_damp; }
	QV_FORCE_INLINE void set_priority(int p_priority) { priority = p_priority; }
	QV_FORCE_INLINE int get_priority() const { return priority; }

	QV_FORCE_INLINE void add_constraint(Constraint2DSW *p_constraint) { constraints.insert(p_constraint); }
	QV_FORCE_INLINE void remove_constraint(Constraint2DSW *p_constraint) { constraints.erase(p_constraint); }
	QV_FORCE_INLINE const Set<Constraint2DSW *, ConstraintOrder> &get_constraints() const { return constraints; }
	QV_FORCE_INLINE void clear_constraints() { constraints.clear(); }

	void set_monitorable(bool p_monitorable);
	QV_FORCE_INLINE bool is_monitorable() const { return monitorable; }

	void set_transform(const Transform2D &p_transform);

	void set_space(Space2DSW *p_space) override;
	void set_spaceless_monitor_queue(SelfList<Area2DSW>::List *p_queue) { spaceless_monitor_queue = p_queue; }

	// The query flush delivers the body map's events (p_areas false) and
	// then the area map's, one at a time, calling back between them.
	// check_receiver: false when the map's receiver no longer exists, after
	// clearing the map and forgetting the receiver (the area's later events
	// then wait for another flush). take_next_event: erases the first entry
	// past r_after in key order (any, with p_first) whose count is not 0,
	// describes it in r_event and moves r_after to its key; false when none
	// is left or the map has no receiver. Entries at 0 stay for a later flush.
	bool check_receiver(bool p_areas);
	bool take_next_event(bool p_areas, bool p_first, BodyKey &r_after, MonitorEvent &r_event);
	// Puts the area on its space's moved list unless it is there.
	void queue_moved();

	Area2DSW();
	~Area2DSW() override;
};

#endif // QV_AREA_2D_SW_H
