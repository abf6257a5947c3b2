#ifndef QV_AREA_SW_H
#define QV_AREA_SW_H

// AreaSW: an area of the built-in 3D server: a collision object that does
// not collide but changes gravity and damping for the bodies inside it and
// reports the bodies and areas that enter and leave it. Every space owns
// one as its default area (the space-wide gravity and damping).
//
// Overlaps are found by the area pairs, which count each (other object,
// other shape, own shape) in and out of the two monitor maps; the query
// flush turns every non-zero count into one callback and drops the entry.
// An area leaving its space keeps its pending events; the pairs it leaves
// behind count out what they held (an entering still to be reported drops
// to 0), and the area takes them queued to its new space, or out of any
// space to its server's queue, whose next flush reports the exits of what
// its receivers heard enter. Joining a space from none starts from empty
// maps.

#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/self_list.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics/pooled_allocator_sw.h"

class SpaceSW;
class BodySW;

class AreaSW : public CollisionObjectSW {
public:
	// One monitored overlap. Ordered by the other object's handle (in the
	// handles' own order, as a Set<RID> keeps them), then its shape, then
	// this area's shape; the instance id takes no part.
	struct BodyKey {
		RID rid;
		ObjectID instance_id = 0;
		uint32_t body_shape = 0;
		uint32_t area_shape = 0;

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
		BodyKey(const RID &p_rid, ObjectID p_instance_id, uint32_t p_body_shape, uint32_t p_area_shape) :
				rid(p_rid), instance_id(p_instance_id), body_shape(p_body_shape), area_shape(p_area_shape) {}
	};

	// Enterings minus leavings since the entry was last reported.
	struct BodyState {
		int state = 0;
		QV_FORCE_INLINE void inc() { state++; }
		QV_FORCE_INLINE void dec() { state--; }
	};

	typedef Map<BodyKey, BodyState, Comparator<BodyKey>, PooledAllocatorSW> MonitorMap;
	typedef Set<ConstraintSW *, ConstraintSWOrder, PooledAllocatorSW> ConstraintSet;

	// A receiver of monitor events; none while the id is 0.
	struct Callback {
		ObjectID id = 0;
		StringName method;
	};

	// One event as the query flush delivers it: the five arguments of the
	// receiver's method, status first.
	struct MonitorEvent {
		ObjectID receiver = 0;
		StringName method;
		int status = PhysicsServer::AREA_BODY_ADDED;
		RID rid;
		ObjectID instance_id = 0;
		int other_shape = 0;
		int area_shape = 0;
	};

private:
	PhysicsServer::AreaSpaceOverrideMode space_override_mode = PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	real_t gravity = 9.80665;
	Vector3 gravity_vector = Vector3(0, -1, 0); // or, with gravity_is_point, the point in the area's frame
	bool gravity_is_point = false;
	real_t gravity_distance_scale = 0; // 0: point gravity does not fall off
	real_t point_attenuation = 1; // kept for the getter only
	real_t linear_damp = 0.1;
	real_t angular_damp = 0.1;
	int priority = 0; // bodies apply higher priorities first
	bool monitorable = false;

	Callback monitor_callback;
	Callback area_monitor_callback;

	SelfList<AreaSW> monitor_query_list;
	SelfList<AreaSW> moved_list;
	// The server's queue for the events of an area in no space (none: they
	// are dropped when it leaves).
	SelfList<AreaSW>::List *spaceless_monitor_queue = nullptr;

	PooledAllocatorSW::User pool_user; // outlives the monitor maps' and pair set's nodes
	MonitorMap monitored_bodies;
	MonitorMap monitored_areas;

	ConstraintSet constraints; // its area pairs

	void _shapes_changed() override;
	void _queue_monitor_update();

public:
	void set_monitor_callback(ObjectID p_id, const StringName &p_method);
	QV_FORCE_INLINE bool has_monitor_callback() const { return monitor_callback.id; }

	void set_area_monitor_callback(ObjectID p_id, const StringName &p_method);
	QV_FORCE_INLINE bool has_area_monitor_callback() const { return area_monitor_callback.id; }

	void add_body_to_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void remove_body_from_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);

	void add_area_to_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);
	void remove_area_from_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);

	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;

	void set_space_override_mode(PhysicsServer::AreaSpaceOverrideMode p_mode);
	PhysicsServer::AreaSpaceOverrideMode get_space_override_mode() const { return space_override_mode; }

	QV_FORCE_INLINE real_t get_gravity() const { return gravity; }
	QV_FORCE_INLINE Vector3 get_gravity_vector() const { return gravity_vector; }
	QV_FORCE_INLINE bool is_gravity_point() const { return gravity_is_point; }
	QV_FORCE_INLINE real_t get_gravity_distance_scale() const { return gravity_distance_scale; }
	QV_FORCE_INLINE real_t get_point_attenuation() const { return point_attenuation; }
	QV_FORCE_INLINE real_t get_linear_damp() const { return linear_damp; }
	QV_FORCE_INLINE real_t get_angular_damp() const { return angular_damp; }
	QV_FORCE_INLINE int get_priority() const { return priority; }

	QV_FORCE_INLINE void add_constraint(ConstraintSW *p_constraint) { constraints.insert(p_constraint); }
	QV_FORCE_INLINE void remove_constraint(ConstraintSW *p_constraint) { constraints.erase(p_constraint); }
	QV_FORCE_INLINE const ConstraintSet &get_constraints() const { return constraints; }
	QV_FORCE_INLINE void clear_constraints() { constraints.clear(); }

	void set_monitorable(bool p_monitorable);
	QV_FORCE_INLINE bool is_monitorable() const { return monitorable; }

	void set_transform(const Transform &p_transform);

	void set_space(SpaceSW *p_space) override;
	void set_spaceless_monitor_queue(SelfList<AreaSW>::List *p_queue) { spaceless_monitor_queue = p_queue; }

	// The query flush delivers the body map's events (p_areas false) and
	// then the area map's, one at a time, calling back between them.
	// check_receiver: false when the map's receiver no longer exists, after
	// clearing the map and forgetting the receiver (the area's later events
	// then wait for another flush). take_next_event: erases the first entry
	// past r_after in key order (any, with p_first) whose count is not 0,
	// describes it in r_event and moves r_after to its key; false when none
	// is left. Entries at 0 stay for a later flush.
	bool check_receiver(bool p_areas);
	bool take_next_event(bool p_areas, bool p_first, BodyKey &r_after, MonitorEvent &r_event);
	// Puts the area on its space's moved list unless it is there.
	void queue_moved();

	AreaSW(SelfList<CollisionObjectSW>::List *p_pending_shape_updates);
	~AreaSW() override;
};

DECLARE_RELOCATABLE(AreaSW::MonitorEvent);

#endif // QV_AREA_SW_H
