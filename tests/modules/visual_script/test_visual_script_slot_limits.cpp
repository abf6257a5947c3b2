// A visual script function with more value slots than an input can number
// (2^24), from a script's node asking for that much working memory, run by
// the real executable: it is refused when the script is attached, with a
// report, and the functions beside it run.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

// Each function: a node with `size` slots of working memory, then the
// return's slot, the spare slot for unconnected outputs and an operator's
// output (2 + 3) read by the return, the last of them. A slot past 2^24
// was read as some default value: "over" and "far" gave 2, not 5 (and one
// whose index fell past the default table stopped the program).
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
			"\tvar op = VisualScriptOperator.new()\n"
			"\top.set_operator(OP_ADD)\n"
			"\tvs.add_node(name, id + 2, op)\n"
			"\top.set_default_input_value(0, 2)\n"
			"\top.set_default_input_value(1, 3)\n"
			"\tvar r = VisualScriptReturn.new()\n"
			"\tr.return_enabled = true\n"
			"\tvs.add_node(name, id + 3, r)\n"
			"\tvs.sequence_connect(name, id, 0, id + 3)\n"
			"\tvs.data_connect(name, id + 2, 0, id + 3, 0)\n"
			"func _init():\n"
			"\tvar vs = VisualScript.new()\n"
			"\tadd(vs, \"fits\", (1 << 24) - 3, 0)\n"
			"\tadd(vs, \"over\", (1 << 24) - 2, 10)\n"
			"\tadd(vs, \"far\", 1 << 24, 20)\n"
			"\tvar o = Reference.new()\n"
			"\to.set_script(vs)\n"
			"\tprint(o.call(\"fits\"), \" \", o.call(\"over\"), \" \", o.call(\"far\"))\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 120;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "slots.qv" }, options);
	const std::string err = r.err.substr(0, 3000);
	EXPECT_EQ(r.signal, 0) << err;
	EXPECT_EQ(r.exit_code, 0) << err;
	EXPECT_EQ(quoven_after_banner(r.out), "5 Null Null\n") << err;
	for (const char *name : { "over", "far" }) {
		EXPECT_EQ(count_of(r.err, std::string("Function \"") + name + "\" of a visual script needs more than 16777216 value slots"), 1u) << err;
	}
	EXPECT_EQ(count_of(r.err, "value slots"), 2u) << err;
	EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << err;
}

} // namespace QV_TEST_UNIT
