// The datagram reader against hostile input: each forged datagram breaks
// one bound (size, command number, channel, payload length, fragment
// fields, peer id, session, flags) and must be dropped without touching the
// connection, which still carries traffic afterwards (random input is the
// fuzzer's). Also the command codec's round trip for every command layout,
// and the range coder's.

#include "modules/enet/enet_internal.h"
#include "tests/modules/enet/enet_test_support.h"
#include "tests/modules/enet/stock_enet_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace QV_TEST_UNIT {

namespace {

void put16(std::vector<uint8_t> &r_out, uint32_t p_value) {
	r_out.push_back(uint8_t(p_value >> 8));
	r_out.push_back(uint8_t(p_value));
}

void put32(std::vector<uint8_t> &r_out, uint32_t p_value) {
	put16(r_out, p_value >> 16);
	put16(r_out, p_value);
}

// A datagram header naming the peer with its session and a sent time.
std::vector<uint8_t> header_for(const ENetPeer *p_peer) {
	std::vector<uint8_t> d;
	put16(d, p_peer->incomingPeerID | (uint32_t(p_peer->incomingSessionID) << ENET_PROTOCOL_HEADER_SESSION_SHIFT) | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
	put16(d, 1);
	return d;
}

std::vector<uint8_t> fragment(const ENetPeer *p_peer, uint8_t p_channel, uint16_t p_start, uint16_t p_length, uint32_t p_count, uint32_t p_number, uint32_t p_total, uint32_t p_offset, size_t p_payload) {
	std::vector<uint8_t> d = header_for(p_peer);
	d.push_back(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
	d.push_back(p_channel);
	put16(d, p_start);
	put16(d, p_start);
	put16(d, p_length);
	put32(d, p_count);
	put32(d, p_number);
	put32(d, p_total);
	put32(d, p_offset);
	d.resize(d.size() + p_payload, 0xAB);
	return d;
}

std::vector<uint8_t> reliable(const ENetPeer *p_peer, uint8_t p_channel, uint16_t p_sequence, uint16_t p_length, size_t p_payload) {
	std::vector<uint8_t> d = header_for(p_peer);
	d.push_back(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
	d.push_back(p_channel);
	put16(d, p_sequence);
	put16(d, p_length);
	d.resize(d.size() + p_payload, 0xCD);
	return d;
}

// Empty reliable commands with the given sequence numbers, as many per
// datagram as fit one MTU.
std::vector<std::vector<uint8_t>> empty_reliables(const ENetPeer *p_peer, uint8_t p_channel, const std::vector<uint16_t> &p_sequences) {
	std::vector<std::vector<uint8_t>> out;
	for (size_t i = 0; i < p_sequences.size(); i += 600) {
		std::vector<uint8_t> d = header_for(p_peer);
		for (size_t k = i; k < std::min(p_sequences.size(), i + 600); k++) {
			d.push_back(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
			d.push_back(p_channel);
			put16(d, p_sequences[k]);
			put16(d, 0);
		}
		out.push_back(d);
	}
	return out;
}

// An unreliable packet (p_count 0) or the first of p_count unreliable
// fragments, under reliable number 0.
std::vector<uint8_t> unreliable(const ENetPeer *p_peer, uint8_t p_channel, uint16_t p_sequence, uint16_t p_length, uint32_t p_count = 0, uint32_t p_total = 0) {
	std::vector<uint8_t> d = header_for(p_peer);
	d.push_back(p_count ? ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT : ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE);
	d.push_back(p_channel);
	put16(d, 0);
	put16(d, p_sequence);
	put16(d, p_length);
	if (p_count) {
		put32(d, p_count);
		put32(d, 0);
		put32(d, p_total);
		put32(d, 0);
	}
	d.resize(d.size() + p_length, 0x5A);
	return d;
}

// Our host with one stock client connected on four channels.
struct ConnectedPair {
	uint16_t port = 0;
	ENetHost *ours = nullptr;
	std::unique_ptr<StockENetHost> stock;
	int stock_peer = -1;
	ENetPeer *peer = nullptr;
	std::vector<OurEvent> log;

	bool connect() {
		ours = enet_host_on_free_port(4, 4, port);
		stock = StockENetHost::create(0, 1, 4);
		if (!ours || !stock) {
			return false;
		}
		stock_peer = stock->connect(port, 4, 0);
		if (!enet_pump_until([&] { round(); }, [&] { return !log.empty(); })) {
			return false;
		}
		peer = log[0].peer;
		log.clear();
		return peer->state == ENET_PEER_STATE_CONNECTED;
	}
	void round() {
		enet_service_into(ours, log);
		stock->service(1);
	}
	void inject(const std::vector<uint8_t> &p_datagram) {
		ENetEvent ev;
		enet_host_receive_datagram(ours, peer->address, p_datagram.data(), p_datagram.size(), &ev);
	}
	~ConnectedPair() { enet_host_destroy(ours); }
};

} // namespace

TEST(ENetReader, CommandCodecRoundTripsEveryLayout) {
	for (uint8_t n = 1; n < ENET_PROTOCOL_COMMAND_COUNT; n++) {
		SCOPED_TRACE(int(n));
		ENetCommand c;
		c.command = n | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
		c.channel_id = 3;
		c.reliable_sequence_number = 0xBEEF;
		c.received_reliable_sequence_number = 0x1234;
		c.received_sent_time = 0x5678;
		c.outgoing_peer_id = 0x0123;
		c.incoming_session_id = 2;
		c.outgoing_session_id = 1;
		c.mtu = 1392;
		c.window_size = 65536;
		c.channel_count = 7;
		c.incoming_bandwidth = 1000;
		c.outgoing_bandwidth = 2000;
		c.packet_throttle_interval = 5000;
		c.packet_throttle_acceleration = 2;
		c.packet_throttle_deceleration = 3;
		c.connect_id = 0xA1B2C3D4;
		c.data = 0xCAFEBABE;
		c.sequence_number = 42;
		c.data_length = 100;
		c.fragment_count = 9;
		c.fragment_number = 8;
		c.total_length = 12345;
		c.fragment_offset = 678;
		uint8_t wire[64];
		size_t size = enet_command_encode(c, wire);
		EXPECT_EQ(size, enet_protocol_command_size(c.command));
		// Multi-byte fields go out big-endian.
		EXPECT_EQ(wire[2], 0xBE);
		EXPECT_EQ(wire[3], 0xEF);
		ENetCommand d;
		size_t read = 0;
		ASSERT_TRUE(enet_command_decode(wire, size, d, read));
		EXPECT_EQ(read, size);
		uint8_t again[64];
		ASSERT_EQ(enet_command_encode(d, again), size);
		EXPECT_EQ(memcmp(wire, again, size), 0);
		// One byte short is never read.
		EXPECT_FALSE(enet_command_decode(wire, size - 1, d, read));
	}
	uint8_t unknown[8] = { 13, 0, 0, 0, 0, 0, 0, 0 };
	ENetCommand d;
	size_t read;
	EXPECT_FALSE(enet_command_decode(unknown, 8, d, read));
	unknown[0] = 0;
	EXPECT_FALSE(enet_command_decode(unknown, 8, d, read));
}

TEST(ENetReader, ForgedDatagramsAreDroppedAndTheConnectionSurvives) {
	uint16_t port = 0;
	ENetHost *ours = enet_host_on_free_port(4, 4, port);
	ASSERT_NE(ours, nullptr);
	std::unique_ptr<StockENetHost> stock = StockENetHost::create(0, 1, 4);
	ASSERT_NE(stock, nullptr);
	int stock_peer = stock->connect(port, 2, 0);
	std::vector<OurEvent> log;
	auto round = [&] {
		enet_service_into(ours, log);
		stock->service(1);
	};
	ASSERT_TRUE(enet_pump_until(round, [&] { return !log.empty(); }));
	ENetPeer *peer = log[0].peer;
	ASSERT_EQ(peer->state, ENET_PEER_STATE_CONNECTED);
	log.clear();

	std::vector<std::vector<uint8_t>> forged = {
		{},
		{ 0x01 },
		header_for(peer), // no command
		[&] { auto d = header_for(peer); d.insert(d.end(), { 6, 0, 0 }); return d; }(), // truncated command
		[&] { auto d = header_for(peer); d.insert(d.end(), { 14, 0, 0, 1, 0, 0, 0, 0 }); return d; }(), // unknown number
		reliable(peer, 200, 1, 4, 4), // channel beyond the connection
		reliable(peer, 0xFF, 1, 4, 4), // the connection's own channel
		reliable(peer, 0, 1, 60000, 10), // payload longer than the datagram
		fragment(peer, 0, 1, 8, 0x7FFFFFFF, 0, 0x7FFFFFFF, 0, 8), // too many fragments
		fragment(peer, 0, 1, 8, 4, 4, 32, 0, 8), // number beyond the count
		fragment(peer, 0, 1, 8, 4, 0, 32, 40, 8), // offset beyond the total
		fragment(peer, 0, 1, 8, 4, 0, 32, 28, 8), // slice running past the total
		fragment(peer, 0, 1, 8, 4, 0, 0xFFFFFFFF, 0, 8), // total beyond the packet limit
		fragment(peer, 0, 1, 8, 40, 0, 32, 0, 8), // fewer bytes than fragments
		[&] { auto d = reliable(peer, 0, 1, 4, 4); d[0] |= 0x40; return d; }(), // compressed, no compressor
		[&] { auto d = reliable(peer, 0, 1, 4, 4); d[0] = (d[0] & 0xF0) | 0x0F; d[1] = 0xA0; return d; }(), // unknown peer id
		[&] { auto d = reliable(peer, 0, 1, 4, 4); d[0] ^= 0x30; return d; }(), // wrong session
		[&] { std::vector<uint8_t> d; put16(d, 0xFFF); d.insert(d.end(), { 2, 0xFF, 0, 1 }); d.resize(48 + 2, 0); return d; }(), // connect with 0 channels
	};
	for (size_t i = 0; i < forged.size(); i++) {
		SCOPED_TRACE(i);
		ENetEvent ev;
		enet_host_receive_datagram(ours, peer->address, forged[i].data(), forged[i].size(), &ev);
		EXPECT_EQ(peer->state, ENET_PEER_STATE_CONNECTED);
		EXPECT_TRUE(peer->dispatchedCommands.empty());
		EXPECT_TRUE(peer->channels[0].incomingReliableCommands.empty());
	}
	// The connection still works: the stock client's packet arrives.
	log.clear();
	ASSERT_TRUE(stock->send(stock_peer, 1, enet_bytes("still here"), 1));
	ASSERT_TRUE(enet_pump_until(round, [&] {
		for (const OurEvent &e : log) {
			if (e.type == ENET_EVENT_TYPE_RECEIVE && std::string(e.packet.begin(), e.packet.end()) == "still here") {
				return true;
			}
		}
		return false;
	}));
	enet_host_destroy(ours);
}

TEST(ENetReader, RangeCoderRoundTripsAndRejectsDamage) {
	void *coder = enet_range_coder_create();
	const std::vector<std::vector<uint8_t>> inputs = { enet_bytes("a"), enet_pattern(1000, 3), std::vector<uint8_t>(1400, 0), enet_pattern(4000, 5) };
	for (const std::vector<uint8_t> &in : inputs) {
		SCOPED_TRACE(in.size());
		ENetBuffer b{ const_cast<uint8_t *>(in.data()), in.size() };
		std::vector<uint8_t> packed(in.size() * 2 + 16);
		size_t n = enet_range_coder_compress(coder, &b, 1, in.size(), packed.data(), packed.size());
		ASSERT_GT(n, 0u);
		std::vector<uint8_t> out(4096);
		ASSERT_EQ(enet_range_coder_decompress(coder, packed.data(), n, out.data(), out.size()), in.size());
		out.resize(in.size());
		EXPECT_EQ(out, in);
		// Output that does not fit gives 0 (sent uncompressed).
		EXPECT_EQ(enet_range_coder_compress(coder, &b, 1, in.size(), packed.data(), 3), 0u);
		// A length beyond the room is refused.
		EXPECT_EQ(enet_range_coder_decompress(coder, packed.data(), n, out.data(), in.size() - 1), 0u);
	}
	EXPECT_EQ(enet_range_coder_decompress(coder, nullptr, 0, nullptr, 0), 0u);
	// Three bytes claiming 4000: refused where the input runs out, the
	// rest of the room never written.
	const uint8_t claim[] = { 0x0F, 0xA0, 0x42 };
	std::vector<uint8_t> room(4000, 0xEE);
	EXPECT_EQ(enet_range_coder_decompress(coder, claim, sizeof(claim), room.data(), room.size()), 0u);
	EXPECT_EQ(std::count(room.begin() + 100, room.end(), 0xEE), 3900);
	enet_range_coder_destroy(coder);
}

// Commands waiting for a missing predecessor are bounded per peer (empty
// packets weigh too) and per channel queue (a peer sending its numbers
// backwards would otherwise make every arrival walk the whole queue).
TEST(ENetReader, WaitingCommandsAreBoundedPerPeerAndPerChannel) {
	struct Case {
		const char *name;
		size_t budget;
		bool descending;
		size_t most;
	} cases[] = {
		{ "empty packets weigh", 64 * 1024, false, 64 * 1024 / 64 },
		{ "backwards numbers", ENET_HOST_DEFAULT_MAXIMUM_WAITING_DATA, true, ENET_CHANNEL_MAXIMUM_WAITING_COMMANDS },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConnectedPair pair;
		ASSERT_TRUE(pair.connect());
		pair.ours->maximumWaitingData = c.budget;
		// Number 1 never comes, so 2..24001 all wait.
		std::vector<uint16_t> sequences;
		for (uint16_t n = 2; n <= 24001; n++) {
			sequences.push_back(n);
		}
		if (c.descending) {
			std::reverse(sequences.begin(), sequences.end());
		}
		for (const std::vector<uint8_t> &d : empty_reliables(pair.peer, 3, sequences)) {
			pair.inject(d);
		}
		EXPECT_GT(pair.peer->channels[3].incomingReliableCommands.size(), 0u);
		EXPECT_LE(pair.peer->channels[3].incomingReliableCommands.size(), c.most);
		EXPECT_EQ(pair.peer->state, ENET_PEER_STATE_CONNECTED);
	}
}

// Unreliable packets dropped unfinished (a newer one completed first) give
// their share of the waiting data back: a lossy connection must not run
// out of it and stop receiving.
TEST(ENetReader, DroppedUnreliablePacketsReturnTheirWaitingData) {
	ConnectedPair pair;
	ASSERT_TRUE(pair.connect());
	pair.ours->maximumWaitingData = 16 * 1024;
	for (uint16_t round = 0; round < 8; round++) {
		SCOPED_TRACE(round);
		// The first of two fragments of 6000 bytes, whose second is lost.
		pair.inject(unreliable(pair.peer, 1, uint16_t(2 * round + 1), 100, 2, 6000));
		pair.inject(unreliable(pair.peer, 1, uint16_t(2 * round + 2), 10));
		pair.log.clear();
		enet_service_into(pair.ours, pair.log);
		ASSERT_EQ(pair.log.size(), 1u);
		EXPECT_EQ(pair.log[0].type, ENET_EVENT_TYPE_RECEIVE);
		EXPECT_EQ(pair.log[0].packet.size(), 10u);
	}
	EXPECT_EQ(pair.peer->totalWaitingData, 0u);
}

// Fragments are checked against the packet's size, not against each
// other: two that fill the same slice complete a packet with a gap, which
// must hold zeroes, never what the allocator's memory held before (a
// relaying server would hand it on to other clients).
TEST(ENetReader, FragmentsLeavingAGapDeliverZeroes) {
	ConnectedPair pair;
	ASSERT_TRUE(pair.connect());
	for (uint32_t number : { 0u, 1u }) {
		pair.inject(fragment(pair.peer, 2, 1, 10, 2, number, 3000, 0, 10));
	}
	enet_service_into(pair.ours, pair.log);
	ASSERT_EQ(pair.log.size(), 1u);
	ASSERT_EQ(pair.log[0].packet.size(), 3000u);
	EXPECT_EQ(pair.log[0].packet[9], 0xAB);
	EXPECT_EQ(std::count(pair.log[0].packet.begin() + 10, pair.log[0].packet.end(), 0), 2990);
}

} // namespace QV_TEST_UNIT
