// UDP over loopback: unconnected, connected and shared peers, the record
// ring, and the server's sender bookkeeping.

#include "core/io/packet_peer_udp.h"
#include "core/io/udp_server.h"
#include "tests/core/io/net/net_wait.h"
#include "tests/support/error_capture.h"

#include "core/variant/variant.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

// The IPv4 loopback address at p_port, for datagrams sent by a plain socket.
sockaddr_in loopback_to(uint16_t p_port) {
	sockaddr_in to = {};
	to.sin_family = AF_INET;
	to.sin_port = htons(p_port);
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return to;
}

// Binds p_listen (a peer or server) to a free loopback port.
template <class T>
uint16_t bind_free(T &p_listen) {
	for (uint16_t p = 30000 + (getpid() % 20000); p < 65000; p += 11) {
		if (p_listen->listen(p, IP_Address("127.0.0.1")) == OK) {
			return p;
		}
	}
	return 0;
}

Error send_text(Ref<PacketPeerUDP> &p_from, const char *p_text) {
	return p_from->put_packet((const uint8_t *)p_text, strlen(p_text));
}

std::string take_text(Ref<PacketPeerUDP> &p_peer) {
	const uint8_t *data;
	int size;
	if (p_peer->get_packet(&data, size) != OK) {
		return "<none>";
	}
	return std::string((const char *)data, size);
}

} // namespace

TEST(PacketPeerUDP, SendsReceivesAndNamesTheSender) {
	Ref<PacketPeerUDP> rx, tx;
	rx.instance();
	tx.instance();
	uint16_t port = bind_free(rx);
	ASSERT_NE(port, 0);
	ErrorCapture capture;
	EXPECT_EQ(send_text(tx, "x"), ERR_UNCONFIGURED);
	EXPECT_EQ(tx->get_available_packet_count(), -1);
	tx->set_dest_address(IP_Address("127.0.0.1"), port);
	EXPECT_EQ(send_text(tx, "one"), OK);
	EXPECT_TRUE(tx->is_listening());
	EXPECT_EQ(send_text(tx, "two"), OK);
	EXPECT_TRUE(wait_for([&]() { return rx->get_available_packet_count() == 2; }));
	EXPECT_EQ(String(rx->get_packet_address()), "");
	EXPECT_EQ(take_text(rx), "one");
	EXPECT_EQ(String(rx->get_packet_address()), "127.0.0.1");
	EXPECT_EQ(take_text(rx), "two");
	EXPECT_EQ(take_text(rx), "<none>");

	// Connected: only the connected host's datagrams, no destination change.
	rx->set_dest_address(IP_Address("127.0.0.1"), rx->get_packet_port());
	EXPECT_EQ(send_text(rx, "back"), OK);
	EXPECT_TRUE(wait_for([&]() { return tx->get_available_packet_count() == 1; }));
	EXPECT_EQ(tx->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	EXPECT_EQ(tx->get_available_packet_count(), 0); // the queue was discarded
	{
		// Refused with a report, while the script call still answers OK.
		ErrorCapture capture;
		tx->set_dest_address(IP_Address("127.0.0.2"), 9);
		EXPECT_EQ(capture.last(), "Condition \"connected\" is true.");
		Array args;
		args.push_back("127.0.0.2");
		args.push_back(9);
		EXPECT_EQ(int(tx->callv("set_dest_address", args)), int(OK));
		EXPECT_EQ(capture.count(), 2u);
	}
	EXPECT_EQ(send_text(tx, "three"), OK);
	EXPECT_TRUE(wait_for([&]() { return rx->get_available_packet_count() == 1; }));
	EXPECT_EQ(take_text(rx), "three");

	EXPECT_EQ(rx->listen(port), ERR_ALREADY_IN_USE);
	rx->close();
	EXPECT_EQ(rx->listen(port, IP_Address("127.0.0.1")), OK);
}

TEST(PacketPeerUDP, StoredRecordLayoutAndFullRing) {
	Ref<PacketPeerUDP> peer;
	peer.instance();
	std::vector<uint8_t> big(65511, 1);
	EXPECT_EQ(peer->store_packet(IP_Address("192.0.2.7"), 4242, big.data(), big.size()), OK);
	EXPECT_EQ(peer->store_packet(IP_Address("192.0.2.7"), 4242, big.data(), 1), ERR_OUT_OF_MEMORY);
}

// A close discards what was queued: a datagram stored before it is never
// read after it, and the ring has its first capacity again.
TEST(PacketPeerUDP, CloseDiscardsWhatWasQueued) {
	Ref<PacketPeerUDP> peer;
	peer.instance();
	uint8_t old_text[] = { 'o', 'l', 'd' }, new_text[] = { 'n', 'e', 'w' };
	const uint16_t port = bind_free(peer);
	ASSERT_NE(port, 0);
	ASSERT_EQ(peer->store_packet(IP_Address("192.0.2.7"), 1, old_text, 3), OK);
	peer->close();
	ASSERT_EQ(peer->listen(port, IP_Address("127.0.0.1")), OK);
	ASSERT_EQ(peer->store_packet(IP_Address("192.0.2.7"), 2, new_text, 3), OK);
	EXPECT_EQ(take_text(peer), "new");
	EXPECT_EQ(peer->get_packet_port(), 2);
	EXPECT_EQ(take_text(peer), "<none>");

	peer->close();
	std::vector<uint8_t> big(65511, 1);
	EXPECT_EQ(peer->store_packet(IP_Address("192.0.2.7"), 4242, big.data(), big.size()), OK);
	EXPECT_EQ(peer->store_packet(IP_Address("192.0.2.7"), 4242, big.data(), 1), ERR_OUT_OF_MEMORY);
}

// Any receive size whose ring (twice its highest power of two) stays within
// 2^30 bytes is taken; larger and negative ones are refused. The ring's
// memory is only reserved, never touched.
TEST(PacketPeerUDP, ReceiveSizesUpToTheLargestRing) {
	struct Case {
		int size;
		Error result;
	};
	const Case cases[] = {
		{ 0, OK },
		{ 1 << 29, OK },
		{ (1 << 30) - 1, OK },
		{ 1 << 30, ERR_INVALID_PARAMETER },
		{ INT32_MAX, ERR_INVALID_PARAMETER },
		{ -1, ERR_INVALID_PARAMETER },
	};
	Ref<PacketPeerUDP> peer;
	peer.instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		ErrorCapture capture;
		EXPECT_EQ(peer->listen(0, IP_Address("127.0.0.1"), c.size), c.result);
		EXPECT_EQ(peer->is_listening(), c.result == OK);
		peer->close();
	}
}

// Datagrams the full ring cannot hold are read and dropped: they are lost,
// not left in the socket to arrive after later ones.
TEST(PacketPeerUDP, AFullRingDropsWhatItCannotHold) {
	Ref<PacketPeerUDP> rx;
	rx.instance();
	uint16_t port = 0;
	for (uint16_t p = 30000 + (getpid() % 20000); p < 65000 && !port; p += 13) {
		port = rx->listen(p, IP_Address("127.0.0.1"), 256) == OK ? p : 0; // a ring of 512 bytes
	}
	ASSERT_NE(port, 0);
	int tx = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in to = loopback_to(port);
	const int sent = 40; // empty datagrams: 24 ring bytes each, 21 fit
	for (int i = 0; i < sent; i++) {
		ASSERT_EQ(sendto(tx, "", 0, 0, (sockaddr *)&to, sizeof(to)), 0);
	}
	EXPECT_TRUE(wait_for([&]() { return rx->get_available_packet_count() == 21; }));
	int received = 0;
	const uint8_t *data;
	int size = -1;
	while (rx->get_packet(&data, size) == OK) {
		received++;
		EXPECT_EQ(size, 0);
	}
	EXPECT_EQ(received, 21);
	// One sent after the drain comes next: none of the dropped ones waited
	// in the socket before it.
	ASSERT_EQ(sendto(tx, "late", 4, 0, (sockaddr *)&to, sizeof(to)), 4);
	close(tx);
	EXPECT_TRUE(wait_for([&]() { return rx->get_available_packet_count() > 0; }));
	EXPECT_EQ(take_text(rx), "late");
	EXPECT_EQ(rx->get_available_packet_count(), 0);
}

TEST(UDPServer, OnePeerPerSenderAndABoundedQueue) {
	Ref<UDPServer> server;
	server.instance();
	uint16_t port = bind_free(server);
	ASSERT_NE(port, 0);
	server->set_max_pending_connections(2);
	Ref<PacketPeerUDP> a, b, c;
	for (Ref<PacketPeerUDP> *p : { &a, &b, &c }) {
		p->instance();
		(*p)->connect_to_host(IP_Address("127.0.0.1"), port);
	}
	send_text(a, "a1");
	send_text(a, "a2");
	send_text(b, "b1");
	send_text(c, "c1"); // a third sender while two wait: dropped
	EXPECT_TRUE(wait_for([&]() { server->poll(); return server->is_connection_available(); }));
	// Every datagram has arrived once a later one from a has.
	send_text(a, "a3");
	Ref<PacketPeerUDP> first;
	EXPECT_TRUE(wait_for([&]() { server->poll(); first = server->take_connection(); return first.is_valid() && first->get_available_packet_count() == 3; }));
	EXPECT_EQ(take_text(first), "a1");
	Ref<PacketPeerUDP> second = server->take_connection();
	ASSERT_TRUE(second.is_valid());
	EXPECT_EQ(take_text(second), "b1");
	EXPECT_FALSE(server->take_connection().is_valid());

	// The shared peer answers through the server's socket.
	EXPECT_EQ(send_text(second, "reply"), OK);
	EXPECT_TRUE(wait_for([&]() { return b->get_available_packet_count() == 1; }));
	EXPECT_EQ(take_text(b), "reply");
	ErrorCapture capture;
	EXPECT_EQ(second->connect_to_host(IP_Address("127.0.0.1"), 1), ERR_LOCKED);

	// Closing a taken peer forgets it: the sender comes back as new.
	second->close();
	send_text(b, "b2");
	EXPECT_TRUE(wait_for([&]() { server->poll(); return server->is_connection_available(); }));
	server->stop();
	EXPECT_FALSE(server->is_listening());
	EXPECT_FALSE(first->is_listening());
	capture.clear();
	server->set_max_pending_connections(-1);
	EXPECT_EQ(server->get_max_pending_connections(), 2);
	EXPECT_EQ(capture.last(), "Condition \"p_max < 0\" is true.");
	EXPECT_EQ(capture.errors.back().message, "");
}

namespace {

// Gives the UDP socket bound to p_port a receive buffer of 4 MiB, for a
// flood to wait in whole; false when the system holds it lower.
bool hold_a_flood(uint16_t p_port) {
	int fd_found = -1;
	for (int fd = 0; fd < 1024 && fd_found < 0; fd++) {
		sockaddr_in a = {};
		socklen_t len = sizeof(a);
		int type = 0;
		socklen_t type_len = sizeof(type);
		if (getsockname(fd, (sockaddr *)&a, &len) == 0 && a.sin_family == AF_INET && ntohs(a.sin_port) == p_port && getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_len) == 0 && type == SOCK_DGRAM) {
			fd_found = fd;
		}
	}
	if (fd_found < 0) {
		return false;
	}
	int room = 4 << 20;
	setsockopt(fd_found, SOL_SOCKET, SO_RCVBUF, &room, sizeof(room));
	socklen_t room_len = sizeof(room);
	return getsockopt(fd_found, SOL_SOCKET, SO_RCVBUF, &room, &room_len) == 0 && room >= (6 << 20);
}

} // namespace

// A flood is taken a bounded number of datagrams at a time: a sender that
// comes after 4096 waiting datagrams is only met by the next poll.
TEST(UDPServer, APollTakesABoundedNumberOfDatagrams) {
	Ref<UDPServer> server;
	server.instance();
	const uint16_t port = bind_free(server);
	ASSERT_NE(port, 0);
	if (!hold_a_flood(port)) {
		GTEST_SKIP() << "the system holds a socket's receive buffer below 3 MiB";
	}
	sockaddr_in to = loopback_to(port);
	const int flood = socket(AF_INET, SOCK_DGRAM, 0);
	const int late = socket(AF_INET, SOCK_DGRAM, 0);
	for (int i = 0; i < 4096; i++) {
		ASSERT_EQ(sendto(flood, "", 0, 0, (sockaddr *)&to, sizeof(to)), 0);
	}
	ASSERT_EQ(sendto(late, "", 0, 0, (sockaddr *)&to, sizeof(to)), 0);
	EXPECT_EQ(server->poll(), OK);
	EXPECT_TRUE(server->take_connection().is_valid()); // the flood's sender
	EXPECT_FALSE(server->is_connection_available()) << "the late sender was read in the same poll";
	EXPECT_EQ(server->poll(), OK);
	EXPECT_TRUE(server->is_connection_available());
	close(flood);
	close(late);
}

// The peer drains its socket, but a sender that never pauses cannot keep
// it in one poll: 4096 datagrams a poll at most, the rest met by the next.
TEST(PacketPeerUDP, APollTakesABoundedNumberOfDatagrams) {
	Ref<PacketPeerUDP> rx;
	rx.instance();
	const uint16_t port = bind_free(rx); // a ring of 128 KiB: 5461 empty records
	ASSERT_NE(port, 0);
	if (!hold_a_flood(port)) {
		GTEST_SKIP() << "the system holds a socket's receive buffer below 3 MiB";
	}
	sockaddr_in to = loopback_to(port);
	const int flood = socket(AF_INET, SOCK_DGRAM, 0);
	for (int i = 0; i < 4096 + 10; i++) {
		ASSERT_EQ(sendto(flood, "", 0, 0, (sockaddr *)&to, sizeof(to)), 0);
	}
	EXPECT_EQ(rx->get_available_packet_count(), 4096);
	EXPECT_EQ(rx->get_available_packet_count(), 4096 + 10);
	close(flood);
}

} // namespace QV_TEST_UNIT
