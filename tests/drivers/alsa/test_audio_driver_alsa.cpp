// The ALSA driver against a real PCM: an .asoundrc in the test's own HOME
// makes "default" a file plugin over the null device, so every sample the
// driver writes lands in a file the test reads back. ALSA keeps its
// configuration once read, so each fixture drops it before its driver
// opens and the HOME set here is the one ALSA reads.

#include "drivers/alsa/audio_driver_alsa.h"
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "tests/drivers/audio_signal.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include "core/config/project_settings.h"

#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>

// While set, every device answers a rate of 0 to the driver's request, as
// no device of the null plugin does.
static bool device_answers_no_rate = false;
extern "C" int __real_snd_pcm_hw_params_set_rate_near(snd_pcm_t *p_pcm, snd_pcm_hw_params_t *p_params, unsigned int *r_rate, int *r_dir);
extern "C" int __wrap_snd_pcm_hw_params_set_rate_near(snd_pcm_t *p_pcm, snd_pcm_hw_params_t *p_params, unsigned int *r_rate, int *r_dir) {
	const int status = __real_snd_pcm_hw_params_set_rate_near(p_pcm, p_params, r_rate, r_dir);
	if (device_answers_no_rate) {
		*r_rate = 0;
	}
	return status;
}

namespace QV_TEST_UNIT {

namespace {

// PilotSine that tells the test how far the mix has come.
struct CountedSignal {
	PilotSine signal;
	std::mutex mutex;
	std::condition_variable cv;
	int64_t frames = 0;

	static void mix(void *p_self) {
		CountedSignal *s = (CountedSignal *)p_self;
		PilotSine::mix(&s->signal);
		std::lock_guard<std::mutex> guard(s->mutex);
		s->frames = s->signal.frame;
		s->cv.notify_all();
	}
	void wait_for(int64_t p_frames) {
		std::unique_lock<std::mutex> guard(mutex);
		cv.wait(guard, [&] { return frames >= p_frames; });
	}
};

// The threads of this process now.
int thread_count() {
	int count = 0;
	if (DIR *tasks = opendir("/proc/self/task")) {
		while (const dirent *e = readdir(tasks)) {
			count += e->d_name[0] != '.';
		}
		closedir(tasks);
	}
	return count;
}

class AudioDriverALSATest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	TempDir home;
	std::string saved_home;
	std::string saved_server;

	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		saved_home = getenv("HOME") ? getenv("HOME") : "";
		setenv("HOME", home.path().c_str(), 1);
		// A reachable sound server would make ALSA's "default" its plugin.
		const char *server = getenv("PULSE_SERVER");
		saved_server = server ? server : "";
		setenv("PULSE_SERVER", ("unix:" + home.path("no-such-socket")).c_str(), 1);
		std::ofstream rc(home.path(".asoundrc"));
		rc << "pcm.!default { type file; slave.pcm \"null\"; file \"" << home.path("out.raw") << "\"; format \"raw\" }\n";
		AudioDriverManager::reset();
		snd_config_update_free_global();
	}
	void TearDown() override {
		setenv("HOME", saved_home.c_str(), 1);
		if (saved_server.empty()) {
			unsetenv("PULSE_SERVER");
		} else {
			setenv("PULSE_SERVER", saved_server.c_str(), 1);
		}
		AudioDriverManager::reset();
		if (settings) {
			memdelete(settings);
		}
	}
};

TEST_F(AudioDriverALSATest, WritesTheMixBitExactToTheDevice) {
	AudioDriverALSA alsa;
	AudioDriverManager::add_driver(&alsa);
	AudioDriverManager::initialize(0);
	ASSERT_EQ(AudioDriver::get_singleton(), &alsa);
	ASSERT_TRUE(alsa.has_thread());
	EXPECT_EQ(alsa.get_mix_rate(), 44100);
	EXPECT_EQ(alsa.get_period_frames(), 512u);
	// No card: only the default device is listed.
	const Array devices = alsa.get_device_list();
	ASSERT_EQ(devices.size(), 1);
	EXPECT_EQ(String(devices[0]), "Default");

	AudioServer *server = memnew(AudioServer);
	server->init();
	CountedSignal counted;
	server->add_callback(CountedSignal::mix, &counted);
	const int64_t want = 44100;
	counted.wait_for(PilotSine::PILOT + want + 4096);
	server->remove_callback(CountedSignal::mix, &counted);
	server->finish(); // closes the PCM, which flushes the file
	memdelete(server);

	std::ifstream in(home.path("out.raw"), std::ios::binary);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<int16_t> capture(bytes.size() / 2);
	if (!capture.empty()) {
		memcpy(capture.data(), bytes.data(), capture.size() * 2);
	}
	const int64_t start = counted.signal.find_pilot(capture);
	ASSERT_GE(start, 0) << "the pilot never reached the device";
	ASSERT_GE((int64_t)capture.size() / 2, start + PilotSine::PILOT + want);
	EXPECT_EQ(counted.signal.mismatches(capture, start, PilotSine::PILOT + want), 0);
	const SignalMeasure m(capture, start + PilotSine::PILOT, want, 44100);
	EXPECT_NEAR(m.hz, 440.0, 2.0);
	EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.005);
}

// An OS set up twice in one process starts its drivers twice: the second
// start replaces the first thread and PCM. Beside it, the first thread would
// go on writing after finish, which joins only the second, and after the
// driver is gone.
TEST_F(AudioDriverALSATest, StartingTwiceKeepsOneThread) {
	const int before = thread_count();
	AudioDriverALSA alsa;
	ASSERT_EQ(alsa.init(), OK);
	alsa.start();
	ASSERT_EQ(alsa.init(), OK);
	EXPECT_TRUE(alsa.has_thread());
	EXPECT_EQ(thread_count(), before + 1);
	alsa.finish();
	EXPECT_FALSE(alsa.has_thread());
	EXPECT_EQ(thread_count(), before);
}

// "default" as the bare null device, which takes any rate from 1 up to the
// largest int: asked for 0 it answers 1, asked for what -5 reads as
// unsigned it answers the largest int.
class AudioDriverALSANull : public AudioDriverALSATest {
protected:
	void SetUp() override {
		AudioDriverALSATest::SetUp();
		std::ofstream rc(home.path(".asoundrc"));
		rc << "pcm.!default { type null }\n";
		rc.close();
		snd_config_update_free_global();
	}
	void TearDown() override {
		device_answers_no_rate = false;
		ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 44100);
		AudioDriverALSATest::TearDown();
	}
	// What the device answers when asked for p_rate in the driver's format.
	static unsigned int device_rate_for(unsigned int p_rate) {
		snd_pcm_t *pcm = nullptr;
		if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
			return 0;
		}
		snd_pcm_hw_params_t *params;
		snd_pcm_hw_params_alloca(&params);
		snd_pcm_hw_params_any(pcm, params);
		snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);
		snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE);
		snd_pcm_hw_params_set_channels(pcm, params, 2);
		unsigned int rate = p_rate;
		snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr);
		snd_pcm_close(pcm);
		return rate;
	}
};

// The setting is only asked of the device, as it stands (read as unsigned):
// the device's answer is the mix rate, and nothing is reported. A rate of 0
// or below refused with the report and replaced by 44100 would run the mix
// at a rate the device was never asked for.
TEST_F(AudioDriverALSANull, TheMixRateIsTheDevicesAnswerToTheSetting) {
	const int settings[] = { 0, -5, 7 };
	for (const int setting : settings) {
		const unsigned int answer = device_rate_for((unsigned int)setting);
		ASSERT_NE(answer, 0u) << setting;
		ASSERT_NE(answer, 44100u) << setting;
		ProjectSettings::get_singleton()->set_setting("audio/mix_rate", setting);
		AudioDriverALSA alsa;
		ErrorCapture errors;
		ASSERT_EQ(alsa.init(), OK) << setting;
		EXPECT_EQ((unsigned int)alsa.get_mix_rate(), answer) << setting;
		EXPECT_EQ(errors.count(), 0u) << setting << ": " << errors.last();
		alsa.finish();
	}
}

// A device answering a rate of 0 would leave nothing to divide the latency
// text by: the rate is then the setting's, checked as the drivers that run
// at the setting check it, since what was asked may have been 0 too.
TEST_F(AudioDriverALSANull, ADeviceAnsweringNoRateLeavesTheRateToTheSetting) {
	struct Case {
		int setting;
		int rate;
		size_t reports;
	};
	const Case cases[] = { { 48000, 48000, 0 }, { 0, 44100, 1 }, { -5, 44100, 1 } };
	device_answers_no_rate = true;
	for (const Case &c : cases) {
		ProjectSettings::get_singleton()->set_setting("audio/mix_rate", c.setting);
		AudioDriverALSA alsa;
		ErrorCapture errors;
		ASSERT_EQ(alsa.init(), OK) << c.setting;
		EXPECT_EQ(alsa.get_mix_rate(), c.rate) << c.setting;
		EXPECT_EQ(errors.count(), c.reports) << c.setting << ": " << errors.last();
		if (c.reports) {
			EXPECT_EQ(errors.errors.back().message, "The setting \"audio/mix_rate\" must be above 0; using 44100.");
		}
		alsa.finish();
	}
}

// Neither a sound server nor a card: the ALSA driver reports the device it
// cannot open, and the dummy plays after one warning.
class AudioDriverFallback : public AudioDriverALSATest {
protected:
	void SetUp() override {
		AudioDriverALSATest::SetUp();
		std::ofstream rc(home.path(".asoundrc"));
		rc << "pcm.!default { type hw; card 7 }\n";
		snd_config_update_free_global();
	}
};

TEST_F(AudioDriverFallback, NoServerAndNoCardFallBackToTheDummy) {
	AudioDriverPulseAudio pulse;
	AudioDriverALSA alsa;
	AudioDriverManager::add_driver(&pulse);
	AudioDriverManager::add_driver(&alsa);
	ErrorCapture errors;
	AudioDriverManager::initialize(0);
	EXPECT_STREQ(AudioDriver::get_singleton()->get_name(), "Dummy");
	EXPECT_TRUE(errors.has("Condition \"status < 0\" is true. Returned: ERR_CANT_OPEN"));
	EXPECT_TRUE(errors.has("All audio drivers failed, falling back to the dummy driver."));
	EXPECT_FALSE(alsa.has_thread());
	EXPECT_FALSE(pulse.has_thread());
	AudioServer *server = memnew(AudioServer);
	server->init();
	server->finish();
	memdelete(server);
}

int alsa_messages = 0;
void count_alsa_message(const char *, int, const char *, int, const char *, ...) {
	alsa_messages++;
}

// What libasound says of a device it cannot open is its own: it reaches the
// library's handler (by default the terminal), the driver's report after it.
TEST_F(AudioDriverFallback, TheLibrarysOwnMessagesAreLeftToIt) {
	// A card named in the configuration that the library cannot find.
	std::ofstream rc(home.path(".asoundrc"));
	rc << "pcm.!default { type hw; card NoSuchCard }\n";
	rc.close();
	snd_config_update_free_global();
	AudioDriverALSA alsa;
	alsa_messages = 0;
	snd_lib_error_set_handler(count_alsa_message);
	ErrorCapture errors;
	EXPECT_EQ(alsa.init(), ERR_CANT_OPEN);
	snd_lib_error_set_handler(nullptr);
	EXPECT_GT(alsa_messages, 0);
	EXPECT_TRUE(errors.has("Condition \"status < 0\" is true. Returned: ERR_CANT_OPEN"));
}

} // namespace

} // namespace QV_TEST_UNIT
