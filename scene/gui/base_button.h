#ifndef QV_BASE_BUTTON_H
#define QV_BASE_BUTTON_H

// BaseButton: the press and toggle logic every drawn button shares. Masked
// mouse buttons, "ui_accept" while focused and a ShortCut among the
// unhandled input all go through one path (on_action_event), which decides
// by the action mode whether the input going down or coming up counts,
// flips the toggled state, releases the other members of a radio group and
// emits "button_down", "toggled", "pressed" and "button_up". The draw mode
// the subclasses draw in follows from five status flags.
//
// Signal handlers and script callbacks may free the button: after each one
// the button looks itself up by id and stops touching itself once gone.

#include "scene/gui/control.h"

class ButtonGroup;
class ShortCut;

class BaseButton : public Control {
	QVCLASS(BaseButton, Control);

public:
	enum DrawMode : int {
		DRAW_NORMAL,
		DRAW_PRESSED,
		DRAW_HOVER,
		DRAW_DISABLED,
		DRAW_HOVER_PRESSED,
	};

	enum ActionMode : int {
		ACTION_MODE_BUTTON_PRESS,
		ACTION_MODE_BUTTON_RELEASE,
	};

private:
	int button_mask = 1; // bit n: mouse button n + 1 presses the button
	bool toggle_mode = false;
	bool shortcut_in_tooltip = true;
	bool keep_pressed_outside = false; // draw mode only, never whether a press counts
	FocusMode enabled_focus_mode = FOCUS_ALL; // the deprecated copy; may hold any value
	Ref<ShortCut> shortcut; // unhandled input is processed exactly while set
	ActionMode action_mode = ACTION_MODE_BUTTON_RELEASE; // stored unchecked

	struct PressStatus {
		bool pressed = false; // the toggled state; set only in toggle mode
		bool hovered = false; // pointer over the button, or keyboard focus
		bool press_attempt = false; // input went down and has not come up or been cancelled
		bool pressing_inside = false; // during a press: the pointer is over the button
		bool disabled = false;
	} status;
	// Whether the press in progress began while the button was visible in
	// the tree: tells the release that hiding silences (see _gui_input)
	// from input handed straight to a hidden button.
	bool press_began_visible = false;

	Ref<ButtonGroup> button_group; // this button is in its member set exactly while set

	// Each returns false when a callback or handler freed the button.
	bool _pressed();
	bool _toggled(bool p_pressed);
	bool _unpress_group();
	void _reset_transient_status();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	// The common press and release logic; false when the button was freed.
	bool on_action_event(const Ref<InputEvent> &p_event);
	// Whether the object of p_id still exists (the button freed itself in a
	// handler otherwise).
	static bool still_alive(ObjectID p_id);

public:
	// Called on every counted press, before the "pressed" signal.
	virtual void pressed() {}
	// Called by the toggle chain, before the "toggled" signal.
	virtual void toggled(bool p_pressed) {}
	void _gui_input(const Ref<InputEvent> &p_event) override;
	virtual void _unhandled_input(const Ref<InputEvent> &p_event);

	// Toggle mode only; emits "toggled" (never "pressed") when it changes.
	void set_pressed(bool p_pressed);
	bool is_pressed() const { return toggle_mode ? status.pressed : status.press_attempt; }
	bool is_hovered() const { return status.hovered; }
	void set_toggle_mode(bool p_on) { toggle_mode = p_on; }
	bool is_toggle_mode() const { return toggle_mode; }
	void set_shortcut_in_tooltip(bool p_on) { shortcut_in_tooltip = p_on; }
	bool is_shortcut_in_tooltip_enabled() const { return shortcut_in_tooltip; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return status.disabled; }
	void set_action_mode(ActionMode p_mode) { action_mode = p_mode; }
	ActionMode get_action_mode() const { return action_mode; }
	void set_button_mask(int p_mask) { button_mask = p_mask; }
	int get_button_mask() const { return button_mask; }
	DrawMode get_draw_mode() const;
	void set_enabled_focus_mode(FocusMode p_mode);
	FocusMode get_enabled_focus_mode() const { return enabled_focus_mode; }
	void set_keep_pressed_outside(bool p_on) { keep_pressed_outside = p_on; }
	bool is_keep_pressed_outside() const { return keep_pressed_outside; }
	void set_shortcut(const Ref<ShortCut> &p_shortcut);
	Ref<ShortCut> get_shortcut() const;
	void set_button_group(const Ref<ButtonGroup> &p_group);
	Ref<ButtonGroup> get_button_group() const;

	String get_tooltip(const Point2 &p_pos) const override;

	BaseButton();
	~BaseButton() override;
};

#endif // QV_BASE_BUTTON_H
