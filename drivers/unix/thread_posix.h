#ifndef QV_THREAD_POSIX_H
#define QV_THREAD_POSIX_H

// ThreadPosix: engine threads on POSIX threads. Each runs joinable with a
// 256 KiB stack; its id is taken on the new thread itself and kept in
// thread-specific storage, so get_caller_id on it returns the same id.
// Deleting the object neither joins nor detaches: owners wait first.

#include "core/base/thread.h"

#include <atomic>
#include <pthread.h>

class ThreadPosix : public Thread {
	static std::atomic<ID> next_thread_id;

	pthread_t pthread; // zero while no joinable thread is attached
	pthread_attr_t pthread_attr;
	ThreadCreateCallback callback = nullptr;
	void *user = nullptr;
	std::atomic<ID> id{ 0 }; // 0 until the thread has started

	static void *thread_callback(void *p_userdata);

	static Thread *create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &);
	static ID get_thread_id_func_posix();
	static void wait_to_finish_func_posix(Thread *p_thread);
	static Error set_name_func_posix(const String &p_name);

	ThreadPosix();

public:
	virtual ID get_id() const override;

	// Installs the factories of Thread. The factory gives null when the
	// system makes no thread.
	static void make_default();

	// The system call that makes a thread; tests put in one that refuses.
	static int (*system_create)(pthread_t *r_thread, const pthread_attr_t *p_attr, void *(*p_body)(void *), void *p_arg);

	// Names the calling thread (at most 15 bytes on Linux).
	static Error set_name_utf8(const char *p_name);

	~ThreadPosix();
};

#endif // QV_THREAD_POSIX_H
