/*
 * Declares a server whose state sits in five typed handle owners, a set of active spaces and a few
 * flags that say which phase of the frame it is in. An operation finds its record through the
 * owner of the expected kind and forwards to it. Shape edits on areas and bodies can wait in a
 * list shared with those objects until _update_shapes works it off. init has to come first, since
 * it makes the stepper and the one direct body state. After that flush_queries opens the phase in
 * which direct states may be taken, and the next step closes it.
 */
#ifndef QV_PHYSICS_SERVER_SW_H
#define QV_PHYSICS_SERVER_SW_H

// PhysicsServerSW: the engine's own 3D physics, registered as
// "QuovenPhysics". It owns shapes, spaces, areas, bodies and joints behind
// RID handles, steps every active space (in creation order) and delivers
// force-integration and area monitor callbacks in flush_queries. Direct
// states are handed out only from flush_queries until the next step, and
// never for a space being stepped.
//
// Handles are checked: one that names nothing of the kind an operation
// expects (null, freed, of another kind or another server) is reported and
// the operation does nothing. Values from outside holding a NaN or an
// infinity are refused with a report. Freeing a body detaches its joints,
// and the direct body state lets go of it.
//
// The server is called directly, on one thread at a time: there is no
// proxy carrying calls from other threads to it.

#include "core/templates/local_vector.h"
#include "core/templates/self_list.h"
#include "core/templates/set.h"
#include "servers/physics/body_direct_state_sw.h"
#include "servers/physics/joints/joint_sw.h"
#include "servers/physics/rid_ptr_owner_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"
#include "servers/physics/step_sw.h"

// Compares ids and not addresses, so the order in which spaces are visited does not depend on
// where the allocator put them. A space with id 3 comes before one with id 7 even if it lies at a
// higher address. Two spaces with equal ids would count as one entry, and an id must not change
// while its space is in a set.
struct SpaceSWOrder {
	// A strict less-than: a space compared with itself gives false, which is how the set
	// recognises it as the same entry. Both pointers are followed, so neither may be null.
	bool operator()(const SpaceSW *p_a, const SpaceSW *p_b) const { return p_a->get_id() < p_b->get_id(); }
};

// The definitions are split by subject: the joint operations are in physics_server_sw_joints.cpp,
// those of areas and bodies in physics_server_sw_objects.cpp. Both use the private owners and
// helpers declared here, so a change to one of those touches both.
class PhysicsServerSW : public PhysicsServer {
	QVCLASS(PhysicsServerSW, PhysicsServer);

	// Opens the private members to the direct space state, so renaming or changing one of them can
	// break that class too.
	friend class PhysicsDirectSpaceStateSW;

	bool active = true;
	int iterations = 8; // solver sweeps per pass
	// While this is false, body_get_direct_state refuses every body, whether it is in a space or
	// not. It covers a longer stretch than flushing_queries, which is true just while callbacks
	// run.
	bool doing_sync = false; // from flush_queries until the next step

	int island_count = 0; // of the last step, over the active spaces
	int active_objects = 0;
	int collision_pairs = 0;

	// Makes area_set_monitorable and the two set_shape_disabled operations refuse an object that
	// is in a space. An object in no space may still be changed during that time.
	bool flushing_queries = false; // while callbacks run

	StepSW *stepper = nullptr; // made by init
	// Holds plain pointers, so a space has to leave the set before its record is deleted, or the
	// next walk over the set would follow a dead pointer.
	Set<SpaceSW *, SpaceSWOrder> active_spaces; // by creation

	// One object serves all bodies: body_get_direct_state points its body field at the body asked
	// for and returns this same pointer. Until init has run it is null, and that operation writes
	// through it without a test.
	PhysicsDirectBodyStateSW *direct_state = nullptr; // made by init

	// One owner for each kind is what catches a handle of the wrong kind: a joint's RID looked up
	// in body_owner gives null, and the operation stops there. A RID by itself does not say what
	// it names, so code that accepts several kinds has to ask several owners.
	RIDPtrOwnerSW<ShapeSW> shape_owner;
	RIDPtrOwnerSW<SpaceSW> space_owner;
	RIDPtrOwnerSW<AreaSW> area_owner;
	RIDPtrOwnerSW<BodySW> body_owner;
	RIDPtrOwnerSW<JointSW> joint_owner;

	// area_create and body_create pass the address of this list to the objects they make, so it
	// must stay in place for as long as any of them lives.
	SelfList<CollisionObjectSW>::List pending_shape_update_list;
	// Areas taken out of their space with events still to report, delivered
	// after every space's at the query flush.
	SelfList<AreaSW>::List spaceless_monitor_queue;

	// The query flush's copies, kept for their storage.
	LocalVector<RID> flush_spaces;

	// Works off pending_shape_update_list. The impulse operations, body_set_axis_velocity,
	// body_test_motion and body_test_ray_separation call it before they use the body, so that
	// shape edits made earlier in the same frame already count.
	void _update_shapes();
	// Takes a handle where a pointer would do for a single space: a callback run for one space may
	// free another, and a handle can be looked up afresh and found missing, while a pointer would
	// dangle.
	void _flush_space_queries(const RID &p_space);
	void _send_profiling_frame(uint64_t p_flush_begin);
	void _free_body(BodySW *p_body);
	void _free_area(AreaSW *p_area);
	// Joints outlive the bodies they connect, so each has to be told that its body is going. A
	// joint then answers is_detached, which joint_disable_collisions_between_bodies tests before
	// it follows the body pointers.
	void _detach_joints_of(BodySW *p_body);
	// Shared last step of the joint creations. The joint must be fully constructed, with its
	// bodies already checked.
	RID _make_joint(JointSW *p_joint);

public:
	// Typed as this class and not as PhysicsServer, so that code of this server can reach what the
	// general interface lacks, such as get_shape and get_collision_object.
	static PhysicsServerSW *singletonsw;

	// Collects the contact pairs of a shape query: while there is room a
	// pair is appended, then a pair replaces the closest-together stored
	// one unless it is closer together itself (the deepest pairs stay).
	struct PointPairCollector {
		// Counts pairs, not vectors: with max_pairs at 4, points needs room for 8 Vector3. The
		// caller supplies that array and keeps ownership of it; the default null goes with a limit
		// of 0.
		int max_pairs = 0;
		// Has to start at 0 for each new query. Afterwards it tells how much of the array was
		// filled: 3 means that six vectors are valid and the rest are untouched.
		int pair_count = 0;
		Vector3 *points = nullptr; // 2 * max_pairs: point on the first shape, then on the second
	};
	// Static, with its state passed through p_userdata, so it can serve as a plain function
	// pointer. p_userdata must point to a PointPairCollector, as a void pointer carries no type to
	// check. With max_pairs at 2 and stored pairs 0.1 and 0.3 apart, a new pair 0.2 apart takes
	// the place of the 0.1 one, and a pair 0.05 apart is dropped.
	static void _shape_col_cbk(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

	// For the queries: the records behind handles, or null.
	ShapeSW *get_shape(RID p_shape) const { return shape_owner.get_or_null(p_shape); }
	// Areas and bodies have separate owners but share the base CollisionObjectSW, so a query that
	// may meet either gets the common part here. The caller has to test the result before using
	// it.
	CollisionObjectSW *get_collision_object(RID p_object) const;

	RID shape_create(ShapeType p_shape) override;
	// Comes before area_set_shape and body_set_shape: both refuse a shape that does not answer
	// is_configured.
	void shape_set_data(RID p_shape, const Variant &p_data) override;
	void shape_set_custom_solver_bias(RID p_shape, real_t p_bias) override;
	ShapeType shape_get_type(RID p_shape) const override;
	Variant shape_get_data(RID p_shape) const override;
	// No margin is kept, so a value of 0.04 set here reads back as 0 from shape_get_margin.
	// Neither of the two looks at the handle, and a bad one raises no report.
	void shape_set_margin(RID p_shape, real_t p_margin) override {}
	real_t shape_get_margin(RID p_shape) const override { return 0.0; }
	real_t shape_get_custom_solver_bias(RID p_shape) const override;

	// A space brings two objects of its own into play: a default area, which area_set_param and a
	// few others reach through the space's RID, and a static body that stands in for the missing
	// side of a joint made with one body.
	RID space_create() override;
	void space_set_active(RID p_space, bool p_active) override;
	bool space_is_active(RID p_space) const override;
	void space_set_param(RID p_space, SpaceParameter p_param, real_t p_value) override;
	real_t space_get_param(RID p_space, SpaceParameter p_param) const override;
	PhysicsDirectSpaceState *space_get_direct_state(RID p_space) override;
	void space_set_debug_contacts(RID p_space, int p_max_contacts) override;
	Vector<Vector3> space_get_contacts(RID p_space) const override;
	int space_get_contact_count(RID p_space) const override;

	RID area_create() override;
	void area_set_space(RID p_area, RID p_space) override;
	RID area_get_space(RID p_area) const override;
	void area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) override;
	AreaSpaceOverrideMode area_get_space_override_mode(RID p_area) const override;
	// The compiler takes default arguments from the static type of the pointer used for the call,
	// not from the override. They have to match the ones in PhysicsServer, or the same call would
	// mean different things through the base and through this class.
	void area_add_shape(RID p_area, RID p_shape, const Transform &p_transform = Transform(), bool p_disabled = false) override;
	void area_set_shape(RID p_area, int p_shape_idx, RID p_shape) override;
	void area_set_shape_transform(RID p_area, int p_shape_idx, const Transform &p_transform) override;
	int area_get_shape_count(RID p_area) const override;
	RID area_get_shape(RID p_area, int p_shape_idx) const override;
	Transform area_get_shape_transform(RID p_area, int p_shape_idx) const override;
	void area_remove_shape(RID p_area, int p_shape_idx) override;
	void area_clear_shapes(RID p_area) override;
	void area_set_shape_disabled(RID p_area, int p_shape_idx, bool p_disabled) override;
	void area_attach_object_instance_id(RID p_area, ObjectID p_id) override;
	ObjectID area_get_object_instance_id(RID p_area) const override;
	void area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) override;
	void area_set_transform(RID p_area, const Transform &p_transform) override;
	Variant area_get_param(RID p_area, AreaParameter p_param) const override;
	Transform area_get_transform(RID p_area) const override;
	void area_set_collision_mask(RID p_area, uint32_t p_mask) override;
	void area_set_collision_layer(RID p_area, uint32_t p_layer) override;
	void area_set_monitorable(RID p_area, bool p_monitorable) override;
	void area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) override;
	void area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) override;
	void area_set_ray_pickable(RID p_area, bool p_enable) override;
	bool area_is_ray_pickable(RID p_area) const override;

	RID body_create(BodyMode p_mode = BODY_MODE_RIGID, bool p_init_sleeping = false) override;
	void body_set_space(RID p_body, RID p_space) override;
	RID body_get_space(RID p_body) const override;
	void body_set_mode(RID p_body, BodyMode p_mode) override;
	BodyMode body_get_mode(RID p_body) const override;
	void body_add_shape(RID p_body, RID p_shape, const Transform &p_transform = Transform(), bool p_disabled = false) override;
	void body_set_shape(RID p_body, int p_shape_idx, RID p_shape) override;
	void body_set_shape_transform(RID p_body, int p_shape_idx, const Transform &p_transform) override;
	int body_get_shape_count(RID p_body) const override;
	RID body_get_shape(RID p_body, int p_shape_idx) const override;
	Transform body_get_shape_transform(RID p_body, int p_shape_idx) const override;
	void body_remove_shape(RID p_body, int p_shape_idx) override;
	void body_clear_shapes(RID p_body) override;
	void body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) override;
	// The body version carries the object id as uint32_t, where the area version uses ObjectID.
	// The types follow the base declaration, since override demands the same signature.
	void body_attach_object_instance_id(RID p_body, uint32_t p_id) override;
	uint32_t body_get_object_instance_id(RID p_body) const override;
	void body_set_enable_continuous_collision_detection(RID p_body, bool p_enable) override;
	bool body_is_continuous_collision_detection_enabled(RID p_body) const override;
	void body_set_collision_layer(RID p_body, uint32_t p_layer) override;
	uint32_t body_get_collision_layer(RID p_body) const override;
	void body_set_collision_mask(RID p_body, uint32_t p_mask) override;
	uint32_t body_get_collision_mask(RID p_body) const override;
	void body_set_user_flags(RID p_body, uint32_t p_flags) override;
	uint32_t body_get_user_flags(RID p_body) const override;
	void body_set_param(RID p_body, BodyParameter p_param, real_t p_value) override;
	real_t body_get_param(RID p_body, BodyParameter p_param) const override;
	void body_set_kinematic_safe_margin(RID p_body, real_t p_margin) override;
	real_t body_get_kinematic_safe_margin(RID p_body) const override;
	void body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) override;
	Variant body_get_state(RID p_body, BodyState p_state) const override;
	void body_set_applied_force(RID p_body, const Vector3 &p_force) override;
	Vector3 body_get_applied_force(RID p_body) const override;
	void body_set_applied_torque(RID p_body, const Vector3 &p_torque) override;
	Vector3 body_get_applied_torque(RID p_body) const override;
	void body_add_central_force(RID p_body, const Vector3 &p_force) override;
	void body_add_force(RID p_body, const Vector3 &p_force, const Vector3 &p_pos) override;
	void body_add_torque(RID p_body, const Vector3 &p_torque) override;
	void body_apply_central_impulse(RID p_body, const Vector3 &p_impulse) override;
	void body_apply_impulse(RID p_body, const Vector3 &p_pos, const Vector3 &p_impulse) override;
	void body_apply_torque_impulse(RID p_body, const Vector3 &p_impulse) override;
	void body_set_axis_velocity(RID p_body, const Vector3 &p_axis_velocity) override;
	void body_set_axis_lock(RID p_body, BodyAxis p_axis, bool p_lock) override;
	bool body_is_axis_locked(RID p_body, BodyAxis p_axis) const override;
	void body_add_collision_exception(RID p_body, RID p_body_b) override;
	void body_remove_collision_exception(RID p_body, RID p_body_b) override;
	void body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) override;
	void body_set_max_contacts_reported(RID p_body, int p_contacts) override;
	int body_get_max_contacts_reported(RID p_body) const override;
	void body_set_contacts_reported_depth_threshold(RID p_body, real_t p_threshold) override;
	real_t body_get_contacts_reported_depth_threshold(RID p_body) const override;
	void body_set_omit_force_integration(RID p_body, bool p_omit) override;
	bool body_is_omitting_force_integration(RID p_body) const override;
	void body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata = Variant()) override;
	void body_set_ray_pickable(RID p_body, bool p_enable) override;
	bool body_is_ray_pickable(RID p_body) const override;
	PhysicsDirectBodyState *body_get_direct_state(RID p_body) override;
	// r_result may stay null when the returned bool is enough. The body has to be in a space, and
	// that space must not be in the middle of a step.
	bool body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result = nullptr, bool p_exclude_raycast_shapes = true) override;
	// r_results belongs to the caller and needs room for p_result_max entries. Unlike
	// body_test_motion, the margin comes from the argument and not from the body.
	int body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, real_t p_margin = 0.001) override;

	// This server has no soft bodies: all of these are accepted and do nothing.
	RID soft_body_create(bool p_init_sleeping = false) override { return RID(); }
	// These stubs do not look at their arguments, so an empty handle, such as the one
	// soft_body_create returns, raises no report. The getters answer with a neutral value: false,
	// zero or an empty object. A total mass set to 5 therefore reads back as 0.
	void soft_body_update_visual_server(RID p_body, SoftBodyRedoruRezizeHandler *p_visual_server_handler) override {}
	void soft_body_set_space(RID p_body, RID p_space) override {}
	RID soft_body_get_space(RID p_body) const override { return RID(); }
	void soft_body_set_mesh(RID p_body, const Ref<Reference> &p_mesh) override {}
	void soft_body_set_collision_layer(RID p_body, uint32_t p_layer) override {}
	uint32_t soft_body_get_collision_layer(RID p_body) const override { return 0; }
	void soft_body_set_collision_mask(RID p_body, uint32_t p_mask) override {}
	uint32_t soft_body_get_collision_mask(RID p_body) const override { return 0; }
	void soft_body_add_collision_exception(RID p_body, RID p_body_b) override {}
	void soft_body_remove_collision_exception(RID p_body, RID p_body_b) override {}
	void soft_body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) override {}
	void soft_body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) override {}
	Variant soft_body_get_state(RID p_body, BodyState p_state) const override { return Variant(); }
	void soft_body_set_transform(RID p_body, const Transform &p_transform) override {}
	Vector3 soft_body_get_vertex_position(RID p_body, int p_vertex_index) const override { return Vector3(); }
	void soft_body_set_ray_pickable(RID p_body, bool p_enable) override {}
	bool soft_body_is_ray_pickable(RID p_body) const override { return false; }
	void soft_body_set_simulation_precision(RID p_body, int p_simulation_precision) override {}
	int soft_body_get_simulation_precision(RID p_body) override { return 0; }
	void soft_body_set_total_mass(RID p_body, real_t p_total_mass) override {}
	real_t soft_body_get_total_mass(RID p_body) override { return 0.; }
	void soft_body_set_linear_stiffness(RID p_body, real_t p_stiffness) override {}
	real_t soft_body_get_linear_stiffness(RID p_body) override { return 0.; }
	void soft_body_set_areaAngular_stiffness(RID p_body, real_t p_stiffness) override {}
	real_t soft_body_get_areaAngular_stiffness(RID p_body) override { return 0.; }
	void soft_body_set_volume_stiffness(RID p_body, real_t p_stiffness) override {}
	real_t soft_body_get_volume_stiffness(RID p_body) override { return 0.; }
	void soft_body_set_pressure_coefficient(RID p_body, real_t p_pressure_coefficient) override {}
	real_t soft_body_get_pressure_coefficient(RID p_body) override { return 0.; }
	void soft_body_set_pose_matching_coefficient(RID p_body, real_t p_pose_matching_coefficient) override {}
	real_t soft_body_get_pose_matching_coefficient(RID p_body) override { return 0.; }
	void soft_body_set_damping_coefficient(RID p_body, real_t p_damping_coefficient) override {}
	real_t soft_body_get_damping_coefficient(RID p_body) override { return 0.; }
	void soft_body_set_drag_coefficient(RID p_body, real_t p_drag_coefficient) override {}
	real_t soft_body_get_drag_coefficient(RID p_body) override { return 0.; }
	void soft_body_move_point(RID p_body, int p_point_index, const Vector3 &p_global_position) override {}
	Vector3 soft_body_get_point_global_position(RID p_body, int p_point_index) override { return Vector3(); }
	Vector3 soft_body_get_point_offset(RID p_body, int p_point_index) const override { return Vector3(); }
	void soft_body_remove_all_pinned_points(RID p_body) override {}
	void soft_body_pin_point(RID p_body, int p_point_index, bool p_pin) override {}
	bool soft_body_is_point_pinned(RID p_body, int p_point_index) override { return false; }

	JointType joint_get_type(RID p_joint) const override;
	void joint_set_solver_priority(RID p_joint, int p_priority) override;
	int joint_get_solver_priority(RID p_joint) const override;
	void joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) override;
	bool joint_is_disabled_collisions_between_bodies(RID p_joint) const override;

	RID joint_create_pin(RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B) override;
	void pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) override;
	real_t pin_joint_get_param(RID p_joint, PinJointParam p_param) const override;
	void pin_joint_set_local_a(RID p_joint, const Vector3 &p_A) override;
	Vector3 pin_joint_get_local_a(RID p_joint) const override;
	void pin_joint_set_local_b(RID p_joint, const Vector3 &p_B) override;
	Vector3 pin_joint_get_local_b(RID p_joint) const override;

	RID joint_create_hinge(RID p_body_A, const Transform &p_frame_A, RID p_body_B, const Transform &p_frame_B) override;
	RID joint_create_hinge_simple(RID p_body_A, const Vector3 &p_pivot_A, const Vector3 &p_axis_A, RID p_body_B, const Vector3 &p_pivot_B, const Vector3 &p_axis_B) override;
	void hinge_joint_set_param(RID p_joint, HingeJointParam p_param, real_t p_value) override;
	real_t hinge_joint_get_param(RID p_joint, HingeJointParam p_param) const override;
	void hinge_joint_set_flag(RID p_joint, HingeJointFlag p_flag, bool p_value) override;
	bool hinge_joint_get_flag(RID p_joint, HingeJointFlag p_flag) const override;

	RID joint_create_slider(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) override;
	void slider_joint_set_param(RID p_joint, SliderJointParam p_param, real_t p_value) override;
	real_t slider_joint_get_param(RID p_joint, SliderJointParam p_param) const override;

	RID joint_create_cone_twist(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) override;
	void cone_twist_joint_set_param(RID p_joint, ConeTwistJointParam p_param, real_t p_value) override;
	real_t cone_twist_joint_get_param(RID p_joint, ConeTwistJointParam p_param) const override;

	RID joint_create_generic_6dof(RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B) override;
	void generic_6dof_joint_set_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, real_t p_value) override;
	real_t generic_6dof_joint_get_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param) override;
	void generic_6dof_joint_set_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_enable) override;
	bool generic_6dof_joint_get_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag) override;
	// Precision is not stored: setting 4 leaves the getter at 0, and neither call looks at the
	// handle.
	void generic_6dof_joint_set_precision(RID p_joint, int p_precision) override {}
	int generic_6dof_joint_get_precision(RID p_joint) override { return 0; }

	// Takes a handle of any kind the server owns. The RID does not say which, so the record has to
	// be searched for among the owners.
	void free(RID p_rid) override;

	void set_active(bool p_active) override;
	// Must run before step and before any direct state is asked for, as the stepper and
	// direct_state are null until then.
	void init() override;
	void step(float p_step) override;
	void sync() override;
	// When the last callback has returned, flushing_queries is false again but doing_sync stays
	// true. In that stretch shapes may be disabled again and direct states can still be taken; the
	// next step ends it.
	void flush_queries() override;
	void finish() override;

	bool is_flushing_queries() const override { return flushing_queries; }
	int get_process_info(ProcessInfo p_info) override;
	// The pairs an area leaves behind count its overlaps out into the old
	// space's flush (AreaSW::set_space).
	bool area_reports_overlaps_on_leaving_space() const override { return true; }

	PhysicsServerSW();
	~PhysicsServerSW() override;
};

#endif // QV_PHYSICS_SERVER_SW_H
