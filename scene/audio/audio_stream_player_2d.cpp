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
	_listen_to_bus_layout();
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
	const float volume = positional_db_to_gain(volume_db.load());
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
	const AudioFrame *__restrict source = mix_frames.ptr();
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
	int frames = mix_frames.size();
	if (pause_fade_out.load()) {
		frames = MIN(frames, PAUSE_FADE_FRAMES);
	}
	playback->mix(mix_frames.ptrw(), pitch_scale.load(), frames);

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

void AudioStreamPlayer2D::_stream_released() {
	mix_active.store(false);
	seek_request.store(-1.0f);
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

// The fade flags go before the pause flag here too; an unpause asks for
// the fade in first.
void AudioStreamPlayer2D::_pause_for_tree(bool p_pause) {
	if (p_pause) {
		pause_fade_out.store(true);
		pause_fade_in.store(false);
		stream_paused.store(true);
	} else {
		pause_fade_in.store(true);
		pause_fade_out.store(false);
		stream_paused.store(false);
	}
}

void AudioStreamPlayer2D::_notification(int p_what) {
	_player_notification(p_what);
	if (p_what != NOTIFICATION_INTERNAL_PHYSICS_PROCESS) {
		return;
	}
	if (!outputs_ready.load()) {
		const Ref<World2D> world_2d = get_world_2d();
		ERR_FAIL_COND(world_2d.is_null());
		_listener_pass(world_2d.ptr());
	}
	_physics_step();
}

void AudioStreamPlayer2D::_bind_methods() {
	_bind_stream_methods();
	_bind_set_playing();
	ClassDB::bind_method("set_max_distance", &AudioStreamPlayer2D::set_max_distance);
	ClassDB::bind_method("get_max_distance", &AudioStreamPlayer2D::get_max_distance);
	ClassDB::bind_method("set_attenuation", &AudioStreamPlayer2D::set_attenuation);
	ClassDB::bind_method("get_attenuation", &AudioStreamPlayer2D::get_attenuation);
	ClassDB::bind_method("set_area_mask", &AudioStreamPlayer2D::set_area_mask);
	ClassDB::bind_method("get_area_mask", &AudioStreamPlayer2D::get_area_mask);
	_bind_pause_methods();
	_bind_bus_layout_changed();

	_bind_stream_properties();
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_distance", PROPERTY_HINT_EXP_RANGE, "1,4096,1,or_greater"), "set_max_distance", "get_max_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_attenuation", "get_attenuation");
	_bind_bus_property();
	ADD_PROPERTY(PropertyInfo(Variant::INT, "area_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_area_mask", "get_area_mask");

	ADD_SIGNAL(MethodInfo("finished"));
}
