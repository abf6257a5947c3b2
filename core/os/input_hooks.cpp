/*
 * Gives the InputHooks pointers their default functions and restores them on request. One macro
 * list names the hooks and is expanded twice, to define the pointers and to fill reset(), so a
 * hook added to the list gets both. The defaults ask for the singleton at call time, so pointers
 * set before it exists start reaching the OS once it does.
 */
#include "core/os/input_hooks.h"

#include "core/os/os.h"


namespace {

// Each default forwards to the OS singleton; without one (early start-up)
// they answer as a platform without a window would.
OS *_os() {
	return OS::get_singleton();
}

void _default_set_mouse_mode(int p_mode) {
	if (_os()) {
		_os()->set_mouse_mode((OS::MouseMode)p_mode);
	}
}
int _default_get_mouse_mode() {
	return _os() ? (int)_os()->get_mouse_mode() : 0;
}
void _default_warp_mouse_position(const Vector2 &p_to) {
	if (_os()) {
		_os()->warp_mouse_position(p_to);
	}
}
int _default_get_cursor_shape() {
	return _os() ? (int)_os()->get_cursor_shape() : 0;
}
void _default_set_custom_mouse_cursor(const RES &p_cursor, int p_shape, const Vector2 &p_hotspot) {
	if (_os()) {
		_os()->set_custom_mouse_cursor(p_cursor, (OS::CursorShape)p_shape, p_hotspot);
	}
}
String _default_get_environment(const String &p_name) {
	return _os() ? _os()->get_environment(p_name) : String();
}
void _default_vibrate_handheld(int p_duration_ms) {
	if (_os()) {
		_os()->vibrate_handheld(p_duration_ms);
	}
}
uint64_t _default_get_ticks_usec() {
	return _os() ? _os()->get_ticks_usec() : 0;
}

} // namespace

// Every hook, each with its default _default_<name> above.
#define QV_INPUT_HOOKS(m_hook)          \
	m_hook(set_mouse_mode)              \
	m_hook(get_mouse_mode)              \
	m_hook(warp_mouse_position)         \
	m_hook(get_cursor_shape)            \
	m_hook(set_custom_mouse_cursor)     \
	m_hook(get_environment)             \
	m_hook(vibrate_handheld)            \
	m_hook(get_ticks_usec)

// decltype takes the pointer's type from the header, so a default whose signature does not fit the
// declared hook fails to compile here.
#define QV_DEFINE_HOOK(m_name) decltype(InputHooks::m_name) InputHooks::m_name = _default_##m_name;
QV_INPUT_HOOKS(QV_DEFINE_HOOK)
#undef QV_DEFINE_HOOK

void InputHooks::reset() {
#define QV_RESET_HOOK(m_name) m_name = _default_##m_name;
	QV_INPUT_HOOKS(QV_RESET_HOOK)
#undef QV_RESET_HOOK
}
