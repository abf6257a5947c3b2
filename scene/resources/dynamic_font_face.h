#ifndef QV_DYNAMIC_FONT_FACE_H
#define QV_DYNAMIC_FONT_FACE_H

// DynamicFontAtSize: one font file opened through FreeType at one key of
// DynamicFontData (pixel size, outline width, page texture flags), with its
// own FreeType library instance (faces share no FreeType state) and its
// glyph cache: each character asked for is rasterised once (the stroked
// outline for an outline face), packed into a glyph page and remembered,
// found or not; nothing is evicted.
//
// Glyphs are rasterised at size x oversampling pixels and every length
// taken from FreeType is divided by the oversampling (and scaled by a
// colour strike's scale) before it is kept, so text keeps its size on the
// canvas while its texels get finer.
//
// Threads: rasterising into a face is serialised by its lock; loading,
// refreshing and destruction run on the thread that builds fonts (main).
// A new glyph sends its whole page to the page's texture at once.

#include "core/base/thread_safe.h"
#include "core/object/reference.h"
#include "core/templates/hash_map.h"
#include "core/templates/pair.h"
#include "core/math/rect2.h"
#include "scene/resources/dynamic_font_data.h"
#include "scene/resources/dynamic_font_pages.h"

typedef struct FT_LibraryRec_ *FT_Library;
typedef struct FT_FaceRec_ *FT_Face;
struct FT_StreamRec_;
struct FT_Bitmap_;

class DynamicFontAtSize : public Reference {
	QVCLASS(DynamicFontAtSize, Reference);

public:
	struct Character {
		bool found = false;
		int texture_idx = -1; // page of the glyph; -1: no image
		Rect2 rect; // the glyph's pixels in its page
		Size2 draw_size; // on the canvas
		float v_align = 0; // from the line top to the glyph's top
		float h_align = 0; // from the pen to the glyph's left
		float advance = 0;

		static Character not_found() { return Character(); }
	};

	// The factor for faces built or refreshed from now on; the scene tree
	// sets it from the stretch settings.
	static float font_oversampling;

private:
	QV_THREAD_SAFE_CLASS

	FT_Library library = nullptr; // own instance; set while loaded
	FT_Face face = nullptr;
	FT_StreamRec_ *stream = nullptr; // where FreeType reads the file; lives with the face
	float ascent = 1.0f;
	float descent = 1.0f;
	float rect_margin = 1.0f; // empty border around each glyph in its page
	float oversampling = 1.0f; // the factor this face was loaded with
	float scale_color_font = 1.0f; // colour strike to wanted size; 1 for scalable faces
	uint32_t texture_flags = 0; // of the glyph pages
	bool valid = false; // the face opened
	DynamicFontPages textures;
	HashMap<CharType, Character> char_map; // every character asked for
	Ref<DynamicFontData> font;
	DynamicFontData::CacheID id;

	friend class DynamicFontData;
	friend class DynamicFont;

	Error _load();
	void _release_face();
	Character _make_outline_char(CharType p_char);
	Character _bitmap_to_character(const FT_Bitmap_ &p_bitmap, int p_yofs, int p_xofs, float p_advance);

protected:
	static void _bind_methods();

public:
	bool is_loaded() const { return valid; }
	float get_height() const { return ascent + descent; }
	float get_ascent() const { return ascent; }
	float get_descent() const { return descent; }
	float get_oversampling() const { return oversampling; }
	bool has_color() const;
	const DynamicFontPages &get_pages() const { return textures; }

	// Makes sure p_char has a record (found or not).
	void _cache_char(CharType p_char);
	// The record to use for p_char and the face whose pages hold it: this
	// face's, else the first loaded fallback that has it, else this face's
	// U+FFFD. _cache_char(p_char) must have run on this face.
	Pair<const Character *, DynamicFontAtSize *> _find_char_with_font(CharType p_char, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks);
	// The advance of a character this face has no record of, from a fresh
	// load and render (nothing is cached or placed); 0 when that fails.
	float _uncached_advance(CharType p_char);
	// Loads again at font_oversampling when that changed (loaded faces only).
	void update_oversampling();
	// Every character code the face maps, ascending.
	String get_available_chars() const;

	DynamicFontAtSize();
	~DynamicFontAtSize() override;
};

#endif // QV_DYNAMIC_FONT_FACE_H
