#ifndef QV_TEST_TONE_STREAM_H
#define QV_TEST_TONE_STREAM_H

// ToneStream: a stream whose playback is a constant or a sine on both
// sides, endless or `frames` long, at the server's mix rate, so a test
// knows every frame a player mixes. Its playback counts the frames it has
// handed out (the position), which only advance while it is mixed.

#include "core/object/class_db.h"
#include "servers/audio/audio_stream.h"

#include <cmath>

class ToneStream;

class ToneStreamPlayback : public AudioStreamPlayback {
	QVCLASS(ToneStreamPlayback, AudioStreamPlayback);

public:
	const ToneStream *tone = nullptr;
	bool active = false;
	int64_t position = 0; // frames handed out since the last start

	void start(float p_from_pos = 0.0) override;
	void stop() override { active = false; }
	bool is_playing() const override { return active; }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return position / 44100.0f; }
	void seek(float p_time) override { position = int64_t(p_time * 44100.0); }
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;
};

class ToneStream : public AudioStream {
	QVCLASS(ToneStream, AudioStream);

public:
	float amplitude = 0.5f;
	float hz = 0.0f; // 0: a constant of `amplitude`
	int64_t frames = -1; // length; negative: endless

	Ref<AudioStreamPlayback> instance_playback() override {
		Ref<ToneStreamPlayback> pb;
		pb.instance();
		pb->tone = this;
		return pb;
	}
	String get_stream_name() const override { return "Tone"; }
	float get_length() const override { return frames < 0 ? 0.0f : frames / 44100.0f; }

	static void register_once() {
		if (!ClassDB::class_exists("ToneStream")) {
			ClassDB::register_class<ToneStream>();
			ClassDB::register_class<ToneStreamPlayback>();
		}
	}
	float value(int64_t p_frame) const {
		return hz > 0 ? amplitude * (float)std::sin(2.0 * M_PI * hz * (double)p_frame / 44100.0) : amplitude;
	}
};

inline void ToneStreamPlayback::start(float p_from_pos) {
	active = true;
	seek(p_from_pos);
}

inline void ToneStreamPlayback::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	for (int i = 0; i < p_frames; i++) {
		const bool sounding = active && (tone->frames < 0 || position < tone->frames);
		const float v = sounding ? tone->value(position) : 0.0f;
		p_buffer[i] = AudioFrame(v, v);
		if (sounding) {
			position++;
		}
	}
	if (tone->frames >= 0 && position >= tone->frames) {
		active = false;
	}
}

#endif // QV_TEST_TONE_STREAM_H
