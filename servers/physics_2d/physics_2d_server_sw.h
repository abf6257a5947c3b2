/*
 * Declares the concrete 2D physics server, which turns calls made with RID handles into work on
 * the objects behind them. A caller creates a shape, a space and an area or body, joins them by
 * RID, and from then on names them only by those handles. Changes to shapes gather in a pending
 * list that is worked off in one go. A step advances the active spaces, and what it caused is
 * reported afterwards from the query flush, between sync and end_sync. The flags and counters at
 * the top are shared by these phases.
 */
#ifndef QV_PHYSICS_2D_SERVER_SW_H
#define QV_PHYSICS_2D_SERVER_SW_H

// Physics2DServerSW: the engine's own 2D physics, registered as
// "QuovenPhysics". It owns spaces, areas, bodies, shapes and joints behind
// RID handles, steps every active space (in creation order) and delivers
// force-integration and area monitor callbacks in flush_queries. The
// server is single-threaded: the threaded proxy (Physics2DServerWrapMT)
// carries calls from other threads to it.

#include "core/templates/self_list.h"
#include "core/templates/set.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/rid_ptr_owner.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"

// Spaces step and flush in the order they were made. Ordered by address,
// the callbacks of different spaces would come in whatever order the
// allocator left them (a space made after another was freed often takes
// its place; one made on another thread comes from another pool), which
// changes from run to run and machine to machine.
struct SpaceOrder {
	// Reads the ids through the pointers, so a space has to be alive whenever it is inserted,
	// looked up or erased. The ids must be unique and must not change while a space is in a set,
	// since two spaces with equal ids count as one element. With ids 3 and 7, the space with 3
	// comes first wherever the two lie in memory.
	bool operator()(const Space2DSW *p_a, const Space2DSW *p_b) const { return p_a->get_id() < p_b->get_id(); }
};

class Physics2DServerSW : public Physics2DServer {
	QVCLASS(Physics2DServerSW, Physics2DServer);

	// The two direct state classes can reach the private owners and flags below, so a change to
	// those members has to take them into account as well.
	friend class Physics2DDirectSpaceStateSW;
	friend class Physics2DDirectBodyStateSW;

	bool active = true;
	int iterations = 8;
	bool doing_sync = false; // between sync and end_sync (or the next step)
	// Starts above zero, so a division by get_last_step() before the first step still gives a
	// finite result: a motion of 2 over 0.001 is 2000.
	real_t last_step = 0.001;

	// These three counters start at zero, so reading them before a step has run gives 0 and not an
	// indeterminate value.
	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	// Has no default here, unlike its neighbours, so the constructor has to assign it before
	// anything reads it. A setting of 1 gives false, the same as 0.
	bool using_threads; // "physics/2d/thread_model" is exactly 2
	// Callbacks run in the middle of a flush; through is_flushing_queries() the code they call can
	// tell that it is inside one.
	bool flushing_queries = false;
	// Areas taken out of their space with events still to report, delivered
	// after every space's at the query flush.
	SelfList<Area2DSW>::List spaceless_monitor_queue;
	// Takes a handle and not a pointer: a callback may free a space during the flush, and a handle
	// can be looked up again where a pointer would dangle. The RID comes by reference, so it has
	// to outlive the call; a reference to one stored inside the space would not if the space were
	// freed.
	void _flush_space_queries(const RID &p_space);
	void _send_profiling_frame(uint64_t p_flush_begin);

	Step2DSW *stepper = nullptr;
	// Holds plain pointers and owns nothing. A space has to leave the set before it is deleted,
	// because the comparison reads its id. Callbacks may activate, deactivate or free spaces, so a
	// loop that calls them cannot count on the set staying as it was.
	Set<Space2DSW *, SpaceOrder> active_spaces; // by creation

	// One object for the whole server and not one per body, so it can stand for only one body at a
	// time.
	Physics2DDirectBodyStateSW *direct_state = nullptr;

	// Each kind of object has its own owner. An RID has the same C++ type whatever it names, so
	// passing a body's RID to an area call compiles, and only the lookup in the owner can tell
	// that it does not belong there.
	RIDPtrOwner<Space2DSW> space_owner;
	RIDPtrOwner<Area2DSW> area_owner;
	RIDPtrOwner<Body2DSW> body_owner;
	RIDPtrOwner<Joint2DSW> joint_owner;

	// Takes the kind as a value, so the eight public shape creators can share one path.
	RID _shape_create(ShapeType p_shape);
	// Works off pending_shape_update_list. It has to run before anything reads the placed shapes
	// of changed objects, or they would be seen as they were before the change.
	void _update_shapes();

public:
	// Typed as this class and not as the base, so it also reaches members that are not part of the
	// abstract interface, such as get_last_step() and the pending shape list.
	static Physics2DServerSW *singletonsw;

	// The length of the last step, how far a body moved in it.
	real_t get_last_step() const { return last_step; }

	RIDPtrOwner<Shape2DSW> shape_owner;
	// The links live in the queued objects themselves, so an object has to be taken off the list
	// before it is destroyed.
	SelfList<CollisionObject2DSW>::List pending_shape_update_list;

	// The collector behind shape_collide and body_collide_shape.
	struct CollCbkData {
		Vector2 valid_dir;
		real_t valid_depth = 0;
		// Each contact reaches the callback as two points, so a buffer meant for max pairs needs 2
		// * max vectors: 16 of them for a max of 8. The default of 0 fits the null ptr, as there
		// is no room for a result until the caller supplies both.
		int max = 0;
		int amount = 0;
		int passed = 0;
		int invalid_by_dir = 0;
		// Borrowed from the caller: the struct has no destructor to release it, and the array must
		// outlive the query that fills it.
		Vector2 *ptr = nullptr;
	};

	// Static so that it can be passed as a plain function pointer; its state travels in
	// p_userdata. That has to point to a CollCbkData, since a cast from void * checks nothing.
	static void _shape_col_cbk(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);

	// The metadata of a shape of any collision object (contacts report it).
	Variant collision_object_shape_metadata(RID p_object, int p_shape) const;

	RID line_shape_create() override;
	RID ray_shape_create() override;
	RID segment_shape_create() override;
	RID circle_shape_create() override;
	RID rectangle_shape_create() override;
	RID capsule_shape_create() override;
	RID convex_polygon_shape_create() override;
	RID concave_polygon_shape_create() override;
	// What the Variant must hold depends on the kind of shape. Areas and bodies refer to a shape
	// by RID and several can use the same one, so new data concerns all of them.
	void shape_set_data(RID p_shape, const Variant &p_data) override;
	void shape_set_custom_solver_bias(RID p_shape, real_t p_bias) override;
	ShapeType shape_get_type(RID p_shape) const override;
	Variant shape_get_data(RID p_shape) const override;
	real_t shape_get_custom_solver_bias(RID p_shape) const override;
	bool shape_collide(RID p_shape_A, const Transform2D &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Transform2D &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count) override;

	RID space_create() override;
	// The order of activation does not matter: if the second space made is activated before the
	// first, the first is still stepped first.
	void space_set_active(RID p_space, bool p_active) override;
	bool space_is_active(RID p_space) const override;
	void space_set_param(RID p_space, SpaceParameter p_param, real_t p_value) override;
	real_t space_get_param(RID p_space, SpaceParameter p_param) const override;
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override;
	void space_set_debug_contacts(RID p_space, int p_max_contacts) override;
	Vector<Vector2> space_get_contacts(RID p_space) const override;
	int space_get_contact_count(RID p_space) const override;

	RID area_create() override;
	// An area can leave its space with events not yet reported; these wait in
	// spaceless_monitor_queue for the next flush.
	void area_set_space(RID p_area, RID p_space) override;
	RID area_get_space(RID p_area) const override;
	void area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) override;
	AreaSpaceOverrideMode area_get_space_override_mode(RID p_area) const override;
	void area_add_shape(RID p_area, RID p_shape, const Transform2D &p_transform = Transform2D(), bool p_disabled = false) override;
	void area_set_shape(RID p_area, int p_shape_idx, RID p_shape) override;
	void area_set_shape_transform(RID p_area, int p_shape_idx, const Transform2D &p_transform) override;
	int area_get_shape_count(RID p_area) const override;
	RID area_get_shape(RID p_area, int p_shape_idx) const override;
	Transform2D area_get_shape_transform(RID p_area, int p_shape_idx) const override;
	// An index is a position and not a lasting handle. After one of three shapes is removed, the
	// other two answer to 0 and 1, so an index kept from before may name a different shape.
	// Removing from the highest index down avoids this.
	void area_remove_shape(RID p_area, int p_shape_idx) override;
	void area_clear_shapes(RID p_area) override;
	void area_set_shape_disabled(RID p_area, int p_shape, bool p_disabled) override;
	void area_attach_object_instance_id(RID p_area, ObjectID p_id) override;
	ObjectID area_get_object_instance_id(RID p_area) const override;
	void area_attach_canvas_instance_id(RID p_area, ObjectID p_id) override;
	ObjectID area_get_canvas_instance_id(RID p_area) const override;
	void area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) override;
	void area_set_transform(RID p_area, const Transform2D &p_transform) override;
	Variant area_get_param(RID p_area, AreaParameter p_param) const override;
	Transform2D area_get_transform(RID p_area) const override;
	void area_set_monitorable(RID p_area, bool p_monitorable) override;
	void area_set_collision_mask(RID p_area, uint32_t p_mask) override;
	void area_set_collision_layer(RID p_area, uint32_t p_layer) override;
	void area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) override;
	void area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) override;
	void area_set_pickable(RID p_area, bool p_pickable) override;

	RID body_create() override;
	void body_set_space(RID p_body, RID p_space) override;
	RID body_get_space(RID p_body) const override;
	void body_set_mode(RID p_body, BodyMode p_mode) override;
	BodyMode body_get_mode(RID p_body) const override;
	void body_add_shape(RID p_body, RID p_shape, const Transform2D &p_transform = Transform2D(), bool p_disabled = false) override;
	void body_set_shape(RID p_body, int p_shape_idx, RID p_shape) override;
	void body_set_shape_transform(RID p_body, int p_shape_idx, const Transform2D &p_transform) override;
	void body_set_shape_metadata(RID p_body, int p_shape_idx, const Variant &p_metadata) override;
	int body_get_shape_count(RID p_body) const override;
	RID body_get_shape(RID p_body, int p_shape_idx) const override;
	Transform2D body_get_shape_transform(RID p_body, int p_shape_idx) const override;
	Variant body_get_shape_metadata(RID p_body, int p_shape_idx) const override;
	void body_remove_shape(RID p_body, int p_shape_idx) override;
	void body_clear_shapes(RID p_body) override;
	void body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) override;
	void body_set_shape_as_one_way_collision(RID p_body, int p_shape_idx, bool p_enable, float p_margin) override;
	void body_attach_object_instance_id(RID p_body, uint32_t p_id) override;
	uint32_t body_get_object_instance_id(RID p_body) const override;
	void body_attach_canvas_instance_id(RID p_body, uint32_t p_id) override;
	uint32_t body_get_canvas_instance_id(RID p_body) const override;
	void body_set_continuous_collision_detection_mode(RID p_body, CCDMode p_mode) override;
	CCDMode body_get_continuous_collision_detection_mode(RID p_body) const override;
	void body_set_collision_layer(RID p_body, uint32_t p_layer) override;
	uint32_t body_get_collision_layer(RID p_body) const override;
	void body_set_collision_mask(RID p_body, uint32_t p_mask) override;
	uint32_t body_get_collision_mask(RID p_body) const override;
	void body_set_param(RID p_body, BodyParameter p_param, float p_value) override;
	float body_get_param(RID p_body, BodyParameter p_param) const override;
	void body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) override;
	Variant body_get_state(RID p_body, BodyState p_state) const override;
	void body_set_applied_force(RID p_body, const Vector2 &p_force) override;
	Vector2 body_get_applied_force(RID p_body) const override;
	void body_set_applied_torque(RID p_body, float p_torque) override;
	float body_get_applied_torque(RID p_body) const override;
	void body_add_central_force(RID p_body, const Vector2 &p_force) override;
	// The offset comes before the force, and both are Vector2, so swapping them compiles. Offset
	// (2, 0) with force (0, 3) gives a torque of 2 * 3 = 6; swapped, it gives -6 and pushes along
	// the wrong axis.
	void body_add_force(RID p_body, const Vector2 &p_offset, const Vector2 &p_force) override;
	void body_add_torque(RID p_body, float p_torque) override;
	// An impulse changes velocity at once, while a force acts over the length of a step. On a mass
	// of 2, an impulse of 10 adds a velocity of 5, but a force of 10 over a step of 0.1 adds 0.5.
	void body_apply_central_impulse(RID p_body, const Vector2 &p_impulse) override;
	void body_apply_torque_impulse(RID p_body, float p_torque) override;
	void body_apply_impulse(RID p_body, const Vector2 &p_offset, const Vector2 &p_impulse) override;
	void body_set_axis_velocity(RID p_body, const Vector2 &p_axis_velocity) override;
	void body_add_collision_exception(RID p_body, RID p_body_b) override;
	void body_remove_collision_exception(RID p_body, RID p_body_b) override;
	void body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) override;
	void body_set_contacts_reported_depth_threshold(RID p_body, float p_threshold) override;
	float body_get_contacts_reported_depth_threshold(RID p_body) const override;
	void body_set_omit_force_integration(RID p_body, bool p_omit) override;
	bool body_is_omitting_force_integration(RID p_body) const override;
	void body_set_max_contacts_reported(RID p_body, int p_contacts) override;
	int body_get_max_contacts_reported(RID p_body) const override;
	void body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata = Variant()) override;
	bool body_collide_shape(RID p_body, int p_body_shape, RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, Vector2 *r_results, int p_result_max, int &r_result_count) override;
	void body_set_pickable(RID p_body, bool p_pickable) override;
	// r_result is null by default, for callers that need only the yes or no, so it has to be
	// checked before it is written. Default arguments of a virtual method come from the static
	// type of the pointer, so these must match the base class or the same call would differ
	// between the two.
	bool body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin = 0.08, MotionResult *r_result = nullptr, bool p_exclude_raycast_shapes = true) override;
	int body_test_ray_separation(RID p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin = 0.08) override;
	Physics2DDirectBodyState *body_get_direct_state(RID p_body) override;

	void joint_set_param(RID p_joint, JointParam p_param, real_t p_value) override;
	real_t joint_get_param(RID p_joint, JointParam p_param) const override;
	void joint_disable_collisions_between_bodies(RID p_joint, const bool p_disabled) override;
	bool joint_is_disabled_collisions_between_bodies(RID p_joint) const override;
	// Without a second body, the first is pinned to a point in the world. A groove joint has no
	// such default and needs both bodies.
	RID pin_joint_create(const Vector2 &p_pos, RID p_body_a, RID p_body_b = RID()) override;
	RID groove_joint_create(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a, RID p_body_b) override;
	RID damped_spring_joint_create(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b = RID()) override;
	// The setters for pin and spring parameters suit only their own kind of joint; joint_get_type
	// tells which one an RID names.
	void pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) override;
	real_t pin_joint_get_param(RID p_joint, PinJointParam p_param) const override;
	void damped_string_joint_set_param(RID p_joint, DampedStringParam p_param, real_t p_value) override;
	real_t damped_string_joint_get_param(RID p_joint, DampedStringParam p_param) const override;
	JointType joint_get_type(RID p_joint) const override;

	// Takes an RID of any kind, so the owners have to be asked in turn which of them knows it.
	// Inside this class an unqualified free() means this method and not the C library function.
	void free(RID p_rid) override;

	void set_active(bool p_active) override;
	void init() override;
	void step(float p_step) override;
	void sync() override;
	void flush_queries() override;
	void end_sync() override;
	void finish() override;

	bool is_flushing_queries() const override { return flushing_queries; }
	int get_process_info(ProcessInfo p_info) override;

	Physics2DServerSW();
	~Physics2DServerSW() override;
};

#endif // QV_PHYSICS_2D_SERVER_SW_H
