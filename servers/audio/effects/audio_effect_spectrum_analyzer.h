#ifndef QV_AUDIO_EFFECT_SPECTRUM_ANALYZER_H
#define QV_AUDIO_EFFECT_SPECTRUM_ANALYZER_H

// AudioEffectSpectrumAnalyzer: passes the signal through and keeps, per
// channel, a ring of magnitude spectra of what went by; a script asks the
// instance for the average or peak magnitude of a band as heard now (the
// age of the newest block, the tap-back time and the output latency pick
// the entry). Each entry comes from a 2N-frame block under a window of
// period N; bin k is k * rate / 2N, and the N lower bins are kept. The
// history is sized at creation (a negative buffer_length still makes one
// entry, as does one past any array) and process allocates nothing.

#include "core/math/vector2.h"
#include "servers/audio/audio_effect.h"

#include <atomic>

class AudioEffectSpectrumAnalyzer;

class AudioEffectSpectrumAnalyzerInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectSpectrumAnalyzerInstance, AudioEffectInstance);
	friend class AudioEffectSpectrumAnalyzer;

public:
	enum MagnitudeMode {
		MAGNITUDE_AVERAGE,
		MAGNITUDE_MAX,
	};

private:
	Ref<AudioEffectSpectrumAnalyzer> base;
	int bin_count = 0; // N
	float mix_rate = 44100.0f; // at creation
	int history_size = 1; // entries, 1 or more
	Vector<AudioFrame> history; // history_size entries of N magnitudes, flat
	std::atomic<int> history_pos{ 0 }; // newest entry; published after it is written
	Vector<float> input_block; // 2N complex left values, then 2N right
	int input_fill = 0; // frames gathered, 0..2N
	std::atomic<uint64_t> last_block_time{ 0 }; // usec when the newest block ended; 0: none yet

	void _finish_block();

protected:
	static void _bind_methods();

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
	Vector2 get_magnitude_for_frequency_range(float p_begin, float p_end, int p_mode = MAGNITUDE_MAX) const;
};

class AudioEffectSpectrumAnalyzer : public AudioEffect {
	QVCLASS(AudioEffectSpectrumAnalyzer, AudioEffect);

public:
	enum FFT_Size {
		FFT_SIZE_256,
		FFT_SIZE_512,
		FFT_SIZE_1024,
		FFT_SIZE_2048,
		FFT_SIZE_4096,
		FFT_SIZE_MAX
	};

private:
	float buffer_length = 2.0f; // seconds
	std::atomic<float> tap_back_pos{ 0.01f }; // seconds, read at every query
	FFT_Size fft_size = FFT_SIZE_1024;

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	void set_buffer_length(float p_seconds) { buffer_length = p_seconds; }
	float get_buffer_length() const { return buffer_length; }
	void set_tap_back_pos(float p_seconds) { tap_back_pos.store(p_seconds, std::memory_order_relaxed); }
	float get_tap_back_pos() const { return tap_back_pos.load(std::memory_order_relaxed); }
	void set_fft_size(int p_fft_size);
	int get_fft_size() const { return fft_size; }
};

#endif // QV_AUDIO_EFFECT_SPECTRUM_ANALYZER_H
