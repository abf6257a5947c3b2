/*
 * Turns input events into button signals and holds the event that a menu item's shortcut compares
 * with. A click takes two events: a left press arms the button, and the release calls press() if
 * it is still over it. Setters store their value first and then ask for a redraw, and also for a
 * new layout where the minimum size depends on that value.
 */
#include "scene/gui/popups_button_adapters.h"

#include "core/object/class_db.h"

void ShortCut::set_shortcut(const Ref<InputEvent> &p_shortcut) {
	shortcut = p_shortcut;
	emit_changed();
}

bool ShortCut::is_shortcut(const Ref<InputEvent> &p_event) const {
	return shortcut.is_valid() && shortcut->shortcut_match(p_event);
}

// The "None" text stands for an empty shortcut; PopupMenu tests is_valid() to decide whether a
// shortcut's text is shown.
String ShortCut::get_as_text() const {
	return shortcut.is_valid() ? shortcut->as_text() : String("None");
}

void ShortCut::_bind_methods() {
	ClassDB::bind_method("set_shortcut", &ShortCut::set_shortcut);
	ClassDB::bind_method("get_shortcut", &ShortCut::get_shortcut);
	ClassDB::bind_method("is_valid", &ShortCut::is_valid);
	ClassDB::bind_method("get_as_text", &ShortCut::get_as_text);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shortcut", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), "set_shortcut", "get_shortcut");
}

BaseButton::BaseButton() {
	set_focus_mode(FOCUS_ALL);
}

void BaseButton::_gui_input(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (disabled || !mb || mb->get_button_index() != BUTTON_LEFT) {
		return;
	}
	if (mb->is_pressed()) {
		armed = true;
		return;
	}
	// A release counts only after a press on this button: dragging off and letting go disarms it
	// without a click, and so does nothing.
	const bool click = armed && has_point(mb->get_position());
	// Disarmed before press(), because a signal handler may run inside that call; no member is
	// touched here afterwards.
	armed = false;
	if (click) {
		press();
	}
}

void BaseButton::press() {
	if (toggle_mode) {
		// The state flips before "toggled" goes out, so a handler that calls is_pressed() sees the
		// new value; "pressed" follows.
		pressed_state = !pressed_state;
		emit_signal("toggled", pressed_state);
	}
	emit_signal("pressed");
}

void BaseButton::set_disabled(bool p_disabled) {
	disabled = p_disabled;
	// A toggle button keeps its state while disabled; a plain one drops it.
	if (disabled && !toggle_mode) {
		pressed_state = false;
	}
	update();
}

void BaseButton::_bind_methods() {
	ClassDB::bind_method("_gui_input", &BaseButton::_gui_input);
	ClassDB::bind_method("set_disabled", &BaseButton::set_disabled);
	ClassDB::bind_method("is_disabled", &BaseButton::is_disabled);
	ADD_SIGNAL(MethodInfo("pressed"));
	ADD_SIGNAL(MethodInfo("toggled", PropertyInfo(Variant::BOOL, "button_pressed")));
}

Button::Button(const String &p_text) {
	text = p_text;
}

void Button::set_text(const String &p_text) {
	text = p_text;
	update();
	minimum_size_changed();
}

// Measures the translated text, as drawing does; a missing font or box adds nothing.
Size2 Button::get_minimum_size() const {
	const Ref<StyleBox> box = get_stylebox("normal");
	const Ref<Font> font = get_font("font");
	Size2 size = font.is_valid() ? font->get_string_size(tr(text)) : Size2();
	return box.is_valid() ? size + box->get_minimum_size() : size;
}

void Button::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const Ref<StyleBox> box = get_stylebox("normal");
	const Ref<Font> font = get_font("font");
	if (box.is_valid()) {
		draw_style_box(box, Rect2(Point2(), get_size()));
	}
	if (font.is_valid()) {
		const String shown = tr(text);
		const Size2 ts = font->get_string_size(shown);
		// Centres the text and moves down to its baseline: a 100 by 30 button with a text 41 wide,
		// font height 14 and ascent 11 gives (29.5, 19), floored to (29, 19) for whole pixels.
		const Point2 at((get_size().x - ts.x) * 0.5f, (get_size().y - font->get_height()) * 0.5f + font->get_ascent());
		draw_string(font, at.floor(), shown, get_color("font_color"));
	}
}

void Button::_bind_methods() {
	ClassDB::bind_method("set_text", &Button::set_text);
	ClassDB::bind_method("get_text", &Button::get_text);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
}

void TextureButton::set_normal_texture(const Ref<Texture> &p_texture) {
	normal = p_texture;
	update();
	minimum_size_changed();
}

// No layout request is needed, as the normal texture alone sets the size.
void TextureButton::set_pressed_texture(const Ref<Texture> &p_texture) {
	pressed_texture = p_texture;
	update();
}

void TextureButton::set_hover_texture(const Ref<Texture> &p_texture) {
	hover = p_texture;
	update();
}

Size2 TextureButton::get_minimum_size() const {
	return normal.is_valid() ? normal->get_size() : Size2();
}

void TextureButton::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW && normal.is_valid()) {
		draw_texture(normal, Point2());
	}
}
