/*
 * Opens a popup menu under the button when it is pressed, and turns unhandled key presses into
 * item activations. The constructor creates the popup and ties two of its signals to set_pressed,
 * so the toggle state follows the menu. A press announces itself first, then places, sizes and
 * scales the popup, and shows it last. The item list is held by the popup; the property here only
 * forwards to it.
 */
#include "scene/gui/menu_button.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/main/viewport.h"

// The stored "items" arrays: storage and network, plus a flag bit that has
// no name in the global constants.
const uint32_t MENU_ITEMS_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;

MenuButton::MenuButton() {
	set_flat(true);
	set_toggle_mode(true);
	set_process_unhandled_key_input(true);
	set_action_mode(ACTION_MODE_BUTTON_PRESS);
	popup = memnew(PopupMenu);
	popup->hide();
	add_child(popup);
	// The outside press that closes the menu goes no further.
	popup->set_pass_on_modal_close_click(false);
	popup->connect("about_to_show", this, "set_pressed", varray(true));
	popup->connect("popup_hide", this, "set_pressed", varray(false));
}

void MenuButton::pressed() {
	// Handlers of the signal can change the menu before it is placed, but they can also free this
	// button. The id is taken beforehand so that no member is touched afterwards if that happened.
	const ObjectID id = get_instance_id();
	emit_signal("about_to_show");
	if (!still_alive(id)) {
		return;
	}
	const Size2 size = get_size();
	const Point2 at = get_global_position();
	const Vector2 scale = get_global_transform().get_scale();
	// The size is local while the position is global, so the height is scaled: a button 20 high at
	// y 100 with a scale of 2 puts the menu at y 140.
	popup->set_global_position(Point2(at.x, at.y + size.y * scale.y));
	popup->set_size(Size2(size.width, 0));
	popup->set_scale(get_global_transform().get_scale());
	// Relative to the popup's corner, so the popup must already be placed: with the button at y
	// 100 and the menu at y 140, the rect starts at y -40.
	popup->set_parent_rect(Rect2(at - popup->get_global_position(), size));
	popup->popup();
}

void MenuButton::_gui_input(const Ref<InputEvent> &p_event) {
	BaseButton::_gui_input(p_event);
}

void MenuButton::_unhandled_key_input(const Ref<InputEvent> &p_event) {
	if (disable_shortcuts || p_event.is_null() || !p_event->is_pressed() || p_event->is_echo()) {
		return;
	}
	if (!Object::cast_to<InputEventKey>(p_event.ptr()) && !Object::cast_to<InputEventJoypadButton>(p_event.ptr()) && !Object::cast_to<InputEventAction>(p_event.ptr())) {
		return;
	}
	if (!get_parent() || !is_visible_in_tree() || is_disabled()) {
		return;
	}
	// With another modal open above the button, only global shortcuts count.
	const Viewport *vp = get_viewport();
	const Node *top = vp ? Object::cast_to<Node>(vp->get_modal_stack_top()) : nullptr;
	// A modal that is itself an ancestor of this button does not restrict it.
	const bool global_only = top && !top->is_a_parent_of(this);
	const ObjectID id = get_instance_id();
	// Activating an item can run handlers that free the button, so the id is checked before
	// accept_event.
	if (popup->activate_item_by_event(p_event, global_only) && still_alive(id)) {
		accept_event();
	}
}

void MenuButton::_notification(int p_what) {
	if (p_what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible_in_tree()) {
		popup->hide();
	}
}

Array MenuButton::_get_items() const {
	return popup->get("items");
}

void MenuButton::_set_items(const Array &p_items) {
	popup->set("items", p_items);
}

void MenuButton::_bind_methods() {
	ClassDB::bind_method("get_popup", &MenuButton::get_popup);
	ClassDB::bind_method("_unhandled_key_input", &MenuButton::_unhandled_key_input);
	ClassDB::bind_method("_set_items", &MenuButton::_set_items);
	ClassDB::bind_method("_get_items", &MenuButton::_get_items);
	ClassDB::bind_method("set_switch_on_hover", &MenuButton::set_switch_on_hover);
	ClassDB::bind_method("is_switch_on_hover", &MenuButton::is_switch_on_hover);
	ClassDB::bind_method("set_disable_shortcuts", &MenuButton::set_disable_shortcuts);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", MENU_ITEMS_USAGE), "_set_items", "_get_items");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "switch_on_hover"), "set_switch_on_hover", "is_switch_on_hover");

	ADD_SIGNAL(MethodInfo("about_to_show"));
}
