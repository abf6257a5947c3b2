/*
 * Both functions walk the audio server's bus list anew on each call and cache nothing.
 */
#include "scene/physics_common/area_buses.h"

#include "servers/audio_server.h"

StringName area_existing_bus(const StringName &p_name) {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(p_name)) {
			return p_name;
		}
	}
	// Returned without a lookup of its own, even when there are no buses.
	return "Master";
}

String area_bus_choices() {
	String options;
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		// Only later names get a comma in front: A and B give "A,B".
		if (i > 0) {
			options += ",";
		}
		options += AudioServer::get_singleton()->get_bus_name(i);
	}
	return options;
}
