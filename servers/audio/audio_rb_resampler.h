#ifndef QV_AUDIO_RB_RESAMPLER_H
#define QV_AUDIO_RB_RESAMPLER_H

// AudioRBResampler: a ring of interleaved float frames (1, 2, 4 or 6
// channels) between one producer and one consumer thread, read out as
// stereo frames linearly interpolated to the output rate. A short read is
// faded out and padded with silence. Of more than two channels only the
// first two are heard.
//
// The producer fills staging_buffer() with at most writable_frames() frames
// and calls write(); the consumer calls ready_output_frames() and mix().
// setup(), clear() and flush() restart both sides and run only while the
// consumer is kept out (the video player holds the audio server's lock).

#include <atomic>
#include <cstdint>

#include "core/base/error_list.h"
#include "servers/audio/audio_frame.h"

class AudioRBResampler {
	enum {
		FRACTION_BITS = 13,
		FRACTION_ONE = 1 << FRACTION_BITS,
		FRACTION_MASK = FRACTION_ONE - 1,
	};

	uint32_t ring_bits = 0; // log2 of rb_len
	uint32_t rb_len = 0; // ring length in frames; one frame always stays free
	uint32_t ring_mask = 0;
	uint32_t channels = 0; // samples per frame while there is storage
	uint32_t source_rate = 0;
	uint32_t output_rate = 0;
	std::atomic<int> read_index{ 0 }; // written by the consumer only
	std::atomic<int> write_index{ 0 }; // written by the producer only
	int offset = 0; // consumer position: frame index << 13 plus a 13-bit fraction
	float *staging = nullptr; // rb_len * channels floats, with ring
	float *ring = nullptr; // rb_len * channels floats; null: no storage

	uint32_t _increment() const;
	template <int C>
	uint32_t _resample(AudioFrame *p_dest, int p_frames, uint32_t p_increment);
	void _free_storage();

public:
	// Sizes the ring to the smallest power of two above
	// max(buffer_msec of source audio, min_frames) and empties it.
	Error setup(int p_channels, int p_src_rate, int p_target_rate, int p_buffer_msec, int p_minbuff_needed);
	void clear();
	void flush();
	bool is_ready() const { return ring != nullptr; }

	int get_channel_count() const { return ring ? (int)channels : 0; }
	float *staging_buffer() { return staging; }
	int get_reader_space() const; // frames buffered
	int get_writer_space() const; // frames that fit
	int readable_frames() const { return get_reader_space(); }
	int writable_frames() const { return get_writer_space(); }
	int ready_output_frames() const; // output frames the buffered frames yield

	void write(uint32_t p_frames);
	bool mix(AudioFrame *p_dest, int p_frames);

	AudioRBResampler() {}
	AudioRBResampler(const AudioRBResampler &) = delete;
	AudioRBResampler &operator=(const AudioRBResampler &) = delete;
	~AudioRBResampler();
};

#endif // QV_AUDIO_RB_RESAMPLER_H
