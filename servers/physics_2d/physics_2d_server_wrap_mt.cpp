#include "servers/physics_2d/physics_2d_server_wrap_mt.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"

// ---- the generated relays ----

// Queued: on the server thread straight through, else appended and returned.
#define QV_PS2D_MT_DEF_Q(R, n, P, A, c)                                          \
	auto Physics2DServerWrapMT::n P c -> R {                                     \
		if (_on_server_thread()) {                                               \
			wrapped_server->n A;                                                 \
			return;                                                              \
		}                                                                        \
		_queued(&Physics2DServer::n) A;                                          \
	}
#define QV_PS2D_MT_DEF_Qd QV_PS2D_MT_DEF_Q
// Blocking query: waits for the server thread's result.
#define QV_PS2D_MT_DEF_R(R, n, P, A, c)                                          \
	auto Physics2DServerWrapMT::n P c -> R {                                     \
		if (_on_server_thread()) {                                               \
			return wrapped_server->n A;                                          \
		}                                                                        \
		return _query<R>(&Physics2DServer::n) A;                                 \
	}
#define QV_PS2D_MT_DEF_Rd QV_PS2D_MT_DEF_R
// Blocking call: waits while the server thread fills the caller's list.
#define QV_PS2D_MT_DEF_W(R, n, P, A, c)                                          \
	auto Physics2DServerWrapMT::n P c -> R {                                     \
		if (_on_server_thread()) {                                               \
			wrapped_server->n A;                                                 \
			return;                                                              \
		}                                                                        \
		_waited(&Physics2DServer::n) A;                                          \
	}
// Pooled create.
#define QV_PS2D_MT_DEF_P(R, n, P, A, c)                                          \
	auto Physics2DServerWrapMT::n P c -> R {                                     \
		if (_on_server_thread()) {                                               \
			return wrapped_server->n A;                                          \
		}                                                                        \
		return _pool_take(POOL_##n);                                             \
	}
// Direct, on the caller's thread whatever it is (borrowing the server when
// that is the main thread in the physics pass).
#define QV_PS2D_MT_DEF_D(R, n, P, A, c)                                          \
	auto Physics2DServerWrapMT::n P c -> R {                                     \
		Loan loan(this);                                                         \
		return wrapped_server->n A;                                              \
	}
// Main thread only: any other thread is refused with the given value.
#define QV_PS2D_MT_DEF_MAIN(R, n, P, A, c, m_refused)                            \
	auto Physics2DServerWrapMT::n P c -> R {                                     \
		ERR_FAIL_COND_V(main_thread != Thread::get_caller_id(), m_refused);      \
		Loan loan(this);                                                         \
		return wrapped_server->n A;                                              \
	}
#define QV_PS2D_MT_DEF_Mf(R, n, P, A, c) QV_PS2D_MT_DEF_MAIN(R, n, P, A, c, false)
#define QV_PS2D_MT_DEF_Mfd QV_PS2D_MT_DEF_Mf
// NULL, so the report reads "Returned: __null" as the other servers' do.
#define QV_PS2D_MT_DEF_Mn(R, n, P, A, c) QV_PS2D_MT_DEF_MAIN(R, n, P, A, c, NULL)
#define QV_PS2D_MT_DEF_Mz(R, n, P, A, c) QV_PS2D_MT_DEF_MAIN(R, n, P, A, c, 0)
#define QV_PS2D_MT_DEF_Mv(R, n, P, A, c) QV_PS2D_MT_DEF_MAIN(R, n, P, A, c, Vector<Vector2>())
#define QV_PS2D_MT_DEF_H(R, n, P, A, c)
#define QV_PS2D_MT_DEF_Hd(R, n, P, A, c)
#define QV_PS2D_X(f, c, R, n, P, A) QV_PS2D_MT_DEF_##f(R, n, P, A, QV_PS2D_CONST(c))
QV_PS2D_OPS
#undef QV_PS2D_X

// ---- callbacks: receivers travel as instance ids ----

void Physics2DServerWrapMT::_area_set_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method) {
	wrapped_server->area_set_monitor_callback(p_area, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method);
}

void Physics2DServerWrapMT::_area_set_area_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method) {
	wrapped_server->area_set_area_monitor_callback(p_area, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method);
}

void Physics2DServerWrapMT::_body_set_force_integration_callback_by_id(RID p_body, ObjectID p_receiver, StringName p_method, Variant p_udata) {
	wrapped_server->body_set_force_integration_callback(p_body, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method, p_udata);
}

void Physics2DServerWrapMT::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	if (_on_server_thread()) {
		wrapped_server->area_set_monitor_callback(p_area, p_receiver, p_method);
		return;
	}
	command_queue.push(this, &Physics2DServerWrapMT::_area_set_monitor_callback_by_id, p_area, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method);
}

void Physics2DServerWrapMT::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	if (_on_server_thread()) {
		wrapped_server->area_set_area_monitor_callback(p_area, p_receiver, p_method);
		return;
	}
	command_queue.push(this, &Physics2DServerWrapMT::_area_set_area_monitor_callback_by_id, p_area, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method);
}

void Physics2DServerWrapMT::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
	if (_on_server_thread()) {
		wrapped_server->body_set_force_integration_callback(p_body, p_receiver, p_method, p_udata);
		return;
	}
	command_queue.push(this, &Physics2DServerWrapMT::_body_set_force_integration_callback_by_id, p_body, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method, p_udata);
}

// ---- pools ----

int Physics2DServerWrapMT::_refill(int p_pool) {
	static RID (Physics2DServer::*const creates[POOL_MAX])() = {
#define QV_PS2D_POOL(m_create) &Physics2DServer::m_create,
		QV_PS2D_POOLS
#undef QV_PS2D_POOL
	};
	ERR_FAIL_INDEX_V(p_pool, POOL_MAX, 0);
	RID (Physics2DServer::*create)() = creates[p_pool];
	List<RID> &pool = pools[p_pool];
	for (int i = 0; i < pool_size; i++) {
		pool.push_back((wrapped_server->*create)());
	}
	return 0;
}

RID Physics2DServerWrapMT::_pool_take(int p_pool) {
	pool_mutex->lock();
	if (pools[p_pool].empty()) {
		int ret = 0;
		command_queue.push_and_ret(this, &Physics2DServerWrapMT::_refill, p_pool, &ret);
	}
	RID rid;
	if (!pools[p_pool].empty()) {
		rid = pools[p_pool].front()->get();
		pools[p_pool].erase(pools[p_pool].front());
	}
	pool_mutex->unlock();
	return rid;
}

// ---- life cycle ----

void Physics2DServerWrapMT::thread_step(real_t p_delta) {
	wrapped_server->step(p_delta);
}

// Runs on the physics thread after everything queued before the borrowing
// call: it lends the server to the main thread and waits until it is given
// back.
void Physics2DServerWrapMT::thread_park() {
	parked->post();
	resumed->wait();
}

void Physics2DServerWrapMT::_take_server() const {
	command_queue.push(const_cast<Physics2DServerWrapMT *>(this), &Physics2DServerWrapMT::thread_park);
	parked->wait();
	server_thread_id = main_thread;
}

void Physics2DServerWrapMT::_give_server_back() const {
	server_thread_id = physics_thread_id;
	resumed->post();
}

void Physics2DServerWrapMT::_thread_callback(void *p_instance) {
	Physics2DServerWrapMT *vsmt = static_cast<Physics2DServerWrapMT *>(p_instance);
	vsmt->thread_loop();
}

void Physics2DServerWrapMT::thread_loop() {
	physics_thread_id = Thread::get_caller_id();
	server_thread_id = physics_thread_id;
	wrapped_server->init();
	exit_requested = false;
	thread_ready = true;
	while (!exit_requested) {
		command_queue.wait_and_flush_one();
	}
	command_queue.flush_all(); // flush all pending
	wrapped_server->finish();
}

void Physics2DServerWrapMT::init() {
	if (!has_own_thread) {
		wrapped_server->init();
		return;
	}
	parked = Semaphore::create();
	resumed = Semaphore::create();
	physics_thread = Thread::create(_thread_callback, this);
	if (!physics_thread) {
		// No thread to be had: run as in model 1, on this thread. Waiting
		// for a thread that never starts would hang here for ever.
		ERR_PRINT("Can't start the 2D physics thread; the physics run on the main thread.");
		memdelete(parked);
		memdelete(resumed);
		parked = resumed = nullptr;
		has_own_thread = false;
		server_thread_id = Thread::get_caller_id();
		command_queue.flush_all();
		wrapped_server->init();
		return;
	}
	while (!thread_ready) {
		OS::get_singleton()->delay_usec(1000);
	}
}

void Physics2DServerWrapMT::step(float p_step) {
	if (has_own_thread) {
		if (Thread::get_caller_id() == main_thread) {
			in_pass = false;
		}
		command_queue.push(this, &Physics2DServerWrapMT::thread_step, p_step);
	} else {
		command_queue.flush_all(); // flush all pending from other threads
		wrapped_server->step(p_step);
	}
}

void Physics2DServerWrapMT::sync() {
	if (has_own_thread && Thread::get_caller_id() == main_thread) {
		in_pass = true;
	}
	Loan loan(this); // waits for the step queued last
	if (_on_server_thread() || !has_own_thread) {
		wrapped_server->sync();
	} else {
		_queued(&Physics2DServer::sync)();
	}
}

void Physics2DServerWrapMT::finish() {
	in_pass = false;
	if (physics_thread) {
		command_queue.push(this, &Physics2DServerWrapMT::thread_exit);
		Thread::wait_to_finish(physics_thread);
		memdelete(physics_thread);
		physics_thread = nullptr;
		// Calls from here on run directly on this thread.
		server_thread_id = Thread::get_caller_id();
	} else {
		// Calls other threads queued since the last step run first: a free
		// left in the queue would leak what it frees (the wrapped server
		// frees nothing it still holds when it finishes or goes).
		command_queue.flush_all();
		wrapped_server->finish();
	}
	for (int i = 0; i < POOL_MAX; i++) {
		while (!pools[i].empty()) {
			wrapped_server->free(pools[i].front()->get());
			pools[i].erase(pools[i].front());
		}
	}
	if (parked) {
		memdelete(parked);
		memdelete(resumed);
		parked = resumed = nullptr;
	}
}

Physics2DServerWrapMT::Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread) :
		command_queue(p_create_thread) {
	wrapped_server = p_contained;
	has_own_thread = p_create_thread;
	pool_mutex = Mutex::create(true);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	const int prealloc = settings && settings->has_setting("memory/limits/multithreaded_server/rid_pool_prealloc") ? int(settings->get("memory/limits/multithreaded_server/rid_pool_prealloc")) : 60;
	// A pool of no size would hand out handles it never made.
	pool_size = MAX(prealloc, 1);
	server_thread_id = p_create_thread ? 0 : Thread::get_caller_id();
	main_thread = Thread::get_caller_id();
}

Physics2DServerWrapMT::~Physics2DServerWrapMT() {
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
