#include "scene/audio/audio_stream_player.h"

#include "core/object/class_db.h"
#include "servers/audio_server.h"

#include <cmath>

namespace {

const int FADE_OUT_FRAMES = 128;
const int REPLACE_FADE_FRAMES = 512;
const float SILENT_DB = -80.0f;

float db_to_gain(float p_db) {
	return (float)std::exp((double)p_db * 0.11512925464970228);
}

} // namespace

void AudioStreamPlayer::_mix_to_bus(const AudioFrame *p_frames, int p_amount) {
	AudioServer *as = AudioServer::get_singleton();
	const int bus_index = as->thread_find_bus_index(bus);
	AudioFrame *targets[4] = { nullptr, nullptr, nullptr, nullptr };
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
	const float inc = (db_to_gain(target_db) - vol) / float(n);
	for (int i = 0; i < n; i++) {
		buffer[i] *= vol;
		vol += inc;
	}
	applied_volume_db = target_db;
	_mix_to_bus(buffer, n);
}

void AudioStreamPlayer::_mix_audio() {
	if (fade_pending) {
		_mix_to_bus(fade_frames.ptr(), fade_frames.size());
		fade_pending = false;
	}
	if (playback.is_null() || !active.load(std::memory_order_acquire)) {
		return;
	}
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
		if (playback->is_playing()) {
			_mix_internal(true);
		}
		playback->start(seek);
		seek_request.store(-1.0f);
		applied_volume_db = volume_db.load();
	}
	stop_priority.store(false);
	_mix_internal(false);
}

void AudioStreamPlayer::set_stream(Ref<AudioStream> p_stream) {
	AudioServer *as = AudioServer::get_singleton();
	as->lock();
	if (active.load() && playback.is_valid() && !stream_paused.load()) {
		AudioFrame *frames = fade_frames.ptrw();
		const int len = fade_frames.size();
		playback->mix(frames, pitch_scale.load(), len);
		const float g0 = db_to_gain(applied_volume_db);
		for (int i = 0; i < len; i++) {
			frames[i] *= g0 + float(i) * (0.0001f - g0) / float(len);
		}
		fade_pending = true;
	}
	mix_frames.resize(as->get_mix_step_frames());
	if (playback.is_valid()) {
		playback.unref();
		stream.unref();
		active.store(false);
		seek_request.store(-1.0f);
		stop_request.store(false);
	}
	if (p_stream.is_valid()) {
		stream = p_stream;
		playback = p_stream->instance_playback();
	}
	as->unlock();
	if (p_stream.is_valid() && playback.is_null()) {
		stream.unref();
	}
}

void AudioStreamPlayer::set_pitch_scale(float p_pitch_scale) {
	ERR_FAIL_COND(p_pitch_scale <= 0.0);
	pitch_scale.store(p_pitch_scale);
}

void AudioStreamPlayer::_start(float p_from_pos) {
	seek_request.store(p_from_pos, std::memory_order_release);
	stop_priority.store(false, std::memory_order_release);
	active.store(true, std::memory_order_release);
	set_process_internal(true);
}

void AudioStreamPlayer::play(float p_from_pos) {
	if (playback.is_valid()) {
		_start(p_from_pos);
	}
}

void AudioStreamPlayer::seek(float p_seconds) {
	if (playback.is_valid()) {
		seek_request.store(p_seconds, std::memory_order_release);
	}
}

void AudioStreamPlayer::stop() {
	if (playback.is_valid() && active.load()) {
		stop_request.store(true, std::memory_order_release);
		stop_priority.store(true, std::memory_order_release);
	}
}

bool AudioStreamPlayer::is_playing() const {
	return playback.is_valid() && active.load() && !stop_request.load();
}

float AudioStreamPlayer::get_playback_position() {
	return playback.is_valid() ? playback->get_playback_position() : 0.0f;
}

void AudioStreamPlayer::set_bus(const StringName &p_bus) {
	AudioServer *as = AudioServer::get_singleton();
	as->lock();
	bus = p_bus;
	as->unlock();
}

StringName AudioStreamPlayer::get_bus() const {
	AudioServer *as = AudioServer::get_singleton();
	for (int i = 0; i < as->get_bus_count(); i++) {
		if (as->get_bus_name(i) == String(bus)) {
			return bus;
		}
	}
	return "Master";
}

void AudioStreamPlayer::set_stream_paused(bool p_pause) {
	if (p_pause != stream_paused.load()) {
		stream_paused.store(p_pause);
		pause_fade_pending.store(p_pause);
	}
}

void AudioStreamPlayer::_set_playing(bool p_enable) {
	if (p_enable) {
		play(0.0f);
	} else {
		stop();
	}
}

void AudioStreamPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			AudioServer::get_singleton()->add_callback(_mix_audios, this);
			if (autoplay && playback.is_valid()) {
				_start(0.0f);
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			AudioServer::get_singleton()->remove_callback(_mix_audios, this);
			break;
		case NOTIFICATION_PAUSED:
			if (!can_process() && !stream_paused.load()) {
				stream_paused.store(true);
				pause_fade_pending.store(true);
			}
			break;
		case NOTIFICATION_UNPAUSED:
			if (stream_paused.load()) {
				stream_paused.store(false);
				pause_fade_pending.store(false);
			}
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			if (!active.load() || playback.is_null() || (seek_request.load() < 0.0f && !playback->is_playing())) {
				active.store(false);
				set_process_internal(false);
				emit_signal("finished", nullptr, 0);
			}
			break;
		default:
			break;
	}
}

void AudioStreamPlayer::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "bus") {
		return;
	}
	AudioServer *as = AudioServer::get_singleton();
	String options;
	for (int i = 0; i < as->get_bus_count(); i++) {
		if (i > 0) {
			options += ",";
		}
		options += as->get_bus_name(i);
	}
	p_property.hint_string = options;
}

void AudioStreamPlayer::_bind_methods() {
	ClassDB::bind_method("set_stream", &AudioStreamPlayer::set_stream);
	ClassDB::bind_method("get_stream", &AudioStreamPlayer::get_stream);
	ClassDB::bind_method("set_volume_db", &AudioStreamPlayer::set_volume_db);
	ClassDB::bind_method("get_volume_db", &AudioStreamPlayer::get_volume_db);
	ClassDB::bind_method("set_pitch_scale", &AudioStreamPlayer::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioStreamPlayer::get_pitch_scale);
	ClassDB::bind_method("play", &AudioStreamPlayer::play, 0.0);
	ClassDB::bind_method("seek", &AudioStreamPlayer::seek);
	ClassDB::bind_method("stop", &AudioStreamPlayer::stop);
	ClassDB::bind_method("is_playing", &AudioStreamPlayer::is_playing);
	ClassDB::bind_method("get_playback_position", &AudioStreamPlayer::get_playback_position);
	ClassDB::bind_method("set_bus", &AudioStreamPlayer::set_bus);
	ClassDB::bind_method("get_bus", &AudioStreamPlayer::get_bus);
	ClassDB::bind_method("set_autoplay", &AudioStreamPlayer::set_autoplay);
	ClassDB::bind_method("is_autoplay_enabled", &AudioStreamPlayer::is_autoplay_enabled);
	ClassDB::bind_method("set_mix_target", &AudioStreamPlayer::set_mix_target);
	ClassDB::bind_method("get_mix_target", &AudioStreamPlayer::get_mix_target);
	ClassDB::bind_method("_set_playing", &AudioStreamPlayer::_set_playing);
	ClassDB::bind_method("_is_active", &AudioStreamPlayer::_is_active);
	ClassDB::bind_method("_bus_layout_changed", &AudioStreamPlayer::_bus_layout_changed);
	ClassDB::bind_method("set_stream_paused", &AudioStreamPlayer::set_stream_paused);
	ClassDB::bind_method("get_stream_paused", &AudioStreamPlayer::get_stream_paused);
	ClassDB::bind_method("get_stream_playback", &AudioStreamPlayer::get_stream_playback);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24"), "set_volume_db", "get_volume_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,4,0.01,or_greater"), "set_pitch_scale", "get_pitch_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_target", PROPERTY_HINT_ENUM, "Stereo,Surround,Center"), "set_mix_target", "get_mix_target");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");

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
	AudioServer *as = AudioServer::get_singleton();
	if (as) {
		as->connect("bus_layout_changed", this, "_bus_layout_changed");
	}
}

AudioStreamPlayer::~AudioStreamPlayer() {
}
