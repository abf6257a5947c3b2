#ifndef QV_FONT_H
#define QV_FONT_H

// Font: what every text-drawing part of the engine measures and draws text
// with. A concrete font answers a small per-character contract (line
// metrics, the advance of one character kerned against the next, drawing
// one character or its outline); string measuring, word-wrap measuring,
// clipped and centred string drawing are built on it once, here.
//
// FontDrawer: for callers that place characters one by one themselves
// (labels, editors, rich text): outlines are drawn at once and the bodies
// when the drawer goes, so every body lies over every outline.
//
// BitmapFont: glyphs made beforehand, each a rectangle of one page texture
// with an offset from the pen and an advance; integer kerning per ordered
// pair; characters it lacks are answered by a fallback bitmap font. Also
// read from BMFont text files (font_bmfont.h).
//
// Positions, sizes and advances are canvas pixels; the pen position of a
// string or character is on the baseline. A character is one code unit of
// String; 0 stands for "no following character".

#include "core/math/color.h"
#include "core/math/math_defs.h"
#include "core/math/rect2.h"
#include "core/object/resource.h"
#include "core/templates/hash_map.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"
#include "scene/resources/texture.h"

#include <atomic>

// A font measure in whole pixels, truncated toward zero and held within
// int's range (not a number gives 0): fonts keep the numbers their files
// give, and a float past int's range has no int. What adds or multiplies
// such pixels takes the sum in 64 bits.
inline int font_pixels(double p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	if (p_value >= double(INT32_MAX)) {
		return INT32_MAX;
	}
	if (p_value <= double(INT32_MIN)) {
		return INT32_MIN;
	}
	return int(p_value);
}

class Font : public Resource {
	QVCLASS(Font, Resource);

	// Stamps from one clock for every font, so a stamp is newer than any
	// stamp given before it, whichever font took it.
	static std::atomic<uint64_t> advances_clock;
	std::atomic<uint64_t> advances_stamp{ 0 };

	// Script adapters: characters travel as ints.
	Size2 _get_char_size_bind(int p_char, int p_next) const { return get_char_size(CharType(p_char), CharType(p_next)); }
	float _draw_char_bind(RID p_canvas_item, const Point2 &p_pos, int p_char, int p_next, const Color &p_modulate, bool p_outline) const {
		return draw_char(p_canvas_item, p_pos, CharType(p_char), CharType(p_next), p_modulate, p_outline);
	}

protected:
	static void _bind_methods();

	// To be called by every change that can change an answer of
	// get_char_size (a glyph, kerning pair, spacing, face or fallback).
	void _advances_changed() { advances_stamp.store(advances_clock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
	uint64_t _own_advances_stamp() const { return advances_stamp.load(std::memory_order_relaxed); }

public:
	// Differs from every value it had before once any answer of
	// get_char_size may have changed, also through a fallback changed in
	// place, so a caller may keep advances while it stays the same; 0 for a
	// font that keeps no such number (its advances are asked each time). A
	// subclass that answers get_char_size itself gives 0 or its own number.
	virtual uint64_t get_advances_version() const { return 0; }
	// The newest stamp any font took: while it stays the same, no font's
	// advances version has changed.
	static uint64_t get_advances_clock() { return advances_clock.load(std::memory_order_relaxed); }

	virtual float get_height() const = 0;
	virtual float get_ascent() const = 0;
	virtual float get_descent() const = 0;
	// x: the advance of p_char followed by p_next, kerning included; y: a
	// height of the character that each font defines.
	virtual Size2 get_char_size(CharType p_char, CharType p_next = 0) const = 0;
	virtual bool is_distance_field_hint() const = 0;
	virtual bool has_outline() const { return false; }
	// Records the glyph of p_char (only its outline when p_outline is set;
	// a font without outlines then draws nothing) with the pen at p_pos;
	// returns the advance, kerning with p_next included.
	virtual float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const = 0;
	// Records the glyphs of p_chars[0, p_count) from the pen at p_pos, as
	// draw_char would one by one, each kerned against the character after
	// it: p_chars[p_count] is read as the one after the run (0 for none).
	// With p_clip_w of 0 or more, stops before the first character whose own
	// (unkerned) width would take the pen past p_clip_w. Returns the pen's
	// advance; r_drawn, when given, the characters drawn. A font that can
	// record a run in one go (no per-glyph look-ups) overrides it.
	virtual float draw_run(RID p_canvas_item, const Point2 &p_pos, const CharType *p_chars, int p_count, const Color &p_modulate, bool p_outline = false, int p_clip_w = -1, int *r_drawn = nullptr) const;

	// Summed advances, and the line height. A font that can measure without
	// a call per character overrides it.
	virtual Size2 get_string_size(const String &p_string) const;
	// (p_width, the height of the text wrapped at p_width): lines at "\n",
	// words at single spaces; a word that passes the width starts a new
	// line, also the first word of a line.
	Size2 get_wordwrap_string_size(const String &p_string, float p_width) const;
	// Draws from p_pos; a p_clip_w of 0 or more stops before the first
	// character whose own (unkerned) width would pass it. A font with
	// outlines records all outlines (in p_outline_modulate) before the bodies.
	void draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1, const Color &p_outline_modulate = Color(1, 1, 1)) const;
	// Draws p_text aligned in p_width, clipped to it.
	void draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate = Color(1, 1, 1), const Color &p_outline_modulate = Color(1, 1, 1)) const;
	// Emits "changed", for users to redraw after a script changed the font.
	void update_changes();
};

// Stack-only: lives for one drawing pass of its caller.
class FontDrawer {
	struct PendingDraw {
		RID canvas_item;
		Point2 pos;
		CharType chr;
		CharType next;
		Color modulate;
	};

	const Ref<Font> &font; // the caller's variable, which outlives the drawer
	Color outline_color;
	bool has_outline; // the font's has_outline() at construction
	Vector<PendingDraw> pending_draws; // bodies still to draw, in call order

public:
	FontDrawer(const Ref<Font> &p_font, const Color &p_outline_color);
	// Without an outline the body is drawn at once; with one, the outline
	// is drawn now and the body queued. Returns the font's advance.
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1));
	// draw_char for each of p_chars[0, p_count), p_chars[p_count] following
	// the last; returns the summed advance.
	float draw_run(RID p_canvas_item, const Point2 &p_pos, const CharType *p_chars, int p_count, const Color &p_modulate);
	~FontDrawer();
	FontDrawer(const FontDrawer &) = delete;
	FontDrawer &operator=(const FontDrawer &) = delete;
};

class BitmapFont : public Font {
	QVCLASS(BitmapFont, Font);

	struct GlyphEntry {
		int texture_idx = -1; // page of the glyph; -1: no image (it only advances); not validated until drawn
		Rect2 rect; // texels on the page; also the drawn size
		float v_align = 0; // from the line top down to the glyph's top
		float h_align = 0; // from the pen to the glyph's left
		float advance = 0;
	};
	// The ordered pair (character, following character): character in the
	// low 32 bits, following character in the high 32 bits, so the table
	// runs by following character first.
	typedef uint64_t KerningPairKey;
	static KerningPairKey _pair(CharType p_a, CharType p_b) { return (uint64_t(uint32_t(p_b)) << 32) | uint32_t(p_a); }

	Vector<Ref<Texture>> textures; // never holds a null reference
	HashMap<CharType, GlyphEntry> char_map;
	// The first characters' glyphs again, indexed directly: text is
	// mostly ASCII and is measured and drawn glyph by glyph every frame.
	// Slot c holds char_map's entry for c exactly when ascii_present[c].
	enum {
		ASCII_GLYPHS = 128,
	};
	GlyphEntry ascii_glyphs[ASCII_GLYPHS];
	bool ascii_present[ASCII_GLYPHS] = {};

	const GlyphEntry *_find_glyph(CharType p_char) const {
		if (uint32_t(p_char) < ASCII_GLYPHS) {
			return ascii_present[p_char] ? &ascii_glyphs[p_char] : nullptr;
		}
		return char_map.find_value(p_char);
	}
	Map<KerningPairKey, int> kerning_map;
	float height = 1;
	float ascent = 0;
	bool distance_field_hint = false; // only reported to users of the font
	Ref<BitmapFont> fallback; // never leads back to this font

	// A glyph of the table measured against the next character.
	Size2 _glyph_size(const GlyphEntry &p_glyph, CharType p_char, CharType p_next) const;
	// Where a glyph of the table is drawn with the pen at p_pos.
	Rect2 _glyph_dest(const Point2 &p_pos, const GlyphEntry &p_glyph) const;
	class PendingGlyphs;
	// Records the body of a glyph that has an image, with the pen at p_pos.
	void _record_glyph(RID p_canvas_item, const Point2 &p_pos, const GlyphEntry &p_glyph, RID p_page, const Color &p_modulate) const;

	// The stored forms: "chars" 9 ints per glyph, "kernings" 3 per pair,
	// "textures" the pages in order.
	void _set_chars(const PoolVector<int> &p_chars);
	PoolVector<int> _get_chars() const;
	void _set_kernings(const PoolVector<int> &p_kernings);
	PoolVector<int> _get_kernings() const;
	void _set_textures(const Vector<Variant> &p_textures);
	Vector<Variant> _get_textures() const;

	void _add_char_bind(int p_char, int p_texture_idx, const Rect2 &p_rect, const Vector2 &p_align, float p_advance) { add_char(CharType(p_char), p_texture_idx, p_rect, p_align, p_advance); }
	void _add_kerning_pair_bind(int p_a, int p_b, int p_kerning) { add_kerning_pair(CharType(p_a), CharType(p_b), p_kerning); }
	int _get_kerning_pair_bind(int p_a, int p_b) const { return get_kerning_pair(CharType(p_a), CharType(p_b)); }

protected:
	static void _bind_methods();

public:
	QV_RESOURCE_BASE_EXTENSION("font")

	// Reads a BMFont text file (font_bmfont.cpp); ERR_FILE_NOT_FOUND when
	// it cannot be opened, then the font is untouched.
	Error create_from_fnt(const String &p_path);

	// Neither emits "changed".
	void set_height(float p_height) { height = p_height; }
	float get_height() const override { return height; }
	void set_ascent(float p_ascent) { ascent = p_ascent; }
	float get_ascent() const override { return ascent; }
	float get_descent() const override { return height - ascent; }
	// Emits "changed", also for an unchanged value.
	void set_distance_field_hint(bool p_distance_field);
	bool is_distance_field_hint() const override { return distance_field_hint; }

	void add_texture(const Ref<Texture> &p_texture);
	int get_texture_count() const { return textures.size(); }
	Ref<Texture> get_texture(int p_idx) const;
	// A negative p_advance takes the rect's width. p_align is (horizontal,
	// vertical) offset.
	void add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Vector2 &p_align = Vector2(), float p_advance = -1);
	// An amount of 0 removes a present pair (and stores an absent one).
	void add_kerning_pair(CharType p_a, CharType p_b, int p_kerning);
	int get_kerning_pair(CharType p_a, CharType p_b) const;
	// Refuses a font whose fallback chain leads back here.
	void set_fallback(const Ref<BitmapFont> &p_fallback);
	Ref<BitmapFont> get_fallback() const { return fallback; }
	// Back to a new font's state; the fallback stays.
	void clear();

	// The newest stamp of this font and of its fallback chain.
	uint64_t get_advances_version() const override;
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;
	Size2 get_string_size(const String &p_string) const override;
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const override;
	// One look-up of the page texture per run of glyphs on the same page,
	// and one server call for up to 64 of them in a row.
	// Bodies are recorded here, not through draw_char: a subclass that
	// draws bodies its own way overrides this too.
	float draw_run(RID p_canvas_item, const Point2 &p_pos, const CharType *p_chars, int p_count, const Color &p_modulate, bool p_outline = false, int p_clip_w = -1, int *r_drawn = nullptr) const override;

	BitmapFont() { clear(); }
};

#endif // QV_FONT_H
