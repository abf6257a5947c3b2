// Physical bones under a skeleton over the real 3D servers: defaults and
// guarded body parameters, binding to the bone by name (also through other
// nodes, twice, renamed, after leaving), the body and joint offsets, the
// server joint each joint type makes with the values it is sent, a ragdoll
// run on both servers writing the bones' poses back and a partial run in
// which the other bodies follow their bones, and the properties.

#include "scene/physics_3d/physical_bone_joint_data.h"
#include "tests/scene/physics_3d/physical_bone_fixture.h"

#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

class PhysicalBoneTest : public PhysicalBoneFixture {
protected:
	SkeletonPhysicalBone *linked(int p_bone) { return sk->get_physical_bone(p_bone); }
	static SkeletonPhysicalBone *as_link(PhysicalBone *p_body) { return p_body; }
	// Where a body with no offset rests: on its bone.
	Transform rest_of(int p_bone) { return sk->get_global_transform() * sk->get_bone_global_pose(p_bone); }
};

void expect_near(const Vector3 &p_got, const Vector3 &p_expected, real_t p_tolerance = 1e-4) {
	EXPECT_NEAR(p_got.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_got.y, p_expected.y, p_tolerance);
	EXPECT_NEAR(p_got.z, p_expected.z, p_tolerance);
}

} // namespace

TEST_F(PhysicalBoneTest, NewBodyDefaultsAndGuardedBodyParameters) {
	PhysicalBone *pb = memnew(PhysicalBone);
	EXPECT_EQ(pb->get_joint_type(), PhysicalBone::JOINT_TYPE_NONE);
	EXPECT_EQ(pb->get_bone_id(), -1);
	EXPECT_EQ(pb->get_mass(), 1.0f);
	EXPECT_FLOAT_EQ(pb->get_weight(), 9.8f);
	EXPECT_EQ(pb->get_friction(), 1.0f);
	EXPECT_EQ(pb->get_bounce(), 0.0f);
	EXPECT_EQ(pb->get_gravity_scale(), 1.0f);
	EXPECT_EQ(pb->get_body_offset(), Transform());
	EXPECT_EQ(pb->get_joint_offset(), Transform());
	EXPECT_FALSE(pb->is_static_body());
	EXPECT_FALSE(pb->get_simulate_physics());
	EXPECT_FALSE(pb->is_simulating_physics());
	EXPECT_TRUE(pb->is_set_as_toplevel());
	EXPECT_EQ(physics->body_get_mode(pb->get_rid()), PhysicsServer::BODY_MODE_STATIC);

	pb->set_bounce(0.5);
	pb->set_friction(0.25);
	pb->set_weight(19.6);
	const struct {
		std::function<void()> call;
		const char *report;
	} refused[] = {
		{ [&] { pb->set_bounce(1.5); }, "Condition \"p_bounce < 0 || p_bounce > 1\" is true." },
		{ [&] { pb->set_friction(-0.1); }, "Condition \"p_friction < 0 || p_friction > 1\" is true." },
		{ [&] { pb->set_mass(0); }, "Condition \"p_mass <= 0\" is true." },
		{ [&] { pb->set_weight(0); }, "Condition \"p_mass <= 0\" is true." },
	};
	for (const auto &r : refused) {
		errors.clear();
		r.call();
		ASSERT_EQ(errors.count(), 1u) << r.report;
		// A guard with its own message is known by that message.
		const CapturedError &e = errors.errors.back();
		EXPECT_EQ(e.message.empty() ? e.error : e.message, r.report);
	}
	pb->set_gravity_scale(-20);
	EXPECT_EQ(pb->get_bounce(), 0.5f);
	EXPECT_EQ(pb->get_friction(), 0.25f);
	EXPECT_FLOAT_EQ(pb->get_mass(), 2.0f);
	EXPECT_EQ(pb->get_gravity_scale(), -20.0f);
	const RID body = pb->get_rid();
	EXPECT_EQ(physics->body_get_param(body, PhysicsServer::BODY_PARAM_BOUNCE), 0.5f);
	EXPECT_EQ(physics->body_get_param(body, PhysicsServer::BODY_PARAM_FRICTION), 0.25f);
	EXPECT_FLOAT_EQ(physics->body_get_param(body, PhysicsServer::BODY_PARAM_MASS), 2.0f);
	EXPECT_EQ(physics->body_get_param(body, PhysicsServer::BODY_PARAM_GRAVITY_SCALE), -20.0f);

	// The weight is read against the gravity of the moment.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const Variant gravity = ps->get("physics/3d/default_gravity");
	ps->set("physics/3d/default_gravity", 4.9);
	EXPECT_FLOAT_EQ(pb->get_weight(), 9.8f);
	EXPECT_FLOAT_EQ(pb->get_mass(), 2.0f);
	// Without gravity the stored weight is 0; loading it keeps the mass. No
	// weight gives a NaN or infinite mass; a negative one is refused as the
	// negative mass it gives.
	ps->set("physics/3d/default_gravity", 0.0);
	EXPECT_EQ(pb->get_weight(), 0.0f);
	const struct {
		real_t weight;
		const char *report; // null: silent
		const char *function;
	} weightless[] = {
		{ 0, nullptr, nullptr },
		{ 5, "A physical bone has no weight while the default gravity is 0.", "set_weight" },
		{ -5, "Condition \"p_mass <= 0\" is true.", "set_mass" },
	};
	for (const auto &w : weightless) {
		errors.clear();
		pb->set_weight(w.weight);
		if (w.report) {
			ASSERT_EQ(errors.count(), 1u) << w.weight;
			const CapturedError &e = errors.errors.back();
			EXPECT_EQ(e.message.empty() ? e.error : e.message, w.report);
			EXPECT_EQ(e.function, w.function);
		} else {
			EXPECT_EQ(errors.count(), 0u) << w.weight;
		}
		EXPECT_FLOAT_EQ(pb->get_mass(), 2.0f) << w.weight;
		EXPECT_FLOAT_EQ(physics->body_get_param(body, PhysicsServer::BODY_PARAM_MASS), 2.0f) << w.weight;
	}
	ps->set("physics/3d/default_gravity", gravity);
	// A NaN or infinite mass is stored and sent as given.
	errors.clear();
	pb->set_mass(NAN);
	EXPECT_TRUE(std::isnan(pb->get_mass()));
	EXPECT_TRUE(std::isnan(physics->body_get_param(body, PhysicsServer::BODY_PARAM_MASS)));
	pb->set_weight(INFINITY);
	EXPECT_TRUE(std::isinf(pb->get_mass()));
	EXPECT_EQ(errors.count(), 0u);

	// Outside a run the server's callback has nothing to do.
	errors.clear();
	pb->_direct_state_changed(pb);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(pb);
}

TEST_F(PhysicalBoneTest, BindsToItsBoneByNameAndRestsWhereTheBoneIs) {
	Spatial *holder = memnew(Spatial);
	holder->set_translation(Vector3(0, 7, 0)); // a body of a bone ignores it
	sk->add_child(holder);
	PhysicalBone *spine = bone_body("spine", holder);
	EXPECT_EQ(spine->get_bone_id(), 1);
	EXPECT_EQ(linked(1), as_link(spine));
	EXPECT_TRUE(spine->get_global_transform().is_equal_approx(rest_of(1)));
	physics_frame();
	EXPECT_TRUE(server_transform(spine).is_equal_approx(rest_of(1)));

	// A name the skeleton lacks: rests at the skeleton, links nothing.
	PhysicalBone *tail = bone_body("tail");
	EXPECT_EQ(tail->get_bone_id(), -1);
	EXPECT_TRUE(tail->get_global_transform().is_equal_approx(sk->get_global_transform()));
	EXPECT_EQ(errors.count(), 0u);

	// A second body on the same bone: the first keeps the link, also
	// when the second goes.
	PhysicalBone *twin = bone_body("spine");
	EXPECT_EQ(errors.last(), "Condition \"bones[p_bone].physical_bone\" is true.");
	EXPECT_EQ(twin->get_bone_id(), 1);
	EXPECT_EQ(linked(1), as_link(spine));
	sk->remove_child(twin);
	memdelete(twin);
	EXPECT_EQ(linked(1), as_link(spine));

	// Renamed outside a run, the body lets go of a bone it was not bound
	// to as a child node without a report.
	errors.clear();
	spine->set("bone_name", "spine");
	EXPECT_EQ(linked(1), as_link(spine));
	spine->set("bone_name", "head");
	EXPECT_EQ(spine->get_bone_id(), 2);
	EXPECT_EQ(linked(1), nullptr);
	EXPECT_EQ(linked(2), as_link(spine));
	EXPECT_TRUE(spine->get_global_transform().is_equal_approx(rest_of(2)));
	spine->set("bone_name", "spine");
	EXPECT_EQ(errors.count(), 0u);
	// A bone holding another node but not the body reports letting go of
	// the body, on the old bone and again on the new one.
	sk->bind_child_node_to_bone(1, holder);
	spine->set("bone_name", "head");
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"!p_I\" is true. Returned: false");
	spine->set("bone_name", "spine");
	EXPECT_EQ(errors.count(), 2u);
	sk->unbind_child_node_from_bone(1, holder);
	errors.clear();

	holder->remove_child(spine);
	EXPECT_EQ(spine->get_bone_id(), -1);
	EXPECT_EQ(linked(1), nullptr);
	holder->add_child(spine);
	EXPECT_EQ(spine->get_bone_id(), 1);
	EXPECT_EQ(linked(1), as_link(spine));

	// Without a skeleton above it the body only keeps the name.
	PhysicalBone *loose = memnew(PhysicalBone);
	loose->set("bone_name", "spine");
	root()->add_child(loose);
	EXPECT_EQ(loose->get_bone_id(), -1);
	EXPECT_EQ(loose->get("bone_name"), Variant("spine"));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(PhysicalBoneTest, OffsetsKeepTheJointPivotOnTheBoneAndMoveOnlyTheNode) {
	PhysicalBone *pb = memnew(PhysicalBone);
	const Basis joint_basis(Vector3(1, 0, 0), 0.5);
	pb->set_joint_offset(Transform(joint_basis, Vector3(1, 2, 3)));
	EXPECT_EQ(pb->get_joint_offset().origin, Vector3(1, 2, 3)); // no skeleton yet
	pb->set("bone_name", "spine");
	sk->add_child(pb);
	EXPECT_EQ(pb->get_joint_offset(), Transform(joint_basis, Vector3()));

	physics_frame();
	const Transform sent = server_transform(pb);
	const Transform body_offset(Basis(Vector3(0, 0, 1), 0.3), Vector3(0, 0.5, 0));
	pb->set_body_offset(body_offset);
	EXPECT_EQ(pb->get_body_offset(), body_offset);
	expect_near(pb->get_joint_offset().origin, body_offset.affine_inverse().origin);
	EXPECT_EQ(pb->get_joint_offset().basis, joint_basis);
	EXPECT_TRUE(pb->get_global_transform().is_equal_approx(rest_of(1) * body_offset));

	const Basis turned(Vector3(0, 1, 0), 0.2);
	pb->set_joint_offset(Transform(turned, Vector3(9, 9, 9)));
	EXPECT_EQ(pb->get_joint_offset().basis, turned);
	expect_near(pb->get_joint_offset().origin, body_offset.affine_inverse().origin);
	physics_frame();
	EXPECT_EQ(server_transform(pb), sent);
}

TEST_F(PhysicalBoneTest, EachJointTypeJointsTheBodyToItsParentBonesBody) {
	// What each kind sends once made, in order; the six-degree joint sends
	// these 21 per axis.
	const std::vector<std::string> axis6 = { "f0=1", "p1=0", "p0=0", "p2=0.7", "f3=0", "p7=0", "p8=0", "p9=0", "p3=0.5", "p4=1",
		"f1=1", "p11=0", "p10=0", "p12=0.5", "p14=0", "p13=1", "p16=0.5", "f2=0", "p19=0", "p20=0", "p21=0" };
	std::vector<std::string> sent6;
	for (const char *axis : { "x", "y", "z" }) {
		for (const std::string &s : axis6) {
			sent6.push_back(std::string("6dof ") + axis + " " + s);
		}
	}
	const struct {
		PhysicalBone::JointType type;
		PhysicsServer::JointType server;
		std::vector<std::string> sent;
	} cases[] = {
		{ PhysicalBone::JOINT_TYPE_PIN, PhysicsServer::JOINT_PIN, { "pin p0=0.3", "pin p1=1", "pin p2=0" } },
		{ PhysicalBone::JOINT_TYPE_CONE, PhysicsServer::JOINT_CONE_TWIST,
				{ "cone p0=0.7853982", "cone p1=3.141593", "cone p2=0.3", "cone p3=0.8", "cone p4=1" } },
		{ PhysicalBone::JOINT_TYPE_HINGE, PhysicsServer::JOINT_HINGE,
				{ "hinge f0=0", "hinge p1=1.570796", "hinge p2=-1.570796", "hinge p3=0.3", "hinge p4=0.9", "hinge p5=1" } },
		{ PhysicalBone::JOINT_TYPE_SLIDER, PhysicsServer::JOINT_SLIDER,
				{ "slider p0=1", "slider p1=-1", "slider p2=1", "slider p3=0.7", "slider p4=1", "slider p11=0", "slider p12=0",
						"slider p13=1", "slider p14=0.7", "slider p15=1" } },
		{ PhysicalBone::JOINT_TYPE_6DOF, PhysicsServer::JOINT_6DOF, sent6 },
	};
	for (const char *server : { "QuovenPhysics", "Bullet" }) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(server) + " " + std::to_string(c.type));
			use_server(server);
			// The root body has no parent body and builds no joint.
			PhysicalBone *hips = bone_body("hips", nullptr, c.type);
			EXPECT_FALSE(hips->get_joint_rid().is_valid());
			if (joint_log) {
				joint_log->log.clear();
			}
			PhysicalBone *spine = bone_body("spine", nullptr, c.type);
			const RID joint = spine->get_joint_rid();
			ASSERT_TRUE(joint.is_valid());
			EXPECT_EQ(physics->joint_get_type(joint), c.server);
			if (joint_log) {
				EXPECT_EQ(joint_log->log, c.sent);
			}
			if (c.type == PhysicalBone::JOINT_TYPE_PIN) {
				// The pivot is the spine's bone, one unit above the hips.
				expect_near(physics->pin_joint_get_local_a(joint), Vector3(0, 1, 0));
				expect_near(physics->pin_joint_get_local_b(joint), Vector3());
			}
			EXPECT_EQ(error_reports(), 0u) << errors.last();

			// The same type keeps the joint; none frees it.
			spine->set_joint_type(c.type);
			EXPECT_EQ(spine->get_joint_rid(), joint);
			spine->set_joint_type(PhysicalBone::JOINT_TYPE_NONE);
			EXPECT_FALSE(spine->get_joint_rid().is_valid());
			spine->set_joint_type(c.type);
			EXPECT_TRUE(spine->get_joint_rid().is_valid());
			sk->remove_child(spine);
			EXPECT_FALSE(spine->get_joint_rid().is_valid());
			memdelete(spine);
		}
	}
}

TEST_F(PhysicalBoneTest, AParentBodyEnteringLaterGetsTheJointAtTheBone) {
	PhysicalBone *spine = bone_body("spine", nullptr, PhysicalBone::JOINT_TYPE_PIN);
	EXPECT_FALSE(spine->get_joint_rid().is_valid());
	bone_body("hips");
	const RID joint = spine->get_joint_rid();
	ASSERT_TRUE(joint.is_valid());
	expect_near(physics->pin_joint_get_local_a(joint), Vector3(0, 1, 0));
}

TEST_F(PhysicalBoneTest, JointValuesReachTheLiveJointAndAnUnknownTypeDropsTheRecord) {
	bone_body("hips");
	PhysicalBone *spine = bone_body("spine", nullptr, PhysicalBone::JOINT_TYPE_HINGE);
	const RID joint = spine->get_joint_rid();
	bool valid = false;
	spine->set("joint_constraints/angular_limit_upper", 30, &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(physics->hinge_joint_get_param(joint, PhysicsServer::HINGE_JOINT_LIMIT_UPPER), 0.5235988f);
	EXPECT_FLOAT_EQ(float(spine->get("joint_constraints/angular_limit_upper")), 30.0f);
	spine->set("joint_constraints/twist_span", 30, &valid); // a cone's
	EXPECT_FALSE(valid);

	// A new kind starts from its defaults.
	spine->set_joint_type(PhysicalBone::JOINT_TYPE_CONE);
	EXPECT_FLOAT_EQ(float(spine->get("joint_constraints/swing_span")), 45.0f);
	spine->set_joint_type(PhysicalBone::JointType(7));
	EXPECT_EQ(spine->get_joint_type(), PhysicalBone::JOINT_TYPE_NONE);
	EXPECT_FALSE(spine->get_joint_rid().is_valid());
	spine->set("joint_constraints/swing_span", 30, &valid);
	EXPECT_FALSE(valid);
	spine->get("joint_constraints/swing_span", &valid);
	EXPECT_FALSE(valid);
}

TEST_F(PhysicalBoneTest, RagdollRunsWriteTheBonesPosesBackOnBothServers) {
	for (const char *server : { "QuovenPhysics", "Bullet" }) {
		SCOPED_TRACE(server);
		use_server(server);
		PhysicalBone *hips = bone_body("hips");
		PhysicalBone *spine = bone_body("spine", nullptr, PhysicalBone::JOINT_TYPE_PIN);
		PhysicalBone *arm = bone_body("arm", nullptr, PhysicalBone::JOINT_TYPE_PIN);
		hips->set_collision_layer(4);
		physics_frame();
		const Vector3 hips_rest = rest_of(0).origin;

		sk->physical_bones_start_simulation_on(Array());
		for (PhysicalBone *pb : { hips, spine, arm }) {
			EXPECT_TRUE(pb->get_simulate_physics());
			EXPECT_TRUE(pb->is_simulating_physics());
			EXPECT_EQ(physics->body_get_mode(pb->get_rid()), PhysicsServer::BODY_MODE_RIGID);
		}
		EXPECT_EQ(physics->body_get_collision_layer(hips->get_rid()), 4u);
		EXPECT_EQ(physics->body_get_collision_mask(hips->get_rid()), 1u);
		for (int i = 0; i < 30; i++) {
			physics_frame();
		}
		// Half a second of falling, held together by the pins.
		EXPECT_LT(hips->get_global_transform().origin.y, hips_rest.y - 0.5f);
		expect_near(spine->get_global_transform().origin - hips->get_global_transform().origin, Vector3(0, 1, 0), 0.1);
		for (const auto &b : { std::make_pair(0, hips), std::make_pair(1, spine), std::make_pair(3, arm) }) {
			const Transform pose = sk->get_global_transform().affine_inverse() * b.second->get_global_transform();
			expect_near(sk->get_bone_global_pose(b.first).origin, pose.origin);
		}
		// The callback takes nothing but a body state.
		errors.clear();
		const Transform hips_now = hips->get_global_transform();
		hips->_direct_state_changed(spine);
		EXPECT_EQ(errors.last(), "Parameter \"state\" is null.");
		EXPECT_EQ(hips->get_global_transform(), hips_now);

		sk->physical_bones_stop_simulation();
		for (PhysicalBone *pb : { hips, spine, arm }) {
			EXPECT_FALSE(pb->is_simulating_physics());
			EXPECT_EQ(physics->body_get_mode(pb->get_rid()), PhysicsServer::BODY_MODE_STATIC);
			EXPECT_EQ(physics->body_get_collision_layer(pb->get_rid()), 0u);
			EXPECT_EQ(physics->body_get_collision_mask(pb->get_rid()), 0u);
		}
		expect_near(sk->get_global_transform().xform(sk->get_bone_global_pose(0).origin), hips_rest);

		// Only the spine falls; the others follow their bones as children.
		Array names;
		names.push_back("spine");
		sk->physical_bones_start_simulation_on(names);
		EXPECT_TRUE(spine->is_simulating_physics());
		for (PhysicalBone *pb : { hips, arm }) {
			EXPECT_TRUE(pb->is_static_body());
			EXPECT_FALSE(pb->is_simulating_physics());
			EXPECT_FALSE(pb->is_set_as_toplevel());
			EXPECT_EQ(physics->body_get_mode(pb->get_rid()), PhysicsServer::BODY_MODE_STATIC);
		}
		List<Node *> bound;
		sk->get_bound_child_nodes_to_bone(0, &bound);
		ASSERT_EQ(bound.size(), 1);
		EXPECT_EQ(bound.front()->get(), hips);
		sk->set_bone_pose(0, Transform(Basis(), Vector3(0, 0, 2)));
		physics_frame();
		physics_frame();
		EXPECT_TRUE(hips->get_global_transform().is_equal_approx(rest_of(0)));
		expect_near(server_transform(hips).origin, rest_of(0).origin);
		EXPECT_EQ(physics->body_get_mode(spine->get_rid()), PhysicsServer::BODY_MODE_RIGID);

		sk->physical_bones_stop_simulation();
		bound.clear();
		sk->get_bound_child_nodes_to_bone(0, &bound);
		EXPECT_TRUE(bound.empty());
		EXPECT_TRUE(hips->is_set_as_toplevel());
		sk->set_bone_pose(0, Transform());
		EXPECT_EQ(error_reports(), 1u); // the refused state above
	}
}

TEST_F(PhysicalBoneTest, PropertiesRoundTripAndListTheBonesAndTheRecord) {
	PhysicalBone *pb = bone_body("spine", nullptr, PhysicalBone::JOINT_TYPE_NONE);
	const Transform body_offset(Basis(), Vector3(0, 0.5, 0));
	// The joint offset's origin is the pivot's, so it comes back as sent
	// only when it is the bone's.
	const Transform joint_offset(Basis(Vector3(1, 0, 0), 0.3), Vector3(0, -0.5, 0));
	const struct {
		const char *name;
		Variant value;
	} props[] = {
		{ "joint_type", 3 },
		{ "body_offset", body_offset },
		{ "joint_offset", joint_offset },
		{ "mass", 3.0f },
		{ "friction", 0.5f },
		{ "bounce", 0.25f },
		{ "gravity_scale", -2.0f },
		{ "bone_name", "head" },
		{ "joint_constraints/angular_limit_bias", 0.5f },
	};
	for (const auto &p : props) {
		SCOPED_TRACE(p.name);
		bool valid = false;
		pb->set(p.name, p.value, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(pb->get(p.name), p.value);
	}
	pb->set("weight", 19.6f);
	EXPECT_FLOAT_EQ(pb->get_mass(), 2.0f);
	EXPECT_EQ(pb->get_bone_id(), 2);

	auto names_after_category = [&](PropertyHint *r_bone_hint, String *r_bone_names) {
		List<PropertyInfo> list;
		pb->get_property_list(&list);
		std::vector<std::string> names;
		bool mine = false;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			const PropertyInfo &pi = E->get();
			if (pi.usage & PROPERTY_USAGE_CATEGORY) {
				mine = pi.name == "PhysicalBone";
				continue;
			}
			// The script property closes every object's list.
			if (mine && !(pi.usage & PROPERTY_USAGE_GROUP) && pi.name != "script") {
				names.push_back(pi.name.utf8().get_data());
			}
			if (pi.name == "bone_name") {
				*r_bone_hint = pi.hint;
				*r_bone_names = pi.hint_string;
			}
		}
		return names;
	};
	PropertyHint hint = PROPERTY_HINT_NONE;
	String bones;
	const std::vector<std::string> names = names_after_category(&hint, &bones);
	const std::vector<std::string> expected = { "joint_type", "joint_offset", "body_offset", "mass", "weight", "friction", "bounce",
		"gravity_scale", "bone_name", "joint_constraints/angular_limit_enabled", "joint_constraints/angular_limit_upper",
		"joint_constraints/angular_limit_lower", "joint_constraints/angular_limit_bias", "joint_constraints/angular_limit_softness",
		"joint_constraints/angular_limit_relaxation" };
	EXPECT_EQ(names, expected);
	EXPECT_EQ(hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(bones, "hips,spine,head,arm");

	sk->remove_child(pb);
	names_after_category(&hint, &bones);
	EXPECT_EQ(hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(bones, "");
	memdelete(pb);
}

} // namespace QV_TEST_UNIT
