// The terminal logger's exact lines when standard output is not a terminal
// (as under CTest): no escape codes at all.

#include "core/string/print_string.h"
#include "drivers/unix/unix_terminal_logger.h"
#include "tests/support/stderr_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace QV_TEST_UNIT {

TEST(UnixTerminalLogger, PlainFormatsPerType) {
	if (isatty(fileno(stdout))) {
		GTEST_SKIP() << "standard output is a terminal";
	}
	struct Case {
		Logger::ErrorType type;
		const char *expected;
	};
	const Case cases[] = {
		{ Logger::ERROR_TYPE_ERROR, "ERROR: fn: details\n   At: core/a.cpp:7.\n" },
		{ Logger::ERROR_TYPE_WARNING, "WARNING: fn: details\n   At: core/a.cpp:7.\n" },
		{ Logger::ERROR_TYPE_SCRIPT, "SCRIPT ERROR: fn: details\n   At: core/a.cpp:7.\n" },
		{ Logger::ERROR_TYPE_SHADER, "SHADER ERROR: fn: details\n   At: core/a.cpp:7.\n" },
		{ (Logger::ErrorType)42, "ERROR: fn: details\n   At: core/a.cpp:7.\n" },
	};
	UnixTerminalLogger logger;
	for (const Case &c : cases) {
		std::string out = capture_stderr([&] { logger.log_error("fn", "core/a.cpp", 7, "cond", "details", c.type); });
		EXPECT_EQ(out, c.expected);
	}
	// Without a rationale the code text is shown; with error output off, nothing.
	EXPECT_EQ(capture_stderr([&] { logger.log_error("fn", "f.cpp", 1, "a == b", "", Logger::ERROR_TYPE_ERROR); }),
			"ERROR: fn: a == b\n   At: f.cpp:1.\n");
	_print_error_enabled = false;
	EXPECT_EQ(capture_stderr([&] { logger.log_error("fn", "f.cpp", 1, "a == b", "", Logger::ERROR_TYPE_ERROR); }), "");
	_print_error_enabled = true;
}

} // namespace QV_TEST_UNIT
