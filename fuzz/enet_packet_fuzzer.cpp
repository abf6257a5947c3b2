// The ENet datagram reader on a stranger's bytes: the input is a series of
// datagrams (each a 2-byte big-endian length and its bytes) from one of two
// remote addresses, read by a server host whose socket swallows what it
// sends; the first byte turns on the checksum and the range coder. Between
// datagrams the host is serviced, so commands that were let in are
// dispatched, acknowledged and timed out like real ones. Never a crash, a
// hang or a leak; every delivered packet is within the host's limits.

#include "core/register_core_types.h"
#include "modules/enet/enet_internal.h"
#include "modules/enet/enet_socket.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

namespace {

// Accepts every datagram and never has one to give.
class SinkSocket : public ENetQuovenSocket {
public:
	Error bind(IP_Address p_ip, uint16_t p_port) override { return OK; }
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override {
		r_sent = p_len;
		return OK;
	}
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) override { return ERR_BUSY; }
	int set_option(ENetSocketOption p_option, int p_value) override { return -1; }
	void close() override {}
};

// The waiting data each peer is charged is what it stores, and no
// channel queue outgrows its bound.
void check_waiting(const ENetHost *p_host) {
	for (const ENetPeer &peer : p_host->peers) {
		size_t charged = 0;
		auto add = [&](const std::list<ENetIncomingCommand> &p_list) {
			for (const ENetIncomingCommand &c : p_list) {
				charged += c.packet->dataLength + ENET_INCOMING_COMMAND_COST;
			}
		};
		add(peer.dispatchedCommands);
		for (const ENetChannel &channel : peer.channels) {
			if (channel.incomingReliableCommands.size() > ENET_CHANNEL_MAXIMUM_WAITING_COMMANDS || channel.incomingUnreliableCommands.size() > ENET_CHANNEL_MAXIMUM_WAITING_COMMANDS) {
				__builtin_trap();
			}
			add(channel.incomingReliableCommands);
			add(channel.incomingUnreliableCommands);
		}
		if (charged != peer.totalWaitingData) {
			__builtin_trap();
		}
	}
}

void drain(ENetHost *p_host) {
	ENetEvent event;
	for (int i = 0; i < 4096 && enet_host_service(p_host, &event, 0) > 0; i++) {
		if (event.packet) {
			if (event.packet->dataLength > p_host->maximumPacketSize) {
				__builtin_trap();
			}
			enet_packet_destroy(event.packet);
		}
	}
}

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
	ENetHost *host = enet_host_create(nullptr, 4, 4, 0, 0);
	if (!host) {
		return 0;
	}
	enet_socket_destroy(host->socket);
	host->socket = new SinkSocket;
	if (data[0] & 1) {
		host->checksum = enet_crc32;
	}
	if (data[0] & 2) {
		enet_host_compress_with_range_coder(host);
	}
	ENetAddress from[2];
	enet_address_set_ip(from[0], IP_Address("127.0.0.1"));
	from[0].port = 5000;
	enet_address_set_ip(from[1], IP_Address("::1"));
	from[1].port = 5001;

	size_t pos = 1;
	while (pos + 2 <= size) {
		size_t length = (size_t(data[pos]) << 8) | data[pos + 1];
		pos += 2;
		bool second = length & 0x8000;
		length &= 0x7FFF;
		if (length > size - pos) {
			length = size - pos;
		}
		ENetEvent event;
		host->serviceTime = enet_time_get();
		enet_host_receive_datagram(host, from[second ? 1 : 0], data + pos, length, &event);
		if (event.packet) {
			enet_packet_destroy(event.packet);
		}
		pos += length;
		check_waiting(host);
		drain(host);
		check_waiting(host);
	}
	enet_host_destroy(host);
	return 0;
}
