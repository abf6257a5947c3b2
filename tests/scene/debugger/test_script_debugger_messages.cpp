// Script messages through the remote debugger: queued up to the frame's
// limit, the surplus counted and told in one notice, nothing queued while
// there is no tool. The tool here is a plain loopback socket read back
// with the binary decoder.

#include "scene/debugger/script_debugger_remote.h"
#include "tests/scene/debugger/loopback_tool.h"
#include "tests/scene/scene_fixture.h"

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
