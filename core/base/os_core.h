#ifndef QV_OS_CORE_H
#define QV_OS_CORE_H

// OSCore: the part of the platform singleton (OS) that the lowest layers
// reach: loggers, the verbose switch, the exit code, the clock and sleeping.
// Exactly one exists per process, as the base of the one OS object; the
// process entry constructs the concrete platform object before anything else
// and destroys it last. Every print and every error report goes through its
// composite logger. Code above the base layer speaks to OS instead.

#include "core/base/logger.h"
#include "core/base/typedefs.h"

class OSCore {
	static OSCore *singleton;

	bool verbose_stdout = false; // print_verbose output on (-v / --verbose)
	int exit_code = 0; // what the process entry returns
	CompositeLogger *logger = nullptr; // owned; every print and report goes through it

protected:
	// Destroys the current composite logger, if any, and stores the new one.
	void _set_logger(CompositeLogger *p_logger);

public:
	static OSCore *get_singleton() { return singleton; }

	// printf-style ordinary output through the logger.
	void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	// printf-style error output through the logger.
	void printerr(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	// Passes one error report unchanged to the logger.
	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type = Logger::ERROR_TYPE_ERROR);
	// Appends a logger (made a composite of its own when there is none).
	void add_logger(Logger *p_logger);

	bool is_stdout_verbose() const { return verbose_stdout; }
	void set_stdout_verbose(bool p_enabled) { verbose_stdout = p_enabled; }

	virtual int get_exit_code() const { return exit_code; }
	virtual void set_exit_code(int p_code) { exit_code = p_code; }

	// Installs the platform's factories (threads, locks, ...) and starts the clock.
	virtual void initialize_core() = 0;
	virtual void finalize_core() = 0;

	// Sleeps the calling thread; an interrupted sleep resumes for the rest.
	virtual void delay_usec(uint32_t p_usec) const = 0;
	// Microseconds since initialize_core, from a monotonic clock.
	virtual uint64_t get_ticks_usec() const = 0;
	// get_ticks_usec() / 1000, truncated to 32 bits.
	uint32_t get_ticks_msec() const;

	OSCore();
	virtual ~OSCore();
	OSCore(const OSCore &) = delete;
	OSCore &operator=(const OSCore &) = delete;
};

#endif // QV_OS_CORE_H
