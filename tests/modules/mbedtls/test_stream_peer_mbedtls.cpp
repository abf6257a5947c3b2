// The TLS stream peer against openssl on loopback, both ways: our client
// against s_server (verifying its chain and host name), our server
// against s_client (which verifies ours), refusals of a certificate from
// an unknown CA and of a wrong host name, an orderly close, and HTTPS
// through the HTTP client.

#include "core/io/crypto.h"
#include "core/io/http_client.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/object/object.h"
#include "core/templates/pool_vector.h"
#include "modules/mbedtls/crypto_mbedtls.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"
#include "tests/core/io/net/counting_socket.h"
#include "tests/modules/mbedtls/mbedtls_module.h"
#include "tests/modules/mbedtls/tls_test_peers.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>

namespace QV_TEST_UNIT {

namespace {

const int WAIT_MS = 20000;

// TCP_NODELAY of this process's socket connected to port p_port, or
// -1 when there is none.
int no_delay_of_connection_to(uint16_t p_port) {
	int found = -1;
	DIR *d = opendir("/proc/self/fd");
	if (!d) {
		return found;
	}
	while (dirent *e = readdir(d)) {
		const int fd = atoi(e->d_name);
		sockaddr_storage peer = {};
		socklen_t len = sizeof(peer);
		if (fd <= 2 || getpeername(fd, (sockaddr *)&peer, &len) != 0) {
			continue;
		}
		const uint16_t port = peer.ss_family == AF_INET ? ((sockaddr_in *)&peer)->sin_port : peer.ss_family == AF_INET6 ? ((sockaddr_in6 *)&peer)->sin6_port : 0;
		if (ntohs(port) != p_port) {
			continue;
		}
		int on = 0;
		socklen_t on_len = sizeof(on);
		if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &on_len) == 0) {
			found = on != 0;
		}
	}
	closedir(d);
	return found;
}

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

// openssl s_server on a free port with the server chain; -rev answers each
// line reversed. Ready once a TCP connection goes through.
struct OpensslServer {
	uint16_t port = free_port();
	ChildProgram program;
	explicit OpensslServer(const std::vector<std::string> &p_extra = {}) :
			program(args(p_extra), TlsFixtures::get().path("")) {}
	std::vector<std::string> args(const std::vector<std::string> &p_extra) {
		std::vector<std::string> a = { "openssl", "s_server", "-accept", std::to_string(port), "-cert", "server.crt",
			"-key", "server.key", "-cert_chain", "ca.crt", "-quiet" };
		a.insert(a.end(), p_extra.begin(), p_extra.end());
		return a;
	}
	// A TCP connection to it, once it listens.
	Ref<StreamPeerTCP> connect() {
		Ref<StreamPeerTCP> tcp;
		wait_for([&]() {
			tcp.instance();
			tcp->connect_to_host(IP_Address("127.0.0.1"), port);
			wait_for([&]() { return tcp->get_status() != StreamPeerTCP::STATUS_CONNECTING; }, 2000);
			return tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED;
		}, WAIT_MS);
		return tcp;
	}
};

// Reads until p_count bytes came or the time runs out.
std::string read_some(Ref<StreamPeerSSL> p_peer, int p_count) {
	std::string out;
	wait_for([&]() {
		uint8_t buf[256];
		int got = 0;
		if (p_peer->get_status() != StreamPeerSSL::STATUS_CONNECTED ||
				p_peer->get_partial_data(buf, sizeof(buf), got) != OK) {
			return true;
		}
		out.append((const char *)buf, got);
		return (int)out.size() >= p_count;
	}, WAIT_MS);
	return out;
}

// A transport that takes every byte and never answers; each read comes a
// second later on the platform's fake clock.
class SilentStream : public StreamPeer {
public:
	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return ERR_UNAVAILABLE; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = 0;
		static_cast<TestOS *>(OS::get_singleton())->fake_ticks += 1000000;
		return OK;
	}
	int get_available_bytes() const override { return 0; }
};

} // namespace

class StreamPeerMbedTLSTest : public MbedTLSTest {
protected:
	void SetUp() override {
		MbedTLSTest::SetUp();
		ASSERT_TRUE(TlsFixtures::get().ok());
	}
};

TEST_F(StreamPeerMbedTLSTest, NewPeerRefusesDataAndBlocksByDefault) {
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ASSERT_TRUE(ssl.is_valid());
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	EXPECT_TRUE(ssl->is_blocking_handshake_enabled());
	ErrorCapture capture;
	uint8_t b[4];
	int n = 0;
	EXPECT_EQ(ssl->get_partial_data(b, 4, n), ERR_UNCONFIGURED);
	EXPECT_EQ(ssl->put_partial_data(b, 4, n), ERR_UNCONFIGURED);
	EXPECT_EQ(ssl->get_data(b, 4), ERR_UNCONFIGURED);
	EXPECT_EQ(ssl->get_available_bytes(), 0);
	ssl->poll();
	EXPECT_EQ(capture.count(), 5u);
	ssl->disconnect_from_stream();
	EXPECT_EQ(capture.count(), 5u);
	EXPECT_EQ(ssl->connect_to_stream(Ref<StreamPeer>()), ERR_INVALID_PARAMETER);
	// No trusted certificate and no default chain: nothing to verify against.
	Ref<StreamPeerTCP> tcp;
	tcp.instance();
	EXPECT_EQ(ssl->connect_to_stream(tcp, false), ERR_UNCONFIGURED);
	// A server key of no back end of ours is refused by the context.
	EXPECT_EQ(ssl->accept_stream(tcp, Ref<CryptoKey>(), load_cert("server.crt")), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
}

TEST_F(StreamPeerMbedTLSTest, ClientVerifiesOpensslServerAndTalks) {
	for (bool blocking : { true, false }) {
		OpensslServer server({ "-rev" });
		ASSERT_TRUE(server.program.started());
		Ref<StreamPeerTCP> tcp = server.connect();
		ASSERT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTED);
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ssl->set_blocking_handshake_enabled(blocking);
		ASSERT_EQ(ssl->connect_to_stream(tcp, true, "localhost", load_cert("ca.crt")), OK);
		// The caller's own stream keeps its settings (Nagle's rule on).
		EXPECT_EQ(no_delay_of_connection_to(server.port), 0);
		if (!blocking) {
			// The first step may already meet the loopback server's answer
			// and finish; otherwise it is still going.
			const StreamPeerSSL::Status first = ssl->get_status();
			EXPECT_TRUE(first == StreamPeerSSL::STATUS_HANDSHAKING || first == StreamPeerSSL::STATUS_CONNECTED) << first;
			EXPECT_TRUE(wait_for([&]() { ssl->poll(); return ssl->get_status() != StreamPeerSSL::STATUS_HANDSHAKING; }, WAIT_MS));
		}
		ASSERT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
		// A second connection over a live one is refused, the first stays,
		// on its own transport (the talk below goes over it).
		{
			ErrorCapture capture;
			Ref<StreamPeerTCP> other;
			other.instance();
			EXPECT_EQ(ssl->connect_to_stream(tcp, true, "localhost", load_cert("ca.crt")), ERR_ALREADY_IN_USE);
			EXPECT_EQ(ssl->connect_to_stream(other, true, "localhost", load_cert("ca.crt")), ERR_ALREADY_IN_USE);
		}
		EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
		std::string line = "Hello, TLS " + std::string(blocking ? "blocking" : "polled") + "\n";
		ASSERT_EQ(ssl->put_data((const uint8_t *)line.data(), line.size()), OK);
		std::string reversed(line.rbegin() + 1, line.rend());
		EXPECT_EQ(read_some(ssl, reversed.size() + 1), reversed + "\n");
		int none = -1;
		uint8_t b;
		EXPECT_EQ(ssl->get_partial_data(&b, 0, none), OK); // a zero-byte read keeps the connection
		EXPECT_EQ(none, 0);
		EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
		ssl->disconnect_from_stream();
		EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	}
}

// Within connect_to_stream every failed handshake is a host name mismatch,
// whatever the library's reason (callers test for that status); the same
// failures found by poll (the handshake not blocking) are plain errors.
TEST_F(StreamPeerMbedTLSTest, UnknownCaAndWrongHostAreRefused) {
	struct Case {
		const char *trusted;
		const char *host;
		bool blocking;
		StreamPeerSSL::Status status;
	};
	const Case cases[] = {
		{ "other_ca.crt", "localhost", true, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ "ca.crt", "wronghost", true, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ "other_ca.crt", "localhost", false, StreamPeerSSL::STATUS_ERROR },
		{ "ca.crt", "wronghost", false, StreamPeerSSL::STATUS_ERROR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.trusted) + " " + c.host + (c.blocking ? " blocking" : " polled"));
		OpensslServer server;
		Ref<StreamPeerTCP> tcp = server.connect();
		ASSERT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTED);
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ssl->set_blocking_handshake_enabled(c.blocking);
		ErrorCapture capture;
		if (c.blocking) {
			EXPECT_EQ(ssl->connect_to_stream(tcp, true, c.host, load_cert(c.trusted)), FAILED);
			EXPECT_EQ(ssl->get_status(), c.status);
		} else if (ssl->connect_to_stream(tcp, true, c.host, load_cert(c.trusted)) == OK) {
			// The first step sent the hello; the server's answer came later.
			EXPECT_TRUE(wait_for([&]() { ssl->poll(); return ssl->get_status() != StreamPeerSSL::STATUS_HANDSHAKING; }, WAIT_MS));
			EXPECT_EQ(ssl->get_status(), c.status);
		} else {
			// The answer was already there when the first step read: the
			// connect itself failed.
			EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
		}
		EXPECT_NE(capture.last().find("TLS handshake error: "), std::string::npos);
	}
	// Not verifying connects to the same server whatever the host.
	OpensslServer server;
	Ref<StreamPeerTCP> tcp = server.connect();
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	EXPECT_EQ(ssl->connect_to_stream(tcp, false, "wronghost", load_cert("other_ca.crt")), OK);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
}

// A script that gives connect_to_stream only the transport has the server's
// certificate checked against the default chain: here a chain of another
// authority, so the connection is refused; saying not to verify connects.
TEST_F(StreamPeerMbedTLSTest, AScriptThatGivesOnlyTheTransportVerifiesTheServer) {
	Crypto::load_default_certificates(TlsFixtures::get().str("other_ca.crt"));
	struct Case {
		Array extra; // the arguments after the transport
		Error result;
	};
	Array no_check;
	no_check.push_back(false);
	const Case cases[] = {
		{ Array(), FAILED },
		{ no_check, OK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.extra.size());
		OpensslServer server;
		Ref<StreamPeerTCP> tcp = server.connect();
		ASSERT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTED);
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		Array args;
		args.push_back(tcp);
		for (int i = 0; i < c.extra.size(); i++) {
			args.push_back(c.extra[i]);
		}
		ErrorCapture capture;
		EXPECT_EQ(int(ssl->callv("connect_to_stream", args)), int(c.result));
		EXPECT_EQ(ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED, c.result == OK) << ssl->get_status();
	}
}

// A transport that fails at the first send fails the connect, which reads
// as a host name mismatch as every failure within it does, and the peer
// stays usable.
// A blocking handshake with a peer that never answers gives up once 30
// seconds have gone by without progress, rather than spin for ever.
TEST_F(StreamPeerMbedTLSTest, ABlockingHandshakeWithASilentPeerGivesUpAfterThirtySeconds) {
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_time = true;
	os->fake_ticks = 1000000;
	Ref<SilentStream> silent;
	silent.instance();
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ErrorCapture capture;
	const Error err = ssl->connect_to_stream(silent, true, "localhost", load_cert("ca.crt"));
	const uint64_t elapsed = os->fake_ticks - 1000000;
	os->fake_time = false;
	EXPECT_EQ(err, ERR_TIMEOUT);
	EXPECT_EQ(capture.last(), "TLS handshake timed out.");
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR);
	EXPECT_LE(elapsed, 32000000u);
}

TEST_F(StreamPeerMbedTLSTest, AFailureBeforeAnySessionFailsTheConnectAndThePeerStaysUsable) {
	Ref<StreamPeerTCP> never_connected;
	never_connected.instance();
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ErrorCapture capture;
	EXPECT_EQ(ssl->connect_to_stream(never_connected, true, "localhost", load_cert("ca.crt")), FAILED);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
	uint8_t b[4];
	EXPECT_EQ(ssl->get_data(b, 4), ERR_UNCONFIGURED);

	OpensslServer server;
	Ref<StreamPeerTCP> tcp = server.connect();
	EXPECT_EQ(ssl->connect_to_stream(tcp, true, "localhost", load_cert("ca.crt")), OK);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
}

// A connect whose set-up fails on an idle peer still keeps the transport it
// was given (until the next connect or the peer's end); a failed handshake
// drops it, and a live connection keeps its own
// (ClientVerifiesOpensslServerAndTalks).
TEST_F(StreamPeerMbedTLSTest, AnIdlePeerKeepsTheTransportOfAFailedSetUp) {
	const struct {
		const char *what;
		bool trusted; // no trusted certificate and no default chain: nothing to verify against
		int host_length; // the library takes at most 255 bytes
		Error expected;
		bool kept;
	} cases[] = {
		{ "no CA certificates", false, 9, ERR_UNCONFIGURED, true },
		{ "host name refused", true, 300, ERR_INVALID_PARAMETER, true },
		{ "handshake failed", true, 9, FAILED, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		Ref<StreamPeerTCP> never_connected;
		never_connected.instance();
		const ObjectID id = never_connected->get_instance_id();
		{
			ErrorCapture capture;
			EXPECT_EQ(ssl->connect_to_stream(never_connected, true, String(std::string(c.host_length, 'a').c_str()), c.trusted ? load_cert("ca.crt") : Ref<X509Certificate>()), c.expected);
		}
		never_connected = Ref<StreamPeerTCP>();
		EXPECT_EQ(ObjectDB::get_instance(id) != nullptr, c.kept);
		ssl = Ref<StreamPeerSSL>();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << "the transport outlived the TLS peer";
	}
}

// A chain longer than the library follows (more than eight intermediates
// below the trusted CA) fails the connect, though the certificate names the
// host asked for; with one intermediate fewer the same server verifies.
TEST_F(StreamPeerMbedTLSTest, AChainPastTheLibrarysDepthFailsTheConnect) {
	TempDir dir;
	dir.write("ca.ext", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\n");
	dir.write("san.ext", "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n");
	const std::string ca = TlsFixtures::get().path("");
	// One EC key for every certificate below the CA keeps this quick; the
	// names alone link each to its issuer.
	std::string script = "openssl ecparam -name prime256v1 -genkey -noout -out ec.key && ";
	for (int i = 1; i <= 9; i++) {
		const std::string issuer = i == 1 ? "-CA '" + ca + "/ca.crt' -CAkey '" + ca + "/ca.key'" : "-CA i" + std::to_string(i - 1) + ".crt -CAkey ec.key";
		script += "openssl req -new -key ec.key -subj '/CN=Intermediate " + std::to_string(i) + "' -out i.csr && " +
				"openssl x509 -req -in i.csr " + issuer + " -CAcreateserial -CAserial serial -days 2 -extfile ca.ext -out i" + std::to_string(i) + ".crt && ";
	}
	script += "openssl req -new -key ec.key -subj '/CN=localhost' -out leaf.csr";
	for (int n : { 8, 9 }) {
		const std::string s = std::to_string(n);
		script += " && openssl x509 -req -in leaf.csr -CA i" + s + ".crt -CAkey ec.key -CAcreateserial -CAserial serial -days 2 -extfile san.ext -out leaf" + s + ".crt";
		script += " && cat";
		for (int i = n; i >= 1; i--) {
			script += " i" + std::to_string(i) + ".crt";
		}
		script += " > chain" + s + ".crt";
	}
	ASSERT_EQ(system(("cd '" + dir.path() + "' && (" + script + ") >/dev/null 2>&1").c_str()), 0);

	struct Case {
		int intermediates;
		Error result;
		StreamPeerSSL::Status status;
	};
	const Case cases[] = {
		{ 8, OK, StreamPeerSSL::STATUS_CONNECTED },
		{ 9, FAILED, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.intermediates);
		const std::string n = std::to_string(c.intermediates);
		OpensslServer server({ "-cert", dir.path("leaf" + n + ".crt"), "-key", dir.path("ec.key"), "-cert_chain", dir.path("chain" + n + ".crt") });
		Ref<StreamPeerTCP> tcp = server.connect();
		ASSERT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTED);
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ErrorCapture capture;
		EXPECT_EQ(ssl->connect_to_stream(tcp, true, "localhost", load_cert("ca.crt")), c.result);
		EXPECT_EQ(ssl->get_status(), c.status);
	}
}

// The blocking handshake and blocking reads wait in the socket's poll for
// the server's records instead of spinning on the partial steps.
TEST_F(StreamPeerMbedTLSTest, BlockingCallsWaitOnTheSocket) {
	OpensslServer server({ "-rev" });
	CountingSocket::Install counting;
	Ref<StreamPeerTCP> tcp = server.connect();
	ASSERT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ASSERT_EQ(ssl->connect_to_stream(tcp, true, "localhost", load_cert("ca.crt")), OK);
	ASSERT_EQ(ssl->put_data((const uint8_t *)"abc\n", 4), OK);
	uint8_t answer[4] = {};
	ASSERT_EQ(ssl->get_data(answer, 4), OK);
	EXPECT_EQ(std::string((const char *)answer, 4), "cba\n");
	// Each receive either took bytes or found none and then waited. (A slow
	// client may find every record already there and never wait, so only
	// the bound on empty receives is asked for.)
	EXPECT_LE(CountingSocket::transfers, 4 * CountingSocket::waits + 40);
}

// A zero-byte read while a decrypted record waits is a read of nothing: the
// connection stays and the waiting bytes come with the next read.
TEST_F(StreamPeerMbedTLSTest, AZeroByteReadWithDataWaitingKeepsTheConnectionAndTheData) {
	OpensslServer server({ "-rev" });
	Ref<StreamPeerTCP> tcp = server.connect();
	ASSERT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ASSERT_EQ(ssl->connect_to_stream(tcp, true, "localhost", load_cert("ca.crt")), OK);
	ASSERT_EQ(ssl->put_data((const uint8_t *)"abc\n", 4), OK);
	// poll takes the answer's record in without handing any of it out.
	ASSERT_TRUE(wait_for([&]() {
		ssl->poll();
		return ssl->get_status() != StreamPeerSSL::STATUS_CONNECTED || ssl->get_available_bytes() > 0;
	}, WAIT_MS));
	ASSERT_GT(ssl->get_available_bytes(), 0);
	uint8_t b = 0;
	int got = -1;
	EXPECT_EQ(ssl->get_partial_data(&b, 0, got), OK);
	EXPECT_EQ(got, 0);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
	EXPECT_EQ(read_some(ssl, 4), "cba\n");
}

TEST_F(StreamPeerMbedTLSTest, ServerAcceptsOpensslClientThatVerifiesIt) {
	Ref<TCP_Server> listener;
	listener.instance();
	uint16_t port = free_port();
	ASSERT_EQ(listener->listen(port, IP_Address("127.0.0.1")), OK);
	ChildProgram client({ "openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-CAfile", "ca.crt",
							  "-verify_return_error", "-servername", "localhost", "-verify_hostname", "localhost", "-quiet", "-no_ign_eof" },
			TlsFixtures::get().path(""));
	Ref<StreamPeerTCP> conn;
	ASSERT_TRUE(wait_for([&]() { conn = listener->take_connection(); return conn.is_valid(); }, WAIT_MS));
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ssl->set_blocking_handshake_enabled(false);
	ASSERT_EQ(ssl->accept_stream(conn, load_key("server.key"), load_cert("server_chain.crt")), OK);
	// Without the blocking handshake the server reads as connected at once;
	// its handshake goes on inside the polls, reads and writes that follow.
	ASSERT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
	ssl->poll();
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);

	client.send("from openssl\n");
	EXPECT_EQ(read_some(ssl, 13), "from openssl\n");
	std::string reply = "from quoven\n";
	ASSERT_EQ(ssl->put_data((const uint8_t *)reply.data(), reply.size()), OK);
	EXPECT_TRUE(wait_for([&]() { return client.printed(reply); }, WAIT_MS)) << client.output;

	// The client closes in order: the next read is the end of the stream.
	client.close_input();
	Error last = OK;
	EXPECT_TRUE(wait_for([&]() {
		uint8_t b[16];
		int got = 0;
		last = ssl->get_partial_data(b, sizeof(b), got);
		return last != OK;
	}, WAIT_MS));
	EXPECT_TRUE(last == ERR_FILE_EOF || last == ERR_CONNECTION_ERROR) << last;
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
}

TEST_F(StreamPeerMbedTLSTest, HttpsThroughTheHttpClient) {
	// The default chain is the run's CA: the HTTP client trusts only it.
	Crypto::load_default_certificates(TlsFixtures::get().str("ca.crt"));
	TempDir www;
	std::string page;
	for (int i = 0; i < 20000; i++) {
		page.push_back(char('a' + i % 26));
	}
	// openssl's -HTTP mode sends the file as the whole response.
	www.write("page.txt", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
	uint16_t port = free_port();
	const std::string fx = TlsFixtures::get().path("");
	ChildProgram server({ "openssl", "s_server", "-accept", std::to_string(port), "-cert", fx + "/server.crt",
								 "-key", fx + "/server.key", "-cert_chain", fx + "/ca.crt", "-HTTP", "-quiet" },
			www.path());
	Ref<HTTPClient> c;
	c.instance();
	std::string got;
	bool done = wait_for([&]() {
		switch (c->get_status()) {
			case HTTPClient::STATUS_DISCONNECTED:
			case HTTPClient::STATUS_CANT_CONNECT:
				c->connect_to_host("localhost", port, true, true); // openssl may still be starting
				break;
			case HTTPClient::STATUS_CONNECTED:
				if (c->has_response()) {
					return true;
				}
				c->request(HTTPClient::METHOD_GET, "/page.txt", Vector<String>());
				break;
			case HTTPClient::STATUS_BODY: {
				PoolVector<uint8_t> piece = c->read_response_body_chunk();
				for (int i = 0; i < piece.size(); i++) {
					got.push_back(char(piece[i]));
				}
				return c->get_status() != HTTPClient::STATUS_BODY;
			}
			case HTTPClient::STATUS_SSL_HANDSHAKE_ERROR:
			case HTTPClient::STATUS_CONNECTION_ERROR:
				return true;
			default:
				c->poll();
		}
		return false;
	}, WAIT_MS);
	EXPECT_TRUE(done);
	EXPECT_EQ(c->get_response_code(), 200);
	EXPECT_TRUE(got == page) << got.size();
}

namespace {

// Gives the accepted sockets (those of this process whose own port is
// p_port and that have a peer) a zero linger, so that their close sends a
// reset.
bool abort_connections_on(uint16_t p_port) {
	bool found = false;
	DIR *d = opendir("/proc/self/fd");
	if (!d) {
		return false;
	}
	while (dirent *e = readdir(d)) {
		const int fd = atoi(e->d_name);
		sockaddr_storage own = {};
		sockaddr_storage peer = {};
		socklen_t len = sizeof(own);
		socklen_t peer_len = sizeof(peer);
		if (fd <= 2 || getsockname(fd, (sockaddr *)&own, &len) != 0 || getpeername(fd, (sockaddr *)&peer, &peer_len) != 0) {
			continue;
		}
		const uint16_t own_port = own.ss_family == AF_INET ? ((sockaddr_in *)&own)->sin_port : own.ss_family == AF_INET6 ? ((sockaddr_in6 *)&own)->sin6_port : 0;
		if (ntohs(own_port) == p_port) {
			linger l = { 1, 0 };
			found = setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l)) == 0;
		}
	}
	closedir(d);
	return found;
}

// Our TLS server and our TLS client on the two ends of one loopback TCP
// connection, neither blocking in its handshake.
struct TlsPair {
	Ref<TCP_Server> listener;
	uint16_t port = free_port();
	Ref<StreamPeerTCP> client_tcp;
	Ref<StreamPeerTCP> server_tcp;
	Ref<StreamPeerSSL> server;
	Ref<StreamPeerSSL> client;

	// The TCP connection, and the server's accept_stream over its end.
	bool accept() {
		listener.instance();
		client_tcp.instance();
		if (listener->listen(port, IP_Address("127.0.0.1")) != OK || client_tcp->connect_to_host(IP_Address("127.0.0.1"), port) != OK) {
			return false;
		}
		if (!wait_for([&]() { server_tcp = listener->take_connection(); return server_tcp.is_valid(); }, WAIT_MS) ||
				!wait_for([&]() { return client_tcp->get_status() != StreamPeerTCP::STATUS_CONNECTING; }, WAIT_MS)) {
			return false;
		}
		server = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		server->set_blocking_handshake_enabled(false);
		return server->accept_stream(server_tcp, load_key("server.key"), load_cert("server_chain.crt")) == OK;
	}
	// Both ends connected, their handshakes done (a first record has gone
	// from the client to the server).
	bool connect() {
		if (!accept()) {
			return false;
		}
		client = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		client->set_blocking_handshake_enabled(false);
		if (client->connect_to_stream(client_tcp, true, "localhost", load_cert("ca.crt")) != OK) {
			return false;
		}
		wait_for([&]() {
			server->poll();
			if (client->get_status() == StreamPeerSSL::STATUS_HANDSHAKING) {
				client->poll();
			}
			return client->get_status() != StreamPeerSSL::STATUS_HANDSHAKING;
		}, WAIT_MS);
		return client->get_status() == StreamPeerSSL::STATUS_CONNECTED && client->put_data((const uint8_t *)"ping", 4) == OK && read_some(server, 4) == "ping";
	}
};

// An HTTPS server of our own TLS peer on a loopback port, stepped by the
// test between the client's polls: it takes one connection, reads one
// request and answers with the records it is given.
struct HttpsServer {
	Ref<TCP_Server> listener;
	uint16_t port = free_port();
	Ref<StreamPeerTCP> tcp;
	Ref<StreamPeerSSL> ssl;
	std::string received;

	HttpsServer() {
		listener.instance();
		EXPECT_EQ(listener->listen(port), OK);
	}
	// One step of the accept, the handshake or the request's reading.
	void step() {
		if (ssl.is_null()) {
			tcp = listener->take_connection();
			if (tcp.is_valid()) {
				ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
				ssl->set_blocking_handshake_enabled(false);
				EXPECT_EQ(ssl->accept_stream(tcp, load_key("server.key"), load_cert("server_chain.crt")), OK);
			}
			return;
		}
		if (ssl->get_status() == StreamPeerSSL::STATUS_HANDSHAKING) {
			ssl->poll();
			return;
		}
		uint8_t buf[512];
		int got = 0;
		if (ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED && ssl->get_partial_data(buf, sizeof(buf), got) == OK) {
			received.append((const char *)buf, got);
		}
	}
	// How the connection ends after the answer.
	enum Ending {
		CLOSE_NOTIFY, // the TLS close notice, then the TCP close
		CLOSE, // the TCP close under the TLS session, with no notice
		RESET, // the TCP connection aborted (a zero linger): a reset
	};
	// Each text goes out as a TLS record of its own; then the connection ends.
	void answer_and_end(const std::vector<std::string> &p_records, Ending p_ending) {
		for (const std::string &r : p_records) {
			EXPECT_EQ(ssl->put_data((const uint8_t *)r.data(), r.size()), OK);
		}
		if (p_ending == CLOSE_NOTIFY) {
			ssl->disconnect_from_stream(); // sends the notice while the TCP connection is up
		} else if (p_ending == RESET) {
			EXPECT_TRUE(abort_accepted_connection());
		}
		tcp->disconnect_from_host();
	}
	void answer_and_drop(const std::vector<std::string> &p_records) { answer_and_end(p_records, CLOSE); }
	bool abort_accepted_connection() { return abort_connections_on(port); }
};

// A client of the run's CA connected to p_server over TLS, its GET read by
// the server.
Ref<HTTPClient> request_from(HttpsServer &p_server) {
	Ref<HTTPClient> client;
	client.instance();
	EXPECT_EQ(client->connect_to_host("localhost", p_server.port, true, true), OK);
	EXPECT_TRUE(wait_for([&]() {
		p_server.step();
		client->poll();
		return client->get_status() != HTTPClient::STATUS_RESOLVING && client->get_status() != HTTPClient::STATUS_CONNECTING;
	}, WAIT_MS));
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	EXPECT_TRUE(wait_for([&]() { p_server.step(); return p_server.received.find("\r\n\r\n") != std::string::npos; }, WAIT_MS));
	return client;
}

} // namespace

// The end of a connection under a reader. The peer's close notice is the
// stream's orderly end: ERR_FILE_EOF, nothing printed. Its transport closed
// without the notice, or reset, is a cut the reader is told of:
// ERR_CONNECTION_ERROR, with the library's code printed. Every end leaves
// the peer disconnected, met by a read or first by a poll.
TEST_F(StreamPeerMbedTLSTest, AReaderTellsTheCloseNoticeFromACutTransport) {
	enum Ending {
		NOTICE,
		CLOSE,
		RESET,
	};
	const struct {
		Ending ending;
		const char *what;
		Error read;
		const char *printed; // empty: no library code printed
	} cases[] = {
		{ NOTICE, "close notice", ERR_FILE_EOF, "" },
		{ CLOSE, "TCP close", ERR_CONNECTION_ERROR, "mbedtls error: returned -0x6c00" },
		{ RESET, "reset", ERR_CONNECTION_ERROR, "mbedtls error: returned -0x6c00" },
	};
	for (bool by_poll : { false, true }) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(c.what) + (by_poll ? ", polled" : ", read"));
			TlsPair pair;
			ASSERT_TRUE(pair.connect());
			ASSERT_EQ(pair.server->put_data((const uint8_t *)"hello", 5), OK);
			EXPECT_EQ(read_some(pair.client, 5), "hello");
			if (c.ending == NOTICE) {
				pair.server->disconnect_from_stream(); // the notice goes while the TCP connection is up
			} else if (c.ending == RESET) {
				ASSERT_TRUE(abort_connections_on(pair.port));
			}
			pair.server_tcp->disconnect_from_host();

			ErrorCapture capture;
			testing::internal::CaptureStdout();
			Error last = OK;
			const bool ended = wait_for([&]() {
				if (by_poll) {
					pair.client->poll();
					return pair.client->get_status() != StreamPeerSSL::STATUS_CONNECTED;
				}
				uint8_t b[16];
				int got = 0;
				last = pair.client->get_partial_data(b, sizeof(b), got);
				return last != OK || got > 0;
			}, WAIT_MS);
			const std::string printed = testing::internal::GetCapturedStdout();
			EXPECT_TRUE(ended);
			if (!by_poll) {
				EXPECT_EQ(last, c.read);
			}
			EXPECT_EQ(pair.client->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
			if (*c.printed) {
				EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
			} else {
				EXPECT_EQ(printed.find("mbedtls error"), std::string::npos) << printed;
			}
		}
	}
}

// A failure that the library meets on a connected peer ends it
// disconnected, with the library's code printed, as any end of a connection
// does: a server whose client sends no handshake but other bytes (met by
// the polls after accept_stream, the handshake still under way), and a
// record that does not decrypt after the handshake, met by a read or by a
// poll. Only a handshake that fails while the peer is handshaking is an
// error status.
TEST_F(StreamPeerMbedTLSTest, ALibraryFailureOnAConnectedPeerEndsItDisconnected) {
	const struct {
		const char *what;
		bool handshake;
		bool by_poll;
	} cases[] = {
		{ "no handshake, polled", false, true },
		{ "no handshake, read", false, false },
		{ "garbage record, polled", true, true },
		{ "garbage record, read", true, false },
	};
	// A record header (application data, TLS 1.2) and a body that is no
	// record the session made.
	std::string garbage = std::string("\x17\x03\x03\x00\x30", 5) + std::string(48, 'U');
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		TlsPair pair;
		ASSERT_TRUE(c.handshake ? pair.connect() : pair.accept());
		const std::string bytes = c.handshake ? garbage : std::string("GET / HTTP/1.0\r\n\r\n");
		ASSERT_EQ(pair.client_tcp->put_data((const uint8_t *)bytes.data(), bytes.size()), OK);

		ErrorCapture capture;
		testing::internal::CaptureStdout();
		Error last = OK;
		const bool ended = wait_for([&]() {
			if (c.by_poll) {
				pair.server->poll();
				return pair.server->get_status() != StreamPeerSSL::STATUS_CONNECTED;
			}
			uint8_t b[16];
			int got = 0;
			last = pair.server->get_partial_data(b, sizeof(b), got);
			return last != OK || got > 0;
		}, WAIT_MS);
		const std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_TRUE(ended);
		if (!c.by_poll) {
			EXPECT_EQ(last, ERR_CONNECTION_ERROR);
		}
		EXPECT_EQ(pair.server->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
		EXPECT_NE(printed.find("mbedtls error: returned -0x"), std::string::npos) << printed;
	}
}

// A server that closes the TCP connection right after a complete response,
// without the TLS close-notify: whether the body is whole is known from its
// length or its last chunk, so it is kept, as over plain TCP. The client is
// polled between body reads, as the request node does. A response cut
// short the same way is no success: a sized one ends disconnected when a
// read meets the close and in error when a poll meets it first, a chunked
// one in error.
TEST_F(StreamPeerMbedTLSTest, ACompleteHttpsResponseOutlivesACloseWithoutNotify) {
	Crypto::load_default_certificates(TlsFixtures::get().str("ca.crt"));
	const std::string sized = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
	const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
	const std::string chunks = "2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n";
	struct Case {
		std::vector<std::string> records;
		HTTPClient::Status end;
	};
	const Case cases[] = {
		{ { sized + "hello" }, HTTPClient::STATUS_CONNECTED },
		{ { sized, "hello" }, HTTPClient::STATUS_CONNECTED }, // the body in a record of its own
		{ { chunked + chunks }, HTTPClient::STATUS_CONNECTED },
		{ { chunked, chunks }, HTTPClient::STATUS_CONNECTED },
		{ { "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello" }, HTTPClient::STATUS_DISCONNECTED },
		{ { chunked + "5\r\nhello\r\n" }, HTTPClient::STATUS_CONNECTION_ERROR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.records[0] + "|" + (c.records.size() > 1 ? c.records[1] : ""));
		HttpsServer server;
		Ref<HTTPClient> client = request_from(server);
		ASSERT_FALSE(HasFailure());
		server.answer_and_drop(c.records);

		ErrorCapture capture; // the cut responses end in the library's report of the lost transport
		std::string body;
		wait_for([&]() {
			switch (client->get_status()) {
				case HTTPClient::STATUS_REQUESTING:
					client->poll();
					return false;
				case HTTPClient::STATUS_BODY: {
					client->poll();
					PoolVector<uint8_t> piece = client->read_response_body_chunk();
					body.append((const char *)piece.read().ptr(), piece.size());
					return false;
				}
				default:
					return true;
			}
		}, WAIT_MS);
		if (c.end == HTTPClient::STATUS_DISCONNECTED) {
			EXPECT_TRUE(client->get_status() == HTTPClient::STATUS_DISCONNECTED || client->get_status() == HTTPClient::STATUS_CONNECTION_ERROR) << client->get_status();
		} else {
			EXPECT_EQ(client->get_status(), c.end);
		}
		if (c.end == HTTPClient::STATUS_CONNECTED) {
			EXPECT_EQ(client->get_response_code(), 200);
			EXPECT_EQ(body, "hello");
		}
	}
}

// A body without a length ends with the connection. The server's close
// notice ends it whole. A TCP close without the notice cannot be told from
// a cut made on the way, so like a reset it leaves the body no success.
// Each end is met by a read or first by a poll between reads, in both read
// modes; the body spans records and more than one read.
TEST_F(StreamPeerMbedTLSTest, AnHttpsBodyWithoutALengthEndsWholeOnlyWithAnOrderlyClose) {
	Crypto::load_default_certificates(TlsFixtures::get().str("ca.crt"));
	const std::string part1(3000, 'a');
	const std::string part2(3000, 'b');
	const std::vector<std::string> records = { "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", part1, part2 };
	struct Case {
		HttpsServer::Ending ending;
		HTTPClient::Status end;
	};
	const Case cases[] = {
		{ HttpsServer::CLOSE_NOTIFY, HTTPClient::STATUS_DISCONNECTED },
		{ HttpsServer::CLOSE, HTTPClient::STATUS_CONNECTION_ERROR },
		{ HttpsServer::RESET, HTTPClient::STATUS_CONNECTION_ERROR },
	};
	for (bool blocking : { false, true }) {
		for (bool poll_between : { false, true }) {
			for (const Case &c : cases) {
				SCOPED_TRACE(std::string(c.ending == HttpsServer::CLOSE_NOTIFY ? "close notice" : c.ending == HttpsServer::CLOSE ? "close" : "reset") +
						(blocking ? ", blocking" : "") + (poll_between ? ", polled" : ""));
				HttpsServer server;
				Ref<HTTPClient> client = request_from(server);
				ASSERT_EQ(client->get_status(), HTTPClient::STATUS_REQUESTING);
				server.answer_and_end(records, c.ending);
				client->set_blocking_mode(blocking);

				ErrorCapture capture; // the status guard of a read after a poll that found a cut
				std::string body;
				EXPECT_TRUE(wait_for([&]() {
					switch (client->get_status()) {
						case HTTPClient::STATUS_REQUESTING:
							client->poll();
							return false;
						case HTTPClient::STATUS_BODY: {
							if (poll_between) {
								client->poll();
							}
							PoolVector<uint8_t> piece = client->read_response_body_chunk();
							body.append((const char *)piece.read().ptr(), piece.size());
							return false;
						}
						default:
							return true;
					}
				}, WAIT_MS));
				EXPECT_EQ(client->get_status(), c.end);
				if (c.end == HTTPClient::STATUS_DISCONNECTED) {
					EXPECT_TRUE(body == part1 + part2) << body.size();
				}
			}
		}
	}
}

} // namespace QV_TEST_UNIT
