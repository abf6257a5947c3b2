#include "scene/gui/label.h"

#include "core/object/class_db.h"

Label::Label() {
	// A label shows; it takes no clicks from what lies under it.
	set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void Label::set_text(const String &p_text) {
	if (text == p_text) {
		return;
	}
	text = p_text;
	update();
}

Size2 Label::get_minimum_size() const {
	Size2 content;
	const Ref<Font> font = get_font("font");
	if (font.is_valid() && !text.empty()) {
		const Vector<String> lines = text.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			content.width = MAX(content.width, font->get_string_size(lines[i]).width);
		}
		content.height = font->get_height() * lines.size();
	}
	const Ref<StyleBox> sb = get_stylebox("normal");
	if (sb.is_valid()) {
		content += sb->get_minimum_size();
	}
	const Size2 custom = get_custom_minimum_size();
	return Size2(MAX(content.width, custom.width), MAX(content.height, custom.height));
}

void Label::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const Ref<StyleBox> sb = get_stylebox("normal");
	Point2 origin;
	if (sb.is_valid()) {
		draw_style_box(sb, Rect2(Point2(), get_size()));
		origin = sb->get_offset();
	}
	const Ref<Font> font = get_font("font");
	if (font.is_null() || text.empty()) {
		return;
	}
	const Color color = get_color("font_color");
	const Color shadow = get_color("font_color_shadow");
	const Vector2 shadow_offset(get_constant("shadow_offset_x"), get_constant("shadow_offset_y"));
	const Vector<String> lines = text.split("\n");
	for (int i = 0; i < lines.size(); i++) {
		const Point2 baseline = origin + Vector2(0, font->get_ascent() + font->get_height() * i);
		if (shadow.a > 0) {
			draw_string(font, baseline + shadow_offset, lines[i], shadow);
		}
		draw_string(font, baseline, lines[i], color);
	}
}

void Label::_bind_methods() {
	ClassDB::bind_method("set_text", &Label::set_text);
	ClassDB::bind_method("get_text", &Label::get_text);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT, ""), "set_text", "get_text");
}
