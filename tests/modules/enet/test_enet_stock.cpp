// The engine's ENet layer against stock ENet (libenet) on loopback, both
// ways round: connection with its data, reliable delivery in order on
// several channels, unreliable and unsequenced packets, 100 KiB packets in
// fragments (reliable and unreliable), the optional checksum, and
// disconnection with its data.

#include "tests/modules/enet/enet_test_support.h"
#include "tests/modules/enet/stock_enet_peer.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// One engine host and one stock host with a connection between them.
struct Pair {
	ENetHost *ours = nullptr;
	std::unique_ptr<StockENetHost> stock;
	ENetPeer *our_peer = nullptr; // the stock host, seen from ours
	int stock_peer = -1; // ours, seen from the stock host
	std::vector<OurEvent> our_log;
	std::vector<StockENetHost::Event> stock_log;

	void round() {
		enet_service_into(ours, our_log);
		StockENetHost::Event e = stock->service(1);
		while (e.type != StockENetHost::Event::NONE) {
			stock_log.push_back(e);
			e = stock->service(0);
		}
	}
	bool pump(const std::function<bool()> &p_done) {
		return enet_pump_until([this] { round(); }, p_done);
	}
	size_t our_received() const {
		size_t n = 0;
		for (const OurEvent &e : our_log) {
			n += e.type == ENET_EVENT_TYPE_RECEIVE;
		}
		return n;
	}
	size_t stock_received() const {
		size_t n = 0;
		for (const StockENetHost::Event &e : stock_log) {
			n += e.type == StockENetHost::Event::RECEIVE;
		}
		return n;
	}
	~Pair() {
		if (ours) {
			enet_host_destroy(ours);
		}
	}
};

// Unreliable packets pass the throttle by chance once round trips slow
// down (sanitizers, a loaded machine); a throttle that never closes keeps
// the unreliable cases deterministic. The command also tells the remote
// to do the same, so it tests that command's handling by a stock peer.
void hold_throttle(ENetPeer *p_peer) {
	enet_peer_throttle_configure(p_peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

// Our host serves; the stock host connects with data 0x1234.
void connect_stock_to_ours(Pair &p, bool p_checksum = false) {
	uint16_t port = 0;
	p.ours = enet_host_on_free_port(4, 8, port);
	ASSERT_NE(p.ours, nullptr);
	if (p_checksum) {
		p.ours->checksum = enet_crc32;
	}
	p.stock = StockENetHost::create(0, 1, 8, p_checksum);
	ASSERT_NE(p.stock, nullptr);
	p.stock_peer = p.stock->connect(port, 3, 0x1234);
	ASSERT_GE(p.stock_peer, 0);
	ASSERT_TRUE(p.pump([&] { return !p.our_log.empty() && !p.stock_log.empty(); }));
	ASSERT_EQ(p.our_log[0].type, ENET_EVENT_TYPE_CONNECT);
	EXPECT_EQ(p.our_log[0].data, 0x1234u);
	EXPECT_EQ(p.our_log[0].peer->channelCount, 3u);
	EXPECT_EQ(p.stock_log[0].type, StockENetHost::Event::CONNECT);
	p.our_peer = p.our_log[0].peer;
	hold_throttle(p.our_peer);
	p.our_log.clear();
	p.stock_log.clear();
}

// The stock host serves; ours connects with data 0x5678.
void connect_ours_to_stock(Pair &p, bool p_checksum = false) {
	p.stock = StockENetHost::create(0, 4, 8, p_checksum);
	ASSERT_NE(p.stock, nullptr);
	p.ours = enet_host_create(nullptr, 1, 8, 0, 0);
	ASSERT_NE(p.ours, nullptr);
	if (p_checksum) {
		p.ours->checksum = enet_crc32;
	}
	ENetAddress a = enet_loopback(p.stock->port());
	p.our_peer = enet_host_connect(p.ours, &a, 3, 0x5678);
	ASSERT_NE(p.our_peer, nullptr);
	ASSERT_TRUE(p.pump([&] { return !p.our_log.empty() && !p.stock_log.empty(); }));
	ASSERT_EQ(p.stock_log[0].type, StockENetHost::Event::CONNECT);
	EXPECT_EQ(p.stock_log[0].data, 0x5678u);
	p.stock_peer = p.stock_log[0].peer;
	ASSERT_EQ(p.our_log[0].type, ENET_EVENT_TYPE_CONNECT);
	EXPECT_EQ(p.our_log[0].peer, p.our_peer);
	hold_throttle(p.our_peer);
	p.our_log.clear();
	p.stock_log.clear();
}

bool our_send(ENetPeer *p_peer, int p_channel, const std::vector<uint8_t> &p_data, uint32_t p_flags) {
	ENetPacket *packet = enet_packet_create(p_data.data(), p_data.size(), p_flags);
	if (enet_peer_send(p_peer, uint8_t(p_channel), packet) != 0) {
		enet_packet_destroy(packet);
		return false;
	}
	return true;
}

std::string text_of(const std::vector<uint8_t> &p_bytes) {
	return std::string(p_bytes.begin(), p_bytes.end());
}

// Reliable packets on three channels arrive complete and in order per
// channel; an unreliable, an unsequenced and two 100 KiB packets (one
// reliable, one in unreliable fragments) arrive whole. Both directions.
void check_traffic(Pair &p) {
	const int per_channel = 20;
	for (int i = 0; i < per_channel; i++) {
		for (int ch = 0; ch < 3; ch++) {
			std::string msg = "c" + std::to_string(ch) + "-" + std::to_string(i);
			ASSERT_TRUE(our_send(p.our_peer, ch, enet_bytes(msg), ENET_PACKET_FLAG_RELIABLE));
			ASSERT_TRUE(p.stock->send(p.stock_peer, ch, enet_bytes(msg), 1));
		}
	}
	ASSERT_TRUE(p.pump([&] { return p.our_received() == 3 * per_channel && p.stock_received() == 3 * per_channel; }));
	for (int ch = 0; ch < 3; ch++) {
		std::vector<std::string> ours, stock;
		for (const OurEvent &e : p.our_log) {
			if (e.channel == ch) {
				ours.push_back(text_of(e.packet));
			}
		}
		for (const StockENetHost::Event &e : p.stock_log) {
			if (e.channel == ch) {
				stock.push_back(text_of(e.packet));
			}
		}
		ASSERT_EQ(ours.size(), size_t(per_channel));
		for (int i = 0; i < per_channel; i++) {
			std::string msg = "c" + std::to_string(ch) + "-" + std::to_string(i);
			EXPECT_EQ(ours[i], msg);
			EXPECT_EQ(stock[i], msg);
		}
	}
	p.our_log.clear();
	p.stock_log.clear();

	const std::vector<uint8_t> big = enet_pattern(100 * 1024, 7);
	const std::vector<uint8_t> big_unreliable = enet_pattern(100 * 1024, 9);
	struct Case {
		std::vector<uint8_t> data;
		uint32_t flags;
		int channel;
	};
	const Case cases[] = {
		{ enet_bytes("unreliable"), 0, 1 },
		{ enet_bytes("unsequenced"), ENET_PACKET_FLAG_UNSEQUENCED, 2 },
		{ big, ENET_PACKET_FLAG_RELIABLE, 1 },
		{ big_unreliable, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.data.size());
		ASSERT_TRUE(our_send(p.our_peer, c.channel, c.data, c.flags));
		ASSERT_TRUE(p.stock->send(p.stock_peer, c.channel, c.data, c.flags));
		ASSERT_TRUE(p.pump([&] { return p.our_received() == 1 && p.stock_received() == 1; }));
		EXPECT_EQ(p.our_log.back().packet, c.data);
		EXPECT_EQ(p.our_log.back().channel, c.channel);
		EXPECT_EQ(p.stock_log.back().packet, c.data);
		p.our_log.clear();
		p.stock_log.clear();
	}
}

} // namespace

TEST(ENetStock, OurServerCarriesStockClientTraffic) {
	Pair p;
	connect_stock_to_ours(p);
	check_traffic(p);
	// The stock client leaves with data 77.
	p.stock->disconnect(p.stock_peer, 77);
	ASSERT_TRUE(p.pump([&] { return !p.our_log.empty() && !p.stock_log.empty(); }));
	EXPECT_EQ(p.our_log[0].type, ENET_EVENT_TYPE_DISCONNECT);
	EXPECT_EQ(p.our_log[0].data, 77u);
	EXPECT_EQ(p.stock_log[0].type, StockENetHost::Event::DISCONNECT);
	EXPECT_EQ(p.our_peer->state, ENET_PEER_STATE_DISCONNECTED);
}

TEST(ENetStock, OurClientCarriesStockServerTraffic) {
	Pair p;
	connect_ours_to_stock(p);
	check_traffic(p);
	// Ours leaves with data 5 once its queue is empty.
	enet_peer_disconnect_later(p.our_peer, 5);
	ASSERT_TRUE(p.pump([&] { return !p.our_log.empty() && !p.stock_log.empty(); }));
	EXPECT_EQ(p.stock_log[0].type, StockENetHost::Event::DISCONNECT);
	EXPECT_EQ(p.stock_log[0].data, 5u);
	EXPECT_EQ(p.our_log[0].type, ENET_EVENT_TYPE_DISCONNECT);
}

TEST(ENetStock, ChecksummedDatagramsBothWays) {
	for (bool ours_serves : { true, false }) {
		SCOPED_TRACE(ours_serves);
		Pair p;
		if (ours_serves) {
			connect_stock_to_ours(p, true);
		} else {
			connect_ours_to_stock(p, true);
		}
		ASSERT_TRUE(our_send(p.our_peer, 0, enet_bytes("sum"), ENET_PACKET_FLAG_RELIABLE));
		ASSERT_TRUE(p.stock->send(p.stock_peer, 0, enet_bytes("mus"), 1));
		ASSERT_TRUE(p.pump([&] { return p.our_received() == 1 && p.stock_received() == 1; }));
		EXPECT_EQ(text_of(p.our_log[0].packet), "mus");
		EXPECT_EQ(text_of(p.stock_log[0].packet), "sum");
	}
}

TEST(ENetStock, DisconnectNowReachesTheStockPeer) {
	Pair p;
	connect_stock_to_ours(p);
	enet_peer_disconnect_now(p.our_peer, 9);
	EXPECT_EQ(p.our_peer->state, ENET_PEER_STATE_DISCONNECTED);
	ASSERT_TRUE(p.pump([&] { return !p.stock_log.empty(); }));
	EXPECT_EQ(p.stock_log[0].type, StockENetHost::Event::DISCONNECT);
	EXPECT_EQ(p.stock_log[0].data, 9u);
	EXPECT_TRUE(p.our_log.empty());
}

} // namespace QV_TEST_UNIT
