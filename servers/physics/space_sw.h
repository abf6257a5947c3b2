/*
 * Holds the state of a physics world and declares the query object that reads it. Bodies and areas
 * link themselves into the work lists, and the step takes those lists by reference to drain them.
 * Queries and motion tests follow one path: the broadphase writes its candidates into the two
 * shared buffers, the narrow phase checks them one by one, and the best or first hits go to the
 * caller. Because the buffers are shared, a result has to be consumed before the next query runs.
 * The server and the space pointer of the query object must be set before any shape query.
 */
#ifndef QV_SPACE_SW_H
#define QV_SPACE_SW_H

// SpaceSW: one 3D physics world of the built-in server: the objects in it,
// its broadphase (whose pair callbacks make the contact and area pairs),
// its contact and sleep settings, the five work lists the step and the
// query flush drain (awake bodies, inertia updates, force-integration
// callbacks, area events, moved areas), the counts of its last step, and
// the candidate buffers its queries and motion tests share. A space being
// stepped is locked: ray and point queries, motion tests and the direct
// state refuse it.
//
// PhysicsDirectSpaceStateSW: the queries of one space (its own object).

#include "core/templates/self_list.h"
#include "core/templates/set.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/pooled_allocator_sw.h"

class SpaceSW;
class PhysicsServerSW;

// Has no state besides the space pointer, which its methods use without a null check. As a friend
// of the space it reads the broadphase, the lock flag and the contact depth limit directly.
class PhysicsDirectSpaceStateSW : public PhysicsDirectSpaceState {
	QVCLASS(PhysicsDirectSpaceStateSW, PhysicsDirectSpaceState);

public:
	SpaceSW *space = nullptr; // not owned; set by the space right after construction

	int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_ray = false) override;
	// Returns the number of overlapping shapes, capped at p_result_max. r_results may be null when
	// only the count matters.
	int intersect_shape(const RID &p_shape, const Transform &p_xform, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	// True means the fractions were written, also when nothing is in the way, in which case both
	// are 1. False means an unknown shape, or a start from which no cast is possible, and leaves
	// both fractions as the caller had them.
	bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, ShapeRestInfo *r_info = nullptr) override;
	// r_results takes point pairs, not single points, so it needs room for twice p_result_max
	// vectors: 8 pairs fill 16 entries.
	bool collide_shape(RID p_shape, const Transform &p_shape_xform, real_t p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool rest_info(RID p_shape, const Transform &p_shape_xform, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	// Takes no mask and no exclusion set, since the caller names the one object to measure
	// against.
	Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const override;
};

class SpaceSW : public RID_Data {
public:
	// The phases index elapsed_time directly and without a range check. ELAPSED_TIME_MAX only
	// sizes that array and must stay last; it is not a phase to pass to the accessors.
	enum ElapsedTime {
		ELAPSED_TIME_INTEGRATE_FORCES,
		ELAPSED_TIME_GENERATE_ISLANDS,
		ELAPSED_TIME_SETUP_CONSTRAINTS,
		ELAPSED_TIME_SOLVE_CONSTRAINTS,
		ELAPSED_TIME_INTEGRATE_VELOCITIES,
		ELAPSED_TIME_MAX
	};

	// Both the length of the two candidate buffers and the limit the queries hand to the
	// broadphase, so the two cannot drift apart.
	enum {
		INTERSECTION_QUERY_MAX = 2048
	};

private:
	// Members are destroyed in reverse order of declaration, so standing first makes this one go
	// last. Keep it above the others.
	PooledAllocatorSW::User pool_user; // outlives the contact and area pairs
	uint64_t elapsed_time[ELAPSED_TIME_MAX] = {}; // microseconds, of the last step

	PhysicsDirectSpaceStateSW *direct_access; // owned
	RID self;
	PhysicsServerSW *server = nullptr; // the one that made it; resolves the queries' shape handles

	BroadPhaseSW *broadphase; // owned
	// These lists link elements that the bodies and areas hand in and own none of them. An element
	// can be in one list at a time, so a body that is awake and also waits for an inertia update
	// needs a separate element for each list.
	SelfList<BodySW>::List active_list;
	SelfList<BodySW>::List inertia_update_list;
	SelfList<BodySW>::List state_query_list;
	SelfList<AreaSW>::List monitor_query_list;
	SelfList<AreaSW>::List area_moved_list;

	static void *_broadphase_pair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_self);
	static void _broadphase_unpair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_data, void *p_self);

	// The explicit order keeps a walk over the objects independent of their addresses, which a set
	// sorted by plain pointers would not.
	Set<CollisionObjectSW *, CollisionObjectSWOrder> objects; // by creation
	AreaSW *area = nullptr; // the default area; not owned
	RID static_global_body; // the second body of one-body joints

	real_t contact_recycle_radius = 0.01;
	real_t contact_max_separation = 0.05;
	real_t contact_max_allowed_penetration = 0.01;
	real_t constraint_bias = 0.01; // stored only
	// These three have no initial value here, unlike the settings around them, so they must be
	// assigned before anything reads them.
	real_t body_linear_velocity_sleep_threshold;
	real_t body_angular_velocity_sleep_threshold;
	real_t body_time_to_sleep;
	real_t body_angular_velocity_damp_ratio = 10; // stored only
	// Given to the rest collector as its least allowed depth, both by test_body_motion and by the
	// rest_info query.
	real_t test_motion_min_contact_depth = 0.00001;

	bool locked = false;
	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	Vector<Vector3> contact_debug; // its size is its capacity
	// Tells how many entries of contact_debug are current. Resetting it leaves the array at its
	// size, so entries from this index on are leftovers.
	int contact_debug_count = 0;

	friend class PhysicsDirectSpaceStateSW;

public:
	// Parallel arrays: entry i of the second is the shape index within the object at entry i of
	// the first. An object with several shapes can therefore appear several times. With 8-byte
	// pointers and 4-byte ints they add 24 KB to the space itself, which matters if one is ever
	// placed on a stack.
	CollisionObjectSW *intersection_query_results[INTERSECTION_QUERY_MAX];
	int intersection_query_subindex_results[INTERSECTION_QUERY_MAX];

	QV_FORCE_INLINE void set_self(const RID &p_self) { self = p_self; }
	QV_FORCE_INLINE RID get_self() const { return self; }
	// Shape queries resolve their handles through this pointer without checking it, so it has to
	// be set before the first one.
	QV_FORCE_INLINE void set_server(PhysicsServerSW *p_server) { server = p_server; }
	QV_FORCE_INLINE PhysicsServerSW *get_server() const { return server; }

	void set_default_area(AreaSW *p_area) { area = p_area; }
	AreaSW *get_default_area() const { return area; }
	void set_static_global_body(const RID &p_body) { static_global_body = p_body; }
	RID get_static_global_body() const { return static_global_body; }

	// Handed out by mutable reference, like the other work lists, so that the caller can remove
	// elements while it drains them.
	SelfList<BodySW>::List &get_active_body_list() { return active_list; }
	void body_add_to_active_list(SelfList<BodySW> *p_body) { active_list.add(p_body); }
	void body_remove_from_active_list(SelfList<BodySW> *p_body) { active_list.remove(p_body); }
	SelfList<BodySW>::List &get_inertia_update_list() { return inertia_update_list; }
	void body_add_to_inertia_update_list(SelfList<BodySW> *p_body) { inertia_update_list.add(p_body); }
	void body_remove_from_inertia_update_list(SelfList<BodySW> *p_body) { inertia_update_list.remove(p_body); }
	SelfList<BodySW>::List &get_state_query_list() { return state_query_list; }
	void body_add_to_state_query_list(SelfList<BodySW> *p_body) { state_query_list.add(p_body); }
	void body_remove_from_state_query_list(SelfList<BodySW> *p_body) { state_query_list.remove(p_body); }
	SelfList<AreaSW>::List &get_monitor_query_list() { return monitor_query_list; }
	void area_add_to_monitor_query_list(SelfList<AreaSW> *p_area) { monitor_query_list.add(p_area); }
	void area_remove_from_monitor_query_list(SelfList<AreaSW> *p_area) { monitor_query_list.remove(p_area); }
	SelfList<AreaSW>::List &get_moved_area_list() { return area_moved_list; }
	void area_add_to_moved_list(SelfList<AreaSW> *p_area) { area_moved_list.add(p_area); }
	void area_remove_from_moved_list(SelfList<AreaSW> *p_area) { area_moved_list.remove(p_area); }

	BroadPhaseSW *get_broadphase() { return broadphase; }

	void add_object(CollisionObjectSW *p_object);
	void remove_object(CollisionObjectSW *p_object);
	const Set<CollisionObjectSW *, CollisionObjectSWOrder> &get_objects() const { return objects; }

	QV_FORCE_INLINE real_t get_contact_recycle_radius() const { return contact_recycle_radius; }
	QV_FORCE_INLINE real_t get_contact_max_separation() const { return contact_max_separation; }
	QV_FORCE_INLINE real_t get_contact_max_allowed_penetration() const { return contact_max_allowed_penetration; }
	QV_FORCE_INLINE real_t get_body_linear_velocity_sleep_threshold() const { return body_linear_velocity_sleep_threshold; }
	QV_FORCE_INLINE real_t get_body_angular_velocity_sleep_threshold() const { return body_angular_velocity_sleep_threshold; }
	QV_FORCE_INLINE real_t get_body_time_to_sleep() const { return body_time_to_sleep; }
	QV_FORCE_INLINE real_t get_test_motion_min_contact_depth() const { return test_motion_min_contact_depth; }

	bool is_locked() const { return locked; }
	// A plain flag, not a mutex or a counter: it makes no thread wait, and one unlock ends the
	// lock however often it was set.
	void lock() { locked = true; }
	void unlock() { locked = false; }

	void set_param(PhysicsServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::SpaceParameter p_param) const;

	void set_island_count(int p_island_count) { island_count = p_island_count; }
	int get_island_count() const { return island_count; }
	void set_active_objects(int p_active_objects) { active_objects = p_active_objects; }
	int get_active_objects() const { return active_objects; }
	int get_collision_pairs() const { return collision_pairs; }

	// The shapes the body may collide with whose boxes touch p_aabb, at the
	// front of the query buffers; returns their count.
	int _cull_aabb_for_body(BodySW *p_body, const AABB &p_aabb);

	// Returns true when a contact stops the body. The motion reported is then the free part plus
	// the recovery, and the remainder leaves the recovery out: along one axis, a motion of 10 with
	// a free fraction of 0.25 and a recovery of 1 gives 3.5 travelled and 7.5 remaining. r_result
	// may be null.
	bool test_body_motion(BodySW *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, real_t p_margin, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes = true);
	// Fills at most one result per ray shape and returns their count. A ray shape that finds no
	// free slot adds nothing to the recovery either, so p_result_max affects the motion as well as
	// the report. Without an enabled shape it returns 0 and does not write r_recover_motion.
	int test_body_ray_separation(BodySW *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max, real_t p_margin);

	void set_debug_contacts(int p_amount);
	QV_FORCE_INLINE const Vector<Vector3> &get_debug_contacts() const { return contact_debug; }
	QV_FORCE_INLINE int get_debug_contact_count() const { return contact_debug_count; }
	QV_FORCE_INLINE void reset_debug_contact_count() { contact_debug_count = 0; }

	// The space keeps ownership of the returned object, so callers must not delete it.
	PhysicsDirectSpaceStateSW *get_direct_state() { return direct_access; }

	void set_elapsed_time(ElapsedTime p_time, uint64_t p_usec) { elapsed_time[p_time] = p_usec; }
	uint64_t get_elapsed_time(ElapsedTime p_time) const { return elapsed_time[p_time]; }

	SpaceSW();
	~SpaceSW() override;
};

#endif // QV_SPACE_SW_H
