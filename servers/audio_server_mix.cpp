// The mix of AudioServer: the output loop that serves a driver period of
// any length from 1024-frame steps, and the step itself (solo pass, mix
// callbacks, buses from last to first, conversion of "Master"). Runs on the
// driver thread under the driver lock and allocates nothing.

#include "servers/audio_server.h"

#include <cmath>

// Produces sound in fixed steps and hands it out in whatever lengths the driver asks for. _process
// calls _mix_step when the previous step is used up, then converts the first bus to interleaved
// integers. A step first settles solo paths, lets callbacks fill channel buffers, then goes from
// the last bus to the first: effects, gain, peak, and adding into the target bus. This order
// relies on each send pointing to a lower index, which _send_target enforces.
static QV_FORCE_INLINE float _db_to_gain(float p_db) {
	return (float)std::exp((double)p_db * 0.11512925464970228);
}

// The small addend keeps the logarithm finite: a gain of 0 reads as about -200 dB.
static QV_FORCE_INLINE float _gain_to_db(float p_gain) {
	return (float)(std::log((double)p_gain + 1e-10) * 8.685889638065037);
}

// Scales to 20 bits and a sign, then shifts up by 11: 0.5 becomes 524287, then 1073739776. The
// limits equal what exactly -1 and 1 give. NaN passes both range checks and needs its own test,
// since converting it to an integer is undefined.
int32_t AudioServer::sample_to_int32(float p_sample) {
	if (p_sample < -1.0f) {
		return -2147481600;
	}
	if (p_sample > 1.0f) {
		return 2147481600;
	}
	if (p_sample != p_sample) {
		return 0;
	}
	// In double the product is exact, so the truncation never rounds up.
	const int32_t v = (int32_t)(double(p_sample) * 1048575.0);
	// Shifting the magnitude keeps a negative value's low bits clear, as a
	// left shift of a negative number may not.
	return v < 0 ? -(int32_t)((uint32_t)(-v) << 11) : (int32_t)((uint32_t)v << 11);
}

void AudioServer::_process(int p_frames, int32_t *p_buffer) {
	if (bus_channel_count != get_channel_count()) {
		init_channels_and_buffers();
	}
	// A period asked before init (or after finish) has no "Master" to play.
	if (p_frames <= 0 || buses.empty() || mix_step_frames == 0) {
		return;
	}
	int remaining = p_frames;
	while (remaining) {
		if (frames_left_in_step == 0) {
			_mix_step();
		}
		// Leftover frames carry over between calls. With 1024-frame steps, a period of 1500 takes
		// all of one step and 476 of the next; the remaining 548 open the next call, where from is
		// 476.
		const int count = MIN(remaining, frames_left_in_step);
		const Bus *master = buses[0];
		const int from = mix_step_frames - frames_left_in_step;
		const int to = p_frames - remaining;
		const int pairs = master->channels.size();
		const int stride = pairs * 2;
		for (int k = 0; k < pairs; k++) {
			const Bus::Channel &channel = master->channels[k];
			// Pairs are interleaved frame by frame: with 4 pairs the stride is 8, so frame 10 of
			// pair 1 goes to 82 and 83.
			int32_t *dst = p_buffer + to * stride + k * 2;
			if (channel.active) {
				const AudioFrame *src = channel.buffer.ptr() + from;
				for (int i = 0; i < count; i++) {
					dst[i * stride] = sample_to_int32(src[i].l);
					dst[i * stride + 1] = sample_to_int32(src[i].r);
				}
			} else {
				// An inactive channel's buffer may hold an old step, so zeros are written instead.
				for (int i = 0; i < count; i++) {
					dst[i * stride] = 0;
					dst[i * stride + 1] = 0;
				}
			}
		}
		frames_left_in_step -= count;
		remaining -= count;
	}
}

// A send counts only if it points to an earlier bus: bus 3 may feed bus 1, but bus 1 naming bus 3
// feeds bus 0, as does an unknown name. Bus 0 has no target and gets -1.
int AudioServer::_send_target(const Bus *p_bus, int p_index) const {
	if (p_index == 0) {
		return -1;
	}
	const Map<StringName, Bus *>::Element *e = bus_by_name.find(p_bus->send);
	if (e && e->value()->cached_index < p_index) {
		return e->value()->cached_index;
	}
	return 0;
}

void AudioServer::_solo_pass(bool &r_solo_mode) {
	r_solo_mode = false;
	for (int i = 0; i < buses.size(); i++) {
		Bus *bus = buses[i];
		bus->cached_index = i;
		for (int k = 0; k < bus->channels.size(); k++) {
			bus->channels.write[k].written = false;
		}
		if (!bus->solo.load(std::memory_order_relaxed)) {
			// Clearing while walking upward is sound because paths lead only downward: a later
			// soloed bus marks buses already cleared.
			bus->in_solo_path = false;
			continue;
		}
		r_solo_mode = true;
		bus->in_solo_path = true;
		int current = i;
		// Ends because each target is lower than the last. If bus 3 is soloed and feeds 1, which
		// feeds 0, then 3, 1 and 0 stay audible and 2 is silenced.
		while (current != 0) {
			current = _send_target(buses[current], current);
			buses[current]->in_solo_path = true;
		}
	}
}

void AudioServer::_run_bus_effects(Bus *p_bus) {
	for (int j = 0; j < p_bus->effects.size(); j++) {
		if (!p_bus->effects[j].enabled) {
			continue;
		}
		for (int k = 0; k < p_bus->channels.size(); k++) {
			Bus::Channel &channel = p_bus->channels.write[k];
			if (!(channel.active || channel.instances[j]->process_silence())) {
				continue;
			}
			channel.instances.write[j]->process(channel.buffer.ptr(), effect_scratch.write[k].ptrw(), mix_step_frames);
		}
		// Swaps in the results once all channels are processed, so the next effect reads this
		// one's output. The condition must match the loop above, or a scratch buffer that was not
		// filled would be swapped in.
		for (int k = 0; k < p_bus->channels.size(); k++) {
			Bus::Channel &channel = p_bus->channels.write[k];
			if (!(channel.active || channel.instances[j]->process_silence())) {
				continue;
			}
			SWAP(channel.buffer, effect_scratch.write[k]);
		}
	}
}

void AudioServer::_finish_bus_channels(Bus *p_bus, int p_index, bool p_solo_mode) {
	const int target = _send_target(p_bus, p_index);
	float gain = _db_to_gain(p_bus->volume_db.load(std::memory_order_relaxed));
	// While any bus is soloed only the solo path decides, so a muted bus on that path is still
	// heard.
	if (p_solo_mode ? !p_bus->in_solo_path : p_bus->mute.load(std::memory_order_relaxed)) {
		gain = 0.0f;
	}
	const float threshold = _db_to_gain(disable_threshold_db);
	for (int k = 0; k < p_bus->channels.size(); k++) {
		Bus::Channel &channel = p_bus->channels.write[k];
		if (!channel.active) {
			continue;
		}
		AudioFrame *buf = channel.buffer.ptrw();
		float peak_l = 0.0f;
		float peak_r = 0.0f;
		for (uint32_t i = 0; i < mix_step_frames; i++) {
			buf[i] *= gain;
			peak_l = MAX(peak_l, std::fabs(buf[i].l));
			peak_r = MAX(peak_r, std::fabs(buf[i].r));
		}
		channel.peak_volume_db = AudioFrame(_gain_to_db(peak_l), _gain_to_db(peak_r));
		// A channel that received sound this step stays active however quiet it is. Others go to
		// sleep after more than disable_after_frames without a peak above the threshold, which
		// lets effect tails ring out.
		if (!channel.written) {
			if (MAX(peak_l, peak_r) > threshold) {
				channel.last_audible_frame = mixed_frames_total;
			} else if (mixed_frames_total - channel.last_audible_frame > disable_after_frames) {
				channel.active = false;
				continue;
			}
		}
		if (target >= 0) {
			AudioFrame *dst = thread_get_channel_mix_buffer(target, k);
			for (uint32_t i = 0; i < mix_step_frames; i++) {
				dst[i] += buf[i];
			}
		}
	}
}

void AudioServer::_mix_step() {
	bool solo_mode;
	_solo_pass(solo_mode);

	for (Set<CallbackItem>::Element *e = mix_callback_set.front(); e; e = e->next()) {
		e->get().callback(e->get().userdata);
	}

	for (int i = buses.size() - 1; i >= 0; i--) {
		Bus *bus = buses[i];
		for (int k = 0; k < bus->channels.size(); k++) {
			Bus::Channel &channel = bus->channels.write[k];
			// Nothing arrived this step, so the buffer still holds the last output; without
			// clearing, effects would process it again.
			if (channel.active && !channel.written) {
				AudioFrame *buf = channel.buffer.ptrw();
				for (uint32_t f = 0; f < mix_step_frames; f++) {
					buf[f] = AudioFrame(0, 0);
				}
			}
		}
		if (!bus->bypass_fx.load(std::memory_order_relaxed)) {
			_run_bus_effects(bus);
		}
		_finish_bus_channels(bus, i, solo_mode);
	}

	// Advanced only at the end, so everything within a step is stamped with the frame at which it
	// began.
	mixed_frames_total += mix_step_frames;
	frames_left_in_step = mix_step_frames;
}
