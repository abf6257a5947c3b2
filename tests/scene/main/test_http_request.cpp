// HTTPRequest against a raw-socket python3 server on loopback that answers
// each path with exact bytes (redirects, a redirect loop, sized, chunked and
// close-delimited bodies, a server that never answers). Frames are driven by
// hand; every wait is time-limited. The timeout counts frame time, so the
// stalled server is cut off after a fixed number of frames, not real time.

#include "core/base/mutex.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "drivers/unix/thread_posix.h"
#include "scene/main/http_request.h"
#include "tests/modules/mbedtls/tls_test_peers.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

const char *PY_SERVER = R"PY(
import socket, struct, sys, threading, time
def resp(code, body=b"", extra=b"", length=True):
    head = b"HTTP/1.1 " + code + b"\r\nConnection: close\r\n" + extra
    if length:
        head += b"Content-Length: " + str(len(body)).encode() + b"\r\n"
    return head + b"\r\n" + body
def handle(c):
    data = b""
    while b"\r\n\r\n" not in data:
        d = c.recv(65536)
        if not d:
            c.close(); return
        data += d
    head, rest = data.split(b"\r\n\r\n", 1)
    if head.split(b" ")[1] == b"/noread":
        print("not reading", flush=True)
        time.sleep(3600); c.close(); return
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            n = int(line.split(b":")[1])
            while len(rest) < n:
                rest += c.recv(65536)
    path = head.split(b" ")[1]
    if path == b"/ok": out = resp(b"200 OK", b"hello")
    elif path == b"/echo": out = resp(b"200 OK", data)
    elif path == b"/moved": out = resp(b"301 Moved", b"", b"Content-Location: /nope\r\nLocation: /echo\r\n")
    elif path == b"/loop": out = resp(b"302 Found", b"", b"Location: /loop\r\n")
    elif path == b"/noloc": out = resp(b"301 Moved", b"")
    elif path == b"/see": out = resp(b"303 See Other", b"see", b"Location: /ok\r\n")
    elif path == b"/xhost": out = resp(b"302 Found", b"", b"Location: http://localhost:" + str(port).encode() + b"/echo\r\n")
    elif path == b"/xport": out = resp(b"302 Found", b"", b"Location: http://127.0.0.1:" + str(other_port).encode() + b"/echo\r\n")
    elif path == b"/big": out = resp(b"200 OK", b"x" * 100)
    elif path == b"/empty": out = resp(b"200 OK", b"")
    elif path == b"/chunked":
        out = resp(b"200 OK", b"", b"Transfer-Encoding: chunked\r\n", False) + (b"28\r\n" + b"c" * 40 + b"\r\n") * 3 + b"0\r\n\r\n"
    elif path == b"/close": out = resp(b"200 OK", b"", b"", False) + b"z" * 3000
    elif path.startswith(b"/declare/"):
        out = resp(b"200 OK", b"", b"Content-Length: " + path[9:] + b"\r\n", False) + b"d" * 100
    elif path.startswith(b"/status/"): out = resp(path[8:], b"abc")
    elif path == b"/pause":
        # A body that ends with the close, which comes a while after it.
        c.sendall(resp(b"200 OK", b"", b"", False) + b"p" * 20)
        time.sleep(0.5); c.close(); return
    elif path == b"/down":
        out = resp(b"301 Moved", b"", b"Location: http://127.0.0.1:" + str(port).encode() + b"/echo\r\n")
    elif path == b"/half":
        # 40 bytes of a declared 100, then nothing more.
        c.sendall(resp(b"200 OK", b"", b"Content-Length: 100\r\n", False) + b"h" * 40)
        time.sleep(3600); c.close(); return
    elif path.startswith(b"/cut/"):
        # A part of the body, then the close or a reset (a close with a
        # zero linger): /cut/<sized|chunked|midchunk|open>/<close|reset>.
        kind, how = path.split(b"/")[2:4]
        chunked = b"Transfer-Encoding: chunked\r\n"
        extra = {b"sized": b"Content-Length: 1000\r\n", b"chunked": chunked, b"midchunk": chunked, b"open": b""}[kind]
        part = {b"sized": b"s" * 10, b"chunked": b"5\r\nhello\r\n", b"midchunk": b"5\r\nhello\r\n5\r\nwo", b"open": b"o" * 10}[kind]
        c.sendall(resp(b"200 OK", b"", extra, False) + part)
        if how == b"reset":
            c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        c.close(); return
    elif path == b"/stall":
        print("stalling", flush=True)
        time.sleep(3600); c.close(); return
    else: out = resp(b"404 Not Found", b"no")
    c.sendall(out)
    c.shutdown(socket.SHUT_WR)
    time.sleep(0.2)
    c.close()
def listener():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s
def serve(s):
    while True:
        c, _ = s.accept()
        threading.Thread(target=handle, args=(c,), daemon=True).start()
# The same answers on a second port, the target of a redirect that changes
# only the port.
s, other = listener(), listener()
port, other_port = s.getsockname()[1], other.getsockname()[1]
threading.Thread(target=serve, args=(other,), daemon=True).start()
print("ready %d" % port, flush=True)
serve(s)
)PY";

class HttpLog : public Object {
	QVCLASS(HttpLog, Object);

public:
	int count = 0;
	int result = -1;
	int code = -1;
	PoolStringArray headers;
	std::string body;

	void on_done(int p_result, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_body) {
		count++;
		result = p_result;
		code = p_code;
		headers = p_headers;
		PoolByteArray::Read r = p_body.read();
		body.assign((const char *)r.ptr(), p_body.size());
	}
	static void _bind_methods() { ClassDB::bind_method("on_done", &HttpLog::on_done); }
};

// A TLS layer that passes the bytes through unchanged, so that the node's
// https transfers run against the plain test server.
class PassThroughSSL : public StreamPeerSSL {
	QVCLASS(PassThroughSSL, StreamPeerSSL);
	Ref<StreamPeerTCP> base;
	bool notice_met = false;

public:
	// Set by a test: the peer's close notice has come. As a TLS layer does,
	// the first poll or read to meet it ends the layer disconnected, a read
	// with the end of the stream.
	static inline bool peer_closed = false;
	static StreamPeerSSL *make() { return memnew(PassThroughSSL); }
	static void _bind_methods() {}
	void poll() override { notice_met = notice_met || peer_closed; }
	Error accept_stream(Ref<StreamPeer>, Ref<CryptoKey>, Ref<X509Certificate>, Ref<X509Certificate>) override { return ERR_UNAVAILABLE; }
	Error connect_to_stream(Ref<StreamPeer> p_base, bool, const String &, Ref<X509Certificate>) override {
		base = p_base;
		return base.is_valid() ? OK : ERR_INVALID_PARAMETER;
	}
	// As a TLS layer does, a transport in error (a reset) leaves the layer
	// in error; its orderly close leaves it disconnected.
	Status get_status() const override {
		if (notice_met || base.is_null()) {
			return STATUS_DISCONNECTED;
		}
		const StreamPeerTCP::Status s = base->get_status();
		return s == StreamPeerTCP::STATUS_CONNECTED ? STATUS_CONNECTED : s == StreamPeerTCP::STATUS_ERROR ? STATUS_ERROR : STATUS_DISCONNECTED;
	}
	void disconnect_from_stream() override { base.unref(); }
	Error put_data(const uint8_t *p_data, int p_bytes) override { return base->put_data(p_data, p_bytes); }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override { return base->put_partial_data(p_data, p_bytes, r_sent); }
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return base->get_data(p_buffer, p_bytes); }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		if (peer_closed && !notice_met) {
			notice_met = true;
			r_received = 0;
			return ERR_FILE_EOF;
		}
		return notice_met ? ERR_UNCONFIGURED : base->get_partial_data(p_buffer, p_bytes, r_received);
	}
	int get_available_bytes() const override { return base->get_available_bytes(); }
};

class HTTPRequestTest : public SceneFixture {
protected:
	static inline ChildProgram *server = nullptr;
	static inline uint16_t port = 0;
	HttpLog log;
	HTTPRequest *req = nullptr;

	// The server picks its own port and names it once it listens.
	static void SetUpTestSuite() {
		server = new ChildProgram({ "/usr/bin/python3", "-c", PY_SERVER });
		port = server->printed_port("ready");
	}
	static void TearDownTestSuite() {
		delete server;
		server = nullptr;
	}
	void SetUp() override {
		SceneFixture::SetUp();
		static bool once = (ClassDB::register_class<HttpLog>(), ClassDB::register_class<PassThroughSSL>(), true);
		(void)once;
		ASSERT_NE(port, 0) << server->output;
		req = memnew(HTTPRequest);
		root()->add_child(req);
		req->connect("request_completed", &log, "on_done");
	}
	String url(const char *p_path) const { return "http://127.0.0.1:" + itos(port) + p_path; }
	// Frames until the signal has come (or a generous limit passes).
	bool run(float p_step = 0.016f) {
		return wait_for([&] { frame(p_step); return log.count > 0; }, 20000);
	}
	// Requests the server has taken in and will never answer.
	static size_t stalled_requests() {
		server->read_output();
		size_t n = 0;
		for (size_t at = server->output.find("stalling"); at != std::string::npos; at = server->output.find("stalling", at + 1)) {
			n++;
		}
		return n;
	}
	bool has_header(const char *p_line) const {
		for (int i = 0; i < log.headers.size(); i++) {
			if (log.headers[i] == p_line) {
				return true;
			}
		}
		return false;
	}
};

struct BodyCase {
	const char *path;
	int limit;
	int result;
	int code;
	std::string body;
	bool ends_by_close = false; // a body without a length, which the server's close ends
	size_t reports = 0; // made in reading the head
};

// Main paths and the limits, each with and without the worker thread.
TEST_F(HTTPRequestTest, ResponsesLimitsAndRedirectsWithAndWithoutThreads) {
	const BodyCase cases[] = {
		{ "/ok", -1, HTTPRequest::RESULT_SUCCESS, 200, "hello" },
		{ "/missing", -1, HTTPRequest::RESULT_SUCCESS, 404, "no" },
		{ "/empty", -1, HTTPRequest::RESULT_SUCCESS, 200, "" },
		{ "/big", 100, HTTPRequest::RESULT_SUCCESS, 200, std::string(100, 'x') },
		{ "/big", 99, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED, 200, "" },
		{ "/chunked", -1, HTTPRequest::RESULT_SUCCESS, 200, std::string(120, 'c') },
		{ "/chunked", 50, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED, 200, "" },
		{ "/close", -1, HTTPRequest::RESULT_SUCCESS, 200, std::string(3000, 'z'), true },
		{ "/pause", -1, HTTPRequest::RESULT_SUCCESS, 200, std::string(20, 'p'), true },
		{ "/see", -1, HTTPRequest::RESULT_SUCCESS, 303, "see" },
		{ "/noloc", -1, HTTPRequest::RESULT_SUCCESS, 301, "" },
		// Declared lengths beyond 32 bits are refused, not cut to 100 or to
		// a negative "until the close".
		{ "/declare/100", -1, HTTPRequest::RESULT_SUCCESS, 200, std::string(100, 'd') },
		{ "/declare/4294967396", -1, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED, 200, "" },
		{ "/declare/2147483648", -1, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED, 200, "" },
		// A malformed length is a broken response, not a success.
		{ "/declare/-5", -1, HTTPRequest::RESULT_CONNECTION_ERROR, 0, "" },
		// A status code is read as an integer however it is written; an
		// overlong one is reported and read as the largest int.
		{ "/status/99999999999999999999", -1, HTTPRequest::RESULT_SUCCESS, 2147483647, "abc", false, 1 },
		{ "/status/200OK", -1, HTTPRequest::RESULT_SUCCESS, 200, "abc" },
		{ "/status/x", -1, HTTPRequest::RESULT_SUCCESS, 0, "abc" },
		{ "/status/201", -1, HTTPRequest::RESULT_SUCCESS, 201, "abc" }, // no reason phrase
		{ "/loop", -1, HTTPRequest::RESULT_REDIRECT_LIMIT_REACHED, 302, "" },
	};
	for (bool threads : { false, true }) {
		req->set_use_threads(threads);
		for (const BodyCase &c : cases) {
			SCOPED_TRACE(std::string(c.path) + (threads ? " threaded" : "") + " limit " + std::to_string(c.limit));
			log.count = 0;
			req->set_body_size_limit(c.limit);
			ErrorCapture capture;
			ASSERT_EQ(req->request(url(c.path)), OK);
			ASSERT_TRUE(run());
			frame(); // a second signal would show here
			EXPECT_EQ(log.count, 1);
			EXPECT_EQ(log.result, c.result);
			if (c.result == HTTPRequest::RESULT_SUCCESS) {
				// A good transfer reports nothing, but where a step's poll
				// finds the close before a read meets it: the read that
				// follows then reports the client's status guard (see
				// ABodyThatACloseFoundByThePollEndsIsWhole).
				const char *guard = "Condition \"status != STATUS_BODY\" is true. Returned: PoolByteArray()";
				EXPECT_EQ(capture.count(), c.reports + (c.ends_by_close && capture.has(guard) ? 1u : 0u)) << capture.last();
			}
			EXPECT_EQ(log.code, c.code);
			EXPECT_EQ(log.body, c.body);
			EXPECT_EQ(req->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
		}
	}
	// The default limit of 8 ends the loop on the ninth redirect.
	EXPECT_TRUE(has_header("Location: /loop"));
}

// A threaded request when the system makes no thread (its call replaced,
// as a process limit refuses it) is refused at once; the node is not left
// busy, and the next request runs.
TEST_F(HTTPRequestTest, AThreadedRequestWithoutAThreadIsRefused) {
	req->set_use_threads(true);
	const auto saved = ThreadPosix::system_create;
	ThreadPosix::system_create = [](pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) { return EAGAIN; };
	ErrorCapture errors;
	const Error refused = req->request(url("/ok"));
	ThreadPosix::system_create = saved;
	EXPECT_EQ(refused, ERR_CANT_CREATE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].message, "No thread could be started for the request.");
	EXPECT_EQ(req->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);

	ASSERT_EQ(req->request(url("/ok")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.count, 1);
	EXPECT_EQ(log.code, 200);
	EXPECT_EQ(log.body, "hello");
}

TEST_F(HTTPRequestTest, RedirectKeepsRequestAndDropsCredentialsAcrossHosts) {
	PoolStringArray headers;
	headers.push_back("X-Game: 7");
	headers.push_back("Authorization: Bearer secret");
	headers.push_back("Proxy-Authorization: Basic c2VjcmV0");
	headers.push_back("Cookie: session=secret");
	const char *const credentials[] = { "Authorization:", "Proxy-Authorization:", "Cookie:" };
	ASSERT_EQ(req->request(url("/moved"), headers, true, HTTPClient::METHOD_POST, "payload"), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(log.code, 200);
	EXPECT_NE(log.body.find("POST /echo HTTP/1.1"), std::string::npos) << log.body;
	EXPECT_NE(log.body.find("X-Game: 7"), std::string::npos);
	EXPECT_NE(log.body.find("Authorization: Bearer secret"), std::string::npos);
	EXPECT_NE(log.body.find("payload"), std::string::npos);
	for (const char *c : credentials) {
		EXPECT_NE(log.body.find(c), std::string::npos) << c;
	}

	log.count = 0;
	ASSERT_EQ(req->request(url("/xhost"), headers, true, HTTPClient::METHOD_POST, "payload"), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.code, 200);
	EXPECT_NE(log.body.find("Host: localhost"), std::string::npos) << log.body;
	EXPECT_NE(log.body.find("X-Game: 7"), std::string::npos);
	EXPECT_EQ(log.body.find("Authorization"), std::string::npos);
	EXPECT_EQ(log.body.find("Cookie:"), std::string::npos);

	// Another port of the same host is another origin too.
	log.count = 0;
	ASSERT_EQ(req->request(url("/xport"), headers, true, HTTPClient::METHOD_POST, "payload"), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.code, 200);
	EXPECT_NE(log.body.find("Host: 127.0.0.1:"), std::string::npos) << log.body;
	EXPECT_EQ(log.body.find("Host: 127.0.0.1:" + std::to_string(port) + "\r\n"), std::string::npos) << log.body;
	EXPECT_NE(log.body.find("X-Game: 7"), std::string::npos);
	for (const char *c : credentials) {
		EXPECT_EQ(log.body.find(c), std::string::npos) << c << " in " << log.body;
	}

	log.count = 0;
	req->set_max_redirects(0);
	ASSERT_EQ(req->request(url("/moved")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.result, HTTPRequest::RESULT_REDIRECT_LIMIT_REACHED);
	EXPECT_EQ(log.code, 301);
	EXPECT_TRUE(has_header("Location: /echo"));
}

// A redirect from https to a plain http address is followed like any other,
// but the credentials the caller gave do not go out in the clear, even to
// the same host and port.
TEST_F(HTTPRequestTest, ARedirectFromTlsToPlainIsFollowedWithoutCredentials) {
	const auto saved = StreamPeerSSL::_create;
	StreamPeerSSL::_create = &PassThroughSSL::make;
	struct Restore {
		StreamPeerSSL *(*saved)();
		~Restore() { StreamPeerSSL::_create = saved; }
	} restore{ saved };
	PoolStringArray headers;
	headers.push_back("X-Game: 7");
	headers.push_back("Authorization: Bearer secret");
	headers.push_back("Cookie: session=secret");
	ASSERT_EQ(req->request("https://127.0.0.1:" + itos(port) + "/down", headers, false), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(log.code, 200);
	EXPECT_FALSE(req->is_parsed_ssl());
	EXPECT_NE(log.body.find("GET /echo HTTP/1.1"), std::string::npos) << log.body;
	EXPECT_NE(log.body.find("X-Game: 7"), std::string::npos) << log.body;
	EXPECT_EQ(log.body.find("Authorization"), std::string::npos) << log.body;
	EXPECT_EQ(log.body.find("Cookie:"), std::string::npos) << log.body;
}

// A body cut before its end, by the server's close or by a reset, ends the
// transfer as no success and with no body, with and without threads and
// over TLS too: counted whole, the part that came passed for the response.
// Only a body without a length ends with the stream, and then only with its
// orderly close. A sized body that the close cuts leaves the client
// disconnected when a read meets the close, which the node reports as no
// connection; a chunked one, also one cut inside a chunk, where a blocking
// read waits for the rest until the close comes, is a connection error.
TEST_F(HTTPRequestTest, ABodyCutBeforeItsEndIsNoSuccess) {
	const auto saved = StreamPeerSSL::_create;
	StreamPeerSSL::_create = &PassThroughSSL::make;
	struct Restore {
		StreamPeerSSL *(*saved)();
		~Restore() { StreamPeerSSL::_create = saved; }
	} restore{ saved };
	for (const char *scheme : { "http", "https" }) {
		for (bool threads : { false, true }) {
			req->set_use_threads(threads);
			for (const char *path : { "/cut/sized/close", "/cut/sized/reset", "/cut/chunked/close", "/cut/chunked/reset", "/cut/midchunk/close", "/cut/open/reset" }) {
				SCOPED_TRACE(std::string(scheme) + " " + path + (threads ? " threaded" : ""));
				log.count = 0;
				ErrorCapture capture; // a read after a poll that found the cut meets the status guard
				ASSERT_EQ(req->request(String(scheme) + "://127.0.0.1:" + itos(port) + path, PoolStringArray(), false), OK);
				ASSERT_TRUE(run());
				frame(); // a second signal would show here
				EXPECT_EQ(log.count, 1);
				if (std::string(path) == "/cut/sized/close") {
					// Either a read meets the close or a step's poll finds it first.
					EXPECT_TRUE(log.result == HTTPRequest::RESULT_CANT_CONNECT || log.result == HTTPRequest::RESULT_CONNECTION_ERROR) << log.result;
				} else {
					EXPECT_EQ(log.result, HTTPRequest::RESULT_CONNECTION_ERROR);
				}
				EXPECT_EQ(log.code, 0);
				EXPECT_EQ(log.body, "");
			}
		}
	}
}

// A body without a length ends with the close. Over TLS the transfer steps'
// polls leave the server's close notice to the read that meets it: a TLS
// layer whose poll met the notice reads as disconnected as one whose
// transport was cut. So the body is whole and a success, and no read meets
// the client's status guard.
TEST_F(HTTPRequestTest, ABodyThatTheCloseNoticeEndsIsWhole) {
	const auto saved = StreamPeerSSL::_create;
	StreamPeerSSL::_create = &PassThroughSSL::make;
	struct Restore {
		StreamPeerSSL *(*saved)();
		~Restore() {
			StreamPeerSSL::_create = saved;
			PassThroughSSL::peer_closed = false;
		}
	} restore{ saved };
	ErrorCapture capture;
	ASSERT_EQ(req->request("https://127.0.0.1:" + itos(port) + "/pause", PoolStringArray(), false), OK);
	ASSERT_TRUE(wait_for([&] { frame(); return req->get_downloaded_bytes() >= 20; }, 20000)) << "the 20 bytes of the body";
	PassThroughSSL::peer_closed = true;
	ASSERT_TRUE(run());
	EXPECT_EQ(log.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(log.code, 200);
	EXPECT_EQ(log.body, std::string(20, 'p'));
	EXPECT_EQ(capture.count(), 0u) << capture.last();
}

// A download goes to its own file, created or cut to nothing when the body
// starts, and what came in stays there when the transfer fails or is
// cancelled. A file named "<name>.part" beside it is nobody's business of the
// download and stays as it was.
TEST_F(HTTPRequestTest, DownloadsWriteTheirFileAndKeepWhatCameIn) {
	TempDir dir;
	const auto read = [&](const std::string &p_name) {
		std::ifstream in(dir.path(p_name), std::ios::binary);
		if (!in) {
			return std::string("<none>");
		}
		std::stringstream got;
		got << in.rdbuf();
		return got.str();
	};
	dir.write("old.bin", "old");
	dir.write("old.bin.part", "sibling");
	for (const char *name : { "new.bin", "old.bin" }) {
		SCOPED_TRACE(name);
		log.count = 0;
		req->set_download_file(dir.str(name));
		ASSERT_EQ(req->request(url("/chunked")), OK);
		ASSERT_TRUE(run());
		EXPECT_EQ(log.result, HTTPRequest::RESULT_SUCCESS);
		EXPECT_EQ(log.body, "");
		EXPECT_EQ(read(name), std::string(120, 'c'));
	}
	EXPECT_EQ(read("new.bin.part"), "<none>");
	EXPECT_EQ(read("old.bin.part"), "sibling");

	// Cancelled after the first 40 of 100 bytes: the file holds those 40,
	// whether or not a file had the name before.
	dir.write("kept.bin", "old");
	dir.write("kept.bin.part", "sibling");
	for (const char *name : { "cut.bin", "kept.bin" }) {
		SCOPED_TRACE(name);
		req->set_download_file(dir.str(name));
		ASSERT_EQ(req->request(url("/half")), OK);
		ASSERT_TRUE(wait_for([&] { frame(); return req->get_downloaded_bytes() >= 40; }, 20000)) << "the first 40 bytes";
		req->cancel_request();
		EXPECT_EQ(read(name), std::string(40, 'h'));
	}
	EXPECT_EQ(read("kept.bin.part"), "sibling");

	// Over the limit: the chunks written before the one past it stay.
	log.count = 0;
	req->set_download_file(dir.str("over.bin"));
	req->set_body_size_limit(50);
	ASSERT_EQ(req->request(url("/chunked")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.result, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED);
	EXPECT_EQ(read("over.bin"), std::string(80, 'c'));

	log.count = 0;
	req->set_body_size_limit(-1);
	req->set_download_file(dir.str("no/such/dir/x.bin"));
	ASSERT_EQ(req->request(url("/ok")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(log.result, HTTPRequest::RESULT_DOWNLOAD_FILE_CANT_OPEN);
	EXPECT_EQ(log.code, 200);
}

TEST_F(HTTPRequestTest, StalledServerTimesOutOnceAndCancelIsSilent) {
	for (bool threads : { false, true }) {
		SCOPED_TRACE(threads ? "threaded" : "frames");
		log.count = 0;
		req->set_use_threads(threads);
		req->set_timeout(1);
		const size_t stalls = stalled_requests();
		ASSERT_EQ(req->request(url("/stall")), OK);
		EXPECT_EQ(req->request(url("/ok")), ERR_BUSY);
		if (threads) {
			// The worker now waits inside the client for an answer that never
			// comes; the timeout must still end the request.
			ASSERT_TRUE(wait_for([&] { return stalled_requests() > stalls; }, 20000));
		}
		ASSERT_TRUE(run(0.4f));
		frame();
		EXPECT_EQ(log.count, 1);
		EXPECT_EQ(log.result, HTTPRequest::RESULT_TIMEOUT);
		EXPECT_EQ(log.code, 0);
		EXPECT_EQ(log.body, "");

		log.count = 0;
		req->set_timeout(0);
		ASSERT_EQ(req->request(url("/stall")), OK);
		frame();
		root()->remove_child(req); // leaving the tree cancels without a signal
		EXPECT_EQ(req->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
		root()->add_child(req);
		for (int i = 0; i < 5; i++) {
			frame();
		}
		EXPECT_EQ(log.count, 0);
	}
}

// A server that takes the request head and then reads nothing: the worker's
// write of a large body fills the socket buffers and waits; the timeout must
// still end the request, once and as a timeout.
TEST_F(HTTPRequestTest, ServerThatStopsReadingTimesOut) {
	req->set_use_threads(true);
	req->set_timeout(1);
	const String body = String(std::string(8 * 1024 * 1024, 'b').c_str()); // more than the loopback buffers hold
	ASSERT_EQ(req->request(url("/noread"), PoolStringArray(), true, HTTPClient::METHOD_POST, body), OK);
	ASSERT_TRUE(wait_for([&] { server->read_output(); return server->output.find("not reading") != std::string::npos; }, 20000));
	ASSERT_TRUE(run(0.4f));
	frame();
	EXPECT_EQ(log.count, 1);
	EXPECT_EQ(log.result, HTTPRequest::RESULT_TIMEOUT);
	EXPECT_EQ(req->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
}

// A method outside the client's table is taken, and the request the client
// then refuses to send ends the transfer as a connection error.
TEST_F(HTTPRequestTest, AnUnknownMethodEndsAsAConnectionError) {
	for (int method : { int(HTTPClient::METHOD_MAX), -1 }) {
		log.count = 0;
		ErrorCapture capture;
		ASSERT_EQ(req->request(url("/echo"), PoolStringArray(), true, method), OK) << method;
		ASSERT_TRUE(run()) << method;
		EXPECT_EQ(log.result, HTTPRequest::RESULT_CONNECTION_ERROR) << method;
		EXPECT_EQ(log.code, 0) << method;
		EXPECT_TRUE(capture.has("Index p_method = " + std::to_string(method) + " is out of bounds (METHOD_MAX = 9).")) << capture.last();
	}
}

TEST_F(HTTPRequestTest, UrlRulesAndGuards) {
	struct UrlCase {
		const char *url;
		Error err;
		const char *host;
		int port;
		const char *path;
		bool ssl;
	};
	struct Refused {
		const char *url;
		const char *report;
	};
	const char *const bad_port = "Condition \"port < 1 || port > 65535\" is true. Returned: ERR_INVALID_PARAMETER";
	const Refused refused[] = {
		{ "ftp://host/", "Method failed. Returning: ERR_INVALID_PARAMETER" },
		{ "host/path", "Method failed. Returning: ERR_INVALID_PARAMETER" },
		{ "http://", "Condition \"url.length() < 1\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ "http://host:0/", bad_port },
		{ "http://host:65536/", bad_port },
		{ "http://host:/", bad_port },
	};
	{
		ErrorCapture capture;
		for (const Refused &r : refused) {
			EXPECT_EQ(req->request(r.url), ERR_INVALID_PARAMETER) << r.url;
			EXPECT_EQ(capture.last(), r.report) << r.url;
			EXPECT_EQ(capture.errors.back().function, "_parse_url") << r.url;
		}
	}
	frame();
	EXPECT_EQ(log.count, 0);
	// Parsing of accepted URLs, seen through a request to a closed port.
	const UrlCase ok[] = {
		{ "HTTPS://LocalHost/Path", OK, "LocalHost", 443, "/Path", true },
		{ "http://localhost", OK, "localhost", 80, "/", false },
		{ "http://localhost:8080/a?b=1", OK, "localhost", 8080, "/a?b=1", false },
		{ "http://localhost/a:b", OK, "localhost", 80, "/a:b", false },
		{ "http://127.0.0.1:1/", OK, "127.0.0.1", 1, "/", false },
		{ "http://127.0.0.1:65535/", OK, "127.0.0.1", 65535, "/", false },
	};
	for (const UrlCase &c : ok) {
		req->request(c.url);
		EXPECT_EQ(req->get_parsed_host(), String(c.host)) << c.url;
		EXPECT_EQ(req->get_parsed_port(), c.port) << c.url;
		EXPECT_EQ(req->get_parsed_path(), String(c.path)) << c.url;
		EXPECT_EQ(req->is_parsed_ssl(), c.ssl) << c.url;
		req->cancel_request();
	}
	EXPECT_EQ(req->get_max_redirects(), 8);
	EXPECT_EQ(req->get_download_chunk_size(), 4096);
	req->set_download_chunk_size(255);
	EXPECT_EQ(req->get_download_chunk_size(), 4096);
	req->set_download_chunk_size(16777216);
	EXPECT_EQ(req->get_download_chunk_size(), 16777216);
	req->set_timeout(-1);
	EXPECT_EQ(req->get_timeout(), 0);

	// Settings hold still while a request runs, on the main thread or on a
	// worker, and a client in use is what the refusal names.
	for (bool threads : { false, true }) {
		SCOPED_TRACE(threads ? "threaded" : "frames");
		req->set_use_threads(threads);
		const size_t stalls = stalled_requests();
		ASSERT_EQ(req->request(url("/stall")), OK);
		ASSERT_TRUE(wait_for([&] { frame(); return stalled_requests() > stalls; }, 20000)) << "the server to take the request";
		ASSERT_NE(req->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
		{
			ErrorCapture capture;
			req->set_body_size_limit(5);
			req->set_use_threads(!threads);
			const char *busy = "Condition \"get_http_client_status() != HTTPClient::STATUS_DISCONNECTED\" is true.";
			ASSERT_EQ(capture.count(), 2u) << capture.last();
			EXPECT_TRUE(capture.has_from("set_body_size_limit", busy)) << capture.last();
			EXPECT_TRUE(capture.has_from("set_use_threads", busy)) << capture.last();
		}
		EXPECT_EQ(req->get_body_size_limit(), -1);
		EXPECT_EQ(req->is_using_threads(), threads);
		req->cancel_request();
	}
	req->set_use_threads(false);

	HTTPRequest *outside = memnew(HTTPRequest);
	EXPECT_EQ(outside->request(url("/ok")), ERR_UNCONFIGURED);
	memdelete(outside);
}

// The transfer settings follow the client's status alone while a request
// runs on the main thread: a request whose host is empty fails to connect at
// once and stays busy, with its client disconnected, until its completion
// runs at the end of the frame, and the settings change meanwhile. While a
// worker is there they are refused with a disconnected client too (here the
// worker fails to connect and waits for its completion to join it): the
// worker reads them, and a mode switched off under it would leave it running
// after the cancel.
TEST_F(HTTPRequestTest, SettingsHoldStillOnlyForAClientInUseOrAWorker) {
	const struct {
		bool threads;
		const char *url;
		bool taken;
	} cases[] = { { false, "http://:8080/", true }, { true, "http://:8080/", false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.threads ? "threaded " : "") + c.url);
		req->set_use_threads(c.threads);
		req->set_body_size_limit(-1);
		req->set_download_file("");
		req->set_download_chunk_size(4096);
		log.count = 0;
		ErrorCapture capture;
		const Error started = req->request(c.url);
		EXPECT_EQ(started, c.threads ? OK : ERR_CANT_CONNECT);
		ASSERT_EQ(req->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
		if (c.threads) {
			// The worker reports its failed connection on its own thread:
			// wait for that report (read under the reports' lock) before
			// counting the setters' own.
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
			bool reported = false;
			while (!reported && std::chrono::steady_clock::now() < deadline) {
				_global_lock();
				reported = capture.count() > 0;
				_global_unlock();
				if (!reported) {
					std::this_thread::yield();
				}
			}
			ASSERT_TRUE(reported) << "no report of the worker's failed connection within 30 s";
		}
		capture.clear();
		req->set_body_size_limit(5);
		req->set_download_file("user://settings_hold.bin");
		req->set_download_chunk_size(512);
		req->set_use_threads(!c.threads);
		ASSERT_EQ(capture.count(), c.taken ? 0u : 4u) << capture.last();
		for (const CapturedError &e : capture.errors) {
			EXPECT_EQ(e.error, "Condition \"thread\" is true.") << e.function;
			EXPECT_EQ(e.message, "A request runs on a thread of its own, which reads this setting.") << e.function;
		}
		EXPECT_EQ(req->get_body_size_limit(), c.taken ? 5 : -1);
		EXPECT_EQ(req->get_download_file(), String(c.taken ? "user://settings_hold.bin" : ""));
		EXPECT_EQ(req->get_download_chunk_size(), c.taken ? 512 : 4096);
		EXPECT_EQ(req->is_using_threads(), c.taken ? !c.threads : c.threads);
		ASSERT_TRUE(run());
		EXPECT_EQ(log.count, 1);
		EXPECT_EQ(log.result, HTTPRequest::RESULT_CANT_CONNECT);
	}
	req->set_use_threads(false);
	req->set_body_size_limit(-1);
	req->set_download_file("");
	req->set_download_chunk_size(4096);
}

} // namespace

} // namespace QV_TEST_UNIT
