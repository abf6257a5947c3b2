#ifndef QV_TEST_SIDE_LEVELS_H
#define QV_TEST_SIDE_LEVELS_H

// The levels of a stereo recording's two sides, and listening to a
// recording until it settles at a level: the positional players' tests hear
// what the PulseAudio driver mixed through the null sink's monitor.

#include "tests/drivers/pulse_monitor_recorder.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The level of each side over a stretch of a recording, as a fraction of
// full scale; frames silent on both sides (a sound server that ran dry)
// are left out.
struct SideLevels {
	double left = 0;
	double right = 0;
	int64_t heard = 0; // frames not silent on both sides
};

inline SideLevels measure_sides(const std::vector<int16_t> &p_capture, int64_t p_from, int64_t p_frames) {
	double l = 0, r = 0;
	SideLevels out;
	for (int64_t f = p_from; f < p_from + p_frames; f++) {
		const int16_t a = p_capture[f * 2], b = p_capture[f * 2 + 1];
		if (a == 0 && b == 0) {
			continue;
		}
		l += double(a) * a;
		r += double(b) * b;
		out.heard++;
	}
	if (out.heard) {
		out.left = std::sqrt(l / out.heard) / 32768.0;
		out.right = std::sqrt(r / out.heard) / 32768.0;
	}
	return out;
}

// Seconds a test waits for the mix to take a positional player's new pass
// (the bound only ends a wait that already failed; a loaded machine may
// hold the mix thread back for seconds).
const int PASS_SECONDS = 20;

// What was mixed before a change is still on its way to the sink for as
// long as load holds the sound server and the recorder back: quarter
// seconds of the recording from where it stands are measured one after
// another until one is silent (p_silent) or at p_left and p_right (within
// 0.004, more than 5,000 frames heard), for up to ten seconds of it.
// r_heard is the last quarter measured; false when the recording ended
// first.
inline bool listen_until_level(MonitorRecorder &p_recorder, bool p_silent, double p_left, double p_right, SideLevels &r_heard) {
	int64_t from = -1;
	for (int quarter = 0; quarter < 40; quarter++) {
		const std::vector<int16_t> capture = p_recorder.wait_for([&](const std::vector<int16_t> &p_data) {
			if (from < 0) {
				from = (int64_t)p_data.size() / 2;
			}
			return (int64_t)p_data.size() / 2 >= from + 11025;
		});
		if ((int64_t)capture.size() / 2 < from + 11025) {
			return false;
		}
		r_heard = measure_sides(capture, from, 11025);
		from += 11025;
		if (p_silent ? r_heard.heard == 0 : (r_heard.heard > 5000 && std::fabs(r_heard.left - p_left) < 0.004 && std::fabs(r_heard.right - p_right) < 0.004)) {
			return true;
		}
	}
	return true;
}

#endif // QV_TEST_SIDE_LEVELS_H
