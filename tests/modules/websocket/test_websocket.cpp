// WebSocket against python3-websockets on loopback, both ways and under
// TLS; the opening handshake's checks on exact heads; the multiplayer
// relay between our own server and two clients.

#include "core/io/crypto.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/tcp_server.h"
#include "core/object/class_db.h"
#include "modules/mbedtls/register_types.h"
#include "modules/websocket/register_types.h"
#include "modules/websocket/packet_buffer.h"
#include "modules/websocket/websocket_handshake.h"
#include "modules/websocket/wsl_client.h"
#include "modules/websocket/wsl_server.h"
#include "tests/modules/mbedtls/tls_test_peers.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

const int WAIT_MS = 20000;
// Debian's python, where python3-websockets is installed.
const char *PYTHON = "/usr/bin/python3";

class WsLog : public Object {
	QVCLASS(WsLog, Object);

public:
	std::vector<std::string> events;
	void add(const std::string &p_e) { events.push_back(p_e); }
	bool has(const std::string &p_e) const {
		for (const std::string &e : events) {
			if (e == p_e) {
				return true;
			}
		}
		return false;
	}
	int last_id = 0;

	void on_established(String p) { add("established " + std::string(p.utf8().get_data())); }
	void on_error() { add("error"); }
	void on_closed(bool p_clean) { add(p_clean ? "closed clean" : "closed"); }
	void on_data() { add("data"); }
	void on_close_request(int p_code, String p_reason) { add("close_request " + std::to_string(p_code) + " " + p_reason.utf8().get_data()); }
	void on_client_connected(int p_id, String p) { last_id = p_id; add("client_connected"); }
	void on_client_disconnected(int p_id, bool p_clean) { add("client_disconnected"); }
	void on_client_close_request(int p_id, int p_code, String p_reason) { add("client_close_request " + std::to_string(p_code) + " " + p_reason.utf8().get_data()); }
	void on_server_data(int p_id) { last_id = p_id; add("server_data"); }
	void on_peer_connected(int p_id) { add("peer_connected " + std::to_string(p_id == 1 ? 1 : 0)); }
	void on_succeeded() { add("succeeded"); }

	static void _bind_methods() {
		ClassDB::bind_method("on_established", &WsLog::on_established);
		ClassDB::bind_method("on_error", &WsLog::on_error);
		ClassDB::bind_method("on_closed", &WsLog::on_closed);
		ClassDB::bind_method("on_data", &WsLog::on_data);
		ClassDB::bind_method("on_close_request", &WsLog::on_close_request);
		ClassDB::bind_method("on_client_connected", &WsLog::on_client_connected);
		ClassDB::bind_method("on_client_disconnected", &WsLog::on_client_disconnected);
		ClassDB::bind_method("on_client_close_request", &WsLog::on_client_close_request);
		ClassDB::bind_method("on_server_data", &WsLog::on_server_data);
		ClassDB::bind_method("on_peer_connected", &WsLog::on_peer_connected);
		ClassDB::bind_method("on_succeeded", &WsLog::on_succeeded);
	}
};

void watch_client(Ref<WebSocketClient> p_client, WsLog &p_log) {
	p_client->connect("connection_established", &p_log, "on_established");
	p_client->connect("connection_error", &p_log, "on_error");
	p_client->connect("connection_closed", &p_log, "on_closed");
	p_client->connect("data_received", &p_log, "on_data");
	p_client->connect("server_close_request", &p_log, "on_close_request");
}

void watch_server(Ref<WebSocketServer> p_server, WsLog &p_log) {
	p_server->connect("client_connected", &p_log, "on_client_connected");
	p_server->connect("client_disconnected", &p_log, "on_client_disconnected");
	p_server->connect("client_close_request", &p_log, "on_client_close_request");
	p_server->connect("data_received", &p_log, "on_server_data");
}

// python3-websockets as the echo server: echoes every message as it came
// (text or binary); "close-please" makes it close with 4000 "bye".
const char *PY_ECHO_SERVER = R"(
import asyncio, ssl, sys, websockets
port = int(sys.argv[1])
ctx = None
if len(sys.argv) > 3:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
async def echo(ws, path):
    async for m in ws:
        if m == "close-please":
            await ws.close(4000, "bye")
            return
        await ws.send(m)
async def main():
    async with websockets.serve(echo, "127.0.0.1", port, ssl=ctx, subprotocols=["chat"]):
        print("ready", flush=True)
        await asyncio.Future()
asyncio.run(main())
)";

// python3-websockets as a client of our server.
const char *PY_CLIENT = R"(
import asyncio, sys, websockets
async def main():
    async with websockets.connect(sys.argv[1], subprotocols=["chat"]) as ws:
        await ws.send("hello from python")
        print("got:" + await ws.recv(), flush=True)
        await ws.send(bytes([0, 1, 2, 255]))
        print("bin:" + (await ws.recv()).hex(), flush=True)
asyncio.run(main())
)";

struct Registered {
	Registered() {
		static bool once = (ClassDB::register_class<WsLog>(), true);
		(void)once;
		register_mbedtls_types();
		register_websocket_types();
	}
	~Registered() {
		unregister_websocket_types();
		unregister_mbedtls_types();
	}
};

std::string packet_text(Ref<WebSocketPeer> p_peer) {
	const uint8_t *buf = nullptr;
	int size = 0;
	if (p_peer->get_packet(&buf, size) != OK) {
		return "<none>";
	}
	return std::string((const char *)buf, size);
}

// Polls the client until the server side has read its whole request head
// into r_got; the connection taken stays in r_conn.
bool read_request_head(const Ref<WebSocketClient> &p_client, const Ref<TCP_Server> &p_listener, Ref<StreamPeerTCP> &r_conn, std::string &r_got) {
	return wait_for([&]() {
		p_client->poll();
		if (r_conn.is_null()) {
			r_conn = p_listener->take_connection();
		}
		uint8_t buf[512];
		int received = 0;
		if (r_conn.is_valid() && r_conn->get_partial_data(buf, sizeof(buf), received) == OK) {
			r_got.append((const char *)buf, received);
		}
		return r_got.find("\r\n\r\n") != std::string::npos;
	}, WAIT_MS);
}

// A server and a client of ours on loopback, watched; `connect` sets the
// buffers given (in KiB, in packets, out KiB, out packets; none: the
// defaults), listens, connects and waits for both ends to see the link.
struct LoopbackPair {
	WsLog server_log, client_log;
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	Ref<WebSocketPeer> ours, theirs; // the client's peer and the server's

	void pump() {
		server->poll();
		client->poll();
	}
	::testing::AssertionResult connect(const std::vector<int> &p_server_buffers = {}, const std::vector<int> &p_client_buffers = {}) {
		watch_server(server, server_log);
		server->set_bind_ip(IP_Address("127.0.0.1"));
		if (!p_server_buffers.empty() && server->set_buffers(p_server_buffers[0], p_server_buffers[1], p_server_buffers[2], p_server_buffers[3]) != OK) {
			return ::testing::AssertionFailure() << "server buffers refused";
		}
		const uint16_t port = free_port();
		if (server->listen(port) != OK) {
			return ::testing::AssertionFailure() << "no listening on " << port;
		}
		watch_client(client, client_log);
		if (!p_client_buffers.empty() && client->set_buffers(p_client_buffers[0], p_client_buffers[1], p_client_buffers[2], p_client_buffers[3]) != OK) {
			return ::testing::AssertionFailure() << "client buffers refused";
		}
		if (client->connect_to_url("ws://127.0.0.1:" + itos(port)) != OK) {
			return ::testing::AssertionFailure() << "no connecting";
		}
		if (!wait_for([&]() { pump(); return server_log.has("client_connected") && client_log.has("established "); }, WAIT_MS)) {
			return ::testing::AssertionFailure() << "no handshake in time";
		}
		ours = client->get_peer(1);
		theirs = server->get_peer(server_log.last_id);
		return ::testing::AssertionSuccess();
	}
};

} // namespace

TEST(WebSocketHandshake, AcceptKeyOfTheProtocolsExample) {
	EXPECT_TRUE(WebSocketHandshake::compute_key_response("dGhlIHNhbXBsZSBub25jZQ==") == "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
	String a = WebSocketHandshake::generate_key();
	String b = WebSocketHandshake::generate_key();
	EXPECT_EQ(a.length(), 24);
	EXPECT_FALSE(a == b);
}

TEST(WebSocketHandshake, RequestChecks) {
	const std::string good_headers = "Host: x\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\nSec-WebSocket-Version: 13";
	struct Case {
		std::string head;
		bool offer_chat;
		bool ok;
		const char *protocol;
	};
	const Case cases[] = {
		{ "GET / HTTP/1.1\r\n" + good_headers, false, true, "" },
		{ "GET /path HTTP/1.1\r\n" + good_headers + "\r\nSec-WebSocket-Protocol: x, chat", true, true, "chat" },
		{ "GET /path HTTP/1.1\r\n" + good_headers + "\r\nSec-WebSocket-Protocol: x", true, false, "" },
		{ "GET / HTTP/1.1\r\n" + good_headers, true, false, "" }, // protocol offered, none asked
		{ "get / HTTP/1.1\r\n" + good_headers, false, false, "" },
		{ "GET / HTTP/1.0\r\n" + good_headers, false, false, "" },
		{ "GET /\r\n" + good_headers, false, false, "" },
		{ "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade", false, false, "" },
		{ "GET / HTTP/1.1\r\nHost: x\r\nUpgrade : websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\nSec-WebSocket-Version: 13", false, false, "" },
		{ "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\nSec-WebSocket-Version: 8", false, false, "" },
		{ "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nSec-WebSocket-Key: abc\r\nSec-WebSocket-Version: 13", false, false, "" },
		{ "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: close\r\nSec-WebSocket-Key: abc\r\nSec-WebSocket-Version: 13", false, true, "" },
		{ "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key:\r\nSec-WebSocket-Version: 13", false, false, "" },
		{ "GET / HTTP/1.1\r\nHost: x\r\nbad line\r\n" + good_headers, false, false, "" },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		Vector<String> offered;
		if (c.offer_chat) {
			offered.push_back("chat");
		}
		String key, protocol;
		EXPECT_EQ(WebSocketHandshake::parse_request(c.head.data(), c.head.size(), offered, key, protocol), c.ok) << c.head;
		if (c.ok) {
			EXPECT_TRUE(key == "abc");
			EXPECT_TRUE(protocol == c.protocol) << c.head;
		}
	}
	std::string huge = "GET / HTTP/1.1\r\n" + good_headers + "\r\nX: " + std::string(5000, 'a');
	String key, protocol;
	EXPECT_FALSE(WebSocketHandshake::parse_request(huge.data(), huge.size(), Vector<String>(), key, protocol));
	// Every report is the server's request check, the header lines' included.
	EXPECT_TRUE(capture.has_from("_parse_request", "Condition \"header.size() != 2\" is true. Returned: false"));
	// A request line of fewer than three parts fails without a report.
	EXPECT_FALSE(capture.has("Condition \"req.size() < 3\" is true. Returned: false"));
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.function, "_parse_request") << e.error;
	}
}

TEST(WebSocketHandshake, ResponseChecks) {
	String key = "dGhlIHNhbXBsZSBub25jZQ==";
	const std::string accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
	struct Case {
		std::string head;
		bool ask_chat;
		bool ok;
	};
	const Case cases[] = {
		{ "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept, false, true },
		{ "HTTP/1.1 101\r\nupgrade: WebSocket\r\nCONNECTION: upgrade\r\n" + accept, false, true },
		{ "HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept, false, false },
		{ "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: wrong", false, false },
		{ "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nConnection: Upgrade, keep-alive\r\n" + accept, false, false },
		{ "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept + "\r\nSec-WebSocket-Protocol: chat", false, false },
		{ "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept + "\r\nSec-WebSocket-Protocol: chat", true, true },
		{ "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept + "\r\nSec-WebSocket-Protocol: other", true, false },
		{ "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept, true, false },
		{ "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nno colon\r\nConnection: Upgrade\r\n" + accept, false, false },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		Vector<String> asked;
		if (c.ask_chat) {
			asked.push_back("chat");
		}
		String protocol;
		EXPECT_EQ(WebSocketHandshake::verify_response(c.head.data(), c.head.size(), key, asked, protocol), c.ok) << c.head;
	}
	EXPECT_TRUE(capture.has("Condition \"!headers.has(\"sec-websocket-accept\") || headers[\"sec-websocket-accept\"] != WSLPeer::compute_key_response(_key)\" is true. Returned: false")) << capture.last();
	EXPECT_TRUE(capture.has("Condition \"header.size() != 2\" is true. Returned: false"));
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.function, "_verify_headers") << e.error;
	}
}

TEST(WebSocketPacketBuffer, ReadsRefuseWhatDoesNotFit) {
	PacketBuffer<uint8_t> buffer;
	buffer.resize(2, 4); // 3 records, 15 payload bytes
	const uint8_t info = 1;
	ErrorCapture capture;
	EXPECT_EQ(buffer.write_packet((const uint8_t *)"0123456789abcdef", 16, &info), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.last(), "Condition \"p_payload && (uint32_t)_payload.space_left() < p_size\" is true. Returned: ERR_OUT_OF_MEMORY");
	ASSERT_EQ(buffer.write_packet((const uint8_t *)"abc", 3, &info), OK);
	uint8_t out[2];
	uint8_t got_info = 0;
	int read = 0;
	EXPECT_EQ(buffer.read_packet(out, 2, &got_info, read), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.last(), "Condition \"p_bytes < (int)p.size\" is true. Returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(buffer.read_packet(out, 2, &got_info, read), ERR_UNAVAILABLE); // the record went with the refusal
	EXPECT_EQ(capture.last(), "Condition \"_packets.data_left() < 1\" is true. Returned: ERR_UNAVAILABLE");
}

TEST(WebSocket, OurClientTalksToPythonServer) {
	Registered reg;
	uint16_t port = free_port();
	ChildProgram server({ PYTHON, "-c", PY_ECHO_SERVER, std::to_string(port) });
	ASSERT_TRUE(wait_for([&]() { return server.printed("ready"); }, WAIT_MS));
	WsLog log;
	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	ASSERT_TRUE(client.is_valid());
	watch_client(client, log);
	Vector<String> protocols;
	protocols.push_back(" chat ");
	ASSERT_EQ(client->connect_to_url("ws://127.0.0.1:" + itos(port) + "/echo", protocols), OK);
	ASSERT_TRUE(wait_for([&]() { client->poll(); return !log.events.empty(); }, WAIT_MS));
	ASSERT_TRUE(log.has("established chat")) << log.events[0];

	Ref<WebSocketPeer> peer = client->get_peer(1);
	peer->set_write_mode(WebSocketPeer::WRITE_MODE_TEXT);
	ASSERT_EQ(peer->put_packet((const uint8_t *)"héllo", 6), OK);
	peer->set_write_mode(WebSocketPeer::WRITE_MODE_BINARY);
	std::string big(60000, 'z');
	big[0] = 0;
	ASSERT_EQ(peer->put_packet((const uint8_t *)big.data(), big.size()), OK);
	ASSERT_TRUE(wait_for([&]() { client->poll(); return peer->get_available_packet_count() >= 2; }, WAIT_MS));
	EXPECT_EQ(packet_text(peer), "héllo");
	EXPECT_TRUE(peer->was_string_packet());
	EXPECT_TRUE(packet_text(peer) == big);
	EXPECT_FALSE(peer->was_string_packet());
	const uint8_t *none = nullptr;
	int size = -1;
	EXPECT_EQ(peer->get_packet(&none, size), ERR_UNAVAILABLE);
	EXPECT_EQ(size, 0);

	// The server closes: its code and reason arrive, then a clean close.
	peer->set_write_mode(WebSocketPeer::WRITE_MODE_TEXT);
	ASSERT_EQ(peer->put_packet((const uint8_t *)"close-please", 12), OK);
	ASSERT_TRUE(wait_for([&]() { client->poll(); return log.has("closed clean"); }, WAIT_MS));
	EXPECT_TRUE(log.has("close_request 4000 bye"));
	EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
}

TEST(WebSocket, PythonClientTalksToOurServer) {
	Registered reg;
	WsLog log;
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	ASSERT_TRUE(server.is_valid());
	watch_server(server, log);
	server->set_bind_ip(IP_Address("127.0.0.1"));
	uint16_t port = free_port();
	Vector<String> protocols;
	protocols.push_back("chat");
	ASSERT_EQ(server->listen(port, protocols), OK);
	ChildProgram client({ PYTHON, "-c", PY_CLIENT, "ws://127.0.0.1:" + std::to_string(port) + "/" });
	bool done = wait_for([&]() {
		server->poll();
		if (log.last_id && server->has_peer(log.last_id)) {
			Ref<WebSocketPeer> peer = server->get_peer(log.last_id);
			while (peer->get_available_packet_count() > 0) {
				const uint8_t *buf = nullptr;
				int size = 0;
				peer->get_packet(&buf, size);
				std::string copy((const char *)buf, size);
				peer->set_write_mode(peer->was_string_packet() ? WebSocketPeer::WRITE_MODE_TEXT : WebSocketPeer::WRITE_MODE_BINARY);
				peer->put_packet((const uint8_t *)copy.data(), copy.size());
			}
		}
		return log.has("client_disconnected");
	}, WAIT_MS);
	EXPECT_TRUE(done);
	EXPECT_TRUE(log.has("client_connected"));
	EXPECT_TRUE(client.printed("got:hello from python\n")) << client.output;
	EXPECT_TRUE(client.printed("bin:000102ff\n")) << client.output;
	server->stop();
	EXPECT_FALSE(server->is_listening());
}

TEST(WebSocket, SecureClientThroughTheTlsLayer) {
	Registered reg;
	TlsFixtures &fx = TlsFixtures::get();
	ASSERT_TRUE(fx.ok());
	uint16_t port = free_port();
	ChildProgram server({ PYTHON, "-c", PY_ECHO_SERVER, std::to_string(port), fx.path("server.crt"), fx.path("server.key") });
	ASSERT_TRUE(wait_for([&]() { return server.printed("ready"); }, WAIT_MS));
	Ref<X509Certificate> ca = Ref<X509Certificate>(X509Certificate::create());
	ASSERT_EQ(ca->load(fx.str("ca.crt")), OK);

	// Trusting the run's CA: connects and echoes. Trusting another: refused.
	for (bool right_ca : { true, false }) {
		WsLog log;
		Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
		watch_client(client, log);
		Ref<X509Certificate> trusted = ca;
		if (!right_ca) {
			trusted = Ref<X509Certificate>(X509Certificate::create());
			ASSERT_EQ(trusted->load(fx.str("other_ca.crt")), OK);
		}
		client->set_trusted_ssl_certificate(trusted);
		ErrorCapture capture;
		ASSERT_EQ(client->connect_to_url("wss://localhost:" + itos(port) + "/"), OK);
		ASSERT_TRUE(wait_for([&]() { client->poll(); return !log.events.empty(); }, WAIT_MS));
		if (!right_ca) {
			EXPECT_TRUE(log.has("error")) << log.events[0];
			continue;
		}
		ASSERT_TRUE(log.has("established ")) << log.events[0];
		Ref<WebSocketPeer> peer = client->get_peer(1);
		ASSERT_EQ(peer->put_packet((const uint8_t *)"secret", 6), OK);
		ASSERT_TRUE(wait_for([&]() { client->poll(); return peer->get_available_packet_count() > 0; }, WAIT_MS));
		EXPECT_EQ(packet_text(peer), "secret");
		// Our own close: the answer ends the connection (not recorded as the
		// server's close).
		client->disconnect_from_host();
		EXPECT_TRUE(wait_for([&]() { client->poll(); return log.has("closed"); }, WAIT_MS));
	}
}

TEST(WebSocket, MultiplayerRelayBetweenTwoClients) {
	Registered reg;
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	server->set_bind_ip(IP_Address("127.0.0.1"));
	uint16_t port = free_port();
	ASSERT_EQ(server->listen(port, Vector<String>(), true), OK);
	WsLog log_a, log_b;
	Ref<WebSocketClient> a = Ref<WebSocketClient>(WebSocketClient::create());
	Ref<WebSocketClient> b = Ref<WebSocketClient>(WebSocketClient::create());
	a->connect("connection_succeeded", &log_a, "on_succeeded");
	b->connect("connection_succeeded", &log_b, "on_succeeded");
	a->connect("peer_connected", &log_a, "on_peer_connected");
	String url = "ws://127.0.0.1:" + itos(port);
	ASSERT_EQ(a->connect_to_url(url, Vector<String>(), true), OK);
	auto pump = [&]() {
		server->poll();
		a->poll();
		b->poll();
	};
	ASSERT_TRUE(wait_for([&]() { pump(); return log_a.has("succeeded"); }, WAIT_MS));
	ASSERT_EQ(b->connect_to_url(url, Vector<String>(), true), OK);
	ASSERT_TRUE(wait_for([&]() { pump(); return log_b.has("succeeded") && log_a.events.size() >= 3; }, WAIT_MS));
	int id_a = a->get_unique_id();
	int id_b = b->get_unique_id();
	EXPECT_GT(id_a, 1);
	EXPECT_GT(id_b, 1);
	EXPECT_NE(id_a, id_b);
	// a saw the server, then b joined.
	EXPECT_TRUE(log_a.has("peer_connected 1"));
	EXPECT_TRUE(log_a.has("peer_connected 0"));

	a->set_target_peer(id_b);
	ASSERT_EQ(a->put_packet((const uint8_t *)"to b", 4), OK);
	ASSERT_TRUE(wait_for([&]() { pump(); return b->get_available_packet_count() > 0; }, WAIT_MS));
	EXPECT_EQ(b->get_packet_peer(), id_a);
	const uint8_t *buf = nullptr;
	int size = 0;
	ASSERT_EQ(b->get_packet(&buf, size), OK);
	EXPECT_EQ(std::string((const char *)buf, size), "to b");
	EXPECT_EQ(server->get_available_packet_count(), 0); // addressed to b only

	b->set_target_peer(0);
	ASSERT_EQ(b->put_packet((const uint8_t *)"all", 3), OK);
	ASSERT_TRUE(wait_for([&]() { pump(); return a->get_available_packet_count() > 0 && server->get_available_packet_count() > 0; }, WAIT_MS));
	EXPECT_EQ(server->get_packet_peer(), id_b);
	EXPECT_EQ(b->get_available_packet_count(), 0); // never sent back
	server->get_packet(&buf, size);
	a->get_packet(&buf, size);

	// "Every peer but -2147483648" leaves no peer out: a client's packet so
	// addressed reaches the server and the other client, and so does the
	// server's own.
	{
		ErrorCapture errors;
		a->set_target_peer(INT32_MIN);
		ASSERT_EQ(a->put_packet((const uint8_t *)"from a", 6), OK);
		ASSERT_TRUE(wait_for([&]() { pump(); return b->get_available_packet_count() > 0 && server->get_available_packet_count() > 0; }, WAIT_MS));
		EXPECT_EQ(server->get_packet_peer(), id_a);
		ASSERT_EQ(server->get_packet(&buf, size), OK);
		EXPECT_EQ(std::string((const char *)buf, size), "from a");
		ASSERT_EQ(b->get_packet(&buf, size), OK);
		EXPECT_EQ(std::string((const char *)buf, size), "from a");
		server->set_target_peer(INT32_MIN);
		ASSERT_EQ(server->put_packet((const uint8_t *)"from 1", 6), OK);
		ASSERT_TRUE(wait_for([&]() { pump(); return a->get_available_packet_count() > 0 && b->get_available_packet_count() > 0; }, WAIT_MS));
		ASSERT_EQ(a->get_packet(&buf, size), OK);
		EXPECT_EQ(std::string((const char *)buf, size), "from 1");
		ASSERT_EQ(b->get_packet(&buf, size), OK);
		EXPECT_EQ(std::string((const char *)buf, size), "from 1");
		EXPECT_EQ(a->get_available_packet_count(), 0); // its own packet never came back
		// Asking an empty queue, as a script's get_packet() does, gives
		// nothing and no packet that is not there.
		buf = nullptr;
		size = -1;
		EXPECT_EQ(a->get_packet(&buf, size), ERR_UNAVAILABLE);
		EXPECT_EQ(size, 0);
		EXPECT_EQ(server->get_packet(&buf, size), ERR_UNAVAILABLE);
		EXPECT_EQ(size, 0);
		EXPECT_TRUE(errors.errors.empty()) << errors.last();
	}

	// Without the multiplayer option the relay refuses.
	Ref<WebSocketClient> plain = Ref<WebSocketClient>(WebSocketClient::create());
	ErrorCapture capture;
	EXPECT_EQ(plain->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED);
	EXPECT_EQ(plain->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	server->stop();
}

// Two clients promoted while the clock shows one tick (as two whose
// handshakes end in one poll do) get ids of their own: each is a peer of
// the server and gets what is sent to it.
TEST(WebSocket, ClientsPromotedAtOneTickGetIdsOfTheirOwn) {
	Registered reg;
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_ticks = os->get_ticks_usec();
	os->fake_time = true;
	struct RealClockAtTheEnd {
		TestOS *os;
		~RealClockAtTheEnd() { os->fake_time = false; }
	} real_clock_at_the_end{ os };
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	server->set_bind_ip(IP_Address("127.0.0.1"));
	const uint16_t port = free_port();
	ASSERT_EQ(server->listen(port, Vector<String>(), true), OK);
	WsLog log_a, log_b;
	Ref<WebSocketClient> a = Ref<WebSocketClient>(WebSocketClient::create());
	Ref<WebSocketClient> b = Ref<WebSocketClient>(WebSocketClient::create());
	a->connect("connection_succeeded", &log_a, "on_succeeded");
	b->connect("connection_succeeded", &log_b, "on_succeeded");
	const String url = "ws://127.0.0.1:" + itos(port);
	ASSERT_EQ(a->connect_to_url(url, Vector<String>(), true), OK);
	ASSERT_EQ(b->connect_to_url(url, Vector<String>(), true), OK);
	auto pump = [&]() {
		server->poll();
		a->poll();
		b->poll();
	};
	ASSERT_TRUE(wait_for([&]() { pump(); return log_a.has("succeeded") && log_b.has("succeeded"); }, WAIT_MS));
	const int id_a = a->get_unique_id(), id_b = b->get_unique_id();
	EXPECT_NE(id_a, id_b);
	EXPECT_TRUE(server->has_peer(id_a));
	EXPECT_TRUE(server->has_peer(id_b));
	server->set_target_peer(id_a);
	ASSERT_EQ(server->put_packet((const uint8_t *)"to a", 4), OK);
	server->set_target_peer(id_b);
	ASSERT_EQ(server->put_packet((const uint8_t *)"to b", 4), OK);
	EXPECT_TRUE(wait_for([&]() { pump(); return a->get_available_packet_count() > 0 && b->get_available_packet_count() > 0; }, WAIT_MS))
			<< "a has " << a->get_available_packet_count() << ", b has " << b->get_available_packet_count();
	const uint8_t *buf = nullptr;
	int size = 0;
	ASSERT_EQ(a->get_packet(&buf, size), OK);
	EXPECT_EQ(std::string((const char *)buf, size), "to a");
	ASSERT_EQ(b->get_packet(&buf, size), OK);
	EXPECT_EQ(std::string((const char *)buf, size), "to b");
	server->stop();
}

// The protocol layer takes messages up to the inbound ring's size, which
// holds one byte less: a message of the ring's size is taken in, reported
// and lost, with the connection kept; one byte more is refused by the
// protocol layer (closing with 1009, "too big").
TEST(WebSocket, InboundMessagesUpToTheRingsSize) {
	Registered reg;
	LoopbackPair pair;
	ASSERT_TRUE(pair.connect({ 1, 16, 64, 16 })); // a 1 KiB inbound ring
	Ref<WebSocketServer> server = pair.server;
	Ref<WebSocketClient> client = pair.client;
	Ref<WebSocketPeer> ours = pair.ours;
	Ref<WebSocketPeer> theirs = pair.theirs;
	auto pump = [&]() { pair.pump(); };

	const std::string fits(1023, 'f');
	ASSERT_EQ(ours->put_packet((const uint8_t *)fits.data(), fits.size()), OK);
	ASSERT_TRUE(wait_for([&]() { pump(); return theirs->get_available_packet_count() > 0; }, WAIT_MS));
	EXPECT_TRUE(packet_text(theirs) == fits);

	const std::string ring_sized(1024, 'r');
	ErrorCapture capture;
	ASSERT_EQ(ours->put_packet((const uint8_t *)ring_sized.data(), ring_sized.size()), OK);
	const char *const lost = "Condition \"p_payload && (uint32_t)_payload.space_left() < p_size\" is true. Returned: ERR_OUT_OF_MEMORY";
	ASSERT_TRUE(wait_for([&]() { pump(); return capture.has(lost); }, WAIT_MS)) << capture.last();
	EXPECT_EQ(theirs->get_available_packet_count(), 0);
	ASSERT_EQ(ours->put_packet((const uint8_t *)fits.data(), fits.size()), OK);
	ASSERT_TRUE(wait_for([&]() { pump(); return theirs->get_available_packet_count() > 0; }, WAIT_MS));
	EXPECT_TRUE(packet_text(theirs) == fits);

	const std::string over(1025, 'o');
	ASSERT_EQ(ours->put_packet((const uint8_t *)over.data(), over.size()), OK);
	EXPECT_TRUE(wait_for([&]() { pump(); return pair.client_log.has("close_request 1009 "); }, WAIT_MS)) << capture.last();
	EXPECT_EQ(theirs->get_available_packet_count(), 0);
	server->stop();
}

// The outbound size bounds what may wait unsent, not one message: a message
// longer than it leaves whole while nothing else waits.
TEST(WebSocket, AMessageLongerThanTheOutboundSizeLeavesWhole) {
	Registered reg;
	LoopbackPair pair;
	ASSERT_TRUE(pair.connect({}, { 64, 16, 1, 16 })); // a 1 KiB outbound size
	Ref<WebSocketServer> server = pair.server;
	Ref<WebSocketClient> client = pair.client;
	Ref<WebSocketPeer> ours = pair.ours;
	Ref<WebSocketPeer> theirs = pair.theirs;
	auto pump = [&]() { pair.pump(); };

	const std::string longer(5000, 'l');
	ASSERT_EQ(ours->put_packet((const uint8_t *)longer.data(), longer.size()), OK);
	ASSERT_TRUE(wait_for([&]() { pump(); return theirs->get_available_packet_count() > 0; }, WAIT_MS));
	EXPECT_TRUE(packet_text(theirs) == longer);

	// A server that stops reading: once the system's buffers are full the
	// messages wait in the client, and their number stays bounded.
	ErrorCapture capture;
	const std::string chunk(60000, 'c');
	int sent = 0;
	while (sent < 2000 && ours->put_packet((const uint8_t *)chunk.data(), chunk.size()) == OK) {
		sent++;
	}
	EXPECT_LT(sent, 2000);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors.back().message, "WebSocket outbound queue is full.");
	server->stop();
}

// The outbound packet count is the owner's setting alone, not a bound of
// its connections: a server set to one outbound packet still takes every
// message for a client that does not read for a while, long after the
// system's buffers are full, and the client gets them all, in order, once
// it reads.
TEST(WebSocket, TheOutboundPacketCountDoesNotLimitAConnectionsQueue) {
	Registered reg;
	LoopbackPair pair;
	// 32 MiB out and one packet on the server; the client takes all of them in.
	ASSERT_TRUE(pair.connect({ 64, 16, 32768, 1 }, { 32768, 1024, 64, 16 }));
	Ref<WebSocketServer> server = pair.server;
	Ref<WebSocketClient> client = pair.client;
	Ref<WebSocketPeer> ours = pair.ours;
	Ref<WebSocketPeer> theirs = pair.theirs;
	auto pump = [&]() { pair.pump(); };

	const int count = 256; // 16 MB, more than the system's buffers hold
	std::string chunk(64000, ' ');
	ErrorCapture capture;
	for (int i = 0; i < count; i++) {
		chunk[0] = char(i);
		ASSERT_EQ(theirs->put_packet((const uint8_t *)chunk.data(), chunk.size()), OK) << i << " " << capture.last();
	}
	int got = 0;
	bool in_order = true;
	EXPECT_TRUE(wait_for([&]() {
		pump();
		while (ours->get_available_packet_count() > 0) {
			const std::string m = packet_text(ours);
			in_order = in_order && m.size() == chunk.size() && m[0] == char(got);
			got++;
		}
		return got >= count;
	}, WAIT_MS));
	EXPECT_EQ(got, count);
	EXPECT_TRUE(in_order);
	EXPECT_EQ(capture.count(), 0u) << capture.last();
	server->stop();
}

// The request's first line carries the path exactly as given, an empty one
// too, and the host line the port that is not the scheme's own.
TEST(WebSocket, TheRequestCarriesThePathAsGiven) {
	Registered reg;
	const struct {
		const char *path;
		const char *line;
	} cases[] = {
		{ "/echo?x=1", "GET /echo?x=1 HTTP/1.1" },
		{ "", "GET  HTTP/1.1" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		Ref<TCP_Server> listener;
		listener.instance();
		const uint16_t port = free_port();
		ASSERT_EQ(listener->listen(port, IP_Address("127.0.0.1")), OK);
		Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
		ASSERT_EQ(client->connect_to_host("127.0.0.1", c.path, port, false), OK);
		Ref<StreamPeerTCP> conn;
		std::string got;
		ASSERT_TRUE(read_request_head(client, listener, conn, got));
		EXPECT_EQ(got.substr(0, got.find("\r\n")), c.line);
		EXPECT_NE(got.find("\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"), std::string::npos) << got;
		client->disconnect_from_host();
		listener->stop();
	}
}

// What the caller puts into the request may not break its lines: each such
// part is refused before any connection is made.
TEST(WebSocket, TheClientRefusesRequestPartsThatWouldBreakItsLines) {
	Registered reg;
	Vector<String> one_protocol;
	one_protocol.push_back("chat");
	const struct {
		const char *what;
		String host, path, protocol, header;
	} cases[] = {
		{ "CR LF in the host", "127.0.0.1\r\nX: 1", "/", "", "" },
		{ "LF in the path", "127.0.0.1", "/a\nb", "", "" },
		{ "CR in a sub-protocol", "127.0.0.1", "/", "chat\r", "" },
		{ "LF in a header line", "127.0.0.1", "/", "", "X-A: 1\nX-B: 2" },
	};
	for (const auto &c : cases) {
		Vector<String> protocols;
		if (!c.protocol.empty()) {
			protocols.push_back(c.protocol);
		}
		Vector<String> headers;
		if (!c.header.empty()) {
			headers.push_back(c.header);
		}
		Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
		ErrorCapture capture;
		EXPECT_EQ(client->connect_to_host(c.host, c.path, 80, false, protocols, headers), ERR_INVALID_PARAMETER) << c.what;
		EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) << c.what;
	}
}

// The client waits for the upgrade answer as long as the server takes: an
// answer that comes an hour after the request still connects. The
// sub-protocol goes out as given, its comma too, and the answer naming it
// is taken.
TEST(WebSocket, TheClientWaitsForALateAnswer) {
	Registered reg;
	Ref<TCP_Server> listener;
	listener.instance();
	const uint16_t port = free_port();
	ASSERT_EQ(listener->listen(port, IP_Address("127.0.0.1")), OK);
	// The clock stands still from before the connection, so only the step
	// below moves it, however slowly the machine runs.
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	const uint64_t sent_at = os->get_ticks_usec();
	os->fake_time = true;
	os->fake_ticks = sent_at;
	struct RealClockAtTheEnd {
		TestOS *os;
		~RealClockAtTheEnd() { os->fake_time = false; }
	} real_clock_at_the_end{ os };
	Vector<String> protocols;
	protocols.push_back("chat,admin");
	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	ASSERT_EQ(client->connect_to_host("127.0.0.1", "/", port, false, protocols), OK);
	Ref<StreamPeerTCP> conn;
	std::string got;
	ASSERT_TRUE(read_request_head(client, listener, conn, got));
	EXPECT_NE(got.find("\r\nSec-WebSocket-Protocol: chat,admin\r\n"), std::string::npos) << got;
	os->fake_ticks = sent_at + 3600ull * 1000000;
	client->poll();
	EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	const size_t key_at = got.find("Sec-WebSocket-Key: ");
	ASSERT_NE(key_at, std::string::npos) << got;
	const size_t key_end = got.find("\r\n", key_at);
	const std::string key = got.substr(key_at + 19, key_end - key_at - 19);
	const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
							   "Sec-WebSocket-Accept: " +
			std::string(WebSocketHandshake::compute_key_response(String(key.c_str())).utf8().get_data()) +
			"\r\nSec-WebSocket-Protocol: chat,admin\r\n\r\n";
	ASSERT_EQ(conn->put_data((const uint8_t *)answer.data(), int(answer.size())), OK);
	EXPECT_TRUE(wait_for([&]() {
		client->poll();
		return client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTING;
	}, WAIT_MS)) << "the client's answer to the upgrade";
	EXPECT_EQ(client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	client->disconnect_from_host();
	listener->stop();
}

// An answer head that has not ended within 4096 bytes ends the attempt with
// the handshake's bare failure report.
TEST(WebSocket, AnAnswerHeadPast4096BytesFailsTheHandshake) {
	Registered reg;
	Ref<TCP_Server> listener;
	listener.instance();
	const uint16_t port = free_port();
	ASSERT_EQ(listener->listen(port, IP_Address("127.0.0.1")), OK);
	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	ASSERT_EQ(client->connect_to_host("127.0.0.1", "/", port, false), OK);
	Ref<StreamPeerTCP> conn;
	std::string got;
	ASSERT_TRUE(read_request_head(client, listener, conn, got));
	const std::string head = "HTTP/1.1 101 Switching\r\nX: " + std::string(5000, 'a');
	ASSERT_EQ(conn->put_data((const uint8_t *)head.data(), int(head.size())), OK);
	ErrorCapture capture;
	EXPECT_TRUE(wait_for([&]() {
		client->poll();
		return client->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED;
	}, WAIT_MS));
	ASSERT_EQ(capture.count(), 1u) << capture.last();
	EXPECT_EQ(capture.errors[0].function, "_do_handshake");
	EXPECT_EQ(capture.errors[0].error, "Method failed.");
	EXPECT_EQ(capture.errors[0].message, "");
	listener->stop();
}

// A close frame holds at most 123 bytes of reason. A longer one is cut, at
// a character's start, so the closing handshake still happens: without a
// close frame the other side would never learn of the close.
TEST(WebSocket, ALongCloseReasonIsCutAndTheConnectionCloses) {
	Registered reg;
	const struct {
		std::string reason;
		std::string arrives;
	} cases[] = {
		{ std::string(200, 'x'), std::string(123, 'x') },
		{ std::string(122, 'x') + u8"\u00e9" + std::string(76, 'y'), std::string(122, 'x') },
		{ std::string(121, 'x') + u8"\u00e9", std::string(121, 'x') + u8"\u00e9" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.arrives.size());
		LoopbackPair pair;
		ASSERT_TRUE(pair.connect());
		Ref<WebSocketServer> server = pair.server;
		Ref<WebSocketClient> client = pair.client;
		WsLog &server_log = pair.server_log;
		auto pump = [&]() { pair.pump(); };
		String reason;
		reason.parse_utf8(c.reason.data(), c.reason.size());
		client->get_peer(1)->close(4001, reason);
		ASSERT_TRUE(wait_for([&]() { pump(); return server_log.has("client_disconnected") && !client->get_peer(1)->is_connected_to_host(); }, WAIT_MS));
		EXPECT_TRUE(server_log.has("client_close_request 4001 " + c.arrives));
		server->stop();
	}
}

// A text message that is not UTF-8 makes the receiving end close with 1007
// and read no more; that end must still let the connection go once its
// close is out, not hold it with its socket for as long as it runs: the
// server its peer, the client its link (reported closed, not cleanly).
TEST(WebSocket, AnEndReceivingBadTextClosesAndLetsGo) {
	Registered reg;
	const uint8_t not_utf8[] = { 0xff, 0xfe, 0x41 };
	{
		LoopbackPair pair;
		ASSERT_TRUE(pair.connect());
		const int id = pair.server_log.last_id;
		pair.ours->set_write_mode(WebSocketPeer::WRITE_MODE_TEXT);
		ASSERT_EQ(pair.ours->put_packet(not_utf8, sizeof(not_utf8)), OK);
		EXPECT_TRUE(wait_for([&]() { pair.pump(); return pair.client_log.has("close_request 1007 ") && pair.client_log.has("closed clean"); }, WAIT_MS));
		EXPECT_TRUE(wait_for([&]() { pair.pump(); return !pair.server->has_peer(id); }, WAIT_MS));
		EXPECT_TRUE(pair.server_log.has("client_disconnected"));
		EXPECT_FALSE(pair.theirs->is_connected_to_host());
	}
	{
		LoopbackPair pair;
		ASSERT_TRUE(pair.connect());
		pair.theirs->set_write_mode(WebSocketPeer::WRITE_MODE_TEXT);
		ASSERT_EQ(pair.theirs->put_packet(not_utf8, sizeof(not_utf8)), OK);
		EXPECT_TRUE(wait_for([&]() { pair.pump(); return pair.server_log.has("client_close_request 1007 ") && pair.client_log.has("closed"); }, WAIT_MS));
		EXPECT_EQ(pair.client->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
		EXPECT_FALSE(pair.ours->is_connected_to_host());
	}
}

// A raw TCP client of the server at p_port: it runs p_first (Python, with
// the socket as s), then prints "closed" once the server closes on it, or
// "answered" if it sends anything.
static std::vector<std::string> raw_client_until_closed(uint16_t p_port, const std::string &p_first = "") {
	return { PYTHON, "-c",
		"import socket,sys\n"
		"s=socket.create_connection(('127.0.0.1',int(sys.argv[1])))\n" +
				p_first +
				"s.settimeout(10)\n"
				"try:\n  print('closed' if s.recv(10)==b'' else 'answered', flush=True)\n"
				"except ConnectionResetError:\n  print('closed', flush=True)\n",
		std::to_string(p_port) };
}

TEST(WebSocket, ServerDropsBadAndSilentClients) {
	Registered reg;
	WsLog log;
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	watch_server(server, log);
	server->set_bind_ip(IP_Address("127.0.0.1"));
	uint16_t port = free_port();
	ASSERT_EQ(server->listen(port), OK);
	// A raw client sends a head that never ends: dropped at 4 KiB; a
	// silent one: dropped after its second.
	ChildProgram flood(raw_client_until_closed(port, "s.sendall(b'GET / HTTP/1.1\\r\\n'+b'X: '+b'a'*5000)\n"));
	ChildProgram silent(raw_client_until_closed(port));
	ErrorCapture capture;
	EXPECT_TRUE(wait_for([&]() { server->poll(); return flood.printed("closed\n") && silent.printed("closed\n"); }, WAIT_MS))
			<< flood.output << silent.output;
	EXPECT_TRUE(log.events.empty());
	EXPECT_TRUE(capture.has("Condition \"req_pos >= 4096\" is true. Returned: ERR_OUT_OF_MEMORY")) << capture.last();
	server->stop();
}

// A TLS server without a TLS back end: each client is refused with a report
// and its connection closed; the server goes on serving.
TEST(WebSocket, ATlsServerWithoutATlsBackEndRefusesItsClients) {
	Registered reg;
	TlsFixtures &fx = TlsFixtures::get();
	ASSERT_TRUE(fx.ok());
	Ref<CryptoKey> key = Ref<CryptoKey>(CryptoKey::create());
	ASSERT_EQ(key->load(fx.str("server.key")), OK);
	Ref<X509Certificate> cert = Ref<X509Certificate>(X509Certificate::create());
	ASSERT_EQ(cert->load(fx.str("server.crt")), OK);
	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	server->set_private_key(key);
	server->set_ssl_certificate(cert);
	server->set_bind_ip(IP_Address("127.0.0.1"));
	uint16_t port = free_port();
	ASSERT_EQ(server->listen(port), OK);
	struct NoTls {
		StreamPeerSSL *(*saved)() = StreamPeerSSL::_create;
		NoTls() { StreamPeerSSL::_create = nullptr; }
		~NoTls() { StreamPeerSSL::_create = saved; }
	} no_tls;
	ChildProgram client(raw_client_until_closed(port));
	ErrorCapture capture;
	EXPECT_TRUE(wait_for([&]() { server->poll(); return client.printed("closed\n"); }, WAIT_MS)) << client.output;
	EXPECT_TRUE(capture.has("No TLS back end: a WebSocket client is refused.")) << capture.last();
	EXPECT_TRUE(server->is_listening());
	server->stop();
}

TEST(WebSocket, ClassesAndSettersAsScriptsSeeThem) {
	Registered reg;
	Object *made = ClassDB::instance("WebSocketPeer");
	ASSERT_NE(made, nullptr);
	EXPECT_TRUE(made->get_class() == "WebSocketPeer");
	EXPECT_TRUE(made->is_class("PacketPeer"));
	Ref<WebSocketPeer> peer(Object::cast_to<WebSocketPeer>(made));
	EXPECT_EQ(peer->get_write_mode(), WebSocketPeer::WRITE_MODE_BINARY);
	EXPECT_FALSE(peer->is_connected_to_host());
	EXPECT_EQ(peer->get_max_packet_size(), 0);

	Ref<WebSocketServer> server = Ref<WebSocketServer>(WebSocketServer::create());
	EXPECT_TRUE(server->get_bind_ip() == "*");
	EXPECT_TRUE(server->is_server());
	EXPECT_EQ(server->get_max_packet_size(), 65527);
	ErrorCapture capture;
	server->set("bind_ip", "abc"); // as a script sets it: text made an address
	EXPECT_TRUE(server->get_bind_ip() == "*");
	EXPECT_EQ(capture.last(), "Condition \"!p_bind_ip.is_valid() && !p_bind_ip.is_wildcard()\" is true.");
	EXPECT_EQ(server->set_buffers(1, 1, 1, 1), OK);
	EXPECT_EQ(server->get_max_packet_size(), 1024 - 9);
	EXPECT_EQ(server->set_buffers(0, -5, 65, 0), OK); // nonsense sizes give the smallest, never a huge shift
	EXPECT_EQ(server->get_max_packet_size(), 131072 - 9);
	// 2,000,000,000 KiB has a 31-bit bit length: uncapped, the buffer shift
	// would be 41 and the packet size the overflow of 1 << 41.
	EXPECT_EQ(server->set_buffers(1, 1, 2000000000, 1), OK);
	EXPECT_EQ(server->get_max_packet_size(), (1 << 30) - 9);
	EXPECT_TRUE(server->get_peer(7).is_null());
	EXPECT_TRUE(capture.has_from("get_peer", "Condition \"!has_peer(p_id)\" is true. Returned: __null")) << capture.last();

	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	EXPECT_TRUE(client->is_verify_ssl_enabled());
	EXPECT_TRUE(client->get_peer(2).is_null());
	EXPECT_TRUE(capture.has_from("get_peer", "Condition \"p_peer_id != 1\" is true. Returned: __null")) << capture.last();
	Vector<String> evil;
	evil.push_back("X-A: 1\r\nX-Injected: 2");
	EXPECT_EQ(client->connect_to_url("ws://127.0.0.1:1/", Vector<String>(), false, evil), ERR_INVALID_PARAMETER);
}

} // namespace QV_TEST_UNIT
