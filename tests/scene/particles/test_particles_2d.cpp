// Particles2D over the working rendering server and the recording driver,
// whose storage keeps every particles setting it is sent: the calls of a
// new node in order, each property reaching the server, the guards, the box
// and transform in 3D terms, the process material made 2D, one-shot
// emission, restarts, pauses and the configuration warning.

#include "scene/particles/particles_2d.h"

#include "core/object/class_db.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/texture_curve.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/support/test_os.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

using P2 = Particles2D;
using State = RasterizerRecordingParticles;

// Drives Particles2D nodes and reads back what arrived in the recording storage, either as a log
// of calls or as the state kept for the node's RID. Most tests take a node from the fixture,
// change it and compare that state, running a frame or flushing transforms where the node acts
// only then. The one-shot test also writes to the state, playing the server's part when a cycle
// ends.
class Particles2DTest : public Canvas2DFixture {
protected:
	RasterizerRecording *driver() { return RasterizerRecording::last_created; }
	RasterizerStorageRecording *storage() { return static_cast<RasterizerStorageRecording *>(RedoruRezizeGlobals::storage); }
	// Returns a reference to the live record, so it shows later changes too and must not be used
	// after the node is deleted.
	const State &state(const P2 *p_node) { return *storage()->get_particles(p_node->get_particles_rid()); }
	// The particles calls logged while p_body runs.
	std::vector<std::string> particles_calls(const std::function<void()> &p_body) {
		driver()->log.enabled = true;
		// Clearing the log drops earlier calls, such as those of the fixture, so the result holds
		// only what p_body caused.
		driver()->log.calls = Vector<String>();
		p_body();
		driver()->log.enabled = false;
		std::vector<std::string> out;
		for (int i = 0; i < driver()->log.calls.size(); i++) {
			const std::string call = driver()->log.calls[i].utf8().get_data();
			// The prefix "particles_" is 10 characters long; calls to other parts of the driver
			// are left out.
			if (call.compare(0, 10, "particles_") == 0) {
				out.push_back(call);
			}
		}
		return out;
	}
	// The tree owns the node, so tests that use this helper do not delete it.
	P2 *node() {
		P2 *n = memnew(P2);
		root()->add_child(n);
		return n;
	}
};

TEST_F(Particles2DTest, ANewNodeSendsEverySettingOnceInOrder) {
	P2 *n = nullptr;
	// The node is built inside the callback so that the calls of its constructor are logged.
	const std::vector<std::string> calls = particles_calls([&] { n = memnew(P2); });
	// The order matters as well as the values. Setting one-shot to false asks whether the system
	// is emitting and, as it is, restarts it; that is why a query and a restart follow the second
	// call.
	const std::vector<std::string> expected = {
		"particles_set_emitting True",
		"particles_set_one_shot False",
		"particles_get_emitting",
		"particles_restart",
		"particles_set_amount 8",
		"particles_set_lifetime 1",
		"particles_set_fixed_fps 0",
		"particles_set_fractional_delta True",
		"particles_set_pre_process_time 0",
		"particles_set_explosiveness_ratio 0",
		"particles_set_randomness_ratio 0",
		"particles_set_custom_aabb -100, -100, 0 - 200, 200, 0",
		"particles_set_use_local_coordinates True",
		"particles_set_draw_order 0",
		"particles_set_speed_scale 1",
	};
	EXPECT_EQ(calls, expected);
	EXPECT_TRUE(n->is_emitting());
	// Internal processing is needed only to watch for the end of a one-shot cycle, and a new node
	// is not one-shot.
	EXPECT_FALSE(n->is_processing_internal());
	// Local coordinates are on, so moving the node need not be reported to the server.
	EXPECT_FALSE(n->is_transform_notification_enabled());
	EXPECT_EQ(n->get_amount(), 8);
	EXPECT_EQ(n->get_lifetime(), 1.0f);
	EXPECT_FALSE(n->get_one_shot());
	EXPECT_EQ(n->get_speed_scale(), 1.0f);
	EXPECT_TRUE(n->get_fractional_delta());
	EXPECT_TRUE(n->get_use_local_coordinates());
	EXPECT_EQ(n->get_visibility_rect(), Rect2(-100, -100, 200, 200));
	EXPECT_EQ(n->get_draw_order(), P2::DRAW_ORDER_INDEX);
	EXPECT_FALSE(n->get_process_material().is_valid());
	EXPECT_FALSE(n->get_texture().is_valid());
	EXPECT_FALSE(n->get_normal_map().is_valid());
	EXPECT_FALSE(state(n).process_material.is_valid());
	// The RID is copied first because the node cannot be asked for it once deleted.
	const RID rid = n->get_particles_rid();
	memdelete(n);
	EXPECT_EQ(storage()->get_particles(rid), nullptr); // freed with the node
}

// Each property by name, as scene files and scripts set it, reaches the
// server unchanged (no setter clamps what its hint suggests).
TEST_F(Particles2DTest, EveryPropertyReachesTheServer) {
	P2 *n = node();
	// Each case pairs a value set by property name with a test of the server's record; the loop
	// also reads the value back through the node.
	struct Case {
		const char *property;
		Variant value;
		std::function<bool(const State &)> holds;
	};
	// The fractions used here are exact in a float, so == is enough. draw_order goes to 1 before 0
	// because 0 is the default, and setting it first would prove nothing.
	const Case cases[] = {
		{ "emitting", false, [](const State &s) { return !s.emitting; } },
		{ "amount", 2000000, [](const State &s) { return s.amount == 2000000; } },
		{ "lifetime", 700.5, [](const State &s) { return s.lifetime == 700.5f; } },
		{ "one_shot", true, [](const State &s) { return s.one_shot; } },
		{ "preprocess", 3.25, [](const State &s) { return s.pre_process_time == 3.25f; } },
		{ "speed_scale", 100.0, [](const State &s) { return s.speed_scale == 100.0f; } },
		{ "explosiveness", 1.5, [](const State &s) { return s.explosiveness == 1.5f; } },
		{ "randomness", -0.5, [](const State &s) { return s.randomness == -0.5f; } },
		{ "fixed_fps", 30, [](const State &s) { return s.fixed_fps == 30; } },
		{ "fract_delta", false, [](const State &s) { return !s.fractional_delta; } },
		{ "visibility_rect", Rect2(10, 20, 30, 40), [](const State &s) { return s.current_aabb == AABB(Vector3(10, 20, 0), Vector3(30, 40, 0)); } },
		{ "local_coords", false, [](const State &s) { return !s.use_local_coordinates; } },
		{ "draw_order", 1, [](const State &s) { return s.draw_order == RedoruRezize::PARTICLES_DRAW_ORDER_LIFETIME; } },
		{ "draw_order", 0, [](const State &s) { return s.draw_order == RedoruRezize::PARTICLES_DRAW_ORDER_INDEX; } },
	};
	// All cases share one node and their values stay set; the guards below rely on the amount of
	// 2000000 and the lifetime of 700.5 left here.
	for (const Case &c : cases) {
		n->set(c.property, c.value);
		EXPECT_TRUE(c.holds(state(n))) << c.property;
		EXPECT_EQ(n->get(c.property), c.value) << c.property;
	}
	// A ShaderMaterial is passed on as it is; the changes made to a default ParticlesMaterial have
	// their own test.
	Ref<ShaderMaterial> shader_material;
	shader_material.instance();
	n->set("process_material", shader_material);
	EXPECT_EQ(state(n).process_material, shader_material->get_rid());
	n->set_process_material(Ref<Material>());
	EXPECT_FALSE(state(n).process_material.is_valid());

	ErrorCapture errs;
	n->set_amount(0);
	n->set_lifetime(0.0f);
	EXPECT_TRUE(errs.has("Condition \"p_amount < 1\" is true."));
	EXPECT_TRUE(errs.has("Condition \"p_lifetime <= 0\" is true."));
	// A refused value leaves the old one in place, in the node and in the server.
	EXPECT_EQ(n->get_amount(), 2000000);
	EXPECT_EQ(state(n).lifetime, 700.5f);
	// The lower limit is zero itself, so a very short lifetime is accepted.
	n->set_lifetime(0.01f);
	EXPECT_EQ(state(n).lifetime, 0.01f);
}

// One draw command carries the textures; each texture change and the box
// redraw it.
TEST_F(Particles2DTest, DrawsThroughItsCanvasItemWithBothTextures) {
	P2 *n = node();
	frame();
	ASSERT_EQ(command_count(n), 1);
	const auto *cmd = command<RasterizerCanvas::Item::CommandParticles>(n, 0);
	EXPECT_EQ(cmd->particles, n->get_particles_rid());
	EXPECT_FALSE(cmd->texture.is_valid());
	EXPECT_FALSE(cmd->normal_map.is_valid());
	// Drawing the node is also what asks the server to process the particles.
	EXPECT_GE(state(n).process_requests, 1);

	const Ref<SizedTexture> tex = texture(4, 4);
	const Ref<SizedTexture> normals = texture(4, 4);
	n->set_texture(tex);
	n->set_normal_map(normals);
	frame();
	// The redraw replaces the command and does not add a second one.
	ASSERT_EQ(command_count(n), 1);
	// Fetched again because the redraw rebuilt the item's commands, so the earlier pointer no
	// longer describes them.
	cmd = command<RasterizerCanvas::Item::CommandParticles>(n, 0);
	EXPECT_EQ(cmd->texture, tex->get_rid());
	EXPECT_EQ(cmd->normal_map, normals->get_rid());
	EXPECT_TRUE(state(n).draw_pass_meshes.empty()); // the textures travel with the command only
}

TEST_F(Particles2DTest, AParticlesMaterialWithItsDefaultsIsMadeTwoDimensional) {
	struct Case {
		const char *what;
		Vector3 gravity;
		// flat_already is the state of the Z flag before the node sees the material; adapted tells
		// whether the node is expected to change the material.
		bool flat_already;
		bool adapted;
	};
	// Both conditions must hold for a change: gravity exactly at its default and the Z flag still
	// off. The second row differs from the default only in z, and the third only in the flag.
	const Case cases[] = {
		{ "defaults", Vector3(0, -9.8, 0), false, true },
		{ "another gravity", Vector3(0, -9.8, 1), false, false },
		{ "z already off", Vector3(0, -9.8, 0), true, false },
	};
	P2 *n = node();
	for (const Case &c : cases) {
		Ref<ParticlesMaterial> m;
		// The node writes into the material it is given, so each case needs a new one.
		m.instance();
		m->set_gravity(c.gravity);
		m->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, c.flat_already);
		n->set_process_material(m);
		// An adapted material goes from (0, -9.8, 0) to (0, 98, 0): the sign turns because y
		// points down in 2D, and the size grows tenfold to suit pixels.
		EXPECT_EQ(m->get_gravity(), c.adapted ? Vector3(0, 98, 0) : c.gravity) << c.what;
		EXPECT_EQ(m->get_flag(ParticlesMaterial::FLAG_DISABLE_Z), c.adapted || c.flat_already) << c.what;
		EXPECT_EQ(state(n).process_material, m->get_rid()) << c.what;
	}
	Ref<ParticlesMaterial> fresh;
	fresh.instance();
	EXPECT_EQ(fresh->get_gravity(), Vector3(0, -9.8, 0)); // the defaults the node looks for
}

// In world space the node's global transform goes as the emission
// transform, z kept; in local space, or outside the tree, nothing goes.
TEST_F(Particles2DTest, EmissionTransformFollowsTheNodeInWorldSpace) {
	P2 *outside = memnew(P2);
	outside->set_position(Vector2(5, 5));
	outside->set_use_local_coordinates(false);
	// Still the identity, although the node has moved and uses world space, because it is not in a
	// tree.
	EXPECT_EQ(state(outside).emission_transform, Transform());
	memdelete(outside);

	P2 *n = node();
	tree->flush_transform_notifications(); // the one every canvas item gets on entering
	// The baseline is taken after the flush, so the transform sent on entering is not mistaken for
	// the effect of the move below.
	const Transform entered = state(n).emission_transform;
	n->set_position(Vector2(30, 40));
	tree->flush_transform_notifications();
	EXPECT_EQ(state(n).emission_transform, entered); // local coordinates: nothing
	n->set_use_local_coordinates(false);
	// Switching to world space sends the current transform itself; without that, the server would
	// keep the old one until the node moved again.
	EXPECT_EQ(state(n).emission_transform.origin, Vector3(30, 40, 0)); // at once
	n->set_rotation(Math_PI / 2);
	n->set_position(Vector2(7, -3));
	// Both changes above are delivered by this one flush.
	tree->flush_transform_notifications();
	const Transform xf = state(n).emission_transform;
	EXPECT_EQ(xf.origin, Vector3(7, -3, 0));
	// A quarter turn takes x to (0, 1) and y to (-1, 0). These axes are compared approximately
	// because the cosine of a rounded quarter turn is not exactly 0; the z axis is not touched and
	// can be compared exactly.
	EXPECT_TRUE(xf.basis.get_axis(0).is_equal_approx(Vector3(0, 1, 0)));
	EXPECT_TRUE(xf.basis.get_axis(1).is_equal_approx(Vector3(-1, 0, 0)));
	EXPECT_EQ(xf.basis.get_axis(2), Vector3(0, 0, 1));
}

TEST_F(Particles2DTest, OneShotRestartAndPause) {
	P2 *n = node();
	// A writable pointer to the same record the node talks to, valid while the node lives.
	State *s = storage()->get_particles_for_write(n->get_particles_rid());
	// One-shot while emitting watches for the end of the cycle.
	n->set_one_shot(true);
	EXPECT_TRUE(n->is_processing_internal());
	frame();
	// The server still reports emission, so the node goes on watching after a frame.
	EXPECT_TRUE(n->is_processing_internal());
	s->emitting = false; // the server ends the cycle
	// The node learns of the end only in its next internal process step, where it also stops
	// watching.
	frame();
	EXPECT_FALSE(n->is_processing_internal());
	EXPECT_FALSE(n->is_emitting());

	// A restart emits again without watching.
	const int restarts = s->restarts;
	n->restart();
	EXPECT_TRUE(s->emitting);
	EXPECT_EQ(s->restarts, restarts + 1);
	EXPECT_FALSE(n->is_processing_internal());
	// One-shot is still on, so asking for emission through this setter turns the watch back on,
	// which restart() did not.
	n->set_emitting(true);
	EXPECT_TRUE(n->is_processing_internal());

	// Leaving one-shot restarts a running emitter, not a stopped one.
	n->set_one_shot(false);
	// One restart came from restart() and one from leaving one-shot while emitting.
	EXPECT_EQ(s->restarts, restarts + 2);
	EXPECT_FALSE(n->is_processing_internal());
	n->set_emitting(false);
	n->set_one_shot(false);
	EXPECT_EQ(s->restarts, restarts + 2);

	n->set_speed_scale(2.5f);
	tree->set_pause(true);
	// Pausing stops the simulation by sending a speed of 0; the node keeps its own 2.5.
	EXPECT_EQ(s->speed_scale, 0.0f);
	n->set_speed_scale(3.0f); // sent as is, paused or not
	EXPECT_EQ(s->speed_scale, 3.0f);
	tree->set_pause(false);
	EXPECT_EQ(s->speed_scale, 3.0f);
	// A node that processes during a pause is not slowed, so the speed must stay at 3 through the
	// next one.
	n->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->set_pause(true);
	EXPECT_EQ(s->speed_scale, 3.0f);
	tree->set_pause(false);

	s->current_aabb = AABB(Vector3(1, 2, 3), Vector3(4, 5, 6));
	// The box loses its z part: position (1, 2, 3) and size (4, 5, 6) become Rect2(1, 2, 4, 5).
	EXPECT_EQ(n->capture_rect(), Rect2(1, 2, 4, 5));
}

TEST_F(Particles2DTest, ConfigurationWarning) {
	// The warning depends on the video driver, which the test OS lets each case choose.
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	P2 *n = node();
	Ref<ParticlesMaterial> animated;
	animated.instance();
	animated->set_param(ParticlesMaterial::PARAM_ANIM_SPEED, 1.0f);
	Ref<ParticlesMaterial> curved;
	curved.instance();
	// Only the offset's curve is set and its number is left alone, so this covers a material
	// animated by its texture.
	curved->set_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET, Ref<Texture>(memnew(CurveTexture)));
	Ref<ParticlesMaterial> still;
	still.instance();
	Ref<CanvasItemMaterial> frames_on;
	frames_on.instance();
	frames_on->set_particles_animation(true);
	Ref<CanvasItemMaterial> frames_off;
	frames_off.instance();
	// process is the material that moves the particles, and own is the canvas item material on the
	// node that has to play the frames.
	struct Case {
		const char *what;
		int driver;
		Ref<Material> process;
		Ref<Material> own;
		const char *warning;
	};
	// Animated particles get "- " when the node has no material or one with particle animation
	// off. A ShaderMaterial on the node is accepted without a look at what its shader does.
	const Case cases[] = {
		{ "the GLES2 driver", OS::VIDEO_DRIVER_GLES2, Ref<Material>(), Ref<Material>(), "" },
		{ "no process material", OS::VIDEO_DRIVER_GLES3, Ref<Material>(), Ref<Material>(), "- " },
		{ "animated frames without a node material", OS::VIDEO_DRIVER_GLES3, animated, Ref<Material>(), "- " },
		{ "a frame offset curve with frames off", OS::VIDEO_DRIVER_GLES3, curved, frames_off, "- " },
		{ "animated frames with frames on", OS::VIDEO_DRIVER_GLES3, animated, frames_on, "" },
		{ "animated frames with a shader material", OS::VIDEO_DRIVER_GLES3, animated, Ref<Material>(memnew(ShaderMaterial)), "" },
		{ "nothing animated", OS::VIDEO_DRIVER_GLES3, still, Ref<Material>(), "" },
	};
	for (const Case &c : cases) {
		os->video_driver = c.driver;
		n->set_process_material(c.process);
		n->set_material(c.own);
		EXPECT_EQ(n->get_configuration_warning(), String(c.warning)) << c.what;
	}
	// The OS object is shared beyond this test, so the driver is left at GLES3 whatever the last
	// case chose.
	os->video_driver = OS::VIDEO_DRIVER_GLES3;
}

} // namespace

} // namespace QV_TEST_UNIT
