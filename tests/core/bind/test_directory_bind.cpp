// The Directory object scripts create: listings with and without the
// navigational and hidden entries, which accessor serves a relative and an
// absolute path, rename's refusal of folders and missing files, copies
// relative to the working directory, and free space in whole KiB.

#include "core/bind/directory_bind.h"
#include "core/object/class_db.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

// The Ref takes ownership, so a test drops the object by letting the Ref go and must not free it
// by hand.
Ref<_Directory> directory() {
	return Ref<_Directory>(memnew(_Directory));
}

// Walks one whole listing and returns the names sorted, because a file system promises no order.
// Expected lists therefore have to be written in byte order, where "." < ".." < ".hidden" <
// "file". The checks are EXPECT and not ASSERT, since an ASSERT cannot be used in a function that
// returns a value.
std::vector<std::string> listing(_Directory &p_dir, bool p_skip_navigational, bool p_skip_hidden) {
	std::vector<std::string> names;
	EXPECT_EQ(p_dir.list_dir_begin(p_skip_navigational, p_skip_hidden), OK);
	// An empty name marks the end, so get_next is called once before the loop and once after each
	// name.
	for (String name = p_dir.get_next(); name != ""; name = p_dir.get_next()) {
		names.push_back(text(name));
	}
	EXPECT_EQ(p_dir.get_next(), ""); // and stays at the end
	p_dir.list_dir_end();
	std::sort(names.begin(), names.end());
	return names;
}

// Runs p_fn with the working directory moved to p_dir.
template <class F>
void in_folder(const std::string &p_dir, F p_fn) {
	char saved[4096];
	// The working directory belongs to the whole process, so it is saved first; if this fails,
	// p_fn is not run at all.
	ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
	ASSERT_EQ(chdir(p_dir.c_str()), 0);
	p_fn();
	// An ASSERT that fails inside p_fn returns from p_fn alone, so the old folder is still
	// restored here for the tests that follow.
	ASSERT_EQ(chdir(saved), 0);
}

} // namespace

TEST(DirectoryBind, ListingsSkipWhatTheyAreAskedTo) {
	TempDir dir;
	dir.write("file", "x");
	dir.write(".hidden", "x");
	dir.mkdir("sub");
	Ref<_Directory> d = directory();
	ASSERT_EQ(d->open(dir.str()), OK);
	const struct {
		bool skip_navigational, skip_hidden;
		std::vector<std::string> names;
	} cases[] = {
		{ false, false, { ".", "..", ".hidden", "file", "sub" } },
		{ true, false, { ".hidden", "file", "sub" } },
		{ false, true, { ".", "..", "file", "sub" } },
		{ true, true, { "file", "sub" } },
	};
	// One object serves all four cases, so list_dir_begin also has to start afresh after an
	// earlier listing was ended.
	for (const auto &c : cases) {
		EXPECT_EQ(listing(*d, c.skip_navigational, c.skip_hidden), c.names) << c.skip_navigational << c.skip_hidden;
	}
	ASSERT_EQ(d->list_dir_begin(true, true), OK);
	for (String name = d->get_next(); name != ""; name = d->get_next()) {
		// current_is_dir speaks of the name get_next returned last, so it has to be asked before
		// the loop moves on.
		EXPECT_EQ(d->current_is_dir(), name == "sub") << text(name);
	}
}

TEST(DirectoryBind, OpenKeepsTheFolderOnFailure) {
	TempDir dir;
	Ref<_Directory> d = directory();
	EXPECT_NE(d->get_current_dir(), ""); // a new object works without open
	ASSERT_EQ(d->open(dir.str()), OK);
	const String before = d->get_current_dir();
	// The failed open must leave the earlier folder in place, which the comparison with the saved
	// path shows.
	EXPECT_EQ(d->open(dir.str("missing")), ERR_INVALID_PARAMETER);
	EXPECT_EQ(d->get_current_dir(), before);
	EXPECT_EQ(d->change_dir(dir.str("missing")), ERR_INVALID_PARAMETER);
}

TEST(DirectoryBind, RelativePathsUseTheOpenFolderAbsoluteOnesTheirRoot) {
	TempDir open_dir, other;
	Ref<_Directory> d = directory();
	ASSERT_EQ(d->open(open_dir.str()), OK);

	EXPECT_EQ(d->make_dir("inside"), OK);
	EXPECT_TRUE(open_dir.exists("inside"));
	EXPECT_EQ(d->make_dir(other.str("elsewhere")), OK);
	EXPECT_TRUE(other.exists("elsewhere"));
	// Making a folder through an absolute path must not move the object away from the folder it
	// has open.
	EXPECT_EQ(d->get_current_dir(), open_dir.str());
	EXPECT_EQ(d->make_dir("inside"), ERR_ALREADY_EXISTS);
	// Neither "a" nor "a/b" exists yet, so the missing parents have to be made on the way to "c".
	EXPECT_EQ(d->make_dir_recursive(other.str("a/b/c")), OK);
	EXPECT_TRUE(other.exists("a/b/c"));

	other.write("elsewhere/f", "x");
	EXPECT_TRUE(d->file_exists(other.str("elsewhere/f")));
	EXPECT_FALSE(d->file_exists(other.str("elsewhere"))); // a folder is no file
	EXPECT_TRUE(d->dir_exists(other.str("elsewhere")));
	EXPECT_TRUE(d->dir_exists("inside"));
	// "elsewhere" exists, but only under the other folder; a relative name is looked up in the
	// open one and is not found.
	EXPECT_FALSE(d->dir_exists("elsewhere"));

	EXPECT_EQ(d->remove(other.str("elsewhere/f")), OK);
	EXPECT_FALSE(other.exists("elsewhere/f"));
	// The same call that removed a file above also removes an empty folder.
	EXPECT_EQ(d->remove("inside"), OK);
	EXPECT_FALSE(open_dir.exists("inside"));
	EXPECT_EQ(d->remove("inside"), FAILED);
}

TEST(DirectoryBind, RenameMovesFilesOnly) {
	TempDir dir;
	dir.write("from", "x");
	dir.mkdir("folder");
	Ref<_Directory> d = directory();
	ASSERT_EQ(d->open(dir.str()), OK);
	EXPECT_EQ(d->rename("from", "to"), OK);
	EXPECT_EQ(dir.read("to"), "x");
	EXPECT_EQ(d->rename(dir.str("to"), dir.str("back")), OK);
	EXPECT_EQ(dir.read("back"), "x");

	const char *const refused[] = { "folder", "missing" };
	for (const char *name : refused) {
		// Two names in two spellings give four refusals, so the check on the source must hold for
		// relative and absolute paths alike.
		for (const String &path : { String(name), dir.str(name) }) {
			// A new capture for each pass, so that last() cannot return the report of the pass
			// before.
			ErrorCapture errors;
			EXPECT_EQ(d->rename(path, "x"), ERR_DOES_NOT_EXIST) << text(path);
			EXPECT_EQ(errors.last(), "Condition \"!d->file_exists(p_from)\" is true. Returned: ERR_DOES_NOT_EXIST");
		}
	}
}

TEST(DirectoryBind, CopyTakesRelativePathsFromTheWorkingDirectory) {
	TempDir work, opened;
	work.write("source", "copied bytes");
	Ref<_Directory> d = directory();
	// The open folder and the working folder differ on purpose: where "copy" turns up tells which
	// of them a relative path was resolved against.
	ASSERT_EQ(d->open(opened.str()), OK);
	in_folder(work.path(), [&] {
		EXPECT_EQ(d->copy("source", "copy"), OK);
	});
	EXPECT_EQ(work.read("copy"), "copied bytes");
	EXPECT_FALSE(opened.exists("copy"));
	ErrorCapture errors;
	EXPECT_NE(d->copy(work.str("missing"), work.str("copy2")), OK);
	// A copy whose source is missing must not leave an empty destination behind.
	EXPECT_FALSE(work.exists("copy2"));
}

TEST(DirectoryBind, SpaceLeftInWholeKiB) {
	TempDir dir;
	Ref<_Directory> d = directory();
	ASSERT_EQ(d->open(dir.str()), OK);
	const int64_t space = d->get_space_left();
	EXPECT_GT(space, 0);
	EXPECT_EQ(space % 1024, 0);
	// Past 2 GiB too: the whole figure reaches scripts (other programs
	// share the disk, so the two readings may differ a little).
	const int64_t through_script = d->call("get_space_left");
	EXPECT_EQ(through_script % 1024, 0);
	// The remainder check above would not notice a figure cut to 32 bits: 3 GiB, 3221225472, would
	// become -1073741824, which is still a multiple of 1024. Comparing on which side of INT32_MAX
	// both readings lie does notice it, and tolerates small changes between them.
	EXPECT_EQ(through_script > INT32_MAX, space > INT32_MAX);
}

} // namespace QV_TEST_UNIT
