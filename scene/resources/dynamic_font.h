#ifndef QV_DYNAMIC_FONT_H
#define QV_DYNAMIC_FONT_H

// DynamicFont: the Font of text rendered at run time from a font file. It
// draws and measures through sized faces of its DynamicFontData (one for
// the bodies, one more for the outlines when an outline width is set) and
// of each fallback data, asked for by two cache keys; fonts with equal
// settings share their faces and glyph pages. Its own settings are the
// size, the outline width and colour, the page texture flags and four
// extra spacings. Fallbacks are also the properties "fallback/<index>",
// plus one more past the last, which reads as empty and appends when set.
//
// Drawing and measuring treat the spacings differently, and nothing kerns:
// draw_char always adds the char spacing; get_char_size adds it only
// before a following character, and adds the space spacing to spaces.
//
// Every live font is listed process-wide (under a lock), so that a change
// of the oversampling factor refreshes all faces at once.

#include "core/templates/self_list.h"
#include "scene/resources/dynamic_font_data.h"
#include "scene/resources/font.h"

class DynamicFontAtSize;
class Mutex;

class DynamicFont : public Font {
	QVCLASS(DynamicFont, Font);

public:
	enum SpacingType {
		SPACING_TOP,
		SPACING_BOTTOM,
		SPACING_CHAR,
		SPACING_SPACE
	};

private:
	Ref<DynamicFontData> data;
	Ref<DynamicFontAtSize> data_at_size; // the data's face at cache_id
	Ref<DynamicFontAtSize> outline_data_at_size; // at outline_id; null without an outline
	Vector<Ref<DynamicFontData>> fallbacks; // in search order
	Vector<Ref<DynamicFontAtSize>> fallback_data_at_size; // i: fallbacks[i] at cache_id (null for a refused key)
	Vector<Ref<DynamicFontAtSize>> fallback_outline_data_at_size; // i: fallbacks[i] at outline_id; empty without an outline
	DynamicFontData::CacheID cache_id; // body faces' key; outline size always 0
	DynamicFontData::CacheID outline_id; // cache_id plus the outline size
	int spacing_top = 0;
	int spacing_bottom = 0;
	int spacing_char = 0;
	int spacing_space = 0;
	Color outline_color = Color(1, 1, 1, 1);
	SelfList<DynamicFont> font_list; // place in dynamic_fonts

	static Mutex *dynamic_font_mutex; // guards dynamic_fonts; null outside the scene types' life
	static SelfList<DynamicFont>::List *dynamic_fonts; // every live font, newest first; null likewise

	// Rebuilds every face from the keys and data; refuses a size of 0.
	void _reload_cache();
	Ref<DynamicFontAtSize> _face_of(const Ref<DynamicFontData> &p_data, DynamicFontData::CacheID p_id) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void set_font_data(const Ref<DynamicFontData> &p_data);
	Ref<DynamicFontData> get_font_data() const { return data; }
	// Stored in 16 bits, unchecked; 0 keeps the old faces (reported).
	void set_size(int p_size);
	int get_size() const { return cache_id.size; }
	// 0..255.
	void set_outline_size(int p_size);
	int get_outline_size() const { return outline_id.outline_size; }
	void set_outline_color(const Color &p_color);
	Color get_outline_color() const { return outline_color; }
	void set_use_mipmaps(bool p_enable);
	bool get_use_mipmaps() const { return cache_id.mipmaps; }
	void set_use_filter(bool p_enable);
	bool get_use_filter() const { return cache_id.filter; }
	// Any other type stores nothing; "changed" is emitted in every case.
	void set_spacing(int p_type, int p_value);
	int get_spacing(int p_type) const;

	void add_fallback(const Ref<DynamicFontData> &p_data);
	void set_fallback(int p_idx, const Ref<DynamicFontData> &p_data);
	Ref<DynamicFontData> get_fallback(int p_idx) const;
	void remove_fallback(int p_idx);
	int get_fallback_count() const { return fallbacks.size(); }

	// The main face's characters, then each fallback's new ones.
	String get_available_chars() const;

	float get_height() const override;
	float get_ascent() const override;
	float get_descent() const override;
	// Stamped by every setting, fallback and face change: a face's records
	// never change once made, except when the face reloads (oversampling).
	uint64_t get_advances_version() const override { return _own_advances_stamp(); }
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;
	bool is_distance_field_hint() const override { return false; }
	bool has_outline() const override { return outline_id.outline_size > 0; }
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const override;

	// Refreshes the faces of every listed font for the current factor
	// (DynamicFontAtSize::font_oversampling) and emits "changed" on each
	// font that has font data, after the list's lock is let go.
	static void update_oversampling();
	// The process-wide list and its lock (scene type registration).
	static void initialize_dynamic_fonts();
	static void finish_dynamic_fonts();

	DynamicFont();
	~DynamicFont() override;
};

#endif // QV_DYNAMIC_FONT_H
