#ifndef QV_AUDIO_SERVER_H
#define QV_AUDIO_SERVER_H

// The audio server and the seam to the sound system below it.
//
// AudioDriver: one output driver (PulseAudio, ALSA, the silent dummy). A
// driver owns a thread that, once per period and holding the driver's
// recursive lock, calls audio_server_process to have the server mix a
// period into 32-bit integer samples, then hands them to the device. It
// also carries a small ring of captured samples for the microphone.
//
// AudioDriverManager: the static registry the platform adds its drivers
// to; the dummy stays last and always starts, so a machine without sound
// runs silently after one warning.
//
// AudioServer: the buses (volume, solo, mute, effect chains, sends) and
// the mix step of 1024 frames, run on the driver thread under the driver
// lock. Structural changes (bus list, effect chains, callbacks) take that
// lock on the main thread; scalar switches are written without it and read
// at the next step. The mix allocates nothing: every buffer is sized when
// the channel count or the bus list changes.

#include "core/base/error_list.h"
#include "core/object/object.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "servers/audio/audio_effect.h"
#include "servers/audio/audio_frame.h"

#include <atomic>

class AudioBusLayout;
class Mutex;

class AudioDriver {
	static AudioDriver *singleton; // the driver in use, or null before selection

	uint64_t last_process_time_usec = 0; // ticks at the start of the last mix call
	int64_t last_process_frames = 0; // frames asked by that call

protected:
	Vector<int32_t> input_buffer; // capture ring, interleaved stereo, 16-bit samples in the upper half
	unsigned int input_position = 0; // next entry to write, below the ring size
	unsigned int input_fill = 0; // entries written since the reset, at most the ring size

	// Called by a driver thread holding its lock: mixes p_frames frames.
	void audio_server_process(int p_frames, int32_t *p_buffer);
	// Sizes the ring for a capture period (8 entries per frame) and empties it.
	void reset_input_buffer(unsigned int p_period_frames);
	void input_buffer_write(int32_t p_sample);

public:
	enum SpeakerMode {
		SPEAKER_MODE_STEREO,
		SPEAKER_SURROUND_31,
		SPEAKER_SURROUND_51,
		SPEAKER_SURROUND_71,
	};

	static AudioDriver *get_singleton() { return singleton; }
	void set_singleton() { singleton = this; }

	virtual const char *get_name() const = 0;
	virtual Error init() = 0;
	virtual void start() = 0;
	virtual int get_mix_rate() const = 0;
	virtual SpeakerMode get_speaker_mode() const = 0;
	virtual Array get_device_list();
	virtual String get_device();
	virtual void set_device(String p_device) {}
	virtual void lock() = 0;
	virtual void unlock() = 0;
	virtual void finish() = 0;
	virtual Error capture_start() { return FAILED; }
	virtual Error capture_stop() { return FAILED; }
	virtual void capture_set_device(const String &p_name) {}
	virtual String capture_get_device();
	virtual Array capture_get_device_list();
	virtual float get_latency() { return 0.0f; }

	uint64_t get_last_process_time_usec() const { return last_process_time_usec; }
	int64_t get_last_process_frames() const { return last_process_frames; }
	const Vector<int32_t> &get_input_buffer() const { return input_buffer; }
	unsigned int get_input_position() const { return input_position; }
	unsigned int get_input_fill() const { return input_fill; }

	AudioDriver() {}
	virtual ~AudioDriver();
};

// The power of two nearest to p_x (a tie takes the larger; 0 for 0): every
// driver rounds its period this way.
uint32_t audio_nearest_power_of_2(uint32_t p_x);
// "audio/mix_rate"; a rate of 0 or below (every period and step would
// divide by it) is reported and read as 44100.
uint32_t audio_mix_rate_setting();
// "audio/mix_rate" read as unsigned and unchecked (-5 reads as 4294967291),
// for a driver that only asks its device for it; 44100 without settings.
uint32_t audio_mix_rate_as_set();
// "audio/output_latency" in milliseconds; 15 without settings.
int audio_output_latency_setting();

class AudioDriverManager {
	enum {
		MAX_DRIVERS = 10
	};

	static AudioDriver *drivers[MAX_DRIVERS]; // registered drivers, the dummy in slot driver_count - 1
	static int driver_count; // 1 at program start

public:
	// Inserts p_driver in front of the dummy driver.
	static void add_driver(AudioDriver *p_driver);
	// Starts the driver at p_driver, else the first registered one that
	// starts; warns when only the dummy did.
	static void initialize(int p_driver);
	static int get_driver_count() { return driver_count; }
	// Null (reported) outside the registry.
	static AudioDriver *get_driver(int p_driver);
	// Forgets every driver but the dummy (the platform unregisters its own).
	static void reset();
};

class AudioServer : public Object {
	QVCLASS(AudioServer, Object);

public:
	typedef AudioDriver::SpeakerMode SpeakerMode;
	enum {
		SPEAKER_MODE_STEREO = AudioDriver::SPEAKER_MODE_STEREO,
		SPEAKER_SURROUND_31 = AudioDriver::SPEAKER_SURROUND_31,
		SPEAKER_SURROUND_51 = AudioDriver::SPEAKER_SURROUND_51,
		SPEAKER_SURROUND_71 = AudioDriver::SPEAKER_SURROUND_71,
		MAX_BUS_COUNT = 255,
	};

	typedef void (*AudioCallback)(void *p_userdata);

	struct CallbackItem {
		AudioCallback callback = nullptr;
		void *userdata = nullptr;
		bool operator<(const CallbackItem &p_o) const {
			return (uintptr_t)callback != (uintptr_t)p_o.callback ? (uintptr_t)callback < (uintptr_t)p_o.callback : (uintptr_t)userdata < (uintptr_t)p_o.userdata;
		}
	};

private:
	static AudioServer *singleton;

	struct Bus {
		StringName name; // unique among the buses
		std::atomic<bool> solo{ false };
		std::atomic<bool> mute{ false };
		std::atomic<bool> bypass_fx{ false };
		bool in_solo_path = false; // rewritten by every step
		std::atomic<float> volume_db{ 0.0f };
		StringName send; // read by the step; written only under the lock
		int cached_index = -1; // position at the last step; a new bus's own place until then

		struct Channel {
			bool written = false; // mixed into during this step
			bool active = false; // holds audio the step must carry on
			AudioFrame peak_volume_db;
			Vector<AudioFrame> buffer; // mix_step_frames frames
			Vector<Ref<AudioEffectInstance>> instances; // one per effect, same order
			uint64_t last_audible_frame = 0;
		};
		Vector<Channel> channels; // bus_channel_count of them

		struct Effect {
			Ref<AudioEffect> effect;
			bool enabled = true;
		};
		Vector<Effect> effects;
	};

	Vector<Bus *> buses; // owned; index 0 is "Master" after init
	Map<StringName, Bus *> bus_by_name; // exactly the names of buses
	int bus_channel_count = 0; // channel pairs per bus, 0 before init
	uint32_t mix_step_frames = 0; // 1024 after init
	Vector<Vector<AudioFrame>> effect_scratch; // one buffer per channel pair
	uint64_t mixed_frames_total = 0;
	int frames_left_in_step = 0; // frames of the current step still to copy out

	float disable_threshold_db = -60.0f;
	uint32_t disable_after_frames = 0;
	std::atomic<float> global_rate_scale{ 1.0f };

	Map<void *, uint32_t> audio_data_blocks; // live blocks of audio_data_alloc
	uint64_t audio_data_bytes = 0;
	uint64_t audio_data_peak_bytes = 0;
	Mutex *audio_data_mutex = nullptr; // guards the three above; never held while taking the driver lock

	Set<CallbackItem> mix_callback_set;
	Set<CallbackItem> update_callback_set;

	Bus *_make_bus(const StringName &p_name, int p_index);
	void _delete_bus(Bus *p_bus);
	StringName _fresh_bus_name(int p_before) const;
	void _update_bus_effects(int p_bus);
	void init_channels_and_buffers();

	// The mix (audio_server_mix.cpp).
	void _mix_step();
	void _solo_pass(bool &r_solo_mode);
	void _run_bus_effects(Bus *p_bus);
	int _send_target(const Bus *p_bus, int p_index) const;
	void _finish_bus_channels(Bus *p_bus, int p_index, bool p_solo_mode);
	void _process(int p_frames, int32_t *p_buffer);
	friend class AudioDriver;

	int _get_speaker_mode_bind() const { return get_speaker_mode(); }

protected:
	static void _bind_methods();

public:
	static AudioServer *get_singleton() { return singleton; }

	// Float to driver sample: clamped to +-1, scaled by 2^20 - 1, shifted by 11; NaN gives 0.
	static int32_t sample_to_int32(float p_sample);

	virtual void init();
	virtual void finish();
	virtual void update();
	virtual void load_default_bus_layout();
	virtual void lock();
	virtual void unlock();

	// Buses.
	void set_bus_count(int p_count);
	int get_bus_count() const;
	void add_bus(int p_at_pos = -1);
	void remove_bus(int p_index);
	void move_bus(int p_bus, int p_to_pos);
	void set_bus_name(int p_bus, const String &p_name);
	String get_bus_name(int p_bus) const;
	// For the nodes that name a bus: the name kept while the layout has a
	// bus of that name, else "Master"; and every bus name, comma-separated,
	// as a bus property's choices.
	StringName get_bus_name_or_master(const StringName &p_bus) const;
	String get_bus_name_choices() const;
	int get_bus_index(const StringName &p_bus_name) const;
	int get_bus_channels(int p_bus) const;
	void set_bus_volume_db(int p_bus, float p_volume_db);
	float get_bus_volume_db(int p_bus) const;
	void set_bus_send(int p_bus, const StringName &p_send);
	StringName get_bus_send(int p_bus) const;
	void set_bus_solo(int p_bus, bool p_enable);
	bool is_bus_solo(int p_bus) const;
	void set_bus_mute(int p_bus, bool p_enable);
	bool is_bus_mute(int p_bus) const;
	void set_bus_bypass_effects(int p_bus, bool p_enable);
	bool is_bus_bypassing_effects(int p_bus) const;

	// Replaces every bus by the layout's (bus 0 is always "Master" with no
	// send; entries without an effect are skipped). Emits nothing.
	void set_bus_layout(const Ref<AudioBusLayout> &p_bus_layout);
	Ref<AudioBusLayout> generate_bus_layout() const;

	// Effect chains.
	void add_bus_effect(int p_bus, const Ref<AudioEffect> &p_effect, int p_at_pos = -1);
	void remove_bus_effect(int p_bus, int p_effect);
	int get_bus_effect_count(int p_bus);
	Ref<AudioEffect> get_bus_effect(int p_bus, int p_effect);
	Ref<AudioEffectInstance> get_bus_effect_instance(int p_bus, int p_effect, int p_channel = 0);
	void swap_bus_effects(int p_bus, int p_effect, int p_by_effect);
	void set_bus_effect_enabled(int p_bus, int p_effect, bool p_enabled);
	bool is_bus_effect_enabled(int p_bus, int p_effect) const;

	float get_bus_peak_volume_left_db(int p_bus, int p_channel) const;
	float get_bus_peak_volume_right_db(int p_bus, int p_channel) const;

	// For mix callbacks on the driver thread, inside a step.
	int thread_find_bus_index(const StringName &p_name);
	AudioFrame *thread_get_channel_mix_buffer(int p_bus, int p_buffer);

	// Refuses 0, negative, NaN and infinite scales: playbacks divide by it.
	void set_global_rate_scale(float p_scale);
	float get_global_rate_scale() const { return global_rate_scale.load(std::memory_order_relaxed); }

	virtual SpeakerMode get_speaker_mode() const;
	// Stereo channel pairs per bus for the speaker mode: 1 (stereo) to 4 (7.1).
	int get_channel_count() const;
	virtual float get_mix_rate() const;
	virtual float read_output_peak_db() const { return 0.0f; }
	virtual double get_output_latency() const;
	virtual double get_time_to_next_mix() const;
	virtual double get_time_since_last_mix() const;

	void add_callback(AudioCallback p_callback, void *p_userdata);
	void remove_callback(AudioCallback p_callback, void *p_userdata);
	void add_update_callback(AudioCallback p_callback, void *p_userdata);
	void remove_update_callback(AudioCallback p_callback, void *p_userdata);

	// Blocks of sample and decoder data, counted for the monitors.
	void *audio_data_alloc(uint32_t p_data_len, const uint8_t *p_from_data = nullptr);
	void audio_data_free(void *p_data);
	uint64_t get_audio_data_total_bytes() const;
	uint64_t get_audio_data_peak_bytes() const;

	Array get_device_list();
	String get_device();
	void set_device(String p_device);
	Array capture_get_device_list();
	String capture_get_device();
	void capture_set_device(const String &p_name);

	// Read by tests and the monitors.
	uint32_t get_mix_step_frames() const { return mix_step_frames; }
	uint64_t get_mixed_frames_total() const { return mixed_frames_total; }
	uint32_t get_disable_after_frames() const { return disable_after_frames; }
	float get_disable_threshold_db() const { return disable_threshold_db; }

	AudioServer();
	~AudioServer() override;
};

// A channel and an effect slot hold only handles (vectors, references).
DECLARE_RELOCATABLE(AudioServer::Bus::Channel)
DECLARE_RELOCATABLE(AudioServer::Bus::Effect)

#endif // QV_AUDIO_SERVER_H
