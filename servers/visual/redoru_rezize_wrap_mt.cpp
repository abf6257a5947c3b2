#include "servers/visual/redoru_rezize_wrap_mt.h"

#include "servers/visual/redoru_rezize_raster.h"

#include "core/base/memory.h"
#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "core/string/print_string.h"

RedoruRezizeWrapMT *RedoruRezizeWrapMT::singleton_mt = nullptr;

// ---- the generated relays ----

// Queued: on the server thread straight through, else appended and returned.
#define QV_RS_MT_DEF_Q(R, n, P, A, c)                  \
	auto RedoruRezizeWrapMT::n P c -> R {                       \
		if (_on_server_thread()) {                      \
			wrapped_server->n A;                        \
			return;                                     \
		}                                               \
		_queued(&RedoruRezize::n) A;                    \
	}
#define QV_RS_MT_DEF_Qd QV_RS_MT_DEF_Q
// Blocking query: waits for the result.
#define QV_RS_MT_DEF_R(R, n, P, A, c)          \
	auto RedoruRezizeWrapMT::n P c -> R {               \
		if (_on_server_thread()) {              \
			return wrapped_server->n A;         \
		}                                       \
		return _query<R>(&RedoruRezize::n) A;   \
	}
#define QV_RS_MT_DEF_Rd QV_RS_MT_DEF_R
// Blocking call: waits while the server thread fills the caller's containers.
#define QV_RS_MT_DEF_W(R, n, P, A, c) \
	auto RedoruRezizeWrapMT::n P c -> R {      \
		if (_on_server_thread()) {     \
			wrapped_server->n A;       \
			return;                    \
		}                              \
		_waited(&RedoruRezize::n) A;   \
	}
// Pooled create.
#define QV_RS_MT_DEF_P(R, n, P, A, c)    \
	auto RedoruRezizeWrapMT::n P c -> R {         \
		if (_on_server_thread()) {        \
			return wrapped_server->n A;   \
		}                                 \
		return _pool_take(POOL_##n);      \
	}
// Direct call, on the caller's thread whatever it is.
#define QV_RS_MT_DEF_D(R, n, P, A, c) \
	auto RedoruRezizeWrapMT::n P c -> R {      \
		return wrapped_server->n A;    \
	}
#define QV_RS_MT_DEF_H(R, n, P, A, c)
#define QV_RS_MT_DEF_Hd(R, n, P, A, c)
#define QV_RS_MT_DEF_N(R, n, P, A, c)
#define QV_RS_MT_DEF_Nd(R, n, P, A, c)
#define QV_RS_X(f, t, c, R, n, P, A, T) QV_RS_MT_DEF_##f(R, n, P, A, QV_RS_CONST(c))
// canvas_light_create is a blocking query (no pool) and so are the other
// non-pooled creates; every pooled create has a pool.
#define POOL_canvas_light_create POOL_MAX
QV_RS_OPS
#undef QV_RS_X
#undef POOL_canvas_light_create

// ---- pools ----

int RedoruRezizeWrapMT::_refill(int p_pool) {
	static RID (RedoruRezize::*const creates[POOL_MAX])() = {
#define QV_RS_POOL(m_create) &RedoruRezize::m_create,
		QV_RS_POOLS
#undef QV_RS_POOL
	};
	ERR_FAIL_INDEX_V(p_pool, POOL_MAX, 0);
	RID (RedoruRezize::*create)() = creates[p_pool];
	List<RID> &pool = pools[p_pool];
	for (int i = 0; i < pool_size; i++) {
		pool.push_back((wrapped_server->*create)());
	}
	return 0;
}

RID RedoruRezizeWrapMT::_pool_take(int p_pool) {
	if (_cannot_wait()) {
		return RID();
	}
	MutexLock lock(pool_mutex);
	if (pools[p_pool].size() == 0) {
		int ret = 0;
		command_queue.push_and_ret(this, &RedoruRezizeWrapMT::_refill, p_pool, &ret);
	}
	ERR_FAIL_COND_V(pools[p_pool].size() == 0, RID());
	RID rid = pools[p_pool].front()->get();
	pools[p_pool].erase(pools[p_pool].front());
	return rid;
}

// ---- thread and frame ----

bool RedoruRezizeWrapMT::_cannot_wait() const {
	// Model 2 before init: nobody runs the queue yet. Another thread's call
	// waits for the render thread to start and run it; the thread that made
	// the proxy is the one that starts it, and would wait for good.
	ERR_FAIL_COND_V_MSG(use_render_thread && !render_thread_ready && Thread::get_caller_id() == maker_thread_id, true, "A rendering call that waits for an answer was made before the render thread started; it is refused.");
	return false;
}

void RedoruRezizeWrapMT::_thread_callback(void *p_instance) {
	static_cast<RedoruRezizeWrapMT *>(p_instance)->thread_loop();
}

void RedoruRezizeWrapMT::thread_loop() {
	server_thread_id = Thread::get_caller_id();
	RedoruRezizeRaster::set_frame_signals_sent_by_proxy();
	OS::get_singleton()->make_rendering_thread();
	wrapped_server->init();
	exit_requested = false;
	render_thread_ready = true;
	while (!exit_requested) {
		command_queue.wait_and_flush_one();
	}
	command_queue.flush_all();
	wrapped_server->finish();
	// A context left current on a thread that ends could never be destroyed.
	OS::get_singleton()->release_rendering_thread();
}

void RedoruRezizeWrapMT::thread_draw(bool p_swap_buffers, double p_frame_step, uint64_t p_frame) {
	if (--pending_draws == 0) {
		wrapped_server->draw(p_swap_buffers, p_frame_step);
		last_frame_drawn.store(p_frame, std::memory_order_relaxed);
		frames_drawn.fetch_add(1, std::memory_order_release);
	}
}

void RedoruRezizeWrapMT::_report_drawn_frames() {
	const uint64_t drawn = frames_drawn.load(std::memory_order_acquire);
	if (drawn == frames_reported) {
		return;
	}
	const uint64_t newest = last_frame_drawn.load(std::memory_order_relaxed);
	{
		MutexLock lock(frame_drawn_mutex);
		reporting_thread = Thread::get_caller_id();
		reporting_frame = newest;
	}
	// Oldest first; unlocked while one runs, as it may ask for another. A
	// chain of callbacks asking for more is held at the depth the working
	// server holds it at: the rest wait for the next frame drawn.
	FrameDrawnRequest request;
	bool held = false;
	while (_take_due_request(newest, request, held)) {
		{
			MutexLock lock(frame_drawn_mutex);
			reporting_depth = request.depth;
		}
		RedoruRezizeRaster::call_frame_drawn(request.object, request.method, request.param);
	}
	{
		MutexLock lock(frame_drawn_mutex);
		reporting_thread = 0;
		reporting_depth = -1;
		if (held) {
			for (List<FrameDrawnRequest>::Element *e = frame_drawn_requests.front(); e; e = e->next()) {
				if (e->get().frame <= newest) {
					e->get().frame = newest + 1;
					e->get().depth = 0;
				}
			}
		}
	}
	if (held) {
		RedoruRezizeRaster::report_frame_drawn_chain_held();
	}
	for (; frames_reported < drawn; frames_reported++) {
		emit_signal("frame_post_draw");
	}
}

void RedoruRezizeWrapMT::thread_flush() {
	--pending_draws;
}

void RedoruRezizeWrapMT::canvas_item_add_glyph_run(RID p_item, RID p_texture, const GlyphRect *p_glyphs, int p_count, const Color &p_modulate) {
	if (_on_server_thread()) {
		wrapped_server->canvas_item_add_glyph_run(p_item, p_texture, p_glyphs, p_count, p_modulate);
		return;
	}
	RedoruRezize::canvas_item_add_glyph_run(p_item, p_texture, p_glyphs, p_count, p_modulate);
}

void RedoruRezizeWrapMT::set_use_vsync_callback(bool p_enable) {
	if (singleton_mt) {
		singleton_mt->call_set_use_vsync(p_enable);
	}
}

void RedoruRezizeWrapMT::init() {
	if (!use_render_thread) {
		wrapped_server->init();
		return;
	}
	print_verbose("RedoruRezizeWrapMT: Creating render thread");
	OS::get_singleton()->release_rendering_thread();
	render_thread = Thread::create(_thread_callback, this);
	if (!render_thread) {
		// Without the thread nothing would ever set render_thread_ready, and
		// the wait below would last for good: drawing goes on on this
		// thread instead, as in the single-threaded model.
		ERR_PRINT("Can't create the render thread; rendering continues on the main thread.");
		OS::get_singleton()->make_rendering_thread();
		use_render_thread = false;
		server_thread_id = Thread::get_caller_id();
		wrapped_server->init();
		command_queue.flush_all();
		return;
	}
	print_verbose("RedoruRezizeWrapMT: Starting render thread");
	while (!render_thread_ready) {
		OS::get_singleton()->delay_usec(1000);
	}
	print_verbose("RedoruRezizeWrapMT: Finished render thread");
}

void RedoruRezizeWrapMT::finish() {
	if (render_thread) {
		command_queue.push(this, &RedoruRezizeWrapMT::thread_exit);
		Thread::wait_to_finish(render_thread);
		memdelete(render_thread);
		render_thread = nullptr;
	} else {
		wrapped_server->finish();
	}
	for (int i = 0; i < POOL_MAX; i++) {
		while (pools[i].front()) {
			wrapped_server->free(pools[i].front()->get());
			pools[i].erase(pools[i].front());
		}
	}
}

void RedoruRezizeWrapMT::sync() {
	if (use_render_thread) {
		if (_cannot_wait()) {
			return;
		}
		++pending_draws;
		command_queue.push_and_wait(this, &RedoruRezizeWrapMT::thread_flush);
		_report_drawn_frames();
	} else {
		command_queue.flush_all();
	}
}

void RedoruRezizeWrapMT::draw(bool p_swap_buffers, double p_frame_step) {
	if (use_render_thread) {
		// Sent here rather than on the render thread: its receivers (glyph
		// pages, particles, animated textures, scripts) connect and
		// disconnect on this thread, and what they send the server is queued
		// ahead of the frame.
		_report_drawn_frames();
		emit_signal("frame_pre_draw");
		++pending_draws;
		const uint64_t frame = ++frames_asked;
		command_queue.push(this, &RedoruRezizeWrapMT::thread_draw, p_swap_buffers, p_frame_step, frame);
	} else {
		wrapped_server->draw(p_swap_buffers, p_frame_step);
	}
}

bool RedoruRezizeWrapMT::_take_due_request(uint64_t p_frame, FrameDrawnRequest &r_request, bool &r_held) {
	MutexLock lock(frame_drawn_mutex);
	for (List<FrameDrawnRequest>::Element *e = frame_drawn_requests.front(); e; e = e->next()) {
		if (e->get().frame <= p_frame) {
			// Due ones come in request order, so their depths only grow.
			if (e->get().depth > RedoruRezizeRaster::FRAME_DRAWN_MAX_DEPTH) {
				r_held = true;
				return false;
			}
			r_request = e->get();
			frame_drawn_requests.erase(e);
			return true;
		}
	}
	return false;
}

void RedoruRezizeWrapMT::_frame_drawn_by_id(ObjectID p_object, StringName p_method, Variant p_userdata) {
	Object *object = ObjectDB::get_instance(p_object);
	if (object) {
		wrapped_server->request_frame_drawn_callback(object, p_method, p_userdata);
	}
}

void RedoruRezizeWrapMT::request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata) {
	if (_on_server_thread()) {
		wrapped_server->request_frame_drawn_callback(p_where, p_method, p_userdata);
		return;
	}
	ERR_FAIL_NULL(p_where);
	// The object may be freed before the frame is drawn: only its id travels
	// or is kept.
	if (!use_render_thread) {
		command_queue.push(this, &RedoruRezizeWrapMT::_frame_drawn_by_id, p_where->get_instance_id(), p_method, p_userdata);
		return;
	}
	FrameDrawnRequest request;
	request.object = p_where->get_instance_id();
	request.method = p_method;
	request.param = p_userdata;
	MutexLock lock(frame_drawn_mutex);
	const bool from_a_callback = reporting_thread != 0 && reporting_thread == Thread::get_caller_id();
	request.frame = from_a_callback ? reporting_frame : frames_asked.load() + 1;
	request.depth = from_a_callback ? reporting_depth + 1 : 0;
	frame_drawn_requests.push_back(request);
}

RedoruRezizeWrapMT::RedoruRezizeWrapMT(RedoruRezize *p_contained, bool p_create_thread) :
		wrapped_server(p_contained),
		command_queue(p_create_thread),
		maker_thread_id(Thread::get_caller_id()),
		use_render_thread(p_create_thread) {
	singleton_mt = this;
	OS::set_switch_vsync_function(set_use_vsync_callback);
	pool_mutex = Mutex::create();
	frame_drawn_mutex = Mutex::create();
	pool_size = 60;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("memory/limits/multithreaded_server/rid_pool_prealloc")) {
		pool_size = settings->get("memory/limits/multithreaded_server/rid_pool_prealloc");
	}
	// The setting admits 0: a pool then still makes one handle per refill.
	if (pool_size <= 0) {
		pool_size = 1;
	}
	if (!p_create_thread) {
		server_thread_id = Thread::get_caller_id();
	}
}

RedoruRezizeWrapMT::~RedoruRezizeWrapMT() {
	memdelete(wrapped_server);
	if (frame_drawn_mutex) {
		memdelete(frame_drawn_mutex);
	}
	if (pool_mutex) {
		memdelete(pool_mutex);
	}
	if (singleton_mt == this) {
		singleton_mt = nullptr;
		OS::set_switch_vsync_function(nullptr);
	}
}
