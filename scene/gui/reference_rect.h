#ifndef QV_REFERENCE_RECT_H
#define QV_REFERENCE_RECT_H

// ReferenceRect: the one-pixel outline of its rectangle, a layout aid.
// Shown only once editor_only is cleared (there is no editor to show it
// in), and only inside the tree.

#include "scene/gui/control.h"

class ReferenceRect : public Control {
	QVCLASS(ReferenceRect, Control);

	Color border_color = Color(1, 0, 0, 1);
	bool editor_only = true;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_border_color(const Color &p_color);
	Color get_border_color() const { return border_color; }
	void set_editor_only(bool p_enabled);
	bool get_editor_only() const { return editor_only; }
};

#endif // QV_REFERENCE_RECT_H
