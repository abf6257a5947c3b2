// The same scenes on the built-in server and on the Bullet server: where
// both answer the same question they agree within the stated tolerances.

#include "tests/modules/bullet/physics_servers_fixture.h"
#include "tests/support/error_capture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

typedef PhysicsServer PS;

class PhysicsServersAgree : public ::testing::TestWithParam<const char *> {
protected:
	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("MonitorRecorder3D")) {
			ClassDB::register_class<MonitorRecorder3D>();
		}
	}
};

TEST_P(PhysicsServersAgree, ABoxFallsAndComesToRestOnTheFloor) {
	ServerWorld3D w(GetParam());
	w.floor();
	const RID box = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 3, 0));
	w.run(30);
	const Vector3 falling = w.pos(box);
	EXPECT_LT(falling.y, 2.5);
	EXPECT_LT(w.velocity(box).y, -3.0);
	w.run(150);
	const Vector3 rest = w.pos(box);
	EXPECT_NEAR(rest.y, 0.5, 0.05);
	// Bullet's solver lets the box slide a little on landing.
	EXPECT_NEAR(rest.x, 0, 0.3);
	EXPECT_NEAR(rest.z, 0, 0.3);
	EXPECT_LT(w.velocity(box).length(), 0.1);
}

TEST_P(PhysicsServersAgree, RaysHitTheNearestBodyThroughTheFilters) {
	ServerWorld3D w(GetParam());
	const RID box = w.body(PS::BODY_MODE_STATIC, w.box_shape(Vector3(1, 1, 1)), Vector3(0, 0, -5));
	w.server->body_attach_object_instance_id(box, 1234);
	w.server->body_set_collision_layer(box, 2);
	w.tick();
	PhysicsDirectSpaceState *state = w.space_state();
	ASSERT_NE(state, nullptr);

	PhysicsDirectSpaceState::RayResult hit;
	ASSERT_TRUE(state->intersect_ray(Vector3(0, 0, 0), Vector3(0, 0, -10), hit));
	EXPECT_NEAR(hit.position.z, -4, 0.01);
	EXPECT_NEAR(hit.normal.z, 1, 0.01);
	EXPECT_EQ(hit.rid, box);
	EXPECT_EQ(hit.collider_id, 1234u);
	EXPECT_EQ(hit.shape, 0);

	struct Case {
		const char *what;
		Set<RID> exclude;
		uint32_t mask;
		bool bodies;
		bool hits;
	};
	Set<RID> excluded;
	excluded.insert(box);
	const Case cases[] = {
		{ "excluded by handle", excluded, 0xFFFFFFFF, true, false },
		{ "mask misses the layer", Set<RID>(), 1, true, false },
		{ "mask names the layer", Set<RID>(), 2, true, true },
		{ "bodies switched off", Set<RID>(), 0xFFFFFFFF, false, false },
	};
	for (const Case &c : cases) {
		PhysicsDirectSpaceState::RayResult r;
		EXPECT_EQ(state->intersect_ray(Vector3(0, 0, 0), Vector3(0, 0, -10), r, c.exclude, c.mask, c.bodies, false), c.hits) << c.what;
	}
	EXPECT_FALSE(state->intersect_ray(Vector3(0, 0, 0), Vector3(0, 0, 10), hit)) << "pointing away";
}

TEST_P(PhysicsServersAgree, ShapeQueriesFindOverlapSweepAndRest) {
	ServerWorld3D w(GetParam());
	const RID box = w.body(PS::BODY_MODE_STATIC, w.box_shape(Vector3(1, 1, 1)), Vector3(0, 0, -5));
	const RID ball = w.sphere_shape(0.5);
	w.tick();
	PhysicsDirectSpaceState *state = w.space_state();
	ASSERT_NE(state, nullptr);

	PhysicsDirectSpaceState::ShapeResult results[4];
	EXPECT_EQ(state->intersect_shape(ball, Transform(Basis(), Vector3(0, 0, -3.8)), 0, results, 4), 1);
	EXPECT_EQ(results[0].rid, box);
	EXPECT_EQ(state->intersect_shape(ball, Transform(), 0, results, 4), 0);

	real_t safe = -1, unsafe = -1;
	EXPECT_TRUE(state->cast_motion(ball, Transform(), Vector3(0, 0, -10), 0, safe, unsafe));
	// The ball touches the box's face (z = -4) after 3.5 of the 10 units.
	EXPECT_NEAR(unsafe, 0.35, 0.02);
	EXPECT_LE(safe, unsafe);
	EXPECT_NEAR(safe, 0.35, 0.02);

	PhysicsDirectSpaceState::ShapeRestInfo rest;
	ASSERT_TRUE(state->rest_info(ball, Transform(Basis(), Vector3(0, 0, -3.6)), 0, &rest));
	EXPECT_EQ(rest.rid, box);
	EXPECT_NEAR(rest.normal.z, 1, 0.05);
	EXPECT_NEAR(rest.point.z, -4, 0.05);
	EXPECT_FALSE(state->rest_info(ball, Transform(Basis(), Vector3(0, 0, -2)), 0, &rest));
}

// A script's count is what the shape queries answer up to, past the room
// their lists start with: over 3000 boxes (more than 2048 contacts on both
// servers, and on Bullet more than 2048 overlaps) the script queries give
// what the server's own queries give with room for everything.
TEST_P(PhysicsServersAgree, ScriptShapeQueriesAnswerAllTheServerFinds) {
	ServerWorld3D w(GetParam());
	const RID small = w.box_shape(Vector3(0.25, 0.25, 0.25));
	for (int i = 0; i < 3000; i++) {
		w.body(PS::BODY_MODE_STATIC, small, Vector3(real_t(i % 15), 0, real_t(i / 15)));
	}
	const RID large = w.box_shape(Vector3(8, 0.5, 101));
	const Transform over_all(Basis(), Vector3(7, 0, 100));
	w.tick();
	PhysicsDirectSpaceState *state = w.space_state();
	ASSERT_NE(state, nullptr);
	std::vector<PhysicsDirectSpaceState::ShapeResult> results(20000);
	const int overlaps = state->intersect_shape(large, over_all, 0, results.data(), 20000);
	std::vector<Vector3> points(40000);
	int contacts = 0;
	ASSERT_TRUE(state->collide_shape(large, over_all, 0, points.data(), 20000, contacts));
	EXPECT_GT(contacts, 2048);
	if (std::string(GetParam()) == "Bullet") {
		EXPECT_GT(overlaps, 2048);
	}

	Ref<PhysicsShapeQueryParameters> params = memnew(PhysicsShapeQueryParameters);
	params->set_shape_rid(large);
	params->set_transform(over_all);
	Array args;
	args.push_back(params);
	args.push_back(1000000);
	EXPECT_EQ(Array(state->callv("intersect_shape", args)).size(), overlaps);
	EXPECT_EQ(Array(state->callv("collide_shape", args)).size(), 2 * contacts);
}

TEST_P(PhysicsServersAgree, AnAreaReportsABodyEnteringAndLeaving) {
	ServerWorld3D w(GetParam());
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID area = w.area(w.box_shape(Vector3(1, 1, 1)), Vector3());
	MonitorRecorder3D recorder;
	w.server->area_set_monitor_callback(area, &recorder, "event");
	const RID ball = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(10, 0, 0));
	w.server->body_attach_object_instance_id(ball, 77);
	w.run(3);
	EXPECT_TRUE(recorder.events.empty());

	w.server->body_set_state(ball, PS::BODY_STATE_TRANSFORM, Transform());
	w.run(3);
	ASSERT_EQ(recorder.events.size(), 1u);
	EXPECT_EQ(recorder.events[0].status, PS::AREA_BODY_ADDED);
	EXPECT_EQ(recorder.events[0].rid, ball);
	EXPECT_EQ(recorder.events[0].instance_id, 77);
	EXPECT_EQ(recorder.events[0].other_shape, 0);
	EXPECT_EQ(recorder.events[0].own_shape, 0);

	w.server->body_set_state(ball, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(10, 0, 0)));
	w.run(3);
	ASSERT_EQ(recorder.events.size(), 2u);
	EXPECT_EQ(recorder.events[1].status, PS::AREA_BODY_REMOVED);
	EXPECT_EQ(recorder.events[1].rid, ball);
}

TEST_P(PhysicsServersAgree, MotionTestsStopAtTheFloorAndPassFreely) {
	ServerWorld3D w(GetParam());
	const RID floor = w.body(PS::BODY_MODE_STATIC, w.box_shape(Vector3(10, 0.5, 10)), Vector3(0, -0.5, 0));
	const RID mover = w.body(PS::BODY_MODE_KINEMATIC, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 2, 0));
	w.tick();
	const Transform from(Basis(), Vector3(0, 2, 0));

	PS::MotionResult down;
	EXPECT_TRUE(w.server->body_test_motion(mover, from, Vector3(0, -5, 0), true, &down));
	EXPECT_NEAR(down.motion.y, -1.5, 0.05);
	EXPECT_NEAR(down.remainder.y, -3.5, 0.05);
	EXPECT_NEAR(down.collision_normal.y, 1, 0.01);
	EXPECT_EQ(down.collider, floor);

	// A slanted motion stops on the floor; what is left slides along it.
	PS::MotionResult slant;
	EXPECT_TRUE(w.server->body_test_motion(mover, Transform(Basis(), Vector3(0, 1, 0)), Vector3(2, -2, 0), true, &slant));
	EXPECT_NEAR(slant.motion.y, -0.5, 0.05);
	EXPECT_NEAR(slant.motion.x, 0.5, 0.05);
	const Vector3 slide = slant.remainder.slide(slant.collision_normal.normalized());
	EXPECT_NEAR(slide.x, 1.5, 0.05);
	EXPECT_NEAR(slide.y, 0, 0.01);

	PS::MotionResult across;
	EXPECT_FALSE(w.server->body_test_motion(mover, from, Vector3(5, 0, 0), true, &across));
	EXPECT_NEAR(across.motion.x, 5, 0.01);
	EXPECT_NEAR(across.motion.y, 0, 0.01);
}

TEST_P(PhysicsServersAgree, JointsHoldAHangingBodyAtItsAnchor) {
	struct Case {
		const char *joint;
		RID (*make)(PhysicsServer *p_server, RID p_body);
	};
	const Case cases[] = {
		{ "pin", [](PhysicsServer *s, RID b) { return s->joint_create_pin(b, Vector3(0, 2, 0), RID(), Vector3(0, 0, 0)); } },
		{ "hinge", [](PhysicsServer *s, RID b) { return s->joint_create_hinge(b, Transform(Basis(), Vector3(0, 2, 0)), RID(), Transform()); } },
		{ "cone twist", [](PhysicsServer *s, RID b) { return s->joint_create_cone_twist(b, Transform(Basis(), Vector3(0, 2, 0)), RID(), Transform()); } },
	};
	for (const Case &c : cases) {
		ServerWorld3D w(GetParam());
		const RID body = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.25), Vector3(0, -2, 0));
		const RID joint = c.make(w.server, body);
		ASSERT_TRUE(joint.is_valid()) << c.joint;
		w.own(joint);
		// A push sideways: the joint keeps the body on its circle round the anchor.
		w.server->body_apply_central_impulse(body, Vector3(2, 0, 0));
		w.run(90);
		EXPECT_NEAR(w.pos(body).length(), 2, 0.1) << c.joint;
		EXPECT_LT(w.pos(body).y, 0) << c.joint;
	}
}

TEST_P(PhysicsServersAgree, SliderAndSixAxisJointsKeepTheirAxes) {
	struct Case {
		const char *joint;
		RID (*make)(PhysicsServer *p_server, RID p_body);
		Vector3 push;
	};
	const Case cases[] = {
		// Free along the frame's x only: the push moves it sideways, gravity cannot.
		{ "slider", [](PhysicsServer *s, RID b) { return s->joint_create_slider(b, Transform(Basis(), Vector3(0, 2, 0)), RID(), Transform()); }, Vector3(1, 0, 0) },
		// Every axis held: the body hangs fixed under the anchor.
		{ "six axes", [](PhysicsServer *s, RID b) {
			 const RID j = s->joint_create_generic_6dof(b, Transform(Basis(), Vector3(0, 2, 0)), RID(), Transform());
			 for (int axis = 0; axis < 3; axis++) {
				 s->generic_6dof_joint_set_flag(j, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, true);
				 s->generic_6dof_joint_set_param(j, Vector3::Axis(axis), PS::G6DOF_JOINT_ANGULAR_LOWER_LIMIT, 0);
				 s->generic_6dof_joint_set_param(j, Vector3::Axis(axis), PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, 0);
				 s->generic_6dof_joint_set_flag(j, Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, true);
			 }
			 return j; }, Vector3(0, 0, 1) },
	};
	for (const Case &c : cases) {
		ServerWorld3D w(GetParam());
		const RID body = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.25), Vector3(0, -2, 0));
		const RID joint = c.make(w.server, body);
		ASSERT_TRUE(joint.is_valid()) << c.joint;
		w.own(joint);
		w.server->body_apply_central_impulse(body, c.push);
		w.run(60);
		const Vector3 at = w.pos(body);
		EXPECT_NEAR(at.y, -2, 0.1) << c.joint;
		EXPECT_NEAR(at.z, 0, 0.1) << c.joint;
		if (c.push.x != 0) {
			EXPECT_GT(at.x, 0.5) << c.joint;
		} else {
			EXPECT_NEAR(at.x, 0, 0.1) << c.joint;
		}
	}
}

TEST_P(PhysicsServersAgree, BadInputIsReportedAndChangesNothing) {
	ErrorCapture errors(true);
	ServerWorld3D w(GetParam());
	w.floor();
	const RID box = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 3, 0));
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();

	struct Case {
		const char *what;
		Variant transform;
	};
	const Case cases[] = {
		{ "NaN origin", Transform(Basis(), Vector3(nan, 0, 0)) },
		{ "infinite basis", Transform(Basis(Vector3(inf, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3()) },
	};
	// Bullet refuses values that are not finite (the library would spread
	// them through its world); the built-in server stores them as given
	// (its broad phase leaves such a box out), and the box is put back.
	const bool refuses = String(GetParam()) != "QuovenPhysics";
	for (const Case &c : cases) {
		errors.clear();
		w.server->body_set_state(box, PS::BODY_STATE_TRANSFORM, c.transform);
		if (refuses) {
			EXPECT_GT(errors.count(), 0u) << c.what;
			EXPECT_NEAR(w.pos(box).y, 3, 1e-4) << c.what;
		} else {
			w.server->body_set_state(box, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 3, 0)));
		}
	}
	errors.clear();
	w.server->body_set_state(box, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(0, nan, 0));
	if (refuses) {
		EXPECT_GT(errors.count(), 0u);
	} else {
		w.server->body_set_state(box, PS::BODY_STATE_LINEAR_VELOCITY, Vector3());
	}

	// A box with no size falls through nothing and breaks nothing.
	const RID flat = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3()), Vector3(2, 1, 0));
	w.run(60);
	EXPECT_TRUE(std::isfinite(w.pos(flat).y));
	EXPECT_NEAR(w.pos(box).y, 0.5, 0.1);

	// Freed handles name nothing.
	const RID gone = w.server->body_create();
	w.server->free(gone);
	errors.clear();
	w.server->body_set_state(gone, PS::BODY_STATE_TRANSFORM, Transform());
	w.server->body_get_shape_count(gone);
	w.server->free(gone);
	EXPECT_EQ(errors.count(), 3u);
}

// A body's contact maximum: Bullet stores any count that is not negative,
// its records growing with the contacts that come, so even the largest one
// costs nothing until contacts arrive; the built-in server's contact list
// refuses what it cannot hold in one block. A refused count leaves the old
// maximum, which keeps reporting.
TEST_P(PhysicsServersAgree, AContactMaximumIsStoredUnlessWhatHoldsItRefuses) {
	ErrorCapture errors(true);
	ServerWorld3D w(GetParam());
	const RID floor = w.floor();
	const RID box = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.49, 0));
	const bool built_in = std::string(GetParam()) == "QuovenPhysics";
	const struct {
		int count;
		int bullet_max; // what is stored afterwards, from a maximum of 2
		const char *bullet_report; // the error text, or none
		int built_in_max;
		const char *built_in_report;
	} cases[] = {
		{ -1, 2, "Condition \"0 > p_maxCollisionsDetection\" is true.", 2, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ PS::MAX_REPORTED_CONTACTS + 1, PS::MAX_REPORTED_CONTACTS + 1, "", PS::MAX_REPORTED_CONTACTS + 1, "" },
		{ 2147483647, 2147483647, "", 2, "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY" },
	};
	for (const auto &c : cases) {
		w.server->body_set_max_contacts_reported(box, 2);
		errors.clear();
		w.server->body_set_max_contacts_reported(box, c.count);
		const char *report = built_in ? c.built_in_report : c.bullet_report;
		ASSERT_EQ(errors.count(), *report ? 1u : 0u) << c.count << " " << errors.last();
		if (*report) {
			EXPECT_EQ(errors.errors[0].error, report) << c.count;
		}
		EXPECT_EQ(w.server->body_get_max_contacts_reported(box), built_in ? c.built_in_max : c.bullet_max) << c.count;
	}
	for (int max : { 2, built_in ? 4 : 2147483647 }) {
		SCOPED_TRACE(max);
		w.server->body_set_max_contacts_reported(box, max);
		w.run(3);
		// Inside the window in which the built-in server hands out direct states.
		w.server->sync();
		w.server->flush_queries();
		PhysicsDirectBodyState *state = w.server->body_get_direct_state(box);
		ASSERT_NE(state, nullptr);
		ASSERT_GT(state->get_contact_count(), 0);
		EXPECT_LE(state->get_contact_count(), 4);
		EXPECT_EQ(state->get_contact_collider(0), floor);
		w.server->step(1.0f / 60.0f); // the rest of the tick
	}
}

INSTANTIATE_TEST_SUITE_P(BothServers, PhysicsServersAgree, ::testing::Values("QuovenPhysics", "Bullet"));

} // namespace QV_TEST_UNIT
