#ifndef QV_THREAD_H
#define QV_THREAD_H

// Thread: an engine thread made by the platform's factory. Every thread
// started here runs the enter hook before its callback and the exit hook
// after it; the script server installs them so that each script language
// can keep per-thread state (this layer knows nothing of scripts).
//
// Ids are 64-bit, handed out from one process-wide counter starting at 1 and
// never reused; a thread the engine did not start (the main thread) gets its
// id on its first get_caller_id call.

#include "core/base/typedefs.h"

class String;

typedef void (*ThreadCreateCallback)(void *p_userdata);
typedef void (*ThreadHookFunc)();

class Thread {
public:
	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH,
	};

	struct Settings {
		Priority priority; // not consulted on this platform
		Settings() :
				priority(PRIORITY_NORMAL) {}
	};

	typedef uint64_t ID;

protected:
	static Thread *(*create_func)(ThreadCreateCallback p_callback, void *p_user, const Settings &);
	static ID (*get_thread_id_func)();
	static void (*wait_to_finish_func)(Thread *);
	static Error (*set_name_func)(const String &);

	friend class Main;

	static ID _main_thread_id;

	Thread() {}

public:
	// Id of this thread; 0 until it has started.
	virtual ID get_id() const = 0;

	// Names the calling thread; ERR_UNAVAILABLE without a platform hook.
	static Error set_name(const String &p_name);
	// Id of the main thread, set once at start-up.
	static ID get_main_id() { return _main_thread_id; }
	static void _set_main_id(ID p_id) { _main_thread_id = p_id; }
	// Id of the calling thread, or 0 without a platform hook.
	static ID get_caller_id();
	// Blocks until the thread's callback has returned; the owner deletes it after.
	static void wait_to_finish(Thread *p_thread);
	// Installs the hooks every started thread runs around its callback (null: none).
	static void set_thread_hooks(ThreadHookFunc p_enter, ThreadHookFunc p_exit);
	// Called by the platform's thread body on the new thread, before and after the callback.
	static void run_enter_hook();
	static void run_exit_hook();
	// A new running thread, or null without a factory or when the platform
	// makes none (nothing is reported).
	static Thread *create(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings = Settings());

	virtual ~Thread();
};

#endif // QV_THREAD_H
