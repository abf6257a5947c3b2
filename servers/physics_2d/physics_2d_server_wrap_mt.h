#ifndef QV_PHYSICS_2D_SERVER_WRAP_MT_H
#define QV_PHYSICS_2D_SERVER_WRAP_MT_H

// Physics2DServerWrapMT: the threaded proxy. It owns the built-in server
// and makes the whole interface callable from any thread while the server
// itself runs on one, the server thread: the proxy's own physics thread
// (thread model 2 and above) or the thread that built it (model 1).
//
// On the server thread every call passes straight through. From any other
// thread a setter is queued and returns at once; a getter waits until the
// server thread has run it and everything queued before it; creates take a
// handle made ahead of time from a pool of their kind. Direct states,
// motion tests and shape collision answer only on the main thread. With its
// own thread, step only queues the step. From the sync to the step, every
// call that runs the wrapped server on the main thread (sync, the query
// flush with its callbacks, end_sync, the main-thread-only and direct
// calls) borrows the server for that call alone: the physics thread, once
// it has run everything queued before, waits until the call is over, and
// calls made inside it (a callback's setters, getters and creates) run on
// the main thread at once. Without the loan, what a callback changes would
// be queued and run on the physics thread while the flush goes on reading
// the same bodies on the main thread, a data race (and a later callback of
// the flush would read the body as it was). Between those calls the physics
// thread serves the queue: a worker's getter made while the main thread
// waits for that worker in the physics pass would otherwise never return.
// Callback receivers travel as instance ids, never as raw pointers. Every
// row of servers/physics_2d_server_ops.h says which of these it is.

#include "core/base/mutex.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/templates/command_queue_mt.h"
#include "core/templates/list.h"
#include "servers/physics_2d_server.h"

#include <atomic>
#include <utility>

// The kinds whose creates draw from a pool, in the order finish frees them.
#define QV_PS2D_POOLS \
	QV_PS2D_POOL(line_shape_create) \
	QV_PS2D_POOL(ray_shape_create) \
	QV_PS2D_POOL(segment_shape_create) \
	QV_PS2D_POOL(circle_shape_create) \
	QV_PS2D_POOL(rectangle_shape_create) \
	QV_PS2D_POOL(capsule_shape_create) \
	QV_PS2D_POOL(convex_polygon_shape_create) \
	QV_PS2D_POOL(concave_polygon_shape_create) \
	QV_PS2D_POOL(space_create) \
	QV_PS2D_POOL(area_create) \
	QV_PS2D_POOL(body_create)

class Physics2DServerWrapMT : public Physics2DServer {
	enum Pool {
#define QV_PS2D_POOL(m_create) POOL_##m_create,
		QV_PS2D_POOLS
#undef QV_PS2D_POOL
				POOL_MAX
	};

	Physics2DServer *wrapped_server; // owned
	mutable CommandQueueMT command_queue;
	mutable std::atomic<Thread::ID> server_thread_id{ 0 }; // who may call the wrapped server now; 0 while the physics thread starts
	Thread::ID main_thread; // the thread that built the proxy
	Thread::ID physics_thread_id = 0; // the proxy's own thread, once it runs
	std::atomic<bool> exit_requested{ false }; // physics thread only
	Thread *physics_thread = nullptr;
	std::atomic<bool> thread_ready{ false };
	bool has_own_thread;
	Semaphore *parked = nullptr; // posted by the physics thread once it waits for the main thread
	Semaphore *resumed = nullptr; // posted by the main thread to give the server back
	bool in_pass = false; // main thread only: between a sync and the step, when direct calls borrow the server
	Mutex *pool_mutex;
	int pool_size; // handles made per refill, at least 1
	List<RID> pools[POOL_MAX];

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit() { exit_requested = true; }
	void thread_step(real_t p_delta);
	void thread_park();
	void _take_server() const;
	void _give_server_back() const;

	// Lends the server to the main thread for one direct call made between a
	// sync and the step; a call made inside one already lent (a callback of
	// the flush) borrows nothing.
	class Loan {
		const Physics2DServerWrapMT *proxy;
		bool taken;

	public:
		explicit Loan(const Physics2DServerWrapMT *p_proxy) :
				proxy(p_proxy),
				taken(Thread::get_caller_id() == p_proxy->main_thread && p_proxy->in_pass && p_proxy->physics_thread && !p_proxy->_on_server_thread()) {
			if (taken) {
				proxy->_take_server();
			}
		}
		~Loan() {
			if (taken) {
				proxy->_give_server_back();
			}
		}
		Loan(const Loan &) = delete;
		Loan &operator=(const Loan &) = delete;
	};
	int _refill(int p_pool);
	RID _pool_take(int p_pool);
	void _area_set_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method);
	void _area_set_area_monitor_callback_by_id(RID p_area, ObjectID p_receiver, StringName p_method);
	void _body_set_force_integration_callback_by_id(RID p_body, ObjectID p_receiver, StringName p_method, Variant p_udata);

	bool _on_server_thread() const { return Thread::get_caller_id() == server_thread_id; }

	// Callable forms of the queue's three paths, so a generated relay can
	// append its argument list: _queued(method)(arguments).
	template <class M>
	struct Queued {
		const Physics2DServerWrapMT *proxy;
		M method;
		template <class... A>
		void operator()(A &&...p_args) const { proxy->command_queue.push(proxy->wrapped_server, method, std::forward<A>(p_args)...); }
	};
	template <class R, class M>
	struct Query {
		const Physics2DServerWrapMT *proxy;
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
		const Physics2DServerWrapMT *proxy;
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
#define QV_PS2D_MT_DECL(R, n, P, c) R n P c override;
#define QV_PS2D_X(f, c, R, n, P, A) QV_PS2D_MT_DECL(R, n, P, QV_PS2D_CONST(c))
	QV_PS2D_OPS
#undef QV_PS2D_X
#undef QV_PS2D_MT_DECL

	// The wrapped server; for tests and start-up.
	Physics2DServer *get_wrapped_server() const { return wrapped_server; }

	Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread);
	~Physics2DServerWrapMT() override;
};

#endif // QV_PHYSICS_2D_SERVER_WRAP_MT_H
