// NetworkedMultiplayerENet on loopback: its guards, a server with two
// clients (signals, relays by target, announcements, disconnection), the
// compression modes end to end, and two MultiplayerAPIs talking over it.

#include "core/io/multiplayer_api.h"
#include "core/object/class_db.h"
#include "modules/enet/networked_multiplayer_enet.h"
#include "tests/modules/enet/enet_signal_log.h"
#include "tests/modules/enet/enet_test_support.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Disconnects one peer at once from inside the server's peer_connected.
class ENetKicker : public Object {
	QVCLASS(ENetKicker, Object);

protected:
	// Binding by name is what lets the string "on_connected" in the test's connect call find this
	// method.
	static void _bind_methods() { ClassDB::bind_method("on_connected", &ENetKicker::on_connected); }

public:
	// A plain pointer that holds no reference. The test's own Ref keeps the server alive until
	// after the kicker is deleted.
	NetworkedMultiplayerENet *server = nullptr;
	int victim = 0;
	// Runs inside the server's poll, while peer_connected is still being emitted. The true
	// argument drops the peer at once, so it is already gone when the emission returns to the
	// server.
	void on_connected(int p_id) {
		if (p_id == victim) {
			server->disconnect_peer(p_id, true);
		}
	}
};

// The comma expression registers the class and yields true to initialise a static local, so
// registration happens once per process however many tests call this. It must run before a test
// creates an ENetSignalLog or an ENetKicker.
void register_log() {
	register_enet_signal_log();
	static bool registered = (ClassDB::register_class<ENetKicker>(), true);
	(void)registered;
}

// A server on a free loopback port.
Ref<NetworkedMultiplayerENet> make_server(int &r_port, NetworkedMultiplayerENet::CompressionMode p_mode = NetworkedMultiplayerENet::COMPRESS_NONE) {
	// The mode and bind address are set before create_server, because a host takes its compressor
	// when it is created. If all 400 ports fail, the result is a null Ref, so callers assert
	// is_valid() before using it.
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	server->set_compression_mode(p_mode);
	server->set_bind_ip(IP_Address("127.0.0.1"));
	ErrorCapture quiet(true);
	for (int i = 0; i < 400; i++) {
		// Ports stay within 20000 to 59999. With process id 1000 the first try is 20000 + 53000 %
		// 40000 = 33000 and the next 33211. The process id keeps test processes running side by
		// side apart, and since 211 shares no factor with 40000, the 400 tries are all different.
		r_port = 20000 + (getpid() * 53 + i * 211) % 40000;
		if (server->create_server(r_port, 8) == OK) {
			return server;
		}
	}
	return Ref<NetworkedMultiplayerENet>();
}

// The client returned is still connecting: its handshake advances only while both it and the
// server are polled. EXPECT is used because gtest's ASSERT macros need a function returning void.
Ref<NetworkedMultiplayerENet> make_client(int p_port, NetworkedMultiplayerENet::CompressionMode p_mode = NetworkedMultiplayerENet::COMPRESS_NONE) {
	Ref<NetworkedMultiplayerENet> client;
	client.instance();
	client->set_compression_mode(p_mode);
	EXPECT_EQ(client->create_client("127.0.0.1", p_port), OK);
	return client;
}

// Returns false when enet_pump_until gives up before p_done holds, so callers wrap it in an
// assertion. The peers are raw pointers, kept alive by the callers' Refs.
bool pump(std::initializer_list<NetworkedMultiplayerENet *> p_peers, const std::function<bool()> &p_done) {
	std::vector<NetworkedMultiplayerENet *> peers(p_peers);
	return enet_pump_until(
			[&] {
				for (NetworkedMultiplayerENet *p : peers) {
					// Checked anew in each round, because a peer can go idle while being pumped,
					// as a client does when its server closes. From then on it is left out.
					if (p->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
						p->poll();
					}
				}
			},
			p_done);
}

std::string next_packet(NetworkedMultiplayerENet *p_peer, int *r_from = nullptr) {
	// The sender has to be asked for first: get_packet_peer speaks of the packet at the head of
	// the queue, which get_packet takes away.
	if (r_from) {
		*r_from = p_peer->get_packet_peer();
	}
	const uint8_t *data;
	int size;
	if (p_peer->get_packet(&data, size) != OK) {
		return "<none>";
	}
	return std::string(reinterpret_cast<const char *>(data), size);
}

Error put(NetworkedMultiplayerENet *p_peer, int p_target, const std::string &p_text) {
	// Target 0 means everyone, a positive id that peer alone, and a negative id everyone except
	// that peer. Setting it on each call keeps one send from inheriting the target of the one
	// before.
	p_peer->set_target_peer(p_target);
	return p_peer->put_packet(reinterpret_cast<const uint8_t *>(p_text.data()), int(p_text.size()));
}

} // namespace

TEST(NetworkedMultiplayerENet, IdleObjectAndGuards) {
	Ref<NetworkedMultiplayerENet> peer;
	peer.instance();
	ErrorCapture errors(true);
	EXPECT_EQ(peer->get_unique_id(), 0);
	EXPECT_TRUE(errors.has("Condition \"!active\" is true. Returned: 0"));
	EXPECT_FALSE(peer->is_server());
	const uint8_t *data;
	int size;
	EXPECT_EQ(peer->get_packet(&data, size), ERR_UNAVAILABLE);
	EXPECT_EQ(peer->put_packet(data, 0), ERR_UNCONFIGURED);
	EXPECT_EQ(peer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_EQ(peer->get_max_packet_size(), 16777216);

	struct Case {
		int port, clients, in, out;
		const char *message;
	} cases[] = {
		{ 65536, 32, 0, 0, "Condition \"p_port < 0 || p_port > 65535\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ -1, 32, 0, 0, "Condition \"p_port < 0 || p_port > 65535\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ 0, 0, 0, 0, "Condition \"p_max_clients < 1 || p_max_clients > 4095\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ 0, 4096, 0, 0, "Condition \"p_max_clients < 1 || p_max_clients > 4095\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ 0, 32, -1, 0, "Condition \"p_in_bandwidth < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ 0, 32, 0, -1, "Condition \"p_out_bandwidth < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
	};
	// Each case breaks a single limit, at the first value outside it where the range has two ends
	// (-1 and 65536, 0 and 4096), so the message shows which guard answered. Clearing first ties
	// last() to this case.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		errors.clear();
		EXPECT_EQ(peer->create_server(c.port, c.clients, c.in, c.out), ERR_INVALID_PARAMETER);
		EXPECT_EQ(errors.last(), c.message);
	}
	// Port 0 is valid, so the refusal comes from DTLS being on with no key or certificate given.
	// It is switched off again because the successful create_server further down needs it off.
	peer->set_dtls_enabled(true);
	EXPECT_EQ(peer->create_server(0), ERR_INVALID_PARAMETER);
	peer->set_dtls_enabled(false);

	// A count of 2 is refused and 3 stays. That leaves 1 and 2 as transfer channels to choose: 0
	// is the system channel, 3 is past the end, and -1 means none chosen.
	peer->set_channel_count(2);
	EXPECT_EQ(peer->get_channel_count(), 3);
	peer->set_transfer_channel(0);
	EXPECT_TRUE(errors.has("Condition \"p_channel == SYSCH_CONFIG\" is true."));
	peer->set_transfer_channel(3);
	EXPECT_EQ(peer->get_transfer_channel(), -1);
	peer->set_transfer_channel(2);
	EXPECT_EQ(peer->get_transfer_channel(), 2);
	peer->set_transfer_channel(-1);
	EXPECT_EQ(peer->get_transfer_channel(), -1);

	// Port 0 and 4095 clients are accepted; a second creation is refused.
	ASSERT_EQ(peer->create_server(0, 4095), OK);
	EXPECT_EQ(peer->create_server(0), ERR_ALREADY_IN_USE);
	EXPECT_EQ(peer->create_client("127.0.0.1", 1), ERR_ALREADY_IN_USE);
	EXPECT_TRUE(peer->is_server());
	EXPECT_EQ(peer->get_unique_id(), 1);
	// The relay setting is fixed while a host runs, so it still reads true.
	peer->set_server_relay_enabled(false);
	EXPECT_TRUE(peer->is_server_relay_enabled());
	errors.clear();
	// Target 1 is the server's own id. No client carries it, so there is nobody to send to and the
	// packet is refused.
	EXPECT_EQ(put(peer.ptr(), 1, "x"), ERR_INVALID_PARAMETER);
	peer->close_connection();
	EXPECT_EQ(peer->get_unique_id(), 0);
	errors.clear();
	peer->close_connection();
	EXPECT_EQ(errors.last(), "Condition \"!active\" is true.");
}

// A mode outside the enumeration, set while no host runs, is kept and gives
// the next host no compressor: a client so set (ZLib before) connects to a
// server that compresses nothing. Set while a host runs, it is kept as well.
TEST(NetworkedMultiplayerENet, CompressionModesOutsideTheEnumerationInstallNoneAndAreKept) {
	int port = 0;
	Ref<NetworkedMultiplayerENet> server = make_server(port);
	ASSERT_TRUE(server.is_valid());
	// One value below the enumeration, one just past its last entry and one far beyond.
	for (int number : { -1, int(NetworkedMultiplayerENet::COMPRESS_ZSTD) + 1, 1 << 20 }) {
		SCOPED_TRACE(number);
		Ref<NetworkedMultiplayerENet> client;
		client.instance();
		client->set_compression_mode(NetworkedMultiplayerENet::COMPRESS_ZLIB);
		ErrorCapture errors;
		// Set by property name, so the number travels as a plain integer, the way a script or
		// stored scene would supply it.
		client->set("compression_mode", number);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_EQ(int(client->get_compression_mode()), number);
		ASSERT_EQ(client->create_client("127.0.0.1", port), OK);
		EXPECT_TRUE(pump({ server.ptr(), client.ptr() }, [&] { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }));
		// Has to differ from number, or reading it back would not prove that the second set took
		// effect: -1 is followed by 7, the others by -1.
		const int later = number == -1 ? 7 : -1;
		client->set("compression_mode", later);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_EQ(int(client->get_compression_mode()), later);
		client->close_connection();
	}
}

TEST(NetworkedMultiplayerENet, StarTopologyRelaysAndAnnounces) {
	register_log();
	int port = 0;
	Ref<NetworkedMultiplayerENet> server = make_server(port);
	ASSERT_TRUE(server.is_valid());
	Ref<NetworkedMultiplayerENet> a = make_client(port);
	Ref<NetworkedMultiplayerENet> b = make_client(port);
	ENetSignalLog *server_log = memnew(ENetSignalLog);
	ENetSignalLog *a_log = memnew(ENetSignalLog);
	ENetSignalLog *b_log = memnew(ENetSignalLog);
	// The logs are attached before the first poll, so no signal from the handshakes is missed.
	server_log->watch(server.ptr());
	a_log->watch(a.ptr());
	b_log->watch(b.ptr());
	// A client has its id as soon as create_client returns, before it is connected, so the
	// expected signal texts can be built now.
	const int ida = a->get_unique_id();
	const int idb = b->get_unique_id();
	ASSERT_NE(ida, idb);
	// The clients have no link to each other; each learns of the other only from the server's
	// announcement. Waiting for both therefore also shows that both joined.
	ASSERT_TRUE(pump({ server.ptr(), a.ptr(), b.ptr() }, [&] {
		return a_log->has("peer_connected " + std::to_string(idb)) && b_log->has("peer_connected " + std::to_string(ida));
	}));
	EXPECT_EQ(a_log->events[0], "peer_connected 1");
	EXPECT_EQ(a_log->events[1], "connection_succeeded");
	EXPECT_TRUE(server_log->has("peer_connected " + std::to_string(ida)));
	EXPECT_EQ(server->get_peer_address(ida), IP_Address("127.0.0.1"));
	EXPECT_EQ(a->get_peer_port(1), port);

	// A broadcast: the server keeps it and relays it to B, header intact.
	ASSERT_EQ(put(a.ptr(), 0, "all"), OK);
	ASSERT_TRUE(pump({ server.ptr(), a.ptr(), b.ptr() }, [&] { return b->get_available_packet_count() == 1; }));
	int from = 0;
	// No separate wait is needed for the server's copy: B's copy came through the server, so the
	// server has handled the packet already.
	EXPECT_EQ(next_packet(server.ptr(), &from), "all");
	EXPECT_EQ(from, ida);
	// No transfer channel was chosen, so the packet went out on channel 1. This call describes the
	// packet last taken, unlike get_packet_channel, which is asked before taking one.
	EXPECT_EQ(server->get_last_packet_channel(), 1);
	EXPECT_EQ(next_packet(b.ptr(), &from), "all");
	EXPECT_EQ(from, ida);

	// To B only, then to all but the server: neither is kept by the server.
	ASSERT_EQ(put(a.ptr(), idb, "to b"), OK);
	ASSERT_EQ(put(a.ptr(), -1, "not server"), OK);
	// Both packets reach B by way of the server, so once B holds two the server has dealt with
	// both, and its empty queue below is a real result and not just an early look.
	ASSERT_TRUE(pump({ server.ptr(), a.ptr(), b.ptr() }, [&] { return b->get_available_packet_count() == 2; }));
	EXPECT_EQ(next_packet(b.ptr()), "to b");
	EXPECT_EQ(next_packet(b.ptr()), "not server");
	EXPECT_EQ(server->get_available_packet_count(), 0);

	// The server to all but A, on a chosen channel.
	server->set_transfer_channel(2);
	ASSERT_EQ(put(server.ptr(), -ida, "skip a"), OK);
	ASSERT_TRUE(pump({ server.ptr(), a.ptr(), b.ptr() }, [&] { return b->get_available_packet_count() == 1; }));
	EXPECT_EQ(b->get_packet_channel(), 2);
	EXPECT_EQ(next_packet(b.ptr(), &from), "skip a");
	EXPECT_EQ(from, 1);
	EXPECT_EQ(a->get_available_packet_count(), 0);

	// Dropping B at once tells the server's handlers now and A later.
	server->disconnect_peer(idb, true);
	// Nothing is polled in between: the signal is emitted inside disconnect_peer itself.
	EXPECT_TRUE(server_log->has("peer_disconnected " + std::to_string(idb)));
	ASSERT_TRUE(pump({ server.ptr(), a.ptr(), b.ptr() }, [&] { return a_log->has("peer_disconnected " + std::to_string(idb)); }));

	// The server closes: A hears it and goes idle in the same poll.
	server->close_connection();
	// The closed server is not pumped, so its farewell must already have been sent by
	// close_connection.
	ASSERT_TRUE(pump({ a.ptr() }, [&] { return a_log->has("server_disconnected"); }));
	EXPECT_EQ(a->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	// B may or may not have noticed its removal by now, and closing an idle peer reports an error.
	if (b->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		b->close_connection();
	}
	memdelete(server_log);
	memdelete(a_log);
	memdelete(b_log);
}

// A transfer channel past 255 sends nothing, as ENet refuses a channel past
// the connection's; cut to 8 bits, 256 went out on the system channel, where
// the client read it as a peer leaving, and 257 arrived on channel 1.
TEST(NetworkedMultiplayerENet, ChannelsPast255AreRefused) {
	register_log();
	int port = 0;
	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	// Both ends need 300 channels so that 256 and 257 pass set_transfer_channel and the refusal is
	// left to the send. make_server offers no way to set the count before creation, hence the loop
	// of its own here.
	server->set_channel_count(300);
	server->set_bind_ip(IP_Address("127.0.0.1"));
	{
		ErrorCapture quiet(true);
		// The port is assigned inside the condition, so when a creation succeeds the loop stops
		// with port holding the number in use. If all tries fail, the status check below catches
		// it.
		for (int i = 0; i < 400 && server->create_server(port = 20000 + (getpid() * 61 + i * 211) % 40000, 8) != OK; i++) {
		}
	}
	ASSERT_EQ(server->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	Ref<NetworkedMultiplayerENet> client;
	client.instance();
	client->set_channel_count(300);
	ASSERT_EQ(client->create_client("127.0.0.1", port), OK);
	ENetSignalLog *log = memnew(ENetSignalLog);
	log->watch(client.ptr());
	ENetSignalLog *server_log = memnew(ENetSignalLog);
	server_log->watch(server.ptr());
	const std::string joined = "peer_connected " + std::to_string(client->get_unique_id());
	// Waits for both sides: a broadcast reaches only peers the server already counts as connected,
	// and the client alone reporting success would not show that.
	const bool connected = pump({ server.ptr(), client.ptr() }, [&] { return log->has("connection_succeeded") && server_log->has(joined); });
	// Deleted before the assertion, which would leave the test at once on failure.
	memdelete(server_log);
	ASSERT_TRUE(connected);
	// put returns OK for the refused channels too, so only what arrives tells them apart. Cut to 8
	// bits, 256 would be 0 and 257 would be 1; channel 3 is sent last and must be the only one
	// delivered.
	for (const int channel : { 256, 257, 3 }) {
		server->set_transfer_channel(channel);
		EXPECT_EQ(put(server.ptr(), 0, "on " + std::to_string(channel)), OK);
	}
	ASSERT_TRUE(pump({ server.ptr(), client.ptr() }, [&] { return client->get_available_packet_count() > 0; }));
	EXPECT_EQ(client->get_packet_channel(), 3);
	EXPECT_EQ(next_packet(client.ptr()), "on 3");
	EXPECT_EQ(client->get_available_packet_count(), 0);
	EXPECT_FALSE(log->has("peer_disconnected 0")) << log->events.size();
	client->close_connection();
	server->close_connection();
	memdelete(log);
}

TEST(NetworkedMultiplayerENet, CompressionModesCarryTraffic) {
	const NetworkedMultiplayerENet::CompressionMode modes[] = {
		NetworkedMultiplayerENet::COMPRESS_NONE,
		NetworkedMultiplayerENet::COMPRESS_RANGE_CODER,
		NetworkedMultiplayerENet::COMPRESS_FASTLZ,
		NetworkedMultiplayerENet::COMPRESS_ZLIB,
		NetworkedMultiplayerENet::COMPRESS_ZSTD,
	};
	// 3000 bytes do not fit one datagram at ENet's usual MTU, so this payload also exercises
	// fragments, while "tiny" is too short for compression to gain much.
	const std::vector<uint8_t> pattern = enet_pattern(3000, 11);
	const std::string payload(pattern.begin(), pattern.end());
	for (NetworkedMultiplayerENet::CompressionMode mode : modes) {
		SCOPED_TRACE(int(mode));
		int port = 0;
		Ref<NetworkedMultiplayerENet> server = make_server(port, mode);
		ASSERT_TRUE(server.is_valid());
		// Both ends must use the same mode, or neither could read the other's compressed
		// datagrams.
		Ref<NetworkedMultiplayerENet> client = make_client(port, mode);
		ASSERT_TRUE(pump({ server.ptr(), client.ptr() }, [&] { return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }));
		ASSERT_EQ(put(client.ptr(), 1, payload), OK);
		ASSERT_EQ(put(client.ptr(), 1, "tiny"), OK);
		ASSERT_TRUE(pump({ server.ptr(), client.ptr() }, [&] { return server->get_available_packet_count() == 2; }));
		EXPECT_EQ(next_packet(server.ptr()), payload);
		EXPECT_EQ(next_packet(server.ptr()), "tiny");
		ASSERT_EQ(put(server.ptr(), 0, payload), OK);
		ASSERT_TRUE(pump({ server.ptr(), client.ptr() }, [&] { return client->get_available_packet_count() == 1; }));
		EXPECT_EQ(next_packet(client.ptr()), payload);
		client->close_connection();
		server->close_connection();
	}
}

TEST(NetworkedMultiplayerENet, MultiplayerAPIsExchangePackets) {
	register_log();
	int port = 0;
	Ref<NetworkedMultiplayerENet> server_peer = make_server(port);
	ASSERT_TRUE(server_peer.is_valid());
	Ref<NetworkedMultiplayerENet> client_peer = make_client(port);
	Ref<MultiplayerAPI> server, client;
	server.instance();
	client.instance();
	Object *root_a = memnew(Object);
	Object *root_b = memnew(Object);
	server->set_root_node(root_a);
	client->set_root_node(root_b);
	// The peers are handed over while still connecting. From here the two APIs poll them, so
	// round() drives the APIs and never the peers directly.
	server->set_network_peer(server_peer);
	client->set_network_peer(client_peer);
	ENetSignalLog *log = memnew(ENetSignalLog);
	server->connect("network_peer_packet", log, "on_packet");
	auto round = [&] {
		server->poll();
		client->poll();
	};
	ASSERT_TRUE(enet_pump_until(round, [&] { return server->get_network_connected_peers().size() == 1 && client->get_network_connected_peers().size() == 1; }));
	PoolVector<uint8_t> hello;
	// Going through std::string leaves out the literal's terminating zero, so exactly five bytes
	// are sent.
	for (char c : std::string("hello")) {
		hello.push_back(uint8_t(c));
	}
	ASSERT_EQ(client->send_bytes(hello, 1), OK);
	ASSERT_TRUE(enet_pump_until(round, [&] { return !log->events.empty(); }));
	EXPECT_EQ(log->events[0], "packet " + std::to_string(client_peer->get_unique_id()) + " hello");
	// The APIs let go of their peers before the log and the root objects they refer to are
	// deleted.
	client->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	server->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	memdelete(log);
	memdelete(root_a);
	memdelete(root_b);
}

// A server handler that drops a peer inside its own peer_connected: the
// other clients hear it leave and are never told afterwards that it came.
TEST(NetworkedMultiplayerENet, PeerDroppedInsideItsConnectSignalIsNotAnnounced) {
	register_log();
	int port = 0;
	Ref<NetworkedMultiplayerENet> server = make_server(port);
	ASSERT_TRUE(server.is_valid());
	Ref<NetworkedMultiplayerENet> a = make_client(port);
	ENetSignalLog *a_log = memnew(ENetSignalLog);
	a_log->watch(a.ptr());
	// A has to be fully connected first, or it would not be among the clients the server tells
	// about B.
	ASSERT_TRUE(pump({ server.ptr(), a.ptr() }, [&] { return a_log->has("connection_succeeded"); }));

	Ref<NetworkedMultiplayerENet> b = make_client(port);
	const int idb = b->get_unique_id();
	ENetKicker *kicker = memnew(ENetKicker);
	// Nothing is polled between creating B and connecting the kicker, so the server cannot accept
	// B before the handler is in place.
	kicker->server = server.ptr();
	kicker->victim = idb;
	server->connect("peer_connected", kicker, "on_connected");
	ASSERT_TRUE(pump({ server.ptr(), a.ptr(), b.ptr() }, [&] { return a_log->has("peer_disconnected " + std::to_string(idb)); }));
	// Sent after the kick on the reliable channel, so it comes after any
	// announcement the server made.
	ASSERT_EQ(put(server.ptr(), 0, "after"), OK);
	// B is no longer needed. Once A holds this packet it has also processed whatever was sent
	// before it on that channel, so the missing peer_connected below is conclusive.
	ASSERT_TRUE(pump({ server.ptr(), a.ptr() }, [&] { return a->get_available_packet_count() == 1; }));
	EXPECT_FALSE(a_log->has("peer_connected " + std::to_string(idb)));
	// Closed before the kicker is deleted, while the handler connected to its signal still exists.
	server->close_connection();
	memdelete(kicker);
	memdelete(a_log);
}

} // namespace QV_TEST_UNIT
