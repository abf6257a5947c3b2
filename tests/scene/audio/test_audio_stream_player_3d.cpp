// AudioStreamPlayer3D in a real tree over the test driver and the real 3D
// physics server: the attenuation laws, the speaker panning and distance
// fall-off read back from the listener table and from the exact frames a
// mix step adds to the buses, the emission cone, Doppler, reverb sends and
// bus overrides of an area around the node, ramps and viewport matching
// between steps, pauses, the end of a stream, and the script interface.

#include "scene/audio/audio_stream_player_3d.h"

#include "core/os/engine.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/main/viewport.h"
#include "scene/physics_3d/area.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "tests/scene/audio/tone_stream.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/error_capture.h"

#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

using Frames = std::vector<AudioFrame>;

const float HALF_SQRT2 = 0.70710678f;

// The stereo pan of a unit direction, worked out by hand from the
// speaker-placement law: both speakers share an effective count of 1.5.
AudioFrame stereo_pan(const Vector3 &p_dir) {
	const Vector3 fl(-HALF_SQRT2, 0, -HALF_SQRT2), fr(HALF_SQRT2, 0, -HALF_SQRT2);
	const double gl = 0.5 * std::pow(1.0 + fl.dot(p_dir), 4.0) / 1.5;
	const double gr = 0.5 * std::pow(1.0 + fr.dot(p_dir), 4.0) / 1.5;
	const double s = std::sqrt(gl * gl + gr * gr);
	return AudioFrame(float(gl / s), float(gr / s));
}

float db_to_linear(double p_db) {
	return float(std::exp(p_db * 0.11512925464970228));
}

class AudioStreamPlayer3DTest : public Physics3DFixture {
protected:
	AudioTestDriver driver;
	AudioServer *audio = nullptr;
	Ref<ToneStream> tone;
	Camera *camera = nullptr;
	AudioStreamPlayer3D *player = nullptr;

	void SetUp() override {
		Physics3DFixture::SetUp();
		ToneStream::register_once();
		driver.set_singleton();
		audio = memnew(AudioServer);
		audio->init();
		root()->set_as_audio_listener(true);
		camera = memnew(Camera);
		root()->add_child(camera);
		camera->make_current();
		tone.instance();
		player = memnew(AudioStreamPlayer3D);
		player->set_name("Player");
		player->set_stream(tone);
		player->set_attenuation_filter_db(0); // an identity shelf: frames are exact
		root()->add_child(player);
		LogNode *log = add(root(), "Log");
		player->connect("finished", log, "_on_signal", varray("finished"));
	}
	void TearDown() override {
		player->queue_delete();
		frame();
		tone.unref();
		memdelete(audio);
		Physics3DFixture::TearDown();
	}
	Frames step() {
		const std::vector<int32_t> raw = driver.process(1024);
		Frames out;
		for (size_t i = 0; i < raw.size(); i += 2) {
			out.push_back(AudioFrame((raw[i] >> 11) / 1048575.0f, (raw[i + 1] >> 11) / 1048575.0f));
		}
		return out;
	}
	Frames start_and_mix() {
		player->stop();
		player->play();
		physics_frame();
		return step();
	}
	const AudioStreamPlayer3D::ListenerTable &table() { return player->get_last_listener_table(); }
	ToneStreamPlayback *playback() { return Object::cast_to<ToneStreamPlayback>(player->get_stream_playback().ptr()); }
	size_t finished_count() { return scene_log_with("finished").size(); }
	Area *make_area(const Vector3 &p_at, const Vector3 &p_extents) {
		Area *area = memnew(Area);
		const uint32_t owner = area->create_shape_owner(area);
		area->shape_owner_add_shape(owner, box_shape(p_extents));
		area->set_translation(p_at);
		root()->add_child(area);
		physics_frame();
		return area;
	}
	static void expect_frame(const AudioFrame &p_got, float p_l, float p_r, const char *p_what, float p_tolerance = 2e-6f) {
		EXPECT_NEAR(p_got.l, p_l, p_tolerance) << p_what;
		EXPECT_NEAR(p_got.r, p_r, p_tolerance) << p_what;
	}
};

} // namespace

TEST_F(AudioStreamPlayer3DTest, AttenuationLaws) {
	struct Case {
		const char *what;
		int model;
		float unit_size, unit_db, max_db, distance;
		double expected;
	};
	const double k = 8.685889638065037;
	const Case cases[] = {
		{ "inverse", 0, 1, 0, 3, 4, k * std::log(1.0 / (4.0 + 0.00001)) },
		{ "inverse, unit size 2, +6 dB", 0, 2, 6, 10, 4, k * std::log(1.0 / (2.0 + 0.00001)) + 6 },
		{ "inverse at the listener hits max_db", 0, 1, 0, 3, 0, 3 },
		{ "inverse square", 1, 1, 0, 3, 3, k * std::log(1.0 / (9.0 + 0.00001)) },
		{ "logarithmic uses ln", 2, 1, 0, 3, 2, -20 * std::log(2.0 + 0.00001) },
		{ "disabled", 3, 1, -5, 3, 100, -5 },
		{ "disabled, capped", 3, 1, 12, 3, 100, 3 },
	};
	for (const Case &c : cases) {
		player->set_attenuation_model(c.model);
		player->set_unit_size(c.unit_size);
		player->set_unit_db(c.unit_db);
		player->set_max_db(c.max_db);
		EXPECT_NEAR(player->_get_attenuation_db(c.distance), c.expected, 1e-4) << c.what;
	}
	player->set_attenuation_model(2);
	player->set_unit_db(0);
	EXPECT_NEAR(player->_get_attenuation_db(2) - player->_get_attenuation_db(4), 20 * std::log(2.0), 1e-3);
}

// The camera sits at the origin looking down -z. A constant tone of 0.5
// mixes 0.5 times each side's gain: the stereo pan of the direction scaled
// by the inverse-distance level and the max_distance fall-off.
TEST_F(AudioStreamPlayer3DTest, PanningAndDistanceOnTheBus) {
	struct Case {
		const char *what;
		Vector3 position;
		float max_distance;
		Transform camera;
	};
	Transform turned; // the camera turned to face +x: a source on +x is ahead
	turned.basis = Basis(Vector3(0, 1, 0), -Math_PI / 2);
	const Case cases[] = {
		{ "ahead", Vector3(0, 0, -2), 0, Transform() },
		{ "to the left", Vector3(-3, 0, 0), 0, Transform() },
		{ "to the right and behind", Vector3(2, 0, 1), 0, Transform() },
		{ "above", Vector3(0, 2, 0), 0, Transform() },
		{ "half of max_distance", Vector3(0, 0, -1), 2, Transform() },
		{ "beyond max_distance", Vector3(0, 0, -3), 2, Transform() },
		{ "ahead of a turned camera", Vector3(4, 0, 0), 0, turned },
	};
	for (const Case &c : cases) {
		camera->set_transform(c.camera);
		player->set_translation(c.position);
		player->set_max_distance(c.max_distance);
		const Frames out = start_and_mix();
		ASSERT_EQ(table().count, 1) << c.what;
		EXPECT_EQ(table().outputs[0].viewport, root()) << c.what;
		const Vector3 local = c.camera.affine_inverse().xform(c.position);
		const float d = local.length();
		float m = db_to_linear(std::min(3.0, 8.685889638065037 * std::log(1.0 / (d + 0.00001))));
		if (c.max_distance > 0) {
			m *= float(std::max(0.0, 1.0 - d / c.max_distance));
		}
		const AudioFrame pan = stereo_pan(local / d);
		expect_frame(table().outputs[0].channel_gains[0], pan.l * m, pan.r * m, c.what, 1e-6f);
		EXPECT_EQ(table().outputs[0].filter_gain, 1.0f) << c.what;
		expect_frame(out[0], 0.5f * pan.l * m, 0.5f * pan.r * m, c.what, 3e-6f); // a new viewport starts without a ramp
		expect_frame(out[1023], 0.5f * pan.l * m, 0.5f * pan.r * m, c.what, 3e-6f);
	}
	// A source at the listener: no direction, both speakers equal.
	camera->set_transform(Transform());
	player->set_translation(Vector3());
	player->set_max_distance(0);
	start_and_mix();
	const float gain = db_to_linear(3.0) * HALF_SQRT2;
	expect_frame(table().outputs[0].channel_gains[0], gain, gain, "at the listener", 1e-6f);
}

TEST_F(AudioStreamPlayer3DTest, ANonFinitePlaceGivesNothingToHear) {
	player->set_translation(Vector3(NAN, 0, -2));
	const Frames out = start_and_mix();
	EXPECT_EQ(table().count, 0);
	for (const AudioFrame &f : { out[0], out[1023] }) {
		expect_frame(f, 0, 0, "the bus");
	}
	// The bus is not poisoned: a finite place is heard again.
	player->set_translation(Vector3(0, 0, -2));
	const Frames back = start_and_mix();
	ASSERT_EQ(table().count, 1);
	EXPECT_TRUE(std::isfinite(back[1023].l) && back[1023].l != 0);
}

// The viewport's Listener replaces the camera as the ear; a viewport that
// does not listen hears nothing.
TEST_F(AudioStreamPlayer3DTest, ListenerNodeAndListeningViewports) {
	player->set_translation(Vector3(-2, 0, 0));
	Listener *ear = memnew(Listener);
	ear->set_translation(Vector3(-2, 0, 2)); // the source is straight ahead of it
	root()->add_child(ear);
	start_and_mix();
	ASSERT_EQ(table().count, 1);
	const float m = db_to_linear(8.685889638065037 * std::log(1.0 / (2.0 + 0.00001)));
	expect_frame(table().outputs[0].channel_gains[0], HALF_SQRT2 * m, HALF_SQRT2 * m, "heard by the listener", 1e-6f);
	ear->queue_delete();
	frame();

	root()->set_as_audio_listener(false);
	const Frames out = start_and_mix();
	EXPECT_EQ(table().count, 0);
	EXPECT_EQ(out[10].l, 0.0f);
	EXPECT_EQ(playback()->position, 1024); // mixed on silently
	player->set_out_of_range_mode(AudioStreamPlayer3D::OUT_OF_RANGE_PAUSE);
	start_and_mix();
	step();
	EXPECT_EQ(playback()->position, 0); // held where it started
	root()->set_as_audio_listener(true);
	physics_frame();
	step();
	EXPECT_EQ(playback()->position, 1024); // resumed when heard again
}

// The high shelf's gain grows with the distance attenuation and, outside
// the emission cone around the node's -z axis, by the cone's attenuation.
TEST_F(AudioStreamPlayer3DTest, FilterGainFromDistanceAndTheEmissionCone) {
	player->set_attenuation_filter_db(-24);
	player->set_emission_angle_filter_attenuation_db(-12);
	player->set_translation(Vector3(0, 0, -4));
	struct Case {
		const char *what;
		bool cone;
		float node_turn_degrees; // about y, away from facing the camera
		float max_distance;
		double extra_db;
	};
	const Case cases[] = {
		{ "no cone", false, 0, 0, 0 },
		{ "facing the listener", true, 0, 0, 0 },
		{ "30 degrees off", true, 30, 0, 0 },
		{ "44.9 degrees off", true, 44.9f, 0, 0 },
		{ "45.5 degrees off", true, 45.5f, 0, -12 },
		{ "60 degrees off", true, 60, 0, -12 },
		{ "beyond max_distance: full filter", false, 0, 4, 0 },
	};
	for (const Case &c : cases) {
		player->set_emission_angle_enabled(c.cone);
		player->set_max_distance(c.max_distance);
		// The cone opens along the node's -z: turned half round, it faces the camera.
		player->set_rotation(Vector3(0, Math_PI + c.node_turn_degrees * Math_PI / 180, 0));
		start_and_mix();
		ASSERT_EQ(table().count, 1) << c.what;
		float m = db_to_linear(8.685889638065037 * std::log(1.0 / (4.0 + 0.00001)));
		if (c.max_distance > 0) {
			m = 0;
			EXPECT_EQ(table().outputs[0].channel_gains[0].l, 0.0f) << c.what;
		}
		EXPECT_NEAR(table().outputs[0].filter_gain, db_to_linear(-24.0 * (1 - std::min(1.0f, m)) + c.extra_db), 1e-6) << c.what;
	}
}

// Doppler from the idle-step trackers: 343 / (343 + speed * approaching),
// within 1/8 to 8; a source closing in at or beyond the speed of sound
// gets the highest pitch.
TEST_F(AudioStreamPlayer3DTest, DopplerPitch) {
	Engine *engine = Engine::get_singleton();
	const uint64_t saved_ticks = engine->get_frame_ticks();
	struct Case {
		const char *what;
		float source_speed; // along -z, away from the camera
		bool camera_follows;
		float pitch;
		int tracking = AudioStreamPlayer3D::DOPPLER_TRACKING_IDLE_STEP; // of both
	};
	const Case cases[] = {
		{ "receding at 34.3", 34.3f, false, 343.0f / 377.3f },
		{ "approaching at 34.3", -34.3f, false, 343.0f / 308.7f },
		{ "receding fast: lowest pitch", 3430, false, 0.125f },
		{ "approaching at the speed of sound", -343, false, 8 },
		{ "approaching faster than sound", -686, false, 8 },
		{ "the camera moving along", 34.3f, true, 1 },
		{ "modes without a name track as the idle step", -34.3f, true, 1, 5 },
		{ "a source of a mode without a name", -34.3f, false, 343.0f / 308.7f, -1 },
	};
	uint64_t now = 1000000;
	for (const Case &c : cases) {
		player->set_doppler_tracking(c.tracking);
		camera->set_doppler_tracking(c.tracking);
		ASSERT_EQ(player->get_doppler_tracking(), c.tracking) << c.what;
		ASSERT_EQ(camera->get_doppler_tracking(), c.tracking) << c.what;
		// Two fresh samples 0.1 s apart for what moves; older ones are out
		// of the trackers' window.
		engine->_set_frame_ticks(now);
		camera->set_translation(Vector3(0, 0, c.camera_follows ? 1 : 0));
		player->set_translation(Vector3(0, 0, -100));
		physics_frame();
		now += 100000;
		engine->_set_frame_ticks(now);
		player->set_translation(Vector3(0, 0, -100 - c.source_speed * 0.1f));
		if (c.camera_follows) {
			camera->set_translation(Vector3(0, 0, 1 - c.source_speed * 0.1f));
		}
		tree->flush_transform_notifications();
		start_and_mix();
		ASSERT_EQ(table().count, 1) << c.what;
		EXPECT_NEAR(table().outputs[0].pitch_scale, c.pitch, 2e-4) << c.what;
		now += 1000000; // the next case starts with old samples out of the window
	}
	player->set_doppler_tracking(AudioStreamPlayer3D::DOPPLER_TRACKING_DISABLED);
	start_and_mix();
	EXPECT_EQ(table().outputs[0].pitch_scale, 1.0f);
	engine->_set_frame_ticks(saved_ticks);
}

// An area around the node: the first one that reroutes (on the player's
// mask) chooses the bus and the reverb send; the send takes the
// unfiltered stream at the reverb gains, onto the reverb bus.
TEST_F(AudioStreamPlayer3DTest, AreaBusOverrideAndReverbSends) {
	audio->set_bus_count(3);
	audio->set_bus_name(1, "Direct");
	audio->set_bus_name(2, "Hall");
	audio->set_bus_mute(1, true); // Master then carries the reverb send alone
	Area *passive = make_area(Vector3(0, 0, -2), Vector3(2, 2, 2)); // reroutes nothing
	Area *room = make_area(Vector3(0, 0, -2), Vector3(3, 3, 3));
	room->set_audio_bus_override(true);
	room->set_audio_bus("Direct");
	room->set_use_reverb_bus(true);
	room->set_reverb_bus("Hall");
	room->set_reverb_amount(0.5f);
	player->set_translation(Vector3(0, 0, -2));
	const float m = db_to_linear(8.685889638065037 * std::log(1.0 / (2.0 + 0.00001)));
	const float g = HALF_SQRT2 * m;

	Frames out = start_and_mix();
	ASSERT_EQ(table().count, 1);
	EXPECT_EQ(table().outputs[0].bus_index, 1);
	EXPECT_EQ(table().outputs[0].reverb_bus_index, 2);
	expect_frame(table().outputs[0].reverb_gains[0], g * 0.5f, g * 0.5f, "uniformity 0: the direct gains times the amount", 1e-6f);
	expect_frame(out[0], 0.5f * g * 0.5f, 0.5f * g * 0.5f, "send on the bus", 3e-6f);

	// A fully uniform reverb, the camera inside the area: the centre level
	// at the level of a source at the listener (max_db).
	room->set_reverb_uniformity(1);
	out = start_and_mix();
	const float inside = 0.5f * db_to_linear(3.0) * 0.5f;
	expect_frame(table().outputs[0].reverb_gains[0], inside, inside, "uniform, listener inside", 1e-6f);
	EXPECT_NEAR(out[1023].l, 0.5f * inside, 3e-6f); // the send ramps from the last gains to these

	// The listener outside the area: the uniform part is panned from the
	// area's closest point and blended by its attenuation.
	camera->set_translation(Vector3(-10, 0, -2));
	start_and_mix();
	// The area's closest point is 7 to the camera's right: all to the right
	// side before the blend toward the centre by the area's attenuation.
	const float a_att = db_to_linear(8.685889638065037 * std::log(1.0 / (7.0 + 0.00001)));
	const AudioFrame heard(0.5f * a_att, 1 - 0.5f * a_att);
	expect_frame(table().outputs[0].reverb_gains[0], heard.l * a_att * 0.5f, heard.r * a_att * 0.5f, "panned reverb", 1e-6f);
	camera->set_translation(Vector3());

	struct Case {
		const char *what;
		std::function<void()> change;
		int bus, reverb_bus;
	};
	const Case cases[] = {
		{ "not on the player's mask", [&] { player->set_area_mask(2); }, 0, -1 },
		{ "no override, reverb kept", [&] { player->set_area_mask(1); room->set_audio_bus_override(false); }, 0, 2 },
		{ "neither: passed over", [&] { room->set_use_reverb_bus(false); }, 0, -1 },
		{ "the player's own bus", [&] { player->set_bus("Hall"); }, 2, -1 },
		{ "a bus name no bus has", [&] { player->set_bus("Nowhere"); }, 0, -1 },
		{ "outside the areas", [&] { room->set_use_reverb_bus(true); player->set_translation(Vector3(0, 0, -20)); }, 0, -1 },
	};
	for (const Case &c : cases) {
		c.change();
		start_and_mix();
		ASSERT_EQ(table().count, 1) << c.what;
		EXPECT_EQ(table().outputs[0].bus_index, c.bus) << c.what;
		EXPECT_EQ(table().outputs[0].reverb_bus_index, c.reverb_bus) << c.what;
	}
	passive->queue_delete();
	room->queue_delete();
	frame();
}

// A convex shape without points has no hull: an area of one claims no
// player, not even one at its origin, the single point its box holds.
TEST_F(AudioStreamPlayer3DTest, AnAreaOfAnEmptyConvexShapeClaimsNoPlayer) {
	audio->set_bus_count(2);
	audio->set_bus_name(1, "Hall");
	Area *area = memnew(Area);
	area->shape_owner_add_shape(area->create_shape_owner(area), Ref<ConvexPolygonShape>(memnew(ConvexPolygonShape)));
	area->set_translation(Vector3(0, 0, -2));
	area->set_use_reverb_bus(true);
	area->set_reverb_bus("Hall");
	root()->add_child(area);
	physics_frame();
	player->set_translation(Vector3(0, 0, -2));
	start_and_mix();
	ASSERT_EQ(table().count, 1);
	EXPECT_EQ(table().outputs[0].reverb_bus_index, -1);
	area->queue_delete();
	frame();
}

// Surround output: the first speakers of the placement table pan the
// source, the low-frequency channel takes 1 before the distance level, and
// a fully uniform reverb sends every pair the centre level: 1 / (2 n) for
// n pairs, also on 7.1 and on 3.1's second pair.
TEST_F(AudioStreamPlayer3DTest, SurroundPanningAndUniformReverb) {
	struct Case {
		AudioDriver::SpeakerMode mode;
		int speakers;
		int pairs;
	};
	const Case cases[] = {
		{ AudioDriver::SPEAKER_SURROUND_31, 3, 2 },
		{ AudioDriver::SPEAKER_SURROUND_51, 5, 3 },
		{ AudioDriver::SPEAKER_SURROUND_71, 7, 4 },
	};
	const Vector3 dirs[7] = { Vector3(-HALF_SQRT2, 0, -HALF_SQRT2), Vector3(HALF_SQRT2, 0, -HALF_SQRT2), Vector3(0, 0, -1),
		Vector3(-HALF_SQRT2, 0, HALF_SQRT2), Vector3(HALF_SQRT2, 0, HALF_SQRT2), Vector3(-1, 0, 0), Vector3(1, 0, 0) };
	const Vector3 source(-1, 0, -1); // ahead and to the left, 1.414 away
	for (const Case &c : cases) {
		root()->remove_child(player);
		memdelete(audio);
		driver.mode = c.mode;
		audio = memnew(AudioServer);
		audio->init();
		audio->add_bus();
		audio->set_bus_name(1, "Hall");
		root()->add_child(player);
		Area *room = make_area(Vector3(0, 0, -1), Vector3(3, 3, 3)); // the camera inside
		room->set_use_reverb_bus(true);
		room->set_reverb_bus("Hall");
		room->set_reverb_uniformity(1);
		room->set_reverb_amount(0.5f);
		player->set_translation(source);
		start_and_mix();
		ASSERT_EQ(table().count, 1) << c.pairs;
		const AudioStreamPlayer3D::ListenerOutput &out = table().outputs[0];

		const Vector3 s = source.normalized();
		double g[7], squares = 0;
		for (int i = 0; i < c.speakers; i++) {
			double effective = 0;
			for (int j = 0; j < c.speakers; j++) {
				effective += 0.5 * (1.0 + dirs[i].dot(dirs[j]));
			}
			g[i] = 0.5 * std::pow(1.0 + dirs[i].dot(s), 4.0) / effective;
			squares += g[i] * g[i];
		}
		float vol[7];
		for (int i = 0; i < c.speakers; i++) {
			vol[i] = float(g[i] / std::sqrt(squares));
		}
		const float m = db_to_linear(8.685889638065037 * std::log(1.0 / (std::sqrt(2.0) + 0.00001)));
		const AudioFrame want[4] = { AudioFrame(vol[0], vol[1]), AudioFrame(vol[2], 1), AudioFrame(vol[3], vol[4]), AudioFrame(vol[5], vol[6]) };
		const float centre = 0.5f / c.pairs * db_to_linear(3.0) * 0.5f;
		for (int k = 0; k < c.pairs; k++) {
			expect_frame(out.channel_gains[k], want[k].l * m, want[k].r * m, "direct", 2e-5f);
			expect_frame(out.reverb_gains[k], centre, centre, "uniform reverb", 2e-5f);
		}
		room->queue_delete();
		frame();
	}
}

// Gains ramp from what was mixed for the same viewport; viewports that
// change places in the table keep their own ramps.
TEST_F(AudioStreamPlayer3DTest, RampsAndViewportMatching) {
	player->set_translation(Vector3(0, 0, -1));
	start_and_mix();
	const float near_gain = table().outputs[0].channel_gains[0].l;
	expect_frame(step()[512], 0.5f * near_gain, 0.5f * near_gain, "no new pass: flat", 3e-6f);
	player->set_translation(Vector3(0, 0, -2));
	physics_frame();
	const float far_gain = table().outputs[0].channel_gains[0].l;
	const Frames ramp = step();
	expect_frame(ramp[0], 0.5f * near_gain, 0.5f * near_gain, "ramp start", 3e-6f);
	EXPECT_NEAR(ramp[512].l, 0.5f * (near_gain + (far_gain - near_gain) * 0.5f), 2e-5f);
	EXPECT_NEAR(step()[0].l, 0.5f * far_gain, 3e-6f);

	// A second viewport joins at its target gains: the first keeps ramping
	// from where it was, whatever order the world lists them in.
	Viewport *vp = memnew(Viewport);
	vp->set_world(root()->get_world());
	vp->set_as_audio_listener(true);
	root()->add_child(vp);
	Camera *second = memnew(Camera);
	second->set_translation(Vector3(0, 0, -1)); // the source is 1 ahead of it
	vp->add_child(second);
	second->make_current();
	physics_frame();
	ASSERT_EQ(table().count, 2);
	const Frames joined = step();
	EXPECT_NEAR(joined[0].l, 0.5f * (far_gain + near_gain), 3e-6f);
	vp->queue_delete();
	frame();
}

TEST_F(AudioStreamPlayer3DTest, EndOfStreamStopAndNewStreams) {
	tone->frames = 1500;
	player->set_translation(Vector3(0, 0, -1));
	start_and_mix();
	step();
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(finished_count(), 0u);
	physics_frame();
	physics_frame();
	EXPECT_EQ(finished_count(), 1u);
	EXPECT_FALSE(player->is_physics_processing_internal());

	tone->frames = -1;
	start_and_mix();
	player->stop();
	physics_frame();
	EXPECT_EQ(finished_count(), 1u); // a stop says nothing

	start_and_mix();
	Ref<ToneStream> other;
	other.instance();
	player->set_stream(other);
	EXPECT_FALSE(player->is_playing());
	physics_frame();
	EXPECT_EQ(finished_count(), 2u); // a new stream ends the old playback

	// Playing from 2.5 s: the playback starts there after one physics
	// frame and the following mix step.
	player->play(2.5);
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(player->get_playback_position(), 0.0f);
	physics_frame();
	step();
	EXPECT_NEAR(player->get_playback_position(), 2.5f + 1024 / 44100.0f, 1e-4);
	player->seek(1.0);
	step();
	EXPECT_NEAR(player->get_playback_position(), 1.0f + 1024 / 44100.0f, 1e-4);
}

// A tree pause fades out over 128 frames and holds the playback; the
// unpause ramps back in over a whole step.
TEST_F(AudioStreamPlayer3DTest, PauseFadesOutHoldsAndFadesIn) {
	player->set_translation(Vector3(0, 0, -1));
	start_and_mix();
	const float level = 0.5f * table().outputs[0].channel_gains[0].l;
	tree->set_pause(true);
	EXPECT_TRUE(player->get_stream_paused());
	const int64_t before = playback()->position;
	const Frames fading = step();
	EXPECT_NEAR(fading[0].l, level, 3e-6f);
	EXPECT_NEAR(fading[64].l, level * 0.5f, 1e-5);
	EXPECT_EQ(fading[128].l, 0.0f);
	EXPECT_EQ(playback()->position, before + 128);
	step();
	EXPECT_EQ(playback()->position, before + 128);
	tree->set_pause(false);
	const Frames back = step();
	EXPECT_EQ(back[0].l, 0.0f);
	EXPECT_NEAR(back[512].l, level * 0.5f, 1e-5);

	player->set_stream_paused(false); // unchanged: no new fade
	EXPECT_NEAR(step()[0].l, level, 3e-6f);
}

// Only the first eight listening viewports hear the player.
TEST_F(AudioStreamPlayer3DTest, AtMostEightOutputs) {
	tone->amplitude = 0.05f;
	for (int i = 0; i < 8; i++) {
		Viewport *vp = memnew(Viewport);
		vp->set_world(root()->get_world());
		vp->set_as_audio_listener(true);
		root()->add_child(vp);
		Camera *c = memnew(Camera);
		vp->add_child(c);
		c->make_current();
	}
	player->set_translation(Vector3(0, 0, -1));
	start_and_mix();
	EXPECT_EQ(table().count, 8);
}

// However many viewports show the world, the one listening is heard: its
// camera is the last the world lists (cameras are kept by address).
TEST_F(AudioStreamPlayer3DTest, EveryActiveCameraIsLookedAtUntilEightOutputs) {
	root()->set_as_audio_listener(false);
	// The world walks its cameras in address order: the listener is the
	// viewport of the new camera that comes last, after 99 that are not.
	Viewport *last = nullptr;
	const Object *last_camera = nullptr;
	for (int i = 0; i < 100; i++) {
		Viewport *vp = memnew(Viewport);
		vp->set_world(root()->get_world());
		root()->add_child(vp);
		Camera *c = memnew(Camera);
		vp->add_child(c);
		c->make_current();
		if (static_cast<const Object *>(c) > last_camera) {
			last = vp;
			last_camera = c;
		}
	}
	ASSERT_NE(last, nullptr);
	last->set_as_audio_listener(true);
	player->set_translation(Vector3(0, 0, -1));
	start_and_mix();
	ASSERT_EQ(table().count, 1);
	EXPECT_EQ(table().outputs[0].viewport, last);
}

TEST_F(AudioStreamPlayer3DTest, ScriptInterfaceDefaultsAndGuards) {
	AudioStreamPlayer3D *fresh = memnew(AudioStreamPlayer3D);
	struct Case {
		const char *property;
		Variant value;
	};
	const Case defaults[] = {
		{ "attenuation_model", 0 },
		{ "unit_db", 0.0 },
		{ "unit_size", 1.0 },
		{ "max_db", 3.0 },
		{ "pitch_scale", 1.0 },
		{ "playing", false },
		{ "autoplay", false },
		{ "stream_paused", false },
		{ "max_distance", 0.0 },
		{ "out_of_range_mode", 0 },
		{ "bus", "Master" },
		{ "area_mask", 1 },
		{ "emission_angle_enabled", false },
		{ "emission_angle_degrees", 45.0 },
		{ "emission_angle_filter_attenuation_db", -12.0 },
		{ "attenuation_filter_cutoff_hz", 5000.0 },
		{ "attenuation_filter_db", -24.0 },
		{ "doppler_tracking", 0 },
	};
	for (const Case &c : defaults) {
		EXPECT_EQ(fresh->get(c.property), c.value) << c.property;
	}
	EXPECT_EQ(fresh->get_playback_position(), 0.0f);
	fresh->play(); // no stream: nothing starts
	EXPECT_FALSE(fresh->is_playing());
	EXPECT_FALSE(fresh->is_physics_processing_internal());
	memdelete(fresh);
	EXPECT_EQ(ClassDB::get_integer_constant("AudioStreamPlayer3D", "DOPPLER_TRACKING_PHYSICS_STEP"), 2);

	ErrorCapture errs;
	player->set_pitch_scale(0);
	player->set_max_distance(-1);
	player->set_emission_angle(90.5f);
	player->set_emission_angle(-1);
	player->set_attenuation_model(4);
	player->set_out_of_range_mode(2);
	EXPECT_TRUE(errs.has("Condition \"p_pitch_scale <= 0.0\" is true."));
	EXPECT_TRUE(errs.has("Condition \"p_metres < 0.0\" is true."));
	EXPECT_TRUE(errs.has("Condition \"p_angle < 0 || p_angle > 90\" is true."));
	EXPECT_TRUE(errs.has("Index (int)p_model = 4 is out of bounds (4 = 4)."));
	EXPECT_TRUE(errs.has("Index (int)p_mode = 2 is out of bounds (2 = 2)."));
	EXPECT_EQ(player->get_pitch_scale(), 1.0f);
	EXPECT_EQ(player->get_emission_angle(), 45.0f);
	player->set_emission_angle(90);
	player->set_emission_angle(0);
	EXPECT_EQ(player->get_emission_angle(), 0.0f);

	audio->add_bus();
	audio->set_bus_name(1, "Music");
	player->set_bus("Nowhere");
	EXPECT_EQ(String(player->get_bus()), "Master");
	player->set("bus", "Music");
	EXPECT_EQ(String(player->get_bus()), "Music");
	List<PropertyInfo> props;
	player->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name == "bus") {
			EXPECT_EQ(e->get().hint_string, "Master,Music");
		}
	}

	player->set_autoplay(true);
	root()->remove_child(player);
	root()->add_child(player);
	EXPECT_TRUE(player->is_playing());
	player->set("playing", false);
	EXPECT_FALSE(player->is_playing());
}

} // namespace QV_TEST_UNIT
