#ifndef QV_JOINT_2D_H
#define QV_JOINT_2D_H

// Joint2D: binds the server bodies of two body nodes, named by path, with
// one server joint from its ready notification (or a later change of its
// paths or collision setting) until it leaves the tree; while the joint
// exists the two bodies may be kept from colliding. The kind of joint and
// its anchors, taken from the node's global transform at build time, come
// from the subclasses: pin, groove and damped spring.

#include "scene/2d/node_2d.h"

class PhysicsBody2D;

class Joint2D : public Node2D {
	QVCLASS(Joint2D, Node2D);

	RID body_a_rid; // set with joint, cleared with it
	RID body_b_rid;
	NodePath a;
	NodePath b;
	real_t bias = 0;
	bool exclude_from_collision = true;

protected:
	RID joint; // valid only inside the tree after a successful build

	void _update_joint(bool p_only_free = false);
	void _notification(int p_what);
	// Creates the server joint between the two bodies and sets its own
	// parameters; an invalid RID when the server refuses.
	virtual RID _configure_joint(PhysicsBody2D *p_body_a, PhysicsBody2D *p_body_b) = 0;
	static void _bind_methods();

public:
	void set_node_a(const NodePath &p_node_a);
	NodePath get_node_a() const { return a; }
	void set_node_b(const NodePath &p_node_b);
	NodePath get_node_b() const { return b; }
	void set_bias(real_t p_bias);
	real_t get_bias() const { return bias; }
	void set_exclude_nodes_from_collision(bool p_enable);
	bool get_exclude_nodes_from_collision() const { return exclude_from_collision; }
	RID get_joint() const { return joint; }
};

class PinJoint2D : public Joint2D {
	QVCLASS(PinJoint2D, Joint2D);

	real_t softness = 0;

protected:
	RID _configure_joint(PhysicsBody2D *p_body_a, PhysicsBody2D *p_body_b) override;
	static void _bind_methods();

public:
	void set_softness(real_t p_softness);
	real_t get_softness() const { return softness; }
};

class GrooveJoint2D : public Joint2D {
	QVCLASS(GrooveJoint2D, Joint2D);

	real_t length = 50; // along the node's +y axis; used at build time
	real_t initial_offset = 25; // body B's anchor along the groove; used at build time

protected:
	RID _configure_joint(PhysicsBody2D *p_body_a, PhysicsBody2D *p_body_b) override;
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_initial_offset(real_t p_initial_offset);
	real_t get_initial_offset() const { return initial_offset; }
};

class DampedSpringJoint2D : public Joint2D {
	QVCLASS(DampedSpringJoint2D, Joint2D);

	real_t stiffness = 20;
	real_t damping = 1;
	real_t rest_length = 0; // 0: the anchors' distance at build time
	real_t length = 50; // body B's anchor along the node's +y axis; used at build time

protected:
	RID _configure_joint(PhysicsBody2D *p_body_a, PhysicsBody2D *p_body_b) override;
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_rest_length(real_t p_rest_length);
	real_t get_rest_length() const { return rest_length; }
	void set_stiffness(real_t p_stiffness);
	real_t get_stiffness() const { return stiffness; }
	void set_damping(real_t p_damping);
	real_t get_damping() const { return damping; }
};

#endif // QV_JOINT_2D_H
