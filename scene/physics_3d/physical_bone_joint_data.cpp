#include "scene/physics_3d/physical_bone_joint_data.h"

#include "servers/physics_server.h"

#include <cstring>

namespace {

enum class PbjValue {
	NUMBER,
	ANGLE, // kept in radians, shown in degrees
	FLAG,
};

// One property of a record: its key after "joint_constraints/", its range
// hint ("" for none), how its value is kept, the server parameter or flag
// it feeds and the field (a number or a flag member, by value kind).
template <class S>
struct PbjField {
	const char *name;
	const char *hint;
	PbjValue value;
	int server;
	real_t S::*number;
	bool S::*flag;
};

// How one joint kind hands a value to the server; the axis is only used
// by the six-degree joint.
struct PbjSender {
	void (*param)(RID p_joint, int p_axis, int p_param, real_t p_value);
	void (*flag)(RID p_joint, int p_axis, int p_flag, bool p_value);
};

template <class S>
constexpr PbjField<S> pbj_number(const char *p_name, const char *p_hint, int p_server, real_t S::*p_field) {
	return { p_name, p_hint, PbjValue::NUMBER, p_server, p_field, nullptr };
}

template <class S>
constexpr PbjField<S> pbj_angle(const char *p_name, const char *p_hint, int p_server, real_t S::*p_field) {
	return { p_name, p_hint, PbjValue::ANGLE, p_server, p_field, nullptr };
}

template <class S>
constexpr PbjField<S> pbj_flag(const char *p_name, int p_server, bool S::*p_field) {
	return { p_name, "", PbjValue::FLAG, p_server, nullptr, p_field };
}

const char *const pbj_prefix = "joint_constraints/";

// Degrees and radians meet in double precision; the field stays a float.
real_t pbj_to_radians(const Variant &p_value) {
	return real_t(double(float(p_value)) * Math_PI / 180.0);
}

Variant pbj_to_degrees(real_t p_radians) {
	return float(double(p_radians) * 180.0 / Math_PI);
}

template <class S>
void pbj_send(const PbjField<S> &p_field, const S &p_settings, const PbjSender &p_sender, RID p_joint, int p_axis) {
	if (p_field.value == PbjValue::FLAG) {
		p_sender.flag(p_joint, p_axis, p_field.server, p_settings.*p_field.flag);
	} else {
		p_sender.param(p_joint, p_axis, p_field.server, p_settings.*p_field.number);
	}
}

template <class S, size_t N>
const PbjField<S> *pbj_find(const PbjField<S> (&p_table)[N], const String &p_key) {
	for (const PbjField<S> &f : p_table) {
		if (p_key == f.name) {
			return &f;
		}
	}
	return nullptr;
}

template <class S>
void pbj_store(const PbjField<S> &p_field, S &r_settings, const Variant &p_value) {
	switch (p_field.value) {
		case PbjValue::NUMBER:
			r_settings.*p_field.number = float(p_value);
			break;
		case PbjValue::ANGLE:
			r_settings.*p_field.number = pbj_to_radians(p_value);
			break;
		case PbjValue::FLAG:
			r_settings.*p_field.flag = bool(p_value);
			break;
	}
}

template <class S>
Variant pbj_read(const PbjField<S> &p_field, const S &p_settings) {
	switch (p_field.value) {
		case PbjValue::NUMBER:
			return float(p_settings.*p_field.number);
		case PbjValue::ANGLE:
			return pbj_to_degrees(p_settings.*p_field.number);
		case PbjValue::FLAG:
			return p_settings.*p_field.flag;
	}
	return Variant();
}

template <class S, size_t N>
void pbj_list(const PbjField<S> (&p_table)[N], const String &p_prefix, List<PropertyInfo> *p_list) {
	for (const PbjField<S> &f : p_table) {
		const bool ranged = f.hint[0] != '\0';
		p_list->push_back(PropertyInfo(f.value == PbjValue::FLAG ? Variant::BOOL : Variant::REAL, p_prefix + f.name,
				ranged ? PROPERTY_HINT_RANGE : PROPERTY_HINT_NONE, f.hint));
	}
}

// The whole-name records (every kind but the six-degree one).
template <class S, size_t N>
bool pbj_set(S &r_record, const PbjField<S> (&p_table)[N], const PbjSender &p_sender, const StringName &p_name, const Variant &p_value, RID p_joint) {
	const String name = p_name;
	if (!name.begins_with(pbj_prefix)) {
		return false;
	}
	const PbjField<S> *f = pbj_find(p_table, name.substr(strlen(pbj_prefix)));
	if (!f) {
		return false;
	}
	pbj_store(*f, r_record, p_value);
	if (p_joint.is_valid()) {
		pbj_send(*f, r_record, p_sender, p_joint, 0);
	}
	return true;
}

template <class S, size_t N>
bool pbj_get(const S &p_record, const PbjField<S> (&p_table)[N], const StringName &p_name, Variant &r_ret) {
	const String name = p_name;
	if (!name.begins_with(pbj_prefix)) {
		return false;
	}
	const PbjField<S> *f = pbj_find(p_table, name.substr(strlen(pbj_prefix)));
	if (!f) {
		return false;
	}
	r_ret = pbj_read(*f, p_record);
	return true;
}

template <class S, size_t N>
void pbj_send_all(const S &p_settings, const PbjField<S> (&p_table)[N], const PbjSender &p_sender, RID p_joint, int p_axis) {
	for (const PbjField<S> &f : p_table) {
		pbj_send(f, p_settings, p_sender, p_joint, p_axis);
	}
}

PhysicsServer *pbj_ps() {
	return PhysicsServer::get_singleton();
}

using PbjPin = PhysicalBone::PinJointData;
using PbjCone = PhysicalBone::ConeJointData;
using PbjHinge = PhysicalBone::HingeJointData;
using PbjSlider = PhysicalBone::SliderJointData;
using PbjAxis6 = PhysicalBone::SixDOFAxisSettings;
using PbjPS = PhysicsServer;

const PbjField<PbjPin> pbj_pin_fields[] = {
	pbj_number<PbjPin>("bias", "0.01,0.99,0.01", PbjPS::PIN_JOINT_BIAS, &PbjPin::bias),
	pbj_number<PbjPin>("damping", "0.01,8.0,0.01", PbjPS::PIN_JOINT_DAMPING, &PbjPin::damping),
	pbj_number<PbjPin>("impulse_clamp", "0.0,64.0,0.01", PbjPS::PIN_JOINT_IMPULSE_CLAMP, &PbjPin::impulse_clamp),
};

const PbjSender pbj_pin_sender = {
	[](RID j, int, int p, real_t v) { pbj_ps()->pin_joint_set_param(j, PbjPS::PinJointParam(p), v); },
	nullptr,
};

const PbjField<PbjCone> pbj_cone_fields[] = {
	pbj_angle<PbjCone>("swing_span", "-180,180,0.01", PbjPS::CONE_TWIST_JOINT_SWING_SPAN, &PbjCone::swing_span),
	pbj_angle<PbjCone>("twist_span", "-40000,40000,0.1,or_lesser,or_greater", PbjPS::CONE_TWIST_JOINT_TWIST_SPAN, &PbjCone::twist_span),
	pbj_number<PbjCone>("bias", "0.01,16.0,0.01", PbjPS::CONE_TWIST_JOINT_BIAS, &PbjCone::bias),
	pbj_number<PbjCone>("softness", "0.01,16.0,0.01", PbjPS::CONE_TWIST_JOINT_SOFTNESS, &PbjCone::softness),
	pbj_number<PbjCone>("relaxation", "0.01,16.0,0.01", PbjPS::CONE_TWIST_JOINT_RELAXATION, &PbjCone::relaxation),
};

const PbjSender pbj_cone_sender = {
	[](RID j, int, int p, real_t v) { pbj_ps()->cone_twist_joint_set_param(j, PbjPS::ConeTwistJointParam(p), v); },
	nullptr,
};

const PbjField<PbjHinge> pbj_hinge_fields[] = {
	pbj_flag<PbjHinge>("angular_limit_enabled", PbjPS::HINGE_JOINT_FLAG_USE_LIMIT, &PbjHinge::angular_limit_enabled),
	pbj_angle<PbjHinge>("angular_limit_upper", "-180,180,0.01", PbjPS::HINGE_JOINT_LIMIT_UPPER, &PbjHinge::angular_limit_upper),
	pbj_angle<PbjHinge>("angular_limit_lower", "-180,180,0.01", PbjPS::HINGE_JOINT_LIMIT_LOWER, &PbjHinge::angular_limit_lower),
	pbj_number<PbjHinge>("angular_limit_bias", "0.01,0.99,0.01", PbjPS::HINGE_JOINT_LIMIT_BIAS, &PbjHinge::angular_limit_bias),
	pbj_number<PbjHinge>("angular_limit_softness", "0.01,16,0.01", PbjPS::HINGE_JOINT_LIMIT_SOFTNESS, &PbjHinge::angular_limit_softness),
	pbj_number<PbjHinge>("angular_limit_relaxation", "0.01,16,0.01", PbjPS::HINGE_JOINT_LIMIT_RELAXATION, &PbjHinge::angular_limit_relaxation),
};

const PbjSender pbj_hinge_sender = {
	[](RID j, int, int p, real_t v) { pbj_ps()->hinge_joint_set_param(j, PbjPS::HingeJointParam(p), v); },
	[](RID j, int, int f, bool v) { pbj_ps()->hinge_joint_set_flag(j, PbjPS::HingeJointFlag(f), v); },
};

const PbjField<PbjSlider> pbj_slider_fields[] = {
	pbj_number<PbjSlider>("linear_limit_upper", "", PbjPS::SLIDER_JOINT_LINEAR_LIMIT_UPPER, &PbjSlider::linear_limit_upper),
	pbj_number<PbjSlider>("linear_limit_lower", "", PbjPS::SLIDER_JOINT_LINEAR_LIMIT_LOWER, &PbjSlider::linear_limit_lower),
	pbj_number<PbjSlider>("linear_limit_softness", "0.01,16.0,0.01", PbjPS::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS, &PbjSlider::linear_limit_softness),
	pbj_number<PbjSlider>("linear_limit_restitution", "0.01,16.0,0.01", PbjPS::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION, &PbjSlider::linear_limit_restitution),
	pbj_number<PbjSlider>("linear_limit_damping", "0,16.0,0.01", PbjPS::SLIDER_JOINT_LINEAR_LIMIT_DAMPING, &PbjSlider::linear_limit_damping),
	pbj_angle<PbjSlider>("angular_limit_upper", "-180,180,0.01", PbjPS::SLIDER_JOINT_ANGULAR_LIMIT_UPPER, &PbjSlider::angular_limit_upper),
	pbj_angle<PbjSlider>("angular_limit_lower", "-180,180,0.01", PbjPS::SLIDER_JOINT_ANGULAR_LIMIT_LOWER, &PbjSlider::angular_limit_lower),
	pbj_number<PbjSlider>("angular_limit_softness", "0.01,16.0,0.01", PbjPS::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS, &PbjSlider::angular_limit_softness),
	pbj_number<PbjSlider>("angular_limit_restitution", "0.01,16.0,0.01", PbjPS::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION, &PbjSlider::angular_limit_restitution),
	pbj_number<PbjSlider>("angular_limit_damping", "0,16.0,0.01", PbjPS::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING, &PbjSlider::angular_limit_damping),
};

const PbjSender pbj_slider_sender = {
	[](RID j, int, int p, real_t v) { pbj_ps()->slider_joint_set_param(j, PbjPS::SliderJointParam(p), v); },
	nullptr,
};

// In the order the properties are listed and a new joint is sent them.
const PbjField<PbjAxis6> pbj_6dof_fields[] = {
	pbj_flag<PbjAxis6>("linear_limit_enabled", PbjPS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, &PbjAxis6::linear_limit_enabled),
	pbj_number<PbjAxis6>("linear_limit_upper", "", PbjPS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, &PbjAxis6::linear_limit_upper),
	pbj_number<PbjAxis6>("linear_limit_lower", "", PbjPS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, &PbjAxis6::linear_limit_lower),
	pbj_number<PbjAxis6>("linear_limit_softness", "0.01,16,0.01", PbjPS::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS, &PbjAxis6::linear_limit_softness),
	pbj_flag<PbjAxis6>("linear_spring_enabled", PbjPS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING, &PbjAxis6::linear_spring_enabled),
	pbj_number<PbjAxis6>("linear_spring_stiffness", "", PbjPS::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS, &PbjAxis6::linear_spring_stiffness),
	pbj_number<PbjAxis6>("linear_spring_damping", "", PbjPS::G6DOF_JOINT_LINEAR_SPRING_DAMPING, &PbjAxis6::linear_spring_damping),
	pbj_number<PbjAxis6>("linear_equilibrium_point", "", PbjPS::G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT, &PbjAxis6::linear_equilibrium_point),
	pbj_number<PbjAxis6>("linear_restitution", "0.01,16,0.01", PbjPS::G6DOF_JOINT_LINEAR_RESTITUTION, &PbjAxis6::linear_restitution),
	pbj_number<PbjAxis6>("linear_damping", "0.01,16,0.01", PbjPS::G6DOF_JOINT_LINEAR_DAMPING, &PbjAxis6::linear_damping),
	pbj_flag<PbjAxis6>("angular_limit_enabled", PbjPS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, &PbjAxis6::angular_limit_enabled),
	pbj_angle<PbjAxis6>("angular_limit_upper", "-180,180,0.01", PbjPS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, &PbjAxis6::angular_limit_upper),
	pbj_angle<PbjAxis6>("angular_limit_lower", "-180,180,0.01", PbjPS::G6DOF_JOINT_ANGULAR_LOWER_LIMIT, &PbjAxis6::angular_limit_lower),
	pbj_number<PbjAxis6>("angular_limit_softness", "0.01,16,0.01", PbjPS::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS, &PbjAxis6::angular_limit_softness),
	pbj_number<PbjAxis6>("angular_restitution", "0.01,16,0.01", PbjPS::G6DOF_JOINT_ANGULAR_RESTITUTION, &PbjAxis6::angular_restitution),
	pbj_number<PbjAxis6>("angular_damping", "0.01,16,0.01", PbjPS::G6DOF_JOINT_ANGULAR_DAMPING, &PbjAxis6::angular_damping),
	pbj_number<PbjAxis6>("erp", "", PbjPS::G6DOF_JOINT_ANGULAR_ERP, &PbjAxis6::erp),
	pbj_flag<PbjAxis6>("angular_spring_enabled", PbjPS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_SPRING, &PbjAxis6::angular_spring_enabled),
	pbj_number<PbjAxis6>("angular_spring_stiffness", "", PbjPS::G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS, &PbjAxis6::angular_spring_stiffness),
	pbj_number<PbjAxis6>("angular_spring_damping", "", PbjPS::G6DOF_JOINT_ANGULAR_SPRING_DAMPING, &PbjAxis6::angular_spring_damping),
	pbj_number<PbjAxis6>("angular_equilibrium_point", "", PbjPS::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT, &PbjAxis6::angular_equilibrium_point),
};

const PbjSender pbj_6dof_sender = {
	[](RID j, int a, int p, real_t v) { pbj_ps()->generic_6dof_joint_set_param(j, Vector3::Axis(a), PbjPS::G6DOFJointAxisParam(p), v); },
	[](RID j, int a, int f, bool v) { pbj_ps()->generic_6dof_joint_set_flag(j, Vector3::Axis(a), PbjPS::G6DOFJointAxisFlag(f), v); },
};

// Each whole-name kind's table and the way it reaches the server.
template <class S>
struct PbjKind;

template <>
struct PbjKind<PbjPin> {
	static constexpr const auto &fields = pbj_pin_fields;
	static constexpr const PbjSender &sender = pbj_pin_sender;
};

template <>
struct PbjKind<PbjCone> {
	static constexpr const auto &fields = pbj_cone_fields;
	static constexpr const PbjSender &sender = pbj_cone_sender;
};

template <>
struct PbjKind<PbjHinge> {
	static constexpr const auto &fields = pbj_hinge_fields;
	static constexpr const PbjSender &sender = pbj_hinge_sender;
};

template <>
struct PbjKind<PbjSlider> {
	static constexpr const auto &fields = pbj_slider_fields;
	static constexpr const PbjSender &sender = pbj_slider_sender;
};

const char *const pbj_axis_names[3] = { "x", "y", "z" };

// The axis and the field a six-degree name means, or false.
bool pbj_parse_6dof(const StringName &p_name, int *r_axis, const PbjField<PbjAxis6> **r_field) {
	const Vector<String> parts = String(p_name).split("/");
	if (parts.size() < 3) {
		return false;
	}
	*r_axis = -1;
	for (int i = 0; i < 3; i++) {
		if (parts[1] == pbj_axis_names[i]) {
			*r_axis = i;
		}
	}
	if (*r_axis < 0) {
		return false;
	}
	*r_field = pbj_find(pbj_6dof_fields, parts[2]);
	return *r_field != nullptr;
}

} // namespace

template <class S, PhysicalBone::JointType K>
bool PhysicalBoneTableJointData<S, K>::_set(const StringName &p_name, const Variant &p_value, RID p_joint) {
	return pbj_set(static_cast<S &>(*this), PbjKind<S>::fields, PbjKind<S>::sender, p_name, p_value, p_joint);
}

template <class S, PhysicalBone::JointType K>
bool PhysicalBoneTableJointData<S, K>::_get(const StringName &p_name, Variant &r_ret) const {
	return pbj_get(static_cast<const S &>(*this), PbjKind<S>::fields, p_name, r_ret);
}

template <class S, PhysicalBone::JointType K>
void PhysicalBoneTableJointData<S, K>::_get_property_list(List<PropertyInfo> *p_list) const {
	pbj_list(PbjKind<S>::fields, pbj_prefix, p_list);
}

template <class S, PhysicalBone::JointType K>
void PhysicalBoneTableJointData<S, K>::_send_all(RID p_joint) const {
	pbj_send_all(static_cast<const S &>(*this), PbjKind<S>::fields, PbjKind<S>::sender, p_joint, 0);
}

template struct PhysicalBoneTableJointData<PhysicalBone::PinJointData, PhysicalBone::JOINT_TYPE_PIN>;
template struct PhysicalBoneTableJointData<PhysicalBone::ConeJointData, PhysicalBone::JOINT_TYPE_CONE>;
template struct PhysicalBoneTableJointData<PhysicalBone::HingeJointData, PhysicalBone::JOINT_TYPE_HINGE>;
template struct PhysicalBoneTableJointData<PhysicalBone::SliderJointData, PhysicalBone::JOINT_TYPE_SLIDER>;

bool PhysicalBone::SixDOFJointData::_set(const StringName &p_name, const Variant &p_value, RID p_joint) {
	int axis = 0;
	const PbjField<PbjAxis6> *f = nullptr;
	if (!pbj_parse_6dof(p_name, &axis, &f)) {
		return false;
	}
	pbj_store(*f, axis_settings[axis], p_value);
	if (p_joint.is_valid()) {
		pbj_send(*f, axis_settings[axis], pbj_6dof_sender, p_joint, axis);
	}
	return true;
}

bool PhysicalBone::SixDOFJointData::_get(const StringName &p_name, Variant &r_ret) const {
	int axis = 0;
	const PbjField<PbjAxis6> *f = nullptr;
	if (!pbj_parse_6dof(p_name, &axis, &f)) {
		return false;
	}
	r_ret = pbj_read(*f, axis_settings[axis]);
	return true;
}

void PhysicalBone::SixDOFJointData::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const char *axis : pbj_axis_names) {
		pbj_list(pbj_6dof_fields, String(pbj_prefix) + axis + "/", p_list);
	}
}

void PhysicalBone::SixDOFJointData::_send_all(RID p_joint) const {
	for (int axis = 0; axis < 3; axis++) {
		pbj_send_all(axis_settings[axis], pbj_6dof_fields, pbj_6dof_sender, p_joint, axis);
	}
}
