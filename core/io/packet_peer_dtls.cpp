/*
 * Exposes the DTLS peer and server to scripts by name; the peer's bound methods are pure virtual,
 * so calls land in the back end's subclass.
 */
#include "core/io/packet_peer_dtls.h"
#include "core/io/dtls_server.h"

#include "core/object/class_db.h"

void PacketPeerDTLS::_bind_methods() {
	ClassDB::bind_method("poll", &PacketPeerDTLS::poll);
	// The three defaults fill the last parameters, so a script must pass only p_base and
	// certificates are then validated.
	ClassDB::bind_method("connect_to_peer", &PacketPeerDTLS::connect_to_peer, true, String(), Variant());
	ClassDB::bind_method("get_status", &PacketPeerDTLS::get_status);
	ClassDB::bind_method("disconnect_from_peer", &PacketPeerDTLS::disconnect_from_peer);
	BIND_CONSTANT(STATUS_DISCONNECTED);
	BIND_CONSTANT(STATUS_HANDSHAKING);
	BIND_CONSTANT(STATUS_CONNECTED);
	BIND_CONSTANT(STATUS_ERROR);
	BIND_CONSTANT(STATUS_ERROR_HOSTNAME_MISMATCH);
}

void DTLSServer::_bind_methods() {
	ClassDB::bind_method("setup", &DTLSServer::setup, Variant());
	ClassDB::bind_method("take_connection", &DTLSServer::take_connection);
}
