#ifndef QV_TEST_ACTION_INPUT_H
#define QV_TEST_ACTION_INPUT_H

// ActionInput: the input singleton and action map that the GUI's key steps
// and the controls' action tests read, made for the test when the process
// has none, with the actions the tests bind to keys.

#include "core/os/input_default.h"
#include "core/os/input_map.h"
#include "core/os/keyboard.h"

struct ActionInput {
	InputMap *owned_map = nullptr;
	InputDefault *owned_input = nullptr;
	InputDefault *input = nullptr;

	ActionInput() {
		if (!InputMap::get_singleton()) {
			owned_map = memnew(InputMap);
		}
		if (!Input::get_singleton()) {
			owned_input = memnew(InputDefault);
		}
		input = Object::cast_to<InputDefault>(Input::get_singleton());
		bind("ui_focus_next", KEY_TAB, false);
		bind("ui_focus_prev", KEY_TAB, true);
		bind("ui_left", KEY_LEFT, false);
		bind("ui_right", KEY_RIGHT, false);
		bind("ui_up", KEY_UP, false);
		bind("ui_down", KEY_DOWN, false);
		bind("ui_home", KEY_HOME, false);
		bind("ui_end", KEY_END, false);
		bind("ui_cancel", KEY_ESCAPE, false);
	}
	~ActionInput() {
		if (input) {
			input->set_emulate_touch_from_mouse(false);
		}
		if (owned_input) {
			memdelete(owned_input);
		}
		if (owned_map) {
			memdelete(owned_map);
		}
	}
	static void bind(const StringName &p_action, int p_scancode, bool p_shift) {
		InputMap *map = InputMap::get_singleton();
		if (map->has_action(p_action)) {
			map->erase_action(p_action);
		}
		map->add_action(p_action);
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_scancode);
		k->set_shift(p_shift);
		map->action_add_event(p_action, k);
	}
	static Ref<InputEventKey> key(int p_scancode, bool p_pressed, bool p_shift = false, bool p_echo = false) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_scancode);
		k->set_pressed(p_pressed);
		k->set_shift(p_shift);
		k->set_echo(p_echo);
		return k;
	}
};

#endif // QV_TEST_ACTION_INPUT_H
