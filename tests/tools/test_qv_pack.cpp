// The pack tool: folders, files and named files into a pack that loads back
// byte for byte; packs appended to a program (which still runs); the
// command line's refusals; the executable itself.

#include "core/io/file_access_pack.h"
#include "tests/support/error_capture.h"
#include "tests/support/file_contents.h"
#include "tests/support/pack_listing.h"
#include "tests/support/temp_dir.h"
#include "tools/qv_pack/pack_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Runs the tool inside the test process and returns its exit code. The arguments are copied in
// order into the engine's own Vector, and the capture object, declared before the call, lives
// until that code has been computed.
int run(const std::vector<String> &p_args) {
	Vector<String> args;
	for (const String &a : p_args) {
		args.push_back(a);
	}
	ErrorCapture quiet;
	return qv_pack_run(args);
}

// The names a folder holds.
std::set<std::string> folder_names(const std::string &p_dir) {
	// A sorted set, because readdir gives names in no fixed order. A folder that cannot be opened
	// yields an empty set, the same as one holding nothing.
	std::set<std::string> names;
	if (DIR *d = opendir(p_dir.c_str())) {
		while (const dirent *e = readdir(d)) {
			// strcmp is non-zero for different strings, so just the two self and parent entries
			// are dropped; other dot files still count.
			if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) {
				names.insert(e->d_name);
			}
		}
		closedir(d);
	}
	return names;
}

} // namespace

TEST(QvPack, FoldersFilesAndNamedFilesLoadBack) {
	TempDir dir;
	dir.mkdir("game");
	dir.mkdir("game/scenes");
	dir.mkdir("game/a");
	dir.mkdir("game/a/b");
	dir.write("game/project.binary", "ECFG settings");
	dir.write("game/scenes/main.tscn", "[gd_scene]");
	// Longer than 64 KiB (65536 bytes), so a length or buffer limited to that size would show up
	// as a mismatch below.
	dir.write("game/a/b/c.txt", std::string(70000, 'c'));
	dir.write("game/.hidden", "dot file");
	dir.link(dir.path("game"), "game/a/loop"); // a linked folder is not entered
	dir.write("extra.txt", "extra");
	dir.write("raw.bin", "named");

	// Covers three kinds of source in one run: the folder's contents land at the root without
	// "game/", a single file keeps its base name, and "path=source" stores raw.bin under the given
	// path. ASSERT, since the rest needs the pack.
	ASSERT_EQ(run({ dir.str("out.pck"), dir.str("game"), dir.str("extra.txt"), "res://data/named.bin=" + dir.str("raw.bin") }), 0);

	// Declared after dir, so it is destroyed before the folder holding the pack files is removed.
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("out.pck"), true, 0));
	EXPECT_EQ(read_file("res://project.binary"), "ECFG settings");
	EXPECT_EQ(read_file("res://scenes/main.tscn"), "[gd_scene]");
	EXPECT_EQ(read_file("res://a/b/c.txt"), std::string(70000, 'c'));
	EXPECT_EQ(read_file("res://.hidden"), "dot file");
	EXPECT_EQ(read_file("res://extra.txt"), "extra");
	EXPECT_EQ(read_file("res://data/named.bin"), "named");
	EXPECT_EQ(pack_listing("res://"), (std::vector<std::string>{ "a/", "data/", "scenes/", ".hidden", "extra.txt", "project.binary" }));
	// "b/" alone shows that the link left no entry; entering it would lead back into game, which
	// contains a again.
	EXPECT_EQ(pack_listing("res://a"), (std::vector<std::string>{ "b/" }));

	// Another prefix.
	ASSERT_EQ(run({ "--prefix", "res://sub/", dir.str("other.pck"), dir.str("extra.txt") }), 0);
	ASSERT_TRUE(packs.add_pack(dir.str("other.pck"), true, 0));
	EXPECT_EQ(read_file("res://sub/extra.txt"), "extra");
}

TEST(QvPack, EmbedsThePackInACopyOfAProgram) {
	TempDir dir;
	dir.mkdir("game");
	dir.write("game/main.txt", "embedded game");
	dir.write("game/icon.png", std::string(1000, 'i'));
	const std::string program = dir.path("program");
	// The script exits before its padding, so the shell never gets to the appended pack bytes. The
	// length is 17 + 4000 + 1 = 4018, which leaves 2 when divided by 16, so aligning relative to
	// the pack's start would not pass for aligning within the file.
	const std::string original = std::string("#!/bin/sh\nexit 7\n") + std::string(4000, '#') + "\n";
	dir.write("program", original);
	chmod(program.c_str(), 0755);
	// Files of the user's own beside the output, under the names a fixed
	// temporary name would take.
	const char *neighbours[] = { "game.run.tmp", "game.run.pack-tmp" };
	for (const char *n : neighbours) {
		dir.write(n, std::string("mine: ") + n);
	}

	ASSERT_EQ(run({ "--embed", dir.str("program"), "--align", "16", dir.str("game.run"), dir.str("game") }), 0);
	for (const char *n : neighbours) {
		EXPECT_EQ(dir.read(n), std::string("mine: ") + n);
	}
	// An exact comparison, so a temporary file left behind fails the test under whatever name it
	// has.
	EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{ "game", "game.run", "game.run.pack-tmp", "game.run.tmp", "program" }));
	const std::string out = dir.read("game.run");
	EXPECT_EQ(out.substr(0, original.size()), original);
	EXPECT_EQ(out.substr(out.size() - 4), "QVPC");
	// Also fails when the text is absent: npos is all one bits, and its remainder by 16 is 15.
	EXPECT_EQ(out.find("embedded game") % 16, 0u); // aligned within the whole file

	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("game.run"), true, 0));
	EXPECT_EQ(read_file("res://main.txt"), "embedded game");
	EXPECT_EQ(read_file("res://icon.png"), std::string(1000, 'i'));

	// Still the same program, runnable as before.
	struct stat st;
	ASSERT_EQ(stat(dir.path("game.run").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0755u);
	// system returns a wait status, from which WEXITSTATUS takes the exit code. The script's 7
	// differs from success and from the shell's own 126 and 127 for a command it cannot run.
	int status = system(dir.path("game.run").c_str());
	EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(QvPack, BadCommandLinesAndSources) {
	TempDir dir;
	dir.write("f.txt", "f");
	dir.write("o.pck", "a good pack"); // kept whole by every failed run
	struct Case {
		std::vector<String> args;
		int code;
	};
	// Code 2 goes with a command line that is itself wrong, code 1 with a well-formed one whose
	// source, program or output folder is missing.
	const std::vector<Case> cases = {
		{ {}, 2 },
		{ { dir.str("only_output.pck") }, 2 },
		{ { "--align" }, 2 },
		{ { "--align", "-16", dir.str("o.pck"), dir.str("f.txt") }, 2 },
		{ { "--align", "sixteen", dir.str("o.pck"), dir.str("f.txt") }, 2 },
		{ { "--bogus", dir.str("o.pck"), dir.str("f.txt") }, 2 },
		{ { dir.str("o.pck"), dir.str("missing.txt") }, 1 },
		{ { dir.str("no/such/folder/o.pck"), dir.str("f.txt") }, 1 },
		{ { "--embed", dir.str("missing_program"), dir.str("o.run"), dir.str("f.txt") }, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args.size()));
		EXPECT_EQ(run(c.args), c.code);
	}
	EXPECT_FALSE(dir.exists("o.run"));
	EXPECT_EQ(dir.read("o.pck"), "a good pack");
	EXPECT_FALSE(dir.exists("o.pck.tmp"));
	testing::internal::CaptureStdout();
	// EXPECT rather than ASSERT, so the next line is reached even on failure and ends the capture
	// of standard output.
	EXPECT_EQ(run({ "--help" }), 0);
	EXPECT_NE(testing::internal::GetCapturedStdout().find("usage: qv_pack"), std::string::npos);
}

TEST(QvPack, TheExecutableWritesAPack) {
	TempDir dir;
	dir.write("hello.txt", "hello");
	// The single quotes are for the shell that system starts, which passes the named-file argument
	// on as one word.
	const std::string cmd = std::string(QV_PACK_EXE) + " --align 8 " + dir.path("cli.pck") + " " + dir.path("hello.txt") + " 'res://x/y.txt=" + dir.path("hello.txt") + "'";
	int status = system(cmd.c_str());
	ASSERT_EQ(WEXITSTATUS(status), 0);
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("cli.pck"), true, 0));
	EXPECT_EQ(read_file("res://hello.txt"), "hello");
	EXPECT_EQ(read_file("res://x/y.txt"), "hello");
	EXPECT_NE(WEXITSTATUS(system((std::string(QV_PACK_EXE) + " 2>/dev/null").c_str())), 0);
}

} // namespace QV_TEST_UNIT
