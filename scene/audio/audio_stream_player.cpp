/*
 * Carries a play, stop or pause from the main thread into the mix step and returns the end of
 * playback as a signal. play() and stop() only leave requests. _mix_audio takes them in a fixed
 * order: the tail of a replaced stream, pause, stop, start, then the ordinary mix. _notification
 * polls on internal process until the playback has ended, then clears active and emits finished.
 */
#include "scene/audio/audio_stream_player.h"

#include "core/object/class_db.h"
#include "servers/audio_server.h"

#include <cmath>

namespace {

const int FADE_OUT_FRAMES = 128;
const int REPLACE_FADE_FRAMES = 512;
const float SILENT_DB = -80.0f;

// 0 dB gives 1, -20 dB gives 0.1 and SILENT_DB gives 0.0001, so a fade ends near zero, not at it.
float db_to_gain(float p_db) {
	return (float)std::exp((double)p_db * 0.11512925464970228);
}

} // namespace

void AudioStreamPlayer::_mix_to_bus(const AudioFrame *p_frames, int p_amount) {
	AudioServer *as = AudioServer::get_singleton();
	const int bus_index = as->thread_find_bus_index(bus);
	AudioFrame *targets[4] = { nullptr, nullptr, nullptr, nullptr };
	// In stereo mode mix_target has no effect.
	if ((int)as->get_speaker_mode() == (int)AudioServer::SPEAKER_MODE_STEREO) {
		targets[0] = as->thread_get_channel_mix_buffer(bus_index, 0);
	} else {
		switch (mix_target.load()) {
			case MIX_TARGET_STEREO:
				targets[0] = as->thread_get_channel_mix_buffer(bus_index, 0);
				break;
			case MIX_TARGET_SURROUND:
				for (int i = 0; i < MIN(as->get_bus_channels(bus_index), 4); i++) {
					targets[i] = as->thread_get_channel_mix_buffer(bus_index, i);
				}
				break;
			case MIX_TARGET_CENTER:
				targets[0] = as->thread_get_channel_mix_buffer(bus_index, 1);
				break;
			default:
				break;
		}
	}
	// The first null target ends the loop, so targets must be filled from slot 0 without gaps.
	for (int c = 0; c < 4 && targets[c]; c++) {
		for (int i = 0; i < p_amount; i++) {
			targets[c][i] += p_frames[i];
		}
	}
}

void AudioStreamPlayer::_mix_internal(bool p_fadeout) {
	int n = mix_frames.size();
	if (p_fadeout) {
		n = MIN(n, FADE_OUT_FRAMES);
	}
	AudioFrame *buffer = mix_frames.ptrw();
	playback->mix(buffer, pitch_scale.load(), n);
	const float target_db = p_fadeout ? SILENT_DB : volume_db.load();
	float vol = db_to_gain(applied_volume_db);
	// A fade from 0 dB over 128 frames steps by about -0.0078 a frame. Storing target_db
	// afterwards lets the next call go on from the level reached here.
	const float inc = (db_to_gain(target_db) - vol) / float(n);
	for (int i = 0; i < n; i++) {
		buffer[i] *= vol;
		vol += inc;
	}
	applied_volume_db = target_db;
	_mix_to_bus(buffer, n);
}

void AudioStreamPlayer::_mix_audio() {
	// Comes before the active test because _stream_released has already cleared active when a
	// replaced stream's tail is due.
	if (fade_pending) {
		_mix_to_bus(fade_frames.ptr(), fade_frames.size());
		fade_pending = false;
	}
	if (playback.is_null() || !active.load(std::memory_order_acquire)) {
		return;
	}
	// Returning here leaves stop and seek requests waiting until the pause ends. The fade leaves
	// the applied level at -80 dB, so the resumed stream ramps up from there.
	if (stream_paused.load(std::memory_order_acquire)) {
		if (pause_fade_pending.load(std::memory_order_acquire)) {
			_mix_internal(true);
			pause_fade_pending.store(false);
		}
		return;
	}
	if (stop_request.load(std::memory_order_acquire)) {
		_mix_internal(true);
		playback->stop();
		stop_request.store(false);
	}
	const float seek = seek_request.load(std::memory_order_acquire);
	if (seek >= 0.0f && !stop_priority.load(std::memory_order_acquire)) {
		// The fade of the old position and the mix from the new one both begin at frame 0 of this
		// step, so they overlap.
		if (playback->is_playing()) {
			_mix_internal(true);
		}
		playback->start(seek);
		seek_request.store(-1.0f);
		// Without this the new position would ramp up from the fade's -80 dB.
		applied_volume_db = volume_db.load();
	}
	stop_priority.store(false);
	_mix_internal(false);
}

// A stream replaced while it plays fades out over the next step.
void AudioStreamPlayer::_stream_outgoing() {
	if (active.load() && playback.is_valid() && !stream_paused.load()) {
		AudioFrame *frames = fade_frames.ptrw();
		const int len = fade_frames.size();
		playback->mix(frames, pitch_scale.load(), len);
		// Starts from the level last applied, not the volume set. From gain 1, frame 0 keeps 1 and
		// frame 511 gets about 0.002.
		const float g0 = db_to_gain(applied_volume_db);
		for (int i = 0; i < len; i++) {
			frames[i] *= g0 + float(i) * (0.0001f - g0) / float(len);
		}
		fade_pending = true;
	}
}

void AudioStreamPlayer::_stream_released() {
	active.store(false);
	seek_request.store(-1.0f);
	stop_request.store(false);
}

void AudioStreamPlayer::_start(float p_from_pos) {
	seek_request.store(p_from_pos, std::memory_order_release);
	stop_priority.store(false, std::memory_order_release);
	// Stored last, so a mix that sees active turn on also sees the start position.
	active.store(true, std::memory_order_release);
	set_process_internal(true);
}

void AudioStreamPlayer::play(float p_from_pos) {
	if (playback.is_valid()) {
		_start(p_from_pos);
	}
}

void AudioStreamPlayer::stop() {
	if (playback.is_valid() && active.load()) {
		stop_request.store(true, std::memory_order_release);
		stop_priority.store(true, std::memory_order_release);
	}
}

bool AudioStreamPlayer::is_playing() const {
	// False as soon as stop() is called, though the fade is still to be mixed.
	return playback.is_valid() && active.load() && !stop_request.load();
}

void AudioStreamPlayer::set_stream_paused(bool p_pause) {
	if (p_pause != stream_paused.load()) {
		stream_paused.store(p_pause);
		pause_fade_pending.store(p_pause);
	}
}

void AudioStreamPlayer::_notification(int p_what) {
	_player_notification(p_what);
	if (p_what != NOTIFICATION_INTERNAL_PROCESS) {
		return;
	}
	// A pending start counts as playing, since the playback only starts in the next mix step;
	// otherwise finished could fire right after play().
	if (!active.load() || playback.is_null() || (seek_request.load() < 0.0f && !playback->is_playing())) {
		active.store(false);
		set_process_internal(false);
		emit_signal("finished", nullptr, 0);
	}
}

void AudioStreamPlayer::_bind_methods() {
	_bind_stream_methods();
	ClassDB::bind_method("set_mix_target", &AudioStreamPlayer::set_mix_target);
	ClassDB::bind_method("get_mix_target", &AudioStreamPlayer::get_mix_target);
	_bind_set_playing();
	_bind_bus_layout_changed();
	_bind_pause_methods();

	_bind_stream_properties();
	// The hint's names follow the order of the MixTarget values.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_target", PROPERTY_HINT_ENUM, "Stereo,Surround,Center"), "set_mix_target", "get_mix_target");
	_bind_bus_property();

	ADD_SIGNAL(MethodInfo("finished"));

	BIND_CONSTANT(MIX_TARGET_STEREO);
	BIND_CONSTANT(MIX_TARGET_SURROUND);
	BIND_CONSTANT(MIX_TARGET_CENTER);
}

AudioStreamPlayer::AudioStreamPlayer() {
	fade_frames.resize(REPLACE_FADE_FRAMES);
	for (int i = 0; i < REPLACE_FADE_FRAMES; i++) {
		fade_frames.write[i] = AudioFrame(0, 0);
	}
	_listen_to_bus_layout();
}

AudioStreamPlayer::~AudioStreamPlayer() {
}
