// Entries typed into a spin box that would build far more than is left,
// with a few hundred MiB left: each is refused as an evaluation error (the
// value stays and the field shows it again) before it takes the memory.
// Evaluated as typed, a width or a count asked for gigabytes in one block,
// a replacement multiplied two texts, and a text doubled by each call or a
// list of million-character texts took block after block until none was
// left.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

TEST(ScriptLimits, TypedSpinBoxEntriesBuildNoMoreThanIsLeft) {
	const std::string exe = little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Spin box entries\"\n");
	write_little_memory_base(dir);
	dir.write("entries.qv",
			"extends \"res://little_memory.qv\"\n"
			"func _init():\n"
			"\tvar spin = SpinBox.new()\n"
			"\troot.add_child(spin)\n"
			"\tvar doubled = \"'\\\\\\\\'\" + \".c_escape()\".repeat(30) + \".length()\"\n"
			"\tvar listed = \"[\" + \"'%999999d' % 1, \".repeat(200) + \"].size()\"\n"
			"\tvar entries = [\"'%474511595d' % 3\", \"'a'.repeat(474511595).length()\", \"[1].resize(474511595)\",\n"
			"\t\t\t\"'5'.pad_zeros(474511595).length()\", \"'a'.repeat(30000).replace('a', 'a'.repeat(30000)).length()\",\n"
			"\t\t\tdoubled, listed]\n"
			"\tleave_little_memory()\n"
			// Between 256 and 320 MiB left.
			"\tfor i in 8:\n"
			"\t\t_held.pop_back()\n"
			"\tprinterr(\"entries\")\n"
			"\tfor entry in entries:\n"
			"\t\tspin.value = 3\n"
			"\t\tspin.get_line_edit().text = entry\n"
			"\t\tspin.apply()\n"
			"\t\tprint(spin.value, \" \", spin.get_line_edit().text)\n"
			"\tquit()\n");
	QuovenRun r = run_with_little_memory_left(exe, dir, "entries.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "3 3\n3 3\n3 3\n3 3\n3 3\n3 3\n3 3\n") << r.err.substr(0, 3000);
	// The only refusal is the one that ended the filling.
	const size_t entries = r.err.find("entries\n");
	ASSERT_NE(entries, std::string::npos) << r.err.substr(0, 3000);
	EXPECT_EQ(r.err.find("ERROR", entries), std::string::npos) << r.err.substr(entries, 3000);
}

} // namespace QV_TEST_UNIT
