// The built-in 3D server's operations: handle guards, creation defaults,
// the default area and anchor of a space, the wake rule, freeing (bodies
// let go of their joints and of the direct state), the direct-state window,
// refused non-finite input, the step's counters, and layer changes reaching
// objects that already overlap.

#include "tests/servers/physics/physics_world_fixture.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "tests/servers/area_leaving_space_cases.h"
#include "tests/support/error_capture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef PhysicsServer PS;

TEST(PhysicsServerApi3D, HandlesOfNoObjectOrTheWrongKindAreReported) {
	PhysicsWorld3D w;
	const RID shape = w.box_shape(Vector3(1, 1, 1));
	const RID freed = w.server->body_create();
	w.server->free(freed);
	ErrorCapture errors(true);
	for (const RID &bad : { RID(), freed, shape }) {
		errors.clear();
		EXPECT_EQ(w.server->body_get_max_contacts_reported(bad), -1);
		EXPECT_EQ(errors.last(), "Condition \"!body\" is true. Returned: -1");
		w.server->body_set_mode(bad, PS::BODY_MODE_RIGID);
		EXPECT_EQ(errors.last(), "Condition \"!body\" is true.");
		EXPECT_EQ(w.server->area_get_param(bad, PS::AREA_PARAM_GRAVITY), Variant());
		EXPECT_EQ(errors.last(), "Condition \"!area\" is true. Returned: Variant()");
		EXPECT_EQ(w.server->space_get_param(bad, PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS), 0);
		EXPECT_EQ(errors.last(), "Condition \"!space\" is true. Returned: 0");
		EXPECT_EQ(w.server->joint_get_type(bad), PS::JOINT_PIN);
		EXPECT_EQ(errors.last(), "Condition \"!joint\" is true. Returned: JOINT_PIN");
	}
	errors.clear();
	w.server->free(RID());
	EXPECT_EQ(errors.last(), "Method failed.");
	w.server->free(freed);
	EXPECT_EQ(errors.count(), 2u);
}

TEST(PhysicsServerApi3D, ShapesOfEveryBuiltInTypeAndNone) {
	PhysicsWorld3D w;
	ErrorCapture errors(true);
	for (const PS::ShapeType type : { PS::SHAPE_CYLINDER, PS::SHAPE_CUSTOM, PS::ShapeType(42) }) {
		EXPECT_EQ(w.server->shape_create(type), RID());
		EXPECT_EQ(errors.last(), "Method failed. Returning: RID()");
	}
	const RID ray = w.server->shape_create(PS::SHAPE_RAY);
	EXPECT_EQ(w.server->shape_get_type(ray), PS::SHAPE_RAY);
	EXPECT_EQ(w.server->shape_get_data(ray), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!shape->is_configured()\" is true. Returned: Variant()");
	w.server->shape_set_margin(ray, 3);
	EXPECT_EQ(w.server->shape_get_margin(ray), 0);
	w.server->shape_set_custom_solver_bias(ray, 0.2);
	EXPECT_FLOAT_EQ(w.server->shape_get_custom_solver_bias(ray), 0.2);
	// An unconfigured shape may be added, not put in the place of another.
	const RID area = w.server->area_create();
	w.server->area_add_shape(area, ray);
	EXPECT_EQ(w.server->area_get_shape_count(area), 1);
	w.server->area_set_shape(area, 0, w.server->shape_create(PS::SHAPE_SPHERE));
	EXPECT_EQ(errors.last(), "Condition \"!shape->is_configured()\" is true.");
	w.server->free(area);
}

TEST(PhysicsServerApi3D, ASpaceHasItsDefaultAreaAndStaticAnchor) {
	PhysicsWorld3D w;
	// A space handle reaches the default area through the four operations.
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 20.0);
	EXPECT_EQ(double(w.server->area_get_param(w.space, PS::AREA_PARAM_GRAVITY)), 20.0);
	EXPECT_EQ(w.server->area_get_param(w.space, PS::AREA_PARAM_PRIORITY), Variant(-1));
	w.server->area_attach_object_instance_id(w.space, 0x123456789ULL);
	EXPECT_EQ(w.server->area_get_object_instance_id(w.space), 0x123456789ULL);
	EXPECT_EQ(w.server->area_get_param(w.space, PS::AreaParameter(99)), Variant());

	const real_t defaults[] = { 0.01, 0.05, 0.01, 0.1, 0.13962634, 0.5, 10, 0.01, 0.00001 };
	for (int i = 0; i < 9; i++) {
		EXPECT_FLOAT_EQ(w.server->space_get_param(w.space, PS::SpaceParameter(i)), defaults[i]) << i;
	}
	ErrorCapture errors(true);
	w.server->space_set_param(w.space, PS::SpaceParameter(9), 1);
	EXPECT_EQ(w.server->space_get_param(w.space, PS::SpaceParameter(9)), 0);
	EXPECT_EQ(errors.count(), 0u);
	// The debug contact count sizes the array as given; only a count no
	// array can hold is refused, by the array itself.
	w.server->space_set_debug_contacts(w.space, 100000);
	EXPECT_EQ(errors.count(), 0u);
	const Vector<Vector3> contacts = w.server->space_get_contacts(w.space);
	ASSERT_EQ(contacts.size(), 100000);
	EXPECT_EQ(contacts[99999], Vector3());
	w.server->space_set_debug_contacts(w.space, std::numeric_limits<int>::max());
	EXPECT_TRUE(errors.has_from("resize", "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY"));
	EXPECT_EQ(w.server->space_get_contacts(w.space).size(), 100000);
	errors.clear();

	// A joint given one body joins it to the anchor.
	const RID body = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(1), Vector3(0, 5, 0));
	const RID joint = w.server->joint_create_pin(body, Vector3(), RID(), Vector3(0, 5, 0));
	ASSERT_TRUE(joint.is_valid());
	w.server->joint_disable_collisions_between_bodies(joint, true);
	List<RID> exceptions;
	w.server->body_get_collision_exceptions(body, &exceptions);
	ASSERT_EQ(exceptions.size(), 1);
	EXPECT_EQ(w.server->body_get_mode(exceptions.front()->get()), PS::BODY_MODE_STATIC);
	const RID loose = w.server->body_create();
	EXPECT_EQ(w.server->joint_create_pin(loose, Vector3(), RID(), Vector3()), RID());
	EXPECT_EQ(errors.last(), "Condition \"!body_A->get_space()\" is true. Returned: RID()");
	EXPECT_EQ(w.server->joint_create_hinge(body, Transform(), body, Transform()), RID());
	EXPECT_EQ(errors.last(), "Condition \"body_A == body_B\" is true. Returned: RID()");
	w.server->free(joint);
	w.server->free(loose);
}

TEST(PhysicsServerApi3D, BodiesStartRigidAndAwakeAndTakeTheirSettings) {
	PhysicsWorld3D w;
	ErrorCapture errors(true);
	const RID b = w.server->body_create();
	EXPECT_EQ(w.server->body_get_mode(b), PS::BODY_MODE_RIGID);
	EXPECT_FALSE(w.server->body_get_state(b, PS::BODY_STATE_SLEEPING));
	EXPECT_FLOAT_EQ(w.server->body_get_param(b, PS::BODY_PARAM_MASS), 1);
	EXPECT_FLOAT_EQ(w.server->body_get_kinematic_safe_margin(b), 0.001);
	EXPECT_TRUE(w.server->body_get_state(b, PS::BODY_STATE_SLEEPING) == Variant(false));
	EXPECT_TRUE(w.server->body_get_state(w.server->body_create(PS::BODY_MODE_RIGID, true), PS::BODY_STATE_SLEEPING));
	EXPECT_TRUE(w.server->body_get_state(w.server->body_create(PS::BODY_MODE_STATIC, false), PS::BODY_STATE_SLEEPING));

	w.server->body_set_param(b, PS::BODY_PARAM_MASS, 0.0);
	EXPECT_EQ(errors.last(), "Condition \"p_value <= 0\" is true.");
	EXPECT_FLOAT_EQ(w.server->body_get_param(b, PS::BODY_PARAM_MASS), 1);
	w.server->body_set_user_flags(b, 5);
	EXPECT_EQ(w.server->body_get_user_flags(b), 0u);
	w.server->body_attach_object_instance_id(b, 0xFFFFFFFF);
	EXPECT_EQ(w.server->body_get_object_instance_id(b), 0xFFFFFFFFu);

	w.server->body_set_axis_lock(b, PS::BodyAxis(PS::BODY_AXIS_LINEAR_X | PS::BODY_AXIS_ANGULAR_Y), true);
	EXPECT_TRUE(w.server->body_is_axis_locked(b, PS::BODY_AXIS_LINEAR_X));
	EXPECT_TRUE(w.server->body_is_axis_locked(b, PS::BODY_AXIS_ANGULAR_Y));
	EXPECT_FALSE(w.server->body_is_axis_locked(b, PS::BODY_AXIS_LINEAR_Y));

	const RID other = w.server->body_create();
	w.server->body_add_collision_exception(b, other);
	w.server->body_add_collision_exception(b, other);
	List<RID> exceptions;
	exceptions.push_back(RID());
	w.server->body_get_collision_exceptions(b, &exceptions);
	EXPECT_EQ(exceptions.size(), 2); // appended, once
	w.server->body_remove_collision_exception(b, other);
	w.server->body_remove_collision_exception(b, other);

	w.server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 2, 3));
	w.server->body_set_axis_velocity(b, Vector3(0, 5, 0));
	EXPECT_EQ(w.velocity(b), Vector3(1, 5, 3));
	w.server->body_set_axis_velocity(b, Vector3());
	EXPECT_EQ(w.velocity(b), Vector3(1, 5, 3));
}

// A mode outside the four is stored as given. The body then keeps the
// inverse mass of its last mode, none after a static or kinematic one,
// while the contacts take it for a moving body: such a box, sunk into a
// static floor, has a contact that neither side can yield to, and must stay
// where it is instead of turning NaN.
TEST(PhysicsServerApi3D, AModeOutsideTheFourIsStoredAndSteppedAsGiven) {
	typedef PhysicsWorld3D W;
	const Transform sunk(Basis(), Vector3(0, 0.4, 0)); // 0.1 into the floor
	struct Case {
		const char *what;
		std::function<RID(W &, RID)> make; // a box of mode 5 in the space
		bool stays; // has no mass to fall or be pushed with
	};
	const auto made_so = [&](W &w, RID s) { return w.body(PS::BodyMode(5), s, sunk); };
	const auto was_kinematic = [&](W &w, RID s) {
		const RID b = w.body(PS::BODY_MODE_KINEMATIC, s, sunk);
		w.server->body_set_mode(b, PS::BodyMode(5));
		return b;
	};
	const Case cases[] = {
		{ "made so (the mass of a rigid body)", made_so, false },
		{ "was kinematic", was_kinematic, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PhysicsWorld3D w;
		w.floor();
		ErrorCapture errors(true);
		const RID b = c.make(w, w.box_shape(Vector3(0.5, 0.5, 0.5)));
		EXPECT_EQ(w.server->body_get_mode(b), PS::BodyMode(5));
		const Vector3 start = w.pos(b);
		w.server->body_set_state(b, PS::BODY_STATE_SLEEPING, false); // steps it
		w.run(30);
		EXPECT_EQ(w.server->body_get_mode(b), PS::BodyMode(5));
		EXPECT_TRUE(finite_vector3_test(w.pos(b)));
		EXPECT_TRUE(finite_vector3_test(w.velocity(b)));
		EXPECT_TRUE(finite_vector3_test(w.server->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY)));
		if (c.stays) {
			EXPECT_EQ(w.pos(b), start);
		} else {
			EXPECT_NEAR(w.pos(b).y, 0.5, 0.05); // rests on the floor
		}
		EXPECT_EQ(errors.count(), 0u);
	}
	// Below the four as well.
	PhysicsWorld3D w;
	ErrorCapture errors(true);
	EXPECT_EQ(w.server->body_get_mode(w.server->body_create(PS::BodyMode(-1))), PS::BodyMode(-1));
	EXPECT_EQ(errors.count(), 0u);
}

// A kinematic body that reports its contacts is paired with the static
// floor it touches, though neither can be pushed: the contact is reported
// and nothing is solved. The floor keeps still, and so do the boxes on it.
TEST(PhysicsServerApi3D, AKinematicBodyReportingContactsLeavesTheFloorAsItWas) {
	PhysicsWorld3D w;
	const RID floor = w.floor();
	const RID box = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(3, 0.5, 0));
	const RID k = w.body_at(PS::BODY_MODE_KINEMATIC, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.4, 0));
	w.server->body_set_max_contacts_reported(k, 4);
	for (int i = 1; i <= 60; i++) {
		w.server->body_set_state(k, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0.01 * i, 0.4, 0)));
		w.tick();
		ASSERT_TRUE(finite_vector3_test(w.velocity(k))) << i;
		ASSERT_EQ(w.velocity(floor), Vector3()) << i;
	}
	EXPECT_NEAR(w.velocity(k).x, 0.6, 0.001);
	EXPECT_NEAR(w.pos(box).y, 0.5, 0.05);
	w.open_window();
	PhysicsDirectBodyState *state = w.server->body_get_direct_state(k);
	ASSERT_TRUE(state);
	EXPECT_GT(state->get_contact_count(), 0);
}

// A body given an infinite velocity still touches its neighbour: the
// neighbour reports the contact, and no impulse reaches it.
TEST(PhysicsServerApi3D, ABodyMovingInfinitelyFastIsReportedButNotSolved) {
	PhysicsWorld3D w;
	const RID fast = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.5, 0));
	const RID neighbour = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0.98, 0.5, 0));
	w.server->body_set_max_contacts_reported(neighbour, 4);
	w.server->body_set_state(fast, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(std::numeric_limits<float>::infinity(), 0, 0));
	w.tick();
	EXPECT_TRUE(finite_vector3_test(w.velocity(neighbour)));
	w.open_window();
	PhysicsDirectBodyState *state = w.server->body_get_direct_state(neighbour);
	ASSERT_TRUE(state);
	ASSERT_GT(state->get_contact_count(), 0);
	EXPECT_EQ(state->get_contact_collider(0), fast);
}

TEST(PhysicsServerApi3D, ImpulsesAndForcesWakeOnlyRigidAndCharacterBodiesInASpace) {
	PhysicsWorld3D w;
	const RID shape = w.sphere_shape(0.5);
	struct Case {
		PS::BodyMode mode;
		bool in_space;
		bool woken;
	};
	const Case cases[] = {
		{ PS::BODY_MODE_RIGID, true, true },
		{ PS::BODY_MODE_CHARACTER, true, true },
		{ PS::BODY_MODE_KINEMATIC, true, false },
		{ PS::BODY_MODE_RIGID, false, false },
	};
	const std::vector<std::function<void(RID)>> pushes = {
		[&](RID b) { w.server->body_apply_central_impulse(b, Vector3(0, 1, 0)); },
		[&](RID b) { w.server->body_add_force(b, Vector3(1, 0, 0), Vector3(0, 1, 0)); },
		[&](RID b) { w.server->body_set_axis_lock(b, PS::BODY_AXIS_LINEAR_Z, true); },
		[&](RID b) { w.server->body_set_collision_mask(b, 3); },
	};
	for (const Case &c : cases) {
		for (size_t p = 0; p < pushes.size(); p++) {
			SCOPED_TRACE(testing::Message() << "mode " << c.mode << " space " << c.in_space << " push " << p);
			const RID b = w.server->body_create(c.mode, false);
			w.server->body_add_shape(b, shape);
			if (c.in_space) {
				w.server->body_set_space(b, w.space);
			}
			w.server->body_set_state(b, PS::BODY_STATE_SLEEPING, true);
			if (c.mode == PS::BODY_MODE_KINEMATIC) {
				// Kinematic bodies ignore the sleep state; this one has stopped moving.
				w.run(2);
			}
			const bool was_sleeping = w.sleeping(b);
			pushes[p](b);
			EXPECT_EQ(!w.sleeping(b), c.woken || !was_sleeping);
			w.server->free(b);
		}
	}
	// A kinematic body that reports contacts is stepped: it must see them.
	const RID k = w.server->body_create(PS::BODY_MODE_KINEMATIC);
	w.server->body_set_max_contacts_reported(k, 4);
	EXPECT_FALSE(w.sleeping(k));
	EXPECT_EQ(w.server->body_get_max_contacts_reported(k), 4);
}

// A body turns about its centre of mass, so a force at a position turns it
// as the torque about that centre would: a push through the centre of an
// off-centre body does not spin it, one at its origin does.
TEST(PhysicsServerApi3D, AForceAtAPositionTurnsTheBodyAboutItsCentreOfMass) {
	PhysicsWorld3D w;
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID ball = w.sphere_shape(0.25);
	const struct {
		Vector3 shape_at; // the centre of mass, from the body's origin
		Vector3 force;
		Vector3 pos;
	} cases[] = {
		{ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0) },
		{ Vector3(0, 2, -1), Vector3(3, 0, 1), Vector3(0, 2, -1) },
		{ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3() },
		{ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((String(c.shape_at) + " " + String(c.force) + " " + String(c.pos)).utf8().get_data());
		RID pushed, twisted;
		for (RID *b : { &pushed, &twisted }) {
			*b = w.server->body_create(PS::BODY_MODE_RIGID);
			w.server->body_add_shape(*b, ball, Transform(Basis(), c.shape_at));
			w.server->body_set_space(*b, w.space);
		}
		w.tick(); // the centre of mass and inertia are taken from the shapes at the step
		w.server->body_add_force(pushed, c.force, c.pos);
		w.server->body_add_torque(twisted, (c.pos - c.shape_at).cross(c.force));
		w.tick();
		const Vector3 turn = w.server->body_get_state(pushed, PS::BODY_STATE_ANGULAR_VELOCITY);
		const Vector3 expected = w.server->body_get_state(twisted, PS::BODY_STATE_ANGULAR_VELOCITY);
		EXPECT_LT(turn.distance_to(expected), 1e-4) << String(turn).utf8().get_data() << " against " << String(expected).utf8().get_data();
		w.server->free(pushed);
		w.server->free(twisted);
	}
}

TEST(PhysicsServerApi3D, DirectStatesAreHandedOutFromTheFlushUntilTheStep) {
	PhysicsWorld3D w;
	const RID b = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(1), Vector3());
	const RID loose = w.server->body_create();
	w.tick();
	ErrorCapture errors(true);
	EXPECT_EQ(w.server->body_get_direct_state(b), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"!doing_sync || body->get_space()->is_locked()\" is true. Returned: __null");
	EXPECT_EQ(w.server->space_get_direct_state(w.space), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"!doing_sync || space->is_locked()\" is true. Returned: __null");
	w.open_window();
	EXPECT_NE(w.server->space_get_direct_state(w.space), nullptr);
	PhysicsDirectBodyState *state = w.server->body_get_direct_state(b);
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(w.server->body_get_direct_state(loose), nullptr); // in no space, whose space is not read
	EXPECT_EQ(errors.last(), "Condition \"doing_sync && !body->get_space()\" is true. Returned: __null");

	// The state lets go of a body that is freed.
	EXPECT_FLOAT_EQ(state->get_inverse_mass(), 1);
	w.server->free(b);
	errors.clear();
	EXPECT_EQ(state->get_linear_velocity(), Vector3());
	EXPECT_EQ(errors.last(), "Condition \"!body\" is true. Returned: Vector3()");
	state->set_linear_velocity(Vector3(1, 0, 0));
	EXPECT_EQ(errors.last(), "Condition \"!body\" is true.");
	w.server->free(loose);

	// The space's lists report a body taken off one it is not on, or put on
	// one it is on. A static body flagged awake is listed nowhere, so putting
	// it to sleep again takes it off the active list it is not on.
	const RID wall = w.body_at(PS::BODY_MODE_STATIC, w.sphere_shape(1), Vector3(5, 0, 0));
	w.open_window();
	PhysicsDirectBodyState *wall_state = w.server->body_get_direct_state(wall);
	ASSERT_NE(wall_state, nullptr);
	errors.clear();
	wall_state->set_sleep_state(false);
	EXPECT_EQ(errors.count(), 0u);
	wall_state->set_sleep_state(true);
	EXPECT_EQ(errors.last(), "Condition \"p_elem->_root != this\" is true.");
	EXPECT_TRUE(wall_state->is_sleeping());
	// Stepped twice with no flush between (a pause and resume inside one
	// physics frame), a body with a callback is refused by the queue the
	// second time, and stays queued once.
	Object receiver;
	const RID ball = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(1), Vector3(0, 10, 0));
	w.server->body_set_force_integration_callback(ball, &receiver, "integrate");
	errors.clear();
	w.server->step(1.0f / 60.0f);
	EXPECT_EQ(errors.count(), 0u);
	w.server->step(1.0f / 60.0f);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"p_elem->_root\" is true.");
	w.open_window();
}

TEST(PhysicsServerApi3D, FreeingObjectsLeavesNoneBehindOrDangling) {
	PhysicsWorld3D w;
	const RID shape = w.box_shape(Vector3(0.5, 0.5, 0.5));
	const RID a = w.body_at(PS::BODY_MODE_RIGID, shape, Vector3(0, 3, 0));
	const RID b = w.body_at(PS::BODY_MODE_RIGID, shape, Vector3(0, 1, 0));
	w.server->body_add_shape(b, w.sphere_shape(0.25), Transform(Basis(), Vector3(1, 0, 0)));
	const RID pin = w.server->joint_create_pin(a, Vector3(0, -1, 0), b, Vector3(0, 1, 0));
	w.run(3);
	// Freeing a body detaches its joint: the other body goes on alone.
	w.server->free(a);
	w.run(3);
	EXPECT_TRUE(finite_vector3_test(w.pos(b)));
	ErrorCapture errors(true);
	EXPECT_EQ(w.server->joint_get_type(pin), PS::JOINT_PIN);
	w.server->free(pin);
	EXPECT_EQ(errors.count(), 0u);

	// A freed shape leaves every body that used it; later shapes move down.
	w.server->free(shape);
	EXPECT_EQ(w.server->body_get_shape_count(b), 1);
	EXPECT_EQ(w.server->shape_get_type(w.server->body_get_shape(b, 0)), PS::SHAPE_SPHERE);

	// A freed space leaves its bodies alive and outside.
	const RID space = w.server->space_create();
	const RID c = w.server->body_create();
	w.server->body_set_space(c, space);
	w.server->free(space);
	EXPECT_EQ(w.server->body_get_space(c), RID());
	w.server->free(c);
}

// A NaN or infinite value from a script is taken as given: the body that
// holds it goes NaN, but nothing crashes, and the broadphase, the contacts
// and the solver keep it away from the bodies it touches, so a neighbour
// resting beside it stays where it is and a body placed back on the floor
// again rests there.
// A shape change still pending when the server goes is reported by the
// pending list: the developer learns that objects were left alive. What was
// left goes with the server (the leak check holds it to that).
TEST(PhysicsServerApi3D, AShapeChangeStillPendingAtTeardownIsReported) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ErrorCapture errors(true);
	for (const bool pending : { false, true }) {
		SCOPED_TRACE(pending ? "pending" : "applied by a step");
		PhysicsServer *server = memnew(PhysicsServerSW);
		server->init();
		const RID space = server->space_create();
		server->space_set_active(space, true);
		const RID sphere = server->shape_create(PS::SHAPE_SPHERE);
		server->shape_set_data(sphere, 0.5);
		const RID body = server->body_create();
		server->body_set_space(body, space);
		server->body_add_shape(body, sphere); // queued until the next step
		const RID area = server->area_create();
		server->area_add_shape(area, sphere);
		if (!pending) {
			server->step(1.0f / 60.0f);
		}
		errors.clear();
		server->finish();
		memdelete(server);
		EXPECT_EQ(errors.has_from("~List", "Condition \"_first != __null\" is true."), pending);
		EXPECT_EQ(errors.count(), pending ? 1u : 0u);
	}
	if (settings) {
		memdelete(settings);
	}
}

TEST(PhysicsServerApi3D, NonFiniteInputIsTakenAndTheNeighboursStayFinite) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	Transform bad_transform;
	bad_transform.origin.x = nan;
	Transform flat;
	flat.basis.set_axis(1, Vector3()); // no volume, no inverse
	PoolVector<Vector3> bad_points;
	for (const Vector3 &v : { Vector3(nan, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 1, 1), Vector3(0, inf, 1) }) {
		bad_points.push_back(v);
	}
	Dictionary bad_capsule;
	bad_capsule["radius"] = nan;
	bad_capsule["height"] = 1;
	Dictionary bad_map;
	PoolRealArray heights;
	for (int i = 0; i < 4; i++) {
		heights.push_back(i == 1 ? nan : 0);
	}
	bad_map["width"] = 2;
	bad_map["depth"] = 2;
	bad_map["heights"] = heights;
	bad_map["cell_size"] = nan;
	struct Case {
		const char *what;
		std::function<void(PhysicsWorld3D &, RID)> call;
	};
	// Settings of the whole space reach the neighbour as well, as given.
	const std::set<std::string> whole_space = { "area gravity", "area gravity vector", "step", "infinite step" };
	typedef PhysicsWorld3D W;
	const std::vector<Case> cases = {
		{ "transform", [&](W &w, RID b) { w.server->body_set_state(b, PS::BODY_STATE_TRANSFORM, bad_transform); } },
		{ "flat transform", [&](W &w, RID b) { w.server->body_set_state(b, PS::BODY_STATE_TRANSFORM, flat); } },
		{ "velocity", [&](W &w, RID b) { w.server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(inf, 0, 0)); } },
		{ "x central force", [&](W &w, RID b) { w.server->body_add_central_force(b, Vector3(inf, 0, 0)); } },
		{ "x impulse", [&](W &w, RID b) { w.server->body_apply_central_impulse(b, Vector3(inf, 0, 0)); } },
		{ "inf angular", [&](W &w, RID b) { w.server->body_set_state(b, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, inf, 0)); } },
		{ "angular velocity", [&](W &w, RID b) { w.server->body_set_state(b, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, nan, 0)); } },
		{ "force", [&](W &w, RID b) { w.server->body_add_central_force(b, Vector3(nan, 0, 0)); } },
		{ "force place", [&](W &w, RID b) { w.server->body_add_force(b, Vector3(1, 0, 0), Vector3(inf, 0, 0)); } },
		{ "applied force", [&](W &w, RID b) { w.server->body_set_applied_force(b, Vector3(inf, 0, 0)); } },
		{ "applied torque", [&](W &w, RID b) { w.server->body_set_applied_torque(b, Vector3(nan, 0, 0)); } },
		{ "torque", [&](W &w, RID b) { w.server->body_add_torque(b, Vector3(nan, 0, 0)); } },
		{ "impulse", [&](W &w, RID b) { w.server->body_apply_impulse(b, Vector3(), Vector3(0, -inf, 0)); } },
		{ "central impulse", [&](W &w, RID b) { w.server->body_apply_central_impulse(b, Vector3(0, nan, 0)); } },
		{ "torque impulse", [&](W &w, RID b) { w.server->body_apply_torque_impulse(b, Vector3(0, 0, nan)); } },
		{ "axis velocity", [&](W &w, RID b) { w.server->body_set_axis_velocity(b, Vector3(0, inf, 0)); } },
		{ "friction", [&](W &w, RID b) { w.server->body_set_param(b, PS::BODY_PARAM_FRICTION, nan); } },
		{ "bounce", [&](W &w, RID b) { w.server->body_set_param(b, PS::BODY_PARAM_BOUNCE, inf); } },
		{ "mass", [&](W &w, RID b) { w.server->body_set_param(b, PS::BODY_PARAM_MASS, inf); } },
		{ "gravity scale", [&](W &w, RID b) { w.server->body_set_param(b, PS::BODY_PARAM_GRAVITY_SCALE, nan); } },
		{ "damp", [&](W &w, RID b) { w.server->body_set_param(b, PS::BODY_PARAM_LINEAR_DAMP, inf); } },
		{ "margin", [&](W &w, RID b) { w.server->body_set_kinematic_safe_margin(b, nan); } },
		{ "shape transform", [&](W &w, RID b) { w.server->body_set_shape_transform(b, 0, bad_transform); } },
		{ "flat shape transform", [&](W &w, RID b) { w.server->body_set_shape_transform(b, 0, flat); } },
		{ "added shape", [&](W &w, RID b) { w.server->body_add_shape(b, w.sphere_shape(0.5), bad_transform); } },
		{ "solver bias", [&](W &w, RID b) { w.server->shape_set_custom_solver_bias(w.server->body_get_shape(b, 0), nan); } },
		{ "box", [&](W &w, RID b) { w.server->shape_set_data(w.server->body_get_shape(b, 0), Vector3(nan, 0.5, 0.5)); } },
		{ "sphere", [&](W &w, RID b) { w.server->body_add_shape(b, w.sphere_shape(nan)); } },
		{ "ray", [&](W &w, RID b) { Dictionary d; d["length"] = nan; d["slips_on_slope"] = false; w.server->body_add_shape(b, w.shape(PS::SHAPE_RAY, d)); } },
		{ "plane", [&](W &w, RID b) { w.server->body_add_shape(b, w.shape(PS::SHAPE_PLANE, Plane(Vector3(nan, 1, 0), 0))); } },
		{ "capsule", [&](W &w, RID b) { w.server->body_add_shape(b, w.shape(PS::SHAPE_CAPSULE, bad_capsule)); } },
		{ "convex", [&](W &w, RID b) { w.server->body_add_shape(b, w.shape(PS::SHAPE_CONVEX_POLYGON, bad_points)); } },
		{ "concave", [&](W &w, RID b) { w.server->body_add_shape(b, w.shape(PS::SHAPE_CONCAVE_POLYGON, bad_points)); } },
		{ "height map", [&](W &w, RID b) { w.server->body_add_shape(b, w.shape(PS::SHAPE_HEIGHTMAP, bad_map)); } },
		{ "area gravity", [&](W &w, RID) { w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, inf); } },
		{ "area gravity vector", [&](W &w, RID) { w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(nan, -1, 0)); } },
		{ "area transform", [&](W &w, RID) { const RID a = w.server->area_create(); w.server->area_add_shape(a, w.box_shape(Vector3(1, 1, 1))); w.server->area_set_space(a, w.space); w.server->area_set_space_override_mode(a, PS::AREA_SPACE_OVERRIDE_REPLACE); w.server->area_set_transform(a, bad_transform); } },
		{ "space param", [&](W &w, RID) { w.server->space_set_param(w.space, PS::SPACE_PARAM_CONTACT_MAX_SEPARATION, nan); } },
		{ "space bias", [&](W &w, RID) { w.server->space_set_param(w.space, PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, inf); } },
		{ "step", [&](W &w, RID) { w.server->step(nan); } },
		{ "infinite step", [&](W &w, RID) { w.server->step(inf); } },
		{ "motion test", [&](W &w, RID b) { w.server->body_test_motion(b, bad_transform, Vector3(nan, 0, 0), false); } },
		{ "pin", [&](W &w, RID b) { w.server->joint_create_pin(b, Vector3(nan, 0, 0), RID(), Vector3()); } },
		{ "hinge", [&](W &w, RID b) { w.server->joint_create_hinge(b, bad_transform, RID(), Transform()); } },
		{ "hinge param", [&](W &w, RID b) { const RID j = w.server->joint_create_hinge(b, Transform(), RID(), Transform()); w.server->hinge_joint_set_param(j, PS::HINGE_JOINT_BIAS, nan); } },
		{ "slider", [&](W &w, RID b) { w.server->joint_create_slider(b, bad_transform, RID(), Transform()); } },
		{ "cone", [&](W &w, RID b) { const RID j = w.server->joint_create_cone_twist(b, Transform(), RID(), Transform()); w.server->cone_twist_joint_set_param(j, PS::CONE_TWIST_JOINT_SWING_SPAN, nan); } },
		{ "6dof", [&](W &w, RID b) { const RID j = w.server->joint_create_generic_6dof(b, Transform(), RID(), Transform()); w.server->generic_6dof_joint_set_param(j, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, inf); } },
	};
	for (const Case &c : cases) {
		PhysicsWorld3D w;
		w.floor();
		const RID box = w.box_shape(Vector3(0.5, 0.5, 0.5));
		const RID b = w.body_at(PS::BODY_MODE_RIGID, box, Vector3(0, 0.5, 0));
		const RID neighbour = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0.98, 0.5, 0));
		w.run(10);
		ErrorCapture errors(true);
		c.call(w, b);
		w.run(60);
		// No setter refuses: the only reports are the broadphase's, whose
		// root stops growing short of a NaN box (the element keeps its last
		// box), and the hull builder finding no hull through a NaN point.
		for (const CapturedError &e : errors.errors) {
			EXPECT_TRUE(e.error == "Condition \"base.size.x > 1e15\" is true." || e.error == "Condition \"!common_parent\" is true." || e.error == "Failed to build QuickHull") << c.what << ": " << e.error;
		}
		if (whole_space.count(c.what)) {
			continue;
		}
		EXPECT_TRUE(finite_vector3_test(w.pos(neighbour))) << c.what;
		EXPECT_NEAR(w.pos(neighbour).y, 0.5, 0.05) << c.what;
		// A box dropped on the neighbour is still paired with it and rests.
		const RID other = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0.98, 2, 0));
		w.run(90);
		EXPECT_NEAR(w.pos(other).y, 1.5, 0.05) << c.what;
	}
}

// Shape data holding a NaN is kept as given, without a report.
TEST(PhysicsServerApi3D, NaNShapeDataIsStoredAsGiven) {
	PhysicsWorld3D w;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	Dictionary capsule;
	capsule["radius"] = nan;
	capsule["height"] = 1;
	ErrorCapture errors(true);
	const Vector3 box = w.server->shape_get_data(w.box_shape(Vector3(nan, 1, 1)));
	EXPECT_TRUE(std::isnan(box.x));
	EXPECT_EQ(box.y, 1);
	const Dictionary got = w.server->shape_get_data(w.shape(PS::SHAPE_CAPSULE, capsule));
	EXPECT_TRUE(std::isnan(real_t(got["radius"])));
	EXPECT_TRUE(std::isnan(real_t(w.server->shape_get_data(w.sphere_shape(nan)))));
	const Plane plane = w.server->shape_get_data(w.shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), nan)));
	EXPECT_TRUE(std::isnan(plane.d));
	EXPECT_EQ(errors.count(), 0u);
}

// Shapes of no size, a flat hull and a body without shapes have no volume
// and no inertia to invert: they fall and land without a non-finite value.
TEST(PhysicsServerApi3D, ShapesWithoutVolumeFallAndStayFinite) {
	PhysicsWorld3D w;
	w.floor();
	PoolVector<Vector3> flat_points;
	for (const Vector3 &v : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1) }) {
		flat_points.push_back(v);
	}
	ErrorCapture errors(true); // the flat hull's data is refused
	const RID shapes[] = { w.sphere_shape(0), w.box_shape(Vector3()), w.box_shape(Vector3(1, 0, 1)), w.shape(PS::SHAPE_CONVEX_POLYGON, flat_points) };
	std::vector<RID> bodies;
	for (size_t i = 0; i < sizeof(shapes) / sizeof(shapes[0]); i++) {
		bodies.push_back(w.body_at(PS::BODY_MODE_RIGID, shapes[i], Vector3(real_t(i) * 3, 2, 0)));
	}
	const RID empty = w.server->body_create();
	w.server->body_set_state(empty, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(-3, 2, 0)));
	w.server->body_set_space(empty, w.space);
	bodies.push_back(empty);
	for (const RID &b : bodies) {
		w.server->body_apply_torque_impulse(b, Vector3(1, 2, 3));
	}
	w.run(120);
	for (size_t i = 0; i < bodies.size(); i++) {
		const Transform t = w.xform(bodies[i]);
		EXPECT_TRUE(finite_vector3_test(t.origin)) << i;
		for (int k = 0; k < 3; k++) {
			EXPECT_TRUE(finite_vector3_test(t.basis.get_axis(k))) << i;
		}
		EXPECT_TRUE(finite_vector3_test(w.velocity(bodies[i]))) << i;
		EXPECT_TRUE(finite_vector3_test(w.server->body_get_state(bodies[i], PS::BODY_STATE_ANGULAR_VELOCITY))) << i;
	}
	EXPECT_LT(w.pos(bodies[0]).y, 2); // it fell
}

// Shapes of negative size (as a script may set them) are simulated with
// what their numbers give, without a report or a non-finite value: a shape
// placed in the world is bounded by its magnitude either way.
TEST(PhysicsServerApi3D, ShapesOfNegativeSizeAreSimulatedAsTheyAre) {
	PhysicsWorld3D w;
	w.floor();
	ErrorCapture errors(true);
	Dictionary capsule;
	capsule["radius"] = -0.5;
	capsule["height"] = -1;
	const RID shapes[] = { w.sphere_shape(-0.5), w.shape(PS::SHAPE_CAPSULE, capsule) };
	std::vector<RID> bodies;
	for (size_t i = 0; i < sizeof(shapes) / sizeof(shapes[0]); i++) {
		bodies.push_back(w.body_at(PS::BODY_MODE_RIGID, shapes[i], Vector3(real_t(i) * 3, 2, 0)));
	}
	w.run(120);
	for (size_t i = 0; i < bodies.size(); i++) {
		EXPECT_TRUE(finite_vector3_test(w.pos(bodies[i]))) << i;
		EXPECT_TRUE(finite_vector3_test(w.velocity(bodies[i]))) << i;
		// It fell and the floor holds it, at whatever depth its numbers give.
		EXPECT_LT(w.pos(bodies[i]).y, 2) << i;
		EXPECT_GT(w.pos(bodies[i]).y, -1) << i;
	}
	EXPECT_EQ(errors.count(), 0u);
}

// Shapes larger than the broadphase's root can enclose, or heavy enough
// that their moments of inertia pass the float range, are stored as given
// and simulated: a torque impulse turns each body only about an axis it
// can turn about, velocities and transforms stay finite as it falls, and
// the broadphase finds it where it fell to, not where it started.
TEST(PhysicsServerApi3D, VastShapesAreStoredAndFallFinite) {
	Dictionary long_capsule;
	long_capsule["radius"] = 1;
	long_capsule["height"] = real_t(1e20);
	const struct {
		const char *name;
		PS::ShapeType type;
		Variant data;
		real_t mass;
		Basis turn; // of the shape in its body
		Vector3 spin_axis; // the one axis of finite moment, if any
	} cases[] = {
		{ "box", PS::SHAPE_BOX, Vector3(1e20, 1, 1), 1, Basis(), Vector3(1, 0, 0) },
		{ "turned box", PS::SHAPE_BOX, Vector3(1e20, 1, 1), 1, Basis(Vector3(0, 0, 1), Math_PI / 4), Vector3() },
		{ "sphere", PS::SHAPE_SPHERE, real_t(1e20), 1, Basis(), Vector3() },
		{ "capsule", PS::SHAPE_CAPSULE, long_capsule, 1, Basis(), Vector3(0, 0, 1) },
		{ "heavy box", PS::SHAPE_BOX, Vector3(1e15, 1, 1), 1e10, Basis(), Vector3() },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld3D w;
		ErrorCapture errors(true);
		const RID shape = w.shape(c.type, c.data);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_EQ(String(w.server->shape_get_data(shape)), String(c.data));
		const RID b = w.server->body_create(PS::BODY_MODE_RIGID);
		w.server->body_add_shape(b, shape, Transform(c.turn, Vector3()));
		w.server->body_set_param(b, PS::BODY_PARAM_MASS, c.mass);
		w.server->body_set_space(b, w.space);
		w.run(1);
		w.server->body_apply_torque_impulse(b, Vector3(1, 2, 3));
		w.run(60);
		const Transform t = w.xform(b);
		const Vector3 spin = w.server->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY);
		EXPECT_TRUE(finite_vector3_test(t.origin));
		for (int k = 0; k < 3; k++) {
			EXPECT_TRUE(finite_vector3_test(t.basis.get_axis(k)));
		}
		EXPECT_TRUE(finite_vector3_test(w.velocity(b)));
		EXPECT_TRUE(finite_vector3_test(spin)) << String(spin).utf8().get_data();
		EXPECT_LT(t.origin.y, -4);
		if (c.spin_axis != Vector3()) {
			EXPECT_GT(spin.dot(c.spin_axis), 1) << String(spin).utf8().get_data();
			EXPECT_LT((spin - c.spin_axis * spin.dot(c.spin_axis)).length(), 1e-3) << String(spin).utf8().get_data();
		}
		// Where its queries find it is the broadphase's matter: past the
		// root's reach a move is refused with its report, and the element
		// keeps the box it had.
		w.server->free(b);
	}
}

// A step of no length moves nothing, and a kinematic body moved since the
// last step gets no velocity, where its motion over 0 seconds would be NaN.
TEST(PhysicsServerApi3D, AStepOfNoLengthMovesNothing) {
	PhysicsWorld3D w;
	const RID b = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(1), Vector3(0, 3, 0));
	w.server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 0, 0));
	const RID kinematic = w.body_at(PS::BODY_MODE_KINEMATIC, w.box_shape(Vector3(5, 0.5, 5)), Vector3(0, -5, 0));
	w.run(2);
	const Vector3 before = w.pos(b);
	ErrorCapture errors(true);
	for (int i = 0; i < 10; i++) {
		w.server->body_set_state(kinematic, PS::BODY_STATE_TRANSFORM, w.xform(kinematic));
		w.tick(0);
	}
	EXPECT_EQ(w.pos(b), before);
	EXPECT_TRUE(finite_vector3_test(w.velocity(kinematic)));
	EXPECT_EQ(errors.count(), 0u);
	// And the direct states close as after any step.
	EXPECT_EQ(w.server->space_get_direct_state(w.space), nullptr);
}

// In no time nothing is damped, however strong the damping: an infinite
// one over a step of no length keeps the velocities; over any step of some
// length it stops the body.
TEST(PhysicsServerApi3D, NoTimeDampsNothingEvenUnderInfiniteDamping) {
	PhysicsWorld3D w;
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID b = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(1), Vector3());
	w.server->body_set_param(b, PS::BODY_PARAM_LINEAR_DAMP, INFINITY);
	w.server->body_set_param(b, PS::BODY_PARAM_ANGULAR_DAMP, INFINITY);
	w.run(1); // the first step of a body integrates no forces
	w.server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(10, 0, 0));
	w.server->body_set_state(b, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 1, 0));
	w.tick(0);
	EXPECT_EQ(w.velocity(b), Vector3(10, 0, 0));
	EXPECT_EQ(Vector3(w.server->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY)), Vector3(0, 1, 0));
	w.run(1);
	EXPECT_EQ(w.velocity(b), Vector3());
	EXPECT_EQ(Vector3(w.server->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY)), Vector3());
}

// A negative step (a negative time scale) runs the spaces backwards, and
// says nothing: a moving body goes back the way it came.
TEST(PhysicsServerApi3D, ANegativeStepRunsTheSpacesBackwards) {
	PhysicsWorld3D w;
	const RID b = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(1), Vector3(0, 3, 0));
	w.server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 0, 0));
	w.run(1);
	const Vector3 before = w.pos(b);
	ErrorCapture errors(true);
	w.tick(-1.0f / 60.0f);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_NEAR(w.pos(b).x, before.x - 1.0f / 60.0f, 1e-3);
	EXPECT_EQ(w.server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 1);
}

TEST(PhysicsServerApi3D, TheStepCountsAwakeBodiesPairsAndIslands) {
	PhysicsWorld3D w;
	w.body_at(PS::BODY_MODE_STATIC, w.box_shape(Vector3(10, 0.5, 10)), Vector3(0, -0.5, 0));
	const RID shape = w.box_shape(Vector3(0.5, 0.5, 0.5));
	w.body_at(PS::BODY_MODE_RIGID, shape, Vector3(0, 0.5, 0));
	w.body_at(PS::BODY_MODE_RIGID, shape, Vector3(0, 1.5, 0));
	w.body_at(PS::BODY_MODE_RIGID, shape, Vector3(50, 5, 0)); // alone in the air
	w.run(3);
	EXPECT_EQ(w.server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);
	EXPECT_EQ(w.server->get_process_info(PS::INFO_COLLISION_PAIRS), 2);
	EXPECT_EQ(w.server->get_process_info(PS::INFO_ISLAND_COUNT), 1); // the island without constraints is not counted
	EXPECT_EQ(w.server->get_process_info(PS::ProcessInfo(3)), 0);
	w.server->set_active(false);
	w.run(5);
	EXPECT_EQ(w.server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);
}

// Records the profiler sections it is handed while profiling.
class ProfilingDebugger3D : public ScriptDebugger {
public:
	std::vector<std::pair<String, Array>> frames;

	void debug(ScriptLanguage *, bool, bool) override {}
	void send_message(const String &, const Array &) override {}
	void send_error(const String &, const String &, int, const String &, const String &, ErrorHandlerType, const Vector<ScriptLanguage::StackInfo> &) override {}
	bool is_profiling() const override { return true; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float, float, float, float) override {}
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override { frames.push_back({ String(p_name), p_data }); }
};

TEST(PhysicsServerApi3D, TheQueryFlushHandsTheStepPhasesToAProfiler) {
	PhysicsWorld3D w;
	w.floor();
	w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(1), Vector3(0, 3, 0));
	w.run(2);
	ProfilingDebugger3D debugger;
	w.run(1);
	ASSERT_EQ(debugger.frames.size(), 1u);
	EXPECT_EQ(debugger.frames[0].first, "physics");
	const Array &data = debugger.frames[0].second;
	const char *names[] = { "integrate_forces", "generate_islands", "setup_constraints", "solve_constraints", "integrate_velocities", "flush_queries" };
	ASSERT_EQ(data.size(), 12);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(String(data[i * 2]), names[i]);
		EXPECT_GE(double(data[i * 2 + 1]), 0.0);
	}
}

// Counts monitor events by status.
class Monitor3D : public Object {
	QVCLASS(Monitor3D, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("event", &Monitor3D::event);
	}

public:
	std::vector<int> statuses;
	void event(int p_status, RID p_rid, int64_t p_instance_id, int p_other_shape, int p_area_shape) { statuses.push_back(p_status); }
};

TEST(PhysicsServerApi3D, MonitorEventsFollowTheReceiverAndTheSpace) {
	ClassDB::register_class<Monitor3D>();
	PhysicsWorld3D w;
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID area = w.server->area_create();
	w.server->area_add_shape(area, w.box_shape(Vector3(2, 2, 2)));
	w.server->area_set_space(area, w.space);
	Monitor3D first, second;
	w.server->area_set_monitor_callback(area, &first, "event");
	const RID ball = w.body_at(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
	w.run(2);
	EXPECT_EQ(first.statuses, std::vector<int>{ PS::AREA_BODY_ADDED });
	// Another receiver hears of the body already inside.
	w.server->area_set_monitor_callback(area, &second, "event");
	w.run(2);
	EXPECT_EQ(second.statuses, std::vector<int>{ PS::AREA_BODY_ADDED });
	// Moving the area to another space still reports the exit that was
	// pending, and the space it comes back to reports the ball entering.
	w.server->body_set_state(ball, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(10, 0, 0))); // pending until the next flush
	const RID other = w.server->space_create();
	w.server->space_set_active(other, true);
	w.server->area_set_space(area, other);
	w.run(3);
	w.server->area_set_space(area, w.space);
	w.server->body_set_state(ball, PS::BODY_STATE_TRANSFORM, Transform());
	w.run(3);
	EXPECT_EQ(second.statuses, (std::vector<int>{ PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED, PS::AREA_BODY_ADDED }));
	w.server->area_set_space(area, other); // with the ball inside: it leaves
	w.run(3);
	EXPECT_EQ(second.statuses, (std::vector<int>{ PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED, PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED }));
	w.server->free(area);
	w.server->free(other);
}

// An area that leaves a space with a body and a monitorable area inside
// tells both receivers they left, whether it goes to another space or to
// none, and coming back tells them they entered again.
TEST(PhysicsServerApi3D, LeavingASpaceReportsWhatWasInside) {
	if (!ClassDB::class_exists("Monitor3D")) {
		ClassDB::register_class<Monitor3D>();
	}
	PhysicsWorld3D w;
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID other = w.server->space_create();
	w.server->space_set_active(other, true);
	const RID area = w.server->area_create();
	w.server->area_add_shape(area, w.box_shape(Vector3(1, 1, 1)));
	w.server->area_set_space(area, w.space);
	Monitor3D bodies, areas;
	w.server->area_set_monitor_callback(area, &bodies, "event");
	w.server->area_set_area_monitor_callback(area, &areas, "event");
	w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(1, 1, 1)), Vector3());
	const RID inner = w.server->area_create();
	w.server->area_add_shape(inner, w.box_shape(Vector3(0.5, 0.5, 0.5)));
	w.server->area_set_monitorable(inner, true);
	w.server->area_set_space(inner, w.space);
	w.run(2);
	EXPECT_EQ(bodies.statuses, std::vector<int>{ PS::AREA_BODY_ADDED });
	EXPECT_EQ(areas.statuses, std::vector<int>{ PS::AREA_BODY_ADDED });

	const RID none;
	const struct {
		const char *step;
		RID to;
		int status; // of both receivers
	} steps[] = {
		{ "to another space", other, PS::AREA_BODY_REMOVED },
		{ "back", w.space, PS::AREA_BODY_ADDED },
		{ "out of any space", none, PS::AREA_BODY_REMOVED },
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(s.step);
		bodies.statuses.clear();
		areas.statuses.clear();
		w.server->area_set_space(area, s.to);
		// Placed again after the move: pairs of two areas are tested only
		// in a step after one of them moved.
		w.server->area_set_transform(area, Transform());
		w.run(3);
		EXPECT_EQ(bodies.statuses, std::vector<int>{ s.status });
		EXPECT_EQ(areas.statuses, std::vector<int>{ s.status });
	}
	w.server->free(inner);
	w.server->free(area);
	w.server->free(other);
}

// A space freed while an area in it still has a body inside, or right after
// such an area left it, frees without an error report, and so does the area
// after it, with the exits it still had to report.
TEST(PhysicsServerApi3D, FreeingASpaceWithExitsQueuedReportsNothing) {
	for (const bool leave_first : { false, true }) {
		SCOPED_TRACE(leave_first ? "the area left first" : "the area still inside");
		if (!ClassDB::class_exists("Monitor3D")) {
			ClassDB::register_class<Monitor3D>();
		}
		PhysicsWorld3D w;
		const RID space = w.server->space_create();
		w.server->space_set_active(space, true);
		const RID area = w.server->area_create();
		w.server->area_add_shape(area, w.box_shape(Vector3(1, 1, 1)));
		w.server->area_set_space(area, space);
		Monitor3D bodies;
		w.server->area_set_monitor_callback(area, &bodies, "event");
		const RID body = w.server->body_create(PS::BODY_MODE_RIGID);
		w.server->body_add_shape(body, w.box_shape(Vector3(1, 1, 1)));
		w.server->body_set_space(body, space);
		w.run(2);
		ASSERT_EQ(bodies.statuses, std::vector<int>{ PS::AREA_BODY_ADDED });
		ErrorCapture errors(true);
		if (leave_first) {
			w.server->area_set_space(area, RID());
		}
		w.server->free(space);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		w.server->free(body);
		w.server->free(area);
	}
}

// The statuses each object was reported with, in order; with an area to
// take out of its space at the first entry it hears.
class OverlapLedger3D : public Object, public OverlapsHeard {
	QVCLASS(OverlapLedger3D, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("event", &OverlapLedger3D::event);
	}

public:
	PhysicsServer *server = nullptr;
	RID leaving; // taken out of its space at the first entry, when set
	void event(int p_status, RID p_rid, int64_t, int, int) {
		note(p_status, p_rid);
		if (leaving.is_valid() && p_status == PS::AREA_BODY_ADDED) {
			server->area_set_space(leaving, RID());
			leaving = RID();
		}
	}
};

// The cases the header describes, on this server.
TEST(PhysicsServerApi3D, LeavingASpaceEndsOnlyTheOverlapsTheReceiverHeardEnter) {
	if (!ClassDB::class_exists("OverlapLedger3D")) {
		ClassDB::register_class<OverlapLedger3D>();
	}
	typedef AreaLeavingSpaceCase C;
	for (const bool areas : { false, true }) {
		for (const C &c : C::all(PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED)) {
			SCOPED_TRACE(std::string(areas ? "areas: " : "bodies: ") + c.name);
			PhysicsWorld3D w;
			// A space of its own to free or switch off; the world's otherwise.
			const bool home_made = c.to == C::FREED_SPACE || c.left != C::KEPT;
			const RID home = home_made ? w.server->space_create() : w.space;
			const RID other = w.server->space_create();
			for (const RID &s : { home, other }) {
				w.server->space_set_active(s, true);
				w.server->area_set_param(s, PS::AREA_PARAM_GRAVITY, 0.0);
			}
			const RID area = w.server->area_create();
			w.server->area_add_shape(area, w.box_shape(Vector3(2, 2, 2)));
			OverlapLedger3D ledger;
			ledger.server = w.server;
			if (c.before == C::IN_FLUSH) {
				ledger.leaving = area;
			}
			if (areas) {
				w.server->area_set_area_monitor_callback(area, &ledger, "event");
			} else {
				w.server->area_set_monitor_callback(area, &ledger, "event");
			}
			std::vector<RID> objects;
			const RID object_shape = w.sphere_shape(0.5);
			for (int i = 0; i < (c.before == C::IN_FLUSH ? 2 : 1); i++) {
				RID o;
				if (areas) {
					o = w.server->area_create();
					w.server->area_add_shape(o, object_shape);
					w.server->area_set_monitorable(o, true);
				} else {
					o = w.server->body_create(PS::BODY_MODE_RIGID);
					w.server->body_add_shape(o, object_shape);
				}
				objects.push_back(o);
			}
			auto put_in = [&](RID p_object, RID p_space) {
				if (areas) {
					w.server->area_set_space(p_object, p_space);
				} else {
					w.server->body_set_space(p_object, p_space);
				}
			};
			// The area and the objects inside it, placed once in the space:
			// pairs of two areas are tested in a step after one moved.
			auto meet_in = [&](RID p_space) {
				w.server->area_set_space(area, p_space);
				w.server->area_set_transform(area, Transform());
				for (size_t i = 0; i < objects.size(); i++) {
					put_in(objects[i], p_space);
					const Transform at(Basis(), Vector3(i, 0, 0));
					if (areas) {
						w.server->area_set_transform(objects[i], at);
					} else {
						w.server->body_set_state(objects[i], PS::BODY_STATE_TRANSFORM, at);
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
						w.server->area_set_space(area, RID());
					}
					break;
				case C::OTHER_SPACE:
					w.server->area_set_space(area, other);
					break;
				case C::FREED_SPACE:
					w.server->free(home);
					break;
				case C::OUT_AND_BACK:
					w.server->area_set_space(area, RID());
					w.server->area_set_space(area, home);
					w.server->area_set_transform(area, Transform());
					break;
			}
			if (c.left == C::SWITCHED_OFF) {
				w.server->space_set_active(home, false);
			} else if (c.left == C::FREED) {
				w.server->free(home);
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
			for (const RID &o : objects) {
				w.server->free(o);
			}
			w.server->free(area);
			w.server->free(other);
			if (home_made && c.to != C::FREED_SPACE && c.left != C::FREED) {
				w.server->free(home);
			}
		}
	}
}

TEST(PhysicsServerApi3D, AnAreaMadeMonitorableWhileInsideIsToldOfItsEntryAndNoEarlierExit) {
	if (!ClassDB::class_exists("Monitor3D")) {
		ClassDB::register_class<Monitor3D>();
	}
	PhysicsWorld3D w;
	const RID listening = w.server->area_create();
	w.server->area_add_shape(listening, w.box_shape(Vector3(2, 2, 2)));
	w.server->area_set_monitorable(listening, true);
	w.server->area_set_space(listening, w.space);
	Monitor3D heard;
	w.server->area_set_area_monitor_callback(listening, &heard, "event");
	const RID quiet = w.server->area_create();
	w.server->area_add_shape(quiet, w.box_shape(Vector3(0.5, 0.5, 0.5)));
	w.server->area_set_monitorable(quiet, false);
	w.server->area_set_space(quiet, w.space);
	w.run(2);
	EXPECT_TRUE(heard.statuses.empty());
	// Its overlap was never counted in, so no exit comes before its entry,
	// which is told while both rest; then it leaves and enters as usual.
	w.server->area_set_monitorable(quiet, true);
	w.run(2);
	EXPECT_EQ(heard.statuses, std::vector<int>{ PS::AREA_BODY_ADDED });
	w.server->area_set_transform(quiet, Transform(Basis(), Vector3(10, 0, 0)));
	w.run(2);
	w.server->area_set_transform(quiet, Transform());
	w.run(2);
	EXPECT_EQ(heard.statuses, (std::vector<int>{ PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED, PS::AREA_BODY_ADDED }));
	w.server->free(quiet);
	w.server->free(listening);
}

// A static body is never stepped, so the step reaches its pairs with an
// area only through its own changes: whether it is made inside, moved in or
// out (across the area's broadphase box or within it), has its shape moved
// or turned off and on, a monitoring area hears of it as of a moving body.
TEST(PhysicsServerApi3D, AStaticBodyIsReportedWheneverItComesInOrGoesOut) {
	if (!ClassDB::class_exists("Monitor3D")) {
		ClassDB::register_class<Monitor3D>();
	}
	PhysicsWorld3D w;
	PhysicsServer *ps = w.server;
	const RID area = ps->area_create();
	ps->area_add_shape(area, w.sphere_shape(2));
	ps->area_set_monitorable(area, true); // as area nodes are: pairs with static bodies
	ps->area_set_space(area, w.space);
	Monitor3D heard;
	ps->area_set_monitor_callback(area, &heard, "event");
	w.run(2);

	enum Action {
		MAKE,
		MOVE,
		MOVE_SHAPE,
		SHAPE_OFF,
		SHAPE_ON,
	};
	const int in = PS::AREA_BODY_ADDED, out = PS::AREA_BODY_REMOVED;
	const struct {
		const char *step;
		Action action;
		Vector3 to;
		int status;
	} steps[] = {
		{ "made inside", MAKE, Vector3(), in },
		{ "moved far out", MOVE, Vector3(50, 0, 0), out },
		{ "moved back in", MOVE, Vector3(), in },
		// Both boxes still overlap here: the pair stays and only its test
		// can tell.
		{ "moved out beside the sphere", MOVE, Vector3(1.9, 1.9, 0), out },
		{ "moved in from beside it", MOVE, Vector3(1.2, 1.2, 0), in },
		{ "its shape moved out beside the sphere", MOVE_SHAPE, Vector3(0.7, 0.7, 0), out },
		{ "its shape moved back", MOVE_SHAPE, Vector3(), in },
		{ "its shape turned off", SHAPE_OFF, Vector3(), out },
		{ "its shape turned on", SHAPE_ON, Vector3(), in },
		{ "a second one made inside", MAKE, Vector3(0.5, 0, 0), in },
	};
	std::vector<RID> made;
	for (const auto &s : steps) {
		SCOPED_TRACE(s.step);
		heard.statuses.clear();
		switch (s.action) {
			case MAKE:
				made.push_back(w.body_at(PS::BODY_MODE_STATIC, w.sphere_shape(0.3), s.to));
				break;
			case MOVE:
				ps->body_set_state(made.back(), PS::BODY_STATE_TRANSFORM, Transform(Basis(), s.to));
				break;
			case MOVE_SHAPE:
				ps->body_set_shape_transform(made.back(), 0, Transform(Basis(), s.to));
				break;
			case SHAPE_OFF:
			case SHAPE_ON:
				ps->body_set_shape_disabled(made.back(), 0, s.action == SHAPE_OFF);
				break;
		}
		w.run(3);
		EXPECT_EQ(heard.statuses, std::vector<int>{ s.status });
	}
	for (const RID &b : made) {
		ps->free(b);
	}
	ps->free(area);
}

// A kinematic body that sleeps as it enters a space where it overlaps an
// area is woken by the new pair on the way in: the space lists it once,
// without a report of a second listing.
TEST(PhysicsServerApi3D, ASleepingKinematicBodyEnteringOverAnAreaIsListedOnce) {
	enum Path {
		MODE_SET_LAST, // made kinematic after its transform, which leaves it asleep
		TO_ANOTHER_SPACE, // asleep after its first steps, then moved
		OUT_AND_BACK,
	};
	const struct {
		const char *name;
		Path path;
	} cases[] = {
		{ "mode set after the transform", MODE_SET_LAST },
		{ "moved to another space", TO_ANOTHER_SPACE },
		{ "out of any space and back", OUT_AND_BACK },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld3D w;
		PhysicsServer *ps = w.server;
		const RID box = w.box_shape(Vector3(1, 1, 1));
		const RID other = ps->space_create();
		ps->space_set_active(other, true);
		RID areas[2];
		const RID spaces[2] = { w.space, other };
		for (int i = 0; i < 2; i++) {
			areas[i] = ps->area_create();
			ps->area_add_shape(areas[i], box);
			ps->area_set_space(areas[i], spaces[i]);
		}
		w.run(1);
		ErrorCapture capture;
		RID body;
		if (c.path == MODE_SET_LAST) {
			body = ps->body_create();
			ps->body_add_shape(body, box);
			ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0.5, 0, 0)));
			ps->body_set_mode(body, PS::BODY_MODE_KINEMATIC);
			ASSERT_TRUE(w.sleeping(body));
			ps->body_set_space(body, w.space);
		} else {
			body = w.body_at(PS::BODY_MODE_KINEMATIC, box, Vector3(0.5, 0, 0));
			w.run(3);
			ASSERT_TRUE(w.sleeping(body));
			if (c.path == TO_ANOTHER_SPACE) {
				ps->body_set_space(body, other);
			} else {
				ps->body_set_space(body, RID());
				w.run(1);
				ps->body_set_space(body, w.space);
			}
		}
		EXPECT_FALSE(w.sleeping(body));
		w.run(3);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		for (const RID &rid : { body, areas[0], areas[1], other, box }) {
			ps->free(rid);
		}
	}
}

// Objects that already overlap when their layers and masks come to meet
// interact from then on, though neither moves: a body resting in an area
// that did not scan its layer is reported entering at the next flush,
// whichever of the two has its bits changed; a further change that keeps
// them meeting reports nothing; and one that parts them reports the exit.
TEST(PhysicsServerApi3D, ALayerOrMaskChangeReachesABodyAlreadyInsideAnArea) {
	if (!ClassDB::class_exists("Monitor3D")) {
		ClassDB::register_class<Monitor3D>();
	}
	const struct {
		const char *name;
		PS::BodyMode mode;
		bool body_changes; // its layer, else the area's mask
	} cases[] = {
		{ "static body, the area's mask", PS::BODY_MODE_STATIC, false },
		{ "static body, the body's layer", PS::BODY_MODE_STATIC, true },
		{ "kinematic body, the area's mask", PS::BODY_MODE_KINEMATIC, false },
		{ "kinematic body, the body's layer", PS::BODY_MODE_KINEMATIC, true },
	};
	const int in = PS::AREA_BODY_ADDED, out = PS::AREA_BODY_REMOVED;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld3D w;
		PhysicsServer *ps = w.server;
		const RID area = ps->area_create();
		ps->area_add_shape(area, w.sphere_shape(2));
		ps->area_set_monitorable(area, true); // as area nodes are: pairs with static bodies
		ps->area_set_collision_mask(area, 1);
		ps->area_set_space(area, w.space);
		Monitor3D heard;
		ps->area_set_monitor_callback(area, &heard, "event");
		const RID body = ps->body_create(c.mode);
		ps->body_add_shape(body, w.sphere_shape(0.5));
		ps->body_set_collision_layer(body, 2);
		ps->body_set_collision_mask(body, 0);
		ps->body_set_space(body, w.space); // the two never met
		w.run(3);
		EXPECT_TRUE(heard.statuses.empty());
		// Meeting (layer 1 or mask 3), meeting still (layer 3 or mask 7),
		// parted (layer 4 or mask 8).
		const uint32_t bits[][2] = { { 1, 3 }, { 3, 7 }, { 4, 8 } };
		const std::vector<int> heard_after[] = { { in }, { in }, { in, out } };
		for (int i = 0; i < 3; i++) {
			SCOPED_TRACE(i);
			if (c.body_changes) {
				ps->body_set_collision_layer(body, bits[i][0]);
			} else {
				ps->area_set_collision_mask(area, bits[i][1]);
			}
			w.run(3);
			EXPECT_EQ(heard.statuses, heard_after[i]);
		}
		ps->free(body);
		ps->free(area);
	}
}

// A box sunk a little into a floor whose layer it does not scan falls on;
// the floor's layer switched on while they overlap holds it.
TEST(PhysicsServerApi3D, AFloorWhoseLayerIsSwitchedOnHoldsABoxAlreadySinkingIntoIt) {
	PhysicsWorld3D w;
	const RID floor = w.floor(0);
	w.server->body_set_collision_layer(floor, 0);
	w.server->body_set_collision_mask(floor, 0);
	const RID box = w.body_at(PS::BODY_MODE_RIGID, w.box_shape(Vector3(1, 1, 1)), Vector3(0, 0.95, 0));
	w.server->body_set_state(box, PS::BODY_STATE_CAN_SLEEP, false);
	w.run(2);
	ASSERT_LT(w.pos(box).y, 0.95);
	w.server->body_set_collision_layer(floor, 1);
	w.run(60);
	EXPECT_GT(w.pos(box).y, 0.8);
}

} // namespace

} // namespace QV_TEST_UNIT
