// HTTPClient against raw loopback peers that send exact bytes, and against
// python3's http.server: request bytes, the three body kinds, the limits on
// what a server may send, the refusal of header injection, and waiting in
// the socket's poll (not sleeping or spinning) for a slow server.

#include "core/io/http_client.h"
#include "core/os/os.h"
#include "core/variant/variant.h"
#include "tests/core/io/net/counting_socket.h"
#include "tests/core/io/net/raw_tcp_peer.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

// A client connected to a raw peer, ready for a request.
struct Session {
	RawTcpPeer server;
	Ref<HTTPClient> client;
	Session() {
		client.instance();
		EXPECT_EQ(client->connect_to_host("127.0.0.1", server.port), OK);
		EXPECT_TRUE(server.accept_one());
		EXPECT_TRUE(wait_for([&]() { client->poll(); return client->get_status() == HTTPClient::STATUS_CONNECTED; }));
	}
	// Sends a GET, answers with p_response and polls until the head is read.
	void exchange(const std::string &p_response, HTTPClient::Method p_method = HTTPClient::METHOD_GET) {
		ASSERT_EQ(client->request(p_method, "/", Vector<String>()), OK);
		ASSERT_TRUE(server.wait_received("\r\n\r\n"));
		server.send(p_response);
		EXPECT_TRUE(wait_for([&]() { client->poll(); return client->get_status() != HTTPClient::STATUS_REQUESTING; }));
	}
	// Reads the body until the status leaves STATUS_BODY (or gives up).
	std::string body() {
		std::string out;
		wait_for([&]() {
			if (client->get_status() != HTTPClient::STATUS_BODY) {
				return true;
			}
			PoolVector<uint8_t> piece = client->read_response_body_chunk();
			for (int i = 0; i < piece.size(); i++) {
				out.push_back(char(piece[i]));
			}
			return false;
		});
		return out;
	}
};

// The platform's fake clock for a scope.
struct FakeClock {
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	FakeClock() {
		os->fake_time = true;
		os->fake_ticks = 1000000;
	}
	~FakeClock() { os->fake_time = false; }
};

// A caller's stream that takes none of what is written to it; each attempt
// comes a second later on the fake clock.
class StalledStream : public StreamPeer {
public:
	int attempts = 0;
	Error put_data(const uint8_t *p_data, int p_bytes) override { return ERR_BUSY; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = 0;
		attempts++;
		static_cast<TestOS *>(OS::get_singleton())->fake_ticks += 1000000;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return ERR_UNAVAILABLE; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = 0;
		return OK;
	}
	int get_available_bytes() const override { return 0; }
};

} // namespace

TEST(HTTPClient, ComposesTheRequestBytes) {
	Session s;
	Vector<String> headers;
	headers.push_back("Content-Type: text/plain");
	ASSERT_EQ(s.client->request(HTTPClient::METHOD_POST, "/score", headers, "hello42"), OK);
	ASSERT_TRUE(s.server.wait_received("hello42"));
	std::string expected = "POST /score HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.server.port) +
			"\r\nContent-Type: text/plain\r\nContent-Length: 7\r\nUser-Agent: QuovenEngine/3.2.4.beta1.official (" +
			std::string(OS::get_singleton()->get_name().utf8().get_data()) + ")\r\nAccept: */*\r\n\r\nhello42";
	EXPECT_EQ(s.server.received, expected);
	EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_REQUESTING);
	ErrorCapture capture;
	EXPECT_EQ(s.client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), ERR_INVALID_PARAMETER);
}

TEST(HTTPClient, CallerHeadersReplaceDefaultsAndNeverInjectLines) {
	Session s;
	ErrorCapture capture;
	Vector<String> evil;
	evil.push_back("X-A: 1\r\nX-Injected: 2");
	EXPECT_EQ(s.client->request(HTTPClient::METHOD_GET, "/", evil), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s.client->request(HTTPClient::METHOD_GET, "/a\r\nHost: x", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s.client->request(HTTPClient::METHOD_GET, "index.html", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s.client->request(HTTPClient::Method(9), "/", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTED);
	Vector<String> own;
	own.push_back("user-agent:custom");
	own.push_back("content-length: 3");
	own.push_back("X-Accept: 1");
	PoolVector<uint8_t> body;
	body.push_back('x');
	ASSERT_EQ(s.client->request_raw(HTTPClient::METHOD_PUT, "/a b", own, body), OK);
	ASSERT_TRUE(s.server.wait_received("\r\n\r\nx"));
	EXPECT_NE(s.server.received.find("PUT /a b HTTP/1.1\r\n"), std::string::npos);
	EXPECT_EQ(s.server.received.find("User-Agent: Quoven"), std::string::npos);
	EXPECT_EQ(s.server.received.find("Content-Length: 1"), std::string::npos);
	EXPECT_NE(s.server.received.find("Accept: */*\r\n"), std::string::npos);
}

TEST(HTTPClient, ReadsSizedChunkedAndCloseDelimitedBodies) {
	struct Case {
		const char *response;
		int code;
		const char *body;
		HTTPClient::Status end;
	};
	const Case cases[] = {
		{ "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", HTTPClient::STATUS_CONNECTED },
		{ "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 404, "", HTTPClient::STATUS_CONNECTED },
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-T: 1\r\n\r\n", 200, "helloabcdefghijklmnopqrstuvwxyz", HTTPClient::STATUS_CONNECTED },
		{ "HTTP/1.0 301 Moved\nConnection: close\n\nbye", 301, "bye", HTTPClient::STATUS_DISCONNECTED },
		{ "HTTP/1.1 204\r\nContent-Length:0\r\n\r\n", 204, "", HTTPClient::STATUS_CONNECTED },
		{ "HTTP/1.1 200 OK\r\nContent-Length: 005\r\n\r\nhello", 200, "hello", HTTPClient::STATUS_CONNECTED },
		// The same length twice is one length; the lowest and highest codes are codes.
		{ "HTTP/1.1 599 Odd\r\nContent-Length: 3\r\ncontent-length: 003\r\n\r\nabc", 599, "abc", HTTPClient::STATUS_CONNECTED },
		{ "HTTP/1.1 100 Continue\r\n\r\n", 100, "", HTTPClient::STATUS_CONNECTED },
	};
	for (const Case &c : cases) {
		Session s;
		s.exchange(c.response);
		EXPECT_EQ(s.client->get_response_code(), c.code) << c.response;
		if (std::string(c.response).find("Connection: close") != std::string::npos) {
			s.server.close_connection();
		}
		EXPECT_EQ(s.body(), c.body) << c.response;
		EXPECT_EQ(s.client->get_status(), c.end) << c.response;
	}
}

// A body that the server's close cuts short leaves the client disconnected
// when a read meets the close; the caller tells a short sized body by its
// count against the declared length. A chunked body has no such length, so
// its cut ends in error: disconnected, it read as if the server had
// finished. A reset ends every body in error. A poll that finds the close
// first ends every body in error but one without a length, which the
// orderly close ends whole.
TEST(HTTPClient, ABodyCutBeforeItsEnd) {
	struct Case {
		const char *head_line;
		const char *sent; // the body bytes before the cut
		const char *read; // what the reads return of them
		bool reset;
		HTTPClient::Status read_end; // a read meets the cut
		HTTPClient::Status poll_end; // a poll finds it first
	};
	const HTTPClient::Status BROKEN = HTTPClient::STATUS_CONNECTION_ERROR, GONE = HTTPClient::STATUS_DISCONNECTED;
	const Case cases[] = {
		{ "Content-Length: 1000", "0123456789", "0123456789", false, GONE, BROKEN },
		{ "Content-Length: 1000", "0123456789", "0123456789", true, BROKEN, BROKEN },
		{ "Transfer-Encoding: chunked", "5\r\nhello\r\n", "hello", false, BROKEN, BROKEN },
		{ "Transfer-Encoding: chunked", "5\r\nhello\r\n", "hello", true, BROKEN, BROKEN },
		{ "Transfer-Encoding: chunked", "5\r\nhello\r\n5\r\nwo", "hello", false, BROKEN, BROKEN }, // inside a chunk
		{ "Connection: close", "0123456789", "0123456789", true, BROKEN, BROKEN },
		{ "Connection: close", "0123456789", "0123456789", false, GONE, GONE },
	};
	for (bool poll_between : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.head_line) + ", " + c.sent + (c.reset ? ", reset" : ", closed") + (poll_between ? ", polled" : ""));
			Session s;
			s.exchange(std::string("HTTP/1.1 200 OK\r\n") + c.head_line + "\r\n\r\n" + c.sent);
			std::string got;
			const auto read = [&]() {
				if (poll_between) {
					s.client->poll();
				}
				if (s.client->get_status() != HTTPClient::STATUS_BODY) {
					return true;
				}
				PoolVector<uint8_t> piece = s.client->read_response_body_chunk();
				for (int i = 0; i < piece.size(); i++) {
					got.push_back(char(piece[i]));
				}
				return false;
			};
			ASSERT_TRUE(wait_for([&]() { read(); return got == c.read; }));
			if (c.reset) {
				s.server.reset_connection();
			} else {
				s.server.close_connection();
			}
			ErrorCapture capture; // a read after a poll that found the end meets the status guard
			EXPECT_TRUE(wait_for(read));
			if (poll_between) {
				// Polled between reads, a read may still meet the close first.
				EXPECT_TRUE(s.client->get_status() == c.poll_end || s.client->get_status() == c.read_end) << s.client->get_status();
			} else {
				EXPECT_EQ(s.client->get_status(), c.read_end);
			}
			EXPECT_EQ(got, c.read);
		}
	}
}

// A length that is no number of the allowed form fails the response,
// whatever body may follow; read as some number, it passed for another body
// (a negative length as none at all, "5x" as five bytes). So do two lengths
// that differ (the later one read, which a peer can use to slip a second
// answer past a proxy). A status code is the second field of the status
// line read as an integer, however it is written; a first line that does
// not begin with "HTTP" is a header line, and the code stays 200.
TEST(HTTPClient, MalformedLengthsFailAndStatusCodesReadAsIntegers) {
	struct Case {
		const char *status_line;
		const char *length;
		const char *message;
	};
	const Case cases[] = {
		{ "HTTP/1.1 200 OK", "-5", "HTTP Invalid Content-Length" },
		{ "HTTP/1.1 200 OK", "+5", "HTTP Invalid Content-Length" },
		{ "HTTP/1.1 200 OK", "5x", "HTTP Invalid Content-Length" },
		{ "HTTP/1.1 200 OK", "5 5", "HTTP Invalid Content-Length" },
		{ "HTTP/1.1 200 OK", "", "HTTP Invalid Content-Length" },
		{ "HTTP/1.1 200 OK", "9223372036854775808", "HTTP Invalid Content-Length" }, // past 64 bits
		{ "HTTP/1.1 200 OK", "3\r\nContent-Length: 5", "HTTP Differing Content-Length lines" },
		{ "HTTP/1.1 200 OK", "0\r\nContent-Length: 5", "HTTP Differing Content-Length lines" }, // a length of 0 is a length
	};
	for (const Case &c : cases) {
		const std::string response = std::string(c.status_line) + "\r\nContent-Length: " + c.length + "\r\nConnection: close\r\n\r\nabc";
		SCOPED_TRACE(response);
		Session s;
		ErrorCapture capture;
		s.exchange(response);
		EXPECT_TRUE(capture.has(c.message));
		EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
		EXPECT_EQ(s.client->poll(), ERR_CONNECTION_ERROR);
		EXPECT_FALSE(s.client->has_response());
		EXPECT_EQ(s.client->get_response_code(), 0);
	}
	// Inside the usual range or not, and with anything around its digits,
	// the code is taken as the server wrote it; none of these reads as a
	// success the server did not send. An overlong code is reported and
	// read as the largest int. A status line need only begin with "HTTP".
	const struct {
		const char *status_line;
		int code;
		size_t reports;
	} taken[] = {
		{ "HTTP/1.1 99 Low", 99, 0 },
		{ "HTTP/1.1 600 X", 600, 0 },
		{ "HTTP/1.1 2000 OK", 2000, 0 },
		{ "HTTP/1.1 099 X", 99, 0 },
		{ "HTTP 204 OK", 204, 0 },
		{ "HTTP/1.1 200OK", 200, 0 },
		{ "HTTP/1.1 2O0 OK", 20, 0 },
		{ "HTTP/1.1 -20 OK", -20, 0 },
		{ "HTTP/1.1 x", 0, 0 },
		{ "HTTP/1.1", 0, 0 },
		{ "HTTP/1.1 99999999999999999999", 2147483647, 1 },
	};
	for (const auto &t : taken) {
		SCOPED_TRACE(t.status_line);
		Session s;
		ErrorCapture capture;
		s.exchange(std::string(t.status_line) + "\r\nContent-Length: 0\r\n\r\n");
		EXPECT_EQ(capture.count(), t.reports) << capture.last();
		EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_BODY);
		EXPECT_TRUE(s.client->has_response());
		EXPECT_EQ(s.client->get_response_code(), t.code);
	}
	// No status line: every line is a header (the lengths among them read),
	// the code 200; a status line after the first line is a header too.
	const struct {
		const char *head;
		std::vector<std::string> headers;
	} headless[] = {
		{ "ICY 200 OK\r\nContent-Length: 3\r\n", { "ICY 200 OK", "Content-Length: 3" } },
		{ "FOO 123\r\nContent-Length: 3\r\n", { "FOO 123", "Content-Length: 3" } },
		{ "Content-Length: 3\r\n", { "Content-Length: 3" } },
		{ "\r\nHTTP/1.1 404 No\r\nContent-Length: 3\r\n", { "HTTP/1.1 404 No", "Content-Length: 3" } },
	};
	for (const auto &h : headless) {
		SCOPED_TRACE(h.head);
		Session s;
		ErrorCapture capture;
		s.exchange(std::string(h.head) + "\r\nabc");
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		EXPECT_EQ(s.client->get_response_code(), 200);
		EXPECT_EQ(s.client->get_response_body_length(), 3);
		const PoolStringArray headers = s.client->call("get_response_headers");
		std::vector<std::string> got;
		for (int i = 0; i < headers.size(); i++) {
			got.push_back(headers[i].utf8().get_data());
		}
		EXPECT_EQ(got, h.headers);
		std::string body;
		EXPECT_TRUE(wait_for([&]() {
			const PoolVector<uint8_t> piece = s.client->read_response_body_chunk();
			for (int i = 0; i < piece.size(); i++) {
				body.push_back(char(piece[i]));
			}
			return s.client->get_status() != HTTPClient::STATUS_BODY;
		}));
		EXPECT_EQ(body, "abc");
	}
	// The largest 64-bit length is a length: the caller decides whether to take it.
	Session s;
	s.exchange("HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\n");
	EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_BODY);
	EXPECT_EQ(s.client->get_response_body_length(), INT64_MAX);
}

// The header lines are the head's lines after the status line, each as
// sent without its line end, also those without a colon; the dictionary
// keeps the last value of each name as written.
TEST(HTTPClient, ResponseHeadersAndHeadRequests) {
	Session s;
	const std::string head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nset-cookie: c\r\nNoColon\r\nContent-Length: 1234\r\n\r\n";
	s.exchange(head, HTTPClient::METHOD_HEAD);
	const PoolStringArray lines = s.client->call("get_response_headers");
	std::vector<std::string> got;
	for (int i = 0; i < lines.size(); i++) {
		got.push_back(lines[i].utf8().get_data());
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "Set-Cookie: a=1", "Set-Cookie: b=2", "set-cookie: c", "NoColon", "Content-Length: 1234" }));
	EXPECT_FALSE(s.client->has_response()); // the lines are handed out once
	EXPECT_EQ(s.body(), "");

	s.exchange(head, HTTPClient::METHOD_HEAD);
	EXPECT_EQ(s.client->get_response_body_length(), 0);
	EXPECT_TRUE(s.client->has_response());
	Dictionary d = s.client->call("get_response_headers_as_dictionary");
	EXPECT_EQ(d["Set-Cookie"], Variant("b=2"));
	EXPECT_EQ(d["set-cookie"], Variant("c"));
	EXPECT_FALSE(d.has("NoColon"));
	EXPECT_FALSE(s.client->has_response());
	EXPECT_EQ(s.body(), "");
	EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTED);

	// No length, no chunks, keep-alive: no body at all.
	s.exchange("HTTP/1.1 204 No Content\r\nTransfer-Encoding: Chunked\r\n\r\n");
	EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTED);
	EXPECT_FALSE(s.client->is_response_chunked());
}

TEST(HTTPClient, MalformedChunksAndOversizedHeadsFail) {
	struct Case {
		std::string body;
		const char *message;
	};
	const Case cases[] = {
		{ std::string(31, '0') + "1\r\n", "HTTP Invalid chunk hex len" },
		{ "5;ext=1\r\nhello\r\n", "HTTP Chunk len not in hex!!" },
		{ "1000001\r\n", "HTTP Chunk too big!! >16mb" },
		{ "FFFFFFFFFFFFFFFFFFFF\r\n", "HTTP Chunk too big!! >16mb" },
		{ "2\r\nabXY", "HTTP Invalid chunk terminator (not \\r\\n)" },
		// A trailer line that never ends, from a peer that then goes silent:
		// gathered without a bound, it held the body open and grew for as
		// long as the peer sent.
		{ "0\r\n" + std::string(HTTPClient::RESPONSE_HEAD_MAX + 1, 't'), "HTTP chunk trailer too long." },
	};
	for (const Case &c : cases) {
		Session s;
		s.exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.body);
		ErrorCapture capture;
		s.body();
		EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR) << c.message;
		EXPECT_TRUE(capture.has_from("read_response_body_chunk", c.message)) << c.message;
	}
	Session s;
	ASSERT_EQ(s.client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	ASSERT_TRUE(s.server.wait_received("\r\n\r\n"));
	s.server.send("HTTP/1.1 200 OK\r\n");
	std::string line = "X-Pad: " + std::string(1000, 'p') + "\r\n";
	ErrorCapture capture;
	for (int i = 0; i < 70; i++) {
		s.server.send(line);
		s.client->poll();
	}
	EXPECT_TRUE(wait_for([&]() { s.client->poll(); return s.client->get_status() == HTTPClient::STATUS_CONNECTION_ERROR; }));
}

TEST(HTTPClient, HostRulesStatusAndChunkSize) {
	Ref<HTTPClient> c;
	c.instance();
	EXPECT_EQ(c->poll(), ERR_UNCONFIGURED);
	ErrorCapture capture;
	EXPECT_EQ(c->read_response_body_chunk().size(), 0);
	EXPECT_EQ(capture.last(), "Condition \"status != STATUS_BODY\" is true. Returned: PoolByteArray()");
	// The two ways to send share their checks; each reports as itself.
	EXPECT_EQ(c->request(HTTPClient::METHOD_GET, "/", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(capture.has_from("request", "Condition \"status != STATUS_CONNECTED\" is true. Returned: ERR_INVALID_PARAMETER"));
	EXPECT_EQ(c->request_raw(HTTPClient::METHOD_GET, "x", Vector<String>(), PoolVector<uint8_t>()), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(capture.has_from("request_raw", "Condition \"!p_url.begins_with(\"/\")\" is true. Returned: ERR_INVALID_PARAMETER"));
	EXPECT_EQ(c->connect_to_host("abc"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(c->connect_to_host("http://abc"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(c->connect_to_host("https://no-such-host.invalid"), OK);
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_RESOLVING);
	EXPECT_TRUE(wait_for([&]() { c->poll(); return c->get_status() != HTTPClient::STATUS_RESOLVING; }, 20000));
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_CANT_RESOLVE);
	EXPECT_EQ(c->poll(), ERR_CANT_RESOLVE);
	c->set_read_chunk_size(255);
	c->set_read_chunk_size(16777217);
	EXPECT_EQ(c->get_read_chunk_size(), 4096);
	c->set_read_chunk_size(256);
	EXPECT_EQ(c->get_read_chunk_size(), 256);

	// A TLS connection with no TLS back end fails its handshake, never silently goes plain.
	RawTcpPeer server;
	EXPECT_EQ(c->connect_to_host("127.0.0.1", server.port, true), OK);
	EXPECT_TRUE(wait_for([&]() { c->poll(); return c->get_status() != HTTPClient::STATUS_CONNECTING; }));
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);

	Dictionary q;
	q["q"] = "a b";
	Array tags;
	tags.push_back("x");
	tags.push_back("y");
	q["tag"] = tags;
	q["flag"] = Variant();
	q["none"] = Array();
	EXPECT_EQ(c->query_string_from_dict(q), "q=a%20b&tag=x&tag=y&flag");
}

TEST(HTTPClient, DownloadsFromPythonHttpServer) {
	char dir[] = "/tmp/qv_http_XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	std::string file = std::string(dir) + "/data.bin";
	std::string expected;
	for (int i = 0; i < 300000; i++) {
		expected.push_back(char('a' + (i * 7) % 26));
	}
	FILE *f = fopen(file.c_str(), "wb");
	fwrite(expected.data(), 1, expected.size(), f);
	fclose(f);
	uint16_t port;
	{
		RawTcpPeer probe; // a free port, handed on to python
		port = probe.port;
	}
	pid_t pid = fork();
	if (pid == 0) {
		execlp("python3", "python3", "-m", "http.server", std::to_string(port).c_str(), "--bind", "127.0.0.1", "--directory", dir, (char *)nullptr);
		_exit(127);
	}
	Ref<HTTPClient> c;
	c.instance();
	std::string got;
	bool done = wait_for([&]() {
		switch (c->get_status()) {
			case HTTPClient::STATUS_DISCONNECTED:
			case HTTPClient::STATUS_CANT_CONNECT:
				c->connect_to_host("127.0.0.1", port); // python may still be starting
				break;
			case HTTPClient::STATUS_CONNECTED:
				if (c->has_response()) {
					return true;
				}
				c->request(HTTPClient::METHOD_GET, "/data.bin", Vector<String>());
				break;
			case HTTPClient::STATUS_BODY: {
				PoolVector<uint8_t> piece = c->read_response_body_chunk();
				for (int i = 0; i < piece.size(); i++) {
					got.push_back(char(piece[i]));
				}
				return c->get_status() != HTTPClient::STATUS_BODY;
			}
			default:
				c->poll();
		}
		return false;
	}, 20000);
	kill(pid, SIGTERM);
	waitpid(pid, nullptr, 0);
	unlink(file.c_str());
	rmdir(dir);
	EXPECT_TRUE(done);
	EXPECT_EQ(c->get_response_code(), 200);
	EXPECT_EQ(got.size(), expected.size());
	EXPECT_TRUE(got == expected);
}

// A request larger than every buffer between the two goes out whole to a
// server that reads only once the client has started to wait for room.
TEST(HTTPClient, ARequestWaitsForRoomWhileTheServerReadsSlowly) {
	CountingSocket::Install counting;
	Session s;
	const int size = 16 << 20;
	PoolVector<uint8_t> body;
	body.resize(size);
	{
		PoolVector<uint8_t>::Write w = body.write();
		for (int i = 0; i < size; i++) {
			w[i] = uint8_t('a' + (i * 7 + i / 4096) % 26);
		}
	}
	std::atomic<bool> done{ false };
	std::thread reader([&]() {
		bool drain = false; // the client never waited in time: read on regardless
		while (!done) {
			const int seen = CountingSocket::waits;
			drain = drain || !wait_for([&]() { return CountingSocket::waits > seen || done; });
			s.server.pump();
		}
	});
	const Error err = s.client->request_raw(HTTPClient::METHOD_POST, "/up", Vector<String>(), body);
	done = true;
	reader.join();
	ASSERT_EQ(err, OK);
	EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_REQUESTING);
	EXPECT_TRUE(wait_for([&]() { s.server.pump(); return s.server.received.size() >= size_t(size); }));
	const size_t head = s.server.received.find("\r\n\r\n") + 4;
	ASSERT_EQ(s.server.received.size() - head, size_t(size));
	EXPECT_EQ(memcmp(s.server.received.data() + head, body.read().ptr(), size), 0);
	// Sends come in short runs, each ended by a full socket and a wait.
	EXPECT_GT(CountingSocket::waits, 0);
	EXPECT_LE(CountingSocket::transfers, 4 * CountingSocket::waits + 16);
}

// A server that takes none of a request fails it once 30 seconds have gone
// by without progress, rather than holding the caller for ever.
TEST(HTTPClient, ARequestTheServerTakesNothingOfFailsAfterThirtySeconds) {
	FakeClock clock;
	Ref<StalledStream> stream;
	stream.instance();
	Ref<HTTPClient> client;
	client.instance();
	client->set_connection(stream);
	ErrorCapture capture;
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), ERR_TIMEOUT);
	EXPECT_EQ(capture.last(), "HTTP request not sent: the server took none of it for 30 seconds.");
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
	EXPECT_LE(stream->attempts, 32);
}

// A blocking read of a body that comes in pieces, each sent only once the
// client waits for it, returns the whole body after one wait per piece.
TEST(HTTPClient, ABlockingReadWaitsForASlowBody) {
	CountingSocket::Install counting;
	Session s;
	std::string pieces[4];
	std::string whole;
	for (int i = 0; i < 4; i++) {
		pieces[i] = std::string(100, char('p' + i));
		whole += pieces[i];
	}
	s.client->set_blocking_mode(true);
	s.client->set_read_chunk_size(int(whole.size()));
	s.exchange("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n" + pieces[0]);
	ASSERT_EQ(s.client->get_status(), HTTPClient::STATUS_BODY);
	const int waits_before = CountingSocket::waits;
	const int transfers_before = CountingSocket::transfers;
	std::thread sender([&]() {
		int seen = waits_before;
		for (int i = 1; i < 4; i++) {
			wait_for([&]() { return CountingSocket::waits > seen; });
			seen = CountingSocket::waits;
			s.server.send(pieces[i]);
		}
	});
	PoolVector<uint8_t> got = s.client->read_response_body_chunk();
	sender.join();
	EXPECT_EQ(std::string((const char *)got.read().ptr(), got.size()), whole);
	EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTED);
	const int waits = CountingSocket::waits - waits_before;
	EXPECT_GE(waits, 3);
	// Each receive either took bytes or found none and then waited.
	EXPECT_LE(CountingSocket::transfers - transfers_before, 2 * waits + 4);
}

// Under an allocation cap of 8 MiB, a body piece of the largest read chunk
// size (16 MiB) and a chunk the server says is 15 MiB ask for blocks past
// it. Each (the array reports it) gives an empty piece and ends the
// connection as an error. Nothing is received into the block that was not
// given, and the process goes on.
TEST(HTTPClient, BodyBlocksTheAllocatorRefuses) {
	if (!in_allocation_capped_child("HTTPClient.BodyBlocksTheAllocatorRefuses", 8)) {
		return;
	}
	{
		Session s;
		s.client->set_read_chunk_size(16777216);
		s.exchange("HTTP/1.1 200 OK\r\nContent-Length: 20000000\r\n\r\nhello");
		ASSERT_EQ(s.client->get_status(), HTTPClient::STATUS_BODY);
		ErrorCapture capture;
		EXPECT_EQ(s.client->read_response_body_chunk().size(), 0);
		EXPECT_GE(capture.count(), 1u);
		// Read on until the status leaves STATUS_BODY, as callers do, a
		// download would never end: it ends as a connection error.
		EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
	}
	{
		Session s;
		s.exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nF00000\r\nabc");
		ASSERT_EQ(s.client->get_status(), HTTPClient::STATUS_BODY);
		ErrorCapture capture;
		EXPECT_EQ(s.body(), "");
		EXPECT_GE(capture.count(), 1u);
		EXPECT_EQ(s.client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
	}
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
