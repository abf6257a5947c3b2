// Set-up phase one: the core singletons, the command line, the remote file
// system, the project, the debugger, the log file and the settings that the
// window, the drivers and the frame loop read later.

#include "main/main.h"

#include "core/base/thread.h"
#include "core/config/file_logging.h"
#include "core/config/project_settings.h"
#include "core/config/translation_server.h"
#include "core/os/input_map.h"
#include "core/io/compression.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "core/register_core_types.h"
#include "drivers/register_driver_types.h"
#include "core/string/print_string.h"
#include "main/frame_timer.h"
#include "main/main_options.h"
#include "main/main_state.h"
#include "main/performance_monitors.h"
#include "main/server_table.h"
#include "scene/debugger/script_debugger_local.h"
#include "scene/debugger/script_debugger_remote.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

/* The start-up module's state */

Engine *MainState::engine = nullptr;
// Null means not made yet: the remote page lookup and the debugger steps below test for it, and
// the error path can then run from different stages of set-up.
ProjectSettings *MainState::globals = nullptr;
InputMap *MainState::input_map = nullptr;
TranslationServer *MainState::translation_server = nullptr;
Performance *MainState::performance = nullptr;
PackedData *MainState::packed_data = nullptr;
FileAccessNetworkClient *MainState::file_access_network_client = nullptr;
ScriptDebugger *MainState::script_debugger = nullptr;
MessageQueue *MainState::message_queue = nullptr;
AudioServer *MainState::audio_server = nullptr;

OS::VideoMode MainState::video_mode;
int MainState::video_driver_idx = -1;
int MainState::audio_driver_idx = -1;
String MainState::locale;
bool MainState::show_help = false;
bool MainState::init_fullscreen = false;
bool MainState::init_maximized = false;
bool MainState::init_windowed = false;
bool MainState::init_always_on_top = false;
bool MainState::init_use_custom_pos = false;
Vector2 MainState::init_custom_pos;
bool MainState::force_lowdpi = false;
bool MainState::disable_render_loop = false;
bool MainState::use_debug_profiler = false;
int64_t MainState::allow_focus_steal_pid = 0;

bool MainState::auto_quit = false;
bool MainState::print_fps = false;
int MainState::fixed_fps = -1;
// 0 leaves the choice to the project setting frame_delay_msec.
int MainState::frame_delay = 0;
// Constructed before main() runs, which works because its constructor only fills the step history.
// init() has to give it the clock before the first advance(), or the first frame would measure the
// time since 0.
MainTimerSync MainState::main_timer_sync;
uint64_t MainState::idle_process_max = 0;
uint64_t MainState::physics_process_max = 0;

bool MainState::start_success = false;

bool Main::force_redraw_requested = false;
uint32_t Main::frames = 0;
uint32_t Main::frame = 0;
uint64_t Main::last_ticks = 0;

typedef MainState S;

// Where bugs are reported; shown by the crash handler's message.
static const char *const issue_tracker_url = "https://quovenengine.org/issues";

/* Settings helpers */

// Declares a setting with an integer range description.
static Variant _def_range(const String &p_name, const Variant &p_default, const char *p_range, bool p_restart = false) {
	// Gives the project's value where there is one, else the default. The range is only a hint for
	// whoever edits the setting: nothing here holds the value to it, so a caller that needs a
	// limit applies its own. S::globals must exist.
	Variant value = _GLOBAL_DEF(p_name, p_default, p_restart);
	S::globals->set_custom_property_info(p_name, PropertyInfo(Variant::INT, p_name, PROPERTY_HINT_RANGE, p_range));
	return value;
}

// A setting that is declared already (or absent: Nil).
static Variant _get(const char *p_name) {
	// Nil converts to 0 or false, so a caller that assigns the result straight to a number or
	// tests it needs no check for a missing setting.
	return S::globals->has_setting(p_name) ? S::globals->get_setting(p_name) : Variant();
}

/* Remote file system */

// The page settings each remote file is made with: the project's as they are
// then (the project itself comes from the server after the client connects).
static void _remote_fs_page_settings(int &r_page_size, int &r_read_ahead) {
	if (!S::globals) {
		return; // the store is gone at exit: the client's values stand
	}
	const Variant page_size = _get("network/remote_fs/page_size");
	const Variant read_ahead = _get("network/remote_fs/page_read_ahead");
	if (page_size.get_type() != Variant::NIL) {
		r_page_size = page_size;
	}
	if (read_ahead.get_type() != Variant::NIL) {
		r_read_ahead = read_ahead;
	}
}

// Connects the remote file system client to "host[:port]"; false (reported) on failure.
static bool _connect_remote_fs(const String &p_address, const String &p_password) {
	S::file_access_network_client = memnew(FileAccessNetworkClient);
	String host = p_address;
	int port = FileAccessNetworkClient::DEFAULT_PORT;
	// "gamepc:7000" gives the host gamepc and port 7000; without a colon the default port stands.
	if (p_address.find(":") != -1) {
		host = p_address.get_slicec(':', 0);
		port = p_address.get_slicec(':', 1).to_int();
	}
	S::file_access_network_client->set_page_settings_lookup(_remote_fs_page_settings);
	if (S::file_access_network_client->connect(host, port, p_password) != OK) {
		OS::get_singleton()->printerr("Could not connect to remotefs: %s:%i.\n", host.utf8().get_data(), port);
		return false;
	}
	FileAccess::make_default<FileAccessNetwork>(FileAccess::ACCESS_RESOURCES);
	return true;
}

/* Script debugger */

// The remote debugger's override cameras act on the tree's root viewport,
// which its layer cannot see.
static void _hook_camera_overrides() {
	// Each hook takes the tree as an argument and looks up its root at the call, so installing the
	// hooks needs no tree.
	ScriptDebuggerRemote::CameraOverrideHooks &hooks = ScriptDebuggerRemote::camera_override_hooks;
	hooks.enable_2d = [](SceneTree *p_tree, bool p_enable) { p_tree->get_root()->enable_canvas_transform_override(p_enable); };
	hooks.set_2d = [](SceneTree *p_tree, const Transform2D &p_transform) { p_tree->get_root()->set_canvas_transform_override(p_transform); };
	hooks.enable_3d = [](SceneTree *p_tree, bool p_enable) { p_tree->get_root()->enable_camera_override(p_enable); };
	hooks.set_3d = [](SceneTree *p_tree, const Transform &p_transform, bool p_perspective, float p_fov_or_size, float p_near, float p_far) {
		Viewport *root = p_tree->get_root();
		if (p_perspective) {
			root->set_camera_override_perspective(p_fov_or_size, p_near, p_far);
		} else {
			root->set_camera_override_orthogonal(p_fov_or_size, p_near, p_far);
		}
		root->set_camera_override_transform(p_transform);
	};
}

// Any mode other than remote or local makes no debugger and leaves S::script_debugger null, which
// setup() tests before it adds breakpoints.
static void _create_script_debugger(const MainOptions &p_options) {
	if (p_options.debug_mode == "remote") {
		_hook_camera_overrides();
		ScriptDebuggerRemote *remote = memnew(ScriptDebuggerRemote);
		String host = p_options.debug_host;
		uint16_t port = 6007;
		// "gamepc:6100" splits at the last colon into host gamepc and port 6100; without a colon
		// port 6007 is used.
		const int colon = host.find_last(":");
		if (colon != -1) {
			port = (uint16_t)host.substr(colon + 1, host.length()).to_int();
			host = host.substr(0, colon);
		}
		const Error err = remote->connect_to_host(host, port);
		remote->set_skip_breakpoints(p_options.skip_breakpoints);
		if (err != OK) {
			// The game runs on without a debugger.
			memdelete(remote);
			return;
		}
		remote->set_allow_focus_steal_pid(S::allow_focus_steal_pid);
		// Stored only once the connection stands, so the rest of set-up does not see a debugger
		// that failed to connect.
		S::script_debugger = remote;
	} else if (p_options.debug_mode == "local") {
		S::script_debugger = memnew(ScriptDebuggerLocal);
		OS::get_singleton()->initialize_debugging();
	}
}

static void _add_breakpoints(const Vector<String> &p_breakpoints) {
	QV_REPORTS_AS("setup"); // a step of set-up
	for (int i = 0; i < p_breakpoints.size(); i++) {
		const String &bp = p_breakpoints[i];
		const int sp = bp.find_last(":");
		ERR_CONTINUE(sp == -1);
		S::script_debugger->insert_breakpoint(bp.substr(sp + 1, bp.length()).to_int(), StringName(bp.substr(0, sp)));
	}
}

/* Window, driver and timing settings */

// The index of the first name equal to p_name among p_count names; 0 when none is.
template <class F>
static int _driver_index(const String &p_name, int p_count, F p_name_at) {
	// The match is exact. If the wanted name is the second of three, the result is 1; an unknown
	// name silently picks the first driver. An empty list gives 0 as well, so 0 does not prove
	// that a driver exists.
	for (int i = 0; i < p_count; i++) {
		if (p_name == p_name_at(i)) {
			return i;
		}
	}
	return 0;
}

static OS::ScreenOrientation _screen_orientation(const String &p_name) {
	static const char *const names[] = { "landscape", "portrait", "reverse_landscape", "reverse_portrait", "sensor_landscape", "sensor_portrait", "sensor" };
	// The names have to stand in the order of OS::ScreenOrientation, as the index is cast to it:
	// "portrait" gives 1 and "sensor" 6. The loop starts at 1 because landscape, at 0, is also the
	// answer for unknown names.
	for (int i = 1; i < (int)(sizeof(names) / sizeof(names[0])); i++) {
		if (p_name == names[i]) {
			return OS::ScreenOrientation(i);
		}
	}
	return OS::SCREEN_ORIENTATION_LANDSCAPE;
}

// Steps 28 to 29: the video driver and the window size and flags.
static void _setup_window_settings(MainOptions &r_options) {
	// Declared and read even when the options already name a driver, which then wins over the
	// project's.
	const String driver_name = GLOBAL_DEF("rendering/quality/driver/driver_name", "GLES3");
	S::globals->set_custom_property_info("rendering/quality/driver/driver_name", PropertyInfo(Variant::STRING, "rendering/quality/driver/driver_name", PROPERTY_HINT_ENUM, "GLES2,GLES3"));
	if (r_options.video_driver == "") {
		r_options.video_driver = driver_name;
	}
	// The value is not used here; the call declares the setting with its default.
	GLOBAL_DEF("rendering/quality/driver/fallback_to_gles2", false);
	GLOBAL_DEF("rendering/quality/2d/use_nvidia_rect_flicker_workaround", false);

	const Variant width = _def_range("display/window/size/width", 1024, "0,7680,or_greater");
	const Variant height = _def_range("display/window/size/height", 600, "0,4320,or_greater");
	const bool resizable = GLOBAL_DEF("display/window/size/resizable", true);
	const bool borderless = GLOBAL_DEF("display/window/size/borderless", false);
	const bool fullscreen = GLOBAL_DEF("display/window/size/fullscreen", false);
	const bool always_on_top = GLOBAL_DEF("display/window/size/always_on_top", false);
	const int test_width = _def_range("display/window/size/test_width", 0, "0,7680,or_greater");
	const int test_height = _def_range("display/window/size/test_height", 0, "0,4320,or_greater");
	// A forced resolution stays as it is in S::video_mode. Otherwise a test size above 0 replaces
	// the project's, each side on its own: width 1024 with test_width 800 gives 800, with
	// test_width 0 it gives 1024.
	if (!r_options.resolution_forced) {
		// Read as integers, as every declared setting is. A side below one
		// pixel is the window's to fit (it holds every size to what X and
		// OpenGL allow, with a warning), as for a size set at run time.
		S::video_mode.width = test_width > 0 ? test_width : int(width);
		S::video_mode.height = test_height > 0 ? test_height : int(height);
	}
	S::video_mode.resizable = resizable;
	S::video_mode.borderless = borderless;
	S::video_mode.fullscreen = fullscreen;
	S::video_mode.always_on_top = always_on_top;
}

// Steps 35 to 42: driver indices, orientation, timing and output switches.
static void _setup_driver_and_timing_settings(MainOptions &r_options) {
	OS *os = OS::get_singleton();
	S::video_driver_idx = _driver_index(r_options.video_driver, os->get_video_driver_count(), [os](int i) { return String(os->get_video_driver_name(i)); });
	if (r_options.audio_driver == "") {
		r_options.audio_driver = _GLOBAL_DEF("audio/driver", os->get_audio_driver_count() > 0 ? os->get_audio_driver_name(0) : "", true);
	}
	S::audio_driver_idx = _driver_index(r_options.audio_driver, os->get_audio_driver_count(), [os](int i) { return String(os->get_audio_driver_name(i)); });

	os->set_screen_orientation(_screen_orientation(GLOBAL_DEF("display/window/handheld/orientation", "landscape")));

	S::engine->set_iterations_per_second(_def_range("physics/common/physics_fps", 60, "1,120,1,or_greater"));
	// Counted in physics steps, not seconds: MainTimerSync may move a frame's count by this much
	// towards the typical one. At 60 steps a second, 0.03 seconds hold 1.8 steps and count as 1,
	// yet with 0.5 added they reach 2 when 2 is typical.
	S::engine->set_physics_jitter_fix(GLOBAL_DEF("physics/common/physics_jitter_fix", 0.5));
	S::engine->set_target_fps(_def_range("debug/settings/fps/force_fps", 0, "0,120,1,or_greater"));

	GLOBAL_DEF("debug/settings/stdout/print_fps", false);
	const bool verbose_stdout = GLOBAL_DEF("debug/settings/stdout/verbose_stdout", false);
	// The project can turn verbose output on, but not off again when it was asked for earlier.
	if (!os->is_stdout_verbose()) {
		os->set_stdout_verbose(verbose_stdout);
	}

	if (S::frame_delay == 0) {
		S::frame_delay = _def_range("application/run/frame_delay_msec", 0, "0,100,1,or_greater");
	}

	os->set_low_processor_usage_mode(GLOBAL_DEF("application/run/low_processor_mode", false));
	os->set_low_processor_usage_mode_sleep_usec(_def_range("application/run/low_processor_mode_sleep_usec", 6900, "0,33200,1,or_greater"));

	GLOBAL_DEF("display/window/ios/hide_home_indicator", true);
	GLOBAL_DEF("input_devices/pointing/ios/touch_delay", 0.15);

	// A negative request waits no time at all.
	S::engine->set_frame_delay(S::frame_delay > 0 ? S::frame_delay : 0);
}

// Steps 30 to 34.
void Main::_setup_os_flags(const MainOptions &p_options) {
	OS *os = OS::get_singleton();
	if (!S::force_lowdpi) {
		os->allow_hidpi = GLOBAL_DEF("display/window/dpi/allow_hidpi", false);
	}

	S::video_mode.use_vsync = _GLOBAL_DEF("display/window/vsync/use_vsync", true, true);
	os->use_vsync = S::video_mode.use_vsync;
	if (!p_options.vsync_via_compositor_forced) {
		S::video_mode.vsync_via_compositor = GLOBAL_DEF("display/window/vsync/vsync_via_compositor", false);
	}
	os->vsync_via_compositor = S::video_mode.vsync_via_compositor;

	String tablet_driver = p_options.tablet_driver;
	if (tablet_driver == "") {
		tablet_driver = _GLOBAL_DEF("display/window/tablet_driver", os->get_tablet_driver_name(0), true);
	}
	// Only a name the platform lists is set. An unknown one matches nothing and leaves the current
	// driver in place; an empty one gets the first driver below.
	for (int i = 0; i < os->get_tablet_driver_count(); i++) {
		if (tablet_driver == os->get_tablet_driver_name(i)) {
			os->set_current_tablet_driver(tablet_driver);
			break;
		}
	}
	if (tablet_driver == "") {
		os->set_current_tablet_driver(os->get_tablet_driver_name(0));
	}

	os->set_layered_allowed(GLOBAL_DEF("display/window/per_pixel_transparency/allowed", false));
	S::video_mode.per_pixel_transparency = GLOBAL_DEF("display/window/per_pixel_transparency/enabled", false);
	GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation", 2);
	GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation.mobile", 3);
	S::engine->set_use_pixel_snap(GLOBAL_DEF("rendering/quality/2d/use_pixel_snap", false));
	os->set_keep_screen_on(GLOBAL_DEF("display/window/energy_saving/keep_screen_on", true));

	int render_thread_mode = p_options.render_thread_mode;
	if (render_thread_mode == -1) {
		render_thread_mode = GLOBAL_DEF("rendering/threads/thread_model", OS::RENDER_THREAD_SINGLE_SAFE);
	}
	// Checked before the cast, since the number may come straight from the project: a value
	// outside the enum's first and last mode leaves the mode of the OS object untouched.
	if (render_thread_mode >= OS::RENDER_THREAD_SINGLE_UNSAFE && render_thread_mode <= OS::RENDER_THREAD_MULTI) {
		os->set_render_thread_mode(OS::RenderThreadMode(render_thread_mode));
	}
}

/* Set-up phase one */

// Undoes everything set-up one made; the process then ends with exit code 255.
static Error _setup_error_path(MainOptions *p_options, const char *p_execpath) {
	// The options are gone after this, so a caller has to return the result at once and must not
	// touch them again.
	S::delete_if_made(p_options);
	if (S::show_help) {
		Main::print_help(p_execpath);
	}
	server_table_free(FREED_WITH_CORE);
	// Made only when set-up got past _create_script_debugger(), so it may still be null here. It
	// goes before the servers that are freed with the packs.
	S::delete_if_made(S::script_debugger);
	server_table_free(FREED_WITH_PACKS);
	unregister_core_driver_types();
	unregister_core_types();
	OS::get_singleton()->set_cmdline("", List<String>());
	S::delete_if_made(S::message_queue);
	OS::get_singleton()->finalize_core();
	S::locale = String();
	// The same error for each cause, so the caller cannot tell a request for help from a failure.
	return ERR_INVALID_PARAMETER;
}

// Runs phase one in a fixed order: core types, settings store, command line, remote files,
// project, debugger, then the window, OS and driver settings. The later stages read what the
// earlier ones left in MainState or the options. A failure goes through _setup_error_path(), which
// undoes the work; success frees the options and goes on to setup2(), whose result is returned.
Error Main::setup(const char *p_execpath, int p_argc, char *p_argv[]) {
	OS *os = OS::get_singleton();
	// The RID counter starts at 1 when the process loads; nothing has taken an id yet.
	os->initialize_core();

	server_table_make(MADE_FIRST);
	// Comes before the registrations, which enter their classes in it.
	ClassDB::init();
	register_core_types();
	register_core_driver_types();
	Thread::_set_main_id(Thread::get_caller_id());

	// From this point S::globals has to exist, since _def_range() writes through it.
	server_table_make(MADE_WITH_SETTINGS);

	_def_range("network/limits/tcp/connect_timeout_seconds", 30, "1,1800,1");
	_def_range("network/limits/packet_peer_stream/max_buffer_po2", 16, "0,64,1,or_greater", true);
	GLOBAL_DEF("network/ssl/certificates", "");
	S::globals->set_custom_property_info("network/ssl/certificates", PropertyInfo(Variant::STRING, "network/ssl/certificates", PROPERTY_HINT_FILE, "*.crt"));

	server_table_make(MADE_WITH_SERVICES);

	GLOBAL_DEF("debug/settings/crash_handler/message", String("Please include this when reporting the bug on ") + issue_tracker_url);

	// Lives on the heap until either _setup_error_path() or the end of this function frees it, so
	// a return in between has to go through the error path.
	MainOptions *options = memnew(MainOptions);
	main_options_prepare_arguments(p_argc, p_argv, options->args);

	server_table_make(MADE_WITH_PACKS);

	if (main_options_read(*options) != OK) {
		return _setup_error_path(options, p_execpath);
	}

	// Declared before the client connects, so that its page lookup finds values even though the
	// project is not loaded yet.
	_def_range("network/remote_fs/page_size", 65536, "1,65536,1,or_greater");
	_def_range("network/remote_fs/page_read_ahead", 4, "0,8,1,or_greater");
	if (options->remotefs != "") {
		const bool connected = _connect_remote_fs(options->remotefs, options->remotefs_pass);
		options->remotefs_pass = String(); // no copy outlives the handshake
		if (!connected) {
			return _setup_error_path(options, p_execpath);
		}
	}

	const Error project_err = S::globals->_setup(options->project_path, options->main_pack, options->upwards);
	if (project_err == OK) {
		// The name of the override is itself a project setting, so it can only be read once the
		// project has loaded.
		const String custom_settings = GLOBAL_DEF("application/config/project_settings_override", "");
		if (custom_settings != "") {
			// Named by the game, it may still lie outside its own files.
			S::globals->_load_settings_text(custom_settings, ResourceLoader::is_path_trusted(custom_settings));
		}
	}

	Compression::zstd_long_distance_matching = _get("compression/formats/zstd/long_distance_matching");
	Compression::zstd_level = _get("compression/formats/zstd/compression_level");
	Compression::zstd_window_log_size = _get("compression/formats/zstd/window_log_size");
	Compression::zlib_level = _get("compression/formats/zlib/compression_level");
	Compression::gzip_level = _get("compression/formats/gzip/compression_level");

	if (project_err != OK) {
		const String message = "Error: Couldn't load project data at path \"" + options->project_path + "\". Is the .pck file missing?\nIf you've renamed the executable, the associated .pck file should also be renamed to match the executable's name (without the extension).\n";
		// The message holds the project path, so it is passed as an argument: a percent sign in it
		// must not be read as a format. alert() repeats the text for someone who started the
		// program without a terminal.
		os->print("%s", message.utf8().get_data());
		os->alert(message);
		return _setup_error_path(options, p_execpath);
	}

	_def_range("memory/limits/multithreaded_server/rid_pool_prealloc", 60, "0,500,1");
	_def_range("network/limits/debugger_stdout/max_chars_per_second", 2048, "0, 4096, 1, or_greater");
	_def_range("network/limits/debugger_stdout/max_messages_per_frame", 10, "0, 20, 1, or_greater");
	_def_range("network/limits/debugger_stdout/max_errors_per_second", 100, "0, 200, 1, or_greater");
	_def_range("network/limits/debugger_stdout/max_warnings_per_second", 100, "0, 200, 1, or_greater");

	_create_script_debugger(*options);
	// Null without a debug mode and also after a failed connection to the remote one; the
	// breakpoints are then dropped and set-up goes on.
	if (S::script_debugger) {
		_add_breakpoints(options->breakpoints);
	}

	setup_file_logging();

	// Any entry in main_args is enough to go on without a main scene. In that case the right side
	// is not evaluated and the setting is not declared here.
	if (options->main_args.size() == 0 && String(GLOBAL_DEF("application/run/main_scene", "")) == "") {
		os->print("Error: Can't run project: no main scene defined.\n");
		return _setup_error_path(options, p_execpath);
	}

	S::input_map->load_from_globals();

	// The project can silence the output but cannot undo a request for quiet made in the options.
	if (_get("application/run/disable_stdout")) {
		options->quiet_stdout = true;
	}
	if (_get("application/run/disable_stderr")) {
		_print_error_enabled = false;
	}
	if (options->quiet_stdout) {
		_print_line_enabled = false;
	}

	os->set_cmdline(p_execpath, options->main_args);

	// Goes first because it fills in options->video_driver, which the driver step looks up.
	_setup_window_settings(*options);
	Main::_setup_os_flags(*options);
	_setup_driver_and_timing_settings(*options);

	// Made after the project is loaded, at the size it asks for. The setting is marked as needing
	// a restart, as the queue is given its size once, here.
	S::message_queue = memnew(MessageQueue(_def_range("memory/limits/message_queue/max_size_kb", 4096, "1024,4096,1,or_greater", true)));

	memdelete(options);
	return setup2();
}
