// A field's undo history under a long run of large pastes, with a few
// hundred MiB left: each snapshot holds the whole text, so keeping them all
// needs memory growing with the square of the text's length. Kept whole,
// the 64 pastes of 128 Ki characters needed about 1 GiB and half of them
// were refused and lost; within the history's budget every paste goes in
// and the last one can still be undone.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

TEST(ScriptLimits, ALongRunOfLargePastesFitsInLittleMemory) {
	const std::string exe = little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Large pastes\"\n");
	write_little_memory_base(dir);
	dir.write("pastes.qv",
			"extends \"res://little_memory.qv\"\n"
			"func _init():\n"
			"\tvar chunk = \"x\".repeat(1 << 17)\n"
			"\tvar field = LineEdit.new()\n"
			"\troot.add_child(field)\n"
			"\tleave_little_memory()\n"
			// Between 352 and 416 MiB left: the final text is 32 MiB.
			"\tfor i in 11:\n"
			"\t\t_held.pop_back()\n"
			"\tfor i in 64:\n"
			"\t\tOS.set_clipboard(chunk)\n"
			"\t\tfield.menu_option(LineEdit.MENU_PASTE)\n"
			"\t\tyield(self, \"idle_frame\")\n"
			"\tprint(field.text.length())\n"
			"\tfield.menu_option(LineEdit.MENU_UNDO)\n"
			"\tprint(field.text.length())\n"
			"\tquit()\n");
	QuovenRun r = run_with_little_memory_left(exe, dir, "pastes.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "8388608\n8257536\n") << r.err.substr(0, 3000);
	EXPECT_EQ(r.err.find("_copy_on_write"), std::string::npos) << r.err.substr(0, 3000);
}

} // namespace QV_TEST_UNIT
