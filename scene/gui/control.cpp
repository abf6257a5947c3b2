// Control's life cycle: registration with the viewport's GUI half on
// entering and leaving the canvas, what the viewport forgets when a control
// leaves the tree or hides, the notifications and their signals, and the
// transform the rendering server gets.

#include "scene/gui/control.h"

#include "core/object/class_db.h"
#include "scene/gui/gui_router.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "scene/resources/shader.h"
#include "scene/scene_string_names.h"
#include "servers/redoru_rezize.h"

bool Control::CComparator::operator()(const Control *p_a, const Control *p_b) const {
	const CanvasLayer *la = p_a->get_canvas_layer();
	const CanvasLayer *lb = p_b->get_canvas_layer();
	const int a = la ? la->get_layer() : 0;
	const int b = lb ? lb->get_layer() : 0;
	return a == b ? p_b->is_greater_than(p_a) : a < b;
}

// The GUI half of the viewport the control is in. The factory is installed
// with the controls' area; a control made before that still finds it.
GuiRouter *Control::_router() const {
	if (!Viewport::gui_factory) {
		Viewport::gui_factory = &GuiRouter::create;
	}
	Viewport *vp = is_inside_tree() ? get_viewport() : nullptr;
	return vp ? static_cast<GuiRouter *>(vp->get_gui()) : nullptr;
}

// ---- Entering and leaving the canvas ----------------------------------------------------

void Control::_enter_canvas_registration() {
	parent_control = Object::cast_to<Control>(get_parent());
	router = _router();
	if (is_set_as_toplevel()) {
		// Anchored to the viewport's visible rect, and never re-laid out
		// when that changes: no layout parent and no connection.
		if (router) {
			subwindow_entry = router->_gui_add_subwindow_control(this);
		}
		_inherit_theme_owner_on_canvas_entry();
		return;
	}
	// A top-level item met before any control makes this a subwindow; no
	// control and no top-level item above makes it a root.
	bool subwindow = false;
	bool root = true;
	for (Node *n = get_parent(); n; n = n->get_parent()) {
		CanvasItem *ci = Object::cast_to<CanvasItem>(n);
		if (!ci) {
			break;
		}
		if (ci->is_set_as_toplevel()) {
			subwindow = true;
			root = false;
			break;
		}
		if (Object::cast_to<Control>(ci)) {
			root = false;
			break;
		}
	}
	if (!subwindow && !root) {
		_inherit_theme_owner_on_canvas_entry();
	} else if (router && subwindow) {
		subwindow_entry = router->_gui_add_subwindow_control(this);
	} else if (router) {
		router->roots_order_dirty = true;
		root_entry = router->roots.push_back(this);
	}
	layout_parent_item = get_parent_item();
	static const StringName size_changed = "_size_changed";
	if (layout_parent_item) {
		layout_parent_item->connect(SceneStringNames::get_singleton()->item_rect_changed, this, size_changed);
	} else {
		get_viewport()->connect(SceneStringNames::get_singleton()->size_changed, this, size_changed);
	}
}

void Control::_exit_canvas_registration() {
	static const StringName size_changed = "_size_changed";
	if (layout_parent_item) {
		layout_parent_item->disconnect(SceneStringNames::get_singleton()->item_rect_changed, this, size_changed);
		layout_parent_item = nullptr;
	} else if (!is_set_as_toplevel()) {
		get_viewport()->disconnect(SceneStringNames::get_singleton()->size_changed, this, size_changed);
	}
	if (router) {
		// The focus is not handed back here: the control is leaving.
		if (modal_stack_entry) {
			router->modal_stack.erase(modal_stack_entry);
		}
		if (subwindow_entry) {
			router->_gui_forget_subwindow_control(subwindow_entry);
		}
		if (root_entry) {
			router->roots.erase(root_entry);
		}
	}
	modal_stack_entry = nullptr;
	subwindow_entry = nullptr;
	root_entry = nullptr;
	router = nullptr;
	parent_control = nullptr;
}

void Control::_forget_in_viewport() {
	if (router) {
		router->_gui_forget_control(this);
	}
}

void Control::_hidden_in_viewport() {
	if (router) {
		router->_gui_control_hidden(this);
	}
	if (is_inside_tree()) {
		_modal_stack_remove();
	}
}

// ---- Notifications --------------------------------------------------------------------

void Control::_notification(int p_what) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	switch (p_what) {
		case NOTIFICATION_EXIT_TREE:
			_forget_in_viewport();
			break;
		case NOTIFICATION_MOVED_IN_PARENT:
			if (parent_control) {
				parent_control->update();
			}
			update();
			if (router && subwindow_entry) {
				router->subwindow_order_dirty = true;
			}
			if (router && root_entry) {
				router->roots_order_dirty = true;
			}
			break;
		case NOTIFICATION_POST_ENTER_TREE:
			cached_minimum_size_valid = false;
			_size_changed();
			break;
		case NOTIFICATION_DRAW: {
			// All three are sent at every redraw, also when unchanged: a
			// script may have set them on the item itself, and a redraw of
			// the control puts back the control's own.
			_update_canvas_item_transform();
			RedoruRezize *rs = RedoruRezize::get_singleton();
			rs->canvas_item_set_custom_rect(get_canvas_item(), !visibility_clip_disabled, Rect2(Point2(), rect_size));
			rs->canvas_item_set_clip(get_canvas_item(), rect_clip_content);
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (!is_visible_in_tree()) {
				_hidden_in_viewport();
			} else {
				cached_minimum_size_valid = false;
				_size_changed();
			}
			break;
		case NOTIFICATION_ENTER_CANVAS:
			_enter_canvas_registration();
			break;
		case NOTIFICATION_EXIT_CANVAS:
			_exit_canvas_registration();
			break;
		case NOTIFICATION_RESIZED:
			emit_signal(sn->resized);
			break;
		case NOTIFICATION_MOUSE_ENTER:
			emit_signal(sn->mouse_entered);
			break;
		case NOTIFICATION_MOUSE_EXIT:
			emit_signal(sn->mouse_exited);
			break;
		case NOTIFICATION_FOCUS_ENTER:
			emit_signal(sn->focus_entered);
			update();
			break;
		case NOTIFICATION_FOCUS_EXIT:
			emit_signal(sn->focus_exited);
			update();
			break;
		case NOTIFICATION_THEME_CHANGED:
			minimum_size_changed();
			update();
			break;
		case NOTIFICATION_MODAL_CLOSE: {
			static const StringName modal_closed = "modal_closed";
			emit_signal(modal_closed);
		} break;
		case NOTIFICATION_WM_UNFOCUS_REQUEST:
			if (has_focus()) {
				release_focus();
			}
			break;
		default:
			break;
	}
}

// ---- Transform --------------------------------------------------------------------------

Transform2D Control::_get_internal_transform() const {
	// A point x maps to p + B(x - p): moved to the pivot, turned and scaled,
	// moved back.
	Transform2D xform;
	if (rotation == 0) {
		// The cosine of either zero is 1 and its sine the zero itself: the
		// same basis, zeros' signs included, without the trigonometry
		// every unrotated control would otherwise compute per layout.
		xform.elements[0][0] = rect_scale.x;
		xform.elements[0][1] = rotation * rect_scale.x;
		xform.elements[1][0] = -rotation * rect_scale.y;
		xform.elements[1][1] = rect_scale.y;
	} else {
		xform.set_rotation_and_scale(rotation, rect_scale);
	}
	xform.set_origin(rect_pivot_offset - xform.basis_xform(rect_pivot_offset));
	return xform;
}

Transform2D Control::get_transform() const {
	Transform2D xform = _get_internal_transform();
	xform[2] += rect_position;
	return xform;
}

void Control::_update_canvas_item_transform() {
	Transform2D xform = _get_internal_transform();
	xform[2] += rect_position;
	// Whole-pixel placement keeps text and boxes crisp; only without a
	// rotation that would bend the grid anyway.
	if (is_inside_tree() && (rotation == 0 || Math::abs(Math::sin(rotation * 4.0f)) < 0.00001f) && get_viewport()->is_snap_controls_to_pixels_enabled()) {
		xform[2] = xform[2].round();
	}
	RedoruRezize::get_singleton()->canvas_item_set_transform(get_canvas_item(), xform);
}

// ---- Warning -----------------------------------------------------------------------------

String Control::get_configuration_warning() const {
	String warning = CanvasItem::get_configuration_warning();
	// A tooltip under MOUSE_FILTER_IGNORE can never show; the run-time keeps
	// the separator of this warning and no words.
	if (mouse_filter == MOUSE_FILTER_IGNORE && hint_tooltip != "" && warning != "") {
		warning += "\n\n";
	}
	return warning;
}

Control::Control() {
}

Control::~Control() {
	_free_theme_cache();
}
