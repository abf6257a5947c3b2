#ifndef QV_MENU_BUTTON_H
#define QV_MENU_BUTTON_H

// MenuButton: the least of a menu bar that the viewport's menu switch on
// hover needs. STAND-IN until the button family exists: a menu button owns
// a popup menu, opens it below itself when pressed, and may be disabled or
// switch menus on hover.

#include "scene/gui/popup_menu.h"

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
