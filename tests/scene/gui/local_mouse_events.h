#ifndef QV_TEST_LOCAL_MOUSE_EVENTS_H
#define QV_TEST_LOCAL_MOUSE_EVENTS_H

// Mouse events in a control's own coordinates, for handing to its
// "_gui_input" directly.

#include "tests/support/input_event_builders.h"

inline Ref<InputEvent> local_mouse_button(const Vector2 &p_at, int p_button = BUTTON_LEFT, bool p_pressed = true) {
	Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
	mb->set_position(p_at);
	mb->set_button_index(p_button);
	mb->set_pressed(p_pressed);
	return mb;
}

inline Ref<InputEvent> local_mouse_motion(const Vector2 &p_at, const Vector2 &p_relative = Vector2()) {
	Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
	mm->set_position(p_at);
	mm->set_relative(p_relative);
	return mm;
}

#endif // QV_TEST_LOCAL_MOUSE_EVENTS_H
