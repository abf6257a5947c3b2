/*
 * Makes and checks the texts of the WebSocket opening handshake for both ends, keeping no state
 * between calls. A client's key comes from generate_key, and the same key must be given to
 * verify_response with the server's answer; a server takes the key out of parse_request and
 * answers with compute_key_response. Both checks turn the head into lines, then into a header map,
 * and refuse anything longer than WS_HANDSHAKE_MAX.
 */
#include "modules/websocket/websocket_handshake.h"
#include "modules/websocket/wsl_peer.h"

#include "core/crypto/crypto_core.h"
#include "core/templates/map.h"

#include <sys/random.h>

// Fixed by the WebSocket standard (RFC 6455); with any other value the two ends would compute
// different accept keys.
static const char *WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The key is hashed as the text it was sent as, not base64-decoded first. The 20-byte digest
// becomes 28 base64 characters; a failed hash gives an empty string.
String WebSocketHandshake::compute_key_response(const String &p_key) {
	CharString text = (p_key + WS_GUID).utf8();
	uint8_t digest[20];
	if (CryptoCore::sha1((const uint8_t *)text.get_data(), text.length(), digest) != OK) {
		return String();
	}
	return CryptoCore::b64_encode_str(digest, 20);
}

bool WebSocketHandshake::random_bytes(uint8_t *p_buf, size_t p_len) {
	size_t done = 0;
	while (done < p_len) {
		// getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped.
		// On false the buffer may be partly filled and must not be used.
		ssize_t n = getrandom(p_buf + done, p_len - done, 0);
		if (n <= 0) {
			return false;
		}
		done += n;
	}
	return true;
}

// 16 random bytes give a 24-character key. An empty result means there was no randomness, so
// callers have to check for it.
String WebSocketHandshake::generate_key() {
	uint8_t raw[16];
	if (!random_bytes(raw, sizeof(raw))) {
		return String();
	}
	return CryptoCore::b64_encode_str(raw, sizeof(raw));
}

// The head as one character per byte (no UTF-8 decoding), cut at a zero.
static String _head_text(const char *p_head, int p_len) {
	String s;
	for (int i = 0; i < p_len && p_head[i]; i++) {
		// Without the uint8_t step, a byte of 0x80 or more would turn negative where char is
		// signed and become a wrong character.
		s += CharType((uint8_t)p_head[i]);
	}
	return s;
}

// Header lines after the first, names lower-cased, repeated names joined
// with ","; false (reported as p_function, the check it serves) on a line
// that is no "name: value".
static bool _read_headers(const Vector<String> &p_lines, Map<String, String> &r_headers, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	for (int i = 1; i < p_lines.size(); i++) {
		// Split at the first colon only, so "Host: example:80" keeps its port in the value. A
		// blank line has no two parts and fails the whole head.
		Vector<String> header = p_lines[i].split(":", false, 1);
		ERR_FAIL_COND_V(header.size() != 2, false);
		String name = header[0].to_lower();
		String value = header[1].strip_edges();
		if (r_headers.has(name)) {
			r_headers[name] += "," + value;
		} else {
			r_headers[name] = value;
		}
	}
	return true;
}

// r_key and r_protocol count only when this returns true: the key is already stored when the
// protocol choice can still fail.
bool WebSocketHandshake::parse_request(const char *p_head, int p_len, const Vector<String> &p_offered, String &r_key, String &r_protocol) {
	QV_REPORTS_AS("_parse_request"); // the server's request check
	ERR_FAIL_COND_V(p_len > WS_HANDSHAKE_MAX, false);
	Vector<String> lines = _head_text(p_head, p_len).split("\r\n");
	int len = lines.size();
	ERR_FAIL_COND_V(len < 4, false);
	Vector<String> req = lines[0].split(" ", false);
	if (req.size() < 3) {
		return false; // a short request line fails without a report
	}
	ERR_FAIL_COND_V(req[0] != "GET" || req[2] != "HTTP/1.1", false);
	Map<String, String> headers;
	if (!_read_headers(lines, headers, "_parse_request")) {
		return false;
	}
	ERR_FAIL_COND_V(!headers.has("upgrade") || headers["upgrade"].to_lower() != "websocket", false);
	ERR_FAIL_COND_V(!headers.has("sec-websocket-version") || headers["sec-websocket-version"].to_lower() != "13", false);
	ERR_FAIL_COND_V(!headers.has("sec-websocket-key"), false);
	// Only presence is required, since a request may list several tokens, as in "keep-alive,
	// Upgrade"; verify_response wants exactly "upgrade".
	ERR_FAIL_COND_V(!headers.has("connection"), false);
	r_key = headers["sec-websocket-key"];
	r_protocol = String();
	if (!headers.has("sec-websocket-protocol")) {
		// A client that asks for no protocol is accepted only by a server that offers none.
		return p_offered.empty();
	}
	Vector<String> asked = headers["sec-websocket-protocol"].split(",");
	// The client's order decides: with "chat" and "v2" offered, a request for "v1, v2, chat" gets
	// "v2". If nothing matches, including when the server offers none, the request fails.
	for (int i = 0; i < asked.size(); i++) {
		String proto = asked[i].strip_edges();
		if (p_offered.find(proto) != -1) {
			r_protocol = proto;
			return true;
		}
	}
	return false;
}

bool WebSocketHandshake::verify_response(const char *p_head, int p_len, const String &_key, const Vector<String> &p_requested, String &r_protocol) {
	QV_REPORTS_AS("_verify_headers"); // the client's response check
	ERR_FAIL_COND_V(p_len > WS_HANDSHAKE_MAX, false);
	Vector<String> lines = _head_text(p_head, p_len).split("\r\n");
	int len = lines.size();
	// The status line and the three required headers, Connection, Upgrade and
	// Sec-WebSocket-Accept, make four lines at least.
	ERR_FAIL_COND_V(len < 4, false);
	Vector<String> req = lines[0].split(" ", false);
	ERR_FAIL_COND_V(req.size() < 2, false);
	ERR_FAIL_COND_V(req[0] != "HTTP/1.1" || req[1] != "101", false);
	Map<String, String> headers;
	if (!_read_headers(lines, headers, "_verify_headers")) {
		return false;
	}
	ERR_FAIL_COND_V(!headers.has("connection") || headers["connection"].to_lower() != "upgrade", false);
	ERR_FAIL_COND_V(!headers.has("upgrade") || headers["upgrade"].to_lower() != "websocket", false);
	// Named as the client's peer names them, so the report reads as it always has.
	ERR_FAIL_COND_V(!headers.has("sec-websocket-accept") || headers["sec-websocket-accept"] != WSLPeer::compute_key_response(_key), false);
	r_protocol = String();
	if (p_requested.empty()) {
		// A server may not choose a protocol the client never asked for; if the client did ask,
		// the answer must name one.
		ERR_FAIL_COND_V(headers.has("sec-websocket-protocol"), false);
		return true;
	}
	ERR_FAIL_COND_V(!headers.has("sec-websocket-protocol"), false);
	r_protocol = headers["sec-websocket-protocol"];
	// The value is compared whole, so an answer listing two protocols, "a,b", matches neither "a"
	// nor "b" and is refused.
	return p_requested.find(r_protocol) != -1;
}
