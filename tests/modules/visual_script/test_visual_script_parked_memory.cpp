// A visual script call that waits, whose block cannot be copied into its
// waiting state because memory ran out meanwhile, run by the program built
// without sanitizers under an address-space limit: the call fails with a
// report and the program goes on.

#include "tests/modules/qvscript/script_limits.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

// f(tree) takes a block of 64 MiB (its flow stack), has the tree fill the
// memory until less than that is left, then waits: the copy of its block
// was written through the null pointer the allocator gave back (a crash).
TEST(VisualScriptLimits, ACallThatCannotBeParkedFailsWithAReport) {
	const std::string exe = little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Parked calls\"\n");
	write_little_memory_base(dir);
	dir.write("park.qv",
			"extends \"res://little_memory.qv\"\n"
			"func _init():\n"
			"\tvar vs = VisualScript.new()\n"
			"\tvs.add_function(\"f\")\n"
			"\tvar entry = VisualScriptFunction.new()\n"
			"\tentry.set(\"argument_count\", 1)\n"
			"\tentry.set(\"stack/size\", (1 << 24) + 1)\n"
			"\tvs.add_node(\"f\", 1, entry)\n"
			"\tvar fill = VisualScriptFunctionCall.new()\n"
			"\tfill.set(\"call_mode\", 2)\n"
			"\tfill.set(\"validate\", false)\n"
			"\tfill.set(\"function\", \"leave_little_memory\")\n"
			"\tvs.add_node(\"f\", 2, fill)\n"
			"\tvar wait = VisualScriptYield.new()\n"
			"\twait.set_yield_mode(7)\n" // parks the call; only a resume goes on
			"\tvs.add_node(\"f\", 3, wait)\n"
			"\tvs.sequence_connect(\"f\", 1, 0, 2)\n"
			"\tvs.sequence_connect(\"f\", 2, 0, 3)\n"
			"\tvs.data_connect(\"f\", 1, 0, 2, 0)\n"
			"\tvar o = Reference.new()\n"
			"\to.set_script(vs)\n"
			"\tvar state = o.call(\"f\", self)\n"
			"\t_held.clear()\n"
			"\tprint(state)\n"
			"\tprint(\"went on\")\n"
			"\tquit()\n");
	QuovenRun r = run_with_little_memory_left(exe, dir, "park.qv");
	EXPECT_EQ(r.signal, 0) << r.err.substr(0, 3000);
	EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "Null\nwent on\n") << r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("SCRIPT ERROR: f: Out of memory for the parked copy of the call block: "), std::string::npos) << r.err.substr(0, 3000);
}

} // namespace QV_TEST_UNIT
