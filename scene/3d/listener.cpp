/*
 * Keeps a listener node and its viewport agreed on which listener is current. Inside the tree the
 * viewport's choice is the answer, outside it the node's own flag is, and entering or leaving the
 * world carries the state from one to the other. Scripts and the stored "current" property go
 * through the same two methods, so the viewport hears of each change.
 */
#include "scene/3d/listener.h"

#include "core/object/class_db.h"
#include "scene/main/viewport.h"
#include "scene/resources/mesh.h"

Listener::Listener() {
	// Without this request the transform case below would not be reached.
	set_notify_transform(true);
}

void Listener::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			Viewport *vp = get_viewport();
			const bool only = vp->_listener_add(this);
			if (current || only) {
				make_current();
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_request_listener_update();
			break;
		case NOTIFICATION_EXIT_WORLD: {
			Viewport *vp = get_viewport();
			// Must be asked before the removal, while the viewport can still name this node as its
			// listener.
			if (is_current()) {
				clear_current();
				current = true; // takes over again when it comes back
			} else {
				// Drops a wish that another listener has since overtaken, so coming back does not
				// take the place from it.
				current = false;
			}
			vp->_listener_remove(this);
		} break;
		default:
			break;
	}
}

void Listener::make_current() {
	current = true;
	if (is_inside_tree() && get_viewport()->get_listener() != this) {
		get_viewport()->_listener_set(this);
	}
}

void Listener::clear_current() {
	current = false;
	if (!is_inside_tree()) {
		return;
	}
	Viewport *vp = get_viewport();
	// Only the listener in use may empty the place; otherwise clearing one node would silence
	// another.
	if (vp->get_listener() != this) {
		return;
	}
	vp->_listener_set(nullptr);
	vp->_listener_make_next_current(this);
}

bool Listener::is_current() const {
	if (is_inside_tree()) {
		return get_viewport()->get_listener() == this;
	}
	return current;
}

Transform Listener::get_listener_transform() const {
	Transform t = get_global_transform();
	// Removes scale and skew but keeps the position, so a scaled parent does not distort the
	// directions of sounds.
	t.basis.orthonormalize();
	return t;
}

Ref<Mesh> Listener::_get_gizmo_geometry() const {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	return mesh;
}

bool Listener::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name != "current") {
		return false;
	}
	if (p_value.is_zero()) {
		clear_current();
	} else {
		make_current();
	}
	return true;
}

bool Listener::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name != "current") {
		return false;
	}
	r_ret = is_current();
	return true;
}

void Listener::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::BOOL, "current"));
}

void Listener::_bind_methods() {
	ClassDB::bind_method("make_current", &Listener::make_current);
	ClassDB::bind_method("clear_current", &Listener::clear_current);
	ClassDB::bind_method("is_current", &Listener::is_current);
	ClassDB::bind_method("get_listener_transform", &Listener::get_listener_transform);
}
