// A range larger than memory: the array it would fill is asked for and
// refused, the range gives null and the script goes on. Ranges past 2^28
// elements were refused before any array was asked for, though one of that
// size is what a process with the memory gets.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

TEST(ScriptLimits, ARangeLargerThanMemoryIsNullAndTheScriptGoesOn) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long ranges\"\n");
	dir.write("ranges.qv",
			"extends SceneTree\n"
			"func v(x):\n"
			"\treturn x\n"
			"func _init():\n"
			"\tprint(range(v((1 << 28) + 1)))\n"
			"\tprint(range(v(0), 1 << 30, 2))\n"
			"\tprint(range(v(3)))\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "ranges.qv", 64);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "Null\nNull\n[0, 1, 2]\n") << r.err;
	// Each range's refusal is its array's own.
	size_t refusals = 0;
	for (size_t at = r.err.find("ERROR: resize:"); at != std::string::npos; at = r.err.find("ERROR: resize:", at + 1)) {
		refusals++;
	}
	EXPECT_EQ(refusals, 2u) << r.err;
	expect_no_sanitizer_report(r);
#endif
}

} // namespace QV_TEST_UNIT
