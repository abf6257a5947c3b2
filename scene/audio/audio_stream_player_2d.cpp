#include "scene/audio/audio_stream_player_2d.h"

#include "core/object/class_db.h"
#include "scene/2d/area_2d.h"
#include "scene/main/viewport.h"
#include "scene/main/world_2d.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"

#include <cmath>

namespace {

// A pause fades out over at most this many frames.
const int PAUSE_FADE_FRAMES = 128;

float positional_db_to_gain(float p_db) {
	return (float)std::exp((double)p_db * 0.11512925464970228);
}

// The bus of a name, or Master for a name no bus has. Looked up by name on
// the main thread: the indices the mix keeps are only brought up to date
// by the mix itself.
int positional_bus_index(const StringName &p_name) {
	const int index = AudioServer::get_singleton()->get_bus_index(p_name);
	return index < 0 ? 0 : index;
}

} // namespace

AudioStreamPlayer2D::AudioStreamPlayer2D() {
	AudioServer *as = AudioServer::get_singleton();
	if (as) {
		as->connect("bus_layout_changed", this, "_bus_layout_changed");
	}
}

// ---- Main thread: the listener pass and the physics step ------------------

int AudioStreamPlayer2D::_find_bus_override(World2D *p_world, const Vector2 &p_position, int p_bus_index) {
	Physics2DDirectSpaceState *space = p_world->get_direct_space_state();
	if (!space) {
		return p_bus_index;
	}
	Physics2DDirectSpaceState::ShapeResult hits[MAX_AREA_HITS];
	const int count = space->intersect_point(p_position, hits, MAX_AREA_HITS, Set<RID>(), area_mask, false, true);
	for (int i = 0; i < count; i++) {
		const Area2D *area = Object::cast_to<Area2D>(hits[i].collider);
		if (area && area->is_overriding_audio_bus()) {
			return positional_bus_index(area->get_audio_bus_name());
		}
	}
	return p_bus_index;
}

// Gain from the distance to each listening screen's centre, pan from where
// the node shows across that screen. A gain that is not finite (a negative
// attenuation at the edge of hearing, a screen of no width) is not heard.
void AudioStreamPlayer2D::_listener_pass(World2D *p_world) {
	const Vector2 position = get_global_position();
	const int bus_index = _find_bus_override(p_world, position, positional_bus_index(bus));
	const float volume = positional_db_to_gain(volume_db);
	int n = 0;
	p_world->walk_viewports([&](Viewport *vp) {
		if (!vp->is_audio_listener_2d()) {
			return true;
		}
		const Transform2D to_screen = vp->get_global_canvas_transform() * vp->get_canvas_transform();
		const Size2 size = vp->get_visible_rect().size;
		const Vector2 centre = to_screen.affine_inverse().xform(size * 0.5);
		const float distance = position.distance_to(centre);
		if (distance > max_distance) {
			return true;
		}
		const float m = std::pow(1.0f - distance / max_distance, attenuation) * volume;
		const float pan = CLAMP(to_screen.xform(position).x / size.x, 0.0f, 1.0f);
		const AudioFrame gain((1.0f - pan) * m, pan * m);
		if (!std::isfinite(gain.l) || !std::isfinite(gain.r)) {
			return true;
		}
		ListenerOutput &out = last_pass.outputs[n++];
		out.gain = gain;
		out.bus_index = bus_index;
		out.viewport = vp;
		return n < MAX_LISTENER_OUTPUTS;
	});
	last_pass.count = n;
	_publish_pass();
}

void AudioStreamPlayer2D::_publish_pass() {
	tables[back] = last_pass;
	back = middle.exchange(back | FRESH, std::memory_order_acq_rel) & ~FRESH;
	outputs_ready.store(true);
}

void AudioStreamPlayer2D::_physics_step() {
	if (start_request >= 0) {
		seek_request.store(start_request);
		mix_active.store(true);
		start_request = -1;
	}
	if (!mix_active.load()) {
		set_physics_process_internal(false);
		emit_signal("finished");
	}
}

// ---- Audio thread: the mix -------------------------------------------------

void AudioStreamPlayer2D::_mix_output(int p_index, const ListenerOutput &p_current, int p_frames) {
	// The listener heard last time at the same place in the table is found
	// at once; a new one starts without a ramp.
	int found = -1;
	for (int j = p_index; j < previous_output_count; j++) {
		if (previous_outputs[j].viewport == p_current.viewport) {
			found = j;
			break;
		}
	}
	if (found > p_index) {
		SWAP(previous_outputs[p_index], previous_outputs[found]);
	} else if (found < 0) {
		if (previous_output_count < MAX_LISTENER_OUTPUTS) {
			previous_outputs[previous_output_count++] = previous_outputs[p_index];
		}
		previous_outputs[p_index] = p_current;
	}

	const AudioFrame target = pause_fade_out.load() ? AudioFrame(0, 0) : p_current.gain;
	const AudioFrame start = pause_fade_in.load() ? AudioFrame(0, 0) : previous_outputs[p_index].gain;
	const AudioFrame step((target.l - start.l) / p_frames, (target.r - start.r) / p_frames);

	AudioServer *as = AudioServer::get_singleton();
	const int channels = MIN(as->get_channel_count(), 4);
	if (p_current.bus_index < 0 || p_current.bus_index >= as->get_bus_count() || as->get_bus_channels(p_current.bus_index) < channels) {
		return;
	}
	// The gain steps from frame to frame, the same sums on every channel.
	const AudioFrame *__restrict source = mix_scratch.ptr();
	for (int k = 0; k < channels; k++) {
		AudioFrame *__restrict out = as->thread_get_channel_mix_buffer(p_current.bus_index, k);
		AudioFrame gain = start;
		for (int f = 0; f < p_frames; f++) {
			out[f].l += source[f].l * gain.l;
			out[f].r += source[f].r * gain.r;
			gain.l += step.l;
			gain.r += step.r;
		}
	}
	previous_outputs[p_index] = p_current;
}

void AudioStreamPlayer2D::_mix_audio() {
	if (playback.is_null() || !mix_active.load() || (stream_paused.load() && !pause_fade_out.load())) {
		return;
	}
	if (forget_previous.exchange(false)) {
		previous_output_count = 0;
	}
	const float seek = seek_request.exchange(-1.0f);
	if (seek >= 0) {
		playback->start(seek);
	}
	int frames = mix_scratch.size();
	if (pause_fade_out.load()) {
		frames = MIN(frames, PAUSE_FADE_FRAMES);
	}
	playback->mix(mix_scratch.ptrw(), pitch_scale.load(), frames);

	if (middle.load(std::memory_order_acquire) & FRESH) {
		front = middle.exchange(front, std::memory_order_acq_rel) & ~FRESH;
	}
	const ListenerTable &table = tables[front];
	for (int i = 0; i < table.count; i++) {
		_mix_output(i, table.outputs[i], frames);
	}
	previous_output_count = table.count;

	if (!playback->is_playing()) {
		mix_active.store(false);
	}
	outputs_ready.store(false);
	pause_fade_in.store(false);
	pause_fade_out.store(false);
}

// ---- Control ---------------------------------------------------------------

void AudioStreamPlayer2D::set_stream(Ref<AudioStream> p_stream) {
	AudioServer *as = AudioServer::get_singleton();
	as->lock();
	mix_scratch.resize(as->get_mix_step_frames());
	if (playback.is_valid()) {
		playback.unref();
		stream.unref();
		mix_active.store(false);
		seek_request.store(-1.0f);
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

void AudioStreamPlayer2D::set_pitch_scale(float p_pitch_scale) {
	ERR_FAIL_COND(p_pitch_scale <= 0.0);
	pitch_scale.store(p_pitch_scale);
}

void AudioStreamPlayer2D::set_max_distance(float p_pixels) {
	ERR_FAIL_COND(p_pixels <= 0.0);
	max_distance = p_pixels;
}

void AudioStreamPlayer2D::play(float p_from_pos) {
	if (playback.is_null()) {
		forget_previous.store(true);
		return;
	}
	if (!mix_active.load()) {
		forget_previous.store(true);
	}
	mix_active.store(true);
	start_request = p_from_pos;
	outputs_ready.store(false);
	set_physics_process_internal(true);
}

void AudioStreamPlayer2D::seek(float p_seconds) {
	if (playback.is_valid()) {
		seek_request.store(p_seconds);
	}
}

void AudioStreamPlayer2D::stop() {
	if (playback.is_valid()) {
		mix_active.store(false);
		set_physics_process_internal(false);
		start_request = -1;
	}
}

bool AudioStreamPlayer2D::is_playing() const {
	return playback.is_valid() && mix_active.load();
}

float AudioStreamPlayer2D::get_playback_position() {
	return playback.is_valid() ? playback->get_playback_position() : 0.0f;
}

void AudioStreamPlayer2D::set_bus(const StringName &p_bus) {
	AudioServer *as = AudioServer::get_singleton();
	as->lock();
	bus = p_bus;
	as->unlock();
}

StringName AudioStreamPlayer2D::get_bus() const {
	AudioServer *as = AudioServer::get_singleton();
	for (int i = 0; i < as->get_bus_count(); i++) {
		if (as->get_bus_name(i) == String(bus)) {
			return bus;
		}
	}
	return "Master";
}

// The fade flags are written before the pause flag, which the mix reads
// first, so a mix that sees the pause also sees its fade.
void AudioStreamPlayer2D::set_stream_paused(bool p_pause) {
	if (p_pause == stream_paused.load()) {
		return;
	}
	pause_fade_out.store(p_pause);
	pause_fade_in.store(!p_pause);
	stream_paused.store(p_pause);
}

void AudioStreamPlayer2D::_set_playing(bool p_enable) {
	if (p_enable) {
		play(0.0f);
	} else {
		stop();
	}
}

void AudioStreamPlayer2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			AudioServer::get_singleton()->add_callback(_mix_audios, this);
			if (autoplay) {
				play(0.0f);
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			AudioServer::get_singleton()->remove_callback(_mix_audios, this);
			break;
		case NOTIFICATION_PAUSED:
			if (!can_process() && !stream_paused.load()) {
				pause_fade_out.store(true);
				pause_fade_in.store(false);
				stream_paused.store(true);
			}
			break;
		case NOTIFICATION_UNPAUSED:
			if (stream_paused.load()) {
				pause_fade_in.store(true);
				pause_fade_out.store(false);
				stream_paused.store(false);
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			if (!outputs_ready.load()) {
				const Ref<World2D> world_2d = get_world_2d();
				ERR_FAIL_COND(world_2d.is_null());
				_listener_pass(world_2d.ptr());
			}
			_physics_step();
			break;
		default:
			break;
	}
}

void AudioStreamPlayer2D::_validate_property(PropertyInfo &p_property) const {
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

void AudioStreamPlayer2D::_bind_methods() {
	ClassDB::bind_method("set_stream", &AudioStreamPlayer2D::set_stream);
	ClassDB::bind_method("get_stream", &AudioStreamPlayer2D::get_stream);
	ClassDB::bind_method("set_volume_db", &AudioStreamPlayer2D::set_volume_db);
	ClassDB::bind_method("get_volume_db", &AudioStreamPlayer2D::get_volume_db);
	ClassDB::bind_method("set_pitch_scale", &AudioStreamPlayer2D::set_pitch_scale);
	ClassDB::bind_method("get_pitch_scale", &AudioStreamPlayer2D::get_pitch_scale);
	ClassDB::bind_method("play", &AudioStreamPlayer2D::play, 0.0);
	ClassDB::bind_method("seek", &AudioStreamPlayer2D::seek);
	ClassDB::bind_method("stop", &AudioStreamPlayer2D::stop);
	ClassDB::bind_method("is_playing", &AudioStreamPlayer2D::is_playing);
	ClassDB::bind_method("get_playback_position", &AudioStreamPlayer2D::get_playback_position);
	ClassDB::bind_method("set_bus", &AudioStreamPlayer2D::set_bus);
	ClassDB::bind_method("get_bus", &AudioStreamPlayer2D::get_bus);
	ClassDB::bind_method("set_autoplay", &AudioStreamPlayer2D::set_autoplay);
	ClassDB::bind_method("is_autoplay_enabled", &AudioStreamPlayer2D::is_autoplay_enabled);
	ClassDB::bind_method("_set_playing", &AudioStreamPlayer2D::_set_playing);
	ClassDB::bind_method("_is_active", &AudioStreamPlayer2D::_is_active);
	ClassDB::bind_method("set_max_distance", &AudioStreamPlayer2D::set_max_distance);
	ClassDB::bind_method("get_max_distance", &AudioStreamPlayer2D::get_max_distance);
	ClassDB::bind_method("set_attenuation", &AudioStreamPlayer2D::set_attenuation);
	ClassDB::bind_method("get_attenuation", &AudioStreamPlayer2D::get_attenuation);
	ClassDB::bind_method("set_area_mask", &AudioStreamPlayer2D::set_area_mask);
	ClassDB::bind_method("get_area_mask", &AudioStreamPlayer2D::get_area_mask);
	ClassDB::bind_method("set_stream_paused", &AudioStreamPlayer2D::set_stream_paused);
	ClassDB::bind_method("get_stream_paused", &AudioStreamPlayer2D::get_stream_paused);
	ClassDB::bind_method("get_stream_playback", &AudioStreamPlayer2D::get_stream_playback);
	ClassDB::bind_method("_bus_layout_changed", &AudioStreamPlayer2D::_bus_layout_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24"), "set_volume_db", "get_volume_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,4,0.01,or_greater"), "set_pitch_scale", "get_pitch_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stream_paused", PROPERTY_HINT_NONE, ""), "set_stream_paused", "get_stream_paused");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_distance", PROPERTY_HINT_EXP_RANGE, "1,4096,1,or_greater"), "set_max_distance", "get_max_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_attenuation", "get_attenuation");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "area_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_area_mask", "get_area_mask");

	ADD_SIGNAL(MethodInfo("finished"));
}
