#ifndef QV_AUDIO_STREAM_PLAYER_3D_H
#define QV_AUDIO_STREAM_PLAYER_3D_H

// AudioStreamPlayer3D: plays one stream at its place in the 3D world. Each
// viewport whose current camera is in the node's world and which listens
// hears it through that viewport's Listener (or the camera itself):
// attenuated by distance, panned over the output's speakers, dulled by a
// high shelf with distance and outside an emission cone, pitched by the
// Doppler effect, and sent to the reverb bus of an area around the node.
//
// Two threads: once per physics frame the main thread works out what each
// listener hears (the listener pass); once per mix step the audio thread
// advances the playback and adds it into the buses, ramping each
// listener's gains and filter from what it mixed last. The pass hands its
// table over through a triple buffer (neither side waits or sees a
// half-written table); flags and requests both sides touch are atomics;
// stream and bus changes take the audio server's lock, which excludes the
// mix. The mix step allocates nothing.

#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"
#include "servers/audio/audio_filter_sw.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class Viewport;
class World;

class AudioStreamPlayer3D : public Spatial {
	QVCLASS(AudioStreamPlayer3D, Spatial);

public:
	enum AttenuationModel {
		ATTENUATION_INVERSE_DISTANCE,
		ATTENUATION_INVERSE_SQUARE_DISTANCE,
		ATTENUATION_LOGARITHMIC,
		ATTENUATION_DISABLED,
	};
	enum OutOfRangeMode {
		OUT_OF_RANGE_MIX,
		OUT_OF_RANGE_PAUSE,
	};
	// Fixed to int: a mode without a name is stored as given and tracks as
	// the idle step does.
	enum DopplerTracking : int {
		DOPPLER_TRACKING_DISABLED,
		DOPPLER_TRACKING_IDLE_STEP,
		DOPPLER_TRACKING_PHYSICS_STEP,
	};

	static constexpr int MAX_OUTPUTS = 8;
	static constexpr int MAX_INTERSECT_AREAS = 32;
	static constexpr int MAX_CHANNEL_PAIRS = 4;

	// What one listening viewport hears of the player.
	struct ListenerOutput {
		AudioFilterSW attenuation_filter; // set up by the mix before each use
		AudioFilterSW::Processor filter_states[MAX_CHANNEL_PAIRS * 2]; // 2k left, 2k+1 right of pair k
		AudioFrame channel_gains[MAX_CHANNEL_PAIRS];
		float filter_gain = 0; // linear gain of the high shelf
		float pitch_scale = 1; // Doppler factor
		int bus_index = -1;
		int reverb_bus_index = -1; // -1: no reverb send
		AudioFrame reverb_gains[MAX_CHANNEL_PAIRS];
		const Viewport *viewport = nullptr; // identity only; never followed on the audio thread
	};

	// One listener pass's result.
	struct ListenerTable {
		ListenerOutput outputs[MAX_OUTPUTS];
		int count = 0; // <= MAX_OUTPUTS
	};

private:
	Ref<AudioStream> stream; // changed under the server lock
	Ref<AudioStreamPlayback> stream_playback; // non-null only while stream is; changed under the server lock
	Vector<AudioFrame> stream_buffer; // one mix step of frames, sized when a stream is set

	std::atomic<float> seek_request{ -1.0f }; // seconds; negative: none
	std::atomic<bool> running{ false };
	float start_request = -1; // main thread; negative: none

	AttenuationModel attenuation_model = ATTENUATION_INVERSE_DISTANCE;
	float unit_db = 0;
	float unit_size = 1;
	float max_db = 3;
	std::atomic<float> pitch_scale{ 1.0f }; // > 0
	bool autoplay = false;
	std::atomic<bool> stream_paused{ false };
	std::atomic<bool> fade_in_pending{ false };
	std::atomic<bool> fade_out_pending{ false };
	StringName bus; // written under the server lock
	uint32_t area_mask = 1;

	bool emission_angle_enabled = false;
	float emission_angle = 45; // degrees, 0..90
	float emission_angle_filter_attenuation_db = -12;
	std::atomic<float> attenuation_filter_cutoff_hz{ 5000.0f };
	float attenuation_filter_db = -24;
	float max_distance = 0; // >= 0; 0: unlimited

	Ref<SpatialVelocityTracker> doppler_tracker;
	DopplerTracking doppler_tracking = DOPPLER_TRACKING_DISABLED;
	std::atomic<int> out_of_range_mode{ OUT_OF_RANGE_MIX };

	// The triple buffer of listener tables: the pass writes tables[back],
	// the mix reads tables[front], and `middle` holds the third index with
	// FRESH set while it holds a table the mix has not taken yet.
	static constexpr int FRESH = 4;
	ListenerTable tables[3];
	int back = 1; // main thread
	int front = 0; // audio thread
	std::atomic<int> middle{ 2 };
	std::atomic<bool> outputs_pending{ false }; // a pass was published since the last mix
	ListenerTable last_pass; // main thread: the table last published

	ListenerOutput mixed_outputs[MAX_OUTPUTS]; // audio thread: what each viewport was mixed with last
	int mixed_output_count = 0; // audio thread
	std::atomic<bool> forget_mixed{ false }; // play() asks the next mix to clear mixed_outputs

	struct SoundArea; // the area around the node that reroutes its sound
	struct PassInput; // what every output of one listener pass shares
	bool _find_sound_area(World *p_world, const Vector3 &p_position, SoundArea &r_area);
	bool _listener_output(const PassInput &p_in, Object *p_camera, ListenerOutput &r_out);
	void _listener_pass(World *p_world);
	void _publish_pass();
	void _physics_step();

	void _mix_output(int p_index, const ListenerOutput &p_current, int p_frames, bool p_started);
	void _mix_audio();
	static void _mix_audios(void *p_self) { reinterpret_cast<AudioStreamPlayer3D *>(p_self)->_mix_audio(); }
	void _set_playing(bool p_enable);
	bool _is_active() const { return running.load(); }
	void _bus_layout_changed() {}

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	float _get_attenuation_db(float p_distance) const;

	void set_stream(Ref<AudioStream> p_stream);
	Ref<AudioStream> get_stream() const { return stream; }
	void set_unit_db(float p_db) { unit_db = p_db; }
	float get_unit_db() const { return unit_db; }
	void set_unit_size(float p_size) { unit_size = p_size; }
	float get_unit_size() const { return unit_size; }
	void set_max_db(float p_db) { max_db = p_db; }
	float get_max_db() const { return max_db; }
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

	void set_max_distance(float p_metres);
	float get_max_distance() const { return max_distance; }
	void set_area_mask(uint32_t p_mask) { area_mask = p_mask; }
	uint32_t get_area_mask() const { return area_mask; }
	void set_emission_angle(float p_angle);
	float get_emission_angle() const { return emission_angle; }
	void set_emission_angle_enabled(bool p_enable) { emission_angle_enabled = p_enable; }
	bool is_emission_angle_enabled() const { return emission_angle_enabled; }
	void set_emission_angle_filter_attenuation_db(float p_db) { emission_angle_filter_attenuation_db = p_db; }
	float get_emission_angle_filter_attenuation_db() const { return emission_angle_filter_attenuation_db; }
	void set_attenuation_filter_cutoff_hz(float p_hz) { attenuation_filter_cutoff_hz.store(p_hz); }
	float get_attenuation_filter_cutoff_hz() const { return attenuation_filter_cutoff_hz.load(); }
	void set_attenuation_filter_db(float p_db) { attenuation_filter_db = p_db; }
	float get_attenuation_filter_db() const { return attenuation_filter_db; }
	void set_attenuation_model(int p_model);
	int get_attenuation_model() const { return attenuation_model; }
	void set_out_of_range_mode(int p_mode);
	int get_out_of_range_mode() const { return out_of_range_mode.load(); }
	void set_doppler_tracking(int p_tracking);
	int get_doppler_tracking() const { return doppler_tracking; }
	void set_stream_paused(bool p_pause);
	bool get_stream_paused() const { return stream_paused.load(); }
	Ref<AudioStreamPlayback> get_stream_playback() { return stream_playback; }

	// The table of the last listener pass (main thread; read by tests).
	const ListenerTable &get_last_listener_table() const { return last_pass; }

	AudioStreamPlayer3D();
};

#endif // QV_AUDIO_STREAM_PLAYER_3D_H
