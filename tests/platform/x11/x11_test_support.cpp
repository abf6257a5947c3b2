/*
 * Drives the real platform object for the X11 tests and observes it from outside. The suite starts
 * the platform once, and SetUp and TearDown give each test its own main loop on it. Tests feed it
 * through queued events, tools run as child processes, or a peer's own display connection, and
 * then wait. pump_until builds on wait_until and handles X events before each check, while
 * wait_until alone leaves them queued. Because the peer is a separate connection, its requests are
 * followed by XSync where another client or a later read depends on them.
 */
#include "tests/platform/x11/x11_test_support.h"

#include "servers/audio_server.h"

#include "core/config/project_settings.h"

#include <X11/Xatom.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <X11/Xutil.h>

// Waits poll this far apart until their time is up (by the clock, not a
// count of polls, which a slow check or a loaded machine stretches).
static const uint32_t WAIT_POLL_USEC = 2000;

// The downcast is unchecked; it holds because the test program's main creates an X11TestOS as its
// platform object.
X11TestOS *x11_os() {
	return static_cast<X11TestOS *>(OS::get_singleton());
}

Point2 X11TestOS::get_window_position() const {
	if (note_window_position) {
		// A round trip: every request sent before it has been applied.
		Display *display = X11TestAccess::display();
		Atom type = None;
		int format = 0;
		unsigned long count = 0, remaining = 0;
		unsigned char *data = nullptr;
		bool bypass = false;
		// Asks for a single 32-bit item. Xlib hands format 32 data out as an array of long, so it
		// is read as a long even where long has 64 bits. An absent property is noted as false.
		if (XGetWindowProperty(display, X11TestAccess::window(), XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False), 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success && data) {
			bypass = format == 32 && count == 1 && reinterpret_cast<long *>(data)[0] == 1;
		}
		if (data) {
			XFree(data);
		}
		position_reads_after_fullscreen_request.push_back(bypass);
	}
	return OS_X11::get_window_position();
}

void X11TestOS::set_window_position(const Point2 &p_position) {
	if (note_window_position) {
		position_moves.push_back(p_position);
	}
	OS_X11::set_window_position(p_position);
}

Size2 X11TestOS::get_screen_size(int p_screen) const {
	const Size2 size = OS_X11::get_screen_size(p_screen);
	// Called after the size was read, so whatever the callback changes, the caller still gets the
	// earlier answer.
	if (on_screen_size) {
		on_screen_size(size);
	}
	return size;
}

void X11TestAccess::queue_events(const std::vector<XEvent> &p_events) {
	// Holds the mutex for the whole batch. Each key press or release also adds one looked-up entry
	// to polled_keys, in event order, so the two queues stay in step: motion, press, release gives
	// three events and two keys.
	MutexLock lock(x11_os()->events_mutex);
	for (const XEvent &e : p_events) {
		x11_os()->polled_events.push_back(e);
		if (e.type == KeyPress || e.type == KeyRelease) {
			x11_os()->polled_keys.push_back(x11_os()->_look_up_key(e.xkey));
		}
	}
}

bool RecordingMainLoop::has_notification(int p_what) const {
	for (int n : notifications) {
		if (n == p_what) {
			return true;
		}
	}
	return false;
}

PeerClient::PeerClient() {
	display = XOpenDisplay(nullptr);
}

PeerClient::~PeerClient() {
	if (display) {
		XCloseDisplay(display);
	}
}

Window PeerClient::create_window(bool p_map) {
	Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
	if (p_map) {
		XMapWindow(display, w);
	}
	// The window id may be used from another connection only once the server has handled the
	// creation.
	XSync(display, False);
	return w;
}

std::vector<long> PeerClient::property_longs(Window p_window, const char *p_name) {
	Atom type;
	int format;
	unsigned long len, remaining;
	unsigned char *data = nullptr;
	std::vector<long> out;
	XSync(display, False);
	if (XGetWindowProperty(display, p_window, atom(p_name), 0, 1 << 24, False, AnyPropertyType, &type, &format, &len, &remaining, &data) == Success && data) {
		// Another format gives an empty result, just as an absent property does.
		if (format == 32) {
			out.assign((long *)data, (long *)data + len);
		}
		XFree(data);
	}
	return out;
}

std::string PeerClient::property_bytes(Window p_window, const char *p_name) {
	Atom type;
	int format;
	unsigned long len, remaining;
	unsigned char *data = nullptr;
	std::string out;
	XSync(display, False);
	if (XGetWindowProperty(display, p_window, atom(p_name), 0, 1 << 20, False, AnyPropertyType, &type, &format, &len, &remaining, &data) == Success && data) {
		if (format == 8) {
			out.assign((const char *)data, len);
		}
		XFree(data);
	}
	return out;
}

uint32_t PeerClient::pixel(Window p_window, int p_x, int p_y) {
	XSync(display, False);
	XImage *image = XGetImage(display, p_window, p_x, p_y, 1, 1, AllPlanes, ZPixmap);
	if (!image) {
		// Cannot be mistaken for a colour, since real results are masked to 24 bits.
		return 0xdeadbeef;
	}
	const uint32_t value = uint32_t(XGetPixel(image, 0, 0)) & 0xffffff;
	XDestroyImage(image);
	return value;
}

void PeerClient::send_client_message(Window p_target, Atom p_type, const long p_data[5]) {
	XEvent ev = {};
	ev.xclient.type = ClientMessage;
	ev.xclient.window = p_target;
	ev.xclient.message_type = p_type;
	ev.xclient.format = 32;
	for (int i = 0; i < 5; i++) {
		ev.xclient.data.l[i] = p_data[i];
	}
	// With an empty event mask the server delivers the event to the client that created p_target.
	XSendEvent(display, p_target, False, NoEventMask, &ev);
	XSync(display, False);
}

OS::ProcessID own_selection_with_xclip(const char *p_selection, const char *p_text, const char *p_target) {
	const std::string file = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/qv_clip_" + std::to_string(getpid());
	// The temporary stream is closed at the end of this statement, so the text is in the file
	// before xclip starts.
	std::ofstream(file) << p_text;
	List<String> args;
	for (const char *a : { "-quiet", "-selection", p_selection, "-i", file.c_str() }) {
		args.push_back(a);
	}
	if (p_target) {
		args.push_back("-t");
		args.push_back(p_target);
	}
	OS::ProcessID pid = 0;
	// Does not wait for xclip to exit. Its -quiet option keeps it in the foreground, so the
	// returned id is that of the process holding the selection.
	x11_os()->execute(QV_XCLIP, args, false, &pid);
	PeerClient peer;
	const Atom selection = peer.atom(strcmp(p_selection, "primary") == 0 ? "PRIMARY" : "CLIPBOARD");
	EXPECT_TRUE(wait_until([&]() {
		const Window owner = XGetSelectionOwner(peer.display, selection);
		return owner != None && owner != X11TestAccess::window();
	}));
	return pid;
}

int run_tool(const char *p_path, const std::vector<std::string> &p_args, std::string *r_output) {
	List<String> args;
	for (const std::string &a : p_args) {
		String s;
		s.parse_utf8(a.c_str());
		args.push_back(s);
	}
	String output;
	int exit_code = -1;
	// A peer that waits for an answer that never comes gives up after 10 s.
	args.push_front(p_path);
	// Pushed last to land in front: timeout gets 10, then the program, then its arguments. When
	// the time runs out, timeout exits with 124 instead of the program's own code.
	args.push_front("10");
	x11_os()->execute("/usr/bin/timeout", args, true, nullptr, r_output ? &output : nullptr, &exit_code);
	if (r_output) {
		*r_output = output.utf8().get_data();
	}
	return exit_code;
}

bool wait_until(const std::function<bool()> &p_done, int p_seconds) {
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(p_seconds);
	while (std::chrono::steady_clock::now() < end) {
		if (p_done()) {
			return true;
		}
		OS::get_singleton()->delay_usec(WAIT_POLL_USEC);
	}
	// One last check, for a condition that came true during the final sleep; with p_seconds 0 it
	// is the only one.
	return p_done();
}

bool try_until(const std::function<bool()> &p_try, int p_seconds) {
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(p_seconds);
	// Tries at least once and looks at the clock only after a failed try, so the total may exceed
	// p_seconds by the length of one try. There is no sleep in between; p_try brings its own wait.
	while (!p_try()) {
		if (std::chrono::steady_clock::now() >= end) {
			return false;
		}
	}
	return true;
}

bool pump_until(const std::function<bool()> &p_done, int p_seconds) {
	return wait_until([&]() {
		x11_os()->process_xevents();
		return p_done();
	}, p_seconds);
}

void focus_game_window() {
	run_tool(QV_XDOTOOL, { "windowactivate", "--sync", std::to_string(X11TestAccess::window()) });
	EXPECT_TRUE(pump_until([]() { return x11_os()->is_window_focused(); }));
}

void finish_audio_drivers() {
	for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
		AudioDriverManager::get_driver(i)->finish();
	}
}

OS::VideoMode X11Suite::suite_mode() {
	return OS::VideoMode(320, 240);
}

// Whether the suite's platform is up: without a display (or a GL context)
// every test of the suite fails at once, and nothing is finalized.
static bool suite_started = false;

void X11Suite::start(const OS::VideoMode &p_mode, int p_driver) {
	suite_started = x11_os()->initialize(p_mode, p_driver, -1) == OK;
	ASSERT_TRUE(suite_started) << "the X11 platform did not start (DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "") << ")";
}

void X11Suite::stop() {
	if (suite_started) {
		x11_os()->finalize();
		finish_audio_drivers();
		suite_started = false;
	}
}

void X11Suite::SetUp() {
	if (!suite_started) {
		GTEST_FAIL() << "the X11 platform did not start";
	}
	loop = memnew(RecordingMainLoop);
	// Set before the pump below, so that leftover events land in this loop and can be cleared from
	// it.
	x11_os()->set_main_loop(loop);
	// What earlier tests left queued belongs to them.
	x11_os()->process_xevents();
	loop->events.clear();
	loop->notifications.clear();
}

void X11Suite::TearDown() {
	// GoogleTest calls TearDown even after SetUp failed, and then there is no platform to reset.
	if (!suite_started) {
		return;
	}
	x11_os()->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
	// Deletes whichever main loop is set by now, which in a scene suite is the tree; loop must not
	// be used after this.
	x11_os()->delete_main_loop();
	x11_os()->fake_clock = false;
}
