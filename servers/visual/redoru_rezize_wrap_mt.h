#ifndef QV_REDORU_REZIZE_WRAP_MT_H
#define QV_REDORU_REZIZE_WRAP_MT_H

// RedoruRezizeWrapMT: the threaded proxy. It owns the working server and
// lets any thread call it while every operation of that server runs on one
// thread, the server thread: the proxy's own render thread in thread model
// 2, the thread that built the proxy in model 1.
//
// A call made on the server thread passes straight through. From any other
// thread, an operation without a result is queued and returns at once; one
// with a result (or that fills the caller's containers) waits until the
// server thread has run it and everything queued before it; creates take a
// handle made ahead of time from a pool of its kind; the render figures and
// feature questions go straight to the server, whose answers to them are
// safe from any thread. Every row of servers/redoru_rezize_ops.h says which
// of these it is.
//
// In model 2, draw only queues the frame: a frame that a later draw or sync
// overtakes is skipped, so the main thread is at most one frame ahead. If
// the render thread cannot be started, init reports it and the proxy runs
// as in model 1. In model 2 the frame's signals and callbacks stay on the
// thread that asks for frames, so that their receivers never run beside the
// main thread that connects them: draw sends "frame_pre_draw" before it
// queues the frame; "frame_post_draw" (once per frame drawn) and the
// frame-drawn callbacks due follow when that thread next calls draw or sync
// after the render thread has finished the frame. Frame-drawn callbacks hold
// the object's instance id from the moment they are requested.

#include "core/base/mutex.h"
#include "core/base/thread.h"
#include "core/templates/command_queue_mt.h"
#include "core/templates/list.h"
#include "servers/redoru_rezize.h"

#include <atomic>
#include <utility>

// The kinds whose creates draw from a pool, in the order finish frees them.
#define QV_RS_POOLS \
	QV_RS_POOL(texture_create) \
	QV_RS_POOL(sky_create) \
	QV_RS_POOL(shader_create) \
	QV_RS_POOL(material_create) \
	QV_RS_POOL(mesh_create) \
	QV_RS_POOL(multimesh_create) \
	QV_RS_POOL(immediate_create) \
	QV_RS_POOL(skeleton_create) \
	QV_RS_POOL(directional_light_create) \
	QV_RS_POOL(omni_light_create) \
	QV_RS_POOL(spot_light_create) \
	QV_RS_POOL(reflection_probe_create) \
	QV_RS_POOL(gi_probe_create) \
	QV_RS_POOL(lightmap_capture_create) \
	QV_RS_POOL(particles_create) \
	QV_RS_POOL(camera_create) \
	QV_RS_POOL(viewport_create) \
	QV_RS_POOL(environment_create) \
	QV_RS_POOL(scenario_create) \
	QV_RS_POOL(instance_create) \
	QV_RS_POOL(canvas_create) \
	QV_RS_POOL(canvas_item_create) \
	QV_RS_POOL(canvas_light_occluder_create) \
	QV_RS_POOL(canvas_occluder_polygon_create)

class RedoruRezizeWrapMT : public RedoruRezize {
	// No class of its own: scripts see the threaded proxy as the one class RedoruRezize.

	enum Pool {
#define QV_RS_POOL(m_create) POOL_##m_create,
		QV_RS_POOLS
#undef QV_RS_POOL
				POOL_MAX
	};

	static RedoruRezizeWrapMT *singleton_mt; // the proxy the vsync hook reaches

	RedoruRezize *wrapped_server; // owned
	mutable CommandQueueMT command_queue;
	std::atomic<Thread::ID> server_thread_id{ 0 }; // 0 until the render thread runs (model 2)
	const Thread::ID maker_thread_id; // the thread that made the proxy, and will start it
	bool exit_requested = false; // render thread only
	Thread *render_thread = nullptr;
	std::atomic<bool> render_thread_ready{ false };
	std::atomic<bool> use_render_thread; // model 2, until a failed start falls back (read by any thread)
	std::atomic<uint64_t> pending_draws{ 0 };

	// Model 2's frame reports. A frame-drawn callback is due once a frame
	// asked for after its request has been drawn; a skipped frame is covered
	// by the later one that overtook it.
	struct FrameDrawnRequest {
		ObjectID object = 0;
		StringName method;
		Variant param;
		uint64_t frame = 0; // the first frame number whose drawing makes it due
		int depth = 0; // callbacks between it and a request made outside the reports' callbacks
	};
	std::atomic<uint64_t> frames_asked{ 0 }; // draws queued so far; frame numbers count from 1
	std::atomic<uint64_t> last_frame_drawn{ 0 }; // frame number of the newest frame drawn, render thread writes
	std::atomic<uint64_t> frames_drawn{ 0 }; // frames drawn, render thread writes after last_frame_drawn
	uint64_t frames_reported = 0; // "frame_post_draw" sent so often; asking thread only
	// While the asking thread runs due callbacks, the frame they belong to:
	// a callback asked for by one of them runs in the same report, as when
	// the frame is drawn on the main thread. Guarded by frame_drawn_mutex.
	Thread::ID reporting_thread = 0;
	uint64_t reporting_frame = 0;
	int reporting_depth = -1; // depth of the callback the report runs now; -1 between them
	Mutex *frame_drawn_mutex; // guards frame_drawn_requests: any thread may request
	List<FrameDrawnRequest> frame_drawn_requests;
	Mutex *pool_mutex;
	int pool_size; // handles made per refill, at least 1
	List<RID> pools[POOL_MAX];

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit() { exit_requested = true; }
	void thread_draw(bool p_swap_buffers, double p_frame_step, uint64_t p_frame);
	// On the asking thread: the callbacks and signals of frames finished since.
	void _report_drawn_frames();
	bool _take_due_request(uint64_t p_frame, FrameDrawnRequest &r_request, bool &r_held);
	void _frame_drawn_by_id(ObjectID p_object, StringName p_method, Variant p_userdata);
	void thread_flush();
	int _refill(int p_pool);
	RID _pool_take(int p_pool);

	bool _on_server_thread() const { return Thread::get_caller_id() == server_thread_id; }
	// A wait for a render thread that has not started would never end on
	// the thread that is to start it.
	bool _cannot_wait() const;

	// Callable forms of the queue's three paths, so a generated row can
	// append its argument list: _queued(method)(arguments).
	template <class M>
	struct Queued {
		const RedoruRezizeWrapMT *proxy;
		M method;
		template <class... A>
		void operator()(A &&...p_args) const { proxy->command_queue.push(proxy->wrapped_server, method, std::forward<A>(p_args)...); }
	};
	template <class R, class M>
	struct Query {
		const RedoruRezizeWrapMT *proxy;
		M method;
		template <class... A>
		R operator()(A &&...p_args) const {
			R ret = R();
			if (proxy->_cannot_wait()) {
				return ret;
			}
			proxy->command_queue.push_and_ret(proxy->wrapped_server, method, std::forward<A>(p_args)..., &ret);
			return ret;
		}
	};
	template <class M>
	struct Waited {
		const RedoruRezizeWrapMT *proxy;
		M method;
		template <class... A>
		void operator()(A &&...p_args) const {
			if (proxy->_cannot_wait()) {
				return;
			}
			proxy->command_queue.push_and_wait(proxy->wrapped_server, method, std::forward<A>(p_args)...);
		}
	};
	template <class M>
	Queued<M> _queued(M p_method) const { return Queued<M>{ this, p_method }; }
	template <class R, class M>
	Query<R, M> _query(M p_method) const { return Query<R, M>{ this, p_method }; }
	template <class M>
	Waited<M> _waited(M p_method) const { return Waited<M>{ this, p_method }; }

public:
	// The OS vsync switch: relays the change to the server thread.
	static void set_use_vsync_callback(bool p_enable);

#define QV_RS_MT_X(f, t, c, R, n, P, A, T) QV_RS_MT_DECL_##f(R, n, P, QV_RS_CONST(c))
#define QV_RS_MT_DECL_Q(R, n, P, c) R n P c override;
#define QV_RS_MT_DECL_Qd QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_R QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_Rd QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_P QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_D QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_W QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_H QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_Hd QV_RS_MT_DECL_Q
#define QV_RS_MT_DECL_N(R, n, P, c)
#define QV_RS_MT_DECL_Nd(R, n, P, c)
#define QV_RS_X QV_RS_MT_X
	QV_RS_OPS
#undef QV_RS_X

	// Passed whole on the server thread; from another one the glyphs go as
	// one queued call each, since the caller's array is gone before the
	// server thread reads it.
	void canvas_item_add_glyph_run(RID p_item, RID p_texture, const GlyphRect *p_glyphs, int p_count, const Color &p_modulate) override;

	RedoruRezizeWrapMT(RedoruRezize *p_contained, bool p_create_thread);
	~RedoruRezizeWrapMT() override;
};

#endif // QV_REDORU_REZIZE_WRAP_MT_H
