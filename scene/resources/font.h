#ifndef QV_FONT_H
#define QV_FONT_H

// Font: draws text into a canvas item one glyph at a time and answers how
// far each glyph moves the pen.
//
// STAND-IN until fonts are built: the base holds only what the canvas
// item's text commands call (draw, draw_char, has_outline and the sizes
// that clipping reads), and BitmapFont draws each character as a region of
// one of its textures, with an advance and kerning pairs; no outlines, no
// fallback, no stored form.

#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "scene/resources/texture.h"

class Font : public Resource {
	QVCLASS(Font, Resource);

protected:
	static void _bind_methods();

public:
	virtual float get_height() const = 0;
	virtual float get_ascent() const = 0;
	// The glyph's advance (x, kerning with p_next included) and the line
	// height (y).
	virtual Size2 get_char_size(CharType p_char, CharType p_next = 0) const = 0;
	virtual bool has_outline() const { return false; }
	// Records the glyph of p_char with its top-left at p_pos lifted by the
	// ascent (p_pos is on the baseline), or its outline when p_outline is
	// set; returns the advance.
	virtual float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const = 0;

	Size2 get_string_size(const String &p_string) const;
	// Records the characters one after another from p_pos (on the
	// baseline). A p_clip_w that is not negative stops the string before
	// the first character whose glyph would pass it. A font with outlines
	// records all outlines (in p_outline_modulate) before the glyphs, so no
	// outline covers a neighbouring glyph.
	void draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1, const Color &p_outline_modulate = Color(1, 1, 1)) const;
};

class BitmapFont : public Font {
	QVCLASS(BitmapFont, Font);

	struct Character {
		int texture = -1; // index into textures, or -1: a glyph that draws nothing (a space)
		Rect2 rect; // the glyph's texels in that texture
		Vector2 align; // offset of the glyph's top-left from the pen, the ascent already removed
		float advance = 0; // pen movement after the glyph
	};
	Vector<Ref<Texture>> textures; // never holds a null texture
	Map<int32_t, Character> chars; // by character code
	Map<uint64_t, int> kerning; // (first << 32 | second) -> added to the first's advance
	float height = 1; // > 0
	float ascent = 0; // >= 0

	static uint64_t _pair(int32_t p_a, int32_t p_b) { return (uint64_t(uint32_t(p_a)) << 32) | uint32_t(p_b); }

protected:
	static void _bind_methods();

public:
	void set_height(float p_height);
	float get_height() const override { return height; }
	void set_ascent(float p_ascent);
	float get_ascent() const override { return ascent; }
	void add_texture(const Ref<Texture> &p_texture);
	int get_texture_count() const { return textures.size(); }
	// A negative p_advance takes the glyph's width.
	void add_char(int32_t p_char, int p_texture, const Rect2 &p_rect, const Vector2 &p_align = Vector2(), float p_advance = -1);
	void add_kerning_pair(int32_t p_a, int32_t p_b, int p_kerning);
	int get_kerning_pair(int32_t p_a, int32_t p_b) const;
	void clear();

	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const override;
};

#endif // QV_FONT_H
