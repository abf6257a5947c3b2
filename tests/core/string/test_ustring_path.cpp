// Path strings: normalising, relating, taking apart and joining. Expected
// paths worked out by hand.

#include "core/string/ustring.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

TEST(StringPath, SimplifyPath) {
	struct Case {
		const char *path;
		const char *simplified;
	};
	const Case cases[] = {
		{ "res://a/./b/../c", "res://a/c" },
		{ "res://../a", "res://a" }, // cannot climb above the first component
		{ "user://a/b/..", "user://a" },
		{ "local://a/../b", "local://b" },
		{ "/a//b/", "/a/b" },
		{ "\\a\\b", "\\a/b" }, // the leading backslash is the prefix
		{ "C:/a/../b", "C:/b" },
		{ "C:\\a\\..\\b", "C:/b" }, // no "/" after the colon: no prefix
		{ "C:\\a/../b", "C:\\b" },
		{ "mem://a//b", "mem:/a/b" }, // the prefix ends at the first slash; the second merges
		{ "C://a//b", "C:/a/b" }, // a drive letter is no scheme: its slashes merge
		{ "C:///a", "C:/a" },
		{ "mem://a/../../b", "mem:/b" },
		{ "file:///x//y", "file:/x/y" },
		{ "a/b:/c", "a/b:/c" }, // a "/" before the colon: no prefix
		{ "a/../../b", "b" },
		{ "./a/.", "a" },
		{ "a/b/../../..", "" },
		{ "/", "/" },
		{ "res://", "res://" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.path).simplify_path()), c.simplified) << c.path;
	}
}

TEST(StringPath, PathTo) {
	struct Case {
		const char *from;
		const char *to;
		const char *relative;
	};
	const Case cases[] = {
		{ "res://a/b", "res://a/c/d", "../c/d/" },
		{ "/x/y", "/x/y", "./" },
		{ "/x", "/x/y/z", "y/z/" },
		{ "C:/a/b", "C:/a/c", "../c/" },
		{ "a/b", "a/c", "../c/" },
		{ "a\\b", "a/c\\d", "../c/d/" },
		{ "C:/a", "D:/a", "D:/a" }, // different roots: the argument as given
		{ "res://a", "user://a", "user://a" },
		{ "C:\\a", "D:\\a", "D:\\a" },
		{ "res://", "res://", "./" },
		// A bare root is one empty component: climbed out of and entered
		// like any other.
		{ "res://a/b", "res://", "../..//" },
		{ "user://", "user://s", "../s/" },
		{ "/", "/a", "../a/" },
		{ "/a", "/", "..//" },
		{ "/", "/", "./" },
		{ "", "/a", "../a/" }, // an empty source is the root
		{ "a", "a/b", "../b/" }, // after the shared first component, the source is a bare root
		{ "/a//b", "/a/c", "../../c/" }, // an empty component inside a path still counts
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.from).path_to(c.to)), c.relative) << c.from << " -> " << c.to;
	}
}

TEST(StringPath, PathToFile) {
	struct Case {
		const char *from;
		const char *to;
		const char *relative;
	};
	const Case cases[] = {
		{ "res://a/b", "res://a/c/d.png", "../c/d.png" },
		{ "res://a", "res://a/d.png", "./d.png" },
		{ "res://a", "user://d.png", "user://d.png" },
		{ "res://a\\b", "res://a\\c\\d.png", "../c/d.png" },
		{ "res://", "res://d.png", "./d.png" },
		{ "res://", "res://a/b.png", "../a/b.png" }, // the bare root is one empty component
		{ "res://x", "res://y.png", "..//y.png" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.from).path_to_file(c.to)), c.relative) << c.from << " -> " << c.to;
	}
}

TEST(StringPath, TakingPathsApart) {
	struct Case {
		const char *path;
		const char *base_dir;
		const char *file;
		const char *basename;
		const char *extension;
	};
	const Case cases[] = {
		{ "res://a/b/c.png", "res://a/b", "c.png", "res://a/b/c", "png" },
		{ "res://c.png", "res://", "c.png", "res://c", "png" },
		{ "/c.png", "/", "c.png", "/c", "png" },
		{ "/a/b", "/a", "b", "/a/b", "" },
		{ "a/b\\c", "a/b", "c", "a/b\\c", "" },
		{ "c.png", "", "c.png", "c", "png" },
		{ "res://a/b/", "res://a/b", "", "res://a/b/", "" },
		{ "res://a/b.tar.gz", "res://a", "b.tar.gz", "res://a/b.tar", "gz" },
		{ "res://a.d/b", "res://a.d", "b", "res://a.d/b", "" },
		{ "a\\b.png", "a", "b.png", "a\\b", "png" },
		{ ".cfg", "", ".cfg", "", "cfg" },
		{ "b.", "", "b.", "b", "" },
		{ "", "", "", "", "" },
	};
	for (const Case &c : cases) {
		String p(c.path);
		EXPECT_EQ(text(p.get_base_dir()), c.base_dir) << c.path;
		EXPECT_EQ(text(p.get_file()), c.file) << c.path;
		EXPECT_EQ(text(p.get_basename()), c.basename) << c.path;
		EXPECT_EQ(text(p.get_extension()), c.extension) << c.path;
	}
}

TEST(StringPath, PlusFile) {
	struct Case {
		const char *dir;
		const char *file;
		const char *joined;
	};
	const Case cases[] = {
		{ "res://a", "b", "res://a/b" },
		{ "res://a/", "b", "res://a/b" },
		{ "res://a", "/b", "res://a/b" },
		{ "res://a/", "/b", "res://a//b" }, // no normalising
		{ "", "b", "b" },
		{ "a", "", "a/" },
		{ "a\\", "b", "a\\/b" }, // a backslash is not looked at
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(String(c.dir).plus_file(c.file)), c.joined) << c.dir << " + " << c.file;
	}
}

TEST(StringPath, AbsoluteRelativeAndResource) {
	struct Case {
		const char *path;
		bool absolute;
	};
	const Case cases[] = {
		{ "/", true },
		{ "\\", true },
		{ "res://x", true },
		{ "C:\\x", true },
		{ "a/b:/c", true },
		{ "", false },
		{ "a", false },
		{ "a/b", false },
		{ "C:", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.path).is_abs_path(), c.absolute) << c.path;
		EXPECT_EQ(String(c.path).is_rel_path(), !c.absolute) << c.path;
	}
	EXPECT_TRUE(String("res://a.tres").is_resource_file());
	EXPECT_FALSE(String("res://a.tres::1").is_resource_file());
	EXPECT_FALSE(String("user://a.tres").is_resource_file());
}

} // namespace

} // namespace QV_TEST_UNIT
