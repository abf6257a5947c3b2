#ifndef QV_TEST_STDERR_CAPTURE_H
#define QV_TEST_STDERR_CAPTURE_H

// Captures what a piece of code writes to the process's standard error
// (file descriptor 2, so writes that bypass the loggers are caught too).
// Not thread-safe: nothing else may write to standard error meanwhile.

#include "tests/support/stdio_read.h"

#include <cstdio>
#include <string>
#include <unistd.h>

// What p_fn wrote to standard error.
template <class F>
std::string capture_stderr(F p_fn) {
	fflush(stderr);
	FILE *tmp = tmpfile();
	int saved = dup(fileno(stderr));
	dup2(fileno(tmp), fileno(stderr));
	p_fn();
	fflush(stderr);
	dup2(saved, fileno(stderr));
	close(saved);
	rewind(tmp);
	std::string out = read_stream(tmp);
	fclose(tmp);
	return out;
}

#endif // QV_TEST_STDERR_CAPTURE_H
