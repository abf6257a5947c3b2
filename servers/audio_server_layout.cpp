// The bus layout of AudioServer: applying one, making one from the buses,
// and the project's default layout at start-up.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "servers/audio/audio_bus_layout.h"
#include "servers/audio_server.h"

// Replaces the whole bus list from a saved layout, or writes the current one into a new layout; at
// start-up the project's default goes the same way through set_bus_layout. The swap happens under
// one lock, so a step sees either the old buses or the complete new set. Effects are shared by
// reference between layout and buses, so editing one shows in both.
void AudioServer::set_bus_layout(const Ref<AudioBusLayout> &p_bus_layout) {
	ERR_FAIL_COND(p_bus_layout.is_null() || p_bus_layout->buses.size() == 0);

	lock();
	for (int i = 0; i < buses.size(); i++) {
		memdelete(buses[i]);
	}
	buses.resize(p_bus_layout->buses.size());
	// Cleared at once, which is why the loop above can free buses without _delete_bus.
	bus_by_name.clear();
	for (int i = 0; i < p_bus_layout->buses.size(); i++) {
		const AudioBusLayout::Bus &from = p_bus_layout->buses[i];
		// The master bus keeps its name and feeds the device directly.
		Bus *bus = _make_bus(i == 0 ? StringName("Master") : from.name, i);
		if (i > 0) {
			bus->send = from.send;
		}
		bus->solo.store(from.solo);
		bus->mute.store(from.mute);
		bus->bypass_fx.store(from.bypass_fx);
		bus->volume_db.store(from.volume_db);
		for (int j = 0; j < from.effects.size(); j++) {
			// Empty entries are skipped, so later effects move up: with the second of three empty,
			// the third becomes effect 1.
			if (from.effects[j].effect.is_valid()) {
				Bus::Effect fx;
				fx.effect = from.effects[j].effect;
				fx.enabled = from.effects[j].enabled;
				bus->effects.push_back(fx);
			}
		}
		bus_by_name[bus->name] = bus;
		buses.write[i] = bus;
		// Must follow the line that stores the bus, since it finds the bus by index.
		_update_bus_effects(i);
	}
	unlock();
}

Ref<AudioBusLayout> AudioServer::generate_bus_layout() const {
	Ref<AudioBusLayout> layout;
	layout.instance();
	layout->buses.resize(buses.size());
	for (int i = 0; i < buses.size(); i++) {
		const Bus *bus = buses[i];
		AudioBusLayout::Bus &to = layout->buses.write[i];
		to.name = bus->name;
		to.send = bus->send;
		to.mute = bus->mute.load();
		to.solo = bus->solo.load();
		to.bypass_fx = bus->bypass_fx.load();
		to.volume_db = bus->volume_db.load();
		for (int j = 0; j < bus->effects.size(); j++) {
			AudioBusLayout::Bus::Effect fx;
			fx.effect = bus->effects[j].effect;
			fx.enabled = bus->effects[j].enabled;
			to.effects.push_back(fx);
		}
	}
	return layout;
}

void AudioServer::load_default_bus_layout() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return;
	}
	const String path = settings->get("audio/default_bus_layout");
	// No file at the path is not an error: the existing buses stay.
	if (!ResourceLoader::exists(path)) {
		return;
	}
	Ref<AudioBusLayout> layout = ResourceLoader::load(path);
	// A failed load also leaves the buses as they are.
	if (layout.is_valid()) {
		set_bus_layout(layout);
	}
}
