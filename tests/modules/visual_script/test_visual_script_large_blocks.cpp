// A visual script call whose block is too large for the memory left, run by
// the real executable under an allocation cap: the call is refused with a
// report and the program goes on.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

// A flow stack of 2^24 + 1 entries takes a block of 64 MiB from the heap;
// under a cap of 32 MiB on one block it is refused, and the call was
// written through the null block (a crash).
TEST(VisualScriptLimits, ACallBlockTheAllocatorRefusesEndsTheCall) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Large blocks\"\n");
	dir.write("big.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar vs = VisualScript.new()\n"
			"\tvs.add_function(\"f\")\n"
			"\tvar entry = VisualScriptFunction.new()\n"
			"\tentry.set(\"stack/size\", (1 << 24) + 1)\n"
			"\tvs.add_node(\"f\", 1, entry)\n"
			"\tvar r = VisualScriptReturn.new()\n"
			"\tr.return_enabled = true\n"
			"\tvs.add_node(\"f\", 2, r)\n"
			"\tr.set_default_input_value(0, \"ran\")\n"
			"\tvs.sequence_connect(\"f\", 1, 0, 2)\n"
			"\tvar o = Reference.new()\n"
			"\to.set_script(vs)\n"
			"\tprint(o.call(\"f\"))\n"
			"\tprint(\"went on\")\n"
			"\tquit()\n");
	QuovenRun r = script_limits::run_with_allocation_cap(dir, "big.qv", 32);
	EXPECT_EQ(r.signal, 0) << r.err.substr(0, 3000);
	EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "Null\nwent on\n") << r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("Out of memory for the call block of function \"f\" ("), std::string::npos) << r.err.substr(0, 3000);
	script_limits::expect_no_sanitizer_report(r);
#endif
}

} // namespace QV_TEST_UNIT
