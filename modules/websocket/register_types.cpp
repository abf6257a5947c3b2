/*
 * Sets the module up in one call: buffer limits first, then the create hooks that point the
 * abstract classes at their WSL implementations, then the script classes. Unregistering only
 * clears the hooks.
 */
#include "modules/websocket/register_types.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "modules/websocket/wsl_client.h"
#include "modules/websocket/wsl_server.h"

// Order matters: _declare_settings tells the kinds apart by position, buffer sizes at even indexes
// and packet counts at odd ones. New entries must come in such pairs, and the loop bound of 8 must
// grow with them.
static const char *WS_SETTINGS[] = {
	"network/limits/websocket_client/max_in_buffer_kb",
	"network/limits/websocket_client/max_in_packets",
	"network/limits/websocket_client/max_out_buffer_kb",
	"network/limits/websocket_client/max_out_packets",
	"network/limits/websocket_server/max_in_buffer_kb",
	"network/limits/websocket_server/max_in_packets",
	"network/limits/websocket_server/max_out_buffer_kb",
	"network/limits/websocket_server/max_out_packets",
};

static void _declare_settings() {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	// Without project settings only the declarations are skipped; hooks and classes are still
	// registered.
	if (!ps) {
		return;
	}
	for (int i = 0; i < 8; i++) {
		// Index 0, max_in_buffer_kb, gets 64 with a range from 2 to 4096; index 3,
		// max_out_packets, gets 1024 with a range from 2 to 16384.
		bool is_buffer = i % 2 == 0;
		GLOBAL_DEF(WS_SETTINGS[i], is_buffer ? 64 : 1024);
		ps->set_custom_property_info(WS_SETTINGS[i], PropertyInfo(Variant::INT, WS_SETTINGS[i], PROPERTY_HINT_RANGE, is_buffer ? "2,4096,1,or_greater" : "2,16384,1,or_greater"));
	}
}

void register_websocket_types() {
	_declare_settings();
	WebSocketPeer::_create = WSLPeer::_create;
	WebSocketClient::_create = WSLClient::_create;
	WebSocketServer::_create = WSLServer::_create;
	ClassDB::register_virtual_class<WebSocketMultiplayerPeer>();
	ClassDB::register_custom_instance_class<WebSocketServer>();
	ClassDB::register_custom_instance_class<WebSocketClient>();
	ClassDB::register_custom_instance_class<WebSocketPeer>();
}

void unregister_websocket_types() {
	WebSocketPeer::_create = nullptr;
	WebSocketClient::_create = nullptr;
	WebSocketServer::_create = nullptr;
}
