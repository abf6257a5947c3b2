#ifndef QV_VIDEO_STREAM_THEORA_H
#define QV_VIDEO_STREAM_THEORA_H

// Ogg Theora video with optional Vorbis sound (".ogv"): the stream resource,
// its playback and the loader. The playback reads the file in 4096-byte steps
// on the caller's thread, decodes pictures as the clock reaches them and
// sound until it is ahead of the last decoded picture, and converts only the
// newest picture of each update into its texture. It has no seek and no
// loop: the end of the video, or a stop while playing, reopens the file.

#include <atomic>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "core/io/resource_loader.h"
#include "core/templates/pool_vector.h"
#include "scene/resources/video_stream.h"

class FileAccess;
class ImageTexture;

class VideoStreamPlaybackTheora : public VideoStreamPlayback {
	QVCLASS(VideoStreamPlaybackTheora, VideoStreamPlayback);
	// The tests' way to a pixel format that libtheora refuses in a file.
	friend class TheoraPlaybackTestAccess;

	PoolVector<uint8_t> frame_data; // RGBA of the last converted picture
	FileAccess *file = nullptr; // owned; null when none is open
	String file_name; // reopened by stop()
	int audio_frames_wrote = 0; // frames taken by the callback (or dropped without one)
	Point2i size; // texture size in pixels, 0 x 0 until a Theora stream is set up

	bool theora_eos = false; // an end-of-stream page reached the stream
	bool vorbis_eos = false;

	ogg_sync_state oy;
	ogg_page og;
	ogg_stream_state vo; // the selected Vorbis stream
	ogg_stream_state to; // the Theora stream
	th_info ti;
	th_comment tc;
	th_dec_ctx *td = nullptr;
	vorbis_info vi;
	vorbis_dsp_state vd;
	vorbis_block vb;
	vorbis_comment vc;
	th_pixel_fmt px_fmt = TH_PF_420;
	double frame_time = 0; // time of the last decoded picture
	int theora_p = 0; // Theora header packets read: 0 none, 3 complete
	int vorbis_p = 0;
	// Which library states are live and must be cleared.
	bool sync_ready = false; // oy
	bool vorbis_info_live = false; // vi, vc
	bool vorbis_dsp_live = false; // vd, vb
	bool theora_info_live = false; // ti, tc

	std::atomic<bool> playing{ false };
	double time = 0; // the sum of the update deltas since the start
	double delay_compensation = 0;

	Ref<ImageTexture> texture; // made with the playback, kept for its whole life

	VideoMixCallback mix_callback = nullptr;
	void *mix_udata = nullptr;
	std::atomic<bool> paused{ false };
	int audio_track = 0;

	int buffer_data();
	void queue_page(ogg_page *p_page);
	void video_write();
	float get_time() const; // the clock less the compensation, in single precision
	bool _read_headers();
	bool _deliver_audio(bool &r_refused);

public:
	void play() override;
	void stop() override;
	bool is_playing() const override { return playing.load(); }
	void set_paused(bool p_paused) override { paused.store(p_paused); }
	bool is_paused() const override { return paused.load(); }
	void set_loop(bool p_enable) override {}
	bool has_loop() const override { return false; }
	float get_length() const override { return 0; }
	float get_playback_position() const override { return get_time(); }
	void seek(float p_time) override {}
	void set_audio_track(int p_idx) override { audio_track = p_idx; }
	Ref<Texture> get_texture() const override;
	void update(float p_delta) override;
	void set_mix_callback(VideoMixCallback p_callback, void *p_userdata) override;
	int get_channels() const override;
	int get_mix_rate() const override;

	String get_stream_name() const { return ""; }
	int get_loop_count() const { return 0; }

	void set_file(const String &p_file);
	void clear();

	VideoStreamPlaybackTheora();
	~VideoStreamPlaybackTheora() override;
};

class VideoStreamTheora : public VideoStream {
	QVCLASS(VideoStreamTheora, VideoStream);

	String file;
	int audio_track = 0;

protected:
	static void _bind_methods();

public:
	Ref<VideoStreamPlayback> instance_playback() override;
	void set_file(const String &p_file) { file = p_file; }
	String get_file() const { return file; }
	void set_audio_track(int p_track) override { audio_track = p_track; }
};

class ResourceFormatLoaderTheora : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderTheora, ResourceFormatLoader);

public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_VIDEO_STREAM_THEORA_H
