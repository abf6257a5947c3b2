#include "core/base/logger.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"

#include <cstdio>

bool _print_line_enabled = true;
bool _print_error_enabled = true;

bool Logger::should_log(bool p_err) {
	return (!p_err || _print_error_enabled) && (p_err || _print_line_enabled);
}

void Logger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	const char *err_type = "**ERROR**";
	switch (p_type) {
		case ERROR_TYPE_ERROR:
			err_type = "**ERROR**";
			break;
		case ERROR_TYPE_WARNING:
			err_type = "**WARNING**";
			break;
		case ERROR_TYPE_SCRIPT:
			err_type = "**SCRIPT ERROR**";
			break;
		case ERROR_TYPE_SHADER:
			err_type = "**SHADER ERROR**";
			break;
		default:
			ERR_PRINT("Unknown error type");
			break;
	}

	const char *err_details;
	if (p_rationale && *p_rationale) {
		err_details = p_rationale;
	} else {
		err_details = p_code;
	}

	logf_error("%s: %s\n", err_type, err_details);
	logf_error("   At: %s:%i:%s() - %s\n", p_file, p_line, p_function, p_code);
}

void Logger::logf(const char *p_format, ...) {
	if (!should_log(false)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, false);
	va_end(argp);
}

void Logger::logf_error(const char *p_format, ...) {
	if (!should_log(true)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, true);
	va_end(argp);
}

Logger::~Logger() {}

void StdLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	if (p_err) {
		vfprintf(stderr, p_format, p_list);
	} else {
		vprintf(p_format, p_list);
	}
}

StdLogger::~StdLogger() {}

CompositeLogger::CompositeLogger(Logger **p_loggers, int p_count) {
	for (int i = 0; i < p_count; i++) {
		add_logger(p_loggers[i]);
	}
}

void CompositeLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	std::lock_guard<std::recursive_mutex> guard(lock);
	for (int i = 0; i < logger_count; ++i) {
		va_list list_copy;
		va_copy(list_copy, p_list);
		loggers[i]->logv(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

void CompositeLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}
	std::lock_guard<std::recursive_mutex> guard(lock);
	for (int i = 0; i < logger_count; ++i) {
		loggers[i]->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}
}

void CompositeLogger::add_logger(Logger *p_logger) {
	// A null logger in the list would be called for every message: a crash.
	ERR_FAIL_NULL(p_logger);
	std::lock_guard<std::recursive_mutex> guard(lock);
	Logger **grown = (Logger **)Memory::realloc_static(loggers, sizeof(Logger *) * (logger_count + 1));
	if (!grown) {
		// Writing into the refused (null) list would crash; the old list
		// stays as it was.
		memdelete(p_logger); // we own it from here on; without room it can only go
		ERR_FAIL_COND(!grown);
	}
	loggers = grown;
	loggers[logger_count++] = p_logger;
}

// Last first, each out of the list before it goes: a logger may report as
// it closes (a log file whose last write fails), and that report comes
// back here through the OS. It reaches the loggers still open; walking the
// list, it would have reached those already deleted.
CompositeLogger::~CompositeLogger() {
	std::lock_guard<std::recursive_mutex> guard(lock);
	while (logger_count > 0) {
		Logger *closing = loggers[--logger_count];
		memdelete(closing);
	}
	if (loggers) {
		Memory::free_static(loggers);
	}
}
