/*
 * Sizes and paints the line from two separate theme items: the minimum size reads only the
 * constant, drawing only the style box, so a box thicker than the reserved room is still drawn at
 * its own thickness.
 */
#include "scene/gui/separator.h"

#include "scene/gui/theme_item_sizes.h"

Size2 Separator::get_minimum_size() const {
	static const StringName separation = "separation";
	const float s = get_constant(separation);
	// The 3 along the line is fixed: a separator asks for room only across it.
	return orientation == HORIZONTAL ? Size2(3, s) : Size2(s, 3);
}

void Separator::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	static const StringName separator = "separator";
	const Ref<StyleBox> style = get_stylebox(separator);
	if (style.is_null()) {
		return;
	}
	const int w = int(get_size().width);
	const int h = int(get_size().height);
	const Size2 t = ThemeItemSizes::style_min(style) + ThemeItemSizes::style_center(style);
	const int tw = int(t.width);
	const int th = int(t.height);
	// Integer division drops the half pixel: 20 wide with a 3 wide box starts at 8.
	const Rect2 line = orientation == VERTICAL ? Rect2((w - tw) / 2, 0, tw, h) : Rect2(0, (h - th) / 2, w, th);
	style->draw(get_canvas_item(), line);
}
