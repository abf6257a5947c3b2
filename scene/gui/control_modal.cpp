// Control's side of the viewport's routing beyond focus: the modal stack,
// tooltips, drag and drop (with forwarding), hit testing, the mouse filter
// and cursor, moving the pointer and accepting the event being delivered.
// The overridable answers ask the script by name and fall back to the
// control's own behaviour when it has no such method.

#include "core/object/message_queue.h"
#include "core/object/script_language.h"
#include "core/os/engine.h"
#include "scene/gui/control.h"
#include "scene/gui/gui_router.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

#include <initializer_list>

namespace {

// The script's answer; r_ok false when there is no script or no such method.
Variant script_answer(const Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, bool &r_ok) {
	r_ok = false;
	ScriptInstance *si = p_object->get_script_instance();
	if (!si) {
		return Variant();
	}
	Variant::CallError ce;
	const Variant r = si->call(p_method, p_args, p_argcount, ce);
	r_ok = ce.error == Variant::CallError::CALL_OK;
	return r_ok ? r : Variant();
}

// A call by name (the script first); NIL when nothing answered.
Variant call_by_name(Object *p_object, const StringName &p_method, std::initializer_list<Variant> p_args) {
	const Variant *args[3];
	int n = 0;
	for (const Variant &v : p_args) {
		args[n++] = &v;
	}
	Variant::CallError ce;
	const Variant r = p_object->call(p_method, args, n, ce);
	return ce.error == Variant::CallError::CALL_OK ? r : Variant();
}

// The drag forwarding target, while it lives.
Object *forward_target(ObjectID p_id) {
	return p_id ? ObjectDB::get_instance(p_id) : nullptr;
}

} // namespace

// ---- Modal stack ---------------------------------------------------------------------------

void Control::show_modal(bool p_exclusive) {
	ERR_FAIL_COND(!is_inside_tree());
	// The two refusals below read as they always have in the logs that
	// scripts and their tests compare against, whatever the fields' names.
	if (unlikely(!subwindow_entry)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!data.SI\" is true.");
		return;
	}
	if (is_visible_in_tree()) {
		hide(); // leaves the stack, handing the focus back
	}
	if (unlikely(modal_stack_entry != nullptr)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"data.MI != __null\" is true.");
		return;
	}
	show();
	raise();
	modal_is_exclusive = p_exclusive;
	GuiRouter *r = router;
	List<Control *>::Element *entry = r->modal_stack.push_back(this);
	focus_before_modal_id = r->key_focus ? r->key_focus->get_instance_id() : ObjectID();
	if (r->mouse_focus && !is_a_parent_of(r->mouse_focus) && !r->mouse_click_grabber) {
		r->_drop_mouse_focus();
	}
	modal_stack_entry = entry;
	modal_shown_frame = Engine::get_singleton()->get_frames_drawn();
}

void Control::_modal_stack_remove() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!modal_stack_entry) {
		return;
	}
	List<Control *>::Element *element = modal_stack_entry;
	modal_stack_entry = nullptr;
	const ObjectID prev = focus_before_modal_id;
	List<Control *>::Element *above = element->next();
	router->modal_stack.erase(element);
	if (prev) {
		if (above) {
			// The newer modal returns the focus when it goes.
			above->get()->focus_before_modal_id = prev;
		} else {
			Control *c = Object::cast_to<Control>(ObjectDB::get_instance(prev));
			if (c && c->is_inside_tree() && c->is_visible_in_tree()) {
				c->grab_focus();
			}
		}
	}
	focus_before_modal_id = 0;
}

// ---- Hit testing and input settings ------------------------------------------------------------

bool Control::has_point(const Point2 &p_point) const {
	if (get_script_instance()) {
		const Variant v = p_point;
		const Variant *args[1] = { &v };
		bool ok;
		const Variant r = script_answer(this, SceneStringNames::get_singleton()->has_point, args, 1, ok);
		if (ok) {
			return r.booleanize();
		}
	}
	return p_point.x >= 0 && p_point.y >= 0 && p_point.x < rect_size.x && p_point.y < rect_size.y;
}

bool Control::clips_input() const {
	if (!get_script_instance()) {
		return false;
	}
	bool ok;
	return script_answer(this, SceneStringNames::get_singleton()->_clips_input, nullptr, 0, ok).booleanize();
}

Control::CursorShape Control::get_cursor_shape(const Point2 &p_pos) const {
	return mouse_default_cursor_shape;
}

void Control::set_mouse_filter(MouseFilter p_filter) {
	ERR_FAIL_INDEX(p_filter, 3);
	mouse_filter = p_filter;
}

void Control::set_default_cursor_shape(CursorShape p_shape) {
	ERR_FAIL_INDEX((int)p_shape, CURSOR_MAX);
	mouse_default_cursor_shape = p_shape;
}

void Control::set_clip_contents(bool p_clip) {
	rect_clip_content = p_clip;
	update();
}

void Control::grab_click_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	router->mouse_click_grabber = this;
	router->mouse_click_grabber_id = get_instance_id();
	static const StringName method = "_post_gui_grab_click_focus";
	MessageQueue::get_singleton()->push_call(get_viewport(), method);
}

void Control::warp_mouse(const Point2 &p_to_pos) {
	ERR_FAIL_COND(!is_inside_tree());
	get_viewport()->warp_mouse(get_global_transform().xform(p_to_pos));
}

void Control::accept_event() {
	if (!is_inside_tree()) {
		return;
	}
	if (router) {
		router->key_event_accepted = true;
	}
	if (get_viewport()->is_inside_tree()) {
		get_viewport()->set_input_as_handled();
	}
}

// ---- Tooltips ------------------------------------------------------------------------------

String Control::get_tooltip(const Point2 &p_pos) const {
	return hint_tooltip;
}

Control *Control::make_custom_tooltip(const String &p_text) const {
	if (!get_script_instance()) {
		return nullptr;
	}
	static const StringName method = "_make_custom_tooltip";
	const Variant r = call_by_name(const_cast<Control *>(this), method, { p_text });
	return Object::cast_to<Control>(r.operator Object *());
}

// ---- Drag and drop --------------------------------------------------------------------------

void Control::set_drag_forwarding(Control *p_target) {
	drag_forward_target_id = p_target ? p_target->get_instance_id() : ObjectID();
}

Variant Control::get_drag_data(const Point2 &p_point) {
	if (Object *target = forward_target(drag_forward_target_id)) {
		static const StringName method = "get_drag_data_fw";
		return call_by_name(target, method, { p_point, this });
	}
	const Variant v = p_point;
	const Variant *args[1] = { &v };
	bool ok;
	return script_answer(this, SceneStringNames::get_singleton()->get_drag_data, args, 1, ok);
}

bool Control::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	if (Object *target = forward_target(drag_forward_target_id)) {
		static const StringName method = "can_drop_data_fw";
		return call_by_name(target, method, { p_point, p_data, const_cast<Control *>(this) }).booleanize();
	}
	const Variant v = p_point;
	const Variant *args[2] = { &v, &p_data };
	bool ok;
	return script_answer(this, SceneStringNames::get_singleton()->can_drop_data, args, 2, ok).booleanize();
}

void Control::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (Object *target = forward_target(drag_forward_target_id)) {
		static const StringName method = "drop_data_fw";
		call_by_name(target, method, { p_point, p_data, this });
		return;
	}
	const Variant v = p_point;
	const Variant *args[2] = { &v, &p_data };
	bool ok;
	script_answer(this, SceneStringNames::get_singleton()->drop_data, args, 2, ok);
}

void Control::force_drag(const Variant &p_data, Control *p_preview) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(p_data.get_type() == Variant::NIL);
	router->_gui_force_drag(this, p_data, p_preview);
}

void Control::set_drag_preview(Control *p_control) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!get_viewport()->gui_is_dragging());
	router->_gui_set_drag_preview(this, p_control);
}
