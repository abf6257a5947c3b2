// Threads, mutexes and semaphores scripts create: a method run on a thread
// of its own and its result, the guards of start and wait_to_finish, a
// thread waiting for itself, a failed call, a thread dropped before anyone
// waited (kept alive, reported and joined), a target kept alive while its
// method runs, and the locks.

#include "core/bind/thread_bind.h"
#include "core/object/class_db.h"
#include "drivers/unix/thread_posix.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

std::atomic<int> probes_alive{ 0 };
_Semaphore *probe_gone = nullptr; // posted by each probe's destructor while set

// The object whose methods the threads run; "hold" blocks on its gate.
class ThreadProbe : public Reference {
	QVCLASS(ThreadProbe, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("twice", &ThreadProbe::twice);
		ClassDB::bind_method("hold", &ThreadProbe::hold);
		ClassDB::bind_method("no_arguments", &ThreadProbe::no_arguments);
		ClassDB::bind_method("wait_for_itself", &ThreadProbe::wait_for_itself);
	}

public:
	Ref<_Semaphore> gate = memnew(_Semaphore);
	Ref<_Semaphore> done = memnew(_Semaphore);

	Variant twice(const Variant &p_value) { return int(p_value) * 2; }
	Variant hold(const Variant &p_value) {
		gate->wait();
		done->post();
		return p_value;
	}
	int no_arguments() { return 1; }
	// Waits, on its own thread, for the thread that runs it (once let go).
	_Thread *own_thread = nullptr;
	Variant own_wait;
	Variant wait_for_itself(const Variant &p_value) {
		gate->wait();
		own_wait = own_thread->wait_to_finish();
		done->post();
		return p_value;
	}

	ThreadProbe() { probes_alive++; }
	~ThreadProbe() override {
		probes_alive--;
		if (probe_gone) {
			probe_gone->post();
		}
	}
};

Ref<_Thread> thread() {
	return Ref<_Thread>(memnew(_Thread));
}

Ref<ThreadProbe> probe() {
	ClassDB::register_class<ThreadProbe>();
	return Ref<ThreadProbe>(memnew(ThreadProbe));
}

// A platform whose new threads have not been scheduled yet: each runs its
// callback only when someone waits for it, on the waiting thread.
class UnscheduledThread : public Thread {
public:
	ThreadCreateCallback callback = nullptr;
	void *user = nullptr;
	ID id = 0; // 0 until the callback runs

	ID get_id() const override { return id; }
};

struct UnscheduledPlatform : Thread {
	decltype(Thread::create_func) old_create = create_func;
	decltype(Thread::wait_to_finish_func) old_wait = wait_to_finish_func;

	UnscheduledPlatform() {
		create_func = [](ThreadCreateCallback p_callback, void *p_user, const Settings &) -> Thread * {
			UnscheduledThread *t = memnew(UnscheduledThread);
			t->callback = p_callback;
			t->user = p_user;
			return t;
		};
		wait_to_finish_func = [](Thread *p_thread) {
			UnscheduledThread *t = static_cast<UnscheduledThread *>(p_thread);
			t->id = get_caller_id();
			t->callback(t->user);
		};
	}
	~UnscheduledPlatform() override {
		create_func = old_create;
		wait_to_finish_func = old_wait;
	}
	ID get_id() const override { return 0; }
};

} // namespace

TEST(ThreadBind, RunsTheMethodAndHandsBackItsResult) {
	Ref<ThreadProbe> p = probe();
	Ref<_Thread> t = thread();
	EXPECT_EQ(t->get_id(), "");
	ASSERT_EQ(t->start(p.ptr(), "twice", 21), OK);
	EXPECT_TRUE(t->is_active());
	EXPECT_EQ(t->wait_to_finish(), Variant(42));
	EXPECT_FALSE(t->is_active());
	EXPECT_EQ(t->get_id(), "");

	// Again on the same object; the kept result is reset before the new run.
	ASSERT_EQ(t->start(p.ptr(), "hold", "second"), OK);
	p->gate->post();
	p->done->wait();
	EXPECT_TRUE(t->is_active()); // finished looks the same as running
	const String id = t->get_id();
	EXPECT_TRUE(id.is_valid_integer() && id.to_int() > 0) << id.utf8().get_data();
	EXPECT_EQ(t->wait_to_finish(), Variant("second"));
}

// The system makes no thread (its call is replaced, as a process limit
// would refuse it): start answers ERR_CANT_CREATE and leaves the object
// idle, so waiting reports instead of joining a thread that never was, and
// the object starts once the system makes threads again.
TEST(ThreadBind, AThreadTheSystemCannotMakeIsNotStarted) {
	Ref<ThreadProbe> p = probe();
	Ref<_Thread> t = thread();
	const auto saved = ThreadPosix::system_create;
	ThreadPosix::system_create = [](pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) { return EAGAIN; };
	const Error refused = t->start(p.ptr(), "twice", 21);
	ThreadPosix::system_create = saved;
	EXPECT_EQ(refused, ERR_CANT_CREATE);
	EXPECT_FALSE(t->is_active());
	EXPECT_EQ(t->get_id(), "");
	ErrorCapture errors;
	EXPECT_EQ(t->wait_to_finish(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!thread\" is true. Returned: Variant()");

	ASSERT_EQ(t->start(p.ptr(), "twice", 21), OK);
	EXPECT_EQ(t->wait_to_finish(), Variant(42));
}

TEST(ThreadBind, AStartedThreadNotYetRunningHasIdZero) {
	UnscheduledPlatform platform;
	Ref<ThreadProbe> p = probe();
	Ref<_Thread> t = thread();
	ASSERT_EQ(t->start(p.ptr(), "twice", 4), OK);
	EXPECT_EQ(t->get_id(), "0");
	EXPECT_EQ(t->wait_to_finish(), Variant(8));
	EXPECT_EQ(t->get_id(), "");
}

TEST(ThreadBind, Guards) {
	Ref<ThreadProbe> p = probe();
	Ref<_Thread> t = thread();
	ASSERT_EQ(t->start(p.ptr(), "hold"), OK);
	const struct {
		std::function<Error()> start;
		Error err;
		const char *report;
	} cases[] = {
		{ [&] { return t->start(p.ptr(), "twice"); }, ERR_ALREADY_IN_USE, "Condition \"active\" is true. Returned: ERR_ALREADY_IN_USE" },
		{ [&] { return thread()->start(nullptr, "twice"); }, ERR_INVALID_PARAMETER, "Condition \"!p_instance\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [&] { return thread()->start(p.ptr(), StringName()); }, ERR_INVALID_PARAMETER, "Condition \"p_method == StringName()\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [&] { return thread()->start(p.ptr(), "twice", Variant(), (_Thread::Priority)3); }, ERR_INVALID_PARAMETER, "Index p_priority = 3 is out of bounds (PRIORITY_MAX = 3)." },
		{ [&] { return thread()->start(p.ptr(), "twice", Variant(), (_Thread::Priority)-1); }, ERR_INVALID_PARAMETER, "Index p_priority = -1 is out of bounds (PRIORITY_MAX = 3)." },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(c.start(), c.err) << c.report;
		EXPECT_EQ(errors.last(), c.report);
	}
	p->gate->post();
	EXPECT_EQ(t->wait_to_finish(), Variant());

	ErrorCapture errors;
	EXPECT_EQ(thread()->wait_to_finish(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!thread\" is true. Returned: Variant()");
	EXPECT_EQ(t->wait_to_finish(), Variant()); // a second wait
	EXPECT_EQ(errors.count(), 2u);
}

// A thread cannot join itself (the join fails at once, the method still
// running, and would pass for its end): its own wait is refused, the method
// goes on to its end, and another thread's wait gets the result.
TEST(ThreadBind, AThreadWaitingForItselfIsRefused) {
	Ref<ThreadProbe> p = probe();
	Ref<_Thread> t = thread();
	p->own_thread = t.ptr();
	p->own_wait = "not asked";
	ErrorCapture errors;
	ASSERT_EQ(t->start(p.ptr(), "wait_for_itself", "ran"), OK);
	p->gate->post();
	p->done->wait();
	EXPECT_EQ(p->own_wait, Variant());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].message, "A thread cannot wait for itself to finish.");
	EXPECT_EQ(errors.errors[0].function, "wait_to_finish");
	EXPECT_TRUE(t->is_active());
	EXPECT_EQ(t->wait_to_finish(), Variant("ran"));
	EXPECT_EQ(errors.count(), 1u);
}

TEST(ThreadBind, AFailedCallIsReported) {
	Ref<ThreadProbe> p = probe();
	Ref<_Thread> t = thread();
	ErrorCapture errors;
	ASSERT_EQ(t->start(p.ptr(), "no_such_method"), OK);
	t->wait_to_finish();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Method failed.");
	EXPECT_EQ(errors.errors[0].function, "_start_func");
}

TEST(ThreadBind, ADroppedThreadRunsToItsEndAndIsJoined) {
	_Semaphore gone;
	probe_gone = &gone;
	Ref<_Semaphore> gate;
	ErrorCapture errors;
	{
		Ref<ThreadProbe> p = probe();
		gate = p->gate;
		Ref<_Thread> t = thread();
		ASSERT_EQ(t->start(p.ptr(), "hold", 1), OK);
	}
	// Only the thread holds both now. The method still runs; then the
	// thread object dies on its own thread, and the target after it.
	gate->post();
	gone.wait();
	probe_gone = nullptr;
	_Thread::finish_all(); // joins it without a warning: its object is gone
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"active\" is true.");
	EXPECT_EQ(errors.errors[0].function, "~_Thread");
}

TEST(ThreadBind, UnwaitedThreadsAreJoinedWhenTheEngineStops) {
	Ref<ThreadProbe> p = probe();
	Ref<_Thread> t = thread();
	ASSERT_EQ(t->start(p.ptr(), "twice", 1), OK);
	ErrorCapture errors;
	_Thread::finish_all(); // joined without a report
	EXPECT_EQ(errors.count(), 0u);
	// The object still answers; its thread is already gone.
	EXPECT_EQ(t->wait_to_finish(), Variant(2));
	EXPECT_EQ(errors.count(), 0u);
}

TEST(ThreadBind, TheTargetLivesWhileItsMethodRuns) {
	const int before = probes_alive;
	Ref<_Semaphore> gate, done;
	Ref<_Thread> t = thread();
	{
		Ref<ThreadProbe> p = probe();
		gate = p->gate;
		done = p->done;
		ASSERT_EQ(t->start(p.ptr(), "hold", "kept"), OK);
	}
	EXPECT_EQ(probes_alive, before + 1); // only the thread holds it
	gate->post();
	EXPECT_EQ(t->wait_to_finish(), Variant("kept"));
	EXPECT_EQ(probes_alive, before);
}

TEST(ThreadBind, MutexesAndSemaphores) {
	Ref<_Mutex> m = memnew(_Mutex);
	m->lock();
	EXPECT_EQ(m->try_lock(), OK); // recursive for its holder
	std::atomic<int> other{ -1 };
	{
		// Another thread finds it taken.
		struct Try {
			static void run(void *p_data) {
				auto *data = static_cast<std::pair<_Mutex *, std::atomic<int> *> *>(p_data);
				data->second->store(data->first->try_lock());
			}
		};
		std::pair<_Mutex *, std::atomic<int> *> data(m.ptr(), &other);
		Thread *th = Thread::create(Try::run, &data);
		ASSERT_NE(th, nullptr);
		Thread::wait_to_finish(th);
		memdelete(th);
	}
	EXPECT_EQ(other, ERR_BUSY);
	m->unlock();
	m->unlock();

	Ref<_Semaphore> s = memnew(_Semaphore);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->wait(), OK); // two posts let two waits through

	EXPECT_EQ(ClassDB::get_integer_constant("_Thread", "PRIORITY_HIGH"), 2);
	bool found = true;
	ClassDB::get_integer_constant("_Thread", "PRIORITY_MAX", &found);
	EXPECT_FALSE(found);
}

} // namespace QV_TEST_UNIT
