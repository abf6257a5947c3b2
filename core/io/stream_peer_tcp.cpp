/*
 * Runs one TCP connection over a non-blocking socket, building blocking transfers from repeated
 * attempts and waits in the socket's poll. A connection starts in connect_to_host or
 * accept_socket, and _poll_connection, called by get_status and the transfers, settles it. Data
 * then passes through write and read, which call disconnect_from_host on failure, timeout or the
 * peer's end. A Use object must surround every transfer or wait, because its count in the shared
 * block decides when the socket may be closed.
 */
#include "core/io/stream_peer_tcp.h"

#include "core/base/os_core.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"

#include <atomic>
#include <mutex>

struct StreamPeerTCP::Shared {
	std::atomic<Status> status{ STATUS_NONE }; // read by a thread inside a transfer while another fails
	std::mutex lock; // guards the two below and every shutdown or close of the socket
	int users = 0; // threads inside a transfer or wait
	bool release_pending = false; // failed and shut down while in use: the last user leaving closes it
};

static uint64_t _now_msec() {
	return OSCore::get_singleton() ? uint64_t(OSCore::get_singleton()->get_ticks_msec()) : 0;
}

// With a reader and a writer inside, users is 2. If the reader fails, disconnect_from_host shuts
// the socket down and sets release_pending; the reader leaves at 1, the writer wakes and leaves at
// 0, and that last exit closes the socket.
struct StreamPeerTCP::Use {
	StreamPeerTCP *peer;
	explicit Use(StreamPeerTCP *p_peer) :
			peer(p_peer) {
		std::lock_guard<std::mutex> lock(peer->shared->lock);
		peer->shared->users++;
	}
	~Use() {
		Shared *sh = peer->shared;
		std::lock_guard<std::mutex> lock(sh->lock);
		if (--sh->users == 0 && sh->release_pending && peer->_sock.is_valid()) {
			sh->release_pending = false;
			peer->_sock->close();
		}
	}
};

StreamPeerTCP::Status StreamPeerTCP::_status() const {
	return shared->status;
}

void StreamPeerTCP::_set_status(Status p_status) {
	shared->status = p_status;
}

// The socket's poll answers ERR_BUSY when its time ran out.
static Error _poll_result(Error p_err) {
	return p_err == OK ? OK : p_err == ERR_BUSY ? ERR_TIMEOUT : FAILED;
}

// Fixed once per transfer, so all its waits share one budget: at clock 5000 with a limit of 200
// the deadline is 5200, however often the loop waits.
uint64_t StreamPeerTCP::_blocking_deadline() const {
	return blocking_timeout < 0 ? 0 : _now_msec() + uint64_t(blocking_timeout);
}

// With a deadline of 5200 and the clock at 5150, the poll gets 50 ms; at 5200 it is not called at
// all. Without a deadline, left stays -1 and the poll has no limit.
Error StreamPeerTCP::_wait_until(NetSocket::PollType p_type, uint64_t p_deadline) const {
	int left = -1;
	if (p_deadline) {
		const uint64_t now = _now_msec();
		if (now >= p_deadline) {
			return ERR_TIMEOUT;
		}
		left = int(MIN(p_deadline - now, uint64_t(INT32_MAX)));
	}
	return _poll_result(_sock->poll(p_type, left));
}

// Does not advance the status: after waiting out a connection attempt, get_status or a transfer
// must still be called to settle it.
Error StreamPeerTCP::wait(NetSocket::PollType p_type, int p_msec) {
	Use use(this);
	if (!is_connected_to_host()) {
		return FAILED;
	}
	return _poll_result(_sock->poll(p_type, p_msec < 0 ? -1 : p_msec));
}

// Leaves the status and the descriptor alone; a thread woken inside a transfer runs
// disconnect_from_host itself. The lock keeps the socket from being closed between the is_open
// test and the call.
void StreamPeerTCP::shutdown() {
	if (!_sock.is_valid()) {
		return;
	}
	std::lock_guard<std::mutex> lock(shared->lock);
	if (_sock->is_open()) {
		_sock->shutdown();
	}
}

uint64_t StreamPeerTCP::connect_timeout_msec() {
	Variant seconds = 30;
	ResourceLoader::get_setting("network/limits/tcp/connect_timeout_seconds", seconds);
	return uint64_t(seconds) * 1000;
}

// Repeats the connect call, which answers ERR_BUSY while the attempt is pending. OK from this
// method means only that the attempt has not failed, so callers must read the status again.
Error StreamPeerTCP::_poll_connection() {
	const Status status = _status();
	ERR_FAIL_COND_V(status != STATUS_CONNECTING || !_sock.is_valid() || !_sock->is_open(), FAILED);
	Error err = _sock->connect_to_host(peer_host, peer_port);
	if (err == OK) {
		_set_status(STATUS_CONNECTED);
		return OK;
	}
	if (err == ERR_BUSY && _now_msec() <= timeout) {
		return OK;
	}
	disconnect_from_host();
	// Must follow disconnect_from_host, which sets STATUS_NONE and would wipe out the error.
	_set_status(STATUS_ERROR);
	return ERR_CONNECTION_ERROR;
}

// The socket arrives open but starts as connecting: the first get_status or transfer confirms it
// through _poll_connection, using the address and port stored here.
void StreamPeerTCP::accept_socket(Ref<NetSocket> p_sock, IP_Address p_host, uint16_t p_port) {
	_sock = p_sock;
	_sock->set_blocking_enabled(false);
	timeout = _now_msec() + connect_timeout_msec();
	_set_status(STATUS_CONNECTING);
	peer_host = p_host;
	peer_port = p_port;
}

Error StreamPeerTCP::connect_to_host(const IP_Address &p_host, uint16_t p_port) {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(!p_host.is_valid(), ERR_INVALID_PARAMETER);
	IP::Type ip_type = p_host.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	Error err = _sock->open(NetSocket::TYPE_TCP, ip_type);
	ERR_FAIL_COND_V(err != OK, FAILED);
	_sock->set_blocking_enabled(false);
	timeout = _now_msec() + connect_timeout_msec();
	err = _sock->connect_to_host(p_host, p_port);
	if (err == OK) {
		_set_status(STATUS_CONNECTED);
	} else if (err == ERR_BUSY) {
		_set_status(STATUS_CONNECTING);
	} else {
		ERR_PRINT("Connection to remote host failed!");
		disconnect_from_host();
		return FAILED;
	}
	peer_host = p_host;
	peer_port = p_port;
	return OK;
}

// Sends until everything is out or the socket is full. If 600 of 1000 bytes are taken and the next
// send answers ERR_BUSY, a partial write returns OK with r_sent 600, while a blocking one waits
// and resumes at byte 600.
Error StreamPeerTCP::write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block) {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	if (_status() == STATUS_NONE || _status() == STATUS_ERROR) {
		return FAILED;
	}
	if (_status() == STATUS_CONNECTING) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		if (_status() != STATUS_CONNECTED) {
			r_sent = 0;
			// A blocking write that sent nothing must not read as done.
			return p_block ? ERR_BUSY : OK;
		}
	}
	if (!_sock->is_open()) {
		return FAILED;
	}
	int total_sent = 0;
	int data_to_send = p_bytes;
	const uint8_t *offset = p_data;
	const uint64_t deadline = p_block ? _blocking_deadline() : 0;
	while (data_to_send > 0) {
		int sent_amount = 0;
		Error err = _sock->send(offset, data_to_send, sent_amount);
		if (err == OK) {
			data_to_send -= sent_amount;
			offset += sent_amount;
			total_sent += sent_amount;
			continue;
		}
		if (err != ERR_BUSY) {
			disconnect_from_host();
			return FAILED;
		}
		if (!p_block) {
			r_sent = total_sent;
			return OK;
		}
		err = _wait_until(NetSocket::POLL_TYPE_OUT, deadline);
		if (err != OK) {
			r_sent = total_sent;
			disconnect_from_host();
			return err;
		}
	}
	r_sent = total_sent;
	return OK;
}

// A partial read returns after the first recv that yields bytes; a blocking one continues until
// p_bytes are in. If 10 are wanted and the peer closes after 4, r_received is 4 and the answer is
// ERR_FILE_EOF. Callers run _read_check first, as nothing here tests the status.
Error StreamPeerTCP::read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block) {
	r_received = 0;
	int to_read = p_bytes;
	int total_read = 0;
	const uint64_t deadline = p_block ? _blocking_deadline() : 0;
	while (to_read > 0) {
		int read = 0;
		Error err = _sock->recv(p_buffer + total_read, to_read, read);
		if (err == OK) {
			if (read == 0) {
				disconnect_from_host();
				r_received = total_read;
				return ERR_FILE_EOF;
			}
			to_read -= read;
			total_read += read;
			if (!p_block) {
				r_received = total_read;
				return OK;
			}
			continue;
		}
		if (err != ERR_BUSY) {
			disconnect_from_host();
			return FAILED;
		}
		if (!p_block) {
			r_received = total_read;
			return OK;
		}
		err = _wait_until(NetSocket::POLL_TYPE_IN, deadline);
		if (err != OK) {
			r_received = total_read;
			disconnect_from_host();
			return err;
		}
	}
	r_received = total_read;
	return OK;
}

Error StreamPeerTCP::_read_check(bool &r_wait) {
	r_wait = false;
	if (!is_connected_to_host()) {
		return FAILED;
	}
	if (_status() == STATUS_CONNECTING) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		r_wait = _status() != STATUS_CONNECTED;
	}
	return OK;
}

void StreamPeerTCP::set_no_delay(bool p_enabled) {
	ERR_FAIL_COND(!is_connected_to_host());
	_sock->set_tcp_no_delay_enabled(p_enabled);
}

// Also true while still connecting, so it does not promise that data can flow yet.
bool StreamPeerTCP::is_connected_to_host() const {
	return _sock.is_valid() && _sock->is_open() && (_status() == STATUS_CONNECTED || _status() == STATUS_CONNECTING);
}

// Polls with zero time, so it does not wait. A close by the peer ends in STATUS_NONE, a socket
// error in STATUS_ERROR; ERR_BUSY only means nothing is ready.
StreamPeerTCP::Status StreamPeerTCP::get_status() {
	if (_status() == STATUS_CONNECTING) {
		_poll_connection();
	} else if (_status() == STATUS_CONNECTED) {
		Error err = _sock->poll(NetSocket::POLL_TYPE_IN, 0);
		if (err == OK && _sock->get_available_bytes() == 0) {
			disconnect_from_host(); // readable with nothing to read: the peer closed
			return _status();
		}
		err = _sock->poll(NetSocket::POLL_TYPE_IN_OUT, 0);
		if (err != OK && err != ERR_BUSY) {
			disconnect_from_host();
			_set_status(STATUS_ERROR);
		}
	}
	return _status();
}

// Takes the non-recursive lock, so no caller may hold it. A failure inside a transfer finds its
// own Use counted and leaves the close to the last user; with no user the socket closes at once.
// If release_pending is already set, only the fields are reset.
void StreamPeerTCP::disconnect_from_host() {
	// Under the lock: a thread failing inside a transfer may end the
	// connection while another does.
	std::lock_guard<std::mutex> lock(shared->lock);
	if (_sock.is_valid() && _sock->is_open() && !shared->release_pending) {
		if (shared->users > 0) {
			_sock->shutdown(); // wakes the others; the last to leave closes
			shared->release_pending = true;
		} else {
			_sock->close();
		}
	}
	timeout = 0;
	_set_status(STATUS_NONE);
	peer_host = IP_Address();
	peer_port = 0;
}

Error StreamPeerTCP::put_data(const uint8_t *p_data, int p_bytes) {
	Use use(this);
	int total;
	return write(p_data, p_bytes, total, true);
}

Error StreamPeerTCP::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	Use use(this);
	return write(p_data, p_bytes, r_sent, false);
}

Error StreamPeerTCP::get_data(uint8_t *p_buffer, int p_bytes) {
	Use use(this);
	bool wait;
	if (_read_check(wait) != OK) {
		return FAILED;
	}
	if (wait) {
		// Nothing was read: a blocking read must not read as complete.
		return ERR_BUSY;
	}
	int total;
	return read(p_buffer, p_bytes, total, true);
}

Error StreamPeerTCP::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	Use use(this);
	bool wait;
	if (_read_check(wait) != OK) {
		return FAILED;
	}
	if (wait) {
		r_received = 0;
		return OK;
	}
	return read(p_buffer, p_bytes, r_received, false);
}

int StreamPeerTCP::get_available_bytes() const {
	ERR_FAIL_COND_V(!_sock.is_valid(), -1);
	return _sock->get_available_bytes();
}

Error StreamPeerTCP::_connect(const String &p_address, int p_port) {
	const IP_Address ip = IP::get_singleton()->resolve_address_text(p_address);
	if (!ip.is_valid()) {
		return ERR_CANT_RESOLVE;
	}
	return connect_to_host(ip, uint16_t(p_port));
}

void StreamPeerTCP::_bind_methods() {
	ClassDB::bind_method("connect_to_host", &StreamPeerTCP::_connect);
	ClassDB::bind_method("is_connected_to_host", &StreamPeerTCP::is_connected_to_host);
	ClassDB::bind_method("get_status", &StreamPeerTCP::get_status);
	ClassDB::bind_method("get_connected_host", &StreamPeerTCP::get_connected_host);
	ClassDB::bind_method("get_connected_port", &StreamPeerTCP::get_connected_port);
	ClassDB::bind_method("disconnect_from_host", &StreamPeerTCP::disconnect_from_host);
	ClassDB::bind_method("set_no_delay", &StreamPeerTCP::set_no_delay);

	BIND_CONSTANT(STATUS_NONE);
	BIND_CONSTANT(STATUS_CONNECTING);
	BIND_CONSTANT(STATUS_CONNECTED);
	BIND_CONSTANT(STATUS_ERROR);
}

StreamPeerTCP::StreamPeerTCP() :
		_sock(NetSocket::create()),
		shared(memnew(Shared)) {
}

// The shared block is freed last, since disconnect_from_host locks and reads it.
StreamPeerTCP::~StreamPeerTCP() {
	disconnect_from_host();
	memdelete(shared);
}
