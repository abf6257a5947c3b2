// The command line: the option table, the help text and the version text.

#include "main/main_options.h"

#include "core/base/version.h"
#include "core/string/print_string.h"
#include "core/os/engine.h"
#include "main/main.h"
#include "main/main_state.h"

typedef MainState S;

/* Driver lists */

// The names of p_count drivers, each in single quotes, separated by ", " or,
// with p_and, by " and " before the last one.
template <class F>
static String _driver_list(int p_count, F p_name_at, bool p_and) {
	String list;
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			list += (p_and && i == p_count - 1) ? " and " : ", ";
		}
		list += "'" + p_name_at(i) + "'";
	}
	return list;
}

static String _audio_driver_name(int p_index) {
	return OS::get_singleton()->get_audio_driver_name(p_index);
}

static String _video_driver_name(int p_index) {
	return OS::get_singleton()->get_video_driver_name(p_index);
}

static String _tablet_driver_name(int p_index) {
	return OS::get_singleton()->get_tablet_driver_name(p_index);
}

template <class F>
static bool _is_listed(const String &p_name, int p_count, F p_name_at) {
	for (int i = 0; i < p_count; i++) {
		if (p_name == p_name_at(i)) {
			return true;
		}
	}
	return false;
}

static bool _refuse(const String &p_message) {
	OS::get_singleton()->print("%s", p_message.utf8().get_data());
	return false;
}

/* The options */

// Records one option; false ends set-up one (after the option's message,
// the version line, or with the help request set).
typedef bool (*OptionApply)(MainOptions &r_options, const String &p_value);

struct OptionRow {
	const char *names[3]; // the spellings; unused ones null
	const char *missing; // message when the value is missing; null for an option without one
	OptionApply apply;
};

// Takes a driver name the OS lists, or refuses it with the list.
template <class F>
static bool _take_driver(const char *p_kind, const String &p_value, int p_count, F p_name_at, String &r_driver) {
	if (!_is_listed(p_value, p_count, p_name_at)) {
		return _refuse(String("Unknown ") + p_kind + " driver '" + p_value + "', aborting.\nValid options are " + _driver_list(p_count, p_name_at, true) + ".\n");
	}
	r_driver = p_value;
	return true;
}

static bool _audio_driver(MainOptions &r_options, const String &p_value) {
	return _take_driver("audio", p_value, OS::get_singleton()->get_audio_driver_count(), _audio_driver_name, r_options.audio_driver);
}

static bool _video_driver(MainOptions &r_options, const String &p_value) {
	return _take_driver("video", p_value, OS::get_singleton()->get_video_driver_count(), _video_driver_name, r_options.video_driver);
}

static bool _tablet_driver(MainOptions &r_options, const String &p_value) {
	if (!_is_listed(p_value, OS::get_singleton()->get_tablet_driver_count(), _tablet_driver_name)) {
		return _refuse("Unknown tablet driver '" + p_value + "', aborting.\n");
	}
	r_options.tablet_driver = p_value;
	return true;
}

static bool _resolution(MainOptions &r_options, const String &p_value) {
	if (p_value.find("x") == -1) {
		return _refuse("Invalid resolution '" + p_value + "', it should be e.g. '1280x720'.\n");
	}
	const int width = p_value.get_slicec('x', 0).to_int();
	const int height = p_value.get_slicec('x', 1).to_int();
	if (!main_options_check_resolution(p_value, width, height)) {
		return false;
	}
	S::video_mode.width = width;
	S::video_mode.height = height;
	r_options.resolution_forced = true;
	return true;
}

bool main_options_check_resolution(const String &p_text, int p_width, int p_height) {
	if (p_width <= 0 || p_height <= 0) {
		return _refuse("Invalid resolution '" + p_text + "', width and height must be above 0.\n");
	}
	return true;
}

static bool _position(MainOptions &r_options, const String &p_value) {
	if (p_value.find(",") == -1) {
		return _refuse("Invalid position '" + p_value + "', it should be e.g. '80,128'.\n");
	}
	S::init_custom_pos = Vector2(p_value.get_slicec(',', 0).to_int(), p_value.get_slicec(',', 1).to_int());
	S::init_use_custom_pos = true;
	return true;
}

static bool _render_thread(MainOptions &r_options, const String &p_value) {
	static const char *const modes[] = { "unsafe", "safe", "separate" }; // by render thread mode
	for (int i = 0; i < 3; i++) {
		if (p_value == modes[i]) {
			r_options.render_thread_mode = i;
		}
	}
	return true;
}

// A directory that cannot be entered is searched as the project path.
static void _enter_project_dir(MainOptions &r_options, const String &p_dir) {
	if (OS::get_singleton()->set_cwd(p_dir) != OK) {
		r_options.project_path = p_dir;
	}
}

static bool _remote_debug(MainOptions &r_options, const String &p_value) {
	if (p_value.find(":") == -1) {
		return _refuse("Invalid debug host address, it should be of the form <host/IP>:<port>.\n");
	}
	r_options.debug_mode = "remote";
	r_options.debug_host = p_value;
	return true;
}

// In the order of the tests; the first match decides.
static const OptionRow option_table[] = {
	{ { "-h", "--help", "/?" }, nullptr, [](MainOptions &, const String &) {
		 S::show_help = true;
		 return false;
	 } },
	{ { "--version" }, nullptr, [](MainOptions &, const String &) {
		 OS::get_singleton()->print("%s\n", Main::get_full_version_string());
		 return false;
	 } },
	{ { "-v", "--verbose" }, nullptr, [](MainOptions &, const String &) {
		 OS::get_singleton()->set_stdout_verbose(true);
		 return true;
	 } },
	{ { "--quiet" }, nullptr, [](MainOptions &r, const String &) { return r.quiet_stdout = true; } },
	{ { "--audio-driver" }, "Missing audio driver argument, aborting.\n", _audio_driver },
	{ { "--video-driver" }, "Missing video driver argument, aborting.\n", _video_driver },
	{ { "-f", "--fullscreen" }, nullptr, [](MainOptions &, const String &) { return S::init_fullscreen = true; } },
	{ { "-m", "--maximized" }, nullptr, [](MainOptions &, const String &) { return S::init_maximized = S::video_mode.maximized = true; } },
	{ { "-w", "--windowed" }, nullptr, [](MainOptions &, const String &) { return S::init_windowed = true; } },
	{ { "-t", "--always-on-top" }, nullptr, [](MainOptions &, const String &) { return S::init_always_on_top = true; } },
	{ { "--resolution" }, "Missing resolution argument, aborting.\n", _resolution },
	{ { "--position" }, "Missing position argument, aborting.\n", _position },
	{ { "--low-dpi" }, nullptr, [](MainOptions &, const String &) { return S::force_lowdpi = true; } },
	{ { "--no-window" }, nullptr, [](MainOptions &, const String &) {
		 OS::get_singleton()->set_no_window_mode(true);
		 return true;
	 } },
	{ { "--tablet-driver" }, "Missing tablet driver argument, aborting.\n", _tablet_driver },
	{ { "--enable-vsync-via-compositor" }, nullptr, [](MainOptions &r, const String &) {
		 S::video_mode.vsync_via_compositor = true;
		 return r.vsync_via_compositor_forced = true;
	 } },
	{ { "--disable-vsync-via-compositor" }, nullptr, [](MainOptions &r, const String &) {
		 S::video_mode.vsync_via_compositor = false;
		 return r.vsync_via_compositor_forced = true;
	 } },
	{ { "--profiling" }, nullptr, [](MainOptions &, const String &) { return S::use_debug_profiler = true; } },
	{ { "-l", "--language" }, "Missing language argument, aborting.\n", [](MainOptions &, const String &p_value) {
		 S::locale = p_value;
		 return true;
	 } },
	{ { "--remote-fs" }, "Missing remote filesystem address, aborting.\n", [](MainOptions &r, const String &p_value) {
		 r.remotefs = p_value;
		 return true;
	 } },
	{ { "--remote-fs-password" }, "Missing remote filesystem password, aborting.\n", [](MainOptions &r, const String &p_value) {
		 r.remotefs_pass = p_value;
		 return true;
	 } },
	{ { "--render-thread" }, "Missing render thread mode argument, aborting.\n", _render_thread },
	{ { "--path" }, "Missing relative or absolute path, aborting.\n", [](MainOptions &r, const String &p_value) {
		 _enter_project_dir(r, p_value);
		 return true;
	 } },
	{ { "-u", "--upwards" }, nullptr, [](MainOptions &r, const String &) { return r.upwards = true; } },
	{ { "-q", "--quit" }, nullptr, [](MainOptions &, const String &) { return S::auto_quit = true; } },
	{ { "-b", "--breakpoints" }, "Missing list of breakpoints, aborting.\n", [](MainOptions &r, const String &p_value) {
		 r.breakpoints = p_value.split(",");
		 return true;
	 } },
	{ { "--frame-delay" }, "Missing frame delay argument, aborting.\n", [](MainOptions &, const String &p_value) {
		 S::frame_delay = p_value.to_int();
		 return true;
	 } },
	{ { "--time-scale" }, "Missing time scale argument, aborting.\n", [](MainOptions &, const String &p_value) {
		 S::engine->set_time_scale((float)p_value.to_double());
		 return true;
	 } },
	{ { "--main-pack" }, "Missing path to main pack file, aborting.\n", [](MainOptions &r, const String &p_value) {
		 r.main_pack = p_value;
		 return true;
	 } },
	{ { "-d", "--debug" }, nullptr, [](MainOptions &r, const String &) {
		 r.debug_mode = "local";
		 OS::get_singleton()->set_stdout_debug(true);
		 return true;
	 } },
	{ { "--remote-debug" }, "Missing remote debug host address, aborting.\n", _remote_debug },
	{ { "--allow_focus_steal_pid" }, "Missing editor PID argument, aborting.\n", [](MainOptions &, const String &p_value) {
		 S::allow_focus_steal_pid = p_value.to_int64();
		 return true;
	 } },
	{ { "--disable-render-loop" }, nullptr, [](MainOptions &, const String &) { return S::disable_render_loop = true; } },
	{ { "--fixed-fps" }, "Missing fixed-fps argument, aborting.\n", [](MainOptions &, const String &p_value) {
		 S::fixed_fps = p_value.to_int();
		 return true;
	 } },
	{ { "--print-fps" }, nullptr, [](MainOptions &, const String &) { return S::print_fps = true; } },
	{ { "--disable-crash-handler" }, nullptr, [](MainOptions &, const String &) {
		 OS::get_singleton()->disable_crash_handler();
		 return true;
	 } },
	{ { "--skip-breakpoints" }, nullptr, [](MainOptions &r, const String &) { return r.skip_breakpoints = true; } },
};

static const OptionRow *_find_option(const String &p_arg) {
	for (const OptionRow &row : option_table) {
		for (const char *name : row.names) {
			if (name && p_arg == name) {
				return &row;
			}
		}
	}
	return nullptr;
}

void main_options_prepare_arguments(int p_argc, char *p_argv[], List<String> &r_args) {
	for (int i = 0; i < p_argc; i++) {
		String arg;
		arg.parse_utf8(p_argv[i]);
		r_args.push_back(arg.strip_edges().replace("%20", " "));
	}
}

Error main_options_read(MainOptions &p_options) {
	for (const List<String>::Element *E = p_options.args.front(); E; E = E->next()) {
		const String &arg = E->get();
		const OptionRow *row = _find_option(arg);
		if (!row) {
			if (arg.ends_with("project.quoven")) {
				// The settings file names the project by its folder.
				const int sep = MAX(arg.find_last("/"), arg.find_last("\\"));
				_enter_project_dir(p_options, sep == -1 ? String(".") : arg.substr(0, sep));
			} else {
				p_options.main_args.push_back(arg);
			}
			continue;
		}
		String value;
		if (row->missing) {
			if (!E->next()) {
				OS::get_singleton()->print("%s", row->missing);
				return FAILED;
			}
			E = E->next();
			value = E->get();
		}
		if (!row->apply(p_options, value)) {
			return FAILED;
		}
	}
	return OK;
}

/* Version and help */

const char *Main::get_full_version_string() {
	static const char *full = VERSION_HASH[0] ? VERSION_FULL_BUILD "." VERSION_HASH : VERSION_FULL_BUILD;
	return full;
}

// Each option line: two blanks, the option padded to 33 characters, the
// description from column 36. Printed as formats: "%%" stands for "%".
static const char *const help_general[] = {
	"  -h, --help                       Display this help message.\n",
	"  --version                        Display the version string.\n",
	"  -v, --verbose                    Use verbose stdout mode.\n",
	"  --quiet                          Quiet mode, silences stdout messages. Errors are still displayed.\n",
};

static const char *const help_run[] = {
	"  -q, --quit                       Quit after the first iteration.\n",
	"  -l, --language <locale>          Use a specific locale (<locale> being a two-letter code).\n",
	"  --path <directory>               Path to a project (<directory> must contain a 'project.quoven' file).\n",
	"  -u, --upwards                    Scan folders upwards for project.quoven file.\n",
	"  --main-pack <file>               Path to a pack (.pck) file to load.\n",
	"  --render-thread <mode>           Render thread mode ('unsafe', 'safe', 'separate').\n",
	"  --remote-fs <address>            Remote filesystem (<host/IP>[:<port>] address).\n",
	"  --remote-fs-password <password>  Password for remote filesystem.\n",
};

static const char *const help_display[] = {
	"  -f, --fullscreen                 Request fullscreen mode.\n",
	"  -m, --maximized                  Request a maximized window.\n",
	"  -w, --windowed                   Request windowed mode.\n",
	"  -t, --always-on-top              Request an always-on-top window.\n",
	"  --resolution <W>x<H>             Request window resolution.\n",
	"  --position <X>,<Y>               Request window position.\n",
	"  --low-dpi                        Force low-DPI mode (macOS and Windows only).\n",
	"  --no-window                      Disable window creation (Windows only). Useful together with --script.\n",
	"  --enable-vsync-via-compositor    When vsync is enabled, vsync via the OS' window compositor (Windows only).\n",
	"  --disable-vsync-via-compositor   Disable vsync via the OS' window compositor (Windows only).\n",
};

static const char *const help_debug[] = {
	"  -d, --debug                      Debug (local stdout debugger).\n",
	"  -b, --breakpoints                Breakpoint list as source::line comma-separated pairs, no spaces (use %20 instead).\n",
	"  --profiling                      Enable profiling in the script debugger.\n",
	"  --remote-debug <address>         Remote debug (<host/IP>:<port> address).\n",
	"  --frame-delay <ms>               Simulate high CPU load (delay each frame by <ms> milliseconds).\n",
	"  --time-scale <scale>             Force time scale (higher values are faster, 1.0 is normal speed).\n",
	"  --disable-render-loop            Disable render loop so rendering only occurs when called explicitly from script.\n",
	"  --disable-crash-handler          Disable crash handler when supported by the platform code.\n",
	"  --fixed-fps <fps>                Force a fixed number of frames per second. This setting disables real-time synchronization.\n",
	"  --print-fps                      Print the frames per second to the stdout.\n",
};

static const char *const help_tools[] = {
	"  -s, --script <script>            Run a script.\n",
	"  --check-only                     Only parse for errors and quit (use with --script).\n",
};

template <size_t N>
static void _print_lines(const char *const (&p_lines)[N]) {
	for (const char *line : p_lines) {
		OS::get_singleton()->print("%s", line);
	}
}

// The help line of a driver list: p_head, the names, p_tail.
template <class F>
static void _print_driver_line(const char *p_head, int p_count, F p_name_at, const char *p_tail) {
	OS *os = OS::get_singleton();
	os->print("%s", p_head);
	os->print("%s", _driver_list(p_count, p_name_at, false).utf8().get_data());
	os->print("%s", p_tail);
}

void Main::print_help(const char *p_binary) {
	OS *os = OS::get_singleton();
	print_line(String(VERSION_NAME) + " v" + get_full_version_string() + " - " + VERSION_WEBSITE);
	os->print("Free and open source software under the terms of the MIT license.\n");
	os->print("(c) 2020 the Quoven Engine contributors.\n");
	os->print("This run-time plays games made for it; it has no editor.\n");
	os->print("\n");
	os->print("Usage: %s [options] [path to scene or 'project.quoven' file]\n", p_binary);
	os->print("\n");
	os->print("General options:\n");
	_print_lines(help_general);
	os->print("\n");
	os->print("Run options:\n");
	_print_lines(help_run);
	_print_driver_line("  --audio-driver <driver>          Audio driver (", os->get_audio_driver_count(), _audio_driver_name, ").\n");
	_print_driver_line("  --video-driver <driver>          Video driver (", os->get_video_driver_count(), _video_driver_name, ").\n");
	os->print("\n");
	os->print("Display options:\n");
	_print_lines(help_display);
	_print_driver_line("  --tablet-driver                  Tablet input driver (", os->get_tablet_driver_count(), _tablet_driver_name, ") (Windows only).\n");
	os->print("\n");
	os->print("Debug options:\n");
	_print_lines(help_debug);
	os->print("\n");
	os->print("Standalone tools:\n");
	_print_lines(help_tools);
}
