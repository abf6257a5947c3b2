#include "servers/visual/redoru_rezize_wrap_mt.h"

#include "core/base/memory.h"
#include "core/classes/image.h"
#include "core/os/os.h"
#include "core/config/project_settings.h"
#include "core/string/print_string.h"

RedoruRezizeWrapMT *RedoruRezizeWrapMT::singleton_mt = nullptr;

void RedoruRezizeWrapMT::_thread_callback(void *p_instance) {
	static_cast<RedoruRezizeWrapMT *>(p_instance)->thread_loop();
}

void RedoruRezizeWrapMT::thread_loop() {
	server_thread = Thread::get_caller_id();
	OS::get_singleton()->make_rendering_thread();
	visual_server->init();
	draw_thread_up = true;
	while (!exit) {
		command_queue.wait_and_flush_one();
	}
	command_queue.flush_all();
	visual_server->finish();
	// A context left current on a thread that ends could never be destroyed.
	OS::get_singleton()->release_rendering_thread();
}

void RedoruRezizeWrapMT::set_use_vsync_callback(bool p_enable) {
	if (singleton_mt) {
		singleton_mt->call_set_use_vsync(p_enable);
	}
}

void RedoruRezizeWrapMT::call_set_use_vsync(bool p_enable) {
	if (Thread::get_caller_id() == server_thread) {
		visual_server->call_set_use_vsync(p_enable);
	} else {
		command_queue.push(this, &RedoruRezizeWrapMT::call_set_use_vsync, p_enable);
	}
}

void RedoruRezizeWrapMT::init() {
	if (!create_thread) {
		visual_server->init();
		return;
	}
	print_verbose("RedoruRezizeWrapMT: Creating render thread");
	OS::get_singleton()->release_rendering_thread();
	thread = Thread::create(_thread_callback, this);
	print_verbose("RedoruRezizeWrapMT: Starting render thread");
	while (!draw_thread_up) {
		OS::get_singleton()->delay_usec(1000);
	}
}

void RedoruRezizeWrapMT::finish() {
	if (thread) {
		command_queue.push(this, &RedoruRezizeWrapMT::thread_exit);
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
	} else {
		visual_server->finish();
	}
}

void RedoruRezizeWrapMT::set_default_clear_color(const Color &p_color) {
	if (create_thread) {
		command_queue.push(visual_server, &RedoruRezize::set_default_clear_color, p_color);
	} else {
		visual_server->set_default_clear_color(p_color);
	}
}

void RedoruRezizeWrapMT::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	if (create_thread) {
		command_queue.push(visual_server, &RedoruRezize::set_boot_image, p_image, p_color, p_scale, p_use_filter);
	} else {
		visual_server->set_boot_image(p_image, p_color, p_scale, p_use_filter);
	}
}

void RedoruRezizeWrapMT::draw(bool p_swap_buffers, double p_frame_step) {
	if (create_thread) {
		command_queue.push(this, &RedoruRezizeWrapMT::thread_draw, p_swap_buffers, p_frame_step);
	} else {
		command_queue.flush_all();
		visual_server->draw(p_swap_buffers, p_frame_step);
	}
}

bool RedoruRezizeWrapMT::has_changed() const {
	if (!create_thread) {
		return visual_server->has_changed();
	}
	bool changed = false;
	command_queue.push_and_ret(visual_server, &RedoruRezize::has_changed, &changed);
	return changed;
}

void RedoruRezizeWrapMT::sync() {
	if (create_thread) {
		command_queue.push_and_wait(visual_server, &RedoruRezize::sync);
	} else {
		command_queue.flush_all();
	}
}

RedoruRezizeWrapMT::RedoruRezizeWrapMT(RedoruRezize *p_contained, bool p_create_thread) :
		visual_server(p_contained),
		command_queue(p_create_thread),
		create_thread(p_create_thread) {
	singleton_mt = this;
	OS::set_switch_vsync_function(set_use_vsync_callback);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings) {
		pool_max_size = settings->get("memory/limits/multithreaded_server/rid_pool_prealloc");
	}
	if (!p_create_thread) {
		server_thread = Thread::get_caller_id();
	}
}

RedoruRezizeWrapMT::~RedoruRezizeWrapMT() {
	memdelete(visual_server);
	if (singleton_mt == this) {
		singleton_mt = nullptr;
		OS::set_switch_vsync_function(nullptr);
	}
}
