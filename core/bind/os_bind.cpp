/*
 * Gives scripts access to the platform through the _OS object. Nearly all methods forward their
 * arguments to the one platform object returned by os() and hand back its answer, so the state
 * lives there and not here. The exceptions work on their own: key names and codes go to the
 * keyboard functions, the save-and-swap switch goes to FileAccess, and the debug-build answer is a
 * constant. Where script and platform types differ, the methods convert enumerations, handles and
 * lists on the way.
 */
#include "core/bind/os_bind.h"

#include "core/classes/image.h"
#include "core/io/file_access.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"

// The platform object; it outlives every script that reaches it.
static OS *os() {
	// Looked up on each call instead of being stored, so an _OS instance holds no platform pointer
	// of its own and can be made or freed at any moment without affecting the platform object.
	return OS::get_singleton();
}

_OS::_OS() {
	// The first instance takes the pointer and later ones leave it alone. Once that first instance
	// is destroyed the pointer is null again, and the next instance made would take it.
	if (!singleton) {
		singleton = this;
	}
}

_OS::~_OS() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

/* Clipboard and global menu */

void _OS::set_clipboard(const String &p_text) {
	os()->set_clipboard(p_text);
}

String _OS::get_clipboard() const {
	return os()->get_clipboard();
}

void _OS::global_menu_add_item(const String &p_menu, const String &p_label, const Variant &p_signal, const Variant &p_meta) {
	// The signal and the meta value are handed on as they came; nothing is checked or converted
	// here.
	os()->global_menu_add_item(p_menu, p_label, p_signal, p_meta);
}

void _OS::global_menu_add_separator(const String &p_menu) {
	os()->global_menu_add_separator(p_menu);
}

void _OS::global_menu_remove_item(const String &p_menu, int p_idx) {
	os()->global_menu_remove_item(p_menu, p_idx);
}

void _OS::global_menu_clear(const String &p_menu) {
	os()->global_menu_clear(p_menu);
}

/* Drivers */

int _OS::get_video_driver_count() const {
	return os()->get_video_driver_count();
}

String _OS::get_video_driver_name(VideoDriver p_driver) const {
	// The platform counts drivers by plain number, so the enumerator's value is the index it
	// receives. The values of VideoDriver therefore have to follow the platform's numbering.
	return os()->get_video_driver_name((int)p_driver);
}

_OS::VideoDriver _OS::get_current_video_driver() const {
	// The reverse of the cast above: the platform's number becomes the enumerator with the same
	// value, with no check that such an enumerator exists.
	return (VideoDriver)os()->get_current_video_driver();
}

int _OS::get_audio_driver_count() const {
	return os()->get_audio_driver_count();
}

String _OS::get_audio_driver_name(int p_driver) const {
	// The index goes on unchecked. Audio drivers have no enumeration here, so a script finds their
	// names by number, together with get_audio_driver_count.
	return os()->get_audio_driver_name(p_driver);
}

PoolVector<String> _OS::get_connected_midi_inputs() {
	return os()->get_connected_midi_inputs();
}

void _OS::open_midi_inputs() {
	os()->open_midi_inputs();
}

void _OS::close_midi_inputs() {
	os()->close_midi_inputs();
}

int _OS::get_tablet_driver_count() const {
	return os()->get_tablet_driver_count();
}

String _OS::get_tablet_driver_name(int p_driver) const {
	return os()->get_tablet_driver_name(p_driver);
}

String _OS::get_current_tablet_driver() const {
	return os()->get_current_tablet_driver();
}

void _OS::set_current_tablet_driver(const String &p_driver) {
	os()->set_current_tablet_driver(p_driver);
}

/* Screens */

int _OS::get_screen_count() const {
	return os()->get_screen_count();
}

int _OS::get_current_screen() const {
	return os()->get_current_screen();
}

void _OS::set_current_screen(int p_screen) {
	os()->set_current_screen(p_screen);
}

Point2 _OS::get_screen_position(int p_screen) const {
	return os()->get_screen_position(p_screen);
}

Size2 _OS::get_screen_size(int p_screen) const {
	return os()->get_screen_size(p_screen);
}

int _OS::get_screen_dpi(int p_screen) const {
	return os()->get_screen_dpi(p_screen);
}

float _OS::get_screen_scale(int p_screen) const {
	return os()->get_screen_scale(p_screen);
}

float _OS::get_screen_max_scale() const {
	return os()->get_screen_max_scale();
}

void _OS::set_screen_orientation(ScreenOrientation p_orientation) {
	// The cast keeps the number and ignores the names. Both ScreenOrientation enumerations need
	// the same order; moving an entry in just one of them would still compile and would select a
	// different orientation.
	os()->set_screen_orientation((OS::ScreenOrientation)p_orientation);
}

_OS::ScreenOrientation _OS::get_screen_orientation() const {
	return (ScreenOrientation)os()->get_screen_orientation();
}

void _OS::set_keep_screen_on(bool p_enabled) {
	os()->set_keep_screen_on(p_enabled);
}

bool _OS::is_keep_screen_on() const {
	return os()->is_keep_screen_on();
}

bool _OS::has_touchscreen_ui_hint() const {
	return os()->has_touchscreen_ui_hint();
}

/* Window */

Point2 _OS::get_window_position() const {
	return os()->get_window_position();
}

void _OS::set_window_position(const Point2 &p_position) {
	os()->set_window_position(p_position);
}

Size2 _OS::get_max_window_size() const {
	return os()->get_max_window_size();
}

Size2 _OS::get_min_window_size() const {
	return os()->get_min_window_size();
}

Size2 _OS::get_window_size() const {
	return os()->get_window_size();
}

Size2 _OS::get_real_window_size() const {
	return os()->get_real_window_size();
}

Rect2 _OS::get_window_safe_area() const {
	return os()->get_window_safe_area();
}

void _OS::set_max_window_size(const Size2 &p_size) {
	os()->set_max_window_size(p_size);
}

void _OS::set_min_window_size(const Size2 &p_size) {
	os()->set_min_window_size(p_size);
}

void _OS::set_window_size(const Size2 &p_size) {
	os()->set_window_size(p_size);
}

void _OS::set_window_fullscreen(bool p_enabled) {
	os()->set_window_fullscreen(p_enabled);
}

bool _OS::is_window_fullscreen() const {
	return os()->is_window_fullscreen();
}

void _OS::set_window_resizable(bool p_enabled) {
	os()->set_window_resizable(p_enabled);
}

bool _OS::is_window_resizable() const {
	return os()->is_window_resizable();
}

void _OS::set_window_minimized(bool p_enabled) {
	os()->set_window_minimized(p_enabled);
}

bool _OS::is_window_minimized() const {
	return os()->is_window_minimized();
}

void _OS::set_window_maximized(bool p_enabled) {
	os()->set_window_maximized(p_enabled);
}

bool _OS::is_window_maximized() const {
	return os()->is_window_maximized();
}

void _OS::set_window_always_on_top(bool p_enabled) {
	os()->set_window_always_on_top(p_enabled);
}

bool _OS::is_window_always_on_top() const {
	return os()->is_window_always_on_top();
}

bool _OS::is_window_focused() const {
	return os()->is_window_focused();
}

void _OS::request_attention() {
	os()->request_attention();
}

void _OS::center_window() {
	os()->center_window();
}

void _OS::move_window_to_foreground() {
	os()->move_window_to_foreground();
}

int64_t _OS::get_native_handle(HandleType p_handle_type) {
	// The handle goes through intptr_t, the integer as wide as a pointer, before it is widened to
	// the script's 64-bit integer. As intptr_t is signed, a 32-bit handle 0x80000000 arrives as
	// -2147483648; a negative number is thus no sign of failure, and casting back to pointer width
	// restores the handle.
	return (int64_t)(intptr_t)os()->get_native_handle((int)p_handle_type);
}

void _OS::set_borderless_window(bool p_borderless) {
	os()->set_borderless_window(p_borderless);
}

bool _OS::get_borderless_window() const {
	return os()->get_borderless_window();
}

bool _OS::get_window_per_pixel_transparency_enabled() const {
	return os()->get_window_per_pixel_transparency_enabled();
}

void _OS::set_window_per_pixel_transparency_enabled(bool p_enabled) {
	os()->set_window_per_pixel_transparency_enabled(p_enabled);
}

void _OS::set_window_title(const String &p_title) {
	os()->set_window_title(p_title);
}

void _OS::set_window_mouse_passthrough(const PoolVector<Vector2> &p_region) {
	os()->set_window_mouse_passthrough(p_region);
}

void _OS::set_icon(const Ref<Image> &p_icon) {
	os()->set_icon(p_icon);
}

void _OS::set_native_icon(const String &p_filename) {
	os()->set_native_icon(p_filename);
}

bool _OS::can_draw() const {
	return os()->can_draw();
}

void _OS::alert(const String &p_alert, const String &p_title) {
	os()->alert(p_alert, p_title);
}

/* Input method and virtual keyboard */

void _OS::set_ime_active(const bool p_active) {
	os()->set_ime_active(p_active);
}

void _OS::set_ime_position(const Point2 &p_pos) {
	os()->set_ime_position(p_pos);
}

Point2 _OS::get_ime_selection() const {
	return os()->get_ime_selection();
}

String _OS::get_ime_text() const {
	return os()->get_ime_text();
}

bool _OS::has_virtual_keyboard() const {
	return os()->has_virtual_keyboard();
}

void _OS::show_virtual_keyboard(const String &p_existing_text, bool p_multiline) {
	// No screen rectangle, length limit or cursor range from scripts.
	os()->show_virtual_keyboard(p_existing_text, Rect2(), p_multiline, -1, -1, -1);
}

void _OS::hide_virtual_keyboard() {
	os()->hide_virtual_keyboard();
}

int _OS::get_virtual_keyboard_height() {
	return os()->get_virtual_keyboard_height();
}

/* Keyboard */

String _OS::get_latin_keyboard_variant() const {
	// The position in this table is the platform's number for the variant: 0 gives "QWERTY" and 2
	// gives "AZERTY". A variant added to the platform's enumeration needs its name at the same
	// position here.
	static const char *const names[] = { "QWERTY", "QWERTZ", "AZERTY", "QZERTY", "DVORAK", "NEO", "COLEMAK" };
	const int variant = (int)os()->get_latin_keyboard_variant();
	// The bound follows the table's size: with seven names, 0 to 6 are valid and 7 gives "ERROR".
	// The number is signed, so the test below zero is needed to keep a negative one from reading
	// before the table.
	if (variant < 0 || variant >= (int)(sizeof(names) / sizeof(names[0]))) {
		return "ERROR";
	}
	return names[variant];
}

int _OS::keyboard_get_layout_count() const {
	return os()->keyboard_get_layout_count();
}

int _OS::keyboard_get_current_layout() const {
	return os()->keyboard_get_current_layout();
}

void _OS::keyboard_set_current_layout(int p_index) {
	os()->keyboard_set_current_layout(p_index);
}

String _OS::keyboard_get_layout_language(int p_index) const {
	return os()->keyboard_get_layout_language(p_index);
}

String _OS::keyboard_get_layout_name(int p_index) const {
	return os()->keyboard_get_layout_name(p_index);
}

String _OS::get_scancode_string(uint32_t p_code) const {
	return keycode_get_string(p_code);
}

bool _OS::is_scancode_unicode(uint32_t p_unicode) const {
	// The special keys that stand for no character: Escape to the last
	// direction key, and the browser, media and launch keys. The keypad keys
	// above them type characters.
	const bool control_keys = p_unicode >= KEY_ESCAPE && p_unicode <= KEY_DIRECTION_R;
	// Both ranges include their ends and rest on the numeric order of the key constants, so a key
	// constant added between two of these ends is counted as typing no character.
	const bool media_keys = p_unicode >= KEY_BACK && p_unicode <= KEY_LAUNCHF;
	// The answer is reached by exclusion: a code outside both ranges gives true, without a check
	// that a key with that code exists.
	return !control_keys && !media_keys;
}

int _OS::find_scancode_from_string(const String &p_code) const {
	// Goes from name to code, the opposite direction to get_scancode_string, and returns the code
	// as the signed integer that scripts use.
	return (int)key_code_lookup(p_code);
}

/* Rendering and frame pacing */

void _OS::set_use_vsync(bool p_enable) {
	os()->set_use_vsync(p_enable);
}

bool _OS::is_vsync_enabled() const {
	return os()->is_vsync_enabled();
}

void _OS::set_vsync_via_compositor(bool p_enable) {
	os()->set_vsync_via_compositor(p_enable);
}

bool _OS::is_vsync_via_compositor_enabled() const {
	return os()->is_vsync_via_compositor_enabled();
}

void _OS::set_low_processor_usage_mode(bool p_enabled) {
	os()->set_low_processor_usage_mode(p_enabled);
}

bool _OS::is_in_low_processor_usage_mode() const {
	return os()->is_in_low_processor_usage_mode();
}

void _OS::set_low_processor_usage_mode_sleep_usec(int p_usec) {
	// The time is in microseconds: 10000 stands for 10 milliseconds.
	os()->set_low_processor_usage_mode_sleep_usec(p_usec);
}

int _OS::get_low_processor_usage_mode_sleep_usec() const {
	return os()->get_low_processor_usage_mode_sleep_usec();
}

/* Platform facts and paths */

String _OS::get_name() const {
	return os()->get_name();
}

String _OS::get_model_name() const {
	return os()->get_model_name();
}

int _OS::get_processor_count() const {
	return os()->get_processor_count();
}

String _OS::get_locale() const {
	return os()->get_locale();
}

String _OS::get_user_data_dir() const {
	return os()->get_user_data_dir();
}

String _OS::get_system_dir(SystemDir p_dir) const {
	// Another cast by number, so the script's SystemDir entries need the same values as the
	// platform's, or a script would be given the path of a different directory.
	return os()->get_system_dir((OS::SystemDir)p_dir);
}

bool _OS::is_userfs_persistent() const {
	return os()->is_userfs_persistent();
}

bool _OS::is_stdout_verbose() const {
	return os()->is_stdout_verbose();
}

bool _OS::can_use_threads() const {
	return os()->can_use_threads();
}

bool _OS::is_debug_build() const {
	// The platform is not asked, so a script branch that depends on this being true does not run.
	return false; // the run-time ships as a release build only
}

bool _OS::is_ok_left_and_cancel_right() const {
	// The platform's swap flag is returned without negation: swapped buttons mean OK on the left
	// and Cancel on the right.
	return os()->get_swap_ok_cancel();
}

bool _OS::has_feature(const String &p_feature) const {
	return os()->has_feature(p_feature);
}

void _OS::set_use_file_access_save_and_swap(bool p_enable) {
	// This is a static setting of FileAccess, not of one open file, so it is not tied to the
	// script or the _OS instance that changed it.
	FileAccess::set_backup_save(p_enable);
}

int _OS::get_exit_code() const {
	return os()->get_exit_code();
}

void _OS::set_exit_code(int p_code) {
	// Shells reserve the codes above 125 for their own failures and signals.
	if ((uint32_t)p_code > 125) {
		// The unsigned cast in the test covers both ends at once: 125 passes, 126 warns, and -1
		// turns into 4294967295 and warns as well.
		WARN_PRINT("For portability reasons, the exit code should be set between 0 and 125 (inclusive).");
	}
	// The code is stored as given even after the warning, with no clamping. On POSIX systems a
	// parent process usually sees only the low 8 bits, so 256 would look like 0, which means
	// success.
	os()->set_exit_code(p_code);
}

_OS::PowerState _OS::get_power_state() {
	// The platform's power state is carried over by number too, so both PowerState enumerations
	// have to keep the same values.
	return (PowerState)os()->get_power_state();
}

int _OS::get_power_seconds_left() {
	return os()->get_power_seconds_left();
}

int _OS::get_power_percent_left() {
	return os()->get_power_percent_left();
}

bool _OS::request_permission(const String &p_name) {
	return os()->request_permission(p_name);
}

bool _OS::request_permissions() {
	return os()->request_permissions();
}

PoolVector<String> _OS::get_granted_permissions() const {
	const Vector<String> granted = os()->get_granted_permissions();
	// The platform returns a Vector while scripts receive a PoolVector, so the names are copied
	// one by one in the same order. With no permission granted the loop does not run and the
	// script gets an empty array.
	PoolVector<String> out;
	for (int i = 0; i < granted.size(); i++) {
		out.push_back(granted[i]);
	}
	return out;
}
