/*
 * Drives an AudioServer through a test driver and checks the samples, meters and counters that
 * come out. In the fixture's tests the driver asks for a number of frames, the server mixes them
 * in steps of 1024, callbacks write into buses, and effects, faders, mute, solo and sends decide
 * what reaches the output. Frames left over from a step are handed out before a new one is mixed,
 * so a test that changes a setting between requests asks for whole steps.
 */
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"

#include <cmath>
#include <limits>

namespace QV_TEST_UNIT {

namespace {

// Multiplies by a factor and counts its calls; can ask for silence.
class ScaleInstance : public AudioEffectInstance {
	QVCLASS(ScaleInstance, AudioEffectInstance);

public:
	float factor = 2.0f;
	bool silence = false;
	int *calls = nullptr;
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_count) override {
		// An effect gets a whole step at a time, whatever number of frames the driver asked for,
		// and its source and destination are separate buffers.
		EXPECT_EQ(p_count, 1024);
		EXPECT_NE((const void *)p_src, (const void *)p_dst);
		(*calls)++;
		for (int i = 0; i < p_count; i++) {
			p_dst[i] = p_src[i] * factor;
		}
	}
	bool process_silence() const override { return silence; }
};

class ScaleEffect : public AudioEffect {
	QVCLASS(ScaleEffect, AudioEffect);

public:
	float factor = 2.0f;
	bool silence = false;
	int calls = 0;
	Ref<AudioEffectInstance> instance() override {
		// The factor and the silence flag are copied here, so they have to be set before the
		// effect is added to a bus. The counter is shared by pointer: calls of all instances add
		// up in the effect, which has to outlive them.
		Ref<ScaleInstance> ins(memnew(ScaleInstance));
		ins->factor = factor;
		ins->silence = silence;
		ins->calls = &calls;
		return ins;
	}
};

class AudioMix : public AudioServerFixture {
protected:
	SineSource source;

	void SetUp() override {
		AudioServerFixture::SetUp();
		ClassDB::register_class<ScaleInstance>();
		ClassDB::register_class<ScaleEffect>();
		server->add_callback(SineSource::mix, &source);
	}
	void TearDown() override {
		server->remove_callback(SineSource::mix, &source);
		AudioServerFixture::TearDown();
	}
	// Uses the server's own conversion, so levels can be compared for exact equality;
	// TableOfSamples pins that conversion separately.
	int32_t expected(float p_v) { return AudioServer::sample_to_int32(p_v); }
};

TEST(AudioSampleConversion, TableOfSamples) {
	struct Case {
		float in;
		int32_t out;
	};
	// A sample is held to -1..1, scaled by 1048575, cut toward zero and shifted up by 11 bits. So
	// 0.5 gives 524287.5, kept as 524287, and -0.5 mirrors it; full scale is 1048575 << 11 =
	// 2147481600. NaN becomes silence.
	const Case cases[] = {
		{ 1.0f, 2147481600 },
		{ -1.0f, -2147481600 },
		{ 2.0f, 2147481600 },
		{ -3.0f, -2147481600 },
		{ 0.0f, 0 },
		{ 0.5f, 524287 << 11 },
		{ -0.5f, -(524287 << 11) },
		{ std::numeric_limits<float>::quiet_NaN(), 0 },
		{ std::numeric_limits<float>::infinity(), 2147481600 },
		// The product is exact (taken in double): rounded to a float first,
		// these land one step of the 20-bit scale too high.
		{ 6.10352145e-05f, 63 << 11 },
		{ -6.10352145e-05f, -(63 << 11) },
		{ 0.000203132819f, 212 << 11 },
		{ 0.000228882054f, 239 << 11 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(AudioServer::sample_to_int32(c.in), c.out) << c.in;
	}
}

TEST_F(AudioMix, PeriodsAreSlicedFromSteps) {
	driver.process(512);
	EXPECT_EQ(source.calls, 1);
	driver.process(512);
	EXPECT_EQ(source.calls, 1);
	// The first step was used up by the two requests of 512. These 1500 frames take all of the
	// second step and 476 frames of the third, which leaves 548 for the last request to use
	// without another mix.
	const std::vector<int32_t> out = driver.process(1500);
	EXPECT_EQ(source.calls, 3); // one step for the first 1024, one for the last 476
	EXPECT_EQ(server->get_mixed_frames_total(), 3072u);
	EXPECT_EQ(out[0], expected(0.5f));
	// Output is interleaved stereo: entry 2999 is the right sample of frame 1499, the last one
	// asked for.
	EXPECT_EQ(out[2999], expected(0.5f));
	driver.process(548);
	EXPECT_EQ(source.calls, 3);
	EXPECT_EQ(driver.locks, 0);
}

// A send counts only if it names a bus with a lower index than the sender; otherwise the sound
// goes straight to the master. The source plays at 0.5, so it is heard at 0.25 through bus 1 and
// at 0.5 when the send falls back.
TEST_F(AudioMix, SendsFollowNamesToLowerBusesOnly) {
	server->set_bus_count(4);
	server->set_bus_name(1, "Music");
	server->set_bus_name(2, "Loop");
	server->set_bus_volume_db(1, -6.0206f); // about one half
	struct Case {
		const char *send;
		float heard;
	};
	// Bus 2 plays; its send decides whether bus 1 halves it.
	const Case cases[] = {
		{ "Music", 0.25f },
		{ "Loop", 0.5f }, // itself
		{ "New Bus 3", 0.5f }, // a higher bus
		{ "Nothing", 0.5f },
		{ "", 0.5f },
	};
	source.bus = 2;
	for (const Case &c : cases) {
		server->set_bus_send(2, c.send);
		const std::vector<int32_t> out = driver.process(1024);
		EXPECT_NEAR(out[10] / 2147481600.0, c.heard, 1e-4) << c.send;
	}
}

TEST_F(AudioMix, SoloMutesEveryBusOffItsPath) {
	server->set_bus_count(4);
	server->set_bus_name(1, "A");
	server->set_bus_send(2, "A");
	SineSource other;
	other.bus = 3;
	other.amplitude = 0.125f;
	server->add_callback(SineSource::mix, &other);
	source.bus = 2;
	source.amplitude = 0.25f;

	server->set_bus_mute(2, true);
	EXPECT_EQ(driver.process(1024)[0], expected(0.125f));
	// The meter adds 1e-10 before taking the logarithm, so silence reads about -200 dB instead of
	// minus infinity.
	EXPECT_LT(server->get_bus_peak_volume_left_db(2, 0), -190.0f);

	// Bus 2 is heard through "A" and the master, which stay open because they are on its path; bus
	// 3 is cut, so 0.25 arrives alone. With bus 3 soloed as well, both add up to 0.375 although
	// each of them is muted.
	server->set_bus_solo(2, true); // mute is ignored while any bus is soloed
	EXPECT_EQ(driver.process(1024)[0], expected(0.25f));
	server->set_bus_mute(3, true);
	server->set_bus_solo(3, true);
	EXPECT_EQ(driver.process(1024)[0], expected(0.375f));
	// The server holds a pointer to this local, so it has to be taken out before the test returns.
	server->remove_callback(SineSource::mix, &other);
}

// Buses made since the last step have not been placed by one yet: a send or
// a player naming them in between must still land inside the list.
TEST_F(AudioMix, BusesMadeBetweenStepsResolveToTheirPlace) {
	server->add_bus();
	server->add_bus();
	EXPECT_EQ(server->thread_find_bus_index("New Bus 2"), 2);
	server->set_bus_send(1, "New Bus 2"); // a higher bus: the sound goes to the master
	server->set_bus_solo(1, true);
	source.bus = 1;
	source.amplitude = 0.25f;
	EXPECT_EQ(driver.process(1024)[0], expected(0.25f));
}

TEST_F(AudioMix, MetersReadThePeakAfterTheFader) {
	server->set_bus_volume_db(0, -6.0f);
	driver.process(1024);
	// -6 dB is a gain of about 0.501, so a source at 0.5 peaks near 0.2506 and the meter should
	// read about -12.02 dB.
	const float gain = (float)std::exp(-6.0 * 0.11512925464970228);
	EXPECT_NEAR(server->get_bus_peak_volume_left_db(0, 0), std::log(0.5 * gain + 1e-10) * 8.685889638065037, 1e-4);
	ErrorCapture errors;
	EXPECT_EQ(server->get_bus_peak_volume_right_db(0, 5), 0.0f);
	EXPECT_EQ(server->read_output_peak_db(), 0.0f);
}

TEST_F(AudioMix, EffectsRunInOrderUnlessDisabledOrBypassed) {
	Ref<ScaleEffect> twice(memnew(ScaleEffect));
	Ref<ScaleEffect> half(memnew(ScaleEffect));
	half->factor = 0.25f;
	source.amplitude = 0.25f;
	server->add_bus_effect(0, twice);
	server->add_bus_effect(0, half);
	// 0.25 is doubled, then quartered, to 0.125. Without the second effect it stays at 0.5, and
	// with the bus bypassed it is 0.25 again. The counters show that a disabled or bypassed effect
	// is not called at all.
	EXPECT_EQ(driver.process(1024)[0], expected(0.125f));
	server->set_bus_effect_enabled(0, 1, false);
	EXPECT_EQ(driver.process(1024)[0], expected(0.5f));
	server->set_bus_bypass_effects(0, true);
	EXPECT_EQ(driver.process(1024)[0], expected(0.25f));
	EXPECT_EQ(twice->calls, 2);
	EXPECT_EQ(half->calls, 1);
}

TEST_F(AudioMix, SilentChannelsGoIdleAfterTheDisableTime) {
	server->remove_callback(SineSource::mix, &source);
	Ref<ScaleEffect> quiet(memnew(ScaleEffect));
	Ref<ScaleEffect> recorder(memnew(ScaleEffect));
	recorder->silence = true;
	server->add_bus_effect(0, quiet);
	server->add_bus_effect(0, recorder);
	// Nothing ever wrote the channel: it is idle from the start and only
	// the effect that asks for silence runs.
	driver.process(2048);
	EXPECT_EQ(quiet->calls, 0);
	EXPECT_EQ(recorder->calls, 2);

	server->add_callback(SineSource::mix, &source);
	driver.process(1024);
	server->remove_callback(SineSource::mix, &source);
	const int before = quiet->calls;
	// 88200 frames of silence keep it alive; the step past them ends it.
	const int steps = 88200 / 1024 + 2;
	// 88200 / 1024 is 86, so steps is 88. After 86 silent steps 88064 frames have passed, still
	// under the limit; the 87th reaches 89088 and is the last to run the effect, so the 88th adds
	// no call.
	driver.process(1024 * steps);
	EXPECT_EQ(quiet->calls - before, steps - 1);
	EXPECT_EQ(driver.process(1024)[0], 0);
	EXPECT_EQ(quiet->calls - before, steps - 1);
	server->add_callback(SineSource::mix, &source);
}

TEST_F(AudioMix, AStepAllocatesNothing) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "no allocation hooks in this build";
	}
	Ref<ScaleEffect> fx(memnew(ScaleEffect));
	server->set_bus_count(3);
	server->set_bus_send(2, "New Bus");
	server->add_bus_effect(0, fx);
	server->add_bus_effect(2, fx);
	source.bus = 2;
	std::vector<int32_t> out(4096 * 2);
	AudioTestDriver *d = &driver;
	d->process(1024); // the first step may size nothing more, but warm it anyway
	size_t largest;
	{
		// The probe covers solo and volume changes as well as four steps. The output goes to a
		// buffer made beforehand, and the result is read out before the check, so only the
		// server's work is measured.
		AllocationProbe probe;
		for (int i = 0; i < 8; i++) {
			server->set_bus_solo(1, i & 1);
			server->set_bus_volume_db(2, -i);
		}
		d->process_into(4096, out.data());
		largest = probe.get_largest();
	}
	EXPECT_EQ(largest, 0u);
}

TEST_F(AudioMix, CallbacksAreASetAndDataBlocksAreCounted) {
	// SetUp has already added this same function and data pair. Adding it again must not mix it
	// twice, one removal is enough to silence it, and a second removal does no harm.
	server->add_callback(SineSource::mix, &source);
	driver.process(1024);
	EXPECT_EQ(source.calls, 1);
	server->remove_callback(SineSource::mix, &source);
	server->remove_callback(SineSource::mix, &source);
	driver.process(1024);
	EXPECT_EQ(source.calls, 1);
	server->add_callback(SineSource::mix, &source);

	void *a = server->audio_data_alloc(100);
	const uint8_t bytes[50] = { 7 };
	void *b = server->audio_data_alloc(50, bytes);
	EXPECT_EQ(((uint8_t *)b)[0], 7);
	EXPECT_EQ(server->get_audio_data_total_bytes(), 150u);
	// The total falls from 150 to 50 when the 100 bytes are freed, but the peak stays at 150. A
	// pointer that audio_data_alloc did not hand out is refused with an error and leaves the total
	// alone.
	server->audio_data_free(a);
	EXPECT_EQ(server->get_audio_data_total_bytes(), 50u);
	EXPECT_EQ(server->get_audio_data_peak_bytes(), 150u);
	ErrorCapture errors;
	int local = 0;
	server->audio_data_free(&local);
	EXPECT_TRUE(errors.has("Method failed."));
	EXPECT_EQ(server->get_audio_data_total_bytes(), 50u);
	server->audio_data_free(b);
}

TEST_F(AudioMix, ADataBlockTheAllocatorRefusesIsReportedAndNotCounted) {
	// The string spells this test's own suite and name. The body below runs only where the helper
	// answers true; there the 2 MiB request has to fail.
	if (!in_allocation_capped_child("AudioMix.ADataBlockTheAllocatorRefusesIsReportedAndNotCounted")) {
		return;
	}
	ErrorCapture errors;
	EXPECT_EQ(server->audio_data_alloc(2 << 20), nullptr);
	EXPECT_TRUE(errors.has_from("audio_data_alloc", "Condition \"!ad\" is true. Returned: __null")) << errors.last();
	EXPECT_EQ(server->get_audio_data_total_bytes(), 0u);
	end_allocation_capped_body();
}

// The scale is stored as given; a scale no stream can play at is the
// resampler's to hold (AudioStreamResampled.StepsTable).
TEST_F(AudioMix, RateScaleStoresAnyValue) {
	ErrorCapture errors;
	for (float scale : { 0.0f, -1.0f, std::numeric_limits<float>::infinity(), 2.0f }) {
		server->set_global_rate_scale(scale);
		EXPECT_EQ(server->get_global_rate_scale(), scale);
	}
	// NaN differs from itself, so it cannot go through the equality check in the loop.
	server->set_global_rate_scale(std::numeric_limits<float>::quiet_NaN());
	EXPECT_TRUE(std::isnan(server->get_global_rate_scale()));
	EXPECT_EQ(errors.count(), 0u);
	server->set_global_rate_scale(1.0f);
}

TEST_F(AudioMix, TimingFollowsTheLastPeriod) {
	driver.process(512);
	const double to_next = server->get_time_to_next_mix();
	// The wait is bounded by the period the driver asked for, 512 frames or about 11.6 ms, and not
	// by the 1024 frames of the step.
	EXPECT_LE(to_next, 512.0 / 44100.0);
	EXPECT_GT(to_next, 0.0);
	EXPECT_GE(server->get_time_since_last_mix(), 0.0);
}

TEST(AudioCaptureRing, WrapsAndCountsItsFill) {
	AudioTestDriver driver;
	ErrorCapture errors;
	driver.write_input(1); // an empty ring drops and warns
	EXPECT_EQ(errors.count(), 1u);
	driver.reset_input(1); // 8 entries
	for (int i = 0; i < 10; i++) {
		driver.write_input(i);
	}
	// Ten writes into 8 entries: values 8 and 9 replace 0 and 1, the position ends at 10 - 8 = 2,
	// and the fill stops at the ring's size.
	EXPECT_EQ(driver.get_input_buffer()[0], 8);
	EXPECT_EQ(driver.get_input_buffer()[1], 9);
	EXPECT_EQ(driver.get_input_position(), 2u);
	EXPECT_EQ(driver.get_input_fill(), 8u);
}

} // namespace

} // namespace QV_TEST_UNIT
