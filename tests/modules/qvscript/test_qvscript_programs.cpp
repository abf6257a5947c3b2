// Script programs run through the real executable ("--script"): each
// programs/<name>.qv prints what programs/<name>.out holds; the lines of
// <name>.err must appear in its error output in order, and <name>.code (when
// present) is its exit code; a program without <name>.err reports no error
// at all, through to the end of shutdown. Each runs with a fresh home folder
// of its own (so "user://" is writable and empty), in a fresh copy of this
// folder (so "res://" is writable too: a program's scratch scripts go there,
// as the game loads scripts from its own files only, and no run sees
// another's files or writes to the sources), and with the variables
// <name>.env lists, one "NAME=value" a line, in its environment, and with
// the command-line arguments <name>.args lists, one a line, before the
// script's (a driver to run on, say). A program still running after 120 s
// is ended and fails. The same scripts under "--check-only" answer 0
// for a good script and 1 for a bad one.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include "core/io/file_access_encrypted.h"
#include "core/io/pck_packer.h"
#include "modules/qvscript/script_encryption_key.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>

namespace QV_TEST_UNIT {

using namespace script_limits;

namespace {

const std::string programs = QV_QVSCRIPT_PROGRAMS;

bool read_file(const std::string &p_path, std::string &r_text) {
	std::ifstream f(p_path);
	if (!f) {
		return false;
	}
	std::stringstream ss;
	ss << f.rdbuf();
	r_text = ss.str();
	return true;
}

std::vector<std::string> program_names() {
	std::vector<std::string> names;
	DIR *d = opendir(programs.c_str());
	if (!d) {
		return names;
	}
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n.size() > 3 && n.compare(n.size() - 3, 3, ".qv") == 0) {
			names.push_back(n.substr(0, n.size() - 3));
		}
	}
	closedir(d);
	std::sort(names.begin(), names.end());
	return names;
}

// The lines of a file that are not empty; none for a missing file.
std::vector<std::string> nonempty_lines(const std::string &p_path) {
	std::string text;
	std::vector<std::string> lines;
	if (read_file(p_path, text)) {
		std::istringstream in(text);
		std::string line;
		while (std::getline(in, line)) {
			if (!line.empty()) {
				lines.push_back(line);
			}
		}
	}
	return lines;
}

QuovenRun run_script(const std::vector<std::string> &p_args, const std::vector<std::string> &p_env = {}) {
	TempDir home;
	TempDir project;
	EXPECT_TRUE(project.copy_from(programs)) << project.path();
	QuovenRunOptions options;
	options.cwd = project.path();
	options.home = home.path();
	options.extra_env = p_env;
	// A program that never ends fails instead of holding up the run; the
	// limit is far above what any program takes under the sanitizers.
	options.time_limit_s = 120;
	std::vector<std::string> args = { "--audio-driver", "Dummy" };
	args.insert(args.end(), p_args.begin(), p_args.end());
	return run_quoven(quoven_bare_exe(), args, options);
}

class ScriptProgram : public testing::TestWithParam<std::string> {};

TEST_P(ScriptProgram, PrintsItsExpectedOutput) {
	const std::string name = GetParam();
	std::string expected, expected_err, code_text;
	ASSERT_TRUE(read_file(programs + "/" + name + ".out", expected)) << name;
	const bool errors_expected = read_file(programs + "/" + name + ".err", expected_err);
	const int code = read_file(programs + "/" + name + ".code", code_text) ? std::stoi(code_text) : 0;

	std::vector<std::string> env = nonempty_lines(programs + "/" + name + ".env");
	std::vector<std::string> args = nonempty_lines(programs + "/" + name + ".args");
	args.insert(args.end(), { "--script", name + ".qv" });
	QuovenRun r = run_script(args, env);
	EXPECT_EQ(r.exit_code, code) << (r.signal ? "ended by signal " + std::to_string(r.signal) + "\n" : std::string()) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), expected) << r.err;
	// Each expected error line in order.
	std::istringstream lines(expected_err);
	std::string line;
	size_t at = 0;
	while (std::getline(lines, line)) {
		const size_t found = r.err.find(line, at);
		EXPECT_NE(found, std::string::npos) << "missing: " << line << "\n" << r.err;
		if (found != std::string::npos) {
			at = found + line.size();
		}
	}
	for (const char *bad : { "LeakSanitizer", "leaked at exit", "AddressSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
	}
	if (!errors_expected) {
		EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptProgram, testing::ValuesIn(program_names()));

// The allocator a game ships with hands a freed block to the next
// allocation of its size at once, and a shape's handle is its block: run
// so, with the address checker's hold on freed blocks off, the program's
// freed shape would give its handle to the next shape made. The query
// parameters keep their shape, so no later shape has its handle.
TEST(ScriptFreedBlocksReusedAtOnce, AShapeQueryKeepsItsShape) {
	const char *asan = getenv("ASAN_OPTIONS");
	const std::string no_hold = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
	std::string expected;
	ASSERT_TRUE(read_file(programs + "/shape_query_keeps_its_shape.out", expected));
	QuovenRun r = run_script({ "--script", "shape_query_keeps_its_shape.qv" }, { no_hold });
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), expected) << r.err;
}

TEST(ScriptCheckOnly, ExitCodeTellsWhetherTheScriptCompiles) {
	const struct {
		const char *script;
		int code;
	} cases[] = {
		{ "arithmetic.qv", 0 },
		{ "bad_syntax.qv", 1 },
		{ "bad_identifier.qv", 1 },
		{ "no_such_file.qv", 1 },
	};
	for (const auto &c : cases) {
		QuovenRun r = run_script({ "--check-only", "--script", c.script });
		EXPECT_EQ(r.exit_code, c.code) << c.script << "\n" << r.err;
		// A check runs nothing.
		EXPECT_EQ(quoven_after_banner(r.out), "") << c.script;
	}
}

// A chain of 70,000 elif branches, generated: the compiler walked one native
// call deeper per branch and ran out of stack, under "--check-only" as in a
// run. It checks, and each value takes its own branch.
TEST(ScriptCheckOnly, ALongElifChainChecksAndRuns) {
	const int branches = 70000;
	std::string source = "extends SceneTree\nfunc pick(x):\n\tif x == 0:\n\t\treturn \"first\"\n";
	for (int i = 1; i < branches; i++) {
		const std::string n = std::to_string(i);
		source += "\telif x == " + n + ":\n\t\treturn " + n + "\n";
	}
	source += "\telse:\n\t\treturn \"none\"\n"
			  "func _init():\n"
			  "\tfor x in [0, 1, 35000, 69999, 70000, -1]:\n"
			  "\t\tprint(pick(x))\n"
			  "\tquit()\n";
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Elif chain\"\n");
	dir.write("chain.qv", source);
	QuovenRunOptions options;
	options.cwd = dir.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--check-only", "--script", "chain.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
	EXPECT_EQ(quoven_after_banner(r.out), "");
	r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "chain.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
	EXPECT_EQ(quoven_after_banner(r.out), "first\n1\n35000\n69999\nnone\nnone\n");
	EXPECT_EQ(r.err, "") << r.err.substr(0, 2000);
}

// A thread the system cannot make (a process limit; here a preloaded stand-in
// refuses every new thread while a flag file exists): Thread.start answers
// ERR_CANT_CREATE (20) and leaves the object idle, so waiting reports
// instead of hanging on a thread that never was; once threads can be made
// again the same object starts one.
TEST(ScriptThreads, AThreadTheSystemCannotMakeIsNotStarted) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"No threads\"\n");
	dir.write("threads.qv",
			"extends SceneTree\n"
			"func twice(v):\n"
			"\treturn v * 2\n"
			"func _init():\n"
			"\tvar flag = OS.get_environment(\"QV_REFUSE_THREADS\")\n"
			"\tvar f = File.new()\n"
			"\tprint(f.open(flag, File.WRITE))\n"
			"\tf.close()\n"
			"\tvar t = Thread.new()\n"
			"\tprint(t.start(self, \"twice\", 21), \" \", t.is_active(), \" [\", t.get_id(), \"]\")\n"
			"\tprint(t.wait_to_finish())\n"
			"\tprint(Directory.new().remove(flag))\n"
			"\tprint(t.start(self, \"twice\", 21), \" \", t.is_active())\n"
			"\tprint(t.wait_to_finish())\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.extra_env.push_back(std::string("LD_PRELOAD=") + QV_THREAD_REFUSER);
	options.extra_env.push_back("QV_REFUSE_THREADS=" + dir.path("refuse.flag"));
	// The stand-in is loaded ahead of the sanitizer runtime.
	const char *asan = getenv("ASAN_OPTIONS");
	options.extra_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "threads.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "0\n20 False []\nNull\n0\n0 True\n42\n") << r.err;
	EXPECT_NE(r.err.find("Condition \"!thread\" is true. Returned: Variant()"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
	EXPECT_FALSE(dir.exists("refuse.flag"));
}

// Threads that never end, never waited for, when the game quits: one waits
// on a semaphore nobody posts, one loops for ever. Joining them hung the
// quit; the engine now waits for them a bounded time, reports each and ends
// the process with the game's exit code.
TEST(ScriptThreads, ThreadsThatNeverEndDoNotHoldUpTheQuit) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Endless threads\"\n");
	dir.write("endless.qv",
			"extends SceneTree\n"
			"var never = Semaphore.new()\n"
			"var blocked = Thread.new()\n"
			"var spinning = Thread.new()\n"
			"func wait_for_ever(_v):\n"
			"\tnever.wait()\n"
			"func loop_for_ever(_v):\n"
			"\twhile true:\n"
			"\t\tpass\n"
			"func _init():\n"
			"\tprint(blocked.start(self, \"wait_for_ever\"), \" \", spinning.start(self, \"loop_for_ever\"))\n"
			"\tquit(3)\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.time_limit_s = 60;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "endless.qv" }, options);
	EXPECT_EQ(r.exit_code, 3) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "0 0\n") << r.err;
	const std::string report = "A thread started by a script, never waited for (Thread.wait_to_finish), still runs 5 s after the engine began to stop; the process ends without waiting for it.";
	const size_t first = r.err.find(report);
	ASSERT_NE(first, std::string::npos) << r.err;
	EXPECT_NE(r.err.find(report, first + report.size()), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
}

// A main-loop script that makes another of itself through dict2inst from
// its own _init: a scene tree inside each scene tree, down to near the end
// of the native stack, which stops the chain with its report; every level then
// frees the tree it made and the run ends cleanly. Each tree has its own
// world and scenario, so a scenario costing tens of megabytes (an atlas
// made before anything drew into it) ran the process out of memory, and the
// native stack could not grow for the report: the run crashed. Under 8 GB:
// of address space where it can be limited, of resident memory under the
// address sanitizer, whose shadow alone reserves terabytes of addresses.
TEST(ScriptLimits, SceneTreesMadeInsideSceneTreesStopNearTheEndOfTheStack) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Trees in trees\"\n");
	dir.write("trees.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar level = Engine.get_meta(\"levels\") + 1 if Engine.has_meta(\"levels\") else 1\n"
			"\tEngine.set_meta(\"levels\", level)\n"
			"\tvar next = dict2inst({\"@path\": \"res://trees.qv\", \"@subpath\": \"\"})\n"
			"\tif next != null:\n"
			"\t\tnext.free()\n"
			"\tif level == 1:\n"
			// How deep the chain goes is the native stack's to say.
			"\t\tvar levels = Engine.get_meta(\"levels\")\n"
			"\t\tprint(levels > 1)\n"
			"\t\tquit()\n");
#ifdef __SANITIZE_THREAD__
	GTEST_SKIP() << "no address-space limit under the thread checker's shadow";
#endif
	QuovenRunOptions options;
	options.cwd = dir.path();
	const rlim_t limit = rlim_t(8) << 30;
#ifdef __SANITIZE_ADDRESS__
	const char *asan = getenv("ASAN_OPTIONS");
	options.extra_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "hard_rss_limit_mb=" + std::to_string(limit >> 20));
#else
	options.address_space = limit;
#endif
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "trees.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
	EXPECT_EQ(quoven_after_banner(r.out), "True\n") << r.out;
	EXPECT_NE(r.err.find("SCRIPT ERROR: _init: Stack overflow (stack size: "), std::string::npos) << r.err.substr(0, 3000);
	EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err.substr(0, 3000);
	size_t reports = 0;
	for (size_t at = r.err.find("ERROR"); at != std::string::npos; at = r.err.find("ERROR", at + 1)) {
		reports++;
	}
	EXPECT_EQ(reports, 1u) << r.err.substr(0, 3000); // the overflow's alone
}

// A long path tessellated at the depth bound with no tolerance asks for
// more points than the allocator grants (16 bent segments, about 2 million
// points, here past the sanitizer's cap of 8 MiB on a block): the polyline
// is empty, reported, and the script goes on, the same curves tessellating
// again at a smaller depth. The process stopped (or wrote through the empty
// array it could not size).
TEST(ScriptLimits, APolylineLargerThanMemoryIsEmptyAndTheScriptGoesOn) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long curves\"\n");
	dir.write("curves.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar plane = Curve2D.new()\n"
			"\tvar space = Curve3D.new()\n"
			"\tfor i in range(17):\n"
			"\t\tplane.add_point(Vector2(i * 10, 0), Vector2(0, 5), Vector2(0, 5))\n"
			"\t\tspace.add_point(Vector3(i * 10, 0, 0), Vector3(0, 5, 0), Vector3(0, 5, 0))\n"
			"\tprint(plane.tessellate(16, 0).size(), \" \", space.tessellate(16, 0).size())\n"
			"\tprint(plane.tessellate(2, 0).size(), \" \", space.tessellate(2, 0).size())\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "curves.qv", 8);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "0 0\n129 129\n") << r.err;
	EXPECT_NE(r.err.find("ERROR: tessellate: Condition \"tess.resize(pc) != OK\" is true. Returned: PoolVector2Array()"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("ERROR: tessellate: Condition \"tess.resize(pc) != OK\" is true. Returned: PoolVector3Array()"), std::string::npos) << r.err;
	expect_no_sanitizer_report(r);
#endif
}

// The JSON and value text of a dictionary of 2^20 entries, with the
// allocator refusing its key and value lists (8 MiB a block) or the text's
// growth (40 MiB, where the value text's sorted entries are refused too):
// both come back empty and the script goes on. JSON printed "{}" for
// refused lists, read past a value list shorter than the keys, or went on
// appending for minutes, a refusal per piece; the value text was "{\n}".
TEST(ScriptLimits, TheTextOfAValueLargerThanMemoryIsEmptyAndTheScriptGoesOn) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long texts\"\n");
	dir.write("texts.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar d = {}\n"
			"\tfor i in range(1 << 20):\n"
			"\t\td[i] = i\n"
			"\tprint(d.size(), \" \", to_json(d).length(), \" \", var2str(d).length())\n"
			"\tprint(to_json({\"a\": [1]}), \" \", var2str([1]))\n"
			"\tquit()\n");
	for (const int cap_mb : { 8, 40 }) {
		SCOPED_TRACE(cap_mb);
		QuovenRun r = run_with_allocation_cap(dir, "texts.qv", cap_mb);
		EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
		EXPECT_EQ(quoven_after_banner(r.out), "1048576 0 0\n{\"a\":[1]} [ 1 ]\n") << r.err.substr(0, 3000);
		EXPECT_NE(r.err.find("The JSON text does not fit in memory; nothing is printed."), std::string::npos) << r.err.substr(0, 3000);
		expect_no_sanitizer_report(r);
	}
#endif
}

// Saves of a value whose text or encoding the allocator refuses (a
// dictionary of 2^20 entries, blocks capped at 24 MiB) fail, and the file
// saved before keeps its bytes, no temporary file left beside it: the
// configuration file (plain and encrypted), the settings in both forms,
// and a resource in both formats. The text writers answered OK for a file
// holding "{\n}" in place of the value (or lost the old file), the binary
// resource for one with no entries.
TEST(ScriptLimits, ASaveLargerThanMemoryFailsAndKeepsTheOldFile) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Large saves\"\n");
	dir.write("saves.qv",
			"extends SceneTree\n"
			"func save(kind, path, value):\n"
			"\tif kind == \"cfg\" or kind == \"encrypted\":\n"
			"\t\tvar c = ConfigFile.new()\n"
			"\t\tc.set_value(\"a\", \"b\", value)\n"
			"\t\treturn c.save(path) if kind == \"cfg\" else c.save_encrypted_pass(path, \"pw\")\n"
			"\tif kind == \"settings\":\n"
			"\t\tProjectSettings.set_setting(\"a/b\", value)\n"
			"\t\treturn ProjectSettings.save_custom(path)\n"
			"\tvar r = Resource.new()\n"
			"\tr.set_meta(\"b\", value)\n"
			"\treturn ResourceSaver.save(path, r)\n"
			"\n"
			"func _init():\n"
			"\tvar big = {}\n"
			"\tfor i in range(1 << 20):\n"
			"\t\tbig[i] = i\n"
			"\tprint(big.size())\n"
			"\tvar f = File.new()\n"
			"\tfor c in [[\"cfg\", \"s.cfg\"], [\"encrypted\", \"e.cfg\"], [\"settings\", \"p.quoven\"], [\"settings\", \"p.binary\"], [\"resource\", \"r.tres\"], [\"resource\", \"r.res\"]]:\n"
			"\t\tvar path = \"user://\" + c[1]\n"
			"\t\tvar small = save(c[0], path, \"small\")\n"
			"\t\tvar before = f.get_md5(path)\n"
			"\t\tvar failed = save(c[0], path, big) != OK\n"
			"\t\tprint(c[1], \" \", small, \" \", failed, \" \", f.get_md5(path) == before, \" \", f.file_exists(path + \".tmp\"))\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "saves.qv", 24);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "1048576\n"
										  "s.cfg 0 True True False\n"
										  "e.cfg 0 True True False\n"
										  "p.quoven 0 True True False\n"
										  "p.binary 0 True True False\n"
										  "r.tres 0 True True False\n"
										  "r.res 0 True True False\n")
			<< r.err.substr(0, 3000);
	expect_no_sanitizer_report(r);
#endif
}

// Bytes of a dictionary and of an array of 700,000 entries whose decoded
// forms the allocator refuses (12 MiB a block: the dictionary's index of
// 2^21 slots, the array's elements), while the bytes themselves fit: the
// decoding fails, reported (bytes2var answers with its error text), and the
// script goes on. It gave back a dictionary or an array holding the entries
// decoded before the refusal.
TEST(ScriptLimits, BytesDecodingToMoreThanMemoryGiveNoPartialValue) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Large decodings\"\n");
	dir.write("decode.qv",
			"extends SceneTree\n"
			"# The encoding laid out word by word: the type, the count, then per\n"
			"# entry an int (type 2, a distinct value) and, for the dictionary, Nil.\n"
			"func encoded(type, count, with_nil):\n"
			"\tvar per = 3 if with_nil else 2\n"
			"\tvar w = PoolIntArray()\n"
			"\tw.resize(2 + count * per)\n"
			"\tw[0] = type\n"
			"\tw[1] = count\n"
			"\tfor i in range(count):\n"
			"\t\tw[2 + i * per] = 2\n"
			"\t\tw[3 + i * per] = -1 - i\n"
			"\t\tif with_nil:\n"
			"\t\t\tw[4 + i * per] = 0\n"
			"\tvar b = var2bytes(w)\n"
			"\treturn b.subarray(8, b.size() - 1)\n"
			"\n"
			"func decode(bytes):\n"
			"\tvar v = bytes2var(bytes)\n"
			"\treturn typeof(v)\n"
			"\n"
			"func _init():\n"
			"\tprint(decode(encoded(TYPE_DICTIONARY, 700000, true)))\n"
			"\tprint(decode(encoded(TYPE_ARRAY, 700000, false)))\n"
			"\tprint(bytes2var(encoded(TYPE_DICTIONARY, 3, true)).size())\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "decode.qv", 12);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "4\n4\n3\n") << r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("Condition \"d.size() == before && !d.has(key)\" is true. Returned: ERR_OUT_OF_MEMORY"), std::string::npos) << r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("Condition \"varr.size() != (int)i + 1\" is true. Returned: ERR_OUT_OF_MEMORY"), std::string::npos) << r.err.substr(0, 3000);
	expect_no_sanitizer_report(r);
#endif
}

// A line of 2^19 points with round joints whose vertices the allocator
// refuses (8 MiB a block) is not drawn, with the refusal's report, and the
// game goes on to its next frame. The joint's arc read the strip's end past
// the vertex list the refusal left short: a fatal index or a crash.
TEST(ScriptLimits, ALineLargerThanMemoryIsNotDrawnAndTheGameGoesOn) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long line\"\n");
	dir.write("line.qv",
			"extends SceneTree\n"
			"var frames = 0\n"
			"func _init():\n"
			"\tvar line = Line2D.new()\n"
			"\tline.joint_mode = Line2D.LINE_JOINT_ROUND\n"
			"\tvar points = PoolVector2Array()\n"
			"\tpoints.resize(1 << 19)\n"
			"\tfor i in range(points.size()):\n"
			"\t\tpoints[i] = Vector2(i % 2 * 20, i * 10)\n"
			"\tline.points = points\n"
			"\tget_root().add_child(line)\n"
			"\tRedoruRezize.connect(\"frame_post_draw\", self, \"_drawn\")\n"
			"func _drawn():\n"
			"\tframes += 1\n"
			"\tif frames == 2:\n"
			"\t\tprint(\"drawn\")\n"
			"\t\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "line.qv", 8);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "drawn\n") << r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("ERROR: push_back: Condition \"err\" is true. Returned: true"), std::string::npos) << r.err.substr(0, 3000);
	EXPECT_EQ(r.err.find("FATAL"), std::string::npos) << r.err.substr(0, 3000);
	expect_no_sanitizer_report(r);
#endif
}

TEST(ScriptPack, TokenisedScriptsRunFromAPack) {
	// Only the pack holds the scripts, in their tokenised form; the main one
	// preloads the other by its packed path.
	TempDir dir;
	auto tokenised = [&](const std::string &p_name, const char *p_source) {
		const Vector<uint8_t> bytes = QVScriptTokenizerBuffer::parse_code_string(String(p_source));
		ASSERT_GT(bytes.size(), 0);
		dir.write(p_name, std::string((const char *)bytes.ptr(), bytes.size()));
	};
	tokenised("main.qvc",
			"extends SceneTree\n"
			"const Lib = preload(\"res://lib/greeter.qvc\")\n"
			"func _init():\n"
			"\tvar g = Lib.new()\n"
			"\tprint(g.greet(\"pack\"), \" \", g.count)\n"
			"\tquit()\n");
	tokenised("greeter.qvc",
			"extends Reference\n"
			"var count := 41\n"
			"func greet(who: String) -> String:\n"
			"\tcount += 1\n"
			"\treturn \"hello from the \" + who\n");
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Packed scripts\"\n");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("game.pck")), OK);
	ASSERT_EQ(packer->add_file("res://project.quoven", dir.str("project.quoven")), OK);
	ASSERT_EQ(packer->add_file("res://main.qvc", dir.str("main.qvc")), OK);
	ASSERT_EQ(packer->add_file("res://lib/greeter.qvc", dir.str("greeter.qvc")), OK);
	ASSERT_EQ(packer->flush(), OK);

	TempDir elsewhere; // no project and no scripts beside the run
	QuovenRunOptions options;
	options.cwd = elsewhere.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--main-pack", dir.path("game.pck"), "--script", "res://main.qvc" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "hello from the pack 42\n") << r.out << r.err;

	// A damaged tokenised script in the pack fails the run with a report.
	dir.write("main.qvc", std::string("QVSC\x0d\x00\x00\x00garbage", 15));
	ASSERT_EQ(packer->pck_start(dir.str("bad.pck")), OK);
	ASSERT_EQ(packer->add_file("res://project.quoven", dir.str("project.quoven")), OK);
	ASSERT_EQ(packer->add_file("res://main.qvc", dir.str("main.qvc")), OK);
	ASSERT_EQ(packer->flush(), OK);
	r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--main-pack", dir.path("bad.pck"), "--script", "res://main.qvc" }, options);
	EXPECT_NE(r.exit_code, 0);
	EXPECT_NE(r.err.find("Condition \"script_res.is_null()\" is true. Returned: false"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
}

// A game run from its pack writes "res://" paths as any game does: the
// pack's own directory accessor refuses to make, remove or rename entries,
// while File and Directory.copy write through the file opener into the
// folder "res://" stands for (here the working folder); reading goes on
// from the pack, and nothing appears beside the pack.
TEST(ScriptPack, APackedGameWritesItsPathsAsAnyGameDoes) {
	TempDir dir;
	const Vector<uint8_t> bytes = QVScriptTokenizerBuffer::parse_code_string(String(
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar d = Directory.new()\n"
			"\tprint(d.make_dir(\"res://new\"), \" \", d.make_dir_recursive(\"res://a/b\"), \" \", d.remove(\"res://data.txt\"))\n"
			"\tprint(d.rename(\"res://data.txt\", \"res://moved.txt\"), \" \", d.copy(\"res://data.txt\", \"res://copy.txt\"))\n"
			"\tvar f = File.new()\n"
			"\tprint(f.open(\"res://data.txt\", File.WRITE), \" \", f.open(\"res://made.txt\", File.WRITE_READ))\n"
			"\tprint(f.open(\"res://data.txt\", File.READ), \" \", f.get_line())\n"
			"\tquit()\n"));
	ASSERT_GT(bytes.size(), 0);
	dir.write("main.qvc", std::string((const char *)bytes.ptr(), bytes.size()));
	dir.write("data.txt", "packed words\n");
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Read-only\"\n");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("game.pck")), OK);
	for (const char *name : { "project.quoven", "main.qvc", "data.txt" }) {
		ASSERT_EQ(packer->add_file(String("res://") + name, dir.str(name)), OK);
	}
	ASSERT_EQ(packer->flush(), OK);

	TempDir elsewhere;
	QuovenRunOptions options;
	options.cwd = elsewhere.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--main-pack", dir.path("game.pck"), "--script", "res://main.qvc" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	// 2 is ERR_UNAVAILABLE.
	EXPECT_EQ(quoven_after_banner(r.out), "2 2 2\n2 0\n0 0\n0 packed words\n") << r.err;
	for (const char *made : { "new", "a", "moved.txt", "copy.txt", "made.txt" }) {
		EXPECT_FALSE(dir.exists(made)) << made;
	}
	for (const char *made : { "copy.txt", "made.txt", "data.txt" }) {
		EXPECT_TRUE(elsewhere.exists(made)) << made;
	}
	EXPECT_EQ(elsewhere.read("copy.txt"), "packed words\n");
	EXPECT_EQ(dir.read("data.txt"), "packed words\n");
}

// Encrypted tokenised scripts open with the key built into the executable
// (a random one of the test build's own): as the main script and preloaded
// by it. One sealed with another key, cut short or missing is refused with
// reports, as is a tokenised script that does not parse, under the name of
// the bytecode loader.
TEST(ScriptEncrypted, EncryptedScriptsRunWithTheBuiltInKeyOnly) {
	const Vector<uint8_t> key = script_encryption_key();
	ASSERT_EQ(key.size(), 32) << "a test build has a key of its own";
	Vector<uint8_t> other_key = key;
	other_key.write[0] ^= 1;
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Sealed scripts\"\n");
	auto seal = [&](const std::string &p_name, const char *p_source, const Vector<uint8_t> &p_key) {
		const Vector<uint8_t> tokens = QVScriptTokenizerBuffer::parse_code_string(String(p_source));
		FileAccess *f = FileAccess::open(dir.str(p_name), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		FileAccessEncrypted *sealed = memnew(FileAccessEncrypted);
		ASSERT_EQ(sealed->open_and_parse(f, p_key, FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
		sealed->store_buffer(tokens.ptr(), tokens.size());
		sealed->close();
		memdelete(sealed);
	};
	seal("main.qve",
			"extends SceneTree\n"
			"const Lib = preload(\"res://lib.qve\")\n"
			"func _init():\n"
			"\tprint(Lib.new().greet(), \" \", get_script().resource_path)\n"
			"\tquit()\n",
			key);
	seal("lib.qve", "extends Reference\nfunc greet():\n\treturn \"sealed\"\n", key);
	seal("other_key.qve", "extends SceneTree\nfunc _init():\n\tquit()\n", other_key);
	const std::string whole = dir.read("lib.qve");
	dir.write("cut.qve", whole.substr(0, whole.size() - 16));
	const Vector<uint8_t> broken = QVScriptTokenizerBuffer::parse_code_string("extends SceneTree\nfunc _init(:\n\tquit()\n");
	dir.write("broken.qvc", std::string((const char *)broken.ptr(), broken.size()));

	QuovenRunOptions options;
	options.cwd = dir.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "main.qve" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), "sealed res://main.qve\n") << r.err;
	EXPECT_EQ(r.err, "");

	const struct {
		const char *script;
		const char *report;
	} refused[] = {
		{ "other_key.qve", "ERROR: load_byte_code: Condition \"err\" is true. Returned: err" },
		{ "cut.qve", "ERROR: load_byte_code: Condition \"err\" is true. Returned: err" },
		{ "missing.qve", "ERROR: load_byte_code: Condition \"!fa\" is true. Returned: ERR_CANT_OPEN" },
		{ "broken.qvc", "SCRIPT ERROR: QVScript::load_byte_code: Parse Error: " },
	};
	for (const auto &c : refused) {
		SCOPED_TRACE(c.script);
		r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", c.script }, options);
		EXPECT_EQ(r.exit_code, 1);
		EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
		EXPECT_NE(r.err.find("Condition \"script_res.is_null()\" is true. Returned: false"), std::string::npos) << r.err;
		EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
