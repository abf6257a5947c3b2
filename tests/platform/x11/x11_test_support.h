#ifndef QV_X11_TEST_SUPPORT_H
#define QV_X11_TEST_SUPPORT_H

// What the X11 tests share: the platform object they run (OS_X11 with a
// clock a test may freeze), a view of its private state, a main loop that
// records what reaches it, a second client connection to act as the other
// side (window manager requests, clipboard owners, drag sources), the
// external peers (xdotool, xclip) and bounded waits for the asynchronous
// X server and event thread.
//
// The tests run under the display of the test command, with openbox as the
// window manager; every wait ends after a few seconds with a failure rather
// than hanging.

#include <gtest/gtest.h>

#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "platform/x11/os_x11.h"
#include "servers/redoru_rezize.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// OS_X11 whose millisecond clock a test can set (double-click timing).
// Atomics: the audio driver's thread reads the clock while a test sets it.
class X11TestOS : public OS_X11 {
public:
	std::atomic<bool> fake_clock{ false };
	std::atomic<uint64_t> fake_usec{ 0 };

	uint64_t get_ticks_usec() const override { return fake_clock ? fake_usec.load() : OS_X11::get_ticks_usec(); }

	// While set, each get_window_position call notes whether the window then
	// carried the compositor hint set_wm_fullscreen writes just after its
	// fullscreen request (on which side of the request the position was
	// read), and each set_window_position call its position.
	bool note_window_position = false;
	mutable std::vector<bool> position_reads_after_fullscreen_request;
	std::vector<Point2> position_moves;
	Point2 get_window_position() const override;
	void set_window_position(const Point2 &p_position) override;

	// While set, called with each answer of get_screen_size.
	std::function<void(const Size2 &)> on_screen_size;
	Size2 get_screen_size(int p_screen = -1) const override;
};

X11TestOS *x11_os();

// The tests' view of OS_X11's private state.
class X11TestAccess {
public:
	static Display *display() { return x11_os()->x11_display; }
	static Window window() { return x11_os()->x11_window; }
	static XInputState &xinput() { return x11_os()->xinput_state; }
	static RedoruRezize *visual_server() { return RedoruRezize::get_singleton(); }
	static ContextGL_X11 *gl_context() { return x11_os()->gl_context; }
	static Vector2 windowed_position() { return x11_os()->windowed_position; }
	static Cursor cursor(int p_shape) { return x11_os()->cursors[p_shape]; }
	static bool has_custom_cursor(int p_shape) { return x11_os()->custom_cursor_cache.has(OS::CursorShape(p_shape)); }
	static int dnd_version() { return x11_os()->dnd_version; }
	// None while no drag offers a file list, as before any drag.
	static Atom &dnd_requested_type() { return x11_os()->dnd_requested_type; }
	// None on a display where no client has made WM_DELETE_WINDOW yet.
	static Atom &wm_delete_atom() { return x11_os()->wm_delete_atom; }
	static bool window_maximize_check(const char *p_property) { return x11_os()->window_maximize_check(p_property); }
	// Queues events as the event thread would have drained them.
	static void queue_events(const std::vector<XEvent> &p_events);
};

// Records every input event, notification and dropped file list.
class RecordingMainLoop : public MainLoop {
	QVCLASS(RecordingMainLoop, MainLoop);

public:
	std::vector<Ref<InputEvent>> events;
	std::vector<int> notifications;
	std::vector<Vector<String>> drops;

	void _notification(int p_what) { notifications.push_back(p_what); }
	void input_event(const Ref<InputEvent> &p_event) override { events.push_back(p_event); }
	void drop_files(const Vector<String> &p_files, int p_from_screen = 0) override { drops.push_back(p_files); }

	bool has_notification(int p_what) const;
	// The events of one class, in order.
	template <class T>
	std::vector<Ref<T>> of() const {
		std::vector<Ref<T>> out;
		for (const Ref<InputEvent> &e : events) {
			Ref<T> t = e;
			if (t.is_valid()) {
				out.push_back(t);
			}
		}
		return out;
	}
};

// A second client connection of the test.
class PeerClient {
public:
	Display *display = nullptr;

	// A window of the peer (unmapped unless asked), for selections and drags.
	Window create_window(bool p_map = false);
	Atom atom(const char *p_name) { return XInternAtom(display, p_name, False); }
	// The property of a window as 32-bit items (longs) or bytes; empty when absent.
	std::vector<long> property_longs(Window p_window, const char *p_name);
	std::string property_bytes(Window p_window, const char *p_name);
	// The centre pixel of a window as 0xRRGGBB.
	uint32_t pixel(Window p_window, int p_x, int p_y);
	// Sends a 32-bit client message to p_target.
	void send_client_message(Window p_target, Atom p_type, const long p_data[5]);

	PeerClient();
	~PeerClient();
};

// Runs a program found at configure time with an argument vector; its exit
// code, its output in r_output.
int run_tool(const char *p_path, const std::vector<std::string> &p_args, std::string *r_output = nullptr);

// Starts xclip owning a selection ("clipboard" or "primary") with p_text
// (under p_target when given) until it is killed by the returned id; waits
// until it owns it.
OS::ProcessID own_selection_with_xclip(const char *p_selection, const char *p_text, const char *p_target = nullptr);
// How long a wait below may take by default: the bound only ends a wait that
// already failed, and a loaded machine may keep the X server or the window
// manager from running for seconds.
const int X11_WAIT_SECONDS = 20;
// Handles X events until p_done is true or p_seconds passed; whether it is.
bool pump_until(const std::function<bool()> &p_done, int p_seconds = X11_WAIT_SECONDS);
// Polls p_done (without handling events) the same way.
bool wait_until(const std::function<bool()> &p_done, int p_seconds = X11_WAIT_SECONDS);
// Runs p_try (one whole try, its own wait included) again and again until it
// returns true or p_seconds passed; whether it did.
bool try_until(const std::function<bool()> &p_try, int p_seconds);
// Gives the game window the input focus and waits for the focus event.
void focus_game_window();

// Start-up begins an audio driver whose mixing thread calls into the OS
// object; the audio server that stops it in a game is not part of these
// tests, so they stop every driver before the OS object goes away (or is
// set up again).
void finish_audio_drivers();

// Starts the platform on the test display for a suite and stops it after;
// each test gets a fresh recording main loop.
class X11Suite : public testing::Test {
protected:
	static OS::VideoMode suite_mode();
	static void start(const OS::VideoMode &p_mode, int p_driver = OS::VIDEO_DRIVER_GLES3);
	static void stop();
	static void SetUpTestSuite() { start(suite_mode()); }
	static void TearDownTestSuite() { stop(); }
	void SetUp() override;
	void TearDown() override;

	RecordingMainLoop *loop = nullptr; // owned by the OS
};

#endif // QV_X11_TEST_SUPPORT_H
