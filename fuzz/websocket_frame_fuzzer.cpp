// The WebSocket frame reader (wslay under WSLPeer) on a stranger's bytes:
// the first byte picks the server side (masked frames expected) or the
// client side; the rest arrives in small pieces until the stream ends.
// Never a crash or a hang; no message beyond the inbound limit is handed out.

#include "core/register_core_types.h"
#include "modules/websocket/wsl_client.h"
#include "modules/websocket/wsl_server.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Hands out the input in pieces of up to 5 bytes and swallows writes.
class FuzzStream : public StreamPeer {
public:
	const uint8_t *data = nullptr;
	int size = 0;
	int pos = 0;

	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return ERR_UNAVAILABLE; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		if (pos >= size) {
			r_received = 0;
			return ERR_FILE_EOF;
		}
		r_received = MIN(MIN(p_bytes, size - pos), 5);
		memcpy(p_buffer, data + pos, r_received);
		pos += r_received;
		return OK;
	}
	int get_available_bytes() const override { return size - pos; }
};

// Inbound limits of the fuzzed peer: 4 KiB of payload, 16 messages.
const int IN_BUF_SHIFT = 12;
const int IN_PKT_SHIFT = 4;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 16)) {
		return 0;
	}
	bool server_side = data[0] & 1;
	Ref<WSLServer> server = memnew(WSLServer);
	Ref<WSLClient> client = memnew(WSLClient);
	Ref<FuzzStream> stream;
	stream.instance();
	stream->data = data + 1;
	stream->size = int(size - 1);

	WSLPeer::PeerData *pd = memnew(WSLPeer::PeerData);
	pd->owner = server_side ? (Object *)server.ptr() : (Object *)client.ptr();
	pd->stream = stream;
	pd->server_side = server_side;
	pd->peer_id = 2;
	Ref<WSLPeer> peer = memnew(WSLPeer);
	peer->make_context(pd, IN_BUF_SHIFT, IN_PKT_SHIFT, IN_BUF_SHIFT);
	// Each round takes input or ends the connection, so the loop is bounded.
	for (int round = 0; round < int(size) + 8 && peer->is_connected_to_host(); round++) {
		peer->poll();
		while (peer->get_available_packet_count() > 0) {
			const uint8_t *buf = nullptr;
			int len = 0;
			if (peer->get_packet(&buf, len) != OK) {
				break;
			}
			if (len >= (1 << IN_BUF_SHIFT)) {
				__builtin_trap();
			}
		}
	}
	return 0;
}
