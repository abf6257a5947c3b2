#ifndef QV_AUDIO_STREAM_PLAYER_2D_H
#define QV_AUDIO_STREAM_PLAYER_2D_H

// AudioStreamPlayer2D: plays one stream at its place in the 2D world. Each
// viewport of its world that listens in 2D hears it with a gain falling
// with the distance from that viewport's screen centre and a pan from where
// the node shows on that screen; an area overriding the audio bus at the
// node's position sends the sound to its bus.
//
// Two threads: once per physics frame the main thread works out what each
// listener hears (the listener pass); once per mix step the audio thread
// advances the playback and adds it into the buses, ramping each
// listener's gain from what it mixed last to what the last pass found. The
// pass hands its table over through a triple buffer (neither side waits or
// sees a half-written table); the flags and requests both sides touch are
// atomics; stream and bus changes take the audio server's lock, which
// excludes the mix.

#include "scene/2d/node_2d.h"
#include "scene/audio/audio_player_node.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class Viewport;
class World2D;

class AudioStreamPlayer2D : public AudioPlayerNode<AudioStreamPlayer2D, Node2D> {
	QVCLASS(AudioStreamPlayer2D, Node2D);
	friend class AudioPlayerNode<AudioStreamPlayer2D, Node2D>;

public:
	static constexpr int MAX_LISTENER_OUTPUTS = 8;
	static constexpr int MAX_AREA_HITS = 32;

	// What one listening viewport hears of the player.
	struct ListenerOutput {
		AudioFrame gain = AudioFrame(0, 0); // per side, volume included
		int bus_index = 0;
		const Viewport *viewport = nullptr; // identity only; never followed on the audio thread
	};

	// One listener pass's result.
	struct ListenerTable {
		ListenerOutput outputs[MAX_LISTENER_OUTPUTS];
		int count = 0; // <= MAX_LISTENER_OUTPUTS
	};

private:
	float max_distance = 2000; // > 0
	float attenuation = 1;
	uint32_t area_mask = 1;

	std::atomic<bool> pause_fade_in{ false };
	std::atomic<bool> pause_fade_out{ false };
	std::atomic<bool> mix_active{ false };
	float start_request = -1; // main thread; negative: none

	// The triple buffer of listener tables: the pass writes tables[back],
	// the mix reads tables[front], and `middle` holds the third index with
	// FRESH set while it holds a table the mix has not taken yet.
	static constexpr int FRESH = 4;
	ListenerTable tables[3];
	int back = 1; // main thread
	int front = 0; // audio thread
	std::atomic<int> middle{ 2 };
	std::atomic<bool> outputs_ready{ false }; // a pass was published since the last mix
	ListenerTable last_pass; // main thread: the table last published

	ListenerOutput previous_outputs[MAX_LISTENER_OUTPUTS]; // audio thread: where each ramp starts
	int previous_output_count = 0; // audio thread
	std::atomic<bool> forget_previous{ false }; // play() asks the next mix to clear previous_outputs

	int _find_bus_override(World2D *p_world, const Vector2 &p_position, int p_bus_index);
	void _listener_pass(World2D *p_world);
	void _publish_pass();
	void _physics_step();
	void _mix_output(int p_index, const ListenerOutput &p_current, int p_frames);
	void _mix_audio();
	bool _is_active() const { return mix_active.load(); }
	void _autoplay() { play(0.0f); }
	void _pause_for_tree(bool p_pause);
	void _stream_released();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void play(float p_from_pos = 0.0);
	void stop();
	bool is_playing() const;

	void set_max_distance(float p_pixels);
	float get_max_distance() const { return max_distance; }
	void set_attenuation(float p_curve) { attenuation = p_curve; }
	float get_attenuation() const { return attenuation; }
	void set_area_mask(uint32_t p_mask) { area_mask = p_mask; }
	uint32_t get_area_mask() const { return area_mask; }
	void set_stream_paused(bool p_pause);

	// The table of the last listener pass (main thread; read by tests).
	const ListenerTable &get_last_listener_table() const { return last_pass; }

	AudioStreamPlayer2D();
};

#endif // QV_AUDIO_STREAM_PLAYER_2D_H
