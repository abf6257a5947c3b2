#ifndef QV_MENU_BUTTON_H
#define QV_MENU_BUTTON_H

// MenuButton: a flat toggle Button that owns a PopupMenu and opens it just
// below itself on the press of the mouse button. The menu's own
// "about_to_show" and "popup_hide" press and release the button, however
// the menu opens or closes. While the menu is closed the button hands
// unhandled key presses to it, so item accelerators and shortcuts work;
// the viewport switches an open menu to a related switch-on-hover button.

#include "scene/gui/button.h"
#include "scene/gui/popup_menu.h"

class MenuButton : public Button {
	QVCLASS(MenuButton, Button);

	bool switch_on_hover = false;
	bool disable_shortcuts = false; // no item shortcuts while the menu is closed
	PopupMenu *popup = nullptr; // a child, made by the constructor; never null after

	Array _get_items() const;
	void _set_items(const Array &p_items);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Opens the menu below the button; the base button calls it on every
	// counted press, the viewport when it switches menus.
	void pressed() override;
	void _gui_input(const Ref<InputEvent> &p_event) override;
	void _unhandled_key_input(const Ref<InputEvent> &p_event);

	PopupMenu *get_popup() const { return popup; }
	void set_switch_on_hover(bool p_enable) { switch_on_hover = p_enable; }
	bool is_switch_on_hover() { return switch_on_hover; }
	void set_disable_shortcuts(bool p_disabled) { disable_shortcuts = p_disabled; }

	MenuButton();
};

#endif // QV_MENU_BUTTON_H
