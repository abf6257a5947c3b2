#ifndef QV_OS_BIND_H
#define QV_OS_BIND_H

// _OS: the script singleton "OS", the scripts' way to the platform object
// (OS): window, screens, drivers, clipboard, keyboard, frame pacing, paths,
// dates and clocks, processes, environment and diagnostics. It keeps no
// state: every method forwards to OS::get_singleton(), converting between
// the platform's types and script values, or reads and writes a static of
// another core service. Its own algorithms are the calendar conversions
// (os_bind_time.cpp) and the adaptation of execute (os_bind_process.cpp).
//
// The first instance (the start-up one) is the singleton until it is
// destroyed; instances made later by name leave the pointer alone, so
// freeing one of them never leaves the pointer dangling.
// register_core_singletons reads the pointer after the project's settings
// are loaded, and a settings value can make an instance by name and free it
// before then; a pointer moved to that instance would publish a freed object.
//
// Threading: as thread-safe as the platform operation each method reaches.

#include "core/math/rect2.h"
#include "core/object/object.h"
#include "core/templates/pool_vector.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

class Image;

class _OS : public Object {
	QVCLASS(_OS, Object);

protected:
	static void _bind_methods();

public:
	// Each mirrors the platform enumeration of the same name, same values.
	enum VideoDriver : int {
		VIDEO_DRIVER_GLES3,
		VIDEO_DRIVER_GLES2,
	};

	enum Weekday : int {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	enum Month : int {
		MONTH_JANUARY = 1, // 1-based, as dates count them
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

	enum HandleType : int {
		APPLICATION_HANDLE,
		DISPLAY_HANDLE,
		WINDOW_HANDLE,
		WINDOW_VIEW,
		OPENGL_CONTEXT,
	};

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

	enum PowerState : int {
		POWERSTATE_UNKNOWN,
		POWERSTATE_ON_BATTERY,
		POWERSTATE_NO_BATTERY,
		POWERSTATE_CHARGING,
		POWERSTATE_CHARGED
	};

	static inline _OS *singleton = nullptr; // the start-up instance while it lives
	static _OS *get_singleton() { return singleton; }

	/* Clipboard and global menu */
	void set_clipboard(const String &p_text);
	String get_clipboard() const;
	void global_menu_add_item(const String &p_menu, const String &p_label, const Variant &p_signal, const Variant &p_meta);
	void global_menu_add_separator(const String &p_menu);
	void global_menu_remove_item(const String &p_menu, int p_idx);
	void global_menu_clear(const String &p_menu);

	/* Drivers */
	virtual int get_video_driver_count() const;
	virtual String get_video_driver_name(VideoDriver p_driver) const;
	virtual VideoDriver get_current_video_driver() const;
	virtual int get_audio_driver_count() const;
	virtual String get_audio_driver_name(int p_driver) const;
	virtual PoolVector<String> get_connected_midi_inputs();
	virtual void open_midi_inputs();
	virtual void close_midi_inputs();
	int get_tablet_driver_count() const;
	String get_tablet_driver_name(int p_driver) const;
	String get_current_tablet_driver() const;
	void set_current_tablet_driver(const String &p_driver);

	/* Screens */
	virtual int get_screen_count() const;
	virtual int get_current_screen() const;
	virtual void set_current_screen(int p_screen);
	virtual Point2 get_screen_position(int p_screen = -1) const;
	virtual Size2 get_screen_size(int p_screen = -1) const;
	virtual int get_screen_dpi(int p_screen = -1) const;
	virtual float get_screen_scale(int p_screen = -1) const;
	virtual float get_screen_max_scale() const;
	void set_screen_orientation(ScreenOrientation p_orientation);
	ScreenOrientation get_screen_orientation() const;
	void set_keep_screen_on(bool p_enabled);
	bool is_keep_screen_on() const;
	bool has_touchscreen_ui_hint() const;

	/* Window */
	virtual Point2 get_window_position() const;
	virtual void set_window_position(const Point2 &p_position);
	virtual Size2 get_max_window_size() const;
	virtual Size2 get_min_window_size() const;
	virtual Size2 get_window_size() const;
	virtual Size2 get_real_window_size() const;
	virtual Rect2 get_window_safe_area() const;
	virtual void set_max_window_size(const Size2 &p_size);
	virtual void set_min_window_size(const Size2 &p_size);
	virtual void set_window_size(const Size2 &p_size);
	virtual void set_window_fullscreen(bool p_enabled);
	virtual bool is_window_fullscreen() const;
	virtual void set_window_resizable(bool p_enabled);
	virtual bool is_window_resizable() const;
	virtual void set_window_minimized(bool p_enabled);
	virtual bool is_window_minimized() const;
	virtual void set_window_maximized(bool p_enabled);
	virtual bool is_window_maximized() const;
	virtual void set_window_always_on_top(bool p_enabled);
	virtual bool is_window_always_on_top() const;
	virtual bool is_window_focused() const;
	virtual void request_attention();
	virtual void center_window();
	virtual void move_window_to_foreground();
	virtual int64_t get_native_handle(HandleType p_handle_type);
	virtual void set_borderless_window(bool p_borderless);
	virtual bool get_borderless_window() const;
	virtual bool get_window_per_pixel_transparency_enabled() const;
	virtual void set_window_per_pixel_transparency_enabled(bool p_enabled);
	void set_window_title(const String &p_title);
	void set_window_mouse_passthrough(const PoolVector<Vector2> &p_region);
	void set_icon(const Ref<Image> &p_icon);
	void set_native_icon(const String &p_filename);
	bool can_draw() const;
	void alert(const String &p_alert, const String &p_title = "Alert!");

	/* Input method and virtual keyboard */
	virtual void set_ime_active(const bool p_active);
	virtual void set_ime_position(const Point2 &p_pos);
	virtual Point2 get_ime_selection() const;
	virtual String get_ime_text() const;
	bool has_virtual_keyboard() const;
	void show_virtual_keyboard(const String &p_existing_text = "", bool p_multiline = false);
	void hide_virtual_keyboard();
	int get_virtual_keyboard_height();

	/* Keyboard */
	String get_latin_keyboard_variant() const;
	int keyboard_get_layout_count() const;
	int keyboard_get_current_layout() const;
	void keyboard_set_current_layout(int p_index);
	String keyboard_get_layout_language(int p_index) const;
	String keyboard_get_layout_name(int p_index) const;
	String get_scancode_string(uint32_t p_code) const;
	bool is_scancode_unicode(uint32_t p_unicode) const;
	int find_scancode_from_string(const String &p_code) const;

	/* Rendering and frame pacing */
	void set_use_vsync(bool p_enable);
	bool is_vsync_enabled() const;
	void set_vsync_via_compositor(bool p_enable);
	bool is_vsync_via_compositor_enabled() const;
	void set_low_processor_usage_mode(bool p_enabled);
	bool is_in_low_processor_usage_mode() const;
	void set_low_processor_usage_mode_sleep_usec(int p_usec);
	int get_low_processor_usage_mode_sleep_usec() const;

	/* Platform facts and paths */
	String get_name() const;
	String get_model_name() const;
	int get_processor_count() const;
	String get_locale() const;
	String get_user_data_dir() const;
	String get_system_dir(SystemDir p_dir) const;
	bool is_userfs_persistent() const;
	bool is_stdout_verbose() const;
	bool can_use_threads() const;
	bool is_debug_build() const;
	bool is_ok_left_and_cancel_right() const;
	bool has_feature(const String &p_feature) const;
	void set_use_file_access_save_and_swap(bool p_enable);
	int get_exit_code() const;
	void set_exit_code(int p_code);
	PowerState get_power_state();
	int get_power_seconds_left();
	int get_power_percent_left();
	bool request_permission(const String &p_name);
	bool request_permissions();
	PoolVector<String> get_granted_permissions() const;

	/* Processes, environment and diagnostics (os_bind_process.cpp) */
	String get_executable_path() const;
	int execute(const String &p_path, const PoolVector<String> &p_arguments, bool p_blocking = true, Array p_output = Array(), bool p_read_stderr = false);
	Error kill(int64_t p_pid);
	Error shell_open(const String &p_uri);
	int get_process_id() const;
	String get_environment(const String &p_var) const;
	bool has_environment(const String &p_var) const;
	PoolVector<String> get_cmdline_args();
	Error set_thread_name(const String &p_name);
	String get_unique_id() const;
	void dump_memory_to_file(const String &p_file);
	void dump_resources_to_file(const String &p_file);
	void print_resources_in_use(bool p_short = false);
	void print_all_resources(const String &p_to_file = "");
	void print_all_textures_by_size();
	void print_resources_by_type(const PoolVector<String> &p_types);
	uint64_t get_static_memory_usage() const;
	uint64_t get_static_memory_peak_usage() const;
	uint64_t get_dynamic_memory_usage() const;
	Error native_video_play(const String &p_path, float p_volume, const String &p_audio_track, const String &p_subtitle_track);
	bool native_video_is_playing();
	void native_video_pause();
	void native_video_unpause();
	void native_video_stop();

	/* Dates and clocks (os_bind_time.cpp) */
	Dictionary get_datetime(bool p_utc = false) const;
	Dictionary get_date(bool p_utc = false) const;
	Dictionary get_time(bool p_utc = false) const;
	Dictionary get_time_zone_info() const;
	uint64_t get_unix_time() const;
	Dictionary get_datetime_from_unix_time(int64_t p_unix_time) const;
	int64_t get_unix_time_from_datetime(const Dictionary &p_datetime) const;
	uint64_t get_system_time_secs() const;
	uint64_t get_system_time_msecs() const;
	void delay_usec(uint32_t p_usec) const;
	void delay_msec(uint32_t p_msec) const;
	uint32_t get_ticks_msec() const;
	uint64_t get_ticks_usec() const;
	uint32_t get_splash_tick_msec() const;

	_OS();
	~_OS() override;
};

#endif // QV_OS_BIND_H
