// The project's default environment through the real executable: a project
// naming "res://default_env.tres" (an environment with a sky background and
// a procedural sky, as the embedded game's) starts with it as the root
// world's fallback environment, makes the sky's first panorama and exits
// cleanly; a setting naming a missing file is reported and the game runs.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

const char *const env_project = "config_version=4\n\n[application]\n\nconfig/name=\"Environment Test\"\n\n[rendering]\n\nenvironment/default_environment=\"%s\"\n";

const char *const env_file = "[qv_resource type=\"Environment\" load_steps=2 format=2]\n\n"
							 "[sub_resource type=\"ProceduralSky\" id=1]\n\n"
							 "[resource]\nbackground_mode = 2\nbackground_sky = SubResource( 1 )\n";

// Prints what the root world shows, then once more after the first frame.
const char *const env_script = "extends SceneTree\n\n"
							   "var frames = 0\n\n"
							   "func describe():\n"
							   "\tvar env = root.world.fallback_environment\n"
							   "\tif env == null:\n"
							   "\t\treturn \"none\"\n"
							   "\treturn env.get_class() + \" \" + str(env.background_mode) + \" \" + env.background_sky.get_class() + \" \" + str(env.background_sky.texture_size)\n\n"
							   "func _init():\n"
							   "\tprint(\"start: \", describe())\n\n"
							   "func _idle(delta):\n"
							   "\tframes += 1\n"
							   "\tif frames == 2:\n"
							   "\t\tprint(\"running: \", describe())\n"
							   "\t\tquit()\n";

std::string project_naming(const std::string &p_path) {
	char text[512];
	snprintf(text, sizeof(text), env_project, p_path.c_str());
	return text;
}

QuovenRun run_project(const TempDir &p_dir, const TempDir &p_home) {
	QuovenRunOptions o;
	o.home = p_home.path();
	o.cwd = p_dir.path();
	return run_quoven(quoven_bare_exe(), { "--path", p_dir.path(), "--audio-driver", "Dummy", "--script", "res://main.qv" }, o);
}

TEST(DefaultEnvironment, TheProjectsEnvironmentLightsTheRootWorldFromTheStart) {
	TempDir dir, home;
	dir.write("project.quoven", project_naming("res://default_env.tres"));
	dir.write("default_env.tres", env_file);
	dir.write("main.qv", env_script);
	QuovenRun r = run_project(dir, home);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.out.find("start: Environment 2 ProceduralSky 2\nrunning: Environment 2 ProceduralSky 2\n"), std::string::npos) << r.out;
	for (const char *bad : { "ERROR", "leaked at exit", "Leaked instance", "AddressSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
	}
}

TEST(DefaultEnvironment, AMissingEnvironmentIsReportedAndTheGameRuns) {
	TempDir dir, home;
	dir.write("project.quoven", project_naming("res://gone.tres"));
	dir.write("main.qv", env_script);
	QuovenRun r = run_project(dir, home);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.out.find("start: none\nrunning: none\n"), std::string::npos) << r.out;
	EXPECT_NE(r.err.find("Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded."), std::string::npos) << r.err;
}

// The report is for the player: a project translating it shows its own text.
TEST(DefaultEnvironment, TheMissingEnvironmentReportIsTranslated) {
	TempDir dir, home;
	const char *const message = "Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded.";
	dir.write("project.quoven", project_naming("res://gone.tres") + "\n[locale]\n\ntranslations=PoolStringArray( \"res://tr.tres\" )\n");
	dir.write("tr.tres", std::string("[qv_resource type=\"Translation\" format=2]\n\n[resource]\nmessages = PoolStringArray( \"") + message + "\", \"Translated environment report\" )\nlocale = \"en\"\n");
	dir.write("main.qv", env_script);
	QuovenRun r = run_project(dir, home);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_NE(r.err.find("Translated environment report"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find(message), std::string::npos) << r.err;
}

} // namespace QV_TEST_UNIT
