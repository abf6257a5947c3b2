#include "scene/gui/container.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/scene_string_names.h"

namespace {

const StringName &queue_sort_name() {
	static const StringName name = "queue_sort";
	return name;
}

const StringName &child_minsize_changed_name() {
	static const StringName name = "_child_minsize_changed";
	return name;
}

} // namespace

// ---- The deferred sort ---------------------------------------------------------------------

void Container::queue_sort() {
	if (!is_inside_tree() || sort_queued) {
		return;
	}
	// A direct callback keeps the place among the deferred calls that a
	// call by name would have, without the lookup.
	static const MessageQueue::Callback queued = { &Container::_run_queued_sort, "_sort_children" };
	// A full queue reports the lost call; the flag stays clear so that a
	// later request can try again rather than the container never sorting.
	if (MessageQueue::get_singleton()->push_callback(get_instance_id(), &queued) == OK) {
		sort_queued = true;
	}
}

void Container::_run_queued_sort(Object *p_container) {
	Container *c = static_cast<Container *>(p_container);
	if (c->get_script_instance()) {
		// A script may define the method; the call by name finds it first.
		static const StringName method = "_sort_children";
		Variant::CallError ce;
		c->call(method, nullptr, 0, ce);
		return;
	}
	c->_sort_children();
}

// The flag clears only after the sort: a request raised by the sort itself
// (a "sort_children" handler changing a child) is dropped.
void Container::_sort_children() {
	if (!is_inside_tree()) {
		return;
	}
	notification(NOTIFICATION_SORT_CHILDREN);
	emit_signal(SceneStringNames::get_singleton()->sort_children);
	sort_queued = false;
}

void Container::_child_minsize_changed() {
	minimum_size_changed();
	queue_sort();
}

void Container::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			sort_queued = false;
			queue_sort();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_visible_in_tree()) {
				queue_sort();
			}
			break;
		case NOTIFICATION_RESIZED:
		case NOTIFICATION_THEME_CHANGED:
			queue_sort();
			break;
		default:
			break;
	}
}

// ---- Children -------------------------------------------------------------------------------

void Container::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	Control *child = Object::cast_to<Control>(p_child);
	if (!child) {
		return;
	}
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	child->connect(sn->size_flags_changed, this, queue_sort_name());
	child->connect(sn->minimum_size_changed, this, child_minsize_changed_name());
	child->connect(sn->visibility_changed, this, child_minsize_changed_name());
	minimum_size_changed();
	queue_sort();
}

void Container::move_child_notify(Node *p_child) {
	if (!Object::cast_to<Control>(p_child)) {
		return;
	}
	minimum_size_changed();
	queue_sort();
}

void Container::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	Control *child = Object::cast_to<Control>(p_child);
	if (!child) {
		return;
	}
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	child->disconnect(sn->size_flags_changed, this, queue_sort_name());
	child->disconnect(sn->minimum_size_changed, this, child_minsize_changed_name());
	child->disconnect(sn->visibility_changed, this, child_minsize_changed_name());
	minimum_size_changed();
	queue_sort();
}

Size2 Container::_largest_child_minimum(bool p_visible_in_tree) const {
	Size2 largest;
	for (int i = 0; i < get_child_count(); i++) {
		const Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || !(p_visible_in_tree ? c->is_visible_in_tree() : c->is_visible())) {
			continue;
		}
		const Size2 min = c->get_combined_minimum_size();
		largest.x = MAX(largest.x, min.x);
		largest.y = MAX(largest.y, min.y);
	}
	return largest;
}

// ---- Placing one child ----------------------------------------------------------------------

void Container::fit_child_in_rect(Control *p_child, const Rect2 &p_rect) {
	ERR_FAIL_COND(!p_child);
	ERR_FAIL_COND(p_child->get_parent() != this);
	const Size2 min = p_child->get_combined_minimum_size();
	Rect2 r = p_rect;
	const int flags[2] = { p_child->get_h_size_flags(), p_child->get_v_size_flags() };
	for (int axis = 0; axis < 2; axis++) {
		if (flags[axis] & SIZE_FILL) {
			continue;
		}
		r.size[axis] = min[axis];
		const float spare = p_rect.size[axis] - min[axis];
		if (flags[axis] & SIZE_SHRINK_END) {
			r.position[axis] += spare;
		} else if (flags[axis] & SIZE_SHRINK_CENTER) {
			r.position[axis] += Math::floor(spare * 0.5f);
		}
	}
	// Every fit after a child's first finds its anchors at the begin edges:
	// setting each again would only lay it out four times over.
	const bool anchored = p_child->_anchored_at_begin();
	if (anchored && p_child->is_inside_tree()) {
		p_child->_fit_at_begin_anchors(r);
	} else {
		if (!anchored) {
			for (int i = 0; i < 4; i++) {
				p_child->set_anchor(Margin(i), ANCHOR_BEGIN, true, true);
			}
		}
		p_child->set_position(r.position);
		p_child->set_size(r.size);
	}
	p_child->_fit_reset_rotation_and_scale();
}

String Container::get_configuration_warning() const {
	String warning = Control::get_configuration_warning();
	// A bare container places nothing; the run-time keeps this warning's
	// separator and no words.
	if (get_class() == "Container" && !get_script() && warning != "") {
		warning += "\n\n";
	}
	return warning;
}

void Container::_bind_methods() {
	ClassDB::bind_method("_sort_children", &Container::_sort_children);
	ClassDB::bind_method("_child_minsize_changed", &Container::_child_minsize_changed);
	ClassDB::bind_method("queue_sort", &Container::queue_sort);
	ClassDB::bind_method("fit_child_in_rect", &Container::fit_child_in_rect);
	BIND_CONSTANT(NOTIFICATION_SORT_CHILDREN);
	ADD_SIGNAL(MethodInfo("sort_children"));
}
