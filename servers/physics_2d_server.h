#ifndef QV_PHYSICS_2D_SERVER_H
#define QV_PHYSICS_2D_SERVER_H

// Physics2DServer: the 2D physics interface everything outside the 2D
// physics goes through (nodes, shape resources, the frame loop, scripts).
// Objects are named by RID handles and owned by the server. The server made
// last is the singleton until it is deleted; with the threaded proxy the
// proxy is made last, so every caller reaches the built-in server through it.
//
// Also here: the script-facing direct body and space states, the shape query
// parameters, the motion test result, and Physics2DServerManager, the
// registry start-up picks the server from ("physics/2d/physics_engine").

#include "core/math/transform_2d.h"
#include "core/object/object.h"
#include "core/object/reference.h"
#include "core/object/resource.h"
#include "core/templates/list.h"
#include "core/templates/rid.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "servers/physics_2d_server_ops.h"
#include "servers/physics_server_manager.h"

class Physics2DDirectSpaceState;

// A body's state as seen inside its force-integration callback.
class Physics2DDirectBodyState : public Object {
	QVCLASS(Physics2DDirectBodyState, Object);

protected:
	static void _bind_methods();

public:
	virtual Vector2 get_total_gravity() const = 0;
	virtual real_t get_total_angular_damp() const = 0;
	virtual real_t get_total_linear_damp() const = 0;

	virtual float get_inverse_mass() const = 0;
	virtual real_t get_inverse_inertia() const = 0;

	virtual void set_linear_velocity(const Vector2 &p_velocity) = 0;
	virtual Vector2 get_linear_velocity() const = 0;
	virtual void set_angular_velocity(real_t p_velocity) = 0;
	virtual real_t get_angular_velocity() const = 0;

	virtual void set_transform(const Transform2D &p_transform) = 0;
	virtual Transform2D get_transform() const = 0;

	virtual void add_central_force(const Vector2 &p_force) = 0;
	virtual void add_force(const Vector2 &p_offset, const Vector2 &p_force) = 0;
	virtual void add_torque(real_t p_torque) = 0;
	virtual void apply_central_impulse(const Vector2 &p_impulse) = 0;
	virtual void apply_torque_impulse(real_t p_torque) = 0;
	virtual void apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) = 0;

	virtual void set_sleep_state(bool p_enable) = 0;
	virtual bool is_sleeping() const = 0;

	virtual int get_contact_count() const = 0;
	virtual Vector2 get_contact_local_position(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_local_normal(int p_contact_idx) const = 0;
	virtual int get_contact_local_shape(int p_contact_idx) const = 0;
	virtual RID get_contact_collider(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_collider_position(int p_contact_idx) const = 0;
	virtual ObjectID get_contact_collider_id(int p_contact_idx) const = 0;
	virtual Object *get_contact_collider_object(int p_contact_idx) const;
	virtual int get_contact_collider_shape(int p_contact_idx) const = 0;
	virtual Variant get_contact_collider_shape_metadata(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_collider_velocity_at_position(int p_contact_idx) const = 0;

	virtual real_t get_step() const = 0;
	virtual void integrate_forces();

	virtual Physics2DDirectSpaceState *get_space_state() = 0;
};

// The parameters of a shape query, as scripts fill them.
class Physics2DShapeQueryParameters : public Reference {
	QVCLASS(Physics2DShapeQueryParameters, Reference);
	friend class Physics2DDirectSpaceState;

	RID shape; // the shape to query with; empty until set
	Transform2D transform; // where the shape is
	Vector2 motion; // a cast's motion
	float margin = 0; // added around the shape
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
	void set_transform(const Transform2D &p_transform) { transform = p_transform; }
	Transform2D get_transform() const { return transform; }
	void set_motion(const Vector2 &p_motion) { motion = p_motion; }
	Vector2 get_motion() const { return motion; }
	void set_margin(float p_margin) { margin = p_margin; }
	float get_margin() const { return margin; }
	void set_collision_mask(uint32_t p_mask) { collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_exclude(const Vector<RID> &p_exclude);
	Vector<RID> get_exclude() const;
	void set_collide_with_bodies(bool p_enable) { collide_with_bodies = p_enable; }
	bool is_collide_with_bodies_enabled() const { return collide_with_bodies; }
	void set_collide_with_areas(bool p_enable) { collide_with_areas = p_enable; }
	bool is_collide_with_areas_enabled() const { return collide_with_areas; }
};

// The queries of one space, for scripts and nodes.
class Physics2DDirectSpaceState : public Object {
	QVCLASS(Physics2DDirectSpaceState, Object);

	Dictionary _intersect_ray(const Vector2 &p_from, const Vector2 &p_to, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas);
	Array _intersect_point(const Vector2 &p_point, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas);
	Array _intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas);
	Array _intersect_point_impl(const Vector2 &p_point, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_filter_by_canvas, ObjectID p_canvas_instance_id);
	Array _intersect_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results);
	Array _cast_motion(const Ref<Physics2DShapeQueryParameters> &p_shape_query);
	Array _collide_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results);
	Dictionary _get_rest_info(const Ref<Physics2DShapeQueryParameters> &p_shape_query);

protected:
	static void _bind_methods();

public:
	struct RayResult {
		Vector2 position;
		Vector2 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
		Variant metadata;
	};

	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
		Variant metadata;
	};

	struct ShapeRestInfo {
		Vector2 point;
		Vector2 normal;
		RID rid;
		ObjectID collider_id = 0;
		int shape = 0;
		Vector2 linear_velocity; // of the collider at the point
		Variant metadata;
	};

	virtual bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) = 0;
	virtual int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) = 0;
	virtual int intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual bool cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual bool collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
	virtual bool rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) = 0;
};

class Physics2DTestMotionResult;

class Physics2DServer : public Object {
	QVCLASS(Physics2DServer, Object);

	static Physics2DServer *singleton;

	bool _body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, float p_margin = 0.08, const Ref<Physics2DTestMotionResult> &p_result = Ref<Physics2DTestMotionResult>());

protected:
	static void _bind_methods();

public:
	static Physics2DServer *get_singleton() { return singleton; }

	// The most contacts a body may be asked to report: each pair reports at
	// most two, so more room is only memory. A script's count sizes the
	// buffer, every record built at once: an int's worth exhausts memory.
	static constexpr int MAX_REPORTED_CONTACTS = 65536;

	// The enumerations that scripts pass by number have a fixed type, so a
	// number without a name reaches the server as it is (through the proxy
	// too), and each operation answers it: parameters and states it does not
	// know are ignored, a body keeps any mode.

	enum SpaceParameter : int {
		SPACE_PARAM_CONTACT_RECYCLE_RADIUS,
		SPACE_PARAM_CONTACT_MAX_SEPARATION,
		SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION,
		SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD,
		SPACE_PARAM_BODY_TIME_TO_SLEEP,
		SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS,
		SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH,
	};

	enum ShapeType {
		SHAPE_LINE,
		SHAPE_RAY,
		SHAPE_SEGMENT,
		SHAPE_CIRCLE,
		SHAPE_RECTANGLE,
		SHAPE_CAPSULE,
		SHAPE_CONVEX_POLYGON,
		SHAPE_CONCAVE_POLYGON,
		SHAPE_CUSTOM,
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

	enum BodyMode : int {
		BODY_MODE_STATIC,
		BODY_MODE_KINEMATIC,
		BODY_MODE_RIGID,
		BODY_MODE_CHARACTER
	};

	enum BodyParameter : int {
		BODY_PARAM_BOUNCE,
		BODY_PARAM_FRICTION,
		BODY_PARAM_MASS,
		BODY_PARAM_INERTIA,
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

	enum JointType {
		JOINT_PIN,
		JOINT_GROOVE,
		JOINT_DAMPED_SPRING
	};

	enum JointParam : int {
		JOINT_PARAM_BIAS,
		JOINT_PARAM_MAX_BIAS,
		JOINT_PARAM_MAX_FORCE,
	};

	enum PinJointParam {
		PIN_JOINT_SOFTNESS
	};

	enum DampedStringParam : int {
		DAMPED_STRING_REST_LENGTH,
		DAMPED_STRING_STIFFNESS,
		DAMPED_STRING_DAMPING
	};

	enum CCDMode : int { // a fixed type: bodies pass on any mode; one without a name moves as swept and casts nothing
		CCD_MODE_DISABLED,
		CCD_MODE_CAST_RAY,
		CCD_MODE_CAST_SHAPE,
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

	// The first collision a motion test found, and the motion that was safe.
	struct MotionResult {
		Vector2 motion; // the motion that can be done
		Vector2 remainder; // what is left of p_motion after it
		Vector2 collision_point;
		Vector2 collision_normal;
		Vector2 collider_velocity;
		int collision_local_shape = 0;
		ObjectID collider_id = 0;
		RID collider;
		int collider_shape = 0;
		Variant collider_metadata;
	};

	// What one ray shape of a body ran into.
	struct SeparationResult {
		real_t collision_depth = 0;
		Vector2 collision_point;
		Vector2 collision_normal;
		Vector2 collider_velocity;
		int collision_local_shape = 0;
		ObjectID collider_id = 0;
		RID collider;
		int collider_shape = 0;
		Variant collider_metadata;
	};

	// The operations, generated from servers/physics_2d_server_ops.h in its
	// order. Rows marked "d" in the table are declared below by hand, with the
	// default arguments callers rely on. In the frame loop's order: sync opens
	// the scene's window on the spaces (direct states), flush_queries delivers
	// the force-integration and area monitor callbacks of the last step,
	// end_sync closes the window, and step advances the simulation.
#define QV_PS2D_DECL(R, n, P, c) virtual R n P c = 0;
#define QV_PS2D_DECL_P QV_PS2D_DECL
#define QV_PS2D_DECL_Q QV_PS2D_DECL
#define QV_PS2D_DECL_R QV_PS2D_DECL
#define QV_PS2D_DECL_W QV_PS2D_DECL
#define QV_PS2D_DECL_D QV_PS2D_DECL
#define QV_PS2D_DECL_Mf QV_PS2D_DECL
#define QV_PS2D_DECL_Mn QV_PS2D_DECL
#define QV_PS2D_DECL_Mz QV_PS2D_DECL
#define QV_PS2D_DECL_Mv QV_PS2D_DECL
#define QV_PS2D_DECL_H QV_PS2D_DECL
#define QV_PS2D_DECL_Qd(R, n, P, c)
#define QV_PS2D_DECL_Rd(R, n, P, c)
#define QV_PS2D_DECL_Mfd(R, n, P, c)
#define QV_PS2D_DECL_Hd(R, n, P, c)
#define QV_PS2D_X(f, c, R, n, P, A) QV_PS2D_DECL_##f(R, n, P, QV_PS2D_CONST(c))
	QV_PS2D_OPS
#undef QV_PS2D_X
#undef QV_PS2D_DECL_P
#undef QV_PS2D_DECL_Q
#undef QV_PS2D_DECL_R
#undef QV_PS2D_DECL_W
#undef QV_PS2D_DECL_D
#undef QV_PS2D_DECL_Mf
#undef QV_PS2D_DECL_Mn
#undef QV_PS2D_DECL_Mz
#undef QV_PS2D_DECL_Mv
#undef QV_PS2D_DECL_H
#undef QV_PS2D_DECL_Qd
#undef QV_PS2D_DECL_Rd
#undef QV_PS2D_DECL_Mfd
#undef QV_PS2D_DECL_Hd
#undef QV_PS2D_DECL

	// The rows marked "d".
	virtual void area_add_shape(RID p_area, RID p_shape, const Transform2D &p_transform = Transform2D(), bool p_disabled = false) = 0;
	virtual void body_add_shape(RID p_body, RID p_shape, const Transform2D &p_transform = Transform2D(), bool p_disabled = false) = 0;
	virtual void body_set_shape_as_one_way_collision(RID p_body, int p_shape, bool p_enabled, float p_margin = 0) = 0;
	virtual void body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata = Variant()) = 0;
	virtual bool body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin = 0.08, MotionResult *r_result = nullptr, bool p_exclude_raycast_shapes = true) = 0;
	virtual int body_test_ray_separation(RID p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin = 0.08) = 0;
	virtual RID pin_joint_create(const Vector2 &p_anchor, RID p_body_a, RID p_body_b = RID()) = 0;
	virtual RID groove_joint_create(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a = RID(), RID p_body_b = RID()) = 0;
	virtual RID damped_spring_joint_create(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b = RID()) = 0;

	Physics2DServer();
	~Physics2DServer() override;
};

// The result object a script hands to body_test_motion.
class Physics2DTestMotionResult : public Reference {
	QVCLASS(Physics2DTestMotionResult, Reference);

	Physics2DServer::MotionResult result; // filled by the last test
	bool colliding = false; // whether the last test collided
	friend class Physics2DServer;

protected:
	static void _bind_methods();

public:
	Physics2DServer::MotionResult *get_result_ptr() const { return const_cast<Physics2DServer::MotionResult *>(&result); }

	Vector2 get_motion() const { return result.motion; }
	Vector2 get_motion_remainder() const { return result.remainder; }
	Vector2 get_collision_point() const { return result.collision_point; }
	Vector2 get_collision_normal() const { return result.collision_normal; }
	Vector2 get_collider_velocity() const { return result.collider_velocity; }
	ObjectID get_collider_id() const { return result.collider_id; }
	RID get_collider_rid() const { return result.collider; }
	Object *get_collider() const;
	int get_collider_shape() const { return result.collider_shape; }
};


DECLARE_RELOCATABLE(Physics2DDirectSpaceState::ShapeResult);

// A read-only list of shape query hits. Nothing in the engine fills it;
// scripts see its getters. An index outside the list is reported and gives
// the empty value of the getter's type.
class Physics2DShapeQueryResult : public Reference {
	QVCLASS(Physics2DShapeQueryResult, Reference);

	Vector<Physics2DDirectSpaceState::ShapeResult> result;
	friend class Physics2DDirectSpaceState;
	int size() const { return result.size(); }

protected:
	static void _bind_methods();

public:
	int get_result_count() const { return result.size(); }
	RID get_result_rid(int p_index) const;
	ObjectID get_result_object_id(int p_index) const;
	// Looked up by id, so a freed collider reads as null.
	Object *get_result_object(int p_index) const;
	int get_result_object_shape(int p_index) const;
};

class Physics2DServerManager : public PhysicsServerRegistry<Physics2DServer> {
	static void _update_setting_hint();

public:
	// The setting that names the server to use ("DEFAULT": the default).
	static const char *const setting_property_name;

	// Adds a server and offers its name in the setting's choices; a name
	// already registered is reported and refused.
	static void register_server(const String &p_name, CreateCallback p_create_callback);
	// The name of the server at that index; an index out of range is reported.
	static String get_server_name(int p_id);

	// A new server of the highest-priority default; null (reported) without one.
	static Physics2DServer *new_default_server();
};

#endif // QV_PHYSICS_2D_SERVER_H
