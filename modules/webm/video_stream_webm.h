#ifndef QV_VIDEO_STREAM_WEBM_H
#define QV_VIDEO_STREAM_WEBM_H

// WebM video (VP8 or VP9, with optional Vorbis or Opus sound): the stream
// resource, its playback and the loader. The playback queues video packets
// read in file order; with sound playing it reads and decodes sound until
// the newest queued picture is due, then drops the pictures already late
// and shows the first that is not. Without sound it reads one picture per
// update. It has no seek and no loop; at the end it stops and reopens the
// file from the start.

#include <atomic>

#include "core/io/resource_loader.h"
#include "core/templates/pool_vector.h"
#include "scene/resources/video_stream.h"

class ImageTexture;
class WebmTrackReader;
class VpxVideoDecoder;
class WebmAudioDecoder;
struct WebmPacket;

class VideoStreamPlaybackWebm : public VideoStreamPlayback {
	QVCLASS(VideoStreamPlaybackWebm, VideoStreamPlayback);

	String file_path; // opened again on every rewind
	int audio_track = 0;

	WebmTrackReader *track_reader = nullptr; // owned
	VpxVideoDecoder *video_decoder = nullptr; // owned; without it update does nothing
	WebmAudioDecoder *audio_decoder = nullptr; // owned; null: no playable sound

	// Slots 0 .. queued_video_packets - 1 hold packets read but not decoded,
	// oldest first; the others keep their buffers for reuse.
	WebmPacket **video_packets = nullptr;
	WebmPacket *audio_packet = nullptr; // waits for decoding while its size is above 0
	int queued_video_packets = 0;
	int video_packet_slots = 0;

	int decoded_frames = 0; // frames in pcm_buffer from the last decoded packet
	int pending_frame_offset = -1; // first frame the callback has not taken; -1: none

	VideoMixCallback mix_callback = nullptr;
	void *mix_udata = nullptr;

	std::atomic<bool> playing{ false };
	std::atomic<bool> paused{ false };

	double delay_compensation = 0;
	double clock = 0;
	double last_frame_time = 0; // of the last packet taken from the queue, shown or not

	PoolVector<uint8_t> frame_pixels; // width * height * 4
	Ref<ImageTexture> texture;
	float *pcm_buffer = nullptr; // channels * the decoder's max frames

	bool open_file(const String &p_file);
	void delete_pointers();
	bool _read_packet(); // false on the end of the stream or a failure
	bool _present(const WebmPacket &p_packet);
	bool _grow_slots(); // false when the slot array cannot grow (unreported)

public:
	void play() override;
	void stop() override;
	bool is_playing() const override { return playing.load(); }
	void set_paused(bool p_paused) override { paused.store(p_paused); }
	bool is_paused() const override { return paused.load(); }
	void set_loop(bool p_enable) override {}
	bool has_loop() const override { return false; }
	float get_length() const override;
	float get_playback_position() const override { return (float)last_frame_time; }
	void seek(float p_time) override {}
	void set_audio_track(int p_idx) override { audio_track = p_idx; }
	Ref<Texture> get_texture() const override;
	void update(float p_delta) override;
	void set_mix_callback(VideoMixCallback p_callback, void *p_userdata) override;
	int get_channels() const override;
	int get_mix_rate() const override;

	// Made by the stream: open, or not at all.
	bool open(const String &p_file) { return open_file(p_file); }

	VideoStreamPlaybackWebm();
	~VideoStreamPlaybackWebm() override;
};

class VideoStreamWebm : public VideoStream {
	QVCLASS(VideoStreamWebm, VideoStream);

	String file;
	int audio_track = 0;

protected:
	static void _bind_methods();

public:
	Ref<VideoStreamPlayback> instance_playback() override;
	virtual void set_file(const String &p_file) { file = p_file; }
	String get_file() const { return file; }
	void set_audio_track(int p_track) override { audio_track = p_track; }
};

class ResourceFormatLoaderWebm : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderWebm, ResourceFormatLoader);

public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_VIDEO_STREAM_WEBM_H
