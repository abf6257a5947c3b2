// Objects with scripts that a game never frees, left at quit: the exit names
// the leak (the object registry's warning, and the resource cache's report
// of a script file that a leaked object still holds) and reports nothing
// else. The language went first and complained of the scripts such objects
// keep alive, still on its list of scripts.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ScriptObjectsLeakedAtExit, OnlyTheLeakIsReported) {
	const std::string leak = "WARNING: cleanup: ObjectDB instances leaked at exit";
	const std::string resource_leak = "ERROR: clear: Resources still in use at exit";
	const char *const node_class = "extends Spatial\n"
								   "func _notification(_what):\n"
								   "\tpass\n";
	const struct {
		const char *name;
		const char *main; // the main-loop script
		const char *autoload; // a kept node's script, or null
		bool holds_file_script; // a leaked object holds res://node.qv
	} cases[] = {
		{ "an inner-class node in a local",
				"extends SceneTree\n"
				"class N extends Spatial:\n"
				"\tfunc _notification(_what):\n"
				"\t\tpass\n"
				"func _init():\n"
				"\tvar o = N.new()\n"
				"\tquit()\n",
				nullptr, false },
		{ "an inner-class node in a member",
				"extends SceneTree\n"
				"class N extends Spatial:\n"
				"\tpass\n"
				"var o\n"
				"func _init():\n"
				"\to = N.new()\n"
				"\tquit()\n",
				nullptr, false },
		{ "an inner-class node in an autoload's member",
				"extends SceneTree\n"
				"func _init():\n"
				"\tquit()\n",
				"extends Node\n"
				"class K extends Spatial:\n"
				"\tfunc _notification(_what):\n"
				"\t\tpass\n"
				"var held\n"
				"func _ready():\n"
				"\theld = K.new()\n",
				false },
		{ "nodes of a script file",
				"extends SceneTree\n"
				"var o\n"
				"func _init():\n"
				"\to = load(\"res://node.qv\").new()\n"
				"\tvar p = preload(\"res://node.qv\").new()\n"
				"\tquit()\n",
				nullptr, true },
		{ "a counted inner-class object in a cycle",
				"extends SceneTree\n"
				"class R extends Reference:\n"
				"\tvar me\n"
				"func _init():\n"
				"\tvar r = R.new()\n"
				"\tr.me = r\n"
				"\tquit()\n",
				nullptr, false },
		{ "a call suspended on a node",
				"extends SceneTree\n"
				"class N extends Node:\n"
				"\tsignal never\n"
				"\tfunc wait():\n"
				"\t\tyield(self, \"never\")\n"
				"func _init():\n"
				"\tN.new().wait()\n"
				"\tquit()\n",
				nullptr, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir home, dir;
		std::string project = "config_version=4\n\n[application]\n\nconfig/name=\"Leaks\"\n";
		if (c.autoload) {
			project += "\n[autoload]\n\nKeeper=\"*res://keeper.qv\"\n";
			dir.write("keeper.qv", c.autoload);
		}
		dir.write("project.quoven", project);
		dir.write("node.qv", node_class);
		dir.write("main.qv", c.main);
		QuovenRunOptions o;
		o.home = home.path();
		o.cwd = dir.path();
		const char *asan = getenv("ASAN_OPTIONS");
		o.extra_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"); // the objects leak on purpose
		QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "main.qv" }, o);
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_NE(r.err.find(leak), std::string::npos) << r.err;
		// The resource cache's report is the only error, and only where a
		// leaked object holds a script file.
		const size_t error = r.err.find("ERROR");
		if (c.holds_file_script) {
			ASSERT_NE(error, std::string::npos) << r.err;
			EXPECT_EQ(r.err.compare(error, resource_leak.size(), resource_leak), 0) << r.err;
			EXPECT_EQ(r.err.find("ERROR", error + 1), std::string::npos) << r.err;
		} else {
			EXPECT_EQ(error, std::string::npos) << r.err;
		}
		for (const char *bad : { "AddressSanitizer", "runtime error" }) {
			EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
		}
	}
}

} // namespace QV_TEST_UNIT
