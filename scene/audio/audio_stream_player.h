#ifndef QV_AUDIO_STREAM_PLAYER_H
#define QV_AUDIO_STREAM_PLAYER_H

// AudioStreamPlayer: a node that plays one stream on one bus, with no
// position in space. The main thread runs the methods and notifications;
// the audio thread runs the mix callback once per step while the node is
// in the tree. They meet through a few atomic request flags (play/seek,
// stop, pause) written in a fixed order and read in the callback's order;
// stream and bus changes take the server lock, which excludes the mix.
// Every level change is a linear ramp over the frames mixed, so nothing
// clicks; a stop, seek or pause fades out over at most 128 frames, and a
// stream replaced while it played fades out over 512.

#include "scene/main/node.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamPlayer : public Node {
	QVCLASS(AudioStreamPlayer, Node);

public:
	enum MixTarget {
		MIX_TARGET_STEREO,
		MIX_TARGET_SURROUND,
		MIX_TARGET_CENTER
	};

private:
	Ref<AudioStreamPlayback> playback; // made from stream; changed under the server lock
	Ref<AudioStream> stream;
	Vector<AudioFrame> mix_frames; // one mix step
	Vector<AudioFrame> fade_frames; // 512 frames of a replaced stream's fade-out
	bool fade_pending = false; // fade_frames wait for the next step (under the lock)

	std::atomic<float> seek_request{ -1.0f }; // seconds; negative: none
	std::atomic<bool> active{ false };
	std::atomic<bool> stop_request{ false };
	std::atomic<bool> stop_priority{ false }; // a stop came after the last start request
	float applied_volume_db = 0.0f; // audio thread: where the next ramp starts
	std::atomic<float> pitch_scale{ 1.0f };
	std::atomic<float> volume_db{ 0.0f };
	bool autoplay = false;
	std::atomic<bool> stream_paused{ false };
	std::atomic<bool> pause_fade_pending{ false };
	StringName bus; // written under the server lock
	std::atomic<int> mix_target{ MIX_TARGET_STEREO };

	void _mix_internal(bool p_fadeout);
	void _mix_to_bus(const AudioFrame *p_frames, int p_amount);
	void _mix_audio();
	static void _mix_audios(void *p_self) { reinterpret_cast<AudioStreamPlayer *>(p_self)->_mix_audio(); }
	void _set_playing(bool p_enable);
	bool _is_active() const { return active.load(std::memory_order_acquire); }
	void _bus_layout_changed() {}
	void _start(float p_from_pos);

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_stream(Ref<AudioStream> p_stream);
	Ref<AudioStream> get_stream() const { return stream; }
	void set_volume_db(float p_volume) { volume_db.store(p_volume); }
	float get_volume_db() const { return volume_db.load(); }
	void set_pitch_scale(float p_pitch_scale);
	float get_pitch_scale() const { return pitch_scale.load(); }

	void play(float p_from_pos = 0.0);
	void seek(float p_seconds);
	void stop();
	bool is_playing() const;
	float get_playback_position();

	void set_bus(const StringName &p_bus);
	StringName get_bus() const;
	void set_autoplay(bool p_enable) { autoplay = p_enable; }
	bool is_autoplay_enabled() { return autoplay; }
	void set_mix_target(int p_target) { mix_target.store(p_target); }
	int get_mix_target() const { return mix_target.load(); }
	void set_stream_paused(bool p_pause);
	bool get_stream_paused() const { return stream_paused.load(); }
	Ref<AudioStreamPlayback> get_stream_playback() { return playback; }

	AudioStreamPlayer();
	~AudioStreamPlayer() override;
};

#endif // QV_AUDIO_STREAM_PLAYER_H
