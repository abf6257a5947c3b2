// Writing the settings: the exact text form with its header, categories
// and escaped names, feature tags, the values of feature variants and of
// extra values, refused paths, the binary form's count, and that a failed
// save leaves the old file alone.

#include "core/os/os.h"
#include "tests/core/config/settings_access.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

const std::string header =
		"; Engine configuration file.\n"
		"; It's best edited using the editor UI and not directly,\n"
		"; since the parameters that go here are not all obvious.\n"
		";\n"
		"; Format:\n"
		";   [section] ; section goes between []\n"
		";   param=value ; assign values to parameters\n"
		"\n"
		"config_version=4\n";

class SettingsWriter : public testing::Test {
protected:
	TempDir dir;
	SettingsAccess ps;

	std::string save(const Map<String, Variant> &p_custom = Map<String, Variant>(), const Vector<String> &p_features = Vector<String>()) {
		EXPECT_EQ(ps.save_custom(dir.str("out.quoven"), p_custom, p_features), OK);
		return dir.read("out.quoven");
	}
};

TEST_F(SettingsWriter, DefaultsOnlyGiveTheHeader) {
	EXPECT_EQ(save(), header + "\n");
}

TEST_F(SettingsWriter, ChangedSettingsByCategoryInOrder) {
	ps.set_setting("display/window/size/width", 800);
	ps.set_setting("application/config/name", "Game"); // declared: order 0
	ps.set_setting("toplevel", true);
	ps.set_setting("weird=key", 1);
	ps.set_setting("/rooted", 2);
	EXPECT_EQ(save(),
			header + "\n" +
					"toplevel=true\n"
					"\"weird=key\"=1\n"
					"rooted=2\n"
					"\n"
					"[application]\n"
					"\n"
					"config/name=\"Game\"\n"
					"\n"
					"[display]\n"
					"\n"
					"window/size/width=800\n");

	// Read back on top of the defaults: the same values, "/rooted" under its shorter name.
	SettingsAccess back;
	ASSERT_EQ(back._load_settings_text(dir.str("out.quoven")), OK);
	EXPECT_EQ(int(back.get_setting("display/window/size/width")), 800);
	EXPECT_EQ(text(back.get_setting("application/config/name")), "Game");
	EXPECT_EQ(int(back.get_setting("weird=key")), 1);
	EXPECT_EQ(int(back.get_setting("rooted")), 2);
}

TEST_F(SettingsWriter, FeatureTagsVariantsAndExtraValues) {
	ps.set_setting("a", 1);
	ps.set_setting("a.x86_64", 2);
	Map<String, Variant> custom;
	custom["zzz/extra"] = 5;
	custom["application/config/name"] = "Custom";
	Vector<String> features;
	features.push_back(" pc ");
	features.push_back("mob\"ile");
	EXPECT_EQ(save(custom, features),
			header + "custom_features=\"pc,mobile\"\n\n" +
					"a=2\n"
					"a.x86_64=2\n"
					"\n"
					"[application]\n"
					"\n"
					"config/name=\"Custom\"\n"
					"\n"
					"[zzz]\n"
					"\n"
					"extra=5\n");
}

TEST_F(SettingsWriter, RefusedPaths) {
	ErrorCapture capture;
	EXPECT_EQ(ps.save_custom(""), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"p_path == \"\"\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ps.save_custom(dir.str("x.cfg")), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_FILE_UNRECOGNIZED");
	// Each writer reports the file it cannot open as its own failure.
	EXPECT_EQ(ps.save_custom(dir.str("no/such/dir/x.quoven")), ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(capture.has_from("_save_settings_text", "Condition \"err != OK\" is true. Returned: err")) << capture.last();
	EXPECT_EQ(ps.save_custom(dir.str("no/such/dir/x.binary")), ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(capture.has_from("_save_settings_binary", "Condition \"err != OK\" is true. Returned: err")) << capture.last();
	EXPECT_FALSE(dir.exists("x.cfg"));
}

TEST_F(SettingsWriter, SaveWithoutARootWritesInTheWorkingDirectory) {
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(dir.path().c_str()), 0);
	ps.set_setting("x", 1);
	const Error err = ps.save();
	ASSERT_EQ(chdir(cwd), 0);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(dir.read("project.quoven"), header + "\nx=1\n");
}

TEST_F(SettingsWriter, AFailedBinarySaveKeepsTheOldFile) {
	dir.write("keep.binary", "old bytes");
	// Nested deeper than the binary encoding goes.
	Array deep;
	for (int i = 0; i < 1000; i++) {
		Array outer;
		outer.push_back(deep);
		deep = outer;
	}
	ps.set_setting("unencodable", deep);
	ErrorCapture capture;
	EXPECT_EQ(ps.save_custom(dir.str("keep.binary")), ERR_INVALID_DATA);
	EXPECT_EQ(capture.last(), "Condition \"err != OK\" is true. Returned: ERR_INVALID_DATA");
	EXPECT_EQ(dir.read("keep.binary"), "old bytes");
}

// A save goes through a temporary file, with a plain save's results: a
// file its user may not write is refused as opening it for writing refuses
// it, and left as it was (the rename needs only the folder's permission);
// in a folder that takes no new files a writable file is written in place,
// and a value that cannot be written is refused before the file is opened,
// which would empty it. The saves run in a child that, started as root,
// becomes "nobody" for good so the modes hold.
TEST_F(SettingsWriter, ASaveHonoursTheFileAndFolderModes) {
	const bool root = geteuid() == 0;
	dir.mkdir("open");
	dir.mkdir("locked");
	dir.write("open/ro.quoven", "old");
	dir.write("locked/rw.quoven", "old");
	dir.write("locked/bad.quoven", "old");
	chmod(dir.path().c_str(), 0755);
	chmod(dir.path("open/ro.quoven").c_str(), 0444);
	if (root) {
		for (const char *rel : { "open", "locked", "locked/rw.quoven", "locked/bad.quoven" }) {
			ASSERT_EQ(chown(dir.path(rel).c_str(), 65534, 65534), 0) << rel;
		}
	}
	chmod(dir.path("locked").c_str(), 0555);
	ps.set_setting("x", 1);
	Array deep; // nested deeper than the text form goes
	for (int i = 0; i < 1000; i++) {
		Array outer;
		outer.push_back(deep);
		deep = outer;
	}
	SettingsAccess bad;
	bad.set_setting("unwritable", deep);
	const int status = run_in_child([&]() {
		if (root && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
			return 0x80;
		}
		ErrorCapture capture;
		int failed = 0;
		if (ps.save_custom(dir.str("open/ro.quoven")) != ERR_FILE_CANT_OPEN || !capture.has_from("_save_settings_text", "Condition \"err != OK\" is true. Returned: err")) {
			failed |= 1;
		}
		if (ps.save_custom(dir.str("locked/rw.quoven")) != OK) {
			failed |= 2;
		}
		if (bad.save_custom(dir.str("locked/bad.quoven")) == OK) {
			failed |= 4;
		}
		return failed;
	},
			60000);
	chmod(dir.path("locked").c_str(), 0755);
	ASSERT_TRUE(WIFEXITED(status)) << status;
	EXPECT_EQ(WEXITSTATUS(status), 0) << "failed cases (bits)";
	EXPECT_EQ(dir.read("open/ro.quoven"), "old");
	EXPECT_EQ(dir.read("locked/rw.quoven"), header + "\nx=1\n");
	EXPECT_EQ(dir.read("locked/bad.quoven"), "old");
	// No temporary file is left beside either.
	for (const char *folder : { "open", "locked" }) {
		DIR *d = opendir(dir.path(folder).c_str());
		ASSERT_NE(d, nullptr) << folder;
		int files = 0;
		while (dirent *e = readdir(d)) {
			files += e->d_name[0] != '.';
		}
		closedir(d);
		EXPECT_EQ(files, std::string(folder) == "open" ? 1 : 2) << folder;
	}
}

TEST_F(SettingsWriter, BinaryFormRoundTrips) {
	ps.set_setting("application/config/name", "Binary");
	ps.set_setting("display/window/size/width", 800);
	ps.set_setting("toplevel", Vector2(1, 2));
	Vector<String> features;
	features.push_back("demo");
	ASSERT_EQ(ps.save_custom(dir.str("project.binary"), Map<String, Variant>(), features), OK);
	const std::string bytes = dir.read("project.binary");
	ASSERT_GE(bytes.size(), 8u);
	EXPECT_EQ(bytes.substr(0, 4), "ECFG");
	EXPECT_EQ(bytes.substr(4, 4), std::string("\x04\0\0\0", 4)) << "three settings and the features";

	SettingsAccess back;
	ASSERT_EQ(back._load_settings_binary(dir.str("project.binary")), OK);
	EXPECT_EQ(text(back.get_setting("application/config/name")), "Binary");
	EXPECT_EQ(int(back.get_setting("display/window/size/width")), 800);
	EXPECT_EQ(Vector2(back.get_setting("toplevel")), Vector2(1, 2));
	EXPECT_TRUE(back.custom_features().has("demo"));

	SettingsAccess defaults;
	ASSERT_EQ(defaults.save_custom(dir.str("defaults.binary")), OK);
	EXPECT_EQ(dir.read("defaults.binary"), std::string("ECFG\0\0\0\0", 8));
}

} // namespace

} // namespace QV_TEST_UNIT
