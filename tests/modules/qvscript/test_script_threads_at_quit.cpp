// Script threads left unwaited when the game quits, whose methods have
// already returned: the engine releases them without a word, and only the
// Thread object's own report of being dropped while active remains.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ScriptThreadsAtQuit, AThreadWhoseMethodReturnedIsReleasedUnreported) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Returned threads\"\n");
	dir.write("returned.qv",
			"extends SceneTree\n"
			"var done = Semaphore.new()\n"
			"var kept = Thread.new()\n"
			"func answer(v):\n"
			"\tdone.post()\n"
			"\treturn v + 1\n"
			"func _init():\n"
			"\tprint(kept.start(self, \"answer\", 41))\n"
			"\tdone.wait()\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "returned.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "0\n") << r.err;
	EXPECT_EQ(r.err.find("never waited for"), std::string::npos) << r.err;
	const std::string dropped = "ERROR: ~_Thread: Condition \"active\" is true.";
	const size_t at = r.err.find(dropped);
	ASSERT_NE(at, std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("ERROR", at + dropped.size()), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("ERROR"), at) << r.err;
}

} // namespace QV_TEST_UNIT
