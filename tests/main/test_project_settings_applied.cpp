// Project settings through the real executable: that a setting reaches what
// it configures, and that every setting the engine declares names where it
// is applied (project_settings_consumers.h), so that none is declared and
// then forgotten.

#include "tests/main/project_settings_consumers.h"
#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace QV_TEST_UNIT {

namespace {

const char *const project_header = "config_version=4\n\n[application]\n\nconfig/name=\"Settings Test\"\n";

QuovenRun run_script(const std::string &p_project, const std::string &p_script, const char *p_video_driver = "GLES3") {
	TempDir dir, home;
	dir.write("project.quoven", p_project);
	dir.write("main.qv", p_script);
	QuovenRunOptions o;
	o.home = home.path();
	o.cwd = dir.path();
	return run_quoven(quoven_bare_exe(), { "--path", dir.path(), "--audio-driver", "Dummy", "--video-driver", p_video_driver, "--script", "res://main.qv" }, o);
}

// Prints every declared setting once a 3D scene has been drawn: the 3D
// renderer declares its own when it first draws. It counts drawn frames, not
// idle ones: a window another test's window covers draws nothing.
const char *const list_script = "extends SceneTree\n\n"
								"func _init():\n"
								"\tvar camera = Camera.new()\n"
								"\tcamera.current = true\n"
								"\troot.add_child(camera)\n"
								"\tvar mesh = MeshInstance.new()\n"
								"\tmesh.mesh = CubeMesh.new()\n"
								"\tmesh.translation = Vector3(0, 0, -3)\n"
								"\troot.add_child(mesh)\n\n"
								"func _idle(delta):\n"
								"\tif Engine.get_frames_drawn() < 2:\n"
								"\t\treturn\n"
								"\tfor p in ProjectSettings.get_property_list():\n"
								"\t\tif ProjectSettings.has_setting(p.name) and ProjectSettings.get_order(p.name) < 65536:\n"
								"\t\t\tprint(\"declared \", p.name)\n"
								"\tquit()\n";

std::string source_root() {
	return std::string(QV_MAIN_TEST_DIR) + "/../..";
}

bool read_file(const std::string &p_path, std::string &r_text) {
	std::ifstream in(p_path, std::ios::binary);
	if (!in) {
		return false;
	}
	std::stringstream s;
	s << in.rdbuf();
	r_text = s.str();
	return true;
}

// The text of every test source below p_dir.
void read_tests(const std::string &p_dir, std::string &r_all) {
	DIR *d = opendir(p_dir.c_str());
	if (!d) {
		return;
	}
	while (dirent *e = readdir(d)) {
		const std::string name = e->d_name;
		if (name == "." || name == "..") {
			continue;
		}
		const std::string path = p_dir + "/" + name;
		struct stat st;
		if (stat(path.c_str(), &st) != 0) {
			continue;
		}
		if (S_ISDIR(st.st_mode)) {
			read_tests(path, r_all);
		} else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0) {
			std::string text;
			read_file(path, text);
			r_all += text;
		}
	}
	closedir(d);
}

// What a reader's source must name: the key, without a feature suffix for a
// variant, and cut before its number for a numbered one read by a built name.
std::vector<std::string> needles(const std::string &p_key, project_settings_consumers::Use p_use) {
	std::vector<std::string> out = { p_key };
	const size_t dot = p_key.rfind('.');
	if (p_use == project_settings_consumers::VARIANT && dot != std::string::npos) {
		out.push_back(p_key.substr(0, dot));
	}
	const size_t digit = p_key.find_first_of("0123456789");
	if (digit != std::string::npos) {
		out.push_back(p_key.substr(0, digit));
	}
	return out;
}

bool matches(const project_settings_consumers::Consumer &p_row, const std::string &p_key) {
	const std::string key = p_row.key;
	return key.back() == '/' ? p_key.compare(0, key.size(), key) == 0 : p_key == key;
}

} // namespace

TEST(ProjectSettingsApplied, TheRootViewportSnapsControlsAsTheProjectSays) {
	const char *const script = "extends SceneTree\n\nfunc _init():\n\tprint(\"snap: \", root.gui_snap_controls_to_pixels)\n\tquit()\n";
	struct Case {
		const char *settings;
		const char *printed;
	};
	const Case cases[] = {
		{ "", "snap: True\n" },
		{ "\n[gui]\n\ncommon/snap_controls_to_pixels=false\n", "snap: False\n" },
	};
	for (const Case &c : cases) {
		const QuovenRun r = run_script(std::string(project_header) + c.settings, script);
		EXPECT_EQ(r.exit_code, 0) << r.err;
		EXPECT_NE(r.out.find(c.printed), std::string::npos) << c.settings << r.out;
	}
}

TEST(ProjectSettingsApplied, EveryDeclaredSettingNamesWhereItIsApplied) {
	using namespace project_settings_consumers;
	// Each driver declares settings of its own.
	std::set<std::string> declared;
	for (const char *driver : { "GLES3", "GLES2" }) {
		const QuovenRun r = run_script(project_header, list_script, driver);
		ASSERT_EQ(r.exit_code, 0) << driver << r.err;
		std::istringstream lines(r.out);
		std::string line;
		while (std::getline(lines, line)) {
			if (line.compare(0, 9, "declared ") == 0) {
				declared.insert(line.substr(9));
			}
		}
	}
	ASSERT_GT(declared.size(), 200u);

	for (const std::string &key : declared) {
		bool named = false;
		for (const Consumer &row : consumers) {
			named = named || matches(row, key);
		}
		EXPECT_TRUE(named) << key << " is declared, and no row of project_settings_consumers.h names where it is applied";
	}

	std::string all_tests;
	read_tests(source_root() + "/tests", all_tests);
	for (const Consumer &row : consumers) {
		const std::string key = row.key;
		if (key.back() != '/' && !row.on_use) {
			EXPECT_EQ(declared.count(key), 1u) << key << " has a row, and nothing declares it";
		}
		EXPECT_FALSE(std::string(row.where).empty()) << key;
		EXPECT_EQ(row.file != nullptr, row.use == APPLIED || row.use == VARIANT) << key << ": a reader's file, and only then";
		if (row.file) {
			std::string text;
			ASSERT_TRUE(read_file(source_root() + "/" + row.file, text)) << key << ": " << row.file;
			bool names = false;
			for (const std::string &needle : needles(key, row.use)) {
				names = names || text.find("\"" + needle) != std::string::npos;
			}
			EXPECT_TRUE(names) << key << ": " << row.file << " does not name it";
		}
		const std::string test = row.test;
		if (!test.empty()) {
			const size_t dot = test.find('.');
			ASSERT_NE(dot, std::string::npos) << key << ": " << test;
			const std::string written = "(" + test.substr(0, dot) + ", " + test.substr(dot + 1) + ")";
			EXPECT_NE(all_tests.find(written), std::string::npos) << key << ": no test " << test;
		}
	}
}

} // namespace QV_TEST_UNIT
