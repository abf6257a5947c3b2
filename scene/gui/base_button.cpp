/*
 * Turns input events, shortcuts and notifications into a handful of status flags, and those flags
 * into signals and a draw mode. _gui_input and _unhandled_input only filter; what they accept goes
 * to on_action_event, which runs _unpress_group, _toggled and _pressed in that order when the
 * event counts. set_pressed enters the same chain from code but skips _pressed. A false result
 * from a step means the button is gone, and the caller must return without touching a member.
 * Notifications can cancel a press between its two events, so a release counts only if the flags
 * still say that a press is under way.
 */
#include "scene/gui/base_button.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "scene/gui/button_group.h"
#include "scene/gui/shortcut.h"
#include "scene/main/viewport.h"

BaseButton::BaseButton() {
	set_focus_mode(FOCUS_ALL);
}

// The group's set holds plain pointers, so a button left in it would be read after its death by
// the next walk in _unpress_group.
BaseButton::~BaseButton() {
	if (button_group.is_valid()) {
		button_group->members.erase(this);
	}
}

// Static and given an id taken before the callback, so the test reads nothing from a button that
// may already be freed.
bool BaseButton::still_alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

void BaseButton::_gui_input(const Ref<InputEvent> &p_event) {
	if (status.disabled || p_event.is_null()) {
		return;
	}
	// Signals of a press emitted by a button that is being hidden: as the
	// viewport hides a control it drops the control's mouse focus with a
	// release, which arrives here before this button's own hide step has
	// ended the press, and would count it ("pressed", then "button_up") as
	// the button disappears. Hiding ends a press with no signal, so that
	// release alone is ignored: the release of a press begun while shown,
	// arriving once hidden. Any other input handed to a hidden button, or
	// to one outside the tree, is handled as usual.
	if (status.press_attempt && press_began_visible && !p_event->is_pressed() && !is_visible_in_tree() && Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		return;
	}
	if (p_event->is_action("ui_accept")) {
		// Repeats of a held key are swallowed here, so holding "ui_accept" gives one press and not
		// a series.
		if (!p_event->is_echo()) {
			on_action_event(p_event);
		}
		return;
	}
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		// The index is shifted as a 32-bit value: indices past 32 wrap as the
		// hardware's bit masks do, and never shift by a negative amount.
		const uint32_t bit = uint32_t(1) << ((uint32_t(mb->get_button_index()) - 1) & 31);
		// Button 1 gives bit 1 and button 2 gives bit 2, so a mask of 1 accepts the first and
		// refuses the second. Index 33 wraps to bit 1 again. Indices 0 and 32 both give the top
		// bit, which is negative as a signed value and so never matches, whatever the mask.
		if (int32_t(bit & uint32_t(button_mask)) > 0) {
			on_action_event(p_event);
		}
		return;
	}
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (mm && status.press_attempt) {
		// Leaving the button during a press does not cancel it: coming back inside before the
		// release makes it count again. The redraw is asked for only when the side changes.
		const bool inside = has_point(mm->get_position());
		if (inside != status.pressing_inside) {
			status.pressing_inside = inside;
			update();
		}
	}
}

void BaseButton::_unhandled_input(const Ref<InputEvent> &p_event) {
	if (status.disabled || !is_visible_in_tree() || p_event.is_null() || p_event->is_echo()) {
		return;
	}
	if (shortcut.is_null() || !shortcut->is_shortcut(p_event)) {
		return;
	}
	// Behind a modal popup that does not hold the button, the shortcut
	// belongs to the popup's world, not this one.
	const Viewport *vp = get_viewport();
	// Without a viewport or an open modal, top is null and the shortcut goes through.
	const Node *top = vp ? Object::cast_to<Node>(vp->get_modal_stack_top()) : nullptr;
	if (top && !top->is_a_parent_of(this)) {
		return;
	}
	on_action_event(p_event);
}

bool BaseButton::on_action_event(const Ref<InputEvent> &p_event) {
	const ObjectID id = get_instance_id();
	const bool is_press = p_event->is_pressed();
	if (is_press) {
		status.press_attempt = true;
		// A press starts as inside without a look at the position, so keys and shortcuts work like
		// the mouse; only mouse motion changes this later.
		status.pressing_inside = true;
		press_began_visible = is_visible_in_tree();
		emit_signal("button_down");
		if (!still_alive(id)) {
			return false;
		}
	}
	// Read after the "button_down" handlers have run: one that disables the button clears both
	// flags, and the press then does not count. A release after a cancelled press also skips this
	// block but still emits "button_up".
	if (status.press_attempt && status.pressing_inside) {
		const bool counts = is_press ? action_mode == ACTION_MODE_BUTTON_PRESS : action_mode == ACTION_MODE_BUTTON_RELEASE;
		if (counts && toggle_mode) {
			if (action_mode == ACTION_MODE_BUTTON_PRESS) {
				// The press ends here at once, so that get_draw_mode shows the new toggled state
				// and not the inverted look it gives a toggled-on button while it is held.
				status.press_attempt = false;
				status.pressing_inside = false;
			}
			status.pressed = !status.pressed;
			// The order matters: _unpress_group may set status.pressed back to true, and _toggled
			// must report the value that results.
			if (!_unpress_group() || !_toggled(status.pressed)) {
				return false;
			}
		}
		if (counts && !_pressed()) {
			return false;
		}
	}
	if (!is_press) {
		const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
		// A mouse release outside also ends the hover, so the redraw below does not show the
		// button as hovered. Releases of keys have no position and leave it alone.
		if (mb && !has_point(mb->get_position())) {
			status.hovered = false;
		}
		emit_signal("button_up");
		if (!still_alive(id)) {
			return false;
		}
		// Cleared only after the signals: without toggle mode is_pressed() returns press_attempt,
		// so handlers of "pressed" and "button_up" still read true after an uncancelled press.
		status.press_attempt = false;
		status.pressing_inside = false;
	}
	update();
	return true;
}

// Tells the script first, then the subclass, then the signal's listeners. Each may free the
// button, hence the check after each step.
bool BaseButton::_pressed() {
	const ObjectID id = get_instance_id();
	if (ScriptInstance *si = get_script_instance()) {
		Variant::CallError ce;
		si->call("_pressed", nullptr, 0, ce);
		if (!still_alive(id)) {
			return false;
		}
	}
	pressed();
	if (!still_alive(id)) {
		return false;
	}
	emit_signal("pressed");
	return still_alive(id);
}

bool BaseButton::_toggled(bool p_pressed) {
	const ObjectID id = get_instance_id();
	if (ScriptInstance *si = get_script_instance()) {
		const Variant arg = p_pressed;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		si->call("_toggled", args, 1, ce);
		if (!still_alive(id)) {
			return false;
		}
	}
	// p_pressed is a copy, so script, subclass and signal all get the same value even if one of
	// them changes status.pressed on the way.
	toggled(p_pressed);
	if (!still_alive(id)) {
		return false;
	}
	emit_signal("toggled", p_pressed);
	return still_alive(id);
}

bool BaseButton::_unpress_group() {
	if (button_group.is_null()) {
		return true;
	}
	if (toggle_mode) {
		// A click cannot switch off a grouped toggle button: the flip in on_action_event made it
		// false, and this makes it true again. set_pressed(false) does not come through here and
		// can leave the whole group off.
		status.pressed = true;
	}
	// The other members by id, in member order: their handlers may free
	// buttons or change the group while the walk goes on.
	const ObjectID id = get_instance_id();
	// This reference keeps the group alive during the walk, even if a handler takes the last
	// button out of it.
	const Ref<ButtonGroup> group = button_group;
	Vector<ObjectID> others;
	for (Set<BaseButton *>::Element *E = group->members.front(); E; E = E->next()) {
		if (E->get() != this) {
			others.push_back(E->get()->get_instance_id());
		}
	}
	for (int i = 0; i < others.size(); i++) {
		BaseButton *other = Object::cast_to<BaseButton>(ObjectDB::get_instance(others[i]));
		// Each member is checked again at its turn, since an earlier handler may have freed it,
		// moved it to another group or released it already.
		if (other && other->button_group == group && other->toggle_mode && other->status.pressed) {
			// Emits "toggled" with false for the other button before this one reports true. With
			// false, set_pressed does not call _unpress_group, so the walk does not recurse.
			other->set_pressed(false);
		}
		if (!still_alive(id)) {
			return false;
		}
	}
	return true;
}

void BaseButton::set_pressed(bool p_pressed) {
	// Setting the present value again does nothing, so a "toggled" handler that writes the same
	// state back does not start a loop.
	if (!toggle_mode || status.pressed == p_pressed) {
		return;
	}
	const ObjectID id = get_instance_id();
	status.pressed = p_pressed;
	if (p_pressed && !_unpress_group()) {
		return;
	}
	if (_toggled(status.pressed) && still_alive(id)) {
		update();
	}
}

void BaseButton::set_disabled(bool p_disabled) {
	if (status.disabled == p_disabled) {
		return;
	}
	status.disabled = p_disabled;
	if (p_disabled) {
		// A toggle button keeps its state while disabled. An open press is dropped without a
		// signal, and as _gui_input ignores a disabled button, a release arriving meanwhile emits
		// no "button_up".
		if (!toggle_mode) {
			status.pressed = false;
		}
		status.press_attempt = false;
		status.pressing_inside = false;
	}
	update();
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
	if (status.disabled) {
		return DRAW_DISABLED;
	}
	// Hover shows only while no press is under way; during one, the branch below decides alone.
	if (!status.press_attempt && status.hovered) {
		return status.pressed ? DRAW_HOVER_PRESSED : DRAW_HOVER;
	}
	if (status.press_attempt) {
		// For a button that is toggled off, holding it draws pressed, and moving out draws normal
		// unless keep_pressed_outside is set. A toggled-on button gets the opposite in each case.
		bool down = status.pressing_inside || keep_pressed_outside;
		if (status.pressed) {
			down = !down; // a toggled-on button being pressed shows released
		}
		return down ? DRAW_PRESSED : DRAW_NORMAL;
	}
	return status.pressed ? DRAW_PRESSED : DRAW_NORMAL;
}

// Ends hover and press without a signal; the toggled state survives hiding and leaving the tree.
// press_began_visible can stay as it is, since it is read only while press_attempt is set.
void BaseButton::_reset_transient_status() {
	if (!toggle_mode) {
		status.pressed = false;
	}
	status.hovered = false;
	status.press_attempt = false;
	status.pressing_inside = false;
}

void BaseButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MOUSE_ENTER:
		// Focus shares the hover flag with the pointer, so a button reached by keyboard draws as
		// hovered.
		case NOTIFICATION_FOCUS_ENTER:
			status.hovered = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			status.hovered = false;
			update();
			break;
		case NOTIFICATION_DRAG_BEGIN:
		case NOTIFICATION_SCROLL_BEGIN:
			if (status.press_attempt) {
				// Clearing this one flag is enough to stop the coming release from counting, as
				// on_action_event needs both flags. The hover is kept, unlike on losing focus.
				status.press_attempt = false;
				update();
			}
			break;
		case NOTIFICATION_FOCUS_EXIT:
			if (status.press_attempt) {
				status.press_attempt = false;
				status.hovered = false;
				update();
			} else if (status.hovered) {
				status.hovered = false;
				update();
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			_reset_transient_status();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (!is_visible_in_tree()) {
				_reset_transient_status();
			}
			break;
	}
}

void BaseButton::set_enabled_focus_mode(FocusMode p_mode) {
	enabled_focus_mode = p_mode;
	// While the button is disabled the mode is only stored and the control's own focus mode stays
	// as it was.
	if (!status.disabled) {
		set_focus_mode(p_mode);
	}
	WARN_DEPRECATED_MSG("BaseButton's Enabled Focus Mode property has been deprecated due to redundancy and will be removed in Quoven 4.0. Please use Control.set_focus_mode instead.");
}

void BaseButton::set_shortcut(const Ref<ShortCut> &p_shortcut) {
	shortcut = p_shortcut;
	set_process_unhandled_input(shortcut.is_valid());
}

Ref<ShortCut> BaseButton::get_shortcut() const {
	return shortcut;
}

void BaseButton::set_button_group(const Ref<ButtonGroup> &p_group) {
	// Leaves the old group before the reference is replaced, since the old set can be reached only
	// through it. A null group just leaves. Joining does not release a member that is already
	// pressed; that happens at the next press.
	if (button_group.is_valid()) {
		button_group->members.erase(this);
	}
	button_group = p_group;
	if (button_group.is_valid()) {
		button_group->members.insert(this);
	}
	update();
}

Ref<ButtonGroup> BaseButton::get_button_group() const {
	return button_group;
}

String BaseButton::get_tooltip(const Point2 &p_pos) const {
	String tooltip = Control::get_tooltip(p_pos);
	if (shortcut_in_tooltip && shortcut.is_valid() && shortcut->is_valid()) {
		String text = shortcut->get_name() + " (" + shortcut->get_as_text() + ")";
		// The plain tooltip is added on a second line unless it only repeats the shortcut's name
		// in any letter case: "Save" with "save" gives one line, "Save" with "Write file" gives
		// two.
		if (shortcut->get_name().nocasecmp_to(tooltip) != 0) {
			text += "\n" + tooltip;
		}
		tooltip = text;
	}
	return tooltip;
}

// The properties below find their setters and getters by the names bound here, so renaming a
// method means changing both places.
void BaseButton::_bind_methods() {
	ClassDB::bind_method("_gui_input", &BaseButton::_gui_input);
	ClassDB::bind_method("_unhandled_input", &BaseButton::_unhandled_input);
	ClassDB::bind_method("set_pressed", &BaseButton::set_pressed);
	ClassDB::bind_method("is_pressed", &BaseButton::is_pressed);
	ClassDB::bind_method("is_hovered", &BaseButton::is_hovered);
	ClassDB::bind_method("set_toggle_mode", &BaseButton::set_toggle_mode);
	ClassDB::bind_method("is_toggle_mode", &BaseButton::is_toggle_mode);
	ClassDB::bind_method("set_shortcut_in_tooltip", &BaseButton::set_shortcut_in_tooltip);
	ClassDB::bind_method("is_shortcut_in_tooltip_enabled", &BaseButton::is_shortcut_in_tooltip_enabled);
	ClassDB::bind_method("set_disabled", &BaseButton::set_disabled);
	ClassDB::bind_method("is_disabled", &BaseButton::is_disabled);
	ClassDB::bind_method("set_action_mode", &BaseButton::set_action_mode);
	ClassDB::bind_method("get_action_mode", &BaseButton::get_action_mode);
	ClassDB::bind_method("set_button_mask", &BaseButton::set_button_mask);
	ClassDB::bind_method("get_button_mask", &BaseButton::get_button_mask);
	ClassDB::bind_method("get_draw_mode", &BaseButton::get_draw_mode);
	ClassDB::bind_method("set_enabled_focus_mode", &BaseButton::set_enabled_focus_mode);
	ClassDB::bind_method("get_enabled_focus_mode", &BaseButton::get_enabled_focus_mode);
	ClassDB::bind_method("set_keep_pressed_outside", &BaseButton::set_keep_pressed_outside);
	ClassDB::bind_method("is_keep_pressed_outside", &BaseButton::is_keep_pressed_outside);
	ClassDB::bind_method("set_shortcut", &BaseButton::set_shortcut);
	ClassDB::bind_method("get_shortcut", &BaseButton::get_shortcut);
	ClassDB::bind_method("set_button_group", &BaseButton::set_button_group);
	ClassDB::bind_method("get_button_group", &BaseButton::get_button_group);

	ADD_SIGNAL(MethodInfo("pressed"));
	ADD_SIGNAL(MethodInfo("button_up"));
	ADD_SIGNAL(MethodInfo("button_down"));
	ADD_SIGNAL(MethodInfo("toggled", PropertyInfo(Variant::BOOL, "button_pressed")));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "toggle_mode"), "set_toggle_mode", "is_toggle_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shortcut_in_tooltip"), "set_shortcut_in_tooltip", "is_shortcut_in_tooltip_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	// The hint's names follow the order of ActionMode, so the value 0 is shown as the press mode
	// and 1 as the release mode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "action_mode", PROPERTY_HINT_ENUM, "Button Press,Button Release"), "set_action_mode", "get_action_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "button_mask", PROPERTY_HINT_FLAGS, "Mouse Left, Mouse Right, Mouse Middle"), "set_button_mask", "get_button_mask");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "enabled_focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_enabled_focus_mode", "get_enabled_focus_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "keep_pressed_outside"), "set_keep_pressed_outside", "is_keep_pressed_outside");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shortcut", PROPERTY_HINT_RESOURCE_TYPE, "ShortCut"), "set_shortcut", "get_shortcut");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "group", PROPERTY_HINT_RESOURCE_TYPE, "ButtonGroup"), "set_button_group", "get_button_group");

	BIND_CONSTANT(DRAW_NORMAL);
	BIND_CONSTANT(DRAW_PRESSED);
	BIND_CONSTANT(DRAW_HOVER);
	BIND_CONSTANT(DRAW_DISABLED);
	BIND_CONSTANT(DRAW_HOVER_PRESSED);
	BIND_CONSTANT(ACTION_MODE_BUTTON_PRESS);
	BIND_CONSTANT(ACTION_MODE_BUTTON_RELEASE);
}
