#ifndef QV_TEST_CHILD_PROCESS_H
#define QV_TEST_CHILD_PROCESS_H

// Runs part of a test in a forked child, for what must not happen to the
// test process itself: a crash, a file size limit, a closed standard input,
// a loop that never ends.
// The child ends with _exit of the body's result (no clean-up runs twice);
// the caller gets the wait status.

#include "core/base/logger.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's wait status; -1 when no child could be made.
template <class F>
int run_in_child(F p_body) {
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if (pid < 0) {
		return -1;
	}
	if (pid == 0) {
		_print_error_enabled = false; // reports the child provokes stay quiet
		_exit(p_body());
	}
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
	}
	return status;
}

// As run_in_child, with writes past p_limit bytes of a file failing (EFBIG).
template <class F>
int run_with_file_size_limit(rlim_t p_limit, F p_body) {
	return run_in_child([&]() {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { p_limit, p_limit };
		setrlimit(RLIMIT_FSIZE, &limit);
		return p_body();
	});
}

// As run_in_child, with the child ended by SIGXCPU once it has used
// p_seconds of processor time: a loop that never ends fails the test
// instead of stopping the suite. Time spent waiting does not count.
template <class F>
int run_with_cpu_limit(rlim_t p_seconds, F p_body) {
	return run_in_child([&]() {
		struct rlimit limit = { p_seconds, p_seconds + 1 };
		setrlimit(RLIMIT_CPU, &limit);
		struct rlimit no_core = { 0, 0 };
		setrlimit(RLIMIT_CORE, &no_core); // the signal's default dumps core
		return p_body();
	});
}

// Whether the child ended normally with code 0.
inline bool exited_cleanly(int p_status) {
	return p_status >= 0 && WIFEXITED(p_status) && WEXITSTATUS(p_status) == 0;
}

#endif // QV_TEST_CHILD_PROCESS_H
