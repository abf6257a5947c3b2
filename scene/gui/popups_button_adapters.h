#ifndef QV_POPUPS_BUTTON_ADAPTERS_H
#define QV_POPUPS_BUTTON_ADAPTERS_H

// STAND-INS for the button family while the popups are built beside it:
// the least of ShortCut, BaseButton, Button and TextureButton that the popup
// menu and the dialogs call. Replaced by the real classes (shortcut.h,
// base_button.h, button.h, texture_button.h) when those land.
//   ShortCut: one held input event; "changed" on every replacement.
//   BaseButton: "pressed" on a left release over the button after a left
//     press on it, and through pressed(); toggle, pressed and disabled kept.
//   Button: a text (shown through tr) over the "normal" box; sized by it.
//   TextureButton: three textures, the normal one drawn and sizing it.

#include "core/os/input_event.h"
#include "scene/gui/control.h"

class ShortCut : public Resource {
	QVCLASS(ShortCut, Resource);

	Ref<InputEvent> shortcut; // null: holds no event

protected:
	static void _bind_methods();

public:
	void set_shortcut(const Ref<InputEvent> &p_shortcut);
	Ref<InputEvent> get_shortcut() const { return shortcut; }
	bool is_valid() const { return shortcut.is_valid(); }
	bool is_shortcut(const Ref<InputEvent> &p_event) const;
	String get_as_text() const;
};

class BaseButton : public Control {
	QVCLASS(BaseButton, Control);

	bool toggle_mode = false;
	bool pressed_state = false;
	bool disabled = false;
	bool armed = false; // a left press on the button awaits its release

protected:
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event) override;
	// What a completed click does.
	void press();
	void set_toggle_mode(bool p_on) { toggle_mode = p_on; }
	void set_pressed(bool p_pressed) { pressed_state = p_pressed; }
	bool is_pressed() const { return pressed_state; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }

	BaseButton();
};

class Button : public BaseButton {
	QVCLASS(Button, BaseButton);

	String text;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_text(const String &p_text);
	String get_text() const { return text; }
	Size2 get_minimum_size() const override;

	explicit Button(const String &p_text = String());
};

class TextureButton : public BaseButton {
	QVCLASS(TextureButton, BaseButton);

	Ref<Texture> normal;
	Ref<Texture> pressed_texture;
	Ref<Texture> hover;

protected:
	void _notification(int p_what);

public:
	void set_normal_texture(const Ref<Texture> &p_texture);
	void set_pressed_texture(const Ref<Texture> &p_texture);
	void set_hover_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_normal_texture() const { return normal; }
	Ref<Texture> get_pressed_texture() const { return pressed_texture; }
	Ref<Texture> get_hover_texture() const { return hover; }
	Size2 get_minimum_size() const override;
};

#endif // QV_POPUPS_BUTTON_ADAPTERS_H
