#ifndef QV_COLOR_PICKER_BUTTON_H
#define QV_COLOR_PICKER_BUTTON_H

// ColorPickerButton: a toggle button that shows its colour as a swatch
// inside its face and, when pressed, edits it in a ColorPicker inside a
// PopupPanel placed above and to the left of itself. The popup and the
// picker are made on first need and kept; the button shows pressed
// exactly while the popup is open. The button takes every colour the
// picker reports and reports it on, inside the picker's own emission.

#include "scene/gui/button.h"

class ColorPicker;
class PopupPanel;

class ColorPickerButton : public Button {
	QVCLASS(ColorPickerButton, Button);

	// Children owned by the node tree, made together on first need. Held
	// by id as well: a script may free them, and they are then made again.
	PopupPanel *popup = nullptr;
	ColorPicker *picker = nullptr;
	ObjectID popup_id = 0;
	ObjectID picker_id = 0; // to tell a picker a script freed
	Color color = Color(0, 0, 0, 1); // never clamped
	bool edit_alpha = true;

	void _forget_freed_picker();
	void _draw_swatch();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void pressed() override;

	void set_pick_color(const Color &p_color);
	Color get_pick_color() const { return color; }
	ColorPicker *get_picker();
	PopupPanel *get_popup();
	void set_edit_alpha(bool p_show);
	bool is_editing_alpha() const { return edit_alpha; }

	void _update_picker();
	void _color_changed(const Color &p_color);
	void _modal_closed();

	ColorPickerButton();
};

#endif // QV_COLOR_PICKER_BUTTON_H
