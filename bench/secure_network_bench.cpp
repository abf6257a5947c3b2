// TLS and WebSocket over loopback, each beside what a user would reach for
// instead, against one shared server so only the client side differs:
// - TLS handshakes: our client (Mbed TLS over our TCP peer) against
//   `openssl s_server` beside `openssl s_time -new` on the same server;
//   TLS 1.2, the tests' RSA 2048 chain, no session reuse; time per handshake
//   (ours checks the chain and the host name, s_time checks nothing).
// - TLS throughput: 64 MiB read through our TLS stream from the same
//   server's file mode beside curl fetching the file over HTTPS.
// - WebSocket: a python3-websockets echo server (no compression); the round
//   trip of a 16-byte and of a 64 KiB message by our client beside a
//   python3-websockets client; then the same against an echo server on
//   libwebsockets, beside a client on libwebsockets (bench/support/lws_echo.c).
// Every row reports wall time per operation (manual time). An outside
// program runs once per row (a few seconds or thousands of operations) and
// its mean per operation stands for every iteration; its start-up is spread
// over those operations.

#include "bench/support/bench_ratio.h"
#include "core/io/crypto.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/variant/variant.h"
#include "modules/mbedtls/register_types.h"
#include "modules/websocket/register_types.h"
#include "modules/websocket/websocket_client.h"
#include "tests/modules/mbedtls/tls_test_peers.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int FILE_SIZE = 64 * 1024 * 1024;
const int LARGE_MESSAGE = 64 * 1024;
const int SMALL_MESSAGE = 16;
// Debian's python, where python3-websockets is installed.
const char *PYTHON = "/usr/bin/python3";

double now_seconds() {
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// True once something accepts on the port (tried for up to ten seconds).
bool wait_listening(uint16_t p_port) {
	return wait_for([p_port]() {
		int s = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		addr.sin_port = htons(p_port);
		bool ok = connect(s, (sockaddr *)&addr, sizeof(addr)) == 0;
		close(s);
		return ok;
	},
			10000);
}

// Runs a shell command and returns what it printed.
std::string run_capture(const std::string &p_command) {
	std::string out;
	FILE *f = popen(p_command.c_str(), "r");
	if (!f) {
		return out;
	}
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		out.append(buf, n);
	}
	pclose(f);
	return out;
}

// The modules the rows need, registered once.
void register_modules() {
	static bool done = (register_mbedtls_types(), register_websocket_types(), true);
	(void)done;
}

// `openssl s_server` with the test certificate for "localhost" (signed by
// the test CA), TLS 1.2 only, serving a folder that holds a 64 MiB file.
struct TlsServer {
	TempDir files;
	uint16_t port = free_port();
	ChildProgram *server = nullptr;
	bool ok = false;

	TlsServer() {
		TlsFixtures &certs = TlsFixtures::get();
		if (!certs.ok() || system(("head -c " + std::to_string(FILE_SIZE) + " /dev/zero > '" + files.path("big.bin") + "'").c_str()) != 0) {
			return;
		}
		server = new ChildProgram({ "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", certs.path("server.crt"),
										 "-key", certs.path("server.key"), "-tls1_2", "-WWW", "-quiet" },
				files.path());
		ok = wait_listening(port);
	}
	~TlsServer() { delete server; }
};

TlsServer &tls_server() {
	static TlsServer s;
	return s;
}

// The test CA as the only trusted one: the rows time the handshake, not
// the loading of the system's store. Loaded per row, so nothing the engine
// made outlives the run.
Ref<X509Certificate> trusted_ca() {
	Ref<X509Certificate> cert = Ref<X509Certificate>(X509Certificate::create());
	if (cert.is_valid() && cert->load(TlsFixtures::get().str("ca.crt")) != OK) {
		cert = Ref<X509Certificate>();
	}
	return cert;
}

// A TLS connection from our client, handshake done; null on failure.
Ref<StreamPeerSSL> tls_connect(uint16_t p_port, Ref<X509Certificate> p_ca) {
	Ref<StreamPeerTCP> tcp;
	tcp.instance();
	if (tcp->connect_to_host(IP_Address("127.0.0.1"), p_port) != OK) {
		return Ref<StreamPeerSSL>();
	}
	while (tcp->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
	}
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ssl->set_blocking_handshake_enabled(true);
	if (ssl->connect_to_stream(tcp, true, "localhost", p_ca) != OK) {
		return Ref<StreamPeerSSL>();
	}
	return ssl;
}

void BM_TLS_Handshake(benchmark::State &state) {
	register_modules();
	TlsServer &s = tls_server();
	if (!s.ok) {
		state.SkipWithError("no openssl server");
		return;
	}
	Ref<X509Certificate> ca = trusted_ca();
	for (auto _ : state) {
		double t0 = now_seconds();
		Ref<StreamPeerSSL> ssl = tls_connect(s.port, ca);
		if (ssl.is_null()) {
			state.SkipWithError("handshake failed");
			return;
		}
		ssl->disconnect_from_stream();
		state.SetIterationTime(now_seconds() - t0);
	}
}
BENCHMARK(BM_TLS_Handshake)->UseManualTime()->Unit(benchmark::kMillisecond);

// One `openssl s_time` run of two seconds is one iteration; its time is the
// wall time per connection.
void BM_OpenSSL_STime_Handshake(benchmark::State &state) {
	TlsServer &s = tls_server();
	if (!s.ok) {
		state.SkipWithError("no openssl server");
		return;
	}
	static double per_connection = 0;
	if (per_connection <= 0) {
		std::string command = "openssl s_time -connect 127.0.0.1:" + std::to_string(s.port) + " -new -time 3 2>/dev/null";
		double t0 = now_seconds();
		std::string out = run_capture(command);
		double elapsed = now_seconds() - t0;
		size_t at = out.find(" connections in ");
		size_t start = at == std::string::npos ? std::string::npos : out.rfind('\n', at);
		int connections = at == std::string::npos ? 0 : atoi(out.c_str() + (start == std::string::npos ? 0 : start + 1));
		per_connection = connections > 0 ? elapsed / connections : 0;
	}
	if (per_connection <= 0) {
		state.SkipWithError("s_time failed");
		return;
	}
	for (auto _ : state) {
		state.SetIterationTime(per_connection);
	}
}
BENCHMARK(BM_OpenSSL_STime_Handshake)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TLS_Read64MiB(benchmark::State &state) {
	register_modules();
	TlsServer &s = tls_server();
	if (!s.ok) {
		state.SkipWithError("no openssl server");
		return;
	}
	Ref<X509Certificate> ca = trusted_ca();
	std::vector<uint8_t> buf(1 << 20);
	const char *request = "GET /big.bin HTTP/1.0\r\n\r\n";
	for (auto _ : state) {
		double t0 = now_seconds();
		Ref<StreamPeerSSL> ssl = tls_connect(s.port, ca);
		if (ssl.is_null() || ssl->put_data((const uint8_t *)request, int(strlen(request))) != OK) {
			state.SkipWithError("request failed");
			return;
		}
		int64_t total = 0;
		while (true) {
			int got = 0;
			if (ssl->get_partial_data(buf.data(), int(buf.size()), got) != OK) {
				break;
			}
			total += got;
		}
		state.SetIterationTime(now_seconds() - t0);
		if (total < FILE_SIZE) {
			state.SkipWithError("short read");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * int64_t(FILE_SIZE));
}
BENCHMARK(BM_TLS_Read64MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Curl_Https64MiB(benchmark::State &state) {
	TlsServer &s = tls_server();
	if (!s.ok) {
		state.SkipWithError("no openssl server");
		return;
	}
	std::string command = "curl -k -s -o /dev/null https://127.0.0.1:" + std::to_string(s.port) + "/big.bin";
	for (auto _ : state) {
		double t0 = now_seconds();
		if (system(command.c_str()) != 0) {
			state.SkipWithError("curl failed");
			return;
		}
		state.SetIterationTime(now_seconds() - t0);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(FILE_SIZE));
}
BENCHMARK(BM_Curl_Https64MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

const char *PY_ECHO_SERVER = R"(
import asyncio, sys, websockets
async def echo(ws, path=None):
    async for m in ws:
        await ws.send(m)
async def main():
    async with websockets.serve(echo, "127.0.0.1", int(sys.argv[1]), max_size=None, compression=None):
        await asyncio.Future()
asyncio.run(main())
)";

// Prints the mean round trip in seconds of argv[3] echoes of argv[2] bytes.
const char *PY_ECHO_CLIENT = R"(
import asyncio, sys, time, websockets
async def main():
    async with websockets.connect(sys.argv[1], max_size=None, compression=None) as ws:
        msg = bytes(int(sys.argv[2]))
        n = int(sys.argv[3])
        await ws.send(msg)
        await ws.recv()
        t = time.perf_counter()
        for _ in range(n):
            await ws.send(msg)
            await ws.recv()
        print((time.perf_counter() - t) / n, flush=True)
asyncio.run(main())
)";

struct EchoServer {
	uint16_t port = free_port();
	ChildProgram server{ { PYTHON, "-c", PY_ECHO_SERVER, std::to_string(port) } };
	bool ok = wait_listening(port);
};

EchoServer &echo_server() {
	static EchoServer s;
	return s;
}

// Our client's round trips against the echo server on p_port.
void engine_echo(benchmark::State &state, bool p_server_ok, uint16_t p_port) {
	register_modules();
	Ref<WebSocketClient> client = Ref<WebSocketClient>(WebSocketClient::create());
	client->set_buffers(256, 16, 256, 16);
	if (!p_server_ok || client->connect_to_url("ws://127.0.0.1:" + itos(p_port)) != OK) {
		state.SkipWithError("no echo server");
		return;
	}
	double deadline = now_seconds() + 10;
	while (client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED && now_seconds() < deadline) {
		client->poll();
	}
	Ref<WebSocketPeer> peer = client->get_peer(1);
	if (peer.is_null() || !peer->is_connected_to_host()) {
		state.SkipWithError("no connection");
		return;
	}
	peer->set_write_mode(WebSocketPeer::WRITE_MODE_BINARY);
	std::vector<uint8_t> message(state.range(0));
	for (auto _ : state) {
		double t0 = now_seconds();
		peer->put_packet(message.data(), int(message.size()));
		while (peer->get_available_packet_count() == 0 && peer->is_connected_to_host()) {
			client->poll();
		}
		const uint8_t *buf = nullptr;
		int size = 0;
		if (peer->get_packet(&buf, size) != OK || size != int(message.size())) {
			state.SkipWithError("echo lost");
			return;
		}
		state.SetIterationTime(now_seconds() - t0);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(message.size()) * 2);
	client->disconnect_from_host();
}

void BM_WebSocket_Echo(benchmark::State &state) {
	EchoServer &s = echo_server();
	engine_echo(state, s.ok, s.port);
}
BENCHMARK(BM_WebSocket_Echo)->Arg(SMALL_MESSAGE)->Arg(LARGE_MESSAGE)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PythonWebsockets_Echo(benchmark::State &state) {
	EchoServer &s = echo_server();
	if (!s.ok) {
		state.SkipWithError("no echo server");
		return;
	}
	int count = state.range(0) == SMALL_MESSAGE ? 5000 : 500;
	std::string script = PY_ECHO_CLIENT;
	std::string command = std::string(PYTHON) + " -c '" + script + "' ws://127.0.0.1:" + std::to_string(s.port) + " " + std::to_string(state.range(0)) + " " + std::to_string(count);
	static std::map<int64_t, double> means;
	double &mean = means[state.range(0)];
	if (mean <= 0) {
		mean = atof(run_capture(command).c_str());
	}
	if (mean <= 0) {
		state.SkipWithError("python client failed");
		return;
	}
	for (auto _ : state) {
		state.SetIterationTime(mean);
	}
	state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_PythonWebsockets_Echo)->Arg(SMALL_MESSAGE)->Arg(LARGE_MESSAGE)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same round trips against libwebsockets: our client and a client of
// ours on libwebsockets, both against one echo server on libwebsockets.
#ifdef QV_LWS_ECHO
struct LwsEchoServer {
	uint16_t port = free_port();
	ChildProgram server{ { QV_LWS_ECHO, "server", std::to_string(port) } };
	bool ok = wait_listening(port);
};

LwsEchoServer &lws_echo_server() {
	static LwsEchoServer s;
	return s;
}
#endif

void BM_WebSocket_EchoLws(benchmark::State &state) {
#ifdef QV_LWS_ECHO
	LwsEchoServer &s = lws_echo_server();
	engine_echo(state, s.ok, s.port);
#else
	state.SkipWithError("built without libwebsockets");
#endif
}
BENCHMARK(BM_WebSocket_EchoLws)->Arg(SMALL_MESSAGE)->Arg(LARGE_MESSAGE)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Libwebsockets_Echo(benchmark::State &state) {
#ifdef QV_LWS_ECHO
	LwsEchoServer &s = lws_echo_server();
	int count = state.range(0) == SMALL_MESSAGE ? 20000 : 2000;
	static std::map<int64_t, double> means;
	double &mean = means[state.range(0)];
	if (s.ok && mean <= 0) {
		mean = atof(run_capture(std::string(QV_LWS_ECHO) + " client " + std::to_string(s.port) + " " + std::to_string(state.range(0)) + " " + std::to_string(count)).c_str());
	}
	if (mean <= 0) {
		state.SkipWithError("libwebsockets client failed");
		return;
	}
	for (auto _ : state) {
		state.SetIterationTime(mean);
	}
	state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
#else
	state.SkipWithError("built without libwebsockets");
#endif
}
BENCHMARK(BM_Libwebsockets_Echo)->Arg(SMALL_MESSAGE)->Arg(LARGE_MESSAGE)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

QV_BENCH_RATIO("BM_WebSocket_EchoLws", "BM_Libwebsockets_Echo");
QV_BENCH_RATIO("BM_TLS_Handshake", "BM_OpenSSL_STime_Handshake");
QV_BENCH_RATIO("BM_TLS_Read64MiB", "BM_Curl_Https64MiB");
QV_BENCH_RATIO("BM_WebSocket_Echo", "BM_PythonWebsockets_Echo");
