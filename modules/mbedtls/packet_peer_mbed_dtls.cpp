#include "modules/mbedtls/packet_peer_mbed_dtls.h"

// Bytes of the client transport identity: the IPv6-form address and the
// port in host order.
static const int CLIENT_ID_SIZE = 18;

int PacketPeerMbedDTLS::bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len) {
	if (!p_buf || p_len == 0) {
		return 0;
	}
	PacketPeerMbedDTLS *sp = (PacketPeerMbedDTLS *)p_ctx;
	ERR_FAIL_COND_V(sp == NULL, 0); // NULL: the report reads "sp == __null"
	Error err = sp->base->put_packet(p_buf, (int)MIN(p_len, (size_t)PACKET_BUFFER_SIZE));
	if (err == ERR_BUSY) {
		return MBEDTLS_ERR_SSL_WANT_WRITE;
	}
	if (err != OK) {
		ERR_FAIL_V(MBEDTLS_ERR_SSL_INTERNAL_ERROR);
	}
	return (int)p_len;
}

int PacketPeerMbedDTLS::bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len) {
	if (!p_buf || p_len == 0) {
		return 0;
	}
	PacketPeerMbedDTLS *sp = (PacketPeerMbedDTLS *)p_ctx;
	ERR_FAIL_COND_V(sp == NULL, 0); // NULL: the report reads "sp == __null"
	int count = sp->base->get_available_packet_count();
	if (count == 0) {
		return MBEDTLS_ERR_SSL_WANT_READ;
	}
	if (count < 0) {
		ERR_FAIL_V(MBEDTLS_ERR_SSL_INTERNAL_ERROR);
	}
	const uint8_t *buffer = nullptr;
	int size = 0;
	if (sp->base->get_packet(&buffer, size) != OK) {
		return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
	}
	size_t n = MIN((size_t)size, p_len);
	memcpy(p_buf, buffer, n);
	return (int)n;
}

void PacketPeerMbedDTLS::_cleanup() {
	tls_context->clear();
	base = Ref<PacketPeerUDP>();
	status = STATUS_DISCONNECTED;
}

Error PacketPeerMbedDTLS::_do_handshake() {
	int ret = mbedtls_ssl_handshake(tls_context->get_context());
	if (ret == 0) {
		status = STATUS_CONNECTED;
		return OK;
	}
	if (SSLContextMbedTLS::wants_more(ret)) {
		return OK;
	}
	// A first hello without its cookie is answered and forgotten: the
	// client's next hello arrives as a new peer.
	if (ret != MBEDTLS_ERR_SSL_HELLO_VERIFY_REQUIRED) {
		ERR_PRINT("TLS handshake error: " + itos(ret));
		SSLContextMbedTLS::print_library_error(ret);
	}
	_cleanup();
	status = STATUS_ERROR;
	return FAILED;
}

void PacketPeerMbedDTLS::_install_transport() {
	mbedtls_ssl_context *ssl = tls_context->get_context();
	mbedtls_ssl_set_bio(ssl, this, bio_send, bio_recv, nullptr);
	mbedtls_ssl_set_timer_cb(ssl, &delay_timer, mbedtls_timing_set_delay, mbedtls_timing_get_delay);
}

Error PacketPeerMbedDTLS::connect_to_peer(Ref<PacketPeerUDP> p_base, bool p_validate_certs, const String &p_for_hostname, Ref<X509Certificate> p_ca_certs) {
	ERR_FAIL_COND_V(!p_base.is_valid() || !p_base->is_connected_to_host(), ERR_INVALID_PARAMETER);
	// Taken before the set-up, and kept when the set-up or the host name is
	// refused, but not while a connection is live (its context set up, so
	// the set-up is refused with ERR_ALREADY_IN_USE): taking the new UDP peer
	// then would send that connection's records elsewhere.
	if (!tls_context->is_inited()) {
		base = p_base;
	}
	int authmode = p_validate_certs ? MBEDTLS_SSL_VERIFY_REQUIRED : MBEDTLS_SSL_VERIFY_NONE;
	Error err = tls_context->init_client(MBEDTLS_SSL_TRANSPORT_DATAGRAM, authmode, p_ca_certs);
	ERR_FAIL_COND_V(err != OK, err);
	if (mbedtls_ssl_set_hostname(tls_context->get_context(), p_for_hostname.utf8().get_data()) != 0) {
		tls_context->clear();
		return ERR_INVALID_PARAMETER;
	}
	_install_transport();
	status = STATUS_HANDSHAKING;
	// A first step that fails reads as a host name mismatch, whatever the
	// library's reason (callers test for that status); a failure found
	// later, in poll, is a plain error.
	err = _do_handshake();
	if (err != OK) {
		status = STATUS_ERROR_HOSTNAME_MISMATCH;
	}
	return err;
}

Error PacketPeerMbedDTLS::accept_peer(Ref<PacketPeerUDP> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain, Ref<CookieContextMbedTLS> p_cookies) {
	Error err = tls_context->init_server(MBEDTLS_SSL_TRANSPORT_DATAGRAM, MBEDTLS_SSL_VERIFY_NONE, p_key, p_cert, p_cookies);
	ERR_FAIL_COND_V(err != OK, err);
	base = p_base;
	base->set_blocking_mode(false);
	mbedtls_ssl_session_reset(tls_context->get_context());

	uint8_t client_id[CLIENT_ID_SIZE];
	IP_Address addr = base->get_packet_address();
	uint16_t port = (uint16_t)base->get_packet_port();
	memcpy(client_id, addr.get_ipv6(), 16);
	memcpy(&client_id[16], &port, 2);
	if (mbedtls_ssl_set_client_transport_id(tls_context->get_context(), client_id, CLIENT_ID_SIZE) != 0) {
		_cleanup();
		ERR_FAIL_V(FAILED);
	}
	_install_transport();
	status = STATUS_HANDSHAKING;
	return _do_handshake() == OK ? OK : FAILED;
}

void PacketPeerMbedDTLS::poll() {
	if (status == STATUS_HANDSHAKING) {
		_do_handshake();
		return;
	}
	if (status != STATUS_CONNECTED) {
		return;
	}
	ERR_FAIL_COND(!base.is_valid());
	int ret = mbedtls_ssl_read(tls_context->get_context(), nullptr, 0);
	if (SSLContextMbedTLS::wants_more(ret) || ret >= 0) {
		return;
	}
	if (ret == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
		disconnect_from_peer();
		return;
	}
	_cleanup();
	status = STATUS_ERROR;
	SSLContextMbedTLS::print_library_error(ret);
}

int PacketPeerMbedDTLS::get_available_packet_count() const {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, 0);
	return mbedtls_ssl_get_bytes_avail(tls_context->get_context()) > 0 ? 1 : 0;
}

Error PacketPeerMbedDTLS::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	r_buffer_size = 0;
	int ret = mbedtls_ssl_read(tls_context->get_context(), packet_buffer, PACKET_BUFFER_SIZE);
	if (SSLContextMbedTLS::wants_more(ret)) {
		*r_buffer = packet_buffer;
		return OK;
	}
	if (ret > 0) {
		*r_buffer = packet_buffer;
		r_buffer_size = ret;
		return OK;
	}
	if (ret == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
		disconnect_from_peer();
		return ERR_CONNECTION_ERROR;
	}
	_cleanup();
	status = STATUS_ERROR;
	SSLContextMbedTLS::print_library_error(ret);
	return ERR_CONNECTION_ERROR;
}

Error PacketPeerMbedDTLS::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	if (p_buffer_size == 0) {
		return OK;
	}
	// A null buffer would be read by the library, a crash. A negative size
	// is left to it: as a length past any record it is refused before the
	// buffer is touched.
	ERR_FAIL_COND_V(!p_buffer, ERR_INVALID_PARAMETER);
	int ret = mbedtls_ssl_write(tls_context->get_context(), p_buffer, p_buffer_size);
	if (SSLContextMbedTLS::wants_more(ret) || ret > 0) {
		return OK;
	}
	SSLContextMbedTLS::print_library_error(ret);
	_cleanup();
	return ERR_CONNECTION_ERROR;
}

void PacketPeerMbedDTLS::disconnect_from_peer() {
	if (status != STATUS_CONNECTED && status != STATUS_HANDSHAKING) {
		return;
	}
	if (status == STATUS_CONNECTED) {
		// A full socket is one the kernel is still sending from, so it
		// takes the close-notify soon: giving up instead would leave the
		// peer waiting for its own time-out.
		while (mbedtls_ssl_close_notify(tls_context->get_context()) == MBEDTLS_ERR_SSL_WANT_WRITE) {
		}
	}
	_cleanup();
}

PacketPeerMbedDTLS::PacketPeerMbedDTLS() :
		tls_context(memnew(SSLContextMbedTLS)) {
	memset(&delay_timer, 0, sizeof(delay_timer));
}

PacketPeerMbedDTLS::~PacketPeerMbedDTLS() {
	disconnect_from_peer();
}
