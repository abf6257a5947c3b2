#ifndef QV_PHYSICAL_BONE_JOINT_DATA_H
#define QV_PHYSICAL_BONE_JOINT_DATA_H

// The joint data records of a physical bone, one kind per joint type. A
// record holds the parameters of the bone's server joint and answers the
// "joint_constraints/" properties: angles are shown in degrees and kept in
// radians (converted in double precision), nothing is clamped, and a
// value written while the joint exists goes to it at once. A record never
// holds the joint itself; the bone passes it in.

#include "scene/physics_3d/physical_bone.h"

struct PhysicalBone::JointData {
	virtual JointType get_joint_type() const = 0;
	// False for a name that is not the record's; p_joint may be empty.
	virtual bool _set(const StringName &p_name, const Variant &p_value, RID p_joint = RID()) = 0;
	virtual bool _get(const StringName &p_name, Variant &r_ret) const = 0;
	virtual void _get_property_list(List<PropertyInfo> *p_list) const = 0;
	// Sends every field to a joint just made, in property order.
	virtual void _send_all(RID p_joint) const = 0;
	virtual ~JointData() {}
};

// The kinds whose keys are whole names after "joint_constraints/" share one
// implementation over their own table of fields (in the source).
template <class S, PhysicalBone::JointType K>
struct PhysicalBoneTableJointData : public PhysicalBone::JointData {
	PhysicalBone::JointType get_joint_type() const override { return K; }
	bool _set(const StringName &p_name, const Variant &p_value, RID p_joint = RID()) override;
	bool _get(const StringName &p_name, Variant &r_ret) const override;
	void _get_property_list(List<PropertyInfo> *p_list) const override;
	void _send_all(RID p_joint) const override;
};

struct PhysicalBone::PinJointData : public PhysicalBoneTableJointData<PhysicalBone::PinJointData, PhysicalBone::JOINT_TYPE_PIN> {
	real_t bias = 0.3;
	real_t damping = 1.0;
	real_t impulse_clamp = 0;
};

struct PhysicalBone::ConeJointData : public PhysicalBoneTableJointData<PhysicalBone::ConeJointData, PhysicalBone::JOINT_TYPE_CONE> {
	real_t swing_span = Math_PI * 0.25; // radians
	real_t twist_span = Math_PI; // radians
	real_t bias = 0.3;
	real_t softness = 0.8;
	real_t relaxation = 1.0;
};

struct PhysicalBone::HingeJointData : public PhysicalBoneTableJointData<PhysicalBone::HingeJointData, PhysicalBone::JOINT_TYPE_HINGE> {
	bool angular_limit_enabled = false;
	real_t angular_limit_upper = Math_PI * 0.5; // radians
	real_t angular_limit_lower = -Math_PI * 0.5; // radians
	real_t angular_limit_bias = 0.3;
	real_t angular_limit_softness = 0.9;
	real_t angular_limit_relaxation = 1.0;
};

struct PhysicalBone::SliderJointData : public PhysicalBoneTableJointData<PhysicalBone::SliderJointData, PhysicalBone::JOINT_TYPE_SLIDER> {
	real_t linear_limit_upper = 1.0;
	real_t linear_limit_lower = -1.0;
	real_t linear_limit_softness = 1.0;
	real_t linear_limit_restitution = 0.7;
	real_t linear_limit_damping = 1.0;
	real_t angular_limit_upper = 0; // radians
	real_t angular_limit_lower = 0; // radians
	real_t angular_limit_softness = 1.0;
	real_t angular_limit_restitution = 0.7;
	real_t angular_limit_damping = 1.0;
};

struct PhysicalBone::SixDOFAxisSettings {
	bool linear_limit_enabled = true;
	real_t linear_limit_upper = 0;
	real_t linear_limit_lower = 0;
	real_t linear_limit_softness = 0.7;
	real_t linear_restitution = 0.5;
	real_t linear_damping = 1.0;
	bool linear_spring_enabled = false;
	real_t linear_spring_stiffness = 0;
	real_t linear_spring_damping = 0;
	real_t linear_equilibrium_point = 0;
	bool angular_limit_enabled = true;
	real_t angular_limit_upper = 0; // radians
	real_t angular_limit_lower = 0; // radians
	real_t angular_limit_softness = 0.5;
	real_t angular_restitution = 0;
	real_t angular_damping = 1.0;
	real_t erp = 0.5;
	bool angular_spring_enabled = false;
	real_t angular_spring_stiffness = 0;
	real_t angular_spring_damping = 0;
	real_t angular_equilibrium_point = 0;
};

// Names are "joint_constraints/<axis>/<parameter>" with the axis "x", "y"
// or "z"; the first component is not looked at.
struct PhysicalBone::SixDOFJointData : public PhysicalBone::JointData {
	SixDOFAxisSettings axis_settings[3]; // indexed by Vector3::Axis

	JointType get_joint_type() const override { return JOINT_TYPE_6DOF; }
	bool _set(const StringName &p_name, const Variant &p_value, RID p_joint = RID()) override;
	bool _get(const StringName &p_name, Variant &r_ret) const override;
	void _get_property_list(List<PropertyInfo> *p_list) const override;
	void _send_all(RID p_joint) const override;
};

#endif // QV_PHYSICAL_BONE_JOINT_DATA_H
