// Visual script functions with more value slots, or more unconnected
// inputs, than an input can number (2^24), from a script's node asking for
// that much working memory or that many ports, run by the real executable:
// such a function is refused when the script is attached, with a report,
// and the functions beside it run.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

// The end of each test script's `add`: an operator giving 2 + 3 at id + 2,
// read by a return at id + 3 that the function's entry at id leads to.
#define ADD_AND_RETURN_NODES \
	"\tvar op = VisualScriptOperator.new()\n" \
	"\top.set_operator(OP_ADD)\n" \
	"\tvs.add_node(name, id + 2, op)\n" \
	"\top.set_default_input_value(0, 2)\n" \
	"\top.set_default_input_value(1, 3)\n" \
	"\tvar r = VisualScriptReturn.new()\n" \
	"\tr.return_enabled = true\n" \
	"\tvs.add_node(name, id + 3, r)\n" \
	"\tvs.sequence_connect(name, id, 0, id + 3)\n" \
	"\tvs.data_connect(name, id + 2, 0, id + 3, 0)\n"

// Each function: a node with `size` slots of working memory, then the
// return's slot, the spare slot for unconnected outputs and an operator's
// output (2 + 3) read by the return, the last of them. A slot past 2^24
// was read as some default value: "over" and "far" gave 2, not 5 (and one
// whose index fell past the default table stopped the program). "beyond"
// asks more than the function could hold on its own: it is refused the
// same way, not run with no working memory.
TEST(VisualScriptLimits, AFunctionWithMoreSlotsThanAnInputCanNumberIsRefused) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Slots\"\n");
	dir.write("wide.qv",
			"extends VisualScriptCustomNode\n"
			"var size = 0\n"
			"func _get_output_sequence_port_count():\n"
			"\treturn 0\n"
			"func _get_working_memory_size():\n"
			"\treturn size\n"
			"func _step(inputs, outputs, start_mode, working_mem):\n"
			"\treturn 0\n");
	dir.write("slots.qv",
			"extends SceneTree\n"
			"func add(vs, name, size, id):\n"
			"\tvs.add_function(name)\n"
			"\tvs.add_node(name, id, VisualScriptFunction.new())\n"
			"\tvar wide = VisualScriptCustomNode.new()\n"
			"\twide.set_script(load(\"res://wide.qv\"))\n"
			"\twide.size = size\n"
			"\tvs.add_node(name, id + 1, wide)\n"
			ADD_AND_RETURN_NODES
			"func _init():\n"
			"\tvar vs = VisualScript.new()\n"
			"\tadd(vs, \"fits\", (1 << 24) - 3, 0)\n"
			"\tadd(vs, \"over\", (1 << 24) - 2, 10)\n"
			"\tadd(vs, \"far\", 1 << 24, 20)\n"
			"\tadd(vs, \"beyond\", (1 << 24) + 1, 30)\n"
			"\tvar o = Reference.new()\n"
			"\to.set_script(vs)\n"
			"\tprint(o.call(\"fits\"), \" \", o.call(\"over\"), \" \", o.call(\"far\"), \" \", o.call(\"beyond\"))\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 120;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "slots.qv" }, options);
	const std::string err = r.err.substr(0, 3000);
	EXPECT_EQ(r.signal, 0) << err;
	EXPECT_EQ(r.exit_code, 0) << err;
	EXPECT_EQ(quoven_after_banner(r.out), "5 Null Null Null\n") << err;
	for (const char *name : { "over", "far", "beyond" }) {
		EXPECT_EQ(count_of(r.err, std::string("Function \"") + name + "\" of a visual script needs more than 16777216 value slots"), 1u) << err;
	}
	EXPECT_EQ(count_of(r.err, "value slots"), 3u) << err;
	EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << err;
}

// "f" holds a node with 2^24 unconnected inputs, then an operator (2 + 3)
// feeding the return; "g" the operator alone, set up before or after "f".
// An input's default value is found by a 24-bit index too: the operator's
// defaults in "f", past the script's first 2^24, were read as the wide
// node's (Nil), and the addition failed. The table's 2^24 entries take half
// a minute under the sanitizers, so this runs in the program built without.
TEST(VisualScriptLimits, AFunctionWithMoreDefaultsThanAnInputCanNumberIsRefused) {
	const std::string exe = script_limits::little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "QV_UNSANITIZED_BARE names no program built without sanitizers";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Defaults\"\n");
	dir.write("many_inputs.qv",
			"extends VisualScriptCustomNode\n"
			"func _get_output_sequence_port_count():\n"
			"\treturn 0\n"
			"func _get_input_value_port_count():\n"
			"\treturn 1 << 24\n"
			"func _step(inputs, outputs, start_mode, working_mem):\n"
			"\treturn 0\n");
	dir.write("defaults.qv",
			"extends SceneTree\n"
			"func add(vs, name, id, wide):\n"
			"\tvs.add_function(name)\n"
			"\tvs.add_node(name, id, VisualScriptFunction.new())\n"
			"\tif wide:\n"
			"\t\tvar many = VisualScriptCustomNode.new()\n"
			"\t\tmany.set_script(load(\"res://many_inputs.qv\"))\n"
			"\t\tvs.add_node(name, id + 1, many)\n"
			ADD_AND_RETURN_NODES
			"func _init():\n"
			"\tvar vs = VisualScript.new()\n"
			"\tadd(vs, \"f\", 0, true)\n"
			"\tadd(vs, \"g\", 10, false)\n"
			"\tvar o = Reference.new()\n"
			"\to.set_script(vs)\n"
			"\tprint(o.call(\"f\"), \" \", o.call(\"g\"))\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 120;
	QuovenRun r = run_quoven(exe.c_str(), { "--audio-driver", "Dummy", "--script", "defaults.qv" }, options);
	const std::string err = r.err.substr(0, 3000);
	EXPECT_EQ(r.signal, 0) << err;
	EXPECT_EQ(r.exit_code, 0) << err;
	EXPECT_EQ(quoven_after_banner(r.out), "Null 5\n") << err;
	EXPECT_EQ(count_of(r.err, "Function \"f\" of a visual script has more unconnected inputs than"), 1u) << err;
	EXPECT_EQ(count_of(r.err, "SCRIPT ERROR"), 0u) << err;
}

} // namespace QV_TEST_UNIT
