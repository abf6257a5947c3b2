// BitmapFont: glyph pages, the character and kerning tables, the fallback
// and the stored forms of all three.

#include "scene/resources/font.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

void BitmapFont::set_distance_field_hint(bool p_distance_field) {
	distance_field_hint = p_distance_field;
	emit_changed();
}

void BitmapFont::add_texture(const Ref<Texture> &p_texture) {
	ERR_FAIL_COND(p_texture.is_null());
	textures.push_back(p_texture);
}

Ref<Texture> BitmapFont::get_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, textures.size(), Ref<Texture>());
	return textures[p_idx];
}

void BitmapFont::add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Vector2 &p_align, float p_advance) {
	GlyphEntry g;
	g.texture_idx = p_texture_idx;
	g.rect = p_rect;
	g.v_align = p_align.y;
	g.h_align = p_align.x;
	g.advance = p_advance >= 0 ? p_advance : p_rect.size.width;
	char_map[p_char] = g;
	if (uint32_t(p_char) < ASCII_GLYPHS) {
		ascii_glyphs[p_char] = g;
		ascii_present[p_char] = true;
	}
	_advances_changed();
}

void BitmapFont::add_kerning_pair(CharType p_a, CharType p_b, int p_kerning) {
	const KerningPairKey key = _pair(p_a, p_b);
	if (p_kerning == 0 && kerning_map.has(key)) {
		kerning_map.erase(key);
	} else {
		kerning_map[key] = p_kerning;
	}
	_advances_changed();
}

int BitmapFont::get_kerning_pair(CharType p_a, CharType p_b) const {
	const Map<KerningPairKey, int>::Element *e = kerning_map.find(_pair(p_a, p_b));
	return e ? e->value() : 0;
}

void BitmapFont::set_fallback(const Ref<BitmapFont> &p_fallback) {
	for (const BitmapFont *fallback_child = p_fallback.ptr(); fallback_child; fallback_child = fallback_child->fallback.ptr()) {
		ERR_FAIL_COND(fallback_child == this);
	}
	fallback = p_fallback;
	_advances_changed();
}

// The chain holds no loop (set_fallback refuses one). Every stamp is newer
// than all before it, so a change anywhere in the chain, or a fallback
// swapped, gives a newest stamp never seen before.
uint64_t BitmapFont::get_advances_version() const {
	uint64_t v = _own_advances_stamp();
	for (const BitmapFont *f = fallback.ptr(); f; f = f->fallback.ptr()) {
		v = MAX(v, f->_own_advances_stamp());
	}
	return v;
}

void BitmapFont::clear() {
	height = 1;
	ascent = 0;
	char_map.clear();
	for (bool &present : ascii_present) {
		present = false;
	}
	textures.resize(0);
	kerning_map.clear();
	distance_field_hint = false;
	_advances_changed();
}

// The size of a glyph the table holds: its advance less the kerning
// against the next character, and its height.
Size2 BitmapFont::_glyph_size(const GlyphEntry &p_glyph, CharType p_char, CharType p_next) const {
	Size2 size(p_glyph.advance, p_glyph.rect.size.height);
	if (p_next && !kerning_map.empty()) {
		const Map<KerningPairKey, int>::Element *e = kerning_map.find(_pair(p_char, p_next));
		if (e) {
			size.width -= e->value();
		}
	}
	return size;
}

Size2 BitmapFont::get_char_size(CharType p_char, CharType p_next) const {
	const GlyphEntry *c = _find_glyph(p_char);
	if (!c) {
		return fallback.is_valid() ? fallback->get_char_size(p_char, p_next) : Size2();
	}
	return _glyph_size(*c, p_char, p_next);
}

Rect2 BitmapFont::_glyph_dest(const Point2 &p_pos, const GlyphEntry &p_glyph) const {
	return Rect2(p_pos.x + p_glyph.h_align, p_pos.y - ascent + p_glyph.v_align, p_glyph.rect.size.width, p_glyph.rect.size.height);
}

void BitmapFont::_record_glyph(RID p_canvas_item, const Point2 &p_pos, const GlyphEntry &p_glyph, RID p_page, const Color &p_modulate) const {
	RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, _glyph_dest(p_pos, p_glyph), p_page, p_glyph.rect, p_modulate, false, RID(), false);
}

Size2 BitmapFont::get_string_size(const String &p_string) const {
	const int n = p_string.length();
	const CharType *s = p_string.c_str(); // s[n] is the terminator: no character after the last
	float w = 0;
	for (int i = 0; i < n; i++) {
		const GlyphEntry *c = _find_glyph(s[i]);
		w += (c ? _glyph_size(*c, s[i], s[i + 1]) : get_char_size(s[i], s[i + 1])).width;
	}
	return Size2(w, height);
}

float BitmapFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const {
	const GlyphEntry *c = _find_glyph(p_char);
	if (!c) {
		return fallback.is_valid() ? fallback->draw_char(p_canvas_item, p_pos, p_char, p_next, p_modulate, p_outline) : 0;
	}
	ERR_FAIL_COND_V(c->texture_idx < -1 || c->texture_idx >= textures.size(), 0);
	if (!p_outline && c->texture_idx != -1) {
		_record_glyph(p_canvas_item, p_pos, *c, textures[c->texture_idx]->get_rid(), p_modulate);
	}
	return _glyph_size(*c, p_char, p_next).width;
}

// Glyphs of one page waiting to go to the server in one call. Sent before
// anything else is recorded (another page, a fallback glyph), so the
// commands keep the text's order.
class BitmapFont::PendingGlyphs {
	enum {
		CAPACITY = 64,
	};
	RedoruRezize *server;
	RID canvas_item;
	const Color &modulate;
	// Raw storage: a run is mostly a few glyphs, and zeroing all of them
	// for every run would cost more than recording them.
	alignas(RedoruRezize::GlyphRect) unsigned char storage[CAPACITY * sizeof(RedoruRezize::GlyphRect)];
	int count = 0; // the first count glyphs of storage wait, all on page

	RedoruRezize::GlyphRect *glyphs() { return reinterpret_cast<RedoruRezize::GlyphRect *>(storage); }

public:
	RID page;

	PendingGlyphs(RID p_canvas_item, const Color &p_modulate) :
			server(RedoruRezize::get_singleton()), canvas_item(p_canvas_item), modulate(p_modulate) {}
	void send() {
		if (count) {
			server->canvas_item_add_glyph_run(canvas_item, page, glyphs(), count, modulate);
			count = 0;
		}
	}
	void add(const Rect2 &p_rect, const Rect2 &p_source) {
		if (count == CAPACITY) {
			send();
		}
		new (glyphs() + count) RedoruRezize::GlyphRect{ p_rect, p_source };
		count++;
	}
};

float BitmapFont::draw_run(RID p_canvas_item, const Point2 &p_pos, const CharType *p_chars, int p_count, const Color &p_modulate, bool p_outline, int p_clip_w, int *r_drawn) const {
	if (p_outline) {
		// Outlines are whatever draw_char makes of them (nothing here, a
		// subclass's own shape otherwise).
		return Font::draw_run(p_canvas_item, p_pos, p_chars, p_count, p_modulate, p_outline, p_clip_w, r_drawn);
	}
	PendingGlyphs pending(p_canvas_item, p_modulate);
	int page_idx = -1; // the page whose texture pending.page holds; -1: none asked yet
	// Read once: the glyphs written to pending may alias any field.
	const int page_count = textures.size();
	const bool kerned = !kerning_map.empty();
	const float top = p_pos.y - ascent;
	float x = 0;
	int i = 0;
	for (; i < p_count; i++) {
		const CharType chr = p_chars[i];
		const GlyphEntry *c = _find_glyph(chr);
		if (!c) {
			// Characters the fallback answers go to it one by one, as draw_char does.
			if (p_clip_w >= 0 && x + font_pixels(get_char_size(chr).width) > p_clip_w) {
				break;
			}
			if (fallback.is_valid()) {
				pending.send();
				x += fallback->draw_char(p_canvas_item, Point2(p_pos.x + x, p_pos.y), chr, p_chars[i + 1], p_modulate, false);
			}
			continue;
		}
		// Without a following character a glyph's size is its advance.
		if (p_clip_w >= 0 && x + font_pixels(c->advance) > p_clip_w) {
			break;
		}
		if (c->texture_idx < -1 || c->texture_idx >= page_count) {
			// draw_char reports the bad page and answers 0, as a string
			// drawn glyph by glyph does.
			pending.send();
			x += draw_char(p_canvas_item, Point2(p_pos.x + x, p_pos.y), chr, p_chars[i + 1], p_modulate, false);
			continue;
		}
		if (c->texture_idx != -1) {
			if (c->texture_idx != page_idx) {
				pending.send();
				page_idx = c->texture_idx;
				pending.page = textures[page_idx]->get_rid();
			}
			// Where _glyph_dest places it, summed in the same order.
			pending.add(Rect2((p_pos.x + x) + c->h_align, top + c->v_align, c->rect.size.width, c->rect.size.height), c->rect);
		}
		x += kerned ? _glyph_size(*c, chr, p_chars[i + 1]).width : c->advance;
	}
	pending.send();
	if (r_drawn) {
		*r_drawn = i;
	}
	return x;
}

// ---- stored forms ----

void BitmapFont::_set_chars(const PoolVector<int> &p_chars) {
	const int len = p_chars.size();
	ERR_FAIL_COND(len % 9);
	PoolVector<int>::Read r = p_chars.read();
	for (int i = 0; i < len; i += 9) {
		const int *d = &r[i];
		add_char(CharType(d[0]), d[1], Rect2(d[2], d[3], d[4], d[5]), Vector2(d[6], d[7]), d[8]);
	}
}

PoolVector<int> BitmapFont::_get_chars() const {
	PoolVector<int> chars;
	chars.resize(char_map.size() * 9);
	PoolVector<int>::Write w = chars.write();
	int i = 0;
	for (const CharType *key = char_map.next(nullptr); key; key = char_map.next(key)) {
		const GlyphEntry &c = char_map.get(*key);
		const int record[9] = { int(*key), c.texture_idx, font_pixels(c.rect.position.x), font_pixels(c.rect.position.y), font_pixels(c.rect.size.width), font_pixels(c.rect.size.height), font_pixels(c.h_align), font_pixels(c.v_align), font_pixels(c.advance) };
		for (int k = 0; k < 9; k++) {
			w[i++] = record[k];
		}
	}
	return chars;
}

void BitmapFont::_set_kernings(const PoolVector<int> &p_kernings) {
	const int len = p_kernings.size();
	ERR_FAIL_COND(len % 3);
	PoolVector<int>::Read r = p_kernings.read();
	for (int i = 0; i < len; i += 3) {
		add_kerning_pair(CharType(r[i]), CharType(r[i + 1]), r[i + 2]);
	}
}

PoolVector<int> BitmapFont::_get_kernings() const {
	PoolVector<int> kernings;
	kernings.resize(kerning_map.size() * 3);
	PoolVector<int>::Write w = kernings.write();
	int i = 0;
	for (const Map<KerningPairKey, int>::Element *e = kerning_map.front(); e; e = e->next()) {
		w[i++] = int(uint32_t(e->key()));
		w[i++] = int(uint32_t(e->key() >> 32));
		w[i++] = e->value();
	}
	return kernings;
}

void BitmapFont::_set_textures(const Vector<Variant> &p_textures) {
	textures.resize(0);
	for (int i = 0; i < p_textures.size(); i++) {
		Ref<Texture> tex = p_textures[i];
		ERR_CONTINUE(!tex.is_valid());
		add_texture(tex);
	}
}

Vector<Variant> BitmapFont::_get_textures() const {
	Vector<Variant> r;
	for (int i = 0; i < textures.size(); i++) {
		r.push_back(textures[i]);
	}
	return r;
}

void BitmapFont::_bind_methods() {
	ClassDB::bind_method("create_from_fnt", &BitmapFont::create_from_fnt);
	ClassDB::bind_method("set_height", &BitmapFont::set_height);
	ClassDB::bind_method("set_ascent", &BitmapFont::set_ascent);
	ClassDB::bind_method("add_kerning_pair", &BitmapFont::_add_kerning_pair_bind);
	ClassDB::bind_method("get_kerning_pair", &BitmapFont::_get_kerning_pair_bind);
	ClassDB::bind_method("add_texture", &BitmapFont::add_texture);
	ClassDB::bind_method("add_char", &BitmapFont::_add_char_bind, Vector2(), -1.0);
	ClassDB::bind_method("get_texture_count", &BitmapFont::get_texture_count);
	ClassDB::bind_method("get_texture", &BitmapFont::get_texture);
	ClassDB::bind_method("set_distance_field_hint", &BitmapFont::set_distance_field_hint);
	ClassDB::bind_method("clear", &BitmapFont::clear);
	ClassDB::bind_method("_set_chars", &BitmapFont::_set_chars);
	ClassDB::bind_method("_get_chars", &BitmapFont::_get_chars);
	ClassDB::bind_method("_set_kernings", &BitmapFont::_set_kernings);
	ClassDB::bind_method("_get_kernings", &BitmapFont::_get_kernings);
	ClassDB::bind_method("_set_textures", &BitmapFont::_set_textures);
	ClassDB::bind_method("_get_textures", &BitmapFont::_get_textures);
	ClassDB::bind_method("set_fallback", &BitmapFont::set_fallback);
	ClassDB::bind_method("get_fallback", &BitmapFont::get_fallback);

	// Stored, never shown: the internal flag (1 << 20) marks them as the
	// font's own bookkeeping.
	const uint32_t stored = PROPERTY_USAGE_NOEDITOR | (1u << 20);
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "textures", PROPERTY_HINT_NONE, "", stored), "_set_textures", "_get_textures");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "chars", PROPERTY_HINT_NONE, "", stored), "_set_chars", "_get_chars");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "kernings", PROPERTY_HINT_NONE, "", stored), "_set_kernings", "_get_kernings");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "1,1024,1"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ascent", PROPERTY_HINT_RANGE, "0,1024,1"), "set_ascent", "get_ascent");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "distance_field"), "set_distance_field_hint", "is_distance_field_hint");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "fallback", PROPERTY_HINT_RESOURCE_TYPE, "BitmapFont"), "set_fallback", "get_fallback");
}
