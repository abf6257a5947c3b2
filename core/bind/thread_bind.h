#ifndef QV_THREAD_BIND_H
#define QV_THREAD_BIND_H

// The threads and locks scripts create: _Thread runs one method of one
// object on a platform thread of its own, with one user value as its
// argument, and hands back what the method returned when the script waits
// for it; _Mutex is a recursive mutex and _Semaphore a counting semaphore.
//
// Lifetime. A running _Thread keeps itself alive (its worker holds a
// reference), so a script may drop it; the method runs to its end. The
// target is looked up by instance id when the worker starts, and a
// reference-counted target is held until the method returns, so a target
// freed early is reported, never called. Every platform thread a _Thread
// starts is recorded until it is joined: by wait_to_finish, by the
// destructor of a _Thread dropped unjoined (reported), or, for the threads
// still unjoined when the engine stops, by finish_all, which reports each
// one and waits for it, 5 s at most: a thread still running then is
// reported and the process ends at once. No script thread outlives the
// engine.

#include "core/base/thread.h"
#include "core/object/reference.h"
#include "core/variant/variant.h"

class Mutex;
class Semaphore;

class _Thread : public Reference {
	QVCLASS(_Thread, Reference);

	friend struct ScriptThreadStart;

	Variant call_result; // what the method returned; kept until the next start
	Variant user_value; // the method's one argument
	bool active = false; // from a successful start until wait_to_finish
	ObjectID call_target = 0; // the object whose method runs
	StringName call_method_name;
	uint64_t thread = 0; // the platform thread's entry in the registry; 0 when none

	static void _start_func(void *p_user);

protected:
	static void _bind_methods();

public:
	enum Priority : int { // signed, so that a negative one is reported as given
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH,
		PRIORITY_MAX
	};

	Error start(Object *p_instance, const StringName &p_method, const Variant &p_userdata = Variant(), Priority p_priority = PRIORITY_NORMAL);
	// The platform thread's id in decimal; empty when there is no thread.
	String get_id() const;
	bool is_active() const { return active; }
	Variant wait_to_finish();

	// Joins every script thread not joined yet; the ones that still belong
	// to a _Thread are reported first. At shutdown, before the script
	// languages stop. Threads still running 5 s after the call are reported
	// and end with the process, which ends there (_exit).
	static void finish_all();

	~_Thread() override;
};

class _Mutex : public Reference {
	QVCLASS(_Mutex, Reference);

	Mutex *mutex; // owned; null when the platform has no mutexes

protected:
	static void _bind_methods();

public:
	void lock();
	Error try_lock();
	void unlock();

	_Mutex();
	~_Mutex() override;
};

class _Semaphore : public Reference {
	QVCLASS(_Semaphore, Reference);

	Semaphore *semaphore; // owned; null when the platform has no semaphores

protected:
	static void _bind_methods();

public:
	Error wait();
	Error post();

	_Semaphore();
	~_Semaphore() override;
};

#endif // QV_THREAD_BIND_H
