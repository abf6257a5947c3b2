#include "scene/resources/font.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// ---- Font ----

Size2 Font::get_string_size(const String &p_string) const {
	float w = 0;
	const int n = p_string.length();
	for (int i = 0; i < n; i++) {
		w += get_char_size(p_string[i], i + 1 < n ? p_string[i + 1] : 0).width;
	}
	return Size2(w, get_height());
}

void Font::draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w, const Color &p_outline_modulate) const {
	const int n = p_text.length();
	// How many characters fit: the clip counts each glyph's own width, the
	// pen moves by the kerned advance.
	int fit = 0;
	float x = 0;
	for (; fit < n; fit++) {
		const CharType next = fit + 1 < n ? p_text[fit + 1] : 0;
		if (p_clip_w >= 0 && x + get_char_size(p_text[fit]).width > p_clip_w) {
			break;
		}
		x += get_char_size(p_text[fit], next).width;
	}
	const bool outline = has_outline();
	for (int pass = outline ? 0 : 1; pass < 2; pass++) {
		Vector2 ofs;
		for (int i = 0; i < fit; i++) {
			const CharType next = i + 1 < n ? p_text[i + 1] : 0;
			ofs.x += draw_char(p_canvas_item, p_pos + ofs, p_text[i], next, pass == 0 ? p_outline_modulate : p_modulate, pass == 0);
		}
	}
}

void Font::_bind_methods() {
	ClassDB::bind_method("get_height", &Font::get_height);
	ClassDB::bind_method("get_ascent", &Font::get_ascent);
	ClassDB::bind_method("get_string_size", &Font::get_string_size);
	ClassDB::bind_method("has_outline", &Font::has_outline);
}

// ---- BitmapFont ----

void BitmapFont::set_height(float p_height) {
	ERR_FAIL_COND(!(p_height > 0));
	height = p_height;
	emit_changed();
}

void BitmapFont::set_ascent(float p_ascent) {
	ERR_FAIL_COND(!(p_ascent >= 0));
	ascent = p_ascent;
	emit_changed();
}

void BitmapFont::add_texture(const Ref<Texture> &p_texture) {
	ERR_FAIL_COND_MSG(p_texture.is_null(), "It's not a reference to a valid Texture object.");
	textures.push_back(p_texture);
}

void BitmapFont::add_char(int32_t p_char, int p_texture, const Rect2 &p_rect, const Vector2 &p_align, float p_advance) {
	ERR_FAIL_COND(p_texture < -1 || p_texture >= textures.size());
	Character c;
	c.texture = p_texture;
	c.rect = p_rect;
	c.align = p_align;
	c.advance = p_advance < 0 ? p_rect.size.width : p_advance;
	chars[p_char] = c;
}

void BitmapFont::add_kerning_pair(int32_t p_a, int32_t p_b, int p_kerning) {
	if (p_kerning == 0) {
		kerning.erase(_pair(p_a, p_b));
	} else {
		kerning[_pair(p_a, p_b)] = p_kerning;
	}
}

int BitmapFont::get_kerning_pair(int32_t p_a, int32_t p_b) const {
	const Map<uint64_t, int>::Element *e = kerning.find(_pair(p_a, p_b));
	return e ? e->value() : 0;
}

void BitmapFont::clear() {
	textures = Vector<Ref<Texture>>();
	chars.clear();
	kerning.clear();
	height = 1;
	ascent = 0;
	emit_changed();
}

Size2 BitmapFont::get_char_size(CharType p_char, CharType p_next) const {
	const Map<int32_t, Character>::Element *e = chars.find(p_char);
	if (!e) {
		return Size2();
	}
	float advance = e->value().advance;
	if (p_next) {
		advance += get_kerning_pair(p_char, p_next);
	}
	return Size2(advance, e->value().rect.size.height);
}

float BitmapFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const {
	const Map<int32_t, Character>::Element *e = chars.find(p_char);
	if (!e) {
		return 0;
	}
	const Character &c = e->value();
	if (!p_outline && c.texture >= 0) {
		const Point2 top_left = p_pos + c.align - Vector2(0, ascent);
		RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(top_left, c.rect.size), textures[c.texture]->get_rid(), c.rect, p_modulate, false, RID(), false);
	}
	return get_char_size(p_char, p_next).width;
}

void BitmapFont::_bind_methods() {
	ClassDB::bind_method("set_height", &BitmapFont::set_height);
	ClassDB::bind_method("set_ascent", &BitmapFont::set_ascent);
	ClassDB::bind_method("add_texture", &BitmapFont::add_texture);
	ClassDB::bind_method("get_texture_count", &BitmapFont::get_texture_count);
	ClassDB::bind_method("add_char", &BitmapFont::add_char, Vector2(), -1.0);
	ClassDB::bind_method("add_kerning_pair", &BitmapFont::add_kerning_pair);
	ClassDB::bind_method("get_kerning_pair", &BitmapFont::get_kerning_pair);
	ClassDB::bind_method("clear", &BitmapFont::clear);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "1,1024,1"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ascent", PROPERTY_HINT_RANGE, "0,1024,1"), "set_ascent", "get_ascent");
}
