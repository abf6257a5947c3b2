#ifndef QV_STREAM_PEER_SSL_H
#define QV_STREAM_PEER_SSL_H

// StreamPeerSSL: a TLS stream over another stream peer, as client
// (connect_to_stream) or server (accept_stream). The TLS back end installs
// the factory; until one does, instancing yields null and callers (the HTTP
// client) report a failed handshake. Verification of the peer's certificate
// and host name is on unless the caller turns it off, scripts included.
// Nothing waits on the network unless blocking_handshake asks for it; the
// handshake and incoming records advance in poll and the data calls.

#include "core/io/crypto.h"
#include "core/io/stream_peer.h"

class StreamPeerSSL : public StreamPeer {
	QVCLASS(StreamPeerSSL, StreamPeer);

public:
	enum Status {
		STATUS_DISCONNECTED,
		STATUS_HANDSHAKING,
		STATUS_CONNECTED,
		STATUS_ERROR,
		STATUS_ERROR_HOSTNAME_MISMATCH
	};

	// Installed by a TLS back end; null until then.
	static inline StreamPeerSSL *(*_create)() = nullptr;
	static StreamPeerSSL *create() { return _create ? _create() : nullptr; }
	static bool is_available() { return _create != nullptr; }

	void set_blocking_handshake_enabled(bool p_enabled) { blocking_handshake = p_enabled; }
	bool is_blocking_handshake_enabled() const { return blocking_handshake; }

	virtual void poll() = 0;
	virtual Error accept_stream(Ref<StreamPeer> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) = 0;
	virtual Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_valid_cert = Ref<X509Certificate>()) = 0;
	virtual Status get_status() const = 0;
	virtual void disconnect_from_stream() = 0;

protected:
	bool blocking_handshake = true; // connect_to_stream and accept_stream wait for the handshake

	static void _bind_methods();
};

#endif // QV_STREAM_PEER_SSL_H
