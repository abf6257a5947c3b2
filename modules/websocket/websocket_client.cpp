/*
 * Turns a URL into the arguments of connect_to_host, and connection events into signals.
 * connect_to_url stores the multiplayer flag before it connects, and the event handlers read that
 * flag to choose between the plain signals and the multiplayer path. The close request alone is
 * signalled alike in both modes.
 */
#include "modules/websocket/websocket_client.h"

#include "core/object/class_db.h"

Error WebSocketClient::connect_to_url(String p_url, const Vector<String> &p_protocols, bool p_multiplayer, const Vector<String> &p_custom_headers) {
	_is_multiplayer = p_multiplayer;
	String host = p_url;
	String path = "/";
	int port = 80;
	bool ssl = false;
	if (host.begins_with("wss://")) {
		ssl = true;
		port = 443;
		host = host.substr(6);
	} else if (host.begins_with("ws://")) {
		host = host.substr(5);
	}
	// The path is cut off before the port is looked for, so a colon inside the path can't be taken
	// for a port separator. The path keeps its leading slash.
	int slash = host.find("/");
	if (slash != -1) {
		path = host.substr(slash);
		host = host.substr(0, slash);
	}
	int colon = host.find(":");
	// Only a single colon marks a port. With several, as in a bare IPv6 address, the host stays
	// whole and the scheme's default port applies.
	if (colon != -1 && colon == host.rfind(":")) {
		port = (uint16_t)host.substr(colon + 1).to_int();
		host = host.substr(0, colon);
	}
	return connect_to_host(host, path, port, ssl, p_protocols, p_custom_headers);
}

void WebSocketClient::set_trusted_ssl_certificate(Ref<X509Certificate> p_cert) {
	// The certificate can change only while disconnected; otherwise the call is reported and the
	// old one stays.
	ERR_FAIL_COND(get_connection_status() != CONNECTION_DISCONNECTED);
	ssl_cert = p_cert;
}

void WebSocketClient::_on_peer_packet() {
	if (_is_multiplayer) {
		// The packet is handled as coming from peer 1, the server's id; data_received is not
		// emitted in this mode.
		_process_multiplayer(get_peer(1), 1);
	} else {
		emit_signal("data_received");
	}
}

void WebSocketClient::_on_connect(String p_protocol) {
	if (!_is_multiplayer) {
		emit_signal("connection_established", p_protocol);
	}
}

void WebSocketClient::_on_close_request(int p_code, String p_reason) {
	emit_signal("server_close_request", p_code, p_reason);
}

// In multiplayer mode a lost connection and an error both end in connection_failed, and
// p_was_clean is dropped.
void WebSocketClient::_on_disconnect(bool p_was_clean) {
	if (_is_multiplayer) {
		emit_signal("connection_failed");
	} else {
		emit_signal("connection_closed", p_was_clean);
	}
}

void WebSocketClient::_on_error() {
	if (_is_multiplayer) {
		emit_signal("connection_failed");
	} else {
		emit_signal("connection_error");
	}
}

void WebSocketClient::_bind_methods() {
	ClassDB::bind_method("connect_to_url", &WebSocketClient::connect_to_url, Vector<String>(), false, Vector<String>());
	// The defaults mirror the header's; 1000 is the WebSocket status code for a normal closure.
	ClassDB::bind_method("disconnect_from_host", &WebSocketClient::disconnect_from_host, 1000, String());
	// Bound through the text wrapper because get_connected_host returns an IP_Address, while
	// scripts get a String.
	ClassDB::bind_method("get_connected_host", &WebSocketClient::_get_connected_host_text);
	ClassDB::bind_method("get_connected_port", &WebSocketClient::get_connected_port);
	ClassDB::bind_method("set_verify_ssl_enabled", &WebSocketClient::set_verify_ssl_enabled);
	ClassDB::bind_method("is_verify_ssl_enabled", &WebSocketClient::is_verify_ssl_enabled);
	ClassDB::bind_method("get_trusted_ssl_certificate", &WebSocketClient::get_trusted_ssl_certificate);
	ClassDB::bind_method("set_trusted_ssl_certificate", &WebSocketClient::set_trusted_ssl_certificate);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "verify_ssl", PROPERTY_HINT_NONE, "", 0), "set_verify_ssl_enabled", "is_verify_ssl_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "trusted_ssl_certificate", PROPERTY_HINT_RESOURCE_TYPE, "X509Certificate", 0), "set_trusted_ssl_certificate", "get_trusted_ssl_certificate");
	ADD_SIGNAL(MethodInfo("data_received"));
	ADD_SIGNAL(MethodInfo("connection_established", PropertyInfo(Variant::STRING, "protocol")));
	ADD_SIGNAL(MethodInfo("server_close_request", PropertyInfo(Variant::INT, "code"), PropertyInfo(Variant::STRING, "reason")));
	ADD_SIGNAL(MethodInfo("connection_closed", PropertyInfo(Variant::BOOL, "was_clean_close")));
	ADD_SIGNAL(MethodInfo("connection_error"));
}
