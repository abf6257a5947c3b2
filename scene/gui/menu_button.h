#ifndef QV_MENU_BUTTON_H
#define QV_MENU_BUTTON_H

// PopupMenu and MenuButton: the least of a menu bar that the viewport's
// menu switch on hover needs. STAND-INS until the GUI classes exist: a
// popup menu is a top-level control shown modal; a menu button owns one,
// opens it below itself when pressed, and may be disabled or switch menus
// on hover. No items, no drawing, no theme.

#include "scene/gui/control.h"

class PopupMenu : public Control {
	QVCLASS(PopupMenu, Control);

public:
	PopupMenu();
};

class MenuButton : public Control {
	QVCLASS(MenuButton, Control);

	PopupMenu *popup; // owned as a child; never null
	bool switch_on_hover = false;
	bool disabled = false;

protected:
	static void _bind_methods();

public:
	PopupMenu *get_popup() const { return popup; }
	void set_switch_on_hover(bool p_enable) { switch_on_hover = p_enable; }
	bool is_switch_on_hover() const { return switch_on_hover; }
	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }
	// The press action: opens the popup below the button.
	void pressed();

	MenuButton();
};

#endif // QV_MENU_BUTTON_H
