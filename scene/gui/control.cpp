#include "scene/gui/control.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/script_language.h"
#include "core/os/engine.h"
#include "core/os/input_event.h"
#include "scene/gui/gui_router.h"
#include "scene/main/viewport.h"

// The router of the viewport the control is in; the GUI half is installed
// with the first control, so every viewport that holds one can route.
GuiRouter *Control::_router() const {
	if (!Viewport::gui_factory) {
		Viewport::gui_factory = &GuiRouter::create;
	}
	Viewport *vp = is_inside_tree() ? get_viewport() : nullptr;
	return vp ? static_cast<GuiRouter *>(vp->get_gui()) : nullptr;
}

// ---- Rectangle ------------------------------------------------------------------------

void Control::set_position(const Point2 &p_position) {
	position = p_position;
	_notify_transform();
}

void Control::set_size(const Size2 &p_size) {
	if (size == p_size) {
		return;
	}
	size = p_size;
	// Anchored children follow; each then tells its own children.
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (c && c->anchored && !c->is_set_as_toplevel()) {
			c->_apply_anchors();
		}
	}
	notification(NOTIFICATION_RESIZED);
	update();
}

// The size anchors are fractions of: the parent control's, else the viewport's.
Size2 Control::_parent_size() const {
	if (const Control *parent = get_parent_control()) {
		return parent->size;
	}
	return is_inside_tree() ? get_viewport_rect().size : Size2();
}

void Control::_apply_anchors() {
	const Size2 ps = _parent_size();
	const Point2 from(anchor[MARGIN_LEFT] * ps.width + margin[MARGIN_LEFT], anchor[MARGIN_TOP] * ps.height + margin[MARGIN_TOP]);
	const Point2 to(anchor[MARGIN_RIGHT] * ps.width + margin[MARGIN_RIGHT], anchor[MARGIN_BOTTOM] * ps.height + margin[MARGIN_BOTTOM]);
	if (position != from) {
		set_position(from);
	}
	set_size(to - from);
}

void Control::set_anchor_and_margin(Margin p_margin, float p_anchor, float p_offset) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	anchor[p_margin] = p_anchor;
	margin[p_margin] = p_offset;
	anchored = true;
	_apply_anchors();
}

void Control::set_scale(const Vector2 &p_scale) {
	scale = p_scale;
	_notify_transform();
}

void Control::set_global_position(const Point2 &p_position) {
	Transform2D inv;
	if (CanvasItem *parent = get_parent_item()) {
		inv = parent->get_global_transform().affine_inverse();
	}
	set_position(inv.xform(p_position));
}

Transform2D Control::get_transform() const {
	Transform2D xform;
	xform.scale_basis(scale);
	xform.elements[2] = position;
	return xform;
}

bool Control::has_point(const Point2 &p_point) const {
	return Rect2(Point2(), size).has_point(p_point);
}

Control *Control::get_parent_control() const {
	return is_set_as_toplevel() ? nullptr : Object::cast_to<Control>(get_parent());
}

// ---- Registration with the viewport's GUI half ------------------------------------------

void Control::_enter_canvas_lists() {
	router = _router();
	if (!router) {
		return;
	}
	if (is_set_as_toplevel()) {
		subwindow_element = router->_gui_add_subwindow_control(this);
	} else if (!get_parent_control()) {
		root_element = router->roots.push_back(this);
		router->roots_order_dirty = true;
	}
}

void Control::_exit_canvas_lists() {
	if (!router) {
		return;
	}
	if (subwindow_element) {
		router->_gui_forget_subwindow_control(subwindow_element);
		subwindow_element = nullptr;
	}
	if (modal_element) {
		router->modal_stack.erase(modal_element);
		modal_element = nullptr;
	}
	if (root_element) {
		router->roots.erase(root_element);
		root_element = nullptr;
	}
	router = nullptr;
}

void Control::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_CANVAS:
			_enter_canvas_lists();
			_inherit_theme_owner();
			if (anchored) {
				_apply_anchors();
			}
			break;
		case NOTIFICATION_THEME_CHANGED:
			update();
			break;
		case NOTIFICATION_EXIT_CANVAS:
			_exit_canvas_lists();
			break;
		case NOTIFICATION_EXIT_TREE:
			// The canvas lists are left at the exit of the canvas, which
			// comes after this (the router stays known until then).
			if (router) {
				router->_gui_forget_control(this);
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (router && !is_visible_in_tree()) {
				router->_gui_control_hidden(this);
				if (modal_element) {
					router->modal_stack.erase(modal_element);
					modal_element = nullptr;
				}
			}
			break;
		default:
			break;
	}
}

// ---- Input ---------------------------------------------------------------------------------

Control::CursorShape Control::get_cursor_shape(const Point2 &p_pos) const {
	return default_cursor;
}

void Control::_gui_input(const Ref<InputEvent> &p_event) {
}

void Control::accept_event() {
	if (router && is_inside_tree()) {
		router->key_event_accepted = true;
		get_viewport()->set_input_as_handled();
	}
}

// ---- Focus -------------------------------------------------------------------------------

void Control::grab_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (focus_mode == FOCUS_NONE) {
		WARN_PRINT("This control can't grab focus. Use set_focus_mode() to allow a control to get focus.");
		return;
	}
	if (GuiRouter *r = _router()) {
		r->_gui_control_grab_focus(this);
	}
}

void Control::release_focus() {
	if (router && router->key_focus == this) {
		get_viewport()->_gui_remove_focus();
		update();
	}
}

bool Control::has_focus() const {
	return router && router->key_focus == this;
}

void Control::grab_click_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (GuiRouter *r = _router()) {
		r->mouse_click_grabber = this;
		static const StringName method = "_post_gui_grab_click_focus";
		MessageQueue::get_singleton()->push_call(get_viewport(), method);
	}
}

// ---- Modal ----------------------------------------------------------------------------

void Control::show_modal(bool p_exclusive) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!subwindow_element);
	if (is_visible_in_tree()) {
		hide();
	}
	ERR_FAIL_COND(modal_element != nullptr);
	modal_element = router->modal_stack.push_back(this);
	modal_exclusive = p_exclusive;
	modal_frame = Engine::get_singleton()->get_frames_drawn();
	router->subwindow_order_dirty = true;
	router->_drop_mouse_focus();
	show();
}

void Control::_modal_stack_remove() {
	if (router && modal_element) {
		router->modal_stack.erase(modal_element);
		modal_element = nullptr;
	}
}

// ---- Drag and drop --------------------------------------------------------------------

static Variant _script_call(const Object *p_object, const char *p_method, const Variant &p_a, const Variant &p_b, bool *r_found) {
	*r_found = false;
	ScriptInstance *si = p_object->get_script_instance();
	const StringName method = p_method;
	if (!si || !si->has_method(method)) {
		return Variant();
	}
	*r_found = true;
	return si->call(method, p_a, p_b);
}

Variant Control::get_drag_data(const Point2 &p_point) {
	bool found;
	return _script_call(this, "get_drag_data", p_point, Variant(), &found);
}

bool Control::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	bool found;
	const Variant r = _script_call(this, "can_drop_data", p_point, p_data, &found);
	return found && bool(r);
}

void Control::drop_data(const Point2 &p_point, const Variant &p_data) {
	bool found;
	_script_call(this, "drop_data", p_point, p_data, &found);
}

void Control::set_drag_preview(Control *p_control) {
	ERR_FAIL_COND(!is_inside_tree());
	if (GuiRouter *r = _router()) {
		r->_gui_set_drag_preview(this, p_control);
	}
}

void Control::force_drag(const Variant &p_data, Control *p_control) {
	ERR_FAIL_COND(!is_inside_tree());
	if (GuiRouter *r = _router()) {
		r->_gui_force_drag(this, p_data, p_control);
	}
}

// ---- Tooltips --------------------------------------------------------------------------

String Control::get_tooltip(const Point2 &p_pos) const {
	return tooltip;
}

Control *Control::make_custom_tooltip(const String &p_text) const {
	bool found;
	const Variant r = _script_call(this, "_make_custom_tooltip", p_text, Variant(), &found);
	return found ? Object::cast_to<Control>(r.operator Object *()) : nullptr;
}

void Control::_bind_methods() {
	ClassDB::bind_method("_gui_input", &Control::_gui_input);
	ClassDB::bind_method("accept_event", &Control::accept_event);
	ClassDB::bind_method("grab_focus", &Control::grab_focus);
	ClassDB::bind_method("release_focus", &Control::release_focus);
	ClassDB::bind_method("has_focus", &Control::has_focus);
	ClassDB::bind_method("grab_click_focus", &Control::grab_click_focus);
	ClassDB::bind_method("show_modal", &Control::show_modal, false);
	ClassDB::bind_method("set_position", &Control::set_position);
	ClassDB::bind_method("get_position", &Control::get_position);
	ClassDB::bind_method("set_size", &Control::set_size);
	ClassDB::bind_method("get_size", &Control::get_size);
	ClassDB::bind_method("set_tooltip", &Control::set_tooltip);
	ClassDB::bind_method("set_theme", &Control::set_theme);
	ClassDB::bind_method("get_theme", &Control::get_theme);
	ClassDB::bind_method("_theme_changed", &Control::_theme_changed);
	ClassDB::bind_method("get_stylebox", &Control::get_stylebox, StringName());
	ClassDB::bind_method("get_font", &Control::get_font, StringName());
	ClassDB::bind_method("get_color", &Control::get_color, StringName());
	ClassDB::bind_method("get_constant", &Control::get_constant, StringName());
	ClassDB::bind_method("has_stylebox", &Control::has_stylebox, StringName());
	ClassDB::bind_method("has_font", &Control::has_font, StringName());
	ClassDB::bind_method("has_color", &Control::has_color, StringName());
	ClassDB::bind_method("has_constant", &Control::has_constant, StringName());
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "theme", PROPERTY_HINT_RESOURCE_TYPE, "Theme"), "set_theme", "get_theme");
	ADD_SIGNAL(MethodInfo("gui_input", PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent")));
}
