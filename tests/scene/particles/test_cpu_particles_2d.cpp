// CPUParticles2D: its state and guards, the seeded simulation step by step,
// the instance buffer it hands the server, and what scripts see of it.

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/object/object_connection.h"
#include "scene/particles/cpu_particles_2d.h"
#include "scene/resources/canvas_item_material.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/scene/particles/refused_amount.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

using P = CPUParticles2D;

// Builds particle nodes in a canvas tree, lets time pass and compares the result with numbers
// worked out by hand. Time passes in three ways: step_for_test runs one simulation step directly,
// frame runs the whole tree, and drive gives the node exactly one driver call. The outcome is read
// from two places, the particle slots and the packed float records handed to the server, and
// several tests check that the two agree. With the default lifetime of 1 s, slot i of n falls due
// at i / n s, and most expected counts and ages follow from that.
class CPUParticles2DTest : public Canvas2DFixture {
protected:
	// A node in the tree that emits particles flying right at 100 units/s
	// without gravity, so positions follow from the times alone.
	P *node(int p_amount = 8) {
		P *n = memnew(P);
		n->set_amount(p_amount);
		n->set_gravity(Vector2());
		n->set_spread(0);
		n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 100);
		root()->add_child(n);
		// Seeding comes last, so a test's first random draw is the same whatever the set-up above
		// may have used.
		Math::seed(7);
		return n;
	}
	static int active_count(const P *p_node) {
		PoolVector<P::Particle> ps = p_node->get_particles();
		int count = 0;
		for (int i = 0; i < ps.size(); i++) {
			count += ps[i].active ? 1 : 0;
		}
		return count;
	}
	// Exactly one driver call seeing a frame delta of p_delta: the frame runs
	// with the node hidden (it stands still), then the driver runs by hand.
	void drive(P *p_node, float p_delta) {
		p_node->hide();
		frame(p_delta);
		// Shown again before the driver runs by hand, because a hidden node does not advance its
		// clock.
		p_node->show();
		p_node->update_for_test();
	}
	static P::Particle particle(const P *p_node, int p_index) { return p_node->get_particles()[p_index]; }
};

TEST_F(CPUParticles2DTest, NewNodeHoldsEightInactiveParticlesAndProcessesBeforeEnteringATree) {
	P *n = memnew(P);
	EXPECT_TRUE(n->is_emitting());
	EXPECT_TRUE(n->is_processing_internal());
	EXPECT_EQ(n->get_amount(), 8);
	EXPECT_EQ(active_count(n), 0);
	// The buffer has its full size before any frame: 8 particles of 13 floats make 104.
	EXPECT_EQ(n->get_particle_data().size(), 8 * P::RECORD_FLOATS);
	// This node never joined a tree, so the test frees it itself.
	memdelete(n);
}

TEST_F(CPUParticles2DTest, GuardsKeepTheOldValuesAndReport) {
	P *n = node();
	struct Case {
		std::function<void()> call;
		const char *error;
	} cases[] = {
		{ [n] { n->set_amount(0); }, "Condition \"p_amount < 1\" is true." },
		{ [n] { n->set_amount(-3); }, "Condition \"p_amount < 1\" is true." },
		// 13 floats a particle: past this the record count overflows an int.
		{ [n] { n->set_amount(P::MAX_AMOUNT + 1); }, "Condition \"p_amount > MAX_AMOUNT\" is true." },
		{ [n] { n->set_lifetime(0); }, "Condition \"p_lifetime <= 0\" is true." },
		{ [n] { n->set_param(P::PARAM_MAX, 1); }, "Index p_param = 12 is out of bounds (PARAM_MAX = 12)." },
		{ [n] { n->set_particle_flag(P::FLAG_MAX, true); }, "Index p_flag = 3 is out of bounds (FLAG_MAX = 3)." },
		{ [n] { n->set_emission_shape(P::EMISSION_SHAPE_MAX); }, "Index p_shape = 5 is out of bounds (EMISSION_SHAPE_MAX = 5)." },
	};
	for (const Case &c : cases) {
		// Emptied before each call, so that a message from an earlier case cannot satisfy this
		// one.
		errors.clear();
		c.call();
		EXPECT_TRUE(errors.has(c.error)) << c.error << " got: " << errors.last();
	}
	// Checked once after all the refused calls: none of them may have left a trace.
	EXPECT_EQ(n->get_amount(), 8);
	EXPECT_EQ(n->get_lifetime(), 1.0f);
	EXPECT_EQ(n->get_emission_shape(), P::EMISSION_SHAPE_POINT);
	// The getters take an index past the end too and answer with a neutral value: 0, false or a
	// null curve.
	EXPECT_EQ(n->get_param(P::PARAM_MAX), 0.0f);
	EXPECT_FALSE(n->get_particle_flag(P::FLAG_MAX));
	EXPECT_TRUE(n->get_param_curve(P::PARAM_MAX).is_null());
}

TEST_F(CPUParticles2DTest, SetAmountClearsThePoolEvenAtTheSameSize) {
	P *n = node();
	frame(0.5f);
	ASSERT_GT(active_count(n), 0);
	// The amount does not change here, yet the call must still empty every slot, so it cannot be
	// skipped as a no-op.
	n->set_amount(8);
	EXPECT_EQ(active_count(n), 0);
	EXPECT_EQ(particle(n, 3).time, 0.0f);
}

TEST_F(CPUParticles2DTest, AFreshCurveGetsTheParameterRangeOnlyOnce) {
	struct Case {
		P::Parameter param;
		int points;
		float min, max;
	} cases[] = {
		{ P::PARAM_DAMPING, 2, 0, 100 },
		{ P::PARAM_ANGULAR_VELOCITY, 2, -360, 360 },
		{ P::PARAM_ORBIT_VELOCITY, 2, -500, 500 },
		{ P::PARAM_TANGENTIAL_ACCEL, 2, -200, 200 },
		{ P::PARAM_HUE_VARIATION, 2, -1, 1 },
		{ P::PARAM_ANIM_SPEED, 2, 0, 200 },
		{ P::PARAM_SCALE, 0, 0, 1 },
		{ P::PARAM_INITIAL_LINEAR_VELOCITY, 0, 0, 1 },
		{ P::PARAM_ANIM_OFFSET, 0, 0, 1 },
	};
	P *n = node();
	// Rows with 2 points are parameters that give an empty curve their own range and a flat line
	// at 1. Rows with 0 points leave the curve as it was made, empty and ranging from 0 to 1.
	for (const Case &c : cases) {
		Ref<Curve> curve;
		curve.instance();
		n->set_param_curve(c.param, curve);
		EXPECT_EQ(curve->get_point_count(), c.points) << c.param;
		EXPECT_EQ(curve->get_min_value(), c.min) << c.param;
		EXPECT_EQ(curve->get_max_value(), c.max) << c.param;
		if (c.points) {
			EXPECT_EQ(curve->get_point_position(0), Vector2(0, 1));
			EXPECT_EQ(curve->get_point_position(1), Vector2(1, 1));
		}
		EXPECT_EQ(n->get_param_curve(c.param), curve);
	}
	// A curve that already has a point counts as edited: it keeps its single point and its maximum
	// of 1, where an empty one would get two points and a maximum of 100.
	Ref<Curve> edited;
	edited.instance();
	edited->add_point(Vector2(0.5, 0.25));
	n->set_param_curve(P::PARAM_DAMPING, edited);
	EXPECT_EQ(edited->get_point_count(), 1);
	EXPECT_EQ(edited->get_max_value(), 1.0f);
}

TEST_F(CPUParticles2DTest, EmissionPropertiesShowOnlyForTheirShape) {
	P *n = node();
	// Returns the usage flags of the named property, or -1 if the list lacks it. A hidden property
	// stays in the list with usage 0, so the two outcomes can be told apart.
	auto usage = [n](const char *p_name) {
		List<PropertyInfo> list;
		n->get_property_list(&list);
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return int(E->get().usage);
			}
		}
		return -1;
	};
	const char *names[] = { "emission_sphere_radius", "emission_rect_extents", "emission_points", "emission_normals", "emission_colors" };
	// Shown (1) or hidden (0) per shape, in the order of names.
	const int shown[P::EMISSION_SHAPE_MAX][5] = {
		{ 0, 0, 0, 0, 0 },
		{ 1, 0, 0, 0, 0 },
		{ 0, 1, 0, 0, 0 },
		{ 0, 0, 1, 0, 1 },
		{ 0, 0, 1, 1, 1 },
	};
	for (int s = 0; s < P::EMISSION_SHAPE_MAX; s++) {
		n->set_emission_shape(P::EmissionShape(s));
		for (int k = 0; k < 5; k++) {
			EXPECT_EQ(usage(names[k]), shown[s][k] ? int(PROPERTY_USAGE_DEFAULT) : 0) << s << " " << names[k];
		}
	}
	EXPECT_EQ(usage("color"), PROPERTY_USAGE_DEFAULT);
	// A colour ramp takes the place of the single colour, so setting one hides that property.
	n->set_color_ramp(memnew(Gradient));
	EXPECT_EQ(usage("color"), 0);
}

TEST_F(CPUParticles2DTest, WarningMarksAnimationThatNoMaterialShows) {
	P *n = node();
	EXPECT_EQ(n->get_configuration_warning(), "");
	n->set_param(P::PARAM_ANIM_OFFSET, 0.5);
	EXPECT_EQ(n->get_configuration_warning(), "- ");
	Ref<CanvasItemMaterial> mat;
	mat.instance();
	// A canvas material alone is not enough; the warning goes only once its particles animation is
	// switched on.
	n->set_material(mat);
	EXPECT_EQ(n->get_configuration_warning(), "- ");
	mat->set_particles_animation(true);
	EXPECT_EQ(n->get_configuration_warning(), "");
	// Material and offset are both taken back, so that the curve on the animation speed is the
	// only thing left to raise the warning.
	n->set_material(Ref<Material>());
	n->set_param(P::PARAM_ANIM_OFFSET, 0);
	Ref<Curve> curve;
	curve.instance();
	n->set_param_curve(P::PARAM_ANIM_SPEED, curve);
	EXPECT_EQ(n->get_configuration_warning(), "- ");
}

TEST_F(CPUParticles2DTest, EmittingSwitchesProcessingOnButNeverOff) {
	P *n = node();
	n->set_emitting(false);
	EXPECT_TRUE(n->is_processing_internal());
	// Switched off by hand to show the other half: set_emitting(false) does not turn processing
	// back on, and only set_emitting(true) does.
	n->set_process_internal(false);
	n->set_emitting(false);
	EXPECT_FALSE(n->is_processing_internal());
	n->set_emitting(true);
	EXPECT_TRUE(n->is_processing_internal());
}

TEST_F(CPUParticles2DTest, RestartClearsParticlesAndTheClock) {
	P *n = node();
	n->step_for_test(0.3f);
	// The clock reaches 0.3 + 0.9 = 1.2 s, past the lifetime of 1 s, so it wraps once and the
	// cycle becomes 1.
	n->step_for_test(0.9f);
	ASSERT_GT(active_count(n), 0);
	ASSERT_EQ(n->get_cycle(), 1);
	n->restart();
	EXPECT_EQ(active_count(n), 0);
	EXPECT_EQ(n->get_emission_time(), 0.0f);
	EXPECT_EQ(n->get_cycle(), 0);
	EXPECT_TRUE(n->is_emitting());
}

TEST_F(CPUParticles2DTest, SameTextureConnectsItsChangedSignalOnce) {
	P *n = node();
	Ref<SizedTexture> tex = texture(4, 4);
	n->set_texture(tex);
	// Setting the same texture again must not add a second connection, and setting none below must
	// remove the one there is.
	n->set_texture(tex);
	List<Object::Connection> connections;
	tex->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 1);
	n->set_texture(Ref<Texture>());
	connections.clear();
	tex->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 0);
}

// --- Simulation ---

TEST_F(CPUParticles2DTest, SlotsStartWhenTheClockPassesTheirPhase) {
	P *n = node();
	// Slot i of 8 is due at i / 8 s; slot 0 starts in the very first step.
	const struct {
		float step;
		int active;
	} steps[] = { { 0.01f, 1 }, { 0.12f, 2 }, { 0.2f, 3 }, { 0.5f, 7 }, { 0.1f, 8 } };
	// The clock reads 0.01, 0.13, 0.33, 0.83 and 0.93 after the steps. At 0.83, for example, slots
	// 0 to 6 have passed their phases (slot 6 at 0.75) and slot 7, due at 0.875, has not.
	for (const auto &s : steps) {
		n->step_for_test(s.step);
		EXPECT_EQ(active_count(n), s.active) << s.step;
	}
}

TEST_F(CPUParticles2DTest, FractionalDeltaMovesAStartedParticleOnlyFromItsStart) {
	for (bool fract : { true, false }) {
		P *n = node();
		n->set_fractional_delta(fract);
		n->step_for_test(0.09f);
		n->step_for_test(0.05f); // slot 1 is due at 0.125, 0.015 before the end
		const float x = particle(n, 1).transform[2].x;
		// With the fraction the particle has moved 1.5 units, for the 0.015 s since its phase;
		// without it, 5 units, for the whole step.
		EXPECT_NEAR(x, fract ? 100 * 0.015f : 100 * 0.05f, 1e-3) << fract;
		memdelete(n);
	}
}

TEST_F(CPUParticles2DTest, FullExplosivenessStartsAllSlotsTogetherAtEachWrap) {
	P *n = node();
	// At a ratio of 1 the phases of all slots fall together at the start of the cycle, so one
	// short step starts all eight.
	n->set_explosiveness_ratio(1);
	n->step_for_test(0.05f);
	EXPECT_EQ(active_count(n), 8);
	n->step_for_test(0.5f);
	// The step that starts a particle leaves its time at 0, so the first 0.05 s does not count and
	// the time is 0.5, not 0.55.
	EXPECT_NEAR(particle(n, 4).time, 0.5f, 1e-6);
	n->step_for_test(0.6f); // wraps: every slot starts again
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(particle(n, i).time, 0.0f) << i;
	}
}

TEST_F(CPUParticles2DTest, OneShotStopsEmittingThenProcessingAfterTheIdleTimeout) {
	P *n = node();
	n->set_one_shot(true);
	// Six frames make 1.2 s, which carries the clock past the single cycle and ends the emission.
	for (int i = 0; i < 6; i++) {
		frame(0.2f);
	}
	EXPECT_FALSE(n->is_emitting());
	// Processing outlives the emission, since particles already started still have to live out
	// their time.
	EXPECT_TRUE(n->is_processing_internal());
	// Another 1.4 s outlasts the idle timeout: processing and redrawing stop, and the clock and
	// the slots are cleared.
	for (int i = 0; i < 7; i++) {
		frame(0.2f);
	}
	EXPECT_FALSE(n->is_processing_internal());
	EXPECT_FALSE(n->is_redraw_on());
	EXPECT_EQ(n->get_emission_time(), 0.0f);
	EXPECT_EQ(active_count(n), 0);
}

TEST_F(CPUParticles2DTest, FixedRateCutsLongFramesAndPreProcessOvershoots) {
	struct Case {
		int fps;
		float preprocess;
		float frame_time;
		float clock; // emission clock after one frame
	} cases[] = {
		{ 60, 0, 0.5f, 6 / 60.0f }, // only 0.1 s of the frame is simulated
		{ 50000, 0, 0.5f, 0.1f }, // thousands of steps, every one of them
		{ 100000, 0, 0.5f, 0.1f },
		{ 20, 0.1f, 0.05f, 0.15f + 0.05f }, // 3 pre-process steps, then one
		{ 0, 0.05f, 0.0f, 2 / 30.0f }, // 1/30 s steps until the time left is below zero
	};
	// Pre-processing goes on stepping until the time left is below zero, hence the overshoot: at
	// 20 steps a second, 0.1 s leaves 0.05, then 0, then -0.05, which is three steps and 0.15 s on
	// the clock.
	for (const Case &c : cases) {
		P *n = node();
		n->set_fixed_fps(c.fps);
		n->set_pre_process_time(c.preprocess);
		// A single driver call, so that the clock shows one frame's steps and the pre-processing
		// and nothing else.
		drive(n, c.frame_time);
		EXPECT_NEAR(n->get_emission_time(), c.clock, 1e-5) << c.fps << " " << c.preprocess;
		memdelete(n);
	}
}

TEST_F(CPUParticles2DTest, ZeroSpeedScaleStartsNothing) {
	P *n = node();
	// Slot 0 normally starts in the very first step; with a speed scale of 0 even that one must
	// stay inactive.
	n->set_speed_scale(0);
	frame(0.1f);
	frame(0.1f);
	EXPECT_EQ(active_count(n), 0);
	EXPECT_EQ(n->get_emission_time(), 0.0f);
}

TEST_F(CPUParticles2DTest, InvisibleNodeStandsStill) {
	P *n = node();
	frame(0.2f);
	const float clock = n->get_emission_time();
	n->hide();
	frame(0.2f);
	EXPECT_EQ(n->get_emission_time(), clock);
	EXPECT_FALSE(n->is_redraw_on());
	n->show();
	frame(0.2f);
	// Only the frame after show() counts. The 0.2 s spent hidden is not caught up.
	EXPECT_NEAR(n->get_emission_time(), clock + 0.2f, 1e-6);
}

TEST_F(CPUParticles2DTest, EmissionShapesPlaceAndTintParticles) {
	// The three points are equal, and so are the two colours, so the expected position does not
	// depend on which one is drawn at random.
	PoolVector<Vector2> three;
	three.push_back(Vector2(5, 0));
	three.push_back(Vector2(5, 0));
	three.push_back(Vector2(5, 0));
	PoolVector<Color> two;
	two.push_back(Color(1, 0, 0));
	two.push_back(Color(1, 0, 0));
	PoolVector<Vector2> up;
	up.push_back(Vector2(0, 1));
	PoolVector<Vector2> one;
	one.push_back(Vector2(-3, 4));
	struct Case {
		P::EmissionShape shape;
		PoolVector<Vector2> points, normals;
		PoolVector<Color> colors;
		Vector2 origin, velocity;
	} cases[] = {
		{ P::EMISSION_SHAPE_POINTS, {}, {}, {}, Vector2(), Vector2(100, 0) },
		{ P::EMISSION_SHAPE_POINTS, three, {}, two, Vector2(5, 0), Vector2(100, 0) },
		{ P::EMISSION_SHAPE_DIRECTED_POINTS, one, up, {}, Vector2(-3, 4), Vector2(0, 100) },
	};
	// Without points the particle starts at the node's origin. With directed points the normal (0,
	// 1) turns the velocity from (100, 0) to (0, 100). In every case the base colour stays white,
	// also with two colours given for three points.
	for (const Case &c : cases) {
		P *n = node(1);
		n->set_emission_shape(c.shape);
		n->set_emission_points(c.points);
		n->set_emission_normals(c.normals);
		n->set_emission_colors(c.colors);
		n->set_fractional_delta(false);
		// A step of zero length followed by one of 0.001 s, so the particle has moved for 0.001 s
		// in all: 0.1 units from its origin at 100 units/s.
		n->step_for_test(0);
		n->step_for_test(0.001f);
		const P::Particle p = particle(n, 0);
		ASSERT_TRUE(p.active);
		EXPECT_NEAR(p.velocity.x, c.velocity.x, 1e-3);
		EXPECT_NEAR(p.velocity.y, c.velocity.y, 1e-3);
		EXPECT_EQ(p.base_color, Color(1, 1, 1, 1));
		const Vector2 moved = c.origin + c.velocity * 0.001f;
		EXPECT_NEAR(p.transform[2].x, moved.x, 1e-3);
		EXPECT_NEAR(p.transform[2].y, moved.y, 1e-3);
		memdelete(n);
	}
}

TEST_F(CPUParticles2DTest, DampingStopsAParticleInsteadOfReversingIt) {
	P *n = node(1);
	// Over a step of 0.01 s this damping takes off 10000 * 0.01 = 100 units/s, the whole starting
	// speed. The speed has to end at exactly zero and never change sign.
	n->set_param(P::PARAM_DAMPING, 10000);
	n->step_for_test(0.01f);
	n->step_for_test(0.01f);
	EXPECT_EQ(particle(n, 0).velocity, Vector2());
}

TEST_F(CPUParticles2DTest, AxesFollowVelocityOrAngleAndScaleNeverReachesZero) {
	P *n = node(1);
	// The y axis follows the direction of the velocity and takes its length from the scale, not
	// from the speed: flying along (0, -1) at 5 with scale 2 gives (0, -2), and the x axis at
	// right angles to it is (-2, 0).
	n->set_direction(Vector2(0, -1));
	n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 5);
	n->set_param(P::PARAM_SCALE, 2);
	n->set_particle_flag(P::FLAG_ALIGN_Y_TO_VELOCITY, true);
	n->step_for_test(0.01f);
	P::Particle p = particle(n, 0);
	EXPECT_NEAR(p.transform[1].x, 0, 1e-6);
	EXPECT_NEAR(p.transform[1].y, -2, 1e-6);
	EXPECT_NEAR(p.transform[0].x, -2, 1e-6);
	EXPECT_NEAR(p.transform[0].y, 0, 1e-6);

	n->set_particle_flag(P::FLAG_ALIGN_Y_TO_VELOCITY, false);
	n->set_param(P::PARAM_ANGLE, 90);
	// A scale of 0 is raised to 0.000001, so the axes keep a direction. At 90 degrees the x axis
	// becomes (0, -0.000001) and the y axis (0.000001, 0).
	n->set_param(P::PARAM_SCALE, 0);
	// Starts the particle afresh, so that it takes the new angle and scale from its beginning.
	n->restart();
	n->step_for_test(0.01f);
	p = particle(n, 0);
	EXPECT_NEAR(p.transform[0].x, 0, 1e-9);
	EXPECT_FLOAT_EQ(p.transform[0].y, -0.000001f);
	EXPECT_FLOAT_EQ(p.transform[1].x, 0.000001f);
}

TEST_F(CPUParticles2DTest, StartJitterDependsOnlyOnCycleAndSlot) {
	// Two nodes with different global random streams jitter alike.
	P *a = node();
	P *b = node();
	for (P *n : { a, b }) {
		// Full randomness makes the jitter as large as it gets; at 0 the two nodes would agree
		// without proving anything.
		n->set_randomness_ratio(1);
	}
	Math::seed(1);
	a->step_for_test(0.3f);
	Math::seed(99);
	b->step_for_test(0.3f);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(particle(a, i).active, particle(b, i).active) << i;
		EXPECT_EQ(particle(a, i).time, particle(b, i).time) << i;
	}
}

TEST_F(CPUParticles2DTest, SameSeedGivesTheSameParticles) {
	auto run = [this] {
		P *n = node();
		n->set_spread(180);
		n->set_param_randomness(P::PARAM_INITIAL_LINEAR_VELOCITY, 1);
		n->set_param(P::PARAM_DAMPING, 20);
		n->set_param_randomness(P::PARAM_DAMPING, 1);
		n->set_emission_shape(P::EMISSION_SHAPE_SPHERE);
		n->set_emission_sphere_radius(10);
		// Seeded after all the settings and right before the steps, so both runs draw from the
		// same point of the random stream.
		Math::seed(1234);
		// Thirty steps of 0.05 s make 1.5 s, more than one lifetime, so particles that started a
		// second time are compared as well.
		for (int i = 0; i < 30; i++) {
			n->step_for_test(0.05f);
		}
		std::vector<float> data;
		PoolVector<P::Particle> ps = n->get_particles();
		for (int i = 0; i < ps.size(); i++) {
			data.push_back(ps[i].transform[2].x);
			data.push_back(ps[i].transform[2].y);
		}
		memdelete(n);
		return data;
	};
	const std::vector<float> first = run();
	EXPECT_EQ(run(), first);
	// Two runs of nothing but zeros would also be equal. Summing the distances from the first
	// value rules that out.
	float spread = 0;
	for (float v : first) {
		spread += Math::abs(v - first[0]);
	}
	EXPECT_GT(spread, 1.0f); // the particles really differ from each other
}

// --- Instance buffer ---

TEST_F(CPUParticles2DTest, RecordsHoldTransformPackedColourAndCustom) {
	P *n = node(2);
	// Two channels lie outside 0 to 1 on purpose: 1.2 is clamped to 255 and -0.1 to 0, while 0.5 *
	// 255 = 127.5 is cut down to 127.
	n->set_color(Color(1.2, 0.5, -0.1, 1));
	n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 0);
	// At 0.01 s only slot 0 has started; slot 1 of 2 is due at 0.5 s.
	drive(n, 0.01f);
	PoolVector<float> data = n->get_particle_data();
	const float *r = data.read().ptr();
	EXPECT_EQ(r[0], 1.0f); // x axis x
	EXPECT_EQ(r[5], 1.0f); // y axis y
	uint8_t bytes[4];
	// The colour sits in a single float as four bytes, red first. They are copied out as bytes
	// because their value as a number means nothing.
	memcpy(bytes, &r[8], 4);
	EXPECT_EQ(bytes[0], 255);
	EXPECT_EQ(bytes[1], 127);
	EXPECT_EQ(bytes[2], 0);
	EXPECT_EQ(bytes[3], 255);
	// Slot 1 has not started: 13 zeros.
	for (int f = 0; f < P::RECORD_FLOATS; f++) {
		EXPECT_EQ(r[P::RECORD_FLOATS + f], 0.0f) << f;
	}
}

TEST_F(CPUParticles2DTest, LifetimeOrderPutsOlderParticlesFirst) {
	P *n = node(3);
	n->set_draw_order(P::DRAW_ORDER_LIFETIME);
	drive(n, 0.01f); // slot 0
	drive(n, 0.5f); // slot 1 at 1/3, slot 2 not yet
	drive(n, 0.2f); // slot 2
	PoolVector<P::Particle> ps = n->get_particles();
	// The times are now 0.7, 0.2 and 0: slot 0 has lived through the last two steps, slot 1
	// through the last one, and slot 2 has just started.
	ASSERT_GT(ps[0].time, ps[1].time);
	ASSERT_GT(ps[1].time, ps[2].time);
	PoolVector<float> data = n->get_particle_data();
	// Slot order is also age order here, so record k must show slot k. Float 3 of a record is the
	// x of its origin.
	for (int k = 0; k < 3; k++) {
		EXPECT_FLOAT_EQ(data[k * P::RECORD_FLOATS + 3], ps[k].transform[2].x) << k;
	}
	n->set_draw_order(P::DRAW_ORDER_INDEX);
	drive(n, 0.01f);
	ps = n->get_particles();
	data = n->get_particle_data();
	EXPECT_FLOAT_EQ(data[3], ps[0].transform[2].x);
}

TEST_F(CPUParticles2DTest, WorldSpaceParticlesStayPutWhenTheNodeMoves) {
	P *n = node(1);
	n->set_use_local_coordinates(false);
	n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 0);
	n->set_position(Vector2(10, 0));
	frame(0.01f);
	PoolVector<float> data = n->get_particle_data();
	EXPECT_FLOAT_EQ(data[3], 0); // emitted at the node, drawn at its origin
	n->set_position(Vector2(30, 0));
	// Delivers the move to the node without running a frame, so the records change through the
	// notification alone and the particle does not age.
	tree->flush_transform_notifications();
	// Records are relative to the node: the particle stays at world x = 10 and the node is at 30,
	// which gives 10 - 30 = -20.
	data = n->get_particle_data();
	EXPECT_FLOAT_EQ(data[3], -20); // still at world x = 10
}

// World-space particles drawn oldest first, moved before their first frame:
// the move rewrites every record from the slot it names, and none is
// active yet, so none draws. The frames after draw every slot once, oldest
// first, where the world keeps it, also after another move.
TEST_F(CPUParticles2DTest, WorldSpaceLifetimeOrderMovedBeforeTheFirstFrameDrawsEverySlot) {
	const int amount = 4;
	P *n = node(amount);
	n->set_use_local_coordinates(false);
	n->set_draw_order(P::DRAW_ORDER_LIFETIME);
	n->set_position(Vector2(40, 30));
	tree->flush_transform_notifications();
	PoolVector<float> data = n->get_particle_data();
	for (int k = 0; k < amount; k++) {
		// The first 8 floats hold the transform. With all of them zero the particle has no extent,
		// so nothing is drawn.
		for (int f = 0; f < 8; f++) {
			EXPECT_EQ(data[k * P::RECORD_FLOATS + f], 0) << k << " " << f;
		}
	}

	// Past one lifetime: slot 0 has started again and is now the youngest.
	for (int f = 0; f < 9; f++) {
		// Nine frames of 0.12 s reach 1.08 s, past slot 0's second start at 1 s.
		frame(0.12f);
	}
	ASSERT_EQ(active_count(n), amount);
	// The first position is where the node already stands; the second is a real move, after which
	// the same checks must hold again.
	for (const Vector2 &moved_to : { Vector2(40, 30), Vector2(-15, 60) }) {
		SCOPED_TRACE(testing::Message() << moved_to.x << ", " << moved_to.y);
		n->set_position(moved_to);
		tree->flush_transform_notifications();
		const PoolVector<P::Particle> ps = n->get_particles();
		data = n->get_particle_data();
		std::vector<int> drawn; // the slot each record draws
		for (int k = 0; k < amount; k++) {
			const Vector2 at(data[k * P::RECORD_FLOATS + 3], data[k * P::RECORD_FLOATS + 7]);
			for (int i = 0; i < amount; i++) {
				// Slots hold world positions and records hold positions relative to the node, so
				// the node's position is subtracted. The particles started about 0.25 s apart at
				// 100 units/s, so they lie some 25 units from each other and at most one slot can
				// match.
				if (at.distance_to(ps[i].transform[2] - moved_to) < 1e-3f) {
					drawn.push_back(i);
					break;
				}
			}
		}
		// A record that matches no slot adds nothing to the list, so a wrong position shows up
		// here as a missing entry.
		ASSERT_EQ(drawn.size(), size_t(amount));
		EXPECT_EQ(drawn, (std::vector<int>{ 1, 2, 3, 0 }));
		for (int k = 1; k < amount; k++) {
			EXPECT_GT(ps[drawn[k - 1]].time, ps[drawn[k]].time) << k;
		}
	}
}

TEST_F(CPUParticles2DTest, RedrawRegistersForTheUploadAndDrawsTheMultimesh) {
	P *n = node();
	ASSERT_FALSE(n->is_redraw_on());
	frame(0.01f);
	EXPECT_TRUE(n->is_redraw_on());
	EXPECT_TRUE(server->is_connected("frame_pre_draw", n, "_update_render_thread"));
	EXPECT_EQ(command_count(n), 1);
	// Leaving the tree must drop the connection, or the server would go on calling a node that is
	// no longer drawn. Once out of the tree, the node is the test's to free.
	root()->remove_child(n);
	EXPECT_FALSE(server->is_connected("frame_pre_draw", n, "_update_render_thread"));
	memdelete(n);
}

// --- Script interface ---

TEST_F(CPUParticles2DTest, PropertiesReachTheirIndexedAccessors) {
	P *n = node();
	struct Case {
		const char *name;
		Variant value;
		std::function<Variant()> read;
	} cases[] = {
		{ "flag_align_y", true, [n] { return Variant(n->get_particle_flag(P::FLAG_ALIGN_Y_TO_VELOCITY)); } },
		{ "initial_velocity", 3.5, [n] { return Variant(n->get_param(P::PARAM_INITIAL_LINEAR_VELOCITY)); } },
		{ "scale_amount_random", 0.25, [n] { return Variant(n->get_param_randomness(P::PARAM_SCALE)); } },
		{ "anim_offset", 0.75, [n] { return Variant(n->get_param(P::PARAM_ANIM_OFFSET)); } },
		{ "speed_scale", 100.0, [n] { return Variant(n->get_speed_scale()); } },
		{ "preprocess", 2.0, [n] { return Variant(n->get_pre_process_time()); } },
	};
	// Each value is set by name, then read through the C++ accessor and by name again. The
	// accessor shows that the property is bound to the right index; a wrong index shared by setter
	// and getter would pass the second check alone.
	for (const Case &c : cases) {
		n->set(c.name, c.value);
		EXPECT_EQ(c.read(), c.value) << c.name;
		EXPECT_EQ(n->get(c.name), c.value) << c.name;
	}
	errors.clear();
	// Setting by name goes through the same guard as calling the setter.
	n->set("amount", 0);
	EXPECT_TRUE(errors.has("Condition \"p_amount < 1\" is true."));
}

// The server may still be reading the last array it was handed (on its own
// thread under the threaded server) when the amount changes: the node's
// buffer resizes anyway, and the reader keeps the array it holds.
TEST_F(CPUParticles2DTest, AmountChangesWhileTheHandedArrayIsBeingRead) {
	P *n = node(4);
	frame(0.1f);
	PoolVector<float> handed = n->get_particle_data();
	// Kept open until the test ends, so the resize and the next frame both happen while the old
	// array is being read.
	PoolVector<float>::Read reading = handed.read();
	errors.clear();
	n->set_amount(2);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_EQ(n->get_particle_data().size(), 2 * P::RECORD_FLOATS);
	// The held array still has its 4 * 13 = 52 floats, while the node's own buffer now has 26.
	EXPECT_EQ(handed.size(), 4 * P::RECORD_FLOATS);
	frame(0.1f);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// The arrays of a new amount may be refused (see refused_amount.h): the
// node keeps its amount and particles, and its next frame fills the
// buffer it kept.
TEST_F(CPUParticles2DTest, RefusedAmountKeepsTheParticlesAndTheAmount) {
	P *n = node(4);
	// Half a second starts some of the particles, so the pool that has to survive holds more than
	// empty slots.
	drive(n, 0.5f);
	expect_refused_amount_keeps_the_pool(n, &P::get_particle_data, errors);
	ASSERT_EQ(n->get_amount(), 4);
	// Drops the refusal's own message, so that the count below covers only the next frame.
	errors.clear();
	drive(n, 0.25f);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_EQ(n->get_particle_data().size(), 4 * P::RECORD_FLOATS);
}

TEST_F(CPUParticles2DTest, RegistryHoldsGroupsPropertiesAndConstants) {
	List<PropertyInfo> list;
	ClassDB::get_property_list("CPUParticles2D", &list, true);
	int groups = 0;
	std::vector<std::string> order;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		groups += pi.usage == PROPERTY_USAGE_GROUP ? 1 : 0;
		order.push_back(pi.name.utf8().get_data());
	}
	// The 80 entries include the 18 group headings, which leaves 62 others. Adding or removing a
	// property or a group means updating these counts.
	EXPECT_EQ(list.size(), 80);
	EXPECT_EQ(groups, 18);
	// The order of registration matters as well, because a property belongs to the group heading
	// listed before it.
	const std::vector<std::string> expected_head = { "emitting", "amount", "Time", "lifetime" };
	EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), expected_head);
	const std::vector<std::string> expected_tail = { "Color", "color", "color_ramp", "Hue Variation", "hue_variation",
		"hue_variation_random", "hue_variation_curve", "Animation", "anim_speed", "anim_speed_random", "anim_speed_curve",
		"anim_offset", "anim_offset_random", "anim_offset_curve" };
	EXPECT_EQ(std::vector<std::string>(order.end() - expected_tail.size(), order.end()), expected_tail);
	// The initial velocity has no curve property, unlike the animation speed and offset above.
	EXPECT_EQ(std::count(order.begin(), order.end(), "initial_velocity_curve"), 0);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.name == "emission_shape") {
			EXPECT_EQ(pi.usage, 65543u);
			EXPECT_EQ(pi.hint_string, "Point,Sphere,Box,Points,Directed Points");
		}
	}
	List<String> constants;
	ClassDB::get_integer_constant_list("CPUParticles2D", &constants, true);
	// The count fits 12 parameters, 3 flags and 5 emission shapes, each set with its MAX, plus the
	// 2 draw orders: 13 + 4 + 6 + 2 = 25.
	EXPECT_EQ(constants.size(), 25);
	EXPECT_EQ(ClassDB::get_integer_constant("CPUParticles2D", "PARAM_MAX"), 12);
	EXPECT_EQ(ClassDB::get_integer_constant("CPUParticles2D", "EMISSION_SHAPE_DIRECTED_POINTS"), 4);
}

} // namespace

} // namespace QV_TEST_UNIT
