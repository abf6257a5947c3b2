/*
 * Answers each physics call either directly on the wrapped server, when the caller is the server
 * thread, or by way of a shared command queue. The relay macros stamp out most methods from the
 * operation table; creates with arguments, callback setters and the life cycle are written by
 * hand. Creates from other threads draw on pools refilled through that same queue. init comes
 * first and finish last; between them, with an own thread, sync borrows the server for the main
 * thread and the next step returns it, two semaphores making the handover.
 */
#include "servers/physics/physics_server_wrap_mt.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"

// ---- the generated relays ----

// Queued: on the server thread straight through, else appended and returned.
#define QV_PS3D_MT_DEF_Q(R, n, P, A, c)                                          \
	auto PhysicsServerWrapMT::n P c -> R {                                       \
		if (_on_server_thread()) {                                               \
			wrapped_server->n A;                                                 \
			return;                                                              \
		}                                                                        \
		_queued(&PhysicsServer::n) A;                                            \
	}
#define QV_PS3D_MT_DEF_Qd QV_PS3D_MT_DEF_Q
// Blocking query: waits for the server thread's result.
#define QV_PS3D_MT_DEF_R(R, n, P, A, c)                                          \
	auto PhysicsServerWrapMT::n P c -> R {                                       \
		if (_on_server_thread()) {                                               \
			return wrapped_server->n A;                                          \
		}                                                                        \
		return _query<R>(&PhysicsServer::n) A;                                   \
	}
#define QV_PS3D_MT_DEF_Rd QV_PS3D_MT_DEF_R
// Blocking call: waits while the server thread fills the caller's list.
#define QV_PS3D_MT_DEF_W(R, n, P, A, c)                                          \
	auto PhysicsServerWrapMT::n P c -> R {                                       \
		if (_on_server_thread()) {                                               \
			wrapped_server->n A;                                                 \
			return;                                                              \
		}                                                                        \
		_waited(&PhysicsServer::n) A;                                            \
	}
// Pooled create.
#define QV_PS3D_MT_DEF_P(R, n, P, A, c)                                          \
	auto PhysicsServerWrapMT::n P c -> R {                                       \
		if (_on_server_thread()) {                                               \
			return wrapped_server->n A;                                          \
		}                                                                        \
		return _pool_take(POOL_##n);                                             \
	}
// Server thread only: any other thread is refused with the given value.
#define QV_PS3D_MT_DEF_SERVER(R, n, P, A, c, m_refused)                          \
	auto PhysicsServerWrapMT::n P c -> R {                                       \
		ERR_FAIL_COND_V(!_on_server_thread(), m_refused);                        \
		return wrapped_server->n A;                                              \
	}
// NULL, so the report reads "Returned: __null" as the servers' own do.
#define QV_PS3D_MT_DEF_Sn(R, n, P, A, c) QV_PS3D_MT_DEF_SERVER(R, n, P, A, c, NULL)
#define QV_PS3D_MT_DEF_Sf(R, n, P, A, c) QV_PS3D_MT_DEF_SERVER(R, n, P, A, c, false)
#define QV_PS3D_MT_DEF_Sfd QV_PS3D_MT_DEF_Sf
#define QV_PS3D_MT_DEF_Sz(R, n, P, A, c) QV_PS3D_MT_DEF_SERVER(R, n, P, A, c, 0)
#define QV_PS3D_MT_DEF_Szd QV_PS3D_MT_DEF_Sz
// A separate form because a void method has no value to refuse with, so it needs ERR_FAIL_COND
// instead of ERR_FAIL_COND_V.
#define QV_PS3D_MT_DEF_Sv(R, n, P, A, c)                                         \
	auto PhysicsServerWrapMT::n P c -> R {                                       \
		ERR_FAIL_COND(!_on_server_thread());                                     \
		wrapped_server->n A;                                                     \
	}
// Expands to nothing: the class declares every row of the table as an override, so a row marked
// this way needs a handwritten definition, or the link fails.
#define QV_PS3D_MT_DEF_H(R, n, P, A, c)
#define QV_PS3D_MT_DEF_Hd(R, n, P, A, c)
// The first column of a row is pasted onto the macro name and so picks the relay: a row marked Q
// becomes QV_PS3D_MT_DEF_Q.
#define QV_PS3D_X(f, c, R, n, P, A) QV_PS3D_MT_DEF_##f(R, n, P, A, QV_PS3D_CONST(c))
QV_PS3D_OPS
#undef QV_PS3D_X

// ---- creates with arguments ----

RID PhysicsServerWrapMT::shape_create(ShapeType p_shape) {
	if (_on_server_thread()) {
		return wrapped_server->shape_create(p_shape);
	}
	// The range check guards the pool index as well. SHAPE_CUSTOM would land on POOL_space_create,
	// since that pool starts right after the shapes, and the caller would get a space instead of a
	// shape.
	if (p_shape < 0 || p_shape >= SHAPE_CUSTOM) {
		// Nothing to pool: the server reports and refuses it.
		return _query<RID>(&PhysicsServer::shape_create)(p_shape);
	}
	return _pool_take(POOL_SHAPE_FIRST + p_shape);
}

// Every body starts rigid and awake; a pooled one is then given the mode
// and the sleep asked for, as the server itself does when it makes one.
RID PhysicsServerWrapMT::body_create(BodyMode p_mode, bool p_init_sleeping) {
	if (_on_server_thread()) {
		return wrapped_server->body_create(p_mode, p_init_sleeping);
	}
	const RID body = _pool_take(POOL_BODY);
	// The handle already exists on the server, so the mode can simply be queued; anything this
	// thread queues for the body later runs after it. A rigid body needs no command. An invalid
	// handle means the refill made nothing, and it is returned without queueing anything.
	if (body.is_valid() && p_mode != BODY_MODE_RIGID) {
		_queued(&PhysicsServer::body_set_mode)(body, p_mode);
	}
	if (body.is_valid() && p_init_sleeping) {
		_queued(&PhysicsServer::body_set_state)(body, BODY_STATE_SLEEPING, Variant(true));
	}
	return body;
}

// ---- callbacks: receivers travel as instance ids ----

void PhysicsServerWrapMT::_area_set_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method) {
	// The id is looked up when the command runs, not when it was queued. A receiver freed in
	// between is no longer found, so the server gets a null pointer rather than a dangling one; id
	// 0 stands for a receiver that was null from the start.
	wrapped_server->area_set_monitor_callback(p_area, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method);
}

void PhysicsServerWrapMT::_area_set_area_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method) {
	wrapped_server->area_set_area_monitor_callback(p_area, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method);
}

void PhysicsServerWrapMT::_body_set_force_integration_callback_by_id(RID p_body, ObjectID p_receiver, StringName p_method, Variant p_udata) {
	wrapped_server->body_set_force_integration_callback(p_body, p_receiver ? ObjectDB::get_instance(p_receiver) : nullptr, p_method, p_udata);
}

void PhysicsServerWrapMT::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	if (_on_server_thread()) {
		wrapped_server->area_set_monitor_callback(p_area, p_receiver, p_method);
		return;
	}
	// The id is read here, on the caller's thread, while the caller's pointer is still good.
	command_queue.push(this, &PhysicsServerWrapMT::_area_set_monitor_callback_by_id, p_area, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method);
}

void PhysicsServerWrapMT::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	if (_on_server_thread()) {
		wrapped_server->area_set_area_monitor_callback(p_area, p_receiver, p_method);
		return;
	}
	command_queue.push(this, &PhysicsServerWrapMT::_area_set_area_monitor_callback_by_id, p_area, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method);
}

void PhysicsServerWrapMT::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
	if (_on_server_thread()) {
		wrapped_server->body_set_force_integration_callback(p_body, p_receiver, p_method, p_udata);
		return;
	}
	command_queue.push(this, &PhysicsServerWrapMT::_body_set_force_integration_callback_by_id, p_body, p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method, p_udata);
}

// ---- pools ----

RID PhysicsServerWrapMT::_create_for_pool(int p_pool) {
	// Shape pools fill the indices below POOL_space_create, so taking off POOL_SHAPE_FIRST gives
	// the shape type back. This undoes the sum in shape_create, and a new pool must be added after
	// the shapes to keep it true.
	if (p_pool < POOL_space_create) {
		return wrapped_server->shape_create(ShapeType(p_pool - POOL_SHAPE_FIRST));
	}
	switch (p_pool) {
		case POOL_space_create:
			return wrapped_server->space_create();
		case POOL_area_create:
			return wrapped_server->area_create();
		default:
			return wrapped_server->body_create(BODY_MODE_RIGID, false);
	}
}

// Runs on the server thread while the thread in _pool_take holds pool_mutex and waits for it. It
// may therefore change the list without locking, and must not lock pool_mutex itself, or both
// threads would wait for each other. The returned 0 carries no meaning; it only gives push_and_ret
// a result to wait for.
int PhysicsServerWrapMT::_refill(int p_pool) {
	ERR_FAIL_INDEX_V(p_pool, POOL_MAX, 0);
	List<RID> &pool = pools[p_pool];
	for (int i = 0; i < pool_size; i++) {
		const RID rid = _create_for_pool(p_pool);
		if (!rid.is_valid()) {
			break; // a kind the wrapped server cannot make; it reported once
		}
		pool.push_back(rid);
	}
	return 0;
}

RID PhysicsServerWrapMT::_pool_take(int p_pool) {
	// The lock is kept across the refill, so a second thread finding the pool empty waits for the
	// new handles instead of ordering its own batch. With a pool_size of 60, the first take makes
	// 60 and leaves 59, and the 61st take refills again.
	pool_mutex->lock();
	if (pools[p_pool].empty()) {
		int ret = 0;
		command_queue.push_and_ret(this, &PhysicsServerWrapMT::_refill, p_pool, &ret);
	}
	RID rid;
	// Tested again because a refill can fail on its first handle and leave the pool empty; the
	// caller then gets an invalid RID.
	if (!pools[p_pool].empty()) {
		rid = pools[p_pool].front()->get();
		pools[p_pool].erase(pools[p_pool].front());
	}
	pool_mutex->unlock();
	return rid;
}

// ---- life cycle ----

void PhysicsServerWrapMT::thread_step(float p_delta) {
	wrapped_server->step(p_delta);
}

// Runs on the physics thread after everything queued before the sync: it
// lends the server to the main thread and waits until it is given back.
void PhysicsServerWrapMT::thread_park() {
	// The post must precede the wait, as the main thread is blocked on parked until then. Commands
	// queued while this thread waits stay in the queue, so a query from a third thread blocks
	// until the next step.
	parked->post();
	resumed->wait();
}

void PhysicsServerWrapMT::_take_server() {
	command_queue.push(this, &PhysicsServerWrapMT::thread_park);
	// Only after this wait has the physics thread stopped running commands. Setting
	// server_thread_id earlier would let both threads into the wrapped server at once.
	parked->wait();
	server_thread_id = main_thread;
	held = true;
}

void PhysicsServerWrapMT::_give_server_back() {
	held = false;
	// The id has to change before the post, since the physics thread may run commands the moment
	// it wakes.
	server_thread_id = physics_thread_id;
	resumed->post();
}

void PhysicsServerWrapMT::_thread_callback(void *p_instance) {
	PhysicsServerWrapMT *proxy = static_cast<PhysicsServerWrapMT *>(p_instance);
	proxy->thread_loop();
}

void PhysicsServerWrapMT::thread_loop() {
	physics_thread_id = Thread::get_caller_id();
	// Set before the wrapped server's init, so calls made on this thread from then on pass
	// straight through instead of being queued to itself.
	server_thread_id = physics_thread_id;
	wrapped_server->init();
	exit_requested = false;
	// Set last: init polls this flag, so it returns only when the wrapped server is initialised
	// and the thread ids are known.
	thread_ready = true;
	// thread_exit is itself a queued command that runs on this thread, so the flag is seen right
	// after the command that sets it and no extra wake-up is needed.
	while (!exit_requested) {
		command_queue.wait_and_flush_one();
	}
	command_queue.flush_all(); // what is still pending
	wrapped_server->finish();
}

void PhysicsServerWrapMT::init() {
	if (!has_own_thread) {
		wrapped_server->init();
		return;
	}
	// Both semaphores must exist before the thread starts, as thread_park uses them there.
	parked = Semaphore::create();
	resumed = Semaphore::create();
	physics_thread = Thread::create(_thread_callback, this);
	if (!physics_thread) {
		// No thread to be had: run as in model 1, on this thread.
		ERR_PRINT("Can't start the 3D physics thread; the physics run on the main thread.");
		memdelete(parked);
		memdelete(resumed);
		parked = resumed = nullptr;
		// Clearing this makes step and sync take their single-thread paths, while the null
		// physics_thread does the same for finish.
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

void PhysicsServerWrapMT::step(float p_step) {
	if (has_own_thread) {
		// The server goes back before the step is queued, as a parked physics thread would never
		// reach it. Commands that other threads queued in the meantime stand ahead of the step and
		// run first.
		if (held) {
			_give_server_back();
		}
		command_queue.push(this, &PhysicsServerWrapMT::thread_step, p_step);
		return;
	}
	command_queue.flush_all(); // what other threads queued
	wrapped_server->step(p_step);
}

void PhysicsServerWrapMT::sync() {
	// The test of held lets sync be called twice without a step between. A second _take_server
	// would queue another thread_park behind the one still waiting, and the main thread would
	// block on parked for good.
	if (has_own_thread && !held && Thread::get_caller_id() == main_thread) {
		_take_server(); // waits for the step queued last
	} else if (!has_own_thread) {
		command_queue.flush_all(); // what other threads queued, before the callbacks
	}
	if (_on_server_thread()) {
		wrapped_server->sync();
	} else {
		// Reached by a thread that does not have the server; the sync then takes its turn in the
		// queue.
		_queued(&PhysicsServer::sync)();
	}
}

void PhysicsServerWrapMT::finish() {
	if (physics_thread) {
		// A parked physics thread could not run thread_exit, and wait_to_finish would never
		// return.
		if (held) {
			_give_server_back();
		}
		command_queue.push(this, &PhysicsServerWrapMT::thread_exit);
		Thread::wait_to_finish(physics_thread);
		memdelete(physics_thread);
		physics_thread = nullptr;
		// Calls from here on run directly on this thread.
		server_thread_id = Thread::get_caller_id();
	} else {
		wrapped_server->finish();
	}
	// Handles left in the pools were never given to a caller, so nobody else would free them.
	for (int i = 0; i < POOL_MAX; i++) {
		while (!pools[i].empty()) {
			wrapped_server->free(pools[i].front()->get());
			pools[i].erase(pools[i].front());
		}
	}
	// The two semaphores are created and cleared together, so testing one covers both.
	if (parked) {
		memdelete(parked);
		memdelete(resumed);
		parked = resumed = nullptr;
	}
}

PhysicsServerWrapMT::PhysicsServerWrapMT(PhysicsServer *p_contained, bool p_create_thread) :
		PhysicsServer(TAKE_OVER_SINGLETON),
		command_queue(p_create_thread) {
	wrapped_server = p_contained;
	has_own_thread = p_create_thread;
	pool_mutex = Mutex::create(true);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	const int prealloc = settings && settings->has_setting("memory/limits/multithreaded_server/rid_pool_prealloc") ? int(settings->get("memory/limits/multithreaded_server/rid_pool_prealloc")) : 60;
	// A pool of no size would hand out handles it never made.
	pool_size = MAX(prealloc, 1);
	// With an own thread the id stays 0 until thread_loop stores the real one; without one, the
	// building thread is the server thread at once.
	server_thread_id = p_create_thread ? 0 : Thread::get_caller_id();
	main_thread = Thread::get_caller_id();
}

PhysicsServerWrapMT::~PhysicsServerWrapMT() {
	// With an own thread, finish must have run before this, because the physics thread uses the
	// wrapped server until it is joined there.
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
