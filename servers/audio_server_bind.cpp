// The script vocabulary of AudioServer: its methods, properties, signal and
// speaker-mode constants.

#include "servers/audio_server.h"
#include "servers/audio/audio_bus_layout.h"

#include "core/object/class_db.h"

// Registers by name what scripts may call, read, connect to and compare on the audio server. Each
// bind_method pairs a script name with a C++ member, and trailing values are defaults for the last
// arguments. Properties are then declared over accessors bound earlier, followed by the one signal
// and the speaker-mode constants. Nothing is mixed or changed here. Helpers meant for C++ callers,
// such as thread_find_bus_index and get_bus_name_or_master, are left out, so scripts cannot reach
// them by name.
void AudioServer::_bind_methods() {
	ClassDB::bind_method("set_bus_count", &AudioServer::set_bus_count);
	ClassDB::bind_method("get_bus_count", &AudioServer::get_bus_count);
	ClassDB::bind_method("remove_bus", &AudioServer::remove_bus);
	// The default of -1 makes a bare add_bus() append; a position of 0 never displaces the first
	// bus.
	ClassDB::bind_method("add_bus", &AudioServer::add_bus, -1);
	ClassDB::bind_method("move_bus", &AudioServer::move_bus);
	ClassDB::bind_method("set_bus_name", &AudioServer::set_bus_name);
	ClassDB::bind_method("get_bus_name", &AudioServer::get_bus_name);
	// The other bus calls take an index, and indices shift when buses are added, moved or removed,
	// so a script holding one across such a change should look it up by name again.
	ClassDB::bind_method("get_bus_index", &AudioServer::get_bus_index);
	ClassDB::bind_method("get_bus_channels", &AudioServer::get_bus_channels);
	ClassDB::bind_method("set_bus_volume_db", &AudioServer::set_bus_volume_db);
	ClassDB::bind_method("get_bus_volume_db", &AudioServer::get_bus_volume_db);
	ClassDB::bind_method("set_bus_send", &AudioServer::set_bus_send);
	ClassDB::bind_method("get_bus_send", &AudioServer::get_bus_send);
	ClassDB::bind_method("set_bus_solo", &AudioServer::set_bus_solo);
	ClassDB::bind_method("is_bus_solo", &AudioServer::is_bus_solo);
	ClassDB::bind_method("set_bus_mute", &AudioServer::set_bus_mute);
	ClassDB::bind_method("is_bus_mute", &AudioServer::is_bus_mute);
	ClassDB::bind_method("set_bus_bypass_effects", &AudioServer::set_bus_bypass_effects);
	ClassDB::bind_method("is_bus_bypassing_effects", &AudioServer::is_bus_bypassing_effects);
	ClassDB::bind_method("add_bus_effect", &AudioServer::add_bus_effect, -1);
	ClassDB::bind_method("remove_bus_effect", &AudioServer::remove_bus_effect);
	ClassDB::bind_method("get_bus_effect_count", &AudioServer::get_bus_effect_count);
	ClassDB::bind_method("get_bus_effect", &AudioServer::get_bus_effect);
	// The default of 0 picks the first stereo pair; each pair has its own instance of the effect.
	ClassDB::bind_method("get_bus_effect_instance", &AudioServer::get_bus_effect_instance, 0);
	ClassDB::bind_method("swap_bus_effects", &AudioServer::swap_bus_effects);
	ClassDB::bind_method("set_bus_effect_enabled", &AudioServer::set_bus_effect_enabled);
	ClassDB::bind_method("is_bus_effect_enabled", &AudioServer::is_bus_effect_enabled);
	ClassDB::bind_method("get_bus_peak_volume_left_db", &AudioServer::get_bus_peak_volume_left_db);
	ClassDB::bind_method("get_bus_peak_volume_right_db", &AudioServer::get_bus_peak_volume_right_db);
	ClassDB::bind_method("set_global_rate_scale", &AudioServer::set_global_rate_scale);
	ClassDB::bind_method("get_global_rate_scale", &AudioServer::get_global_rate_scale);
	ClassDB::bind_method("lock", &AudioServer::lock);
	ClassDB::bind_method("unlock", &AudioServer::unlock);
	// The script name leads to a separate wrapper, while C++ code such as get_channel_count calls
	// get_speaker_mode directly.
	ClassDB::bind_method("get_speaker_mode", &AudioServer::_get_speaker_mode_bind);
	ClassDB::bind_method("get_mix_rate", &AudioServer::get_mix_rate);
	ClassDB::bind_method("get_device_list", &AudioServer::get_device_list);
	ClassDB::bind_method("get_device", &AudioServer::get_device);
	ClassDB::bind_method("set_device", &AudioServer::set_device);
	ClassDB::bind_method("get_time_to_next_mix", &AudioServer::get_time_to_next_mix);
	ClassDB::bind_method("get_time_since_last_mix", &AudioServer::get_time_since_last_mix);
	ClassDB::bind_method("get_output_latency", &AudioServer::get_output_latency);
	ClassDB::bind_method("capture_get_device_list", &AudioServer::capture_get_device_list);
	ClassDB::bind_method("capture_get_device", &AudioServer::capture_get_device);
	ClassDB::bind_method("capture_set_device", &AudioServer::capture_set_device);
	ClassDB::bind_method("set_bus_layout", &AudioServer::set_bus_layout);
	ClassDB::bind_method("generate_bus_layout", &AudioServer::generate_bus_layout);

	// Accessors are given as strings and must match names bound above, so renaming a bound method
	// means changing it here too.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bus_count"), "set_bus_count", "get_bus_count");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "device"), "set_device", "get_device");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "global_rate_scale"), "set_global_rate_scale", "get_global_rate_scale");

	// Emitted after the bus count, order or a name changes; volume, send, switch and effect edits
	// do not emit it.
	ADD_SIGNAL(MethodInfo("bus_layout_changed"));

	// The numbers matter as well as the names: get_channel_count derives the count of stereo pairs
	// as mode + 1.
	BIND_CONSTANT(SPEAKER_MODE_STEREO);
	BIND_CONSTANT(SPEAKER_SURROUND_31);
	BIND_CONSTANT(SPEAKER_SURROUND_51);
	BIND_CONSTANT(SPEAKER_SURROUND_71);
}
