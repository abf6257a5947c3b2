/*
 * Sends the process's prints and error reports to one owned composite logger and derives
 * milliseconds from the platform's clock. Without a logger, output is dropped silently.
 */
#include "core/base/os_core.h"

#include "core/base/memory.h"

#include <cstdarg>

OSCore *OSCore::singleton = nullptr;

OSCore::OSCore() {
	singleton = this;
	Logger *l = memnew(StdLogger);
	// The logger field starts null, so _set_logger has nothing to delete here.
	_set_logger(memnew(CompositeLogger(&l, 1)));
}

OSCore::~OSCore() {
	if (logger) {
		memdelete(logger);
		logger = nullptr;
	}
	// If a later object has taken over the pointer, it must survive this one's end.
	if (singleton == this) {
		singleton = nullptr;
	}
}

void OSCore::_set_logger(CompositeLogger *p_logger) {
	if (logger) {
		memdelete(logger);
	}
	logger = p_logger;
}

void OSCore::add_logger(Logger *p_logger) {
	if (!logger) {
		logger = memnew(CompositeLogger(&p_logger, 1));
	} else {
		logger->add_logger(p_logger);
	}
}

void OSCore::print(const char *p_format, ...) {
	if (!logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logger->logv(p_format, argp, false);
	va_end(argp);
}

void OSCore::printerr(const char *p_format, ...) {
	if (!logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logger->logv(p_format, argp, true);
	va_end(argp);
}

void OSCore::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type) {
	if (logger) {
		logger->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}
}

uint32_t OSCore::get_ticks_msec() const {
	// Wraps to 0 after about 49.7 days: 4294967296000 usec gives 4294967296 msec, which is 0 in 32
	// bits.
	return (uint32_t)(get_ticks_usec() / 1000);
}
