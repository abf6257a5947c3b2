// The log file: created with its folder, copied to a time-stamped backup at
// the next start, old backups removed oldest first (only names of the
// backup form), every line on disk at once (a crashing child still leaves
// it), long lines whole.

#include "core/base/memory.h"
#include "core/io/rotated_file_logger.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<std::string> list_dir(const std::string &p_path) {
	std::vector<std::string> names;
	DIR *d = opendir(p_path.c_str());
	if (!d) {
		return names;
	}
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n != "." && n != "..") {
			names.push_back(n);
		}
	}
	closedir(d);
	std::sort(names.begin(), names.end());
	return names;
}

bool is_stamped(const std::string &p_name, const std::string &p_base, const std::string &p_ext);

// The one name of the backup form in the folder, or "".
std::string find_stamped(const std::string &p_dir, const std::string &p_base, const std::string &p_ext) {
	std::string found;
	for (const std::string &n : list_dir(p_dir)) {
		if (is_stamped(n, p_base, p_ext)) {
			found = n;
		}
	}
	return found;
}

bool is_stamped(const std::string &p_name, const std::string &p_base, const std::string &p_ext) {
	const std::string shape = "_dddd-dd-dd_dd-dd-dd";
	if (p_name.size() != p_base.size() + shape.size() + p_ext.size() || p_name.compare(0, p_base.size(), p_base) != 0) {
		return false;
	}
	for (size_t i = 0; i < shape.size(); i++) {
		char c = p_name[p_base.size() + i];
		if (shape[i] == 'd' ? !isdigit((unsigned char)c) : c != shape[i]) {
			return false;
		}
	}
	return p_name.compare(p_base.size() + shape.size(), std::string::npos, p_ext) == 0;
}

} // namespace

TEST(RotatedFileLogger, FirstRunMakesTheFolderNextRunKeepsABackup) {
	TempDir dir;
	const String path = dir.str("logs/./quoven.log");
	{
		RotatedFileLogger logger(path, 5);
		EXPECT_EQ(list_dir(dir.path("logs")), std::vector<std::string>{ "quoven.log" });
		logger.logf("hello %d\n", 1);
		logger.logf_error("err\n");
		// On disk with the first error, while the logger still runs.
		EXPECT_EQ(dir.read("logs/quoven.log"), "hello 1\nerr\n");
	}
	{
		RotatedFileLogger logger(path, 5);
		EXPECT_EQ(dir.read("logs/quoven.log"), "");
		EXPECT_EQ(list_dir(dir.path("logs")).size(), 2u);
		std::string backup = find_stamped(dir.path("logs"), "quoven", ".log");
		EXPECT_EQ(dir.read("logs/" + backup), "hello 1\nerr\n");
	}
}

// Every other file whose name begins with the log's base name and has its
// extension counts as a backup, stamped or not, and the smallest names go
// first: "-" sorts before the stamps' "_", "n" after their digits.
TEST(RotatedFileLogger, RemovesTheSmallestNamesOfItsBaseAndExtension) {
	TempDir dir;
	dir.write("quoven.log", "current");
	const std::vector<std::string> removed = {
		"quoven-old.log",
		"quoven_2020-01-01_00-00-00.log",
		"quoven_2020-01-02_00-00-00.log",
	};
	const std::vector<std::string> kept = {
		"quoven_2020-01-03_00-00-00.log",
		"quoven_2020-01-04_00-00-00.log",
		"quoven_notes.log",
	};
	const std::vector<std::string> not_backups = {
		"quoven_2020-01-01_00-00-00.txt",
		"quoven.log.old",
		"notes_quoven.log",
	};
	for (const std::vector<std::string> *names : { &removed, &kept, &not_backups }) {
		for (const std::string &n : *names) {
			dir.write(n, n);
		}
	}
	dir.mkdir("quoven_folder.log"); // a folder is no backup

	RotatedFileLogger logger(dir.str("quoven.log"), 5); // the current log counts: 4 backups stay

	for (const std::string &n : removed) {
		EXPECT_FALSE(dir.exists(n)) << n;
	}
	for (const std::vector<std::string> *names : { &kept, &not_backups }) {
		for (const std::string &n : *names) {
			EXPECT_EQ(dir.read(n), n) << n;
		}
	}
	EXPECT_TRUE(dir.exists("quoven_folder.log"));
	std::vector<std::string> new_backups; // the one made now
	for (const std::string &n : list_dir(dir.path())) {
		if (is_stamped(n, "quoven", ".log") && n.compare(0, 12, "quoven_2020-") != 0) {
			new_backups.push_back(n);
		}
	}
	ASSERT_EQ(new_backups.size(), 1u);
	EXPECT_EQ(dir.read(new_backups[0]), "current");
}

// The current log is never one of its own backups, also where more backup
// names sort before its own than there are to remove: of two such and the
// new backup, three files allowed, only the smallest goes.
TEST(RotatedFileLogger, TheCurrentLogIsNotCountedAmongItsBackups) {
	TempDir dir;
	dir.write("quoven.log", "current");
	dir.write("quoven-a.log", "a");
	dir.write("quoven-b.log", "b");
	RotatedFileLogger logger(dir.str("quoven.log"), 3);
	EXPECT_FALSE(dir.exists("quoven-a.log"));
	EXPECT_EQ(dir.read("quoven-b.log"), "b");
	EXPECT_EQ(dir.read(find_stamped(dir.path(), "quoven", ".log")), "current");
}

TEST(RotatedFileLogger, NoBackupsBelowTwoFilesAndForPathsWithoutExtension) {
	for (int limit : { 1, 0, -3 }) {
		TempDir dir;
		dir.write("game.log", "old");
		dir.write("game_2020-01-01_00-00-00.log", "kept");
		RotatedFileLogger logger(dir.str("game.log"), limit);
		EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{ "game.log", "game_2020-01-01_00-00-00.log" })) << limit;
		EXPECT_EQ(dir.read("game.log"), "");
	}

	TempDir dir;
	dir.write("run", "old");
	dir.write("run_2020-01-01_00-00-00", "a");
	dir.write("run_2020-01-02_00-00-00.txt", "not a backup of this log");
	RotatedFileLogger logger(dir.str("run"), 2);
	// One backup allowed: the new one stays, the older one goes.
	EXPECT_EQ(list_dir(dir.path()).size(), 3u);
	std::string backup = find_stamped(dir.path(), "run", "");
	EXPECT_EQ(dir.read(backup), "old");
	EXPECT_EQ(dir.read("run_2020-01-02_00-00-00.txt"), "not a backup of this log");
}

TEST(RotatedFileLogger, LongMessagesArriveWholeAndSwitchesApply) {
	TempDir dir;
	RotatedFileLogger logger(dir.str("l.log"), 1);
	const std::string a(510, 'a');
	const std::string b(511, 'b');
	logger.logf("%s\n", a.c_str()); // 511 bytes: the stack buffer
	logger.logf("%s\n", b.c_str()); // 512 bytes: an allocated one
	logger.logf_error("err\n");
	_print_line_enabled = false;
	logger.logf("hidden\n");
	_print_line_enabled = true;
	logger.log_error("fn", "core/x.cpp", 3, "a < b", "", Logger::ERROR_TYPE_WARNING);
	EXPECT_EQ(dir.read("l.log"), a + "\n" + b + "\nerr\n**WARNING**: a < b\n   At: core/x.cpp:3:fn() - a < b\n");
}

// Error output reaches the file at once, so a crash keeps it; ordinary
// output waits in the file's buffer.
TEST(RotatedFileLogger, ErrorsLoggedBeforeACrashAreInTheFile) {
	TempDir dir;
	const String path = dir.str("crash.log");
	int status = run_in_child([&]() {
		_print_error_enabled = true; // the child's error output is what is tested
		RotatedFileLogger *logger = memnew(RotatedFileLogger(path, 1));
		logger->logf("ordinary\n");
		logger->logf_error("last words\n");
		logger->logf("after\n");
		signal(SIGABRT, SIG_DFL);
		abort();
		return 0;
	});
	EXPECT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(dir.read("crash.log"), "ordinary\nlast words\n");
}

// A write that fails (a full disk, here a file size limit) does not end the
// log: each later message is tried again, and each failure is reported by
// the file itself, to the other loggers only.
TEST(RotatedFileLogger, AFailedWriteIsTriedAgainAtTheNextMessage) {
	TempDir dir;
	const String path = dir.str("full.log");
	const std::string line(5000, 'x'); // past the stream's buffer: written at once
	int status = run_with_file_size_limit(6000, [&]() {
		ErrorCapture errors;
		RotatedFileLogger *logger = memnew(RotatedFileLogger(path, 1));
		for (int i = 0; i < 3; i++) {
			logger->logf("%s\n", line.c_str());
		}
		int failed_writes = 0;
		for (const CapturedError &e : errors.errors) {
			failed_writes += e.function == "store_buffer";
		}
		return failed_writes;
	});
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 2); // the second message and the third
	EXPECT_EQ(dir.read("full.log").size(), 6000u);
}

} // namespace QV_TEST_UNIT
