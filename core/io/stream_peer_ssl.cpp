#include "core/io/stream_peer_ssl.h"

#include "core/object/class_db.h"

// connect_to_stream validates by default for scripts too: a script that
// forgets the flag must not end up trusting any server, as whoever sits on
// the path could then pose as it and read what the game sends. (The
// engine's own callers pass the flag themselves.)
void StreamPeerSSL::_bind_methods() {
	ClassDB::bind_method("poll", &StreamPeerSSL::poll);
	ClassDB::bind_method("accept_stream", &StreamPeerSSL::accept_stream, Variant());
	ClassDB::bind_method("connect_to_stream", &StreamPeerSSL::connect_to_stream, true, String(), Variant());
	ClassDB::bind_method("get_status", &StreamPeerSSL::get_status);
	ClassDB::bind_method("disconnect_from_stream", &StreamPeerSSL::disconnect_from_stream);
	ClassDB::bind_method("set_blocking_handshake_enabled", &StreamPeerSSL::set_blocking_handshake_enabled);
	ClassDB::bind_method("is_blocking_handshake_enabled", &StreamPeerSSL::is_blocking_handshake_enabled);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "blocking_handshake"), "set_blocking_handshake_enabled", "is_blocking_handshake_enabled");
	BIND_CONSTANT(STATUS_DISCONNECTED);
	BIND_CONSTANT(STATUS_HANDSHAKING);
	BIND_CONSTANT(STATUS_CONNECTED);
	BIND_CONSTANT(STATUS_ERROR);
	BIND_CONSTANT(STATUS_ERROR_HOSTNAME_MISMATCH);
}
