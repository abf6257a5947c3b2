#include "servers/audio/effects/audio_stream_generator.h"

#include "core/math/vector2.h"
#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"

#include <cmath>

// The rate the playback runs at: the stored rate, read at every mix. One
// that is 0, negative or not a number leaves the resampler standing still.
static float _playback_rate(const AudioStreamGenerator *p_generator) {
	return p_generator->get_mix_rate();
}

uint32_t AudioStreamGeneratorPlayback::_waiting() const {
	return (write_pos.load(std::memory_order_acquire) - read_pos.load(std::memory_order_acquire)) & mask;
}

int AudioStreamGeneratorPlayback::get_frames_available() const {
	return (int)(mask - _waiting());
}

bool AudioStreamGeneratorPlayback::can_push_buffer(int p_frames) const {
	return p_frames <= get_frames_available();
}

bool AudioStreamGeneratorPlayback::push_frame(const Vector2 &p_frame) {
	if (get_frames_available() < 1) {
		return false;
	}
	const uint32_t w = write_pos.load(std::memory_order_relaxed);
	buffer.ptrw()[w] = AudioFrame(p_frame.x, p_frame.y);
	write_pos.store((w + 1) & mask, std::memory_order_release);
	return true;
}

bool AudioStreamGeneratorPlayback::push_buffer(const PoolVector2Array &p_frames) {
	const int n = p_frames.size();
	if (get_frames_available() < n) {
		return false;
	}
	PoolVector2Array::Read r = p_frames.read();
	AudioFrame *dst = buffer.ptrw();
	uint32_t w = write_pos.load(std::memory_order_relaxed);
	for (int i = 0; i < n; i++) {
		dst[w] = AudioFrame(r[i].x, r[i].y);
		w = (w + 1) & mask;
	}
	write_pos.store(w, std::memory_order_release);
	return true;
}

void AudioStreamGeneratorPlayback::clear_buffer() {
	ERR_FAIL_COND(active);
	read_pos.store(0);
	write_pos.store(0);
	mixed_time.store(0.0f);
}

void AudioStreamGeneratorPlayback::_mix_internal(AudioFrame *p_buffer, int p_frames) {
	const uint32_t n = MIN((uint32_t)p_frames, _waiting());
	const AudioFrame *src = buffer.ptr();
	uint32_t r = read_pos.load(std::memory_order_relaxed);
	for (uint32_t i = 0; i < n; i++) {
		p_buffer[i] = src[r];
		r = (r + 1) & mask;
	}
	read_pos.store(r, std::memory_order_release);
	if ((int)n < p_frames) {
		for (int i = (int)n; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		skips.fetch_add(1, std::memory_order_relaxed);
	}
	mixed_time.store(mixed_time.load(std::memory_order_relaxed) + (float)p_frames / _playback_rate(generator.ptr()), std::memory_order_relaxed);
}

float AudioStreamGeneratorPlayback::get_stream_sampling_rate() {
	return _playback_rate(generator.ptr());
}

void AudioStreamGeneratorPlayback::start(float p_from_pos) {
	if (mixed_time.load() == 0.0f) {
		_begin_resample();
	}
	skips.store(0);
	active.store(true, std::memory_order_release);
	mixed_time.store(0.0f);
}

void AudioStreamGeneratorPlayback::stop() {
	active.store(false, std::memory_order_release);
}

void AudioStreamGeneratorPlayback::_bind_methods() {
	ClassDB::bind_method("push_frame", &AudioStreamGeneratorPlayback::push_frame);
	ClassDB::bind_method("can_push_buffer", &AudioStreamGeneratorPlayback::can_push_buffer);
	ClassDB::bind_method("push_buffer", &AudioStreamGeneratorPlayback::push_buffer);
	ClassDB::bind_method("get_frames_available", &AudioStreamGeneratorPlayback::get_frames_available);
	ClassDB::bind_method("get_skips", &AudioStreamGeneratorPlayback::get_skips);
	ClassDB::bind_method("clear_buffer", &AudioStreamGeneratorPlayback::clear_buffer);
}

Ref<AudioStreamPlayback> AudioStreamGenerator::instance_playback() {
	Ref<AudioStreamGeneratorPlayback> playback;
	playback.instance();
	playback->generator = Ref<AudioStreamGenerator>(this);
	// A negative or NaN product gives the ring of no usable slot. A product
	// past the int range has no truncation an int holds: it is taken as the
	// largest int, whose ring of 2^31 frames no array can be sized for.
	const float product = get_mix_rate() * buffer_length;
	const int n = !(product >= 1.0f) ? 0 : (product >= 2147483648.0f ? INT32_MAX : (int)product);
	int k = 0;
	for (int bit = 30; bit >= 0; bit--) {
		if (n & (1 << bit)) {
			k = bit + 1;
			break;
		}
	}
	// A ring that cannot be had (past the largest array, or refused by the
	// allocator, which reports) is refused: the playback gets the ring of no
	// usable slot.
	if (k > 30) {
		ERR_PRINT("A ring of that many frames would pass the largest array.");
		k = 0;
	} else if (playback->buffer.resize(1 << k) != OK) {
		k = 0;
	}
	if (k == 0) {
		playback->buffer.resize(1);
	}
	playback->mask = (1u << k) - 1;
	return playback;
}

void AudioStreamGenerator::_bind_methods() {
	ClassDB::bind_method("set_mix_rate", &AudioStreamGenerator::set_mix_rate);
	ClassDB::bind_method("get_mix_rate", &AudioStreamGenerator::get_mix_rate);
	ClassDB::bind_method("set_buffer_length", &AudioStreamGenerator::set_buffer_length);
	ClassDB::bind_method("get_buffer_length", &AudioStreamGenerator::get_buffer_length);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mix_rate", PROPERTY_HINT_RANGE, "20,192000,1"), "set_mix_rate", "get_mix_rate");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "buffer_length", PROPERTY_HINT_RANGE, "0.01,10,0.01"), "set_buffer_length", "get_buffer_length");
}
