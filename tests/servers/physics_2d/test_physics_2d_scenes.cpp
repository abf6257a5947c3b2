// Whole scenes stepped through the server interface in each thread model:
// resting, stacking, a bullet against a thin wall with continuous
// collision, joints holding, areas reporting (also as they leave their
// space), sleeping, and the same scene run twice giving the same bits.

#include "tests/servers/area_leaving_space_cases.h"
#include "tests/servers/physics_2d/physics_2d_fixture.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"
#include "core/object/object.h"

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

class Scenes : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(ThreadModels, Scenes, testing::Values(0, 1, 2));

TEST_P(Scenes, BoxRestsOnTheFloorAndSleeps) {
	PhysicsWorld w(GetParam());
	w.floor(100);
	const RID box_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	const RID box = w.body(Physics2DServer::BODY_MODE_RIGID, box_shape, Vector2(0, 50));

	w.run(240);
	const Transform2D t = w.xform(box);
	// Resting with its bottom on the floor, within the allowed penetration.
	EXPECT_NEAR(t.get_origin().y, 90.0, 0.5);
	EXPECT_NEAR(t.get_origin().x, 0.0, 0.01);
	EXPECT_NEAR(t.get_rotation(), 0.0, 0.01);
	EXPECT_TRUE(bool(w.server->body_get_state(box, Physics2DServer::BODY_STATE_SLEEPING)));
	EXPECT_EQ(w.server->get_process_info(Physics2DServer::INFO_ACTIVE_OBJECTS), 0);
}

TEST_P(Scenes, StackOfBoxesStands) {
	PhysicsWorld w(GetParam());
	w.floor(0);
	const RID box_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	std::vector<RID> boxes;
	for (int i = 0; i < 6; i++) {
		boxes.push_back(w.body(Physics2DServer::BODY_MODE_RIGID, box_shape, Vector2(0, -10 - 20.5f * i)));
	}
	w.run(300);
	for (int i = 0; i < 6; i++) {
		const Vector2 p = w.pos(boxes[i]);
		SCOPED_TRACE(i);
		EXPECT_NEAR(p.x, 0.0, 1.0);
		EXPECT_NEAR(p.y, -10 - 20.0f * i, 1.5);
	}
	EXPECT_GT(w.server->get_process_info(Physics2DServer::INFO_COLLISION_PAIRS), 0);
}

TEST_P(Scenes, BulletStopsAtAThinWallOnlyWithContinuousCollision) {
	for (int ccd = 0; ccd < 2; ccd++) {
		PhysicsWorld w(GetParam());
		w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
		const RID wall_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(1, 100));
		// Halfway between two steps' positions, so the bullet never lands in it.
		w.body(Physics2DServer::BODY_MODE_STATIC, wall_shape, Vector2(150, 0));
		const RID bullet_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 2.0);
		const RID bullet = w.body(Physics2DServer::BODY_MODE_RIGID, bullet_shape, Vector2(0, 0));
		w.server->body_set_continuous_collision_detection_mode(bullet, ccd ? Physics2DServer::CCD_MODE_CAST_RAY : Physics2DServer::CCD_MODE_DISABLED);
		// 6000 px/s: 100 px per step, far more than the wall is thick.
		w.server->body_set_state(bullet, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(6000, 0));
		w.run(10);
		const real_t x = w.pos(bullet).x;
		SCOPED_TRACE(ccd);
		if (ccd) {
			EXPECT_LT(x, 149.0);
		} else {
			EXPECT_GT(x, 250.0); // tunnelled through
		}
	}
}

// The ray a fast bullet casts records a contact at what it hits, reported
// in the step that finds it, and the solver stops the bullet there.
TEST_P(Scenes, ABulletsRayHitIsAContact) {
	PhysicsWorld w(GetParam());
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
	const RID wall = w.body(Physics2DServer::BODY_MODE_STATIC, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(1, 100)), Vector2(150, 0));
	const RID bullet = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 2.0), Vector2(0, 0));
	w.server->body_set_continuous_collision_detection_mode(bullet, Physics2DServer::CCD_MODE_CAST_RAY);
	w.server->body_set_max_contacts_reported(bullet, 4);
	w.server->body_set_state(bullet, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(6000, 0));
	w.run(2); // the second step's ray reaches the wall
	w.server->sync();
	Physics2DDirectBodyState *state = w.server->body_get_direct_state(bullet);
	ASSERT_TRUE(state);
	ASSERT_EQ(state->get_contact_count(), 1);
	EXPECT_EQ(state->get_contact_collider(0), wall);
	const Vector2 v = state->get_linear_velocity();
	w.server->end_sync();
	EXPECT_LE(v.x, 0.0f);
}

TEST_P(Scenes, PinJointHoldsAPendulumAtItsLength) {
	PhysicsWorld w(GetParam());
	const RID ball_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	const RID anchor = w.body(Physics2DServer::BODY_MODE_STATIC, ball_shape, Vector2(0, 0));
	const RID ball = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, Vector2(50, 0));
	const RID joint = w.keep(w.server->pin_joint_create(Vector2(0, 0), anchor, ball));
	EXPECT_EQ(w.server->joint_get_type(joint), Physics2DServer::JOINT_PIN);
	for (int i = 0; i < 12; i++) {
		w.run(10);
		const real_t length = w.pos(ball).length();
		SCOPED_TRACE(i);
		EXPECT_NEAR(length, 50.0, 2.0);
	}
	// It swung down.
	EXPECT_GT(w.pos(ball).y, 10.0);
}

TEST_P(Scenes, GrooveAndSpringJointsHold) {
	PhysicsWorld w(GetParam());
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
	const RID ball_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	const RID rail = w.body(Physics2DServer::BODY_MODE_STATIC, ball_shape, Vector2(0, 0));
	const RID slider = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, Vector2(0, 0));
	w.keep(w.server->groove_joint_create(Vector2(-100, 0), Vector2(100, 0), Vector2(0, 0), rail, slider));
	w.server->body_set_state(slider, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(30, 30));

	const RID a = w.body(Physics2DServer::BODY_MODE_STATIC, ball_shape, Vector2(0, 300));
	const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, Vector2(80, 300));
	const RID spring = w.keep(w.server->damped_spring_joint_create(Vector2(0, 300), Vector2(80, 300), a, b));
	w.server->damped_string_joint_set_param(spring, Physics2DServer::DAMPED_STRING_REST_LENGTH, 40);
	EXPECT_EQ(w.server->damped_string_joint_get_param(spring, Physics2DServer::DAMPED_STRING_REST_LENGTH), 40);

	// A heavy slider's effective mass is small (its determinant about 1e-6)
	// but not singular: the groove holds it too.
	const RID weighty_rail = w.body(Physics2DServer::BODY_MODE_STATIC, ball_shape, Vector2(0, 900));
	const RID weighty = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, Vector2(0, 900));
	w.server->body_set_param(weighty, Physics2DServer::BODY_PARAM_MASS, 1000);
	w.keep(w.server->groove_joint_create(Vector2(-100, 900), Vector2(100, 900), Vector2(0, 900), weighty_rail, weighty));
	w.server->body_set_state(weighty, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(30, 30));

	w.run(120);
	const Vector2 s = w.pos(slider);
	EXPECT_NEAR(s.y, 0.0, 1.0); // held on the groove's line
	EXPECT_GT(s.x, 5.0); // free along it
	EXPECT_LT(w.pos(b).x, 79.0); // the spring pulled towards its rest length
	EXPECT_NEAR(w.pos(weighty).y, 900.0, 1.0);
	EXPECT_GT(w.pos(weighty).x, 5.0);

	// A slider so heavy that its effective mass has no inverse in floats:
	// every step reports it.
	const RID heavy = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, Vector2(0, 600));
	w.server->body_set_param(heavy, Physics2DServer::BODY_PARAM_MASS, 1e30);
	w.keep(w.server->groove_joint_create(Vector2(-100, 600), Vector2(100, 600), Vector2(0, 600), a, heavy));
	ErrorCapture errors;
	w.run(2);
	// The threaded server may still be running the last step: wait for it
	// before reading what it reported.
	w.server->sync();
	w.server->end_sync();
	EXPECT_TRUE(errors.has_from("k_tensor", "Condition \"determinant == 0.0\" is true."));
}

// However heavy the body, a pin holds it and a spring stretched in
// proportion pulls it the same way: a heavy body's small effective mass
// still has an inverse.
TEST_P(Scenes, JointsActOnHeavyBodiesAsOnLightOnes) {
	PhysicsWorld w(GetParam());
	const RID ball_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	const real_t masses[] = { 1, 1e3, 1e5, 1e20 };
	std::vector<RID> pinned, sprung;
	for (int i = 0; i < 4; i++) {
		const Vector2 at(200 * i, 0);
		const RID ball = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, at);
		w.server->body_set_param(ball, Physics2DServer::BODY_PARAM_MASS, masses[i]);
		w.keep(w.server->pin_joint_create(at, ball, RID()));
		pinned.push_back(ball);

		// A spring between two such bodies, its stiffness scaled by their
		// mass and undamped (damping works on the inverse mass, unscaled).
		const RID a = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, at + Vector2(0, 500));
		const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, at + Vector2(80, 500));
		for (const RID &x : { a, b }) {
			w.server->body_set_param(x, Physics2DServer::BODY_PARAM_MASS, masses[i]);
			w.server->body_set_param(x, Physics2DServer::BODY_PARAM_GRAVITY_SCALE, 0);
		}
		const RID spring = w.keep(w.server->damped_spring_joint_create(at + Vector2(0, 500), at + Vector2(80, 500), a, b));
		w.server->damped_string_joint_set_param(spring, Physics2DServer::DAMPED_STRING_REST_LENGTH, 40);
		w.server->damped_string_joint_set_param(spring, Physics2DServer::DAMPED_STRING_STIFFNESS, 20 * masses[i]);
		w.server->damped_string_joint_set_param(spring, Physics2DServer::DAMPED_STRING_DAMPING, 0);
		sprung.push_back(b);
	}
	w.run(30);
	const real_t light_pull = w.pos(sprung[0]).x;
	EXPECT_LT(light_pull, 79.0);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(masses[i]);
		EXPECT_NEAR(w.pos(pinned[i]).distance_to(Vector2(200 * i, 0)), 0.0, 0.01);
		EXPECT_NEAR(w.pos(sprung[i]).x - 200 * i, light_pull, 0.5);
	}
}

// Two replacing areas of equal priority: the one the body entered last
// decides its gravity, whichever was made first.
TEST_P(Scenes, EqualPriorityAreasApplyInTheOrderTheBodyEnteredThem) {
	for (const bool second_made_enters_first : { true, false }) {
		SCOPED_TRACE(second_made_enters_first ? "entered the second made first" : "entered the first made first");
		PhysicsWorld w(GetParam());
		const RID zone_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(500, 500));
		RID zones[2];
		const real_t gravities[2] = { 5, 10 };
		for (int i = 0; i < 2; i++) {
			zones[i] = w.keep(w.server->area_create());
			w.server->area_add_shape(zones[i], zone_shape);
			w.server->area_set_space_override_mode(zones[i], Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE);
			w.server->area_set_param(zones[i], Physics2DServer::AREA_PARAM_GRAVITY, gravities[i]);
			w.server->area_set_param(zones[i], Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
			w.server->area_set_param(zones[i], Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0.0);
			w.server->area_set_transform(zones[i], Transform2D(0, Vector2(0, 5000)));
			w.server->area_set_space(zones[i], w.space);
		}
		const int first = second_made_enters_first ? 1 : 0;
		const RID ball = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0), Vector2(0, 0));
		w.server->area_set_transform(zones[first], Transform2D());
		w.run(3);
		w.server->area_set_transform(zones[1 - first], Transform2D());
		w.run(3);
		const Vector2 before = w.server->body_get_state(ball, Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
		w.run(1);
		const Vector2 after = w.server->body_get_state(ball, Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
		EXPECT_NEAR((after.y - before.y) * 60, gravities[1 - first], 0.01);
	}
}

class AreaReceiver : public Object {
	QVCLASS(AreaReceiver, Object);

public:
	std::vector<int> statuses;
	std::vector<RID> rids;

	void on_body(int p_status, RID p_rid, int64_t p_instance, int p_body_shape, int p_area_shape) {
		statuses.push_back(p_status);
		rids.push_back(p_rid);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_body", &AreaReceiver::on_body);
	}
};

// A receiver of area reports, its class registered on first use.
static AreaReceiver *new_area_receiver() {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<AreaReceiver>();
		registered = true;
	}
	return memnew(AreaReceiver);
}

// A monitoring area of radius 20 at the origin telling p_receiver of bodies;
// monitorable, as area nodes are, so it pairs with static bodies too.
static RID monitoring_area(PhysicsWorld &w, AreaReceiver *p_receiver) {
	const RID area = w.keep(w.server->area_create());
	w.server->area_add_shape(area, w.shape(Physics2DServer::SHAPE_CIRCLE, 20.0));
	w.server->area_set_monitorable(area, true);
	w.server->area_set_space(area, w.space);
	w.server->area_set_monitor_callback(area, p_receiver, "on_body");
	return area;
}

TEST_P(Scenes, AreaReportsABodyEnteringAndLeaving) {
	PhysicsWorld w(GetParam());
	AreaReceiver *receiver = new_area_receiver();

	const RID zone_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20));
	const RID area = w.keep(w.server->area_create());
	w.server->area_add_shape(area, zone_shape);
	w.server->area_set_transform(area, Transform2D(0, Vector2(0, 100)));
	w.server->area_set_space(area, w.space);
	w.server->area_set_monitor_callback(area, receiver, "on_body");

	const RID ball_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0);
	const RID ball = w.body(Physics2DServer::BODY_MODE_RIGID, ball_shape, Vector2(0, 0));
	w.run(240); // falls through the area
	w.tick(); // the last events are delivered in the next flush

	ASSERT_EQ(receiver->statuses.size(), 2u);
	EXPECT_EQ(receiver->statuses[0], int(Physics2DServer::AREA_BODY_ADDED));
	EXPECT_EQ(receiver->statuses[1], int(Physics2DServer::AREA_BODY_REMOVED));
	EXPECT_EQ(receiver->rids[0], ball);
	memdelete(receiver);
	w.run(1); // a receiver that is gone is dropped, not called
}

// A layer or mask change re-tests the pairs at once: a body already inside
// an area that did not scan its layer is reported entering once it does,
// and leaving once it no longer does.
TEST_P(Scenes, AMaskChangeReachesWhatIsAlreadyInside) {
	PhysicsWorld w(GetParam());
	AreaReceiver *receiver = new_area_receiver();
	const RID area = w.keep(w.server->area_create());
	w.server->area_add_shape(area, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20)));
	w.server->area_set_collision_layer(area, 0);
	w.server->area_set_collision_mask(area, 0);
	w.server->area_set_space(area, w.space);
	w.server->area_set_monitor_callback(area, receiver, "on_body");
	const RID post = w.body(Physics2DServer::BODY_MODE_KINEMATIC, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0), Vector2(0, 0));
	w.run(3);
	EXPECT_TRUE(receiver->statuses.empty());
	w.server->area_set_collision_mask(area, 1);
	w.run(3);
	ASSERT_EQ(receiver->statuses.size(), 1u);
	EXPECT_EQ(receiver->statuses[0], int(Physics2DServer::AREA_BODY_ADDED));
	EXPECT_EQ(receiver->rids[0], post);
	w.server->body_set_collision_layer(post, 2);
	w.run(3);
	ASSERT_EQ(receiver->statuses.size(), 2u);
	EXPECT_EQ(receiver->statuses[1], int(Physics2DServer::AREA_BODY_REMOVED));
	memdelete(receiver);
	w.run(1);
}

// The same for a static body, which only a monitorable area pairs with,
// and for either of the two changing its bits: the body is reported
// entering, a change that keeps the bits meeting reports nothing, and one
// that parts them reports the exit.
TEST_P(Scenes, ALayerOrMaskChangeReachesABodyAlreadyInsideAnArea) {
	const struct {
		const char *name;
		Physics2DServer::BodyMode mode;
		bool body_changes; // its layer, else the area's mask
	} cases[] = {
		{ "static body, the area's mask", Physics2DServer::BODY_MODE_STATIC, false },
		{ "static body, the body's layer", Physics2DServer::BODY_MODE_STATIC, true },
		{ "kinematic body, the area's mask", Physics2DServer::BODY_MODE_KINEMATIC, false },
		{ "kinematic body, the body's layer", Physics2DServer::BODY_MODE_KINEMATIC, true },
	};
	const int in = Physics2DServer::AREA_BODY_ADDED, out = Physics2DServer::AREA_BODY_REMOVED;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld w(GetParam());
		AreaReceiver *receiver = new_area_receiver();
		const RID area = monitoring_area(w, receiver);
		const RID body = w.keep(w.server->body_create());
		w.server->body_set_mode(body, c.mode);
		w.server->body_add_shape(body, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0));
		w.server->body_set_collision_layer(body, 2);
		w.server->body_set_collision_mask(body, 0);
		w.server->body_set_space(body, w.space); // the two never met
		w.run(3);
		EXPECT_TRUE(receiver->statuses.empty());
		// Meeting (layer 1 or mask 3), meeting still (layer 3 or mask 7),
		// parted (layer 4 or mask 8).
		const uint32_t bits[][2] = { { 1, 3 }, { 3, 7 }, { 4, 8 } };
		const std::vector<int> heard_after[] = { { in }, { in }, { in, out } };
		for (int i = 0; i < 3; i++) {
			SCOPED_TRACE(i);
			if (c.body_changes) {
				w.server->body_set_collision_layer(body, bits[i][0]);
			} else {
				w.server->area_set_collision_mask(area, bits[i][1]);
			}
			w.run(3);
			EXPECT_EQ(receiver->statuses, heard_after[i]);
		}
		memdelete(receiver);
		w.run(1);
	}
}

// A static body is never stepped, so the step reaches its pairs with an
// area only through its own changes: whether it is made inside, moved in or
// out (across the area's broadphase box or within it), has its shape moved
// or turned off and on, a monitoring area hears of it as of a moving body.
TEST_P(Scenes, AStaticBodyIsReportedWheneverItComesInOrGoesOut) {
	PhysicsWorld w(GetParam());
	AreaReceiver *receiver = new_area_receiver();
	monitoring_area(w, receiver);
	w.run(2);

	enum Action {
		MAKE,
		MOVE,
		MOVE_SHAPE,
		SHAPE_OFF,
		SHAPE_ON,
	};
	const int in = Physics2DServer::AREA_BODY_ADDED, out = Physics2DServer::AREA_BODY_REMOVED;
	const struct {
		const char *step;
		Action action;
		Vector2 to;
		int status;
	} steps[] = {
		{ "made inside", MAKE, Vector2(), in },
		{ "moved far out", MOVE, Vector2(500, 0), out },
		{ "moved back in", MOVE, Vector2(), in },
		// Both boxes still overlap here: the pair stays and only its test
		// can tell.
		{ "moved out beside the circle", MOVE, Vector2(19, 19), out },
		{ "moved in from beside it", MOVE, Vector2(12, 12), in },
		{ "its shape moved out beside the circle", MOVE_SHAPE, Vector2(7, 7), out },
		{ "its shape moved back", MOVE_SHAPE, Vector2(), in },
		{ "its shape turned off", SHAPE_OFF, Vector2(), out },
		{ "its shape turned on", SHAPE_ON, Vector2(), in },
		{ "a second one made inside", MAKE, Vector2(5, 0), in },
	};
	RID last;
	for (const auto &s : steps) {
		SCOPED_TRACE(s.step);
		receiver->statuses.clear();
		receiver->rids.clear();
		switch (s.action) {
			case MAKE:
				last = w.body(Physics2DServer::BODY_MODE_STATIC, w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0), s.to);
				break;
			case MOVE:
				w.server->body_set_state(last, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, s.to));
				break;
			case MOVE_SHAPE:
				w.server->body_set_shape_transform(last, 0, Transform2D(0, s.to));
				break;
			case SHAPE_OFF:
			case SHAPE_ON:
				w.server->body_set_shape_disabled(last, 0, s.action == SHAPE_OFF);
				break;
		}
		w.run(3);
		EXPECT_EQ(receiver->statuses, std::vector<int>{ s.status });
		EXPECT_EQ(receiver->rids, std::vector<RID>{ last });
	}
	memdelete(receiver);
	w.run(1);
}

// Whether an area is monitorable decides how it enters the broadphase; a
// change rebuilds its pairs, so what it monitors is reported leaving at the
// next flush and entering again once the next step has set the new pair up.
TEST_P(Scenes, ChangingWhetherAnAreaIsMonitorableRebuildsItsPairs) {
	PhysicsWorld w(GetParam());
	AreaReceiver *receiver = new_area_receiver();
	const RID area = w.keep(w.server->area_create());
	w.server->area_add_shape(area, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20)));
	w.server->area_set_space(area, w.space);
	w.server->area_set_monitor_callback(area, receiver, "on_body");
	const RID body = w.body(Physics2DServer::BODY_MODE_KINEMATIC, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0), Vector2(0, 0));
	w.run(3);
	ASSERT_EQ(receiver->statuses.size(), 1u);
	w.server->area_set_monitorable(area, true);
	w.run(3);
	w.server->area_set_monitorable(area, false);
	w.run(3);
	const int added = Physics2DServer::AREA_BODY_ADDED, removed = Physics2DServer::AREA_BODY_REMOVED;
	const std::vector<int> expected = { added, removed, added, removed, added };
	EXPECT_EQ(receiver->statuses, expected);
	for (const RID &rid : receiver->rids) {
		EXPECT_EQ(rid, body);
	}
	memdelete(receiver);
	w.run(1);
}

// An area freed while it overlaps a monitoring one (a game freeing a node
// that sits inside a trigger) is reported leaving at the next flush; the
// pending report keeps only the handle, which is never read through.
TEST_P(Scenes, AnAreaFreedInsideAnotherIsReportedLeaving) {
	PhysicsWorld w(GetParam());
	AreaReceiver *receiver = new_area_receiver();
	const RID zone_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20));
	const RID zone = w.keep(w.server->area_create());
	w.server->area_add_shape(zone, zone_shape);
	w.server->area_set_space(zone, w.space);
	w.server->area_set_area_monitor_callback(zone, receiver, "on_body");
	std::vector<RID> items;
	for (int i = 0; i < 3; i++) { // a few, so the pending reports are a tree to search
		const RID item = w.keep(w.server->area_create());
		w.server->area_add_shape(item, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0));
		w.server->area_set_transform(item, Transform2D(0, Vector2(i * 4.0f, 0)));
		w.server->area_set_monitorable(item, true);
		w.server->area_set_space(item, w.space);
		items.push_back(item);
	}
	w.run(3);
	ASSERT_EQ(receiver->statuses.size(), 3u);
	w.free(items[1]);
	w.run(2);
	ASSERT_EQ(receiver->statuses.size(), 4u);
	EXPECT_EQ(receiver->statuses[3], int(Physics2DServer::AREA_BODY_REMOVED));
	EXPECT_EQ(receiver->rids[3], items[1]);
	w.free(items[0]);
	w.free(items[2]);
	w.free(zone);
	memdelete(receiver);
}

// A non-monitorable area inside a monitoring one is never reported
// entering, but freed there it is reported leaving: the pair's end tells
// the receiver whatever the other area's monitorable flag.
TEST_P(Scenes, AnUnreportedAreaFreedInsideIsReportedLeaving) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<AreaReceiver>();
		registered = true;
	}
	PhysicsWorld w(GetParam());
	AreaReceiver *receiver = memnew(AreaReceiver);
	const RID zone = w.keep(w.server->area_create());
	w.server->area_add_shape(zone, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20)));
	w.server->area_set_monitorable(zone, true);
	w.server->area_set_space(zone, w.space);
	w.server->area_set_area_monitor_callback(zone, receiver, "on_body");
	const RID item = w.keep(w.server->area_create());
	w.server->area_add_shape(item, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0));
	w.server->area_set_space(item, w.space);
	w.run(3);
	EXPECT_EQ(receiver->statuses.size(), 0u);
	w.free(item);
	w.run(2);
	ASSERT_EQ(receiver->statuses.size(), 1u);
	EXPECT_EQ(receiver->statuses[0], int(Physics2DServer::AREA_BODY_REMOVED));
	EXPECT_EQ(receiver->rids[0], item);
	w.free(zone);
	memdelete(receiver);
}

// The statuses each object was reported with, in order; with an area to
// take out of its space at the first entry it hears.
class OverlapLedger2D : public Object, public OverlapsHeard {
	QVCLASS(OverlapLedger2D, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("event", &OverlapLedger2D::event);
	}

public:
	Physics2DServer *server = nullptr;
	RID leaving; // taken out of its space at the first entry, when set
	void event(int p_status, RID p_rid, int64_t, int, int) {
		note(p_status, p_rid);
		if (leaving.is_valid() && p_status == Physics2DServer::AREA_BODY_ADDED) {
			server->area_set_space(leaving, RID());
			leaving = RID();
		}
	}
};

// The cases the header describes, on this server.
TEST_P(Scenes, LeavingASpaceEndsOnlyTheOverlapsTheReceiverHeardEnter) {
	static bool registered = (ClassDB::register_class<OverlapLedger2D>(), true);
	(void)registered;
	typedef AreaLeavingSpaceCase C;
	for (const bool areas : { false, true }) {
		for (const C &c : C::all(Physics2DServer::AREA_BODY_ADDED, Physics2DServer::AREA_BODY_REMOVED)) {
			SCOPED_TRACE(std::string(areas ? "areas: " : "bodies: ") + c.name);
			PhysicsWorld w(GetParam());
			Physics2DServer *ps = w.server;
			// A space of its own to free or switch off; the world's otherwise.
			const bool home_made = c.to == C::FREED_SPACE || c.left != C::KEPT;
			const RID home = home_made ? w.keep(ps->space_create()) : w.space;
			const RID other = w.keep(ps->space_create());
			for (const RID &s : { home, other }) {
				ps->space_set_active(s, true);
				ps->area_set_param(s, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
			}
			const RID area = w.keep(ps->area_create());
			ps->area_add_shape(area, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20)));
			OverlapLedger2D ledger;
			ledger.server = ps;
			if (c.before == C::IN_FLUSH) {
				ledger.leaving = area;
			}
			if (areas) {
				ps->area_set_area_monitor_callback(area, &ledger, "event");
			} else {
				ps->area_set_monitor_callback(area, &ledger, "event");
			}
			std::vector<RID> objects;
			const RID object_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0);
			for (int i = 0; i < (c.before == C::IN_FLUSH ? 2 : 1); i++) {
				RID o;
				if (areas) {
					o = ps->area_create();
					ps->area_add_shape(o, object_shape);
					ps->area_set_monitorable(o, true);
				} else {
					o = ps->body_create();
					ps->body_add_shape(o, object_shape);
				}
				objects.push_back(w.keep(o));
			}
			auto put_in = [&](RID p_object, RID p_space) {
				if (areas) {
					ps->area_set_space(p_object, p_space);
				} else {
					ps->body_set_space(p_object, p_space);
				}
			};
			// The area and the objects inside it, placed once in the space:
			// pairs of two areas are tested in a step after one moved.
			auto meet_in = [&](RID p_space) {
				ps->area_set_space(area, p_space);
				ps->area_set_transform(area, Transform2D());
				for (size_t i = 0; i < objects.size(); i++) {
					put_in(objects[i], p_space);
					const Transform2D at(0, Vector2(i * 2.0f, 0));
					if (areas) {
						ps->area_set_transform(objects[i], at);
					} else {
						ps->body_set_state(objects[i], Physics2DServer::BODY_STATE_TRANSFORM, at);
					}
				}
			};
			meet_in(home);
			// A tick flushes before it steps: what its step counts waits for
			// the next one.
			w.tick(); // counted in, not yet reported
			ASSERT_EQ(ledger.count(), 0u);
			if (c.before != C::ENTRY_PENDING) {
				w.tick(); // reported (from the receiver, the area is out)
				if (c.before != C::IN_FLUSH) {
					ASSERT_EQ(ledger.count(), 1u);
				}
			}
			if (c.before == C::EXIT_PENDING) {
				put_in(objects[0], RID()); // counted out at once, not yet reported
			}
			switch (c.to) {
				case C::NO_SPACE:
					if (c.before != C::IN_FLUSH) {
						ps->area_set_space(area, RID());
					}
					break;
				case C::OTHER_SPACE:
					ps->area_set_space(area, other);
					break;
				case C::FREED_SPACE:
					w.free(home);
					break;
				case C::OUT_AND_BACK:
					ps->area_set_space(area, RID());
					ps->area_set_space(area, home);
					ps->area_set_transform(area, Transform2D());
					break;
			}
			if (c.left == C::SWITCHED_OFF) {
				ps->space_set_active(home, false);
			} else if (c.left == C::FREED) {
				w.free(home);
			}
			if (c.meets_again) {
				meet_in(other);
			}
			w.run(3);
			const RID first = ledger.order.empty() ? RID() : ledger.order[0];
			EXPECT_EQ(ledger.heard[first], c.first);
			for (const RID &o : objects) {
				if (o != first) {
					EXPECT_EQ(ledger.heard[o], c.second);
				}
			}
		}
	}
}

// Callbacks of the query flush that change bodies through the server.
class FlushCaller : public Object {
	QVCLASS(FlushCaller, Object);

public:
	struct Seen {
		int flush, pusher;
		real_t speed;
	};
	Physics2DServer *server = nullptr;
	std::vector<RID> pushers; // a ring: each pushes the next
	int flush = 0; // the number of the tick whose flush runs
	std::vector<Seen> seen; // in call order
	std::vector<int> statuses;

	// A pusher reads its own speed, then gives the next the flush's number.
	void on_integrate(Object *p_state, int p_pusher) {
		Physics2DDirectBodyState *state = Object::cast_to<Physics2DDirectBodyState>(p_state);
		seen.push_back({ flush, p_pusher, state->get_linear_velocity().x });
		state->set_angular_velocity(flush);
		const RID next = pushers[(p_pusher + 1) % pushers.size()];
		server->body_set_state(next, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(flush, 0));
	}
	// The area stops what enters it.
	void on_body(int p_status, RID p_rid, int64_t p_instance, int p_body_shape, int p_area_shape) {
		statuses.push_back(p_status);
		if (p_status == Physics2DServer::AREA_BODY_ADDED) {
			server->body_set_state(p_rid, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2());
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_integrate", &FlushCaller::on_integrate);
		ClassDB::bind_method("on_body", &FlushCaller::on_body);
	}
};

// What the flush's callbacks change through the server takes effect at
// once in every thread model: a pusher called after the one before it in
// the ring reads the speed that one gave it in the same flush, and an area
// stops a ball before it leaves. With a physics thread of its own (model 2)
// the server is the main thread's from the sync to the step, so those calls
// run on the main thread inside the flush; queued, they would run on the
// physics thread beside the flush's own reads of the same bodies (a data
// race, which the thread checker's run of this test would show).
static void register_flush_caller() {
	static bool registered = (ClassDB::register_class<FlushCaller>(), true);
	(void)registered;
}

TEST_P(Scenes, FlushCallbacksChangeBodiesAtOnce) {
	register_flush_caller();
	PhysicsWorld w(GetParam());
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_GRAVITY, 0.0);
	w.server->area_set_param(w.space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0.0);
	FlushCaller *caller = memnew(FlushCaller);
	caller->server = w.server;
	const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0);
	const int ring = 8;
	for (int i = 0; i < ring; i++) { // one a row: they never meet
		caller->pushers.push_back(w.body(Physics2DServer::BODY_MODE_RIGID, circle, Vector2(500, 30.0f * i)));
		w.server->body_set_state(caller->pushers[i], Physics2DServer::BODY_STATE_CAN_SLEEP, false);
		w.server->body_set_force_integration_callback(caller->pushers[i], caller, "on_integrate", i);
	}
	const RID area = w.keep(w.server->area_create());
	w.server->area_add_shape(area, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20)));
	w.server->area_set_space(area, w.space);
	w.server->area_set_monitor_callback(area, caller, "on_body");
	const RID ball = w.body(Physics2DServer::BODY_MODE_RIGID, circle, Vector2(0, -100));
	w.server->body_set_state(ball, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(0, 200));

	const int ticks = 120;
	for (int f = 1; f <= ticks; f++) {
		caller->flush = f;
		w.tick();
	}
	int flushes = 0, stale = 0;
	for (int f = 1; f <= ticks; f++) {
		std::vector<int> called_at(ring, -1);
		std::vector<const FlushCaller::Seen *> calls;
		for (const FlushCaller::Seen &s : caller->seen) {
			if (s.flush == f) {
				called_at[s.pusher] = int(calls.size());
				calls.push_back(&s);
			}
		}
		if (calls.empty()) {
			continue;
		}
		ASSERT_EQ(calls.size(), size_t(ring)) << f;
		// Called after the one before it, a pusher reads what that one gave
		// it now; before it, what it gave in the flush before (or nothing).
		for (int at = 0; at < ring; at++) {
			const int before = (calls[at]->pusher + ring - 1) % ring;
			const real_t expected = called_at[before] < at ? real_t(f) : (flushes ? real_t(f - 1) : real_t(0));
			stale += calls[at]->speed != expected;
		}
		flushes++;
	}
	EXPECT_EQ(stale, 0);
	EXPECT_GE(flushes, ticks - 2);
	ASSERT_EQ(caller->statuses.size(), 1u);
	EXPECT_EQ(caller->statuses[0], int(Physics2DServer::AREA_BODY_ADDED));
	EXPECT_LT(Math::abs(w.pos(ball).y), 30);
	std::vector<RID> bodies = caller->pushers;
	memdelete(caller);
	w.run(1);
	bodies.push_back(ball);
	bodies.push_back(area);
	for (const RID &b : bodies) {
		w.free(b);
	}
}

// The flush reports the spaces in the order they were made, whatever the
// addresses of their records. Here those follow no such order: spaces are
// made by turns on this thread and on threads of their own (each allocates
// from a pool of its own), and one made after another was freed may take
// the freed one's place, below those made before it.
TEST(QueryFlush, SpacesReportInTheOrderTheyWereMade) {
	PhysicsWorld w(0);
	AreaReceiver *receiver = new_area_receiver();
	const RID zone_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20));
	const RID ball_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0);
	std::vector<RID> spaces, balls; // by creation
	for (int i = 0; i < 6; i++) {
		RID space;
		if (i % 2) {
			std::thread([&]() { space = w.server->space_create(); }).join();
		} else {
			space = w.server->space_create();
		}
		w.keep(space);
		w.server->space_set_active(space, true);
		const RID area = w.keep(w.server->area_create());
		w.server->area_add_shape(area, zone_shape);
		w.server->area_set_space(area, space);
		w.server->area_set_monitor_callback(area, receiver, "on_body");
		const RID ball = w.keep(w.server->body_create());
		w.server->body_set_mode(ball, Physics2DServer::BODY_MODE_RIGID);
		w.server->body_add_shape(ball, ball_shape);
		w.server->body_set_space(ball, space);
		spaces.push_back(space);
		balls.push_back(ball);
		if (i == 2) { // the next space may take this one's place
			w.free(spaces[1]);
			spaces.erase(spaces.begin() + 1);
			balls.erase(balls.begin() + 1);
		}
	}
	w.run(3);
	std::string layout;
	for (const RID &space : spaces) {
		layout += " " + std::to_string(uintptr_t(space.get_data()));
	}
	EXPECT_EQ(receiver->rids, balls) << "spaces at" << layout;
	memdelete(receiver);
	w.run(1);
}

// Stepped twice before a flush, a body already waiting for its callback is
// reported waiting and called once, at the flush.
TEST(QueryFlush, ABodyWaitingForItsCallbackIsReportedWhenSteppedAgain) {
	register_flush_caller();
	PhysicsWorld w(0);
	FlushCaller *caller = memnew(FlushCaller);
	caller->server = w.server;
	caller->pushers.push_back(w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0), Vector2()));
	w.server->body_set_force_integration_callback(caller->pushers[0], caller, "on_integrate", 0);
	ErrorCapture errors(true);
	w.server->step(1.0f / 60.0f);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	w.server->step(1.0f / 60.0f);
	EXPECT_TRUE(errors.has_from("add", "Condition \"p_elem->_root\" is true.")) << errors.last();
	EXPECT_EQ(errors.count(), 1u);
	w.server->sync();
	w.server->flush_queries();
	w.server->end_sync();
	EXPECT_EQ(caller->seen.size(), 1u);
	memdelete(caller);
}

// The transforms of a small pile, run from scratch.
static std::vector<Transform2D> _pile(int p_thread_model) {
	PhysicsWorld w(p_thread_model);
	w.floor(0);
	const RID box_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(8, 8));
	const RID circle_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 6.0);
	std::vector<RID> bodies;
	for (int i = 0; i < 30; i++) {
		const RID s = (i % 3) ? box_shape : circle_shape;
		bodies.push_back(w.body(Physics2DServer::BODY_MODE_RIGID, s, Vector2((i % 5) * 13.0f - 26, -20 - i * 17.0f), i * 0.1f));
	}
	w.run(200);
	std::vector<Transform2D> out;
	for (const RID &b : bodies) {
		out.push_back(w.xform(b));
	}
	return out;
}

TEST_P(Scenes, SameSceneSameBits) {
	const std::vector<Transform2D> first = _pile(GetParam());
	const std::vector<Transform2D> second = _pile(GetParam());
	ASSERT_EQ(first.size(), second.size());
	EXPECT_EQ(0, memcmp(first.data(), second.data(), sizeof(Transform2D) * first.size()));
	// And the same bits whatever the thread model.
	const std::vector<Transform2D> single = _pile(0);
	EXPECT_EQ(0, memcmp(first.data(), single.data(), sizeof(Transform2D) * first.size()));
}

// Contact pairs made and freed before a scene: a pair for each two of
// p_count overlapping circles, stepped once, then freed with the circles
// oldest first or newest first.
static void _pairs_made_and_freed(int p_count, bool p_oldest_first) {
	PhysicsWorld w(0);
	const RID circle_shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 6.0);
	std::vector<RID> circles;
	for (int i = 0; i < p_count; i++) {
		circles.push_back(w.body(Physics2DServer::BODY_MODE_RIGID, circle_shape, Vector2(i, 0)));
	}
	w.run(1);
	for (size_t i = 0; p_oldest_first && i < circles.size(); i++) {
		w.free(circles[i]);
	}
}

// What was made and freed before a scene does not change its result: the
// addresses its pairs get do, so the solver takes an island's constraints
// in the order they were made, never by address.
TEST(SceneBits, TheSameWhateverWasMadeAndFreedBefore) {
	const std::vector<Transform2D> first = _pile(0);
	const struct {
		int circles;
		bool oldest_first;
	} histories[] = { { 2, true }, { 5, false }, { 5, true }, { 9, false } };
	for (const auto &h : histories) {
		SCOPED_TRACE(std::to_string(h.circles) + (h.oldest_first ? " freed oldest first" : " freed newest first"));
		_pairs_made_and_freed(h.circles, h.oldest_first);
		const std::vector<Transform2D> again = _pile(0);
		ASSERT_EQ(again.size(), first.size());
		EXPECT_EQ(0, memcmp(first.data(), again.data(), sizeof(Transform2D) * first.size()));
	}
}

TEST_P(Scenes, ZeroStepMovesNothingAndMakesNoNaN) {
	PhysicsWorld w(GetParam());
	w.floor(100);
	const RID box_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	const RID box = w.body(Physics2DServer::BODY_MODE_RIGID, box_shape, Vector2(0, 95));
	const RID kin = w.body(Physics2DServer::BODY_MODE_KINEMATIC, box_shape, Vector2(300, 0));
	w.server->body_set_state(kin, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(310, 0)));
	for (int i = 0; i < 5; i++) {
		w.tick(0);
	}
	w.run(0);
	const Vector2 p = w.pos(box);
	EXPECT_EQ(p, Vector2(0, 95));
	const Vector2 v = w.server->body_get_state(kin, Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
	EXPECT_FALSE(Math::is_nan(v.x) || Math::is_inf(v.x));
}

// A step of no length (a time scale of 0) is a step all the same, though
// nothing moves: a body with a force-integration callback is called after
// each one, and an area moved onto a body reports it.
TEST_P(Scenes, AStepOfNoLengthCallsBackAndSetsUpMovedAreas) {
	register_flush_caller();
	PhysicsWorld w(GetParam());
	FlushCaller *caller = memnew(FlushCaller);
	caller->server = w.server;
	const RID ball = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0), Vector2());
	caller->pushers.push_back(ball);
	w.server->body_set_state(ball, Physics2DServer::BODY_STATE_CAN_SLEEP, false);
	w.server->body_set_force_integration_callback(ball, caller, "on_integrate", 0);
	const RID area = w.keep(w.server->area_create());
	w.server->area_add_shape(area, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(20, 20)));
	w.server->area_set_transform(area, Transform2D(0, Vector2(500, 0)));
	w.server->area_set_space(area, w.space);
	w.server->area_set_monitor_callback(area, caller, "on_body");
	w.run(2);
	const Transform2D before = w.xform(ball);
	caller->seen.clear();
	w.server->area_set_transform(area, Transform2D(0, w.pos(ball)));
	// Each flush delivers what the step before it left: the first the
	// positive step's callback, the next two those of steps of no length.
	for (int i = 0; i < 3; i++) {
		w.tick(0);
	}
	EXPECT_EQ(caller->seen.size(), 3u);
	ASSERT_EQ(caller->statuses.size(), 1u);
	EXPECT_EQ(caller->statuses[0], int(Physics2DServer::AREA_BODY_ADDED));
	const Transform2D after = w.xform(ball);
	EXPECT_EQ(0, memcmp(&before, &after, sizeof(Transform2D)));
	memdelete(caller);
	w.run(1);
}

} // namespace

} // namespace QV_TEST_UNIT
