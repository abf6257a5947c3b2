#ifndef QV_VIDEO_PLAYER_H
#define QV_VIDEO_PLAYER_H

// VideoPlayer: a control that plays a VideoStream. Each frame it advances the
// stream's playback by the wall-clock time since the previous frame, draws
// the texture the playback decodes into, and carries the decoded sound to a
// bus: the playback pushes it (inside update, on the main thread) into a
// ring resampler, and the audio thread's mix step drains the ring, resampled
// to the output rate and scaled by the volume. "finished" is emitted once
// when the playback stops by itself.
//
// The audio server's lock is held around replacing stream and playback,
// around setting up, emptying or dropping the ring and around storing the
// bus name; the ring's producer side, the volume and the bus index are
// shared with the audio thread without it.

#include <atomic>

#include "core/templates/vector.h"
#include "scene/gui/control.h"
#include "scene/resources/video_stream.h"
#include "servers/audio/audio_rb_resampler.h"

class ImageTexture;

class VideoPlayer : public Control {
	QVCLASS(VideoPlayer, Control);

	Ref<VideoStreamPlayback> playback; // made from stream; swapped under the audio lock
	Ref<VideoStream> stream;
	Ref<ImageTexture> texture; // the playback's texture when it is an ImageTexture

	AudioRBResampler resampler;
	Vector<AudioFrame> mix_buffer; // one mix step; sized under the lock by set_stream
	int underrun_steps = 0; // audio thread only: short steps skipped in a row
	int underrun_step_limit = 2;

	bool paused = false;
	bool autoplay = false;
	std::atomic<float> volume{ 1.0f };
	double last_tick_seconds = 0; // 0: the next tick only takes the time
	bool expand = true;
	int buffering_msec = 500;
	int audio_channels = 0; // the playback's channel count, 0 without sound
	int audio_track = 0;
	std::atomic<int> bus_index{ 0 }; // refreshed by every tick, read by the mix step
	StringName bus;

	void _mix_audio();
	static int _audio_mix_callback(void *p_udata, const float *p_data, int p_frames);
	static void _mix_audios(void *p_self);

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	Size2 get_minimum_size() const override;

	void set_stream(const Ref<VideoStream> &p_stream);
	Ref<VideoStream> get_stream() const { return stream; }
	void play();
	void stop();
	bool is_playing() const;
	void set_paused(bool p_paused);
	bool is_paused() const { return paused; }
	void set_volume(float p_volume) { volume.store(p_volume); }
	float get_volume() const { return volume.load(); }
	void set_volume_db(float p_db);
	float get_volume_db() const;
	void set_audio_track(int p_track) { audio_track = p_track; }
	int get_audio_track() const { return audio_track; }
	String get_stream_name() const;
	void set_stream_position(float p_position);
	float get_stream_position() const;
	void set_autoplay(bool p_enable) { autoplay = p_enable; }
	bool has_autoplay() const { return autoplay; }
	void set_expand(bool p_expand);
	bool has_expand() const { return expand; }
	void set_buffering_msec(int p_msec) { buffering_msec = p_msec; }
	int get_buffering_msec() const { return buffering_msec; }
	void set_bus(const StringName &p_bus);
	StringName get_bus() const;
	Ref<Texture> get_video_texture() const;

	VideoPlayer();
	~VideoPlayer() override;
};

#endif // QV_VIDEO_PLAYER_H
