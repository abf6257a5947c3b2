// Packet peers: the framed stream format, partial arrivals, size limits,
// encoded values with their bound and the object switch.

#include "core/config/project_settings.h"
#include "core/io/packet_peer.h"
#include "core/io/stream_peer_tcp.h"
#include "tests/core/io/net/raw_tcp_peer.h"
#include "tests/support/error_capture.h"

#include "core/variant/variant.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A framed peer over an in-memory stream; `wire` is what it wrote.
struct Framed {
	Ref<StreamPeerBuffer> wire;
	Ref<PacketPeerStream> peer;
	Framed() {
		wire.instance();
		peer.instance();
		peer->set_stream_peer(wire);
	}
	// Sends through the peer, then rewinds the stream so the peer reads it back.
	Error loop(const Variant &p_value, bool p_full = false) {
		int pos = wire->get_position();
		Error err = peer->put_var(p_value, p_full);
		wire->seek(pos);
		return err;
	}
	void arrive(const std::vector<uint8_t> &p_bytes) {
		int pos = wire->get_position();
		wire->seek(wire->get_size());
		wire->put_data(p_bytes.data(), p_bytes.size());
		wire->seek(pos);
	}
};

} // namespace

TEST(PacketPeerStream, FramesWithLittleEndianLengths) {
	Framed f;
	const uint8_t abc[3] = { 'a', 'b', 'c' };
	EXPECT_EQ(f.peer->put_packet(abc, 3), OK);
	EXPECT_EQ(f.peer->put_packet(abc, 0), OK);
	PoolVector<uint8_t> wire = f.wire->get_data_array();
	ASSERT_EQ(wire.size(), 7);
	EXPECT_EQ(wire[0], 3);
	EXPECT_EQ(wire[3], 0);
	EXPECT_EQ(wire[6], 'c');
	EXPECT_EQ(f.peer->get_max_packet_size(), 65536);
	EXPECT_EQ(f.peer->get_output_buffer_max_size(), 65532);
	std::vector<uint8_t> big(65533);
	ErrorCapture capture;
	EXPECT_EQ(f.peer->put_packet(big.data(), 65532), OK);
	EXPECT_EQ(f.peer->put_packet(big.data(), 65533), ERR_INVALID_PARAMETER);
}

TEST(PacketPeerStream, DeliversWholePacketsOnlyAndTheLargestOne) {
	Framed f;
	ErrorCapture capture;
	f.arrive({ 2, 0, 0, 0, 'x' });
	EXPECT_EQ(f.peer->get_available_packet_count(), 0);
	const uint8_t *data;
	int size;
	EXPECT_EQ(f.peer->get_packet(&data, size), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last(), "Condition \"remaining < (int)len\" is true. Returned: ERR_UNAVAILABLE");
	f.arrive({ 'y', 0, 0, 0, 0 });
	EXPECT_EQ(f.peer->get_available_packet_count(), 2);
	ASSERT_EQ(f.peer->get_packet(&data, size), OK);
	EXPECT_EQ(size, 2);
	EXPECT_EQ(data[1], 'y');
	ASSERT_EQ(f.peer->get_packet(&data, size), OK);
	EXPECT_EQ(size, 0);

	// The largest packet a peer may send (65532 bytes) arrives whole.
	Framed g;
	std::vector<uint8_t> big(65536, 7);
	big[0] = 0xfc;
	big[1] = 0xff;
	big[2] = 0;
	big[3] = 0;
	g.arrive(big);
	EXPECT_EQ(g.peer->get_available_packet_count(), 1);
	ASSERT_EQ(g.peer->get_packet(&data, size), OK);
	EXPECT_EQ(size, 65532);

	// A hostile prefix never reads past the buffered bytes: the packet is
	// refused and what came of it dropped.
	Framed h;
	h.arrive({ 0, 0, 0, 0x80, 1, 2 });
	EXPECT_EQ(h.peer->get_packet(&data, size), ERR_UNAVAILABLE);
	EXPECT_EQ(h.peer->get_available_packet_count(), 0);
}

// A sender whose packets are larger than our input buffer: each such packet
// is refused with a report, and the packets behind it still arrive.
TEST(PacketPeerStream, OversizedPacketsAreRefusedAndTheStreamGoesOn) {
	RawTcpPeer sender;
	Ref<StreamPeerTCP> tcp;
	tcp.instance();
	ASSERT_EQ(tcp->connect_to_host(IP_Address("127.0.0.1"), sender.port), OK);
	ASSERT_TRUE(sender.accept_one());
	ASSERT_TRUE(wait_for([&]() { return tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));
	Ref<PacketPeerStream> peer;
	peer.instance();
	peer->set_input_buffer_max_size(1000); // a 1024-byte input buffer
	peer->set_stream_peer(tcp);

	auto framed = [](uint32_t p_len, char p_fill) {
		std::string out;
		for (int i = 0; i < 4; i++) {
			out.push_back(char(p_len >> (8 * i)));
		}
		return out + std::string(p_len, p_fill);
	};
	ErrorCapture capture;
	const std::string refused = "Packet of 70000 bytes exceeds the 1024 bytes the input buffer takes: dropped.";
	// The big one arrives while a reader counts packets (sent from a thread:
	// it is more than the socket buffers may hold)...
	std::thread writer([&]() { sender.send(framed(1024, 'a') + framed(70000, 'b') + framed(2, 'c')); });
	std::string got;
	EXPECT_TRUE(wait_for([&]() {
		while (peer->get_available_packet_count() > 0) {
			const uint8_t *data;
			int size;
			EXPECT_EQ(peer->get_packet(&data, size), OK);
			got += std::string((const char *)data, size).substr(0, 1) + std::to_string(size) + " ";
		}
		return got.find("c2 ") != std::string::npos;
	}));
	writer.join();
	EXPECT_EQ(got, "a1024 c2 ");
	EXPECT_TRUE(capture.has(refused)) << capture.last();

	// ...and while one asks for packets directly: that call answers the refusal.
	capture.clear();
	sender.send(framed(1025, 'd') + framed(3, 'e'));
	const char *dropped = "Packet of 1025 bytes exceeds the 1024 bytes the input buffer takes: dropped.";
	Error first = OK;
	EXPECT_TRUE(wait_for([&]() {
		const uint8_t *data;
		int size;
		first = peer->get_packet(&data, size);
		return capture.has(dropped);
	}));
	EXPECT_EQ(first, ERR_UNAVAILABLE);
	std::string last;
	EXPECT_TRUE(wait_for([&]() {
		const uint8_t *data;
		int size;
		if (peer->get_packet(&data, size) == OK) {
			last.assign((const char *)data, size);
		}
		return !last.empty();
	}));
	EXPECT_EQ(last, "eee");
}

// A stream that hands out what it was given, then fails every read.
struct FailingAfterData : StreamPeer {
	std::vector<uint8_t> pending;
	std::vector<uint8_t> written;
	int reads_asked = 0;
	Error put_data(const uint8_t *p_data, int p_bytes) override {
		written.insert(written.end(), p_data, p_data + p_bytes);
		return OK;
	}
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return put_data(p_data, p_bytes);
	}
	Error get_data(uint8_t *, int) override { return ERR_CONNECTION_ERROR; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		reads_asked++;
		r_received = 0;
		if (pending.empty()) {
			return ERR_CONNECTION_ERROR;
		}
		r_received = MIN(p_bytes, int(pending.size()));
		memcpy(p_buffer, pending.data(), r_received);
		pending.erase(pending.begin(), pending.begin() + r_received);
		return OK;
	}
	int get_available_bytes() const override { return int(pending.size()); }
};

// A stream whose reads fail refuses writes too, also when the ring is
// already full and nothing could be read: the stream is still asked.
TEST(PacketPeerStream, AFailedStreamRefusesWritesWithAFullRing) {
	Ref<FailingAfterData> stream;
	stream.instance();
	Ref<PacketPeerStream> peer;
	peer.instance();
	peer->set_input_buffer_max_size(60); // input 64 bytes, a ring of 127
	peer->set_stream_peer(stream);
	// Two whole packets of 59 bytes and one byte of a third: 127 bytes.
	for (int i = 0; i < 2; i++) {
		stream->pending.insert(stream->pending.end(), { 59, 0, 0, 0 });
		stream->pending.insert(stream->pending.end(), 59, 'p');
	}
	stream->pending.push_back(1);
	peer->get_available_packet_count();
	EXPECT_EQ(peer->get_available_packet_count(), 2);
	ASSERT_TRUE(stream->pending.empty()) << "the ring should be full";
	const int asked = stream->reads_asked;
	EXPECT_EQ(peer->put_packet((const uint8_t *)"a", 1), ERR_CONNECTION_ERROR);
	EXPECT_EQ(stream->reads_asked, asked + 1);
	EXPECT_TRUE(stream->written.empty());
}

TEST(PacketPeerStream, BufferSizesAndStreamChanges) {
	Framed f;
	f.peer->set_input_buffer_max_size(100);
	EXPECT_EQ(f.peer->get_input_buffer_max_size(), 124);
	f.peer->set_output_buffer_max_size(60);
	EXPECT_EQ(f.peer->get_output_buffer_max_size(), 60);
	f.arrive({ 1, 0, 0, 0 });
	f.peer->get_available_packet_count();
	ErrorCapture capture;
	f.peer->set_input_buffer_max_size(10);
	EXPECT_EQ(f.peer->get_input_buffer_max_size(), 124);
	f.peer->set_stream_peer(f.wire); // the same stream keeps what was buffered
	f.arrive({ 'z' });
	EXPECT_EQ(f.peer->get_available_packet_count(), 1);
	Ref<StreamPeerBuffer> other;
	other.instance();
	f.peer->set_stream_peer(other);
	EXPECT_EQ(f.peer->get_available_packet_count(), 0);
	Ref<PacketPeerStream> bare;
	bare.instance();
	EXPECT_EQ(bare->put_packet((const uint8_t *)"a", 1), ERR_UNCONFIGURED);
}

// Sizes are taken up to the largest buffers there can be: an input buffer
// of 2^29 bytes (its ring is twice that) and an output buffer of 2^30. The
// same bounds hold for the exponent setting, read when a peer is made;
// below them every exponent is taken. The buffers are only reserved here,
// never touched. Whatever input size the peer then reads, a packet of that
// size is one it takes: an input buffer of 2^30 bytes would need a ring of
// 2^31, which no int size holds, and it would be left with a ring too small
// for what the buffer announces.
TEST(PacketPeerStream, BufferSizesUpToTheLargestBuffers) {
	struct SizeCase {
		bool input;
		int size;
		int expected; // what the getter then reads
	};
	const SizeCase sizes[] = {
		{ true, (1 << 29) - 4, (1 << 29) - 4 },
		{ true, (1 << 29) - 3, 124 }, // refused
		{ true, (1 << 30) - 4, 124 },
		{ true, INT32_MAX, 124 },
		{ false, (1 << 30) - 4, (1 << 30) - 4 },
		{ false, (1 << 30) - 3, 60 },
		{ false, INT32_MAX, 60 },
	};
	for (const SizeCase &c : sizes) {
		SCOPED_TRACE(std::string(c.input ? "input " : "output ") + std::to_string(c.size));
		Framed f;
		const Ref<PacketPeerStream> &peer = f.peer;
		peer->set_input_buffer_max_size(100);
		peer->set_output_buffer_max_size(60);
		ErrorCapture capture;
		if (c.input) {
			peer->set_input_buffer_max_size(c.size);
			EXPECT_EQ(peer->get_input_buffer_max_size(), c.expected);
		} else {
			peer->set_output_buffer_max_size(c.size);
			EXPECT_EQ(peer->get_output_buffer_max_size(), c.expected);
		}
		EXPECT_EQ(capture.count(), c.expected == c.size ? 0u : 1u);
		if (c.input) {
			// Only the prefix arrives: the packet is announced, not refused.
			const uint32_t n = uint32_t(peer->get_input_buffer_max_size());
			f.arrive({ uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24) });
			capture.clear();
			EXPECT_EQ(peer->get_available_packet_count(), 0);
			EXPECT_EQ(capture.count(), 0u) << capture.last();
		}
	}

	ASSERT_EQ(ProjectSettings::get_singleton(), nullptr);
	ProjectSettings store; // the settings singleton while it lives
	ProjectSettings *settings = &store;
	const char *name = "network/limits/packet_peer_stream/max_buffer_po2";
	const Variant saved = 16;
	struct Po2Case {
		int po2;
		int max_packet; // the output buffer
		int input; // the input size the getter reads
	};
	const Po2Case po2s[] = {
		{ 0, 1, -3 },
		{ 1, 2, -2 },
		{ 10, 1024, 1020 },
		{ 29, 1 << 29, (1 << 29) - 4 },
		{ 40, 1 << 29, (1 << 29) - 4 },
	};
	for (const Po2Case &c : po2s) {
		SCOPED_TRACE(c.po2);
		settings->set_setting(name, c.po2);
		Ref<PacketPeerStream> peer;
		peer.instance();
		EXPECT_EQ(peer->get_max_packet_size(), c.max_packet);
		EXPECT_EQ(peer->get_input_buffer_max_size(), c.input);
	}
	settings->set_setting(name, saved);
	// A buffer of one byte takes no packet, and nothing breaks for it.
	settings->set_setting(name, 0);
	Framed tiny;
	settings->set_setting(name, saved);
	tiny.arrive({ 0, 0, 0, 0 });
	ErrorCapture capture;
	EXPECT_EQ(tiny.peer->get_available_packet_count(), 0);
	EXPECT_EQ(tiny.peer->put_packet((const uint8_t *)"a", 1), ERR_INVALID_PARAMETER);
}

// The output size takes any value: a negative one rounds like the rest, and
// one of -4 or less leaves no room at all, so every packet is refused.
TEST(PacketPeerStream, NegativeOutputSizesRoundAndRefuseLaterPackets) {
	Framed f;
	ErrorCapture capture;
	f.peer->set_output_buffer_max_size(-1);
	EXPECT_EQ(f.peer->get_output_buffer_max_size(), 0);
	EXPECT_EQ(capture.count(), 0u) << capture.last();
	f.peer->set_output_buffer_max_size(-9);
	EXPECT_EQ(f.peer->get_output_buffer_max_size(), -4);
	EXPECT_EQ(f.peer->get_max_packet_size(), 0);
	EXPECT_EQ(f.peer->put_packet((const uint8_t *)"a", 1), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(capture.has("Condition \"p_buffer_size + 4 > output_buffer.size()\" is true. Returned: ERR_INVALID_PARAMETER")) << capture.last();
	EXPECT_EQ(f.peer->put_packet((const uint8_t *)"a", 0), OK);
}

TEST(PacketPeer, VariantPacketsBoundAndObjectConsent) {
	Framed f;
	EXPECT_EQ(f.loop(Variant(12345)), OK);
	Variant v;
	EXPECT_EQ(f.peer->get_var(v), OK);
	EXPECT_EQ(v, Variant(12345));

	ErrorCapture capture;
	f.peer->set_encode_buffer_max_size(1000);
	EXPECT_EQ(f.peer->get_encode_buffer_max_size(), 8 * 1024 * 1024);
	f.peer->set_encode_buffer_max_size(3000);
	EXPECT_EQ(f.peer->get_encode_buffer_max_size(), 4096);
	PoolVector<uint8_t> blob;
	blob.resize(4096 - 8); // type word and length take 8 bytes
	EXPECT_EQ(f.loop(blob), OK);
	blob.resize(4096 - 7);
	capture.clear();
	EXPECT_EQ(f.loop(blob), ERR_OUT_OF_MEMORY);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"len > encode_buffer_max_size\" is true. Returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(capture.errors[0].message, "");
	EXPECT_EQ(f.peer->get_var(v), OK);
	EXPECT_EQ(PoolVector<uint8_t>(v).size(), 4096 - 8);

	Ref<StreamPeerBuffer> obj;
	obj.instance();
	EXPECT_EQ(f.loop(Variant(obj.ptr()), true), OK);
	EXPECT_EQ(f.peer->get_var(v, false), ERR_UNAUTHORIZED);
	EXPECT_FALSE(f.peer->is_object_decoding_allowed());
	// The switch is a plain accessor: turning it on reports nothing.
	capture.clear();
	f.peer->set_allow_object_decoding(true);
	EXPECT_EQ(capture.count(), 0u) << capture.last();
	f.peer->set_allow_object_decoding(false);

	// Scripts: an empty queue leaves the transport's error behind.
	PoolVector<uint8_t> none = f.peer->call("get_packet");
	EXPECT_EQ(none.size(), 0);
	EXPECT_EQ(int(f.peer->call("get_packet_error")), ERR_UNAVAILABLE);
	capture.clear();
	EXPECT_EQ(f.peer->call("get_var"), Variant());
	EXPECT_EQ(capture.last(), "Condition \"err != OK\" is true. Returned: Variant()");
	EXPECT_EQ(capture.errors.back().message, "");
}

} // namespace QV_TEST_UNIT
