// A setting may hold a resource: the settings writer stores it as
// Resource("path"), and the project's own file loads it back as the value.
// Refused, such a line made the whole project fail to load, so a game that
// saved one could no longer start.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ProjectSettingsResources, ASavedResourceSettingLoadsAtTheNextStart) {
	TempDir dir, home;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Resource Setting\"\n");
	dir.write("save.qv", "extends SceneTree\n"
						 "func _init():\n"
						 "\tvar r = Resource.new()\n"
						 "\tr.resource_name = \"hello\"\n"
						 "\tprint(ResourceSaver.save(\"res://r.res\", r))\n"
						 "\tProjectSettings.set_setting(\"my/res\", load(\"res://r.res\"))\n"
						 "\tprint(ProjectSettings.save())\n"
						 "\tquit()\n");
	dir.write("read.qv", "extends SceneTree\n"
						 "func _init():\n"
						 "\tvar r = ProjectSettings.get_setting(\"my/res\")\n"
						 "\tprint(r.get_class(), \" \", r.resource_name, \" \", r.resource_path)\n"
						 "\tquit()\n");
	QuovenRunOptions o;
	o.home = home.path();
	o.cwd = dir.path();
	const QuovenRun saved = run_quoven(quoven_bare_exe(), { "--path", dir.path(), "--audio-driver", "Dummy", "--script", "res://save.qv" }, o);
	ASSERT_EQ(saved.exit_code, 0) << saved.err;
	ASSERT_NE(saved.out.find("0\n0\n"), std::string::npos) << saved.out;
	const QuovenRun read = run_quoven(quoven_bare_exe(), { "--path", dir.path(), "--audio-driver", "Dummy", "--script", "res://read.qv" }, o);
	EXPECT_EQ(read.exit_code, 0) << read.err;
	EXPECT_NE(read.out.find("Resource hello res://r.res\n"), std::string::npos) << read.out << read.err;
	EXPECT_EQ(read.err.find("ERROR"), std::string::npos) << read.err;
}

} // namespace QV_TEST_UNIT
