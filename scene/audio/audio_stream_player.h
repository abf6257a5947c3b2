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

#include "scene/audio/audio_player_node.h"
#include "scene/main/node.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamPlayer : public AudioPlayerNode<AudioStreamPlayer, Node> {
	QVCLASS(AudioStreamPlayer, Node);
	friend class AudioPlayerNode<AudioStreamPlayer, Node>;

public:
	enum MixTarget {
		MIX_TARGET_STEREO,
		MIX_TARGET_SURROUND,
		MIX_TARGET_CENTER
	};

private:
	Vector<AudioFrame> fade_frames; // 512 frames of a replaced stream's fade-out
	bool fade_pending = false; // fade_frames wait for the next step (under the lock)

	std::atomic<bool> active{ false };
	std::atomic<bool> stop_request{ false };
	std::atomic<bool> stop_priority{ false }; // a stop came after the last start request
	float applied_volume_db = 0.0f; // audio thread: where the next ramp starts
	std::atomic<bool> pause_fade_pending{ false };
	std::atomic<int> mix_target{ MIX_TARGET_STEREO };

	void _mix_internal(bool p_fadeout);
	void _mix_to_bus(const AudioFrame *p_frames, int p_amount);
	void _mix_audio();
	bool _is_active() const { return active.load(std::memory_order_acquire); }
	void _start(float p_from_pos);
	void _autoplay() {
		if (playback.is_valid()) {
			_start(0.0f);
		}
	}
	void _pause_for_tree(bool p_pause) { set_stream_paused(p_pause); }
	void _stream_outgoing();
	void _stream_released();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void play(float p_from_pos = 0.0);
	void stop();
	bool is_playing() const;

	void set_mix_target(int p_target) { mix_target.store(p_target); }
	int get_mix_target() const { return mix_target.load(); }
	void set_stream_paused(bool p_pause);

	AudioStreamPlayer();
	~AudioStreamPlayer() override;
};

#endif // QV_AUDIO_STREAM_PLAYER_H
