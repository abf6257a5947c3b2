/*
 * Declares one integer project setting, then sets the peer connection's creation hook and
 * registers the module's classes with ClassDB.
 */
#include "modules/webrtc/register_types.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "modules/webrtc/webrtc_data_channel_qvnative.h"
#include "modules/webrtc/webrtc_multiplayer.h"
#include "modules/webrtc/webrtc_peer_connection_qvnative.h"

void register_webrtc_types() {
	// Declared for projects that set it; channels keep no buffer of their own.
	const char *setting = "network/limits/webrtc/max_channel_in_buffer_kb";
	// Without a ProjectSettings singleton only the setting is skipped; the classes are still
	// registered.
	if (ProjectSettings *ps = ProjectSettings::get_singleton()) {
		GLOBAL_DEF(setting, 64);
		// The default of 64 lies inside the hinted range of 2 to 4096, and or_greater admits
		// larger values.
		ps->set_custom_property_info(setting, PropertyInfo(Variant::INT, setting, PROPERTY_HINT_RANGE, "2,4096,1,or_greater"));
	}

	WebRTCPeerConnection::_create = WebRTCPeerConnectionQVNative::_create;
	ClassDB::register_custom_instance_class<WebRTCPeerConnection>();
	ClassDB::register_class<WebRTCPeerConnectionQVNative>();
	ClassDB::register_class<WebRTCDataChannelQVNative>();
	ClassDB::register_virtual_class<WebRTCDataChannel>();
	ClassDB::register_class<WebRTCMultiplayer>();
}

void unregister_webrtc_types() {
}
