// The WebSocket multiplayer relay on a stranger's messages. The first byte
// picks the side: a server relaying the messages of client 2 to clients 3
// and 4, or a client taking the server's messages (system messages
// included). The second byte sets the message size (its value + 1); the
// rest is cut into messages of that size. Never a crash, a read outside a
// message or a packet handed out with more bytes than arrived.

#include "core/register_core_types.h"
#include "modules/websocket/wsl_client.h"
#include "modules/websocket/wsl_server.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

// A connection whose messages are the fuzzer's and whose sends vanish.
class FuzzPeer : public WebSocketPeer {
public:
	std::deque<std::vector<uint8_t>> inbox;
	std::vector<uint8_t> current;

	int get_available_packet_count() const override { return int(inbox.size()); }
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override {
		if (inbox.empty()) {
			return ERR_UNAVAILABLE;
		}
		current = inbox.front();
		inbox.pop_front();
		*r_buffer = current.data();
		r_buffer_size = int(current.size());
		return OK;
	}
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override { return OK; }
	int get_max_packet_size() const override { return 1 << 16; }
	WriteMode get_write_mode() const override { return WRITE_MODE_BINARY; }
	void set_write_mode(WriteMode p_mode) override {}
	void close(int p_code, String p_reason) override {}
	bool is_connected_to_host() const override { return true; }
	IP_Address get_connected_host() const override { return IP_Address(); }
	uint16_t get_connected_port() const override { return 0; }
	bool was_string_packet() const override { return false; }
	void set_no_delay(bool p_enabled) override {}
};

// The relay's state set up as after listen or connect in multiplayer mode.
class RelayServer : public WSLServer {
public:
	void adopt(int p_id, Ref<WebSocketPeer> p_peer) {
		_is_multiplayer = true;
		_peers[p_id] = p_peer;
	}
};

class RelayClient : public WSLClient {
public:
	void start() { _is_multiplayer = true; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2 || size > (1 << 16)) {
		return 0;
	}
	const bool server_side = data[0] & 1;
	const size_t piece = size_t(data[1]) + 1;
	Ref<FuzzPeer> from;
	from.instance();
	for (size_t pos = 2; pos < size; pos += piece) {
		const size_t n = pos + piece <= size ? piece : size - pos;
		from->inbox.push_back(std::vector<uint8_t>(data + pos, data + pos + n));
	}
	const size_t longest = piece;

	Ref<WebSocketMultiplayerPeer> relay;
	if (server_side) {
		Ref<RelayServer> server = memnew(RelayServer);
		server->adopt(2, from);
		for (int id : { 3, 4 }) {
			Ref<FuzzPeer> other;
			other.instance();
			server->adopt(id, other);
		}
		relay = server;
	} else {
		Ref<RelayClient> client = memnew(RelayClient);
		client->start();
		relay = client;
	}
	const uint32_t sender = server_side ? 2 : 1;
	while (from->get_available_packet_count() > 0) {
		relay->_process_multiplayer(from, sender);
		while (relay->get_available_packet_count() > 0) {
			const uint8_t *buf = nullptr;
			int len = 0;
			if (relay->get_packet(&buf, len) != OK) {
				break;
			}
			if (len < 0 || size_t(len) + WebSocketMultiplayerPeer::PROTO_SIZE > longest) {
				__builtin_trap();
			}
		}
	}
	relay->_reset_state();
	return 0;
}
