// Logger's default error format and the composite's fan-out and switches.

#include "core/base/logger.h"
#include "core/base/memory.h"
#include "core/string/print_string.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace QV_TEST_UNIT {

namespace {
// Drives loggers that append to a string, so tests can compare the exact text and the order of
// writes. Each write passes should_log, then adds the logger's tag, "!" for errors or ":" for
// ordinary output, and the formatted text; loggers sharing one string thus show who wrote what,
// and when. The tests run the default error report through it, then a composite's fan-out, its
// output switches and its teardown.
struct StringLogger : public Logger {
	// Borrowed, not freed here: the string must outlive the logger, even one that a composite
	// deletes later.
	std::string *out;
	std::string tag;
	StringLogger(std::string *p_out, const std::string &p_tag) :
			out(p_out), tag(p_tag) {}
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		if (!should_log(p_err)) {
			return;
		}
		char buf[1024];
		// Text beyond 1023 bytes is cut without notice, so expected strings must stay shorter.
		vsnprintf(buf, sizeof(buf), p_format, p_list);
		*out += tag + (p_err ? "!" : ":") + buf;
	}
};
} // namespace

TEST(Logger, DefaultErrorReportFormat) {
	struct Case {
		Logger::ErrorType type;
		const char *rationale;
		const char *expected;
	};
	// "x!" appears twice per report because the headline and the location are separate writes. A
	// rationale replaces the code text in the headline only; a null or empty one falls back to the
	// code.
	const Case cases[] = {
		{ Logger::ERROR_TYPE_ERROR, "", "x!**ERROR**: a < b\nx!   At: core/f.cpp:12:func() - a < b\n" },
		{ Logger::ERROR_TYPE_WARNING, "careful", "x!**WARNING**: careful\nx!   At: core/f.cpp:12:func() - a < b\n" },
		{ Logger::ERROR_TYPE_SCRIPT, nullptr, "x!**SCRIPT ERROR**: a < b\nx!   At: core/f.cpp:12:func() - a < b\n" },
		{ Logger::ERROR_TYPE_SHADER, "", "x!**SHADER ERROR**: a < b\nx!   At: core/f.cpp:12:func() - a < b\n" },
	};
	for (const Case &c : cases) {
		std::string out;
		StringLogger l(&out, "x");
		l.log_error("func", "core/f.cpp", 12, "a < b", c.rationale, c.type);
		EXPECT_EQ(out, c.expected);
	}

	// An unknown type is reported, then written as an error.
	std::string out;
	StringLogger l(&out, "x");
	{
		ErrorCapture capture;
		_print_error_enabled = true; // the logger must still write
		l.log_error("func", "core/f.cpp", 12, "code", "", (Logger::ErrorType)9);
		_print_error_enabled = false;
		EXPECT_TRUE(capture.has("Unknown error type"));
	}
	EXPECT_EQ(out, "x!**ERROR**: code\nx!   At: core/f.cpp:12:func() - code\n");
}

TEST(Logger, CompositeFansOutInOrderAndHonoursSwitches) {
	std::string out;
	// Made with memnew because the composite deletes its loggers when it goes; stack objects would
	// be destroyed twice.
	Logger *list[2] = { memnew(StringLogger(&out, "1")), memnew(StringLogger(&out, "2")) };
	CompositeLogger composite(list, 2);
	composite.logf("n=%d\n", 5);
	composite.logf_error("e\n");
	EXPECT_EQ(out, "1:n=5\n2:n=5\n1!e\n2!e\n");

	out.clear();
	_print_line_enabled = false;
	composite.logf("hidden\n");
	composite.logf_error("shown\n");
	_print_line_enabled = true;
	_print_error_enabled = false;
	composite.logf_error("hidden\n");
	composite.log_error("f", "x", 1, "c", "", Logger::ERROR_TYPE_ERROR);
	composite.logf("shown\n");
	_print_error_enabled = true;
	EXPECT_EQ(out, "1!shown\n2!shown\n1:shown\n2:shown\n");
}

// A logger that reports as it closes (a log file whose last write fails at
// exit) reports through the composite being taken down: the report reaches
// the loggers still open, never one already deleted.
TEST(Logger, AReportAsTheCompositeClosesReachesOnlyTheLoggersLeft) {
	struct ClosingLogger : StringLogger {
		// Points to the test's variable, not to the composite, which does not exist yet when this
		// logger is made. The variable must keep its value until the destructor has read it.
		CompositeLogger *const *composite;
		ClosingLogger(std::string *p_out, CompositeLogger *const *p_composite) :
				StringLogger(p_out, "closing"), composite(p_composite) {}
		~ClosingLogger() override { (*composite)->logf_error("write failed\n"); }
	};
	std::string out;
	CompositeLogger *composite = nullptr;
	Logger *list[3] = { memnew(StringLogger(&out, "1")), memnew(ClosingLogger(&out, &composite)), memnew(StringLogger(&out, "3")) };
	composite = memnew(CompositeLogger(list, 3));
	memdelete(composite);
	// Logger 3 is already gone and the closing one is off the list, so the composite deletes from
	// the last to the first and drops each entry before deleting it.
	EXPECT_EQ(out, "1!write failed\n");
}

} // namespace QV_TEST_UNIT
