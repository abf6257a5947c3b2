/*
 * Keeps the state one physics step works through and answers queries about the same objects
 * between steps. Step2DSW locks the space, calls setup, integrates the bodies on the active list,
 * builds islands from their constraints, empties the moved-area list and unlocks. On the way it
 * writes counts and phase times back here for others to read. The direct state is a separate
 * object that points back at its space.
 */
#ifndef QV_SPACE_2D_SW_H
#define QV_SPACE_2D_SW_H

// Space2DSW: one 2D physics world: its broadphase, the objects in it, the
// work lists the step and the query flush drain (awake bodies, inertia
// updates, force-integration callbacks, area events, moved areas), its
// contact, bias and sleep settings, and the direct queries and motion
// tests that share its candidate buffers. A space being stepped is locked:
// queries and motion tests refuse it.

#include "core/templates/self_list.h"
#include "core/templates/set.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/collision_object_2d_sw.h"

class Space2DSW;

// The queries of one space, for scripts and nodes.
class Physics2DDirectSpaceStateSW : public Physics2DDirectSpaceState {
	QVCLASS(Physics2DDirectSpaceStateSW, Physics2DDirectSpaceState);

	int _intersect_point_impl(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point, bool p_filter_by_canvas = false, ObjectID p_canvas_instance_id = 0);

public:
	Space2DSW *space = nullptr;

	// A native caller that omits the mask gets all 32 bits, while the script bindings default to
	// 0x7FFFFFFF, which has bit 31 clear.
	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) override;
	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) override;
	int intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	// Both fractions must be written before returning true: the script wrapper passes them in
	// uninitialised and reads them on success.
	bool cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	// p_result_max and r_result_count count pairs, not points. Each pair takes two entries of
	// r_results, so a maximum of 32 needs room for 64 vectors.
	bool collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
	bool rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) override;
};

class Space2DSW : public RID_Data {
public:
	// Listed in the order Step2DSW::step records them. ELAPSED_TIME_MAX sizes elapsed_time, so a
	// new phase goes before it.
	enum ElapsedTime {
		ELAPSED_TIME_INTEGRATE_FORCES,
		ELAPSED_TIME_GENERATE_ISLANDS,
		ELAPSED_TIME_SETUP_CONSTRAINTS,
		ELAPSED_TIME_SOLVE_CONSTRAINTS,
		ELAPSED_TIME_INTEGRATE_VELOCITIES,
		ELAPSED_TIME_MAX
	};

	enum {
		// Sizes both candidate arrays below, which lie inside the space itself: with 8-byte
		// pointers and 4-byte ints they take 2048 * 12 = 24576 bytes per space.
		INTERSECTION_QUERY_MAX = 2048
	};

private:
	uint64_t elapsed_time[ELAPSED_TIME_MAX] = {};

	Physics2DDirectSpaceStateSW *direct_access; // owned
	RID self;

	BroadPhase2DSW *broadphase; // owned
	// Step2DSW::step walks this list for forces, for islands and for velocities. The velocity pass
	// fetches the next link first, because a body may take itself off the list there.
	SelfList<Body2DSW>::List active_list;
	SelfList<Body2DSW>::List inertia_update_list;
	SelfList<Body2DSW>::List state_query_list;
	SelfList<Area2DSW>::List monitor_query_list;
	// The step empties this after the islands are built, so a constraint already stamped into an
	// island is skipped and each remaining one is queued as an island of its own.
	SelfList<Area2DSW>::List area_moved_list;

	static void *_broadphase_pair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_self);
	static void _broadphase_unpair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_self);

	// The order comes from ShapeOwnerOrder and not from pointer values, so a walk over the objects
	// does not depend on where they were allocated.
	Set<CollisionObject2DSW *, ShapeOwnerOrder> objects; // by creation
	Area2DSW *area = nullptr; // the default area; not owned

	real_t contact_recycle_radius = 1.0;
	real_t contact_max_separation = 1.5;
	real_t contact_max_allowed_penetration = 0.3;
	real_t constraint_bias = 0.2;
	real_t test_motion_min_contact_depth = 0.005;

	// These three have no initialiser, unlike the settings above, so the constructor has to set
	// them before a step runs its sleep tests.
	real_t body_linear_velocity_sleep_threshold;
	real_t body_angular_velocity_sleep_threshold;
	real_t body_time_to_sleep;

	bool locked = false;
	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	Vector<Vector2> contact_debug;

	int _cull_aabb_for_body(Body2DSW *p_body, const Rect2 &p_aabb);

	// The phases of test_body_motion, over the query it sets up (space_2d_sw.cpp).
	struct _MotionQuery;
	// Takes the query by non-const reference, while the cast and rest phases take it const, so a
	// change made to the query here is what they see.
	void _motion_recover(_MotionQuery &q);
	int _motion_cast(const _MotionQuery &q, real_t &r_safe, real_t &r_unsafe);
	bool _motion_rest(const _MotionQuery &q, real_t p_safe, real_t p_unsafe, int p_best_shape, Physics2DServer::MotionResult *r_result);

	friend class Physics2DDirectSpaceStateSW;

public:
	// Entry i here and entry i of the subindex array describe one candidate together. The next
	// query reuses both arrays, so anything still needed must be copied out first.
	CollisionObject2DSW *intersection_query_results[INTERSECTION_QUERY_MAX];
	int intersection_query_subindex_results[INTERSECTION_QUERY_MAX];

	int contact_debug_count = 0;

	QV_FORCE_INLINE void set_self(const RID &p_self) { self = p_self; }
	QV_FORCE_INLINE RID get_self() const { return self; }

	void set_default_area(Area2DSW *p_area) { area = p_area; }
	Area2DSW *get_default_area() const { return area; }

	const SelfList<Body2DSW>::List &get_active_body_list() const { return active_list; }
	void body_add_to_active_list(SelfList<Body2DSW> *p_body) { active_list.add(p_body); }
	void body_remove_from_active_list(SelfList<Body2DSW> *p_body) { active_list.remove(p_body); }
	void body_add_to_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.add(p_body); }
	void body_remove_from_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.remove(p_body); }
	void area_add_to_moved_list(SelfList<Area2DSW> *p_area) { area_moved_list.add(p_area); }
	void area_remove_from_moved_list(SelfList<Area2DSW> *p_area) { area_moved_list.remove(p_area); }
	const SelfList<Area2DSW>::List &get_moved_area_list() const { return area_moved_list; }
	SelfList<Area2DSW>::List &get_moved_area_list() { return area_moved_list; }

	void body_add_to_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.add(p_body); } // reports a body already waiting
	void body_remove_from_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.remove(p_body); }
	void area_add_to_monitor_query_list(SelfList<Area2DSW> *p_area) { monitor_query_list.add(p_area); }
	void area_remove_from_monitor_query_list(SelfList<Area2DSW> *p_area) { monitor_query_list.remove(p_area); }
	SelfList<Body2DSW>::List &get_state_query_list() { return state_query_list; }
	SelfList<Area2DSW>::List &get_monitor_query_list() { return monitor_query_list; }

	BroadPhase2DSW *get_broadphase() { return broadphase; }

	void add_object(CollisionObject2DSW *p_object);
	void remove_object(CollisionObject2DSW *p_object);
	const Set<CollisionObject2DSW *, ShapeOwnerOrder> &get_objects() const { return objects; }

	QV_FORCE_INLINE real_t get_contact_recycle_radius() const { return contact_recycle_radius; }
	QV_FORCE_INLINE real_t get_contact_max_separation() const { return contact_max_separation; }
	QV_FORCE_INLINE real_t get_contact_max_allowed_penetration() const { return contact_max_allowed_penetration; }
	QV_FORCE_INLINE real_t get_constraint_bias() const { return constraint_bias; }
	QV_FORCE_INLINE real_t get_body_linear_velocity_sleep_threshold() const { return body_linear_velocity_sleep_threshold; }
	QV_FORCE_INLINE real_t get_body_angular_velocity_sleep_threshold() const { return body_angular_velocity_sleep_threshold; }
	QV_FORCE_INLINE real_t get_body_time_to_sleep() const { return body_time_to_sleep; }

	// Runs the step's area and inertia work lists (before the islands).
	void update_inertias_and_areas();
	// Step2DSW::step calls this right after lock and before any forces are integrated, so the
	// integration works with up-to-date inertias.
	void setup();
	// Delivers force-integration callbacks and area events.

	bool is_locked() const { return locked; }
	// A flag, not a count: after two lock calls a single unlock opens the space. It blocks no
	// thread; code that must respect it asks is_locked.
	void lock() { locked = true; }
	void unlock() { locked = false; }

	void set_param(Physics2DServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(Physics2DServer::SpaceParameter p_param) const;

	// The step counts islands that hold at least one constraint, so three awake bodies without
	// constraints give 0.
	void set_island_count(int p_island_count) { island_count = p_island_count; }
	int get_island_count() const { return island_count; }
	// The number of bodies on the active list when forces were integrated, taken before the step
	// puts any island to sleep.
	void set_active_objects(int p_active_objects) { active_objects = p_active_objects; }
	int get_active_objects() const { return active_objects; }
	int get_collision_pairs() const { return collision_pairs; }

	bool test_body_motion(Body2DSW *p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, Physics2DServer::MotionResult *r_result, bool p_exclude_raycast_shapes = true);
	int test_body_ray_separation(Body2DSW *p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, Physics2DServer::SeparationResult *r_results, int p_result_max, real_t p_margin);

	// Sets the room for debug points, not how many are stored. An amount of 0 leaves the vector
	// empty, which turns is_debugging_contacts off.
	void set_debug_contacts(int p_amount) { contact_debug.resize(p_amount); }
	QV_FORCE_INLINE bool is_debugging_contacts() const { return !contact_debug.empty(); }
	// Points past the room are dropped silently: with room for 4, the fifth call changes nothing.
	QV_FORCE_INLINE void add_debug_contact(const Vector2 &p_contact) {
		if (contact_debug_count < contact_debug.size()) {
			contact_debug.write[contact_debug_count++] = p_contact;
		}
	}
	// Returns the whole room, used or not; the first get_debug_contact_count entries are the ones
	// written.
	QV_FORCE_INLINE Vector<Vector2> get_debug_contacts() { return contact_debug; }
	QV_FORCE_INLINE const Vector<Vector2> &get_contact_debug() const { return contact_debug; }
	QV_FORCE_INLINE int get_debug_contact_count() { return contact_debug_count; }

	Physics2DDirectSpaceStateSW *get_direct_state() { return direct_access; }

	// Step2DSW passes differences of get_ticks_usec, so the stored values are microseconds.
	// ELAPSED_TIME_MAX is one past the end of the array and is not a valid index here.
	void set_elapsed_time(ElapsedTime p_time, uint64_t p_msec) { elapsed_time[p_time] = p_msec; }
	uint64_t get_elapsed_time(ElapsedTime p_time) const { return elapsed_time[p_time]; }

	Space2DSW();
	~Space2DSW() override;
};

#endif // QV_SPACE_2D_SW_H
