// NetworkedMultiplayerENet as a server facing a raw ENet client that breaks
// the multiplayer rules: ids it may not take, a forged source id, a short
// packet and a packet on the system channel.
// Each is dropped with its report; the connection carries on.

#include "modules/enet/networked_multiplayer_enet.h"
#include "tests/modules/enet/enet_test_support.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace {

struct RawClient {
	ENetHost *host = nullptr;
	ENetPeer *peer = nullptr;
	bool connected = false;
	RawClient(uint16_t p_port, uint32_t p_id, size_t p_channels = 3) {
		host = enet_host_create(nullptr, 1, p_channels, 0, 0);
		ENetAddress a = enet_loopback(p_port);
		peer = enet_host_connect(host, &a, p_channels, p_id);
	}
	~RawClient() { enet_host_destroy(host); }
	void service() {
		ENetEvent e;
		while (enet_host_service(host, &e, 0) > 0) {
			connected = connected || e.type == ENET_EVENT_TYPE_CONNECT;
			if (e.packet) {
				enet_packet_destroy(e.packet);
			}
		}
	}
	void send(int p_channel, uint32_t p_source, int32_t p_target, const std::string &p_payload, size_t p_cut = 0) {
		std::vector<uint8_t> d(8 + p_payload.size());
		encode_le(&d[0], p_source);
		encode_le(&d[4], uint32_t(p_target));
		memcpy(d.data() + 8, p_payload.data(), p_payload.size());
		d.resize(d.size() - p_cut);
		ENetPacket *packet = enet_packet_create(d.data(), d.size(), ENET_PACKET_FLAG_RELIABLE);
		if (enet_peer_send(peer, uint8_t(p_channel), packet) != 0) {
			enet_packet_destroy(packet);
		}
	}
	static void encode_le(uint8_t *r_out, uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			r_out[i] = uint8_t(p_value >> (8 * i));
		}
	}
};

} // namespace

TEST(NetworkedMultiplayerENetHostile, ForbiddenIdsAndForgedPacketsAreDropped) {
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	server->set_bind_ip(IP_Address("127.0.0.1"));
	int port = 0;
	{
		ErrorCapture quiet(true);
		for (int i = 0; i < 400; i++) {
			port = 20000 + (getpid() * 59 + i * 223) % 40000;
			if (server->create_server(port, 8) == OK) {
				break;
			}
		}
	}
	ASSERT_TRUE(server->is_server());
	ErrorCapture errors(true);

	// Ids 0, 1 and negative ones are reset with a report and no signal.
	for (uint32_t id : { 0u, 1u, 0x80000005u }) {
		SCOPED_TRACE(id);
		errors.clear();
		RawClient bad(uint16_t(port), id);
		ASSERT_TRUE(enet_pump_until([&] {
			server->poll();
			bad.service(); }, [&] { return errors.has("Condition \"true\" is true. Continuing."); }));
	}

	RawClient client(uint16_t(port), 77);
	ASSERT_TRUE(enet_pump_until([&] {
		server->poll();
		client.service(); }, [&] { return client.connected; }));

	struct Case {
		int channel;
		uint32_t source;
		size_t cut;
		const char *report;
	} cases[] = {
		{ 1, 78, 0, "Condition \"source != *id\" is true. Continuing." },
		{ 1, 77, 4, "Condition \"event.packet->dataLength < 8\" is true. Continuing." },
		{ 0, 77, 0, "Condition \"server\" is true. Continuing." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		errors.clear();
		client.send(c.channel, c.source, 1, "x", c.cut);
		ASSERT_TRUE(enet_pump_until([&] {
			server->poll();
			client.service(); }, [&] { return errors.count() > 0; }));
		EXPECT_EQ(errors.last(), c.report);
		EXPECT_EQ(server->get_available_packet_count(), 0);
	}
	// The rules kept, the packet arrives.
	client.send(1, 77, 1, "fine");
	ASSERT_TRUE(enet_pump_until([&] {
		server->poll();
		client.service(); }, [&] { return server->get_available_packet_count() == 1; }));
	EXPECT_EQ(server->get_packet_peer(), 77);
	server->close_connection();
}
