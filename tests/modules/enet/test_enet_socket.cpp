// The socket layer under the ENet host: options, the gathering of buffers
// into one datagram, an idle receive, the wildcard bind and the clock.

#include "tests/modules/enet/enet_test_support.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ENetSocket, OptionsGatherAndIdleReceive) {
	ENetSocket a = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
	ENetSocket b = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
	EXPECT_EQ(enet_socket_set_option(a, ENET_SOCKOPT_RCVBUF, 262144), -1);
	EXPECT_EQ(enet_socket_set_option(a, ENET_SOCKOPT_SNDBUF, 262144), -1);
	EXPECT_EQ(enet_socket_set_option(a, ENET_SOCKOPT_NONBLOCK, 1), 0);
	EXPECT_EQ(enet_socket_set_option(b, ENET_SOCKOPT_NONBLOCK, 1), 0);

	// Bind b on a free loopback port.
	uint16_t port = 0;
	bool bound = false;
	for (int i = 0; i < 400 && !bound; i++) {
		port = uint16_t(20000 + (getpid() * 17 + i * 131) % 40000);
		ENetAddress at = enet_loopback(port);
		bound = enet_socket_bind(b, &at) == 0;
	}
	ASSERT_TRUE(bound);

	// Nothing waiting: 0, and the address's host bytes stay as they were.
	uint8_t buffer[64];
	ENetBuffer in{ buffer, sizeof(buffer) };
	ENetAddress from;
	memset(from.host, 0x5A, 16);
	EXPECT_EQ(enet_socket_receive(b, &from, &in, 1), 0);
	EXPECT_EQ(from.host[0], 0x5A);

	// Three buffers travel as one datagram, in order.
	char p1[] = "one", p2[] = "-two", p3[] = "-three";
	ENetBuffer out[3] = { { p1, 3 }, { p2, 4 }, { p3, 6 } };
	ENetAddress to = enet_loopback(port);
	ASSERT_EQ(enet_socket_send(a, &to, out, 3), 13);
	int got = 0;
	ASSERT_TRUE(enet_pump_until([&] { got = enet_socket_receive(b, &from, &in, 1); }, [&] { return got != 0; }));
	ASSERT_EQ(got, 13);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 13), "one-two-three");
	EXPECT_EQ(enet_address_to_ip(from), IP_Address("127.0.0.1"));
	enet_socket_destroy(a);
	enet_socket_destroy(b);
}

TEST(ENetSocket, WildcardBindAndClock) {
	// The wildcard flag wins over whatever the host bytes hold.
	ENetAddress any;
	memset(any.host, 0xEE, 16);
	any.wildcard = 1;
	ENetHost *host = nullptr;
	for (int i = 0; i < 400 && !host; i++) {
		any.port = uint16_t(20000 + (getpid() * 23 + i * 151) % 40000);
		host = enet_host_create(&any, 1, 1, 0, 0);
	}
	ASSERT_NE(host, nullptr);
	enet_host_destroy(host);

	uint32_t before = OS::get_singleton()->get_ticks_msec();
	uint32_t now = enet_time_get();
	uint32_t after = OS::get_singleton()->get_ticks_msec();
	EXPECT_LE(before, now);
	EXPECT_LE(now, after);
}

TEST(ENetSocket, RefusalOnAHostWithoutASocketIsReported) {
	ENetHost host{};
	host.socket = nullptr;
	ErrorCapture capture;
	enet_host_refuse_new_connections(&host, true);
	EXPECT_EQ(capture.last(), "Condition \"!host->socket\" is true.");
}

} // namespace QV_TEST_UNIT
