#include "scene/gui/container.h"

void Container::_notification(int p_what) {
	if (p_what == NOTIFICATION_RESIZED || p_what == NOTIFICATION_THEME_CHANGED) {
		_sort_children();
	}
}

void Container::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	if (Object::cast_to<Control>(p_child)) {
		_sort_children();
	}
}

void Container::fit_child_in_rect(Control *p_child, const Rect2 &p_rect) {
	ERR_FAIL_COND(!p_child || p_child->get_parent() != this);
	p_child->anchored = false;
	p_child->set_position(p_rect.position);
	p_child->set_size(p_rect.size);
}
