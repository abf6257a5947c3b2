// TCP over loopback: server and client peers of our own, a raw POSIX peer
// that closes early, and the socket layer's answers for refused and
// malformed requests.

#include "core/io/net_socket.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "tests/core/io/net/net_wait.h"
#include "tests/support/error_capture.h"

#include "core/variant/variant.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A listening server on a free loopback port.
struct Listener {
	Ref<TCP_Server> server;
	uint16_t port = 0;
	Listener() {
		server.instance();
		for (uint16_t p = 20000 + (getpid() % 20000); p < 65000; p += 7) {
			if (server->listen(p, IP_Address("127.0.0.1")) == OK) {
				port = p;
				return;
			}
		}
	}
};

// A connected client and the server side of the same connection.
struct Pair {
	Listener l;
	Ref<StreamPeerTCP> client;
	Ref<StreamPeerTCP> served;
	Pair() {
		client.instance();
		EXPECT_EQ(client->connect_to_host(IP_Address("127.0.0.1"), l.port), OK);
		EXPECT_TRUE(wait_for([&]() { served = l.server->take_connection(); return served.is_valid(); }));
		EXPECT_TRUE(wait_for([&]() { return client->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));
		EXPECT_EQ(served->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	}
};

} // namespace

TEST(StreamPeerTCP, ConnectsTransfersAndSeesTheCloseAsNone) {
	Pair p;
	ASSERT_TRUE(p.served.is_valid());
	EXPECT_EQ(String(p.served->get_connected_host()), "127.0.0.1");
	EXPECT_EQ(p.client->get_connected_port(), p.l.port);

	p.client->put_var(String("hello"));
	p.client->put_u32(42);
	EXPECT_EQ(p.served->get_var(), Variant("hello"));
	EXPECT_EQ(p.served->get_u32(), 42u);

	// A partial read takes what is there and never waits.
	uint8_t buf[100];
	int got = -1;
	EXPECT_EQ(p.served->get_partial_data(buf, 100, got), OK);
	EXPECT_EQ(got, 0);
	const uint8_t thirty[30] = {};
	EXPECT_EQ(p.client->put_data(thirty, 30), OK);
	int total = 0;
	EXPECT_TRUE(wait_for([&]() { p.served->get_partial_data(buf + total, 100 - total, got); total += got; return total == 30; }));

	p.client->disconnect_from_host();
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_TRUE(wait_for([&]() { return p.served->get_status() == StreamPeerTCP::STATUS_NONE; }));
	EXPECT_EQ(String(p.served->get_connected_host()), "");
}

TEST(StreamPeerTCP, ReadAtTheRemoteCloseIsEndOfFile) {
	Pair p;
	p.served->disconnect_from_host();
	uint8_t buf[4];
	int got = -1;
	Error err = OK;
	EXPECT_TRUE(wait_for([&]() { err = p.client->get_partial_data(buf, 4, got); return err != OK; }));
	EXPECT_EQ(err, ERR_FILE_EOF);
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_NONE);
	// Writing to a closed connection fails; no SIGPIPE ends the process.
	EXPECT_EQ(p.client->put_data(buf, 4), FAILED);
}

TEST(StreamPeerTCP, GuardsRefusalsAndUnresolvableNames) {
	Listener l;
	uint16_t closed_port = l.port;
	l.server->stop();
	EXPECT_FALSE(l.server->is_listening());

	Ref<StreamPeerTCP> c;
	c.instance();
	ASSERT_EQ(c->connect_to_host(IP_Address("127.0.0.1"), closed_port), OK);
	EXPECT_TRUE(wait_for([&]() { return c->get_status() == StreamPeerTCP::STATUS_ERROR; }));
	EXPECT_EQ(String(c->get_connected_host()), "");

	ErrorCapture capture;
	c->disconnect_from_host();
	EXPECT_EQ(c->connect_to_host(IP_Address(), 80), ERR_INVALID_PARAMETER);
	Array args;
	args.push_back("no-such-host.invalid");
	args.push_back(80);
	EXPECT_EQ(int(c->callv("connect_to_host", args)), ERR_CANT_RESOLVE);
	EXPECT_EQ(c->get_status(), StreamPeerTCP::STATUS_NONE);
	c->set_no_delay(true);
	EXPECT_TRUE(capture.has("Condition \"!is_connected_to_host()\" is true."));
	uint8_t b[1];
	EXPECT_EQ(c->get_data(b, 1), FAILED);
	EXPECT_EQ(c->put_data(b, 1), FAILED);

	// Polling an attempt that is not under way is refused.
	struct Probe : StreamPeerTCP {
		using StreamPeerTCP::_poll_connection;
	};
	Probe idle;
	EXPECT_EQ(idle._poll_connection(), FAILED);
	EXPECT_EQ(capture.last(), "Condition \"status != STATUS_CONNECTING || !_sock.is_valid() || !_sock->is_open()\" is true. Returned: FAILED");
}

// A listener whose queue is full drops further connection requests, so a
// connection to it stays under way: blocking transfers then answer that
// they are busy, as nothing went through; partial ones move no byte.
TEST(StreamPeerTCP, TransfersWhileStillConnectingMoveNothing) {
	const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(addr);
	ASSERT_EQ(bind(listener, (sockaddr *)&addr, sizeof(addr)), 0);
	ASSERT_EQ(getsockname(listener, (sockaddr *)&addr, &len), 0);
	ASSERT_EQ(listen(listener, 0), 0);
	const int queued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ASSERT_EQ(connect(queued, (sockaddr *)&addr, sizeof(addr)), 0); // fills the queue

	Ref<StreamPeerTCP> c;
	c.instance();
	ASSERT_EQ(c->connect_to_host(IP_Address("127.0.0.1"), ntohs(addr.sin_port)), OK);
	uint8_t b[4] = {};
	const struct {
		const char *what;
		std::function<Error(int &)> transfer;
		Error answer;
	} cases[] = {
		{ "put_data", [&](int &r_moved) { r_moved = 0; return c->put_data(b, 4); }, ERR_BUSY },
		{ "get_data", [&](int &r_moved) { r_moved = 0; return c->get_data(b, 4); }, ERR_BUSY },
		{ "put_partial_data", [&](int &r_moved) { r_moved = -1; return c->put_partial_data(b, 4, r_moved); }, OK },
		{ "get_partial_data", [&](int &r_moved) { r_moved = -1; return c->get_partial_data(b, 4, r_moved); }, OK },
	};
	for (const auto &t : cases) {
		int moved = -1;
		EXPECT_EQ(t.transfer(moved), t.answer) << t.what;
		EXPECT_EQ(moved, 0) << t.what;
		EXPECT_EQ(c->get_status(), StreamPeerTCP::STATUS_CONNECTING) << t.what;
	}
	c->disconnect_from_host();
	close(queued);
	close(listener);
}

TEST(StreamPeerTCP, TimeLimitedTransfersGiveUpAndEndTheConnection) {
	// A peer that neither writes nor reads: a blocking read, and a write
	// larger than every buffer between the two, run out of time.
	struct Case {
		const char *what;
		bool write;
	};
	const Case cases[] = { { "read", false }, { "write", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Pair p;
		p.client->set_blocking_timeout(50);
		EXPECT_EQ(p.client->get_blocking_timeout(), 50);
		EXPECT_EQ(p.client->wait(NetSocket::POLL_TYPE_IN, 0), ERR_TIMEOUT);
		std::vector<uint8_t> bytes(c.write ? 64 << 20 : 4);
		const Error err = c.write ? p.client->put_data(bytes.data(), (int)bytes.size()) : p.client->get_data(bytes.data(), (int)bytes.size());
		EXPECT_EQ(err, ERR_TIMEOUT);
		// The stream's place is lost: the connection is over and the socket free again.
		EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_NONE);
		EXPECT_EQ(p.client->wait(NetSocket::POLL_TYPE_IN, 0), FAILED);
		EXPECT_EQ(p.client->connect_to_host(IP_Address("127.0.0.1"), p.l.port), OK);
	}
	// Data that comes in time is read, and a wait sees it.
	Pair p;
	p.client->set_blocking_timeout(60000);
	p.served->put_u32(7);
	EXPECT_EQ(p.client->wait(NetSocket::POLL_TYPE_IN, 60000), OK);
	EXPECT_EQ(p.client->get_u32(), 7u);
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_CONNECTED);
}

TEST(StreamPeerTCP, ShutdownFromAnotherThreadWakesBlockedTransfers) {
	// No time limit: without the wake-up these would block for good.
	Pair p;
	Error read_err = OK, write_err = OK, wait_err = ERR_BUG;
	std::thread reader([&]() {
		uint8_t b[4];
		read_err = p.client->get_data(b, 4);
	});
	std::thread writer([&]() {
		std::vector<uint8_t> bytes(64 << 20);
		write_err = p.client->put_data(bytes.data(), (int)bytes.size());
	});
	std::thread waiter([&]() { wait_err = p.client->wait(NetSocket::POLL_TYPE_IN, -1); });
	// The writer is inside its transfer once bytes arrive (they cannot all fit).
	EXPECT_TRUE(wait_for([&]() { return p.served->get_available_bytes() > 0; }));
	p.client->shutdown();
	reader.join();
	writer.join();
	waiter.join();
	EXPECT_NE(read_err, OK);
	EXPECT_NE(write_err, OK);
	// A wait that was already blocked sees the end; one that came later finds no connection.
	EXPECT_TRUE(wait_err == OK || wait_err == FAILED) << wait_err;
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_NONE);
	// The last thread out released the socket: it can connect again.
	EXPECT_EQ(p.client->connect_to_host(IP_Address("127.0.0.1"), p.l.port), OK);
}

TEST(StreamPeerTCP, AFailedWriteDoesNotCloseTheSocketUnderAWaitingReader) {
	// The writer runs out of time while another thread waits to read: the
	// connection ends, the waiting thread wakes, and the socket is closed
	// only once it has left.
	Pair p;
	p.client->set_blocking_timeout(50);
	Error wait_err = ERR_BUG;
	std::thread waiter([&]() { wait_err = p.client->wait(NetSocket::POLL_TYPE_IN, -1); });
	std::vector<uint8_t> bytes(64 << 20);
	EXPECT_EQ(p.client->put_data(bytes.data(), (int)bytes.size()), ERR_TIMEOUT);
	waiter.join();
	EXPECT_TRUE(wait_err == OK || wait_err == FAILED) << wait_err;
	EXPECT_EQ(p.client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(p.client->connect_to_host(IP_Address("127.0.0.1"), p.l.port), OK);
}

TEST(TCP_Server, ListenGuardsAndPortInUse) {
	Listener a;
	ErrorCapture capture;
	EXPECT_EQ(a.server->listen(a.port), ERR_ALREADY_IN_USE);
	Ref<TCP_Server> b;
	b.instance();
	EXPECT_EQ(b->listen(a.port, IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE);
	EXPECT_FALSE(b->is_listening());
	EXPECT_EQ(b->listen(a.port, IP_Address("localhost")), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(b->take_connection().is_valid());
	a.server->stop();
	EXPECT_EQ(a.server->listen(a.port, IP_Address("127.0.0.1")), OK);
}

TEST(NetSocket, PosixAnswersForMisuse) {
	Ref<NetSocket> s = NetSocket::create();
	ASSERT_TRUE(s.is_valid());
	ErrorCapture capture;
	IP::Type v4 = IP::TYPE_IPV4;
	ASSERT_EQ(s->open(NetSocket::TYPE_UDP, v4), OK);
	EXPECT_EQ(s->open(NetSocket::TYPE_UDP, v4), ERR_ALREADY_IN_USE);
	s->set_blocking_enabled(false);
	EXPECT_EQ(s->bind(IP_Address("::1"), 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s->connect_to_host(IP_Address("*"), 80), ERR_INVALID_PARAMETER);
	uint8_t buf[4];
	int got = 0;
	ASSERT_EQ(s->bind(IP_Address("127.0.0.1"), 0), OK);
	EXPECT_EQ(s->recv(buf, 4, got), ERR_BUSY);
	EXPECT_EQ(got, -1);
	EXPECT_EQ(s->poll(NetSocket::POLL_TYPE_IN, 0), ERR_BUSY);
	s->set_tcp_no_delay_enabled(true);
	EXPECT_TRUE(capture.has("Condition \"!_is_stream\" is true."));
	s->close();
	EXPECT_EQ(s->recv(buf, 4, got), ERR_UNCONFIGURED);

	Ref<NetSocket> v6 = NetSocket::create();
	IP::Type t6 = IP::TYPE_IPV6;
	if (v6->open(NetSocket::TYPE_UDP, t6) == OK) {
		EXPECT_EQ(v6->set_broadcasting_enabled(true), ERR_UNAVAILABLE);
	}
}

} // namespace QV_TEST_UNIT
