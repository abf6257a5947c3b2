#ifndef QV_TEST_ERROR_CAPTURE_H
#define QV_TEST_ERROR_CAPTURE_H

// ErrorCapture: while alive, records every error report the engine makes
// (through the error handler list), so a test can assert that a guard fired
// and with which text. Reports still reach the loggers; set quiet to keep
// them off the terminal.

#include "core/base/error_macros.h"

#include <string>
#include <vector>

struct CapturedError {
	std::string function;
	std::string file;
	int line = 0;
	std::string error;
	std::string message;
	ErrorHandlerType type = ERROR_TYPE_ERROR;
};

class ErrorCapture {
	ErrorHandlerList handler;
	bool quiet;
	bool saved_print_error_enabled;

	static void _handle(void *p_self, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type);

public:
	std::vector<CapturedError> errors;

	// Number of reports so far.
	size_t count() const { return errors.size(); }
	// The text of the last report ("" when none).
	std::string last() const { return errors.empty() ? std::string() : errors.back().error; }
	// True when some report's error text equals p_text.
	bool has(const std::string &p_text) const;
	// True when some report naming the function p_function has the text p_text.
	bool has_from(const std::string &p_function, const std::string &p_text) const;
	void clear() { errors.clear(); }

	// p_quiet (the default) silences the loggers while capturing.
	explicit ErrorCapture(bool p_quiet = true);
	~ErrorCapture();
	ErrorCapture(const ErrorCapture &) = delete;
	ErrorCapture &operator=(const ErrorCapture &) = delete;
};

#endif // QV_TEST_ERROR_CAPTURE_H
