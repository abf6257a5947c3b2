#include "scene/gui/margin_container.h"

// By Margin: left, top, right, bottom.
void MarginContainer::_margins(int r_margins[4]) const {
	static const StringName names[4] = { "margin_left", "margin_top", "margin_right", "margin_bottom" };
	for (int i = 0; i < 4; i++) {
		r_margins[i] = get_constant(names[i]);
	}
}

Size2 MarginContainer::get_minimum_size() const {
	int m[4];
	_margins(m);
	const Size2 largest = _largest_child_minimum(false);
	return Size2(largest.x + float(m[MARGIN_LEFT] + m[MARGIN_RIGHT]), largest.y + float(m[MARGIN_TOP] + m[MARGIN_BOTTOM]));
}

void MarginContainer::_notification(int p_what) {
	if (p_what == NOTIFICATION_THEME_CHANGED) {
		minimum_size_changed();
		return;
	}
	if (p_what != NOTIFICATION_SORT_CHILDREN) {
		return;
	}
	int m[4];
	_margins(m);
	const Size2 size = get_size();
	// Hidden children are fitted too; whole pixels, truncated.
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel()) {
			continue;
		}
		const int w = size.x - m[MARGIN_LEFT] - m[MARGIN_RIGHT];
		const int h = size.y - m[MARGIN_TOP] - m[MARGIN_BOTTOM];
		fit_child_in_rect(c, Rect2(m[MARGIN_LEFT], m[MARGIN_TOP], w, h));
	}
}
