#include "modules/websocket/wsl_peer.h"

#include "core/os/os.h"
#include "core/string/print_string.h"
#include "modules/websocket/websocket_client.h"
#include "modules/websocket/websocket_handshake.h"
#include "modules/websocket/websocket_server.h"

// Longest close reason a close frame carries (125 bytes minus the code).
static const int CLOSE_REASON_MAX = 123;

String WSLPeer::compute_key_response(String p_key) {
	return WebSocketHandshake::compute_key_response(p_key);
}

static ssize_t wsl_recv_callback(wslay_event_context_ptr ctx, uint8_t *data, size_t len, int flags, void *user_data) {
	WSLPeer::PeerData *peer_data = (WSLPeer::PeerData *)user_data;
	if (!peer_data->peer_alive) {
		wslay_event_set_error(ctx, WSLAY_ERR_CALLBACK_FAILURE);
		return -1;
	}
	int read = 0;
	Error err = peer_data->stream->get_partial_data(data, (int)MIN(len, (size_t)INT32_MAX), read);
	if (err != OK) {
		print_verbose("Websocket get data error: " + itos(err) + ", read (should be 0!): " + itos(read));
		wslay_event_set_error(ctx, WSLAY_ERR_CALLBACK_FAILURE);
		return -1;
	}
	if (read == 0) {
		wslay_event_set_error(ctx, WSLAY_ERR_WOULDBLOCK);
		return -1;
	}
	return read;
}

static ssize_t wsl_send_callback(wslay_event_context_ptr ctx, const uint8_t *data, size_t len, int flags, void *user_data) {
	WSLPeer::PeerData *peer_data = (WSLPeer::PeerData *)user_data;
	if (!peer_data->peer_alive) {
		wslay_event_set_error(ctx, WSLAY_ERR_CALLBACK_FAILURE);
		return -1;
	}
	int sent = 0;
	Error err = peer_data->stream->put_partial_data(data, (int)MIN(len, (size_t)INT32_MAX), sent);
	if (err != OK) {
		wslay_event_set_error(ctx, WSLAY_ERR_CALLBACK_FAILURE);
		return -1;
	}
	if (sent == 0) {
		wslay_event_set_error(ctx, WSLAY_ERR_WOULDBLOCK);
		return -1;
	}
	return sent;
}

// Masking keys must be unpredictable to whoever sits between the peers.
static int wsl_genmask_callback(wslay_event_context_ptr ctx, uint8_t *buf, size_t len, void *user_data) {
	if (!WebSocketHandshake::random_bytes(buf, len)) {
		wslay_event_set_error(ctx, WSLAY_ERR_CALLBACK_FAILURE);
		return -1;
	}
	return 0;
}

// The owner's handlers, by role.
static void _notify_packet(WSLPeer::PeerData *p_data) {
	if (p_data->server_side) {
		((WebSocketServer *)p_data->owner)->_on_peer_packet(p_data->peer_id);
	} else {
		((WebSocketClient *)p_data->owner)->_on_peer_packet();
	}
}

static void _notify_close_request(WSLPeer::PeerData *p_data, int p_code, const String &p_reason) {
	if (p_data->server_side) {
		((WebSocketServer *)p_data->owner)->_on_close_request(p_data->peer_id, p_code, p_reason);
	} else {
		((WebSocketClient *)p_data->owner)->_on_close_request(p_code, p_reason);
	}
}

static void wsl_msg_recv_callback(wslay_event_context_ptr ctx, const struct wslay_event_on_msg_recv_arg *arg, void *user_data) {
	WSLPeer::PeerData *peer_data = (WSLPeer::PeerData *)user_data;
	if (!peer_data->peer_alive || peer_data->close_requested) {
		return;
	}
	WSLPeer *peer = peer_data->peer_object;
	if (arg->opcode == WSLAY_CONNECTION_CLOSE) {
		String reason;
		if (arg->msg_length > 2) {
			reason.parse_utf8((const char *)arg->msg + 2, (int)arg->msg_length - 2);
		}
		peer->_set_close_frame(arg->status_code, reason);
		if (!wslay_event_get_close_sent(ctx)) {
			_notify_close_request(peer_data, arg->status_code, reason);
		}
		return;
	}
	if (arg->opcode != WSLAY_TEXT_FRAME && arg->opcode != WSLAY_BINARY_FRAME) {
		return;
	}
	peer->_store_message(arg->msg, arg->msg_length, arg->opcode == WSLAY_TEXT_FRAME);
	_notify_packet(peer_data);
}

static const wslay_event_callbacks wsl_callbacks = {
	wsl_recv_callback,
	wsl_send_callback,
	wsl_genmask_callback,
	nullptr,
	nullptr,
	nullptr,
	wsl_msg_recv_callback,
};

void WSLPeer::_store_message(const uint8_t *p_data, size_t p_len, bool p_text) {
	uint8_t is_string = p_text ? 1 : 0;
	_inbound.write_packet(p_data, (uint32_t)p_len, &is_string);
}

void WSLPeer::_set_close_frame(int p_code, const String &p_reason) {
	_close_code = p_code;
	_close_reason = p_reason;
}

bool WSLPeer::_wsl_poll(PeerData *p_data) {
	p_data->in_poll = true;
	int err = wslay_event_recv(p_data->event_context);
	if (err == 0) {
		err = wslay_event_send(p_data->event_context);
	}
	if (err != 0) {
		print_verbose("Websocket (wslay) poll error: " + itos(err));
		p_data->pending_destroy = true;
	}
	p_data->in_poll = false;
	// A connection wslay has given up on is over too: after a protocol
	// error (a text message that is not UTF-8, a bad frame) it sends its
	// close and reads nothing more, so the answering close never arrives and
	// the record, with its socket, would be kept for as long as the owner
	// lives.
	wslay_event_context_ptr ctx = p_data->event_context;
	const bool finished = !wslay_event_want_read(ctx) && !wslay_event_want_write(ctx);
	if (p_data->pending_destroy || finished || (wslay_event_get_close_sent(ctx) && wslay_event_get_close_received(ctx))) {
		bool alive = p_data->peer_alive;
		_release_data(p_data);
		return alive;
	}
	return false;
}

void WSLPeer::_release_data(PeerData *&r_data) {
	if (!r_data) {
		return;
	}
	if (r_data->in_poll) {
		r_data->pending_destroy = true;
		return;
	}
	if (r_data->event_context) {
		wslay_event_context_free(r_data->event_context);
	}
	memdelete(r_data);
	r_data = nullptr;
}

// The sizes are powers of two. wslay accepts messages up to the payload
// ring's size, which holds one byte less: a message of exactly that size
// passes wslay and is then dropped with the queue's report.
void WSLPeer::make_context(PeerData *p_data, unsigned int p_in_buf_size, unsigned int p_in_pkt_size, unsigned int p_out_buf_size) {
	ERR_FAIL_COND(_data != NULL); // NULL: the report reads "_data != __null"
	ERR_FAIL_COND(p_data == nullptr);
	_inbound.resize(p_in_pkt_size, p_in_buf_size);
	_read_buffer.resize(1 << MAX(p_in_buf_size, p_out_buf_size));
	_out_max_bytes = 1u << p_out_buf_size;
	_data = p_data;
	_data->peer_object = this;
	_data->peer_alive = true;
	if (_data->server_side) {
		wslay_event_context_server_init(&(_data->event_context), &wsl_callbacks, _data);
	} else {
		wslay_event_context_client_init(&(_data->event_context), &wsl_callbacks, _data);
	}
	wslay_event_config_set_max_recv_msg_length(_data->event_context, 1u << p_in_buf_size);
}

void WSLPeer::poll() {
	if (!_data) {
		return;
	}
	if (_wsl_poll(_data)) {
		_data = nullptr;
	}
}

int WSLPeer::get_available_packet_count() const {
	if (!is_connected_to_host()) {
		return 0;
	}
	return _inbound.packets_left();
}

Error WSLPeer::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	r_buffer_size = 0;
	ERR_FAIL_COND_V(!is_connected_to_host(), FAILED);
	if (_inbound.packets_left() == 0) {
		return ERR_UNAVAILABLE;
	}
	PoolVector<uint8_t>::Write w = _read_buffer.write();
	uint8_t is_string = 0;
	Error err = _inbound.read_packet(w.ptr(), _read_buffer.size(), &is_string, r_buffer_size);
	ERR_FAIL_COND_V(err != OK, err);
	_last_was_string = is_string != 0;
	*r_buffer = w.ptr();
	return OK;
}

// Refused with ERR_OUT_OF_MEMORY while wslay already holds as many bytes as
// the owner's outbound buffer size: a peer that does not read must not grow
// our queue without bound. Only what waits counts, so a message of any
// length still leaves whole on a connection that keeps up. The owner's
// outbound packet count is no bound here: the connection is not given it.
Error WSLPeer::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(!is_connected_to_host(), FAILED);
	ERR_FAIL_COND_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);
	wslay_event_context_ptr ctx = _data->event_context;
	ERR_FAIL_COND_V_MSG(wslay_event_get_queued_msg_length(ctx) >= _out_max_bytes,
			ERR_OUT_OF_MEMORY, "WebSocket outbound queue is full.");
	struct wslay_event_msg msg;
	msg.opcode = _write_mode == WRITE_MODE_TEXT ? WSLAY_TEXT_FRAME : WSLAY_BINARY_FRAME;
	msg.msg = p_buffer;
	msg.msg_length = p_buffer_size;
	wslay_event_queue_msg(ctx, &msg);
	if (wslay_event_send(ctx) < 0) {
		close_now();
		return FAILED;
	}
	return OK;
}

// The UTF-8 bytes of p_reason cut to what a close frame carries, never in
// the middle of a character. Cut, not refused: wslay sends no close frame
// for a longer reason, and then the other side never learns of the close
// and the connection stays open until it is dropped.
static CharString _close_reason_bytes(const String &p_reason) {
	CharString bytes = p_reason.utf8();
	int len = bytes.length();
	if (len <= CLOSE_REASON_MAX) {
		return bytes;
	}
	len = CLOSE_REASON_MAX;
	while (len > 0 && ((uint8_t)bytes.get_data()[len] & 0xC0) == 0x80) {
		len--;
	}
	CharString cut;
	cut.resize(len + 1);
	memcpy(cut.ptrw(), bytes.get_data(), len);
	cut.ptrw()[len] = 0;
	return cut;
}

void WSLPeer::close(int p_code, String p_reason) {
	if (_data && !wslay_event_get_close_sent(_data->event_context)) {
		CharString reason = _close_reason_bytes(p_reason);
		wslay_event_queue_close(_data->event_context, p_code, (const uint8_t *)reason.get_data(), reason.length());
		wslay_event_send(_data->event_context);
		_data->close_requested = true;
	}
	_inbound.clear();
	_read_buffer.resize(0);
}

void WSLPeer::close_now() {
	close(1000, "");
	_release_data(_data);
}

void WSLPeer::detach() {
	if (_data) {
		_data->peer_alive = false;
	}
}

IP_Address WSLPeer::get_connected_host() const {
	ERR_FAIL_COND_V(!is_connected_to_host() || _data->tcp.is_null(), IP_Address());
	return _data->tcp->get_connected_host();
}

uint16_t WSLPeer::get_connected_port() const {
	ERR_FAIL_COND_V(!is_connected_to_host() || _data->tcp.is_null(), 0);
	return _data->tcp->get_connected_port();
}

void WSLPeer::set_no_delay(bool p_enabled) {
	ERR_FAIL_COND(!is_connected_to_host() || _data->tcp.is_null());
	_data->tcp->set_no_delay(p_enabled);
}

WSLPeer::~WSLPeer() {
	close(1000, "");
	detach();
	_release_data(_data);
	_data = nullptr;
}
