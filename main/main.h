#ifndef QV_MAIN_H
#define QV_MAIN_H

// Main: start-up and shutdown of the run-time, driven by the process entry.

#include "core/base/typedefs.h"

class Main {
public:
	// Draw the next frame even when nothing changed (set on Expose).
	static bool force_redraw_requested;

	// The full version text: the build's version, plus "." and the first 9
	// characters of the source revision when the build has one.
	static const char *get_full_version_string();

	// Set-up phase one: platform core, core types and the command line.
	// Any failure, and --version, ends it with ERR_INVALID_PARAMETER after
	// undoing what it did; the process then exits with code 255.
	static Error setup(const char *p_execpath, int p_argc, char *p_argv[]);
	// Undoes a successful setup.
	static void cleanup();
};

#endif // QV_MAIN_H
