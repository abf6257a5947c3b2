// Deep script text reloaded on a script's Thread, whose 256 KiB stack is the
// smallest any script is parsed on, and on the main thread, through the real
// executable. The walks after the grammar recurse once per level of an
// expression tree: a sum of 400 terms reloaded on a thread ran off its stack
// and took the process down. Each walk now stops near the end of the
// thread's stack and the reload is refused with its report, while the main
// thread, with a stack thirty times larger, reloads the same text.

#include "modules/qvscript/qvscript_parser.h"
#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct DeepCase {
	const char *shape; // see the script's expression()
	int depth; // levels of the expression tree
	int around; // nested match branches the return statement stands in
};

// Reloads each case's script on a Thread, then on the main thread, and
// prints the two lists of answers.
std::string reloading_script(const std::vector<DeepCase> &p_cases) {
	std::string cases = "[";
	for (const DeepCase &c : p_cases) {
		cases += std::string(cases.size() > 1 ? ", " : "") + "[\"" + c.shape + "\", " + std::to_string(c.depth) + ", " + std::to_string(c.around) + "]";
	}
	cases += "]";
	return "extends SceneTree\nconst CASES = " + cases + "\n" +
			"func rep(text, count):\n"
			"\tvar parts = PoolStringArray()\n"
			"\tfor i in range(count):\n"
			"\t\tparts.append(text)\n"
			"\treturn parts.join(\"\")\n"
			"func expression(shape, n):\n"
			"\tmatch shape:\n"
			"\t\t\"sum\": return rep(\"x + \", n - 1) + \"x\"\n"
			"\t\t\"conditions\": return rep(\"x if x else \", n - 1) + \"x\"\n"
			"\t\t\"members\": return \"x\" + rep(\".a\", n - 1)\n"
			"\t\t\"subscripts\": return \"x\" + rep(\"[0]\", n - 1)\n"
			"\treturn \"\"\n"
			"func source(shape, n, around):\n"
			"\tvar s = \"extends Reference\\nfunc f(x):\\n\"\n"
			"\tfor i in range(around):\n"
			"\t\ts += rep(\"\\t\", 2 * i + 1) + \"match x:\\n\" + rep(\"\\t\", 2 * i + 2) + \"1:\\n\"\n"
			"\treturn s + rep(\"\\t\", 2 * around + 1) + \"return \" + expression(shape, n) + \"\\n\"\n"
			"func reload_each(cases):\n"
			"\tvar answers = []\n"
			"\tfor c in cases:\n"
			"\t\tvar script = QVScript.new()\n"
			"\t\tscript.source_code = source(c[0], c[1], c[2])\n"
			"\t\tanswers.append(script.reload())\n"
			"\treturn answers\n"
			"func _init():\n"
			"\tvar thread = Thread.new()\n"
			"\tthread.start(self, \"reload_each\", CASES)\n"
			"\tprint(thread.wait_to_finish())\n"
			"\tprint(reload_each(CASES))\n"
			"\tquit()\n";
}

QuovenRun run_deep(const char *p_exe, const std::vector<DeepCase> &p_cases) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Deep source\"\n");
	dir.write("deep.qv", reloading_script(p_cases));
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 60;
	return run_quoven(p_exe, { "--audio-driver", "Dummy", "--script", "deep.qv" }, options);
}

size_t count_of(const std::string &p_text, const std::string &p_part) {
	size_t n = 0;
	for (size_t at = p_text.find(p_part); at != std::string::npos; at = p_text.find(p_part, at + 1)) {
		n++;
	}
	return n;
}

} // namespace

// Each tree is deeper than a thread's stack holds and within the bound on
// depth: on the thread each reload answers ERR_PARSE_ERROR (43) with the
// report, and the program goes on; on the main thread each reloads.
TEST(DeepSource, AnExpressionTooDeepForAThreadIsRefusedThereAndReloadsOnTheMainThread) {
	const std::vector<DeepCase> cases = {
		{ "sum", 400, 0 },
		{ "sum", 1000, 0 },
		{ "conditions", 500, 0 },
		{ "members", 1000, 0 },
		{ "subscripts", 1000, 0 },
	};
	QuovenRun r = run_deep(quoven_bare_exe(), cases);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "[43, 43, 43, 43, 43]\n[0, 0, 0, 0, 0]\n") << r.err.substr(0, 3000);
	EXPECT_EQ(count_of(r.err, QVScriptParser::STACK_DEPTH_ERROR), cases.size()) << r.err.substr(0, 3000);
}

// What a thread's stack holds still reloads there, the dearest nesting
// (match branches, at the bound on nesting) around a chain included, and a
// chain too deep for the thread inside the same branches is refused without
// taking the process down. Run by the program built without sanitizers:
// their larger frames hold a fraction of these depths.
TEST(DeepSource, AnExpressionAThreadHoldsReloadsThere) {
	const char *plain = getenv("QV_UNSANITIZED_BARE");
	if (!plain || !*plain) {
		GTEST_SKIP() << "QV_UNSANITIZED_BARE names no program built without sanitizers";
	}
	// The class, the function's body and the expression itself (with its
	// subscripts' index) take four levels of nesting; the branches the rest.
	const int branches = QVScriptParser::MAX_NESTING - 4;
	const std::vector<DeepCase> cases = {
		{ "sum", 120, 0 },
		{ "conditions", 120, 0 },
		{ "members", 60, 0 },
		{ "subscripts", 60, 0 },
		{ "subscripts", 40, branches },
		{ "subscripts", 1000, branches },
	};
	QuovenRun r = run_deep(plain, cases);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "[0, 0, 0, 0, 0, 43]\n[0, 0, 0, 0, 0, 0]\n") << r.err.substr(0, 3000);
}

} // namespace QV_TEST_UNIT
