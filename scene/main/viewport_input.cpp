// Viewport input entry: the conversion of an event from window to viewport
// coordinates, the "_input" and unhandled passes over the viewport's input
// groups, the handled flag (the viewport's own or the tree's) and the
// queueing of pointer and key events for physics picking.

#include "scene/main/viewport.h"

#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_string_names.h"

Vector2 Viewport::_get_window_offset() const {
	static const StringName method = "get_global_position";
	Node *p = get_parent();
	if (p && p->has_method(method)) {
		return p->call(method);
	}
	return Vector2();
}

// Window point -> viewport point: the screen rectangle's offset and scale,
// then the inverse of the final canvas transform. A screen rectangle with
// no area has no scale and is taken as the identity.
Transform2D Viewport::_input_transform() const {
	Transform2D pre;
	const Rect2 &r = to_screen_rect;
	if (r.size.x != 0 && r.size.y != 0) {
		pre.elements[2] = -r.position;
		pre.scale(size / r.size);
	}
	return get_final_transform().affine_inverse() * pre;
}

Ref<InputEvent> Viewport::_make_input_local(const Ref<InputEvent> &p_event) {
	return p_event->xformed_by(_input_transform(), -_get_window_offset());
}

static bool _all_zero(const Rect2 &p_rect) {
	return p_rect.position.x == 0 && p_rect.position.y == 0 && p_rect.size.x == 0 && p_rect.size.y == 0;
}

void Viewport::_vp_input(const Ref<InputEvent> &p_ev) {
	if (disable_input || _all_zero(to_screen_rect)) {
		return;
	}
	// A script may hand in no event: its local copy would read through null.
	ERR_FAIL_COND(p_ev.is_null());
	input(_make_input_local(p_ev));
}

// Text reaches the focused control even while input is disabled: it is the
// platform's answer to a text request that control made.
void Viewport::_vp_input_text(const String &p_text) {
	if (ViewportGui *g = get_gui()) {
		g->input_text(p_text);
	}
}

void Viewport::_vp_unhandled_input(const Ref<InputEvent> &p_ev) {
	if (disable_input || _all_zero(to_screen_rect)) {
		return;
	}
	// A script may hand in no event: its local copy would read through null.
	ERR_FAIL_COND(p_ev.is_null());
	unhandled_input(_make_input_local(p_ev));
}

void Viewport::input(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	locally_handled = false;
	if (!is_input_handled()) {
		get_tree()->_call_input_pause(input_group, SceneStringNames::get_singleton()->_input, p_event);
	}
	if (!is_input_handled()) {
		if (ViewportGui *g = get_gui()) {
			g->input_event(p_event);
		}
	}
}

void Viewport::unhandled_input(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	SceneTree *tree = get_tree();
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	tree->_call_input_pause(unhandled_input_group, sn->_unhandled_input, p_event);
	if (!tree->is_input_handled() && Object::cast_to<InputEventKey>(p_event.ptr())) {
		tree->_call_input_pause(unhandled_key_input_group, sn->_unhandled_key_input, p_event);
	}
	if (physics_object_picking && !tree->is_input_handled() && OS::get_singleton()->get_mouse_mode() != OS::MOUSE_MODE_CAPTURED &&
			(Object::cast_to<InputEventMouseButton>(p_event.ptr()) || Object::cast_to<InputEventMouseMotion>(p_event.ptr()) ||
					Object::cast_to<InputEventScreenDrag>(p_event.ptr()) || Object::cast_to<InputEventScreenTouch>(p_event.ptr()) ||
					Object::cast_to<InputEventKey>(p_event.ptr()))) {
		pending_pick_events.push_back(p_event);
	}
}

void Viewport::set_input_as_handled() {
	// An exit handler of the dropped hover may free this viewport: the
	// event still ends, in the tree it was in.
	const ObjectID self = get_instance_id();
	const bool local = handle_input_locally;
	SceneTree *tree = is_inside_tree() ? get_tree() : nullptr;
	_drop_physics_mouseover();
	if (!ObjectDB::get_instance(self)) {
		if (!local && tree) {
			tree->set_input_as_handled();
		}
		return;
	}
	if (handle_input_locally) {
		locally_handled = true;
		return;
	}
	ERR_FAIL_COND(!is_inside_tree());
	get_tree()->set_input_as_handled();
}

bool Viewport::is_input_handled() const {
	if (handle_input_locally) {
		return locally_handled;
	}
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	return get_tree()->is_input_handled();
}

Vector2 Viewport::get_mouse_position() const {
	return _input_transform().xform(Input::get_singleton()->get_mouse_position() - _get_window_offset());
}

// The exact inverse of get_mouse_position, window offset included: without
// the offset, a viewport below a positioned node (a container) would put the
// pointer that far from the point asked for, toward the window's corner, and
// get_mouse_position would then not read that point back.
void Viewport::warp_mouse(const Vector2 &p_pos) {
	const Vector2 gpos = _input_transform().affine_inverse().xform(p_pos) + _get_window_offset();
	Input::get_singleton()->warp_mouse_position(gpos);
}
