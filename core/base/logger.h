#ifndef QV_LOGGER_H
#define QV_LOGGER_H

// Loggers: where every printed text and every error report ends.
// The OS singleton owns one CompositeLogger, which hands each message to its
// loggers in the order they were added. A logger writes what the caller
// formatted and adds nothing; only error reports get a format of their own.

#include "core/base/typedefs.h"

#include <cstdarg>
#include <mutex>

// Gate ordinary and error output; cleared only during start-up and by quiet
// callers (fuzzing, tests).
extern bool _print_line_enabled;
extern bool _print_error_enabled;

class Logger {
protected:
	// The switch test of every logger: error or ordinary output enabled.
	bool should_log(bool p_err);

public:
	// A fixed underlying type: any int is a valid value (unknown ones log as errors).
	enum ErrorType : int {
		ERROR_TYPE_ERROR,
		ERROR_TYPE_WARNING,
		ERROR_TYPE_SCRIPT,
		ERROR_TYPE_SHADER
	};

	// Writes one formatted message; p_err selects the error output.
	virtual void logv(const char *p_format, va_list p_list, bool p_err) = 0;
	// Writes one error report: "%s: %s\n" (label, details) then "   At: %s:%i:%s() - %s\n".
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERROR_TYPE_ERROR);

	// printf-style ordinary output.
	void logf(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	// printf-style error output; nothing while error output is disabled.
	void logf_error(const char *p_format, ...) __attribute__((format(printf, 2, 3)));

	virtual ~Logger();
};

// Writes to the process's standard output and standard error.
class StdLogger : public Logger {
public:
	virtual void logv(const char *p_format, va_list p_list, bool p_err) override;
	virtual ~StdLogger();
};

// Fans every message out to the loggers it owns, in list order. Any thread
// may log: one lock keeps the lines of two threads from interleaving inside
// a logger and keeps the list steady while a message passes. It is
// recursive, as a logger may report an error while it writes.
class CompositeLogger : public Logger {
	Logger **loggers = nullptr; // owned
	int logger_count = 0;
	std::recursive_mutex lock; // held while a message passes and while the list changes

public:
	// Takes ownership of p_count loggers from p_loggers.
	CompositeLogger(Logger **p_loggers, int p_count);

	virtual void logv(const char *p_format, va_list p_list, bool p_err) override;
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERROR_TYPE_ERROR) override;

	// Appends a logger; the composite owns it from then on.
	void add_logger(Logger *p_logger);
	int get_logger_count() const { return logger_count; }

	virtual ~CompositeLogger();
};

#endif // QV_LOGGER_H
