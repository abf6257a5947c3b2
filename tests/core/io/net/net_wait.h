#ifndef QV_TEST_NET_WAIT_H
#define QV_TEST_NET_WAIT_H

// Loopback waits: repeats a check until it holds or a time limit passes, so a
// test never hangs on a peer that stays silent. The limit only ends a wait
// that already failed, so it is generous: a loaded two-core machine may
// leave a peer process unscheduled for seconds.

#include <chrono>
#include <thread>

// True as soon as p_check() is; false after p_limit_ms without it.
template <class F>
bool wait_for(F p_check, int p_limit_ms = 20000) {
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_limit_ms);
	while (!p_check()) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::yield();
	}
	return true;
}

#endif // QV_TEST_NET_WAIT_H
