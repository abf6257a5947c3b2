// The X11 event pump's cost per frame: one batch with nothing queued and one
// with 1,000 pointer motions the event thread already drained, beside a
// plain Xlib loop draining the same 1,000 motions of its own connection
// with XPending/XNextEvent. Needs a display (scripts/bench_x11.sh starts
// one); without one it says so and runs nothing.

#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "core/register_core_types.h"
#include "platform/x11/os_x11.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

static const int MOTIONS = 1000;

// The pump's private queue, reached as the tests reach it.
class X11TestAccess {
public:
	static void queue(OS_X11 *p_os, const XEvent &p_event, int p_count) {
		MutexLock lock(p_os->events_mutex);
		for (int i = 0; i < p_count; i++) {
			p_os->polled_events.push_back(p_event);
		}
	}
	static Window window(OS_X11 *p_os) { return p_os->x11_window; }
	static Display *display(OS_X11 *p_os) { return p_os->x11_display; }
};

static OS_X11 *os() {
	return static_cast<OS_X11 *>(OS::get_singleton());
}

static XEvent _motion(Display *p_display, Window p_window, int p_i) {
	XEvent e = {};
	e.xmotion.type = MotionNotify;
	e.xmotion.display = p_display;
	e.xmotion.window = p_window;
	e.xmotion.x = 10 + p_i % 100;
	e.xmotion.y = 20;
	e.xmotion.same_screen = True;
	return e;
}

static void BM_PumpNoEvents(benchmark::State &state) {
	for (auto _ : state) {
		os()->process_xevents();
	}
}
BENCHMARK(BM_PumpNoEvents);

static void BM_Pump1000Motions(benchmark::State &state) {
	const XEvent motion = _motion(X11TestAccess::display(os()), X11TestAccess::window(os()), 0);
	for (auto _ : state) {
		state.PauseTiming();
		X11TestAccess::queue(os(), motion, MOTIONS);
		state.ResumeTiming();
		os()->process_xevents();
	}
	state.SetItemsProcessed(state.iterations() * MOTIONS);
}
BENCHMARK(BM_Pump1000Motions);

// The standard: a client draining its own queue of the same events.
static void BM_XlibDrain1000Motions(benchmark::State &state) {
	Display *display = XOpenDisplay(nullptr);
	const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
	XSelectInput(display, window, PointerMotionMask);
	for (auto _ : state) {
		state.PauseTiming();
		for (int i = 0; i < MOTIONS; i++) {
			XEvent e = _motion(display, window, i);
			XPutBackEvent(display, &e);
		}
		state.ResumeTiming();
		XEvent e;
		int drained = 0;
		while (XPending(display)) {
			XNextEvent(display, &e);
			drained++;
		}
		benchmark::DoNotOptimize(drained);
	}
	state.SetItemsProcessed(state.iterations() * MOTIONS);
	XDestroyWindow(display, window);
	XCloseDisplay(display);
}
BENCHMARK(BM_XlibDrain1000Motions);

int main(int argc, char **argv) {
	OS_X11 platform;
	platform.initialize_core();
	register_core_types();
	register_core_singletons();
	Thread::_set_main_id(Thread::get_caller_id());
	int result = 0;
	{
		ProjectSettings settings;
		if (platform.initialize(OS::VideoMode(320, 240), OS::VIDEO_DRIVER_GLES3, -1) != OK) {
			printf("x11_events_bench: no display to run on\n");
		} else {
			benchmark::Initialize(&argc, argv);
			if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
				result = 1;
			} else {
				qv_bench_run_with_ratios();
			}
			benchmark::Shutdown();
			platform.finalize();
		}
	}
	unregister_core_types();
	platform.finalize_core();
	return result;
}

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_Pump1000Motions", "BM_XlibDrain1000Motions");
