// Script messages through the remote debugger: queued up to the frame's
// limit, the surplus counted and told in one notice, nothing queued while
// there is no tool. The tool here is a plain loopback socket read back
// with the binary decoder.

#include "core/io/marshalls.h"
#include "scene/debugger/script_debugger_remote.h"
#include "tests/scene/scene_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

using DebuggerMessages = SceneFixture;

// A listening socket on loopback and the one connection it takes.
struct LoopbackTool {
	int listener = -1;
	int conn = -1;
	uint16_t port = 0;
	std::vector<uint8_t> pending;

	LoopbackTool() {
		listener = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(addr);
		bind(listener, (sockaddr *)&addr, sizeof(addr));
		listen(listener, 1);
		getsockname(listener, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
	}
	~LoopbackTool() {
		close(conn);
		close(listener);
	}
	void accept_game() { conn = accept(listener, nullptr, nullptr); }
	// The next value the game wrote (it is all written before this reads),
	// past any performance report.
	Variant next() {
		Variant v = next_value();
		if (v.get_type() == Variant::STRING && String(v) == "performance") {
			next_value();
			next_value();
			v = next_value();
		}
		return v;
	}
	Variant next_value() {
		auto need = [&](size_t p_n) {
			uint8_t buf[4096];
			while (pending.size() < p_n) {
				const ssize_t got = recv(conn, buf, sizeof(buf), 0);
				if (got <= 0) {
					return false;
				}
				pending.insert(pending.end(), buf, buf + got);
			}
			return true;
		};
		Variant v;
		if (!need(4)) {
			return v;
		}
		const uint32_t n = decode_uint32(pending.data());
		if (!need(4 + n)) {
			return v;
		}
		decode_variant(v, pending.data() + 4, n);
		pending.erase(pending.begin(), pending.begin() + 4 + n);
		return v;
	}
};

} // namespace

TEST_F(DebuggerMessages, TheFrameLimitCountsTheSurplusAndTellsIt) {
	LoopbackTool tool;
	ScriptDebuggerRemote debugger;
	ASSERT_EQ(debugger.connect_to_host("127.0.0.1", tool.port), OK);
	tool.accept_game();
	for (int i = 0; i < 11; i++) {
		Array args;
		args.push_back(i);
		debugger.send_message("ping", args);
	}
	debugger.idle_poll();
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(String(tool.next()), "message:ping");
		EXPECT_EQ(int(tool.next()), 1);
		EXPECT_EQ(int(tool.next()), i);
	}
	EXPECT_EQ(String(tool.next()), "message:Too many messages! 1 messages were dropped.");
	EXPECT_EQ(int(tool.next()), 0);
}

TEST_F(DebuggerMessages, NothingIsQueuedWithoutATool) {
	LoopbackTool tool;
	ScriptDebuggerRemote debugger;
	// Before the connection: neither queued nor counted.
	debugger.send_message("early", Array());
	ASSERT_EQ(debugger.connect_to_host("127.0.0.1", tool.port), OK);
	tool.accept_game();
	debugger.send_message("late", Array());
	debugger.idle_poll();
	EXPECT_EQ(String(tool.next()), "message:late");
	EXPECT_EQ(int(tool.next()), 0);
}

} // namespace QV_TEST_UNIT
