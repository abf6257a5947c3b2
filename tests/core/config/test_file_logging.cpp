// The start-up step that adds the log file: on by default on this platform
// (through the ".pc" setting), off when that setting says so, and only ever
// inside the user data folder.

#include "core/config/file_logging.h"
#include "core/os/os.h"
#include "core/config/project_settings.h"
#include "core/string/print_string.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(FileLogging, OnByDefaultOnThisPlatformAndOffWhenSet) {
	TempDir dir;
	ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	const std::string log = "quoven/app_userdata/Logged/logs/quoven.log";
	{
		ProjectSettings settings;
		settings.set("application/config/name", "Logged");
		setup_file_logging();
		EXPECT_TRUE(bool(settings.get("logging/file_logging/enable_file_logging")));
		EXPECT_EQ(int(settings.get("logging/file_logging/max_log_files")), 5);
		print_line("to the file too");
		os->restore_terminal_logger(); // the log file closes with its logger
		EXPECT_EQ(dir.read(log), "to the file too\n");
	}
	{
		ProjectSettings settings;
		settings.set("application/config/name", "Quiet");
		settings.set("logging/file_logging/enable_file_logging.pc", false);
		setup_file_logging();
		EXPECT_FALSE(dir.exists("quoven/app_userdata/Quiet"));
		os->restore_terminal_logger();
	}
}

// The log path is the game's own setting, taken as given: a "user://"
// path lands below the user data folder (a ".." there climbs no further
// than its root), any other path where it names.
TEST(FileLogging, TheLogGoesWhereTheSettingSays) {
	TempDir dir;
	ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	const std::string user = "quoven/app_userdata/Logged/";
	const struct {
		std::string setting;
		std::string log; // where the log lands, below the temporary folder
	} cases[] = {
		{ "user://custom/game.log", user + "custom/game.log" },
		{ "user://../../../../climbed.log", user + "climbed.log" },
		{ dir.path("elsewhere/game.log"), "elsewhere/game.log" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.setting);
		ErrorCapture errors(true);
		ProjectSettings settings;
		settings.set("application/config/name", "Logged");
		settings.set("logging/file_logging/log_path", String(c.setting.c_str()));
		settings.set("logging/file_logging/max_log_files", 1);
		setup_file_logging();
		print_line("logged");
		os->restore_terminal_logger();
		EXPECT_EQ(dir.read(c.log), "logged\n");
		EXPECT_EQ(errors.count(), 0u) << errors.last();
	}
}
} // namespace QV_TEST_UNIT
