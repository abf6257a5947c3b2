/*
 * Gives each placed child the same rectangle, the container's size less the margins of a style box
 * that is also drawn behind them. Measuring, drawing and sorting all take the box from one lookup,
 * so they agree on it.
 */
#include "scene/gui/panel_container.h"

namespace {

// The children the container places: visible controls that are not top level.
Control *placed(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	// Children that are skipped keep the rectangle they had.
	return c && c->is_visible_in_tree() && !c->is_set_as_toplevel() ? c : nullptr;
}

} // namespace

Ref<StyleBox> PanelContainer::_panel_style() const {
	static const StringName panel = "panel";
	static const StringName panel_container = "PanelContainer";
	return has_stylebox(panel) ? get_stylebox(panel) : get_stylebox(panel, panel_container);
}

Size2 PanelContainer::get_minimum_size() const {
	const Ref<StyleBox> style = _panel_style();
	Size2 largest = _largest_child_minimum(true);
	if (style.is_valid()) {
		largest += style->get_minimum_size();
	}
	return largest;
}

void PanelContainer::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		const Ref<StyleBox> style = _panel_style();
		if (style.is_valid()) {
			draw_style_box(style, Rect2(Point2(), get_size()));
		}
		return;
	}
	if (p_what != NOTIFICATION_SORT_CHILDREN) {
		return;
	}
	const Ref<StyleBox> style = _panel_style();
	Size2 size = get_size();
	Point2 ofs;
	if (style.is_valid()) {
		// A container of 100 by 60, with a box whose minimum size is 10 by 8 and offset (5, 4),
		// gives children 90 by 52 at (5, 4).
		size -= style->get_minimum_size();
		ofs += style->get_offset();
	}
	for (int i = 0; i < get_child_count(); i++) {
		if (Control *c = placed(get_child(i))) {
			fit_child_in_rect(c, Rect2(ofs, size));
		}
	}
}
