// The bus model of AudioServer: the bus list and its names, the per-bus
// switches, effect chains and their per-channel instances, and the channel
// buffers handed to mix callbacks.

#include "servers/audio_server.h"
#include "servers/audio/effects/audio_effect_compressor.h"

#include "core/base/error_macros.h"

// Keeps the list of buses that the mixer walks, together with a name map that must change in step
// with it. Structural edits such as adding, moving or renaming take the lock, update both where
// needed, unlock, and then emit the layout signal, while volume, solo, mute and bypass are atomics
// stored without it. Any change to an effect chain rebuilds the instances of every channel of that
// bus. The thread_ methods serve the mix itself: they turn a name into an index and hand out a
// buffer that callers add their sound to.
AudioServer::Bus *AudioServer::_make_bus(const StringName &p_name, int p_index) {
	Bus *bus = memnew(Bus);
	bus->name = p_name;
	// Until the next step places it, a new bus stands where it was put: a
	// send or a player looking it up in between gets that place, never an
	// index outside the list.
	bus->cached_index = p_index;
	bus->channels.resize(bus_channel_count);
	for (int i = 0; i < bus_channel_count; i++) {
		bus->channels.write[i].buffer.resize(mix_step_frames);
	}
	return bus;
}

// The map entry goes first because its key is read from the bus. The pointer in the list is left
// for the caller to drop, under the same lock.
void AudioServer::_delete_bus(Bus *p_bus) {
	bus_by_name.erase(p_bus->name);
	memdelete(p_bus);
}

// "New Bus", else "New Bus N" from 2, unused among the first p_before buses.
StringName AudioServer::_fresh_bus_name(int p_before) const {
	// With "New Bus" and "New Bus 2" taken, the attempts run "New Bus", "New Bus 2", "New Bus 3",
	// and the last is returned.
	String attempt = "New Bus";
	for (int n = 2;; n++) {
		bool used = false;
		for (int i = 0; i < p_before && !used; i++) {
			used = String(buses[i]->name) == attempt;
		}
		if (!used) {
			return attempt;
		}
		attempt = "New Bus " + itos(n);
	}
}

void AudioServer::set_bus_count(int p_count) {
	ERR_FAIL_COND(p_count < 1);
	// Together with the check above this allows 1 to 255 buses.
	ERR_FAIL_INDEX(p_count, 256);

	lock();
	for (int i = p_count; i < buses.size(); i++) {
		_delete_bus(buses[i]);
	}
	// Going from 4 buses to 2 deletes 2 and 3 and leaves old at 2, so nothing is created; going
	// from 2 to 4 keeps both and creates 2 and 3.
	const int old = MIN(buses.size(), p_count);
	buses.resize(p_count);
	for (int i = old; i < p_count; i++) {
		// Only the first i slots are searched for a free name, since slot i and those after it
		// hold no bus yet.
		Bus *bus = _make_bus(_fresh_bus_name(i), i);
		if (i > 0) {
			bus->send = "Master";
		}
		buses.write[i] = bus;
		bus_by_name[bus->name] = bus;
	}
	unlock();
	// Emitted after the unlock, so handlers do not run while this method holds up the mix.
	emit_signal("bus_layout_changed");
}

int AudioServer::get_bus_count() const {
	return buses.size();
}

void AudioServer::add_bus(int p_at_pos) {
	// Positions below -1 would leave the new bus outside the list; they
	// append like -1.
	int pos = p_at_pos;
	if (pos < 0 || pos >= buses.size()) {
		pos = buses.size();
	} else if (pos == 0) {
		// Bus 0 keeps its place: asking for 0 gives 1, which with a single bus is simply the end
		// of the list.
		pos = buses.size() >= 2 ? 1 : buses.size();
	}
	lock();
	Bus *bus = _make_bus(_fresh_bus_name(buses.size()), pos);
	buses.insert(pos, bus);
	bus_by_name[bus->name] = bus;
	unlock();
	emit_signal("bus_layout_changed");
}

void AudioServer::remove_bus(int p_index) {
	ERR_FAIL_INDEX(p_index, buses.size());
	ERR_FAIL_COND(p_index == 0);
	lock();
	// Deleting and closing the gap happen under one lock, so no step meets the dead pointer. Buses
	// that sent here by name fall back to bus 0 in _send_target.
	_delete_bus(buses[p_index]);
	buses.remove(p_index);
	unlock();
	emit_signal("bus_layout_changed");
}

void AudioServer::move_bus(int p_bus, int p_to_pos) {
	ERR_FAIL_COND(p_bus < 1 || p_bus >= buses.size());
	// The target may equal the list size, meaning the end, as does -1. Position 0 is refused
	// because the first bus must stay first.
	ERR_FAIL_COND(p_to_pos != -1 && (p_to_pos < 1 || p_to_pos > buses.size()));
	if (p_bus == p_to_pos) {
		return;
	}
	lock();
	Bus *bus = buses[p_bus];
	buses.remove(p_bus);
	if (p_to_pos == -1) {
		buses.push_back(bus);
	} else if (p_to_pos < p_bus) {
		buses.insert(p_to_pos, bus);
	} else {
		// The target counts positions before the removal, which has shifted later buses down by
		// one. With M, A, B, C, moving 1 to 3 removes A, inserts it at 2 and gives M, B, A, C: A
		// lands just before the bus that stood at 3.
		buses.insert(p_to_pos - 1, bus);
	}
	unlock();
	emit_signal("bus_layout_changed");
}

void AudioServer::set_bus_name(int p_bus, const String &p_name) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	// set_bus_count may create bus 0 as "New Bus", so "Master" is still accepted; other names are
	// dropped without an error.
	if (p_bus == 0 && p_name != "Master") {
		return;
	}
	lock();
	Bus *bus = buses[p_bus];
	if (String(bus->name) == p_name) {
		unlock();
		return;
	}
	// A taken name gets a number from 2 up: asking for "Music" when it exists tries "Music 2"
	// next.
	String attempt = p_name;
	for (int n = 2;; n++) {
		bool used = false;
		for (int i = 0; i < buses.size() && !used; i++) {
			used = String(buses[i]->name) == attempt;
		}
		if (!used) {
			break;
		}
		attempt = p_name + " " + itos(n);
	}
	// The old key must be erased before the name is overwritten. Sends store names and are not
	// rewritten, so a bus still sending to the old name goes to bus 0 unless another bus takes
	// that name.
	bus_by_name.erase(bus->name);
	bus->name = attempt;
	bus_by_name[bus->name] = bus;
	unlock();
	emit_signal("bus_layout_changed");
}

String AudioServer::get_bus_name(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), String());
	return buses[p_bus]->name;
}

// Gives a stored bus name back if it still exists, otherwise "Master", so a caller always has a
// name to play on.
StringName AudioServer::get_bus_name_or_master(const StringName &p_bus) const {
	for (int i = 0; i < buses.size(); i++) {
		if (String(buses[i]->name) == String(p_bus)) {
			return p_bus;
		}
	}
	return "Master";
}

String AudioServer::get_bus_name_choices() const {
	String options;
	for (int i = 0; i < buses.size(); i++) {
		if (i > 0) {
			options += ",";
		}
		options += String(buses[i]->name);
	}
	return options;
}

// Returns -1 for an unknown name, unlike thread_find_bus_index, which falls back to bus 0.
int AudioServer::get_bus_index(const StringName &p_bus_name) const {
	for (int i = 0; i < buses.size(); i++) {
		if (buses[i]->name == p_bus_name) {
			return i;
		}
	}
	return -1;
}

// Counts stereo pairs, not single speakers: each channel holds frames with a left and a right
// value.
int AudioServer::get_bus_channels(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->channels.size();
}

void AudioServer::set_bus_volume_db(int p_bus, float p_volume_db) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	// No lock is needed for a single atomic value. The mixer loads it once per bus and step, so a
	// change takes effect for a whole step and never partway through one.
	buses[p_bus]->volume_db.store(p_volume_db, std::memory_order_relaxed);
}

float AudioServer::get_bus_volume_db(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->volume_db.load(std::memory_order_relaxed);
}

void AudioServer::set_bus_send(int p_bus, const StringName &p_send) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	// A name is not one machine word: a step reading it while it changes
	// would see a torn reference, so the change waits for the step.
	lock();
	buses[p_bus]->send = p_send;
	unlock();
}

StringName AudioServer::get_bus_send(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), StringName());
	return buses[p_bus]->send;
}

void AudioServer::set_bus_solo(int p_bus, bool p_enable) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	buses[p_bus]->solo.store(p_enable, std::memory_order_relaxed);
}

bool AudioServer::is_bus_solo(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->solo.load(std::memory_order_relaxed);
}

void AudioServer::set_bus_mute(int p_bus, bool p_enable) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	buses[p_bus]->mute.store(p_enable, std::memory_order_relaxed);
}

bool AudioServer::is_bus_mute(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->mute.load(std::memory_order_relaxed);
}

void AudioServer::set_bus_bypass_effects(int p_bus, bool p_enable) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	buses[p_bus]->bypass_fx.store(p_enable, std::memory_order_relaxed);
}

bool AudioServer::is_bus_bypassing_effects(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->bypass_fx.load(std::memory_order_relaxed);
}

// Gives every channel one new instance per effect, in chain order: 2 effects on 4 channels make 8.
// The mixer indexes instances by effect number without a check, so this must run under the same
// lock as any change in the chain's length or order. Existing instances are replaced too, and
// whatever state they had built up goes with them.
void AudioServer::_update_bus_effects(int p_bus) {
	Bus *bus = buses[p_bus];
	for (int c = 0; c < bus->channels.size(); c++) {
		Bus::Channel &channel = bus->channels.write[c];
		channel.instances.resize(bus->effects.size());
		for (int j = 0; j < bus->effects.size(); j++) {
			Ref<AudioEffectInstance> ins = bus->effects[j].effect->instance();
			// A compressor's sidechain reads the same channel of another bus.
			AudioEffectCompressorInstance *comp = Object::cast_to<AudioEffectCompressorInstance>(ins.ptr());
			if (comp) {
				comp->set_channel_index(c);
			}
			channel.instances.write[j] = ins;
		}
	}
}

void AudioServer::add_bus_effect(int p_bus, const Ref<AudioEffect> &p_effect, int p_at_pos) {
	ERR_FAIL_COND(p_effect.is_null());
	ERR_FAIL_INDEX(p_bus, buses.size());
	lock();
	Bus::Effect fx;
	fx.effect = p_effect;
	fx.enabled = true;
	Vector<Bus::Effect> &effects = buses[p_bus]->effects;
	// A position that is negative or past the end appends.
	if (p_at_pos >= effects.size() || p_at_pos < 0) {
		effects.push_back(fx);
	} else {
		effects.insert(p_at_pos, fx);
	}
	_update_bus_effects(p_bus);
	unlock();
}

void AudioServer::remove_bus_effect(int p_bus, int p_effect) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	lock();
	buses[p_bus]->effects.remove(p_effect);
	_update_bus_effects(p_bus);
	unlock();
}

int AudioServer::get_bus_effect_count(int p_bus) {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->effects.size();
}

Ref<AudioEffect> AudioServer::get_bus_effect(int p_bus, int p_effect) {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), Ref<AudioEffect>());
	ERR_FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), Ref<AudioEffect>());
	return buses[p_bus]->effects[p_effect].effect;
}

// Valid only until the chain next changes, since _update_bus_effects then puts new instances in
// place; fetch it again after that.
Ref<AudioEffectInstance> AudioServer::get_bus_effect_instance(int p_bus, int p_effect, int p_channel) {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), Ref<AudioEffectInstance>());
	ERR_FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), Ref<AudioEffectInstance>());
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), Ref<AudioEffectInstance>());
	return buses[p_bus]->channels[p_channel].instances[p_effect];
}

void AudioServer::swap_bus_effects(int p_bus, int p_effect, int p_by_effect) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	ERR_FAIL_INDEX(p_effect, buses[p_bus]->effects.size());
	ERR_FAIL_INDEX(p_by_effect, buses[p_bus]->effects.size());
	lock();
	Vector<Bus::Effect> &effects = buses[p_bus]->effects;
	// A copy by value, so the enabled flag moves along with its effect.
	const Bus::Effect tmp = effects[p_effect];
	effects.write[p_effect] = effects[p_by_effect];
	effects.write[p_by_effect] = tmp;
	_update_bus_effects(p_bus);
	unlock();
}

void AudioServer::set_bus_effect_enabled(int p_bus, int p_effect, bool p_enabled) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	ERR_FAIL_INDEX(p_effect, buses[p_bus]->effects.size());
	buses[p_bus]->effects.write[p_effect].enabled = p_enabled;
}

bool AudioServer::is_bus_effect_enabled(int p_bus, int p_effect) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	ERR_FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), false);
	return buses[p_bus]->effects[p_effect].enabled;
}

// Reads the peak that _finish_bus_channels measured after volume, mute and solo. An inactive
// channel is skipped there, so it keeps the value of its last active step.
float AudioServer::get_bus_peak_volume_left_db(int p_bus, int p_channel) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), 0);
	return buses[p_bus]->channels[p_channel].peak_volume_db.l;
}

float AudioServer::get_bus_peak_volume_right_db(int p_bus, int p_channel) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), 0);
	return buses[p_bus]->channels[p_channel].peak_volume_db.r;
}

// Uses the index noted by the latest _solo_pass instead of searching the list. An unknown name
// gives 0, so its sound goes to the first bus.
int AudioServer::thread_find_bus_index(const StringName &p_name) {
	const Map<StringName, Bus *>::Element *e = bus_by_name.find(p_name);
	return e ? e->value()->cached_index : 0;
}

AudioFrame *AudioServer::thread_get_channel_mix_buffer(int p_bus, int p_buffer) {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), nullptr);
	ERR_FAIL_INDEX_V(p_buffer, buses[p_bus]->channels.size(), nullptr);
	Bus::Channel &channel = buses[p_bus]->channels.write[p_buffer];
	AudioFrame *data = channel.buffer.ptrw();
	// Only the first request in a step clears the buffer; later ones get it with the earlier sound
	// in it, so callers must add to the frames, not assign them. It also wakes a sleeping channel
	// and restarts its silence count. _solo_pass resets the flag for the next step.
	if (!channel.written) {
		channel.written = true;
		channel.active = true;
		channel.last_audible_frame = mixed_frames_total;
		for (uint32_t i = 0; i < mix_step_frames; i++) {
			data[i] = AudioFrame(0, 0);
		}
	}
	return data;
}

int AudioServer::get_channel_count() const {
	const int mode = get_speaker_mode();
	if (mode < 0 || mode > SPEAKER_SURROUND_71) {
		// An unknown mode reports an error and falls back to one stereo pair, the same count that
		// mode 0 gives.
		ERR_FAIL_V(1);
	}
	return mode + 1;
}

// Called by _process when the speaker mode no longer matches the buffers.
void AudioServer::init_channels_and_buffers() {
	const int old_count = bus_channel_count;
	bus_channel_count = get_channel_count();
	// One scratch buffer per channel, each as long as a channel's own, because _run_bus_effects
	// swaps the two.
	effect_scratch.resize(bus_channel_count);
	for (int i = 0; i < bus_channel_count; i++) {
		effect_scratch.write[i].resize(mix_step_frames);
	}
	for (int i = 0; i < buses.size(); i++) {
		Bus *bus = buses[i];
		bus->channels.resize(bus_channel_count);
		for (int j = 0; j < bus_channel_count; j++) {
			bus->channels.write[j].buffer.resize(mix_step_frames);
		}
		// New channels need their own instances before the next step,
		// which calls one per effect on every channel.
		if (bus_channel_count != old_count && bus->effects.size()) {
			_update_bus_effects(i);
		}
	}
}
