#ifndef QV_WEBSOCKET_HANDSHAKE_H
#define QV_WEBSOCKET_HANDSHAKE_H

// The opening handshake of RFC 6455 as text: the accept key, the check of
// a client's upgrade request (server side) and of a server's answer
// (client side), and the random bytes the handshake and the frame masks
// need. The heads come from strangers; both checks take at most
// WS_HANDSHAKE_MAX bytes and say no, with a report, to anything else.

#include "core/string/ustring.h"
#include "core/templates/vector.h"

// Largest head, its empty line included, either side reads.
static const int WS_HANDSHAKE_MAX = 4096;

class WebSocketHandshake {
public:
	// Base64 of the SHA-1 of the key and the protocol's fixed GUID.
	static String compute_key_response(const String &p_key);
	// A fresh Sec-WebSocket-Key: 16 random bytes in Base64.
	static String generate_key();
	// Fills p_len bytes from the system's cryptographically strong source.
	static bool random_bytes(uint8_t *p_buf, size_t p_len);

	// Checks a request head (without its empty line); on success the
	// client's key and the first requested sub-protocol that is offered.
	static bool parse_request(const char *p_head, int p_len, const Vector<String> &p_offered, String &r_key, String &r_protocol);
	// Checks an answer head (without its empty line) to a request with key
	// p_key; on success the protocol the server chose, empty when none.
	static bool verify_response(const char *p_head, int p_len, const String &p_key, const Vector<String> &p_requested, String &r_protocol);
};

#endif // QV_WEBSOCKET_HANDSHAKE_H
