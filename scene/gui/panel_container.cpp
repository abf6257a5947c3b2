#include "scene/gui/panel_container.h"

namespace {

// The children the container places: visible controls that are not top level.
template <class F>
void each_placed_child(const Node *p_parent, F p_fn) {
	for (int i = 0; i < p_parent->get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(p_parent->get_child(i));
		if (c && c->is_visible() && !c->is_set_as_toplevel()) {
			p_fn(c);
		}
	}
}

} // namespace

Size2 PanelContainer::get_minimum_size() const {
	Size2 content;
	each_placed_child(this, [&](Control *c) {
		const Size2 m = c->get_minimum_size();
		content = Size2(MAX(content.width, m.width), MAX(content.height, m.height));
	});
	const Ref<StyleBox> sb = get_stylebox("panel");
	if (sb.is_valid()) {
		content += sb->get_minimum_size();
	}
	const Size2 custom = get_custom_minimum_size();
	return Size2(MAX(content.width, custom.width), MAX(content.height, custom.height));
}

void PanelContainer::_sort_children() {
	Rect2 inner(Point2(), get_size());
	const Ref<StyleBox> sb = get_stylebox("panel");
	if (sb.is_valid()) {
		inner = Rect2(sb->get_offset(), get_size() - sb->get_minimum_size());
	}
	// A panel smaller than its box's margins leaves no room, not a negative one.
	inner.size = Size2(MAX(inner.size.width, 0.0f), MAX(inner.size.height, 0.0f));
	each_placed_child(this, [&](Control *c) { fit_child_in_rect(c, inner); });
}

void PanelContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const Ref<StyleBox> sb = get_stylebox("panel");
	if (sb.is_valid()) {
		draw_style_box(sb, Rect2(Point2(), get_size()));
	}
}
