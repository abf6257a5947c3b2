// The DTLS peer and server against openssl on loopback, both ways: our
// client against s_server -dtls (verifying its chain), our server (with its
// hello cookies) against s_client -dtls (which verifies ours), and the
// server's set-up rules.

#include "core/io/dtls_server.h"
#include "core/io/packet_peer_dtls.h"
#include "core/io/udp_server.h"
#include "core/object/object.h"
#include "tests/modules/mbedtls/mbedtls_module.h"
#include "tests/modules/mbedtls/tls_test_peers.h"
#include "tests/support/error_capture.h"

#include <cstdint>
#include <string>

namespace QV_TEST_UNIT {

namespace {

const int WAIT_MS = 20000;

Ref<X509Certificate> load_cert(const std::string &p_name) {
	Ref<X509Certificate> c = Ref<X509Certificate>(X509Certificate::create());
	EXPECT_EQ(c->load(TlsFixtures::get().str(p_name)), OK) << p_name;
	return c;
}

Ref<CryptoKey> load_key(const std::string &p_name) {
	Ref<CryptoKey> k = Ref<CryptoKey>(CryptoKey::create());
	EXPECT_EQ(k->load(TlsFixtures::get().str(p_name)), OK) << p_name;
	return k;
}

// The next packet; p_server (when given) is polled too, as it feeds the
// server-side peers.
std::string next_packet(Ref<PacketPeerDTLS> p_peer, Ref<UDPServer> p_server = Ref<UDPServer>()) {
	std::string out;
	wait_for([&]() {
		if (p_server.is_valid()) {
			p_server->poll();
		}
		p_peer->poll();
		if (p_peer->get_status() != PacketPeerDTLS::STATUS_CONNECTED) {
			return true;
		}
		const uint8_t *buf = nullptr;
		int size = 0;
		if (p_peer->get_packet(&buf, size) != OK) {
			return true;
		}
		out.assign((const char *)buf, size);
		return size > 0;
	}, WAIT_MS);
	return out;
}

// openssl s_server -dtls with the server chain, on a port it picks itself;
// its ACCEPT line says where, once it is bound. Not quiet, as a quiet
// server prints no ACCEPT line; what it receives still prints as it came.
struct OpensslDtlsServer {
	ChildProgram program;
	uint16_t port = 0;
	OpensslDtlsServer() :
			program({ "openssl", "s_server", "-dtls", "-accept", "0", "-cert", "server.crt", "-key", "server.key", "-cert_chain", "ca.crt" },
					TlsFixtures::get().path("")) {
		port = program.printed_port("ACCEPT", WAIT_MS);
	}
};

// Starts a handshake with p_server for p_host and waits for it to end (it
// may end within the call, which then answers FAILED if it failed).
void handshake(Ref<PacketPeerDTLS> p_dtls, const OpensslDtlsServer &p_server, const String &p_host, Ref<PacketPeerUDP> *r_udp = nullptr) {
	Ref<PacketPeerUDP> udp;
	udp.instance();
	if (r_udp) {
		*r_udp = udp;
	}
	ASSERT_EQ(udp->connect_to_host(IP_Address("127.0.0.1"), p_server.port), OK);
	p_dtls->connect_to_peer(udp, true, p_host, load_cert("ca.crt"));
	EXPECT_TRUE(wait_for([&]() { p_dtls->poll(); return p_dtls->get_status() != PacketPeerDTLS::STATUS_HANDSHAKING; }, WAIT_MS));
}

} // namespace

class DTLSMbedTLSTest : public MbedTLSTest {
protected:
	void SetUp() override {
		MbedTLSTest::SetUp();
		ASSERT_TRUE(TlsFixtures::get().ok());
	}
};

TEST_F(DTLSMbedTLSTest, ClientVerifiesOpensslServerAndTalks) {
	OpensslDtlsServer openssl;
	ChildProgram &server = openssl.program;
	ASSERT_NE(openssl.port, 0) << server.output;
	Ref<PacketPeerDTLS> dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
	ASSERT_TRUE(dtls.is_valid());
	handshake(dtls, openssl, "localhost");
	ASSERT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_CONNECTED);
	// A second connection over the live one is refused; the live one keeps
	// its own UDP peer (the talk below goes over it).
	{
		ErrorCapture capture;
		Ref<PacketPeerUDP> other;
		other.instance();
		ASSERT_EQ(other->connect_to_host(IP_Address("127.0.0.1"), free_port(SOCK_DGRAM)), OK);
		EXPECT_EQ(dtls->connect_to_peer(other, true, "localhost", load_cert("ca.crt")), ERR_ALREADY_IN_USE);
		EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_CONNECTED);
	}
	EXPECT_EQ(dtls->get_max_packet_size(), 488);
	{
		// A missing buffer is refused, not read from.
		ErrorCapture capture;
		EXPECT_EQ(dtls->put_packet(nullptr, 4), ERR_INVALID_PARAMETER);
		EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_CONNECTED);
	}
	ASSERT_EQ(dtls->put_packet((const uint8_t *)"ping from quoven\n", 17), OK);
	EXPECT_TRUE(wait_for([&]() { dtls->poll(); return server.printed("ping from quoven\n"); }, WAIT_MS)) << server.output;
	server.send("pong from openssl\n");
	EXPECT_EQ(next_packet(dtls), "pong from openssl\n");
	dtls->disconnect_from_peer();
	EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
}

// A UDP peer whose socket refuses the next datagrams it is told to, as a
// full send buffer does until the kernel has sent what it holds.
class FullUDPPeer : public PacketPeerUDP {
public:
	int to_refuse = 0;
	int refused = 0;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override {
		if (refused < to_refuse) {
			refused++;
			return ERR_BUSY;
		}
		return PacketPeerUDP::put_packet(p_buffer, p_buffer_size);
	}
};

// The close-notify is tried again for as long as the socket is full, so the
// server learns of the close once the socket takes it, however many tries
// that takes.
TEST_F(DTLSMbedTLSTest, ACloseNotifyOutlastsAFullSocketAndReachesTheServer) {
	OpensslDtlsServer openssl;
	ChildProgram &server = openssl.program;
	ASSERT_NE(openssl.port, 0) << server.output;
	Ref<FullUDPPeer> udp = Ref<FullUDPPeer>(memnew(FullUDPPeer));
	ASSERT_EQ(udp->connect_to_host(IP_Address("127.0.0.1"), openssl.port), OK);
	Ref<PacketPeerDTLS> dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
	ASSERT_EQ(dtls->connect_to_peer(udp, true, "localhost", load_cert("ca.crt")), OK);
	EXPECT_TRUE(wait_for([&]() { dtls->poll(); return dtls->get_status() != PacketPeerDTLS::STATUS_HANDSHAKING; }, WAIT_MS));
	ASSERT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_CONNECTED);
	udp->to_refuse = 50;
	dtls->disconnect_from_peer();
	EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
	EXPECT_EQ(udp->refused, 50);
	EXPECT_TRUE(wait_for([&]() { return server.printed("DONE"); }, WAIT_MS)) << server.output;
}

// Sizes the library takes or refuses itself: nothing to send is sent, and a
// negative size reaches the library as one past any record, which it
// refuses (the library's code printed) and which ends the connection.
TEST_F(DTLSMbedTLSTest, PutPacketSizesAreTheLibrarys) {
	struct Case {
		int size;
		Error result;
		PacketPeerDTLS::Status status;
		const char *printed;
	};
	const Case cases[] = {
		{ 0, OK, PacketPeerDTLS::STATUS_CONNECTED, "" },
		{ -1, ERR_CONNECTION_ERROR, PacketPeerDTLS::STATUS_DISCONNECTED, "mbedtls error: returned -0x7100" },
		{ INT32_MIN, ERR_CONNECTION_ERROR, PacketPeerDTLS::STATUS_DISCONNECTED, "mbedtls error: returned -0x7100" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		OpensslDtlsServer openssl;
		ASSERT_NE(openssl.port, 0) << openssl.program.output;
		Ref<PacketPeerDTLS> dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
		handshake(dtls, openssl, "localhost");
		ASSERT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_CONNECTED);
		ErrorCapture capture;
		testing::internal::CaptureStdout();
		const Error err = dtls->put_packet((const uint8_t *)"x", c.size);
		const std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_EQ(err, c.result);
		EXPECT_EQ(dtls->get_status(), c.status);
		EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
	}
}

// A transport that fails under a connection is a library error, reported by
// the receive callback's bare guard.
TEST_F(DTLSMbedTLSTest, AFailingTransportEndsTheConnection) {
	OpensslDtlsServer openssl;
	ASSERT_NE(openssl.port, 0) << openssl.program.output;
	Ref<PacketPeerDTLS> dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
	Ref<PacketPeerUDP> udp;
	handshake(dtls, openssl, "localhost", &udp);
	ASSERT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_CONNECTED);
	udp->close();
	ErrorCapture capture;
	dtls->poll();
	EXPECT_TRUE(capture.has("Method failed. Returning: -0x6C00")) << capture.last();
	EXPECT_NE(dtls->get_status(), PacketPeerDTLS::STATUS_CONNECTED);
}

// A client's first handshake step that fails is a host name mismatch,
// whatever the library's reason (a hello the network refuses); a server
// certificate for another host, found while polling, is a plain error.
TEST_F(DTLSMbedTLSTest, AFailedFirstStepIsAMismatchALaterFailureAnError) {
	ErrorCapture capture;
	uint16_t closed = free_port(SOCK_DGRAM);
	Ref<PacketPeerDTLS> dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
	// A datagram to a closed port leaves the refusal on the socket, so the
	// hello that follows fails; retried in case the refusal came late.
	Error refused = OK;
	EXPECT_TRUE(wait_for([&]() {
		Ref<PacketPeerUDP> udp;
		udp.instance();
		udp->connect_to_host(IP_Address("127.0.0.1"), closed);
		udp->put_packet((const uint8_t *)"x", 1);
		refused = dtls->connect_to_peer(udp, true, "localhost", load_cert("ca.crt"));
		if (refused == OK) {
			dtls->disconnect_from_peer();
			return false;
		}
		return true;
	}, WAIT_MS));
	EXPECT_EQ(refused, FAILED);
	EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_ERROR_HOSTNAME_MISMATCH);

	// The server's answer may already be there when the first step reads
	// (the connect then names the mismatch), or come while polling.
	OpensslDtlsServer openssl;
	ASSERT_NE(openssl.port, 0) << openssl.program.output;
	Ref<PacketPeerUDP> udp;
	udp.instance();
	ASSERT_EQ(udp->connect_to_host(IP_Address("127.0.0.1"), openssl.port), OK);
	const Error first = dtls->connect_to_peer(udp, true, "elsewhere.test", load_cert("ca.crt"));
	if (first != OK) {
		EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_ERROR_HOSTNAME_MISMATCH);
		return;
	}
	EXPECT_TRUE(wait_for([&]() { dtls->poll(); return dtls->get_status() != PacketPeerDTLS::STATUS_HANDSHAKING; }, WAIT_MS));
	EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_ERROR);
}

TEST_F(DTLSMbedTLSTest, ServerWithCookiesAcceptsOpensslClient) {
	Ref<DTLSServer> dtls_server = Ref<DTLSServer>(DTLSServer::create());
	ASSERT_TRUE(dtls_server.is_valid());
	ASSERT_EQ(dtls_server->setup(load_key("server.key"), load_cert("server_chain.crt")), OK);
	Ref<UDPServer> udp_server;
	udp_server.instance();
	uint16_t port = free_port(SOCK_DGRAM);
	ASSERT_EQ(udp_server->listen(port, IP_Address("127.0.0.1")), OK);
	ChildProgram client({ "openssl", "s_client", "-dtls", "-connect", "127.0.0.1:" + std::to_string(port), "-CAfile", "ca.crt",
								 "-verify_return_error", "-servername", "localhost", "-verify_hostname", "localhost", "-quiet" },
			TlsFixtures::get().path(""));

	// The first hello gets a cookie and its peer is dropped; the second,
	// carrying the cookie, goes on to a connection.
	Ref<PacketPeerDTLS> peer;
	int refused = 0;
	bool connected = wait_for([&]() {
		udp_server->poll();
		if (udp_server->is_connection_available()) {
			Ref<PacketPeerDTLS> p = dtls_server->take_connection(udp_server->take_connection());
			if (p->get_status() == PacketPeerDTLS::STATUS_HANDSHAKING) {
				peer = p;
			} else {
				refused++;
			}
		}
		if (peer.is_valid()) {
			peer->poll();
			return peer->get_status() == PacketPeerDTLS::STATUS_CONNECTED;
		}
		return false;
	}, WAIT_MS);
	ASSERT_TRUE(connected);
	EXPECT_GE(refused, 1);

	client.send("hello over dtls\n");
	EXPECT_EQ(next_packet(peer, udp_server), "hello over dtls\n");
	ASSERT_EQ(peer->put_packet((const uint8_t *)"welcome\n", 8), OK);
	EXPECT_TRUE(wait_for([&]() { udp_server->poll(); peer->poll(); return client.printed("welcome\n"); }, WAIT_MS)) << client.output;
	peer->disconnect_from_peer();
	EXPECT_EQ(peer->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
}

TEST_F(DTLSMbedTLSTest, ServerSetupRules) {
	Ref<DTLSServer> server = Ref<DTLSServer>(DTLSServer::create());
	ErrorCapture capture;
	// Never set up: connections cannot even start.
	Ref<PacketPeerUDP> udp;
	udp.instance();
	EXPECT_EQ(server->take_connection(udp)->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
	EXPECT_EQ(server->take_connection(Ref<PacketPeerUDP>())->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
	ASSERT_EQ(server->setup(load_key("server.key"), load_cert("server.crt")), OK);
	EXPECT_EQ(server->setup(load_key("server.key"), load_cert("server.crt")), ERR_ALREADY_IN_USE);
	server->stop();
	EXPECT_EQ(server->take_connection(udp)->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
	EXPECT_EQ(server->setup(load_key("server.key"), load_cert("server.crt")), OK);

	// A client needs a UDP peer connected to its server.
	Ref<PacketPeerDTLS> client = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
	EXPECT_EQ(client->connect_to_peer(udp), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->get_available_packet_count(), 0);
	EXPECT_EQ(client->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED);
	client->poll(); // nothing to do, no report
	client->disconnect_from_peer();
	EXPECT_EQ(client->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
}

// A connect whose set-up fails on an idle peer still keeps the UDP peer it
// was given (until the next connect or the peer's end); only a live
// connection keeps its own (ClientVerifiesOpensslServerAndTalks).
TEST_F(DTLSMbedTLSTest, AnIdlePeerKeepsTheUDPPeerOfAFailedSetUp) {
	const struct {
		const char *what;
		bool trusted; // no trusted certificate and no default chain: nothing to verify against
		int host_length; // the library takes at most 255 bytes
		Error expected;
	} cases[] = {
		{ "no CA certificates", false, 9, ERR_UNCONFIGURED },
		{ "host name refused", true, 300, ERR_INVALID_PARAMETER },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<PacketPeerDTLS> dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
		Ref<PacketPeerUDP> udp;
		udp.instance();
		ASSERT_EQ(udp->connect_to_host(IP_Address("127.0.0.1"), free_port(SOCK_DGRAM)), OK);
		const ObjectID id = udp->get_instance_id();
		{
			ErrorCapture capture;
			EXPECT_EQ(dtls->connect_to_peer(udp, true, String(std::string(c.host_length, 'a').c_str()), c.trusted ? load_cert("ca.crt") : Ref<X509Certificate>()), c.expected);
		}
		EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
		udp = Ref<PacketPeerUDP>();
		EXPECT_NE(ObjectDB::get_instance(id), nullptr) << "the DTLS peer let its UDP peer go";
		dtls = Ref<PacketPeerDTLS>();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << "the UDP peer outlived the DTLS peer";
	}
}

} // namespace QV_TEST_UNIT
