// The WebSocket opening handshake's checks on a stranger's head: the
// first byte picks the server's check of a request or the client's check
// of an answer. Never a crash; a head over the limit is always refused.

#include "core/register_core_types.h"
#include "modules/websocket/websocket_handshake.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 8192) {
		return 0;
	}
	const char *head = (const char *)data + 1;
	int len = int(size - 1);
	Vector<String> protocols;
	protocols.push_back("chat");
	String key, protocol;
	bool ok;
	if (data[0] & 1) {
		ok = WebSocketHandshake::parse_request(head, len, (data[0] & 2) ? protocols : Vector<String>(), key, protocol);
	} else {
		ok = WebSocketHandshake::verify_response(head, len, "dGhlIHNhbXBsZSBub25jZQ==", (data[0] & 2) ? protocols : Vector<String>(), protocol);
	}
	if (ok && len > WS_HANDSHAKE_MAX) {
		__builtin_trap();
	}
	return 0;
}
