#ifndef QV_PACKET_PEER_MBED_DTLS_H
#define QV_PACKET_PEER_MBED_DTLS_H

// PacketPeerMbedDTLS: PacketPeerDTLS on Mbed TLS over one connected UDP
// peer; each datagram carries one record. Poll-driven: the handshake, its
// retransmissions (on the library's delay timer) and incoming records move
// only inside poll, get_packet and put_packet.

#include "core/io/packet_peer_dtls.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"

#include <mbedtls/timing.h>

class PacketPeerMbedDTLS : public PacketPeerDTLS {
	enum {
		PACKET_BUFFER_SIZE = 65536,
	};

	uint8_t packet_buffer[PACKET_BUFFER_SIZE]; // the last packet get_packet handed out
	Status status = STATUS_DISCONNECTED;
	Ref<PacketPeerUDP> base; // set while handshaking or connected, and kept by an idle peer whose connect_to_peer set-up failed
	Ref<SSLContextMbedTLS> tls_context; // for the peer's whole life; set up per connection
	mbedtls_timing_delay_context delay_timer; // the library's retransmission timer

	static int bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len);
	static int bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len);
	// A failure ends in STATUS_ERROR.
	Error _do_handshake();
	void _cleanup();
	void _install_transport();

public:
	static PacketPeerDTLS *_create_func() { return memnew(PacketPeerMbedDTLS); }
	static void initialize_dtls() { PacketPeerDTLS::_create = _create_func; }
	static void finalize_dtls() { PacketPeerDTLS::_create = nullptr; }

	void poll() override;
	Error connect_to_peer(Ref<PacketPeerUDP> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_ca_certs = Ref<X509Certificate>()) override;
	// Server side of a connection whose first datagram waits in p_base.
	virtual Error accept_peer(Ref<PacketPeerUDP> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain, Ref<CookieContextMbedTLS> p_cookies);
	void disconnect_from_peer() override;
	Status get_status() const override { return status; }

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override { return 488; }

	PacketPeerMbedDTLS();
	~PacketPeerMbedDTLS();
};

#endif // QV_PACKET_PEER_MBED_DTLS_H
