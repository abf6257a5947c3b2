// A length prefix near 2 GiB over a stream that holds a few bytes, read
// with the allocator refusing every block over 32 MiB: the read takes the
// bytes there are and fails on the rest, having asked for no more memory
// than they need. Asking for the whole length first was refused before a
// byte was read (the text's allocation) or refused outright (a read of only
// what was there at once, which left longer values sent over TCP unread).

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

TEST(ScriptLimits, AHugeLengthPrefixAllocatesOnlyAsBytesArrive) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long lengths\"\n");
	dir.write("lengths.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar b = StreamPeerBuffer.new()\n"
			"\tfor call in [\"get_string\", \"get_utf8_string\", \"get_var\"]:\n"
			"\t\tb.data_array = PoolByteArray([240, 255, 255, 127, 97, 98, 99, 100])\n"
			"\t\tprint(call, \" \", b.call(call), \" \", b.get_position())\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "lengths.qv", 32);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "get_string  8\nget_utf8_string  8\nget_var Null 8\n") << r.err;
	EXPECT_NE(r.err.find("ERROR: get_string: Condition \"err != OK\" is true. Returned: String()"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("ERROR: get_utf8_string: Condition \"err != OK\" is true. Returned: String()"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("ERROR: get_var: Condition \"err != OK\" is true. Returned: Variant()"), std::string::npos) << r.err;
	for (const char *refused : { "resize", "alloc_static", "out of memory", "Out of memory" }) {
		EXPECT_EQ(r.err.find(refused), std::string::npos) << refused << "\n" << r.err;
	}
	expect_no_sanitizer_report(r);
#endif
}

} // namespace QV_TEST_UNIT
