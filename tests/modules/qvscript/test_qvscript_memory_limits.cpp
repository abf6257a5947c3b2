// Scripts that meet a refused allocation: each operation that cannot make
// all of its result reports the refusal and gives nothing (an empty list or
// text, a null copy, a failed write), never a part of it, and the script
// goes on; the work ends at the first refusal.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

using namespace script_limits;

// Copies and lists of pieces larger than what is left: each case prints its
// size (0), then small ones still work. A copy needs blocks as large as its
// source's, so these run with little memory left rather than under a cap on
// one block. The array copies wrote through the refused element list (a
// crash), the resource's copy with them; the dictionary's copy went on after
// its table could not grow, a refusal per entry, and kept two thirds of the
// entries; the list of numbers refused every piece past the first
// refusal for seconds and kept half of them (or crashed building its pool
// array).
TEST(ScriptLimits, CopiesAndListsLargerThanWhatIsLeftAreEmpty) {
	const std::string exe = little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Large copies\"\n");
	write_little_memory_base(dir);
	dir.write("copies.qv",
			"extends \"res://little_memory.qv\"\n"
			"func _init():\n"
			// 2^22 elements: a block of 128 MiB; 2^21 entries out of order,
			// with their index, more than 64 MiB; 2^24 + 1 empty pieces.
			"\tvar a = []\n"
			"\ta.resize(1 << 22)\n"
			"\tvar d = {}\n"
			"\tfor i in range(1 << 21):\n"
			"\t\td[-i] = i\n"
			"\tvar r = Resource.new()\n"
			"\tr.set_meta(\"d\", {0: a})\n"
			"\tvar text = \",\".repeat(1 << 24)\n"
			"\tleave_little_memory()\n"
			"\tprint(\"a.duplicate() \", a.duplicate().size())\n"
			"\tprint(\"a.duplicate(true) \", a.duplicate(true).size())\n"
			"\tprint(\"a.slice \", a.slice(0, a.size() - 1).size())\n"
			"\tprint(\"[a].duplicate(true) \", [a].duplicate(true).size())\n"
			"\tprint(\"d.duplicate() \", d.duplicate().size())\n"
			"\tprint(\"d.duplicate(true) \", d.duplicate(true).size())\n"
			"\tprint(\"{0: a}.duplicate(true) \", {0: a}.duplicate(true).size())\n"
			"\tprint(\"r.duplicate(true) \", r.duplicate(true))\n"
			"\tprint(\"split \", text.split(\",\").size())\n"
			"\tprint(\"rsplit \", text.rsplit(\",\").size())\n"
			"\tprint(\"split_floats \", text.split_floats(\",\").size())\n"
			"\tprint([1, {2: [3]}].duplicate(true), \" \", \"1,2\".split_floats(\",\"), \" \", r.duplicate(false) != null)\n"
			"\tquit()\n");
	QuovenRun r = run_with_little_memory_left(exe, dir, "copies.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "a.duplicate() 0\n"
										  "a.duplicate(true) 0\n"
										  "a.slice 0\n"
										  "[a].duplicate(true) 0\n"
										  "d.duplicate() 0\n"
										  "d.duplicate(true) 0\n"
										  "{0: a}.duplicate(true) 0\n"
										  "r.duplicate(true) [Object:null]\n"
										  "split 0\n"
										  "rsplit 0\n"
										  "split_floats 0\n"
										  "[1, {2:[3]}] [1, 2] True\n")
			<< r.err.substr(0, 3000);
	// (The dictionary's copy is refused its index or a block of entries,
	// whichever comes first.)
	for (const char *report : {
				 "ERROR: duplicate: Condition \"new_arr.resize(element_count) != OK\" is true. Returned: Array()",
				 "ERROR: slice: Condition \"new_arr.resize(new_arr_size) != OK\" is true. Returned: Array()",
				 "ERROR: duplicate: Condition \"Array::_copy_refused(p, copy)\" is true. Returned: Ref<Resource>()",
				 "ERROR: push_back: Condition \"err\" is true. Returned: true" }) {
		EXPECT_NE(r.err.find(report), std::string::npos) << report << "\n" << r.err.substr(0, 3000);
	}
	// One refusal per operation, not one per element.
	size_t refusals = 0;
	for (size_t at = r.err.find("ERROR: push_back"); at != std::string::npos; at = r.err.find("ERROR: push_back", at + 1)) {
		refusals++;
	}
	EXPECT_EQ(refusals, 3u) << r.err.substr(0, 3000);
}

} // namespace QV_TEST_UNIT
