// A script empties a folder with Directory.remove, entry by entry, and then
// removes the folder: symbolic links in it (one to a folder, one leading
// nowhere) go as links, the folder they lead to keeps what it holds, and
// the folder is gone. Removing a link by what it leads to would refuse
// both links, and the folder could then never be removed.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ScriptDirectories, AFolderHoldingLinksCanBeEmptiedAndRemoved) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Links\"\n");
	dir.mkdir("target");
	dir.write("target/keep.txt", "kept");
	dir.mkdir("box");
	dir.write("box/file.txt", "x");
	dir.link(dir.path("target"), "box/to_dir");
	dir.link(dir.path("nowhere"), "box/dangling");
	dir.write("empty_box.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar d = Directory.new()\n"
			"\tprint(d.open(\"res://box\"))\n"
			"\td.list_dir_begin()\n"
			"\tvar names = []\n"
			"\tvar n = d.get_next()\n"
			"\twhile n != \"\":\n"
			"\t\tif n != \".\" and n != \"..\":\n"
			"\t\t\tnames.append(n)\n"
			"\t\tn = d.get_next()\n"
			"\tnames.sort()\n"
			"\tfor name in names:\n"
			"\t\tprint(name, \" \", d.remove(name))\n"
			"\tprint(d.change_dir(\"..\"), \" \", d.remove(\"box\"), \" \", d.dir_exists(\"box\"))\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 120;
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "empty_box.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err.substr(0, 3000);
	EXPECT_EQ(quoven_after_banner(r.out), "0\ndangling 0\nfile.txt 0\nto_dir 0\n0 0 False\n") << r.err.substr(0, 3000);
	EXPECT_FALSE(dir.exists("box"));
	EXPECT_EQ(dir.read("target/keep.txt"), "kept");
}

} // namespace QV_TEST_UNIT
