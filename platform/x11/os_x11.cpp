#include "platform/x11/os_x11.h"

#include "core/base/thread.h"
#include "core/os/main_loop.h"
#include "core/string/print_string.h"
#include "core/config/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "core/os/input_default.h"
#include "main/server_table.h"
#include "platform/x11/context_gl_x11.h"
#include "platform/x11/desktop_x11.h"
#include "platform/x11/detect_prime_x11.h"
#include "platform/x11/joypad_linux.h"
#include "platform/x11/power_x11.h"
#include "servers/audio_server.h"
#include "servers/redoru_rezize.h"

#include <GL/glx.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

void OS_X11::initialize_core() {
	OS_Unix::initialize_core();
}

// A failed request is reported in verbose mode and the game goes on.
static int _x11_request_failed(Display *p_display, XErrorEvent *p_event) {
	print_verbose("X11: request " + itos(p_event->request_code) + " failed with error " + itos(p_event->error_code) + " on resource " + itos((int64_t)p_event->resourceid) + ".");
	return 0;
}

Error OS_X11::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	last_button_mask = 0;
	x11_window = 0;
	last_click_msec = 0;
	last_click_button = -1;
	last_click_position = Vector2i(-100, -100);
	cmdline_args = OS::get_cmdline_args();
	current_video_mode = p_desired;
	_note_window_size(p_desired.width, p_desired.height);
	main_loop = nullptr;
	last_event_time = 0;
	last_mouse_position_valid = false;
	dnd_version = 0;

	// The event thread reads the same connection as the main thread.
	XInitThreads();
	if (!events_mutex) {
		events_mutex = Mutex::create(); // a failed start before this one left its own
	}

	x11_display = XOpenDisplay(nullptr);
	if (!x11_display) {
		ERR_PRINT("X11 Display is not available");
		return ERR_UNAVAILABLE;
	}
	// Requests naming another client's window (clipboard answers, drag and
	// drop replies) fail when that window is gone or was never real; Xlib's
	// default handler would end the game for it.
	XSetErrorHandler(&_x11_request_failed);

	_init_locale_modifiers();
	_init_xrandr();

	if (!refresh_device_info()) {
		alert("Your system does not support XInput 2.\nPlease upgrade your distribution.", "Unable to initialize XInput");
		return ERR_UNAVAILABLE;
	}

	_open_input_method();

	// Before the GL library sees DRI_PRIME, when the context is made.
	detect_prime_from_environment();
	Error err = _create_context_and_driver(p_video_driver);
	if (err != OK) {
		return err;
	}
	// The rendering server is a row of the start-up module's server table:
	// made here on the driver just chosen, started below, freed in finalize.
	RedoruRezize *visual_server = server_table_make(MADE_WITH_CONTEXT) ? RedoruRezize::get_singleton() : nullptr;
	_apply_window_state();

	ERR_FAIL_COND_V(!visual_server, ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(x11_window == 0, ERR_UNAVAILABLE);

	_select_window_events();
	_create_input_context();
	_load_cursors();
	set_cursor_shape(CURSOR_BUSY);
	_announce_drag_and_drop();

	server_table_step(STEP_START);

	AudioDriverManager::initialize(p_audio_driver);

	input = memnew(InputDefault);
	window_has_focus = true;
	// The window's first focus event may come before its events were selected.
	window_focused = true;
	minimized = false;

	joypad = memnew(JoypadLinux(input));
	_ensure_user_data_dir();
	power_manager = memnew(PowerX11);

	if (p_desired.per_pixel_transparency) {
		set_window_per_pixel_transparency_enabled(true);
	}

	// Only the size of what the server already reported matters here.
	XEvent xevent;
	while (XPending(x11_display) > 0) {
		XNextEvent(x11_display, &xevent);
		if (xevent.type == ConfigureNotify) {
			if (xic) {
				set_ime_position(Point2(0, 1));
			}
			XConfigureEvent &xc = xevent.xconfigure;
			if (xc.width != current_video_mode.width || xc.height != current_video_mode.height) {
				_note_window_size(xc.width, xc.height);
			}
		}
	}

	// The event thread's wait ends only when an event arrives. Shutdown's
	// message goes to a window made for that alone: a message to the game
	// window goes nowhere once another client destroyed it (or when it was
	// never made), and shutdown would wait for ever.
	events_wake_window = XCreateWindow(x11_display, DefaultRootWindow(x11_display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
	events_thread_done = false;
	events_thread = Thread::create(_poll_events_thread, this);

	update_real_mouse_position();
	return OK;
}

// Whether the address space left under the process's limit (ulimit -v)
// holds what the GL context and its first frames take. Short of it the
// driver's refusals inside the library hung the main thread there, ended
// the process by a signal (SIGSEGV, an abort of the shader compiler) or
// left a game that drew nothing, after the banner and nothing more. With
// llvmpipe (LLVM 15, under Xvfb, 133 MiB in use here) every start drew
// under limits of at least 414 MiB with 1 drawing thread, 512 with 8,
// 623 with 15, 761 with 24 and 903 with 32; in the 10 to 30 MiB under
// each, some starts crashed and others drew. The estimate, 240 MiB and
// 16 MiB per thread above what is in use, sits 4 to 25 MiB under each: no
// limit under which every start drew is refused. One thread per core it
// may run on, unless LP_NUM_THREADS says otherwise.
static bool _gl_context_fits() {
	struct rlimit limit;
	if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
		return true;
	}
	unsigned long long pages = 0;
	FILE *statm = fopen("/proc/self/statm", "re");
	if (!statm) {
		return true; // nothing to measure by: the context is tried
	}
	const bool read = fscanf(statm, "%llu", &pages) == 1;
	fclose(statm);
	if (!read) {
		return true;
	}
	const unsigned long long used = pages * (unsigned long long)sysconf(_SC_PAGESIZE);
	// The count read as the driver reads it: any C base (0x20 is 32), the
	// core count when it holds no number, and a negative one taken as
	// unsigned, so the most. Read in base ten, 0x20 gave 0 and the check
	// let through a start the library then crashed in.
	const char *asked = getenv("LP_NUM_THREADS");
	char *end = nullptr;
	long threads = asked ? strtol(asked, &end, 0) : 0;
	if (!asked || end == asked) {
		cpu_set_t cpus;
		threads = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : sysconf(_SC_NPROCESSORS_ONLN);
	} else if (threads < 0) {
		threads = 32;
	}
	threads = CLAMP(threads, 0L, 32L); // the software driver draws with 32 threads at most
	const unsigned long long mib = 1024 * 1024;
	const unsigned long long needed = 240 * mib + (unsigned long long)threads * 16 * mib;
	return (unsigned long long)limit.rlim_cur > used && (unsigned long long)limit.rlim_cur - used >= needed;
}

Error OS_X11::_create_context_and_driver(int p_video_driver) {
	if (!_gl_context_fits()) {
		Memory::out_of_memory(); // set-up ends with the reason and its failure code
	}
	int driver = p_video_driver;
	ContextGL_X11::ContextType type = driver == VIDEO_DRIVER_GLES2 ? ContextGL_X11::CONTEXT_GLES2_COMPATIBLE : ContextGL_X11::CONTEXT_GLES3_COMPATIBLE;
	bool failed = false;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Read anew at every fall-back, as a project may change it.
	auto fallback_allowed = [settings]() -> bool {
		return settings && bool(settings->get("rendering/quality/driver/fallback_to_gles2"));
	};

	gl_context = nullptr;
	while (!gl_context) {
		gl_context = memnew(ContextGL_X11(x11_display, x11_window, type));
		if (gl_context->initialize() == OK) {
			break;
		}
		memdelete(gl_context);
		gl_context = nullptr;
		if (!fallback_allowed() || driver == VIDEO_DRIVER_GLES2) {
			failed = true;
			break;
		}
		driver = VIDEO_DRIVER_GLES2;
		type = ContextGL_X11::CONTEXT_GLES2_COMPATIBLE;
	}

	// The check runs even when no context was made, so its report shows too.
	if (type == ContextGL_X11::CONTEXT_GLES3_COMPATIBLE) {
		if (RasterizerGLES3::is_viable() == OK) {
			RasterizerGLES3::register_config();
			RasterizerGLES3::make_current();
		} else if (fallback_allowed()) {
			driver = VIDEO_DRIVER_GLES2;
			type = ContextGL_X11::CONTEXT_GLES2_COMPATIBLE;
		} else {
			failed = true;
		}
	}
	if (type == ContextGL_X11::CONTEXT_GLES2_COMPATIBLE) {
		if (RasterizerGLES2::is_viable() == OK) {
			RasterizerGLES2::make_current();
		} else {
			failed = true;
		}
	}

	if (failed) {
		alert("Your video card driver does not support any of the supported OpenGL versions.\nPlease update your drivers or if you have a very old or integrated GPU upgrade it.", "Unable to initialize Video driver");
		return ERR_UNAVAILABLE;
	}

	video_driver_index = driver;
	gl_context->set_use_vsync(current_video_mode.use_vsync);
	// The context made the window no larger than it can draw.
	const Vector2i fitted = _fit_window_size(Vector2i(current_video_mode.width, current_video_mode.height));
	_note_window_size(fitted.x, fitted.y);
	return OK;
}

Vector2i OS_X11::_fit_window_size(const Vector2i &p_size) const {
	const Vector2i largest = gl_context->get_max_window_size();
	const Vector2i fitted(CLAMP(p_size.x, 1, largest.x), CLAMP(p_size.y, 1, largest.y));
	if (fitted != p_size) {
		WARN_PRINT("Window size " + itos(p_size.x) + "x" + itos(p_size.y) + " is outside what X and OpenGL allow here (1x1 to " + itos(largest.x) + "x" + itos(largest.y) + "); the window is " + itos(fitted.x) + "x" + itos(fitted.y) + ".");
	}
	return fitted;
}

void OS_X11::finalize() {
	events_thread_done = true;
	// A message to our own window wakes the thread from its wait for events.
	XEvent wake = {};
	wake.xclient.type = ClientMessage;
	wake.xclient.window = events_wake_window;
	wake.xclient.format = 32;
	XSendEvent(x11_display, events_wake_window, False, NoEventMask, &wake);
	XFlush(x11_display);
	// A process out of threads has none; the frame's own drain then takes
	// every event.
	if (events_thread) {
		Thread::wait_to_finish(events_thread);
		memdelete(events_thread);
		events_thread = nullptr;
	}
	XDestroyWindow(x11_display, events_wake_window);
	events_wake_window = 0;
	// Events nobody will handle still hold their XInput2 copies.
	for (unsigned i = 0; i < polled_events.size(); i++) {
		if (polled_events[i].type == GenericEvent) {
			XInputState::free_event_data(polled_events[i].xcookie.data);
		}
	}
	polled_events.clear();
	polled_keys.clear();

	delete_main_loop();
	alsa_midi_driver.close();

	memdelete(joypad);
	joypad = nullptr;
	xinput_state.touch_device_ids.resize(0);
	xinput_state.active_touches.clear();
	memdelete(input);
	input = nullptr;
	custom_cursor_cache.clear();

	server_table_free(FREED_WITH_CONTEXT);

	memdelete(power_manager);
	power_manager = nullptr;

	if (xrandr_handle) {
		dlclose(xrandr_handle);
		xrandr_handle = nullptr;
	}

	XUnmapWindow(x11_display, x11_window);
	XDestroyWindow(x11_display, x11_window);
	memdelete(gl_context);
	gl_context = nullptr;

	for (int i = 0; i < CURSOR_MAX; i++) {
		if (cursors[i] != None) {
			XFreeCursor(x11_display, cursors[i]);
			cursors[i] = None;
		}
		if (cursor_images[i] != nullptr) {
			XcursorImageDestroy(cursor_images[i]);
			cursor_images[i] = nullptr;
		}
	}

	if (xic) {
		XDestroyIC(xic);
		xic = nullptr;
	}
	if (xim) {
		XCloseIM(xim);
		xim = nullptr;
	}

	XCloseDisplay(x11_display);
	x11_display = nullptr;
	x11_window = 0;

	memdelete(events_mutex);
	events_mutex = nullptr;
	cmdline_args.clear();
}

void OS_X11::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
	input->set_main_loop(p_main_loop);
}

void OS_X11::delete_main_loop() {
	if (main_loop) {
		memdelete(main_loop);
	}
	main_loop = nullptr;
	// The input singleton must not deliver to the freed loop.
	if (input) {
		input->set_main_loop(nullptr);
	}
}

String OS_X11::get_name() const {
	return "X11";
}

bool OS_X11::_check_internal_feature_support(const String &p_feature) {
	return p_feature == "pc";
}

void *OS_X11::get_native_handle(int p_handle_type) {
	switch (p_handle_type) {
		case DISPLAY_HANDLE:
			return (void *)x11_display;
		case WINDOW_HANDLE:
			return (void *)x11_window;
		case OPENGL_CONTEXT:
			return gl_context ? gl_context->get_glx_context() : nullptr;
		default:
			return nullptr;
	}
}

void OS_X11::set_window_per_pixel_transparency_enabled(bool p_enabled) {
	if (is_layered_allowed()) {
		layered_window = p_enabled;
	}
}

bool OS_X11::get_window_per_pixel_transparency_enabled() const {
	return is_layered_allowed() && layered_window;
}

void OS_X11::set_context(int p_context) {
	XClassHint *class_hint = XAllocClassHint();
	if (!class_hint) {
		return;
	}
	CharString name_str;
	switch (p_context) {
		case 0:
			class_hint->res_name = (char *)"Quoven_Editor";
			class_hint->res_class = (char *)"Quoven";
			break;
		case 1:
			class_hint->res_name = (char *)"Quoven_ProjectList";
			class_hint->res_class = (char *)"Quoven";
			break;
		case 2: {
			class_hint->res_name = (char *)"Quoven_Engine";
			ProjectSettings *settings = ProjectSettings::get_singleton();
			const String name = settings ? String(settings->get("application/config/name")) : String();
			name_str = name.utf8();
			class_hint->res_class = name.empty() ? (char *)"Quoven_Engine" : (char *)name_str.get_data();
		} break;
		default:
			class_hint->res_name = nullptr;
			class_hint->res_class = (char *)"Quoven";
			break;
	}
	XSetClassHint(x11_display, x11_window, class_hint);
	XFree(class_hint);
}

void OS_X11::make_rendering_thread() {
	gl_context->make_current();
}

void OS_X11::release_rendering_thread() {
	gl_context->release_current();
}

void OS_X11::swap_buffers() {
	gl_context->swap_buffers();
}

void OS_X11::_set_use_vsync(bool p_enable) {
	if (gl_context) {
		gl_context->set_use_vsync(p_enable);
	}
}

void OS_X11::force_process_input() {
	process_xevents();
	joypad->process_joypads();
}

String OS_X11::get_joy_guid(int p_device) const {
	return input ? input->get_joy_guid_remapped(p_device) : String();
}

bool OS_X11::is_joy_known(int p_device) {
	return input && input->is_joy_known(p_device);
}

void OS_X11::alert(const String &p_alert, const String &p_title) {
	DesktopX11::alert(p_alert, p_title);
}

Error OS_X11::shell_open(String p_uri) {
	return DesktopX11::shell_open(p_uri);
}

Error OS_X11::move_to_trash(const String &p_path) {
	return DesktopX11::move_to_trash(p_path);
}

String OS_X11::get_system_dir(SystemDir p_dir) const {
	return DesktopX11::get_system_dir(p_dir);
}

String OS_X11::get_data_path() const {
	return DesktopX11::get_data_path();
}

String OS_X11::get_config_path() const {
	return DesktopX11::get_config_path();
}

String OS_X11::get_cache_path() const {
	return DesktopX11::get_cache_path();
}

String OS_X11::get_unique_id() const {
	return DesktopX11::get_unique_id();
}

OS::PowerState OS_X11::get_power_state() {
	return power_manager ? power_manager->get_power_state() : POWERSTATE_UNKNOWN;
}

int OS_X11::get_power_seconds_left() {
	return power_manager ? power_manager->get_power_seconds_left() : -1;
}

int OS_X11::get_power_percent_left() {
	return power_manager ? power_manager->get_power_percent_left() : -1;
}

OS_X11::OS_X11() {
	AudioDriverManager::add_driver(&pulseaudio_driver);
	AudioDriverManager::add_driver(&alsa_driver);
}

OS_X11::~OS_X11() {
	// A start that failed before finalize could run leaves its lock.
	if (events_mutex) {
		memdelete(events_mutex);
	}
	// The embedded drivers die with this object.
	AudioDriverManager::reset();
}
