/*
 * Bridges the engine's connection class to a C table. An object starts unbound; _create passes it
 * to the registered library, which binds a table through quoven_net_bind_webrtc_peer_connection,
 * and from then on an operation calls the matching entry with the table's data first. The default
 * library matters only at creation: a connection already bound keeps its table when the default
 * changes.
 */
#include "modules/webrtc/webrtc_peer_connection_qvnative.h"

#include "core/object/class_db.h"
#include "modules/webrtc/webrtc_data_channel_qvnative.h"

#include <cstddef>

const webrtc_library_interface *WebRTCPeerConnectionQVNative::default_library = NULL;

// Returns the object even when no library is registered or setup fails; the error is only
// reported. A caller therefore can't tell failure by a null result: an object left unbound shows
// it by answering ERR_UNCONFIGURED to initialize.
WebRTCPeerConnection *WebRTCPeerConnectionQVNative::_create() {
	WebRTCPeerConnectionQVNative *obj = memnew(WebRTCPeerConnectionQVNative);
	ERR_FAIL_COND_V(!default_library, obj);
	Error err = (Error)default_library->setup_peer_connection(obj);
	ERR_FAIL_COND_V(err != OK, obj);
	return obj;
}

WebRTCPeerConnection::ConnectionState WebRTCPeerConnectionQVNative::get_connection_state() const {
	// Unbound counts as disconnected rather than new, so nobody waits for a connection that has no
	// library behind it.
	ERR_FAIL_COND_V(interface == NULL, STATE_DISCONNECTED);
	return (ConnectionState)interface->get_connection_state(interface->data);
}

Error WebRTCPeerConnectionQVNative::initialize(Dictionary p_config) {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->initialize(interface->data, &p_config);
}

Ref<WebRTCDataChannel> WebRTCPeerConnectionQVNative::create_data_channel(String p_label, Dictionary p_options) {
	ERR_FAIL_COND_V(interface == NULL, NULL);
	// The utf8() temporary lives until the end of the full expression, which keeps the text valid
	// for the whole library call. Splitting get_data() off into a variable of its own would leave
	// a dangling pointer; the calls below rely on the same rule.
	Object *channel = (Object *)interface->create_data_channel(interface->data, p_label.utf8().get_data(), &p_options);
	// An object of another class casts to null, so the caller gets an empty Ref, just as when
	// unbound.
	return Ref<WebRTCDataChannel>(Object::cast_to<WebRTCDataChannel>(channel));
}

Error WebRTCPeerConnectionQVNative::create_offer() {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->create_offer(interface->data);
}

Error WebRTCPeerConnectionQVNative::set_remote_description(String p_type, String p_sdp) {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->set_remote_description(interface->data, p_type.utf8().get_data(), p_sdp.utf8().get_data());
}

Error WebRTCPeerConnectionQVNative::set_local_description(String p_type, String p_sdp) {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->set_local_description(interface->data, p_type.utf8().get_data(), p_sdp.utf8().get_data());
}

Error WebRTCPeerConnectionQVNative::add_ice_candidate(String p_media, int p_index, String p_name) {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->add_ice_candidate(interface->data, p_media.utf8().get_data(), p_index, p_name.utf8().get_data());
}

Error WebRTCPeerConnectionQVNative::poll() {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->poll(interface->data);
}

void WebRTCPeerConnectionQVNative::close() {
	ERR_FAIL_COND(interface == NULL);
	interface->close(interface->data);
}

// Registering the same table again still calls its on_replaced before it becomes the default once
// more. Passing null leaves no default, and connections created after that stay unbound.
quoven_error quoven_net_set_webrtc_library(const webrtc_library_interface *p_library) {
	const webrtc_library_interface *old = WebRTCPeerConnectionQVNative::default_library;
	if (old) {
		// Cleared first: connections made from inside on_replaced see no library.
		WebRTCPeerConnectionQVNative::default_library = NULL;
		old->on_replaced();
	}
	WebRTCPeerConnectionQVNative::default_library = p_library;
	return OK;
}

void quoven_net_bind_webrtc_peer_connection(quoven_object *p_obj, const webrtc_peer_connection_interface *p_interface) {
	WebRTCPeerConnectionQVNative *connection = Object::cast_to<WebRTCPeerConnectionQVNative>((Object *)p_obj);
	ERR_FAIL_NULL(connection); // a library naming an object of another class: the table would be stored through null
	// A table bound earlier is replaced without any call to it; null brings back the unbound
	// defaults.
	connection->interface = p_interface;
}
