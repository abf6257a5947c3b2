#include "scene/resources/font.h"

#include "core/object/class_db.h"

// ---- Font ----

std::atomic<uint64_t> Font::advances_clock{ 0 };

Size2 Font::get_string_size(const String &p_string) const {
	const int n = p_string.length();
	if (n == 0) {
		return Size2(0, get_height());
	}
	const CharType *s = p_string.c_str(); // s[n] is the terminator: no character after the last
	float w = 0;
	for (int i = 0; i < n; i++) {
		w += get_char_size(s[i], s[i + 1]).width;
	}
	return Size2(w, get_height());
}

Size2 Font::get_wordwrap_string_size(const String &p_string, float p_width) const {
	ERR_FAIL_COND_V(p_width <= 0, Vector2(0, get_height()));
	if (p_string.empty()) {
		return Size2(p_width, get_height());
	}
	const float space_w = get_char_size(' ').width;
	const Vector<String> lines = p_string.split("\n");
	float h = 0;
	for (int i = 0; i < lines.size(); i++) {
		h += get_height();
		const Vector<String> words = lines[i].split(" ");
		float line_w = 0;
		for (int j = 0; j < words.size(); j++) {
			line_w += get_string_size(words[j]).width;
			// The first word of a line is tested too, so one over-wide word
			// counts two lines; a wrapped word starts the new line without a
			// space after it. Scripts size boxes by these heights.
			if (line_w > p_width) {
				h += get_height();
				line_w = get_string_size(words[j]).width;
			} else {
				line_w += space_w;
			}
		}
	}
	return Size2(p_width, h);
}

float Font::draw_run(RID p_canvas_item, const Point2 &p_pos, const CharType *p_chars, int p_count, const Color &p_modulate, bool p_outline, int p_clip_w, int *r_drawn) const {
	// The clip test counts each character's own width, the pen its kerned advance.
	float x = 0;
	int i = 0;
	for (; i < p_count; i++) {
		if (p_clip_w >= 0) {
			const int w = font_pixels(get_char_size(p_chars[i]).width);
			if (x + w > p_clip_w) {
				break;
			}
		}
		x += draw_char(p_canvas_item, Point2(p_pos.x + x, p_pos.y), p_chars[i], p_chars[i + 1], p_modulate, p_outline);
	}
	if (r_drawn) {
		*r_drawn = i;
	}
	return x;
}

void Font::draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w, const Color &p_outline_modulate) const {
	const bool with_outline = has_outline();
	const int n = p_text.length();
	if (n == 0) {
		return;
	}
	const CharType *s = p_text.c_str(); // s[n] is the terminator: no character after the last
	// First pass: the outlines of an outlined font, or the only pass.
	int drawn = 0;
	draw_run(p_canvas_item, p_pos, s, n, with_outline ? p_outline_modulate : p_modulate, with_outline, p_clip_w, &drawn);
	// Asked again: the bodies over the outlines, exactly the characters the
	// clip let through, placed by their own advances.
	if (with_outline && drawn > 0) {
		draw_run(p_canvas_item, p_pos, s, drawn, p_modulate, false);
	}
}

void Font::draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate, const Color &p_outline_modulate) const {
	const float length = get_string_size(p_text).width;
	const int clip = font_pixels(p_width);
	if (length >= p_width) {
		draw(p_canvas_item, p_pos, p_text, p_modulate, clip, p_outline_modulate);
		return;
	}
	float ofs = 0;
	switch (p_align) {
		case HALIGN_CENTER:
			ofs = float(Math::floor((double(p_width) - double(length)) * 0.5));
			break;
		case HALIGN_RIGHT:
			ofs = p_width - length;
			break;
		default: // left, and anything unknown
			break;
	}
	draw(p_canvas_item, Point2(p_pos.x + ofs, p_pos.y), p_text, p_modulate, clip, p_outline_modulate);
}

void Font::update_changes() {
	emit_changed();
}

void Font::_bind_methods() {
	ClassDB::bind_method("draw", &Font::draw, Color(1, 1, 1, 1), -1, Color(1, 1, 1, 1));
	ClassDB::bind_method("get_ascent", &Font::get_ascent);
	ClassDB::bind_method("get_descent", &Font::get_descent);
	ClassDB::bind_method("get_height", &Font::get_height);
	ClassDB::bind_method("is_distance_field_hint", &Font::is_distance_field_hint);
	ClassDB::bind_method("get_char_size", &Font::_get_char_size_bind, 0);
	ClassDB::bind_method("get_string_size", &Font::get_string_size);
	ClassDB::bind_method("get_wordwrap_string_size", &Font::get_wordwrap_string_size);
	ClassDB::bind_method("has_outline", &Font::has_outline);
	// Without a following character a script passes -1: all bits set, the
	// code of no real character, so nothing kerns.
	ClassDB::bind_method("draw_char", &Font::_draw_char_bind, -1, Color(1, 1, 1, 1), false);
	ClassDB::bind_method("update_changes", &Font::update_changes);
}

// ---- FontDrawer ----

FontDrawer::FontDrawer(const Ref<Font> &p_font, const Color &p_outline_color) :
		font(p_font),
		outline_color(p_outline_color),
		has_outline(p_font->has_outline()) {
}

float FontDrawer::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate) {
	if (has_outline) {
		pending_draws.push_back(PendingDraw{ p_canvas_item, p_pos, p_char, p_next, p_modulate });
		return font->draw_char(p_canvas_item, p_pos, p_char, p_next, outline_color, true);
	}
	return font->draw_char(p_canvas_item, p_pos, p_char, p_next, p_modulate, false);
}

float FontDrawer::draw_run(RID p_canvas_item, const Point2 &p_pos, const CharType *p_chars, int p_count, const Color &p_modulate) {
	if (has_outline) {
		float x = 0;
		for (int i = 0; i < p_count; i++) {
			x += draw_char(p_canvas_item, Point2(p_pos.x + x, p_pos.y), p_chars[i], p_chars[i + 1], p_modulate);
		}
		return x;
	}
	return font->draw_run(p_canvas_item, p_pos, p_chars, p_count, p_modulate, false);
}

FontDrawer::~FontDrawer() {
	for (int i = 0; i < pending_draws.size(); i++) {
		const PendingDraw &d = pending_draws[i];
		font->draw_char(d.canvas_item, d.pos, d.chr, d.next, d.modulate, false);
	}
}
