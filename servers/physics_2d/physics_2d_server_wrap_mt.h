#ifndef QV_PHYSICS_2D_SERVER_WRAP_MT_H
#define QV_PHYSICS_2D_SERVER_WRAP_MT_H

// Physics2DServerWrapMT: the threaded proxy. It owns the built-in server
// and makes the whole interface callable from any thread while the server
// itself runs on one, the server thread: the proxy's own physics thread
// (thread model 2 and above) or the thread that built it (model 1).
//
// On the server thread every call passes straight through. From any other
// thread a setter is queued and returns at once; a getter waits until the
// server thread has run it and everything queued before it; creates take a
// handle made ahead of time from a pool of their kind. Direct states,
// motion tests and shape collision answer only on the main thread. With its
// own thread, step only queues the step, and the next sync waits for it.
// Callback receivers travel as instance ids, never as raw pointers.

#include "core/base/mutex.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/templates/command_queue_mt.h"
#include "core/templates/list.h"
#include "servers/physics_2d_server.h"

#include <atomic>

class Physics2DServerWrapMT : public Physics2DServer {
	enum Pool {
		POOL_line_shape_create,
		POOL_ray_shape_create,
		POOL_segment_shape_create,
		POOL_circle_shape_create,
		POOL_rectangle_shape_create,
		POOL_capsule_shape_create,
		POOL_convex_polygon_shape_create,
		POOL_concave_polygon_shape_create,
		POOL_space_create,
		POOL_area_create,
		POOL_body_create,
		POOL_MAX
	};

	Physics2DServer *wrapped_server; // owned
	mutable CommandQueueMT command_queue;
	std::atomic<Thread::ID> server_thread_id{ 0 }; // 0 until the physics thread runs (own thread)
	Thread::ID main_thread; // the thread that built the proxy
	std::atomic<bool> exit_requested{ false }; // physics thread only
	Thread *physics_thread = nullptr;
	std::atomic<bool> thread_ready{ false };
	bool has_own_thread;
	Semaphore *step_done = nullptr; // posted after each step on the physics thread
	bool first_sync = true; // the first sync has no step to wait for
	Mutex *pool_mutex;
	int pool_size; // handles made per refill, at least 1
	List<RID> pools[POOL_MAX];

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit() { exit_requested = true; }
	void thread_step(real_t p_delta);
	int _refill(int p_pool);
	RID _pool_take(int p_pool);
	void _area_set_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method);
	void _area_set_area_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method);
	void _body_set_force_integration_callback_by_id(RID p_body, ObjectID p_receiver, StringName p_method, Variant p_udata);

	bool _on_server_thread() const { return Thread::get_caller_id() == server_thread_id; }

public:
	RID line_shape_create() override;
	RID ray_shape_create() override;
	RID segment_shape_create() override;
	RID circle_shape_create() override;
	RID rectangle_shape_create() override;
	RID capsule_shape_create() override;
	RID convex_polygon_shape_create() override;
	RID concave_polygon_shape_create() override;
	void shape_set_data(RID p_shape, const Variant &p_data) override;
	void shape_set_custom_solver_bias(RID p_shape, real_t p_bias) override;
	ShapeType shape_get_type(RID p_shape) const override;
	Variant shape_get_data(RID p_shape) const override;
	real_t shape_get_custom_solver_bias(RID p_shape) const override;
	bool shape_collide(RID p_shape_A, const Transform2D &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Transform2D &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count) override;
	RID space_create() override;
	void space_set_active(RID p_space, bool p_active) override;
	bool space_is_active(RID p_space) const override;
	void space_set_param(RID p_space, SpaceParameter p_param, real_t p_value) override;
	real_t space_get_param(RID p_space, SpaceParameter p_param) const override;
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override;
	void space_set_debug_contacts(RID p_space, int p_max_contacts) override;
	Vector<Vector2> space_get_contacts(RID p_space) const override;
	int space_get_contact_count(RID p_space) const override;
	RID area_create() override;
	void area_set_space(RID p_area, RID p_space) override;
	RID area_get_space(RID p_area) const override;
	void area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) override;
	AreaSpaceOverrideMode area_get_space_override_mode(RID p_area) const override;
	void area_add_shape(RID p_area, RID p_shape, const Transform2D &p_transform, bool p_disabled) override;
	void area_set_shape(RID p_area, int p_shape_idx, RID p_shape) override;
	void area_set_shape_transform(RID p_area, int p_shape_idx, const Transform2D &p_transform) override;
	int area_get_shape_count(RID p_area) const override;
	RID area_get_shape(RID p_area, int p_shape_idx) const override;
	Transform2D area_get_shape_transform(RID p_area, int p_shape_idx) const override;
	void area_remove_shape(RID p_area, int p_shape_idx) override;
	void area_clear_shapes(RID p_area) override;
	void area_set_shape_disabled(RID p_area, int p_shape, bool p_disabled) override;
	void area_attach_object_instance_id(RID p_area, ObjectID p_id) override;
	ObjectID area_get_object_instance_id(RID p_area) const override;
	void area_attach_canvas_instance_id(RID p_area, ObjectID p_id) override;
	ObjectID area_get_canvas_instance_id(RID p_area) const override;
	void area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) override;
	void area_set_transform(RID p_area, const Transform2D &p_transform) override;
	Variant area_get_param(RID p_parea, AreaParameter p_param) const override;
	Transform2D area_get_transform(RID p_area) const override;
	void area_set_collision_mask(RID p_area, uint32_t p_mask) override;
	void area_set_collision_layer(RID p_area, uint32_t p_layer) override;
	void area_set_monitorable(RID p_area, bool p_monitorable) override;
	void area_set_pickable(RID p_area, bool p_pickable) override;
	RID body_create() override;
	void body_set_space(RID p_body, RID p_space) override;
	RID body_get_space(RID p_body) const override;
	void body_set_mode(RID p_body, BodyMode p_mode) override;
	BodyMode body_get_mode(RID p_body) const override;
	void body_add_shape(RID p_body, RID p_shape, const Transform2D &p_transform, bool p_disabled) override;
	void body_set_shape(RID p_body, int p_shape_idx, RID p_shape) override;
	void body_set_shape_transform(RID p_body, int p_shape_idx, const Transform2D &p_transform) override;
	void body_set_shape_metadata(RID p_body, int p_shape_idx, const Variant &p_metadata) override;
	int body_get_shape_count(RID p_body) const override;
	RID body_get_shape(RID p_body, int p_shape_idx) const override;
	Transform2D body_get_shape_transform(RID p_body, int p_shape_idx) const override;
	Variant body_get_shape_metadata(RID p_body, int p_shape_idx) const override;
	void body_set_shape_disabled(RID p_body, int p_shape, bool p_disabled) override;
	void body_set_shape_as_one_way_collision(RID p_body, int p_shape, bool p_enabled, float p_margin) override;
	void body_remove_shape(RID p_body, int p_shape_idx) override;
	void body_clear_shapes(RID p_body) override;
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
	void body_add_force(RID p_body, const Vector2 &p_offset, const Vector2 &p_force) override;
	void body_add_torque(RID p_body, float p_torque) override;
	void body_apply_central_impulse(RID p_body, const Vector2 &p_impulse) override;
	void body_apply_torque_impulse(RID p_body, float p_torque) override;
	void body_apply_impulse(RID p_body, const Vector2 &p_offset, const Vector2 &p_impulse) override;
	void body_set_axis_velocity(RID p_body, const Vector2 &p_axis_velocity) override;
	void body_add_collision_exception(RID p_body, RID p_body_b) override;
	void body_remove_collision_exception(RID p_body, RID p_body_b) override;
	void body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) override;
	void body_set_max_contacts_reported(RID p_body, int p_contacts) override;
	int body_get_max_contacts_reported(RID p_body) const override;
	void body_set_contacts_reported_depth_threshold(RID p_body, float p_threshold) override;
	float body_get_contacts_reported_depth_threshold(RID p_body) const override;
	void body_set_omit_force_integration(RID p_body, bool p_omit) override;
	bool body_is_omitting_force_integration(RID p_body) const override;
	bool body_collide_shape(RID p_body, int p_body_shape, RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, Vector2 *r_results, int p_result_max, int &r_result_count) override;
	void body_set_pickable(RID p_body, bool p_pickable) override;
	Physics2DDirectBodyState *body_get_direct_state(RID p_body) override;
	bool body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, MotionResult *r_result, bool p_exclude_raycast_shapes) override;
	int body_test_ray_separation(RID p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin) override;
	void joint_set_param(RID p_joint, JointParam p_param, real_t p_value) override;
	real_t joint_get_param(RID p_joint, JointParam p_param) const override;
	void joint_disable_collisions_between_bodies(RID p_joint, const bool p_disable) override;
	bool joint_is_disabled_collisions_between_bodies(RID p_joint) const override;
	RID pin_joint_create(const Vector2 &p_anchor, RID p_body_a, RID p_body_b) override;
	RID groove_joint_create(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a, RID p_body_b) override;
	RID damped_spring_joint_create(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b) override;
	void pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) override;
	real_t pin_joint_get_param(RID p_joint, PinJointParam p_param) const override;
	void damped_string_joint_set_param(RID p_joint, DampedStringParam p_param, real_t p_value) override;
	real_t damped_string_joint_get_param(RID p_joint, DampedStringParam p_param) const override;
	JointType joint_get_type(RID p_joint) const override;
	void free(RID p_rid) override;
	void set_active(bool p_active) override;
	bool is_flushing_queries() const override;
	int get_process_info(ProcessInfo p_info) override;
	void area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) override;
	void area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) override;
	void body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata = Variant()) override;

	void init() override;
	void step(float p_step) override;
	void sync() override;
	void flush_queries() override;
	void end_sync() override;
	void finish() override;

	// The wrapped server; for tests and start-up.
	Physics2DServer *get_wrapped_server() const { return wrapped_server; }

	Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread);
	~Physics2DServerWrapMT() override;
};

#endif // QV_PHYSICS_2D_SERVER_WRAP_MT_H
