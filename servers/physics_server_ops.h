/*
 * Holds a single macro list from which a consumer stamps out code for the 3D physics operations.
 * QV_PS3D_OPS expands to its rows, each row's P3OPn turns the listed types into a numbered
 * parameter list and a matching argument list, and both go to QV_PS3D_X, which the consumer
 * supplies. Macros are expanded where they are used, so the P3OPn helpers may stand after the
 * table, but QV_PS3D_X has to exist before QV_PS3D_OPS is used. The header includes nothing: RID,
 * Variant, the enums and the other types must be in scope at that point. Moving or retyping a row
 * changes every expansion of the table.
 */
#ifndef QV_PHYSICS_SERVER_OPS_H
#define QV_PHYSICS_SERVER_OPS_H

// The 3D physics server's operations, one row each, in slot order. The
// interface (physics_server.h) is generated from this one table.
//
// A row is P3OPn(family, constness, result, name, parameter types...):
//   family  the thread rule of the operation, as the 2D table's rows give
//           it for their proxy; the 3D server is called directly on its
//           own thread (there is no proxy), so the interface reads only
//           the trailing d below:
//           P pooled create (a handle made ahead of time),
//           Q queued (returns nothing, runs later on the server thread),
//           R blocking query (waits for the server thread's result),
//           W blocking call filling the caller's out-parameter,
//           Sn Sf Sz Sv only on the server thread; another thread is
//              refused with null, false, 0 or nothing (direct states and
//              motion tests hand out or fill memory the server is using),
//           H written by hand in the proxy (life cycle, pooled creates with
//              arguments, and callbacks, whose receivers travel as
//              instance ids).
//           A trailing d (Qd, Rd, Sfd...) means the interface declares the
//           operation by hand (it has default arguments); otherwise the
//           same.
//   constness  K const, M not.

#define QV_PS3D_OPS \
	/* shapes */ \
	P3OP1(H, M, RID, shape_create, ShapeType) \
	P3OP2(Q, M, void, shape_set_data, RID, const Variant &) \
	P3OP2(Q, M, void, shape_set_custom_solver_bias, RID, real_t) \
	P3OP1(R, K, ShapeType, shape_get_type, RID) \
	P3OP1(R, K, Variant, shape_get_data, RID) \
	P3OP2(Q, M, void, shape_set_margin, RID, real_t) \
	P3OP1(R, K, real_t, shape_get_margin, RID) \
	P3OP1(R, K, real_t, shape_get_custom_solver_bias, RID) \
	/* spaces */ \
	P3OP0(P, M, RID, space_create) \
	P3OP2(Q, M, void, space_set_active, RID, bool) \
	P3OP1(R, K, bool, space_is_active, RID) \
	P3OP3(Q, M, void, space_set_param, RID, SpaceParameter, real_t) \
	P3OP2(R, K, real_t, space_get_param, RID, SpaceParameter) \
	P3OP1(Sn, M, PhysicsDirectSpaceState *, space_get_direct_state, RID) \
	P3OP2(Q, M, void, space_set_debug_contacts, RID, int) \
	P3OP1(R, K, Vector<Vector3>, space_get_contacts, RID) \
	P3OP1(R, K, int, space_get_contact_count, RID) \
	/* areas */ \
	P3OP0(P, M, RID, area_create) \
	P3OP2(Q, M, void, area_set_space, RID, RID) \
	P3OP1(R, K, RID, area_get_space, RID) \
	P3OP2(Q, M, void, area_set_space_override_mode, RID, AreaSpaceOverrideMode) \
	P3OP1(R, K, AreaSpaceOverrideMode, area_get_space_override_mode, RID) \
	P3OP4(Qd, M, void, area_add_shape, RID, RID, const Transform &, bool) \
	P3OP3(Q, M, void, area_set_shape, RID, int, RID) \
	P3OP3(Q, M, void, area_set_shape_transform, RID, int, const Transform &) \
	P3OP1(R, K, int, area_get_shape_count, RID) \
	P3OP2(R, K, RID, area_get_shape, RID, int) \
	P3OP2(R, K, Transform, area_get_shape_transform, RID, int) \
	P3OP2(Q, M, void, area_remove_shape, RID, int) \
	P3OP1(Q, M, void, area_clear_shapes, RID) \
	P3OP3(Q, M, void, area_set_shape_disabled, RID, int, bool) \
	P3OP2(Q, M, void, area_attach_object_instance_id, RID, ObjectID) \
	P3OP1(R, K, ObjectID, area_get_object_instance_id, RID) \
	P3OP3(Q, M, void, area_set_param, RID, AreaParameter, const Variant &) \
	P3OP2(Q, M, void, area_set_transform, RID, const Transform &) \
	P3OP2(R, K, Variant, area_get_param, RID, AreaParameter) \
	P3OP1(R, K, Transform, area_get_transform, RID) \
	P3OP2(Q, M, void, area_set_collision_mask, RID, uint32_t) \
	P3OP2(Q, M, void, area_set_collision_layer, RID, uint32_t) \
	P3OP2(Q, M, void, area_set_monitorable, RID, bool) \
	P3OP3(H, M, void, area_set_monitor_callback, RID, Object *, const StringName &) \
	P3OP3(H, M, void, area_set_area_monitor_callback, RID, Object *, const StringName &) \
	P3OP2(Q, M, void, area_set_ray_pickable, RID, bool) \
	P3OP1(R, K, bool, area_is_ray_pickable, RID) \
	/* bodies */ \
	P3OP2(Hd, M, RID, body_create, BodyMode, bool) \
	P3OP2(Q, M, void, body_set_space, RID, RID) \
	P3OP1(R, K, RID, body_get_space, RID) \
	P3OP2(Q, M, void, body_set_mode, RID, BodyMode) \
	P3OP1(R, K, BodyMode, body_get_mode, RID) \
	P3OP4(Qd, M, void, body_add_shape, RID, RID, const Transform &, bool) \
	P3OP3(Q, M, void, body_set_shape, RID, int, RID) \
	P3OP3(Q, M, void, body_set_shape_transform, RID, int, const Transform &) \
	P3OP1(R, K, int, body_get_shape_count, RID) \
	P3OP2(R, K, RID, body_get_shape, RID, int) \
	P3OP2(R, K, Transform, body_get_shape_transform, RID, int) \
	P3OP2(Q, M, void, body_remove_shape, RID, int) \
	P3OP1(Q, M, void, body_clear_shapes, RID) \
	P3OP3(Q, M, void, body_set_shape_disabled, RID, int, bool) \
	P3OP2(Q, M, void, body_attach_object_instance_id, RID, uint32_t) \
	P3OP1(R, K, uint32_t, body_get_object_instance_id, RID) \
	P3OP2(Q, M, void, body_set_enable_continuous_collision_detection, RID, bool) \
	P3OP1(R, K, bool, body_is_continuous_collision_detection_enabled, RID) \
	P3OP2(Q, M, void, body_set_collision_layer, RID, uint32_t) \
	P3OP1(R, K, uint32_t, body_get_collision_layer, RID) \
	P3OP2(Q, M, void, body_set_collision_mask, RID, uint32_t) \
	P3OP1(R, K, uint32_t, body_get_collision_mask, RID) \
	P3OP2(Q, M, void, body_set_user_flags, RID, uint32_t) \
	P3OP1(R, K, uint32_t, body_get_user_flags, RID) \
	P3OP3(Q, M, void, body_set_param, RID, BodyParameter, real_t) \
	P3OP2(R, K, real_t, body_get_param, RID, BodyParameter) \
	P3OP2(Q, M, void, body_set_kinematic_safe_margin, RID, real_t) \
	P3OP1(R, K, real_t, body_get_kinematic_safe_margin, RID) \
	P3OP3(Q, M, void, body_set_state, RID, BodyState, const Variant &) \
	P3OP2(R, K, Variant, body_get_state, RID, BodyState) \
	P3OP2(Q, M, void, body_set_applied_force, RID, const Vector3 &) \
	P3OP1(R, K, Vector3, body_get_applied_force, RID) \
	P3OP2(Q, M, void, body_set_applied_torque, RID, const Vector3 &) \
	P3OP1(R, K, Vector3, body_get_applied_torque, RID) \
	P3OP2(Q, M, void, body_add_central_force, RID, const Vector3 &) \
	P3OP3(Q, M, void, body_add_force, RID, const Vector3 &, const Vector3 &) \
	P3OP2(Q, M, void, body_add_torque, RID, const Vector3 &) \
	P3OP2(Q, M, void, body_apply_central_impulse, RID, const Vector3 &) \
	P3OP3(Q, M, void, body_apply_impulse, RID, const Vector3 &, const Vector3 &) \
	P3OP2(Q, M, void, body_apply_torque_impulse, RID, const Vector3 &) \
	P3OP2(Q, M, void, body_set_axis_velocity, RID, const Vector3 &) \
	P3OP3(Q, M, void, body_set_axis_lock, RID, BodyAxis, bool) \
	P3OP2(R, K, bool, body_is_axis_locked, RID, BodyAxis) \
	P3OP2(Q, M, void, body_add_collision_exception, RID, RID) \
	P3OP2(Q, M, void, body_remove_collision_exception, RID, RID) \
	P3OP2(W, M, void, body_get_collision_exceptions, RID, List<RID> *) \
	P3OP2(Q, M, void, body_set_max_contacts_reported, RID, int) \
	P3OP1(R, K, int, body_get_max_contacts_reported, RID) \
	P3OP2(Q, M, void, body_set_contacts_reported_depth_threshold, RID, real_t) \
	P3OP1(R, K, real_t, body_get_contacts_reported_depth_threshold, RID) \
	P3OP2(Q, M, void, body_set_omit_force_integration, RID, bool) \
	P3OP1(R, K, bool, body_is_omitting_force_integration, RID) \
	P3OP4(Hd, M, void, body_set_force_integration_callback, RID, Object *, const StringName &, const Variant &) \
	P3OP2(Q, M, void, body_set_ray_pickable, RID, bool) \
	P3OP1(R, K, bool, body_is_ray_pickable, RID) \
	P3OP1(Sn, M, PhysicsDirectBodyState *, body_get_direct_state, RID) \
	P3OP6(Sfd, M, bool, body_test_motion, RID, const Transform &, const Vector3 &, bool, MotionResult *, bool) \
	P3OP7(Szd, M, int, body_test_ray_separation, RID, const Transform &, bool, Vector3 &, SeparationResult *, int, real_t) \
	/* soft bodies */ \
	P3OP1(Rd, M, RID, soft_body_create, bool) \
	P3OP2(Q, M, void, soft_body_update_visual_server, RID, SoftBodyRedoruRezizeHandler *) \
	P3OP2(Q, M, void, soft_body_set_space, RID, RID) \
	P3OP1(R, K, RID, soft_body_get_space, RID) \
	P3OP2(Q, M, void, soft_body_set_mesh, RID, const Ref<Reference> &) \
	P3OP2(Q, M, void, soft_body_set_collision_layer, RID, uint32_t) \
	P3OP1(R, K, uint32_t, soft_body_get_collision_layer, RID) \
	P3OP2(Q, M, void, soft_body_set_collision_mask, RID, uint32_t) \
	P3OP1(R, K, uint32_t, soft_body_get_collision_mask, RID) \
	P3OP2(Q, M, void, soft_body_add_collision_exception, RID, RID) \
	P3OP2(Q, M, void, soft_body_remove_collision_exception, RID, RID) \
	P3OP2(W, M, void, soft_body_get_collision_exceptions, RID, List<RID> *) \
	P3OP3(Q, M, void, soft_body_set_state, RID, BodyState, const Variant &) \
	P3OP2(R, K, Variant, soft_body_get_state, RID, BodyState) \
	P3OP2(Q, M, void, soft_body_set_transform, RID, const Transform &) \
	P3OP2(R, K, Vector3, soft_body_get_vertex_position, RID, int) \
	P3OP2(Q, M, void, soft_body_set_ray_pickable, RID, bool) \
	P3OP1(R, K, bool, soft_body_is_ray_pickable, RID) \
	P3OP2(Q, M, void, soft_body_set_simulation_precision, RID, int) \
	P3OP1(R, M, int, soft_body_get_simulation_precision, RID) \
	P3OP2(Q, M, void, soft_body_set_total_mass, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_total_mass, RID) \
	P3OP2(Q, M, void, soft_body_set_linear_stiffness, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_linear_stiffness, RID) \
	P3OP2(Q, M, void, soft_body_set_areaAngular_stiffness, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_areaAngular_stiffness, RID) \
	P3OP2(Q, M, void, soft_body_set_volume_stiffness, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_volume_stiffness, RID) \
	P3OP2(Q, M, void, soft_body_set_pressure_coefficient, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_pressure_coefficient, RID) \
	P3OP2(Q, M, void, soft_body_set_pose_matching_coefficient, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_pose_matching_coefficient, RID) \
	P3OP2(Q, M, void, soft_body_set_damping_coefficient, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_damping_coefficient, RID) \
	P3OP2(Q, M, void, soft_body_set_drag_coefficient, RID, real_t) \
	P3OP1(R, M, real_t, soft_body_get_drag_coefficient, RID) \
	P3OP3(Q, M, void, soft_body_move_point, RID, int, const Vector3 &) \
	P3OP2(R, M, Vector3, soft_body_get_point_global_position, RID, int) \
	P3OP2(R, K, Vector3, soft_body_get_point_offset, RID, int) \
	P3OP1(Q, M, void, soft_body_remove_all_pinned_points, RID) \
	P3OP3(Q, M, void, soft_body_pin_point, RID, int, bool) \
	P3OP2(R, M, bool, soft_body_is_point_pinned, RID, int) \
	/* joints */ \
	P3OP1(R, K, JointType, joint_get_type, RID) \
	P3OP2(Q, M, void, joint_set_solver_priority, RID, int) \
	P3OP1(R, K, int, joint_get_solver_priority, RID) \
	P3OP2(Q, M, void, joint_disable_collisions_between_bodies, RID, bool) \
	P3OP1(R, K, bool, joint_is_disabled_collisions_between_bodies, RID) \
	P3OP4(R, M, RID, joint_create_pin, RID, const Vector3 &, RID, const Vector3 &) \
	P3OP3(Q, M, void, pin_joint_set_param, RID, PinJointParam, real_t) \
	P3OP2(R, K, real_t, pin_joint_get_param, RID, PinJointParam) \
	P3OP2(Q, M, void, pin_joint_set_local_a, RID, const Vector3 &) \
	P3OP1(R, K, Vector3, pin_joint_get_local_a, RID) \
	P3OP2(Q, M, void, pin_joint_set_local_b, RID, const Vector3 &) \
	P3OP1(R, K, Vector3, pin_joint_get_local_b, RID) \
	P3OP4(R, M, RID, joint_create_hinge, RID, const Transform &, RID, const Transform &) \
	P3OP6(R, M, RID, joint_create_hinge_simple, RID, const Vector3 &, const Vector3 &, RID, const Vector3 &, const Vector3 &) \
	P3OP3(Q, M, void, hinge_joint_set_param, RID, HingeJointParam, real_t) \
	P3OP2(R, K, real_t, hinge_joint_get_param, RID, HingeJointParam) \
	P3OP3(Q, M, void, hinge_joint_set_flag, RID, HingeJointFlag, bool) \
	P3OP2(R, K, bool, hinge_joint_get_flag, RID, HingeJointFlag) \
	P3OP4(R, M, RID, joint_create_slider, RID, const Transform &, RID, const Transform &) \
	P3OP3(Q, M, void, slider_joint_set_param, RID, SliderJointParam, real_t) \
	P3OP2(R, K, real_t, slider_joint_get_param, RID, SliderJointParam) \
	P3OP4(R, M, RID, joint_create_cone_twist, RID, const Transform &, RID, const Transform &) \
	P3OP3(Q, M, void, cone_twist_joint_set_param, RID, ConeTwistJointParam, real_t) \
	P3OP2(R, K, real_t, cone_twist_joint_get_param, RID, ConeTwistJointParam) \
	P3OP4(R, M, RID, joint_create_generic_6dof, RID, const Transform &, RID, const Transform &) \
	P3OP4(Q, M, void, generic_6dof_joint_set_param, RID, Vector3::Axis, G6DOFJointAxisParam, real_t) \
	P3OP3(R, M, real_t, generic_6dof_joint_get_param, RID, Vector3::Axis, G6DOFJointAxisParam) \
	P3OP4(Q, M, void, generic_6dof_joint_set_flag, RID, Vector3::Axis, G6DOFJointAxisFlag, bool) \
	P3OP3(R, M, bool, generic_6dof_joint_get_flag, RID, Vector3::Axis, G6DOFJointAxisFlag) \
	P3OP2(Q, M, void, generic_6dof_joint_set_precision, RID, int) \
	P3OP1(R, M, int, generic_6dof_joint_get_precision, RID) \
	/* server */ \
	P3OP1(Q, M, void, free, RID) \
	P3OP1(Q, M, void, set_active, bool) \
	P3OP0(H, M, void, init) \
	P3OP1(H, M, void, step, float) \
	P3OP0(H, M, void, sync) \
	P3OP0(Sv, M, void, flush_queries) \
	P3OP0(H, M, void, finish) \
	P3OP0(R, K, bool, is_flushing_queries) \
	P3OP1(R, M, int, get_process_info, ProcessInfo)

// Each row becomes the consumer's
// QV_PS3D_X(family, constness, result, name, (parameters), (arguments))
// with the parameters named p1, p2 ...; the consumer defines QV_PS3D_X,
// uses QV_PS3D_OPS and undefines QV_PS3D_X again.
#define P3OP0(f, c, R, n) QV_PS3D_X(f, c, R, n, (), ())
// The parentheses around the two lists keep their commas from splitting them, so QV_PS3D_X
// receives six arguments however many parameters the operation has. P3OP1(Q, M, void, free, RID)
// gives QV_PS3D_X(Q, M, void, free, (RID p1), (p1)): the name followed by the first list declares
// the function, and the name followed by the second forwards a call. The family and constness
// letters are not pasted here, so they are macro-expanded on the way through; a macro called K, M
// or Q in scope where the table is used would replace them.
#define P3OP1(f, c, R, n, T1) QV_PS3D_X(f, c, R, n, (T1 p1), (p1))
// The digit in the macro's name must equal the number of types after the operation's name; one too
// many or too few stops the build where the table is used. The preprocessor splits at commas
// outside parentheses, so a template type with two arguments would count as two types, while
// List<RID> * has no comma and passes whole. That pointer is how the W rows return their result:
// body_get_collision_exceptions becomes (RID p1, List<RID> * p2) with a void result, and the list
// behind p2 is what gets filled.
#define P3OP2(f, c, R, n, T1, T2) QV_PS3D_X(f, c, R, n, (T1 p1, T2 p2), (p1, p2))
// A row gives types and no names, so parameters are told apart by position alone. body_add_force
// becomes (RID p1, const Vector3 & p2, const Vector3 & p3), and exchanging the two vectors would
// change no type, so the compiler cannot notice it. Where the types differ, as in area_set_shape
// with (RID p1, int p2, RID p3), a new order alters the signature: a class that still declares the
// old one no longer overrides a virtual function generated from the row.
#define P3OP3(f, c, R, n, T1, T2, T3) QV_PS3D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3), (p1, p2, p3))
// Each type is written directly before its parameter's name, which suits values, pointers and
// references; an array or function pointer type would need a typedef first. References stay
// references: joint_create_pin gives (RID p1, const Vector3 & p2, RID p3, const Vector3 & p4). A
// consumer that stores the arguments to run the call later therefore has to strip the reference
// and keep a copy, because the caller's object may be gone by then. A row has no column for
// default values, so area_add_shape and body_add_shape need the d in their family.
#define P3OP4(f, c, R, n, T1, T2, T3, T4) QV_PS3D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4), (p1, p2, p3, p4))
// No row has five parameters, so the series steps from four to six; an operation with five would
// first need its own helper in the same pattern. joint_create_hinge_simple repeats RID, vector,
// vector twice, as p1 to p3 and then p4 to p6, so the two halves have identical types and can be
// exchanged without a compile error. In body_test_motion the result pointer is p5, between the
// bools p4 and p6.
#define P3OP6(f, c, R, n, T1, T2, T3, T4, T5, T6) QV_PS3D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6), (p1, p2, p3, p4, p5, p6))
// Used by body_test_ray_separation, whose p4 is a Vector3 & without const. The argument list names
// the parameters themselves, so forwarding (p1, p2, p3, p4, p5, p6, p7) binds p4 to the caller's
// own variable and what the callee writes reaches it. A consumer that copied its arguments first
// would lose that result. The pointer p5 and the int p6 travel as two separate arguments; nothing
// in the row ties one to the other.
#define P3OP7(f, c, R, n, T1, T2, T3, T4, T5, T6, T7) QV_PS3D_X(f, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7), (p1, p2, p3, p4, p5, p6, p7))

// Constness columns as qualifiers.
#define QV_PS3D_CONST_K const
#define QV_PS3D_CONST_M
// Pasting builds the name of one of the two macros above, so QV_PS3D_CONST(K) gives const and
// QV_PS3D_CONST(M) gives nothing; another letter leaves an unknown identifier and the build fails.
// It belongs after the parameter list inside QV_PS3D_X, where the column's letter has already
// replaced the macro parameter. Constness is part of a member function's signature: changing a row
// from M to K means that overriding classes must gain const too, or they no longer override it.
// Several soft body and 6dof getters are M, so a call through a const pointer is refused for them.
#define QV_PS3D_CONST(c) QV_PS3D_CONST_##c

#endif // QV_PHYSICS_SERVER_OPS_H
