#include "modules/websocket/wsl_server.h"

#include "core/io/stream_peer_ssl.h"
#include "core/os/os.h"

// From accept to the last byte of the answer, TLS included.
static const uint64_t HANDSHAKE_TIMEOUT_MSEC = 1000;

static uint64_t _now_msec() {
	return OS::get_singleton()->get_ticks_usec() / 1000;
}

Error WSLServer::PendingPeer::do_handshake(const Vector<String> &p_protocols) {
	if (_now_msec() - time > HANDSHAKE_TIMEOUT_MSEC) {
		return ERR_TIMEOUT;
	}
	if (use_ssl) {
		Ref<StreamPeerSSL> ssl = connection;
		if (ssl.is_null()) {
			return FAILED;
		}
		ssl->poll();
		if (ssl->get_status() == StreamPeerSSL::STATUS_HANDSHAKING) {
			return ERR_BUSY;
		}
		if (ssl->get_status() != StreamPeerSSL::STATUS_CONNECTED) {
			return FAILED;
		}
	}
	while (!has_request) {
		static_assert(WS_HANDSHAKE_MAX == 4096, "the guard below spells the bound out");
		ERR_FAIL_COND_V(req_pos >= 4096, ERR_OUT_OF_MEMORY);
		int read = 0;
		Error err = connection->get_partial_data(&req_buf[req_pos], 1, read);
		if (err != OK) {
			return FAILED;
		}
		if (read == 0) {
			return ERR_BUSY;
		}
		if (req_pos > 3 && !memcmp(&req_buf[req_pos - 3], "\r\n\r\n", 4)) {
			if (!WebSocketHandshake::parse_request((const char *)req_buf, req_pos - 3, p_protocols, key, protocol)) {
				return FAILED;
			}
			String s = "HTTP/1.1 101 Switching Protocols\r\n";
			s += "Upgrade: websocket\r\n";
			s += "Connection: Upgrade\r\n";
			s += "Sec-WebSocket-Accept: " + WebSocketHandshake::compute_key_response(key) + "\r\n";
			if (!protocol.empty()) {
				s += "Sec-WebSocket-Protocol: " + protocol + "\r\n";
			}
			s += "\r\n";
			response = s.utf8();
			has_request = true;
			break;
		}
		req_pos++;
	}
	if (response_sent < response.length()) {
		int sent = 0;
		Error err = connection->put_partial_data((const uint8_t *)response.get_data() + response_sent, response.length() - response_sent, sent);
		if (err != OK) {
			return err;
		}
		response_sent += sent;
	}
	return response_sent < response.length() ? ERR_BUSY : OK;
}

// Random ids from the system's strong source, redrawn while 0, 1 or in use:
// a new client never takes over a live one's id. An id made from the tick
// count and the time would be the same for two clients whose handshakes end
// in one poll, and the second would take the first one's place.
int32_t WSLServer::_new_peer_id() const {
	while (true) {
		uint32_t r = 0;
		if (!WebSocketHandshake::random_bytes((uint8_t *)&r, sizeof(r))) {
			r = (uint32_t)OS::get_singleton()->get_ticks_usec();
		}
		int32_t id = (int32_t)(r & 0x7FFFFFFF);
		if (id > 1 && !_peers.has(id)) {
			return id;
		}
	}
}

Error WSLServer::listen(int p_port, const Vector<String> &p_protocols, bool p_multiplayer) {
	ERR_FAIL_COND_V(is_listening(), ERR_ALREADY_IN_USE);
	_is_multiplayer = p_multiplayer;
	_protocols = Vector<String>();
	for (int i = 0; i < p_protocols.size(); i++) {
		_protocols.push_back(p_protocols[i].strip_edges());
	}
	return _server->listen(p_port & 0xFFFF, bind_ip);
}

// Ids are copied first: handlers run from inside the peers' polls may stop
// the server or disconnect others.
void WSLServer::_poll_peers() {
	Vector<int> ids;
	for (Map<int, Ref<WebSocketPeer>>::Element *E = _peers.front(); E; E = E->next()) {
		ids.push_back(E->key());
	}
	Vector<int> gone;
	for (int i = 0; i < ids.size(); i++) {
		if (!_peers.has(ids[i])) {
			continue;
		}
		Ref<WSLPeer> peer = _peers[ids[i]];
		peer->poll();
		if (!peer->is_connected_to_host()) {
			_on_disconnect(ids[i], peer->get_close_code() != -1);
			gone.push_back(ids[i]);
		}
	}
	for (int i = 0; i < gone.size(); i++) {
		_peers.erase(gone[i]);
	}
}

// Works on a copy: a handler run by _on_connect may stop the server, which
// empties the pending list under the loop.
void WSLServer::_poll_pending() {
	Vector<Ref<PendingPeer>> pending;
	for (List<Ref<PendingPeer>>::Element *E = _pending.front(); E; E = E->next()) {
		pending.push_back(E->get());
	}
	Vector<PendingPeer *> done;
	for (int i = 0; i < pending.size(); i++) {
		Ref<PendingPeer> ppeer = pending[i];
		Error err = ppeer->do_handshake(_protocols);
		if (err == ERR_BUSY) {
			continue;
		}
		done.push_back(ppeer.ptr());
		if (err == OK) {
			_promote(ppeer);
		}
	}
	for (List<Ref<PendingPeer>>::Element *E = _pending.front(); E;) {
		List<Ref<PendingPeer>>::Element *next = E->next();
		if (done.find(E->get().ptr()) != -1) {
			_pending.erase(E);
		}
		E = next;
	}
}

void WSLServer::_promote(Ref<PendingPeer> p_pending) {
	int32_t id = _new_peer_id();
	WSLPeer::PeerData *data = memnew(WSLPeer::PeerData);
	data->owner = this;
	data->stream = p_pending->connection;
	data->tcp = p_pending->tcp;
	data->server_side = true;
	data->peer_id = id;
	Ref<WSLPeer> ws_peer = memnew(WSLPeer);
	ws_peer->make_context(data, _in_buf_shift, _in_pkt_shift, _out_buf_shift);
	ws_peer->set_no_delay(true);
	_peers[id] = ws_peer;
	_on_connect(id, p_pending->protocol);
}

void WSLServer::_accept_new() {
	if (!_server->is_listening()) {
		return;
	}
	while (_server->is_connection_available()) {
		Ref<StreamPeerTCP> conn = _server->take_connection();
		if (conn.is_null() || is_refusing_new_connections()) {
			continue;
		}
		Ref<PendingPeer> peer = memnew(PendingPeer);
		if (private_key.is_valid() && ssl_cert.is_valid()) {
			Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
			// Without a TLS back end the creation gives null, and the
			// calls below would go through it: a crash at the first
			// client. That client is refused (its connection closes).
			if (ssl.is_null()) {
				ERR_PRINT("No TLS back end: a WebSocket client is refused.");
				continue;
			}
			ssl->set_blocking_handshake_enabled(false);
			ssl->accept_stream(conn, private_key, ssl_cert, ca_chain);
			peer->connection = ssl;
			peer->use_ssl = true;
		} else {
			peer->connection = conn;
		}
		peer->tcp = conn;
		peer->time = _now_msec();
		_pending.push_back(peer);
	}
}

void WSLServer::poll() {
	_poll_peers();
	_poll_pending();
	_accept_new();
}

bool WSLServer::is_listening() const {
	return _server->is_listening();
}

void WSLServer::stop() {
	_server->stop();
	Vector<Ref<WSLPeer>> peers;
	for (Map<int, Ref<WebSocketPeer>>::Element *E = _peers.front(); E; E = E->next()) {
		peers.push_back(E->value());
	}
	for (int i = 0; i < peers.size(); i++) {
		peers[i]->close_now();
	}
	_pending.clear();
	_peers.clear();
	_protocols = Vector<String>();
}

Ref<WebSocketPeer> WSLServer::get_peer(int p_id) const {
	ERR_FAIL_COND_V(!has_peer(p_id), NULL); // NULL: the report reads "Returned: __null"
	return _peers[p_id];
}

IP_Address WSLServer::get_peer_address(int p_peer_id) const {
	ERR_FAIL_COND_V(!has_peer(p_peer_id), IP_Address());
	return _peers[p_peer_id]->get_connected_host();
}

int WSLServer::get_peer_port(int p_peer_id) const {
	ERR_FAIL_COND_V(!has_peer(p_peer_id), 0);
	return _peers[p_peer_id]->get_connected_port();
}

void WSLServer::disconnect_peer(int p_peer_id, int p_code, String p_reason) {
	ERR_FAIL_COND(!has_peer(p_peer_id));
	get_peer(p_peer_id)->close(p_code, p_reason);
}

Error WSLServer::set_buffers(int p_in_buffer, int p_in_packets, int p_out_buffer, int p_out_packets) {
	ERR_FAIL_COND_V(_server->is_listening(), FAILED);
	_in_buf_shift = ws_buffer_shift(p_in_buffer);
	_in_pkt_shift = ws_packet_shift(p_in_packets);
	_out_buf_shift = ws_buffer_shift(p_out_buffer);
	_out_pkt_shift = ws_packet_shift(p_out_packets);
	return OK;
}

WSLServer::WSLServer() {
	_server.instance();
	set_buffers(ws_setting("network/limits/websocket_server/max_in_buffer_kb", 64),
			ws_setting("network/limits/websocket_server/max_in_packets", 1024),
			ws_setting("network/limits/websocket_server/max_out_buffer_kb", 64),
			ws_setting("network/limits/websocket_server/max_out_packets", 1024));
}

WSLServer::~WSLServer() {
	stop();
}
