#ifndef QV_OS_H
#define QV_OS_H

// OS: the platform singleton, through which the engine reaches the operating
// system: window and screens, mouse, keyboard layouts, clipboard, time,
// processes, environment, dynamic libraries, paths, frame pacing and all
// printing. Exactly one exists per process: the process entry constructs the
// concrete platform object (OS_X11, derived from OS_Unix, derived from OS)
// before anything else and destroys it last.
//
// The base holds the state every platform shares and a default body for
// most operations, so a platform overrides only what it supports; thirty
// operations have no default (pure here) and every platform supplies them.
// The loggers, the verbose switch, the exit code, the clock and sleeping
// live in the base OSCore, where the lowest layers reach them.
//
// Threading: the state is written on the main thread during start-up and by
// the script-facing wrapper during the frame loop, and read from any thread
// without locks. Printing may happen on any thread (the composite logger
// serialises it).

#include "core/base/os_core.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/object/reference.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

class Image;
class MainLoop;
class Mutex;
class Object;
class Resource;

class OS : public OSCore {
	static OS *singleton;

	friend class Main; // start-up copies the settings into the state below

public:
	typedef int64_t ProcessID;
	typedef void (*SwitchVSyncCallback)(bool);
	typedef bool (*HasServerFeatureCallback)(const String &p_feature);

	// The entries of the setting hint "Single-Unsafe,Single-Safe,Multi-Threaded".
	enum RenderThreadMode {
		RENDER_THREAD_SINGLE_UNSAFE,
		RENDER_THREAD_SINGLE_SAFE,
		RENDER_THREAD_MULTI
	};

	// Fixed types: a script's number passes to the platform as given.
	enum ScreenOrientation : int {
		SCREEN_ORIENTATION_LANDSCAPE,
		SCREEN_ORIENTATION_PORTRAIT,
		SCREEN_ORIENTATION_REVERSE_LANDSCAPE,
		SCREEN_ORIENTATION_REVERSE_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR_LANDSCAPE,
		SCREEN_ORIENTATION_SENSOR_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR,
	};

	enum SystemDir : int {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES,
	};

	enum PowerState {
		POWERSTATE_UNKNOWN,
		POWERSTATE_ON_BATTERY,
		POWERSTATE_NO_BATTERY,
		POWERSTATE_CHARGING,
		POWERSTATE_CHARGED
	};

	// The input singleton's mouse modes, same numbers.
	enum MouseMode {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED,
		MOUSE_MODE_CONFINED
	};

	// The input singleton's cursor shapes, same numbers. Fixed to int: the
	// input singleton passes on whatever shape it was given, and the
	// platform refuses one it has no cursor for.
	enum CursorShape : int {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX
	};

	enum LatinKeyboardVariant {
		LATIN_KEYBOARD_QWERTY,
		LATIN_KEYBOARD_QWERTZ,
		LATIN_KEYBOARD_AZERTY,
		LATIN_KEYBOARD_QZERTY,
		LATIN_KEYBOARD_DVORAK,
		LATIN_KEYBOARD_NEO,
		LATIN_KEYBOARD_COLEMAK,
	};

	enum VideoDriver {
		VIDEO_DRIVER_GLES3,
		VIDEO_DRIVER_GLES2,
		VIDEO_DRIVER_MAX,
	};

	enum HandleType {
		APPLICATION_HANDLE, // NSApplication, UIApplication or a platform's equivalent
		DISPLAY_HANDLE, // the X11 display
		WINDOW_HANDLE, // the X11 window
		WINDOW_VIEW, // a window's view where platforms have one
		OPENGL_CONTEXT, // the GL context
	};

	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	enum Month {
		MONTH_JANUARY = 1, // starts at 1 for the scripts' sake
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER
	};

	struct VideoMode {
		int width = 1024;
		int height = 600;
		bool fullscreen = false;
		bool resizable = true;
		bool borderless = false;
		bool maximized = false;
		bool always_on_top = false;
		bool use_vsync = false;
		bool vsync_via_compositor = false;
		bool per_pixel_transparency = false;

		VideoMode() {}
		VideoMode(int p_width, int p_height, bool p_fullscreen = false, bool p_resizable = true, bool p_borderless = false, bool p_maximized = false, bool p_always_on_top = false, bool p_use_vsync = false, bool p_vsync_via_compositor = false);
	};

	struct Date {
		int year = 0; // the full year
		Month month = MONTH_JANUARY;
		int day = 1; // 1 to 31
		Weekday weekday = DAY_SUNDAY;
		bool dst = false; // daylight saving in effect
	};

	struct Time {
		int hour = 0;
		int min = 0;
		int sec = 0;
	};

	struct TimeZoneInfo {
		int bias = 0; // minutes east of UTC, negative west
		String name;
	};

private:
	String executable_path; // the running executable, from set_cmdline
	List<String> command_line_args; // the arguments start-up did not consume
	bool keep_screen_on = true; // energy-saving hint
	bool low_processor_usage_mode = false; // the frame loop sleeps between frames
	int low_processor_usage_mode_sleep_usec = 10000; // that sleep, per frame
	String local_clipboard; // the clipboard of platforms without one
	uint64_t splash_tick_msec = 0; // ticks when the boot splash was shown
	bool no_window = false; // run without a window (--no-window)
	bool stdout_debug = false; // debug output on (-d)
	ScreenOrientation screen_orientation = SCREEN_ORIENTATION_LANDSCAPE; // handheld orientation request
	bool allow_hidpi = false;
	bool allow_layered = false; // per-pixel transparency allowed
	bool use_vsync = false;
	bool vsync_via_compositor = false;
	bool restart_on_exit = false; // the shutdown starts the executable again; nothing sets it here
	List<String> restart_command_line; // the arguments of that restart
	HasServerFeatureCallback has_server_feature_callback = nullptr; // the servers' feature test, or null
	RenderThreadMode render_thread_mode = RENDER_THREAD_SINGLE_SAFE;

	// Vsync that lets frames through without waiting (a virtual display, a
	// driver that ignores the swap interval) leaves a game that asked for
	// vsync spinning a core, drawing hundreds or thousands of frames a
	// second: add_frame_delay then holds the loop to the display's rate.
	// Drawn frames decide, by how long their work took.
	struct SwapPacing {
		uint64_t frame_end = 0; // ticks when add_frame_delay last returned
		int votes = 0; // drawn frames in a row that disagree with paced
		bool paced = false; // the swap was found not to wait
	} swap_pacing;

	// Hooks of the subsystems above the core that some defaults consult;
	// each installs its own when it starts (none: the answer for "absent").
	static int (*audio_driver_count_func)(); // the audio driver registry's count
	static const char *(*audio_driver_name_func)(int p_driver); // a name, or null (reported) for a bad index
	static bool (*custom_feature_func)(const String &p_feature); // the project settings' custom feature tags

	static String _user_data_dir_hook(); // what "user://" maps to, for the file layer

protected:
	static SwitchVSyncCallback switch_vsync_function; // the threaded renderer's vsync switch, or null
	static uint64_t target_ticks; // when the next paced frame may begin (add_frame_delay)

public:
	static OS *get_singleton() { return singleton; }

	/* Non-virtual services of the base */

	// Whether a feature tag applies: the platform name, the build tags, the
	// platform's own, the servers' and the project's custom features.
	bool has_feature(const String &p_feature);
	// p_dir_name with the characters no file system accepts replaced by "-".
	String get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator = false) const;
	// Makes the user data directory (and its parents) when it is missing.
	void _ensure_user_data_dir();

	// Stores the flag; the threaded renderer's switch when set, else _set_use_vsync.
	void set_use_vsync(bool p_enable);
	bool is_vsync_enabled() const { return use_vsync; }
	void set_vsync_via_compositor(bool p_enable) { vsync_via_compositor = p_enable; }
	bool is_vsync_via_compositor_enabled() const { return vsync_via_compositor; }

	uint64_t get_splash_tick_msec() const { return splash_tick_msec; }
	ScreenOrientation get_screen_orientation() const { return screen_orientation; }
	RenderThreadMode get_render_thread_mode() const { return render_thread_mode; }
	void set_render_thread_mode(RenderThreadMode p_mode) { render_thread_mode = p_mode; }
	bool is_layered_allowed() const { return allow_layered; }
	void set_layered_allowed(bool p_allowed) { allow_layered = p_allowed; }
	bool is_hidpi_allowed() const { return allow_hidpi; }
	void set_has_server_feature_callback(HasServerFeatureCallback p_callback) { has_server_feature_callback = p_callback; }
	bool is_restart_on_exit_set() const { return restart_on_exit; }
	List<String> get_restart_on_exit_arguments() const { return restart_command_line; }

	static void set_switch_vsync_function(SwitchVSyncCallback p_func) { switch_vsync_function = p_func; }
	static void set_audio_driver_hooks(int (*p_count)(), const char *(*p_name)(int));
	static void set_custom_feature_hook(bool (*p_func)(const String &p_feature)) { custom_feature_func = p_func; }

	/* The virtual interface, in slot order (OSCore holds initialize_core,
	   finalize_core, delay_usec and get_ticks_usec) */

	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) = 0;
	virtual void set_main_loop(MainLoop *p_main_loop) = 0;
	virtual void delete_main_loop() = 0;
	virtual void finalize() = 0;

	// Records the executable path and the unconsumed arguments.
	virtual void set_cmdline(const char *p_execpath, const List<String> &p_args);
	// Whether the platform itself has the feature ("pc" on X11).
	virtual bool _check_internal_feature_support(const String &p_feature) = 0;

	virtual void global_menu_add_item(const String &p_menu, const String &p_label, const Variant &p_signal, const Variant &p_meta) {}
	virtual void global_menu_add_separator(const String &p_menu) {}
	virtual void global_menu_remove_item(const String &p_menu, int p_idx) {}
	virtual void global_menu_clear(const String &p_menu) {}

	// Shows a message to the user; blocking.
	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") = 0;
	// One line of standard input, newline kept; "" at the end of input.
	virtual String get_stdin_string(bool p_block = true) = 0;

	virtual void set_mouse_mode(MouseMode p_mode) {}
	virtual MouseMode get_mouse_mode() const { return MOUSE_MODE_VISIBLE; }
	virtual void warp_mouse_position(const Vector2 &p_to) {}
	virtual Point2 get_mouse_position() const = 0;
	virtual int get_mouse_button_state() const = 0;
	virtual void set_window_title(const String &p_title) = 0;
	virtual void set_window_mouse_passthrough(const PoolVector<Vector2> &p_region) {}

	virtual void set_clipboard(const String &p_text) { local_clipboard = p_text; }
	virtual String get_clipboard() const { return local_clipboard; }

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) = 0;
	virtual VideoMode get_video_mode(int p_screen = 0) const = 0;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const = 0;

	virtual int get_video_driver_count() const { return 2; }
	// "GLES2" for 1, "GLES3" for any other value.
	virtual const char *get_video_driver_name(int p_driver) const;
	virtual int get_current_video_driver() const = 0;
	// The audio driver registry's count (0 while there is none).
	virtual int get_audio_driver_count() const;
	// A registered audio driver's name; "" (reported) outside the registry.
	virtual const char *get_audio_driver_name(int p_driver) const;

	virtual int get_tablet_driver_count() const { return 0; }
	virtual String get_tablet_driver_name(int p_driver) const { return ""; }
	virtual String get_current_tablet_driver() const { return ""; }
	virtual void set_current_tablet_driver(const String &p_driver) {}

	virtual PoolVector<String> get_connected_midi_inputs();
	virtual void open_midi_inputs();
	virtual void close_midi_inputs();

	virtual int get_screen_count() const { return 1; }
	virtual int get_current_screen() const { return 0; }
	virtual void set_current_screen(int p_screen) {}
	virtual Point2 get_screen_position(int p_screen = -1) const { return Point2(); }
	virtual Size2 get_screen_size(int p_screen = -1) const { return get_window_size(); }
	virtual int get_screen_dpi(int p_screen = -1) const { return 72; }
	virtual float get_screen_scale(int p_screen = -1) const { return 1.0; }
	virtual float get_screen_max_scale() const { return 1.0; }
	virtual Point2 get_window_position() const { return Vector2(); }
	virtual void set_window_position(const Point2 &p_position) {}
	virtual Size2 get_max_window_size() const { return Size2(); }
	virtual Size2 get_min_window_size() const { return Size2(); }
	virtual Size2 get_window_size() const = 0;
	virtual Size2 get_real_window_size() const { return get_window_size(); }
	virtual void set_min_window_size(const Size2 p_size) {}
	virtual void set_max_window_size(const Size2 p_size) {}
	virtual void set_window_size(const Size2 p_size) {}
	virtual void set_window_fullscreen(bool p_enabled) {}
	virtual bool is_window_fullscreen() const { return true; }
	virtual void set_window_resizable(bool p_enabled) {}
	virtual bool is_window_resizable() const { return false; }
	virtual void set_window_minimized(bool p_enabled) {}
	virtual bool is_window_minimized() const { return false; }
	virtual void set_window_maximized(bool p_enabled) {}
	virtual bool is_window_maximized() const { return true; }
	virtual void set_window_always_on_top(bool p_enabled) {}
	virtual bool is_window_always_on_top() const { return false; }
	virtual bool is_window_focused() const { return true; }
	virtual void set_console_visible(bool p_enabled) {}
	virtual bool is_console_visible() const { return false; }
	virtual void request_attention() {}
	// Centres the window on its screen (unless fullscreen).
	virtual void center_window();
	virtual void *get_native_handle(int p_handle_type) { return nullptr; }
	virtual Rect2 get_window_safe_area() const;

	virtual void set_borderless_window(bool p_borderless) {}
	virtual bool get_borderless_window() { return false; }
	virtual bool get_window_per_pixel_transparency_enabled() const { return false; }
	virtual void set_window_per_pixel_transparency_enabled(bool p_enabled) {}
	virtual void set_ime_active(const bool p_active) {}
	virtual void set_ime_position(const Point2 &p_pos) {}
	virtual Point2 get_ime_selection() const { return Point2(); }
	virtual String get_ime_text() const { return String(); }

	virtual Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) { return ERR_UNAVAILABLE; }
	virtual Error close_dynamic_library(void *p_library_handle) { return ERR_UNAVAILABLE; }
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) { return ERR_UNAVAILABLE; }

	virtual void set_keep_screen_on(bool p_enabled) { keep_screen_on = p_enabled; }
	virtual bool is_keep_screen_on() const { return keep_screen_on; }
	virtual void set_low_processor_usage_mode(bool p_enabled) { low_processor_usage_mode = p_enabled; }
	virtual bool is_in_low_processor_usage_mode() const { return low_processor_usage_mode; }
	virtual void set_low_processor_usage_mode_sleep_usec(int p_usec) { low_processor_usage_mode_sleep_usec = p_usec; }
	virtual int get_low_processor_usage_mode_sleep_usec() const { return low_processor_usage_mode_sleep_usec; }

	virtual String get_executable_path() const { return executable_path; }
	// Runs a program, each argument passed literally; see OS_Unix.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false, Mutex *p_pipe_mutex = nullptr) = 0;
	virtual Error kill(const ProcessID &p_pid) = 0;
	virtual int get_process_id() const { return -1; }
	virtual void vibrate_handheld(int p_duration_ms = 500);

	virtual Error shell_open(String p_uri) { return ERR_UNAVAILABLE; }
	virtual Error set_cwd(const String &p_cwd) { return ERR_CANT_OPEN; }

	virtual bool has_environment(const String &p_var) const = 0;
	virtual String get_environment(const String &p_var) const = 0;
	virtual bool set_environment(const String &p_var, const String &p_value) const = 0;

	virtual String get_name() const = 0;
	virtual List<String> get_cmdline_args() const { return command_line_args; }
	virtual String get_model_name() const { return "GenericDevice"; }

	virtual MainLoop *get_main_loop() const = 0;

	virtual void yield() {}

	virtual Date get_date(bool utc = false) const = 0;
	virtual Time get_time(bool utc = false) const = 0;
	virtual TimeZoneInfo get_time_zone_info() const = 0;
	// "YYYY-MM-DDThh:mm:ss" and "Z" or the zone's "+hhmm".
	virtual String get_iso_date_time(bool utc = false) const;
	virtual uint64_t get_unix_time() const { return 0; }
	virtual uint64_t get_system_time_secs() const { return 0; }
	virtual uint64_t get_system_time_msecs() const { return 0; }

	// Paces the frame: the fixed delay, then the low-processor, target-rate
	// or refresh-rate wait (the last with vsync on, while the swap does not wait).
	virtual void add_frame_delay(bool p_can_draw);
	// Drawn frames in a row that decide whether the swap waits.
	static const int SWAP_PACING_FRAMES = 16;
	// The display's refresh rate, Hz; 0 when unknown (pacing assumes 60).
	virtual int get_refresh_rate() const { return 0; }

	virtual bool can_draw() const = 0;

	virtual bool is_userfs_persistent() const { return true; }
	virtual void disable_crash_handler() {}
	virtual bool is_disable_crash_handler() const { return false; }
	virtual void initialize_debugging() {}

	virtual bool has_virtual_keyboard() const { return false; }
	virtual void show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect = Rect2(), bool p_multiline = false, int p_max_input_length = -1, int p_cursor_start = -1, int p_cursor_end = -1) {}
	virtual void hide_virtual_keyboard() {}
	virtual int get_virtual_keyboard_height() const { return 0; }

	virtual void set_cursor_shape(CursorShape p_shape) {}
	virtual CursorShape get_cursor_shape() const { return CURSOR_ARROW; }
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {}

	virtual bool get_swap_ok_cancel() { return false; }
	virtual void dump_memory_to_file(const char *p_file) {}
	virtual void dump_resources_to_file(const char *p_file) {}
	virtual void print_resources_in_use(bool p_short = false) {}
	// One line per live resource: id, class, ":", name, " - ", path.
	virtual void print_all_resources(String p_to_file = "");

	virtual uint64_t get_static_memory_usage() const { return 0; }
	virtual uint64_t get_static_memory_peak_usage() const { return 0; }
	virtual uint64_t get_dynamic_memory_usage() const { return 0; }
	virtual uint64_t get_free_static_memory() const { return UINT64_MAX; }

	virtual String get_locale() const { return "en"; }

	// "quoven": the folder the user data lives under.
	virtual String get_quoven_dir_name() const;
	virtual String get_data_path() const { return "."; }
	virtual String get_config_path() const { return "."; }
	virtual String get_cache_path() const { return "."; }
	virtual String get_bundle_resource_dir() const { return "."; }
	virtual String get_user_data_dir() const { return "."; }
	// The directory "res://" stands for.
	virtual String get_resource_dir() const;
	virtual String get_system_dir(SystemDir p_dir) const { return "."; }
	virtual Error move_to_trash(const String &p_path) { return FAILED; }

	void set_stdout_debug(bool p_enabled) { stdout_debug = p_enabled; }
	bool is_stdout_debug() const { return stdout_debug; }
	virtual void set_no_window_mode(bool p_enable) { no_window = p_enable; }
	virtual bool is_no_window_mode_enabled() const { return no_window; }
	virtual bool has_touchscreen_ui_hint() const;
	virtual void set_screen_orientation(ScreenOrientation p_orientation) { screen_orientation = p_orientation; }
	virtual void enable_for_stealing_focus(ProcessID pid) {}
	virtual void move_window_to_foreground() {}
	virtual void debug_break() {}

	virtual void release_rendering_thread() {}
	virtual void make_rendering_thread() {}
	virtual void swap_buffers() {}
	virtual void set_native_icon(const String &p_filename) {}
	virtual void set_icon(const Ref<Image> &p_icon) {}

	// get_exit_code and set_exit_code: in OSCore.
	virtual int get_processor_count() const { return 1; }
	virtual String get_unique_id() const;

	virtual Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track) { return FAILED; }
	virtual bool native_video_is_playing() const { return false; }
	virtual void native_video_pause() {}
	virtual void native_video_unpause() {}
	virtual void native_video_stop() {}

	virtual bool can_use_threads() const { return true; }

	// Console dialogs: prompt on standard output, answer on standard input.
	// A closed input gives the cancel answer (an error, no callback) for
	// dialog_show and the default text for dialog_input_text.
	virtual Error dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback);
	virtual Error dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback);

	virtual LatinKeyboardVariant get_latin_keyboard_variant() const { return LATIN_KEYBOARD_QWERTY; }
	virtual int keyboard_get_layout_count() const { return 0; }
	virtual int keyboard_get_current_layout() const { return -1; }
	virtual void keyboard_set_current_layout(int p_index) {}
	virtual String keyboard_get_layout_language(int p_index) const { return ""; }
	virtual String keyboard_get_layout_name(int p_index) const { return ""; }

	virtual bool is_joy_known(int p_device) { return true; }
	virtual String get_joy_guid(int p_device) const { return "Default Joypad"; }

	virtual void set_context(int p_context) {}
	virtual void _set_use_vsync(bool p_enable) {}

	virtual PowerState get_power_state() { return POWERSTATE_UNKNOWN; }
	virtual int get_power_seconds_left() { return -1; }
	virtual int get_power_percent_left() { return -1; }

	virtual void force_process_input() {}

	virtual bool request_permission(const String &p_name) { return true; }
	virtual bool request_permissions() { return true; }
	virtual Vector<String> get_granted_permissions() const { return Vector<String>(); }

	virtual void process_and_drop_events() {}

	OS();
	virtual ~OS();
};

#endif // QV_OS_H
