// POSIX files: what opens and what is refused, the end-of-file rule,
// lengths, path queries, permissions, close-on-exec, and save-and-swap
// (including a write that fails part way, in a child with a file size
// limit, which must leave the old file intact).

#include "core/io/file_access.h"
#include "core/os/os.h"
#include "core/config/project_settings.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

// The plain-file accessor, as the factory makes it.
FileAccess *make_file() {
	return FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
}

// Save-and-swap on for a scope.
class BackupSave {
public:
	BackupSave() { FileAccess::set_backup_save(true); }
	~BackupSave() { FileAccess::set_backup_save(false); }
};

} // namespace

TEST(FileAccessUnix, WhatOpensAndWhatIsRefused) {
	TempDir dir;
	dir.mkdir("d");
	dir.write("f", "x");
	mkfifo(dir.path("fifo").c_str(), 0644);

	struct Case {
		std::string path;
		int mode;
		Error result;
	};
	const Case cases[] = {
		{ dir.path("d"), FileAccess::READ, ERR_FILE_CANT_OPEN },
		{ dir.path("fifo"), FileAccess::READ, ERR_FILE_CANT_OPEN },
		{ dir.path("missing"), FileAccess::READ, ERR_FILE_NOT_FOUND },
		{ dir.path("no/dir/f"), FileAccess::WRITE, ERR_FILE_NOT_FOUND },
		{ "", FileAccess::READ, ERR_FILE_NOT_FOUND }, // no file has an empty name
		{ "", FileAccess::WRITE, ERR_FILE_NOT_FOUND },
		{ "", 0, ERR_INVALID_PARAMETER },
		{ dir.path("f"), 0, ERR_INVALID_PARAMETER },
		{ dir.path("f"), 4, ERR_INVALID_PARAMETER },
		{ dir.path("f"), 5, ERR_INVALID_PARAMETER },
		{ dir.path("f"), FileAccess::READ_WRITE, OK },
	};
	for (const Case &c : cases) {
		FileAccessRef f(make_file());
		EXPECT_EQ(f->_open(String(c.path.c_str()), c.mode), c.result) << c.path << " mode " << c.mode;
		EXPECT_EQ(f->is_open(), c.result == OK);
	}
	{
		// Every failure but a missing file is ERR_FILE_CANT_OPEN, a refused permission too.
		chmod(dir.path("f").c_str(), 0444);
		AsUnprivileged::open(dir);
		AsUnprivileged user;
		ASSERT_TRUE(user.active());
		FileAccessRef f(make_file());
		EXPECT_EQ(f->_open(dir.str("f"), FileAccess::WRITE), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(f->get_error(), ERR_FILE_CANT_OPEN);
	}

	for (const String &missing : { dir.str("missing"), String() }) {
		FileAccessRef f(make_file());
		f->_open(missing, FileAccess::READ);
		EXPECT_EQ(f->get_error(), ERR_FILE_NOT_FOUND) << missing.utf8().get_data();
	}
	{
		// Saving to an empty name leaves no ".tmp" in the working directory.
		// Asked in the test's own folder, so a ".tmp" left there by
		// anything else cannot decide it.
		BackupSave backup;
		char *was = getcwd(nullptr, 0);
		ASSERT_NE(was, nullptr);
		ASSERT_EQ(chdir(dir.str("").utf8().get_data()), 0);
		FileAccessRef f(make_file());
		EXPECT_EQ(f->_open(String(), FileAccess::WRITE), ERR_FILE_NOT_FOUND);
		EXPECT_NE(access(".tmp", F_OK), 0);
		EXPECT_EQ(chdir(was), 0);
		free(was);
	}
}

TEST(FileAccessUnix, EndOfFileOnlyAfterAReadRunsIntoIt) {
	TempDir dir;
	dir.write("three", "abc");
	FileAccessRef f(FileAccess::open(dir.str("three"), FileAccess::READ));
	uint8_t buf[8];
	EXPECT_EQ(f->get_buffer(buf, 3), 3);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	f->seek_end(0);
	EXPECT_TRUE(f->eof_reached()); // seek_end keeps the state
	f->seek(0);
	EXPECT_FALSE(f->eof_reached()); // seek clears it
	EXPECT_EQ(f->get_buffer(buf, 5), 3);
	EXPECT_TRUE(f->eof_reached());

	f->seek(1);
	EXPECT_EQ(f->get_len(), 3u);
	EXPECT_EQ(f->get_position(), 1u); // get_len leaves the position
	EXPECT_EQ(f->get_8(), 'b');
	EXPECT_EQ(S(f->get_path()), dir.path("three"));
}

TEST(FileAccessUnix, AWriteThatFailsAtCloseIsAFailedWrite) {
	// Past the file size limit only the bytes close flushes are refused.
	TempDir dir;
	const std::string path = dir.path("a.cfg");
	const int status = run_with_file_size_limit(8, [&]() {
		FileAccess *f = FileAccess::open(path.c_str(), FileAccess::WRITE);
		f->store_string("more than eight bytes, still in the stream's buffer");
		const bool unseen = f->get_error() == OK;
		ErrorCapture capture;
		f->close();
		const bool reported = capture.count() == 1 && capture.errors[0].function == "close";
		const bool failed = f->get_error() == ERR_FILE_CANT_WRITE;
		memdelete(f);
		return unseen && reported && failed ? 0 : 1;
	});
	EXPECT_TRUE(exited_cleanly(status)) << status;
}

TEST(FileAccessUnix, PathQueriesAndPermissions) {
	TempDir dir;
	dir.write("f", "x");
	dir.mkdir("d");
	dir.link(dir.path("f"), "to_file");
	dir.link(dir.path("gone"), "dangling");
	mkfifo(dir.path("fifo").c_str(), 0644);

	FileAccessRef f(make_file());
	EXPECT_TRUE(f->file_exists(dir.str("f")));
	EXPECT_TRUE(f->file_exists(dir.str("to_file")));
	for (const char *no : { "d", "dangling", "fifo", "missing" }) {
		EXPECT_FALSE(f->file_exists(dir.str(no))) << no;
	}

	chmod(dir.path("f").c_str(), 04755);
	chmod(dir.path("d").c_str(), 01777);
	EXPECT_EQ(f->_get_unix_permissions(dir.str("f")), 0755u);
	EXPECT_EQ(f->_get_unix_permissions(dir.str("d")), 01777u);
	EXPECT_EQ(FileAccess::set_unix_permissions(dir.str("f"), 0600), OK);
	EXPECT_EQ(f->_get_unix_permissions(dir.str("f")), 0600u);
	EXPECT_EQ(FileAccess::set_unix_permissions(dir.str("missing"), 0600), FAILED);
	EXPECT_GT(FileAccess::get_modified_time(dir.str("f")), 1500000000u);

	ErrorCapture capture;
	EXPECT_EQ(FileAccess::get_modified_time(dir.str("missing")), 0u);
	EXPECT_EQ(capture.last(), "Method failed. Returning: 0");

	FileAccessRef closed(make_file());
	EXPECT_EQ(closed->get_8(), 0);
	EXPECT_EQ(capture.last(), "Condition \"!f\" is true. Returned: 0");
	uint8_t b;
	EXPECT_EQ(closed->get_buffer(&b, 1), -1);
	EXPECT_EQ(capture.last(), "Condition \"!f\" is true. Returned: -1");
}

TEST(FileAccessUnix, OpenFilesDoNotLeakIntoChildProcesses) {
	TempDir dir;
	FileAccessRef f(FileAccess::open(dir.str("held.txt"), FileAccess::WRITE));
	ASSERT_TRUE(f);
	List<String> args;
	args.push_back("-c");
	args.push_back("ls -l /proc/$$/fd");
	String out;
	ASSERT_EQ(OS::get_singleton()->execute("/bin/sh", args, true, nullptr, &out), OK);
	EXPECT_NE(S(out).find(" -> "), std::string::npos) << S(out); // the listing ran
	EXPECT_EQ(S(out).find("held.txt"), std::string::npos) << S(out);
}

TEST(FileAccessUnix, SaveAndSwapReplacesTheFileOnlyWhenComplete) {
	TempDir dir;
	ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
	ProjectSettings settings;
	settings.set("application/config/name", "Swap");
	OS::get_singleton()->_ensure_user_data_dir();
	const std::string user = "quoven/app_userdata/Swap/";
	dir.write(user + "a.cfg", "old");
	{
		BackupSave on;
		FileAccessRef f(FileAccess::open("user://a.cfg", FileAccess::WRITE));
		f->store_string("new");
		f->flush();
		EXPECT_EQ(dir.read(user + "a.cfg"), "old");
		EXPECT_EQ(dir.read(user + "a.cfg.tmp"), "new");
		EXPECT_EQ(S(f->get_path()), "user://a.cfg");
		EXPECT_EQ(S(f->get_path_absolute()), dir.path(user + "a.cfg.tmp"));
		f->close();
		EXPECT_EQ(dir.read(user + "a.cfg"), "new");
		EXPECT_FALSE(dir.exists(user + "a.cfg.tmp"));
		dir.write("a.cfg", "old");

		// Opens that also read work on the file itself.
		FileAccessRef rw(FileAccess::open(dir.str("a.cfg"), FileAccess::WRITE_READ));
		rw->store_string("in place");
		rw->flush();
		EXPECT_EQ(dir.read("a.cfg"), "in place");
		EXPECT_FALSE(dir.exists("a.cfg.tmp"));

		// A target that became a folder with something in it cannot be
		// replaced: close reports the rename and the data stays in ".tmp".
		FileAccessRef blocked(FileAccess::open(dir.str("c.cfg"), FileAccess::WRITE));
		blocked->store_string("kept");
		dir.mkdir("c.cfg");
		dir.mkdir("c.cfg/sub");
		ErrorCapture capture;
		blocked->close();
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].function, "close");
		EXPECT_EQ(capture.errors[0].error, "Condition \"rename_error != 0\" is true.");
		EXPECT_EQ(dir.read("c.cfg.tmp"), "kept");
	}

	// A write that fails part way (file size limit in a child) keeps the old file.
	dir.write("b.cfg", "old content");
	int status = run_with_file_size_limit(4096, [&]() {
		FileAccess::set_backup_save(true);
		FileAccess *f = FileAccess::open(dir.str("b.cfg"), FileAccess::WRITE);
		std::string big(100000, 'z');
		f->store_buffer((const uint8_t *)big.data(), (int)big.size());
		f->flush();
		f->seek(0); // clears the read state, not the failed write
		int code = f->get_error() == ERR_FILE_CANT_WRITE ? 0 : 1;
		memdelete(f); // closes: must not swap
		return code;
	});
	EXPECT_TRUE(exited_cleanly(status)) << status;
	EXPECT_EQ(dir.read("b.cfg"), "old content");

	// A write that fails only when close flushes it: the old file stays and
	// the accessor says the write failed.
	status = run_with_file_size_limit(8, [&]() {
		FileAccess::set_backup_save(true);
		FileAccess *f = FileAccess::open(dir.str("b.cfg"), FileAccess::WRITE);
		f->store_string("new content, still in the stream's buffer");
		const bool unseen = f->get_error() == OK;
		f->close();
		int code = unseen && f->get_error() == ERR_FILE_CANT_WRITE ? 0 : 1;
		memdelete(f);
		return code;
	});
	EXPECT_TRUE(exited_cleanly(status)) << status;
	EXPECT_EQ(dir.read("b.cfg"), "old content");
}

} // namespace QV_TEST_UNIT
