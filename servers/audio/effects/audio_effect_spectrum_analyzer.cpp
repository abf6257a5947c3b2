#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "servers/audio/effects/audio_effect_math.h"
#include "servers/audio/effects/audio_fft_size.h"
#include "servers/audio/effects/smb_pitch_shift.h"

void AudioEffectSpectrumAnalyzerInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	const uint64_t t0 = OS::get_singleton()->get_ticks_usec();
	for (int i = 0; i < p_frame_count; i++) {
		p_dst_frames[i] = p_src_frames[i];
	}
	const int n = bin_count;
	float *block = input_block.ptrw();
	int done = 0;
	while (done < p_frame_count) {
		const int todo = MIN(p_frame_count - done, 2 * n - input_fill);
		for (int j = 0; j < todo; j++) {
			const int p = input_fill + j;
			const float w = (float)(0.5 - 0.5 * std::cos(Math_TAU * (double)p / (double)n));
			block[2 * p] = p_src_frames[done + j].l * w;
			block[2 * p + 1] = 0.0f;
			block[4 * n + 2 * p] = p_src_frames[done + j].r * w;
			block[4 * n + 2 * p + 1] = 0.0f;
		}
		input_fill += todo;
		done += todo;
		if (input_fill == 2 * n) {
			_finish_block();
		}
	}
	const float q = (float)input_fill / mix_rate;
	last_block_time.store(t0 - (uint64_t)((double)q * 1000000.0), std::memory_order_release);
}

void AudioEffectSpectrumAnalyzerInstance::_finish_block() {
	const int n = bin_count;
	float *block = input_block.ptrw();
	smbFft(block, 2 * n, -1);
	smbFft(block + 4 * n, 2 * n, -1);
	const int next = (history_pos.load(std::memory_order_relaxed) + 1) % history_size;
	AudioFrame *entry = history.ptrw() + (size_t)next * n;
	for (int k = 0; k < n; k++) {
		const float lr = block[2 * k], li = block[2 * k + 1];
		const float rr = block[4 * n + 2 * k], ri = block[4 * n + 2 * k + 1];
		entry[k].l = std::sqrt(lr * lr + li * li) / (float)n;
		entry[k].r = std::sqrt(rr * rr + ri * ri) / (float)n;
	}
	history_pos.store(next, std::memory_order_release);
	input_fill = 0;
}

Vector2 AudioEffectSpectrumAnalyzerInstance::get_magnitude_for_frequency_range(float p_begin, float p_end, int p_mode) const {
	const uint64_t last = last_block_time.load(std::memory_order_acquire);
	if (last == 0) {
		return Vector2();
	}
	const int n = bin_count;
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	float age = (float)((double)(now - last) / 1000000.0 + (double)base->get_tap_back_pos());
	const double latency = AudioServer::get_singleton() ? AudioServer::get_singleton()->get_output_latency() : 0.0;
	age = (float)((double)age - latency);
	const float step = (float)n / mix_rate;
	int idx = history_pos.load(std::memory_order_acquire);
	// One step back per N frames of age, in single precision, so the entry
	// is the one the rounding of each subtraction lands on. Past some age
	// (about 2^19 s at 1024 frames and 44.1 kHz, sooner for an infinite
	// tap-back) subtracting a step no longer changes the age and the walk
	// would never end: only then is the rest folded to less than a lap.
	// Folding earlier, by whole laps, lands on the entry next to this one
	// for some ages of a few seconds.
	const float lap = step * (float)history_size;
	while (age > step) {
		const float next = age - step;
		if (next == age) {
			age = std::fmod(age, lap); // a NaN (infinite age, no lap) ends the walk
			continue;
		}
		age = next;
		idx = idx == 0 ? history_size - 1 : idx - 1;
	}
	auto bin = [&](float p_hz) {
		const double v = (double)(p_hz * (float)n) / ((double)mix_rate * 0.5);
		// An infinite frequency clamps as any other out-of-range one; a NaN
		// passes the clamp and, cast to int, would be an index far outside
		// the magnitudes (a read out of bounds): it reads the first bin.
		const double c = std::isnan(v) ? 0.0 : CLAMP(v, 0.0, (double)(n - 1));
		return (int)c;
	};
	int lo = bin(p_begin), hi = bin(p_end);
	if (lo > hi) {
		SWAP(lo, hi);
	}
	const AudioFrame *entry = history.ptr() + (size_t)idx * n;
	Vector2 res;
	if (p_mode == MAGNITUDE_AVERAGE) {
		for (int k = lo; k <= hi; k++) {
			res.x += entry[k].l;
			res.y += entry[k].r;
		}
		res.x /= float(hi - lo + 1);
		res.y /= float(hi - lo + 1);
	} else {
		for (int k = lo; k <= hi; k++) {
			res.x = MAX(res.x, entry[k].l);
			res.y = MAX(res.y, entry[k].r);
		}
	}
	return res;
}

void AudioEffectSpectrumAnalyzerInstance::_bind_methods() {
	ClassDB::bind_method("get_magnitude_for_frequency_range", &AudioEffectSpectrumAnalyzerInstance::get_magnitude_for_frequency_range, Variant((int)MAGNITUDE_MAX));
	BIND_CONSTANT(MAGNITUDE_AVERAGE);
	BIND_CONSTANT(MAGNITUDE_MAX);
}

Ref<AudioEffectInstance> AudioEffectSpectrumAnalyzer::instance() {
	Ref<AudioEffectSpectrumAnalyzerInstance> ins;
	ins.instance();
	ins->base = Ref<AudioEffectSpectrumAnalyzer>(this);
	const int n = audio_fft_sizes[fft_size];
	ins->bin_count = n;
	ins->mix_rate = audio_effect_mix_rate();
	// A negative (or NaN) length would leave no entry: it keeps one.
	const float length = buffer_length > 0.0f ? buffer_length : 0.0f;
	const float entries = length / ((float)n / ins->mix_rate) + 1.0f;
	// A history of more frames than an int counts has no index for its last
	// entries (nor a truncation an int holds, past 2^31 entries), and one the
	// allocator refuses (which reports) cannot be had: either is refused, and
	// the instance keeps one entry.
	int size = 1;
	if (!(entries < 2147483648.0f) || (double)(int)entries * n > (double)INT32_MAX) {
		ERR_PRINT("A history of that many entries would pass the largest array.");
	} else {
		size = MAX(1, (int)entries);
	}
	if (ins->history.resize(size * n) != OK) {
		size = 1;
		ins->history.resize(n);
	}
	ins->history_size = size;
	AudioFrame *h = ins->history.ptrw();
	for (int i = 0; i < size * n; i++) {
		h[i] = AudioFrame(0, 0);
	}
	ins->input_block.resize(8 * n);
	return ins;
}

void AudioEffectSpectrumAnalyzer::set_fft_size(int p_fft_size) {
	ERR_FAIL_INDEX(p_fft_size, FFT_SIZE_MAX);
	fft_size = (FFT_Size)p_fft_size;
}

void AudioEffectSpectrumAnalyzer::_bind_methods() {
	ClassDB::bind_method("set_buffer_length", &AudioEffectSpectrumAnalyzer::set_buffer_length);
	ClassDB::bind_method("get_buffer_length", &AudioEffectSpectrumAnalyzer::get_buffer_length);
	ClassDB::bind_method("set_tap_back_pos", &AudioEffectSpectrumAnalyzer::set_tap_back_pos);
	ClassDB::bind_method("get_tap_back_pos", &AudioEffectSpectrumAnalyzer::get_tap_back_pos);
	ClassDB::bind_method("set_fft_size", &AudioEffectSpectrumAnalyzer::set_fft_size);
	ClassDB::bind_method("get_fft_size", &AudioEffectSpectrumAnalyzer::get_fft_size);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "buffer_length", PROPERTY_HINT_RANGE, "0.1,4,0.1"), "set_buffer_length", "get_buffer_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap_back_pos", PROPERTY_HINT_RANGE, "0.1,4,0.1"), "set_tap_back_pos", "get_tap_back_pos");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fft_size", PROPERTY_HINT_ENUM, "256,512,1024,2048,4096"), "set_fft_size", "get_fft_size");
	audio_bind_fft_size_constants(get_class_cstr_static());
}
