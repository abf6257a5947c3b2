// Script messages through the remote debugger: queued up to the frame's
// limit, the surplus counted and told in one notice, nothing queued while
// there is no tool, and a value too large for one packet left out by the
// packet layer, with its report. The tool here is a plain loopback socket read back
// with the binary decoder.

#include "scene/debugger/script_debugger_remote.h"
#include "tests/scene/debugger/loopback_tool.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

using DebuggerMessages = SceneFixture;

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

// A native caller holding only the debugger interface hands over the call
// stack with the error; the tool gets its frames after the error itself.
TEST_F(DebuggerMessages, AnErrorSentThroughTheInterfaceCarriesItsCallStack) {
	LoopbackTool tool;
	ScriptDebuggerRemote remote;
	ASSERT_EQ(remote.connect_to_host("127.0.0.1", tool.port), OK);
	tool.accept_game();
	Vector<ScriptLanguage::StackInfo> stack;
	for (int line : { 7, 3 }) {
		ScriptLanguage::StackInfo frame;
		frame.file = "res://a.qv";
		frame.func = line == 7 ? "inner" : "outer";
		frame.line = line;
		stack.push_back(frame);
	}
	ScriptDebugger &debugger = remote;
	debugger.send_error("inner", "res://a.qv", 7, "boom", "", ERROR_TYPE_ERROR, stack);
	remote.idle_poll();
	const Array values = tool.message("error", "output");
	ASSERT_EQ(values.size(), 8);
	EXPECT_EQ(int(values[1]), 6);
	EXPECT_EQ(String(values[3]), "inner");
	EXPECT_EQ(int(values[4]), 7);
	EXPECT_EQ(String(values[6]), "outer");
	EXPECT_EQ(int(values[7]), 3);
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

// Each value is one packet written by the packet layer, which refuses an
// encoding past its bound of 8 MiB, or one that with its 4-byte length
// does not fit the 8 MiB output buffer; the values around it still go.
TEST_F(DebuggerMessages, AValueTooLargeForOnePacketIsLeftOutByThePacketLayer) {
	const struct {
		int bytes; // of the array; its encoding has 8 more
		const char *function;
		const char *report;
	} cases[] = {
		{ 8388600, "put_packet", "Condition \"p_buffer_size + 4 > output_buffer.size()\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ 8388604, "put_var", "Condition \"len > encode_buffer_max_size\" is true. Returned: ERR_OUT_OF_MEMORY" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.bytes);
		LoopbackTool tool;
		ScriptDebuggerRemote debugger;
		ASSERT_EQ(debugger.connect_to_host("127.0.0.1", tool.port), OK);
		tool.accept_game();
		PoolVector<uint8_t> big;
		ASSERT_EQ(big.resize(c.bytes), OK);
		Array args;
		args.push_back("before");
		args.push_back(big);
		args.push_back("after");
		debugger.send_message("big", args);
		ErrorCapture errors;
		debugger.idle_poll();
		EXPECT_TRUE(errors.has_from(c.function, c.report));
		EXPECT_EQ(String(tool.next()), "message:big");
		EXPECT_EQ(int(tool.next()), 3);
		EXPECT_EQ(String(tool.next()), "before");
		EXPECT_EQ(String(tool.next()), "after");
	}
}

} // namespace QV_TEST_UNIT
