#ifndef QV_TEST_PULSE_MONITOR_RECORDER_H
#define QV_TEST_PULSE_MONITOR_RECORDER_H

// MonitorRecorder: records what reaches the test command's PulseAudio null
// sink, from its monitor ("nullsink.monitor"), as 16-bit stereo at 44100 Hz.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pulse/simple.h>
#include <thread>
#include <vector>

// Records the null sink's monitor on a thread of its own until stopped or
// until it holds p_max_frames frames; the bound is on data, not on time.
class MonitorRecorder {
	pa_simple *stream = nullptr;
	std::thread thread;
	std::atomic<bool> stop{ false };
	std::mutex mutex;
	std::condition_variable cv;
	std::vector<int16_t> data; // interleaved stereo, guarded by mutex
	size_t max_frames;

public:
	explicit MonitorRecorder(size_t p_max_frames) :
			max_frames(p_max_frames) {
		pa_sample_spec spec;
		spec.format = PA_SAMPLE_S16LE;
		spec.rate = 44100;
		spec.channels = 2;
		pa_buffer_attr attr;
		attr.maxlength = (uint32_t)-1;
		attr.fragsize = 4096;
		attr.tlength = attr.prebuf = attr.minreq = (uint32_t)-1;
		int error = 0;
		stream = pa_simple_new(nullptr, "QuovenTestRecorder", PA_STREAM_RECORD, "nullsink.monitor", "capture", &spec, nullptr, &attr, &error);
		if (stream) {
			thread = std::thread([this] { _run(); });
		}
	}
	bool ok() const { return stream != nullptr; }

	void _run() {
		std::vector<int16_t> chunk(2048);
		while (!stop) {
			if (pa_simple_read(stream, chunk.data(), chunk.size() * 2, nullptr) < 0) {
				break;
			}
			std::lock_guard<std::mutex> guard(mutex);
			data.insert(data.end(), chunk.begin(), chunk.end());
			cv.notify_all();
			if (data.size() / 2 >= max_frames) {
				break;
			}
		}
		std::lock_guard<std::mutex> guard(mutex);
		stop = true;
		cv.notify_all();
	}

	// Waits until p_done(data) holds or the recorder ended; returns a copy.
	template <class F>
	std::vector<int16_t> wait_for(F p_done) {
		std::unique_lock<std::mutex> guard(mutex);
		cv.wait(guard, [&] { return stop || p_done(data); });
		return data;
	}

	~MonitorRecorder() {
		stop = true;
		if (thread.joinable()) {
			thread.join();
		}
		if (stream) {
			pa_simple_free(stream);
		}
	}
};

#endif // QV_TEST_PULSE_MONITOR_RECORDER_H
