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
