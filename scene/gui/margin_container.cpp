#include "scene/gui/margin_container.h"

#include "scene/resources/style_box.h"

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
	// Each pair of margins is added as integers first, in 64 bits: two
	// constants a script overrides may add up past what an int holds.
	return Size2(largest.x + float(int64_t(m[MARGIN_LEFT]) + m[MARGIN_RIGHT]), largest.y + float(int64_t(m[MARGIN_TOP]) + m[MARGIN_BOTTOM]));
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
		// Held within the int range: margins near its ends leave a float
		// that no int holds (a width below the range gives the child its
		// minimum size, one above it the largest int).
		const int w = style_box_trunc(size.x - m[MARGIN_LEFT] - m[MARGIN_RIGHT]);
		const int h = style_box_trunc(size.y - m[MARGIN_TOP] - m[MARGIN_BOTTOM]);
		fit_child_in_rect(c, Rect2(m[MARGIN_LEFT], m[MARGIN_TOP], w, h));
	}
}
