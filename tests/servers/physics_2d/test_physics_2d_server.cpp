// The server's interface: handles, guards, freeing, direct states that
// outlive their body, queries, motion tests, the registry and the proxy's
// pools and threads.

#include "tests/servers/physics_2d/physics_2d_fixture.h"

#include "core/base/thread.h"
#include "core/object/script_language.h"
#include "servers/register_server_types.h"
#include "servers/physics_2d/physics_2d_server_wrap_mt.h"
#include "tests/support/error_capture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

TEST(Physics2DServerApi, BadHandlesAreReportedWithTheirName) {
	PhysicsWorld w(0);
	ErrorCapture errors(true);
	EXPECT_EQ(w.server->space_get_param(RID(), Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS), 0);
	EXPECT_TRUE(errors.has("Condition \"!space\" is true. Returned: 0"));
	w.server->body_set_mode(RID(), Physics2DServer::BODY_MODE_RIGID);
	EXPECT_TRUE(errors.has("Condition \"!body\" is true."));
	EXPECT_EQ(w.server->body_get_max_contacts_reported(RID()), -1);
	EXPECT_TRUE(errors.has("Condition \"!body\" is true. Returned: -1"));
	EXPECT_EQ(w.server->shape_get_type(RID()), Physics2DServer::SHAPE_CUSTOM);
	EXPECT_EQ(w.server->area_get_param(RID(), Physics2DServer::AREA_PARAM_GRAVITY), Variant());
	EXPECT_TRUE(errors.has("Condition \"!area\" is true. Returned: Variant()"));

	// Joint kinds' own accessors and the direct states, each with its own report.
	const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0);
	const RID a = w.body(Physics2DServer::BODY_MODE_RIGID, circle, Vector2(0, 0));
	const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, circle, Vector2(20, 0));
	const RID spring = w.keep(w.server->damped_spring_joint_create(Vector2(), Vector2(20, 0), a, b));
	const RID loose = w.keep(w.server->body_create());
	const RID area = w.keep(w.server->area_create());
	const struct {
		std::function<void()> call;
		const char *report;
		const char *function = nullptr; // checked where given
	} cases[] = {
		{ [&] { EXPECT_EQ(w.server->pin_joint_get_param(spring, Physics2DServer::PinJointParam(0)), 0); }, "Condition \"j->get_type() != JOINT_PIN\" is true. Returned: 0" },
		{ [&] { w.server->pin_joint_set_param(spring, Physics2DServer::PinJointParam(0), 1); }, "Condition \"j->get_type() != JOINT_PIN\" is true." },
		{ [&] { EXPECT_EQ(w.server->pin_joint_get_param(RID(), Physics2DServer::PinJointParam(0)), 0); }, "Condition \"!j\" is true. Returned: 0" },
		{ [&] { w.server->damped_string_joint_set_param(RID(), Physics2DServer::DAMPED_STRING_STIFFNESS, 1); }, "Condition \"!j\" is true." },
		{ [&] { EXPECT_EQ(w.server->damped_string_joint_get_param(spring, Physics2DServer::DampedStringParam(3)), 0); }, "Method failed. Returning: 0" },
		{ [&] { EXPECT_EQ(w.server->joint_get_param(RID(), Physics2DServer::JOINT_PARAM_BIAS), -1); }, "Condition \"!joint\" is true. Returned: -1" },
		{ [&] { EXPECT_EQ(w.server->body_get_direct_state(loose), nullptr); }, "Condition \"!body->get_space()\" is true. Returned: __null" },
		{ [&] { EXPECT_EQ(w.server->space_get_direct_state(RID()), nullptr); }, "Condition \"!space\" is true. Returned: __null" },
		{ [&] { EXPECT_EQ(w.server->body_get_shape(a, 5), RID()); }, "Index p_index = 5 is out of bounds (shapes.size() = 1).", "body_get_shape" },
		{ [&] { EXPECT_EQ(w.server->body_get_shape_transform(a, 1), Transform2D()); }, "Index p_index = 1 is out of bounds (shapes.size() = 1).", "body_get_shape_transform" },
		{ [&] { EXPECT_EQ(w.server->body_get_shape_metadata(a, -1), Variant()); }, "Index p_index = -1 is out of bounds (shapes.size() = 1).", "body_get_shape_metadata" },
		{ [&] { EXPECT_EQ(w.server->area_get_shape(area, 0), RID()); }, "Index p_index = 0 is out of bounds (shapes.size() = 0).", "area_get_shape" },
		{ [&] { EXPECT_EQ(w.server->area_get_shape_transform(area, 0), Transform2D()); }, "Index p_index = 0 is out of bounds (shapes.size() = 0).", "area_get_shape_transform" },
	};
	for (const auto &c : cases) {
		errors.clear();
		c.call();
		EXPECT_EQ(errors.last(), c.report);
		if (c.function) {
			EXPECT_EQ(errors.errors.back().function, c.function) << c.report;
		}
	}
	// A handle of no kind: the bare report.
	errors.clear();
	w.free(RID());
	ASSERT_EQ(errors.errors.size(), 1u);
	EXPECT_EQ(errors.errors.back().error, "Method failed.");
	EXPECT_EQ(errors.errors.back().message, "");
	w.free(spring);
	for (const RID &rid : { loose, area, a, b, circle }) {
		w.free(rid);
	}
}

TEST(Physics2DServerApi, EmptyShapeQueryResultRefusesEveryIndex) {
	Ref<Physics2DShapeQueryResult> r = memnew(Physics2DShapeQueryResult);
	EXPECT_EQ(r->get_result_count(), 0);
	ErrorCapture errors(true);
	EXPECT_EQ(r->get_result_rid(0), RID());
	EXPECT_EQ(errors.last(), "Index p_index = 0 is out of bounds (size() = 0).");
	EXPECT_EQ(r->get_result_object_id(-1), 0u);
	EXPECT_EQ(r->get_result_object(3), nullptr);
	EXPECT_EQ(r->get_result_object_shape(1), 0);
	EXPECT_EQ(errors.count(), 4u);
}

// Records the profiler sections it is handed while profiling.
class ProfilingDebugger : public ScriptDebugger {
public:
	bool profiling = true;
	std::vector<std::pair<String, Array>> frames;

	void debug(ScriptLanguage *, bool, bool) override {}
	void send_message(const String &, const Array &) override {}
	void send_error(const String &, const String &, int, const String &, const String &, ErrorHandlerType, const Vector<ScriptLanguage::StackInfo> &) override {}
	bool is_profiling() const override { return profiling; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float, float, float, float) override {}
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override { frames.push_back({ String(p_name), p_data }); }
};

TEST(Physics2DServerApi, QueryFlushSendsTheStepPhasesToAProfilingDebugger) {
	PhysicsWorld w(0);
	w.floor(0);
	w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0), Vector2(0, -20));
	w.run(2); // no debugger: nothing to send
	ProfilingDebugger debugger;
	w.run(1);
	ASSERT_EQ(debugger.frames.size(), 1u);
	EXPECT_EQ(debugger.frames[0].first, "physics_2d");
	const Array &data = debugger.frames[0].second;
	const char *names[] = { "integrate_forces", "generate_islands", "setup_constraints", "solve_constraints", "integrate_velocities", "flush_queries" };
	ASSERT_EQ(data.size(), 12);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(String(data[i * 2]), names[i]);
		EXPECT_EQ(data[i * 2 + 1].get_type(), Variant::REAL);
		EXPECT_GE(double(data[i * 2 + 1]), 0.0);
	}
	debugger.profiling = false;
	w.run(1);
	EXPECT_EQ(debugger.frames.size(), 1u);
}

TEST(Physics2DServerApi, NewSpaceHasItsDefaultAreaAndParameters) {
	PhysicsWorld w(0);
	const RID s = w.keep(w.server->space_create());
	EXPECT_FALSE(w.server->space_is_active(s));
	EXPECT_EQ(int(w.server->area_get_param(s, Physics2DServer::AREA_PARAM_PRIORITY)), -1);
	struct Param {
		Physics2DServer::SpaceParameter param;
		real_t value;
	};
	const Param defaults[] = {
		{ Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 1.0 },
		{ Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION, 1.5 },
		{ Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.3 },
		{ Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD, 2.0 },
		{ Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD, 0.13962634015954636 },
		{ Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP, 0.5 },
		{ Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.2 },
		{ Physics2DServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH, 0.005 },
	};
	for (const Param &p : defaults) {
		EXPECT_FLOAT_EQ(w.server->space_get_param(s, p.param), p.value) << int(p.param);
	}
	w.server->space_set_param(s, Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.5);
	EXPECT_FLOAT_EQ(w.server->space_get_param(s, Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS), 0.5f);
	w.free(s);
}

// The settings a space reads are declared as the project's own: with their
// defaults as initial values (nothing to revert) and their editor ranges.
TEST(Physics2DServerApi, ASpaceDeclaresTheSettingsItReads) {
	PhysicsWorld w(0);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	struct Setting {
		const char *name;
		Variant::Type type;
		const char *range; // nullptr: no hint
	};
	const Setting settings[] = {
		{ "physics/2d/sleep_threshold_linear", Variant::REAL, nullptr },
		{ "physics/2d/sleep_threshold_angular", Variant::REAL, nullptr },
		{ "physics/2d/time_before_sleep", Variant::REAL, "0,5,0.01,or_greater" },
		{ "physics/2d/bp_hash_table_size", Variant::INT, "0,8192,1,or_greater" },
		{ "physics/2d/cell_size", Variant::INT, "0,512,1,or_greater" },
		{ "physics/2d/large_object_surface_threshold_in_cells", Variant::INT, "0,1024,1,or_greater" },
	};
	List<PropertyInfo> props;
	ps->get_property_list(&props);
	for (const Setting &s : settings) {
		SCOPED_TRACE(s.name);
		EXPECT_FALSE(ps->property_can_revert(s.name));
		const PropertyInfo *found = nullptr;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == s.name) {
				found = &E->get();
			}
		}
		ASSERT_TRUE(found);
		EXPECT_EQ(found->type, s.type);
		if (s.range) {
			EXPECT_EQ(found->hint, PROPERTY_HINT_RANGE);
			EXPECT_EQ(found->hint_string, String(s.range));
		}
	}
}

// A negative number of contacts to report is refused: the body keeps its
// buffer; the count of contacts is reset all the same. A large count is the
// body's to take.
TEST(Physics2DServerApi, ANegativeContactBufferKeepsTheOldOne) {
	PhysicsWorld w(0);
	const RID b = w.keep(w.server->body_create());
	w.server->body_set_max_contacts_reported(b, 4);
	ErrorCapture errors(true);
	w.server->body_set_max_contacts_reported(b, -1);
	EXPECT_TRUE(errors.has("Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER"));
	EXPECT_EQ(w.server->body_get_max_contacts_reported(b), 4);
	errors.clear();
	w.server->body_set_max_contacts_reported(b, Physics2DServer::MAX_REPORTED_CONTACTS + 1);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_EQ(w.server->body_get_max_contacts_reported(b), Physics2DServer::MAX_REPORTED_CONTACTS + 1);
	w.free(b);
}

// The server frees nothing its callers still hold when it goes; a shape
// change still waiting for a step is reported by its list. (What is left
// is the caller's leak, kept out of the leak check here.)
TEST(Physics2DServerApi, TheServerLeavesLiveObjectsToTheirOwners) {
#if defined(__SANITIZE_ADDRESS__)
	__lsan::ScopedDisabler left_alive;
#endif
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	Physics2DServerSW *server = memnew(Physics2DServerSW);
	server->init();
	server->body_add_shape(server->body_create(), server->circle_shape_create());
	server->finish();
	ErrorCapture errors;
	memdelete(server);
	EXPECT_TRUE(errors.has_from("~List", "Condition \"_first != __null\" is true."));
	EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
	if (settings) {
		memdelete(settings);
	}
}

TEST(Physics2DServerApi, FreeingASpaceKeepsItsObjectsAndAShapeLeavesItsUsers) {
	PhysicsWorld w(0);
	const RID s = w.keep(w.server->space_create());
	const RID shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0);
	std::vector<RID> bodies;
	for (int i = 0; i < 3; i++) {
		const RID b = w.keep(w.server->body_create());
		w.server->body_add_shape(b, shape);
		w.server->body_set_space(b, s);
		bodies.push_back(b);
	}
	w.server->body_add_shape(bodies[0], shape); // used twice by one body
	w.free(s);
	for (const RID &b : bodies) {
		EXPECT_EQ(w.server->body_get_space(b), RID());
	}
	w.free(shape);
	for (const RID &b : bodies) {
		EXPECT_EQ(w.server->body_get_shape_count(b), 0);
	}
	ErrorCapture errors(true);
	w.free(RID());
	EXPECT_EQ(errors.count(), 1u);
}

// A handle that names no space, whatever it names, is no space: the body
// leaves its own, as for the empty handle, with nothing reported.
TEST(Physics2DServerApi, ABodyGivenAHandleOfNoSpaceLeavesItsSpace) {
	PhysicsWorld w(0);
	const RID shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0);
	const RID freed_space = w.server->space_create();
	w.server->free(freed_space);
	const struct {
		const char *what;
		RID handle;
	} cases[] = {
		{ "a body's handle", w.keep(w.server->body_create()) },
		{ "a freed space's handle", freed_space },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(0, 0));
		ErrorCapture errors(true);
		w.server->body_set_space(b, c.handle);
		EXPECT_EQ(w.server->body_get_space(b), RID());
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		w.free(b);
	}
}

TEST(Physics2DServerApi, DirectBodyStateKeptPastFreeReadsNothing) {
	PhysicsWorld w(0);
	const RID shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0);
	const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(5, 5));
	Physics2DDirectBodyState *state = w.server->body_get_direct_state(b);
	ASSERT_TRUE(state);
	EXPECT_EQ(state->get_transform().get_origin(), Vector2(5, 5));
	w.free(b);
	// The state no longer points at freed memory.
	EXPECT_EQ(state->get_transform(), Transform2D());
	state->set_linear_velocity(Vector2(1, 1));
	EXPECT_EQ(state->get_contact_count(), 0);
}

TEST(Physics2DServerApi, DirectBodyStateWakesNothingAndGuardsContacts) {
	PhysicsWorld w(0);
	const RID shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0);
	const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(5, 5));
	w.server->body_set_state(b, Physics2DServer::BODY_STATE_SLEEPING, true);
	Physics2DDirectBodyState *state = w.server->body_get_direct_state(b);
	ASSERT_TRUE(state);
	ASSERT_TRUE(state->is_sleeping());
	state->set_linear_velocity(Vector2(1, 0));
	state->set_angular_velocity(1);
	state->add_central_force(Vector2(1, 0));
	state->apply_central_impulse(Vector2(1, 0));
	state->apply_torque_impulse(1);
	EXPECT_TRUE(state->is_sleeping());
	EXPECT_EQ(state->get_linear_velocity(), Vector2(2, 0));

	// Its state is also reached as properties.
	List<PropertyInfo> props;
	state->get_property_list(&props);
	std::vector<std::string> listed;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_DEFAULT && E->get().name != "script") {
			listed.push_back(E->get().name.utf8().get_data());
		}
	}
	EXPECT_EQ(listed, std::vector<std::string>({ "step", "inverse_mass", "inverse_inertia", "total_angular_damp", "total_linear_damp", "total_gravity", "angular_velocity", "linear_velocity", "sleeping", "transform" }));
	state->set("linear_velocity", Vector2(0, 3));
	EXPECT_EQ(Vector2(state->get("linear_velocity")), Vector2(0, 3));
	EXPECT_TRUE(bool(state->get("sleeping")));

	ErrorCapture errors(true);
	EXPECT_EQ(state->get_contact_local_shape(0), -1);
	EXPECT_EQ(errors.last(), "Index p_contact_idx = 0 is out of bounds (body->contact_count = 0).");
	w.free(b);
	w.free(shape);
}

TEST(Physics2DServerApi, MotionResultObjectIsReadOnlyAndHintsItsColliderId) {
	Ref<Physics2DTestMotionResult> result;
	result.instance();
	List<PropertyInfo> props;
	result->get_property_list(&props);
	int hint = -1;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "collider_id") {
			hint = E->get().hint;
		}
	}
	EXPECT_EQ(hint, 23); // the object-id hint
	result->set("motion", Vector2(1, 1));
	EXPECT_EQ(result->get_motion(), Vector2());
	EXPECT_EQ(result->get_collider(), nullptr);
}

TEST(Physics2DServerApi, ShapeQueryParametersAreStoredProperties) {
	Ref<Physics2DShapeQueryParameters> query;
	query.instance();
	List<PropertyInfo> props;
	query->get_property_list(&props);
	std::vector<std::string> listed;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_DEFAULT && E->get().name != "script") {
			listed.push_back(std::string(E->get().name.utf8().get_data()) + " " + std::to_string(E->get().hint));
		}
	}
	EXPECT_EQ(listed, std::vector<std::string>({ "collision_layer 10", "exclude 0", "margin 1", "motion 0", "shape_rid 0", "transform 0", "collide_with_bodies 0", "collide_with_areas 0" }));
	EXPECT_EQ(int64_t(query->get("collision_layer")), 2147483647);
	query->set("margin", 0.5);
	EXPECT_FLOAT_EQ(query->get_margin(), 0.5f);
}

TEST(Physics2DServerApi, DebugContactsStayEmptyWhileBodiesTouch) {
	PhysicsWorld w(0);
	w.server->space_set_debug_contacts(w.space, 8);
	w.floor(0);
	const RID ball = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0), Vector2(0, -4));
	w.run(30);
	ASSERT_NEAR(w.pos(ball).y, -3, 0.5) << "resting on the floor";
	EXPECT_EQ(w.server->space_get_contact_count(w.space), 0);
	const Vector<Vector2> contacts = w.server->space_get_contacts(w.space);
	ASSERT_EQ(contacts.size(), 8);
	for (int i = 0; i < contacts.size(); i++) {
		EXPECT_EQ(contacts[i], Vector2()) << i;
	}
	// A negative capacity is refused by the buffer, which keeps its size.
	ErrorCapture errors(true);
	w.server->space_set_debug_contacts(w.space, -1);
	EXPECT_TRUE(errors.has("Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER"));
	EXPECT_EQ(w.server->space_get_contacts(w.space).size(), 8);
}

TEST(Physics2DServerApi, FreeingAJointedBodyLeavesTheJointHarmless) {
	PhysicsWorld w(0);
	const RID shape = w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0);
	const RID a = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(0, 0));
	const RID b = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(20, 0));
	const RID joint = w.keep(w.server->pin_joint_create(Vector2(10, 0), a, b));
	w.run(3);
	w.free(a);
	w.run(3); // b steps on without a partner
	w.server->body_set_space(b, RID());
	w.free(joint);
	w.free(b);

	// A body moved to another space and freed there: its old partner steps
	// on and its joint is freed after it.
	const RID c = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(0, 0));
	const RID d = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(20, 0));
	const RID other = w.keep(w.server->space_create());
	const RID spring = w.keep(w.server->damped_spring_joint_create(Vector2(0, 0), Vector2(20, 0), c, d));
	w.run(2);
	w.server->body_set_space(c, other);
	w.free(c);
	w.run(3);
	w.free(spring);
	w.free(d);
	w.free(other);

	// The same when the body's space is freed under it.
	const RID gone = w.keep(w.server->space_create());
	const RID e = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(0, 0));
	const RID f = w.body(Physics2DServer::BODY_MODE_RIGID, shape, Vector2(20, 0));
	w.server->body_set_space(e, gone);
	w.server->body_set_space(f, gone);
	const RID pin = w.keep(w.server->pin_joint_create(Vector2(10, 0), e, f));
	w.free(gone);
	w.free(e);
	w.free(pin);
}

// A groove between two bodies that cannot move has no inverse mass and says
// so every step; a groove with its own bias needs no space on A.
TEST(Physics2DServerApi, AGrooveReportsASingularMassAndNeedsNoSpaceForItsOwnBias) {
	PhysicsWorld w(0);
	const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 3.0);
	const RID mover = w.body(Physics2DServer::BODY_MODE_KINEMATIC, circle, Vector2(0, 0));
	const RID wall = w.body(Physics2DServer::BODY_MODE_STATIC, circle, Vector2(0, 50));
	w.server->body_set_state(mover, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(10, 0));
	const RID stuck = w.keep(w.server->groove_joint_create(Vector2(-10, 0), Vector2(10, 0), Vector2(0, 50), mover, wall));
	ErrorCapture errors;
	w.run(2);
	EXPECT_TRUE(errors.has_from("k_tensor", "Condition \"determinant == 0.0\" is true."));
	w.free(stuck);

	const RID rail = w.keep(w.server->body_create()); // in no space
	w.server->body_set_mode(rail, Physics2DServer::BODY_MODE_STATIC);
	w.server->body_set_state(rail, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 200)));
	const RID slider = w.body(Physics2DServer::BODY_MODE_RIGID, circle, Vector2(0, 200));
	const RID groove = w.keep(w.server->groove_joint_create(Vector2(-100, 200), Vector2(100, 200), Vector2(0, 200), rail, slider));
	w.server->joint_set_param(groove, Physics2DServer::JOINT_PARAM_BIAS, 0.3);
	errors.clear();
	w.run(30);
	EXPECT_FALSE(errors.has("Condition \"!space\" is true. Returned: false"));
	EXPECT_NEAR(w.pos(slider).y, 200.0, 1.0); // held on the groove under gravity
	w.free(groove);
	for (const RID &r : { mover, wall, rail, slider, circle }) {
		w.free(r);
	}
}

// A joint made through the server holds the flag that keeps its bodies apart,
// but the two still collide until the caller asks for the exceptions; freeing
// such a joint leaves nothing behind either.
TEST(Physics2DServerApi, MakingAJointLeavesItsBodiesColliding) {
	PhysicsWorld w(0);
	const RID box = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(5, 5));
	const RID a = w.body(Physics2DServer::BODY_MODE_KINEMATIC, box, Vector2(0, 0));
	const RID b = w.body(Physics2DServer::BODY_MODE_STATIC, box, Vector2(0, 30));
	const auto hits_b = [&] { return w.server->body_test_motion(a, Transform2D(), Vector2(0, 50), false); };
	ASSERT_TRUE(hits_b());
	const struct {
		const char *kind;
		std::function<RID()> create;
	} joints[] = {
		{ "pin", [&] { return w.keep(w.server->pin_joint_create(Vector2(), a, b)); } },
		{ "groove", [&] { return w.keep(w.server->groove_joint_create(Vector2(), Vector2(0, 10), Vector2(0, 30), a, b)); } },
		{ "damped spring", [&] { return w.keep(w.server->damped_spring_joint_create(Vector2(), Vector2(0, 30), a, b)); } },
	};
	for (const auto &j : joints) {
		const RID joint = j.create();
		ASSERT_TRUE(joint.is_valid()) << j.kind;
		EXPECT_TRUE(w.server->joint_is_disabled_collisions_between_bodies(joint)) << j.kind;
		EXPECT_TRUE(hits_b()) << j.kind << ": made";
		w.free(joint);
		EXPECT_TRUE(hits_b()) << j.kind << ": freed";
	}
	w.free(a);
	w.free(b);
	w.free(box);
}

TEST(Physics2DServerApi, QueriesFindWhatIsThere) {
	PhysicsWorld w(0);
	const RID box_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	const RID box = w.body(Physics2DServer::BODY_MODE_STATIC, box_shape, Vector2(100, 0));
	w.server->body_attach_object_instance_id(box, 77);
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	ASSERT_TRUE(q);

	Physics2DDirectSpaceState::RayResult ray;
	ASSERT_TRUE(q->intersect_ray(Vector2(0, 0), Vector2(200, 0), ray));
	EXPECT_EQ(ray.position, Vector2(90, 0));
	EXPECT_EQ(ray.normal, Vector2(-1, 0));
	EXPECT_EQ(ray.rid, box);
	EXPECT_EQ(ray.collider_id, 77u);
	EXPECT_FALSE(q->intersect_ray(Vector2(0, 20), Vector2(200, 20), ray));

	Physics2DDirectSpaceState::ShapeResult results[4];
	EXPECT_EQ(q->intersect_point(Vector2(95, 5), results, 4), 1);
	EXPECT_EQ(q->intersect_point(Vector2(50, 5), results, 4), 0);

	const RID probe = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	real_t safe = 0, unsafe = 0;
	ASSERT_TRUE(q->cast_motion(probe, Transform2D(0, Vector2(0, 0)), Vector2(200, 0), 0, safe, unsafe));
	EXPECT_NEAR(safe * 200, 85.0, 1.0);
	EXPECT_GE(unsafe, safe);
	EXPECT_EQ(q->intersect_shape(probe, Transform2D(0, Vector2(88, 0)), Vector2(), 0, results, 4), 1);
	// The overlap query culls by where the probe stands: swept into the box
	// from far away, it does not see the box, which lies only along the
	// motion (cast_motion above finds it).
	EXPECT_EQ(q->intersect_shape(probe, Transform2D(), Vector2(200, 0), 0, results, 4), 0);

	Physics2DDirectSpaceState::ShapeRestInfo rest;
	ASSERT_TRUE(q->rest_info(probe, Transform2D(0, Vector2(86, 0)), Vector2(), 0, &rest));
	EXPECT_EQ(rest.rid, box);
	EXPECT_NEAR(rest.normal.x, -1.0, 1e-4);
}

// The velocity and impulse setters bring the server's pending shape changes
// in first, so a query right after them sees the body where it now is.
TEST(Physics2DServerApi, VelocitySettersBringPendingShapesIn) {
	PhysicsWorld w(0);
	const RID circle = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	ASSERT_TRUE(q);
	const struct {
		const char *setter;
		std::function<void(RID)> call;
	} setters[] = {
		{ "body_apply_impulse", [&](RID b) { w.server->body_apply_impulse(b, Vector2(), Vector2(1, 0)); } },
		{ "body_apply_torque_impulse", [&](RID b) { w.server->body_apply_torque_impulse(b, 1); } },
		{ "body_set_axis_velocity", [&](RID b) { w.server->body_set_axis_velocity(b, Vector2(0, 5)); } },
	};
	real_t x = 0;
	for (const auto &s : setters) {
		x += 100;
		const RID b = w.keep(w.server->body_create());
		w.server->body_set_state(b, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(x, 0)));
		w.server->body_set_space(b, w.space);
		w.server->body_add_shape(b, circle); // waits for the next step
		s.call(b);
		Physics2DDirectSpaceState::ShapeResult results[2];
		EXPECT_EQ(q->intersect_point(Vector2(x, 0), results, 2), 1) << s.setter;
		w.free(b);
	}
	w.free(circle);
}

// A script's maximum is the length of the list the results are gathered in:
// 0 gives nothing, a negative one is the list's own error.
TEST(Physics2DServerApi, ScriptQueriesGatherIntoAListOfTheirMaximum) {
	PhysicsWorld w(0);
	const RID box_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
	const RID box = w.body(Physics2DServer::BODY_MODE_STATIC, box_shape, Vector2(0, 0));
	w.run(1);
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	ASSERT_TRUE(q);
	const RID probe = w.shape(Physics2DServer::SHAPE_CIRCLE, 5.0);
	Ref<Physics2DShapeQueryParameters> query;
	query.instance();
	query->set_shape_rid(probe);
	// As a script calls them: the leading arguments, then the maximum.
	const struct {
		const char *method;
		std::vector<Variant> leading;
		int found; // entries for a maximum of 1
	} queries[] = {
		{ "intersect_point", { Vector2(1, 1) }, 1 },
		{ "intersect_point_on_canvas", { Vector2(1, 1), 0 }, 1 },
		{ "intersect_shape", { query }, 1 },
		{ "collide_shape", { query }, 2 },
	};
	for (const auto &c : queries) {
		const auto call = [&](int p_max) {
			std::vector<Variant> args = c.leading;
			args.push_back(p_max);
			std::vector<const Variant *> ptrs;
			for (const Variant &a : args) {
				ptrs.push_back(&a);
			}
			Variant::CallError ce;
			const Variant r = q->call(c.method, ptrs.data(), int(ptrs.size()), ce);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << c.method;
			return Array(r);
		};
		ErrorCapture errors(true);
		EXPECT_EQ(call(1).size(), c.found) << c.method;
		EXPECT_EQ(call(0).size(), 0) << c.method;
		// A maximum no list could hold still answers with what is there.
		EXPECT_EQ(call(std::numeric_limits<int>::max()).size(), call(2048).size()) << c.method;
		EXPECT_GE(call(2048).size(), c.found) << c.method;
		EXPECT_EQ(errors.count(), 0u) << c.method;
		EXPECT_EQ(call(-1).size(), 0) << c.method;
		ASSERT_EQ(errors.count(), 1u) << c.method;
		EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER") << c.method;
	}
	w.free(box);
	w.free(box_shape);
	w.free(probe);
}

TEST(Physics2DServerApi, MotionTestStopsAtTheWallAndReportsIt) {
	PhysicsWorld w(0);
	const RID wall_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 100));
	const RID wall = w.body(Physics2DServer::BODY_MODE_STATIC, wall_shape, Vector2(100, 0));
	const RID mover_shape = w.shape(Physics2DServer::SHAPE_CAPSULE, Vector2(5, 10));
	const RID mover = w.body(Physics2DServer::BODY_MODE_KINEMATIC, mover_shape, Vector2(0, 0));
	w.run(1);

	Physics2DServer::MotionResult result;
	ASSERT_TRUE(w.server->body_test_motion(mover, Transform2D(0, Vector2(0, 0)), Vector2(200, 0), true, 0.08, &result));
	EXPECT_NEAR(result.motion.x, 85.0, 1.0);
	EXPECT_NEAR(result.remainder.x, 115.0, 1.0);
	EXPECT_EQ(result.collider, wall);
	EXPECT_NEAR(result.collision_normal.x, -1.0, 1e-3);

	EXPECT_FALSE(w.server->body_test_motion(mover, Transform2D(0, Vector2(0, 0)), Vector2(0, 50), true, 0.08, &result));
	EXPECT_EQ(result.motion, Vector2(0, 50));
}

// Several threads build bodies through the threaded proxy (handles from its
// pools, commands queued) while the main thread keeps stepping; every body
// ends up in the space and falls. Run under ThreadSanitizer as well
// (scripts/test_tsan.sh).
TEST(Physics2DServerApi, WorkersFeedTheThreadedServerWhileItSteps) {
	PhysicsWorld w(2);
	const RID ball = w.shape(Physics2DServer::SHAPE_CIRCLE, 4.0);
	const int workers = 4, per_worker = 24;
	std::vector<RID> bodies(workers * per_worker);
	std::atomic<int> finished(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < workers; t++) {
		threads.emplace_back([&, t]() {
			for (int i = 0; i < per_worker; i++) {
				// Far apart, so nothing but gravity moves them.
				bodies[t * per_worker + i] = w.body(Physics2DServer::BODY_MODE_RIGID, ball, Vector2((t * per_worker + i) * 50.0f, 0));
			}
			finished++;
		});
	}
	// A worker whose pool runs dry waits for a step to refill it.
	while (finished.load() < workers) {
		w.tick();
	}
	for (std::thread &t : threads) {
		t.join();
	}
	w.run(10);
	for (int i = 0; i < workers * per_worker; i++) {
		ASSERT_TRUE(bodies[i].is_valid()) << i;
		EXPECT_EQ(w.server->body_get_space(bodies[i]), w.space) << i;
		EXPECT_GT(w.pos(bodies[i]).y, 0.0f) << i;
		EXPECT_FLOAT_EQ(w.pos(bodies[i]).x, i * 50.0f) << i;
	}
}

TEST(Physics2DServerApi, RegistryPicksTheServerForEachThreadModel) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	Physics2DServerManager::clear();
	register_server_types();
	EXPECT_EQ(Physics2DServerManager::find_server_id("QuovenPhysics"), 0);
	EXPECT_EQ(Physics2DServerManager::find_server_id("quovenphysics"), -1);
	EXPECT_EQ(Physics2DServerManager::find_server_id("DEFAULT"), -1);
	for (int model = 0; model < 4; model++) {
		SCOPED_TRACE(model);
		ProjectSettings::get_singleton()->set("physics/2d/thread_model", model);
		Physics2DServer *server = Physics2DServerManager::new_default_server();
		ASSERT_TRUE(server);
		EXPECT_EQ(Physics2DServer::get_singleton(), server);
		Physics2DServerWrapMT *proxy = dynamic_cast<Physics2DServerWrapMT *>(server);
		EXPECT_EQ(proxy == nullptr, model == 0);
		server->init();
		// A body made on another thread comes from the pool and works.
		RID body;
		std::thread worker([&]() { body = server->body_create(); });
		if (model == 1) {
			// Single-safe: the worker's create waits for this thread's step.
			while (!proxy || proxy->get_wrapped_server()) {
				server->step(0);
				if (body.is_valid()) {
					break;
				}
				std::this_thread::yield();
			}
		}
		worker.join();
		EXPECT_TRUE(body.is_valid());
		EXPECT_EQ(server->body_get_mode(body), Physics2DServer::BODY_MODE_RIGID);
		server->free(body);
		server->finish();
		memdelete(server);
		EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
	}
	unregister_server_types();
	if (settings) {
		memdelete(settings);
	}
}

// The engine setting offers "DEFAULT" and every server registered, newest
// first; a name registered twice is refused and changes nothing. Making the
// built-in server declares the thread-model setting with its default.
TEST(Physics2DServerApi, TheRegistryOffersItsServersAndDeclaresTheThreadModel) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	Physics2DServerManager::clear();
	register_server_types();
	const auto engine_hint = [ps]() {
		List<PropertyInfo> props;
		ps->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == "physics/2d/physics_engine") {
				return std::string(E->get().hint_string.utf8().get_data());
			}
		}
		return std::string("(no setting)");
	};
	EXPECT_EQ(engine_hint(), "DEFAULT,QuovenPhysics");
	{
		ErrorCapture errors(true);
		Physics2DServerManager::register_server("QuovenPhysics", []() -> Physics2DServer * { return nullptr; });
		EXPECT_EQ(errors.last(), "Condition \"find_server_id(p_name) != -1\" is true.");
		ASSERT_FALSE(errors.errors.empty());
		EXPECT_NE(errors.errors.back().file.find("servers/physics_2d_server"), std::string::npos) << errors.errors.back().file;
	}
	EXPECT_EQ(Physics2DServerManager::get_servers_count(), 1);
	EXPECT_EQ(engine_hint(), "DEFAULT,QuovenPhysics");
	{
		ErrorCapture errors(true);
		EXPECT_EQ(Physics2DServerManager::get_server_name(1), String());
		EXPECT_EQ(errors.last(), "Index p_id = 1 is out of bounds (get_servers_count() = 1).");
	}
	Physics2DServerManager::register_server("Other", []() -> Physics2DServer * { return nullptr; });
	EXPECT_EQ(engine_hint(), "DEFAULT,Other,QuovenPhysics");
	// A server registered where no project declared the setting: the
	// settings refuse to describe a setting they do not hold, and say so.
	ps->clear("physics/2d/physics_engine");
	{
		ErrorCapture errors(true);
		Physics2DServerManager::register_server("Late", []() -> Physics2DServer * { return nullptr; });
		EXPECT_EQ(errors.last(), "Condition \"!props.has(p_prop)\" is true.");
	}
	EXPECT_EQ(Physics2DServerManager::find_server_id("Late"), 2);

	if (ps->has_setting("physics/2d/thread_model")) {
		ps->clear("physics/2d/thread_model");
	}
	Physics2DServer *server = Physics2DServerManager::new_server("QuovenPhysics");
	ASSERT_TRUE(server);
	EXPECT_TRUE(ps->has_setting("physics/2d/thread_model"));
	EXPECT_EQ(ps->property_get_revert("physics/2d/thread_model"), Variant(1));
	EXPECT_NE(dynamic_cast<Physics2DServerWrapMT *>(server), nullptr);
	server->init();
	server->finish();
	memdelete(server);
	unregister_server_types();
	if (settings) {
		memdelete(settings);
	}
}

// The default is the server made the default with the highest priority,
// the first of equal ones; a priority of -1 or lower never makes one.
TEST(Physics2DServerApi, TheDefaultServerIsTheOneOfHighestPriority) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	Physics2DServerManager::clear();
	GLOBAL_DEF(Physics2DServerManager::setting_property_name, "DEFAULT");
	static int made = 0;
	struct Made {
		static Physics2DServer *first() {
			made = 1;
			return nullptr;
		}
		static Physics2DServer *second() {
			made = 2;
			return nullptr;
		}
	};
	Physics2DServerManager::register_server("First", &Made::first);
	Physics2DServerManager::register_server("Second", &Made::second);
	ErrorCapture errors(true);
	Physics2DServerManager::set_default_server("Second", -1);
	made = 0;
	EXPECT_EQ(Physics2DServerManager::new_default_server(), nullptr);
	EXPECT_EQ(made, 0);
	EXPECT_EQ(errors.last(), "Condition \"default_server_id == -1\" is true. Returned: __null");
	Physics2DServerManager::set_default_server("Second", 1);
	Physics2DServerManager::set_default_server("First", 0);
	Physics2DServerManager::set_default_server("First", 1);
	Physics2DServerManager::set_default_server("Nothing", 5);
	EXPECT_EQ(errors.last(), "Condition \"id == -1\" is true.");
	Physics2DServerManager::new_default_server();
	EXPECT_EQ(made, 2);
	Physics2DServerManager::clear();
	if (settings) {
		memdelete(settings);
	}
}

// A kinematic body that sleeps as it enters a space where it overlaps an
// area is woken by the new pair on the way in: the space lists it once,
// without a report of a second listing.
TEST(Physics2DServerApi, ASleepingKinematicBodyEnteringOverAnAreaIsListedOnce) {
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
		PhysicsWorld w(0);
		Physics2DServer *ps = w.server;
		const RID box = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
		const RID other = w.keep(ps->space_create());
		ps->space_set_active(other, true);
		for (const RID &space : { w.space, other }) {
			const RID area = w.keep(ps->area_create());
			ps->area_add_shape(area, box);
			ps->area_set_space(area, space);
		}
		w.run(1);
		ErrorCapture capture;
		RID body;
		if (c.path == MODE_SET_LAST) {
			body = w.keep(ps->body_create());
			ps->body_add_shape(body, box);
			ps->body_set_state(body, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(1, 1)));
			ps->body_set_mode(body, Physics2DServer::BODY_MODE_KINEMATIC);
			ASSERT_TRUE(ps->body_get_state(body, Physics2DServer::BODY_STATE_SLEEPING));
			ps->body_set_space(body, w.space);
		} else {
			body = w.body(Physics2DServer::BODY_MODE_KINEMATIC, box, Vector2(1, 1));
			w.run(3);
			ASSERT_TRUE(ps->body_get_state(body, Physics2DServer::BODY_STATE_SLEEPING));
			if (c.path == TO_ANOTHER_SPACE) {
				ps->body_set_space(body, other);
			} else {
				ps->body_set_space(body, RID());
				w.run(1);
				ps->body_set_space(body, w.space);
			}
		}
		EXPECT_FALSE(ps->body_get_state(body, Physics2DServer::BODY_STATE_SLEEPING));
		w.run(3);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
	}
}

// A full contact buffer keeps the deepest pairs: a new pair replaces the
// shallowest stored one unless it is shallower still, at any scale.
TEST(Physics2DServerApi, AFullContactBufferKeepsTheDeepestPairsAtAnyScale) {
	for (const real_t scale : { real_t(1), real_t(1e11) }) {
		Vector2 pairs[4];
		Physics2DServerSW::CollCbkData cbk;
		cbk.max = 2;
		cbk.ptr = pairs;
		const Vector2 b(0, 0);
		Physics2DServerSW::_shape_col_cbk(Vector2(0.8f * scale, 0), b, &cbk); // deep
		Physics2DServerSW::_shape_col_cbk(Vector2(0.3f * scale, 0), b, &cbk); // shallow
		Physics2DServerSW::_shape_col_cbk(Vector2(0.2f * scale, 0), b, &cbk); // shallower: dropped
		EXPECT_EQ(cbk.amount, 2) << scale;
		EXPECT_EQ(pairs[0].x, 0.8f * scale) << scale;
		EXPECT_EQ(pairs[2].x, 0.3f * scale) << scale;
		Physics2DServerSW::_shape_col_cbk(Vector2(0.5f * scale, 0), b, &cbk); // replaces the shallow one
		EXPECT_EQ(pairs[0].x, 0.8f * scale) << scale;
		EXPECT_EQ(pairs[2].x, 0.5f * scale) << scale;
		EXPECT_EQ(cbk.passed, 3) << scale;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
