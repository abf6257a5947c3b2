// NetworkedMultiplayerENet under DTLS on loopback: the client verifies the
// server's chain against its CA for "localhost" and traffic flows both ways
// once the handshake is through; a client that trusts another CA never
// connects.

#include "modules/enet/networked_multiplayer_enet.h"
#include "tests/modules/enet/enet_test_support.h"
#include "tests/modules/mbedtls/mbedtls_module.h"
#include "tests/modules/mbedtls/tls_test_peers.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

Ref<X509Certificate> fixture_cert(const std::string &p_name) {
	Ref<X509Certificate> c = Ref<X509Certificate>(X509Certificate::create());
	// EXPECT, because gtest's fatal ASSERT cannot be used in a function that returns a value; a
	// failed load still hands back the object.
	EXPECT_EQ(c->load(TlsFixtures::get().str(p_name)), OK) << p_name;
	return c;
}

Ref<CryptoKey> fixture_key(const std::string &p_name) {
	Ref<CryptoKey> k = Ref<CryptoKey>(CryptoKey::create());
	EXPECT_EQ(k->load(TlsFixtures::get().str(p_name)), OK) << p_name;
	return k;
}

// Starts a fresh DTLS server for each test and drives both ends from one thread: nothing moves
// unless round() is called.
class ENetDTLS : public MbedTLSTest {
protected:
	Ref<NetworkedMultiplayerENet> server;
	int port = 0;

	void SetUp() override {
		MbedTLSTest::SetUp();
		ASSERT_TRUE(TlsFixtures::get().ok());
		server.instance();
		// The DTLS settings, key and chain are in place before create_server() opens the host.
		server->set_dtls_enabled(true);
		server->set_dtls_key(fixture_key("server.key"));
		server->set_dtls_certificate(fixture_cert("server_chain.crt"));
		ErrorCapture quiet(true);
		for (int i = 0; i < 400; i++) {
			// Ports stay within 20000 to 59999. Process id 1000 tries 21000 first, then 21173, so
			// test programs running in parallel tend to start apart.
			port = 20000 + (getpid() * 41 + i * 173) % 40000;
			if (server->create_server(port, 4) == OK) {
				return;
			}
		}
		FAIL() << "no free port";
	}
	void TearDown() override {
		// The server goes before the base class undoes its own set-up, the reverse of the order in
		// SetUp().
		server.unref();
		MbedTLSTest::TearDown();
	}
	Ref<NetworkedMultiplayerENet> client_trusting(const std::string &p_ca) {
		Ref<NetworkedMultiplayerENet> client;
		client.instance();
		client->set_dtls_enabled(true);
		client->set_dtls_certificate(fixture_cert(p_ca));
		// OK only means that the attempt has started; the handshake and the connection need later
		// calls of round().
		EXPECT_EQ(client->create_client("localhost", port), OK);
		return client;
	}
	void round(NetworkedMultiplayerENet *p_client) {
		server->poll();
		// A failed handshake can leave the client disconnected, and from then on only the server
		// is polled.
		if (p_client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
			p_client->poll();
		}
	}
};

} // namespace

TEST_F(ENetDTLS, VerifiedClientExchangesPackets) {
	Ref<NetworkedMultiplayerENet> client = client_trusting("ca.crt");
	NetworkedMultiplayerENet *c = client.ptr();
	ASSERT_TRUE(enet_pump_until([&] { round(c); }, [&] { return c->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED; }));
	const std::string hello = "over dtls";
	// Id 1 is the server.
	c->set_target_peer(1);
	ASSERT_EQ(c->put_packet(reinterpret_cast<const uint8_t *>(hello.data()), int(hello.size())), OK);
	ASSERT_TRUE(enet_pump_until([&] { round(c); }, [&] { return server->get_available_packet_count() == 1; }));
	const uint8_t *data;
	int size;
	ASSERT_EQ(server->get_packet(&data, size), OK);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), size), hello);
	// Target 0 addresses all connected peers, here the single client.
	server->set_target_peer(0);
	ASSERT_EQ(server->put_packet(data, size), OK);
	ASSERT_TRUE(enet_pump_until([&] { round(c); }, [&] { return c->get_available_packet_count() == 1; }));
	client->close_connection();
}

TEST_F(ENetDTLS, ClientTrustingAnotherAuthorityNeverConnects) {
	// Declared before the client so that it also captures errors from its creation; the pump below
	// ends on what it has caught.
	ErrorCapture quiet(true);
	Ref<NetworkedMultiplayerENet> client = client_trusting("other_ca.crt");
	NetworkedMultiplayerENet *c = client.ptr();
	// The handshake fails; the connection never completes.
	enet_pump_until([&] { round(c); }, [&] { return quiet.has("TLS handshake error: -9984") || quiet.count() > 4; });
	// Fifty further rounds give a late connection or packet the chance to show up before the
	// checks.
	for (int i = 0; i < 50; i++) {
		round(c);
	}
	EXPECT_NE(c->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	EXPECT_EQ(server->get_available_packet_count(), 0);
	client->close_connection();
}

} // namespace QV_TEST_UNIT
