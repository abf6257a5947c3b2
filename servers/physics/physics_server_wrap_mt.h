#ifndef QV_PHYSICS_SERVER_WRAP_MT_H
#define QV_PHYSICS_SERVER_WRAP_MT_H

// PhysicsServerWrapMT: the threaded proxy of the 3D server. It owns the
// server it wraps and makes the whole interface callable from any thread
// while that server only ever runs on one thread at a time, the server
// thread: the thread that built the proxy (thread model 1), or the proxy's
// own physics thread (model 2), which hands the server to the main thread
// from each sync until the next step, so that the query flush, the scene's
// physics pass, direct states and motion tests run on the main thread while
// the physics thread waits; the step itself then runs on the physics thread
// while the main thread goes on with its frame.
//
// On the server thread every call passes straight through. From any other
// thread a setter is queued and returns at once; a getter waits until the
// server thread has run it and everything queued before it; creates take a
// handle made ahead of time from a pool of their kind. Direct states and
// motion tests answer only on the server thread. Callback receivers travel
// as instance ids, never as raw pointers. Every row of
// servers/physics_server_ops.h says which of these it is.

#include "core/base/mutex.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/templates/command_queue_mt.h"
#include "core/templates/list.h"
#include "servers/physics_server.h"

#include <atomic>
#include <utility>

class PhysicsServerWrapMT : public PhysicsServer {
	// One pool per shape type, then the other pooled creates; finish frees
	// them in this order.
	enum Pool {
		POOL_SHAPE_FIRST,
		POOL_space_create = POOL_SHAPE_FIRST + SHAPE_CUSTOM, // named as the creates the relays generate
		POOL_area_create,
		POOL_BODY, // rigid and awake: the starting state of every body
		POOL_MAX
	};

	PhysicsServer *wrapped_server; // owned
	mutable CommandQueueMT command_queue;
	std::atomic<Thread::ID> server_thread_id{ 0 }; // who may call the wrapped server now; 0 while the physics thread starts
	Thread::ID main_thread; // the thread that built the proxy
	Thread::ID physics_thread_id = 0; // the proxy's own thread, once it runs
	bool has_own_thread;
	Thread *physics_thread = nullptr;
	std::atomic<bool> exit_requested{ false }; // physics thread only
	std::atomic<bool> thread_ready{ false };
	Semaphore *parked = nullptr; // posted by the physics thread once it waits for the main thread
	Semaphore *resumed = nullptr; // posted by the main thread to give the server back
	bool held = false; // main thread only: the main thread has the server (from sync to step)
	Mutex *pool_mutex;
	int pool_size; // handles made per refill, at least 1
	List<RID> pools[POOL_MAX];

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit() { exit_requested = true; }
	void thread_step(float p_delta);
	void thread_park();
	void _take_server();
	void _give_server_back();
	int _refill(int p_pool);
	RID _pool_take(int p_pool);
	RID _create_for_pool(int p_pool);
	void _area_set_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method);
	void _area_set_area_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method);
	void _body_set_force_integration_callback_by_id(RID p_body, ObjectID p_receiver, StringName p_method, Variant p_udata);

	bool _on_server_thread() const { return Thread::get_caller_id() == server_thread_id; }

	// Callable forms of the queue's three paths, so a generated relay can
	// append its argument list: _queued(method)(arguments).
	template <class M>
	struct Queued {
		const PhysicsServerWrapMT *proxy;
		M method;
		template <class... A>
		void operator()(A &&...p_args) const { proxy->command_queue.push(proxy->wrapped_server, method, std::forward<A>(p_args)...); }
	};
	template <class R, class M>
	struct Query {
		const PhysicsServerWrapMT *proxy;
		M method;
		template <class... A>
		R operator()(A &&...p_args) const {
			R ret{};
			proxy->command_queue.push_and_ret(proxy->wrapped_server, method, std::forward<A>(p_args)..., &ret);
			return ret;
		}
	};
	template <class M>
	struct Waited {
		const PhysicsServerWrapMT *proxy;
		M method;
		template <class... A>
		void operator()(A &&...p_args) const { proxy->command_queue.push_and_wait(proxy->wrapped_server, method, std::forward<A>(p_args)...); }
	};
	template <class M>
	Queued<M> _queued(M p_method) const { return Queued<M>{ this, p_method }; }
	template <class R, class M>
	Query<R, M> _query(M p_method) const { return Query<R, M>{ this, p_method }; }
	template <class M>
	Waited<M> _waited(M p_method) const { return Waited<M>{ this, p_method }; }

public:
	// Every operation of the table, with the family's forwarding.
#define QV_PS3D_MT_DECL(R, n, P, c) R n P c override;
#define QV_PS3D_X(f, c, R, n, P, A) QV_PS3D_MT_DECL(R, n, P, QV_PS3D_CONST(c))
	QV_PS3D_OPS
#undef QV_PS3D_X
#undef QV_PS3D_MT_DECL

	// The wrapped server; for tests and start-up.
	PhysicsServer *get_wrapped_server() const { return wrapped_server; }

	PhysicsServerWrapMT(PhysicsServer *p_contained, bool p_create_thread);
	~PhysicsServerWrapMT() override;
};

#endif // QV_PHYSICS_SERVER_WRAP_MT_H
