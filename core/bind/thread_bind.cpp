#include "core/bind/thread_bind.h"

#include "core/base/mutex.h"
#include "core/base/os_core.h"
#include "core/base/semaphore.h"
#include "core/object/class_db.h"
#include "core/templates/vector.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

class ScriptThreads;
ScriptThreads &script_threads();

// The entry whose callback runs on this thread, 0 on any other. Kept here,
// not looked up in the list: a wait on another thread may already have
// taken the entry out while its thread still runs.
thread_local uint64_t running_token = 0;

// The platform threads _Thread objects started and nobody has joined yet.
// Each entry is joined exactly once, by whoever takes it out.
class ScriptThreads {
	struct Entry {
		uint64_t token;
		Thread *thread; // owned
		bool orphaned; // its _Thread died on this very thread, which has ended or is ending
		bool returned; // its callback has returned; a join waits only for the thread's exit hooks
	};

	// What the platform thread runs: the callback, then the entry marked returned.
	struct Launch {
		ThreadCreateCallback callback;
		void *user;
		uint64_t token;
	};

	std::mutex mutex;
	std::condition_variable returned_cond; // signalled as each callback returns
	Vector<Entry> entries;
	uint64_t last_token = 0;

	static void _run(void *p_launch) {
		const Launch launch = *static_cast<Launch *>(p_launch);
		memdelete(static_cast<Launch *>(p_launch));
		running_token = launch.token;
		launch.callback(launch.user);
		script_threads()._mark_returned(launch.token);
	}

	void _mark_returned(uint64_t p_token) {
		std::lock_guard<std::mutex> lock(mutex);
		const int i = _find(p_token);
		if (i >= 0) {
			entries.write[i].returned = true;
		}
		returned_cond.notify_all();
	}

	int _find(uint64_t p_token) const {
		for (int i = 0; i < entries.size(); i++) {
			if (entries[i].token == p_token) {
				return i;
			}
		}
		return -1;
	}

	static void _join(Thread *p_thread) {
		Thread::wait_to_finish(p_thread);
		memdelete(p_thread);
	}

	// Takes out the entries that match and joins them outside the lock.
	template <class F>
	void _join_where(F p_match) {
		Vector<Thread *> taken;
		{
			std::lock_guard<std::mutex> lock(mutex);
			for (int i = entries.size() - 1; i >= 0; i--) {
				if (p_match(entries[i])) {
					taken.push_back(entries[i].thread);
					entries.remove(i);
				}
			}
		}
		for (int i = 0; i < taken.size(); i++) {
			_join(taken[i]);
		}
	}

public:
	// Starts a platform thread and records it; 0 when none could be made.
	uint64_t start(ThreadCreateCallback p_callback, void *p_user, const Thread::Settings &p_settings) {
		// Locked across the creation, so the entry exists before anyone
		// (the new thread included) can ask for it.
		std::lock_guard<std::mutex> lock(mutex);
		Launch *launch = memnew(Launch);
		if (!launch) {
			return 0; // out of memory: the writes below would go through a null pointer
		}
		launch->callback = p_callback;
		launch->user = p_user;
		launch->token = last_token + 1;
		Thread *thread = Thread::create(_run, launch, p_settings);
		if (!thread) {
			memdelete(launch);
			return 0;
		}
		Entry entry;
		entry.token = ++last_token;
		entry.thread = thread;
		entry.orphaned = false;
		entry.returned = false;
		entries.push_back(entry);
		return entry.token;
	}

	// Thread::ID of the entry, 0 when it is gone.
	Thread::ID get_id(uint64_t p_token) {
		std::lock_guard<std::mutex> lock(mutex);
		const int i = _find(p_token);
		return i < 0 ? 0 : entries[i].thread->get_id();
	}

	// Whether the entry's thread is the calling one (which cannot join itself).
	bool is_caller(uint64_t p_token) {
		return p_token != 0 && running_token == p_token;
	}

	// Joins the entry, or, on its own thread, leaves it for a later join.
	void finish(uint64_t p_token) {
		if (is_caller(p_token)) {
			std::lock_guard<std::mutex> lock(mutex);
			const int i = _find(p_token);
			if (i >= 0) {
				entries.write[i].orphaned = true;
			}
			return;
		}
		_join_where([p_token](const Entry &p_entry) { return p_entry.token == p_token; });
	}

	// The threads whose _Thread died on them have ended their work.
	void join_orphans() {
		_join_where([](const Entry &p_entry) { return p_entry.orphaned; });
	}

	// Joins every entry whose thread ends within the time below. A script
	// thread that never ends (a loop with no way out, a wait nobody posts)
	// would hang the quit for ever if joined; past the time the process
	// ends here instead, after the report, without the rest of shutdown:
	// that thread may still be using anything the shutdown would take down.
	// The joins themselves are not reported: the Thread objects' own
	// reports of being dropped while active say what the script left.
	void join_all() {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (true) {
			int running = 0;
			{
				std::unique_lock<std::mutex> lock(mutex);
				returned_cond.wait_until(lock, deadline, [this]() {
					if (entries.empty()) {
						return true;
					}
					for (int i = 0; i < entries.size(); i++) {
						if (entries[i].returned) {
							return true;
						}
					}
					return false;
				});
				running = entries.size();
				for (int i = 0; i < entries.size(); i++) {
					if (entries[i].returned) {
						running = 0;
						break;
					}
				}
			}
			if (running > 0) {
				for (int i = 0; i < running; i++) {
					ERR_PRINT("A thread started by a script, never waited for (Thread.wait_to_finish), still runs 5 s after the engine began to stop; the process ends without waiting for it.");
				}
				fflush(stdout);
				fflush(stderr);
				_exit(OSCore::get_singleton()->get_exit_code());
			}
			bool any = false;
			_join_where([&any](const Entry &p_entry) {
				any = any || p_entry.returned;
				return p_entry.returned;
			});
			if (!any) {
				return; // none left
			}
		}
	}
};

ScriptThreads &script_threads() {
	static ScriptThreads *threads = new ScriptThreads; // never freed: threads may outlive static teardown
	return *threads;
}

} // namespace

// What the new thread receives: the references that keep the _Thread and
// a reference-counted target alive while the method runs.
struct ScriptThreadStart {
	Ref<_Thread> thread;
	Ref<Reference> target;
};

/* _Thread */

Error _Thread::start(Object *p_instance, const StringName &p_method, const Variant &p_userdata, Priority p_priority) {
	ERR_FAIL_COND_V(active, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(!p_instance, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_method == StringName(), ERR_INVALID_PARAMETER);
	ERR_FAIL_INDEX_V(p_priority, PRIORITY_MAX, ERR_INVALID_PARAMETER);

	script_threads().join_orphans();

	call_result = Variant();
	call_method_name = p_method;
	call_target = p_instance->get_instance_id();
	user_value = p_userdata;
	active = true;

	ScriptThreadStart *start = memnew(ScriptThreadStart);
	start->thread = Ref<_Thread>(this);
	start->target = Ref<Reference>(Object::cast_to<Reference>(p_instance));
	Thread::Settings settings;
	settings.priority = (Thread::Priority)p_priority;
	thread = script_threads().start(_start_func, start, settings);
	if (!thread) {
		active = false;
		call_method_name = StringName();
		call_target = 0;
		user_value = Variant();
		memdelete(start);
		return ERR_CANT_CREATE;
	}
	return OK;
}

void _Thread::_start_func(void *p_user) {
	ScriptThreadStart *start = static_cast<ScriptThreadStart *>(p_user);
	// Released in reverse: the _Thread first, then the target it ran.
	Ref<Reference> keep_target = start->target;
	Ref<_Thread> self = start->thread;
	memdelete(start);

	Thread::set_name(self->call_method_name);

	Object *target = ObjectDB::get_instance(self->call_target);
	ERR_FAIL_NULL_MSG(target, "The object whose method the thread was to run was freed before the thread started.");

	const Variant *args[1] = { &self->user_value };
	Variant::CallError ce;
	self->call_result = target->call(self->call_method_name, args, 1, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		ERR_FAIL();
	}
	// The references go here: the last one may free the _Thread, on this thread.
}

String _Thread::get_id() const {
	if (!thread) {
		return String();
	}
	// A thread the platform has not scheduled yet has no id: it answers "0".
	return itos(script_threads().get_id(thread));
}

Variant _Thread::wait_to_finish() {
	ERR_FAIL_COND_V(!thread, Variant());
	ERR_FAIL_COND_V(!active, Variant());
	// A join of itself fails at once, the method still running: going on
	// would answer null and idle as if it had ended, and leave the thread
	// for nobody to join.
	ERR_FAIL_COND_V_MSG(script_threads().is_caller(thread), Variant(), "A thread cannot wait for itself to finish.");

	script_threads().finish(thread);
	Variant ret = call_result;
	active = false;
	call_method_name = StringName();
	call_target = 0;
	user_value = Variant();
	thread = 0;
	return ret;
}

void _Thread::finish_all() {
	script_threads().join_all();
}

_Thread::~_Thread() {
	if (thread) {
		script_threads().finish(thread);
	}
	ERR_FAIL_COND(active);
}

void _Thread::_bind_methods() {
	ClassDB::bind_method("start", &_Thread::start, Variant(), PRIORITY_NORMAL);
	ClassDB::bind_method("get_id", &_Thread::get_id);
	ClassDB::bind_method("is_active", &_Thread::is_active);
	ClassDB::bind_method("wait_to_finish", &_Thread::wait_to_finish);

	ClassDB::bind_integer_constant("_Thread", "", "PRIORITY_LOW", PRIORITY_LOW);
	ClassDB::bind_integer_constant("_Thread", "", "PRIORITY_NORMAL", PRIORITY_NORMAL);
	ClassDB::bind_integer_constant("_Thread", "", "PRIORITY_HIGH", PRIORITY_HIGH);
}

/* _Mutex */

_Mutex::_Mutex() :
		mutex(Mutex::create(true)) {}

_Mutex::~_Mutex() {
	if (mutex) {
		memdelete(mutex);
	}
}

void _Mutex::lock() {
	ERR_FAIL_NULL(mutex);
	mutex->lock();
}

Error _Mutex::try_lock() {
	ERR_FAIL_NULL_V(mutex, ERR_UNAVAILABLE);
	return mutex->try_lock();
}

void _Mutex::unlock() {
	ERR_FAIL_NULL(mutex);
	mutex->unlock();
}

void _Mutex::_bind_methods() {
	ClassDB::bind_method("lock", &_Mutex::lock);
	ClassDB::bind_method("try_lock", &_Mutex::try_lock);
	ClassDB::bind_method("unlock", &_Mutex::unlock);
}

/* _Semaphore */

_Semaphore::_Semaphore() :
		semaphore(Semaphore::create()) {}

_Semaphore::~_Semaphore() {
	if (semaphore) {
		memdelete(semaphore);
	}
}

Error _Semaphore::wait() {
	ERR_FAIL_NULL_V(semaphore, ERR_UNAVAILABLE);
	return semaphore->wait();
}

Error _Semaphore::post() {
	ERR_FAIL_NULL_V(semaphore, ERR_UNAVAILABLE);
	return semaphore->post();
}

void _Semaphore::_bind_methods() {
	ClassDB::bind_method("wait", &_Semaphore::wait);
	ClassDB::bind_method("post", &_Semaphore::post);
}
