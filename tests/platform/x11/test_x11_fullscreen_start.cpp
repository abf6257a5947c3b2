// A start in fullscreen: the boot splash is drawn right after start-up at
// the window size known then, before any frame has read an event. Run on
// the second test display, where the test itself is the window manager and
// makes the window fullscreen only once the game looks at the screen's size
// (as a slow window manager answers after start-up's other steps).

#include "tests/platform/x11/x11_test_support.h"

#include "tests/support/temp_dir.h"

#include <X11/Xatom.h>
#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

class SlowFullscreenManager {
public:
	std::atomic<bool> ready{ false };
	std::atomic<bool> asked{ false }; // the game read the screen's size
	std::atomic<int> width{ 0 }, height{ 0 };

	explicit SlowFullscreenManager(const char *p_display) :
			thread([this, p_display]() { run(p_display); }) {
		wait_until([&]() { return ready.load() || done.load(); });
	}
	~SlowFullscreenManager() {
		stop = true;
		thread.join();
	}

private:
	std::atomic<bool> stop{ false };
	std::atomic<bool> done{ false };
	std::thread thread;

	void run(const char *p_display) {
		Display *d = XOpenDisplay(p_display);
		if (!d) {
			done = true;
			return;
		}
		const Window root = DefaultRootWindow(d);
		XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
		const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
		const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
		const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
		const Atom names[2] = { state, fullscreen };
		XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace, (const unsigned char *)names, 2);
		XSync(d, False);
		ready = true;
		Window target = None;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(X11_WAIT_SECONDS);
		while (!stop && std::chrono::steady_clock::now() < end) {
			while (XPending(d)) {
				XEvent e;
				XNextEvent(d, &e);
				if (e.type == MapRequest) {
					XMapWindow(d, e.xmaprequest.window);
				} else if (e.type == ConfigureRequest) {
					const XConfigureRequestEvent &r = e.xconfigurerequest;
					XWindowChanges changes = {};
					changes.x = r.x;
					changes.y = r.y;
					changes.width = r.width;
					changes.height = r.height;
					changes.border_width = r.border_width;
					XConfigureWindow(d, r.window, r.value_mask & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth), &changes);
				} else if (e.type == ClientMessage && e.xclient.message_type == state && e.xclient.data.l[0] == 1 && Atom(e.xclient.data.l[1]) == fullscreen) {
					target = e.xclient.window;
				}
			}
			if (target != None && asked) {
				XMoveResizeWindow(d, target, 0, 0, width, height);
				target = None;
			}
			XFlush(d);
			struct pollfd pfd = { ConnectionNumber(d), POLLIN, 0 };
			poll(&pfd, 1, 5);
		}
		XDeleteProperty(d, root, supported);
		XCloseDisplay(d);
		done = true;
	}
};

} // namespace

// Read right after the fullscreen request, before the window manager had
// resized the window, the size was the windowed one, and the boot splash
// filled only that corner of the screen until the first frame.
TEST(X11StartUpAlone, AFullscreenStartKnowsTheScreenSizeForTheBootSplash) {
	const char *multi = getenv("QV_X11_MULTI_DISPLAY");
	if (!multi) {
		GTEST_SKIP() << "QV_X11_MULTI_DISPLAY names no second display";
	}
	ScopedEnv display("DISPLAY", multi);
	XInitThreads();
	SlowFullscreenManager manager(multi);
	ASSERT_TRUE(manager.ready.load());
	x11_os()->on_screen_size = [&](const Size2 &p_size) {
		manager.width = int(p_size.width);
		manager.height = int(p_size.height);
		manager.asked = true;
	};
	OS::VideoMode mode(200, 150);
	mode.fullscreen = true;
	const Error err = x11_os()->initialize(mode, OS::VIDEO_DRIVER_GLES3, -1);
	x11_os()->on_screen_size = nullptr;
	ASSERT_EQ(err, OK);
	const Size2 screen = x11_os()->get_screen_size(x11_os()->get_current_screen());
	EXPECT_EQ(screen, Size2(800, 600));
	EXPECT_EQ(x11_os()->get_window_size(), screen);
	x11_os()->finalize();
}

} // namespace QV_TEST_UNIT
