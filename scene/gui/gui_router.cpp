/*
 * Turns a viewport's input events into calls on its controls. _gui_input_event sorts events by
 * class: pointer events go to the captured control or to one found by a tree search, as a copy in
 * that control's own space, and then climb its parent chain, while keys go to the focus owner,
 * then to the modal stack, then to focus navigation. The steps share plain pointers to the
 * captured, hovered, focused and tooltip controls, so a control that is hidden or goes away has to
 * be reported through _gui_control_hidden or _gui_forget_control. Delivery runs handlers that may
 * free controls, which is why instance ids are taken before a call and looked up after it.
 */
#include "scene/gui/gui_router.h"

#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/gui/control.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/tooltip.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"

namespace {
const int LEFT_BUTTON_INDEX = 1;
// Compared with the length of the summed motion, not of the path: 8 to the right and 8 back add up
// to 0. A sum of exactly 10 does not start a drag yet.
const float DRAG_THRESHOLD = 10.0;

// Built on the first call, so no StringName is made during static initialization.
const StringName &_gui_input_name() {
	static const StringName name = "_gui_input";
	return name;
}

const StringName &_gui_input_signal() {
	static const StringName name = "gui_input";
	return name;
}

// Looks the id up instead of touching the object, since a pointer to a freed control cannot be
// tested by itself.
bool _alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

// A copy of an event that later steps may change.
Ref<InputEvent> _local_copy(const Ref<InputEvent> &p_event) {
	return p_event->xformed_by(Transform2D());
}

// Does nothing when the event is not a T.
template <class T>
void _set_position(const Ref<InputEvent> &p_event, const Vector2 &p_pos) {
	if (T *e = Object::cast_to<T>(p_event.ptr())) {
		e->set_position(p_pos);
	}
}
} // namespace

// The caller owns the returned router.
ViewportGui *GuiRouter::create(Viewport *p_viewport) {
	return memnew(GuiRouter(p_viewport));
}

GuiRouter::GuiRouter(Viewport *p_viewport) :
		viewport(p_viewport) {
	tooltip_delay = p_viewport->get_tooltip_delay();
}

GuiRouter::~GuiRouter() {
	// Controls outlive their viewport only outside its tree, where they are
	// listed nowhere; the ones still pointing here forget the router.
	for (List<Control *> *list : { &roots, &all_known_subwindows, &modal_stack }) {
		// The subwindows list needs no walk of its own, because what is put there is in
		// all_known_subwindows too. A control found in two lists is simply cleared twice.
		for (List<Control *>::Element *E = list->front(); E; E = E->next()) {
			Control *c = E->get();
			c->router = nullptr;
			c->root_entry = nullptr;
			c->subwindow_entry = nullptr;
			c->modal_stack_entry = nullptr;
		}
	}
	// Covers a viewport that goes away in the middle of a drag.
	_delete_preview();
}

void GuiRouter::_set_cursor_shape(int p_shape) {
	OS::get_singleton()->set_cursor_shape(OS::CursorShape(p_shape));
}

// The back of the list is the top. This is the order of the last sort; nothing is sorted here.
Object *GuiRouter::get_modal_stack_top() const {
	return modal_stack.empty() ? nullptr : modal_stack.back()->get();
}

// ---- Dispatch -------------------------------------------------------------------

void GuiRouter::_gui_input_event(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	// Taken before the touch step, whose handlers may free the viewport; after that the pointer
	// could no longer be asked for its id.
	const ObjectID vp_id = viewport->get_instance_id();
	if (Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_mouse_button(p_event);
		return;
	}
	if (Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_mouse_motion(p_event);
		return;
	}
	// False means that no control took the event or that it is of another class; it then still
	// gets its chance as an action.
	if (_touch_or_gesture(p_event)) {
		return;
	}
	if (_alive(vp_id) && p_event->is_action_type()) {
		_keys(p_event);
	}
}

// ---- Mouse buttons ------------------------------------------------------------------

void GuiRouter::_mouse_button(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	const Vector2 mpos = mb->get_position();
	const int button = mb->get_button_index();
	// A button index outside 1..32 (an event made up without one) has no bit.
	const int bit = (button >= 1 && button <= 32) ? int(1u << (button - 1)) : 0;
	// _gui_call_input stops climbing once a handler sets this flag, so a value left from an
	// earlier event would end the walk at the first control.
	key_event_accepted = false;
	if (mb->is_pressed()) {
		// A non-zero mask means a control holds the capture, and further presses go to it wherever
		// the pointer is. Left (bit 1) and then right (bit 2) give mask 3; releasing left leaves
		// 2, so the capture lasts until right is released too.
		if (mouse_focus_mask) {
			mouse_focus_mask |= bit;
		} else {
			// Comes before the search because it may hide popups, and the control picked must be
			// the one under the pointer once they are gone.
			if (_modal_click_rule(mpos, button)) {
				return;
			}
			// The search also stores the found control's inverse matrix in focus_inv_xform, which
			// the press and its release use below. last_mouse_focus is kept when the capture ends,
			// for the touch release in _touch_or_gesture.
			mouse_focus = last_mouse_focus = _gui_find_control(mpos);
			if (!mouse_focus) {
				mouse_focus_mask = 0;
				return;
			}
			mouse_focus_mask = bit;
			if (button == LEFT_BUTTON_INDEX) {
				// Motion counts toward the drag threshold from this press on, and the press gets
				// one new attempt at starting a drag.
				drag_accum = Vector2();
				drag_attempted = false;
			}
		}
		Ref<InputEvent> copy = _local_copy(p_event);
		InputEventMouseButton *local = Object::cast_to<InputEventMouseButton>(copy.ptr());
		local->set_global_position(mpos);
		local->set_position(focus_inv_xform.xform(mpos));
		if (button == LEFT_BUTTON_INDEX && mouse_focus) {
			// Click focus: the nearest focusable control up the chain, unless
			// a control that stops the mouse comes first.
			for (CanvasItem *ci = mouse_focus; ci; ci = ci->get_parent_item()) {
				if (Control *c = Object::cast_to<Control>(ci)) {
					if (c->get_focus_mode() != Control::FOCUS_NONE) {
						// Skipped for the present owner, so clicking it again causes no focus
						// change. The walk ends right after the grab, whose handlers may alter the
						// chain.
						if (c != key_focus) {
							c->grab_focus();
						}
						break;
					}
					if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
						break;
					}
				}
				if (ci->is_set_as_toplevel()) {
					break;
				}
			}
		}
		// Tested again because the focus change above runs handlers, and these can end the capture
		// by way of _gui_control_hidden or _gui_forget_control.
		if (mouse_focus && mouse_focus->can_process()) {
			_gui_call_input(mouse_focus, copy);
		}
		viewport->set_input_as_handled();
		if (drag_data.get_type() != Variant::NIL && button == LEFT_BUTTON_INDEX) {
			// A forced drag ends at the next left press that found a control.
			_end_drag(mouse_focus, focus_inv_xform.xform(mpos), false);
		}
		_gui_dismiss_tooltip();
		return;
	}
	// Starting a drag clears mouse_focus, so later motions search afresh and focus_inv_xform
	// follows the hovered control. That is why it fits mouse_over here.
	if (drag_data.get_type() != Variant::NIL && button == LEFT_BUTTON_INDEX) {
		_end_drag(mouse_over, focus_inv_xform.xform(mpos), true);
	}
	mouse_focus_mask &= ~bit;
	// After a drag no capture is left, so the control the drag came from gets no release event.
	if (!mouse_focus) {
		return;
	}
	Ref<InputEvent> copy = _local_copy(p_event);
	InputEventMouseButton *local = Object::cast_to<InputEventMouseButton>(copy.ptr());
	local->set_global_position(mpos);
	local->set_position(focus_inv_xform.xform(mpos));
	Control *receiver = mouse_focus;
	if (mouse_focus_mask == 0) {
		// Cleared before the delivery: a popup opened by the release must
		// not find the capture held.
		mouse_focus = nullptr;
	}
	if (receiver->can_process()) {
		_gui_call_input(receiver, copy);
	}
	viewport->set_input_as_handled();
}

// ---- Mouse motion -----------------------------------------------------------------

void GuiRouter::_mouse_motion(const Ref<InputEvent> &p_event) {
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	const Vector2 mpos = mm->get_position();
	key_event_accepted = false;
	last_mouse_pos = mpos;
	// Done before the receiver is chosen: a drag that starts here drops the capture, and this same
	// motion then goes to the control under the pointer.
	if (!drag_attempted && mouse_focus && (mm->get_button_mask() & 1)) {
		_drag_start(p_event);
	}
	// A captured control gets the motion even with the pointer outside it.
	Control *over = mouse_focus ? mouse_focus : _gui_find_control(mpos);
	// Dragged data is exempt from the modal rule, so it can be carried out of a popup and dropped
	// on a control behind it.
	if (drag_data.get_type() == Variant::NIL && over && _outside_modal_top(over)) {
		// Hovering outside the modal top reaches nothing, unless it moves
		// along a menu bar to another menu.
		const ObjectID over_id = over->get_instance_id();
		// The switch closes one menu and opens another, which runs handlers that may free the
		// hovered button.
		if (!_menu_switch(over) || !_alive(over_id)) {
			over = nullptr;
		}
	}
	if (over != mouse_over) {
		if (mouse_over) {
			_gui_call_notification(mouse_over, Control::NOTIFICATION_MOUSE_EXIT);
		}
		_gui_dismiss_tooltip();
		if (over) {
			const ObjectID over_id = over->get_instance_id();
			_gui_call_notification(over, Control::NOTIFICATION_MOUSE_ENTER);
			if (!_alive(over_id)) {
				over = nullptr;
			}
		}
	}
	mouse_over = over;
	if (Control *preview = _preview()) {
		preview->set_position(mpos);
	}
	if (!over) {
		// With no receiver the event is left unhandled and just the cursor is reset.
		_set_cursor_shape(Input::get_singleton() ? int(Input::get_singleton()->get_default_cursor_shape()) : 0);
		return;
	}
	// Computed from the current transform on every motion, unlike button events, which use the
	// stored focus_inv_xform. A control that moves while it is dragged thus gets positions that
	// match where it is now.
	const Transform2D localizer = over->get_global_transform_with_canvas().affine_inverse();
	const Vector2 pos = localizer.xform(mpos);
	Ref<InputEvent> copy = _local_copy(p_event);
	InputEventMouseMotion *local = Object::cast_to<InputEventMouseMotion>(copy.ptr());
	local->set_global_position(mpos);
	// Speed and relative motion are directions, so they take the scale and rotation but not the
	// translation. Under a control scaled by 2, a motion of 10 arrives as 5.
	local->set_speed(localizer.basis_xform(mm->get_speed()));
	local->set_relative(localizer.basis_xform(mm->get_relative()));
	// A held button keeps the tooltip countdown from being started.
	if (mm->get_button_mask() == 0) {
		_arm_tooltip(over, mpos);
	}
	local->set_position(pos);
	int shape = Control::CURSOR_ARROW;
	Control *c = over;
	Vector2 cpos = pos;
	// The first shape other than the arrow wins, going from the hovered control upward. cpos is
	// carried into the parent's space at each step, and a control that stops the mouse ends the
	// search even if it gives the arrow.
	while (true) {
		shape = c->get_cursor_shape(cpos);
		cpos = c->get_transform().xform(cpos);
		if (shape != Control::CURSOR_ARROW || c->get_mouse_filter() == Control::MOUSE_FILTER_STOP || c->is_set_as_toplevel() || !c->get_parent_control()) {
			break;
		}
		c = c->get_parent_control();
	}
	_set_cursor_shape(shape);
	const ObjectID over_id = over->get_instance_id();
	if (over->can_process()) {
		_gui_call_input(over, copy);
	}
	viewport->set_input_as_handled();
	if (drag_data.get_type() != Variant::NIL && (mm->get_button_mask() & 1) && _alive(over_id)) {
		// Asks whether a drop would be taken, without dropping. It comes after the delivery, so
		// its cursor replaces the shape set for hovering.
		const bool can_drop = _gui_drop(over, pos, true);
		_set_cursor_shape(can_drop ? Control::CURSOR_CAN_DROP : Control::CURSOR_FORBIDDEN);
	}
}

// ---- Touches, gestures, screen drags ------------------------------------------------

bool GuiRouter::_touch_or_gesture(const Ref<InputEvent> &p_event) {
	if (const InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(p_event.ptr())) {
		const Vector2 pos = st->get_position();
		if (st->is_pressed()) {
			Control *over = _gui_find_control(pos);
			if (!over) {
				return false;
			}
			// The modal top shields the control: the event ends here undelivered and is not marked
			// as handled.
			if (_outside_modal_top(over)) {
				return true;
			}
			if (over->can_process()) {
				Ref<InputEvent> copy = _local_copy(p_event);
				const Transform2D inv = over == mouse_focus ? focus_inv_xform : over->get_global_transform_with_canvas().affine_inverse();
				_set_position<InputEventScreenTouch>(copy, inv.xform(pos));
				_gui_call_input(over, copy);
			}
			viewport->set_input_as_handled();
			return true;
		}
		// A release is not searched for: finger 0 ends at the control of the last captured press,
		// even if the finger has left it or the mouse capture is over. Releases of other fingers
		// are not delivered.
		if (st->get_index() == 0 && last_mouse_focus) {
			if (last_mouse_focus->can_process()) {
				Ref<InputEvent> copy = _local_copy(p_event);
				_set_position<InputEventScreenTouch>(copy, focus_inv_xform.xform(pos));
				_gui_call_input(last_mouse_focus, copy);
			}
			viewport->set_input_as_handled();
			return true;
		}
		return false;
	}
	if (const InputEventGesture *g = Object::cast_to<InputEventGesture>(p_event.ptr())) {
		key_event_accepted = false;
		_gui_dismiss_tooltip();
		const Vector2 pos = g->get_position();
		Control *over = _gui_find_control(pos);
		if (!over) {
			return false;
		}
		if (over->can_process()) {
			Ref<InputEvent> copy = _local_copy(p_event);
			const Transform2D inv = over == mouse_focus ? focus_inv_xform : over->get_global_transform_with_canvas().affine_inverse();
			Object::cast_to<InputEventGesture>(copy.ptr())->set_position(inv.xform(pos));
			_gui_call_input(over, copy);
		}
		viewport->set_input_as_handled();
		return true;
	}
	if (const InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(p_event.ptr())) {
		// A screen drag follows the mouse capture if there is one, so a control keeps receiving it
		// after the finger slides off.
		Control *over = mouse_focus ? mouse_focus : _gui_find_control(sd->get_position());
		if (!over) {
			return false;
		}
		if (_outside_modal_top(over)) {
			return true;
		}
		if (over->can_process()) {
			const Transform2D localizer = over->get_global_transform_with_canvas().affine_inverse();
			Ref<InputEvent> copy = _local_copy(p_event);
			InputEventScreenDrag *local = Object::cast_to<InputEventScreenDrag>(copy.ptr());
			local->set_position(localizer.xform(sd->get_position()));
			local->set_relative(localizer.basis_xform(sd->get_relative()));
			local->set_speed(localizer.basis_xform(sd->get_speed()));
			_gui_call_input(over, copy);
		}
		viewport->set_input_as_handled();
		return true;
	}
	return false;
}

// ---- Keys and actions ---------------------------------------------------------------

void GuiRouter::_keys(const Ref<InputEvent> &p_event) {
	// An owner that is no longer visible gives up the focus first, so it does not receive the key.
	if (key_focus && !key_focus->is_visible_in_tree()) {
		key_focus->release_focus();
	}
	if (key_focus) {
		key_event_accepted = false;
		if (key_focus->can_process()) {
			const Variant ev = p_event;
			const Variant *args[1] = { &ev };
			key_focus->call_multilevel(_gui_input_name(), args, 1);
			// The method runs before the signal here, the reverse of _gui_call_input. key_focus is
			// read again because the method may have moved or cleared it; the signal comes from
			// whichever control owns the focus now.
			if (key_focus) {
				key_focus->emit_signal(_gui_input_signal(), args, 1);
			}
		}
		// A key the owner does not accept goes on to closing a modal and then to focus navigation.
		if (key_event_accepted) {
			viewport->set_input_as_handled();
			return;
		}
	}
	static const StringName ui_cancel = "ui_cancel";
	if (p_event->is_pressed() && p_event->is_action(ui_cancel) && !modal_stack.empty()) {
		_sort_modal_stack();
		Control *top = modal_stack.back()->get();
		// An exclusive modal does not close on cancel; the event continues to navigation instead.
		if (!top->modal_is_exclusive) {
			_close_modal(top);
			viewport->set_input_as_handled();
			return;
		}
	}
	_focus_navigation(p_event);
}

// Text committed by the platform's text input goes to the keyboard-focus
// owner through its "set_text"; a control without one ignores it.
void GuiRouter::input_text(const String &p_text) {
	if (key_focus) {
		const Variant text = p_text;
		const Variant *args[1] = { &text };
		Variant::CallError err;
		key_focus->call("set_text", args, 1, err);
	}
}

// A held key moves the focus once: the action must be pressed by this
// event, without echo, and have become pressed in this frame.
void GuiRouter::_focus_navigation(const Ref<InputEvent> &p_event) {
	Control *from = key_focus;
	if (!from || !p_event->is_pressed()) {
		return;
	}
	const InputEventKey *key = Object::cast_to<InputEventKey>(p_event.ptr());
	// Modifiers block the four directional moves but not next and previous, so a binding such as
	// Shift+Tab can still work.
	const bool mods = key && (key->get_control() || key->get_alt() || key->get_shift() || key->get_metakey());
	struct Move {
		StringName action;
		int margin; // -1: next, -2: previous
	};
	// The negative codes cannot clash with a Margin value, which is zero or more; the tests on the
	// margin below rely on that.
	static const Move moves[] = { { "ui_focus_next", -1 }, { "ui_focus_prev", -2 }, { "ui_up", MARGIN_TOP }, { "ui_left", MARGIN_LEFT }, { "ui_right", MARGIN_RIGHT }, { "ui_down", MARGIN_BOTTOM } };
	Input *input = Input::get_singleton();
	Control *next = nullptr;
	for (const Move &m : moves) {
		if ((m.margin >= 0 && mods) || !p_event->is_action_pressed(m.action) || !input || !input->is_action_just_pressed(m.action)) {
			continue;
		}
		// The loop does not stop at a match. If one event matches several actions, the last in
		// table order decides, even when it finds no control.
		next = m.margin == -1 ? from->find_next_valid_focus() : m.margin == -2 ? from->find_prev_valid_focus() : from->_get_focus_neighbour(Margin(m.margin));
	}
	if (next) {
		next->grab_focus();
		viewport->set_input_as_handled();
	}
}

// ---- The walks up a control chain ----------------------------------------------------

void GuiRouter::_gui_call_input(Control *p_control, const Ref<InputEvent> &p_event) {
	Ref<InputEvent> ev = p_event;
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	// Button indices 4 to 7 and pan gestures climb past controls that stop the mouse, so a
	// container further up can use them. Acceptance by a handler or a top-level item still ends
	// their climb.
	const bool unstoppable = (mb && mb->get_button_index() >= 4 && mb->get_button_index() <= 7) || Object::cast_to<InputEventPanGesture>(p_event.ptr());
	CanvasItem *item = p_control;
	while (item) {
		const ObjectID id = item->get_instance_id();
		if (Control *c = Object::cast_to<Control>(item)) {
			const Variant v = ev;
			const Variant *args[1] = { &v };
			// A control that ignores the mouse gets neither the signal nor the method, yet the
			// climb goes on through it.
			if (c->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE) {
				c->emit_signal(_gui_input_signal(), args, 1);
			}
			// The signal may have freed the control or taken it out of the tree, so the id is
			// looked up before c is used again. The same holds after the method call below.
			if (key_event_accepted || !_alive(id) || !c->is_inside_tree()) {
				break;
			}
			if (c->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE) {
				c->call_multilevel(_gui_input_name(), args, 1);
			}
			if (!_alive(id) || !c->is_inside_tree() || c->is_set_as_toplevel() || key_event_accepted) {
				break;
			}
			if (!unstoppable && c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (item->is_set_as_toplevel()) {
			break;
		}
		// Brings the event into the parent's space for the next step: with an unscaled control at
		// (100, 50), a local position of (5, 5) becomes (105, 55).
		ev = ev->xformed_by(item->get_transform());
		item = item->get_parent_item();
	}
}

// Enter and exit climb like input does: a control that passes the mouse shares them with its
// parent, up to and including the first one that stops it.
void GuiRouter::_gui_call_notification(Control *p_control, int p_what) {
	CanvasItem *item = p_control;
	while (item) {
		const ObjectID id = item->get_instance_id();
		if (Control *c = Object::cast_to<Control>(item)) {
			if (c->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE) {
				c->notification(p_what);
			}
			if (!_alive(id) || !c->is_inside_tree() || c->is_set_as_toplevel() || c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (item->is_set_as_toplevel()) {
			break;
		}
		item = item->get_parent_item();
	}
}

// ---- Finding the control under a point ---------------------------------------------------

static Transform2D _search_xform(Control *p_control) {
	// Gives the space the control is placed in, without the control's own transform, which the
	// search multiplies in itself. A top-level control is placed in the canvas, not by its parent.
	CanvasItem *parent = Object::cast_to<CanvasItem>(p_control->get_parent());
	if (!p_control->is_set_as_toplevel() && parent) {
		return parent->get_global_transform_with_canvas();
	}
	return p_control->get_canvas_transform();
}

Control *GuiRouter::_gui_find_control(const Point2 &p_pos) {
	// Rebuilds the visible list only after a visibility change. The rebuilt list is in the order
	// of registration, so it has to be sorted again as well.
	if (subwindow_visibility_dirty) {
		subwindows.clear();
		for (List<Control *>::Element *E = all_known_subwindows.front(); E; E = E->next()) {
			if (E->get()->is_visible_in_tree()) {
				subwindows.push_back(E->get());
			}
		}
		subwindow_visibility_dirty = false;
		subwindow_order_dirty = true;
	}
	if (subwindow_order_dirty) {
		// _outside_modal_top reads the back of the stack without sorting it, so the stack is
		// brought into order together with the subwindows.
		_sort_modal_stack();
		subwindows.sort_custom<Control::CComparator>();
		subwindow_order_dirty = false;
	}
	// The last in order is the topmost, so the walk goes backwards. Subwindows come before the
	// roots because they lie above them.
	for (List<Control *>::Element *E = subwindows.back(); E; E = E->prev()) {
		Control *c = E->get();
		if (!c->is_visible_in_tree()) {
			continue;
		}
		// A hit overwrites focus_inv_xform with the matrix of the control found; a miss leaves the
		// earlier value.
		if (Control *r = _gui_find_control_at_pos(c, p_pos, _search_xform(c), focus_inv_xform)) {
			return r;
		}
	}
	if (roots_order_dirty) {
		roots.sort_custom<Control::CComparator>();
		roots_order_dirty = false;
	}
	for (List<Control *>::Element *E = roots.back(); E; E = E->prev()) {
		Control *c = E->get();
		if (!c->is_visible_in_tree()) {
			continue;
		}
		if (Control *r = _gui_find_control_at_pos(c, p_pos, _search_xform(c), focus_inv_xform)) {
			return r;
		}
	}
	return nullptr;
}

// Depth-first, last child first, without recursion: each frame keeps the
// item, its matrix and the next child index to try (counting down).
Control *GuiRouter::_gui_find_control_at_pos(CanvasItem *p_item, const Point2 &p_pos, const Transform2D &p_xform, Transform2D &r_inv_xform) {
	Control *preview = _preview();
	struct Frame {
		CanvasItem *item;
		Transform2D matrix;
		int next; // next child index to visit, counting down; -1: done
	};
	// Returns false to skip an item with its whole subtree: a hidden one, or one whose matrix has
	// a zero determinant, for instance when scaled to 0, since that cannot be inverted.
	auto enter = [&](CanvasItem *item, const Transform2D &parent_xform, Frame &r_frame) -> bool {
		if (!item->is_visible()) {
			return false;
		}
		const Transform2D matrix = parent_xform * item->get_transform();
		if (matrix.basis_determinant() == 0) {
			return false;
		}
		Control *c = Object::cast_to<Control>(item);
		bool search_children = item != tooltip_popup;
		// Children of a clipping control cannot be hit outside it. Without clipping they are
		// searched even when the point lies outside their parent.
		if (c && c->clips_input() && !c->has_point(matrix.affine_inverse().xform(p_pos))) {
			search_children = false;
		}
		// With three children the search starts at index 2, the one drawn last. An item whose
		// children are not searched starts at -1 and is tested by itself.
		r_frame = { item, matrix, search_children ? item->get_child_count() - 1 : -1 };
		return true;
	};
	auto accepts = [&](const Frame &f) -> Control * {
		Control *c = Object::cast_to<Control>(f.item);
		if (!c) {
			return nullptr;
		}
		const Transform2D inv = f.matrix.affine_inverse();
		// The drag preview sits at the pointer, so without this test it or one of its children
		// could hide the drop target beneath it.
		if (c->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE && c->has_point(inv.xform(p_pos)) && (!preview || (c != preview && !preview->is_a_parent_of(c)))) {
			r_inv_xform = inv;
			return c;
		}
		return nullptr;
	};
	if (Object::cast_to<Viewport>(p_item)) {
		return nullptr;
	}
	Vector<Frame> stack;
	Frame root;
	if (!enter(p_item, p_xform, root)) {
		return nullptr;
	}
	stack.push_back(root);
	while (!stack.empty()) {
		// This reference is valid only until the stack is resized or pushed to, hence the copy
		// before the shrink below and no use of f after the push.
		Frame &f = stack.write[stack.size() - 1];
		// An item is tested once its children are through, because they are drawn over it.
		if (f.next < 0) {
			const Frame done = f;
			stack.resize(stack.size() - 1);
			if (Control *c = accepts(done)) {
				return c;
			}
			continue;
		}
		// The index moves on before the descent, so the return to this frame continues with the
		// next sibling.
		Node *child = f.item->get_child(f.next--);
		CanvasItem *ci = Object::cast_to<CanvasItem>(child);
		if (!ci || ci->is_set_as_toplevel()) {
			continue;
		}
		Frame cf;
		if (enter(ci, f.matrix, cf)) {
			stack.push_back(cf);
		}
	}
	return nullptr;
}

// ---- Focus ------------------------------------------------------------------------------

void GuiRouter::_gui_control_grab_focus(Control *p_control) {
	if (key_focus && key_focus == p_control) {
		return;
	}
	static const StringName remove_focus = "_gui_remove_focus";
	static const StringName viewports = "_viewports";
	// Must run at once and before key_focus is set: it takes the focus from its holder in
	// whichever viewport of the tree, and a deferred call would remove it from the new owner.
	viewport->get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, viewports, remove_focus);
	key_focus = p_control;
	static const StringName focus_changed = "gui_focus_changed";
	const ObjectID id = p_control->get_instance_id();
	viewport->emit_signal(focus_changed, p_control);
	if (_alive(id)) {
		p_control->notification(Control::NOTIFICATION_FOCUS_ENTER);
		if (_alive(id)) {
			p_control->update();
		}
	}
}

void GuiRouter::remove_focus() {
	if (!key_focus) {
		return;
	}
	Control *f = key_focus;
	// Cleared before the notification, so the exit handler finds no owner and a nested call
	// returns at the top.
	key_focus = nullptr;
	f->notification(Control::NOTIFICATION_FOCUS_EXIT, true);
}

void GuiRouter::post_grab_click_focus() {
	Control *grabber = mouse_click_grabber;
	if (!grabber) {
		return;
	}
	// Cleared first, so one request is carried out once, even if a handler below leads back here.
	mouse_click_grabber = nullptr;
	// Freed, or out of this viewport's tree, it takes nothing over.
	if (!_alive(mouse_click_grabber_id) || !grabber->is_inside_tree() || grabber->get_viewport() != viewport) {
		return;
	}
	if (!mouse_focus || mouse_focus == grabber) {
		return;
	}
	// The held buttons pass to the grabber along with the capture. Mask 5 means buttons 1 and 3:
	// the old control gets a release for both, then the grabber a press for both.
	const int mask = mouse_focus_mask;
	Control *old = mouse_focus;
	const ObjectID old_id = old->get_instance_id();
	// Each control gets the last pointer position in its own space, so it is computed again for
	// the grabber below.
	Vector2 click = old->get_global_transform_with_canvas().affine_inverse().xform(last_mouse_pos);
	for (int b = 1; b <= 3; b++) {
		if (!(mask & (1 << (b - 1))) || !_alive(old_id)) {
			continue;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(click);
		mb->set_button_index(b);
		mb->set_pressed(false);
		const Variant v = mb;
		const Variant *args[1] = { &v };
		old->call_multilevel(_gui_input_name(), args, 1);
	}
	mouse_focus = grabber;
	focus_inv_xform = grabber->get_global_transform_with_canvas().affine_inverse();
	click = focus_inv_xform.xform(last_mouse_pos);
	for (int b = 1; b <= 3; b++) {
		if (!(mask & (1 << (b - 1)))) {
			continue;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(click);
		mb->set_button_index(b);
		mb->set_pressed(true);
		// Queued rather than called, so the presses arrive after the handler now running, with the
		// capture already moved.
		MessageQueue::get_singleton()->push_call(grabber, _gui_input_name(), mb);
	}
}

void GuiRouter::_drop_mouse_focus() {
	Control *c = mouse_focus;
	const int mask = mouse_focus_mask;
	// The capture is given up before the releases are sent, so handlers find it free. The made-up
	// releases let the control end what the press began, as the real ones will no longer reach it.
	mouse_focus = nullptr;
	mouse_focus_mask = 0;
	if (!c) {
		return;
	}
	const ObjectID id = c->get_instance_id();
	for (int b = 1; b <= 3; b++) {
		if (!(mask & (1 << (b - 1))) || !_alive(id)) {
			continue;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(c->get_local_mouse_position());
		mb->set_global_position(c->get_local_mouse_position());
		mb->set_button_index(b);
		mb->set_pressed(false);
		const Variant v = mb;
		const Variant *args[1] = { &v };
		c->call_multilevel(_gui_input_name(), args, 1);
	}
}

void GuiRouter::drop_mouse_focus_if_held() {
	if (mouse_focus) {
		_drop_mouse_focus();
	}
}

// ---- Modal stack and subwindows ------------------------------------------------------

void GuiRouter::_sort_modal_stack() {
	modal_stack.sort_custom<Control::CComparator>();
}

bool GuiRouter::_outside_modal_top(Control *p_control) const {
	if (modal_stack.empty()) {
		return false;
	}
	Control *top = modal_stack.back()->get();
	// True for whatever is neither the top modal nor inside it, which includes modals lower in the
	// stack.
	return p_control != top && !top->is_a_parent_of(p_control);
}

// With a popup menu open from a switch-on-hover menu button, hovering
// another such button of the same bar closes it and opens that one's menu.
bool GuiRouter::_menu_switch(Control *p_over) {
	PopupMenu *popup = modal_stack.empty() ? nullptr : Object::cast_to<PopupMenu>(modal_stack.back()->get());
	if (!popup || !popup->get_parent()) {
		return false;
	}
	MenuButton *menu_parent = Object::cast_to<MenuButton>(popup->get_parent());
	if (!menu_parent) {
		// From a submenu, climbs to the outermost popup, so that the whole menu is closed and its
		// button is found.
		while (PopupMenu *up = Object::cast_to<PopupMenu>(popup->get_parent())) {
			popup = up;
		}
		menu_parent = Object::cast_to<MenuButton>(popup->get_parent());
	}
	MenuButton *menu_button = Object::cast_to<MenuButton>(p_over);
	if (!menu_parent || !menu_button || !menu_parent->is_switch_on_hover() || !menu_button->is_switch_on_hover() || menu_button->is_disabled()) {
		return false;
	}
	const Node *bar = menu_parent->get_parent();
	const Node *button_parent = menu_button->get_parent();
	// Both directions are tried, so the two buttons may sit at different depths of the same bar.
	if (!(bar && bar->is_a_parent_of(menu_button)) && !(button_parent && button_parent->is_a_parent_of(popup))) {
		return false;
	}
	const ObjectID button_id = menu_button->get_instance_id();
	_close_modal(popup);
	if (_alive(button_id)) {
		menu_button->pressed();
	}
	// True even if the button was freed by the closing; the caller looks it up again.
	return true;
}

void GuiRouter::_close_modal(Control *p_control) {
	const ObjectID id = p_control->get_instance_id();
	// The handler runs while the control is still on the stack and visible. It may free the
	// control, so the rest depends on the id.
	p_control->notification(Control::NOTIFICATION_MODAL_CLOSE);
	if (!_alive(id)) {
		return;
	}
	p_control->_modal_stack_remove();
	p_control->hide();
}

// Returns true when the click is used up and must not reach a control. It closes modals from the
// top down until one contains the point or the stack is empty.
bool GuiRouter::_modal_click_rule(const Vector2 &p_pos, int p_button) {
	_sort_modal_stack();
	bool halt = false;
	while (!modal_stack.empty()) {
		Control *top = modal_stack.back()->get();
		if (top->has_point(top->get_global_transform_with_canvas().affine_inverse().xform(p_pos))) {
			break;
		}
		// An exclusive modal, or one shown in this very frame, uses up the click and stays open;
		// otherwise the click that opened a popup could close it again.
		if (top->modal_is_exclusive || top->modal_shown_frame == Engine::get_singleton()->get_frames_drawn()) {
			viewport->set_input_as_handled();
			return true;
		}
		// These buttons do not close a popup, but they do not reach what lies behind it either.
		if (p_button >= 4 && p_button <= 7) {
			viewport->set_input_as_handled();
			return true;
		}
		// One popup that does not let its closing click pass is enough to use it up, yet the loop
		// goes on closing. The click is then lost even if it lands inside a popup further down.
		if (!top->modal_close_click_passes) {
			halt = true;
		}
		// A handler that shows a modal again puts it on top with this
		// frame's number, so the next round eats the click: the loop ends.
		_close_modal(top);
	}
	if (halt) {
		viewport->set_input_as_handled();
		return true;
	}
	return false;
}

// A hidden control is entered only in all_known_subwindows, from which a later rebuild picks it
// up. The returned element is the handle _gui_forget_subwindow_control needs.
List<Control *>::Element *GuiRouter::_gui_add_subwindow_control(Control *p_control) {
	static const StringName visibility_changed = "visibility_changed";
	static const StringName handler = "_subwindow_visibility_changed";
	p_control->connect(visibility_changed, viewport, handler);
	if (p_control->is_visible_in_tree()) {
		subwindow_order_dirty = true;
		subwindows.push_back(p_control);
	}
	return all_known_subwindows.push_back(p_control);
}

void GuiRouter::_gui_forget_subwindow_control(List<Control *>::Element *p_element) {
	static const StringName visibility_changed = "visibility_changed";
	static const StringName handler = "_subwindow_visibility_changed";
	Control *c = p_element->get();
	c->disconnect(visibility_changed, viewport, handler);
	// The handle belongs to the other list, so this one is searched; a hidden control may not be
	// in it. The loop must end at the erase, which invalidates E.
	for (List<Control *>::Element *E = subwindows.front(); E; E = E->next()) {
		if (E->get() == c) {
			subwindows.erase(E);
			break;
		}
	}
	all_known_subwindows.erase(p_element);
}

// Clears the pointers without sending the control a release, focus exit or mouse exit.
// _gui_control_hidden is the counterpart for a control that stays and can still be told.
void GuiRouter::_gui_forget_control(Control *p_control) {
	if (mouse_focus == p_control) {
		mouse_focus = nullptr;
		mouse_focus_mask = 0;
	}
	if (last_mouse_focus == p_control) {
		last_mouse_focus = nullptr;
	}
	if (key_focus == p_control) {
		key_focus = nullptr;
	}
	if (mouse_over == p_control) {
		mouse_over = nullptr;
	}
	if (tooltip_control == p_control) {
		tooltip_control = nullptr;
	}
	if (tooltip_popup == p_control) {
		_gui_dismiss_tooltip();
	}
}

void GuiRouter::_gui_control_hidden(Control *p_control) {
	if (mouse_focus == p_control) {
		// Goes through the full release, so a control hidden in the middle of a press gets its
		// button releases.
		_drop_mouse_focus();
	}
	if (key_focus == p_control) {
		remove_focus();
	}
	if (mouse_over == p_control) {
		mouse_over = nullptr;
	}
	if (tooltip_control == p_control) {
		_gui_dismiss_tooltip();
	}
}

// ---- Drag and drop ---------------------------------------------------------------------

Control *GuiRouter::_preview() {
	// The preview is a child in the tree and may be freed along with its parent, so the pointer
	// counts only while its id is known.
	if (drag_preview && !_alive(drag_preview_id)) {
		drag_preview = nullptr;
	}
	return drag_preview;
}

void GuiRouter::_delete_preview() {
	if (Control *preview = _preview()) {
		memdelete(preview);
		drag_preview = nullptr;
	}
}

void GuiRouter::_drag_start(const Ref<InputEvent> &p_event) {
	QV_REPORTS_AS("_gui_input_event"); // a step of routing a motion
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	drag_accum += mm->get_relative();
	if (drag_accum.length() <= DRAG_THRESHOLD) {
		return;
	}
	CanvasItem *item = mouse_focus;
	while (item) {
		const ObjectID id = item->get_instance_id();
		if (Control *c = Object::cast_to<Control>(item)) {
			dragging = true;
			// Taking off the motion since the press gives the press point: pressed at (20, 20) and
			// now at (32, 20) with a sum of (12, 0), an unscaled control is asked about (20, 20).
			const Vector2 p = c->get_global_transform_with_canvas().affine_inverse().xform(mm->get_position()) - drag_accum;
			drag_data = c->get_drag_data(p);
			if (!_alive(id)) {
				break;
			}
			if (drag_data.get_type() != Variant::NIL) {
				// The capture ends here so that the following motions search for the control under
				// the pointer, which is the possible drop target.
				mouse_focus = nullptr;
				mouse_focus_mask = 0;
				break;
			}
			if (_preview()) {
				ERR_PRINT("Don't set a drag preview and return null data. Preview was deleted and drag request ignored.");
				_delete_preview();
			}
			dragging = false;
			if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (item->is_set_as_toplevel()) {
			break;
		}
		item = item->get_parent_item();
	}
	// Set even when no control gave data, so the chain is asked once per press and not again at
	// each further motion.
	drag_attempted = true;
	if (drag_data.get_type() != Variant::NIL) {
		viewport->_propagate_viewport_notification(viewport, Node::NOTIFICATION_DRAG_BEGIN);
	}
}

void GuiRouter::_end_drag(Control *p_target, const Vector2 &p_pos, bool p_at_release) {
	// The drop comes first because it still needs drag_data, which both branches below clear.
	if (p_target) {
		_gui_drop(p_target, p_pos, false);
	}
	// The order differs: at a release the preview is deleted while the drag state is still set,
	// whereas a forced drag clears the state first.
	if (p_at_release) {
		_delete_preview();
		drag_data = Variant();
		dragging = false;
	} else {
		drag_data = Variant();
		dragging = false;
		_delete_preview();
	}
	viewport->_propagate_viewport_notification(viewport, Node::NOTIFICATION_DRAG_END);
}

bool GuiRouter::_gui_drop(Control *p_at, Point2 p_pos, bool p_just_check) {
	CanvasItem *item = p_at;
	while (item) {
		if (Control *c = Object::cast_to<Control>(item)) {
			// The nearest control that accepts the data gets it. A control that refuses passes the
			// question to its parent, unless it stops the mouse.
			if (c->can_drop_data(p_pos, drag_data)) {
				if (!p_just_check) {
					c->drop_data(p_pos, drag_data);
				}
				return true;
			}
			if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
				return false;
			}
		}
		p_pos = item->get_transform().xform(p_pos);
		if (item->is_set_as_toplevel()) {
			return false;
		}
		item = item->get_parent_item();
	}
	return false;
}

void GuiRouter::_gui_set_drag_preview(Control *p_base, Control *p_control) {
	ERR_FAIL_NULL(p_control);
	ERR_FAIL_COND(!Object::cast_to<Control>((Object *)p_control));
	ERR_FAIL_COND(p_control->is_inside_tree());
	ERR_FAIL_COND(p_control->get_parent() != NULL); // NULL: its report quotes "__null"
	// Comes after the checks, so a refused control leaves the current preview in place and stays
	// with the caller.
	_delete_preview();
	// Top level makes the position independent of the parent it is added to, so the pointer
	// position can be used as it is, here and in _mouse_motion.
	p_control->set_as_toplevel(true);
	p_control->set_position(last_mouse_pos);
	// Under the root control of the base, drawn above its siblings.
	Control *root = p_base;
	for (CanvasItem *ci = p_base; ci; ci = ci->get_parent_item()) {
		if (Control *c = Object::cast_to<Control>(ci)) {
			root = c;
			// The first control with an entry in one of the router's lists is the root of its
			// branch; climbing further would leave it.
			if (c->root_entry || c->modal_stack_entry || c->subwindow_entry) {
				break;
			}
		}
		if (ci->is_set_as_toplevel()) {
			break;
		}
	}
	root->add_child(p_control);
	root->move_child(p_control, root->get_child_count() - 1);
	drag_preview = p_control;
	drag_preview_id = p_control->get_instance_id();
}

void GuiRouter::_gui_force_drag(Control *p_base, const Variant &p_data, Control *p_control) {
	// Null data is how the router recognises that no drag is running, so it cannot be dragged.
	ERR_FAIL_COND(p_data.get_type() == Variant::NIL);
	dragging = true;
	drag_data = p_data;
	mouse_focus = nullptr;
	if (p_control) {
		_gui_set_drag_preview(p_base, p_control);
	}
}

// ---- Tooltips ----------------------------------------------------------------------------

void GuiRouter::_gui_dismiss_tooltip() {
	tooltip_control = nullptr;
	// A negative value means that no countdown runs; process returns at once.
	tooltip_timer = -1;
	if (tooltip_popup) {
		// Deferred, because a dismissal can come from inside an event walk or a handler that still
		// uses the popup.
		tooltip_popup->queue_delete();
		tooltip_popup = nullptr;
		tooltip_label = nullptr;
	}
}

String GuiRouter::_gui_get_tooltip(Control *p_control, const Vector2 &p_pos, Control **r_which) {
	Vector2 pos = p_pos;
	String text;
	while (p_control) {
		text = p_control->get_tooltip(pos);
		// Ends up as the last control asked, even if none had a text. show_tooltip makes the popup
		// a child of it.
		if (r_which) {
			*r_which = p_control;
		}
		if (!text.empty()) {
			break;
		}
		pos = p_control->get_transform().xform(pos);
		if (p_control->get_mouse_filter() == Control::MOUSE_FILTER_STOP || p_control->is_set_as_toplevel()) {
			break;
		}
		p_control = p_control->get_parent_control();
	}
	return text;
}

void GuiRouter::_arm_tooltip(Control *p_over, const Vector2 &p_pos) {
	const bool can_tooltip = !_outside_modal_top(p_over);
	bool shown = false;
	if (tooltip_popup) {
		if (can_tooltip && tooltip_control) {
			const String text = _gui_get_tooltip(p_over, tooltip_control->get_global_transform().xform_inv(p_pos));
			if (text.empty()) {
				_gui_dismiss_tooltip();
			} else if (tooltip_label) {
				// The built-in popup is compared by its label; a custom one has no label here and
				// is asked for its text by method instead.
				shown = text == tooltip_label->get_text();
			} else {
				static const StringName get_tooltip_text = "get_tooltip_text";
				shown = text == String(tooltip_popup->call(get_tooltip_text));
			}
		} else {
			_gui_dismiss_tooltip();
		}
	}
	// While the same text is on show nothing restarts. Otherwise each motion sets the full delay
	// again, so the tooltip comes once the pointer has rested that long.
	if (can_tooltip && !shown) {
		tooltip_control = p_over;
		tooltip_pos = p_pos;
		tooltip_timer = tooltip_delay;
	}
}

void GuiRouter::process(float p_delta) {
	if (tooltip_timer < 0) {
		return;
	}
	// Fires once, on falling below zero: from 0.5, two steps of 0.3 give 0.2 and then -0.1, which
	// shows the tooltip and leaves the timer stopped.
	tooltip_timer -= p_delta;
	if (tooltip_timer < 0) {
		show_tooltip();
	}
}

void GuiRouter::show_tooltip() {
	if (!tooltip_control) {
		return;
	}
	Control *which = nullptr;
	// Stripped, so a text of nothing but white space shows no tooltip.
	const String text = _gui_get_tooltip(tooltip_control, tooltip_control->get_global_transform().xform_inv(tooltip_pos), &which).strip_edges();
	if (text.empty()) {
		return;
	}
	// A popup with another text may still be up, since _arm_tooltip only restarts the countdown
	// for it.
	if (tooltip_popup) {
		memdelete(tooltip_popup);
		tooltip_popup = nullptr;
		tooltip_label = nullptr;
	}
	if (!which) {
		return;
	}
	// A script's popup maker may free the control it was asked of.
	const ObjectID which_id = which->get_instance_id();
	tooltip_popup = which->make_custom_tooltip(text);
	if (!ObjectDB::get_instance(which_id)) {
		// A popup without a parent has no other owner, so it is deleted here; one with a parent is
		// left to that parent.
		if (tooltip_popup && tooltip_popup != which && !tooltip_popup->get_parent()) {
			memdelete(tooltip_popup);
		}
		tooltip_popup = nullptr;
		return;
	}
	// Null from the maker means the built-in panel. For a custom popup tooltip_label stays null,
	// and _arm_tooltip tells the two kinds apart by that.
	if (!tooltip_popup) {
		tooltip_popup = memnew(TooltipPanel);
		tooltip_label = memnew(TooltipLabel);
		tooltip_popup->add_child(tooltip_label);
		// Asked of the label before the popup is in the tree: only the
		// default themes answer.
		const Ref<StyleBox> sb = tooltip_label->get_stylebox("panel", "TooltipPanel");
		const auto edge = [&sb](Margin p_margin) { return sb.is_valid() ? sb->get_margin(p_margin) : 0.0f; };
		// The label fills the panel less the style box's margins. The right and bottom ones are
		// negative because they count from the far edge: with margins of 4 in a panel 100 wide, it
		// runs from 4 to 96.
		tooltip_label->set_anchor_and_margin(MARGIN_LEFT, 0, edge(MARGIN_LEFT));
		tooltip_label->set_anchor_and_margin(MARGIN_TOP, 0, edge(MARGIN_TOP));
		tooltip_label->set_anchor_and_margin(MARGIN_RIGHT, 1, -edge(MARGIN_RIGHT));
		tooltip_label->set_anchor_and_margin(MARGIN_BOTTOM, 1, -edge(MARGIN_BOTTOM));
		tooltip_label->set_text(text);
	}
	// As a child it is freed together with the control whose text it shows. Being top level, it
	// does not take over that control's transform, so the scale is set by hand below.
	which->add_child(tooltip_popup);
	tooltip_popup->set_created_by_parent(true);
	tooltip_popup->set_as_toplevel(true);
	// Checked again because adding the popup runs handlers that may have cleared it.
	if (tooltip_control) {
		tooltip_popup->set_scale(tooltip_control->get_global_transform().get_scale());
	}
	// Read at every placement, so a change made while running applies to
	// the next popup. Start-up declares it; once cleared, the store reports
	// the missing setting and the popup sits at the pointer.
	const Vector2 offset = ProjectSettings::get_singleton()->get("display/mouse_cursor/tooltip_position_offset");
	Vector2 pos = tooltip_pos + offset;
	// The combined minimum: the popup's own minimum is zero for a custom
	// one sized by its custom minimum alone, which would leave it at the
	// pointer, running past the viewport's right or bottom edge.
	const Size2 size = tooltip_popup->get_combined_minimum_size();
	const Vector2 s = tooltip_popup->get_scale();
	const Size2 vr = tooltip_popup->get_viewport_rect().size;
	// The size counts as drawn, with the scale: in a viewport 800 wide, a popup of 100 at scale 2
	// wanted at 700 would end at 900, so it moves to 600.
	if (pos.x + size.x * s.x > vr.x) {
		pos.x = vr.x - size.x * s.x;
	} else if (pos.x < 0) {
		pos.x = 0;
	}
	if (pos.y + size.y * s.y > vr.y) {
		pos.y = vr.y - size.y * s.y;
	} else if (pos.y < 0) {
		pos.y = 0;
	}
	tooltip_popup->set_global_position(pos);
	tooltip_popup->set_size(size);
	tooltip_popup->raise();
	tooltip_popup->show();
}
