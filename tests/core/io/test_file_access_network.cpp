// The remote file system client against a small file server of the test's
// own on 127.0.0.1: the handshake, paged reads with read-ahead, queries,
// and what a lost connection or a server that breaks the protocol does to
// waiting and later callers (an error, never a hang).

#include "core/io/file_access_network.h"
#include "core/io/ip.h"
#include "tests/core/io/net/raw_tcp_peer.h"
#include "tests/support/error_capture.h"
#include "tests/support/refusing_port.h"
#include "tests/support/remote_fs_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef RemoteFSRequest Request;
typedef RemoteFSTestServer TestServer;

std::string pattern(size_t p_n) {
	std::string out;
	for (size_t i = 0; i < p_n; i++) {
		out += (char)(i * 31 + i / 1000);
	}
	return out;
}

std::string read_n(FileAccess &p_f, int p_n) {
	std::string out(p_n, '\0');
	int got = p_f.get_buffer((uint8_t *)&out[0], p_n);
	out.resize(got < 0 ? 0 : got);
	return out;
}

// A client connected to a started server.
struct Remote {
	TestServer server;
	FileAccessNetworkClient client;
	Error connected = FAILED;
	explicit Remote(int p_page_size = 1000, int p_read_ahead = 4, const char *p_password = "secret", int p_timeout = 30000) {
		server.expected_password = "secret";
		server.start();
		client.set_page_settings(p_page_size, p_read_ahead);
		client.set_timeout(p_timeout);
		connected = client.connect("127.0.0.1", server.port, p_password);
	}
};

} // namespace

TEST(FileAccessNetwork, ReadsPagesWithReadAhead) {
	Remote r;
	ASSERT_EQ(r.connected, OK);
	EXPECT_EQ(r.server.password(), "secret");
	const std::string data = pattern(10 * 1000);
	r.server.files["res://ten.bin"] = data;

	FileAccessNetwork f;
	ASSERT_EQ(f._open("res://ten.bin", FileAccess::READ), OK);
	EXPECT_EQ(f.get_len(), 10000u);
	EXPECT_EQ(f.get_8(), (uint8_t)data[0]);
	EXPECT_EQ(r.server.block_offsets(4), (std::vector<uint64_t>{ 0, 1000, 2000, 3000 }));
	f.seek(1000);
	EXPECT_EQ(read_n(f, 10), data.substr(1000, 10));
	EXPECT_EQ(r.server.block_offsets(5), (std::vector<uint64_t>{ 0, 1000, 2000, 3000, 4000 }));
	for (const Request &q : r.server.log()) {
		if (q.code == 1) {
			EXPECT_EQ(q.size, 1000u); // always a whole page
		}
	}

	f.seek(0);
	EXPECT_EQ(read_n(f, 20000), data);
	// Every page was asked for once.
	EXPECT_EQ(r.server.block_offsets(10), (std::vector<uint64_t>{ 0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000 }));
	EXPECT_TRUE(f.eof_reached());
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	f.seek(3);
	EXPECT_FALSE(f.eof_reached());
	f.seek(20000);
	EXPECT_EQ(f.get_position(), 10000u);
	EXPECT_TRUE(f.eof_reached());

	EXPECT_TRUE(f.file_exists("res://ten.bin"));
	EXPECT_FALSE(f.file_exists("res://nothing"));
	EXPECT_EQ(f._get_modified_time("res://ten.bin"), 1234567u);

	FileAccessNetwork g;
	EXPECT_EQ(g._open("res://nothing", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(g.is_open());
}

TEST(FileAccessNetwork, PageCountsAtTheEdges) {
	struct Case {
		size_t size;
		int read_ahead;
		std::vector<uint64_t> first_requests; // after reading byte 0
	};
	const std::vector<Case> cases = {
		{ 0, 4, {} },
		{ 2000, 4, { 0, 1000 } }, // exactly two pages
		{ 1001, 4, { 0, 1000 } }, // the second holds one byte
		{ 5000, 0, { 0 } }, // no read-ahead still asks for the page it needs
		{ 5000, 1, { 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		Remote r(1000, c.read_ahead);
		ASSERT_EQ(r.connected, OK);
		const std::string data = pattern(c.size);
		r.server.files["res://f"] = data;
		FileAccessNetwork f;
		ASSERT_EQ(f._open("res://f", FileAccess::READ), OK);
		const uint8_t first = f.get_8();
		EXPECT_TRUE(f.file_exists("res://f")); // answered after the block requests were read
		EXPECT_EQ(r.server.block_offsets(c.first_requests.size()), c.first_requests);
		if (c.size == 0) {
			EXPECT_EQ(first, 0);
			EXPECT_TRUE(f.eof_reached());
			continue;
		}
		f.seek(0);
		EXPECT_EQ(read_n(f, (int)c.size + 5), data);
	}
}

// Each file asks for the page settings in force when it is made, so a
// project read from the server (or a script) sets how later files page.
struct PageSettings {
	static int page_size;
	static int read_ahead;
	static void lookup(int &r_page_size, int &r_read_ahead) {
		r_page_size = page_size;
		r_read_ahead = read_ahead;
	}
};
int PageSettings::page_size = 0;
int PageSettings::read_ahead = 0;

TEST(FileAccessNetwork, EachFileAsksForThePageSettingsInForce) {
	Remote r(1000, 4);
	ASSERT_EQ(r.connected, OK);
	r.server.files["res://f"] = pattern(3000);
	r.client.set_page_settings_lookup(PageSettings::lookup);
	struct Case {
		int page_size;
		int read_ahead;
		std::vector<uint64_t> first_requests; // after reading byte 0
	};
	const Case cases[] = {
		{ 500, 2, { 0, 500 } },
		{ 1500, 4, { 0, 1500 } },
		{ 0, 0, { 0 } }, // at least one byte, one page
	};
	size_t seen = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.page_size);
		PageSettings::page_size = c.page_size;
		PageSettings::read_ahead = c.read_ahead;
		FileAccessNetwork f;
		ASSERT_EQ(f._open("res://f", FileAccess::READ), OK);
		f.get_8();
		std::vector<uint64_t> offsets = r.server.block_offsets(seen + c.first_requests.size());
		offsets.erase(offsets.begin(), offsets.begin() + seen);
		EXPECT_EQ(offsets, c.first_requests);
		seen += c.first_requests.size();
		f.close();
	}
	std::vector<uint64_t> sizes;
	for (const Request &q : r.server.log()) {
		if (q.code == 1) {
			sizes.push_back(q.size);
		}
	}
	EXPECT_EQ(sizes, (std::vector<uint64_t>{ 500, 500, 1500, 1500, 1 }));
}

TEST(FileAccessNetwork, HandshakeAndRefusals) {
	{
		// A refused password fails without a report of its own (start-up says it).
		ErrorCapture capture;
		Remote r(1000, 4, "wrong");
		EXPECT_EQ(r.connected, ERR_INVALID_PARAMETER);
		EXPECT_EQ(r.server.password(), "wrong");
		EXPECT_EQ(capture.count(), 0u) << capture.last();
	}
	{
		ErrorCapture capture;
		Remote r(1000, 4, "");
		EXPECT_EQ(r.connected, ERR_INVALID_PARAMETER);
		EXPECT_EQ(r.server.password(), "");
	}
	{
		// Nothing listens on the port.
		RefusingPort closed;
		FileAccessNetworkClient client;
		ErrorCapture capture;
		EXPECT_EQ(client.connect("127.0.0.1", closed.port), ERR_CANT_CONNECT);
		// Port 0 is tried like any other, and refused by the system.
		EXPECT_EQ(client.connect("127.0.0.1", 0), ERR_CANT_CONNECT);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
	}
	{
		// A port past 65535 is refused, not cut to 16 bits onto another one
		// (here the port of a server that would answer).
		TestServer server;
		server.expected_password = "secret";
		server.start();
		FileAccessNetworkClient client;
		ErrorCapture capture;
		EXPECT_EQ(client.connect("127.0.0.1", 65536 + server.port, "secret"), ERR_INVALID_PARAMETER);
		EXPECT_TRUE(capture.has("Condition \"p_port < 0 || p_port > 65535\" is true. Returned: ERR_INVALID_PARAMETER")) << capture.last();
		EXPECT_EQ(client.connect("127.0.0.1", server.port - 65536, "secret"), ERR_INVALID_PARAMETER);
	}

	Remote r;
	ASSERT_EQ(r.connected, OK);
	FileAccessNetwork f;
	ErrorCapture capture;
	EXPECT_EQ(f._open("res://x", FileAccess::WRITE), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last(), "Condition \"p_mode_flags != READ\" is true. Returned: ERR_UNAVAILABLE");
	EXPECT_TRUE(r.server.log().empty()); // nothing was sent
	f.store_8(1);
	EXPECT_EQ(capture.last(), "Method failed.");
	EXPECT_EQ(f._set_unix_permissions("res://x", 0644), ERR_UNAVAILABLE);

	// The server's error codes are its own: an open's status comes back as sent.
	r.server.on_request = [&](const Request &q) {
		if (q.code != 0) {
			return false;
		}
		r.server.put(TestServer::le32(q.id) + TestServer::le32(0) + TestServer::le32(100));
		return true;
	};
	FileAccessNetwork odd;
	EXPECT_EQ(odd._open("res://odd", FileAccess::READ), Error(100));
	EXPECT_FALSE(odd.is_open());
}

namespace {

// A resolver that answers a name the way a dual-stack host does: its IPv6
// loopback first, the IPv4 one when asked for IPv4.
class DualStackResolver : public IP {
protected:
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override {
		return IP_Address(p_type == TYPE_IPV4 ? "127.0.0.1" : "::1");
	}

public:
	void get_local_interfaces(Map<String, Interface_Info> *) const override {}
};

} // namespace

// Run alone in a process of its own (the resolver can be replaced only for
// a whole process), started by the test below.
TEST(FileAccessNetworkChild, DISABLED_ANameIsTriedAtTheAddressItResolvesTo) {
	memnew(DualStackResolver); // this process's resolver from now on
	TestServer server;
	server.expected_password = "secret";
	ASSERT_TRUE(server.start());
	FileAccessNetworkClient client;
	client.set_timeout(10000);
	ErrorCapture capture;
	EXPECT_NE(client.connect("localhost", server.port, "secret"), OK);
	EXPECT_EQ(server.password(), ""); // nothing reached the server
}

// The name resolves to an address with no server (it listens on 127.0.0.1
// only): that one address is tried, and the connection fails. The child is
// a fresh run of this program, not a fork that goes on: a forked copy of a
// threaded process must not start threads (the sanitizers refuse it, and a
// lock another thread held at the fork stays held).
TEST(FileAccessNetwork, ANameIsTriedAtTheAddressItResolvesTo) {
	char exe[4096];
	const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	ASSERT_GT(n, 0);
	exe[n] = 0;
	char also[] = "--gtest_also_run_disabled_tests";
	char filter[] = "--gtest_filter=FileAccessNetworkChild.DISABLED_ANameIsTriedAtTheAddressItResolvesTo";
	char *argv[] = { exe, also, filter, nullptr };
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		execv(exe, argv);
		_exit(127);
	}
	int status = -1;
	bool ended = wait_for([&]() { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
	if (!ended) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
	EXPECT_TRUE(ended);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(FileAccessNetwork, ALostConnectionFailsPendingAndLaterCalls) {
	Remote r;
	ASSERT_EQ(r.connected, OK);
	r.server.files["res://f"] = pattern(5000);
	// The server hangs up instead of sending the first block.
	r.server.on_request = [&](const Request &q) {
		if (q.code == 1) {
			r.server.hang_up();
			return true;
		}
		return false;
	};
	FileAccessNetwork f;
	ASSERT_EQ(f._open("res://f", FileAccess::READ), OK);
	ErrorCapture capture;
	uint8_t buf[100];
	EXPECT_EQ(f.get_buffer(buf, 100), 0);
	EXPECT_EQ(f.get_error(), ERR_CONNECTION_ERROR);
	EXPECT_TRUE(r.client.is_connection_lost());
	ASSERT_GE(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].error.find("The connection to the remote file system was lost: "), 0u);

	EXPECT_EQ(f.get_buffer(buf, 100), 0);
	EXPECT_EQ(f.get_error(), ERR_CONNECTION_ERROR);
	FileAccessNetwork g;
	EXPECT_EQ(g._open("res://f", FileAccess::READ), ERR_CONNECTION_ERROR);
	EXPECT_FALSE(g.file_exists("res://f"));
}

TEST(FileAccessNetwork, ASilentServerTimesOut) {
	{
		// A server that takes the connection and never answers the password
		// (it is never even accepted here) fails the connect in time, with
		// nothing said (start-up says it).
		RawTcpPeer silent;
		FileAccessNetworkClient client;
		client.set_timeout(200);
		ErrorCapture capture;
		EXPECT_EQ(client.connect("127.0.0.1", silent.port, "secret"), ERR_CONNECTION_ERROR);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
	}
	Remote r(1000, 4, "secret", 200);
	ASSERT_EQ(r.connected, OK);
	r.server.files["res://f"] = "abc";
	r.server.on_request = [](const Request &) { return true; }; // never answers
	FileAccessNetwork f;
	ErrorCapture capture;
	EXPECT_EQ(f._open("res://f", FileAccess::READ), ERR_CONNECTION_ERROR);
	EXPECT_TRUE(r.client.is_connection_lost());
	EXPECT_TRUE(capture.has("The connection to the remote file system was lost: the server did not answer in time.")) << capture.last();
}

// A server that answers the open and then stops sending the blocks asked
// for: the read ends within the client's time-out with the bytes that came,
// the connection lost and the file named, also while the server goes on
// answering another thread's queries (each answer starts the client
// thread's own wait afresh, so only the reader's wait can run out).
TEST(FileAccessNetwork, APageThatNeverComesTimesOut) {
	struct Case {
		const char *name;
		int blocks_sent; // block requests answered before the server goes silent on them
		bool queries_answered; // another thread asks again as soon as it is answered
	};
	const Case cases[] = {
		{ "no block, nothing else asked", 0, false },
		{ "no block, queries answered", 0, true },
		{ "stops mid-file, queries answered", 1, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Remote r(1000, 1, "secret", 2000);
		ASSERT_EQ(r.connected, OK);
		const std::string data = pattern(3000);
		r.server.files["res://f"] = data;
		std::atomic<int> blocks{ 0 };
		r.server.on_request = [&](const Request &q) { return q.code == 1 && blocks++ >= c.blocks_sent; };
		FileAccessNetwork f;
		ASSERT_EQ(f._open("res://f", FileAccess::READ), OK);
		ErrorCapture capture;
		std::string got;
		std::atomic<bool> read_done{ false };
		std::thread reader([&]() {
			got = read_n(f, 3000);
			read_done = true;
		});
		std::thread querier([&]() {
			if (!c.queries_answered) {
				return;
			}
			FileAccessNetwork q;
			const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
			while (!read_done && std::chrono::steady_clock::now() < until) {
				q.file_exists("res://f");
			}
		});
		const bool in_time = wait_for([&]() { return read_done.load(); }, 5000);
		querier.join();
		reader.join(); // the queries have stopped: the client thread's own wait runs out
		EXPECT_TRUE(in_time) << "the read waited for its page past the time-out";
		EXPECT_EQ(got, data.substr(0, 1000 * c.blocks_sent));
		EXPECT_EQ(f.get_error(), ERR_CONNECTION_ERROR);
		EXPECT_TRUE(r.client.is_connection_lost());
		EXPECT_TRUE(capture.has("The remote file \"res://f\" could not be read: the connection was lost.")) << capture.last();
		if (c.queries_answered) {
			EXPECT_TRUE(capture.has("The connection to the remote file system was lost: the server did not send a page of \"res://f\" in time.")) << capture.last();
		}
		FileAccessNetwork g;
		EXPECT_EQ(g._open("res://f", FileAccess::READ), ERR_CONNECTION_ERROR);
	}
}

// A server that never answers one open or query while it goes on serving
// another thread's reads of another file: each of those replies starts the
// client thread's own wait afresh, so only the caller's wait can run out.
// It ends within the client's time-out, failing as a lost connection does
// and naming the request and its path.
TEST(FileAccessNetwork, AReplyThatNeverComesTimesOut) {
	struct Case {
		const char *name;
		uint32_t code; // of the request the server leaves unanswered
		std::function<bool(FileAccessNetwork &)> call; // true when it failed as a lost connection does
		const char *report;
	};
	const Case cases[] = {
		{ "open", 0, [](FileAccessNetwork &f) { return f._open("res://g", FileAccess::READ) == ERR_CONNECTION_ERROR && !f.is_open(); },
				"The connection to the remote file system was lost: the server did not answer the open of \"res://g\" in time." },
		{ "file exists", 3, [](FileAccessNetwork &f) { return !f.file_exists("res://g"); },
				"The connection to the remote file system was lost: the server did not answer the file-exists query for \"res://g\" in time." },
		{ "modified time", 4, [](FileAccessNetwork &f) { return f._get_modified_time("res://g") == 0; },
				"The connection to the remote file system was lost: the server did not answer the modified-time query for \"res://g\" in time." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Remote r(1000, 1, "secret", 2000);
		ASSERT_EQ(r.connected, OK);
		const std::string data = pattern(3000);
		r.server.files["res://f"] = data;
		r.server.files["res://g"] = "exists";
		r.server.on_request = [&](const Request &q) { return q.code == c.code && q.path == "res://g"; };
		ErrorCapture capture;
		std::atomic<bool> call_done{ false };
		bool failed = false;
		std::thread caller([&]() {
			FileAccessNetwork f;
			failed = c.call(f);
			call_done = true;
		});
		std::atomic<int> reads_served{ 0 };
		std::thread reader([&]() {
			const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
			while (!call_done && std::chrono::steady_clock::now() < until) {
				FileAccessNetwork o;
				if (o._open("res://f", FileAccess::READ) == OK && read_n(o, 3000) == data) {
					reads_served++;
				}
			}
		});
		const bool in_time = wait_for([&]() { return call_done.load(); }, 5000);
		reader.join();
		caller.join(); // the reads have stopped: the client thread's own wait runs out
		EXPECT_TRUE(in_time) << "the call waited for its reply past the time-out";
		EXPECT_GT(reads_served.load(), 0); // the other file was served meanwhile
		EXPECT_TRUE(failed);
		EXPECT_TRUE(r.client.is_connection_lost());
		EXPECT_TRUE(capture.has(c.report)) << capture.last();
		FileAccessNetwork g;
		EXPECT_EQ(g._open("res://f", FileAccess::READ), ERR_CONNECTION_ERROR);
	}
}

TEST(FileAccessNetwork, AServerThatStopsReadingTimesOut) {
	// The server takes the password and then reads nothing more: a request
	// larger than every buffer between the two cannot go out in time.
	RawTcpPeer raw;
	std::thread server([&]() {
		if (raw.accept_one() && raw.wait_received(std::string("\x06\0\0\0secret", 10))) {
			raw.send(std::string(4, '\0'));
		}
	});
	FileAccessNetworkClient client;
	client.set_timeout(200);
	const Error connected = client.connect("127.0.0.1", raw.port, "secret");
	server.join();
	ASSERT_EQ(connected, OK);
	FileAccessNetwork f;
	ErrorCapture capture;
	EXPECT_EQ(f._open(String(("res://" + std::string(8 << 20, 'x')).c_str()), FileAccess::READ), ERR_CONNECTION_ERROR);
	EXPECT_TRUE(client.is_connection_lost());
	EXPECT_TRUE(capture.has("The connection to the remote file system was lost: a request could not be sent."));
	FileAccessNetwork g;
	EXPECT_FALSE(g.file_exists("res://x"));
}

TEST(FileAccessNetwork, ClosingTheClientWakesAReplyWaitedForOnAnotherThread) {
	// No reply ever comes and the time limit is far away: closing the client
	// must end the client thread's wait and the caller's at once.
	TestServer server;
	server.expected_password = "secret";
	server.start();
	server.on_request = [](const Request &) { return true; }; // never answers
	FileAccessNetworkClient *client = memnew(FileAccessNetworkClient);
	client->set_timeout(10 * 60 * 1000);
	ASSERT_EQ(client->connect("127.0.0.1", server.port, "secret"), OK);
	FileAccessNetwork *f = memnew(FileAccessNetwork);
	bool exists = true;
	std::thread caller([&]() { exists = f->file_exists("res://x"); });
	// The client thread waits for the reply once the server has the request.
	EXPECT_TRUE(wait_for([&]() { return !server.log().empty(); }));
	ErrorCapture capture;
	memdelete(client);
	caller.join();
	EXPECT_FALSE(exists);
	memdelete(f);
}

// A file made on another thread while the client is freed: it has found
// the client and asks for the page settings (which come from above this
// layer and may take their time) when the client goes. It must not reach
// the freed client afterwards, and its calls fail instead.
struct LookupDuringFree {
	static std::mutex lock;
	static std::condition_variable changed;
	static bool asked; // the file is inside the lookup
	static bool freed; // the client is gone
	static void lookup(int &, int &) {
		std::unique_lock<std::mutex> g(lock);
		asked = true;
		changed.notify_all();
		changed.wait_for(g, std::chrono::seconds(20), []() { return freed; });
	}
};
std::mutex LookupDuringFree::lock;
std::condition_variable LookupDuringFree::changed;
bool LookupDuringFree::asked = false;
bool LookupDuringFree::freed = false;

TEST(FileAccessNetwork, FreeingTheClientWhileAFileIsMadeOrReadLeavesItUnreached) {
	{
		TestServer server;
		server.expected_password = "secret";
		server.start();
		LookupDuringFree::asked = false;
		LookupDuringFree::freed = false;
		FileAccessNetworkClient *client = memnew(FileAccessNetworkClient);
		ASSERT_EQ(client->connect("127.0.0.1", server.port, "secret"), OK);
		client->set_page_settings_lookup(LookupDuringFree::lookup);
		Error opened = OK;
		std::thread maker([&]() {
			FileAccessNetwork f;
			ErrorCapture capture; // the open's report of the missing client
			opened = f._open("res://f", FileAccess::READ);
		});
		{
			std::unique_lock<std::mutex> g(LookupDuringFree::lock);
			EXPECT_TRUE(LookupDuringFree::changed.wait_for(g, std::chrono::seconds(20), []() { return LookupDuringFree::asked; }));
		}
		memdelete(client);
		{
			std::lock_guard<std::mutex> g(LookupDuringFree::lock);
			LookupDuringFree::freed = true;
		}
		LookupDuringFree::changed.notify_all();
		maker.join();
		EXPECT_NE(opened, OK);
		EXPECT_TRUE(server.log().empty()); // nothing was sent for it
	}
	{
		// A thread reads a file over and over (its pages held, so every read
		// goes through the client without waiting on the server) while the
		// client is freed: the reads then fail as with a lost connection.
		TestServer server;
		server.expected_password = "secret";
		server.start();
		server.files["res://f"] = pattern(2000);
		FileAccessNetworkClient *client = memnew(FileAccessNetworkClient);
		client->set_page_settings(100, 2);
		ASSERT_EQ(client->connect("127.0.0.1", server.port, "secret"), OK);
		FileAccessNetwork *f = memnew(FileAccessNetwork);
		ASSERT_EQ(f->_open("res://f", FileAccess::READ), OK);
		std::atomic<int> rounds{ 0 };
		std::atomic<bool> read_done{ false };
		std::thread reader([&]() {
			const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
			while (std::chrono::steady_clock::now() < until) {
				f->seek(0);
				if (read_n(*f, 2000).size() != 2000) {
					break;
				}
				rounds++;
			}
			read_done = true;
		});
		EXPECT_TRUE(wait_for([&]() { return rounds.load() >= 3; })); // every page has come
		ErrorCapture capture; // the reader's report of the failed read
		memdelete(client);
		EXPECT_TRUE(wait_for([&]() { return read_done.load(); }, 5000)) << "the reads went on without the client";
		reader.join();
		EXPECT_EQ(f->get_error(), ERR_CONNECTION_ERROR);
		memdelete(f);
	}
}

TEST(FileAccessNetwork, BlocksThatCannotBeThePageAsked) {
	struct Case {
		const char *name;
		std::function<std::string(TestServer &, const Request &)> reply; // for the first block request
		bool connection_survives;
	};
	const std::vector<Case> cases = {
		{ "wrong size", [](TestServer &s, const Request &q) { return s.block(q.id, q.offset, "short"); }, true },
		{ "unasked page", [](TestServer &s, const Request &q) { return s.block(q.id, q.offset + 1000 * 7, std::string(1000, 'x')); }, false },
		{ "misaligned offset", [](TestServer &s, const Request &q) { return s.block(q.id, q.offset + 3, std::string(1000, 'x')); }, false },
		{ "count no page can have", [](TestServer &s, const Request &q) { return TestServer::le32(q.id) + TestServer::le32(1) + TestServer::le64(q.offset) + TestServer::le32(0xFFFFFFF0); }, false },
		{ "reply nobody asked for", [](TestServer &s, const Request &q) { return TestServer::le32(q.id) + TestServer::le32(2) + TestServer::le32(1); }, false },
		{ "reply of an unknown kind", [](TestServer &s, const Request &q) { return TestServer::le32(q.id) + TestServer::le32(4); }, false },
		{ "reply for an unknown id", [](TestServer &s, const Request &q) { return TestServer::le32(999) + TestServer::le32(3) + TestServer::le64(1); }, false },
		{ "block for an unknown id", [](TestServer &s, const Request &q) { return s.block(999, 0, std::string(1000, 'x')) + s.block(q.id, q.offset, std::string(1000, 'y')); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A reply the server owes ends the wait for it in 2 s.
		std::unique_ptr<Remote> remote(new Remote(1000, 1, "secret", 2000));
		Remote &r = *remote;
		ASSERT_EQ(r.connected, OK);
		r.server.files["res://f"] = std::string(10000, 'y');
		bool first = true;
		r.server.on_request = [&](const Request &q) {
			if (q.code != 1 || !first) {
				return false;
			}
			first = false;
			r.server.put(c.reply(r.server, q));
			return true;
		};
		FileAccessNetwork f;
		ASSERT_EQ(f._open("res://f", FileAccess::READ), OK);
		ErrorCapture capture;
		// The read runs beside the test: a block taken as the answer to the
		// page leaves no reply owed, and the reader waits for the page until
		// the 2 s time-out. Should that wait outlast the test's limit,
		// closing the client ends it.
		std::string got;
		std::atomic<bool> read_done{ false };
		std::thread reader([&]() {
			got = read_n(f, 10);
			read_done = true;
		});
		if (!wait_for([&]() { return read_done.load(); }, 5000)) {
			ADD_FAILURE() << "the read still waits for its page";
			remote.reset();
			reader.join();
			continue;
		}
		reader.join();
		EXPECT_EQ(got, "");
		EXPECT_EQ(f.get_error(), c.connection_survives ? ERR_FILE_CORRUPT : ERR_CONNECTION_ERROR);
		EXPECT_EQ(r.client.is_connection_lost(), !c.connection_survives);
		if (std::string(c.name) == "reply for an unknown id") {
			EXPECT_TRUE(capture.has_from("_thread_func", "Condition \"!accesses.has(id)\" is true.")) << capture.last();
			// That report is the only one: the loss it causes adds none.
			for (const CapturedError &e : capture.errors) {
				EXPECT_EQ(e.error.find("The connection to the remote file system was lost"), std::string::npos) << e.error;
			}
		}
		if (c.connection_survives) {
			EXPECT_TRUE(capture.has_from("_set_block", "Condition \"p_block.size() != page_size\" is true.")) << capture.last();
			FileAccessNetwork g;
			ASSERT_EQ(g._open("res://f", FileAccess::READ), OK);
			EXPECT_EQ(read_n(g, 3), "yyy");
		}
	}
}

// A reply of a kind the client does not know, to a request that waits for
// one: its length is unknown, so nothing after it can be read in step and
// the connection ends; a later open fails instead of being answered by
// whatever bytes follow.
TEST(FileAccessNetwork, AReplyOfAnUnknownKindToAnOpenEndsTheConnection) {
	Remote r;
	ASSERT_EQ(r.connected, OK);
	r.server.files["res://f"] = "abc";
	bool first = true;
	r.server.on_request = [&](const Request &q) {
		if (q.code != 0 || !first) {
			return false;
		}
		first = false;
		r.server.put(TestServer::le32(q.id) + TestServer::le32(9) + TestServer::le32(0));
		return true;
	};
	FileAccessNetwork f;
	ErrorCapture capture;
	EXPECT_EQ(f._open("res://f", FileAccess::READ), ERR_CONNECTION_ERROR);
	EXPECT_TRUE(r.client.is_connection_lost());
	bool refused = false;
	for (const CapturedError &e : capture.errors) {
		refused = refused || e.message == "A reply of an unknown kind came.";
	}
	EXPECT_TRUE(refused) << capture.last();
	FileAccessNetwork g;
	EXPECT_EQ(g._open("res://f", FileAccess::READ), ERR_CONNECTION_ERROR);
}

TEST(FileAccessNetwork, LateBlocksOfAClosedFileAreDropped) {
	Remote r(1000, 4);
	ASSERT_EQ(r.connected, OK);
	r.server.files["res://f"] = pattern(10000);
	// Blocks after the first are held back until the file is closed.
	std::vector<Request> held;
	r.server.on_request = [&](const Request &q) {
		if (q.code == 1 && q.offset > 0) {
			held.push_back(q);
			return true;
		}
		if (q.code == 2) {
			for (const Request &h : held) {
				r.server.answer(h);
			}
		}
		return false;
	};
	FileAccessNetwork f;
	ASSERT_EQ(f._open("res://f", FileAccess::READ), OK);
	EXPECT_EQ(read_n(f, 10), pattern(10));
	ErrorCapture capture;
	f.close();
	// Answered after the late blocks: by then they have been dealt with.
	EXPECT_TRUE(f.file_exists("res://f"));
	EXPECT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.last(), "Index page = 3 is out of bounds (pages.size() = 0).");
	EXPECT_EQ(capture.errors.back().function, "_set_block");
	EXPECT_FALSE(r.client.is_connection_lost());

	// Opened again, the same accessor reads afresh.
	held.clear();
	ASSERT_EQ(f._open("res://f", FileAccess::READ), OK);
	EXPECT_EQ(read_n(f, 10), pattern(10));

	// Destroyed with blocks on their way: they are read and dropped silently.
	capture.clear();
	{
		FileAccessNetwork g;
		ASSERT_EQ(g._open("res://f", FileAccess::READ), OK);
		EXPECT_EQ(read_n(g, 10), pattern(10));
	}
	EXPECT_TRUE(f.file_exists("res://f"));
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_FALSE(r.client.is_connection_lost());
	r.server.on_request = nullptr;
	f.seek(0);
	EXPECT_EQ(read_n(f, 10000), pattern(10000));
}

// Every accessor is known to the server by the id it got when it was made,
// in the order they were made; only a reopen takes a new one.
TEST(FileAccessNetwork, FilesAreOpenedUnderTheIdsTheirAccessorsWereMadeWith) {
	Remote r;
	ASSERT_EQ(r.connected, OK);
	r.server.files["res://a"] = "aaa";
	r.server.files["res://b"] = "bbb";
	r.server.files["res://c"] = "ccc";
	FileAccessNetwork a, b, c;
	ASSERT_EQ(c._open("res://c", FileAccess::READ), OK);
	ASSERT_EQ(a._open("res://a", FileAccess::READ), OK);
	ASSERT_EQ(b._open("res://b", FileAccess::READ), OK);
	EXPECT_EQ(read_n(b, 3), "bbb");
	ASSERT_EQ(a._open("res://c", FileAccess::READ), OK);
	std::vector<std::pair<std::string, uint32_t>> opens;
	for (const Request &q : r.server.log()) {
		if (q.code == 0) {
			opens.emplace_back(q.path, q.id);
		}
	}
	const std::vector<std::pair<std::string, uint32_t>> expected = { { "res://c", 2 }, { "res://a", 0 }, { "res://b", 1 }, { "res://c", 3 } };
	EXPECT_EQ(opens, expected);
	EXPECT_EQ(read_n(a, 3), "ccc");
}

// Ids start again at 0 with each client. A file made under a client that
// is gone, opened or closed or freed under the next one, leaves the file
// holding its id there alone.
TEST(FileAccessNetwork, AFileOfAClientThatIsGoneLeavesTheNextClientsFilesAlone) {
	FileAccessNetwork *stale = nullptr;
	FileAccessNetwork *stale_open = nullptr;
	{
		Remote first;
		ASSERT_EQ(first.connected, OK);
		first.server.files["res://s"] = "sss";
		stale = memnew(FileAccessNetwork); // id 0
		stale_open = memnew(FileAccessNetwork); // id 1
		ASSERT_EQ(stale_open->_open("res://s", FileAccess::READ), OK);
	}
	Remote second(1000, 4, "secret", 5000);
	ASSERT_EQ(second.connected, OK);
	second.server.files["res://a"] = "aaa";
	second.server.files["res://b"] = "bbb";
	second.server.files["res://c"] = "ccc";
	FileAccessNetwork a, b; // ids 0 and 1
	ASSERT_EQ(a._open("res://a", FileAccess::READ), OK);
	ASSERT_EQ(b._open("res://b", FileAccess::READ), OK);
	ASSERT_EQ(stale->_open("res://c", FileAccess::READ), OK);
	memdelete(stale_open); // its close and its record are the first client's
	EXPECT_EQ(read_n(*stale, 3), "ccc");
	memdelete(stale);
	EXPECT_EQ(read_n(a, 3), "aaa");
	EXPECT_EQ(read_n(b, 3), "bbb");
	std::vector<uint32_t> closed;
	for (const Request &q : second.server.log()) {
		if (q.code == 2) {
			closed.push_back(q.id);
		}
	}
	EXPECT_EQ(closed, std::vector<uint32_t>{ 2 }); // the stale file's own fresh id only
}

// Not open, seek_end is a seek that says so.
TEST(FileAccessNetwork, SeekEndWhenNotOpenIsReportedBySeek) {
	Remote r;
	ASSERT_EQ(r.connected, OK);
	FileAccessNetwork f;
	ErrorCapture capture;
	f.seek_end(-1);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"!opened\" is true.");
	EXPECT_EQ(capture.errors.back().function, "seek");
}

// Blocks still owed to an accessor's earlier file, arriving once it has
// opened another, are not taken for the new file's pages.
TEST(FileAccessNetwork, LateBlocksOfAnEarlierOpenDoNotFillAReopenedFile) {
	Remote r(1000, 4);
	ASSERT_EQ(r.connected, OK);
	r.server.files["res://old"] = std::string(4000, 'o');
	r.server.files["res://new"] = std::string(4000, 'n');
	// The old file's read-ahead is held back, then sent just before the
	// new file's first block.
	std::vector<Request> held;
	bool reopened = false;
	r.server.on_request = [&](const Request &q) {
		if (q.code == 0) {
			reopened = q.path == "res://new";
		} else if (q.code == 1 && !reopened && q.offset > 0) {
			held.push_back(q);
			return true;
		} else if (q.code == 1 && reopened) {
			for (const Request &h : held) {
				r.server.put(r.server.block(h.id, h.offset, std::string(h.size, 'o')));
			}
			held.clear();
		}
		return false;
	};
	FileAccessNetwork f;
	ASSERT_EQ(f._open("res://old", FileAccess::READ), OK);
	EXPECT_EQ(read_n(f, 10), std::string(10, 'o'));
	ASSERT_EQ(f._open("res://new", FileAccess::READ), OK);
	const std::string got = read_n(f, 4000);
	EXPECT_EQ(got.size(), 4000u);
	EXPECT_EQ(got.find('o'), std::string::npos);
	EXPECT_FALSE(r.client.is_connection_lost());
}

} // namespace QV_TEST_UNIT
