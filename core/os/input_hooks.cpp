#include "core/os/input_hooks.h"

#include "core/os/input_event.h"
#include "core/os/os.h"

#include <cstdlib>

namespace {

// What a platform without a window keeps of the pointer: the last values set.
int mouse_mode = 0;

void _set_mouse_mode(int p_mode) {
	mouse_mode = p_mode;
}
int _get_mouse_mode() {
	return mouse_mode;
}
void _warp_mouse_position(const Vector2 &p_to) {}
int _get_cursor_shape() {
	return 0;
}
void _set_custom_mouse_cursor(const RES &p_cursor, int p_shape, const Vector2 &p_hotspot) {}
String _get_environment(const String &p_name) {
	const char *value = getenv(p_name.utf8().get_data());
	return value ? String(value) : String();
}
void _vibrate_handheld(int p_duration_ms) {
	WARN_PRINT("vibrate_handheld() only works with Android and iOS");
}
uint64_t _get_ticks_usec() {
	return OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
}
uint64_t _get_frames() {
	return 0;
}
bool _is_in_physics_frame() {
	return false;
}
void _main_loop_input_event(MainLoop *p_main_loop, const Ref<InputEvent> &p_event) {}

} // namespace

void (*InputHooks::set_mouse_mode)(int) = _set_mouse_mode;
int (*InputHooks::get_mouse_mode)() = _get_mouse_mode;
void (*InputHooks::warp_mouse_position)(const Vector2 &) = _warp_mouse_position;
int (*InputHooks::get_cursor_shape)() = _get_cursor_shape;
void (*InputHooks::set_custom_mouse_cursor)(const RES &, int, const Vector2 &) = _set_custom_mouse_cursor;
String (*InputHooks::get_environment)(const String &) = _get_environment;
void (*InputHooks::vibrate_handheld)(int) = _vibrate_handheld;
uint64_t (*InputHooks::get_ticks_usec)() = _get_ticks_usec;
uint64_t (*InputHooks::get_physics_frames)() = _get_frames;
uint64_t (*InputHooks::get_idle_frames)() = _get_frames;
bool (*InputHooks::is_in_physics_frame)() = _is_in_physics_frame;
void (*InputHooks::main_loop_input_event)(MainLoop *, const Ref<InputEvent> &) = _main_loop_input_event;

void InputHooks::reset() {
	mouse_mode = 0;
	set_mouse_mode = _set_mouse_mode;
	get_mouse_mode = _get_mouse_mode;
	warp_mouse_position = _warp_mouse_position;
	get_cursor_shape = _get_cursor_shape;
	set_custom_mouse_cursor = _set_custom_mouse_cursor;
	get_environment = _get_environment;
	vibrate_handheld = _vibrate_handheld;
	get_ticks_usec = _get_ticks_usec;
	get_physics_frames = _get_frames;
	get_idle_frames = _get_frames;
	is_in_physics_frame = _is_in_physics_frame;
	main_loop_input_event = _main_loop_input_event;
}
