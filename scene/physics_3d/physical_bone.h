#ifndef QV_PHYSICAL_BONE_H
#define QV_PHYSICAL_BONE_H

// PhysicalBone: the body of one bone of the nearest ancestor Skeleton; a
// set of them makes a ragdoll. Outside a ragdoll run the server body is
// static and rests where its bone is; in a run the skeleton either has it
// simulated (rigid, writing its pose back as the bone's global pose
// override) or bound to its bone as a child node that follows the pose.
// The body is jointed to the physical bone of its nearest ancestor bone by
// a server joint of the chosen kind, whose parameters live in a joint data
// record (physical_bone_joint_data.h) shown as "joint_constraints/"
// properties.

#include "scene/3d/skeleton.h"
#include "scene/physics_3d/physics_body.h"

class PhysicalBone : public PhysicsBody, public SkeletonPhysicalBone {
	QVCLASS(PhysicalBone, PhysicsBody);

public:
	enum JointType : int {
		JOINT_TYPE_NONE,
		JOINT_TYPE_PIN,
		JOINT_TYPE_CONE,
		JOINT_TYPE_HINGE,
		JOINT_TYPE_SLIDER,
		JOINT_TYPE_6DOF
	};

	struct JointData;
	struct PinJointData;
	struct ConeJointData;
	struct HingeJointData;
	struct SliderJointData;
	struct SixDOFAxisSettings;
	struct SixDOFJointData;

private:
	JointData *joint_data = nullptr; // owned; null for JOINT_TYPE_NONE
	Transform joint_offset; // the joint's frame in this body's space
	RID joint; // owned server joint; exists only inside the tree
	Skeleton *parent_skeleton = nullptr; // nearest ancestor skeleton, set while inside the tree
	Transform body_offset; // the body relative to its bone
	Transform body_offset_inverse; // always body_offset's affine inverse
	bool static_body = false; // in a run, follow the bone instead of being simulated
	bool _internal_static_body = false; // bound to the bone as a child node
	// Whether the skeleton lists this body as a node bound to its bone; the
	// flag above is set ahead of the binding to force a refresh, this one
	// only by binding and unbinding.
	bool simulate_physics = false; // a ragdoll run is on for this body
	bool _internal_simulate_physics = false; // the server body is rigid
	int bone_id = -1; // index in parent_skeleton; -1 unresolved
	String bone_name;
	real_t bounce = 0;
	real_t mass = 1; // > 0
	real_t friction = 1;
	real_t gravity_scale = 1;

	static Skeleton *_find_skeleton_parent(Node *p_parent);
	void update_bone_id();
	void _release_bone();
	void _unbind_from_bone();
	void _fix_joint_offset();
	void _update_bone_binding();
	void reset_to_rest_position();
	void _start_physics_simulation();
	void _stop_physics_simulation();
	void _create_joint(const PhysicalBone *p_parent);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _direct_state_changed(Object *p_state);

	void apply_central_impulse(const Vector3 &p_impulse);
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse);

	void set_joint_type(JointType p_joint_type);
	JointType get_joint_type() const;
	void set_joint_offset(const Transform &p_offset);
	Transform get_joint_offset() const { return joint_offset; }
	void set_body_offset(const Transform &p_offset);
	Transform get_body_offset() const { return body_offset; }
	// The server joint to the parent bone's body; empty while none exists.
	RID get_joint_rid() const { return joint; }

	void set_static_body(bool p_static);
	void set_simulate_physics(bool p_simulate);
	bool is_simulating_physics() const { return _internal_simulate_physics && !_internal_static_body; }

	void set_mass(real_t p_mass);
	real_t get_mass() const { return mass; }
	void set_weight(real_t p_weight);
	real_t get_weight() const;
	void set_friction(real_t p_friction);
	real_t get_friction() const { return friction; }
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const { return bounce; }
	void set_gravity_scale(real_t p_gravity_scale);
	real_t get_gravity_scale() const { return gravity_scale; }

	// What the skeleton asks of the body of one of its bones.
	int get_bone_id() const override { return bone_id; }
	bool get_simulate_physics() const override { return simulate_physics; }
	void _set_simulate_physics_flag(bool p_simulate) override { simulate_physics = p_simulate; }
	bool is_static_body() const override { return static_body; }
	void _set_static_body_flag(bool p_static) override { static_body = p_static; }
	void _reset_physics_simulation_state() override;
	void _reload_joint() override;

	PhysicalBone();
	~PhysicalBone() override;
};

#endif // QV_PHYSICAL_BONE_H
