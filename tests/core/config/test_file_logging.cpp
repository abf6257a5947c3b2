// The start-up step that adds the log file: on by default on this platform
// (through the ".pc" setting), off when that setting says so.

#include "core/config/file_logging.h"
#include "core/os/os.h"
#include "core/config/project_settings.h"
#include "core/string/print_string.h"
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
		EXPECT_EQ(dir.read(log), "to the file too\n");
		os->restore_terminal_logger();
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

} // namespace QV_TEST_UNIT
