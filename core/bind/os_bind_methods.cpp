// _OS: what scripts see of it: its 150 methods, 20 properties (the last
// eight in the group "Window") with their registered defaults, and 46
// integer constants, all without enumeration names.

#include "core/bind/os_bind.h"

#include "core/classes/image.h"
#include "core/object/class_db.h"

namespace {

void bind_clipboard_and_drivers() {
	ClassDB::bind_method("set_clipboard", &_OS::set_clipboard);
	ClassDB::bind_method("get_clipboard", &_OS::get_clipboard);
	ClassDB::bind_method("global_menu_add_item", &_OS::global_menu_add_item);
	ClassDB::bind_method("global_menu_add_separator", &_OS::global_menu_add_separator);
	ClassDB::bind_method("global_menu_remove_item", &_OS::global_menu_remove_item);
	ClassDB::bind_method("global_menu_clear", &_OS::global_menu_clear);

	ClassDB::bind_method("get_video_driver_count", &_OS::get_video_driver_count);
	ClassDB::bind_method("get_video_driver_name", &_OS::get_video_driver_name);
	ClassDB::bind_method("get_current_video_driver", &_OS::get_current_video_driver);
	ClassDB::bind_method("get_audio_driver_count", &_OS::get_audio_driver_count);
	ClassDB::bind_method("get_audio_driver_name", &_OS::get_audio_driver_name);
	ClassDB::bind_method("get_connected_midi_inputs", &_OS::get_connected_midi_inputs);
	ClassDB::bind_method("open_midi_inputs", &_OS::open_midi_inputs);
	ClassDB::bind_method("close_midi_inputs", &_OS::close_midi_inputs);
	ClassDB::bind_method("get_tablet_driver_count", &_OS::get_tablet_driver_count);
	ClassDB::bind_method("get_tablet_driver_name", &_OS::get_tablet_driver_name);
	ClassDB::bind_method("get_current_tablet_driver", &_OS::get_current_tablet_driver);
	ClassDB::bind_method("set_current_tablet_driver", &_OS::set_current_tablet_driver);
}

void bind_screens_and_window() {
	ClassDB::bind_method("get_screen_count", &_OS::get_screen_count);
	ClassDB::bind_method("get_current_screen", &_OS::get_current_screen);
	ClassDB::bind_method("set_current_screen", &_OS::set_current_screen);
	ClassDB::bind_method("get_screen_position", &_OS::get_screen_position, -1);
	ClassDB::bind_method("get_screen_size", &_OS::get_screen_size, -1);
	ClassDB::bind_method("get_screen_dpi", &_OS::get_screen_dpi, -1);
	ClassDB::bind_method("get_screen_scale", &_OS::get_screen_scale, -1);
	ClassDB::bind_method("get_screen_max_scale", &_OS::get_screen_max_scale);
	ClassDB::bind_method("set_screen_orientation", &_OS::set_screen_orientation);
	ClassDB::bind_method("get_screen_orientation", &_OS::get_screen_orientation);
	ClassDB::bind_method("set_keep_screen_on", &_OS::set_keep_screen_on);
	ClassDB::bind_method("is_keep_screen_on", &_OS::is_keep_screen_on);
	ClassDB::bind_method("has_touchscreen_ui_hint", &_OS::has_touchscreen_ui_hint);

	ClassDB::bind_method("get_window_position", &_OS::get_window_position);
	ClassDB::bind_method("set_window_position", &_OS::set_window_position);
	ClassDB::bind_method("get_window_size", &_OS::get_window_size);
	ClassDB::bind_method("get_real_window_size", &_OS::get_real_window_size);
	ClassDB::bind_method("get_max_window_size", &_OS::get_max_window_size);
	ClassDB::bind_method("get_min_window_size", &_OS::get_min_window_size);
	ClassDB::bind_method("set_max_window_size", &_OS::set_max_window_size);
	ClassDB::bind_method("set_min_window_size", &_OS::set_min_window_size);
	ClassDB::bind_method("set_window_size", &_OS::set_window_size);
	ClassDB::bind_method("get_window_safe_area", &_OS::get_window_safe_area);
	ClassDB::bind_method("set_window_fullscreen", &_OS::set_window_fullscreen);
	ClassDB::bind_method("is_window_fullscreen", &_OS::is_window_fullscreen);
	ClassDB::bind_method("set_window_resizable", &_OS::set_window_resizable);
	ClassDB::bind_method("is_window_resizable", &_OS::is_window_resizable);
	ClassDB::bind_method("set_window_minimized", &_OS::set_window_minimized);
	ClassDB::bind_method("is_window_minimized", &_OS::is_window_minimized);
	ClassDB::bind_method("set_window_maximized", &_OS::set_window_maximized);
	ClassDB::bind_method("is_window_maximized", &_OS::is_window_maximized);
	ClassDB::bind_method("set_window_always_on_top", &_OS::set_window_always_on_top);
	ClassDB::bind_method("is_window_always_on_top", &_OS::is_window_always_on_top);
	ClassDB::bind_method("is_window_focused", &_OS::is_window_focused);
	ClassDB::bind_method("request_attention", &_OS::request_attention);
	ClassDB::bind_method("center_window", &_OS::center_window);
	ClassDB::bind_method("move_window_to_foreground", &_OS::move_window_to_foreground);
	ClassDB::bind_method("get_native_handle", &_OS::get_native_handle);
	ClassDB::bind_method("set_borderless_window", &_OS::set_borderless_window);
	ClassDB::bind_method("get_borderless_window", &_OS::get_borderless_window);
	ClassDB::bind_method("set_window_per_pixel_transparency_enabled", &_OS::set_window_per_pixel_transparency_enabled);
	ClassDB::bind_method("get_window_per_pixel_transparency_enabled", &_OS::get_window_per_pixel_transparency_enabled);
	ClassDB::bind_method("set_window_title", &_OS::set_window_title);
	ClassDB::bind_method("set_window_mouse_passthrough", &_OS::set_window_mouse_passthrough);
	ClassDB::bind_method("set_icon", &_OS::set_icon);
	ClassDB::bind_method("set_native_icon", &_OS::set_native_icon);
	ClassDB::bind_method("can_draw", &_OS::can_draw);
	ClassDB::bind_method("alert", &_OS::alert, "Alert!");
}

void bind_input_and_pacing() {
	ClassDB::bind_method("set_ime_active", &_OS::set_ime_active);
	ClassDB::bind_method("set_ime_position", &_OS::set_ime_position);
	ClassDB::bind_method("get_ime_selection", &_OS::get_ime_selection);
	ClassDB::bind_method("get_ime_text", &_OS::get_ime_text);
	ClassDB::bind_method("has_virtual_keyboard", &_OS::has_virtual_keyboard);
	ClassDB::bind_method("show_virtual_keyboard", &_OS::show_virtual_keyboard, "", false);
	ClassDB::bind_method("hide_virtual_keyboard", &_OS::hide_virtual_keyboard);
	ClassDB::bind_method("get_virtual_keyboard_height", &_OS::get_virtual_keyboard_height);

	ClassDB::bind_method("get_latin_keyboard_variant", &_OS::get_latin_keyboard_variant);
	ClassDB::bind_method("keyboard_get_layout_count", &_OS::keyboard_get_layout_count);
	ClassDB::bind_method("keyboard_get_current_layout", &_OS::keyboard_get_current_layout);
	ClassDB::bind_method("keyboard_set_current_layout", &_OS::keyboard_set_current_layout);
	ClassDB::bind_method("keyboard_get_layout_language", &_OS::keyboard_get_layout_language);
	ClassDB::bind_method("keyboard_get_layout_name", &_OS::keyboard_get_layout_name);
	ClassDB::bind_method("get_scancode_string", &_OS::get_scancode_string);
	ClassDB::bind_method("is_scancode_unicode", &_OS::is_scancode_unicode);
	ClassDB::bind_method("find_scancode_from_string", &_OS::find_scancode_from_string);

	ClassDB::bind_method("set_use_vsync", &_OS::set_use_vsync);
	ClassDB::bind_method("is_vsync_enabled", &_OS::is_vsync_enabled);
	ClassDB::bind_method("set_vsync_via_compositor", &_OS::set_vsync_via_compositor);
	ClassDB::bind_method("is_vsync_via_compositor_enabled", &_OS::is_vsync_via_compositor_enabled);
	ClassDB::bind_method("set_low_processor_usage_mode", &_OS::set_low_processor_usage_mode);
	ClassDB::bind_method("is_in_low_processor_usage_mode", &_OS::is_in_low_processor_usage_mode);
	ClassDB::bind_method("set_low_processor_usage_mode_sleep_usec", &_OS::set_low_processor_usage_mode_sleep_usec);
	ClassDB::bind_method("get_low_processor_usage_mode_sleep_usec", &_OS::get_low_processor_usage_mode_sleep_usec);
}

void bind_platform_facts() {
	ClassDB::bind_method("get_name", &_OS::get_name);
	ClassDB::bind_method("get_model_name", &_OS::get_model_name);
	ClassDB::bind_method("get_processor_count", &_OS::get_processor_count);
	ClassDB::bind_method("get_locale", &_OS::get_locale);
	ClassDB::bind_method("get_user_data_dir", &_OS::get_user_data_dir);
	ClassDB::bind_method("get_system_dir", &_OS::get_system_dir);
	ClassDB::bind_method("is_userfs_persistent", &_OS::is_userfs_persistent);
	ClassDB::bind_method("is_stdout_verbose", &_OS::is_stdout_verbose);
	ClassDB::bind_method("can_use_threads", &_OS::can_use_threads);
	ClassDB::bind_method("is_debug_build", &_OS::is_debug_build);
	ClassDB::bind_method("is_ok_left_and_cancel_right", &_OS::is_ok_left_and_cancel_right);
	ClassDB::bind_method("has_feature", &_OS::has_feature);
	ClassDB::bind_method("set_use_file_access_save_and_swap", &_OS::set_use_file_access_save_and_swap);
	ClassDB::bind_method("get_exit_code", &_OS::get_exit_code);
	ClassDB::bind_method("set_exit_code", &_OS::set_exit_code);
	ClassDB::bind_method("get_power_state", &_OS::get_power_state);
	ClassDB::bind_method("get_power_seconds_left", &_OS::get_power_seconds_left);
	ClassDB::bind_method("get_power_percent_left", &_OS::get_power_percent_left);
	ClassDB::bind_method("request_permission", &_OS::request_permission);
	ClassDB::bind_method("request_permissions", &_OS::request_permissions);
	ClassDB::bind_method("get_granted_permissions", &_OS::get_granted_permissions);
}

void bind_processes_and_diagnostics() {
	ClassDB::bind_method("get_executable_path", &_OS::get_executable_path);
	// No output array given: a fresh one each call (a shared default would
	// carry one call's output into the next, and race between threads).
	ClassDB::bind_method("execute", &_OS::execute, true, Variant(), false);
	ClassDB::bind_method("kill", &_OS::kill);
	ClassDB::bind_method("shell_open", &_OS::shell_open);
	ClassDB::bind_method("get_process_id", &_OS::get_process_id);
	ClassDB::bind_method("get_environment", &_OS::get_environment);
	ClassDB::bind_method("has_environment", &_OS::has_environment);
	ClassDB::bind_method("get_cmdline_args", &_OS::get_cmdline_args);
	ClassDB::bind_method("set_thread_name", &_OS::set_thread_name);
	ClassDB::bind_method("get_unique_id", &_OS::get_unique_id);
	ClassDB::bind_method("dump_memory_to_file", &_OS::dump_memory_to_file);
	ClassDB::bind_method("dump_resources_to_file", &_OS::dump_resources_to_file);
	ClassDB::bind_method("print_resources_in_use", &_OS::print_resources_in_use, false);
	ClassDB::bind_method("print_all_resources", &_OS::print_all_resources, "");
	ClassDB::bind_method("print_all_textures_by_size", &_OS::print_all_textures_by_size);
	ClassDB::bind_method("print_resources_by_type", &_OS::print_resources_by_type);
	ClassDB::bind_method("get_static_memory_usage", &_OS::get_static_memory_usage);
	ClassDB::bind_method("get_static_memory_peak_usage", &_OS::get_static_memory_peak_usage);
	ClassDB::bind_method("get_dynamic_memory_usage", &_OS::get_dynamic_memory_usage);
	ClassDB::bind_method("native_video_play", &_OS::native_video_play);
	ClassDB::bind_method("native_video_is_playing", &_OS::native_video_is_playing);
	ClassDB::bind_method("native_video_stop", &_OS::native_video_stop);
	ClassDB::bind_method("native_video_pause", &_OS::native_video_pause);
	ClassDB::bind_method("native_video_unpause", &_OS::native_video_unpause);
}

void bind_dates_and_clocks() {
	ClassDB::bind_method("get_datetime", &_OS::get_datetime, false);
	ClassDB::bind_method("get_date", &_OS::get_date, false);
	ClassDB::bind_method("get_time", &_OS::get_time, false);
	ClassDB::bind_method("get_time_zone_info", &_OS::get_time_zone_info);
	ClassDB::bind_method("get_unix_time", &_OS::get_unix_time);
	ClassDB::bind_method("get_datetime_from_unix_time", &_OS::get_datetime_from_unix_time);
	ClassDB::bind_method("get_unix_time_from_datetime", &_OS::get_unix_time_from_datetime);
	ClassDB::bind_method("get_system_time_secs", &_OS::get_system_time_secs);
	ClassDB::bind_method("get_system_time_msecs", &_OS::get_system_time_msecs);
	ClassDB::bind_method("delay_usec", &_OS::delay_usec);
	ClassDB::bind_method("delay_msec", &_OS::delay_msec);
	ClassDB::bind_method("get_ticks_msec", &_OS::get_ticks_msec);
	ClassDB::bind_method("get_ticks_usec", &_OS::get_ticks_usec);
	ClassDB::bind_method("get_splash_tick_msec", &_OS::get_splash_tick_msec);
}

struct OSProperty {
	Variant::Type type;
	const char *name;
	const char *setter;
	const char *getter;
	Variant default_value; // Nil: none registered
};

// In registration order; the window_ ones go into the group "Window".
const char *const SCREEN_ORIENTATIONS = "Landscape,Portrait,Reverse Landscape,Reverse Portrait,Sensor Landscape,Sensor Portrait,Sensor";

void bind_properties() {
	const OSProperty ungrouped[] = {
		{ Variant::STRING, "tablet_driver", "set_current_tablet_driver", "get_current_tablet_driver", Variant() },
		{ Variant::STRING, "clipboard", "set_clipboard", "get_clipboard", "" },
		{ Variant::INT, "current_screen", "set_current_screen", "get_current_screen", 0 },
		{ Variant::INT, "exit_code", "set_exit_code", "get_exit_code", 0 },
		{ Variant::BOOL, "vsync_enabled", "set_use_vsync", "is_vsync_enabled", true },
		{ Variant::BOOL, "vsync_via_compositor", "set_vsync_via_compositor", "is_vsync_via_compositor_enabled", false },
		{ Variant::BOOL, "low_processor_usage_mode", "set_low_processor_usage_mode", "is_in_low_processor_usage_mode", false },
		{ Variant::INT, "low_processor_usage_mode_sleep_usec", "set_low_processor_usage_mode_sleep_usec", "get_low_processor_usage_mode_sleep_usec", 6900 },
		{ Variant::BOOL, "keep_screen_on", "set_keep_screen_on", "is_keep_screen_on", true },
		{ Variant::VECTOR2, "min_window_size", "set_min_window_size", "get_min_window_size", Vector2() },
		{ Variant::VECTOR2, "max_window_size", "set_max_window_size", "get_max_window_size", Vector2() },
		{ Variant::INT, "screen_orientation", "set_screen_orientation", "get_screen_orientation", 0 },
	};
	const OSProperty window[] = {
		{ Variant::BOOL, "window_borderless", "set_borderless_window", "get_borderless_window", false },
		{ Variant::BOOL, "window_per_pixel_transparency_enabled", "set_window_per_pixel_transparency_enabled", "get_window_per_pixel_transparency_enabled", false },
		{ Variant::BOOL, "window_fullscreen", "set_window_fullscreen", "is_window_fullscreen", false },
		{ Variant::BOOL, "window_maximized", "set_window_maximized", "is_window_maximized", false },
		{ Variant::BOOL, "window_minimized", "set_window_minimized", "is_window_minimized", false },
		{ Variant::BOOL, "window_resizable", "set_window_resizable", "is_window_resizable", true },
		{ Variant::VECTOR2, "window_position", "set_window_position", "get_window_position", Vector2() },
		{ Variant::VECTOR2, "window_size", "set_window_size", "get_window_size", Vector2() },
	};
	auto add = [](const OSProperty &p_prop) {
		const bool orientation = String(p_prop.name) == "screen_orientation";
		PropertyInfo info(p_prop.type, p_prop.name, orientation ? PROPERTY_HINT_ENUM : PROPERTY_HINT_NONE, orientation ? SCREEN_ORIENTATIONS : "");
		ClassDB::add_property("_OS", info, p_prop.setter, p_prop.getter);
	};
	for (const OSProperty &prop : ungrouped) {
		add(prop);
	}
	ClassDB::add_property_group("_OS", "Window", "window_");
	for (const OSProperty &prop : window) {
		add(prop);
	}
	// Fixed values, never read from the running platform.
	for (const OSProperty &prop : ungrouped) {
		if (prop.default_value.get_type() != Variant::NIL) {
			ClassDB::set_property_default_value("_OS", prop.name, prop.default_value);
		}
	}
	for (const OSProperty &prop : window) {
		ClassDB::set_property_default_value("_OS", prop.name, prop.default_value);
	}
}

struct OSConstant {
	const char *name;
	int value;
};

// GLES2 first, then every other table in its order.
const OSConstant CONSTANTS[] = {
	{ "VIDEO_DRIVER_GLES2", _OS::VIDEO_DRIVER_GLES2 },
	{ "VIDEO_DRIVER_GLES3", _OS::VIDEO_DRIVER_GLES3 },
	{ "DAY_SUNDAY", _OS::DAY_SUNDAY },
	{ "DAY_MONDAY", _OS::DAY_MONDAY },
	{ "DAY_TUESDAY", _OS::DAY_TUESDAY },
	{ "DAY_WEDNESDAY", _OS::DAY_WEDNESDAY },
	{ "DAY_THURSDAY", _OS::DAY_THURSDAY },
	{ "DAY_FRIDAY", _OS::DAY_FRIDAY },
	{ "DAY_SATURDAY", _OS::DAY_SATURDAY },
	{ "MONTH_JANUARY", _OS::MONTH_JANUARY },
	{ "MONTH_FEBRUARY", _OS::MONTH_FEBRUARY },
	{ "MONTH_MARCH", _OS::MONTH_MARCH },
	{ "MONTH_APRIL", _OS::MONTH_APRIL },
	{ "MONTH_MAY", _OS::MONTH_MAY },
	{ "MONTH_JUNE", _OS::MONTH_JUNE },
	{ "MONTH_JULY", _OS::MONTH_JULY },
	{ "MONTH_AUGUST", _OS::MONTH_AUGUST },
	{ "MONTH_SEPTEMBER", _OS::MONTH_SEPTEMBER },
	{ "MONTH_OCTOBER", _OS::MONTH_OCTOBER },
	{ "MONTH_NOVEMBER", _OS::MONTH_NOVEMBER },
	{ "MONTH_DECEMBER", _OS::MONTH_DECEMBER },
	{ "APPLICATION_HANDLE", _OS::APPLICATION_HANDLE },
	{ "DISPLAY_HANDLE", _OS::DISPLAY_HANDLE },
	{ "WINDOW_HANDLE", _OS::WINDOW_HANDLE },
	{ "WINDOW_VIEW", _OS::WINDOW_VIEW },
	{ "OPENGL_CONTEXT", _OS::OPENGL_CONTEXT },
	{ "SCREEN_ORIENTATION_LANDSCAPE", _OS::SCREEN_ORIENTATION_LANDSCAPE },
	{ "SCREEN_ORIENTATION_PORTRAIT", _OS::SCREEN_ORIENTATION_PORTRAIT },
	{ "SCREEN_ORIENTATION_REVERSE_LANDSCAPE", _OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE },
	{ "SCREEN_ORIENTATION_REVERSE_PORTRAIT", _OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT },
	{ "SCREEN_ORIENTATION_SENSOR_LANDSCAPE", _OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE },
	{ "SCREEN_ORIENTATION_SENSOR_PORTRAIT", _OS::SCREEN_ORIENTATION_SENSOR_PORTRAIT },
	{ "SCREEN_ORIENTATION_SENSOR", _OS::SCREEN_ORIENTATION_SENSOR },
	{ "SYSTEM_DIR_DESKTOP", _OS::SYSTEM_DIR_DESKTOP },
	{ "SYSTEM_DIR_DCIM", _OS::SYSTEM_DIR_DCIM },
	{ "SYSTEM_DIR_DOCUMENTS", _OS::SYSTEM_DIR_DOCUMENTS },
	{ "SYSTEM_DIR_DOWNLOADS", _OS::SYSTEM_DIR_DOWNLOADS },
	{ "SYSTEM_DIR_MOVIES", _OS::SYSTEM_DIR_MOVIES },
	{ "SYSTEM_DIR_MUSIC", _OS::SYSTEM_DIR_MUSIC },
	{ "SYSTEM_DIR_PICTURES", _OS::SYSTEM_DIR_PICTURES },
	{ "SYSTEM_DIR_RINGTONES", _OS::SYSTEM_DIR_RINGTONES },
	{ "POWERSTATE_UNKNOWN", _OS::POWERSTATE_UNKNOWN },
	{ "POWERSTATE_ON_BATTERY", _OS::POWERSTATE_ON_BATTERY },
	{ "POWERSTATE_NO_BATTERY", _OS::POWERSTATE_NO_BATTERY },
	{ "POWERSTATE_CHARGING", _OS::POWERSTATE_CHARGING },
	{ "POWERSTATE_CHARGED", _OS::POWERSTATE_CHARGED },
};

} // namespace

void _OS::_bind_methods() {
	bind_clipboard_and_drivers();
	bind_screens_and_window();
	bind_input_and_pacing();
	bind_platform_facts();
	bind_processes_and_diagnostics();
	bind_dates_and_clocks();
	bind_properties();
	for (const OSConstant &constant : CONSTANTS) {
		ClassDB::bind_integer_constant("_OS", "", constant.name, constant.value);
	}
}
