// Guard texts, the index message, the handler list and the print functions.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/string/ustring.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/stderr_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// One function per guard form, so each report names its own function.
void guard_cond(int p_child) { ERR_FAIL_COND(p_child == 3); }
int guard_cond_v(const void *mem) {
	ERR_FAIL_COND_V(!mem, -1);
	return 0;
}
void *guard_cond_null(const void *mem) {
	ERR_FAIL_COND_V(!mem, NULL);
	return (void *)mem;
}
Error guard_cond_err(int p_size) {
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
	return OK;
}
int guard_continue() {
	int n = 0;
	for (int i = 0; i < 3; i++) {
		ERR_CONTINUE(i == 1);
		n++;
	}
	return n;
}
int guard_break() {
	int n = 0;
	for (int i = 0; i < 3; i++) {
		ERR_BREAK(i == 1);
		n++;
	}
	return n;
}
void guard_null(const int *p_obj) { ERR_FAIL_NULL(p_obj); }
void guard_fail() { ERR_FAIL(); }
Error guard_fail_v() { ERR_FAIL_V(ERR_INVALID_PARAMETER); }
int guard_index(int p_index, int p_size) {
	ERR_FAIL_INDEX_V(p_index, p_size, -7);
	return p_index;
}
void guard_deprecated() { WARN_DEPRECATED; }
void guard_deprecated_other() { WARN_DEPRECATED; }

} // namespace

TEST(ErrorMacros, GuardTextsAndWaysOut) {
	struct Case {
		std::function<void()> run;
		const char *text;
		const char *function;
	};
	const std::vector<Case> cases = {
		{ [] { guard_cond(3); }, "Condition \"p_child == 3\" is true.", "guard_cond" },
		{ [] { EXPECT_EQ(guard_cond_v(nullptr), -1); }, "Condition \"!mem\" is true. Returned: -1", "guard_cond_v" },
		{ [] { EXPECT_EQ(guard_cond_null(nullptr), nullptr); }, "Condition \"!mem\" is true. Returned: __null", "guard_cond_null" },
		{ [] { EXPECT_EQ(guard_cond_err(-1), ERR_INVALID_PARAMETER); }, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER", "guard_cond_err" },
		{ [] { EXPECT_EQ(guard_continue(), 2); }, "Condition \"i == 1\" is true. Continuing.", "guard_continue" },
		{ [] { EXPECT_EQ(guard_break(), 1); }, "Condition \"i == 1\" is true. Breaking.", "guard_break" },
		{ [] { guard_null(nullptr); }, "Parameter \"p_obj\" is null.", "guard_null" },
		{ [] { guard_fail(); }, "Method failed.", "guard_fail" },
		{ [] { EXPECT_EQ(guard_fail_v(), ERR_INVALID_PARAMETER); }, "Method failed. Returning: ERR_INVALID_PARAMETER", "guard_fail_v" },
		{ [] { EXPECT_EQ(guard_index(7, 3), -7); }, "Index p_index = 7 is out of bounds (p_size = 3).", "guard_index" },
		{ [] { EXPECT_EQ(guard_index(-1, 0), -7); }, "Index p_index = -1 is out of bounds (p_size = 0).", "guard_index" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		c.run();
		ASSERT_EQ(capture.count(), 1u) << c.text;
		const CapturedError &e = capture.errors[0];
		EXPECT_EQ(e.error, c.text);
		EXPECT_EQ(e.function, c.function);
		EXPECT_EQ(e.file, "tests/core/base/test_error_macros.cpp");
		EXPECT_GT(e.line, 0);
		EXPECT_EQ(e.message, "");
		EXPECT_EQ(e.type, ERROR_TYPE_ERROR);
	}

	// Passing guards report nothing.
	ErrorCapture capture;
	guard_cond(1);
	EXPECT_EQ(guard_index(2, 3), 2);
	EXPECT_EQ(guard_cond_v(&capture), 0);
	EXPECT_EQ(guard_cond_err(0), OK);
	EXPECT_EQ(capture.count(), 0u);
}

TEST(ErrorMacros, StringTextsPassedAsUtf8) {
	ErrorCapture capture;
	const CharType err[] = { 'e', 0xE9, 0 };
	_err_print_error("f", "core/x.cpp", 3, String(err));
	_err_print_error("g", "core/y.cpp", 4, "plain", String(L"m\u00fc"), ERROR_TYPE_WARNING);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.errors[0].error, "e\xC3\xA9");
	EXPECT_EQ(capture.errors[0].message, "");
	EXPECT_EQ(capture.errors[0].function, "f");
	EXPECT_EQ(capture.errors[0].line, 3);
	EXPECT_EQ(capture.errors[1].error, "plain");
	EXPECT_EQ(capture.errors[1].message, "m\xC3\xBC");
	EXPECT_EQ(capture.errors[1].type, ERROR_TYPE_WARNING);
}

TEST(ErrorMacros, DeprecationReportedOncePerSite) {
	ErrorCapture capture;
	for (int i = 0; i < 3; i++) {
		guard_deprecated();
	}
	guard_deprecated_other();
	guard_deprecated_other();
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.errors[0].error, "This method has been deprecated and will be removed in the future.");
	EXPECT_EQ(capture.errors[0].type, ERROR_TYPE_WARNING);
	EXPECT_EQ(capture.errors[1].function, "guard_deprecated_other");
}

TEST(ErrorMacrosDeathTest, FatalGuardsReportThenStop) {
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				int p_index = -1;
				CRASH_BAD_INDEX(p_index, 0);
			},
			"FATAL: Index p_index = -1 is out of bounds \\(0 = 0\\)\\.");
	EXPECT_DEATH(CRASH_COND(1 + 1 == 2), "FATAL: Condition \"1 \\+ 1 == 2\" is true\\.");
	EXPECT_DEATH(CRASH_NOW(), "FATAL: Method failed\\.");
}

namespace {
std::vector<std::string> *call_log = nullptr;
void log_a(void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) { call_log->push_back("A"); }
void log_b(void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) { call_log->push_back("B"); }
} // namespace

namespace {
// The least platform object: made and destroyed so that no OS object is left.
struct BareOS : public OSCore {
	void initialize_core() override {}
	void finalize_core() override {}
	void delay_usec(uint32_t) const override {}
	uint64_t get_ticks_usec() const override { return 0; }
};

// What one ERR_PRINT writes to standard error while no OS object exists.
std::string report_without_os(bool p_print_errors) {
	_print_error_enabled = p_print_errors;
	return capture_stderr([]() { ERR_PRINT("without a platform"); });
}
} // namespace

// Before the platform object exists (or after it is gone) reports go straight
// to standard error, and the quiet switch still holds: a fuzz run stays quiet.
TEST(ErrorMacros, ReportsWithoutOSHonourTheQuietSwitch) {
	const int status = run_in_child([]() {
		{ BareOS gone; }
		if (OSCore::get_singleton() != nullptr) {
			return 1;
		}
		if (!report_without_os(false).empty()) {
			return 2;
		}
		const std::string loud = report_without_os(true);
		return loud.rfind("ERROR: ", 0) == 0 && loud.find("without a platform") != std::string::npos ? 0 : 3;
	});
	EXPECT_TRUE(exited_cleanly(status)) << "child status " << status;
}

TEST(ErrorHandlers, NewestFirstAndRemoval) {
	std::vector<std::string> log;
	call_log = &log;
	ErrorCapture quiet; // keeps the reports off the terminal
	ErrorHandlerList a, b, never;
	a.errfunc = log_a;
	b.errfunc = log_b;
	add_error_handler(&a);
	add_error_handler(&b);

	ERR_PRINT("one");
	EXPECT_EQ(log, (std::vector<std::string>{ "B", "A" }));

	// Removing the head leaves the second as head; an unlisted entry is ignored silently.
	remove_error_handler(&b);
	size_t reports = quiet.count();
	remove_error_handler(&never);
	EXPECT_EQ(quiet.count(), reports);
	log.clear();
	ERR_PRINT("two");
	EXPECT_EQ(log, (std::vector<std::string>{ "A" }));
	remove_error_handler(&a);
	call_log = nullptr;
}

namespace {
struct PrintLog {
	std::vector<std::string> texts;
	std::vector<bool> errors;
};
void on_print(void *p_ud, const String &p_string, bool p_error) {
	PrintLog *l = static_cast<PrintLog *>(p_ud);
	l->texts.push_back(p_string.utf8().get_data());
	l->errors.push_back(p_error);
}

// Captures what reaches the OS's loggers.
struct CaptureLogger : public Logger {
	std::string *out;
	explicit CaptureLogger(std::string *p_out) :
			out(p_out) {}
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		if (!should_log(p_err)) {
			return;
		}
		char buf[512];
		vsnprintf(buf, sizeof(buf), p_format, p_list);
		*out += (p_err ? "E:" : "O:");
		*out += buf;
	}
};
} // namespace

TEST(PrintFunctions, HandlersSwitchesAndVerbose) {
	// The OS owns its loggers until it goes, so the capture outlives the test.
	static std::string logged;
	static bool added = false;
	if (!added) {
		OS::get_singleton()->add_logger(memnew(CaptureLogger(&logged)));
		added = true;
	}
	logged.clear();
	PrintLog plog;
	PrintHandlerList h;
	h.printfunc = on_print;
	h.userdata = &plog;
	add_print_handler(&h);

	print_line("hello");
	EXPECT_NE(logged.find("O:hello\n"), std::string::npos); // the logger gets the line end
	ASSERT_EQ(plog.texts.size(), 1u);
	EXPECT_EQ(plog.texts[0], "hello"); // the handler does not
	EXPECT_FALSE(plog.errors[0]);

	print_error("bad");
	EXPECT_NE(logged.find("E:bad\n"), std::string::npos);
	EXPECT_TRUE(plog.errors.back());

	// Text reaches the OS as UTF-8; units with no encoding are dropped.
	const CharType units[] = { 'x', 0xE9, 0x20AC, 0x1F600, (CharType)0x80000000, 'y', 0 };
	logged.clear();
	print_line(String(units));
	EXPECT_NE(logged.find("O:x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80y\n"), std::string::npos);

	// Ordinary output switched off: neither logger nor handlers; errors unaffected.
	logged.clear();
	plog.texts.clear();
	_print_line_enabled = false;
	print_line("hidden");
	print_error("still");
	_print_line_enabled = true;
	EXPECT_EQ(logged.find("hidden"), std::string::npos);
	EXPECT_EQ(plog.texts, (std::vector<std::string>{ "still" }));

	// Verbose output needs both the verbose flag and ordinary output.
	plog.texts.clear();
	OS::get_singleton()->set_stdout_verbose(false);
	print_verbose("v1");
	OS::get_singleton()->set_stdout_verbose(true);
	_print_line_enabled = false;
	print_verbose("v2");
	_print_line_enabled = true;
	print_verbose("v3");
	OS::get_singleton()->set_stdout_verbose(false);
	EXPECT_EQ(plog.texts, (std::vector<std::string>{ "v3" }));

	remove_print_handler(&h);

	// Removing an unlisted print handler is reported.
	ErrorCapture capture;
	remove_print_handler(&h);
	EXPECT_EQ(capture.last(), "Condition \"l == __null\" is true.");
	EXPECT_EQ(capture.errors.back().function, "remove_print_handler");
}

} // namespace QV_TEST_UNIT
