#include "core/io/http_client.h"

#include "core/base/os_core.h"
#include "core/base/version.h"
#include "core/io/stream_peer_ssl.h"
#include "core/object/class_db.h"
#include "core/variant/variant.h"

#include <cstdint>
#include <cstring>

const char *HTTPClient::_methods[METHOD_MAX] = {
	"GET",
	"HEAD",
	"POST",
	"PUT",
	"DELETE",
	"OPTIONS",
	"TRACE",
	"CONNECT",
	"PATCH"
};

// Text that may go on a request line or header line as is. A path or header
// from a game's data or a peer holding CR or LF would end its line early and
// add lines of its own to the request: headers the caller never set, or a
// second request smuggled behind the first (NUL cuts the line for many
// servers). Such text is refused, not sent.
static bool _is_line_safe(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		CharType c = p_text[i];
		if (c == '\r' || c == '\n' || c == 0) {
			return false;
		}
	}
	return true;
}

static bool _ends_with(const Vector<uint8_t> &p_bytes, const char *p_tail) {
	int n = strlen(p_tail);
	if (p_bytes.size() < n) {
		return false;
	}
	return memcmp(p_bytes.ptr() + p_bytes.size() - n, p_tail, n) == 0;
}

Error HTTPClient::connect_to_host(const String &p_host, int p_port, bool p_ssl, bool p_verify_host) {
	close();
	conn_port = p_port;
	conn_host = p_host;
	verify_host = p_verify_host;
	use_ssl = p_ssl;
	String host_lower = conn_host.to_lower();
	if (host_lower.begins_with("http://")) {
		conn_host = conn_host.substr(7, conn_host.length() - 7);
	} else if (host_lower.begins_with("https://")) {
		use_ssl = true;
		conn_host = conn_host.substr(8, conn_host.length() - 8);
	}
	ERR_FAIL_COND_V(conn_host.length() < HOST_MIN_LEN, ERR_INVALID_PARAMETER);
	if (conn_port < 0) {
		conn_port = use_ssl ? 443 : 80;
	}
	connection = tcp_connection;
	own_transport = true;
	if (conn_host.is_valid_ip_address()) {
		Error err = tcp_connection->connect_to_host(IP_Address(conn_host), conn_port);
		status = err ? STATUS_CANT_CONNECT : STATUS_CONNECTING;
		return err;
	}
	resolving = IP::get_singleton()->resolve_hostname_queue_item(conn_host);
	status = STATUS_RESOLVING;
	return OK;
}

void HTTPClient::set_connection(const Ref<StreamPeer> &p_connection) {
	ERR_FAIL_COND(p_connection.is_null());
	if (connection == p_connection.ptr()) {
		return;
	}
	close();
	connection = p_connection;
	own_transport = false;
	status = STATUS_CONNECTED;
}

Ref<StreamPeerTCP> HTTPClient::_transport() const {
	if (own_transport) {
		return tcp_connection;
	}
	return connection; // a caller's TCP stream, or null for any other kind
}

// Waits at most WAIT_SLICE_MSEC for the transport to be ready. A caller's
// stream that is not TCP has no socket to wait on: it gets a short pause.
Error HTTPClient::_wait_ready(NetSocket::PollType p_type) {
	Ref<StreamPeerTCP> tcp = _transport();
	if (tcp.is_null()) {
		OSCore::get_singleton()->delay_usec(1000);
		return OK;
	}
	Error err = tcp->wait(p_type, WAIT_SLICE_MSEC);
	return err == FAILED ? ERR_CONNECTION_ERROR : OK;
}

Error HTTPClient::_send_request(Method p_method, const String &p_url, const Vector<String> &p_headers, const uint8_t *p_body, int p_body_size, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	ERR_FAIL_INDEX_V(p_method, METHOD_MAX, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!p_url.begins_with("/"), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(connection.is_null(), ERR_INVALID_DATA);
	ERR_FAIL_COND_V_MSG(!_is_line_safe(p_url), ERR_INVALID_PARAMETER, "The request path holds a line break or NUL.");
	for (int i = 0; i < p_headers.size(); i++) {
		ERR_FAIL_COND_V_MSG(!_is_line_safe(p_headers[i]), ERR_INVALID_PARAMETER, "A request header line holds a line break or NUL.");
	}

	String request = String(_methods[p_method]) + " " + p_url + " HTTP/1.1\r\n";
	bool default_port = (conn_port == 80 && !use_ssl) || (conn_port == 443 && use_ssl);
	request += "Host: " + conn_host + (default_port ? String() : ":" + itos(conn_port)) + "\r\n";
	bool add_clen = p_body_size > 0;
	bool add_uagent = true;
	bool add_accept = true;
	for (int i = 0; i < p_headers.size(); i++) {
		request += p_headers[i] + "\r\n";
		String lower = p_headers[i].to_lower();
		add_clen = add_clen && !lower.begins_with("content-length:");
		add_uagent = add_uagent && !lower.begins_with("user-agent:");
		add_accept = add_accept && !lower.begins_with("accept:");
	}
	if (add_clen) {
		request += "Content-Length: " + itos(p_body_size) + "\r\n";
	}
	if (add_uagent) {
		String platform = platform_name_func ? platform_name_func() : String("X11");
		request += "User-Agent: QuovenEngine/" + String(VERSION_FULL_BUILD) + " (" + platform + ")\r\n";
	}
	if (add_accept) {
		request += "Accept: */*\r\n";
	}
	request += "\r\n";

	CharString head = request.utf8();
	Vector<uint8_t> data;
	data.resize(head.length() + p_body_size);
	memcpy(data.ptrw(), head.get_data(), head.length());
	if (p_body_size > 0) {
		memcpy(data.ptrw() + head.length(), p_body, p_body_size);
	}
	Error err = _write_request(data.ptr(), data.size());
	if (err) {
		close();
		status = STATUS_CONNECTION_ERROR;
		return err;
	}
	status = STATUS_REQUESTING;
	head_request = p_method == METHOD_HEAD;
	return OK;
}

// Writes the whole request. A server that stops reading must not hold the
// caller for ever: the write gives up when another thread interrupts a
// blocking client, or once the server has taken nothing for
// WRITE_STALL_USEC.
Error HTTPClient::_write_request(const uint8_t *p_data, int p_size) {
	OSCore *os = OSCore::get_singleton();
	uint64_t last_progress = os->get_ticks_usec();
	int done = 0;
	while (done < p_size) {
		int sent = 0;
		Error err = connection->put_partial_data(p_data + done, p_size - done, sent);
		if (err != OK) {
			return err;
		}
		done += sent;
		if (sent > 0) {
			last_progress = os->get_ticks_usec();
			continue;
		}
		if (blocking && blocking_interrupted) {
			return FAILED; // the request was cancelled
		}
		if (os->get_ticks_usec() - last_progress > WRITE_STALL_USEC) {
			ERR_PRINT("HTTP request not sent: the server took none of it for " + itos(WRITE_STALL_USEC / 1000000) + " seconds.");
			return ERR_TIMEOUT;
		}
		// The socket buffers are full: the server is behind.
		err = _wait_ready(NetSocket::POLL_TYPE_OUT);
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

Error HTTPClient::request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	PoolVector<uint8_t>::Read r = p_body.read();
	return _send_request(p_method, p_url, p_headers, p_body.size() ? r.ptr() : nullptr, p_body.size(), "request_raw");
}

Error HTTPClient::_request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	return request_raw(p_method, p_url, p_headers, p_body);
}

Error HTTPClient::request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body) {
	CharString body = p_body.utf8();
	return _send_request(p_method, p_url, p_headers, (const uint8_t *)body.get_data(), body.length(), "request");
}

Error HTTPClient::get_response_headers(List<String> *r_response) {
	if (!response_headers.size()) {
		return ERR_INVALID_PARAMETER;
	}
	for (int i = 0; i < response_headers.size(); i++) {
		r_response->push_back(response_headers[i]);
	}
	response_headers.resize(0);
	return OK;
}

void HTTPClient::close() {
	if (tcp_connection->get_status() != StreamPeerTCP::STATUS_NONE) {
		tcp_connection->disconnect_from_host();
	}
	connection.unref();
	status = STATUS_DISCONNECTED;
	head_request = false;
	if (resolving != IP::RESOLVER_INVALID_ID) {
		IP::get_singleton()->erase_resolve_item(resolving);
		resolving = IP::RESOLVER_INVALID_ID;
	}
	response_headers.resize(0);
	response_str.resize(0);
	chunk.resize(0);
	chunk_trailer_part = false;
	chunk_left = 0;
	body_size = -1;
	body_left = 0;
	read_until_eof = false;
	response_num = 0;
	ssl_handshake_started = false;
}

// A number of decimal digits only, at most p_max; false for anything else
// (a sign, a space, no digit at all, or a value past p_max).
static bool _parse_decimal(const String &p_text, int64_t p_max, int64_t &r_value) {
	if (p_text.empty()) {
		return false;
	}
	int64_t value = 0;
	for (int i = 0; i < p_text.length(); i++) {
		const CharType c = p_text[i];
		if (c < '0' || c > '9' || value > (p_max - (c - '0')) / 10) {
			return false;
		}
		value = value * 10 + (c - '0');
	}
	r_value = value;
	return true;
}

// A malformed length fails the whole response: read as some number anyway
// (a negative one as no length, "5x" as five bytes, "1, 5" as fifteen), a
// broken body would pass for a whole one. Two Content-Length lines that
// differ fail too: taking either one, the client and a proxy in between can
// disagree on where the body ends, and the bytes past it pass for the
// answer to the next request. A first line that does not begin with "HTTP"
// (a stream server's "ICY 200 OK") is a header line, and the code stays 200.
bool HTTPClient::_parse_response_head() {
	String text;
	text.parse_utf8((const char *)response_str.ptr(), response_str.size());
	Vector<String> lines = text.split("\n");
	chunked = false;
	chunk_left = 0;
	chunk_trailer_part = false;
	chunk.resize(0); // a chunked body abandoned earlier must not bleed into this one
	body_size = -1;
	body_left = 0;
	read_until_eof = false;
	response_str.resize(0);
	response_headers.resize(0);
	response_num = RESPONSE_OK;
	bool keep_alive = true;
	for (int i = 0; i < lines.size(); i++) {
		String s = lines[i].strip_edges();
		String l = s.to_lower();
		if (l.length() == 0) {
			continue;
		}
		if (l.begins_with("content-length:")) {
			int64_t length = 0;
			// Read as some number, a malformed length gave a wrong body: a
			// negative one none at all, "5x" five bytes.
			if (!_parse_decimal(l.substr(l.find(":") + 1, l.length()).strip_edges(), INT64_MAX, length)) {
				ERR_PRINT("HTTP Invalid Content-Length");
				return false;
			}
			// Of two lengths the later one was read, so a peer could slip a
			// second answer past a proxy that reads the first.
			if (body_size != -1 && length != body_size) {
				ERR_PRINT("HTTP Differing Content-Length lines");
				return false;
			}
			body_size = length;
			body_left = body_size;
		} else if (l.begins_with("transfer-encoding:")) {
			String encoding = s.substr(s.find(":") + 1, s.length()).strip_edges();
			if (encoding == "chunked") {
				chunked = true;
			}
		} else if (l.begins_with("connection: close")) {
			keep_alive = false;
		}
		if (i == 0 && lines[i].begins_with("HTTP")) {
			// The code is the second field read as an integer: "200OK" reads
			// 200, "2O0" 20, a field without digits 0 and an overlong one
			// 2147483647. None of these passes a failure for a success, so
			// the answer is not refused for the form of its code.
			response_num = s.get_slicec(' ', 1).to_int();
			continue;
		}
		response_headers.push_back(s);
	}
	if (head_request) {
		body_size = 0;
		body_left = 0;
		status = STATUS_BODY;
	} else if (body_size != -1 || chunked) {
		status = STATUS_BODY;
	} else if (keep_alive) {
		status = STATUS_CONNECTED;
	} else {
		read_until_eof = true;
		status = STATUS_BODY;
	}
	return true;
}

Error HTTPClient::poll() {
	switch (status) {
		case STATUS_RESOLVING: {
			ERR_FAIL_COND_V(resolving == IP::RESOLVER_INVALID_ID, ERR_BUG);
			IP::ResolverStatus rstatus = IP::get_singleton()->get_resolve_item_status(resolving);
			if (rstatus == IP::RESOLVER_STATUS_WAITING) {
				return OK;
			}
			if (rstatus == IP::RESOLVER_STATUS_DONE) {
				IP_Address host = IP::get_singleton()->get_resolve_item_address(resolving);
				Error err = tcp_connection->connect_to_host(host, conn_port);
				IP::get_singleton()->erase_resolve_item(resolving);
				resolving = IP::RESOLVER_INVALID_ID;
				status = err ? STATUS_CANT_CONNECT : STATUS_CONNECTING;
				return err;
			}
			IP::get_singleton()->erase_resolve_item(resolving);
			resolving = IP::RESOLVER_INVALID_ID;
			close();
			status = STATUS_CANT_RESOLVE;
			return ERR_CANT_RESOLVE;
		}
		case STATUS_CANT_RESOLVE:
			return ERR_CANT_RESOLVE;
		case STATUS_CONNECTING: {
			StreamPeerTCP::Status s = tcp_connection->get_status();
			if (s == StreamPeerTCP::STATUS_CONNECTING) {
				return OK;
			}
			if (s != StreamPeerTCP::STATUS_CONNECTED) {
				close();
				status = STATUS_CANT_CONNECT;
				return ERR_CANT_CONNECT;
			}
			if (!use_ssl) {
				status = STATUS_CONNECTED;
				return OK;
			}
			Ref<StreamPeerSSL> ssl;
			if (!ssl_handshake_started) {
				ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
				Error err = ssl.is_valid() ? OK : ERR_UNAVAILABLE;
				if (ssl.is_valid()) {
					ssl->set_blocking_handshake_enabled(false);
					err = ssl->connect_to_stream(tcp_connection, verify_host, conn_host);
				}
				if (err != OK) {
					close();
					status = STATUS_SSL_HANDSHAKE_ERROR;
					return ERR_CANT_CONNECT;
				}
				connection = ssl;
				ssl_handshake_started = true;
			} else {
				ssl = connection;
				if (ssl.is_null()) {
					close();
					status = STATUS_SSL_HANDSHAKE_ERROR;
					return ERR_CANT_CONNECT;
				}
				ssl->poll();
			}
			if (ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED) {
				ssl_handshake_started = false;
				status = STATUS_CONNECTED;
				return OK;
			}
			if (ssl->get_status() != StreamPeerSSL::STATUS_HANDSHAKING) {
				close();
				status = STATUS_SSL_HANDSHAKE_ERROR;
				return ERR_CANT_CONNECT;
			}
			return OK;
		}
		case STATUS_CANT_CONNECT:
			return ERR_CANT_CONNECT;
		case STATUS_BODY:
		case STATUS_CONNECTED: {
			bool still_connected;
			bool closed_in_order = false;
			if (use_ssl) {
				Ref<StreamPeerSSL> ssl = connection;
				if (ssl.is_null()) {
					status = STATUS_CONNECTION_ERROR;
					return ERR_CONNECTION_ERROR;
				}
				// A body without a length is left to the read that meets its
				// end: the read tells the server's close-notify (the body's
				// end) from a cut, while a TLS stream whose poll met either
				// reads disconnected alike. Taken for a cut, a close-notify
				// the poll met first failed a whole body; taken for the end,
				// a cut passed a part for the whole.
				if (status != STATUS_BODY || !read_until_eof) {
					ssl->poll();
				}
				still_connected = ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED;
			} else {
				const StreamPeerTCP::Status tcp_status = tcp_connection->get_status();
				still_connected = tcp_status == StreamPeerTCP::STATUS_CONNECTED;
				// A reset leaves the peer in error; the end of the stream leaves it closed.
				closed_in_order = own_transport && tcp_status == StreamPeerTCP::STATUS_NONE;
			}
			if (!still_connected) {
				if (status == STATUS_BODY && read_until_eof && closed_in_order) {
					// The server's close is the end of a body without a
					// length, as when a read meets it: taken for an error,
					// every such body would read as failed though whole.
					close();
					return OK;
				}
				status = STATUS_CONNECTION_ERROR;
				return ERR_CONNECTION_ERROR;
			}
			return OK;
		}
		case STATUS_REQUESTING: {
			while (true) {
				uint8_t byte;
				int rec = 0;
				Error err = _get_http_data(&byte, 1, rec);
				if (err != OK) {
					close();
					status = STATUS_CONNECTION_ERROR;
					return ERR_CONNECTION_ERROR;
				}
				if (rec == 0) {
					return OK;
				}
				response_str.push_back(byte);
				if (response_str.size() > RESPONSE_HEAD_MAX) {
					ERR_PRINT("HTTP response head too long.");
					close();
					status = STATUS_CONNECTION_ERROR;
					return ERR_CONNECTION_ERROR;
				}
				if (_ends_with(response_str, "\n\n") || _ends_with(response_str, "\r\n\r\n")) {
					if (!_parse_response_head()) {
						// Where its body ends is unknown: the connection cannot serve another request.
						close();
						status = STATUS_CONNECTION_ERROR;
						return ERR_CONNECTION_ERROR;
					}
					return OK;
				}
			}
		}
		case STATUS_DISCONNECTED:
			return ERR_UNCONFIGURED;
		case STATUS_CONNECTION_ERROR:
		case STATUS_SSL_HANDSHAKE_ERROR:
			return ERR_CONNECTION_ERROR;
	}
	return OK;
}

PoolStringArray HTTPClient::_get_response_headers() {
	List<String> lines;
	get_response_headers(&lines);
	PoolStringArray ret;
	for (List<String>::Element *E = lines.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

Dictionary HTTPClient::_get_response_headers_as_dictionary() {
	List<String> lines;
	get_response_headers(&lines);
	Dictionary ret;
	for (List<String>::Element *E = lines.front(); E; E = E->next()) {
		const String &s = E->get();
		int sp = s.find(":");
		if (sp == -1) {
			continue;
		}
		ret[s.substr(0, sp).strip_edges()] = s.substr(sp + 1, s.length()).strip_edges();
	}
	return ret;
}

void HTTPClient::_fail_chunk(const char *p_message) {
	QV_REPORTS_AS("read_response_body_chunk"); // its chunked reading
	ERR_PRINT(p_message);
	status = STATUS_CONNECTION_ERROR;
}

static int _hex_digit(uint8_t c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

PoolVector<uint8_t> HTTPClient::_read_chunked_body(Error &r_err) {
	while (true) {
		if (chunk_trailer_part) {
			uint8_t b;
			int rec = 0;
			r_err = _get_http_data(&b, 1, rec);
			if (rec == 0) {
				break;
			}
			chunk.push_back(b);
			if (chunk.size() > 1 && _ends_with(chunk, "\r\n")) {
				bool empty_line = chunk.size() == 2;
				chunk.resize(0);
				if (empty_line) {
					chunk_trailer_part = false;
					status = STATUS_CONNECTED;
					break;
				}
			} else if (chunk.size() > RESPONSE_HEAD_MAX) {
				// A trailer line is gathered until its line end: one that never
				// ends would grow our memory for as long as the peer sends.
				_fail_chunk("HTTP chunk trailer too long.");
				break;
			}
		} else if (chunk_left == 0) {
			uint8_t b;
			int rec = 0;
			r_err = _get_http_data(&b, 1, rec);
			if (rec == 0) {
				break;
			}
			chunk.push_back(b);
			if (chunk.size() > CHUNK_LINE_MAX) {
				_fail_chunk("HTTP Invalid chunk hex len");
				break;
			}
			if (chunk.size() > 2 && _ends_with(chunk, "\r\n")) {
				int64_t len = 0;
				bool bad = false;
				for (int i = 0; i < chunk.size() - 2; i++) {
					int d = _hex_digit(chunk[i]);
					if (d < 0) {
						_fail_chunk("HTTP Chunk len not in hex!!");
						bad = true;
						break;
					}
					len = len * 16 + d;
					if (len > CHUNK_SIZE_MAX) {
						_fail_chunk("HTTP Chunk too big!! >16mb");
						bad = true;
						break;
					}
				}
				if (bad) {
					break;
				}
				chunk.resize(0);
				if (len == 0) {
					chunk_trailer_part = true;
					break;
				}
				if (chunk.resize(int(len) + 2) != OK) {
					// A size the server chose that the allocator refuses (the
					// array reports it): the body cannot be followed further.
					r_err = ERR_OUT_OF_MEMORY;
					break;
				}
				chunk_left = int(len) + 2;
			}
		} else {
			int rec = 0;
			r_err = _get_http_data(chunk.ptrw() + chunk.size() - chunk_left, chunk_left, rec);
			if (rec == 0) {
				break;
			}
			chunk_left -= rec;
			if (chunk_left > 0) {
				break;
			}
			if (!_ends_with(chunk, "\r\n")) {
				_fail_chunk("HTTP Invalid chunk terminator (not \\r\\n)");
				break;
			}
			// A chunk holds at least one byte and its CR LF here.
			const int data_len = chunk.size() - 2;
			PoolVector<uint8_t> ret;
			ret.resize(MAX(data_len, 0));
			if (data_len > 0) {
				PoolVector<uint8_t>::Write w = ret.write();
				memcpy(w.ptr(), chunk.ptr(), size_t(data_len));
			}
			chunk.resize(0);
			return ret;
		}
	}
	return PoolVector<uint8_t>();
}

PoolVector<uint8_t> HTTPClient::_read_plain_body(Error &r_err) {
	int64_t to_read = read_until_eof ? read_chunk_size : MIN(body_left, int64_t(read_chunk_size));
	PoolVector<uint8_t> ret;
	if (ret.resize(int(to_read)) != OK) {
		// Refused, and reported, by the array: the body cannot be read on
		// (a caller reads until the status leaves STATUS_BODY), so the
		// connection ends as a chunk that cannot be held ends it.
		r_err = ERR_OUT_OF_MEMORY;
		return ret;
	}
	int total = 0;
	{
		PoolVector<uint8_t>::Write w = ret.write();
		while (to_read > 0) {
			int rec = 0;
			r_err = _get_http_data(w.ptr() + total, int(to_read), rec);
			if (rec <= 0) {
				break;
			}
			total += rec;
			to_read -= rec;
			if (!read_until_eof) {
				body_left -= rec;
			}
			if (r_err != OK) {
				break;
			}
		}
	}
	if (total != ret.size()) {
		ret.resize(total);
	}
	return ret;
}

PoolVector<uint8_t> HTTPClient::read_response_body_chunk() {
	ERR_FAIL_COND_V(status != STATUS_BODY, PoolByteArray());
	Error err = OK;
	PoolVector<uint8_t> ret = chunked ? _read_chunked_body(err) : _read_plain_body(err);
	if (err != OK) {
		// The server's close leaves the client disconnected, but not inside
		// a chunked body. A sized body cut short is told by the count of its
		// bytes against the length the head declared (HTTPRequest, its count
		// short, reports no success). A chunked body has no length to count
		// against, and to HTTPRequest a client left disconnected is a body
		// the close has ended: the chunks before the cut would pass for the
		// whole answer.
		const bool closed = err == ERR_FILE_EOF && !chunked;
		close();
		status = closed ? STATUS_DISCONNECTED : STATUS_CONNECTION_ERROR;
	} else if (body_left == 0 && !chunked && !read_until_eof) {
		status = STATUS_CONNECTED;
	}
	return ret;
}

Error HTTPClient::_get_http_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if (!blocking) {
		return connection->get_partial_data(p_buffer, p_bytes, r_received);
	}
	r_received = 0;
	if (p_bytes <= 0) {
		return ERR_FILE_EOF;
	}
	int left = p_bytes;
	while (left > 0 && !blocking_interrupted) {
		int read = 0;
		Error err = connection->get_partial_data(p_buffer + r_received, left, read);
		r_received += read;
		if (err != OK) {
			return err;
		}
		left -= read;
		if (read == 0 && !blocking_interrupted) {
			err = _wait_ready(NetSocket::POLL_TYPE_IN);
			if (err != OK) {
				return err;
			}
		}
	}
	return OK;
}

void HTTPClient::set_read_chunk_size(int p_size) {
	ERR_FAIL_COND(p_size < 256 || p_size > (1 << 24));
	read_chunk_size = p_size;
}

String HTTPClient::query_string_from_dict(const Dictionary &p_dict) {
	String query;
	Array keys = p_dict.keys();
	for (int i = 0; i < keys.size(); ++i) {
		String encoded_key = String(keys[i]).http_escape();
		Variant value = p_dict[keys[i]];
		switch (value.get_type()) {
			case Variant::ARRAY: {
				Array values = value;
				for (int j = 0; j < values.size(); ++j) {
					query += "&" + encoded_key + "=" + String(values[j]).http_escape();
				}
				break;
			}
			case Variant::NIL:
				query += "&" + encoded_key;
				break;
			default:
				query += "&" + encoded_key + "=" + String(value).http_escape();
				break;
		}
	}
	return query.substr(1, query.length());
}

void HTTPClient::_bind_methods() {
	ClassDB::bind_method("connect_to_host", &HTTPClient::connect_to_host, -1, false, true);
	ClassDB::bind_method("set_connection", &HTTPClient::set_connection);
	ClassDB::bind_method("get_connection", &HTTPClient::get_connection);
	ClassDB::bind_method("request_raw", &HTTPClient::_request_raw);
	ClassDB::bind_method("request", &HTTPClient::request, String());
	ClassDB::bind_method("close", &HTTPClient::close);
	ClassDB::bind_method("has_response", &HTTPClient::has_response);
	ClassDB::bind_method("is_response_chunked", &HTTPClient::is_response_chunked);
	ClassDB::bind_method("get_response_code", &HTTPClient::get_response_code);
	ClassDB::bind_method("get_response_headers", &HTTPClient::_get_response_headers);
	ClassDB::bind_method("get_response_headers_as_dictionary", &HTTPClient::_get_response_headers_as_dictionary);
	ClassDB::bind_method("get_response_body_length", &HTTPClient::get_response_body_length);
	ClassDB::bind_method("read_response_body_chunk", &HTTPClient::read_response_body_chunk);
	ClassDB::bind_method("set_read_chunk_size", &HTTPClient::set_read_chunk_size);
	ClassDB::bind_method("get_read_chunk_size", &HTTPClient::get_read_chunk_size);
	ClassDB::bind_method("set_blocking_mode", &HTTPClient::set_blocking_mode);
	ClassDB::bind_method("is_blocking_mode_enabled", &HTTPClient::is_blocking_mode_enabled);
	ClassDB::bind_method("get_status", &HTTPClient::get_status);
	ClassDB::bind_method("poll", &HTTPClient::poll);
	ClassDB::bind_method("query_string_from_dict", &HTTPClient::query_string_from_dict);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "blocking_mode_enabled"), "set_blocking_mode", "is_blocking_mode_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "connection", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_connection", "get_connection");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "read_chunk_size", PROPERTY_HINT_RANGE, "256,16777216"), "set_read_chunk_size", "get_read_chunk_size");

	static const struct {
		const char *name;
		int value;
	} constants[] = {
#define QV_HTTP_CONSTANT(m_name) { #m_name, m_name },
		QV_HTTP_CONSTANT(METHOD_GET) QV_HTTP_CONSTANT(METHOD_HEAD) QV_HTTP_CONSTANT(METHOD_POST) QV_HTTP_CONSTANT(METHOD_PUT)
		QV_HTTP_CONSTANT(METHOD_DELETE) QV_HTTP_CONSTANT(METHOD_OPTIONS) QV_HTTP_CONSTANT(METHOD_TRACE) QV_HTTP_CONSTANT(METHOD_CONNECT)
		QV_HTTP_CONSTANT(METHOD_PATCH) QV_HTTP_CONSTANT(METHOD_MAX)
		QV_HTTP_CONSTANT(STATUS_DISCONNECTED) QV_HTTP_CONSTANT(STATUS_RESOLVING) QV_HTTP_CONSTANT(STATUS_CANT_RESOLVE)
		QV_HTTP_CONSTANT(STATUS_CONNECTING) QV_HTTP_CONSTANT(STATUS_CANT_CONNECT) QV_HTTP_CONSTANT(STATUS_CONNECTED)
		QV_HTTP_CONSTANT(STATUS_REQUESTING) QV_HTTP_CONSTANT(STATUS_BODY) QV_HTTP_CONSTANT(STATUS_CONNECTION_ERROR)
		QV_HTTP_CONSTANT(STATUS_SSL_HANDSHAKE_ERROR)
		QV_HTTP_CONSTANT(RESPONSE_CONTINUE) QV_HTTP_CONSTANT(RESPONSE_SWITCHING_PROTOCOLS) QV_HTTP_CONSTANT(RESPONSE_PROCESSING)
		QV_HTTP_CONSTANT(RESPONSE_OK) QV_HTTP_CONSTANT(RESPONSE_CREATED) QV_HTTP_CONSTANT(RESPONSE_ACCEPTED)
		QV_HTTP_CONSTANT(RESPONSE_NON_AUTHORITATIVE_INFORMATION) QV_HTTP_CONSTANT(RESPONSE_NO_CONTENT)
		QV_HTTP_CONSTANT(RESPONSE_RESET_CONTENT) QV_HTTP_CONSTANT(RESPONSE_PARTIAL_CONTENT) QV_HTTP_CONSTANT(RESPONSE_MULTI_STATUS)
		QV_HTTP_CONSTANT(RESPONSE_ALREADY_REPORTED) QV_HTTP_CONSTANT(RESPONSE_IM_USED)
		QV_HTTP_CONSTANT(RESPONSE_MULTIPLE_CHOICES) QV_HTTP_CONSTANT(RESPONSE_MOVED_PERMANENTLY) QV_HTTP_CONSTANT(RESPONSE_FOUND)
		QV_HTTP_CONSTANT(RESPONSE_SEE_OTHER) QV_HTTP_CONSTANT(RESPONSE_NOT_MODIFIED) QV_HTTP_CONSTANT(RESPONSE_USE_PROXY)
		QV_HTTP_CONSTANT(RESPONSE_SWITCH_PROXY) QV_HTTP_CONSTANT(RESPONSE_TEMPORARY_REDIRECT) QV_HTTP_CONSTANT(RESPONSE_PERMANENT_REDIRECT)
		QV_HTTP_CONSTANT(RESPONSE_BAD_REQUEST) QV_HTTP_CONSTANT(RESPONSE_UNAUTHORIZED) QV_HTTP_CONSTANT(RESPONSE_PAYMENT_REQUIRED)
		QV_HTTP_CONSTANT(RESPONSE_FORBIDDEN) QV_HTTP_CONSTANT(RESPONSE_NOT_FOUND) QV_HTTP_CONSTANT(RESPONSE_METHOD_NOT_ALLOWED)
		QV_HTTP_CONSTANT(RESPONSE_NOT_ACCEPTABLE) QV_HTTP_CONSTANT(RESPONSE_PROXY_AUTHENTICATION_REQUIRED)
		QV_HTTP_CONSTANT(RESPONSE_REQUEST_TIMEOUT) QV_HTTP_CONSTANT(RESPONSE_CONFLICT) QV_HTTP_CONSTANT(RESPONSE_GONE)
		QV_HTTP_CONSTANT(RESPONSE_LENGTH_REQUIRED) QV_HTTP_CONSTANT(RESPONSE_PRECONDITION_FAILED)
		QV_HTTP_CONSTANT(RESPONSE_REQUEST_ENTITY_TOO_LARGE) QV_HTTP_CONSTANT(RESPONSE_REQUEST_URI_TOO_LONG)
		QV_HTTP_CONSTANT(RESPONSE_UNSUPPORTED_MEDIA_TYPE) QV_HTTP_CONSTANT(RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE)
		QV_HTTP_CONSTANT(RESPONSE_EXPECTATION_FAILED) QV_HTTP_CONSTANT(RESPONSE_IM_A_TEAPOT) QV_HTTP_CONSTANT(RESPONSE_MISDIRECTED_REQUEST)
		QV_HTTP_CONSTANT(RESPONSE_UNPROCESSABLE_ENTITY) QV_HTTP_CONSTANT(RESPONSE_LOCKED) QV_HTTP_CONSTANT(RESPONSE_FAILED_DEPENDENCY)
		QV_HTTP_CONSTANT(RESPONSE_UPGRADE_REQUIRED) QV_HTTP_CONSTANT(RESPONSE_PRECONDITION_REQUIRED)
		QV_HTTP_CONSTANT(RESPONSE_TOO_MANY_REQUESTS) QV_HTTP_CONSTANT(RESPONSE_REQUEST_HEADER_FIELDS_TOO_LARGE)
		QV_HTTP_CONSTANT(RESPONSE_UNAVAILABLE_FOR_LEGAL_REASONS)
		QV_HTTP_CONSTANT(RESPONSE_INTERNAL_SERVER_ERROR) QV_HTTP_CONSTANT(RESPONSE_NOT_IMPLEMENTED) QV_HTTP_CONSTANT(RESPONSE_BAD_GATEWAY)
		QV_HTTP_CONSTANT(RESPONSE_SERVICE_UNAVAILABLE) QV_HTTP_CONSTANT(RESPONSE_GATEWAY_TIMEOUT)
		QV_HTTP_CONSTANT(RESPONSE_HTTP_VERSION_NOT_SUPPORTED) QV_HTTP_CONSTANT(RESPONSE_VARIANT_ALSO_NEGOTIATES)
		QV_HTTP_CONSTANT(RESPONSE_INSUFFICIENT_STORAGE) QV_HTTP_CONSTANT(RESPONSE_LOOP_DETECTED) QV_HTTP_CONSTANT(RESPONSE_NOT_EXTENDED)
		QV_HTTP_CONSTANT(RESPONSE_NETWORK_AUTH_REQUIRED)
#undef QV_HTTP_CONSTANT
	};
	for (const auto &c : constants) {
		ClassDB::bind_integer_constant(get_class_static(), "", c.name, c.value);
	}
}

HTTPClient::HTTPClient() {
	tcp_connection.instance();
}

HTTPClient::~HTTPClient() {
	// A query still queued would hold one of the resolver's 32 slots for good.
	if (resolving != IP::RESOLVER_INVALID_ID && IP::get_singleton()) {
		IP::get_singleton()->erase_resolve_item(resolving);
	}
}
