#ifndef QV_TEST_CHILD_PROCESS_H
#define QV_TEST_CHILD_PROCESS_H

// Runs part of a test in a forked child, for what must not happen to the
// test process itself: a crash, a file size limit, a closed standard input,
// a loop that never ends.
// The child ends with _exit of the body's result (no clean-up runs twice);
// the caller gets the wait status.

#include "core/base/logger.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Waits for the child for at most p_msec, then kills it: a child stuck for
// good (a lock another thread of the parent held at the fork, a loop that
// waits rather than spins) fails its test instead of holding the suite.
inline int wait_for_child(pid_t p_pid, int p_msec) {
	const int pidfd = int(syscall(SYS_pidfd_open, p_pid, 0));
	if (pidfd >= 0) {
		struct timespec start;
		clock_gettime(CLOCK_MONOTONIC, &start);
		for (;;) {
			struct timespec now;
			clock_gettime(CLOCK_MONOTONIC, &now);
			const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
			struct pollfd pfd = { pidfd, POLLIN, 0 };
			const int r = spent < p_msec ? poll(&pfd, 1, int(p_msec - spent)) : 0;
			if (r == 0) {
				fprintf(stderr, "child process %d still running after %d ms: killed\n", int(p_pid), p_msec);
				kill(p_pid, SIGKILL);
			}
			if (r >= 0 || errno != EINTR) {
				break;
			}
		}
		close(pidfd);
	}
	int status = 0;
	while (waitpid(p_pid, &status, 0) < 0 && errno == EINTR) {
	}
	return status;
}

// The child's wait status; -1 when no child could be made.
template <class F>
int run_in_child(F p_body, int p_limit_msec = 600000) {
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
	return wait_for_child(pid, p_limit_msec);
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
