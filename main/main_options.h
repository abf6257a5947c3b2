#ifndef QV_MAIN_OPTIONS_H
#define QV_MAIN_OPTIONS_H

// The command line of the run-time: the arguments as set-up phase one reads
// them, and the requests they leave for its later steps.
//
// An option matches only as the whole argument, letters in the given case;
// an option with a value takes the next argument, whatever it looks like.
// Every argument no option claims is a main argument, handed to the OS for
// Main::start. Options only record requests here or in the start-up state
// (main/main_state.h), the OS and the Engine; the later set-up steps act on
// them. Main thread, set-up phase one only.

#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"

// The working state of set-up phase one; gone when it returns.
struct MainOptions {
	List<String> args; // after the executable path, prepared
	List<String> main_args; // the arguments no option claimed, in order
	String video_driver; // empty until requested
	String audio_driver;
	String tablet_driver;
	String project_path = ".";
	bool upwards = false;
	String debug_mode; // empty, "local" or "remote"
	String debug_host; // host ":" port
	bool skip_breakpoints = false;
	String main_pack;
	bool quiet_stdout = false;
	int render_thread_mode = -1; // -1 until requested
	String remotefs; // host[":" port]
	String remotefs_pass; // never printed
	Vector<String> breakpoints; // source ":" line
	bool resolution_forced = false; // "--resolution" decides the window size
	bool vsync_via_compositor_forced = false; // one of the two vsync-via-compositor options was given
};

// Converts each argument from UTF-8, strips its edges and turns every "%20"
// into a blank, appending the results to r_args.
void main_options_prepare_arguments(int p_argc, char *p_argv[], List<String> &r_args);

// Reads the options of p_options.args. OK; FAILED after an option printed
// its message, and after "--help" or "--version" (the first ends the
// reading with the help request set, the second prints the version line).
Error main_options_read(MainOptions &p_options);

// Whether a window size is above 0 both ways; false after the message of
// "--resolution", naming the size as p_text ("WxH") gives it.
bool main_options_check_resolution(const String &p_text, int p_width, int p_height);

#endif // QV_MAIN_OPTIONS_H
