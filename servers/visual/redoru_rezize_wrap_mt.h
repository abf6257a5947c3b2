#ifndef QV_REDORU_REZIZE_WRAP_MT_H
#define QV_REDORU_REZIZE_WRAP_MT_H

// RedoruRezizeWrapMT: the threaded proxy around the rendering server. With
// a render thread it queues every call for that thread, which owns the GL
// context from init to finish; without one it calls through on the thread
// that created it (the server thread).
//
// STAND-IN until the rendering server is built: it carries only the calls of
// the stand-in interface (servers/redoru_rezize.h). Owns the wrapped server.
// Created, started, stopped and deleted on the main thread.

#include "core/base/thread.h"
#include "core/templates/command_queue_mt.h"
#include "servers/redoru_rezize.h"

#include <atomic>

class RedoruRezizeWrapMT : public RedoruRezize {
	QVCLASS(RedoruRezizeWrapMT, RedoruRezize);

	static RedoruRezizeWrapMT *singleton_mt; // the proxy the vsync callback reaches

	RedoruRezize *visual_server; // owned, the wrapped server
	mutable CommandQueueMT command_queue; // calls for the render thread; has_changed waits on it too
	bool create_thread; // a render thread runs the wrapped server
	Thread *thread = nullptr; // owned, the render thread while it runs
	std::atomic<bool> draw_thread_up{ false }; // set by the render thread once init has run
	std::atomic<bool> exit{ false }; // tells the render thread to stop
	Thread::ID server_thread = 0; // the thread the wrapped server runs on
	int pool_max_size = 0; // handle pool preallocation (unused by the stand-in)

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit() { exit = true; }
	void thread_draw(bool p_swap_buffers, double p_frame_step) { visual_server->draw(p_swap_buffers, p_frame_step); }

public:
	// The OS vsync switch: runs the change on the server thread.
	static void set_use_vsync_callback(bool p_enable);

	void init() override;
	void finish() override;
	void set_default_clear_color(const Color &p_color) override;
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) override;
	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;
	bool has_changed() const override;
	// Asks the wrapped server directly, on the calling thread.
	int get_render_info(RenderInfo p_info) override { return visual_server->get_render_info(p_info); }
	void sync() override;
	void call_set_use_vsync(bool p_enable) override;

	RedoruRezizeWrapMT(RedoruRezize *p_contained, bool p_create_thread);
	~RedoruRezizeWrapMT() override;
};

#endif // QV_REDORU_REZIZE_WRAP_MT_H
