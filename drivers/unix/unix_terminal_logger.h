#ifndef QV_UNIX_TERMINAL_LOGGER_H
#define QV_UNIX_TERMINAL_LOGGER_H

// UnixTerminalLogger: the POSIX layer's logger. Prints error reports in
// colour when standard output is a terminal, plainly otherwise.

#include "core/base/logger.h"

class UnixTerminalLogger : public StdLogger {
public:
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERROR_TYPE_ERROR) override;
	virtual ~UnixTerminalLogger();
};

#endif // QV_UNIX_TERMINAL_LOGGER_H
