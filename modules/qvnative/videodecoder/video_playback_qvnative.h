#ifndef QV_NATIVE_VIDEO_PLAYBACK_QVNATIVE_H
#define QV_NATIVE_VIDEO_PLAYBACK_QVNATIVE_H

// VideoStreamPlaybackQVNative: one playing video through a native decoder.
// It keeps its own clock and fetches frames until the decoder's position
// catches up with it, so the video runs at the game loop's pace; decoded
// audio goes to the mix callback one pull of 1024 frames at a time, the
// part the callback did not take offered again first.

#include "core/io/file_access.h"
#include "modules/qvnative/include/quoven_native.h"
#include "scene/resources/video_stream.h"
#include "scene/resources/texture_image.h"

class VideoStreamPlaybackQVNative : public VideoStreamPlayback {
	QVCLASS(VideoStreamPlaybackQVNative, VideoStreamPlayback);

public:
	enum {
		SAMPLE_BUFFER_FRAMES = 1024,
		// A decoder whose position stops advancing would hold update
		// forever: no more frames than this are fetched in one update.
		MAX_FRAMES_PER_UPDATE = 256,
	};

private:
	Ref<ImageTexture> texture; // the same object for the playback's whole life
	bool playing = false;
	bool paused = false;
	Vector2 frame_size;
	void *mix_udata = nullptr;
	AudioMixCallback mix_callback = nullptr;
	int channels = -1; // -1 while no file is open
	float clock = 0;
	bool seek_backward = false; // the next update shows one frame whatever the position
	int mix_rate = 0;
	float *sample_buffer = nullptr; // channels * SAMPLE_BUFFER_FRAMES, only when channels > 0
	int pending_index = 0; // first frame the callback has not taken; -1: none pending
	int pending_frames = 0;
	FileAccess *file = nullptr; // owned
	const quoven_videodecoder_interface *interface = nullptr; // the library's
	void *decoder_data = nullptr; // the decoder's, from its constructor
	// An opening of the library holding the record, from set_interface to
	// cleanup: a script may terminate the library while this playback lives,
	// and every later call, the destructor's included, must find its code.
	void *library = nullptr;

public:
	void set_interface(const quoven_videodecoder_interface *p_interface);
	bool open_file(const String &p_file);
	void cleanup();
	void update_texture();

	void stop() override;
	void play() override;
	bool is_playing() const override { return playing; }
	void set_paused(bool p_paused) override { paused = p_paused; }
	bool is_paused() const override { return paused; }
	void set_loop(bool p_enable) override {}
	bool has_loop() const override { return false; }
	float get_length() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void set_audio_track(int p_idx) override;
	Ref<Texture> get_texture() const override { return texture; }
	void update(float p_delta) override;
	void set_mix_callback(AudioMixCallback p_callback, void *p_userdata) override;
	int get_channels() const override;
	int get_mix_rate() const override;

	VideoStreamPlaybackQVNative();
	~VideoStreamPlaybackQVNative();
};

#endif // QV_NATIVE_VIDEO_PLAYBACK_QVNATIVE_H
