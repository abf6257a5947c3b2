#ifndef QV_AUDIO_EFFECT_RECORD_H
#define QV_AUDIO_EFFECT_RECORD_H

// AudioEffectRecord: passes the signal through and, while recording is on,
// captures it. The audio thread only copies each block into a lock-free
// ring (1.5 s or more); an IO thread started per recording moves the frames
// into a growing array, so allocation and sleeping stay off the audio
// thread. get_recording makes a stereo AudioStreamSample (8-bit, 16-bit or
// IMA ADPCM) at the mix rate; it copies the array under the lock the IO
// thread appends under. The effect records through the instance it made
// last; making a new one ends any running recording first.

#include "core/templates/vector.h"
#include "scene/resources/audio_stream_sample.h"
#include "servers/audio/audio_effect.h"

#include <atomic>
#include <mutex>

class AudioEffectRecord;
class Thread;

class AudioEffectRecordInstance : public AudioEffectInstance {
	QVCLASS(AudioEffectRecordInstance, AudioEffectInstance);
	friend class AudioEffectRecord;

	// Not counted: the effect holds this instance, so a count here would be
	// a cycle; the effect ends the IO thread and clears this before it goes.
	AudioEffectRecord *base = nullptr;
	std::atomic<bool> recording{ false }; // capture on; cleared by the IO thread at the end
	Thread *io_thread = nullptr; // the current recording's thread, until waited for
	std::atomic<bool> thread_running{ false };
	Vector<AudioFrame> ring; // a power of two long
	uint32_t ring_mask = 0;
	std::atomic<uint32_t> write_count{ 0 }; // written by the audio thread only
	std::atomic<uint32_t> read_count{ 0 }; // written by the IO thread only; <= write_count
	Vector<float> recording_data; // l, r, l, r ...; appended under data_mutex
	std::mutex data_mutex;

	static void _thread_callback(void *p_instance);
	void _io_pass();
	void _wait_thread();
	void _start_recording();

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
	bool process_silence() const override { return true; }
	~AudioEffectRecordInstance() override;
};

class AudioEffectRecord : public AudioEffect {
	QVCLASS(AudioEffectRecord, AudioEffect);
	friend class AudioEffectRecordInstance;

	std::atomic<bool> recording_active{ false };
	Ref<AudioEffectRecordInstance> current_instance; // the instance made last, or null
	int format = AudioStreamSample::FORMAT_16_BITS; // any stored integer; checked when fetched

	void _stop_current();

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	~AudioEffectRecord() override;
	void set_recording_active(bool p_record);
	bool is_recording_active() const { return recording_active.load(std::memory_order_acquire); }
	void set_format(int p_format) { format = p_format; }
	int get_format() const { return format; }
	Ref<AudioStreamSample> get_recording() const;
};

#endif // QV_AUDIO_EFFECT_RECORD_H
