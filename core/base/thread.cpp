/*
 * Forwards the static thread calls to platform function pointers, which start null, so each call
 * has a quiet fallback. The hooks are kept apart from these, in atomics local to this unit. The
 * platform's thread body reaches them through the two run functions.
 */
#include "core/base/thread.h"

#include <atomic>

Thread *(*Thread::create_func)(ThreadCreateCallback, void *, const Settings &) = nullptr;
Thread::ID (*Thread::get_thread_id_func)() = nullptr;
void (*Thread::wait_to_finish_func)(Thread *) = nullptr;
Error (*Thread::set_name_func)(const String &) = nullptr;

Thread::ID Thread::_main_thread_id = 0;

// Atomic: a thread may start while the hooks are being installed.
static std::atomic<ThreadHookFunc> enter_hook{ nullptr };
static std::atomic<ThreadHookFunc> exit_hook{ nullptr };

void Thread::set_thread_hooks(ThreadHookFunc p_enter, ThreadHookFunc p_exit) {
	enter_hook.store(p_enter);
	exit_hook.store(p_exit);
}

void Thread::run_enter_hook() {
	// Loaded once into a local, so a hook cleared by another thread cannot turn null between test
	// and call.
	if (ThreadHookFunc f = enter_hook.load()) {
		f();
	}
}

void Thread::run_exit_hook() {
	if (ThreadHookFunc f = exit_hook.load()) {
		f();
	}
}

Thread::ID Thread::get_caller_id() {
	if (get_thread_id_func) {
		return get_thread_id_func();
	}
	return 0;
}

Thread *Thread::create(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings) {
	if (create_func) {
		return create_func(p_callback, p_user, p_settings);
	}
	return nullptr;
}

void Thread::wait_to_finish(Thread *p_thread) {
	// Without a platform function this returns at once and waits for nothing.
	if (wait_to_finish_func) {
		wait_to_finish_func(p_thread);
	}
}

Error Thread::set_name(const String &p_name) {
	if (set_name_func) {
		return set_name_func(p_name);
	}
	return ERR_UNAVAILABLE;
}

Thread::~Thread() {}
