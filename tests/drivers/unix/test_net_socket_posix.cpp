// Signals landing on a thread that waits in a socket's poll or in a blocking
// receive: the call goes on (a poll for what is left of its time) instead of
// failing, whatever the handler's SA_RESTART says.

#include "core/io/net_socket.h"
#include "tests/core/io/net/net_wait.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

std::atomic<int> signals_handled{ 0 };

void on_signal(int) {
	signals_handled++;
}

// A handler without SA_RESTART for the scope of a test.
struct SignalHandler {
	struct sigaction old;
	SignalHandler() {
		struct sigaction sa = {};
		sa.sa_handler = on_signal;
		sigemptyset(&sa.sa_mask);
		sa.sa_flags = 0;
		sigaction(SIGUSR2, &sa, &old);
	}
	~SignalHandler() {
		sigaction(SIGUSR2, &old, nullptr);
	}
};

// A free loopback UDP port.
uint16_t free_udp_port() {
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(fd, (sockaddr *)&addr, sizeof(addr));
	socklen_t len = sizeof(addr);
	getsockname(fd, (sockaddr *)&addr, &len);
	close(fd);
	return ntohs(addr.sin_port);
}

void send_datagram(uint16_t p_port) {
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	addr.sin_port = htons(p_port);
	sendto(fd, "x", 1, 0, (sockaddr *)&addr, sizeof(addr));
	close(fd);
}

} // namespace

TEST(NetSocketPosix, SignalsDoNotEndWaitsOrBlockingReceives) {
	enum Call {
		POLL_UNTIL_DATA,
		BLOCKING_RECEIVE,
		POLL_UNTIL_TIME_OUT,
	};
	struct Case {
		Call call;
		Error expected;
	};
	const Case cases[] = {
		{ POLL_UNTIL_DATA, OK },
		{ BLOCKING_RECEIVE, OK },
		// Signals keep coming all along: the wait still ends, on its own time.
		{ POLL_UNTIL_TIME_OUT, ERR_BUSY },
	};
	SignalHandler handler;
	for (const Case &c : cases) {
		Ref<NetSocket> s = NetSocket::create();
		IP::Type v4 = IP::TYPE_IPV4;
		ASSERT_EQ(s->open(NetSocket::TYPE_UDP, v4), OK);
		const uint16_t port = free_udp_port();
		ASSERT_EQ(s->bind(IP_Address("127.0.0.1"), port), OK);
		s->set_blocking_enabled(c.call == BLOCKING_RECEIVE);

		std::atomic<bool> done{ false };
		std::atomic<bool> sent{ false };
		Error result = FAILED;
		bool early = false;
		std::thread waiter([&]() {
			uint8_t byte = 0;
			int got = 0;
			switch (c.call) {
				case POLL_UNTIL_DATA:
					result = s->poll(NetSocket::POLL_TYPE_IN, 30000);
					break;
				case BLOCKING_RECEIVE:
					result = s->recv(&byte, 1, got);
					result = (result == OK && got == 1 && byte == 'x') ? OK : FAILED;
					break;
				case POLL_UNTIL_TIME_OUT:
					result = s->poll(NetSocket::POLL_TYPE_IN, 300);
					break;
			}
			early = !sent;
			done = true;
		});
		const int before = signals_handled;
		// Most of these land while the waiter sits in the call.
		EXPECT_TRUE(wait_for([&]() {
			pthread_kill(waiter.native_handle(), SIGUSR2);
			return signals_handled - before >= 50 || done;
		}));
		if (c.call == POLL_UNTIL_TIME_OUT) {
			EXPECT_TRUE(wait_for([&]() {
				pthread_kill(waiter.native_handle(), SIGUSR2);
				return bool(done);
			}, 20000));
		} else {
			sent = true;
			send_datagram(port);
			EXPECT_TRUE(wait_for([&]() { return bool(done); }));
			EXPECT_FALSE(early) << c.call;
		}
		waiter.join();
		EXPECT_EQ(result, c.expected) << c.call;
	}
}

TEST(NetSocketPosix, OpenRefusesAnAddressTypeOutsideTheEnumeration) {
	Ref<NetSocket> sock = NetSocket::create();
	ErrorCapture capture;
	IP::Type bad = IP::Type(IP::TYPE_ANY + 1);
	EXPECT_EQ(sock->open(NetSocket::TYPE_TCP, bad), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"ip_type > IP::TYPE_ANY || ip_type < IP::TYPE_NONE\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_FALSE(sock->is_open());
}

} // namespace QV_TEST_UNIT
