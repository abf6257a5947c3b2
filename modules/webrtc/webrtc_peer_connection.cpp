/*
 * Gives scripts the abstract connection: its methods, signals and state constants are bound here,
 * while the work is left to whatever class the create hook, null at start, makes.
 */
#include "modules/webrtc/webrtc_peer_connection.h"

#include "core/object/class_db.h"

WebRTCPeerConnection *(*WebRTCPeerConnection::_create)() = nullptr;

void WebRTCPeerConnection::_bind_methods() {
	// The trailing Dictionary() is the script-side default, so initialize() works without a
	// config; it repeats the default in the header and has to change together with it.
	ClassDB::bind_method("initialize", &WebRTCPeerConnection::initialize, Dictionary());
	ClassDB::bind_method("create_data_channel", &WebRTCPeerConnection::create_data_channel, Dictionary());
	ClassDB::bind_method("create_offer", &WebRTCPeerConnection::create_offer);
	ClassDB::bind_method("set_local_description", &WebRTCPeerConnection::set_local_description);
	ClassDB::bind_method("set_remote_description", &WebRTCPeerConnection::set_remote_description);
	ClassDB::bind_method("add_ice_candidate", &WebRTCPeerConnection::add_ice_candidate);
	ClassDB::bind_method("poll", &WebRTCPeerConnection::poll);
	ClassDB::bind_method("close", &WebRTCPeerConnection::close);
	ClassDB::bind_method("get_connection_state", &WebRTCPeerConnection::get_connection_state);

	ADD_SIGNAL(MethodInfo("session_description_created", PropertyInfo(Variant::STRING, "type"), PropertyInfo(Variant::STRING, "sdp")));
	ADD_SIGNAL(MethodInfo("ice_candidate_created", PropertyInfo(Variant::STRING, "media"), PropertyInfo(Variant::INT, "index"), PropertyInfo(Variant::STRING, "name")));
	ADD_SIGNAL(MethodInfo("data_channel_received", PropertyInfo(Variant::OBJECT, "channel")));

	// Indexed by enum value, so the order must match ConnectionState: STATE_CONNECTED is 2 and
	// takes names[2]. A state added past STATE_CLOSED needs a name here and a new loop bound.
	static const char *const names[] = { "STATE_NEW", "STATE_CONNECTING", "STATE_CONNECTED", "STATE_DISCONNECTED", "STATE_FAILED", "STATE_CLOSED" };
	for (int i = STATE_NEW; i <= STATE_CLOSED; i++) {
		ClassDB::bind_integer_constant(get_class_cstr_static(), "ConnectionState", names[i], i);
	}
}
