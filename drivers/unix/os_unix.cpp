#include "drivers/unix/os_unix.h"

#include "core/base/memory.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"
#include "drivers/unix/unix_terminal_logger.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

OS_Unix::OS_Unix() {
	Logger *l = memnew(UnixTerminalLogger);
	_set_logger(memnew(CompositeLogger(&l, 1)));
}

void OS_Unix::initialize_core() {
	ThreadPosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();
	SemaphorePosix::make_default();
	_setup_clock();
}

void OS_Unix::finalize_core() {
}

void OS_Unix::_setup_clock() {
	struct timespec tv_now = { 0, 0 };
	ERR_FAIL_COND(clock_gettime(CLOCK_MONOTONIC_RAW, &tv_now) != 0);
	_clock_start = ((uint64_t)tv_now.tv_nsec / 1000L) + (uint64_t)tv_now.tv_sec * 1000000L;
}

uint64_t OS_Unix::get_ticks_usec() const {
	struct timespec tv_now = { 0, 0 };
	clock_gettime(CLOCK_MONOTONIC_RAW, &tv_now);
	uint64_t longtime = ((uint64_t)tv_now.tv_nsec / 1000L) + (uint64_t)tv_now.tv_sec * 1000000L;
	return longtime - _clock_start;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	struct timespec rem = { static_cast<time_t>(p_usec / 1000000), (static_cast<long>(p_usec) % 1000000) * 1000 };
	while (nanosleep(&rem, &rem) == -1 && errno == EINTR) {
	}
}

void OS_Unix::alert(const char *p_alert, const char *p_title) {
	(void)p_title;
	fprintf(stderr, "ERROR: %s\n", p_alert);
}

const char *OS_Unix::get_name() const {
	return "Unix";
}
