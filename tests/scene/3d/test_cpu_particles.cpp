// CPUParticles: guards, the seeded simulation step by step (emission
// slots, shapes, the flat mode, one-shot, fixed rate and pre-process), the
// instance buffer it hands the recording server, and the draw orders.

#include "core/math/math_funcs.h"
#include "scene/3d/camera.h"
#include "scene/3d/cpu_particles.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/scene/particles/refused_amount.h"
#include "tests/scene/particles/spread_cone_edges.h"

#include <cstring>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

using P = CPUParticles;

class CPUParticlesTest : public SpatialFixture {
protected:
	// A node in the tree whose particles fly along +Z at 1 unit/s without
	// gravity, so positions follow from the times alone.
	P *node(int p_amount = 4) {
		P *n = memnew(P);
		n->set_amount(p_amount);
		n->set_gravity(Vector3());
		n->set_spread(0);
		n->set_direction(Vector3(0, 0, 1));
		n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 1);
		Math::seed(7);
		frame(0); // the update on entering the tree sees the last frame's delta
		root()->add_child(n);
		return n;
	}
	// Exactly one driver call seeing a frame delta of p_delta: the frame
	// runs with the node hidden (it stands still), then the driver by hand.
	// Showing the node runs that update itself while the clock is at 0.
	void drive(P *p_node, float p_delta) {
		p_node->hide();
		frame(p_delta);
		const bool show_updates = p_node->is_emitting() && p_node->get_system_time() == 0;
		p_node->show();
		if (!show_updates) {
			p_node->update_for_test();
		}
	}
	static int active_count(const P *p_node) {
		PoolVector<P::Particle> ps = p_node->get_particles();
		int count = 0;
		for (int i = 0; i < ps.size(); i++) {
			count += ps[i].active ? 1 : 0;
		}
		return count;
	}
	static P::Particle particle(const P *p_node, int p_index) { return p_node->get_particles()[p_index]; }
	static float word(const P *p_node, int p_slot, int p_word) {
		return p_node->get_instance_buffer()[p_slot * P::INSTANCE_FLOATS + p_word];
	}
};

TEST_F(CPUParticlesTest, NewNodeHasItsDefaultsAndGuardsKeepOldValues) {
	P *n = memnew(P);
	EXPECT_TRUE(n->is_emitting());
	EXPECT_TRUE(n->is_processing_internal());
	EXPECT_EQ(n->get_amount(), 8);
	EXPECT_EQ(n->get_instance_buffer().size(), 8 * 17);
	EXPECT_EQ(n->get_gravity(), Vector3(0, -9.8f, 0));
	EXPECT_EQ(n->get_param(P::PARAM_SCALE), 1);
	EXPECT_EQ(n->get_aabb(), AABB());
	struct Case {
		std::function<void()> call;
		const char *error;
	} cases[] = {
		{ [n] { n->set_amount(0); }, "Condition \"p_amount < 1\" is true." },
		{ [n] { n->set_amount(P::MAX_AMOUNT + 1); }, "Condition \"p_amount > MAX_AMOUNT\" is true." },
		{ [n] { n->set_lifetime(0); }, "Condition \"p_lifetime <= 0\" is true." },
		{ [n] { n->set_lifetime(-1); }, "Condition \"p_lifetime <= 0\" is true." },
	};
	for (const Case &c : cases) {
		errors.clear();
		c.call();
		EXPECT_TRUE(errors.has(c.error)) << c.error;
	}
	EXPECT_EQ(n->get_amount(), 8);
	EXPECT_EQ(n->get_lifetime(), 1);
	memdelete(n);
}

TEST_F(CPUParticlesTest, SlotsEmitInTurnAndExplosivenessEmitsAllAtOnce) {
	P *n = node(4);
	drive(n, 0.3f); // the clock passes the slots 0 and 0.25
	EXPECT_EQ(active_count(n), 2);
	drive(n, 0.5f);
	EXPECT_EQ(active_count(n), 4);
	EXPECT_EQ(n->get_cycle_count(), 0u);
	drive(n, 0.5f); // wraps: slots 0 and 0.25 restart
	EXPECT_EQ(n->get_cycle_count(), 1u);
	EXPECT_LT(particle(n, 0).time, 0.2f);
	EXPECT_GT(particle(n, 3).time, 0.2f);

	P *e = node(4);
	e->set_explosiveness_ratio(1);
	e->restart();
	drive(e, 0.1f);
	EXPECT_EQ(active_count(e), 4);
	for (int i = 0; i < 4; i++) {
		// With fractional delta every particle has moved its share of the frame.
		EXPECT_GT(particle(e, i).transform.origin.z, 0.0f) << i;
	}
}

TEST_F(CPUParticlesTest, TheSameSeedGivesTheSameParticles) {
	PoolVector<P::Particle> runs[2];
	for (PoolVector<P::Particle> &run : runs) {
		P *n = node(6);
		n->set_randomness_ratio(0.7f);
		n->set_spread(30);
		n->set_param_randomness(P::PARAM_INITIAL_LINEAR_VELOCITY, 0.5f);
		n->set_param(P::PARAM_DAMPING, 0.3f);
		n->set_param_randomness(P::PARAM_DAMPING, 1);
		n->set_param(P::PARAM_ANGULAR_VELOCITY, 90);
		n->set_param_randomness(P::PARAM_ANGULAR_VELOCITY, 1);
		Math::seed(42);
		for (int i = 0; i < 10; i++) {
			n->step_for_test(0.13f);
		}
		run = n->get_particles();
		n->queue_delete();
	}
	ASSERT_EQ(runs[0].size(), runs[1].size());
	bool moved = false;
	for (int i = 0; i < runs[0].size(); i++) {
		const P::Particle &a = runs[0][i];
		const P::Particle &b = runs[1][i];
		EXPECT_EQ(a.seed, b.seed);
		EXPECT_EQ(a.transform, b.transform);
		EXPECT_EQ(a.custom[0], b.custom[0]);
		moved = moved || a.transform.origin != Vector3();
	}
	EXPECT_TRUE(moved);
}

TEST_F(CPUParticlesTest, EmissionShapesPlaceTheParticles) {
	P *n = node(16);
	n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 0);
	n->set_explosiveness_ratio(1);
	n->set_fractional_delta(false);

	n->set_emission_shape(P::EMISSION_SHAPE_SPHERE);
	n->set_emission_sphere_radius(2.5f);
	n->restart();
	n->step_for_test(0.01f);
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(particle(n, i).transform.origin.length(), 2.5f, 1e-4f) << i;
	}

	n->set_emission_shape(P::EMISSION_SHAPE_BOX);
	n->set_emission_box_extents(Vector3(1, 2, 3));
	n->set_amount(1);
	n->restart();
	Math::seed(99);
	n->step_for_test(0.01f);
	// Replays the global draws: seed, four start values, two angles, speed,
	// lifetime, then z, y, x of the box.
	Math::seed(99);
	for (int i = 0; i < 9; i++) {
		Math::rand();
	}
	const double u1 = Math::rand() * 2.32830644e-10f * 2.0 - 1.0;
	const double u2 = Math::rand() * 2.32830644e-10f * 2.0 - 1.0;
	const double u3 = Math::rand() * 2.32830644e-10f * 2.0 - 1.0;
	EXPECT_EQ(particle(n, 0).transform.origin, Vector3(u3 * 1, u2 * 2, u1 * 3));

	n->set_emission_shape(P::EMISSION_SHAPE_DIRECTED_POINTS);
	PoolVector<Vector3> points;
	points.push_back(Vector3(5, 6, 7));
	PoolVector<Vector3> normals;
	normals.push_back(Vector3(0, 0, 1));
	PoolVector<Color> colors;
	colors.push_back(Color(0, 1, 0, 1));
	n->set_emission_points(points);
	n->set_emission_normals(normals);
	n->set_emission_colors(colors);
	n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 1);
	n->set_direction(Vector3(0, 0, 1)); // along the normal in the point's frame
	n->restart();
	n->step_for_test(0.01f);
	const P::Particle p = particle(n, 0);
	EXPECT_EQ(p.transform.origin.x, 5);
	EXPECT_EQ(p.transform.origin.y, 6);
	EXPECT_GE(p.transform.origin.z, 7); // moving along the normal
	EXPECT_NEAR(p.velocity.z, 1, 1e-5f);
	EXPECT_EQ(p.base_color, Color(0, 1, 0, 1));
	EXPECT_FLOAT_EQ(p.color.r, 0);
}

// Without spread a particle leaves along the direction itself, whatever its
// tilt between the axes.
TEST_F(CPUParticlesTest, WithoutSpreadParticlesLeaveAlongTheDirection) {
	const Vector3 directions[] = {
		Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(1, 1, 0),
		Vector3(0, 1, 1), Vector3(1, 1, 1), Vector3(-2, 1, 0.5f), Vector3(0.1f, -3, 0),
	};
	for (const Vector3 &d : directions) {
		P *n = node(1);
		n->set_direction(d);
		n->restart();
		n->step_for_test(0.01f);
		const Vector3 v = particle(n, 0).velocity;
		const Vector3 want = d.normalized();
		EXPECT_NEAR(v.x, want.x, 1e-4f) << String(d).utf8().get_data();
		EXPECT_NEAR(v.y, want.y, 1e-4f) << String(d).utf8().get_data();
		EXPECT_NEAR(v.z, want.z, 1e-4f) << String(d).utf8().get_data();
		n->queue_delete();
	}
}

// The cone's vertical edges follow the shaped spread around the direction
// (the table and its shaping are in spread_cone_edges.h).
TEST_F(CPUParticlesTest, VerticalSpreadIsShapedAroundTheDirection) {
	for (const SpreadConeEdges &c : SPREAD_CONE_EDGES) {
		SCOPED_TRACE(spread_cone_name(c));
		P *n = node(2000);
		n->set_direction(c.direction);
		n->set_spread(c.spread);
		n->set_flatness(c.flatness);
		n->set_explosiveness_ratio(1);
		n->restart();
		n->step_for_test(0.01f);
		float low = 90, high = -90;
		for (int i = 0; i < 2000; i++) {
			const float elevation = spread_cone_elevation(particle(n, i).velocity);
			low = MIN(low, elevation);
			high = MAX(high, elevation);
		}
		EXPECT_NEAR(low, c.low, SPREAD_CONE_TOLERANCE);
		EXPECT_NEAR(high, c.high, SPREAD_CONE_TOLERANCE);
		n->queue_delete();
	}
}

// An upright direction's spread is shaped as any other elevation: the
// share of 2000 particles within each 10 degrees of the vertical (the
// table and its shaping are in spread_cone_edges.h).
TEST_F(CPUParticlesTest, AnUprightSpreadIsShapedAsAnyElevation) {
	for (const UprightSpread &c : UPRIGHT_SPREADS) {
		SCOPED_TRACE(upright_spread_name(c));
		P *n = node(2000);
		n->set_direction(c.direction);
		n->set_spread(c.spread);
		n->set_explosiveness_ratio(1);
		n->restart();
		n->step_for_test(0.01f);
		int within[6] = {};
		for (int i = 0; i < 2000; i++) {
			const float off = upright_spread_off_vertical(particle(n, i).velocity);
			for (int k = 0; k < 6; k++) {
				within[k] += off < 10 * (k + 1) ? 1 : 0;
			}
		}
		for (int k = 0; k < 6; k++) {
			EXPECT_NEAR(within[k] / 2000.0f, c.within[k], UPRIGHT_SPREAD_TOLERANCE) << "within " << 10 * (k + 1);
		}
		n->queue_delete();
	}
}

TEST_F(CPUParticlesTest, FlatModeKeepsEveryParticleInTheXYPlane) {
	P *n = node(8);
	n->set_particle_flag(P::FLAG_DISABLE_Z, true);
	n->set_gravity(Vector3(0, -1, -5));
	n->set_direction(Vector3(1, 1, 1));
	n->set_spread(60);
	n->set_emission_shape(P::EMISSION_SHAPE_BOX);
	n->set_param(P::PARAM_ORBIT_VELOCITY, 0.5f);
	n->set_param(P::PARAM_TANGENTIAL_ACCEL, 2);
	for (int i = 0; i < 20; i++) {
		n->step_for_test(0.07f);
		for (int k = 0; k < 8; k++) {
			const P::Particle p = particle(n, k);
			ASSERT_EQ(p.transform.origin.z, 0) << i << " " << k;
			ASSERT_EQ(p.velocity.z, 0) << i << " " << k;
		}
	}
}

TEST_F(CPUParticlesTest, ScaleHasAFloorAndAlignmentKeepsAUnitYAtRest) {
	P *n = node(1);
	n->set_param(P::PARAM_SCALE, 0);
	n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 0);
	n->set_particle_flag(P::FLAG_ALIGN_Y_TO_VELOCITY, true);
	n->restart();
	n->step_for_test(0.1f);
	const Basis b = particle(n, 0).transform.basis;
	EXPECT_NEAR(b.get_axis(1).length(), 0.000001f, 1e-9f);
	n->set_param(P::PARAM_SCALE, 1);
	n->step_for_test(0.1f);
	EXPECT_NEAR(particle(n, 0).transform.basis.get_axis(1).length(), 1, 1e-5f);
}

TEST_F(CPUParticlesTest, OneShotStopsAtTheFirstWrapAndThenGoesIdle) {
	P *n = node(2);
	n->set_one_shot(true);
	drive(n, 0.6f);
	EXPECT_EQ(active_count(n), 2);
	drive(n, 0.6f); // the wrap: slot 0 is due and becomes inactive
	EXPECT_FALSE(n->is_emitting());
	EXPECT_EQ(active_count(n), 1);
	EXPECT_EQ(word(n, 0, 0), 0);
	drive(n, 0.6f);
	EXPECT_EQ(active_count(n), 0);
	for (int i = 0; i < 3; i++) {
		drive(n, 0.6f);
	}
	EXPECT_FALSE(n->is_processing_internal());
	EXPECT_FALSE(n->is_redraw_connected());
	EXPECT_EQ(n->get_system_time(), 0);
}

TEST_F(CPUParticlesTest, FixedRateCarriesTheRemainderAndPreProcessRunsAhead) {
	P *n = node(4);
	n->set_fixed_fps(10);
	n->restart(); // runs one update of delta 0 outside a frame: 0.001 carried
	drive(n, 0.05f);
	EXPECT_EQ(n->get_system_time(), 0); // no step due yet
	drive(n, 0.05f);
	EXPECT_NEAR(n->get_system_time(), 0.1f, 1e-6f);
	drive(n, 5.0f); // clamped to 0.1 s
	EXPECT_NEAR(n->get_system_time(), 0.2f, 1e-6f);

	P *pre = node(4);
	pre->set_pre_process_time(0.52f);
	pre->set_fixed_fps(20);
	pre->restart();
	// Steps of 0.05 while the remaining time stays >= 0: eleven of them.
	EXPECT_NEAR(pre->get_system_time(), 0.55f, 1e-5f);
	EXPECT_EQ(active_count(pre), 3);
}

// A long frame at a fast fixed rate runs every step of its 0.1 s: the
// same motion at 50000 and 100000 steps a second (cut at 1000 steps, the
// one moved half as far as the other and both far short).
TEST_F(CPUParticlesTest, AFastFixedRateRunsEveryStepOfALongFrame) {
	for (int fps : { 50000, 100000 }) {
		P *n = node(1);
		n->set_fixed_fps(fps);
		n->restart(); // an update of delta 0 outside a frame: 0.001 s
		drive(n, 5.0f); // counted as 0.1 s
		EXPECT_NEAR(n->get_system_time(), 0.101f, 1e-4f) << fps;
		EXPECT_NEAR(particle(n, 0).transform.origin.z, 0.101f, 1e-4f) << fps;
		n->queue_delete();
	}
}

TEST_F(CPUParticlesTest, HiddenNodeStandsStill) {
	P *n = node(4);
	drive(n, 0.3f);
	const float t = n->get_system_time();
	n->hide();
	n->update_for_test();
	EXPECT_EQ(n->get_system_time(), t);
	EXPECT_FALSE(n->is_redraw_connected());
	n->show();
	drive(n, 0.1f);
	EXPECT_NEAR(n->get_system_time(), t + 0.1f, 1e-6f);
	EXPECT_TRUE(n->is_redraw_connected());
}

TEST_F(CPUParticlesTest, InstanceBufferHoldsRowsColorBytesAndCustomData) {
	P *n = node(2);
	n->set_color(Color(1.5f, -0.2f, 0.999f, 1));
	n->set_param(P::PARAM_ANIM_OFFSET, 0.25f);
	drive(n, 0.2f); // only slot 0 is due
	const P::Particle p = particle(n, 0);
	ASSERT_TRUE(p.active);
	for (int row = 0; row < 3; row++) {
		for (int col = 0; col < 3; col++) {
			EXPECT_EQ(word(n, 0, row * 4 + col), p.transform.basis.elements[row][col]);
		}
		EXPECT_EQ(word(n, 0, row * 4 + 3), p.transform.origin[row]);
	}
	EXPECT_NEAR(word(n, 0, 11), 0.2f, 1e-6f);
	const float w12 = word(n, 0, 12);
	uint8_t bytes[4];
	memcpy(bytes, &w12, 4);
	EXPECT_EQ(bytes[0], 255);
	EXPECT_EQ(bytes[1], 0);
	EXPECT_EQ(bytes[2], 254);
	EXPECT_EQ(bytes[3], 255);
	EXPECT_EQ(word(n, 0, 13), p.custom[0]);
	EXPECT_EQ(word(n, 0, 14), 0); // emitted in this step: phase 0
	EXPECT_FLOAT_EQ(word(n, 0, 15), 0.25f);
	EXPECT_EQ(word(n, 0, 16), 0);
	// The inactive slot draws at zero size.
	for (int w = 0; w < 12; w++) {
		EXPECT_EQ(word(n, 1, w), 0) << w;
	}
}

TEST_F(CPUParticlesTest, OneHandOverPerRefreshAndTheServerCallsOfTheNode) {
	P *n = node(2);
	record();
	drive(n, 0.1f);
	drive(n, 0.1f);
	n->hand_over_for_test();
	n->hand_over_for_test();
	EXPECT_EQ(spy->count("multimesh_set_as_bulk_array"), 1);

	spy->clear();
	Ref<ArrayMesh> mesh;
	mesh.instance();
	n->set_mesh(mesh);
	n->set_mesh(mesh);
	const std::string set_mesh = "multimesh_set_mesh(" + spy_rid(n->get_multimesh_rid()) + ", " + spy_rid(mesh->get_rid()) + ")";
	EXPECT_EQ(spy->with("multimesh_set_mesh"), std::vector<std::string>({ set_mesh, set_mesh }));

	spy->clear();
	n->set_amount(3);
	EXPECT_EQ(spy->with("multimesh_allocate"),
			std::vector<std::string>({ "multimesh_allocate(" + spy_rid(n->get_multimesh_rid()) + ", 3, 1, 1, 2)" }));
	EXPECT_EQ(active_count(n), 0);
	EXPECT_EQ(n->get_instance_buffer().size(), 3 * 17);

	spy->clear();
	n->get_parent()->remove_child(n);
	EXPECT_EQ(spy->with("multimesh_set_visible_instances"),
			std::vector<std::string>({ "multimesh_set_visible_instances(" + spy_rid(n->get_multimesh_rid()) + ", 0)" }));
	memdelete(n);
}

// The arrays of a new amount may be refused (see refused_amount.h): the
// node keeps its amount and particles, and its next refresh fills the
// buffer it kept.
TEST_F(CPUParticlesTest, RefusedAmountKeepsTheParticlesAndTheAmount) {
	P *n = node(4);
	drive(n, 0.5f);
	expect_refused_amount_keeps_the_pool(n, &P::get_instance_buffer, errors);
	ASSERT_EQ(n->get_amount(), 4);
	errors.clear();
	drive(n, 0.25f);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_EQ(n->get_instance_buffer().size(), 4 * P::INSTANCE_FLOATS);
}

TEST_F(CPUParticlesTest, DrawOrdersSortTheSlots) {
	// Lifetime: after the wrap particle 0 is the youngest, so slots show 1, 2, 0.
	P *n = node(3);
	n->set_draw_order(P::DRAW_ORDER_LIFETIME);
	for (float d : { 0.2f, 0.2f, 0.4f, 0.3f }) {
		drive(n, d); // ages 0, 0.7 and 0.3 at the end
	}
	const PoolVector<P::Particle> ps = n->get_particles();
	const int expected[] = { 1, 2, 0 };
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(word(n, k, 11), ps[expected[k]].transform.origin.z) << k;
	}

	// View depth with the camera's Z axis along +Z: ascending z.
	Camera *camera = memnew(Camera);
	root()->add_child(camera);
	camera->make_current();
	P *d = node(3);
	d->set_draw_order(P::DRAW_ORDER_VIEW_DEPTH);
	for (float t : { 0.2f, 0.2f, 0.4f, 0.3f }) {
		drive(d, t);
	}
	EXPECT_LT(word(d, 0, 11), word(d, 1, 11));
	EXPECT_LT(word(d, 1, 11), word(d, 2, 11));
}

TEST_F(CPUParticlesTest, GlobalParticlesStayInTheWorldWhenTheNodeMoves) {
	P *n = node(2);
	n->set_use_local_coordinates(false);
	n->set_draw_order(P::DRAW_ORDER_LIFETIME);
	n->translate(Vector3(10, 0, 0));
	flush();
	drive(n, 0.7f);
	const Vector3 world = particle(n, 0).transform.origin;
	EXPECT_NEAR(world.x, 10, 1e-5f); // emitted at the node's origin in world space
	n->translate(Vector3(3, 0, 0));
	flush();
	// Slot 0 shows the oldest particle, now 3 units to the node's left.
	EXPECT_NEAR(word(n, 0, 3), world.x - 13, 1e-5f);
	EXPECT_NEAR(word(n, 0, 11), world.z, 1e-5f);
}

TEST_F(CPUParticlesTest, SettingsDecideWhichPropertiesAreStored) {
	P *n = node(1);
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
	const struct {
		P::EmissionShape shape;
		int radius, extents, points, colors, normals;
	} cases[] = {
		{ P::EMISSION_SHAPE_POINT, 0, 0, 0, 0, 0 },
		{ P::EMISSION_SHAPE_SPHERE, 7, 0, 0, 0, 0 },
		{ P::EMISSION_SHAPE_BOX, 0, 7, 0, 0, 0 },
		{ P::EMISSION_SHAPE_POINTS, 0, 0, 7, 7, 0 },
		{ P::EMISSION_SHAPE_DIRECTED_POINTS, 0, 0, 7, 7, 7 },
	};
	for (const auto &c : cases) {
		n->set_emission_shape(c.shape);
		EXPECT_EQ(usage("emission_sphere_radius"), c.radius) << c.shape;
		EXPECT_EQ(usage("emission_box_extents"), c.extents) << c.shape;
		EXPECT_EQ(usage("emission_points"), c.points) << c.shape;
		EXPECT_EQ(usage("emission_colors"), c.colors) << c.shape;
		EXPECT_EQ(usage("emission_normals"), c.normals) << c.shape;
	}
	EXPECT_EQ(usage("emission_shape"), 65543);
	EXPECT_EQ(usage("orbit_velocity_curve"), 0);
	n->set_particle_flag(P::FLAG_DISABLE_Z, true);
	EXPECT_EQ(usage("orbit_velocity_curve"), 7);
	Ref<Gradient> ramp;
	ramp.instance();
	n->set_color_ramp(ramp);
	EXPECT_EQ(usage("color"), 0);
	n->set_color_ramp(Ref<Gradient>());
	EXPECT_EQ(usage("color"), 7);

	errors.clear();
	n->set("flag_rotate_y", true);
	EXPECT_TRUE(n->get_particle_flag(P::FLAG_ROTATE_Y));
	n->set("anim_offset_random", 0.5f);
	EXPECT_EQ(n->get_param_randomness(P::PARAM_ANIM_OFFSET), 0.5f);
	n->set_param(P::PARAM_MAX, 5);
	EXPECT_TRUE(errors.has("Index p_param = 12 is out of bounds (PARAM_MAX = 12)."));
	EXPECT_EQ(n->get_param(P::Parameter(-1)), 0);
	n->set_emission_shape(P::EMISSION_SHAPE_MAX);
	EXPECT_TRUE(errors.has("Index p_shape = 5 is out of bounds (EMISSION_SHAPE_MAX = 5)."));
	EXPECT_EQ(n->get_emission_shape(), P::EMISSION_SHAPE_DIRECTED_POINTS);
}

TEST_F(CPUParticlesTest, FreshCurvesGetTheParameterRange) {
	P *n = node(1);
	const struct {
		P::Parameter param;
		bool adjusted;
		float min, max;
	} cases[] = {
		{ P::PARAM_DAMPING, true, 0, 100 },
		{ P::PARAM_ANGULAR_VELOCITY, true, -360, 360 },
		{ P::PARAM_SCALE, false, 0, 1 },
		{ P::PARAM_INITIAL_LINEAR_VELOCITY, false, 0, 1 },
	};
	for (const auto &c : cases) {
		Ref<Curve> curve;
		curve.instance();
		n->set_param_curve(c.param, curve);
		EXPECT_EQ(n->get_param_curve(c.param), curve);
		EXPECT_EQ(curve->get_point_count(), c.adjusted ? 2 : 0) << c.param;
		EXPECT_EQ(curve->get_min_value(), c.min) << c.param;
		EXPECT_EQ(curve->get_max_value(), c.max) << c.param;
	}
	// An edited curve is left as it is, also when set again.
	Ref<Curve> edited;
	edited.instance();
	edited->add_point(Vector2(0.5f, 0.25f));
	n->set_param_curve(P::PARAM_DAMPING, edited);
	n->set_param_curve(P::PARAM_DAMPING, edited);
	EXPECT_EQ(edited->get_point_count(), 1);
	EXPECT_EQ(edited->get_max_value(), 1);
}

TEST_F(CPUParticlesTest, WarningListsTheMissingMeshAndParticleMaterial) {
	P *n = node(1);
	EXPECT_EQ(n->get_configuration_warning(), "- ");
	n->set_param(P::PARAM_ANIM_SPEED, 1);
	EXPECT_EQ(n->get_configuration_warning(), "- \n- ");

	Ref<SpatialMaterial> billboard;
	billboard.instance();
	billboard->set_billboard_mode(SpatialMaterial::BILLBOARD_PARTICLES);
	Ref<SpatialMaterial> plain;
	plain.instance();
	const struct {
		Ref<Material> first, second;
		const char *warning;
	} cases[] = {
		{ billboard, plain, "- " }, // the last surface decides
		{ plain, billboard, "" },
	};
	for (const auto &c : cases) {
		Ref<ArrayMesh> mesh;
		mesh.instance();
		for (const Ref<Material> &m : { c.first, c.second }) {
			Array arrays;
			arrays.resize(Mesh::ARRAY_MAX);
			PoolVector<Vector3> vertices;
			vertices.push_back(Vector3());
			vertices.push_back(Vector3(1, 0, 0));
			vertices.push_back(Vector3(0, 1, 0));
			arrays[Mesh::ARRAY_VERTEX] = vertices;
			mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
			mesh->surface_set_material(mesh->get_surface_count() - 1, m);
		}
		n->set_mesh(mesh);
		EXPECT_EQ(n->get_configuration_warning(), c.warning);
	}
}

TEST_F(CPUParticlesTest, ZeroSpeedScaleStopsTheClockButStillRecolors) {
	P *n = node(2);
	drive(n, 0.3f);
	const P::Particle before = particle(n, 0);
	ASSERT_TRUE(before.active);
	n->set_speed_scale(0);
	n->set_color(Color(0, 0, 1, 0.5f));
	drive(n, 0.3f);
	const P::Particle after = particle(n, 0);
	EXPECT_NEAR(n->get_system_time(), 0.3f, 1e-6f);
	EXPECT_EQ(after.time, before.time);
	EXPECT_EQ(after.transform.origin, before.transform.origin);
	EXPECT_EQ(after.color.a, 0.5f);
	EXPECT_NEAR(after.color.b, 1, 1e-5f);
	EXPECT_EQ(active_count(n), 1);
}

TEST_F(CPUParticlesTest, ShortLivedParticlesAreEmittedAgainOutsideTheirSlot) {
	// Half the particles' own lifetimes are below 0.5 s; they restart as
	// soon as their age passes it, so no live one is ever older.
	P *n = node(8);
	n->set_lifetime_randomness(1);
	int restarts = 0;
	PoolVector<P::Particle> prev = n->get_particles();
	for (int i = 0; i < 30; i++) {
		n->step_for_test(0.05f);
		const PoolVector<P::Particle> ps = n->get_particles();
		for (int k = 0; k < ps.size(); k++) {
			if (ps[k].active) {
				EXPECT_LE(ps[k].time, ps[k].lifetime + 0.05f) << i << " " << k;
			}
			restarts += (prev[k].active && ps[k].seed != prev[k].seed) ? 1 : 0;
		}
		prev = ps;
	}
	// Slot restarts alone would be 8 in the 1.5 s after the first cycle.
	EXPECT_GT(restarts, 8);
}

} // namespace

} // namespace QV_TEST_UNIT
