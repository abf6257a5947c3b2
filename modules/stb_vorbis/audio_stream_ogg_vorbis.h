#ifndef QV_AUDIO_STREAM_OGG_VORBIS_H
#define QV_AUDIO_STREAM_OGG_VORBIS_H

// AudioStreamOGGVorbis: a whole Ogg Vorbis file kept compressed in memory;
// every playback decodes the one shared copy with a decoder of its own
// (stb_vorbis) working in a fixed area taken when the playback is made, so
// mixing allocates nothing.
//
// Outside bytes are trusted in nothing: the work-area probe stops at
// MAX_WORK_MEM, the file block is shared by count so a new set_data never
// frees what a live decoder reads, negative times play from the start, and
// a loop restart that yields no frame ends the sound instead of spinning.

#include "servers/audio/audio_stream.h"

#include <atomic>
#include <memory>

class AudioStreamOGGVorbis;
struct OggVorbisBlock;
typedef struct stb_vorbis stb_vorbis;

class AudioStreamPlaybackOGGVorbis : public AudioStreamPlaybackResampled {
	QVCLASS(AudioStreamPlaybackOGGVorbis, AudioStreamPlaybackResampled);

	friend class AudioStreamOGGVorbis;

	stb_vorbis *ogg_stream = nullptr; // reads data in place
	void *decoder_work = nullptr; // the decoder's fixed area, from the audio data blocks
	std::shared_ptr<OggVorbisBlock> data; // the file this decoder reads, kept alive by it
	std::atomic<uint32_t> frames_mixed{ 0 }; // source frame of the cursor
	std::atomic<bool> active{ false };
	int loops = 0;
	Ref<AudioStreamOGGVorbis> vorbis_stream;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override;
	float get_stream_sampling_rate() override;

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;

	AudioStreamPlaybackOGGVorbis() {}
	~AudioStreamPlaybackOGGVorbis() override;
};

class AudioStreamOGGVorbis : public AudioStream {
	QVCLASS(AudioStreamOGGVorbis, AudioStream);

	friend class AudioStreamPlaybackOGGVorbis;

	std::shared_ptr<OggVorbisBlock> data; // null while no file is stored
	int decoder_mem_size = 0; // work-area bytes a playback needs
	float sample_rate = 1.0f;
	int channels = 1;
	float length = 0.0f;
	bool loop = false;
	float loop_offset = 0.0f;

protected:
	static void _bind_methods();

public:
	// The largest decoder area a file may ask for. The size a file needs
	// follows from its headers (codebook and floor counts and sizes), and
	// a file of a few kilobytes can ask for hundreds of megabytes (one
	// unused codebook of wide vectors, which the decoder expands when it
	// opens the file). Probed on up to half a gibibyte, such a file was
	// accepted and every playback took as much again: four took 2 GiB,
	// enough to exhaust the machine's memory with a few sounds. Honest
	// files need a few hundred KiB.
	enum {
		MAX_WORK_MEM = 16 * 1024 * 1024
	};

	void set_loop(bool p_enable) { loop = p_enable; }
	bool has_loop() const { return loop; }
	void set_loop_offset(float p_seconds) { loop_offset = p_seconds; }
	float get_loop_offset() const { return loop_offset; }

	void set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data() const;

	int get_decoder_work_size() const { return decoder_mem_size; }
	int get_channels() const { return channels; }
	float get_sampling_rate() const { return sample_rate; }

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override { return String(); }
	float get_length() const override { return length; }
	QV_RESOURCE_BASE_EXTENSION("oggstr")
};

#endif // QV_AUDIO_STREAM_OGG_VORBIS_H
