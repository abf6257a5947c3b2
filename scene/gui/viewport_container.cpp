/*
 * Keeps child viewports in step with the container by reacting to notifications and input. Each
 * reaction walks the children afresh through _each_viewport, so no list has to be kept up to date
 * when children come and go. The shrink factor is used twice, as a divisor for the viewports' size
 * and as a multiplier in the input transform, and the two must agree or clicks land in the wrong
 * place.
 */
#include "scene/gui/viewport_container.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"

ViewportContainer::ViewportContainer() {
	set_process_input(true);
	set_process_unhandled_input(true);
}

// The child viewports, found anew each time, in child order.
template <class F>
void ViewportContainer::_each_viewport(F p_fn) const {
	for (int i = 0; i < get_child_count(); i++) {
		if (Viewport *vp = Object::cast_to<Viewport>(get_child(i))) {
			p_fn(vp);
		}
	}
}

void ViewportContainer::_resize_viewports() {
	const float s = stretch_shrink;
	const Size2 size = get_size();
	// An 800 x 600 container with a shrink of 2 gives viewports of 400 x 300. The divisor is a
	// float, so an odd width is not cut by integer division here.
	_each_viewport([&](Viewport *vp) { vp->set_size(Size2(size.x / s, size.y / s)); });
}

void ViewportContainer::set_stretch(bool p_enable) {
	stretch = p_enable;
	queue_sort();
	update();
}

void ViewportContainer::set_stretch_shrink(int p_shrink) {
	// A shrink of 0 would divide by zero in _resize_viewports and leave the input transform
	// without an inverse.
	ERR_FAIL_COND(p_shrink < 1);
	if (stretch_shrink == p_shrink) {
		return;
	}
	stretch_shrink = p_shrink;
	if (!stretch) {
		return;
	}
	_resize_viewports();
	update();
}

// With stretch the viewports follow the container, so their size must not hold it open. Otherwise
// each axis takes its own maximum: viewports of 300 x 200 and 100 x 400 need 300 x 400.
Size2 ViewportContainer::get_minimum_size() const {
	if (stretch) {
		return Size2();
	}
	Size2 largest;
	_each_viewport([&](Viewport *vp) {
		const Size2 s = vp->get_size();
		largest.x = MAX(largest.x, s.x);
		largest.y = MAX(largest.y, s.y);
	});
	return largest;
}

void ViewportContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_RESIZED:
			if (stretch) {
				_resize_viewports();
			}
			break;
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_VISIBILITY_CHANGED: {
			// Rendering only while shown; "handled" is the whole tree's, not
			// each child viewport's.
			const Viewport::UpdateMode mode = is_visible_in_tree() ? Viewport::UPDATE_ALWAYS : Viewport::UPDATE_DISABLED;
			_each_viewport([mode](Viewport *vp) {
				vp->set_update_mode(mode);
				vp->set_handle_input_locally(false);
			});
		} break;
		case NOTIFICATION_DRAW:
			_each_viewport([this](Viewport *vp) {
				const Size2 size = stretch ? get_size() : vp->get_size();
				// The render target's rows run bottom up: a negative height
				// draws it the right way up.
				draw_texture_rect(vp->get_texture(), Rect2(0, 0, size.x, -size.y), false, Color(1, 1, 1, 1));
			});
			break;
		default:
			break;
	}
}

// From the container's canvas into the child viewports' coordinates.
Transform2D ViewportContainer::_input_transform() const {
	// Builds the way from viewport to canvas, then inverts it. With the container at (100, 50) and
	// a shrink of 2, an event at (300, 250) arrives at (100, 100).
	Transform2D xform = get_global_transform();
	if (stretch) {
		Transform2D scale;
		scale.scale(Vector2(stretch_shrink, stretch_shrink));
		xform *= scale;
	}
	return xform.affine_inverse();
}

void ViewportContainer::_input(const Ref<InputEvent> &p_event) {
	// A script may pass null; transforming it would dereference nothing.
	ERR_FAIL_COND(p_event.is_null());
	const Ref<InputEvent> ev = p_event->xformed_by(_input_transform());
	// The event is transformed once and the result is shared by all the child viewports; those
	// with input disabled are passed over.
	_each_viewport([&ev](Viewport *vp) {
		if (!vp->is_input_disabled()) {
			vp->input(ev);
		}
	});
}

void ViewportContainer::_unhandled_input(const Ref<InputEvent> &p_event) {
	// A script may pass null; transforming it would dereference nothing.
	ERR_FAIL_COND(p_event.is_null());
	const Ref<InputEvent> ev = p_event->xformed_by(_input_transform());
	_each_viewport([&ev](Viewport *vp) {
		if (!vp->is_input_disabled()) {
			vp->unhandled_input(ev);
		}
	});
}

void ViewportContainer::_bind_methods() {
	ClassDB::bind_method("_unhandled_input", &ViewportContainer::_unhandled_input);
	ClassDB::bind_method("_input", &ViewportContainer::_input);
	ClassDB::bind_method("set_stretch", &ViewportContainer::set_stretch);
	ClassDB::bind_method("is_stretch_enabled", &ViewportContainer::is_stretch_enabled);
	ClassDB::bind_method("set_stretch_shrink", &ViewportContainer::set_stretch_shrink);
	ClassDB::bind_method("get_stretch_shrink", &ViewportContainer::get_stretch_shrink);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stretch"), "set_stretch", "is_stretch_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_shrink"), "set_stretch_shrink", "get_stretch_shrink");
}
