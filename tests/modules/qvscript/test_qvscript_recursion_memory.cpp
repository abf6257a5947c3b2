// A recursion that does not end, with little memory left: the allocator
// refuses the frames' next block before their own bound is reached. The
// call is refused with its report and the script goes on, as at that bound.

#include "tests/modules/qvscript/script_limits.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

// The frames' memory came back as the calls returned: the same recursion
// stops again, and the script still has memory to print and quit.
TEST(ScriptLimits, ARecursionWhoseFramesTheAllocatorRefusesStopsWithItsReport) {
	const std::string exe = little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Deep calls\"\n");
	write_little_memory_base(dir);
	dir.write("deep.qv",
			"extends \"res://little_memory.qv\"\n"
			"var levels = 0\n"
			"func down(n):\n"
			"\tlevels = n\n"
			"\treturn down(n + 1)\n"
			"func _init():\n"
			"\tleave_little_memory()\n"
			"\tprint(down(0), \" \", levels > 1000)\n"
			"\tprint(down(0) == null)\n"
			"\tprint(\"end\")\n"
			"\tquit()\n");
	QuovenRun r = run_with_little_memory_left(exe, dir, "deep.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "Null True\nTrue\nend\n") << r.err.substr(0, 3000);
	const std::string report = "SCRIPT ERROR: down: Stack overflow (stack size: ";
	const size_t first = r.err.find(report);
	ASSERT_NE(first, std::string::npos) << r.err.substr(0, 3000);
	EXPECT_NE(r.err.find(report, first + report.size()), std::string::npos) << r.err.substr(0, 3000);
}

} // namespace QV_TEST_UNIT
