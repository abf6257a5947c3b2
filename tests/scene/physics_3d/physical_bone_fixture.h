#ifndef QV_TEST_PHYSICAL_BONE_FIXTURE_H
#define QV_TEST_PHYSICAL_BONE_FIXTURE_H

// JointLogServer: the real built-in 3D server, which also writes down every
// joint parameter and flag it is sent, as "<kind> [axis] p<param>=<value>"
// or "... f<flag>=<0|1>", before it takes them.
// PhysicalBoneFixture: that server (or Bullet, on request) under the scene
// tree, with a skeleton "hips" (0) <- "spine" (1) <- "head" (2), "arm" (3)
// on the hips, placed away from the world origin so that the frames show.

#include "modules/bullet/bullet_physics_server.h"
#include "scene/3d/skeleton.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/physical_bone.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

class JointLogServer : public PhysicsServerSW {
	static std::string num(real_t p_value) {
		char buf[32];
		snprintf(buf, sizeof(buf), "%.7g", double(p_value));
		return buf;
	}
	void param(const char *p_kind, int p_axis, int p_param, real_t p_value) {
		const std::string axis = p_axis < 0 ? "" : std::string(1, "xyz"[p_axis]) + " ";
		log.push_back(std::string(p_kind) + " " + axis + "p" + std::to_string(p_param) + "=" + num(p_value));
	}
	void flag(const char *p_kind, int p_axis, int p_flag, bool p_value) {
		const std::string axis = p_axis < 0 ? "" : std::string(1, "xyz"[p_axis]) + " ";
		log.push_back(std::string(p_kind) + " " + axis + "f" + std::to_string(p_flag) + "=" + (p_value ? "1" : "0"));
	}

public:
	std::vector<std::string> log;

	void pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) override {
		param("pin", -1, p_param, p_value);
		PhysicsServerSW::pin_joint_set_param(p_joint, p_param, p_value);
	}
	void cone_twist_joint_set_param(RID p_joint, ConeTwistJointParam p_param, real_t p_value) override {
		param("cone", -1, p_param, p_value);
		PhysicsServerSW::cone_twist_joint_set_param(p_joint, p_param, p_value);
	}
	void hinge_joint_set_param(RID p_joint, HingeJointParam p_param, real_t p_value) override {
		param("hinge", -1, p_param, p_value);
		PhysicsServerSW::hinge_joint_set_param(p_joint, p_param, p_value);
	}
	void hinge_joint_set_flag(RID p_joint, HingeJointFlag p_flag, bool p_value) override {
		flag("hinge", -1, p_flag, p_value);
		PhysicsServerSW::hinge_joint_set_flag(p_joint, p_flag, p_value);
	}
	void slider_joint_set_param(RID p_joint, SliderJointParam p_param, real_t p_value) override {
		param("slider", -1, p_param, p_value);
		PhysicsServerSW::slider_joint_set_param(p_joint, p_param, p_value);
	}
	void generic_6dof_joint_set_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, real_t p_value) override {
		param("6dof", p_axis, p_param, p_value);
		PhysicsServerSW::generic_6dof_joint_set_param(p_joint, p_axis, p_param, p_value);
	}
	void generic_6dof_joint_set_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_value) override {
		flag("6dof", p_axis, p_flag, p_value);
		PhysicsServerSW::generic_6dof_joint_set_flag(p_joint, p_axis, p_flag, p_value);
	}
};

class PhysicalBoneFixture : public Physics3DFixture {
protected:
	JointLogServer *joint_log = nullptr; // null while Bullet runs
	std::string server_name; // of the server in use; empty: the base fixture's
	Skeleton *sk = nullptr;

	void SetUp() override {
		Physics3DFixture::SetUp();
		use_server("QuovenPhysics");
	}
	// Makes the skeleton anew, without bodies, on the server named (the
	// root's world made anew with it). A world's space is freed through
	// the server of the moment, so the old world goes before its server
	// (its handle, given to the next server, could name that server's own
	// space at the same address), and Bullet, once chosen, stays.
	void use_server(const std::string &p_name) {
		if (sk) {
			root()->remove_child(sk);
			memdelete(sk);
			sk = nullptr;
		}
		if (p_name != server_name) {
			ASSERT_NE(server_name, "Bullet");
			server_name = p_name;
			root()->set_world(Ref<World>());
			physics->finish();
			memdelete(physics);
			joint_log = nullptr;
			if (p_name == "Bullet") {
				physics = memnew(BulletPhysicsServer);
			} else {
				joint_log = memnew(JointLogServer);
				physics = joint_log;
			}
			physics->init();
			root()->set_world(Ref<World>(memnew(World)));
		}
		sk = memnew(Skeleton);
		sk->set_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(5, 0, 0)));
		root()->add_child(sk);
		for (const char *n : { "hips", "spine", "head", "arm" }) {
			sk->add_bone(n);
		}
		sk->set_bone_parent(1, 0);
		sk->set_bone_parent(2, 1);
		sk->set_bone_parent(3, 0);
		sk->set_bone_rest(0, Transform(Basis(), Vector3(0, 2, 0)));
		sk->set_bone_rest(1, Transform(Basis(), Vector3(0, 1, 0)));
		sk->set_bone_rest(2, Transform(Basis(), Vector3(0, 1, 0)));
		sk->set_bone_rest(3, Transform(Basis(), Vector3(1, 0, 0)));
		errors.clear();
	}
	// A body named after its bone, with a small box, under p_parent (the
	// skeleton by default).
	PhysicalBone *bone_body(const String &p_bone, Node *p_parent = nullptr, PhysicalBone::JointType p_type = PhysicalBone::JOINT_TYPE_NONE) {
		PhysicalBone *pb = memnew(PhysicalBone);
		pb->set_name(p_bone);
		pb->set("bone_name", p_bone);
		pb->set_joint_type(p_type);
		CollisionShape *shape = memnew(CollisionShape);
		shape->set_shape(box_shape(Vector3(0.2, 0.2, 0.2)));
		pb->add_child(shape);
		(p_parent ? p_parent : sk)->add_child(pb);
		return pb;
	}
	// Reports other than warnings (Bullet warns once a run of the joint
	// parameters it does not use).
	size_t error_reports() const {
		size_t n = 0;
		for (const CapturedError &e : errors.errors) {
			n += e.type != ERROR_TYPE_WARNING;
		}
		return n;
	}
	Transform server_transform(PhysicalBone *p_body) {
		return physics->body_get_state(p_body->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM);
	}
};

#endif // QV_TEST_PHYSICAL_BONE_FIXTURE_H
