#ifndef QV_AUDIO_STREAM_H
#define QV_AUDIO_STREAM_H

// AudioStream: a sound, as a resource; each playback it makes is an
// independent cursor that a player starts and then mixes on the audio
// thread once per step (start, stop and is_playing come from that thread
// too; is_playing and the position are also read by the main thread, so
// what they read is atomic).
//
// AudioStreamPlaybackResampled: the base of playbacks whose frames come at
// a rate of their own. The subclass fills blocks of 256 frames; the base
// steps through them in 16.16 fixed point with a cubic between four frames,
// so its output runs two source frames behind the block.

#include "core/object/resource.h"
#include "servers/audio/audio_frame.h"

class AudioStreamPlayback : public Reference {
	QVCLASS(AudioStreamPlayback, Reference);

public:
	virtual void start(float p_from_pos = 0.0) = 0;
	virtual void stop() = 0;
	virtual bool is_playing() const = 0;
	virtual int get_loop_count() const = 0;
	virtual float get_playback_position() const = 0;
	virtual void seek(float p_time) = 0;
	// Writes exactly p_frames frames (overwriting) at p_rate_scale times the natural speed.
	virtual void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) = 0;
};

class AudioStreamPlaybackResampled : public AudioStreamPlayback {
	QVCLASS(AudioStreamPlaybackResampled, AudioStreamPlayback);

public:
	enum {
		FP_BITS = 16,
		FP_LEN = (1 << FP_BITS),
		FP_MASK = FP_LEN - 1,
		INTERNAL_BUFFER_LEN = 256,
		CUBIC_INTERP_HISTORY = 4,
	};

private:
	AudioFrame internal_buffer[INTERNAL_BUFFER_LEN + CUBIC_INTERP_HISTORY]; // history, then the block
	uint64_t mix_offset = 0; // position within the block, 16.16

protected:
	void _begin_resample();
	// Exactly p_frames frames of the source at its own rate; silence past its end.
	virtual void _mix_internal(AudioFrame *p_buffer, int p_frames) = 0;
	virtual float get_stream_sampling_rate() = 0;

public:
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;
	// The step for one output frame, 16.16; 0 when a rate or scale is 0,
	// negative or not a number, and at most 256 blocks, so a huge rate never
	// stalls the refill loop.
	static uint64_t compute_step(float p_source_rate, float p_rate_scale, float p_output_rate, float p_global_scale);
};

class AudioStream : public Resource {
	QVCLASS(AudioStream, Resource);

protected:
	static void _bind_methods();

public:
	virtual Ref<AudioStreamPlayback> instance_playback() = 0;
	virtual String get_stream_name() const = 0;
	virtual float get_length() const = 0;

	// Every kind of stream is saved as an "AudioStream", so a file that
	// refers to one takes any other kind in its place.
	String get_save_class() const override { return "AudioStream"; }
};

#endif // QV_AUDIO_STREAM_H
