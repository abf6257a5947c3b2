// A child a test forks (tests/support/child_process.h) has none of its
// parent's threads, though it holds their Thread objects: the resolver's
// thread runs for the whole life of the process. A teardown in the child
// joins them, which the C library answers at once (its fork handler marks
// them gone) but the thread sanitizer's join waits for the thread to end
// in its own books, which it never does there: the child hung. So joins go
// through a table of which process made each thread, and a thread another
// process made is not joined; one the child made itself is, as ever.

#include "tests/support/inherited_threads.h"

#include "core/base/thread.h"

#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <unordered_map>

namespace {

Thread *(*real_create)(ThreadCreateCallback, void *, const Thread::Settings &) = nullptr;
void (*real_wait)(Thread *) = nullptr;

// Held across a fork (prepare and both after-handlers), so the child never
// starts with it locked by a thread it does not have.
std::mutex table_lock;
std::unordered_map<Thread *, pid_t> *makers = nullptr;

Thread *create_recorded(ThreadCreateCallback p_callback, void *p_user, const Thread::Settings &p_settings) {
	Thread *t = real_create(p_callback, p_user, p_settings);
	if (t) {
		std::lock_guard<std::mutex> lock(table_lock);
		(*makers)[t] = getpid();
	}
	return t;
}

void wait_if_ours(Thread *p_thread) {
	bool ours = true;
	{
		std::lock_guard<std::mutex> lock(table_lock);
		auto found = makers->find(p_thread);
		if (found != makers->end()) {
			ours = found->second == getpid();
			makers->erase(found);
		}
	}
	if (ours) {
		real_wait(p_thread);
	}
}

// The thread functions are Thread's own to set: reached through a class of it.
struct InheritedThreadJoins : Thread {
	static void install() {
		if (real_create || !create_func || !wait_to_finish_func) {
			return;
		}
		makers = new std::unordered_map<Thread *, pid_t>(); // lives to the end: threads may end after statics
		real_create = create_func;
		real_wait = wait_to_finish_func;
		create_func = create_recorded;
		wait_to_finish_func = wait_if_ours;
		pthread_atfork([]() { table_lock.lock(); }, []() { table_lock.unlock(); }, []() { table_lock.unlock(); });
	}
	ID get_id() const override { return 0; }
};

} // namespace

void join_only_threads_of_this_process() {
	InheritedThreadJoins::install();
}
