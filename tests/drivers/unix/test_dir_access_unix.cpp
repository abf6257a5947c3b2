// POSIX directories: listing (links, hidden names), a current directory of
// the accessor's own that never moves the process, roots compared by whole
// components, making and removing (links as links), existence, drives.

#include "core/io/dir_access.h"
#include "tests/support/rooted_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

std::string process_cwd() {
	char buf[4096];
	return getcwd(buf, sizeof(buf)) ? buf : "";
}

struct Entry {
	bool dir;
	bool hidden;
	bool link;
	bool operator==(const Entry &p_other) const { return dir == p_other.dir && hidden == p_other.hidden && link == p_other.link; }
};

} // namespace

TEST(DirAccessUnix, ListingFollowsLinksForDirectoriesButKnowsThem) {
	TempDir dir;
	dir.write("a", "");
	dir.write(".b", "");
	dir.mkdir("c");
	dir.link(dir.path("c"), "to_dir");
	dir.link(dir.path("a"), "to_file");
	dir.link(dir.path("gone"), "dangling");

	DirAccessRef da(DirAccess::open(dir.str()));
	ASSERT_TRUE(da);
	ASSERT_EQ(da->list_dir_begin(), OK);
	std::map<std::string, Entry> seen;
	for (String n = da->get_next(); !n.empty(); n = da->get_next()) {
		seen[S(n)] = { da->current_is_dir(), da->current_is_hidden(), da->current_is_link() };
	}
	EXPECT_FALSE(da->current_is_dir());
	const std::map<std::string, Entry> expected = {
		{ ".", { true, false, false } },
		{ "..", { true, false, false } },
		{ "a", { false, false, false } },
		{ ".b", { false, true, false } },
		{ "c", { true, false, false } },
		{ "to_dir", { true, false, true } },
		{ "to_file", { false, false, true } },
		{ "dangling", { false, false, true } },
	};
	EXPECT_TRUE(seen == expected);
	EXPECT_EQ(da->get_next(), String());

	// A current directory deleted meanwhile cannot be listed.
	dir.mkdir("doomed");
	DirAccessRef doomed(DirAccess::open(dir.str("doomed")));
	rmdir(dir.path("doomed").c_str());
	EXPECT_EQ(doomed->list_dir_begin(), ERR_CANT_OPEN);
}

TEST(DirAccessUnix, ChangeDirNeverMovesTheProcess) {
	TempDir dir;
	dir.mkdir("x");
	dir.mkdir("y");
	const std::string before = process_cwd();

	DirAccessRef da(DirAccess::open(dir.str()));
	EXPECT_EQ(da->change_dir("x"), OK);
	EXPECT_EQ(S(da->get_current_dir()), dir.path("x"));
	EXPECT_EQ(da->change_dir("../y/./"), OK);
	EXPECT_EQ(S(da->get_current_dir()), dir.path("y"));
	// An absolute argument is kept as it was written; one through a missing
	// folder does not lead anywhere, whatever follows it.
	EXPECT_EQ(da->change_dir(dir.str("x/../y")), OK);
	EXPECT_EQ(S(da->get_current_dir()), dir.path("x/../y"));
	EXPECT_EQ(da->change_dir(dir.str("gone/../x")), ERR_INVALID_PARAMETER);
	EXPECT_EQ(S(da->get_current_dir()), dir.path("x/../y"));
	EXPECT_EQ(da->change_dir("."), OK);
	EXPECT_EQ(S(da->get_current_dir()), dir.path("y"));
	EXPECT_EQ(da->change_dir("missing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(S(da->get_current_dir()), dir.path("y"));
	dir.write("y/file", "");
	EXPECT_EQ(da->change_dir("file"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(process_cwd(), before);

	// Relative names resolve against the accessor, not the process.
	EXPECT_TRUE(da->file_exists("file"));
	EXPECT_EQ(da->make_dir("made"), OK);
	EXPECT_TRUE(dir.exists("y/made"));
}

TEST(DirAccessUnix, AnUnreadableWorkingDirectoryIsReportedAtConstruction) {
	TempDir dir;
	dir.mkdir("gone");
	// In a child: the test process keeps its own working directory.
	const int status = run_in_child([&]() {
		if (chdir(dir.path("gone").c_str()) != 0 || rmdir(dir.path("gone").c_str()) != 0) {
			return 2;
		}
		ErrorCapture capture;
		DirAccessUnix da;
		const bool reported = capture.count() == 1 && capture.errors[0].function == "DirAccessUnix" &&
				capture.errors[0].error == "Condition \"getcwd(real_current_dir_name, 2048) == __null\" is true.";
		return reported && da.get_current_dir().empty() ? 0 : 1;
	});
	ASSERT_TRUE(WIFEXITED(status)) << status;
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In a working directory that was removed, no change is made, even to an
// absolute path.
TEST(DirAccessUnix, NoChangeWhileTheWorkingDirectoryCannotBeRead) {
	TempDir dir;
	dir.mkdir("gone");
	const int status = run_in_child([&]() {
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		if (chdir(dir.path("gone").c_str()) != 0 || rmdir(dir.path("gone").c_str()) != 0) {
			return 2;
		}
		ErrorCapture errors;
		const Error err = da->change_dir(dir.str());
		const bool reported = errors.count() == 1 && errors.last() == "Condition \"getcwd(real_current_dir_name, 2048) == __null\" is true. Returned: ERR_BUG" && errors.errors[0].function == "change_dir";
		const bool unchanged = S(da->get_current_dir()) != dir.path();
		memdelete(da);
		return err == ERR_BUG && reported && unchanged ? 0 : 1;
	});
	EXPECT_TRUE(exited_cleanly(status)) << "status " << status;
}

TEST(DirAccessUnix, ResourceRootsHoldByWholeComponents) {
	TempDir dir;
	dir.mkdir("proj");
	dir.mkdir("proj/sub");
	dir.mkdir("proj2"); // shares the root's text, not its components
	dir.write("proj2/secret", "s");
	RootedSettings settings(dir.str("proj"));

	Error err;
	DirAccessRef da(DirAccess::open("res://", &err));
	ASSERT_EQ(err, OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://");
	EXPECT_EQ(da->change_dir("sub"), OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://sub");
	EXPECT_EQ(da->change_dir(".."), OK);
	EXPECT_EQ(da->change_dir(".."), OK); // a step out is dropped
	EXPECT_EQ(S(da->get_current_dir()), "res://");
	EXPECT_EQ(da->change_dir(dir.str("proj2")), OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://");
	EXPECT_EQ(da->change_dir("../proj2"), OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://");
	{
		ErrorCapture capture;
		EXPECT_EQ(da->change_dir("res://../proj2"), OK);
		EXPECT_EQ(S(da->get_current_dir()), "res://");
		EXPECT_FALSE(da->file_exists("res://../proj2/secret"));
		EXPECT_NE(da->remove("res://../proj2/secret"), OK);
		EXPECT_NE(da->make_dir("../../escaped"), OK);
		// A fresh accessor is not let out either.
		EXPECT_EQ(DirAccess::open("res://../proj2", &err), nullptr);
		EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	}
	EXPECT_EQ(dir.read("proj2/secret"), "s");
	EXPECT_FALSE(dir.exists("escaped"));
	// A mapped path keeps its text, and still may not leave the root.
	EXPECT_EQ(da->change_dir("res://sub/../sub"), OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://sub/../sub");
	{
		ErrorCapture capture;
		EXPECT_EQ(da->change_dir("res://sub/../../proj2"), OK);
		EXPECT_EQ(capture.count(), 1u);
	}
	EXPECT_EQ(S(da->get_current_dir()), "res://sub/../sub");
	EXPECT_EQ(da->change_dir("res://"), OK);

	// A path outside the root's text that leads into the root (a link) is
	// taken, and named by where it leads; one that leads out is dropped.
	dir.write("proj/sub/in_sub", "x");
	dir.link(dir.path("proj/sub"), "into_sub");
	dir.link(dir.path("proj2"), "into_proj2");
	EXPECT_EQ(da->change_dir(dir.str("into_sub")), OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://sub");
	EXPECT_TRUE(da->file_exists("in_sub"));
	EXPECT_EQ(da->change_dir(dir.str("into_proj2")), OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://sub");
	EXPECT_EQ(da->change_dir("res://"), OK);

	// Paths below the root in both forms.
	EXPECT_TRUE(da->dir_exists("res://sub"));
	EXPECT_TRUE(da->dir_exists("sub"));
	EXPECT_EQ(da->make_dir_recursive("res://deep/er"), OK);
	EXPECT_TRUE(dir.exists("proj/deep/er"));
}

// A fresh accessor starts at the process's working directory, outside its
// root: it names that folder as it is, so what it reports leads to the folder
// it lists and checks names in.
// A folder refused for leaving the root is a creation that failed, answered
// as every other failed one; the refusal is still reported and nothing made.
TEST(DirAccessUnix, MakeDirOutsideTheRootFailsAsACreation) {
	TempDir dir;
	dir.mkdir("proj");
	dir.mkdir("proj/sub");
	RootedSettings settings(dir.str("proj"));
	Error err;
	DirAccessRef da(DirAccess::open("res://", &err));
	ASSERT_EQ(err, OK);
	for (const char *path : { "res://../escape", "../escape", "res://sub/../../escape" }) {
		ErrorCapture capture;
		EXPECT_EQ(da->make_dir(path), ERR_CANT_CREATE) << path;
		EXPECT_EQ(capture.count(), 1u) << path;
		EXPECT_NE(capture.last().find("Refused a path that leaves its root"), std::string::npos) << path << ": " << capture.last();
	}
	EXPECT_FALSE(dir.exists("escape"));
}

TEST(DirAccessUnix, AnAccessorOutsideItsRootNamesWhereItIs) {
	TempDir dir;
	dir.mkdir("proj");
	dir.mkdir("outside");
	dir.write("outside/here", "");
	// The working directory is the process's: the child changes it.
	const int status = run_in_child([&]() {
		if (chdir(dir.path("outside").c_str()) != 0) {
			return 100;
		}
		RootedSettings settings(dir.str("proj"));
		DirAccessRef da(DirAccess::create(DirAccess::ACCESS_RESOURCES));
		const String here = da->get_current_dir();
		const bool checks[] = {
			S(here) == dir.path("outside"),
			da->dir_exists(here),
			da->file_exists("here"),
			da->file_exists(here.plus_file("here")),
		};
		for (int i = 0; i < (int)(sizeof(checks) / sizeof(checks[0])); i++) {
			if (!checks[i]) {
				return i + 1; // the check that failed
			}
		}
		return 0;
	});
	EXPECT_TRUE(exited_cleanly(status)) << "status " << status << " (exit code: the failed check)";
}

// Asked for a folder outside its root, a fresh accessor is not handed out:
// it has no folder inside the root to stay in, and an OK would leave it at
// the process's working directory, which the caller never named. One inside
// its root stays where it was.
TEST(DirAccessUnix, OpeningAFolderOutsideTheRootHandsOutNothing) {
	TempDir dir;
	dir.mkdir("proj");
	dir.mkdir("proj2");
	dir.mkdir("proj2/inner");
	dir.link(dir.path("proj2/inner"), "proj/out"); // its ".." is proj2
	RootedSettings settings(dir.str("proj"));

	Error err = OK;
	DirAccess *fresh = DirAccess::open("res://out/..", &err);
	EXPECT_EQ(fresh, nullptr) << "handed out at " << (fresh ? S(fresh->get_current_dir()) : "");
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	if (fresh) {
		memdelete(fresh);
	}

	DirAccessRef inside(DirAccess::open("res://"));
	ASSERT_TRUE(inside);
	EXPECT_EQ(inside->change_dir("res://out/.."), OK);
	EXPECT_EQ(S(inside->get_current_dir()), "res://");
}

TEST(DirAccessUnix, MakeRemoveAndExistence) {
	TempDir dir;
	DirAccessRef da(DirAccess::open(dir.str()));
	mode_t mask = umask(022);
	umask(mask);
	EXPECT_EQ(da->make_dir("new"), OK);
	struct stat st;
	stat(dir.path("new").c_str(), &st);
	EXPECT_EQ(st.st_mode & 0777, 0775 & ~mask);
	EXPECT_EQ(da->make_dir("new"), ERR_ALREADY_EXISTS);
	EXPECT_EQ(da->make_dir("a/b"), ERR_CANT_CREATE);

	dir.write("new/f", "");
	EXPECT_EQ(da->remove("new"), FAILED); // not empty
	dir.mkdir("target");
	dir.write("target/keep", "k");
	dir.link(dir.path("target"), "link_to_dir");
	dir.link(dir.path("nowhere"), "dangling");
	EXPECT_EQ(da->remove("link_to_dir"), OK); // the link goes, the folder stays
	EXPECT_EQ(dir.read("target/keep"), "k");
	EXPECT_EQ(da->remove("dangling"), OK);
	EXPECT_FALSE(dir.exists("dangling"));
	EXPECT_EQ(da->remove("missing"), FAILED);

	EXPECT_EQ(da->rename("new/f", "g"), OK);
	EXPECT_TRUE(dir.exists("g"));
	EXPECT_EQ(da->rename("nothing", "h"), FAILED);

	mkfifo(dir.path("fifo").c_str(), 0644);
	EXPECT_TRUE(da->file_exists("fifo"));
	EXPECT_FALSE(da->file_exists("target"));
	EXPECT_TRUE(da->dir_exists("target"));
	EXPECT_FALSE(da->dir_exists("g"));
	EXPECT_GT(da->get_space_left(), 0u);
	EXPECT_EQ(da->get_filesystem_type(), String());
}

TEST(DirAccessUnix, DrivesIncludeHomeAndBookmarksSorted) {
	TempDir dir;
	ScopedEnv home("HOME", dir.path().c_str());
	dir.mkdir(".config");
	dir.mkdir(".config/gtk-3.0");
	dir.write(".config/gtk-3.0/bookmarks", "file:///data/My%20Files Label words\nhttp://example.com x\nfile://" + dir.path() + "\nfile://   \n");

	DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	int count = da->get_drive_count();
	std::vector<std::string> drives;
	for (int i = 0; i < count; i++) {
		drives.push_back(S(da->get_drive(i)));
	}
	EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
	EXPECT_EQ(std::count(drives.begin(), drives.end(), dir.path()), 1);
	EXPECT_EQ(std::count(drives.begin(), drives.end(), std::string("/data/My Files")), 1);
	EXPECT_TRUE(da->drives_are_shortcuts());

	ErrorCapture capture;
	EXPECT_EQ(da->get_drive(-1), String());
	EXPECT_EQ(capture.last(), "Index p_drive = -1 is out of bounds (list.size() = " + std::to_string(count) + ").");
	EXPECT_EQ(da->get_drive(count), String());
}

} // namespace QV_TEST_UNIT
