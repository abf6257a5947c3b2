// HTTP download over loopback: the engine's HTTPClient beside the curl
// program, both fetching the same 64 MiB body from one server thread that
// writes a fixed response to each connection, then the same 100 MB file from
// nginx. The curl rows include the start of its process (a few milliseconds
// against the transfer).

#include "bench/support/bench_ratio.h"
#include "core/io/http_client.h"
#include "core/variant/variant.h"

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Times whole downloads over loopback in two pairs of rows, one through HTTPClient and one through
// a curl process. The first pair talks to an in-process server whose port is chosen when a row
// first calls server(); the second talks to an nginx whose port comes from the environment. Each
// HTTPClient iteration builds a new client and polls it through connecting, requesting and body,
// counting the bytes received, so connection setup is part of the time.
const int BODY_SIZE = 64 * 1024 * 1024;

// Serves every connection one response of BODY_SIZE bytes, then closes it.
class BodyServer {
	int listener = -1;
	std::thread worker;
	std::atomic<bool> stop{ false };

	// Runs on the worker thread and handles one connection at a time. The request is read but not
	// interpreted, so every path gets the same response.
	void serve() {
		std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(BODY_SIZE) + "\r\nConnection: close\r\n\r\n";
		std::string body(1 << 20, 'x');
		while (!stop) {
			int conn = accept(listener, nullptr, nullptr);
			if (conn < 0) {
				// A failed accept goes back to the loop condition, which is how the thread notices
				// stop once the listener is shut down.
				continue;
			}
			char buf[4096];
			std::string request;
			// The request head may arrive split over several reads, so the blank line that ends it
			// is searched for in everything gathered so far.
			while (request.find("\r\n\r\n") == std::string::npos) {
				ssize_t n = recv(conn, buf, sizeof(buf), 0);
				if (n <= 0) {
					break;
				}
				request.append(buf, n);
			}
			// MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
			// SIGPIPE would end the whole benchmark process.
			send(conn, head.data(), head.size(), MSG_NOSIGNAL);
			// The 1 MiB buffer goes out 64 times to make 64 MiB. The inner loop is needed because
			// send may accept only part of it.
			for (int sent = 0; sent < BODY_SIZE; sent += int(body.size())) {
				size_t off = 0;
				while (off < body.size()) {
					ssize_t n = send(conn, body.data() + off, body.size() - off, MSG_NOSIGNAL);
					if (n <= 0) {
						break;
					}
					off += n;
				}
			}
			close(conn);
		}
	}

public:
	uint16_t port = 0;

	BodyServer() {
		listener = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// The port in addr is still 0, so the system picks a free one; getsockname then reads it
		// back for the clients.
		bind(listener, (sockaddr *)&addr, sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(listener, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
		listen(listener, 8);
		// Started last, so that listener is already listening when the thread first calls accept.
		worker = std::thread([this]() { serve(); });
	}
	~BodyServer() {
		// Set before the shutdown, so that the accept it wakes finds stop true and the thread can
		// be joined.
		stop = true;
		shutdown(listener, SHUT_RDWR);
		close(listener);
		worker.join();
	}
};

// Built on the first call and shared by both 64 MiB rows, which call it ahead of their timed
// loops. It is destroyed at program exit.
BodyServer &server() {
	static BodyServer s;
	return s;
}

void BM_HTTPClient_Download64MiB(benchmark::State &state) {
	uint16_t port = server().port;
	for (auto _ : state) {
		Ref<HTTPClient> client;
		client.instance();
		client->set_blocking_mode(true);
		client->set_read_chunk_size(1 << 20);
		client->connect_to_host("127.0.0.1", port);
		while (client->get_status() == HTTPClient::STATUS_CONNECTING) {
			client->poll();
		}
		client->request(HTTPClient::METHOD_GET, "/", Vector<String>());
		while (client->get_status() == HTTPClient::STATUS_REQUESTING) {
			client->poll();
		}
		int64_t total = 0;
		while (client->get_status() == HTTPClient::STATUS_BODY) {
			total += client->read_response_body_chunk().size();
		}
		// Also catches a failed connection or request: without reaching STATUS_BODY, total stays
		// 0.
		if (total != BODY_SIZE) {
			state.SkipWithError("short body");
		}
	}
	state.SetBytesProcessed(state.iterations() * int64_t(BODY_SIZE));
}
// Real time, because the server thread's work, and curl's in the next row, would not show in this
// thread's CPU time.
BENCHMARK(BM_HTTPClient_Download64MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Curl_Download64MiB(benchmark::State &state) {
	std::string command = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(server().port) + "/";
	for (auto _ : state) {
		if (system(command.c_str()) != 0) {
			state.SkipWithError("curl failed");
		}
	}
	state.SetBytesProcessed(state.iterations() * int64_t(BODY_SIZE));
}
BENCHMARK(BM_Curl_Download64MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

// A 100 MB file from nginx (light), which scripts/bench_net.sh starts on
// loopback with a private configuration and names by its port in
// QV_BENCH_NGINX_PORT; without it these rows skip themselves.
const int64_t NGINX_FILE_SIZE = 100 * 1000 * 1000;
const char *NGINX_FILE = "/100mb.bin";

int nginx_port() {
	const char *port = getenv("QV_BENCH_NGINX_PORT");
	// An unset variable and text that is not a number both give 0, which the callers treat as no
	// server.
	return port ? atoi(port) : 0;
}

void BM_HTTPClient_Nginx100MB(benchmark::State &state) {
	const int port = nginx_port();
	if (port <= 0) {
		state.SkipWithError("no nginx: run scripts/bench_net.sh");
		return;
	}
	for (auto _ : state) {
		Ref<HTTPClient> client;
		client.instance();
		client->set_blocking_mode(true);
		client->set_read_chunk_size(1 << 20);
		client->connect_to_host("127.0.0.1", port);
		while (client->get_status() == HTTPClient::STATUS_CONNECTING || client->get_status() == HTTPClient::STATUS_RESOLVING) {
			client->poll();
		}
		client->request(HTTPClient::METHOD_GET, NGINX_FILE, Vector<String>());
		while (client->get_status() == HTTPClient::STATUS_REQUESTING) {
			client->poll();
		}
		int64_t total = 0;
		while (client->get_status() == HTTPClient::STATUS_BODY) {
			total += client->read_response_body_chunk().size();
		}
		// The status is checked as well because an error page also has a body.
		if (client->get_response_code() != 200 || total != NGINX_FILE_SIZE) {
			state.SkipWithError("short body");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * NGINX_FILE_SIZE);
}
BENCHMARK(BM_HTTPClient_Nginx100MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Curl_Nginx100MB(benchmark::State &state) {
	const int port = nginx_port();
	if (port <= 0) {
		state.SkipWithError("no nginx: run scripts/bench_net.sh");
		return;
	}
	// With -f curl exits with an error on an HTTP status such as 404, which would otherwise count
	// as a successful download.
	std::string command = "curl -sf -o /dev/null http://127.0.0.1:" + std::to_string(port) + NGINX_FILE;
	for (auto _ : state) {
		if (system(command.c_str()) != 0) {
			state.SkipWithError("curl failed");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * NGINX_FILE_SIZE);
}
BENCHMARK(BM_Curl_Nginx100MB)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_RATIO("BM_HTTPClient_Download64MiB", "BM_Curl_Download64MiB");
QV_BENCH_RATIO("BM_HTTPClient_Nginx100MB", "BM_Curl_Nginx100MB");
