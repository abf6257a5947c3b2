/*
 * Shows a line of text as a link, with a colour and an underline that depend on the button's draw
 * mode. The setters store a value and request a redraw, and the draw notification then reads the
 * theme items and paints focus box, text and underline in that order. The minimum size is measured
 * from the same font and text, so a change of text also has to announce a new size.
 */
#include "scene/gui/link_button.h"

#include "core/object/class_db.h"
#include "scene/resources/font.h"

namespace {

struct LinkItems {
	StringName font = "font";
	StringName font_color = "font_color";
	StringName font_color_pressed = "font_color_pressed";
	StringName font_color_hover = "font_color_hover";
	StringName font_color_disabled = "font_color_disabled";
	StringName underline_spacing = "underline_spacing";
	StringName focus = "focus";
};

// The names are built once, on the first call, and shared by all link buttons.
const LinkItems &link_items() {
	static const LinkItems names;
	return names;
}

} // namespace

LinkButton::LinkButton() {
	set_default_cursor_shape(CURSOR_POINTING_HAND);
}

Size2 LinkButton::get_minimum_size() const {
	const Ref<Font> font = get_font(link_items().font);
	return font.is_valid() ? font->get_string_size(text) : Size2();
}

void LinkButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const LinkItems &n = link_items();
	const RID ci = get_canvas_item();
	Color color;
	bool underline = false;
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			color = get_color(n.font_color);
			underline = underline_mode == UNDERLINE_MODE_ALWAYS;
			break;
		case DRAW_HOVER_PRESSED:
		case DRAW_PRESSED:
			// A theme without a pressed colour falls back to the normal one.
			color = has_color(n.font_color_pressed) ? get_color(n.font_color_pressed) : get_color(n.font_color);
			// Both "always" and "on hover" underline here; the normal and disabled modes do so
			// only for "always".
			underline = underline_mode != UNDERLINE_MODE_NEVER;
			break;
		case DRAW_HOVER:
			color = get_color(n.font_color_hover);
			underline = underline_mode != UNDERLINE_MODE_NEVER;
			break;
		case DRAW_DISABLED:
			color = get_color(n.font_color_disabled);
			underline = underline_mode == UNDERLINE_MODE_ALWAYS;
			break;
	}
	// Drawn before the font check, so focus shows even when there is no font for the text.
	if (has_focus()) {
		const Ref<StyleBox> focus = get_stylebox(n.focus);
		if (focus.is_valid()) {
			focus->draw(ci, Rect2(Point2(), get_size()));
		}
	}
	const Ref<Font> font = get_font(n.font);
	if (font.is_null()) {
		return;
	}
	draw_string(font, Point2(0, font->get_ascent()), text, color);
	if (underline) {
		// Measured from the top: ascent 12 and spacing 2 put the line at y 14.
		const int y = font_pixels(font->get_ascent() + get_constant(n.underline_spacing));
		const int width = font_pixels(font->get_string_size(text).width);
		draw_line(Point2(0, y), Point2(width, y), color, 1);
	}
}

void LinkButton::set_text(const String &p_text) {
	text = p_text;
	update();
	minimum_size_changed();
}

void LinkButton::set_underline_mode(UnderlineMode p_mode) {
	underline_mode = p_mode;
	update();
}

void LinkButton::_bind_methods() {
	ClassDB::bind_method("set_text", &LinkButton::set_text);
	ClassDB::bind_method("get_text", &LinkButton::get_text);
	ClassDB::bind_method("set_underline_mode", &LinkButton::set_underline_mode);
	ClassDB::bind_method("get_underline_mode", &LinkButton::get_underline_mode);

	BIND_CONSTANT(UNDERLINE_MODE_ALWAYS);
	BIND_CONSTANT(UNDERLINE_MODE_ON_HOVER);
	BIND_CONSTANT(UNDERLINE_MODE_NEVER);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text"), "set_text", "get_text");
	// The hint's labels stand for values by position, counted from 0, so their order has to follow
	// the enum's.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "underline", PROPERTY_HINT_ENUM, "Always,On Hover,Never"), "set_underline_mode", "get_underline_mode");
}
