/*
 * Passes audio through and captures it: process copies frames into a ring on the audio thread, the
 * IO thread moves them to recording_data, and get_recording encodes that into a sample. To stop,
 * the effect clears recording_active; the IO thread notices, clears recording, drains the ring and
 * ends. A start or a new instance first joins the previous thread.
 */
#include "scene/resources/audio_effect_record.h"

#include "core/base/thread.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/resources/audio_ima_adpcm.h"
#include "servers/audio_server.h"

#include <cmath>

void AudioEffectRecordInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	if (!recording.load(std::memory_order_acquire)) {
		for (int i = 0; i < p_frame_count; i++) {
			p_dst_frames[i] = p_src_frames[i];
		}
		return;
	}
	AudioFrame *r = ring.ptrw();
	const uint32_t w = write_count.load(std::memory_order_relaxed);
	for (int i = 0; i < p_frame_count; i++) {
		p_dst_frames[i] = p_src_frames[i];
		// The count itself is not reduced; the mask picks the slot, so in a ring of 131072 frames
		// count 131072 goes to slot 0. Slots stay consecutive when the 32-bit count overflows.
		r[(w + (uint32_t)i) & ring_mask] = p_src_frames[i];
	}
	// Stored after the frames with release order, so the IO thread that acquires the new count
	// also sees their samples.
	write_count.store(w + (uint32_t)p_frame_count, std::memory_order_release);
}

void AudioEffectRecordInstance::_io_pass() {
	const AudioFrame *r = ring.ptr();
	uint32_t w = write_count.load(std::memory_order_acquire);
	uint32_t rd = read_count.load(std::memory_order_relaxed);
	// Tests for inequality, not less-than, because the counts can wrap.
	while (w != rd) {
		{
			std::lock_guard<std::mutex> guard(data_mutex);
			while (w != rd) {
				const AudioFrame f = r[rd & ring_mask];
				recording_data.push_back(f.l);
				recording_data.push_back(f.r);
				rd++;
			}
		}
		read_count.store(rd, std::memory_order_release);
		// Picks up blocks written during the copy; the lock is free between rounds.
		w = write_count.load(std::memory_order_acquire);
	}
}

void AudioEffectRecordInstance::_thread_callback(void *p_instance) {
	AudioEffectRecordInstance *self = (AudioEffectRecordInstance *)p_instance;
	self->thread_running.store(true);
	while (self->recording.load(std::memory_order_acquire)) {
		if (!self->base || !self->base->is_recording_active()) {
			// Cleared before the pass, so that pass is the last and still drains the ring.
			self->recording.store(false, std::memory_order_release);
		}
		self->_io_pass();
		if (self->recording.load(std::memory_order_acquire)) {
			OS::get_singleton()->delay_usec(500);
		}
	}
	self->thread_running.store(false);
}

void AudioEffectRecordInstance::_wait_thread() {
	if (io_thread) {
		Thread::wait_to_finish(io_thread);
		memdelete(io_thread);
		io_thread = nullptr;
	}
}

void AudioEffectRecordInstance::_start_recording() {
	write_count.store(0);
	read_count.store(0);
	{
		std::lock_guard<std::mutex> guard(data_mutex);
		recording_data.resize(0);
	}
	// Must precede the thread's creation, or its loop could find the flag false and end at once.
	recording.store(true, std::memory_order_release);
	io_thread = Thread::create(_thread_callback, this);
}

AudioEffectRecordInstance::~AudioEffectRecordInstance() {
	recording.store(false, std::memory_order_release);
	_wait_thread();
}

void AudioEffectRecord::_stop_current() {
	// The thread polls this flag, so it has to be false before the wait, which would otherwise not
	// return.
	recording_active.store(false, std::memory_order_release);
	if (current_instance.is_valid()) {
		current_instance->_wait_thread();
		// Without a thread factory nobody clears it; no frames are moved anyway.
		current_instance->recording.store(false, std::memory_order_release);
	}
}

Ref<AudioEffectInstance> AudioEffectRecord::instance() {
	Ref<AudioEffectRecordInstance> ins;
	ins.instance();
	ins->base = this;
	const float rate = AudioServer::get_singleton() ? AudioServer::get_singleton()->get_mix_rate() : 44100.0f;
	int s = (int)(rate * 1.5f);
	uint32_t size = 1;
	// Doubles once per bit of s, which gives a power of two above it: 44100 Hz makes s 66150, 17
	// bits, so size is 131072.
	while (s > 0) {
		size <<= 1;
		s >>= 1;
	}
	ins->ring.resize(size);
	ins->ring_mask = size - 1;
	// Acts on current_instance, so it has to run before the new one replaces it.
	_stop_current();
	current_instance = ins;
	return ins;
}

AudioEffectRecord::~AudioEffectRecord() {
	// The thread reads base, so it is joined before base is cleared.
	_stop_current();
	if (current_instance.is_valid()) {
		current_instance->base = nullptr;
	}
}

void AudioEffectRecord::set_recording_active(bool p_record) {
	if (!p_record) {
		// The IO thread drains the ring and ends within one pass: joined
		// here, it cannot still be running its exit (which reads the script
		// languages) while the engine shuts down and frees them.
		_stop_current();
		return;
	}
	if (current_instance.is_null()) {
		WARN_PRINT("Recording should not be set as active before Quoven has initialized.");
		recording_active.store(false, std::memory_order_release);
		return;
	}
	_stop_current();
	// Raised after _stop_current, which clears it, and before the thread starts, which would
	// otherwise stop at its first check.
	recording_active.store(true, std::memory_order_release);
	current_instance->_start_recording();
}

// NaN is the one value unequal to itself and becomes 0. The clamp precedes the cast because
// converting an out-of-range float is undefined: 1.0 scales to 128 and gives 127.
static int8_t _to_8(float p_v) {
	const float v = p_v * 128.0f;
	return v != v ? 0 : (int8_t)CLAMP(v, -128.0f, 127.0f);
}

static int16_t _to_16(float p_v) {
	const float v = p_v * 32768.0f;
	return v != v ? 0 : (int16_t)CLAMP(v, -32768.0f, 32767.0f);
}

static PoolVector<uint8_t> _encode(const Vector<float> &p_data, int p_format) {
	QV_REPORTS_AS("get_recording");
	const int n = p_data.size();
	PoolVector<uint8_t> bytes;
	if (p_format == AudioStreamSample::FORMAT_8_BITS) {
		bytes.resize(n);
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < n; i++) {
			w[i] = (uint8_t)_to_8(p_data[i]);
		}
	} else if (p_format == AudioStreamSample::FORMAT_16_BITS) {
		bytes.resize(2 * n);
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < n; i++) {
			const uint16_t v = (uint16_t)_to_16(p_data[i]);
			w[2 * i] = v & 0xff;
			w[2 * i + 1] = v >> 8;
		}
	} else if (p_format == AudioStreamSample::FORMAT_IMA_ADPCM) {
		const PoolVector<uint8_t> left = audio_ima_adpcm_encode(p_data.ptr(), n / 2, 2);
		const PoolVector<uint8_t> right = audio_ima_adpcm_encode(p_data.ptr() + 1, n / 2, 2);
		bytes.resize(left.size() * 2);
		PoolVector<uint8_t>::Write w = bytes.write();
		PoolVector<uint8_t>::Read l = left.read();
		PoolVector<uint8_t>::Read r = right.read();
		// Alternates channels byte by byte, headers included, as _ima_decode reads stereo: 3
		// frames give 6 bytes per channel, 12 in all.
		for (int i = 0; i < left.size(); i++) {
			w[2 * i] = l[i];
			w[2 * i + 1] = r[i];
		}
	} else {
		ERR_PRINT("Format not implemented.");
	}
	return bytes;
}

Ref<AudioStreamSample> AudioEffectRecord::get_recording() const {
	// NULL, so the reports read "Returned: __null".
	ERR_FAIL_COND_V(current_instance.is_null(), NULL);
	if (!is_recording_active()) {
		// Switched off: the IO thread drains the ring and ends within one
		// pass, so waiting for it gives the whole recording.
		current_instance->_wait_thread();
	}
	Vector<float> data;
	{
		// The IO thread appends under this lock while a recording runs.
		std::lock_guard<std::mutex> guard(current_instance->data_mutex);
		ERR_FAIL_COND_V(current_instance->recording_data.size() == 0, NULL);
		data = current_instance->recording_data;
	}
	Ref<AudioStreamSample> sample;
	sample.instance();
	// Encodes the copy with the lock released, so the IO thread is not held up.
	sample->set_data(_encode(data, format));
	sample->set_format(format);
	sample->set_mix_rate(AudioServer::get_singleton() ? (int)AudioServer::get_singleton()->get_mix_rate() : 44100);
	sample->set_loop_mode(AudioStreamSample::LOOP_DISABLED);
	sample->set_loop_begin(0);
	sample->set_loop_end(0);
	sample->set_stereo(true);
	return sample;
}

void AudioEffectRecord::_bind_methods() {
	ClassDB::bind_method("set_recording_active", &AudioEffectRecord::set_recording_active);
	ClassDB::bind_method("is_recording_active", &AudioEffectRecord::is_recording_active);
	ClassDB::bind_method("set_format", &AudioEffectRecord::set_format);
	ClassDB::bind_method("get_format", &AudioEffectRecord::get_format);
	ClassDB::bind_method("get_recording", &AudioEffectRecord::get_recording);
	// The names stand in the order of the format values 0, 1 and 2.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "format", PROPERTY_HINT_ENUM, "8-Bit,16-Bit,IMA-ADPCM"), "set_format", "get_format");
}
