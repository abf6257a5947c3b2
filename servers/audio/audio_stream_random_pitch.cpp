/*
 * Wraps another stream and varies its speed from one start to the next. The stream hands out
 * playbacks and keeps plain pointers to them, so that a newly set wrapped stream can be passed on
 * as their next_playback. A playback moves next_playback to current_playback in start, and its
 * other operations act on current_playback alone, so a sound in progress is not cut over.
 */
#include "servers/audio/audio_stream_random_pitch.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "servers/audio_server.h"

void AudioStreamPlaybackRandomPitch::start(float p_from_pos) {
	// next_playback is kept, not cleared, so later starts reuse the same inner playback until
	// set_audio_stream replaces it.
	current_playback = next_playback;
	const float r = owner_stream->get_random_pitch();
	const float low = 1.0f / r;
	// With r = 1.1 the range is 0.909 to 1.1; with r = 2 it is 0.5 to 2, whose middle is 1.25, not
	// 1.
	pitch_scale = low + Math::randf() * (r - low);
	if (current_playback.is_valid()) {
		current_playback->start(p_from_pos);
	}
}

void AudioStreamPlaybackRandomPitch::stop() {
	if (current_playback.is_valid()) {
		current_playback->stop();
	}
}

bool AudioStreamPlaybackRandomPitch::is_playing() const {
	return current_playback.is_valid() && current_playback->is_playing();
}

int AudioStreamPlaybackRandomPitch::get_loop_count() const {
	return current_playback.is_valid() ? current_playback->get_loop_count() : 0;
}

float AudioStreamPlaybackRandomPitch::get_playback_position() const {
	return current_playback.is_valid() ? current_playback->get_playback_position() : 0.0f;
}

void AudioStreamPlaybackRandomPitch::seek(float p_time) {
	if (current_playback.is_valid()) {
		current_playback->seek(p_time);
	}
}

void AudioStreamPlaybackRandomPitch::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	if (current_playback.is_valid()) {
		current_playback->mix(p_buffer, p_rate_scale * pitch_scale, p_frames);
		return;
	}
	// Before the first start, or with no wrapped stream, the buffer is still filled, with silence.
	for (int i = 0; i < p_frames; i++) {
		p_buffer[i] = AudioFrame(0, 0);
	}
}

AudioStreamPlaybackRandomPitch::~AudioStreamPlaybackRandomPitch() {
	if (owner_stream.is_valid()) {
		owner_stream->live_playbacks.erase(this);
	}
}

void AudioStreamRandomPitch::set_audio_stream(const Ref<AudioStream> &p_audio_stream) {
	audio_stream = p_audio_stream;
	// Clearing the stream leaves existing playbacks with the next_playback they had; only new ones
	// come out empty.
	if (audio_stream.is_null()) {
		return;
	}
	AudioServer *as = AudioServer::get_singleton();
	for (Set<AudioStreamPlaybackRandomPitch *>::Element *e = live_playbacks.front(); e; e = e->next()) {
		// Made before the lock is taken, so the lock is held just for the swap. Each playback
		// needs an inner one of its own, as they play independently.
		Ref<AudioStreamPlayback> fresh = audio_stream->instance_playback();
		if (as) {
			as->lock();
		}
		e->get()->next_playback = fresh;
		if (as) {
			as->unlock();
		}
	}
}

void AudioStreamRandomPitch::set_random_pitch(float p_pitch) {
	// The floor of 1 keeps 1/r from exceeding r and from dividing by zero in start.
	random_pitch.store(p_pitch >= 1.0f ? p_pitch : 1.0f, std::memory_order_relaxed);
}

Ref<AudioStreamPlayback> AudioStreamRandomPitch::instance_playback() {
	Ref<AudioStreamPlaybackRandomPitch> playback;
	playback.instance();
	if (audio_stream.is_valid()) {
		playback->next_playback = audio_stream->instance_playback();
	}
	// Registered even without a wrapped stream, so a later set_audio_stream can still supply one.
	live_playbacks.insert(playback.ptr());
	playback->owner_stream = Ref<AudioStreamRandomPitch>(this);
	return playback;
}

String AudioStreamRandomPitch::get_stream_name() const {
	return audio_stream.is_valid() ? "Random: " + audio_stream->get_name() : String("RandomPitch");
}

float AudioStreamRandomPitch::get_length() const {
	return audio_stream.is_valid() ? audio_stream->get_length() : 0.0f;
}

void AudioStreamRandomPitch::_bind_methods() {
	ClassDB::bind_method("set_audio_stream", &AudioStreamRandomPitch::set_audio_stream);
	ClassDB::bind_method("get_audio_stream", &AudioStreamRandomPitch::get_audio_stream);
	ClassDB::bind_method("set_random_pitch", &AudioStreamRandomPitch::set_random_pitch);
	ClassDB::bind_method("get_random_pitch", &AudioStreamRandomPitch::get_random_pitch);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "audio_stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_audio_stream", "get_audio_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "random_pitch", PROPERTY_HINT_RANGE, "1,16,0.01"), "set_random_pitch", "get_random_pitch");
}
