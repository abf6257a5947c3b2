// Visual scripts run by the real executable: each programs/<name>.qv is a
// QVScript program that builds, saves, loads and runs visual scripts and
// prints what programs/<name>.out holds, with no error report at all. Each
// runs in a fresh copy of the folder, so the scripts a program saves under
// "res://" (the game loads scripts from its own files only) are its own.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace QV_TEST_UNIT {

namespace {

const std::string vs_programs = QV_VISUAL_SCRIPT_PROGRAMS;

bool vs_read_file(const std::string &p_path, std::string &r_text) {
	std::ifstream f(p_path);
	if (!f) {
		return false;
	}
	std::stringstream ss;
	ss << f.rdbuf();
	r_text = ss.str();
	return true;
}

std::vector<std::string> vs_program_names() {
	std::vector<std::string> names;
	DIR *d = opendir(vs_programs.c_str());
	if (!d) {
		return names;
	}
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n.size() > 3 && n.compare(n.size() - 3, 3, ".qv") == 0) {
			names.push_back(n.substr(0, n.size() - 3));
		}
	}
	closedir(d);
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

class VisualScriptProgram : public testing::TestWithParam<std::string> {};

TEST_P(VisualScriptProgram, PrintsItsExpectedOutput) {
	const std::string name = GetParam();
	std::string expected;
	ASSERT_TRUE(vs_read_file(vs_programs + "/" + name + ".out", expected)) << name;
	TempDir home;
	TempDir project;
	ASSERT_TRUE(project.copy_from(vs_programs)) << project.path();
	QuovenRunOptions options;
	options.cwd = project.path();
	options.home = home.path();
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", name + ".qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(quoven_after_banner(r.out), expected) << r.err;
	for (const char *bad : { "ERROR", "LeakSanitizer", "AddressSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, VisualScriptProgram, testing::ValuesIn(vs_program_names()));

} // namespace QV_TEST_UNIT
