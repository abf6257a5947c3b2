// NetworkedMultiplayerENet as a server facing a raw ENet client that breaks
// the multiplayer rules: ids it may not take, a forged source id, a short
// packet and a packet on the system channel.
// Each is dropped with its report; the connection carries on.

#include "modules/enet/networked_multiplayer_enet.h"
#include "tests/modules/enet/enet_signal_log.h"
#include "tests/modules/enet/enet_test_support.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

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
		EXPECT_TRUE(errors.has_from("poll", "Condition \"true\" is true. Continuing."));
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
		int32_t target = 1;
	} cases[] = {
		{ 1, 78, 0, "Condition \"source != *id\" is true. Continuing." },
		{ 1, 77, 4, "Condition \"event.packet->dataLength < 8\" is true. Continuing." },
		{ 0, 77, 0, "Condition \"server\" is true. Continuing." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		errors.clear();
		client.send(c.channel, c.source, c.target, "x", c.cut);
		ASSERT_TRUE(enet_pump_until([&] {
			server->poll();
			client.service(); }, [&] { return errors.count() > 0; }));
		EXPECT_EQ(errors.last(), c.report);
		EXPECT_EQ(errors.errors.back().function, "poll"); // the events are poll's own steps
		EXPECT_EQ(server->get_available_packet_count(), 0);
	}
	// The rules kept, the packet arrives; "all but 2147483648" (the lowest
	// int, which has no 32-bit negation) leaves no one out, the server
	// included.
	errors.clear();
	for (int32_t target : { 1, INT32_MIN }) {
		SCOPED_TRACE(target);
		client.send(1, 77, target, "fine");
		ASSERT_TRUE(enet_pump_until([&] {
			server->poll();
			client.service(); }, [&] { return server->get_available_packet_count() == 1; }));
		EXPECT_EQ(server->get_packet_peer(), 77);
		const uint8_t *data;
		int size;
		ASSERT_EQ(server->get_packet(&data, size), OK);
	}
	EXPECT_EQ(errors.count(), 0u);
	server->close_connection();
}

// A client facing a raw server whose system messages name the server
// itself: each is dropped with its report, and the client still reaches the
// server afterwards. Any other id, its own, 0 or one past the int range
// included, is announced as the server sends it.
TEST(NetworkedMultiplayerENetHostile, ServerAnnouncementsOfTheServerAreDropped) {
	uint16_t port = 0;
	ENetHost *raw = enet_host_on_free_port(1, 3, port);
	ASSERT_NE(raw, nullptr);
	Ref<NetworkedMultiplayerENet> client;
	client.instance();
	ASSERT_EQ(client->create_client("127.0.0.1", port), OK);
	std::vector<OurEvent> log;
	ASSERT_TRUE(enet_pump_until([&] {
		enet_service_into(raw, log);
		client->poll(); }, [&] { return !log.empty() && client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }));
	ENetPeer *peer = log[0].peer;
	const uint32_t own = log[0].data;
	ASSERT_EQ(own, uint32_t(client->get_unique_id()));
	ErrorCapture errors(true);
	register_enet_signal_log();
	ENetSignalLog *announced = memnew(ENetSignalLog);
	announced->watch(client.ptr());

	const uint32_t add = 0, remove = 1;
	struct Case {
		uint32_t message;
		uint32_t id;
		const char *signal; // nullptr: dropped with the report
	} cases[] = {
		{ add, 1, nullptr },
		{ remove, 1, nullptr },
		{ add, own, "peer_connected" },
		{ add, 0, "peer_connected" },
		{ remove, 0x80000000u, "peer_disconnected" },
		{ add, 77, "peer_connected" },
		{ remove, 77, "peer_disconnected" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		errors.clear();
		announced->events.clear();
		uint8_t msg[8];
		RawClient::encode_le(&msg[0], c.message);
		RawClient::encode_le(&msg[4], c.id);
		ENetPacket *packet = enet_packet_create(msg, 8, ENET_PACKET_FLAG_RELIABLE);
		ASSERT_EQ(enet_peer_send(peer, 0, packet), 0);
		ASSERT_TRUE(enet_pump_until([&] {
			enet_service_into(raw, log);
			client->poll(); }, [&] { return errors.count() > 0 || !announced->events.empty(); }));
		if (c.signal) {
			ASSERT_EQ(announced->events.size(), 1u);
			EXPECT_EQ(announced->events[0], std::string(c.signal) + " " + std::to_string(int(c.id)));
			EXPECT_EQ(errors.count(), 0u) << errors.last();
		} else {
			EXPECT_TRUE(announced->events.empty());
			EXPECT_EQ(errors.last(), "Condition \"id == 1\" is true. Continuing.");
		}
	}
	// "All but" a peer that is not connected is refused before sending, also
	// for the lowest int, whose negation names no peer.
	errors.clear();
	client->set_target_peer(INT32_MIN);
	EXPECT_EQ(client->put_packet(reinterpret_cast<const uint8_t *>("x"), 1), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(errors.has("Condition \"!E\" is true. Returned: ERR_INVALID_PARAMETER"));
	// The server's entry still holds its connection.
	errors.clear();
	client->set_target_peer(1);
	log.clear();
	ASSERT_EQ(client->put_packet(reinterpret_cast<const uint8_t *>("hello"), 5), OK);
	ASSERT_TRUE(enet_pump_until([&] {
		enet_service_into(raw, log);
		client->poll(); }, [&] { return !log.empty(); }));
	ASSERT_EQ(log[0].type, ENET_EVENT_TYPE_RECEIVE);
	EXPECT_EQ(std::string(log[0].packet.begin() + 8, log[0].packet.end()), "hello");
	client->close_connection();
	enet_host_destroy(raw);
	memdelete(announced);
}

} // namespace QV_TEST_UNIT
