#include "tests/core/io/net/net_wait.h"
#include "tests/servers/audio/audio_test_driver.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include "servers/audio/audio_driver_dummy.h"

#include <condition_variable>
#include <mutex>

namespace QV_TEST_UNIT {

namespace {

class FakeDriver : public AudioTestDriver {
public:
	const char *name;
	Error answer;
	int inits = 0;
	FakeDriver(const char *p_name, Error p_answer) :
			name(p_name), answer(p_answer) {}
	const char *get_name() const override { return name; }
	Error init() override {
		inits++;
		return answer;
	}
};

// When the driver's thread last mixed, read under the driver's lock.
uint64_t last_mix_usec(AudioDriverDummy &p_dummy) {
	p_dummy.lock();
	const uint64_t at = p_dummy.get_last_process_time_usec();
	p_dummy.unlock();
	return at;
}

class AudioDriverRegistry : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		AudioDriverManager::reset();
	}
	void TearDown() override {
		AudioDriverManager::get_driver(AudioDriverManager::get_driver_count() - 1)->finish();
		AudioDriverManager::reset();
		if (settings) {
			memdelete(settings);
		}
	}
	std::vector<std::string> names() {
		std::vector<std::string> out;
		for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
			out.push_back(AudioDriverManager::get_driver(i)->get_name());
		}
		return out;
	}
};

TEST_F(AudioDriverRegistry, DummyStaysLastAndTenSlotsFit) {
	FakeDriver pulse("PulseAudio", ERR_CANT_OPEN), alsa("ALSA", ERR_CANT_OPEN);
	AudioDriverManager::add_driver(&pulse);
	AudioDriverManager::add_driver(&alsa);
	EXPECT_EQ(names(), std::vector<std::string>({ "PulseAudio", "ALSA", "Dummy" }));
	std::vector<FakeDriver> more(8, FakeDriver("More", OK));
	for (int i = 0; i < 7; i++) {
		AudioDriverManager::add_driver(&more[i]);
	}
	EXPECT_EQ(AudioDriverManager::get_driver_count(), 10);
	ErrorCapture errors;
	AudioDriverManager::add_driver(&more[7]);
	EXPECT_TRUE(errors.has("Condition \"driver_count >= MAX_DRIVERS\" is true."));
	EXPECT_EQ(names().back(), "Dummy");
	EXPECT_EQ(AudioDriverManager::get_driver(10), nullptr);
	EXPECT_EQ(AudioDriverManager::get_driver(-1), nullptr);
}

TEST_F(AudioDriverRegistry, SelectionTableAndFallbackWarning) {
	struct Case {
		int requested;
		Error first, second;
		const char *chosen;
		int first_inits, second_inits;
		bool warned;
	};
	const Case cases[] = {
		{ 0, OK, OK, "A", 1, 0, false },
		{ 1, OK, OK, "B", 0, 1, false },
		{ 1, OK, ERR_CANT_OPEN, "A", 1, 1, false }, // the failed one is skipped, slot 0 tried
		{ -1, ERR_CANT_OPEN, OK, "B", 1, 1, false },
		{ 0, ERR_CANT_OPEN, ERR_CANT_OPEN, "Dummy", 1, 1, true },
		{ 2, OK, OK, "Dummy", 0, 0, false }, // the dummy asked for by index: no warning
	};
	for (const Case &c : cases) {
		AudioDriverManager::reset();
		FakeDriver a("A", c.first), b("B", c.second);
		AudioDriverManager::add_driver(&a);
		AudioDriverManager::add_driver(&b);
		ErrorCapture errors;
		AudioDriverManager::initialize(c.requested);
		EXPECT_STREQ(AudioDriver::get_singleton()->get_name(), c.chosen) << c.requested;
		EXPECT_EQ(a.inits, c.first_inits);
		EXPECT_EQ(b.inits, c.second_inits);
		EXPECT_EQ(errors.has("All audio drivers failed, falling back to the dummy driver."), c.warned);
		AudioDriverManager::get_driver(2)->finish();
	}
}

TEST_F(AudioDriverRegistry, DummyPeriodIsTheNearestPowerOfTwo) {
	struct Case {
		int rate, latency;
		uint32_t period;
	};
	const Case cases[] = { { 44100, 15, 512 }, { 48000, 15, 512 }, { 48000, 16, 1024 }, { 44100, 0, 0 }, { 44100, 100, 4096 } };
	for (const Case &c : cases) {
		ProjectSettings::get_singleton()->set_setting("audio/mix_rate", c.rate);
		ProjectSettings::get_singleton()->set_setting("audio/output_latency", c.latency);
		AudioDriverDummy dummy;
		ASSERT_EQ(dummy.init(), OK);
		EXPECT_EQ(dummy.get_period_frames(), c.period) << c.rate << " " << c.latency;
		EXPECT_TRUE(dummy.has_thread());
		dummy.finish();
		EXPECT_FALSE(dummy.has_thread());
		dummy.lock(); // a no-op after finish
		dummy.unlock();
	}
	{
		AudioDriverDummy twice;
		twice.init();
		twice.start();
		twice.init(); // stops the first thread before it starts another
		EXPECT_TRUE(twice.has_thread());
	}
	ProjectSettings::get_singleton()->set_setting("audio/output_latency", 15);
	ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 0);
	ErrorCapture errors;
	AudioDriverDummy dummy;
	dummy.init();
	EXPECT_EQ(dummy.get_mix_rate(), 44100); // a rate of 0 is refused
	EXPECT_EQ(errors.count(), 1u);
	dummy.finish();
	ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 44100);
}

// A latency below one frame gives a period of 0 frames and no buffer; the
// thread still calls the mix, with 0 frames, so the clock of the last mix
// (what get_time_since_last_mix reads) keeps moving.
TEST_F(AudioDriverRegistry, DummyWithAPeriodOfNoFramesStillCallsTheMix) {
	ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 44100);
	ProjectSettings::get_singleton()->set_setting("audio/output_latency", 0);
	AudioDriverDummy dummy;
	ASSERT_EQ(dummy.init(), OK);
	ASSERT_EQ(dummy.get_period_frames(), 0u);
	dummy.start();
	const auto last_mix = [&]() { return last_mix_usec(dummy); };
	ASSERT_TRUE(wait_for([&] { return last_mix() != 0; }));
	const uint64_t first = last_mix();
	EXPECT_TRUE(wait_for([&] { return last_mix() > first; }));
	EXPECT_EQ(dummy.get_last_process_frames(), 0);
	dummy.finish();
	ProjectSettings::get_singleton()->set_setting("audio/output_latency", 15);
}

// Without its sample buffer (the allocator refused it) the dummy still
// starts, and its thread mixes each period as no frames: never into the
// buffer it does not have.
TEST_F(AudioDriverRegistry, DummyWithoutItsBufferMixesNoFrames) {
	if (!in_allocation_capped_child("AudioDriverRegistry.DummyWithoutItsBufferMixesNoFrames")) {
		return;
	}
	// 524288 frames of two channels: a 4 MiB buffer, past the cap; a period
	// of about 0.13 s.
	ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 4000000);
	ProjectSettings::get_singleton()->set_setting("audio/output_latency", 100);
	AudioDriverDummy dummy;
	ASSERT_EQ(dummy.init(), OK);
	ASSERT_EQ(dummy.get_period_frames(), 524288u);
	dummy.start();
	const auto last_mix = [&]() { return last_mix_usec(dummy); };
	ASSERT_TRUE(wait_for([&] { return last_mix() != 0; }));
	EXPECT_EQ(dummy.get_last_process_frames(), 0);
	dummy.finish();
	end_allocation_capped_body();
}

TEST(AudioPeriodRounding, NearestPowerOfTwo) {
	const uint32_t cases[][2] = { { 0, 0 }, { 1, 1 }, { 3, 4 }, { 5, 4 }, { 6, 8 }, { 661, 512 }, { 720, 512 }, { 768, 1024 }, { 1024, 1024 }, { 0xFFFFFFFFu, 0x80000000u } };
	for (const auto &c : cases) {
		EXPECT_EQ(audio_nearest_power_of_2(c[0]), c[1]) << c[0];
	}
}

// The dummy's thread mixes in real time once started: the server sees
// steps without anyone calling it.
TEST_F(AudioDriverRegistry, DummyThreadDrivesTheMix) {
	AudioDriverManager::initialize(0);
	AudioServer *server = memnew(AudioServer);
	server->init();
	struct Counter {
		std::mutex mutex;
		std::condition_variable cv;
		int calls = 0;
		static void mix(void *p_self) {
			Counter *c = (Counter *)p_self;
			std::lock_guard<std::mutex> guard(c->mutex);
			c->calls++;
			c->cv.notify_all();
		}
	} counter;
	server->add_callback(Counter::mix, &counter);
	{
		std::unique_lock<std::mutex> guard(counter.mutex);
		counter.cv.wait(guard, [&] { return counter.calls >= 2; });
	}
	server->remove_callback(Counter::mix, &counter);
	server->finish();
	memdelete(server);
	SUCCEED();
}

} // namespace

} // namespace QV_TEST_UNIT
