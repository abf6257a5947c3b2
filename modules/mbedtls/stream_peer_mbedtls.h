#ifndef QV_STREAM_PEER_MBEDTLS_H
#define QV_STREAM_PEER_MBEDTLS_H

// StreamPeerMbedTLS: StreamPeerSSL on Mbed TLS. One session context, set up
// per connection; the library reaches the wrapped stream through two
// non-blocking transport callbacks, so nothing here waits on the network
// except the blocking handshake and get_data/put_data, which wait in the
// TCP transport's poll between partial operations and give up after a
// while without progress.
// A server reads STATUS_CONNECTED once accept_stream returns, also while a
// non-blocking handshake goes on inside its polls, reads and writes. A
// handshake that fails within connect_to_stream reads
// STATUS_ERROR_HOSTNAME_MISMATCH, one that fails in a client's poll
// STATUS_ERROR.
// A connected peer ends in STATUS_DISCONNECTED however the connection ends.
// Reads tell the ends apart: the peer's close-notify is the end of the
// stream (ERR_FILE_EOF); the wrapped stream's end without one, its failure
// and a library failure are ERR_CONNECTION_ERROR, with the library's code
// printed.

#include "core/io/stream_peer_ssl.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"

class StreamPeerMbedTLS : public StreamPeerSSL {
	Status status = STATUS_DISCONNECTED;
	Ref<StreamPeer> base; // the wrapped transport; set while handshaking or connected, and kept by an idle peer whose connect_to_stream set-up failed
	Ref<SSLContextMbedTLS> tls_context; // for the peer's whole life; set up per connection
	static int bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len);
	static int bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len);
	// A failure ends in STATUS_ERROR.
	Error _do_handshake();
	Error _start_handshake(Ref<StreamPeer> p_base, bool p_client);
	void _cleanup();
	void _wait_transport(bool p_write);
	// Turns a partial read's or write's library answer into the result.
	Error _partial_result(int p_ret, int &r_count);

public:
	static StreamPeerSSL *_create_func() { return memnew(StreamPeerMbedTLS); }
	static void initialize_ssl() { StreamPeerSSL::_create = _create_func; }
	static void finalize_ssl() { StreamPeerSSL::_create = nullptr; }

	void poll() override;
	Error accept_stream(Ref<StreamPeer> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) override;
	Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_valid_cert = Ref<X509Certificate>()) override;
	Status get_status() const override { return status; }
	void disconnect_from_stream() override;

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;

	StreamPeerMbedTLS();
	~StreamPeerMbedTLS();
};

#endif // QV_STREAM_PEER_MBEDTLS_H
