#ifndef QV_AUDIO_STREAM_SAMPLE_H
#define QV_AUDIO_STREAM_SAMPLE_H

// AudioStreamSample: a sound held whole in memory (signed 8-bit, signed
// 16-bit or 4-bit IMA ADPCM; mono or stereo; a rate of its own; an
// optional loop). The data block has 16 zero bytes on each side, so the
// interpolation partner of the last frame reads silence.
//
// Nothing here trusts the stored fields: a run never passes the data (a
// loop end past it ends the sound there), a loop that is empty, inverted,
// negative or outside the data plays as no loop, and a format that is not
// one of the three plays silence.

#include "core/templates/pool_vector.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamSample;

class AudioStreamPlaybackSample : public AudioStreamPlayback {
	QVCLASS(AudioStreamPlaybackSample, AudioStreamPlayback);

	friend class AudioStreamSample;

public:
	struct IMA_ADPCM_State {
		int16_t step_index = 0; // 0..88
		int32_t predictor = 0; // last decoded sample, 16-bit range
		int16_t loop_step_index = 0; // step_index right after the save point
		int32_t loop_predictor = 0;
		int32_t last_nibble = -1; // index of the last decoded sample
		int32_t loop_pos = 0x7FFFFFFF; // the save point (loop begin) or never
		int32_t window_ofs = 0;
	};

private:
	IMA_ADPCM_State ima_adpcm[2];
	int64_t offset = 0; // position in frames, 13 fraction bits
	int sign = 1; // +1 forward, -1 backward
	std::atomic<bool> active{ false };
	Ref<AudioStreamSample> base;

	template <class Depth, bool is_stereo, bool is_ima_adpcm>
	void do_resample(const Depth *p_src, AudioFrame *p_dst, int64_t &offset, int32_t &increment, uint32_t amount, IMA_ADPCM_State *ima_adpcm);

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;
};

class AudioStreamSample : public AudioStream {
	QVCLASS(AudioStreamSample, AudioStream);

public:
	enum Format {
		FORMAT_8_BITS,
		FORMAT_16_BITS,
		FORMAT_IMA_ADPCM
	};

	enum LoopMode {
		LOOP_DISABLED,
		LOOP_FORWARD,
		LOOP_PING_PONG,
		LOOP_BACKWARD
	};

private:
	friend class AudioStreamPlaybackSample;

	enum {
		DATA_PAD = 16 // zero bytes before and after the data
	};

	int format = FORMAT_8_BITS; // a Format, or any stored integer (unknown ones play silence)
	int loop_mode = LOOP_DISABLED; // a LoopMode, or any stored integer (unknown ones do not loop)
	bool stereo = false;
	int loop_begin = 0; // frames
	int loop_end = 0;
	int mix_rate = 44100; // never 0
	void *data = nullptr; // DATA_PAD + data_bytes + DATA_PAD bytes, or null
	uint32_t data_bytes = 0;

	void _free_data();

protected:
	static void _bind_methods();

public:
	void set_format(int p_format);
	int get_format() const { return format; }
	void set_loop_mode(int p_loop_mode);
	int get_loop_mode() const { return loop_mode; }
	void set_loop_begin(int p_frame) { loop_begin = p_frame; }
	int get_loop_begin() const { return loop_begin; }
	void set_loop_end(int p_frame) { loop_end = p_frame; }
	int get_loop_end() const { return loop_end; }
	void set_mix_rate(int p_hz);
	int get_mix_rate() const { return mix_rate; }
	void set_stereo(bool p_enable) { stereo = p_enable; }
	bool is_stereo() const { return stereo; }

	// Frames in the data for the format and channels (0 for an unknown format).
	int64_t get_frame_count() const;
	float get_length() const override;

	void set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data() const;

	Error save_to_wav(const String &p_path);

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override { return String(); }
	QV_RESOURCE_BASE_EXTENSION("sample")

	AudioStreamSample() {}
	~AudioStreamSample() override;
};

#endif // QV_AUDIO_STREAM_SAMPLE_H
