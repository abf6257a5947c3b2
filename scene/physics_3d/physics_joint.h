/*
 * Splits the work of a 3D joint node between a base that decides when a server joint exists and
 * five kinds that decide what it is. The base calls the kind's _configure_joint whenever it
 * builds, and the kinds ask get_joint() whether a changed value can be forwarded yet. Angle
 * properties pass through private degree accessors, which convert and then use the same storing
 * code as a script call. The 6DOF kind generates its accessors once per axis with a macro.
 */
#ifndef QV_PHYSICS_JOINT_H
#define QV_PHYSICS_JOINT_H

// Joint: the base of the 3D joint nodes. It names up to two bodies by path
// and owns one server joint between them (or between one body and the
// world), built where the joint node stands when the joint is made: on
// ready and whenever a path or the exclusion flag changes; moving anything
// afterwards leaves the server joint as built. Each kind creates its server
// joint and pushes its whole parameter table in _configure_joint; its
// setters store and, while the joint exists, forward each value at once.
// Angles shown in degrees are kept in radians.

#include "core/templates/rid.h"
#include "scene/3d/spatial.h"

// A forward declaration is enough, as bodies appear here only as pointers; the source file that
// dereferences them includes the full type.
class PhysicsBody;

// Degree properties: converted in double (product first), kept as float.
inline float qv_joint_rad(float p_degrees) {
	// 90 is stored as the float nearest to pi/2, about 1.5707964.
	return float(Math::deg2rad(double(p_degrees)));
}
inline float qv_joint_deg(float p_radians) {
	// The float 1.5707964 comes out slightly above 90 in double and rounds to exactly 90, so the
	// editor shows the number that was typed.
	return float(Math::rad2deg(double(p_radians)));
}

// Abstract base that owns the life cycle. Setters may be called at any time: outside the tree they
// only store, and the stored state is used when the joint is built.
class Joint : public Spatial {
	QVCLASS(Joint, Spatial);

	RID body_a_rid; // of the joint as built; invalid without joint
	RID body_b_rid; // invalid when built with one body
	RID joint_rid; // owned; valid only inside the tree
	// Kept as paths and looked up from this node at each build; no pointer to the found body is
	// held between builds.
	NodePath node_a;
	NodePath node_b;
	int solver_priority = 1;
	// The server learns of a change through a rebuild and not through a call on the live joint.
	bool exclude_nodes_from_collision = true;

protected:
	void _update_joint(bool p_only_free = false);
	void _notification(int p_what);
	static void _bind_methods();
	// Called by _update_joint with p_body_a never null and p_body_b null for a joint to the world.
	// An override creates the server joint, sends its stored parameters to it and returns its RID,
	// which the base then owns and frees. Returning an invalid RID leaves the node without a
	// joint.
	virtual RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) = 0;

	// The joint frame, or pivot, in a body's local space; without a body,
	// in world space.
	Transform _body_frame(PhysicsBody *p_body) const;
	Vector3 _body_pivot(PhysicsBody *p_body) const;

public:
	// Invalid while no joint is built. Each rebuild creates a new RID, so a caller should ask
	// again and not keep the old one.
	RID get_joint() const { return joint_rid; }
	void set_node_a(const NodePath &p_node_a);
	NodePath get_node_a() const { return node_a; }
	void set_node_b(const NodePath &p_node_b);
	NodePath get_node_b() const { return node_b; }
	void set_solver_priority(int p_priority);
	int get_solver_priority() const { return solver_priority; }
	void set_exclude_nodes_from_collision(bool p_enable);
	bool get_exclude_nodes_from_collision() const { return exclude_nodes_from_collision; }

	Joint();
};

class PinJoint : public Joint {
	QVCLASS(PinJoint, Joint);

public:
	// There is no closing count here, so the 3 is written out in the array size, the index checks
	// and the loops; a new parameter has to change them all, along with its table row.
	enum Param : int {
		PARAM_BIAS,
		PARAM_DAMPING,
		PARAM_IMPULSE_CLAMP,
	};

private:
	// Indexed by Param and filled by the constructor from the table of defaults.
	float params[3];

protected:
	RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;
	PinJoint();
};

class HingeJoint : public Joint {
	QVCLASS(HingeJoint, Joint);

public:
	// Each value serves as array index, table row and server parameter number at once, so
	// reordering the enum means reordering the table and breaks the cast to the server's enum.
	enum Param : int {
		PARAM_BIAS,
		PARAM_LIMIT_UPPER,
		PARAM_LIMIT_LOWER,
		PARAM_LIMIT_BIAS,
		PARAM_LIMIT_SOFTNESS,
		PARAM_LIMIT_RELAXATION,
		PARAM_MOTOR_TARGET_VELOCITY,
		PARAM_MOTOR_MAX_IMPULSE,
		PARAM_MAX
	};
	enum Flag : int {
		FLAG_USE_LIMIT,
		FLAG_ENABLE_MOTOR,
		FLAG_MAX
	};

private:
	// The two limits are held in radians; the degree accessors below are the only place where the
	// hinge converts.
	float params[PARAM_MAX];
	bool flags[FLAG_MAX];

	// Goes through set_param, so a degree edit is stored and forwarded like any other: 90 arrives
	// there as about 1.5708.
	void _set_upper_limit(float p_degrees) { set_param(PARAM_LIMIT_UPPER, qv_joint_rad(p_degrees)); }
	// The index is a fixed enum value, so the array is read without the check that get_param
	// makes.
	float _get_upper_limit() const { return qv_joint_deg(params[PARAM_LIMIT_UPPER]); }
	void _set_lower_limit(float p_degrees) { set_param(PARAM_LIMIT_LOWER, qv_joint_rad(p_degrees)); }
	float _get_lower_limit() const { return qv_joint_deg(params[PARAM_LIMIT_LOWER]); }

protected:
	RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	// Public and in radians for the limits, unlike the properties of the same values.
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;
	void set_flag(Flag p_flag, bool p_value);
	bool get_flag(Flag p_flag) const;
	HingeJoint();
};

class SliderJoint : public Joint {
	QVCLASS(SliderJoint, Joint);

public:
	// Linear and angular entries share one numbering, from 0 to 21. The binding loop picks out the
	// two angular limits by these names to give them degree accessors.
	enum Param : int {
		PARAM_LINEAR_LIMIT_UPPER,
		PARAM_LINEAR_LIMIT_LOWER,
		PARAM_LINEAR_LIMIT_SOFTNESS,
		PARAM_LINEAR_LIMIT_RESTITUTION,
		PARAM_LINEAR_LIMIT_DAMPING,
		PARAM_LINEAR_MOTION_SOFTNESS,
		PARAM_LINEAR_MOTION_RESTITUTION,
		PARAM_LINEAR_MOTION_DAMPING,
		PARAM_LINEAR_ORTHOGONAL_SOFTNESS,
		PARAM_LINEAR_ORTHOGONAL_RESTITUTION,
		PARAM_LINEAR_ORTHOGONAL_DAMPING,
		PARAM_ANGULAR_LIMIT_UPPER,
		PARAM_ANGULAR_LIMIT_LOWER,
		PARAM_ANGULAR_LIMIT_SOFTNESS,
		PARAM_ANGULAR_LIMIT_RESTITUTION,
		PARAM_ANGULAR_LIMIT_DAMPING,
		PARAM_ANGULAR_MOTION_SOFTNESS,
		PARAM_ANGULAR_MOTION_RESTITUTION,
		PARAM_ANGULAR_MOTION_DAMPING,
		PARAM_ANGULAR_ORTHOGONAL_SOFTNESS,
		PARAM_ANGULAR_ORTHOGONAL_RESTITUTION,
		PARAM_ANGULAR_ORTHOGONAL_DAMPING,
		PARAM_MAX
	};

private:
	float params[PARAM_MAX];

	// Only the angular limits have such a pair; the linear limits are distances and need no
	// conversion.
	void _set_upper_limit_angular(float p_degrees) { set_param(PARAM_ANGULAR_LIMIT_UPPER, qv_joint_rad(p_degrees)); }
	float _get_upper_limit_angular() const { return qv_joint_deg(params[PARAM_ANGULAR_LIMIT_UPPER]); }
	void _set_lower_limit_angular(float p_degrees) { set_param(PARAM_ANGULAR_LIMIT_LOWER, qv_joint_rad(p_degrees)); }
	float _get_lower_limit_angular() const { return qv_joint_deg(params[PARAM_ANGULAR_LIMIT_LOWER]); }

protected:
	RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;
	SliderJoint();
};

class ConeTwistJoint : public Joint {
	QVCLASS(ConeTwistJoint, Joint);

public:
	// The two spans come first, and the binding code relies on that when it takes table rows 0 and
	// 1 for them.
	enum Param : int {
		PARAM_SWING_SPAN,
		PARAM_TWIST_SPAN,
		PARAM_BIAS,
		PARAM_SOFTNESS,
		PARAM_RELAXATION,
		PARAM_MAX
	};

private:
	float params[PARAM_MAX];

	// Converts before storing, so params and the server hold radians only: 45 is kept as about
	// 0.7854.
	void _set_swing_span(float p_degrees) { set_param(PARAM_SWING_SPAN, qv_joint_rad(p_degrees)); }
	float _get_swing_span() const { return qv_joint_deg(params[PARAM_SWING_SPAN]); }
	void _set_twist_span(float p_degrees) { set_param(PARAM_TWIST_SPAN, qv_joint_rad(p_degrees)); }
	float _get_twist_span() const { return qv_joint_deg(params[PARAM_TWIST_SPAN]); }

protected:
	RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;
	ConeTwistJoint();
};

class Generic6DOFJoint : public Joint {
	QVCLASS(Generic6DOFJoint, Joint);

public:
	// The defaults are a positional list, so their order must match this one. Note that
	// restitution precedes damping in the linear group (3 and 4) but follows it in the angular
	// group (13 and 14).
	enum Param : int {
		PARAM_LINEAR_LOWER_LIMIT,
		PARAM_LINEAR_UPPER_LIMIT,
		PARAM_LINEAR_LIMIT_SOFTNESS,
		PARAM_LINEAR_RESTITUTION,
		PARAM_LINEAR_DAMPING,
		PARAM_LINEAR_MOTOR_TARGET_VELOCITY,
		PARAM_LINEAR_MOTOR_FORCE_LIMIT,
		PARAM_LINEAR_SPRING_STIFFNESS,
		PARAM_LINEAR_SPRING_DAMPING,
		PARAM_LINEAR_SPRING_EQUILIBRIUM_POINT,
		PARAM_ANGULAR_LOWER_LIMIT,
		PARAM_ANGULAR_UPPER_LIMIT,
		PARAM_ANGULAR_LIMIT_SOFTNESS,
		PARAM_ANGULAR_DAMPING,
		PARAM_ANGULAR_RESTITUTION,
		PARAM_ANGULAR_FORCE_LIMIT,
		PARAM_ANGULAR_ERP,
		PARAM_ANGULAR_MOTOR_TARGET_VELOCITY,
		PARAM_ANGULAR_MOTOR_FORCE_LIMIT,
		PARAM_ANGULAR_SPRING_STIFFNESS,
		PARAM_ANGULAR_SPRING_DAMPING,
		PARAM_ANGULAR_SPRING_EQUILIBRIUM_POINT,
		PARAM_MAX
	};
	// FLAG_ENABLE_MOTOR is bound as the angular motor's switch; the linear motor has a flag of its
	// own.
	enum Flag : int {
		FLAG_ENABLE_LINEAR_LIMIT,
		FLAG_ENABLE_ANGULAR_LIMIT,
		FLAG_ENABLE_ANGULAR_SPRING,
		FLAG_ENABLE_LINEAR_SPRING,
		FLAG_ENABLE_MOTOR,
		FLAG_ENABLE_LINEAR_MOTOR,
		FLAG_MAX
	};

private:
	float params[3][PARAM_MAX]; // per axis x, y, z
	bool flags[3][FLAG_MAX];
	int precision = 1;

	// The shared bodies of the axis accessors, which check the index first.
	void _set_param(Vector3::Axis p_axis, Param p_param, float p_value);
	// Expects a checked index, as the other three helpers here do.
	float _get_param(Vector3::Axis p_axis, Param p_param) const;
	void _set_flag(Vector3::Axis p_axis, Flag p_flag, bool p_value);
	bool _get_flag(Vector3::Axis p_axis, Flag p_flag) const;

// Generates the accessors of one axis, with the axis fixed by m_index. The degree accessors come
// out private and the indexed ones public, and the closing private label restores the access level
// for whatever follows. The public ones check the index before they reach the unchecked helpers.
#define QV_G6DOF_AXIS(m_axis, m_index)                                                                                                             \
	void _set_angular_hi_limit_##m_axis(float p_degrees) { _set_param(m_index, PARAM_ANGULAR_UPPER_LIMIT, qv_joint_rad(p_degrees)); }     \
	float _get_angular_hi_limit_##m_axis() const { return qv_joint_deg(params[m_index][PARAM_ANGULAR_UPPER_LIMIT]); }                    \
	void _set_angular_lo_limit_##m_axis(float p_degrees) { _set_param(m_index, PARAM_ANGULAR_LOWER_LIMIT, qv_joint_rad(p_degrees)); }     \
	float _get_angular_lo_limit_##m_axis() const { return qv_joint_deg(params[m_index][PARAM_ANGULAR_LOWER_LIMIT]); }                    \
                                                                                                                                                   \
public:                                                                                                                                            \
	void set_param_##m_axis(Param p_param, float p_value) {                                                                                       \
		ERR_FAIL_INDEX(p_param, PARAM_MAX);                                                                                                        \
		_set_param(m_index, p_param, p_value);                                                                                                     \
	}                                                                                                                                              \
	float get_param_##m_axis(Param p_param) const {                                                                                                \
		ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);                                                                                                   \
		return _get_param(m_index, p_param);                                                                                                       \
	}                                                                                                                                              \
	void set_flag_##m_axis(Flag p_flag, bool p_value) {                                                                                            \
		ERR_FAIL_INDEX(p_flag, FLAG_MAX);                                                                                                          \
		_set_flag(m_index, p_flag, p_value);                                                                                                       \
	}                                                                                                                                              \
	bool get_flag_##m_axis(Flag p_flag) const {                                                                                                    \
		ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);                                                                                                 \
		return _get_flag(m_index, p_flag);                                                                                                         \
	}                                                                                                                                              \
                                                                                                                                                   \
private:
	// For x this yields set_param_x, get_flag_x, _set_angular_hi_limit_x and the rest, the names
	// that _bind_methods registers.
	QV_G6DOF_AXIS(x, Vector3::AXIS_X)
	QV_G6DOF_AXIS(y, Vector3::AXIS_Y)
	QV_G6DOF_AXIS(z, Vector3::AXIS_Z)
#undef QV_G6DOF_AXIS

protected:
	RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_precision(int p_precision);
	int get_precision() const { return precision; }
	Generic6DOFJoint();
};

#endif // QV_PHYSICS_JOINT_H
