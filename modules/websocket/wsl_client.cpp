/*
 * Carries a client connection from TCP connect through optional TLS and the HTTP upgrade to an
 * open WebSocket. connect_to_host checks its input, starts the TCP stream and prepares the request
 * text; the rest advances a step at a time in poll. _connection marks the stage: null when idle,
 * the TCP stream at first, then the TLS stream if one is used. Failures during polling go through
 * _fail, which resets the attempt before reporting it, and disconnect_from_host restores the idle
 * state that the next attempt needs.
 */
#include "modules/websocket/wsl_client.h"

#include "core/io/ip.h"
#include "core/io/stream_peer_ssl.h"

// Header lines are the caller's; a CR, LF or NUL inside one would let it
// add lines of its own to the request.
static bool _line_is_clean(const String &p_line) {
	for (int i = 0; i < p_line.length(); i++) {
		CharType c = p_line[i];
		if (c == '\r' || c == '\n' || c == 0) {
			return false;
		}
	}
	return true;
}

Error WSLClient::connect_to_host(String p_host, String p_path, uint16_t p_port, bool p_ssl, const Vector<String> &p_protocols, const Vector<String> &p_custom_headers) {
	ERR_FAIL_COND_V(_connection.is_valid(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V_MSG(!_line_is_clean(p_host) || !_line_is_clean(p_path), ERR_INVALID_PARAMETER, "Line breaks in the WebSocket host or path.");
	for (int i = 0; i < p_protocols.size(); i++) {
		ERR_FAIL_COND_V_MSG(!_line_is_clean(p_protocols[i]), ERR_INVALID_PARAMETER, "Bad WebSocket sub-protocol.");
	}
	for (int i = 0; i < p_custom_headers.size(); i++) {
		ERR_FAIL_COND_V_MSG(!_line_is_clean(p_custom_headers[i]), ERR_INVALID_PARAMETER, "Line breaks in a WebSocket header.");
	}

	_peer = Ref<WSLPeer>(memnew(WSLPeer));
	IP_Address addr;
	if (p_host.is_valid_ip_address()) {
		addr = IP_Address(p_host);
	} else {
		addr = IP::get_singleton()->resolve_hostname(p_host);
	}
	ERR_FAIL_COND_V(!addr.is_valid(), ERR_INVALID_PARAMETER);

	String port = "";
	// The default port is left out of the Host header: 80 without TLS and 443 with it add nothing,
	// while 443 without TLS gives ":443".
	if ((p_port != 80 && !p_ssl) || (p_ssl && p_port != 443)) {
		port = ":" + itos(p_port);
	}
	Error err = _tcp->connect_to_host(addr, p_port);
	if (err != OK) {
		_tcp->disconnect_from_host();
		_on_error();
		return err;
	}
	_connection = _tcp;
	_use_ssl = p_ssl;
	_host = p_host;
	_protocols = Vector<String>();
	for (int i = 0; i < p_protocols.size(); i++) {
		// Trimmed copies are kept because the server's chosen protocol is later compared against
		// this list.
		_protocols.push_back(p_protocols[i].strip_edges());
	}
	// A fresh random nonce per attempt, from the strong source: a generator
	// seeded with the clock would give every attempt of the same second the
	// same key, and anyone who knows the time could predict it.
	_key = WebSocketHandshake::generate_key();

	String request = "GET " + p_path + " HTTP/1.1\r\n";
	request += "Host: " + p_host + port + "\r\n";
	request += "Upgrade: websocket\r\n";
	request += "Connection: Upgrade\r\n";
	request += "Sec-WebSocket-Key: " + _key + "\r\n";
	request += "Sec-WebSocket-Version: 13\r\n";
	if (p_protocols.size() > 0) {
		request += "Sec-WebSocket-Protocol: ";
		for (int i = 0; i < p_protocols.size(); i++) {
			request += (i > 0 ? "," : "") + p_protocols[i];
		}
		request += "\r\n";
	}
	for (int i = 0; i < p_custom_headers.size(); i++) {
		request += p_custom_headers[i] + "\r\n";
	}
	request += "\r\n";
	_request = request.utf8();
	return OK;
}

void WSLClient::_fail() {
	// The reset comes first, so code run by _on_error finds _connection null and connect_to_host
	// would not refuse a new attempt.
	disconnect_from_host();
	_on_error();
}

void WSLClient::_do_handshake() {
	// A partial write resumes on the next poll: if 150 of 200 bytes went out, the next call sends
	// 50 from offset 150. Reading starts only in a poll after the last byte is written.
	if (_requested < _request.length()) {
		int sent = 0;
		Error err = _connection->put_partial_data((const uint8_t *)_request.get_data() + _requested, _request.length() - _requested, sent);
		if (err != OK) {
			_fail();
			return;
		}
		_requested += sent;
		return;
	}
	while (_resp_pos < WS_HANDSHAKE_MAX) {
		int read = 0;
		Error err = _connection->get_partial_data(&_response[_resp_pos], 1, read);
		if (err != OK) {
			_fail();
			return;
		}
		// Nothing has arrived yet; _resp_pos keeps the place until the next poll.
		if (read == 0) {
			return;
		}
		// _resp_pos is still the index of the byte just read, so the last four bytes start at
		// _resp_pos - 3. If the empty line ends at index 99, the head passed on is the 96 bytes
		// before index 96.
		if (_resp_pos > 3 && !memcmp(&_response[_resp_pos - 3], "\r\n\r\n", 4)) {
			String protocol;
			bool ok = WebSocketHandshake::verify_response((const char *)_response, _resp_pos - 3, _key, _protocols, protocol);
			if (!ok) {
				_fail();
				ERR_FAIL();
			}
			WSLPeer::PeerData *data = memnew(WSLPeer::PeerData);
			data->owner = this;
			data->stream = _connection;
			data->tcp = _tcp;
			data->peer_id = 1;
			_peer->make_context(data, _in_buf_shift, _in_pkt_shift, _out_buf_shift);
			_peer->set_no_delay(true);
			_on_connect(protocol);
			return;
		}
		_resp_pos++;
	}
	_fail();
	ERR_FAIL(); // the answer head did not end within its 4096 bytes
}

void WSLClient::poll() {
	if (_peer->is_connected_to_host()) {
		_peer->poll();
		if (!_peer->is_connected_to_host()) {
			disconnect_from_host();
			// disconnect_from_host keeps _peer, so its close code can still be read here; -1
			// counts as an unclean close.
			_on_disconnect(_peer->get_close_code() != -1);
		}
		return;
	}
	if (_connection.is_null()) {
		return;
	}
	switch (_tcp->get_status()) {
		case StreamPeerTCP::STATUS_CONNECTING:
			return;
		case StreamPeerTCP::STATUS_CONNECTED:
			break;
		default:
			_fail();
			return;
	}
	if (_use_ssl) {
		Ref<StreamPeerSSL> ssl;
		// Still the bare TCP stream, so TLS hasn't begun. Once _connection is replaced below,
		// later polls take the other branch and continue the same handshake.
		if (_connection == _tcp) {
			ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
			ERR_FAIL_COND(ssl.is_null());
			ssl->set_blocking_handshake_enabled(false);
			// Given the host as the caller wrote it, not the resolved address, since certificates
			// are normally checked against the name.
			if (ssl->connect_to_stream(_tcp, verify_ssl, _host, ssl_cert) != OK) {
				_fail();
				return;
			}
			_connection = ssl;
		} else {
			ssl = _connection;
			ERR_FAIL_COND(ssl.is_null());
			ssl->poll();
		}
		if (ssl->get_status() == StreamPeerSSL::STATUS_HANDSHAKING) {
			return;
		}
		if (ssl->get_status() != StreamPeerSSL::STATUS_CONNECTED) {
			_fail();
			return;
		}
	}
	_do_handshake();
}

Ref<WebSocketPeer> WSLClient::get_peer(int p_peer_id) const {
	ERR_FAIL_COND_V(p_peer_id != 1, NULL); // NULL: the report reads "Returned: __null"
	return _peer;
}

WSLClient::ConnectionStatus WSLClient::get_connection_status() const {
	if (_peer->is_connected_to_host()) {
		return CONNECTION_CONNECTED;
	}
	if (_tcp->is_connected_to_host()) {
		return CONNECTION_CONNECTING;
	}
	return CONNECTION_DISCONNECTED;
}

void WSLClient::disconnect_from_host(int p_code, String p_reason) {
	_peer->close(p_code, p_reason);
	_connection = Ref<StreamPeer>();
	_tcp = Ref<StreamPeerTCP>(memnew(StreamPeerTCP));
	_key = "";
	_host = "";
	_protocols = Vector<String>();
	_use_ssl = false;
	_request = CharString();
	// Both positions must return to zero with their buffers, or the next attempt would skip the
	// start of its request or misplace the answer.
	_requested = 0;
	memset(_response, 0, sizeof(_response));
	_resp_pos = 0;
}

IP_Address WSLClient::get_connected_host() const {
	ERR_FAIL_COND_V(!_peer->is_connected_to_host(), IP_Address());
	return _peer->get_connected_host();
}

uint16_t WSLClient::get_connected_port() const {
	ERR_FAIL_COND_V(!_peer->is_connected_to_host(), 0);
	return _peer->get_connected_port();
}

Error WSLClient::set_buffers(int p_in_buffer, int p_in_packets, int p_out_buffer, int p_out_packets) {
	// Refused during an attempt or open connection, as the sizes are handed to the peer once, when
	// the upgrade succeeds.
	ERR_FAIL_COND_V(_connection.is_valid(), FAILED);
	// 64 KiB gives shift 16, or 65536 bytes; 100 KiB rounds up to shift 17, or 128 KiB.
	_in_buf_shift = ws_buffer_shift(p_in_buffer);
	_in_pkt_shift = ws_packet_shift(p_in_packets);
	_out_buf_shift = ws_buffer_shift(p_out_buffer);
	_out_pkt_shift = ws_packet_shift(p_out_packets);
	return OK;
}

WSLClient::WSLClient() {
	set_buffers(ws_setting("network/limits/websocket_client/max_in_buffer_kb", 64),
			ws_setting("network/limits/websocket_client/max_in_packets", 1024),
			ws_setting("network/limits/websocket_client/max_out_buffer_kb", 64),
			ws_setting("network/limits/websocket_client/max_out_packets", 1024));
	// Both objects must exist before the reset below, which calls close on the peer.
	_peer = Ref<WSLPeer>(memnew(WSLPeer));
	_tcp = Ref<StreamPeerTCP>(memnew(StreamPeerTCP));
	disconnect_from_host();
}

WSLClient::~WSLClient() {
	// A caller may still hold this peer from get_peer, and its data names this client as owner, so
	// it is closed and detached before the client goes away.
	_peer->close_now();
	_peer->detach();
	disconnect_from_host();
}
