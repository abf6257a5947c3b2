#ifndef QV_MAIN_H
#define QV_MAIN_H

// Main: the process entry's driver. It turns the command line and the
// project into a configured engine in two set-up phases, starts the main
// loop, runs one frame at a time for the platform's run loop and takes
// everything down again at the end.
//
// Order, once per process, on the main thread: setup (phase one, then phase
// two) -> start -> the platform's run loop calling iteration per frame ->
// cleanup. A failed setup undoes itself and the process ends with exit code
// 255 without cleanup; cleanup refuses to run unless setup succeeded.
//
// The start-up module owns everything it creates (main/main_state.h); the
// OS object belongs to the process entry and outlives it all.

#include "core/base/error_list.h"
#include "core/base/typedefs.h"

struct MainOptions;
struct MainTestAccess;

class Main {
	friend struct MainTestAccess;

	static uint32_t frames; // frames counted since the last frame-rate report
	static uint32_t frame; // microseconds counted towards the next report
	static uint64_t last_ticks; // the clock at the previous frame's start, µs; 0 at process start

	// Set-up one's steps that write the OS's own flags (hi-DPI, vsync,
	// tablet driver, transparency, energy saving, render thread mode).
	static void _setup_os_flags(const MainOptions &p_options);
	// The project's boot splash, or the built-in one.
	static void _show_boot_splash();
	static Error setup2();

public:
	// Draw the next frame even when nothing changed (set on Expose).
	static bool force_redraw_requested;

	// The full version text: the build's version, plus "." and the first 9
	// characters of the source revision when the build has one.
	static const char *get_full_version_string();
	// Writes the help text for the executable p_binary to standard output.
	static void print_help(const char *p_binary);

	// Both set-up phases. OK; ERR_INVALID_PARAMETER when phase one failed
	// (also after --help and --version); else phase two's error.
	static Error setup(const char *p_execpath, int p_argc, char *p_argv[]);
	// Creates the main loop (and for a scene tree its autoloads and scene)
	// and hands it to the OS; false: nothing to run.
	static bool start();
	// One frame; true when the run loop must end.
	static bool iteration();
	// Takes down what a successful setup made.
	static void cleanup();
};

#endif // QV_MAIN_H
