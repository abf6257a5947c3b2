#ifndef QV_DYNAMIC_FONT_PAGES_H
#define QV_DYNAMIC_FONT_PAGES_H

// DynamicFontPages: the glyph pages of one sized face: square images that
// many glyphs share, each with the texture it is drawn from. A glyph's room
// is found by skyline packing: every pixel column keeps the first row no
// glyph uses yet, and a glyph goes where its columns' highest such row is
// lowest, leftmost on ties. Glyphs never touch a page's right edge.
//
// A page whose pixels changed is marked dirty and sent to its texture by
// upload_dirty, which the face runs after each new glyph.
// Pages are never emptied; clear() drops them all. Not locked: the face
// serialises access.

#include "core/classes/image.h"
#include "core/templates/vector.h"
#include "scene/resources/texture_image.h"

class DynamicFontPages {
public:
	struct CharTexture {
		PoolVector<uint8_t> imgdata; // side x side pixels of the page's format, row-major
		int texture_side = 0;
		Image::Format format = Image::FORMAT_LA8; // LA8 (grey and 1-bit glyphs) or RGBA8 (colour glyphs)
		Vector<int> offsets; // per column, the first row no glyph uses yet
		Ref<ImageTexture> texture; // made with the page, so glyphs can name it before the first upload
		bool dirty = false; // imgdata holds glyphs the texture lacks
	};
	// Where a glyph goes: page index (-1: nowhere) and its top-left.
	struct Place {
		int index = -1;
		int x = 0;
		int y = 0;
	};

private:
	Vector<CharTexture> textures;

public:
	int size() const { return textures.size(); }
	const CharTexture &operator[](int p_idx) const { return textures[p_idx]; }
	CharTexture &page(int p_idx) { return textures.write[p_idx]; }

	// Room for a p_mw x p_mh box in a page of p_format; with none, a new
	// page is added, p_side_hint pixels wide at least (then at least the
	// box, a power of two, at most 4096), its texture made with p_flags.
	Place find_place(Image::Format p_format, int p_mw, int p_mh, int p_side_hint, uint32_t p_flags);
	// Marks the columns of a placed box as used down to its bottom.
	void reserve(const Place &p_place, int p_mw, int p_mh);
	// Sends every dirty page to its texture; true when one was sent.
	bool upload_dirty();
	void clear() { textures.resize(0); }
};

DECLARE_RELOCATABLE(DynamicFontPages::CharTexture)

#endif // QV_DYNAMIC_FONT_PAGES_H
