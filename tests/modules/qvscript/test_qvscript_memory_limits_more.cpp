// More scripts that meet refused memory: blends of pool arrays, values read
// from text, unescaped and escaped texts give nothing (an empty array or
// text, a failed read) when they cannot make all of their result, with one
// report, and the script goes on.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// How many times p_text stands in a run's error output.
size_t reports_of(const std::string &p_err, const char *p_text) {
	size_t count = 0;
	for (size_t at = p_err.find(p_text); at != std::string::npos; at = p_err.find(p_text, at + 1)) {
		count++;
	}
	return count;
}

} // namespace

using namespace script_limits;

// Every pool array takes one of a fixed number of records; a script holding
// them all leaves none for a new array, whose resize is then refused. The
// blends an animation samples and the pool arrays read from text wrote
// through the empty array's Write (a crash). Each prints its type and size
// (an empty array, a text read as no value); with the records given back
// the same ones come out whole.
TEST(ScriptLimits, PoolArraysWithoutARecordAreEmpty) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"No records\"\n");
	dir.write("records.qv",
			"extends SceneTree\n"
			"var _held = []\n"
			"func take_every_record():\n"
			"\twhile true:\n"
			"\t\tvar p = PoolByteArray()\n"
			"\t\tp.resize(1)\n"
			"\t\tif p.size() != 1:\n"
			"\t\t\tbreak\n"
			"\t\t_held.append(p)\n"
			"func track(from, to):\n"
			"\tvar a = Animation.new()\n"
			"\ta.add_track(Animation.TYPE_VALUE)\n"
			"\ta.track_insert_key(0, 0.0, from)\n"
			"\ta.track_insert_key(0, 1.0, to)\n"
			"\treturn a\n"
			"func show(tracks, texts):\n"
			"\tfor a in tracks:\n"
			"\t\tvar v = a.value_track_interpolate(0, 0.5)\n"
			"\t\tprint(typeof(v), \" \", Array(v))\n"
			"\tfor t in texts:\n"
			"\t\tvar v = str2var(t)\n"
			"\t\tprint(t, \" \", typeof(v), \" \", v if v is String else Array(v))\n"
			"func _init():\n"
			"\tvar tracks = [track(PoolIntArray([0, 4]), PoolIntArray([4, 8])), track(PoolRealArray([0]), PoolRealArray([1])),\n"
			"\t\ttrack(PoolVector2Array([Vector2()]), PoolVector2Array([Vector2(2, 4)])),\n"
			"\t\ttrack(PoolVector3Array([Vector3()]), PoolVector3Array([Vector3(2, 4, 6)])),\n"
			"\t\ttrack(PoolColorArray([Color(0, 0, 0, 0)]), PoolColorArray([Color(1, 1, 1, 1)]))]\n"
			"\tvar texts = [\"PoolByteArray(1, 2)\", \"PoolIntArray(3)\", \"PoolRealArray(4)\", \"PoolVector2Array(1, 2)\",\n"
			"\t\t\"PoolVector3Array(1, 2, 3)\", \"PoolColorArray(1, 0, 0, 1)\", \"PoolStringArray(\\\"a\\\")\"]\n"
			"\ttake_every_record()\n"
			"\tshow(tracks, texts)\n"
			"\t_held.clear()\n"
			"\tshow(tracks, texts)\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 120;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "records.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	const std::string refused = "21 []\n"
								"22 []\n"
								"24 []\n"
								"25 []\n"
								"26 []\n"
								"PoolByteArray(1, 2) 4 PoolByteArray(1, 2)\n"
								"PoolIntArray(3) 4 PoolIntArray(3)\n"
								"PoolRealArray(4) 4 PoolRealArray(4)\n"
								"PoolVector2Array(1, 2) 4 PoolVector2Array(1, 2)\n"
								"PoolVector3Array(1, 2, 3) 4 PoolVector3Array(1, 2, 3)\n"
								"PoolColorArray(1, 0, 0, 1) 4 PoolColorArray(1, 0, 0, 1)\n"
								"PoolStringArray(\"a\") 4 PoolStringArray(\"a\")\n";
	const std::string whole = "21 [2, 6]\n"
							  "22 [0.5]\n"
							  "24 [(1, 2)]\n"
							  "25 [(1, 2, 3)]\n"
							  "26 [0.5,0.5,0.5,0.5]\n"
							  "PoolByteArray(1, 2) 20 [1, 2]\n"
							  "PoolIntArray(3) 21 [3]\n"
							  "PoolRealArray(4) 22 [4]\n"
							  "PoolVector2Array(1, 2) 24 [(1, 2)]\n"
							  "PoolVector3Array(1, 2, 3) 25 [(1, 2, 3)]\n"
							  "PoolColorArray(1, 0, 0, 1) 26 [1,0,0,1]\n"
							  "PoolStringArray(\"a\") 23 [a]\n";
	EXPECT_EQ(quoven_after_banner(r.out), refused + whole) << r.err.substr(0, 3000);
	for (const char *report : {
				 "ERROR: interpolate: No memory for the interpolated array.",
				 "ERROR: _lerp_pool: No memory for the interpolated array.",
				 "ERROR: _pool_of: Condition \"arr.resize(p_count) != OK\" is true. Returned: ERR_OUT_OF_MEMORY" }) {
		EXPECT_NE(r.err.find(report), std::string::npos) << report << "\n" << r.err.substr(0, 3000);
	}
}

#ifdef __SANITIZE_ADDRESS__
// Under a cap of 16 MiB per block: a pool array's text of 700,000 numbers
// (a 5.6 MB text) whose list of read numbers, 24 bytes each, the cap
// refuses. The reader went on past the first refused number, a report for
// each of the rest, and made an array of the numbers it kept; it fails the
// value at once now (str2var gives the text back). A small one still reads.
TEST(ScriptLimits, PoolArrayTextWhoseNumbersAreRefusedReadsAsNoValue) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long values\"\n");
	dir.write("values.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar v = str2var(\"PoolIntArray(\" + \"0,\".repeat(700000) + \"0)\")\n"
			"\tprint(\"str2var \", typeof(v), \" \", v.length() if v is String else v.size())\n"
			"\tprint(str2var(\"PoolIntArray(1, 2)\"))\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "values.qv", 16);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "str2var 4 1400015\n"
										  "[1, 2]\n")
			<< r.err.substr(0, 3000);
	// One refusal for the list of numbers, not one per number.
	EXPECT_EQ(reports_of(r.err, "ERROR: push_back"), 1u) << r.err.substr(0, 3000);
	expect_no_sanitizer_report(r);
}

// Under a cap of 16 MiB per block: one sum of 1.5 million terms (a line
// of 3 MB), whose list of terms, 16 bytes each, the cap refuses. Nothing
// but memory bounds that list: its refused growth fails the parse with the
// parser's out-of-memory report and one refusal, where it ended the
// process. A small script still compiles.
TEST(ScriptLimits, ExpressionWhoseTermsMemoryRefusesFailsToParse) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long sum\"\n");
	dir.write("sum.qv",
			"extends SceneTree\n"
			"func compiled(p_body):\n"
			"\tvar s = QVScript.new()\n"
			"\ts.source_code = \"extends Reference\\nfunc f(x):\\n\\treturn \" + p_body + \"\\n\"\n"
			"\treturn s.reload()\n"
			"func _init():\n"
			"\tprint(\"long \", compiled(\"x+\".repeat(750000) + \"x\") == ERR_PARSE_ERROR)\n"
			"\tprint(\"short \", compiled(\"x+x\"))\n"
			"\tquit()\n");
	QuovenRun r = run_with_allocation_cap(dir, "sum.qv", 16);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "long True\n"
										  "short 0\n")
			<< r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("Out of memory while reading the script."), std::string::npos) << r.err.substr(0, 3000);
	EXPECT_EQ(reports_of(r.err, "ERROR: push_back"), 1u) << r.err.substr(0, 3000);
	expect_no_sanitizer_report(r);
}

// A text whose escaped form is past the largest string length: 430 M
// ampersands, 5 units each. Its length wrapped the int (the sanitizer
// halted on it); it is refused now, empty with a report. (Only the sanitizer
// sees the wrap, so the test runs under it.)
TEST(ScriptLimits, EscapedTextPastTheLargestLengthIsEmpty) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long escape\"\n");
	dir.write("escape.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar amps = \"&\".repeat(429496730)\n"
			"\tprint(\"xml_escape \", amps.xml_escape().length())\n"
			"\tprint(\"<&>\".xml_escape())\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 120;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "escape.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "xml_escape 0\n"
										  "&lt;&amp;&gt;\n")
			<< r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("ERROR: escape_units: Escaped text would exceed the largest string length."), std::string::npos) << r.err.substr(0, 3000);
	expect_no_sanitizer_report(r);
}
#endif

// A text of 2^26 units unescaped with less than 64 MiB left: its room (a
// byte per unit) is refused, and the result is empty with one report. It
// appended unit by unit, a refusal for each unit past the first refused
// growth, and kept a part. A short one still decodes.
TEST(ScriptLimits, UnescapedTextLargerThanWhatIsLeftIsEmpty) {
	const std::string exe = little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "no address-space limit under a sanitizer's shadow, and QV_UNSANITIZED_BARE names no program built without them";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Long unescape\"\n");
	write_little_memory_base(dir);
	dir.write("unescape.qv",
			"extends \"res://little_memory.qv\"\n"
			"func _init():\n"
			"\tvar text = \"%41\" + \"x\".repeat(1 << 26)\n"
			"\tleave_little_memory()\n"
			"\tprint(\"http_unescape \", text.http_unescape().length())\n"
			"\t_held.clear()\n"
			"\tprint(\"a%20b%C3%A9\".http_unescape())\n"
			"\tquit()\n");
	QuovenRun r = run_with_little_memory_left(exe, dir, "unescape.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "http_unescape 0\n"
										  "a b\xc3\xa9\n")
			<< r.err.substr(0, 3000);
	// One refused growth of a text, not one per unit.
	EXPECT_EQ(reports_of(r.err, "ERROR: resize"), 1u) << r.err.substr(0, 3000);
	EXPECT_NE(r.err.find("ERROR: http_unescape: Condition \"bytes.resize(len + 1) != OK\" is true. Returned: String()"), std::string::npos) << r.err.substr(0, 3000);
}

} // namespace QV_TEST_UNIT
