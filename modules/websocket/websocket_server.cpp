/*
 * Turns connection events into signals for the game, or into relay traffic when multiplayer mode
 * is on. In plain mode an event only emits a signal carrying the peer's id. In multiplayer mode
 * joins and leaves are first announced to the clients as system messages sent from the server,
 * then signalled locally, and incoming packets go through the base class's relay. The address and
 * TLS settings can be changed only while the server isn't listening.
 */
#include "modules/websocket/websocket_server.h"

#include "core/object/class_db.h"

WebSocketServer::WebSocketServer() {
	_peers.clear();
	bind_ip = IP_Address("*");
	// The relay relies on this fixed id: target 1 means the server itself, and clients look up the
	// server as peer 1.
	_unique_id = 1;
}

void WebSocketServer::set_bind_ip(const IP_Address &p_bind_ip) {
	ERR_FAIL_COND(is_listening());
	// The wildcard needs its own test beside is_valid. An address that passes neither leaves the
	// old one in place.
	ERR_FAIL_COND(!p_bind_ip.is_valid() && !p_bind_ip.is_wildcard());
	bind_ip = p_bind_ip;
}

void WebSocketServer::set_private_key(Ref<CryptoKey> p_key) {
	ERR_FAIL_COND(is_listening());
	private_key = p_key;
}

void WebSocketServer::set_ssl_certificate(Ref<X509Certificate> p_cert) {
	ERR_FAIL_COND(is_listening());
	ssl_cert = p_cert;
}

void WebSocketServer::set_ca_chain(Ref<X509Certificate> p_ca_chain) {
	ERR_FAIL_COND(is_listening());
	ca_chain = p_ca_chain;
}

void WebSocketServer::_on_peer_packet(int32_t p_peer_id) {
	if (_is_multiplayer) {
		// Takes one packet from the peer per call. The id passed along must match the sender named
		// in the packet's header, or the packet is dropped.
		_process_multiplayer(get_peer(p_peer_id), p_peer_id);
	} else {
		// The packet isn't consumed here; the receiver fetches it from the peer with this id.
		emit_signal("data_received", p_peer_id);
	}
}

// In multiplayer mode the new client learns its id, then the server, then
// every other client, and they learn of it.
void WebSocketServer::_on_connect(int32_t p_peer_id, String p_protocol) {
	if (!_is_multiplayer) {
		emit_signal("client_connected", p_peer_id, p_protocol);
		return;
	}
	Ref<WebSocketPeer> peer = get_peer(p_peer_id);
	// The id must go out before the server is announced: on the client, the arrival of peer 1
	// emits connection_succeeded, and its handlers may already ask for the unique id.
	_send_sys(peer, SYS_ASSIGN_ID, p_peer_id);
	_send_sys(peer, SYS_PEER_ADDED, 1);
	Vector<int> others;
	for (Map<int, Ref<WebSocketPeer>>::Element *E = _peers.front(); E; E = E->next()) {
		if (E->key() != p_peer_id) {
			others.push_back(E->key());
		}
	}
	// With 5 and 9 connected and 12 joining, 5 and 9 are each told of 12, and 12 is told of 5 and
	// of 9.
	for (int i = 0; i < others.size(); i++) {
		_send_sys(get_peer(others[i]), SYS_PEER_ADDED, p_peer_id);
		_send_sys(peer, SYS_PEER_ADDED, others[i]);
	}
	emit_signal("peer_connected", p_peer_id);
}

void WebSocketServer::_on_disconnect(int32_t p_peer_id, bool p_was_clean) {
	if (!_is_multiplayer) {
		emit_signal("client_disconnected", p_peer_id, p_was_clean);
		return;
	}
	// The ids are copied before anything is sent, so the map isn't being walked during the sends.
	// The leaving peer is skipped whether or not it is still in the map.
	Vector<int> others;
	for (Map<int, Ref<WebSocketPeer>>::Element *E = _peers.front(); E; E = E->next()) {
		if (E->key() != p_peer_id) {
			others.push_back(E->key());
		}
	}
	for (int i = 0; i < others.size(); i++) {
		_send_sys(get_peer(others[i]), SYS_PEER_REMOVED, p_peer_id);
	}
	emit_signal("peer_disconnected", p_peer_id);
}

// Emitted in both modes, unlike the other events.
void WebSocketServer::_on_close_request(int32_t p_peer_id, int p_code, String p_reason) {
	emit_signal("client_close_request", p_peer_id, p_code, p_reason);
}

void WebSocketServer::_bind_methods() {
	ClassDB::bind_method("is_listening", &WebSocketServer::is_listening);
	ClassDB::bind_method("listen", &WebSocketServer::listen, Vector<String>(), false);
	ClassDB::bind_method("stop", &WebSocketServer::stop);
	ClassDB::bind_method("has_peer", &WebSocketServer::has_peer);
	ClassDB::bind_method("get_peer_address", &WebSocketServer::_get_peer_address_text);
	ClassDB::bind_method("get_peer_port", &WebSocketServer::get_peer_port);
	ClassDB::bind_method("disconnect_peer", &WebSocketServer::disconnect_peer, 1000, String());
	ClassDB::bind_method("get_bind_ip", &WebSocketServer::get_bind_ip);
	ClassDB::bind_method("set_bind_ip", &WebSocketServer::set_bind_ip);
	ClassDB::bind_method("get_private_key", &WebSocketServer::get_private_key);
	ClassDB::bind_method("set_private_key", &WebSocketServer::set_private_key);
	ClassDB::bind_method("get_ssl_certificate", &WebSocketServer::get_ssl_certificate);
	ClassDB::bind_method("set_ssl_certificate", &WebSocketServer::set_ssl_certificate);
	ClassDB::bind_method("get_ca_chain", &WebSocketServer::get_ca_chain);
	ClassDB::bind_method("set_ca_chain", &WebSocketServer::set_ca_chain);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bind_ip"), "set_bind_ip", "get_bind_ip");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "private_key", PROPERTY_HINT_RESOURCE_TYPE, "CryptoKey", 0), "set_private_key", "get_private_key");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "ssl_certificate", PROPERTY_HINT_RESOURCE_TYPE, "X509Certificate", 0), "set_ssl_certificate", "get_ssl_certificate");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "ca_chain", PROPERTY_HINT_RESOURCE_TYPE, "X509Certificate", 0), "set_ca_chain", "get_ca_chain");
	ADD_SIGNAL(MethodInfo("client_close_request", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::INT, "code"), PropertyInfo(Variant::STRING, "reason")));
	ADD_SIGNAL(MethodInfo("client_disconnected", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::BOOL, "was_clean_close")));
	ADD_SIGNAL(MethodInfo("client_connected", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::STRING, "protocol")));
	ADD_SIGNAL(MethodInfo("data_received", PropertyInfo(Variant::INT, "id")));
}
