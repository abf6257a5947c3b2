// The PulseAudio driver against a real server: scripts/test.sh starts a
// private daemon with a null sink before the tests; what reaches the sink
// is recorded from its monitor and compared with the signal the mix made.

#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "tests/drivers/audio_signal.h"
#include "tests/drivers/pulse_monitor_recorder.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include "core/config/project_settings.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <pulse/simple.h>
#include <future>
#include <pulse/mainloop.h>
#include <thread>

// The test program is linked with --wrap=pa_mainloop_iterate: the driver's
// calls come here, and fail, as a quit loop or a broken poll makes every
// later iteration fail, on the thread that asked for it while the failure
// is on. Other calls go on to libpulse.
static std::atomic<bool> qv_pa_iterate_failing{ false };
static thread_local bool qv_pa_iterate_fails_here = false;
extern "C" int __real_pa_mainloop_iterate(pa_mainloop *p_loop, int p_block, int *r_retval);
extern "C" int __wrap_pa_mainloop_iterate(pa_mainloop *p_loop, int p_block, int *r_retval) {
	if (qv_pa_iterate_fails_here && qv_pa_iterate_failing) {
		return -1;
	}
	return __real_pa_mainloop_iterate(p_loop, p_block, r_retval);
}

namespace QV_TEST_UNIT {

namespace {

// Counts the reports of one text from any thread (the driver's reports come
// from its own), and waits for them.
class ReportCounter {
	ErrorHandlerList handler;
	std::mutex lock;
	std::condition_variable arrived;
	std::string text;
	int count = 0;

	static void _handle(void *p_self, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type) {
		ReportCounter *self = static_cast<ReportCounter *>(p_self);
		std::lock_guard<std::mutex> g(self->lock);
		if (p_error && self->text == p_error) {
			self->count++;
			self->arrived.notify_all();
		}
	}

public:
	explicit ReportCounter(const std::string &p_text) :
			text(p_text) {
		handler.errfunc = _handle;
		handler.userdata = this;
		add_error_handler(&handler);
	}
	~ReportCounter() { remove_error_handler(&handler); }
	int seen() {
		std::lock_guard<std::mutex> g(lock);
		return count;
	}
	// Whether p_count of them came (given up after a minute).
	bool wait(int p_count) {
		std::unique_lock<std::mutex> g(lock);
		return arrived.wait_for(g, std::chrono::minutes(1), [&]() { return count >= p_count; });
	}
};

class AudioDriverPulseAudioTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;

	void SetUp() override {
		if (!getenv("PULSE_SERVER")) {
			GTEST_SKIP() << "no private PulseAudio server (scripts/test.sh starts one)";
		}
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		AudioDriverManager::reset();
	}
	void TearDown() override {
		AudioDriverManager::reset();
		if (settings) {
			memdelete(settings);
		}
	}
};

TEST_F(AudioDriverPulseAudioTest, PlaysTheMixBitExactOnTheSink) {
	const int64_t want = 44100; // one second of sine after the pilot
	MonitorRecorder recorder(44100 * 30);
	ASSERT_TRUE(recorder.ok());
	// A longer buffer than a game's keeps a loaded test machine from
	// letting the server run dry; the gaps it may still insert are skipped.
	ProjectSettings::get_singleton()->set_setting("audio/output_latency", 60);

	AudioDriverPulseAudio pulse;
	AudioDriverManager::add_driver(&pulse);
	AudioDriverManager::initialize(0);
	ASSERT_EQ(AudioDriver::get_singleton(), &pulse);
	ASSERT_TRUE(pulse.has_thread());
	EXPECT_EQ(pulse.get_mix_rate(), 44100);
	EXPECT_EQ(pulse.get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
	const Array devices = pulse.get_device_list();
	EXPECT_EQ(String(devices[0]), "Default");
	EXPECT_NE(devices.find("nullsink"), -1);
	EXPECT_EQ(pulse.capture_get_device(), ""); // nothing chosen before the first start

	AudioServer *server = memnew(AudioServer);
	server->init();
	PilotSine signal;
	signal.lead = 44100;
	server->add_callback(PilotSine::mix, &signal);

	// Recorded until the whole signal was heard or a frame came that is
	// neither the signal's next one nor inserted silence: a loaded machine
	// may let the server run dry for any length of time, so the end is told
	// by what arrived, not by how much (the recorder's own bound ends a
	// signal that never comes).
	// The latency is asked for while the stream plays (the driver keeps the
	// first answer above zero): asked once at the end, it could meet an
	// underrun with nothing buffered and read zero.
	int64_t start = -1;
	PilotSine::InOrder match;
	const std::vector<int16_t> capture = recorder.wait_for([&](const std::vector<int16_t> &p_data) {
		pulse.get_latency();
		if (start < 0) {
			start = signal.find_pilot(p_data);
		}
		if (start >= 0) {
			signal.match_in_order(p_data, start, PilotSine::PILOT + want, match);
		}
		return match.matched == PilotSine::PILOT + want || match.broken;
	});
	server->remove_callback(PilotSine::mix, &signal);
	EXPECT_GT(pulse.get_latency(), 0.0f);
	EXPECT_EQ(pulse.get_period_frames(), 2048u); // 60 ms at 44100 Hz
	server->finish();
	memdelete(server);
	ProjectSettings::get_singleton()->set_setting("audio/output_latency", 15);

	int peak = 0;
	for (int16_t v : capture) {
		peak = MAX(peak, abs(v));
	}
	ASSERT_GE(start, 0) << "the pilot never reached the sink; " << capture.size() / 2 << " frames recorded, peak " << peak;
	EXPECT_EQ(match.matched, PilotSine::PILOT + want) << match.gaps << " silent frames inserted";
	// The level and pitch of what was heard, gaps removed.
	std::vector<int16_t> heard;
	for (int64_t c = start + PilotSine::PILOT; c < (int64_t)capture.size() / 2 && (int64_t)heard.size() < want * 2; c++) {
		if (capture[c * 2] != 0 || capture[c * 2 + 1] != 0) {
			heard.push_back(capture[c * 2]);
			heard.push_back(capture[c * 2 + 1]);
		}
	}
	ASSERT_GE((int64_t)heard.size(), want);
	const SignalMeasure m(heard, 0, (int64_t)heard.size() / 2, 44100);
	EXPECT_NEAR(m.hz, 440.0, 2.0);
	EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.005);
}

TEST_F(AudioDriverPulseAudioTest, CapturesFromAMonitorIntoTheRing) {
	AudioDriverPulseAudio pulse;
	AudioDriverManager::add_driver(&pulse);
	AudioDriverManager::initialize(0);
	ASSERT_TRUE(pulse.has_thread());
	// Only sources that monitor no sink are offered for capture.
	const Array sources = pulse.capture_get_device_list();
	EXPECT_EQ(String(sources[0]), "Default");
	EXPECT_EQ(sources.find("nullsink.monitor"), -1);
	pulse.capture_set_device("nullsink.monitor");
	ASSERT_EQ(pulse.capture_start(), OK);
	// A source that is not listed falls back to "Default" at the start.
	EXPECT_EQ(pulse.capture_get_device(), "Default");
	EXPECT_EQ(pulse.get_input_buffer().size(), 1024 * 8);
	EXPECT_EQ(pulse.capture_stop(), OK);
	pulse.finish();
}

// Finishing while recording closes the connection and leaves the record
// stream to capture_stop, which releases it although the closed connection
// refuses its disconnect (the leak checker sees it freed).
TEST_F(AudioDriverPulseAudioTest, FinishWhileRecordingLeavesTheRecordStreamToCaptureStop) {
	AudioDriverPulseAudio pulse;
	ASSERT_EQ(pulse.init(), OK);
	ASSERT_EQ(pulse.capture_start(), OK);
	pulse.finish();
	ErrorCapture errors;
	EXPECT_EQ(pulse.capture_stop(), OK);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "PulseAudio: pa_stream_disconnect error: Bad state");
	EXPECT_EQ(errors.errors[0].function, "capture_finish_device");
	EXPECT_NE(pulse.capture_start(), OK); // no connection left to record on
}

// A record stream stopped before the server answered its creation (the
// driver's lock held, so its thread cannot take the answer) is disconnected
// all the same; libpulse refuses that as a bad state, which is reported.
TEST_F(AudioDriverPulseAudioTest, ARecordStreamStoppedBeforeItIsReadyIsDisconnectedAllTheSame) {
	AudioDriverPulseAudio pulse;
	ASSERT_EQ(pulse.init(), OK);
	ASSERT_TRUE(pulse.has_thread());
	ErrorCapture errors;
	pulse.lock();
	ASSERT_EQ(pulse.capture_start(), OK);
	EXPECT_EQ(pulse.capture_stop(), OK);
	pulse.unlock();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "PulseAudio: pa_stream_disconnect error: Bad state");
	EXPECT_EQ(errors.errors[0].function, "capture_finish_device");
	pulse.finish();
}

// An OS set up twice in one process starts its drivers twice: the second
// start replaces the first thread instead of running beside it on one main
// loop (which libpulse aborts on).
TEST_F(AudioDriverPulseAudioTest, StartingTwiceKeepsOneThread) {
	AudioDriverPulseAudio pulse;
	ASSERT_EQ(pulse.init(), OK);
	pulse.start();
	ASSERT_EQ(pulse.init(), OK);
	EXPECT_TRUE(pulse.has_thread());
	EXPECT_EQ(pulse.get_device_list().size(), 2); // "Default" and the null sink
	pulse.finish();
	EXPECT_FALSE(pulse.has_thread());
}

// A driver whose device did not open (at a rate the server refuses) is
// selected but silent: no thread, and lock, unlock and finish do nothing,
// so its connection still answers after finish. Started again, it runs.
TEST_F(AudioDriverPulseAudioTest, ASilentDriverKeepsItsConnectionThroughFinish) {
	AudioDriverPulseAudio pulse;
	ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 100000000);
	{
		ErrorCapture errors;
		EXPECT_EQ(pulse.init(), OK);
		EXPECT_TRUE(errors.has("PulseAudio: pa_stream_new error: Invalid argument")) << errors.last();
	}
	ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 44100);
	EXPECT_FALSE(pulse.has_thread());
	pulse.lock();
	pulse.unlock();
	pulse.finish();
	EXPECT_EQ(pulse.get_device_list().size(), 2); // "Default" and the null sink

	ASSERT_EQ(pulse.init(), OK);
	EXPECT_TRUE(pulse.has_thread());
	pulse.finish();
	EXPECT_EQ(pulse.get_device_list().size(), 1);
}

// This driver runs at the setting itself, with no device to answer a rate
// of its own: a rate of 0 would divide the latency text by zero, and one
// below 0 would reach the server as a negative rate. Both are refused with
// the report, and the stream plays at 44100.
TEST_F(AudioDriverPulseAudioTest, ARateOfZeroOrBelowIsRefusedAndPlaysAt44100) {
	for (const int setting : { 0, -5 }) {
		ProjectSettings::get_singleton()->set_setting("audio/mix_rate", setting);
		AudioDriverPulseAudio pulse;
		ErrorCapture errors;
		EXPECT_EQ(pulse.init(), OK) << setting;
		EXPECT_EQ(pulse.get_mix_rate(), 44100) << setting;
		EXPECT_TRUE(pulse.has_thread()) << setting;
		EXPECT_EQ(errors.count(), 1u) << setting << ": " << errors.last();
		EXPECT_EQ(errors.errors.empty() ? "" : errors.errors[0].message, "The setting \"audio/mix_rate\" must be above 0; using 44100.");
		pulse.finish();
	}
	ProjectSettings::get_singleton()->set_setting("audio/mix_rate", 44100);
}

// Runs p_call on a thread of its own whose main-loop iterations all fail.
// Whether it returned within 20 s; if it did not, the failure is taken
// away so that it can end (the iterations succeed again).
template <class F>
bool returns_while_the_loop_fails(F p_call) {
	qv_pa_iterate_failing = true;
	std::promise<void> done;
	std::future<void> returned = done.get_future();
	std::thread caller([&]() {
		qv_pa_iterate_fails_here = true;
		p_call();
		done.set_value();
	});
	const bool in_time = returned.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
	qv_pa_iterate_failing = false;
	caller.join();
	return in_time;
}

// A main loop that fails keeps failing (quit, or its poll broken): the
// connect wait at the start and a request's wait end at the first failure,
// with one report, instead of iterating on without end, which would hang
// the start-up or the caller on a spinning core and repeat the report.
// The start then fails, so the driver manager can try the next driver.
TEST_F(AudioDriverPulseAudioTest, AFailingMainLoopEndsTheWaitWithOneReport) {
	AudioDriverPulseAudio pulse;
	{
		ReportCounter reports("pa_mainloop_iterate error");
		Error err = OK;
		EXPECT_TRUE(returns_while_the_loop_fails([&]() { err = pulse.init(); })) << "the start-up kept waiting; " << reports.seen() << " reports";
		EXPECT_EQ(err, ERR_CANT_OPEN);
		EXPECT_EQ(reports.seen(), 1);
		EXPECT_FALSE(pulse.has_thread());
	}
	ASSERT_EQ(pulse.init(), OK);
	{
		ReportCounter reports("pa_mainloop_iterate error");
		int devices = 0;
		EXPECT_TRUE(returns_while_the_loop_fails([&]() { devices = pulse.get_device_list().size(); })) << "the request kept waiting; " << reports.seen() << " reports";
		EXPECT_EQ(devices, 1); // "Default" alone: the server's answer never came
		EXPECT_EQ(reports.seen(), 1);
	}
	EXPECT_EQ(pulse.get_device_list().size(), 2); // a working loop answers again
	pulse.finish();
}

// A server that dies under a running game: the driver's requests end, the
// main thread keeps its lock and the driver finishes. The thread goes on
// asking for the default sink about once a second, and each failed request
// is reported.
TEST_F(AudioDriverPulseAudioTest, AServerThatGoesAwayHangsNothing) {
	TempDir dir;
	const std::string run = dir.path("run");
	mkdir(run.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && env -u DISPLAY XDG_RUNTIME_DIR='" + run + "' XDG_CONFIG_HOME='" + dir.path() +
			"' HOME='" + dir.path() + "' pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes --log-target=file:'" + dir.path("log") +
			"' --load='module-native-protocol-unix auth-anonymous=1 socket=" + run + "/native' --load='module-null-sink sink_name=gone' >/dev/null 2>&1";
	ASSERT_EQ(system(command.c_str()), 0);
	std::ifstream pid_file(run + "/pulse/pid");
	pid_t pid = 0;
	pid_file >> pid;
	ASSERT_GT(pid, 0);
	const std::string saved = getenv("PULSE_SERVER");
	setenv("PULSE_SERVER", ("unix:" + run + "/native").c_str(), 1);

	AudioDriverPulseAudio pulse;
	AudioDriverManager::add_driver(&pulse);
	AudioDriverManager::initialize(0);
	setenv("PULSE_SERVER", saved.c_str(), 1);
	ASSERT_TRUE(pulse.has_thread());
	AudioServer *server = memnew(AudioServer);
	server->init();
	EXPECT_NE(pulse.get_device_list().find("gone"), -1);

	kill(pid, SIGKILL);
	ErrorCapture errors;
	ReportCounter server_info("pa_context_get_server_info error");
	// The device list needs the server; once the driver has seen it go,
	// the list holds "Default" alone, and every call returned on its own.
	int calls = 0;
	while (pulse.get_device_list().size() > 1 && calls < 1000000) {
		calls++;
	}
	EXPECT_EQ(pulse.get_device_list().size(), 1);
	EXPECT_TRUE(server_info.wait(2));
	server->lock();
	server->unlock();
	server->finish();
	memdelete(server);
}

} // namespace

} // namespace QV_TEST_UNIT
