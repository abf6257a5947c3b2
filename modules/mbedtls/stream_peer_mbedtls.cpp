#include "modules/mbedtls/stream_peer_mbedtls.h"

#include "core/base/os_core.h"
#include "core/io/stream_peer_tcp.h"

// How long a blocking handshake, get_data or put_data spins without any
// progress before giving up: a silent peer must not hang its caller.
static const uint64_t BLOCKING_STALL_USEC = 30 * 1000000;

// The longest one wait on the transport's socket lasts before the time
// limit above is looked at again.
static const int WAIT_SLICE_MSEC = 100;

static uint64_t _now_usec() {
	return OSCore::get_singleton()->get_ticks_usec();
}

int StreamPeerMbedTLS::bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len) {
	if (!p_buf || p_len == 0) {
		return 0;
	}
	StreamPeerMbedTLS *sp = (StreamPeerMbedTLS *)p_ctx;
	ERR_FAIL_COND_V(sp == NULL, 0); // NULL: the report reads "sp == __null"
	int sent = 0;
	Error err = sp->base->put_partial_data(p_buf, (int)MIN(p_len, (size_t)INT32_MAX), sent);
	if (err != OK) {
		return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
	}
	return sent == 0 ? MBEDTLS_ERR_SSL_WANT_WRITE : sent;
}

int StreamPeerMbedTLS::bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len) {
	if (!p_buf || p_len == 0) {
		return 0;
	}
	StreamPeerMbedTLS *sp = (StreamPeerMbedTLS *)p_ctx;
	ERR_FAIL_COND_V(sp == NULL, 0); // NULL: the report reads "sp == __null"
	// The transport's end of stream is a failure like any other: only the
	// peer's close-notify ends a connection in order, and a stream that
	// closes without one may have been cut short by whoever sits on the path.
	int got = 0;
	Error err = sp->base->get_partial_data(p_buf, (int)MIN(p_len, (size_t)INT32_MAX), got);
	if (err != OK) {
		return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
	}
	return got == 0 ? MBEDTLS_ERR_SSL_WANT_READ : got;
}

// A blocking call that the library cannot take further waits for the
// transport in its socket's poll; a transport that is not TCP has no
// socket to wait on, and is asked again at once.
void StreamPeerMbedTLS::_wait_transport(bool p_write) {
	Ref<StreamPeerTCP> tcp = base;
	if (tcp.is_valid()) {
		tcp->wait(p_write ? NetSocket::POLL_TYPE_OUT : NetSocket::POLL_TYPE_IN, WAIT_SLICE_MSEC);
	}
}

void StreamPeerMbedTLS::_cleanup() {
	tls_context->clear();
	base = Ref<StreamPeer>();
	status = STATUS_DISCONNECTED;
}

Error StreamPeerMbedTLS::_do_handshake() {
	uint64_t deadline = _now_usec() + BLOCKING_STALL_USEC;
	int ret;
	while (true) {
		ret = mbedtls_ssl_handshake(tls_context->get_context());
		if (ret == 0) {
			status = STATUS_CONNECTED;
			return OK;
		}
		if (!SSLContextMbedTLS::wants_more(ret)) {
			break;
		}
		if (!blocking_handshake) {
			return OK;
		}
		if (_now_usec() > deadline) {
			ERR_PRINT("TLS handshake timed out.");
			_cleanup();
			status = STATUS_ERROR;
			return ERR_TIMEOUT;
		}
		_wait_transport(ret == MBEDTLS_ERR_SSL_WANT_WRITE);
	}
	ERR_PRINT("TLS handshake error: " + itos(ret));
	SSLContextMbedTLS::print_library_error(ret);
	disconnect_from_stream();
	status = STATUS_ERROR;
	return FAILED;
}

// The transport that the handshake runs on. A set-up refused because a
// connection is live (ERR_ALREADY_IN_USE) never gets here, so that connection
// stays on its own transport: taking the new one would send its records to,
// and read them from, a stream that knows nothing of them.
Error StreamPeerMbedTLS::_start_handshake(Ref<StreamPeer> p_base, bool p_client) {
	base = p_base;
	mbedtls_ssl_set_bio(tls_context->get_context(), this, bio_send, bio_recv, nullptr);
	status = STATUS_HANDSHAKING;
	return _do_handshake();
}

Error StreamPeerMbedTLS::connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname, Ref<X509Certificate> p_valid_cert) {
	ERR_FAIL_COND_V(p_base.is_null(), ERR_INVALID_PARAMETER);
	// An idle peer takes the transport before the set-up and keeps it when
	// the set-up or the host name is refused; a live one keeps its own (see
	// _start_handshake).
	if (!tls_context->is_inited()) {
		base = p_base;
	}
	int authmode = p_validate_certs ? MBEDTLS_SSL_VERIFY_REQUIRED : MBEDTLS_SSL_VERIFY_NONE;
	Error err = tls_context->init_client(MBEDTLS_SSL_TRANSPORT_STREAM, authmode, p_valid_cert);
	ERR_FAIL_COND_V(err != OK, err);
	if (mbedtls_ssl_set_hostname(tls_context->get_context(), p_for_hostname.utf8().get_data()) != 0) {
		tls_context->clear();
		return ERR_INVALID_PARAMETER;
	}
	// A handshake that fails within this call reads as a host name
	// mismatch, whatever the library's reason (callers test for that
	// status); one that fails later, in poll, is a plain error.
	err = _start_handshake(p_base, true);
	if (err == FAILED) {
		status = STATUS_ERROR_HOSTNAME_MISMATCH;
	}
	return err;
}

Error StreamPeerMbedTLS::accept_stream(Ref<StreamPeer> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain) {
	ERR_FAIL_COND_V(p_base.is_null(), ERR_INVALID_PARAMETER);
	Error err = tls_context->init_server(MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_VERIFY_NONE, p_key, p_cert);
	ERR_FAIL_COND_V(err != OK, err);
	err = _start_handshake(p_base, false);
	if (err != OK) {
		return err;
	}
	// Connected also while a non-blocking handshake is still under way: the
	// library completes it inside the polls, reads and writes that follow.
	status = STATUS_CONNECTED;
	return OK;
}

void StreamPeerMbedTLS::poll() {
	ERR_FAIL_COND(status != STATUS_CONNECTED && status != STATUS_HANDSHAKING);
	ERR_FAIL_COND(!base.is_valid());
	if (status == STATUS_HANDSHAKING) {
		_do_handshake();
		return;
	}
	// A read of nothing makes the library take in what has arrived.
	unsigned char byte;
	int ret = mbedtls_ssl_read(tls_context->get_context(), &byte, 0);
	if (ret == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
		disconnect_from_stream();
		return;
	}
	if (ret < 0 && !SSLContextMbedTLS::wants_more(ret)) {
		SSLContextMbedTLS::print_library_error(ret);
		disconnect_from_stream();
		return;
	}
	// A record the library has already taken in and decrypted stays
	// readable after the transport has closed: ending the connection here
	// dropped the last bytes of a server that closes without a close-notify
	// right after its data (an HTTPS response lost its whole body). The read
	// that finds nothing more ends it.
	Ref<StreamPeerTCP> tcp = base;
	if (tcp.is_valid() && tcp->get_status() != StreamPeerTCP::STATUS_CONNECTED && mbedtls_ssl_get_bytes_avail(tls_context->get_context()) == 0) {
		disconnect_from_stream();
	}
}

// One partial read or write's library answer: a byte count, "try again" (0
// bytes, OK), the peer's close-notify (end of stream) or a failure, printed
// (ERR_CONNECTION_ERROR). Both ends leave the peer disconnected.
Error StreamPeerMbedTLS::_partial_result(int p_ret, int &r_count) {
	if (SSLContextMbedTLS::wants_more(p_ret)) {
		return OK;
	}
	if (p_ret > 0) {
		r_count = p_ret;
		return OK;
	}
	if (p_ret == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
		disconnect_from_stream();
		return ERR_FILE_EOF;
	}
	SSLContextMbedTLS::print_library_error(p_ret);
	disconnect_from_stream();
	return ERR_CONNECTION_ERROR;
}

Error StreamPeerMbedTLS::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	r_received = 0;
	// Not asked of the library: it answers a zero-byte read with 0 also while
	// a record waits, and a 0 ends the connection below, so a healthy one
	// would end and the waiting bytes be lost.
	if (p_bytes <= 0) {
		return OK;
	}
	return _partial_result(mbedtls_ssl_read(tls_context->get_context(), p_buffer, p_bytes), r_received);
}

Error StreamPeerMbedTLS::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	r_sent = 0;
	if (p_bytes <= 0) {
		return OK;
	}
	return _partial_result(mbedtls_ssl_write(tls_context->get_context(), p_data, p_bytes), r_sent);
}

Error StreamPeerMbedTLS::get_data(uint8_t *p_buffer, int p_bytes) {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	uint64_t deadline = _now_usec() + BLOCKING_STALL_USEC;
	while (p_bytes > 0) {
		int got = 0;
		Error err = get_partial_data(p_buffer, p_bytes, got);
		if (err != OK) {
			return err;
		}
		if (got > 0) {
			deadline = _now_usec() + BLOCKING_STALL_USEC;
		} else if (_now_usec() > deadline) {
			return ERR_TIMEOUT;
		} else {
			_wait_transport(false);
		}
		p_buffer += got;
		p_bytes -= got;
	}
	return OK;
}

Error StreamPeerMbedTLS::put_data(const uint8_t *p_data, int p_bytes) {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	uint64_t deadline = _now_usec() + BLOCKING_STALL_USEC;
	while (p_bytes > 0) {
		int sent = 0;
		Error err = put_partial_data(p_data, p_bytes, sent);
		if (err != OK) {
			return err;
		}
		if (sent > 0) {
			deadline = _now_usec() + BLOCKING_STALL_USEC;
		} else if (_now_usec() > deadline) {
			return ERR_TIMEOUT;
		} else {
			_wait_transport(true);
		}
		p_data += sent;
		p_bytes -= sent;
	}
	return OK;
}

int StreamPeerMbedTLS::get_available_bytes() const {
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, 0);
	return (int)mbedtls_ssl_get_bytes_avail(tls_context->get_context());
}

void StreamPeerMbedTLS::disconnect_from_stream() {
	if (status != STATUS_CONNECTED && status != STATUS_HANDSHAKING) {
		return;
	}
	Ref<StreamPeerTCP> tcp = base;
	if (tcp.is_valid() && tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
		mbedtls_ssl_close_notify(tls_context->get_context());
	}
	_cleanup();
}

StreamPeerMbedTLS::StreamPeerMbedTLS() :
		tls_context(memnew(SSLContextMbedTLS)) {
}

StreamPeerMbedTLS::~StreamPeerMbedTLS() {
	disconnect_from_stream();
}
