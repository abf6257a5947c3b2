// What a configuration save leaves on the disk: it goes through a temporary
// file beside the target, which must not show: a folder at the path is
// refused as opening it would refuse it, the file keeps its mode, a user's
// file named like a temporary is left alone, and a refused key changes nothing.

#include "core/io/config_file.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

std::set<std::string> entries(const TempDir &p_dir) {
	std::set<std::string> out;
	DIR *d = opendir(p_dir.path().c_str());
	while (dirent *e = d ? readdir(d) : nullptr) {
		const std::string n = e->d_name;
		if (n != "." && n != "..") {
			out.insert(n);
		}
	}
	if (d) {
		closedir(d);
	}
	return out;
}

Ref<ConfigFile> settings() {
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("s", "k", 1);
	return cf;
}

Error save(const Ref<ConfigFile> &p_cf, const String &p_path, bool p_encrypted) {
	return p_encrypted ? p_cf->save_encrypted_pass(p_path, "pw") : p_cf->save(p_path);
}

} // namespace

TEST(ConfigFileSave, AFolderAtThePathIsRefusedAsTheOpenRefusesIt) {
	for (const bool encrypted : { false, true }) {
		SCOPED_TRACE(encrypted ? "encrypted" : "plain");
		TempDir dir;
		dir.mkdir("d.cfg");
		ErrorCapture capture;
		EXPECT_EQ(save(settings(), dir.str("d.cfg"), encrypted), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
		EXPECT_EQ(entries(dir), std::set<std::string>({ "d.cfg" }));
	}
}

TEST(ConfigFileSave, TheFileKeepsItsModeAndItsNeighbours) {
	for (const bool encrypted : { false, true }) {
		SCOPED_TRACE(encrypted ? "encrypted" : "plain");
		TempDir dir;
		dir.write("c.cfg", "[old]\n");
		ASSERT_EQ(chmod(dir.path("c.cfg").c_str(), 0600), 0);
		dir.write("c.cfg.tmp", "mine");
		ASSERT_EQ(save(settings(), dir.str("c.cfg"), encrypted), OK);
		struct stat st;
		ASSERT_EQ(stat(dir.path("c.cfg").c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 0777, 0600u);
		EXPECT_NE(dir.read("c.cfg"), "[old]\n");
		EXPECT_EQ(dir.read("c.cfg.tmp"), "mine");
		EXPECT_EQ(entries(dir), std::set<std::string>({ "c.cfg", "c.cfg.tmp" }));
	}
}

// A key the container refuses fails the save before anything is written:
// an existing file keeps its settings, and no file is made.
TEST(ConfigFileSave, ARefusedKeyChangesNothing) {
	TempDir dir;
	dir.write("x.cfg", "[old]\nk=1\n");
	Vector<uint8_t> short_key;
	short_key.push_back(1);
	ErrorCapture capture;
	EXPECT_EQ(settings()->save_encrypted(dir.str("x.cfg"), short_key), ERR_INVALID_PARAMETER);
	EXPECT_EQ(settings()->save_encrypted(dir.str("y.cfg"), short_key), ERR_INVALID_PARAMETER);
	EXPECT_EQ(dir.read("x.cfg"), "[old]\nk=1\n");
	EXPECT_EQ(entries(dir), std::set<std::string>({ "x.cfg" }));
}

// Also where no temporary file can be made beside the file (a folder that
// takes no new files, where a save writes the file in place): the key is
// refused before the file is opened for writing, which would empty it. The
// save runs in a child that, started as root, becomes "nobody" for good so
// the folder's mode holds.
TEST(ConfigFileSave, ARefusedKeyKeepsAFileInAFolderThatTakesNoNewFiles) {
	TempDir dir;
	dir.mkdir("locked");
	dir.write("locked/x.cfg", "[old]\nk=1\n");
	const bool root = geteuid() == 0;
	chmod(dir.path().c_str(), 0755);
	chmod(dir.path("locked").c_str(), 0555);
	if (root) {
		for (const char *rel : { "locked", "locked/x.cfg" }) {
			ASSERT_EQ(chown(dir.path(rel).c_str(), 65534, 65534), 0) << rel;
		}
	}
	const String path = dir.str("locked/x.cfg");
	const int status = run_in_child([&]() {
		if (root && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
			return 0x80;
		}
		Vector<uint8_t> short_key;
		short_key.push_back(1);
		ErrorCapture capture;
		int failed = 0;
		if (settings()->save_encrypted(path, short_key) != ERR_INVALID_PARAMETER) {
			failed |= 1;
		}
		if (!capture.has_from("open_and_parse", "Condition \"p_key.size() != 32\" is true. Returned: ERR_INVALID_PARAMETER")) {
			failed |= 2;
		}
		return failed;
	},
			60000);
	chmod(dir.path("locked").c_str(), 0755);
	ASSERT_TRUE(WIFEXITED(status)) << status;
	EXPECT_EQ(WEXITSTATUS(status), 0) << "failed cases (bits)";
	EXPECT_EQ(dir.read("locked/x.cfg"), "[old]\nk=1\n");
}

} // namespace QV_TEST_UNIT
