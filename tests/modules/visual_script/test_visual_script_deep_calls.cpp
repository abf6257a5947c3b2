// A visual script function that calls itself without end, run by the real
// executable: the call is refused before the thread's native stack runs out,
// whatever the call-depth setting and on a worker thread's small stack, with
// one report, and the program goes on. An expression node nested or chained
// past a worker thread's stack is refused the same way.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QV_TEST_UNIT {

namespace {

// f() calls f() on its owner, through a function-call node.
const char *recursion_script =
		"extends SceneTree\n"
		"var o\n"
		"func recurse(_unused = null):\n"
		"\tvar vs = VisualScript.new()\n"
		"\tvs.add_function(\"f\")\n"
		"\tvs.add_node(\"f\", 1, VisualScriptFunction.new())\n"
		"\tvar node = VisualScriptFunctionCall.new()\n"
		"\tnode.set(\"call_mode\", 0)\n"
		"\tnode.set(\"function\", \"f\")\n"
		"\tvs.add_node(\"f\", 2, node)\n"
		"\tvs.sequence_connect(\"f\", 1, 0, 2)\n"
		"\to = Reference.new()\n"
		"\to.set_script(vs)\n"
		"\to.call(\"f\")\n"
		"\treturn \"done\"\n";

// run(text) is the value of an expression node holding text, as a String;
// the deep texts are nested 200000 levels, by parentheses or as a sum.
const char *expression_script =
		"extends SceneTree\n"
		"func run(text):\n"
		"\tvar vs = VisualScript.new()\n"
		"\tvs.add_function(\"f\")\n"
		"\tvs.add_node(\"f\", 0, VisualScriptFunction.new())\n"
		"\tvar x = VisualScriptExpression.new()\n"
		"\tx.set(\"expression\", text)\n"
		"\tvs.add_node(\"f\", 1, x)\n"
		"\tvar r = VisualScriptReturn.new()\n"
		"\tr.set_enable_return_value(true)\n"
		"\tvs.add_node(\"f\", 2, r)\n"
		"\tvs.sequence_connect(\"f\", 0, 0, 2)\n"
		"\tvs.data_connect(\"f\", 1, 0, 2, 0)\n"
		"\tvar o = Reference.new()\n"
		"\to.set_script(vs)\n"
		"\treturn str(o.f())\n"
		"func deep(piece, count, tail):\n"
		"\tvar text = \"\"\n"
		"\tfor i in range(count):\n"
		"\t\ttext += piece\n"
		"\treturn text + tail\n"
		"func all(_unused = null):\n"
		"\tvar out = []\n"
		"\tout.append(run(\"((1 + 1) * 3)\"))\n"
		"\tout.append(run(deep(\"(\", 200000, \"1\")))\n"
		"\tout.append(run(\"1\" + deep(\"+1\", 199999, \"\")))\n"
		"\treturn PoolStringArray(out).join(\" \")\n"
		"func _init():\n"
		"\tvar t = Thread.new()\n"
		"\tt.start(self, \"all\", null)\n"
		"\tprint(t.wait_to_finish())\n"
		"\tquit()\n";

// Runs deep.qv in the folder through the real executable, within 120 s; the
// tail of its error output goes with every check.
QuovenRun run_deep_script(TempDir &p_dir, std::string &r_err_tail) {
	QuovenRunOptions options;
	options.cwd = p_dir.path();
	options.home = p_dir.path("home");
	options.time_limit_s = 120;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "deep.qv" }, options);
	r_err_tail = r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
	return r;
}

} // namespace

// Endless recursion is refused near the end of the thread's stack, once;
// each call that led to it then fails in turn and reports that, one
// "Invalid Call." per level the refusal names.
TEST(VisualScriptDeepCalls, EndlessRecursionStopsWithOneRefusal) {
	struct Case {
		const char *where;
		int max_call_stack; // 0: the default (1024)
		const char *report;
	} cases[] = {
		// A worker thread's stack (256 KiB) ends long before 1024 levels.
		{ "thread", 0, "Stack overflow: the thread's stack ran out after " },
		// The setting sizes the debugger's call stack only: calls nest on
		// past it to the end of the main thread's stack.
		{ "main", 4096, "Stack overflow: the thread's stack ran out after " },
		{ "main", 0, "Stack overflow: the thread's stack ran out after " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.max_call_stack));
		TempDir dir;
		std::string project = "[application]\nconfig/name=\"deep calls\"\n";
		if (c.max_call_stack) {
			project += "[debug]\nsettings/visual_script/max_call_stack=" + std::to_string(c.max_call_stack) + "\n";
		}
		dir.write("project.quoven", project);
		std::string run = std::string(c.where) == "thread"
				? "\tvar t = Thread.new()\n\tt.start(self, \"recurse\", null)\n\tprint(t.wait_to_finish())\n"
				: "\tprint(recurse())\n";
		dir.write("deep.qv", std::string(recursion_script) + "func _init():\n" + run + "\tquit()\n");

		std::string err_tail;
		QuovenRun r = run_deep_script(dir, err_tail);
		EXPECT_EQ(r.signal, 0) << err_tail;
		EXPECT_EQ(r.exit_code, 0) << err_tail;
		EXPECT_EQ(quoven_after_banner(r.out), "done\n") << err_tail;
		EXPECT_EQ(count_of(r.err, c.report), 1u) << err_tail;
		EXPECT_EQ(count_of(r.err, "Stack overflow"), 1u) << err_tail;
		const size_t at = r.err.find(c.report);
		const size_t levels = at == std::string::npos ? 0 : std::stoul(r.err.substr(at + strlen(c.report)));
		EXPECT_GT(levels, 0u) << err_tail;
		EXPECT_EQ(count_of(r.err, "Invalid Call."), levels) << err_tail;
		EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << err_tail;
	}
}

// Parsing refuses the nesting and evaluation the tree that the worker's
// small stack cannot hold; a shallow text on the same thread still runs.
TEST(VisualScriptDeepCalls, DeepExpressionOnWorkerThreadIsRefused) {
	TempDir dir;
	dir.write("project.quoven", "[application]\nconfig/name=\"deep expression\"\n");
	dir.write("deep.qv", expression_script);
	std::string err_tail;
	QuovenRun r = run_deep_script(dir, err_tail);
	EXPECT_EQ(r.signal, 0) << err_tail;
	EXPECT_EQ(r.exit_code, 0) << err_tail;
	EXPECT_EQ(quoven_after_banner(r.out), "6 Null Null\n") << err_tail;
	EXPECT_EQ(count_of(r.err, "Expression nested too deeply."), 2u) << err_tail;
	EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << err_tail;
}

} // namespace QV_TEST_UNIT
