#include "scene/gui/center_container.h"

#include "core/object/class_db.h"

void CenterContainer::set_use_top_left(bool p_enable) {
	if (use_top_left == p_enable) {
		return;
	}
	use_top_left = p_enable;
	minimum_size_changed();
	queue_sort();
}

// Hanging around the origin claims no space; otherwise the largest child
// on each axis, counting children by their own visible flag.
Size2 CenterContainer::get_minimum_size() const {
	if (use_top_left) {
		return Size2();
	}
	return _largest_child_minimum(false);
}

// Hidden children are placed too: they are where they belong when shown.
void CenterContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_SORT_CHILDREN) {
		return;
	}
	const Size2 size = get_size();
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 min = c->get_combined_minimum_size();
		const Point2 ofs = use_top_left ? Point2(Math::floor(-min.x * 0.5f), Math::floor(-min.y * 0.5f)) : Point2(Math::floor((size.x - min.x) * 0.5f), Math::floor((size.y - min.y) * 0.5f));
		fit_child_in_rect(c, Rect2(ofs, min));
	}
}

void CenterContainer::_bind_methods() {
	ClassDB::bind_method("set_use_top_left", &CenterContainer::set_use_top_left);
	ClassDB::bind_method("is_using_top_left", &CenterContainer::is_using_top_left);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_top_left"), "set_use_top_left", "is_using_top_left");
}
