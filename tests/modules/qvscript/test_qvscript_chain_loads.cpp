// Chains of script files, each loading the next while it loads, through the
// real executable. Each load nested the next one on the native stack, so a
// long chain ran the thread off its end and killed the process. They run on
// a script thread, whose 256 KiB stack a few hundred files used up: a base
// chain loads whole, a chain of preloads too deep to nest fails with a
// report and the program goes on. An instance of a deep chain has every
// level's members initialised (each level's initializer nested its base's:
// past the call depth, or the stack, the farther ones were refused).

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace QV_TEST_UNIT {

namespace {

const char *const project = "config_version=4\n\n[application]\n\nconfig/name=\"Chains\"\n";

QuovenRun run_in(const TempDir &p_dir, const std::string &p_script) {
	QuovenRunOptions options;
	options.cwd = p_dir.path();
	options.home = p_dir.path("home");
	options.time_limit_s = 60;
	return run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", p_script }, options);
}

std::string tail(const std::string &p_text) {
	return p_text.substr(p_text.size() > 3000 ? p_text.size() - 3000 : 0);
}

// Loads p_path on a script thread and prints what p_report gives of it,
// then the main thread loads p_path again.
std::string main_script(const std::string &p_path, const std::string &p_report) {
	return "extends SceneTree\n"
		   "func on_thread(path):\n"
		   "\tvar s = load(path)\n" +
			p_report +
			"func _init():\n"
			"\tvar t = Thread.new()\n"
			"\tt.start(self, \"on_thread\", \"" +
			p_path + "\")\n"
					 "\tprint(t.wait_to_finish())\n"
					 "\tprint(load(\"res://main.qv\") != null)\n"
					 "\tquit()\n";
}

} // namespace

// 500 scripts, each extending the next (by a path relative to its folder for
// every other one): the whole chain loads.
TEST(ScriptChainLoads, AChainOfBasesLongerThanTheThreadStackLoads) {
	const int count = 500;
	TempDir dir;
	dir.write("project.quoven", project);
	dir.mkdir("c");
	for (int i = 0; i < count; i++) {
		const std::string n = std::to_string(i);
		const std::string next = "s" + std::to_string(i + 1) + ".qv";
		const std::string base = i + 1 == count ? std::string("Reference") : i % 2 ? "\"" + next + "\"" : "\"res://c/" + next + "\"";
		dir.write("c/s" + n + ".qv", "extends " + base + "\nvar v" + n + " = " + n + "\nfunc f" + n + "():\n\treturn v" + n + "\n");
	}
	dir.write("main.qv", main_script("res://c/s0.qv",
								 "\tvar levels = 0\n"
								 "\tvar at = s\n"
								 "\twhile at:\n"
								 "\t\tlevels += 1\n"
								 "\t\tat = at.get_base_script()\n"
								 "\treturn [s.can_instance(), levels, s.get_instance_base_type()]\n"));
	QuovenRun r = run_in(dir, "main.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << tail(r.err);
	EXPECT_EQ(quoven_after_banner(r.out), "[True, 500, Reference]\nTrue\n") << tail(r.err);
}

// 2,000 scripts, each preloading the next: the load that would nest past
// what the stack holds is refused with a report, the chain does not load,
// and the program goes on.
TEST(ScriptChainLoads, AChainOfPreloadsTooDeepFailsWithAReport) {
	const int count = 2000;
	TempDir dir;
	dir.write("project.quoven", project);
	for (int i = 0; i < count; i++) {
		const std::string next = i + 1 == count ? std::string("null") : "preload(\"res://p" + std::to_string(i + 1) + ".qv\")";
		dir.write("p" + std::to_string(i) + ".qv", "extends Reference\nconst NEXT = " + next + "\n");
	}
	dir.write("main.qv", main_script("res://p0.qv", "\treturn s != null and s.can_instance()\n"));
	QuovenRun r = run_in(dir, "main.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << tail(r.err);
	EXPECT_EQ(quoven_after_banner(r.out), "False\nTrue\n") << tail(r.err);
	EXPECT_NE(r.err.find("Resource loads nested too deep (each file's load loads the next), refusing: res://p"), std::string::npos) << tail(r.err);
}

// Each member's initial value reads the one of the level below, so a level
// built before its base, or not at all, shows in the values.
TEST(ScriptChainLoads, AnInstanceOfADeepChainInitialisesEveryLevel) {
	struct Case {
		int count;
		bool on_thread;
	} cases[] = { { 1100, false }, { 300, true } }; // past the call depth; past a thread's stack
	for (const Case &c : cases) {
		TempDir dir;
		dir.write("project.quoven", project);
		for (int i = 0; i < c.count; i++) {
			const std::string n = std::to_string(i);
			const std::string next = std::to_string(i + 1);
			const bool last = i + 1 == c.count;
			dir.write("s" + n + ".qv", "extends " + (last ? std::string("Reference") : "\"res://s" + next + ".qv\"") + "\nvar v" + n + " = " + (last ? std::string("0") : "v" + next + " + 1") + "\n");
		}
		const std::string deepest = "v" + std::to_string(c.count - 1);
		const std::string report = "\tvar o = s.new()\n"
								   "\treturn [o.v0, o.v1, o." +
				deepest + ", o.get_script().get_path()]\n";
		if (c.on_thread) {
			dir.write("main.qv", main_script("res://s0.qv", report));
		} else {
			dir.write("main.qv", "extends SceneTree\nfunc on_main(path):\n\tvar s = load(path)\n" + report + "func _init():\n\tprint(on_main(\"res://s0.qv\"))\n\tprint(true)\n\tquit()\n");
		}
		QuovenRun r = run_in(dir, "main.qv");
		EXPECT_EQ(r.exit_code, 0) << c.count << " " << r.signal << "\n" << tail(r.err);
		EXPECT_EQ(quoven_after_banner(r.out), "[" + std::to_string(c.count - 1) + ", " + std::to_string(c.count - 2) + ", 0, res://s0.qv]\nTrue\n") << c.count << "\n" << tail(r.err);
		EXPECT_EQ(r.err.find("Stack overflow"), std::string::npos) << c.count << "\n" << tail(r.err);
	}
}

} // namespace QV_TEST_UNIT
