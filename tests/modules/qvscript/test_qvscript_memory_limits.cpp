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

// Texts larger than the allocator grants (blocks capped at 24 MiB): the
// value text of a dictionary of 2^19 entries, inside a list and through
// "%s", of pool arrays, a format of 128 fields of 64 Ki units (its result
// 8 Mi units) and a replacement. Each case prints its length
// (0), then small texts still come out whole. The value texts went on
// appending after the first refusal, a refusal per piece, for minutes, and
// kept a part; the format left fields unfilled; the replacement gave the
// text unchanged.
TEST(ScriptLimits, TextsLargerThanMemoryAreEmpty) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long texts\"\n");
	dir.write("texts.qv",
			"extends SceneTree\n"
			"func pool(p, n):\n"
			"\tp.resize(n)\n"
			"\treturn p\n"
			"func _init():\n"
			"\tvar d = {}\n"
			"\tfor i in range(1 << 19):\n"
			"\t\td[i] = i\n"
			"\tvar field = \"x\".repeat(1 << 16)\n"
			"\tvar fields = []\n"
			"\tvar named = {}\n"
			"\tvar numbered = \"\"\n"
			"\tfor i in range(128):\n"
			"\t\tfields.append(field)\n"
			"\t\tnamed[\"f%d\" % i] = field\n"
			"\t\tnumbered += \"{%d}\" % i\n"
			"\tvar cases = [\n"
			"\t\t[\"str(d)\", d], [\"str([d])\", [d]], [\"%s\", d],\n"
			"\t\t[\"PoolIntArray\", pool(PoolIntArray(), 1 << 21)], [\"PoolRealArray\", pool(PoolRealArray(), 1 << 21)],\n"
			"\t\t[\"PoolStringArray\", pool(PoolStringArray(), 1 << 21)], [\"PoolVector2Array\", pool(PoolVector2Array(), 1 << 20)],\n"
			"\t\t[\"PoolVector3Array\", pool(PoolVector3Array(), 1 << 19)]]\n"
			"\tfor c in cases:\n"
			"\t\tprint(c[0], \" \", ((\"%s\" % [c[1]]) if c[0] == \"%s\" else str(c[1])).length())\n"
			"\tprint(\"format \", numbered.format(fields).length())\n"
			"\tprint(\"format {} \", \"{}\".repeat(128).format(fields, \"{}\").length())\n"
			"\tprint(\"format named \", numbered.replace(\"{\", \"{f\").format(named).length())\n"
			"\tprint(\"replace \", \"a\".repeat((1 << 21) - 1).replace(\"a\", \"aaa\").length())\n"
			"\tprint(str({1: [2]}), \" \", \"%s-%s\" % [PoolIntArray([1]), \"a\"], \" \", \"{0}{1}\".format([\"a\", \"\"]))\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "texts.qv", 24);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "str(d) 0\n"
										  "str([d]) 0\n"
										  "%s 0\n"
										  "PoolIntArray 0\n"
										  "PoolRealArray 0\n"
										  "PoolStringArray 0\n"
										  "PoolVector2Array 0\n"
										  "PoolVector3Array 0\n"
										  "format 0\n"
										  "format {} 0\n"
										  "format named 0\n"
										  "replace 0\n"
										  "{1:[2]} [1]-a a\n")
			<< r.err.substr(0, 3000);
	for (const char *report : {
				 "ERROR: _value_text: Condition \"!whole || !str.try_append(\"}\")\" is true. Returned: String()",
				 "ERROR: _pool_text: Condition \"!whole || !str.try_append(\"]\")\" is true. Returned: String()",
				 "ERROR: sprintf: Condition \"formatted.is_refused()\" is true. Returned: String()",
				 "ERROR: format: Condition \"!whole\" is true. Returned: String()",
				 "ERROR: _replace_all: Condition \"result.resize((int)out_len + 1) != OK\" is true. Returned: String()" }) {
		EXPECT_NE(r.err.find(report), std::string::npos) << report << "\n" << r.err.substr(0, 3000);
	}
	expect_no_sanitizer_report(r);
#endif
}

// Stores of a text of 2^25 units with little memory left, whose UTF-8 form
// (or, for the CSV line, the line) memory refuses: nothing of it is
// written, and the file's error is the failed write's. They answered OK,
// store_string for an empty file, the CSV line for a part of the line.
TEST(ScriptLimits, StoresOfTextsLargerThanWhatIsLeftWriteNothingAndFail) {
	const std::string exe = little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Large stores\"\n");
	write_little_memory_base(dir);
	dir.write("stores.qv",
			"extends \"res://little_memory.qv\"\n"
			"func store(kind, f, text):\n"
			"\tmatch kind:\n"
			"\t\t\"store_string\": f.store_string(text)\n"
			"\t\t\"store_line\": f.store_line(text)\n"
			"\t\t\"store_pascal_string\": f.store_pascal_string(text)\n"
			"\t\t\"store_csv_line\": f.store_csv_line([\"a\", text])\n"
			"\t\t\"store_csv_line quoted\": f.store_csv_line([text, \"a\\\"b\"])\n"
			"func _init():\n"
			"\tvar text = \"x\".repeat(1 << 25)\n"
			"\tvar f = File.new()\n"
			"\tleave_little_memory()\n"
			"\tfor kind in [\"store_string\", \"store_line\", \"store_pascal_string\", \"store_csv_line\", \"store_csv_line quoted\"]:\n"
			"\t\tf.open(\"user://out\", File.WRITE)\n"
			"\t\tstore(kind, f, text)\n"
			"\t\tvar error = f.get_error()\n"
			"\t\tf.close()\n"
			"\t\tf.open(\"user://out\", File.READ)\n"
			"\t\tprint(kind, \" \", error == ERR_FILE_CANT_WRITE, \" \", f.get_len())\n"
			"\t\tf.close()\n"
			"\tf.open(\"user://out\", File.WRITE)\n"
			"\tf.store_csv_line([\"a\", \"b\\\"c\"])\n"
			"\tf.store_pascal_string(\"d\")\n"
			"\tprint(f.get_error(), \" \", f.get_len())\n"
			"\tquit()\n");
	QuovenRun r = run_with_little_memory_left(exe, dir, "stores.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "store_string True 0\n"
										  "store_line True 0\n"
										  "store_pascal_string True 0\n"
										  "store_csv_line True 0\n"
										  "store_csv_line quoted True 0\n"
										  "0 14\n")
			<< r.err.substr(0, 3000);
	for (const char *report : {
				 "ERROR: store_string: Condition \"!converted\" is true. Returned: false",
				 "ERROR: store_line: Condition \"!converted\" is true. Returned: false",
				 "ERROR: store_pascal_string: Condition \"!converted\" is true. Returned: false",
				 "ERROR: store_csv_line: Condition \"!whole\" is true." }) {
		EXPECT_NE(r.err.find(report), std::string::npos) << report << "\n" << r.err.substr(0, 3000);
	}
}

} // namespace QV_TEST_UNIT
