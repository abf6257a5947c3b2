#ifndef QV_COLOR_RECT_H
#define QV_COLOR_RECT_H

// ColorRect: fills its rectangle with one colour (alpha passed on as is).

#include "scene/gui/control.h"

class ColorRect : public Control {
	QVCLASS(ColorRect, Control);

	Color color = Color(1, 1, 1, 1);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_frame_color(const Color &p_color);
	Color get_frame_color() const { return color; }
};

#endif // QV_COLOR_RECT_H
