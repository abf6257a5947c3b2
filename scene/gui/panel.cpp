/*
 * Paints one style box from the control's origin to its full size, or nothing without a valid box.
 */
#include "scene/gui/panel.h"

#include "scene/resources/style_box.h"

Panel::Panel() {
	set_mouse_filter(MOUSE_FILTER_STOP);
}

void Panel::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		const Ref<StyleBox> style = get_stylebox("panel");
		if (style.is_valid()) {
			draw_style_box(style, Rect2(Point2(), get_size()));
		}
	}
}
