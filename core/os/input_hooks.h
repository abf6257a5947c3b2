#ifndef QV_INPUT_HOOKS_H
#define QV_INPUT_HOOKS_H

// InputHooks: the calls the input singleton makes into the OS singleton
// that a test has no real window or device to watch: the pointer's mode,
// warps and cursor, the environment, a handheld's vibration and the clock
// the pointer's speed is measured with.
//
// This is a test seam, not a layer boundary: the OS singleton sits in this
// same layer, and the defaults are the direct calls (the comment on each
// hook names it). Tests replace single ones to observe or steer them and
// call reset() afterwards. What every key press goes through, the action
// state's frame stamps and the delivery to the main loop, calls the Engine
// and the main loop directly and is not hooked. Without an OS singleton the
// hooks answer as a platform without a window would: 0.
//
// The pointers are set before the input singleton is created and only read
// afterwards, so they need no lock.

#include "core/math/vector2.h"
#include "core/object/resource.h"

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

	// Puts every hook back to its default.
	static void reset();
};

#endif // QV_INPUT_HOOKS_H
