#ifndef QV_VIDEO_STREAM_H
#define QV_VIDEO_STREAM_H

// VideoStream: a video file a scene or script holds; it makes playbacks.
// VideoStreamPlayback: one playing instance, owning the open file and its
// decoders. The video player is its only driver: it calls update() once a
// frame on the main thread with the wall-clock time since the previous
// frame; inside update the playback decodes what became due, replaces the
// pixels of its texture in place and hands decoded audio to the mix
// callback. The audio thread reads only is_playing() and is_paused(), which
// must stay plain flag reads.
//
// Every format saves as "VideoStream", so a scene's reference to a video
// file does not tie it to one format.

#include "core/object/resource.h"
#include "scene/resources/texture.h"

class VideoStreamPlayback : public Resource {
	QVCLASS(VideoStreamPlayback, Resource);

public:
	// Takes p_frames interleaved float frames of get_channels() samples at
	// get_mix_rate(); returns how many whole frames it accepted. The rest
	// stays with the playback and is offered again first.
	typedef int (*AudioMixCallback)(void *p_udata, const float *p_data, int p_frames);

	virtual void stop() = 0;
	virtual void play() = 0;
	virtual bool is_playing() const = 0;
	virtual void set_paused(bool p_paused) = 0;
	virtual bool is_paused() const = 0;
	virtual void set_loop(bool p_enable) = 0;
	virtual bool has_loop() const = 0;
	virtual float get_length() const = 0;
	virtual float get_playback_position() const = 0;
	virtual void seek(float p_time) = 0;
	virtual void set_audio_track(int p_idx) = 0;
	virtual Ref<Texture> get_texture() const = 0;
	virtual void update(float p_delta) = 0;
	virtual void set_mix_callback(AudioMixCallback p_callback, void *p_userdata) = 0;
	virtual int get_channels() const = 0;
	virtual int get_mix_rate() const = 0;
};

typedef VideoStreamPlayback::AudioMixCallback VideoMixCallback;

class VideoStream : public Resource {
	QVCLASS(VideoStream, Resource);

public:
	virtual void set_audio_track(int p_track) = 0;
	virtual Ref<VideoStreamPlayback> instance_playback() = 0;

	String get_save_class() const override { return "VideoStream"; }
};

#endif // QV_VIDEO_STREAM_H
