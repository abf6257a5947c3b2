#include "drivers/unix/thread_posix.h"

#include "core/base/memory.h"
#include "core/string/ustring.h"

std::atomic<Thread::ID> ThreadPosix::next_thread_id{ 0 };

// Each thread's id lives in an 8-byte cell of the engine allocator, freed
// when the thread ends.
static void _thread_id_key_destr_callback(void *p_value) {
	memdelete(static_cast<Thread::ID *>(p_value));
}

static pthread_key_t _create_thread_id_key() {
	pthread_key_t key;
	pthread_key_create(&key, &_thread_id_key_destr_callback);
	return key;
}

static pthread_key_t &_key() {
	static pthread_key_t key = _create_thread_id_key();
	return key;
}

// Created when the process starts, before any thread can ask for its id.
static struct ThreadIdKeyInit {
	ThreadIdKeyInit() { (void)_key(); }
} _thread_id_key_init;

static void _store_caller_id(Thread::ID p_id) {
	Thread::ID *cell = memnew(Thread::ID(p_id));
	pthread_setspecific(_key(), cell);
}

ThreadPosix::ThreadPosix() {
	pthread = 0;
}

ThreadPosix::~ThreadPosix() {}

Thread::ID ThreadPosix::get_id() const {
	return id.load();
}

void *ThreadPosix::thread_callback(void *p_userdata) {
	ThreadPosix *t = static_cast<ThreadPosix *>(p_userdata);
	ID new_id = ++next_thread_id;
	t->id.store(new_id);
	_store_caller_id(new_id);

	Thread::run_enter_hook();
	t->callback(t->user);
	Thread::run_exit_hook();
	return nullptr;
}

Thread *ThreadPosix::create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &) {
	ThreadPosix *tr = memnew(ThreadPosix);
	// memnew gives null when memory runs out: the writes below would go
	// through a null pointer and crash.
	ERR_FAIL_NULL_V(tr, NULL);
	tr->callback = p_callback;
	tr->user = p_user;
	pthread_attr_init(&tr->pthread_attr);
	pthread_attr_setdetachstate(&tr->pthread_attr, PTHREAD_CREATE_JOINABLE);
	pthread_attr_setstacksize(&tr->pthread_attr, 256 * 1024);

	if (system_create(&tr->pthread, &tr->pthread_attr, thread_callback, tr) != 0) {
		// No thread (a process or memory limit): no object either. Every
		// caller takes a thread it is given for one that runs, so an object
		// whose callback never runs made a failed start look like success,
		// and a script's Thread.start answer OK for a thread that never was.
		pthread_attr_destroy(&tr->pthread_attr);
		memdelete(tr);
		return nullptr;
	}
	return tr;
}

int (*ThreadPosix::system_create)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) = &pthread_create;

Thread::ID ThreadPosix::get_thread_id_func_posix() {
	void *value = pthread_getspecific(_key());
	if (value) {
		return *static_cast<ID *>(value);
	}
	ID new_id = ++next_thread_id;
	_store_caller_id(new_id);
	return new_id;
}

void ThreadPosix::wait_to_finish_func_posix(Thread *p_thread) {
	ThreadPosix *tp = static_cast<ThreadPosix *>(p_thread);
	ERR_FAIL_COND(!tp);
	ERR_FAIL_COND(tp->pthread == 0);

	pthread_join(tp->pthread, nullptr);
	pthread_attr_destroy(&tp->pthread_attr);
	tp->pthread = 0;
}

Error ThreadPosix::set_name_utf8(const char *p_name) {
	int err = pthread_setname_np(pthread_self(), p_name);
	return err == 0 ? OK : ERR_INVALID_PARAMETER;
}

Error ThreadPosix::set_name_func_posix(const String &p_name) {
	return set_name_utf8(p_name.utf8().get_data());
}

void ThreadPosix::make_default() {
	create_func = create_func_posix;
	get_thread_id_func = get_thread_id_func_posix;
	wait_to_finish_func = wait_to_finish_func_posix;
	set_name_func = set_name_func_posix;
	(void)_key();
}
