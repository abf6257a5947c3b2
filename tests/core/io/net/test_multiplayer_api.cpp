// MultiplayerAPI over an in-memory transport: adopting a peer, the
// connected-peer list and relays, raw packets, the node path cache between
// two APIs, and the refusal of malformed or unsupported packets.

#include "core/io/multiplayer_api.h"
#include "core/object/class_db.h"
#include "core/variant/variant.h"
#include "tests/core/io/net/loopback_multiplayer_peer.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Records the signals it is connected to.
class SignalLog : public Object {
	QVCLASS(SignalLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_id", &SignalLog::on_id);
		ClassDB::bind_method("on_packet", &SignalLog::on_packet);
		ClassDB::bind_method("on_plain", &SignalLog::on_plain);
	}

public:
	std::vector<std::string> events;
	void on_id(int p_id) { events.push_back("id " + std::to_string(p_id)); }
	void on_packet(int p_id, PoolVector<uint8_t> p_bytes) {
		std::string text;
		for (int i = 0; i < p_bytes.size(); i++) {
			text.push_back(char(p_bytes[i]));
		}
		events.push_back("packet " + std::to_string(p_id) + " " + text);
	}
	void on_plain() { events.push_back("plain"); }
};

// Two APIs, server (1) and client (2), on one in-memory network.
struct Network {
	std::map<int, LoopbackMultiplayerPeer *> peers;
	Ref<LoopbackMultiplayerPeer> server_peer, client_peer;
	Ref<MultiplayerAPI> server, client;
	Object *root_a = memnew(Object);
	Object *root_b = memnew(Object);
	Network() {
		static bool registered = (ClassDB::register_class<SignalLog>(), true);
		(void)registered;
		server_peer.instance();
		client_peer.instance();
		client_peer->id = 2;
		for (LoopbackMultiplayerPeer *p : { server_peer.ptr(), client_peer.ptr() }) {
			p->network = &peers;
			peers[p->id] = p;
		}
		server.instance();
		client.instance();
		server->set_root_node(root_a);
		client->set_root_node(root_b);
		server->set_network_peer(server_peer);
		client->set_network_peer(client_peer);
		server_peer->pending_joins.push_back(2);
		client_peer->pending_joins.push_back(1);
		server->poll();
		client->poll();
	}
	~Network() {
		memdelete(root_a);
		memdelete(root_b);
	}
};

} // namespace

TEST(MultiplayerAPI, AdoptsPeersTracksConnectionsAndRelays) {
	Network n;
	EXPECT_EQ(n.server->get_network_connected_peers().size(), 1);
	EXPECT_EQ(n.server->get_network_unique_id(), 1);
	EXPECT_TRUE(n.server->is_network_server());
	EXPECT_FALSE(n.client->is_network_server());

	SignalLog log;
	n.server->connect("network_peer_connected", &log, "on_id");
	n.server->connect("network_peer_disconnected", &log, "on_id");
	n.server->connect("connected_to_server", &log, "on_plain");
	n.server_peer->pending_joins = { 9, 3, 9 };
	n.server->poll();
	Vector<int> ids = n.server->get_network_connected_peers();
	ASSERT_EQ(ids.size(), 3);
	EXPECT_EQ(ids[0], 2);
	EXPECT_EQ(ids[1], 3);
	EXPECT_EQ(ids[2], 9);
	n.server_peer->emit_signal("peer_disconnected", 3);
	n.server_peer->emit_signal("connection_succeeded");
	EXPECT_EQ(log.events, (std::vector<std::string>{ "id 9", "id 3", "id 9", "id 3", "plain" }));

	// Setting the same peer again keeps everything; a disconnected one is refused.
	n.server->set_network_peer(n.server_peer);
	EXPECT_EQ(n.server->get_network_connected_peers().size(), 2);
	Ref<LoopbackMultiplayerPeer> dead;
	dead.instance();
	dead->status = NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED;
	ErrorCapture capture;
	n.server->set_network_peer(dead);
	EXPECT_TRUE(n.server->get_network_peer() == n.server_peer.ptr());
	// Dropping the peer forgets every connection without signals.
	n.server->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	EXPECT_EQ(log.events.size(), 5u);
	EXPECT_EQ(n.server->get_network_connected_peers().size(), 0);
	EXPECT_EQ(n.server->get_network_unique_id(), 0);
	EXPECT_FALSE(n.server->is_refusing_new_network_connections());
	EXPECT_EQ(n.server->send_bytes(PoolVector<uint8_t>()), ERR_INVALID_DATA);
	PoolVector<uint8_t> one;
	one.push_back(1);
	EXPECT_EQ(n.server->send_bytes(one), ERR_UNCONFIGURED);
}

TEST(MultiplayerAPI, RawPacketsCarryTheirSender) {
	Network n;
	SignalLog log;
	n.client->connect("network_peer_packet", &log, "on_packet");
	PoolVector<uint8_t> hi;
	hi.push_back('h');
	hi.push_back('i');
	EXPECT_EQ(n.server->send_bytes(hi, 0, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE), OK);
	EXPECT_EQ(n.server_peer->sent.back().second, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	ASSERT_EQ(n.client_peer->inbox.size(), 1u);
	EXPECT_EQ(n.client_peer->inbox.front().bytes, (std::vector<uint8_t>{ 4, 'h', 'i' }));
	n.client->poll();
	EXPECT_EQ(log.events, (std::vector<std::string>{ "packet 1 hi" }));
	EXPECT_EQ(n.client->get_rpc_sender_id(), 0);
}

TEST(MultiplayerAPI, PathsAreTaughtOnceAndConfirmed) {
	Network n;
	int id = 0;
	EXPECT_FALSE(n.server->send_path_to(NodePath("a/b"), 2, id));
	EXPECT_EQ(id, 1);
	ASSERT_EQ(n.client_peer->inbox.size(), 1u);
	EXPECT_EQ(n.client_peer->inbox.front().bytes, (std::vector<uint8_t>{ 2, 1, 0, 0, 0, 'a', '/', 'b', 0 }));
	EXPECT_FALSE(n.server->send_path_to(NodePath("a/b"), 2, id)); // told, not yet confirmed: not sent again
	EXPECT_EQ(n.client_peer->inbox.size(), 1u);
	n.client->poll(); // learns the path and confirms it
	EXPECT_EQ(n.server_peer->inbox.front().bytes, (std::vector<uint8_t>{ 3, 'a', '/', 'b', 0 }));
	n.server->poll();
	EXPECT_TRUE(n.server->send_path_to(NodePath("a/b"), 2, id));
	EXPECT_FALSE(n.server->send_path_to(NodePath("c"), 0, id));
	EXPECT_EQ(id, 2);
	// A peer that leaves is taught again when it comes back.
	n.server_peer->emit_signal("peer_disconnected", 2);
	n.server_peer->emit_signal("peer_connected", 2);
	EXPECT_FALSE(n.server->send_path_to(NodePath("a/b"), 2, id));
	EXPECT_EQ(id, 1);
}

// A peer teaching path after path: past the bounds (by count, then by bytes)
// each new path is refused and left unconfirmed, while paths it already
// taught may still be replaced, and another peer is not affected.
TEST(MultiplayerAPI, PathCacheOfAPeerIsBounded) {
	Network n;
	auto teach = [&](int p_id, const std::string &p_path) {
		std::vector<uint8_t> bytes = { 2 };
		for (int i = 0; i < 4; i++) {
			bytes.push_back(uint8_t(uint32_t(p_id) >> (8 * i)));
		}
		bytes.insert(bytes.end(), p_path.begin(), p_path.end());
		bytes.push_back(0);
		n.server_peer->inbox.push_back({ 2, bytes });
		n.server->poll();
		bool confirmed = n.client_peer->inbox.size() == 1;
		n.client_peer->inbox.clear();
		return confirmed;
	};
	for (int i = 0; i < 16384; i++) {
		ASSERT_TRUE(teach(i, "n" + std::to_string(i))) << i;
	}
	{
		ErrorCapture capture;
		EXPECT_FALSE(teach(16384, "one/too/many"));
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].message, "Invalid packet received. Peer 2 taught more than 16384 node paths: path refused.");
	}
	EXPECT_TRUE(teach(7, "replaced")); // an id it taught before

	// Long paths: the byte bound. The peer leaving forgets what it taught.
	n.server_peer->emit_signal("peer_disconnected", 2);
	n.server_peer->emit_signal("peer_connected", 2);
	const std::string long_path(256 * 1024, 'p');
	int taught = 0;
	ErrorCapture capture;
	while (taught < 100 && teach(taught, long_path)) {
		taught++;
	}
	EXPECT_EQ(taught, 15); // 16 such paths and their end bytes pass 4 MiB
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].message, "Invalid packet received. Peer 2 taught more than 4194304 bytes of node paths: path refused.");
}

// A path past the bound is refused on its size alone: a hostile peer's
// megabyte of path text is never decoded (which would take four times its
// size) once the peer has used up its share.
TEST(MultiplayerAPI, APathPastTheBoundIsNeverDecoded) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "needs the sanitizers' allocation hooks";
	}
	Network n;
	auto packet = [](int p_id, size_t p_path_size) {
		std::vector<uint8_t> bytes = { 2 };
		for (int i = 0; i < 4; i++) {
			bytes.push_back(uint8_t(uint32_t(p_id) >> (8 * i)));
		}
		bytes.resize(bytes.size() + p_path_size, 'p');
		bytes.push_back(0);
		return bytes;
	};
	for (int i = 0; i < 15; i++) {
		n.server_peer->inbox.push_back({ 2, packet(i, 256 * 1024) });
	}
	n.server->poll();
	ASSERT_EQ(n.client_peer->inbox.size(), 15u);
	n.client_peer->inbox.clear();

	const size_t big = 1024 * 1024;
	n.server_peer->inbox.push_back({ 2, packet(15, big) });
	ErrorCapture capture;
	AllocationProbe probe;
	n.server->poll();
	EXPECT_TRUE(n.client_peer->inbox.empty());
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_LT(probe.get_largest(), 2 * big); // the packet's own copy only
}

TEST(MultiplayerAPI, MalformedAndUnsupportedPacketsAreDropped) {
	Network n;
	struct Case {
		std::vector<uint8_t> bytes;
		const char *report; // the last report, bare; "" for none
	};
	const Case cases[] = {
		{ {}, "Condition \"p_packet_len < 1\" is true." },
		{ { 9 }, "" },
		{ { 4 }, "Condition \"p_packet_len < 2\" is true." },
		{ { 2, 1, 0 }, "Condition \"p_packet_len < 5\" is true." },
		{ { 3 }, "Condition \"p_packet_len < 2\" is true." },
		{ { 3, 'x', 0 }, "Condition \"!psc\" is true." }, // a path never sent
		{ { 0, 1, 0, 0, 0 }, "Condition \"p_packet_len < 6\" is true." },
	};
	for (const Case &c : cases) {
		n.client_peer->inbox.push_back({ 1, c.bytes });
		ErrorCapture capture;
		n.client->poll();
		EXPECT_EQ(capture.last(), c.report) << c.bytes.size();
		if (capture.count()) {
			EXPECT_EQ(capture.errors.back().message, "") << c.bytes.size();
		}
		EXPECT_TRUE(n.client_peer->inbox.empty());
	}
	// Without a root node nothing is processed.
	n.client->set_root_node(nullptr);
	n.client_peer->inbox.push_back({ 1, { 4, 'x' } });
	ErrorCapture capture;
	n.client->poll();
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"root_node == __null\" is true.");
	// A root node freed under the API reads as none, not as a stale pointer.
	Object *gone = memnew(Object);
	n.client->set_root_node(gone);
	memdelete(gone);
	EXPECT_EQ(n.client->get_root_node(), nullptr);
	n.client_peer->inbox.push_back({ 1, { 4, 'x' } });
	capture.clear();
	n.client->poll();
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"root_node == __null\" is true.");
	// The forwarding getters without a peer report their bare guards.
	Ref<MultiplayerAPI> idle;
	idle.instance();
	capture.clear();
	EXPECT_EQ(idle->get_network_unique_id(), 0);
	EXPECT_FALSE(idle->is_refusing_new_network_connections());
	idle->set_refuse_new_network_connections(true);
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.errors[0].error, "Condition \"!network_peer.is_valid()\" is true. Returned: 0");
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.message, "") << e.error;
	}
	// The object switch only stores what it is given.
	capture.clear();
	idle->set_allow_object_decoding(true);
	EXPECT_TRUE(idle->is_object_decoding_allowed());
	EXPECT_EQ(capture.count(), 0u) << capture.last();
}

} // namespace QV_TEST_UNIT
