#ifndef QV_PHYSICS_SERVER_H
#define QV_PHYSICS_SERVER_H

// PhysicsServer: the 3D physics interface everything outside the 3D physics
// goes through (nodes, shape resources, worlds, the frame loop, scripts).
// Objects are named by RID handles and owned by the server. The first
// server made is the singleton until it is deleted; a threaded proxy takes
// the place of the server it wraps, so every caller reaches the built-in
// server through it.
//
// Also here: the script-facing direct body and space states, the shape
// query parameters and results, the motion test and ray separation records,
// and PhysicsServerManager, the registry start-up picks the server from
// ("physics/3d/physics_engine").

#include "core/math/transform.h"
#include "core/math/vector3.h"
#include "core/object/object.h"
#include "core/object/reference.h"
#include "core/object/resource.h"
#include "core/templates/list.h"
#include "core/templates/rid.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "servers/physics_server_manager.h"
#include "servers/physics_server_ops.h"

class PhysicsDirectSpaceState;
// What a soft-body node hands the server to receive its vertices
// (servers/soft_body_redoru_rezize_handler.h).
class SoftBodyRedoruRezizeHandler;

// A body's state as seen inside its force-integration callback, or right
// after the server handed it out.
class PhysicsDirectBodyState : public Object {
	QVCLASS(PhysicsDirectBodyState, Object);

protected:
	static void _bind_methods();

public:
	virtual Vector3 get_total_gravity() const = 0;
	virtual real_t get_total_angular_damp() const = 0;
	virtual real_t get_total_linear_damp() const = 0;

	// Offset of the centre of mass from the body's origin, world orientation.
	virtual Vector3 get_center_of_mass() const = 0;
	virtual Basis get_principal_inertia_axes() const = 0;
	virtual real_t get_inverse_mass() const = 0;
	virtual Vector3 get_inverse_inertia() const = 0;
	virtual Basis get_inverse_inertia_tensor() const = 0;

	virtual void set_linear_velocity(const Vector3 &p_velocity) = 0;
	virtual Vector3 get_linear_velocity() const = 0;
	virtual void set_angular_velocity(const Vector3 &p_velocity) = 0;
	virtual Vector3 get_angular_velocity() const = 0;

	virtual void set_transform(const Transform &p_transform) = 0;
	virtual Transform get_transform() const = 0;

	// Positions are offsets from the body's origin, world orientation.
	virtual void add_central_force(const Vector3 &p_force) = 0;
	virtual void add_force(const Vector3 &p_force, const Vector3 &p_pos) = 0;
	virtual void add_torque(const Vector3 &p_torque) = 0;
	virtual void apply_central_impulse(const Vector3 &p_j) = 0;
	virtual void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) = 0;
	virtual void apply_torque_impulse(const Vector3 &p_j) = 0;

	virtual void set_sleep_state(bool p_sleep) = 0;
	virtual bool is_sleeping() const = 0;

	virtual int get_contact_count() const = 0;
	virtual Vector3 get_contact_local_position(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_local_normal(int p_contact_idx) const = 0;
	virtual float get_contact_impulse(int p_contact_idx) const = 0;
	virtual int get_contact_local_shape(int p_contact_idx) const = 0;
	virtual RID get_contact_collider(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_collider_position(int p_contact_idx) const = 0;
	virtual ObjectID get_contact_collider_id(int p_contact_idx) const = 0;
	// Looked up by id, so a freed collider reads as null.
	virtual Object *get_contact_collider_object(int p_contact_idx) const;
	virtual int get_contact_collider_shape(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_collider_velocity_at_position(int p_contact_idx) const = 0;

	virtual real_t get_step() const = 0;
	// Plain gravity and damping, for callbacks of bodies that omit the
	// server's own integration.
	virtual void integrate_forces();

	virtual PhysicsDirectSpaceState *get_space_state() = 0;
};

// The parameters of a shape query, as scripts fill them.
class PhysicsShapeQueryParameters : public Reference {
	QVCLASS(PhysicsShapeQueryParameters, Reference);
	friend class PhysicsDirectSpaceState;

	RID shape; // the server shape to query with; empty until set
	// The resource set_shape was given, kept alive with its server shape. A
	// freed shape's slot goes to a shape made later, and its old handle then
	// names that shape: a query would run, without a report, with a shape
	// the caller never gave.
	RES shape_ref;
	Transform transform; // where the shape is
	real_t margin = 0; // added around the shape
	Set<RID> exclude; // objects the query ignores
	uint32_t collision_mask = 0x7FFFFFFF;
	bool collide_with_bodies = true;
	bool collide_with_areas = false;

protected:
	static void _bind_methods();

public:
	void set_shape(const RES &p_shape);
	void set_shape_rid(const RID &p_shape);
	RID get_shape_rid() const { return shape; }
	void set_transform(const Transform &p_transform) { transform = p_transform; }
	Transform get_transform() const { return transform; }
	void set_margin(float p_margin) { margin = p_margin; }
	float get_margin() const { return margin; }
	void set_collision_mask(int p_collision_mask) { collision_mask = p_collision_mask; }
	int get_collision_mask() const { return collision_mask; }
	void set_exclude(const Vector<RID> &p_exclude);
	Vector<RID> get_exclude() const;
	void set_collide_with_bodies(bool p_enable) { collide_with_bodies = p_enable; }
	bool is_collide_with_bodies_enabled() const { return collide_with_bodies; }
	void set_collide_with_areas(bool p_enable) { collide_with_areas = p_enable; }
	bool is_collide_with_areas_enabled() const { return collide_with_areas; }
};

// The queries of one space, for scripts and nodes. The space owns it.
class PhysicsDirectSpaceState : public Object {
	QVCLASS(PhysicsDirectSpaceState, Object);

	Dictionary _intersect_ray(const Vector3 &p_from, const Vector3 &p_to, const Vector<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas);
	Array _intersect_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results);
	Array _cast_motion(const Ref<PhysicsShapeQueryParameters> &p_shape_query, const Vector3 &p_motion);
	Array _collide_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results);
	Dictionary _get_rest_info(const Ref<PhysicsShapeQueryParameters> &p_shape_query);

protected:
	static void _bind_methods();

public:
	struct RayResult {
		Vector3 position;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr; // null when collider_id is 0
		int shape = 0; // index of the hit shape within its object
	};

	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	struct ShapeRestInfo {
		Vector3 point;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		int shape = 0;
		Vector3 linear_velocity; // of the collider at the point
	};

	virtual int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_ray = false) = 0;
	virtual int intersect_shape(const RID &p_shape, const Transform &p_xform, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, ShapeRestInfo *r_info = nullptr) = 0;
	// r_results holds 2 * p_result_max points: per contact the point on the
	// query shape, then the point on the other shape.
	virtual bool collide_shape(RID p_shape, const Transform &p_shape_xform, real_t p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual bool rest_info(RID p_shape, const Transform &p_shape_xform, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const = 0;
};

DECLARE_RELOCATABLE(PhysicsDirectSpaceState::ShapeResult);

// A read-only list of shape query hits. Nothing in the engine fills it;
// scripts see its getters. An index outside the list is reported and gives
// the empty value of the getter's type.
class PhysicsShapeQueryResult : public Reference {
	QVCLASS(PhysicsShapeQueryResult, Reference);

	Vector<PhysicsDirectSpaceState::ShapeResult> result;
	int size() const { return result.size(); }

protected:
	static void _bind_methods();

public:
	int get_result_count() const { return result.size(); }
	RID get_result_rid(int p_index) const;
	ObjectID get_result_object_id(int p_index) const;
	Object *get_result_object(int p_index) const;
	int get_result_object_shape(int p_index) const;
};

class PhysicsServer : public Object {
	QVCLASS(PhysicsServer, Object);

	static PhysicsServer *singleton;

protected:
	static void _bind_methods();

public:
	static PhysicsServer *get_singleton() { return singleton; }

	// The most contacts a body may be asked to report: each pair reports at
	// most four, so more room is only memory.
	static constexpr int MAX_REPORTED_CONTACTS = 65536;

	// The enumerations that scripts pass by number have a fixed type, so a
	// number without a name reaches the server as it is, and each operation
	// answers it (most ignore it; shape creation and body modes refuse it).

	enum ShapeType : int {
		SHAPE_PLANE, // plane form: (a, b, c, d)
		SHAPE_RAY, // dictionary: "length", "slips_on_slope"
		SHAPE_SPHERE, // the radius
		SHAPE_BOX, // half extents
		SHAPE_CAPSULE, // dictionary: "radius", "height"
		SHAPE_CYLINDER, // no built-in shape
		SHAPE_CONVEX_POLYGON, // array of points
		SHAPE_CONCAVE_POLYGON, // three points per triangle
		SHAPE_HEIGHTMAP, // dictionary: "width", "depth", "cell_size", "heights"
		SHAPE_CUSTOM,
	};

	enum SpaceParameter : int {
		SPACE_PARAM_CONTACT_RECYCLE_RADIUS,
		SPACE_PARAM_CONTACT_MAX_SEPARATION,
		SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION,
		SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD,
		SPACE_PARAM_BODY_TIME_TO_SLEEP,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO,
		SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS,
		SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH,
	};

	enum AreaParameter : int {
		AREA_PARAM_GRAVITY,
		AREA_PARAM_GRAVITY_VECTOR,
		AREA_PARAM_GRAVITY_IS_POINT,
		AREA_PARAM_GRAVITY_DISTANCE_SCALE,
		AREA_PARAM_GRAVITY_POINT_ATTENUATION,
		AREA_PARAM_LINEAR_DAMP,
		AREA_PARAM_ANGULAR_DAMP,
		AREA_PARAM_PRIORITY
	};

	enum AreaSpaceOverrideMode : int { // a fixed type: area nodes pass on any mode; one without a name overrides nothing
		AREA_SPACE_OVERRIDE_DISABLED,
		AREA_SPACE_OVERRIDE_COMBINE,
		AREA_SPACE_OVERRIDE_COMBINE_REPLACE,
		AREA_SPACE_OVERRIDE_REPLACE,
		AREA_SPACE_OVERRIDE_REPLACE_COMBINE
	};

	enum BodyMode : int { // a fixed type: modes come from scripts and files as plain ints, checked where they arrive
		BODY_MODE_STATIC,
		BODY_MODE_KINEMATIC,
		BODY_MODE_RIGID,
		BODY_MODE_CHARACTER
	};

	enum BodyParameter : int {
		BODY_PARAM_BOUNCE,
		BODY_PARAM_FRICTION,
		BODY_PARAM_MASS,
		BODY_PARAM_GRAVITY_SCALE,
		BODY_PARAM_LINEAR_DAMP,
		BODY_PARAM_ANGULAR_DAMP,
		BODY_PARAM_MAX,
	};

	enum BodyState : int {
		BODY_STATE_TRANSFORM,
		BODY_STATE_LINEAR_VELOCITY,
		BODY_STATE_ANGULAR_VELOCITY,
		BODY_STATE_SLEEPING,
		BODY_STATE_CAN_SLEEP
	};

	enum BodyAxis : int {
		BODY_AXIS_LINEAR_X = 1 << 0,
		BODY_AXIS_LINEAR_Y = 1 << 1,
		BODY_AXIS_LINEAR_Z = 1 << 2,
		BODY_AXIS_ANGULAR_X = 1 << 3,
		BODY_AXIS_ANGULAR_Y = 1 << 4,
		BODY_AXIS_ANGULAR_Z = 1 << 5
	};

	enum AreaBodyStatus {
		AREA_BODY_ADDED,
		AREA_BODY_REMOVED
	};

	enum ProcessInfo : int {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT
	};

	enum JointType {
		JOINT_PIN,
		JOINT_HINGE,
		JOINT_SLIDER,
		JOINT_CONE_TWIST,
		JOINT_6DOF
	};

	enum PinJointParam : int {
		PIN_JOINT_BIAS,
		PIN_JOINT_DAMPING,
		PIN_JOINT_IMPULSE_CLAMP
	};

	enum HingeJointParam : int {
		HINGE_JOINT_BIAS,
		HINGE_JOINT_LIMIT_UPPER,
		HINGE_JOINT_LIMIT_LOWER,
		HINGE_JOINT_LIMIT_BIAS,
		HINGE_JOINT_LIMIT_SOFTNESS,
		HINGE_JOINT_LIMIT_RELAXATION,
		HINGE_JOINT_MOTOR_TARGET_VELOCITY,
		HINGE_JOINT_MOTOR_MAX_IMPULSE,
	};

	enum HingeJointFlag : int {
		HINGE_JOINT_FLAG_USE_LIMIT,
		HINGE_JOINT_FLAG_ENABLE_MOTOR,
	};

	enum SliderJointParam : int {
		SLIDER_JOINT_LINEAR_LIMIT_UPPER,
		SLIDER_JOINT_LINEAR_LIMIT_LOWER,
		SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS,
		SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION,
		SLIDER_JOINT_LINEAR_LIMIT_DAMPING,
		SLIDER_JOINT_LINEAR_MOTION_SOFTNESS,
		SLIDER_JOINT_LINEAR_MOTION_RESTITUTION,
		SLIDER_JOINT_LINEAR_MOTION_DAMPING,
		SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS,
		SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION,
		SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING,

		SLIDER_JOINT_ANGULAR_LIMIT_UPPER,
		SLIDER_JOINT_ANGULAR_LIMIT_LOWER,
		SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS,
		SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION,
		SLIDER_JOINT_ANGULAR_LIMIT_DAMPING,
		SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS,
		SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION,
		SLIDER_JOINT_ANGULAR_MOTION_DAMPING,
		SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS,
		SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION,
		SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING,
		SLIDER_JOINT_MAX
	};

	enum ConeTwistJointParam : int {
		CONE_TWIST_JOINT_SWING_SPAN,
		CONE_TWIST_JOINT_TWIST_SPAN,
		CONE_TWIST_JOINT_BIAS,
		CONE_TWIST_JOINT_SOFTNESS,
		CONE_TWIST_JOINT_RELAXATION,
	};

	// Per axis; the spring members fill the gaps of the script constants.
	enum G6DOFJointAxisParam : int {
		G6DOF_JOINT_LINEAR_LOWER_LIMIT,
		G6DOF_JOINT_LINEAR_UPPER_LIMIT,
		G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS,
		G6DOF_JOINT_LINEAR_RESTITUTION,
		G6DOF_JOINT_LINEAR_DAMPING,
		G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY,
		G6DOF_JOINT_LINEAR_MOTOR_FORCE_LIMIT,
		G6DOF_JOINT_LINEAR_SPRING_STIFFNESS,
		G6DOF_JOINT_LINEAR_SPRING_DAMPING,
		G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT,
		G6DOF_JOINT_ANGULAR_LOWER_LIMIT,
		G6DOF_JOINT_ANGULAR_UPPER_LIMIT,
		G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS,
		G6DOF_JOINT_ANGULAR_DAMPING,
		G6DOF_JOINT_ANGULAR_RESTITUTION,
		G6DOF_JOINT_ANGULAR_FORCE_LIMIT,
		G6DOF_JOINT_ANGULAR_ERP,
		G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY,
		G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT,
		G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS,
		G6DOF_JOINT_ANGULAR_SPRING_DAMPING,
		G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT,
	};

	enum G6DOFJointAxisFlag : int {
		G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT,
		G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT,
		G6DOF_JOINT_FLAG_ENABLE_ANGULAR_SPRING,
		G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING,
		G6DOF_JOINT_FLAG_ENABLE_MOTOR,
		G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR,
	};

	// The first collision a motion test found, and the motion that was safe.
	struct MotionResult {
		Vector3 motion; // the part of the motion that can be travelled
		Vector3 remainder; // what is left of the motion after it
		Vector3 collision_point; // on the collider, global
		Vector3 collision_normal; // global
		Vector3 collider_velocity; // of the collider at the point
		int collision_local_shape = 0; // the moving body's shape
		ObjectID collider_id = 0;
		RID collider;
		int collider_shape = 0;
		Variant collider_metadata;
	};

	// What one ray shape of a body reaches into. Only the entries a call
	// reports are filled; the rest start out zero.
	struct SeparationResult {
		float collision_depth = 0;
		Vector3 collision_point;
		Vector3 collision_normal;
		Vector3 collider_velocity;
		int collision_local_shape = 0;
		ObjectID collider_id = 0;
		RID collider;
		int collider_shape = 0;
		Variant collider_metadata;
	};

	// The operations, generated from servers/physics_server_ops.h in its
	// order. Rows marked "d" in the table are declared below by hand, with
	// the default arguments callers rely on. In the frame loop's order: sync
	// and flush_queries open the window in which direct states are handed
	// out (and deliver the force-integration and area monitor callbacks of
	// the last step); step closes it and advances the simulation.
#define QV_PS3D_DECL(R, n, P, c) virtual R n P c = 0;
#define QV_PS3D_DECL_P QV_PS3D_DECL
#define QV_PS3D_DECL_Q QV_PS3D_DECL
#define QV_PS3D_DECL_R QV_PS3D_DECL
#define QV_PS3D_DECL_W QV_PS3D_DECL
#define QV_PS3D_DECL_Sn QV_PS3D_DECL
#define QV_PS3D_DECL_Sf QV_PS3D_DECL
#define QV_PS3D_DECL_Sz QV_PS3D_DECL
#define QV_PS3D_DECL_Sv QV_PS3D_DECL
#define QV_PS3D_DECL_H QV_PS3D_DECL
#define QV_PS3D_DECL_Qd(R, n, P, c)
#define QV_PS3D_DECL_Rd(R, n, P, c)
#define QV_PS3D_DECL_Sfd(R, n, P, c)
#define QV_PS3D_DECL_Szd(R, n, P, c)
#define QV_PS3D_DECL_Hd(R, n, P, c)
#define QV_PS3D_X(f, c, R, n, P, A) QV_PS3D_DECL_##f(R, n, P, QV_PS3D_CONST(c))
	QV_PS3D_OPS
#undef QV_PS3D_X
#undef QV_PS3D_DECL_P
#undef QV_PS3D_DECL_Q
#undef QV_PS3D_DECL_R
#undef QV_PS3D_DECL_W
#undef QV_PS3D_DECL_Sn
#undef QV_PS3D_DECL_Sf
#undef QV_PS3D_DECL_Sz
#undef QV_PS3D_DECL_Sv
#undef QV_PS3D_DECL_H
#undef QV_PS3D_DECL_Qd
#undef QV_PS3D_DECL_Rd
#undef QV_PS3D_DECL_Sfd
#undef QV_PS3D_DECL_Szd
#undef QV_PS3D_DECL_Hd
#undef QV_PS3D_DECL

	// The rows marked "d".
	virtual void area_add_shape(RID p_area, RID p_shape, const Transform &p_transform = Transform(), bool p_disabled = false) = 0;
	virtual RID body_create(BodyMode p_mode = BODY_MODE_RIGID, bool p_init_sleeping = false) = 0;
	virtual void body_add_shape(RID p_body, RID p_shape, const Transform &p_transform = Transform(), bool p_disabled = false) = 0;
	// The receiver's method gets the direct body state, and p_udata second
	// when that is not nil.
	virtual void body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata = Variant()) = 0;
	// Sweeps the body from p_from along p_motion, with its kinematic safe
	// margin; true when it collides. p_infinite_inertia: only static and
	// kinematic bodies would stop it (the built-in server ignores it).
	virtual bool body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, MotionResult *r_result = nullptr, bool p_exclude_raycast_shapes = true) = 0;
	// The recovery of the body's ray shapes at p_transform; writes at most
	// p_result_max results and returns their count.
	virtual int body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, real_t p_margin = 0.001) = 0;
	virtual RID soft_body_create(bool p_init_sleeping = false) = 0;

	// Not in the table, for the area node: whether an area taken out of its
	// space gets every overlap it held reported as removed, at the query
	// flush, as any overlap that ends (false: they go unreported). Only
	// overlaps reported entering are: one whose entering was still to be
	// reported goes unheard.
	virtual bool area_reports_overlaps_on_leaving_space() const = 0;

	PhysicsServer();
	~PhysicsServer() override;
};

class PhysicsServerManager : public PhysicsServerRegistry<PhysicsServer> {
	static void _update_setting_hint();

public:
	// The setting that names the server to use ("DEFAULT": the default).
	static const char *const setting_property_name;

	// Adds a server and offers its name in the setting's choices; a name
	// already registered is reported and refused.
	static void register_server(const String &p_name, CreateCallback p_create_callback);
	// Makes a registered server the default when its priority is higher
	// than the current default's (the first at a priority keeps it).
	static void set_default_server(const String &p_name, int p_priority = 0);
	static String get_server_name(int p_id);
	// A new server of the highest-priority default; null (reported) without one.
	static PhysicsServer *new_default_server();
};

#endif // QV_PHYSICS_SERVER_H
