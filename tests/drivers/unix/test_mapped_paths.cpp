// "res://" paths reach the system as they are written: a trailing "/" or a
// "." stays and the system judges it. Only a ".." goes, with the name it
// steps out of, so that a link below the root cannot lead a ".." out of it.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "tests/support/error_capture.h"
#include "tests/support/rooted_settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {
std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}
} // namespace

TEST(MappedPaths, FilesAndFoldersAsWritten) {
	TempDir dir;
	dir.mkdir("proj");
	dir.write("proj/plain.txt", "x");
	dir.mkdir("outside");
	dir.mkdir("outside/shared");
	dir.write("outside/secret.txt", "s");
	dir.link(dir.path("outside/shared"), "proj/link");
	RootedSettings settings(dir.str("proj"));
	DirAccessRef da(DirAccess::open("res://"));
	ASSERT_TRUE(da);

	const struct {
		const char *path;
		bool found; // by File and by Directory
	} cases[] = {
		{ "res://plain.txt", true },
		{ "res://./plain.txt", true },
		{ "res://plain.txt/", false }, // not a folder
		{ "res://plain.txt/.", false },
		{ "res://nodir/../plain.txt", true },
		// Past the link, "shared/.." is "outside": the file next to the
		// link's target is not the root's.
		{ "res://link/../secret.txt", false },
		{ "res://link/../plain.txt", true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		Error err = OK;
		FileAccess *f = FileAccess::open(c.path, FileAccess::READ, &err);
		EXPECT_EQ(f != nullptr, c.found);
		if (f) {
			EXPECT_EQ(f->get_as_utf8_string(), "x");
			memdelete(f);
		}
		EXPECT_EQ(FileAccess::exists(c.path), c.found);
		EXPECT_EQ(da->file_exists(c.path), c.found);
	}

	EXPECT_EQ(da->make_dir("res://nodir/../made"), OK);
	EXPECT_TRUE(dir.exists("proj/made"));
	EXPECT_EQ(da->make_dir("res://link/../made2"), OK);
	EXPECT_TRUE(dir.exists("proj/made2"));
	EXPECT_FALSE(dir.exists("outside/made2"));
	EXPECT_FALSE(da->dir_exists("res://plain.txt/"));

	// Entering a folder the same way: the root's own listing.
	EXPECT_EQ(da->change_dir("res://link/.."), OK);
	EXPECT_EQ(S(da->get_current_dir()), "res://");
	EXPECT_TRUE(da->file_exists("plain.txt"));
	EXPECT_FALSE(da->file_exists("secret.txt"));
	ASSERT_EQ(da->list_dir_begin(), OK);
	bool listed_secret = false;
	for (String n = da->get_next(); !n.empty(); n = da->get_next()) {
		listed_secret = listed_secret || n == "secret.txt";
	}
	EXPECT_FALSE(listed_secret);

	// Above the root stays refused, with the report.
	ErrorCapture errors;
	EXPECT_EQ(FileAccess::open("res://link/../../outside/secret.txt", FileAccess::READ), nullptr);
	EXPECT_TRUE(errors.has("Refused a path that leaves its root: \"res://link/../../outside/secret.txt\"."));
}

} // namespace QV_TEST_UNIT
