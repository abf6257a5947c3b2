// AudioStreamPlayer2D in a real tree over the test driver and the real 2D
// physics server: the exact frames each mix step adds to the buses for the
// pan law and the distance fall-off, the ramps between listener passes, the
// bus of an overriding area, the end of a stream, stops and pauses, and
// what scripts see of the player.

#include "scene/audio/audio_stream_player_2d.h"

#include "scene/2d/area_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/main/viewport.h"
#include "tests/scene/2d/physics_2d_fixture.h"
#include "tests/scene/audio/tone_stream.h"
#include "tests/servers/audio/audio_test_driver.h"

#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

using Frames = std::vector<AudioFrame>;

class AudioStreamPlayer2DTest : public Physics2DFixture {
protected:
	AudioTestDriver driver;
	AudioServer *audio = nullptr;
	Ref<ToneStream> tone;
	AudioStreamPlayer2D *player = nullptr;

	void SetUp() override {
		Physics2DFixture::SetUp();
		ToneStream::register_once();
		driver.set_singleton();
		audio = memnew(AudioServer);
		audio->init();
		root()->set_size(Size2(400, 300)); // the screen centre is (200, 150)
		tone.instance();
		player = memnew(AudioStreamPlayer2D);
		player->set_name("Player");
		player->set_stream(tone);
		root()->add_child(player);
		LogNode *log = add(root(), "Log");
		player->connect("finished", log, "_on_signal", varray("finished"));
	}
	void TearDown() override {
		player->queue_delete();
		frame();
		tone.unref();
		memdelete(audio);
		Physics2DFixture::TearDown();
	}
	// One mix step of Master as floats.
	Frames step() {
		const std::vector<int32_t> raw = driver.process(1024);
		Frames out;
		for (size_t i = 0; i < raw.size(); i += 2) {
			out.push_back(AudioFrame((raw[i] >> 11) / 1048575.0f, (raw[i + 1] >> 11) / 1048575.0f));
		}
		return out;
	}
	// From stopped: starts, runs the listener pass and mixes one step.
	Frames start_and_mix() {
		player->stop();
		player->play();
		physics_frame();
		return step();
	}
	ToneStreamPlayback *playback() { return Object::cast_to<ToneStreamPlayback>(player->get_stream_playback().ptr()); }
	size_t finished_count() { return scene_log_with("finished").size(); }
	// Within the driver's sample step, or the drift of a ramp's 32-bit sums.
	static void expect_frame(const AudioFrame &p_got, float p_l, float p_r, const char *p_what, float p_tolerance = 2e-6f) {
		EXPECT_NEAR(p_got.l, p_l, p_tolerance) << p_what;
		EXPECT_NEAR(p_got.r, p_r, p_tolerance) << p_what;
	}
};

// The tone is a constant 0.5, so each side mixes 0.5 times its gain: the
// gain is (1 - d / max_distance) ^ attenuation times the volume, split
// (1 - pan, pan) by where the node shows across the 400-pixel screen.
TEST_F(AudioStreamPlayer2DTest, PanLawAndDistanceFallOff) {
	struct Case {
		const char *what;
		Vector2 position;
		float max_distance;
		float attenuation;
		float volume_db;
		Vector2 canvas_offset;
		float left, right; // gains; both < 0: not heard at all
	};
	const float q = 1.0f - std::sqrt(20000.0f) / 2000.0f;
	const Case cases[] = {
		{ "screen centre", Vector2(200, 150), 2000, 1, 0, Vector2(), 0.5f, 0.5f },
		{ "left of the screen", Vector2(-100, 150), 2000, 1, 0, Vector2(), 0.85f, 0 },
		{ "right of the screen", Vector2(500, 150), 2000, 1, 0, Vector2(), 0, 0.85f },
		{ "a quarter across, below", Vector2(100, 250), 2000, 1, 0, Vector2(), 0.75f * q, 0.25f * q },
		{ "squared fall-off", Vector2(200, 1150), 2000, 2, 0, Vector2(), 0.125f, 0.125f },
		{ "square root fall-off, -6 dB", Vector2(200, 1150), 2000, 0.5f, -6, Vector2(), 0.5f * std::sqrt(0.5f) * 0.5011872f, 0.5f * std::sqrt(0.5f) * 0.5011872f },
		{ "the camera moved right", Vector2(1200, 150), 2000, 1, 0, Vector2(-1000, 0), 0.5f, 0.5f },
		{ "exactly at the edge of hearing", Vector2(200, 250), 100, 1, 0, Vector2(), 0, 0 },
		{ "one pixel beyond", Vector2(200, 251), 100, 1, 0, Vector2(), -1, -1 },
		{ "a negative fall-off at the edge", Vector2(200, 250), 100, -1, 0, Vector2(), -1, -1 },
	};
	for (const Case &c : cases) {
		player->set_position(c.position);
		player->set_max_distance(c.max_distance);
		player->set_attenuation(c.attenuation);
		player->set_volume_db(c.volume_db);
		Transform2D canvas;
		canvas.set_origin(c.canvas_offset);
		root()->set_canvas_transform(canvas);
		const Frames out = start_and_mix();
		const AudioStreamPlayer2D::ListenerTable &table = player->get_last_listener_table();
		if (c.left < 0) {
			EXPECT_EQ(table.count, 0) << c.what;
			expect_frame(out[0], 0, 0, c.what);
			continue;
		}
		ASSERT_EQ(table.count, 1) << c.what;
		EXPECT_EQ(table.outputs[0].viewport, root()) << c.what;
		expect_frame(out[0], 0.5f * c.left, 0.5f * c.right, c.what); // a new listener starts without a ramp
		expect_frame(out[1023], 0.5f * c.left, 0.5f * c.right, c.what);
	}
}

// A pass with new gains ramps the next mix from the old ones over the
// whole step; without a new pass the last gains are mixed flat.
TEST_F(AudioStreamPlayer2DTest, GainsRampBetweenPasses) {
	player->set_position(Vector2(200, 150));
	start_and_mix();
	expect_frame(step()[512], 0.25f, 0.25f, "no new pass: flat");
	player->set_position(Vector2(-100, 150));
	physics_frame();
	const Frames ramp = step();
	expect_frame(ramp[0], 0.25f, 0.25f, "ramp start");
	expect_frame(ramp[512], 0.5f * (0.5f + 0.35f * 0.5f), 0.5f * 0.5f * 0.5f, "ramp middle", 2e-5f);
	expect_frame(step()[0], 0.425f, 0, "after the ramp");

	// Playing again while playing restarts the stream, not the ramps.
	player->play(0.0);
	player->set_position(Vector2(200, 150));
	physics_frame();
	expect_frame(step()[0], 0.425f, 0, "restart ramps from the last gains");
}

// Within a ramp the gain grows by its step from one frame to the next, as
// running 32-bit sums: the exact floats the step adds to the bus.
TEST_F(AudioStreamPlayer2DTest, ARampAddsItsStepFrameByFrame) {
	player->set_position(Vector2(200, 150));
	start_and_mix();
	const AudioFrame from = player->get_last_listener_table().outputs[0].gain;
	player->set_position(Vector2(-100, 150));
	physics_frame();
	const AudioFrame to = player->get_last_listener_table().outputs[0].gain;
	driver.process(1024);
	// Master's buffer as the step left it (a second request in a step
	// returns it unchanged).
	const AudioFrame *mixed = audio->thread_get_channel_mix_buffer(0, 0);
	AudioFrame gain = from;
	const AudioFrame step((to.l - from.l) / 1024, (to.r - from.r) / 1024);
	int differing = 0;
	for (int f = 0; f < 1024; f++) {
		differing += mixed[f].l != 0.5f * gain.l || mixed[f].r != 0.5f * gain.r;
		gain.l += step.l;
		gain.r += step.r;
	}
	EXPECT_EQ(differing, 0);
}

// An area that overrides the audio bus at the node's position sends the
// sound to its bus; "Side" sends on to Master at half the level.
TEST_F(AudioStreamPlayer2DTest, AnOverridingAreaChoosesTheBus) {
	audio->add_bus();
	audio->set_bus_name(1, "Side");
	audio->set_bus_volume_db(1, -6.0206f);
	Area2D *area = memnew(Area2D);
	CollisionShape2D *shape = memnew(CollisionShape2D);
	shape->set_shape(rect(Vector2(50, 50)));
	area->add_child(shape);
	area->set_position(Vector2(200, 150));
	area->set_audio_bus_name("Side");
	area->set_audio_bus_override(true);
	root()->add_child(area);
	physics_frame();
	player->set_position(Vector2(210, 150));
	const float pan = 210.0f / 400.0f, m = 1.0f - 10.0f / 2000.0f;

	struct Case {
		const char *what;
		std::function<void()> change;
		int bus;
	};
	const Case cases[] = {
		{ "inside the area", [] {}, 1 },
		{ "not searched by the player's mask", [&] { player->set_area_mask(2); }, 0 },
		{ "on the mask again", [&] { player->set_area_mask(1); }, 1 },
		{ "an area that does not override", [&] { area->set_audio_bus_override(false); }, 0 },
		{ "a bus name no bus has", [&] { area->set_audio_bus_override(true); area->set_audio_bus_name("Nowhere"); }, 0 },
		{ "outside the area", [&] { area->set_audio_bus_name("Side"); player->set_position(Vector2(300, 150)); }, 0 },
	};
	for (const Case &c : cases) {
		c.change();
		const Frames out = start_and_mix();
		ASSERT_EQ(player->get_last_listener_table().count, 1) << c.what;
		EXPECT_EQ(player->get_last_listener_table().outputs[0].bus_index, c.bus) << c.what;
		if (c.bus == 1) {
			expect_frame(out[100], 0.25f * (1 - pan) * m, 0.25f * pan * m, c.what);
		}
	}
	player->set_bus("Side"); // the player's own bus, without an area
	start_and_mix();
	EXPECT_EQ(player->get_last_listener_table().outputs[0].bus_index, 1);
}

TEST_F(AudioStreamPlayer2DTest, EndOfStreamStopAndListenerlessWorlds) {
	tone->frames = 1500;
	player->set_position(Vector2(200, 150));
	start_and_mix();
	EXPECT_EQ(finished_count(), 0u);
	const Frames tail = step();
	expect_frame(tail[475], 0.25f, 0.25f, "last frame");
	expect_frame(tail[476], 0, 0, "after the end");
	EXPECT_FALSE(player->is_playing());
	physics_frame();
	physics_frame();
	EXPECT_EQ(finished_count(), 1u); // once, at the next physics step
	EXPECT_FALSE(player->is_physics_processing_internal());

	tone->frames = -1;
	start_and_mix();
	player->stop();
	physics_frame();
	EXPECT_EQ(finished_count(), 1u); // a stop says nothing
	EXPECT_EQ(step()[0].l, 0.0f);

	// Nobody listens: the stream still runs to its end, silently.
	tone->frames = 3000;
	root()->set_as_audio_listener_2d(false);
	const Frames silent = start_and_mix();
	EXPECT_EQ(player->get_last_listener_table().count, 0);
	EXPECT_EQ(silent[500].l, 0.0f);
	EXPECT_EQ(playback()->position, 1024);
	step();
	step();
	physics_frame();
	EXPECT_EQ(finished_count(), 2u);
	root()->set_as_audio_listener_2d(true);
}

// A tree pause fades a player that may not process out over 128 frames,
// then holds the playback; the unpause ramps back in over a whole step.
TEST_F(AudioStreamPlayer2DTest, PauseFadesOutHoldsAndFadesIn) {
	player->set_position(Vector2(200, 150));
	start_and_mix();
	tree->set_pause(true);
	EXPECT_TRUE(player->get_stream_paused());
	const int64_t before = playback()->position;
	const Frames fading = step();
	expect_frame(fading[0], 0.25f, 0.25f, "fade start");
	EXPECT_NEAR(fading[64].l, 0.125f, 1e-5);
	expect_frame(fading[128], 0, 0, "after the fade");
	EXPECT_EQ(playback()->position, before + 128);
	step();
	EXPECT_EQ(playback()->position, before + 128); // held
	tree->set_pause(false);
	EXPECT_FALSE(player->get_stream_paused());
	const Frames back = step();
	expect_frame(back[0], 0, 0, "fade-in start");
	EXPECT_NEAR(back[512].l, 0.125f, 1e-5);

	// The unpause also resumes a stream paused by a script.
	player->set_stream_paused(true);
	step();
	tree->set_pause(true);
	tree->set_pause(false);
	EXPECT_FALSE(player->get_stream_paused());
	step();
	expect_frame(step()[0], 0.25f, 0.25f, "resumed");
}

// Only the first eight listening viewports of the world hear the player.
TEST_F(AudioStreamPlayer2DTest, AtMostEightListeners) {
	tone->amplitude = 0.1f; // eight of it stay below full scale
	for (int i = 0; i < 8; i++) {
		Viewport *vp = memnew(Viewport);
		vp->set_world_2d(root()->get_world_2d());
		vp->set_size(Size2(400, 300));
		vp->set_as_audio_listener_2d(true);
		root()->add_child(vp);
	}
	player->set_position(Vector2(200, 150));
	const Frames out = start_and_mix();
	EXPECT_EQ(player->get_last_listener_table().count, 8);
	EXPECT_NEAR(out[10].l, 8 * 0.05f, 1e-5); // every listener mixes into Master
}

TEST_F(AudioStreamPlayer2DTest, ScriptInterfaceDefaultsAndGuards) {
	AudioStreamPlayer2D *fresh = memnew(AudioStreamPlayer2D);
	struct Case {
		const char *property;
		Variant value;
	};
	const Case defaults[] = {
		{ "volume_db", 0.0 },
		{ "pitch_scale", 1.0 },
		{ "playing", false },
		{ "autoplay", false },
		{ "stream_paused", false },
		{ "max_distance", 2000.0 },
		{ "attenuation", 1.0 },
		{ "bus", "Master" },
		{ "area_mask", 1 },
	};
	for (const Case &c : defaults) {
		EXPECT_EQ(fresh->get(c.property), c.value) << c.property;
	}
	EXPECT_TRUE(fresh->get_stream().is_null());
	fresh->play(); // no stream: nothing
	EXPECT_FALSE(fresh->is_playing());
	fresh->seek(1.0);
	memdelete(fresh);

	ErrorCapture errs;
	player->set_max_distance(0);
	player->set_pitch_scale(-1);
	EXPECT_TRUE(errs.has("Condition \"p_pixels <= 0.0\" is true."));
	EXPECT_TRUE(errs.has("Condition \"p_pitch_scale <= 0.0\" is true."));
	EXPECT_EQ(player->get_max_distance(), 2000.0f);
	EXPECT_EQ(player->get_pitch_scale(), 1.0f);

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
		if (e->get().name == "playing") {
			EXPECT_EQ(e->get().usage, (uint32_t)PROPERTY_USAGE_EDITOR);
		}
	}

	Variant::CallError err;
	player->call("play", nullptr, 0, err); // from 0.0 by default
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(player->is_playing());
	player->set("playing", false);
	EXPECT_FALSE(player->is_playing());

	player->set_autoplay(true);
	root()->remove_child(player);
	root()->add_child(player); // entering with autoplay starts it
	EXPECT_TRUE(player->is_playing());
}

} // namespace

} // namespace QV_TEST_UNIT
