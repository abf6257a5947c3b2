// Deep node chains and long script chains through the real executable: a
// chain tens of thousands of nodes deep packs and instances; saving a chain
// thousands deep and loading a chain of thousands of scripts, each
// extending the next, end inside the run's time limit (their work grew with
// the cube of the depth, minutes where seconds now do); and a reload the
// allocator refuses fails with its report.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QV_TEST_UNIT {

namespace {

const char *const project = "config_version=4\n\n[application]\n\nconfig/name=\"Deep\"\n";

// Makes a chain of p_depth plain nodes below a root, each owned by the root.
const char *const make_chain =
		"func chain(depth):\n"
		"\tvar root = Node.new()\n"
		"\tvar at = root\n"
		"\tfor i in range(depth):\n"
		"\t\tvar c = Node.new()\n"
		"\t\tc.name = \"n\"\n"
		"\t\tat.add_child(c)\n"
		"\t\tc.owner = root\n"
		"\t\tat = c\n"
		"\treturn root\n"
		"func depth_of(node):\n"
		"\tvar depth = 0\n"
		"\twhile node.get_child_count():\n"
		"\t\tnode = node.get_child(0)\n"
		"\t\tdepth += 1\n"
		"\treturn depth\n";

QuovenRun run_in(const TempDir &p_dir, const char *p_exe, const std::string &p_script) {
	QuovenRunOptions options;
	options.cwd = p_dir.path();
	options.home = p_dir.path("home");
	options.time_limit_s = 60;
	return run_quoven(p_exe, { "--audio-driver", "Dummy", "--script", p_script }, options);
}

std::string tail(const std::string &p_text) {
	return p_text.substr(p_text.size() > 3000 ? p_text.size() - 3000 : 0);
}

} // namespace

// Packing walked the tree one native call deeper per level and ran off the
// stack; the chain packs, instances into the tree and is freed.
TEST(DeepScenes, AChainThirtyThousandNodesDeepPacksAndInstances) {
	TempDir dir;
	dir.write("project.quoven", project);
	dir.write("pack.qv", std::string("extends SceneTree\n") + make_chain +
										"func _init():\n"
										"\tvar root = chain(30000)\n"
										"\tvar scene = PackedScene.new()\n"
										"\tprint(scene.pack(root), \" \", scene.get_state().get_node_count())\n"
										"\tvar copy = scene.instance()\n"
										"\tprint(depth_of(copy))\n"
										"\tget_root().add_child(copy)\n"
										"\tprint(copy.is_inside_tree())\n"
										"\tcopy.free()\n"
										"\troot.free()\n"
										"\tquit()\n");
	QuovenRun r = run_in(dir, quoven_bare_exe(), "pack.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << tail(r.err);
	EXPECT_EQ(quoven_after_banner(r.out), "0 30001\n30000\nTrue\n") << tail(r.err);
}

// Each record's path was built by putting every name in front of the ones
// after it: a chain 4,000 deep took minutes to save as text. Both formats
// save and load back the whole chain.
TEST(DeepScenes, AChainFourThousandNodesDeepSavesAndLoadsBack) {
	TempDir dir;
	dir.write("project.quoven", project);
	dir.write("save.qv", std::string("extends SceneTree\n") + make_chain +
										"func _init():\n"
										"\tvar root = chain(4000)\n"
										"\tvar scene = PackedScene.new()\n"
										"\tscene.pack(root)\n"
										"\troot.free()\n"
										"\tfor path in [\"user://deep.tscn\", \"user://deep.scn\"]:\n"
										"\t\tvar saved = ResourceSaver.save(path, scene)\n"
										"\t\tvar copy = ResourceLoader.load(path).instance()\n"
										"\t\tprint(saved, \" \", depth_of(copy), \" \", copy.get_child(0).get_child(0).owner == copy)\n"
										"\t\tcopy.free()\n"
										"\tquit()\n");
	QuovenRun r = run_in(dir, quoven_bare_exe(), "save.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << tail(r.err);
	EXPECT_EQ(quoven_after_banner(r.out), "0 4000 True\n0 4000 True\n") << tail(r.err);
}

// Each script of the chain asked each level below it for the engine class,
// which walked the rest of the chain again. A chain 6,000 long took minutes.
// Run by the program built without sanitizers: their larger frames run the
// nested loads off the native stack first.
TEST(DeepScripts, AChainOfSixThousandScriptsEachExtendingTheNextLoads) {
	const char *plain = getenv("QV_UNSANITIZED_BARE");
	if (!plain || !*plain) {
		GTEST_SKIP() << "QV_UNSANITIZED_BARE names no program built without sanitizers";
	}
	const int count = 6000;
	TempDir dir;
	dir.write("project.quoven", project);
	for (int i = 0; i < count; i++) {
		const std::string n = std::to_string(i);
		const std::string base = i + 1 < count ? "\"res://s" + std::to_string(i + 1) + ".qv\"" : std::string("Reference");
		dir.write("s" + n + ".qv", "extends " + base + "\nvar v" + n + " = " + n + "\nfunc f" + n + "():\n\treturn " + n + "\n");
	}
	dir.write("main.qv", "extends SceneTree\n"
						 "func _init():\n"
						 "\tvar o = load(\"res://s0.qv\").new()\n"
						 "\tprint(o.f5999(), \" \", o.f0(), \" \", o.v0, \" \", o is Reference)\n"
						 "\tquit()\n");
	QuovenRun r = run_in(dir, plain, "main.qv");
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << tail(r.err);
	EXPECT_EQ(quoven_after_banner(r.out), "5999 0 0 True\n") << tail(r.err);
}

// A reload of forty functions whose constant text, joined while reading,
// the allocator refuses (eight copies of a 300,000-letter text, past the
// 8 MiB cap on a block): the parser wrote the pieces through the empty text
// it could not size. The reload fails with its report, the script is
// invalid, and once the text is short it reloads.
TEST(ScriptLimits, AReloadWhoseJoinedTextMemoryRefusesFailsAndTheScriptReloadsLater) {
#ifndef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "needs the address sanitizer's allocation cap";
#else
	TempDir dir;
	dir.write("project.quoven", project);
	dir.write("reload.qv",
			"extends SceneTree\n"
			"func source(letters):\n"
			"\tvar text = \"extends Reference\\nconst A = \\\"%s\\\"\\n\" % \"x\".repeat(letters)\n"
			"\ttext += \"const B = A + A + A + A + A + A + A + A\\n\"\n"
			"\tfor i in range(39):\n"
			"\t\ttext += \"func f%d(a):\\n\\treturn a + %d\\n\" % [i, i]\n"
			"\treturn text + \"func big():\\n\\treturn B.length()\\n\"\n"
			"func _init():\n"
			"\tvar s = QVScript.new()\n"
			"\ts.source_code = source(300000)\n"
			"\tprint(s.reload(), \" \", s.can_instance())\n"
			"\ts.source_code = source(3)\n"
			"\tprint(s.reload(), \" \", s.can_instance())\n"
			"\tvar o = s.new()\n"
			"\tprint(o.f38(4), \" \", o.big())\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	const char *asan = getenv("ASAN_OPTIONS");
	options.extra_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "allocator_may_return_null=1:max_allocation_size_mb=8");
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "reload.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << tail(r.err);
	EXPECT_EQ(quoven_after_banner(r.out), "43 False\n0 True\n42 24\n") << tail(r.err);
	EXPECT_NE(r.err.find("Parse Error: Out of memory while reading the script."), std::string::npos) << tail(r.err);
	for (const char *bad : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << tail(r.err);
	}
#endif
}

} // namespace QV_TEST_UNIT
