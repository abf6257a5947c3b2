// File.get_buffer on files whose length says nothing of what they hold (a
// file of the system is "empty" and holds bytes), and get_var on a record
// whose length the file does not hold: the bytes there are, in full, and
// never room for a length that does not come.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

namespace {

const char *const PROJECT = "config_version=4\n\n[application]\n\nconfig/name=\"Unknown lengths\"\n";

} // namespace

// The process's environment, longer than any first read, through a file
// whose length is 0: all of it, as many bytes as the environment given,
// the same as read one byte at a time.
TEST(ScriptFiles, ASystemFileLongerThanOneReadGivesAllItsBytes) {
	TempDir dir;
	dir.write("project.quoven", PROJECT);
	dir.write("environ.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar f = File.new()\n"
			"\tf.open(\"/proc/self/environ\", File.READ)\n"
			"\tvar all = f.get_buffer(1 << 22)\n"
			"\tprint(f.get_len(), \" \", all.size(), \" \", f.eof_reached())\n"
			"\tf.seek(0)\n"
			"\tvar bytes = PoolByteArray()\n"
			"\tvar b = f.get_8()\n"
			"\twhile not f.eof_reached():\n"
			"\t\tbytes.append(b)\n"
			"\t\tb = f.get_8()\n"
			"\tprint(bytes.hex_encode() == all.hex_encode())\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	for (int i = 0; i < 3; i++) { // the system takes no one variable over 128 KiB
		options.extra_env.push_back("QV_LONG_VALUE_" + std::to_string(i) + "=" + std::string(100000, 'q'));
	}
	options.time_limit_s = 120;
	size_t environ_size = 0;
	for (const std::string &e : _quoven_env(options)) {
		environ_size += e.size() + 1;
	}
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "environ.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "0 " + std::to_string(environ_size) + " True\nTrue\n") << r.err.substr(0, 3000);
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err.substr(0, 3000);
}

// A record claiming nearly 2 GiB, in a 10-byte file and in a file of the
// system (its first four bytes read as a length of about 1.7 GiB), with the
// allocator refusing every block over 32 MiB: refused as too short, having
// asked for no room of that size.
TEST(ScriptLimits, ADamagedRecordLengthAsksOnlyForTheBytesThere) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", PROJECT);
	dir.write("damaged.bin", std::string("\xf0\xff\xff\x7f" "abcdef", 10));
	dir.write("records.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar f = File.new()\n"
			"\tfor path in [\"res://damaged.bin\", \"/proc/self/status\"]:\n"
			"\t\tf.open(path, File.READ)\n"
			"\t\tprint(f.get_var(), \" \", f.eof_reached())\n"
			"\t\tf.close()\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "records.qv", 32);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "Null True\nNull True\n") << r.err;
	const std::string short_record = "ERROR: get_var: Condition \"(uint32_t)buff.size() != len\" is true. Returned: Variant()";
	const size_t first = r.err.find(short_record);
	ASSERT_NE(first, std::string::npos) << r.err;
	EXPECT_NE(r.err.find(short_record, first + 1), std::string::npos) << r.err;
	for (const char *refused : { "Returned: data", "resize", "alloc_static", "out of memory", "Out of memory" }) {
		EXPECT_EQ(r.err.find(refused), std::string::npos) << refused << "\n" << r.err;
	}
	expect_no_sanitizer_report(r);
#endif
}

} // namespace QV_TEST_UNIT
