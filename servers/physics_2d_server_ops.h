#ifndef QV_PHYSICS_2D_SERVER_OPS_H
#define QV_PHYSICS_2D_SERVER_OPS_H

// The 2D physics server's operations, one row each, in declaration order.
// The interface (physics_2d_server.h) and the threaded proxy
// (servers/physics_2d/physics_2d_server_wrap_mt) are both generated from
// this one table, so an operation cannot be added to the interface without
// the proxy carrying it, nor change its signature in one and not the other.
//
// A row is P2OPn(family, constness, result, name, parameter types...):
//   family  how the threaded proxy carries the call:
//           P pooled create,
//           Q queued (returns nothing, runs later on the server thread),
//           R blocking query (waits for the server thread's result),
//           W blocking call filling the caller's out-parameter,
//           D direct on the caller's thread, whatever it is,
//           Mf Mn Mz Mv main thread only; another thread is refused and
//              gets false, null, 0 or an empty array,
//           H written by hand in the proxy (life cycle and callbacks,
//              whose receivers travel as instance ids).
//           A trailing d (Qd, Rd, Mfd...) means the interface declares the
//           operation by hand (it has default arguments); otherwise the
//           same.
//   constness  K const, M not.

#define QV_PS2D_OPS \
	/* shapes */ \
	P2OP0(P, M, RID, line_shape_create) \
	P2OP0(P, M, RID, ray_shape_create) \
	P2OP0(P, M, RID, segment_shape_create) \
	P2OP0(P, M, RID, circle_shape_create) \
	P2OP0(P, M, RID, rectangle_shape_create) \
	P2OP0(P, M, RID, capsule_shape_create) \
	P2OP0(P, M, RID, convex_polygon_shape_create) \
	P2OP0(P, M, RID, concave_polygon_shape_create) \
	P2OP2(Q, M, void, shape_set_data, RID, const Variant &) \
	P2OP2(Q, M, void, shape_set_custom_solver_bias, RID, real_t) \
	P2OP1(R, K, ShapeType, shape_get_type, RID) \
	P2OP1(R, K, Variant, shape_get_data, RID) \
	P2OP1(R, K, real_t, shape_get_custom_solver_bias, RID) \
	P2OP9(Mf, M, bool, shape_collide, RID, const Transform2D &, const Vector2 &, RID, const Transform2D &, const Vector2 &, Vector2 *, int, int &) \
	/* spaces */ \
	P2OP0(P, M, RID, space_create) \
	P2OP2(Q, M, void, space_set_active, RID, bool) \
	P2OP1(R, K, bool, space_is_active, RID) \
	P2OP3(Q, M, void, space_set_param, RID, SpaceParameter, real_t) \
	P2OP2(R, K, real_t, space_get_param, RID, SpaceParameter) \
	P2OP1(Mn, M, Physics2DDirectSpaceState *, space_get_direct_state, RID) \
	P2OP2(Q, M, void, space_set_debug_contacts, RID, int) \
	P2OP1(Mv, K, Vector<Vector2>, space_get_contacts, RID) \
	P2OP1(Mz, K, int, space_get_contact_count, RID) \
	/* areas */ \
	P2OP0(P, M, RID, area_create) \
	P2OP2(Q, M, void, area_set_space, RID, RID) \
	P2OP1(R, K, RID, area_get_space, RID) \
	P2OP2(Q, M, void, area_set_space_override_mode, RID, AreaSpaceOverrideMode) \
	P2OP1(R, K, AreaSpaceOverrideMode, area_get_space_override_mode, RID) \
	P2OP4(Qd, M, void, area_add_shape, RID, RID, const Transform2D &, bool) \
	P2OP3(Q, M, void, area_set_shape, RID, int, RID) \
	P2OP3(Q, M, void, area_set_shape_transform, RID, int, const Transform2D &) \
	P2OP1(R, K, int, area_get_shape_count, RID) \
	P2OP2(R, K, RID, area_get_shape, RID, int) \
	P2OP2(R, K, Transform2D, area_get_shape_transform, RID, int) \
	P2OP2(Q, M, void, area_remove_shape, RID, int) \
	P2OP1(Q, M, void, area_clear_shapes, RID) \
	P2OP3(Q, M, void, area_set_shape_disabled, RID, int, bool) \
	P2OP2(Q, M, void, area_attach_object_instance_id, RID, ObjectID) \
	P2OP1(R, K, ObjectID, area_get_object_instance_id, RID) \
	P2OP2(Q, M, void, area_attach_canvas_instance_id, RID, ObjectID) \
	P2OP1(R, K, ObjectID, area_get_canvas_instance_id, RID) \
	P2OP3(Q, M, void, area_set_param, RID, AreaParameter, const Variant &) \
	P2OP2(Q, M, void, area_set_transform, RID, const Transform2D &) \
	P2OP2(R, K, Variant, area_get_param, RID, AreaParameter) \
	P2OP1(R, K, Transform2D, area_get_transform, RID) \
	P2OP2(Q, M, void, area_set_collision_mask, RID, uint32_t) \
	P2OP2(Q, M, void, area_set_collision_layer, RID, uint32_t) \
	P2OP2(Q, M, void, area_set_monitorable, RID, bool) \
	P2OP2(Q, M, void, area_set_pickable, RID, bool) \
	P2OP3(H, M, void, area_set_monitor_callback, RID, Object *, const StringName &) \
	P2OP3(H, M, void, area_set_area_monitor_callback, RID, Object *, const StringName &) \
	/* bodies */ \
	P2OP0(P, M, RID, body_create) \
	P2OP2(Q, M, void, body_set_space, RID, RID) \
	P2OP1(R, K, RID, body_get_space, RID) \
	P2OP2(Q, M, void, body_set_mode, RID, BodyMode) \
	P2OP1(R, K, BodyMode, body_get_mode, RID) \
	P2OP4(Qd, M, void, body_add_shape, RID, RID, const Transform2D &, bool) \
	P2OP3(Q, M, void, body_set_shape, RID, int, RID) \
	P2OP3(Q, M, void, body_set_shape_transform, RID, int, const Transform2D &) \
	P2OP3(Q, M, void, body_set_shape_metadata, RID, int, const Variant &) \
	P2OP1(R, K, int, body_get_shape_count, RID) \
	P2OP2(R, K, RID, body_get_shape, RID, int) \
	P2OP2(R, K, Transform2D, body_get_shape_transform, RID, int) \
	P2OP2(R, K, Variant, body_get_shape_metadata, RID, int) \
	P2OP3(Q, M, void, body_set_shape_disabled, RID, int, bool) \
	P2OP4(Qd, M, void, body_set_shape_as_one_way_collision, RID, int, bool, float) \
	P2OP2(Q, M, void, body_remove_shape, RID, int) \
	P2OP1(Q, M, void, body_clear_shapes, RID) \
	P2OP2(Q, M, void, body_attach_object_instance_id, RID, uint32_t) \
	P2OP1(R, K, uint32_t, body_get_object_instance_id, RID) \
	P2OP2(Q, M, void, body_attach_canvas_instance_id, RID, uint32_t) \
	P2OP1(R, K, uint32_t, body_get_canvas_instance_id, RID) \
	P2OP2(Q, M, void, body_set_continuous_collision_detection_mode, RID, CCDMode) \
	P2OP1(R, K, CCDMode, body_get_continuous_collision_detection_mode, RID) \
	P2OP2(Q, M, void, body_set_collision_layer, RID, uint32_t) \
	P2OP1(R, K, uint32_t, body_get_collision_layer, RID) \
	P2OP2(Q, M, void, body_set_collision_mask, RID, uint32_t) \
	P2OP1(R, K, uint32_t, body_get_collision_mask, RID) \
	P2OP3(Q, M, void, body_set_param, RID, BodyParameter, float) \
	P2OP2(R, K, float, body_get_param, RID, BodyParameter) \
	P2OP3(Q, M, void, body_set_state, RID, BodyState, const Variant &) \
	P2OP2(R, K, Variant, body_get_state, RID, BodyState) \
	P2OP2(Q, M, void, body_set_applied_force, RID, const Vector2 &) \
	P2OP1(R, K, Vector2, body_get_applied_force, RID) \
	P2OP2(Q, M, void, body_set_applied_torque, RID, float) \
	P2OP1(R, K, float, body_get_applied_torque, RID) \
	P2OP2(Q, M, void, body_add_central_force, RID, const Vector2 &) \
	P2OP3(Q, M, void, body_add_force, RID, const Vector2 &, const Vector2 &) \
	P2OP2(Q, M, void, body_add_torque, RID, float) \
	P2OP2(Q, M, void, body_apply_central_impulse, RID, const Vector2 &) \
	P2OP2(Q, M, void, body_apply_torque_impulse, RID, float) \
	P2OP3(Q, M, void, body_apply_impulse, RID, const Vector2 &, const Vector2 &) \
	P2OP2(Q, M, void, body_set_axis_velocity, RID, const Vector2 &) \
	P2OP2(Q, M, void, body_add_collision_exception, RID, RID) \
	P2OP2(Q, M, void, body_remove_collision_exception, RID, RID) \
	P2OP2(W, M, void, body_get_collision_exceptions, RID, List<RID> *) \
	P2OP2(Q, M, void, body_set_max_contacts_reported, RID, int) \
	P2OP1(R, K, int, body_get_max_contacts_reported, RID) \
	P2OP2(Q, M, void, body_set_contacts_reported_depth_threshold, RID, float) \
	P2OP1(R, K, float, body_get_contacts_reported_depth_threshold, RID) \
	P2OP2(Q, M, void, body_set_omit_force_integration, RID, bool) \
	P2OP1(R, K, bool, body_is_omitting_force_integration, RID) \
	P2OP4(Hd, M, void, body_set_force_integration_callback, RID, Object *, const StringName &, const Variant &) \
	P2OP8(D, M, bool, body_collide_shape, RID, int, RID, const Transform2D &, const Vector2 &, Vector2 *, int, int &) \
	P2OP2(Q, M, void, body_set_pickable, RID, bool) \
	P2OP1(Mn, M, Physics2DDirectBodyState *, body_get_direct_state, RID) \
	P2OP7(Mfd, M, bool, body_test_motion, RID, const Transform2D &, const Vector2 &, bool, real_t, MotionResult *, bool) \
	P2OP7(Mfd, M, int, body_test_ray_separation, RID, const Transform2D &, bool, Vector2 &, SeparationResult *, int, float) \
	/* joints */ \
	P2OP3(Q, M, void, joint_set_param, RID, JointParam, real_t) \
	P2OP2(R, K, real_t, joint_get_param, RID, JointParam) \
	P2OP2(Q, M, void, joint_disable_collisions_between_bodies, RID, const bool) \
	P2OP1(R, K, bool, joint_is_disabled_collisions_between_bodies, RID) \
	P2OP3(Rd, M, RID, pin_joint_create, const Vector2 &, RID, RID) \
	P2OP5(Rd, M, RID, groove_joint_create, const Vector2 &, const Vector2 &, const Vector2 &, RID, RID) \
	P2OP4(Rd, M, RID, damped_spring_joint_create, const Vector2 &, const Vector2 &, RID, RID) \
	P2OP3(Q, M, void, pin_joint_set_param, RID, PinJointParam, real_t) \
	P2OP2(R, K, real_t, pin_joint_get_param, RID, PinJointParam) \
	P2OP3(Q, M, void, damped_string_joint_set_param, RID, DampedStringParam, real_t) \
	P2OP2(R, K, real_t, damped_string_joint_get_param, RID, DampedStringParam) \
	P2OP1(R, K, JointType, joint_get_type, RID) \
	/* server */ \
	P2OP1(Q, M, void, free, RID) \
	P2OP1(Q, M, void, set_active, bool) \
	P2OP0(H, M, void, init) \
	P2OP1(H, M, void, step, float) \
	P2OP0(H, M, void, sync) \
	P2OP0(D, M, void, flush_queries) \
	P2OP0(D, M, void, end_sync) \
	P2OP0(H, M, void, finish) \
	P2OP0(D, K, bool, is_flushing_queries) \
	P2OP1(D, M, int, get_process_info, ProcessInfo)

// Each row becomes the consumer's
// QV_PS2D_X(family, constness, result, name, (parameters), (arguments))
// with the parameters named p1, p2 ...; the consumer defines QV_PS2D_X,
// uses QV_PS2D_OPS and undefines QV_PS2D_X again.
#define P2OP0(f, c, R, n) QV_PS2D_X(f, c, R, n, (), ())
#define P2OP1(f, c, R, n, T1) QV_PS2D_X(f, c, R, n, (T1 p1), (p1))
#define P2OP2(f, c, R, n, T1, T2) QV_PS2D_X(f, c, R, n, (T1 p1, T2 p2), (p1, p2))
#define P2OP3(f, c, R, n, T1, T2, T3) QV_PS2D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3), (p1, p2, p3))
#define P2OP4(f, c, R, n, T1, T2, T3, T4) QV_PS2D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4), (p1, p2, p3, p4))
#define P2OP5(f, c, R, n, T1, T2, T3, T4, T5) QV_PS2D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5), (p1, p2, p3, p4, p5))
#define P2OP7(f, c, R, n, T1, T2, T3, T4, T5, T6, T7) QV_PS2D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7), (p1, p2, p3, p4, p5, p6, p7))
#define P2OP8(f, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8) QV_PS2D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8), (p1, p2, p3, p4, p5, p6, p7, p8))
#define P2OP9(f, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8, T9) QV_PS2D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8, T9 p9), (p1, p2, p3, p4, p5, p6, p7, p8, p9))

// Constness columns as qualifiers.
#define QV_PS2D_CONST_K const
#define QV_PS2D_CONST_M
#define QV_PS2D_CONST(c) QV_PS2D_CONST_##c

#endif // QV_PHYSICS_2D_SERVER_OPS_H
