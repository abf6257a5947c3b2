#ifndef QV_INPUT_HOOKS_H
#define QV_INPUT_HOOKS_H

// InputHooks: every call the input singleton makes into the OS singleton,
// the Engine and the main loop, gathered in one place.
//
// The defaults are the direct calls (the comment on each hook names it); all
// of them live in this layer, so no platform installs anything here. The
// hooks exist for tests, which replace single ones to observe or steer them
// and call reset() afterwards. Without an OS singleton or an Engine the
// hooks answer as a platform without a window would: 0 and "not in a
// physics frame".
//
// The pointers are set before the input singleton is created and only read
// afterwards, so they need no lock.

#include "core/math/vector2.h"
#include "core/object/resource.h"

class InputEvent;
class MainLoop;

struct InputHooks {
	// OS::set_mouse_mode / OS::get_mouse_mode (0 visible, 1 hidden, 2 captured, 3 confined).
	static void (*set_mouse_mode)(int p_mode);
	static int (*get_mouse_mode)();
	// OS::warp_mouse_position: moves the system pointer inside the window.
	static void (*warp_mouse_position)(const Vector2 &p_to);
	// OS::get_cursor_shape: the shape the pointer shows now.
	static int (*get_cursor_shape)();
	// OS::set_custom_mouse_cursor: installs an image for a shape.
	static void (*set_custom_mouse_cursor)(const RES &p_cursor, int p_shape, const Vector2 &p_hotspot);
	// OS::get_environment: a variable's value, "" when unset.
	static String (*get_environment)(const String &p_name);
	// OS::vibrate_handheld: reports that only handhelds vibrate.
	static void (*vibrate_handheld)(int p_duration_ms);
	// OS::get_ticks_usec: the monotonic clock in microseconds.
	static uint64_t (*get_ticks_usec)();
	// Engine::get_physics_frames, Engine::get_idle_frames, Engine::is_in_physics_frame.
	static uint64_t (*get_physics_frames)();
	static uint64_t (*get_idle_frames)();
	static bool (*is_in_physics_frame)();
	// MainLoop::input_event: hands a dispatched event to the main loop.
	static void (*main_loop_input_event)(MainLoop *p_main_loop, const Ref<InputEvent> &p_event);

	// Puts every hook back to its default.
	static void reset();
};

#endif // QV_INPUT_HOOKS_H
