// POSIX directories under a relative "res://" root: the working directory
// anchors the root, so a mapped path names the same folder from wherever
// the accessor is, and a plain relative one starts from the accessor.

#include "core/io/dir_access.h"
#include "tests/support/child_process.h"
#include "tests/support/rooted_settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace QV_TEST_UNIT {

TEST(DirAccessUnix, MappedPathsUnderARelativeRootIgnoreTheCurrentDirectory) {
	TempDir dir;
	dir.mkdir("proj");
	dir.mkdir("proj/a");
	dir.mkdir("proj/a/c");
	dir.mkdir("proj/b");
	// Where joining "proj/b" to the current directory would lead.
	dir.mkdir("proj/a/proj");
	dir.mkdir("proj/a/proj/b");
	// The working directory is the process's: the child changes it.
	const int status = run_in_child([&]() {
		if (chdir(dir.path().c_str()) != 0) {
			return 100;
		}
		RootedSettings settings("proj");
		DirAccessRef da(DirAccess::open("res://a"));
		const struct {
			const char *to;
			const char *current;
		} steps[] = {
			{ "res://b", "res://b" },
			{ "res://a", "res://a" },
			{ "c", "res://a/c" },
			{ "res://b", "res://b" },
		};
		if (!da || da->get_current_dir() != "res://a") {
			return 101;
		}
		for (int i = 0; i < (int)(sizeof(steps) / sizeof(steps[0])); i++) {
			if (da->change_dir(steps[i].to) != OK || da->get_current_dir() != steps[i].current) {
				return i + 1; // the step that went wrong
			}
		}
		return 0;
	});
	EXPECT_TRUE(exited_cleanly(status)) << "status " << status << " (exit code: the failed step)";
}

} // namespace QV_TEST_UNIT
