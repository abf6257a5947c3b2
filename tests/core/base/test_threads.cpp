// Threads, ids, script-language entry, mutexes, read-write locks,
// semaphores, the global lock and the factory-less fallbacks.

#include "core/base/memory.h"
#include "core/base/mutex.h"
#include "core/base/rw_lock.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/base/thread_safe.h"
#include "core/object/script_language.h"
#include "core/string/ustring.h"
#include "drivers/unix/thread_posix.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {
// Exercises threads, locks and semaphores, mostly by running a small callback on a second thread
// and checking what it left behind. The callback receives a probe struct through its void pointer,
// or writes to a file-level log. Plain probe fields have no lock of their own, so they are read
// only after wait_to_finish, and the thread object is deleted after that. Tests that swap a
// process-wide pointer (the system call, the factories, the global mutex) put the saved one back,
// because later tests use it.
struct IdProbe {
	// Stays 0 if the callback did not run; a running thread stores a nonzero id.
	Thread::ID seen = 0;
};
void record_id(void *p_ud) {
	static_cast<IdProbe *>(p_ud)->seen = Thread::get_caller_id();
}
} // namespace

TEST(Thread, IdsAreStableDistinctAndSharedWithTheCallback) {
	Thread::ID main_id = Thread::get_caller_id();
	EXPECT_NE(main_id, 0u);
	EXPECT_EQ(Thread::get_caller_id(), main_id);
	EXPECT_EQ(Thread::get_main_id(), main_id);

	IdProbe a, b;
	Thread *ta = Thread::create(record_id, &a);
	Thread *tb = Thread::create(record_id, &b);
	Thread::wait_to_finish(ta);
	Thread::wait_to_finish(tb);
	EXPECT_EQ(a.seen, ta->get_id());
	EXPECT_EQ(b.seen, tb->get_id());
	EXPECT_NE(a.seen, b.seen);
	EXPECT_NE(a.seen, main_id);

	// Waiting twice, or on nothing, is reported and does not block.
	ErrorCapture capture;
	Thread::wait_to_finish(ta);
	// The first wait cleared the handle, which is how a second wait is recognised. The object
	// itself lives until memdelete, so its id was still readable above.
	EXPECT_EQ(capture.last(), "Condition \"tp->pthread == 0\" is true.");
	EXPECT_EQ(capture.errors.back().function, "wait_to_finish_func_posix");
	Thread::wait_to_finish(nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!tp\" is true.");
	memdelete(ta);
	memdelete(tb);
}

// A system that makes no thread (a process or memory limit; the system call
// is replaced here) gives no thread object: every caller takes an object
// for a running thread.
TEST(Thread, NoObjectForAThreadTheSystemDidNotMake) {
	const auto saved = ThreadPosix::system_create;
	ThreadPosix::system_create = [](pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) { return EAGAIN; };
	IdProbe probe;
	Thread *t = Thread::create(record_id, &probe);
	// Put back before the checks, so a failed ASSERT, which returns early, cannot leave later
	// tests unable to make threads.
	ThreadPosix::system_create = saved;
	EXPECT_EQ(t, nullptr);
	EXPECT_EQ(probe.seen, 0u);

	// The same call with the real function shows that the failure left nothing behind to block the
	// next creation.
	t = Thread::create(record_id, &probe);
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	EXPECT_EQ(probe.seen, t->get_id());
	memdelete(t);
}

namespace {
// Global because thread_enter and thread_exit take no user data. The new thread appends to it
// while the test waits, so no lock is needed.
std::vector<std::string> *lang_log = nullptr;
struct FakeLanguage : public ScriptLanguage {
	std::string name;
	explicit FakeLanguage(const char *p_name) :
			name(p_name) {}
	void thread_enter() override { lang_log->push_back("enter " + name); }
	void thread_exit() override { lang_log->push_back("exit " + name); }
};
void body(void *) { lang_log->push_back("body"); }
} // namespace

TEST(Thread, EntersAndLeavesEveryScriptLanguage) {
	std::vector<std::string> log;
	lang_log = &log;
	FakeLanguage l0("0"), l1("1");
	ScriptServer::register_language(&l0);
	ScriptServer::register_language(&l1);
	Thread *t = Thread::create(body, nullptr);
	Thread::wait_to_finish(t);
	memdelete(t);
	// The languages live on this stack frame, so they must leave the server before the test ends,
	// or the next thread would call into dead objects.
	ScriptServer::unregister_language(&l0);
	ScriptServer::unregister_language(&l1);
	// Both hooks run on either side of the callback, and the exits follow registration order too,
	// not the reverse.
	EXPECT_EQ(log, (std::vector<std::string>{ "enter 0", "enter 1", "body", "exit 0", "exit 1" }));
	lang_log = nullptr;
}

TEST(Thread, NamesAreLimitedTo15Bytes) {
	// Linux allows 16 bytes for a thread name including the terminating zero, which leaves 15 for
	// text.
	EXPECT_EQ(ThreadPosix::set_name_utf8("fifteen-bytes-x"), OK);
	EXPECT_EQ(ThreadPosix::set_name_utf8("sixteen-bytes-xx"), ERR_INVALID_PARAMETER);

	// Through the installed hook, the String is measured in UTF-8 bytes: U+00E9 takes two.
	struct Case {
		String name;
		Error expected;
	};
	const Case cases[] = {
		{ String("fifteen-bytes-x"), OK },
		{ String("sixteen-bytes-xx"), ERR_INVALID_PARAMETER },
		{ String(L"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9x"), OK }, // 15 bytes
		{ String(L"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"), ERR_INVALID_PARAMETER }, // 8 units, 16 bytes
	};
	// The order of the cases matters: the third is the last accepted name and the fourth is
	// refused, so the name read back below must be the third.
	for (const Case &c : cases) {
		EXPECT_EQ(Thread::set_name(c.name), c.expected);
	}
	char buf[32] = {};
	pthread_getname_np(pthread_self(), buf, sizeof(buf));
	EXPECT_STREQ(buf, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x"); // the refused name left it
}

namespace {
// A null lock pointer skips that lock and leaves its results as they were.
struct TryLockProbe {
	Mutex *m;
	RWLock *rw;
	Error mutex_result = OK;
	Error read_result = OK;
	Error write_result = OK;
};
// Must run on a thread other than the holder's: the mutex is recursive, so a try from its holder
// would succeed and prove nothing.
void try_from_other_thread(void *p_ud) {
	TryLockProbe *p = static_cast<TryLockProbe *>(p_ud);
	if (p->m) {
		p->mutex_result = p->m->try_lock();
		if (p->mutex_result == OK) {
			p->m->unlock();
		}
	}
	if (p->rw) {
		p->read_result = p->rw->read_try_lock();
		// Released before the write attempt; otherwise this thread's own read lock would make that
		// attempt fail even when nobody else holds the lock.
		if (p->read_result == OK) {
			p->rw->read_unlock();
		}
		p->write_result = p->rw->write_try_lock();
		if (p->write_result == OK) {
			p->rw->write_unlock();
		}
	}
}
// Blocks until the attempts are over. The return value is always OK; the outcomes are in p.
Error run_probe(TryLockProbe &p) {
	Thread *t = Thread::create(try_from_other_thread, &p);
	Thread::wait_to_finish(t);
	memdelete(t);
	return OK;
}
} // namespace

TEST(Locks, MutexIsRecursiveAndExclusive) {
	Mutex *m = Mutex::create();
	ASSERT_NE(m, nullptr);
	m->lock();
	EXPECT_EQ(m->try_lock(), OK); // the holder may take it again
	TryLockProbe p{ m, nullptr };
	run_probe(p);
	EXPECT_EQ(p.mutex_result, ERR_BUSY);
	// One unlock for lock and one for try_lock. After the first alone, the other thread would
	// still get ERR_BUSY.
	m->unlock();
	m->unlock();
	run_probe(p);
	EXPECT_EQ(p.mutex_result, OK);
	memdelete(m);
}

TEST(Locks, ReadWriteLockRules) {
	RWLock *rw = RWLock::create();
	ASSERT_NE(rw, nullptr);

	rw->write_lock();
	TryLockProbe p{ nullptr, rw };
	run_probe(p);
	EXPECT_EQ(p.read_result, ERR_BUSY);
	EXPECT_EQ(p.write_result, ERR_BUSY);
	rw->write_unlock();

	rw->read_lock();
	run_probe(p);
	EXPECT_EQ(p.read_result, OK); // readers share
	EXPECT_EQ(p.write_result, ERR_BUSY);
	rw->read_unlock();

	run_probe(p);
	EXPECT_EQ(p.write_result, OK);
	memdelete(rw);
}

namespace {
struct Counter {
	Semaphore *sem;
	std::atomic<int> done{ 0 };
};
void post_twice(void *p_ud) {
	Counter *c = static_cast<Counter *>(p_ud);
	c->sem->post();
	c->sem->post();
	c->done++;
}
} // namespace

TEST(Locks, SemaphoreCounts) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->get(), 0);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->get(), 2);
	// Two posts pay for exactly two waits. A third wait here would block forever, as no other
	// thread posts yet.
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->get(), 0);

	// A waiter is woken by posts from another thread.
	Counter c;
	c.sem = s;
	Thread *t = Thread::create(post_twice, &c);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->wait(), OK);
	// The waits can return before the thread reaches done++, so only the join makes the count
	// below certain. It also keeps the semaphore alive until the last post has returned.
	Thread::wait_to_finish(t);
	memdelete(t);
	EXPECT_EQ(c.done.load(), 1);
	memdelete(s);
}

namespace {
// Reaches the protected factory pointers, to test the fallbacks.
struct MutexAccess : Mutex {
	// Returns a reference to the static pointer itself, so the same call serves to read it and to
	// assign it.
	static Mutex *(*&func())(bool) { return create_func; }
};
struct RWLockAccess : RWLock {
	static RWLock *(*&func())() { return create_func; }
};
struct SemaphoreAccess : Semaphore {
	static Semaphore *(*&func())() { return create_func; }
};
} // namespace

TEST(Locks, WithoutFactoriesCreationReportsAndGlobalLockIsInert) {
	ErrorCapture capture;
	// Plain auto drops the reference and takes a copy. With auto& the saved value would turn null
	// along with the factory and could not restore it.
	auto saved_m = MutexAccess::func();
	auto saved_rw = RWLockAccess::func();
	auto saved_s = SemaphoreAccess::func();
	MutexAccess::func() = nullptr;
	RWLockAccess::func() = nullptr;
	SemaphoreAccess::func() = nullptr;

	EXPECT_EQ(Mutex::create(), nullptr);
	EXPECT_EQ(RWLock::create(), nullptr);
	EXPECT_EQ(Semaphore::create(), nullptr);
	ASSERT_EQ(capture.count(), 3u);
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.error, "Condition \"!create_func\" is true. Returned: 0");
		EXPECT_EQ(e.function, "create");
	}

	// ThreadSafe then works unlocked, after a warning.
	{
		// Built while the factory is null, so it has no mutex to take. The block ends before the
		// factories return, so the destructor runs in that state as well.
		ThreadSafe ts;
		ts.lock();
		ts.unlock();
	}
	EXPECT_EQ(capture.last(), "THREAD_SAFE defined, but no default mutex type");
	EXPECT_EQ(capture.errors.back().type, ERROR_TYPE_WARNING);

	MutexAccess::func() = saved_m;
	RWLockAccess::func() = saved_rw;
	SemaphoreAccess::func() = saved_s;

	Mutex *saved_global = _global_mutex;
	_global_mutex = nullptr;
	_global_lock(); // nothing to take
	_global_unlock();
	// Restored only after the unlock, so both calls see the same null; otherwise the unlock would
	// release a mutex that was not taken.
	_global_mutex = saved_global;
}

} // namespace QV_TEST_UNIT
