// The directory accessor base: recursive creation (through a recording
// accessor), the current drive, file copy, and recursive erasure over a
// real tree whose symbolic links point outside it.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Goes through UTF-8 into a standard string that gtest can compare and print. It is built from a C
// string, so the text ends at the first zero byte.
std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

// Records make_dir calls; answers from fixed drives and current directory.
class RecordingDirAccess : public DirAccess {
public:
	// Every path handed to make_dir, in call order, including those it refuses.
	std::vector<std::string> made;
	std::vector<std::string> drives;
	String cwd = "/tmp";
	std::string fail_on; // make_dir of this path answers ERR_CANT_CREATE
	Error list_error = OK; // what list_dir_begin answers

	Error list_dir_begin() override { return list_error; }
	String get_next() override { return String(); }
	bool current_is_dir() const override { return false; }
	bool current_is_hidden() const override { return false; }
	void list_dir_end() override {}
	int get_drive_count() override { return (int)drives.size(); }
	String get_drive(int p_drive) override { return String(drives[p_drive].c_str()); }
	Error change_dir(String p_dir) override { return OK; }
	String get_current_dir() override { return cwd; }
	Error make_dir(String p_dir) override {
		// Recorded before the answer is chosen, so a path that fails still shows up in the list.
		made.push_back(S(p_dir));
		if (S(p_dir) == fail_on) {
			return ERR_CANT_CREATE;
		}
		// "/tmp" is also the default cwd, so a relative path meets a level that already exists.
		// The recursive call has to go on past that answer and still end with OK.
		return S(p_dir) == "/tmp" ? ERR_ALREADY_EXISTS : OK;
	}
	bool file_exists(String p_file) override { return false; }
	bool dir_exists(String p_dir) override { return false; }
	uint64_t get_space_left() override { return 0; }
	Error rename(String p_from, String p_to) override { return OK; }
	Error remove(String p_name) override { return OK; }
	String get_filesystem_type() const override { return ""; }
};

} // namespace

TEST(DirAccess, MakeDirRecursiveMakesEachLevel) {
	struct Case {
		const char *path;
		std::vector<std::string> made;
	};
	const Case cases[] = {
		{ "", {} },
		{ "user://a/b/c", { "user://a", "user://a/b", "user://a/b/c" } },
		{ "a/b", { "/tmp", "/tmp/a", "/tmp/a/b" } },
		{ "C:\\x\\y", { "C:/x", "C:/x/y" } },
		{ "/q/./r/../s", { "/q", "/q/s" } },
	};
	for (const Case &c : cases) {
		RecordingDirAccess da;
		EXPECT_EQ(da.make_dir_recursive(c.path), OK) << c.path;
		EXPECT_EQ(da.made, c.made) << c.path;
	}

	ErrorCapture capture;
	RecordingDirAccess da;
	// A relative path is taken from the current directory, so a current directory that is itself
	// relative gives nothing absolute to start from.
	da.cwd = "relative";
	EXPECT_EQ(da.make_dir_recursive("x"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_INVALID_PARAMETER");

	RecordingDirAccess failing;
	// The walk stops at the first level that cannot be made: "/q/r/s" is never tried. make_dir's
	// own error is returned, while the message holds the text "err", not its value.
	failing.fail_on = "/q/r";
	EXPECT_EQ(failing.make_dir_recursive("/q/r/s"), ERR_CANT_CREATE);
	EXPECT_EQ(capture.last(), "Method failed. Returning: err");
	EXPECT_EQ(failing.made, (std::vector<std::string>{ "/q", "/q/r" }));
}

TEST(DirAccess, OpenWithoutAnAccessorOfThePathsKindReportsAndGivesNull) {
	// The create function is shared by the whole process. It is put back before the later checks,
	// and the check in between is a non-fatal EXPECT, so a failure there cannot skip the restore.
	const DirAccess::CreateFunc saved = DirAccess::get_create_func(DirAccess::ACCESS_USERDATA);
	DirAccess::set_create_func(DirAccess::ACCESS_USERDATA, nullptr);
	ErrorCapture capture;
	// A starting value other than OK, so that the check below can tell an untouched parameter from
	// one that was set.
	Error err = ERR_BUG;
	EXPECT_EQ(DirAccess::open("user://x", &err), nullptr);
	DirAccess::set_create_func(DirAccess::ACCESS_USERDATA, saved);
	EXPECT_EQ(err, ERR_BUG); // the error out-parameter is left alone
	EXPECT_TRUE(capture.has_from("open", "Condition \"!da\" is true. Returned: __null")) << capture.last();
}

TEST(DirAccess, CurrentDriveIsTheFirstPrefix) {
	RecordingDirAccess da;
	// Both drives are prefixes of "/home/x". The first in the list wins, not the longest.
	da.drives = { "/", "/home" };
	da.cwd = "/home/x";
	EXPECT_EQ(da.get_current_drive(), 0);
	da.drives = { "/HOME", "/" };
	EXPECT_EQ(da.get_current_drive(), 0); // compared in lower case
	// No drive is a prefix here and the answer is still 0, so 0 alone does not tell a match from
	// none.
	da.drives = { "/mnt" };
	EXPECT_EQ(da.get_current_drive(), 0);
}

TEST(DirAccess, CopyCopiesWholeFilesAndReportsFailures) {
	TempDir dir;
	std::string data;
	for (int i = 0; i < 300000; i++) {
		// i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each run by one: byte 0
		// is 0 and byte 256 is 1793, which wraps to 1, so a run copied to the neighbouring place
		// shows.
		data += char(i * 7 + i / 256);
	}
	dir.write("src.bin", data);
	dir.write("empty", "");
	dir.link(dir.path("src.bin"), "link.bin");

	DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	EXPECT_EQ(da->copy(dir.str("src.bin"), dir.str("dst.bin")), OK);
	EXPECT_TRUE(dir.read("dst.bin") == data);
	EXPECT_EQ(da->copy(dir.str("empty"), dir.str("empty2")), OK);
	EXPECT_EQ(dir.read("empty2"), "");
	// A link to a file copies the file's bytes.
	EXPECT_EQ(da->copy(dir.str("link.bin"), dir.str("via_link.bin")), OK);
	EXPECT_TRUE(dir.read("via_link.bin") == data);

	// 0604 differs from the 0644 a new file usually gets under a umask of 022, so a mode that was
	// ignored would be noticed.
	EXPECT_EQ(da->copy(dir.str("src.bin"), dir.str("mode.bin"), 0604), OK);
	struct stat st;
	ASSERT_EQ(stat(dir.path("mode.bin").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0604u);

	ErrorCapture capture;
	EXPECT_EQ(da->copy(dir.str("missing"), dir.str("x")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.last(), "Failed to open " + dir.path("missing"));
	// A destination that cannot be opened gives the same error code as a missing source. Only the
	// path in the message tells them apart.
	EXPECT_EQ(da->copy(dir.str("src.bin"), dir.str("no/such/dir/x")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.last(), "Failed to open " + dir.path("no/such/dir/x"));
	EXPECT_FALSE(dir.exists("x"));

	// A write that fails (file size limit, in a child) is the copy's error, not OK.
	int status = run_with_file_size_limit(4096, [&]() {
		// The source has 300000 bytes against a limit of 4096, so the write cannot complete. The
		// verdict leaves the child as its result, 0 for the expected error.
		DirAccessRef child_da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
		return child_da->copy(dir.str("src.bin"), dir.str("cut.bin")) == ERR_FILE_CANT_WRITE ? 0 : 1;
	});
	EXPECT_TRUE(exited_cleanly(status)) << status;
}

// A folder whose listing fails is not reported erased.
TEST(DirAccess, EraseContentsOfAFolderThatCannotBeListedFails) {
	RecordingDirAccess da;
	da.list_error = ERR_CANT_OPEN;
	EXPECT_EQ(da.erase_contents_recursive(), ERR_CANT_OPEN);
}

TEST(DirAccess, EraseContentsNeverFollowsLinks) {
	TempDir dir;
	// Outside the tree: what the links point at must survive.
	dir.mkdir("outside");
	dir.write("outside/keep.txt", "keep");
	dir.write("outside_file.txt", "keep too");
	// The tree.
	dir.mkdir("tree");
	dir.write("tree/a.txt", "a");
	dir.write("tree/.hidden", "h");
	dir.mkdir("tree/sub");
	dir.mkdir("tree/sub/deeper");
	dir.write("tree/sub/deeper/b.txt", "b");
	// Links to the folder sit at the top and one level down, since the recursion must remove the
	// link itself at each depth. Entering either one would erase outside/keep.txt.
	dir.link(dir.path("outside"), "tree/link_to_dir");
	dir.link(dir.path("outside"), "tree/sub/nested_link_to_dir");
	dir.link(dir.path("outside_file.txt"), "tree/link_to_file");
	// Nothing exists at the target, so a test that follows the link would find no entry, yet the
	// link must go too.
	dir.link(dir.path("nowhere"), "tree/dangling");

	Error err;
	DirAccessRef da(DirAccess::open(dir.str("tree"), &err));
	ASSERT_EQ(err, OK);
	EXPECT_EQ(da->erase_contents_recursive(), OK);

	// Only the contents are erased. The folder the accessor was opened on stays.
	EXPECT_TRUE(dir.exists("tree"));
	DirAccessRef check(DirAccess::open(dir.str("tree")));
	check->list_dir_begin();
	std::vector<std::string> left;
	// An empty name ends the listing. "." and ".." are not leftovers, so they are skipped.
	for (String n = check->get_next(); !n.empty(); n = check->get_next()) {
		if (n != "." && n != "..") {
			left.push_back(S(n));
		}
	}
	EXPECT_TRUE(left.empty()) << left.size() << " entries left, first " << (left.empty() ? "" : left[0]);
	EXPECT_EQ(dir.read("outside/keep.txt"), "keep");
	EXPECT_EQ(dir.read("outside_file.txt"), "keep too");
	EXPECT_EQ(S(da->get_current_dir()), dir.path("tree")); // back where it started
}

} // namespace QV_TEST_UNIT
