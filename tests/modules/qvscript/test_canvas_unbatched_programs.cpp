// Canvas programs of the script suite run again with batching turned off in
// the project, on both drivers: every item then draws alone through the
// per-item path, and the picture read back must be the one batching gives.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace QV_TEST_UNIT {

namespace {

std::string read_program_file(const std::string &p_name) {
	std::ifstream f(std::string(QV_QVSCRIPT_PROGRAMS) + "/" + p_name);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

} // namespace

TEST(ScriptCanvasUnbatched, ProgramsDrawAsWithBatching) {
	const char *programs[] = { "canvas_modulate_read_pixels" };
	const char *drivers[] = { "GLES3", "GLES2" };
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Unbatched canvas\"\n\n"
								"[rendering]\n\nbatching/options/use_batching=false\n");
	for (const char *program : programs) {
		const std::string source = read_program_file(std::string(program) + ".qv");
		const std::string expected = read_program_file(std::string(program) + ".out");
		ASSERT_FALSE(source.empty()) << program;
		dir.write(std::string(program) + ".qv", source);
		for (const char *driver : drivers) {
			SCOPED_TRACE(std::string(program) + " on " + driver);
			TempDir home;
			QuovenRunOptions options;
			options.cwd = dir.path();
			options.home = home.path();
			options.time_limit_s = 120;
			const QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--video-driver", driver, "--script", std::string(program) + ".qv" }, options);
			EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
			EXPECT_EQ(quoven_after_banner(r.out), expected) << r.err.substr(0, 2000);
			EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err.substr(0, 2000);
		}
	}
}

} // namespace QV_TEST_UNIT
