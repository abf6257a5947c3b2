/*
 * Opens a font with FreeType, rasterises characters on demand and keeps a record of each with its
 * place in a glyph page. _load must succeed first; then _cache_char renders a character, plain or
 * stroked, and _bitmap_to_character copies the pixels into a page and converts the measures to
 * canvas units. _find_char_with_font reads those records and goes on to fallback faces and U+FFFD.
 * A change of oversampling throws away pages and records together and loads again, since records
 * refer to pages by index.
 */
#include "scene/resources/dynamic_font_face.h"

#include "core/io/file_access.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "scene/resources/texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <climits>
#include <cmath>
#include <cstring>

float DynamicFontAtSize::font_oversampling = 1.0f;

namespace {

// FreeType's reads through the engine's file access. A count of 0 is a
// seek only.
unsigned long _ft_stream_io(FT_Stream p_stream, unsigned long p_offset, unsigned char *p_buffer, unsigned long p_count) {
	FileAccess *f = static_cast<FileAccess *>(p_stream->descriptor.pointer);
	if (f->get_position() != p_offset) {
		f->seek(p_offset);
	}
	if (p_count == 0) {
		return 0;
	}
	// get_buffer takes an int, so a larger request is cut to INT_MAX. The count returned is what
	// was really read, which is how FreeType notices a short read.
	const int read = f->get_buffer(p_buffer, int(MIN(p_count, (unsigned long)INT_MAX)));
	return read > 0 ? (unsigned long)read : 0;
}

// FreeType closes the stream when it is done with the face (also when
// opening it failed), so the face never closes the file itself.
void _ft_stream_close(FT_Stream p_stream) {
	FileAccess *f = static_cast<FileAccess *>(p_stream->descriptor.pointer);
	f->close();
	memdelete(f);
}

int _load_hinting_flags(DynamicFontData::Hinting p_hinting) {
	switch (p_hinting) {
		case DynamicFontData::HINTING_NONE:
			return FT_LOAD_NO_HINTING;
		case DynamicFontData::HINTING_LIGHT:
			return FT_LOAD_TARGET_LIGHT;
		default:
			return FT_LOAD_TARGET_NORMAL;
	}
}

} // namespace

void DynamicFontAtSize::_bind_methods() {
}

DynamicFontAtSize::DynamicFontAtSize() {
	// The factor is copied, not read live, so that update_oversampling can tell whether this face
	// is out of date.
	oversampling = font_oversampling;
	stream = memnew(FT_StreamRec);
	memset(stream, 0, sizeof(FT_StreamRec));
}

DynamicFontAtSize::~DynamicFontAtSize() {
	// FreeType must go first, because closing the face calls back through stream, which is freed
	// last. The cache entry is erased while font still holds its reference; after unref the data
	// may be gone.
	_release_face();
	if (font.is_valid()) {
		font->size_cache.erase(id);
	}
	font.unref();
	memdelete(stream);
}

void DynamicFontAtSize::_release_face() {
	if (library) {
		FT_Done_FreeType(library); // closes the face and, through the stream, the file
	}
	library = nullptr;
	face = nullptr;
}

bool DynamicFontAtSize::has_color() const {
	return face && FT_HAS_COLOR(face);
}

// Needs font and id set. Each failure after the library starts releases it again and leaves valid
// false, which the other methods test before they touch the face.
Error DynamicFontAtSize::_load() {
	// A factor that is no positive number would give infinite metrics.
	if (!(oversampling > 0) || !std::isfinite(oversampling)) {
		oversampling = 1.0f;
	}
	int error = FT_Init_FreeType(&library);
	ERR_FAIL_COND_V(error != 0, ERR_CANT_CREATE);

	FT_Open_Args fargs;
	memset(&fargs, 0, sizeof(fargs));
	memset(stream, 0, sizeof(FT_StreamRec));
	// A memory buffer wins over the path. It gets no close callback, since the data does not own
	// it.
	if (!font->font_buffer && font->font_path != String()) {
		FileAccess *f = FileAccess::open(font->font_path, FileAccess::READ);
		if (!f) {
			_release_face();
			ERR_FAIL_V(ERR_CANT_OPEN);
		}
		stream->base = nullptr;
		stream->size = (unsigned long)f->get_len();
		stream->pos = 0;
		stream->descriptor.pointer = f;
		stream->read = _ft_stream_io;
		stream->close = _ft_stream_close;
		fargs.flags = FT_OPEN_STREAM;
		fargs.stream = stream;
		error = FT_Open_Face(library, &fargs, 0, &face);
	} else if (font->font_buffer) {
		stream->base = const_cast<unsigned char *>(font->font_buffer);
		stream->size = (unsigned long)font->font_buffer_size;
		stream->pos = 0;
		fargs.flags = FT_OPEN_MEMORY;
		fargs.memory_base = font->font_buffer;
		fargs.memory_size = font->font_buffer_size;
		fargs.stream = stream;
		error = FT_Open_Face(library, &fargs, 0, &face);
	} else {
		_release_face();
		ERR_FAIL_V(ERR_UNCONFIGURED);
	}
	if (error) {
		// An unknown format and every other refusal alike.
		_release_face();
		ERR_FAIL_V(ERR_FILE_CANT_OPEN);
	}

	const int size = int(id.size);
	int strike = -1;
	if (FT_HAS_COLOR(face)) {
		// The strike whose width is nearest the wanted size, the first on a
		// tie; a strike of no width could not be scaled from.
		int best_diff = INT_MAX;
		for (int i = 0; i < face->num_fixed_sizes; i++) {
			const int width = face->available_sizes[i].width;
			const int diff = ABS(size - width);
			if (width > 0 && diff < best_diff) {
				best_diff = diff;
				strike = i;
			}
		}
	}
	if (strike >= 0) {
		// Strikes cannot be rendered at other sizes, so the difference is made up by scaling. Size
		// 32 at oversampling 2 with a strike 128 wide gives 64 / 128 = 0.5; a full-width glyph
		// then draws at 128 * 0.5 / 2 = 32.
		scale_color_font = float(size * oversampling) / face->available_sizes[strike].width;
		FT_Select_Size(face, strike);
	} else {
		// The product is truncated to whole pixels: size 15 at oversampling 1.5 is 22.5 and loads
		// at 22. A width of 0 means the same as the height.
		FT_Set_Pixel_Sizes(face, 0, FT_UInt(size * oversampling));
	}
	// FreeType's metrics are in 1/64 pixel, and its descender is negative below the baseline,
	// hence the sign change. A descender of -256 at oversampling 2 becomes 4 / 2 = 2.
	ascent = float((face->size->metrics.ascender / 64.0) / oversampling * scale_color_font);
	descent = float((-face->size->metrics.descender / 64.0) / oversampling * scale_color_font);
	texture_flags = 0;
	if (id.mipmaps) {
		texture_flags |= Texture::FLAG_MIPMAPS;
	}
	if (id.filter) {
		texture_flags |= Texture::FLAG_FILTER;
	}
	valid = true;
	return OK;
}

void DynamicFontAtSize::_cache_char(CharType p_char) {
	QV_THREAD_SAFE_METHOD
	if (!valid || char_map.has(p_char)) {
		return;
	}
	if (FT_Get_Char_Index(face, FT_ULong(p_char)) == 0) {
		// Glyph 0 is the font's "missing" box. Recording the character as not found, rather than
		// drawing the box, lets the search go on to the fallbacks.
		char_map[p_char] = Character::not_found();
		return;
	}
	int flags;
	if (FT_HAS_COLOR(face)) {
		flags = FT_LOAD_COLOR;
	} else {
		flags = _load_hinting_flags(font->hinting) | (font->force_autohint ? FT_LOAD_FORCE_AUTOHINT : 0);
	}
	if (FT_Load_Char(face, FT_ULong(p_char), flags)) {
		char_map[p_char] = Character::not_found();
		return;
	}
	Character ch = Character::not_found();
	// FreeType's calls return 0 on success. If rendering fails, ch stays not found and is stored
	// below all the same, so the character is not tried again until a reload.
	if (int(id.outline_size) > 0) {
		ch = _make_outline_char(p_char);
	} else if (!FT_Render_Glyph(face->glyph, font->antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO)) {
		const FT_GlyphSlot slot = face->glyph;
		ch = _bitmap_to_character(slot->bitmap, slot->bitmap_top, slot->bitmap_left, slot->advance.x / 64.0);
	}
	char_map[p_char] = ch;
}

DynamicFontAtSize::Character DynamicFontAtSize::_make_outline_char(CharType p_char) {
	Character ret = Character::not_found();
	// The stroker works on outlines, so the glyph is loaded again without embedded bitmaps,
	// replacing what _cache_char had put in the slot.
	if (FT_Load_Char(face, FT_ULong(p_char), FT_LOAD_NO_BITMAP | (font->force_autohint ? FT_LOAD_FORCE_AUTOHINT : 0))) {
		return ret;
	}
	FT_Stroker stroker;
	if (FT_Stroker_New(library, &stroker)) {
		return ret;
	}
	// The outline width in oversampled pixels, as a 26.6 radius.
	const FT_Fixed radius = FT_Fixed(float(int(id.outline_size) * oversampling) * 64.0);
	// An outline size of 2 at oversampling 1.5 gives a radius of 2 * 1.5 * 64 = 192, that is 3
	// texels on each side of the contour.
	FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND, 0);
	FT_Glyph glyph = nullptr;
	// The final 1 in the stroke and bitmap calls makes each free the glyph it replaces, so
	// whichever step fails there is at most one glyph left to release.
	if (!FT_Get_Glyph(face->glyph, &glyph) && !FT_Glyph_Stroke(&glyph, stroker, 1) &&
			!FT_Glyph_To_Bitmap(&glyph, font->antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO, nullptr, 1)) {
		const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
		// A standalone glyph's advance is in 16.16 fixed point, unlike the slot's 26.6 in
		// _cache_char, hence 65536 instead of 64.
		ret = _bitmap_to_character(bitmap->bitmap, bitmap->top, bitmap->left, glyph->advance.x / 65536.0);
	}
	if (glyph) {
		FT_Done_Glyph(glyph);
	}
	FT_Stroker_Done(stroker);
	return ret;
}

DynamicFontAtSize::Character DynamicFontAtSize::_bitmap_to_character(const FT_Bitmap &p_bitmap, int p_yofs, int p_xofs, float p_advance) {
	const int w = int(p_bitmap.width);
	const int h = int(p_bitmap.rows);
	const int mw = int(w + rect_margin * 2);
	const int mh = int(h + rect_margin * 2);
	ERR_FAIL_COND_V(mw > 4096, Character::not_found());
	ERR_FAIL_COND_V(mh > 4096, Character::not_found());
	// Rows that run upwards are not what the renderers give; refused rather
	// than read before the buffer.
	ERR_FAIL_COND_V(p_bitmap.pitch < 0, Character::not_found());

	const int color_size = p_bitmap.pixel_mode == FT_PIXEL_MODE_BGRA ? 4 : 2;
	const Image::Format require_format = color_size == 4 ? Image::FORMAT_RGBA8 : Image::FORMAT_LA8;
	// A new page holds about 64 glyphs of the full oversampled size.
	const float side = int(id.size) * oversampling * 8;
	// Size 20 at oversampling 2 asks for 20 * 2 * 8 = 320, and size 12 at 1 gives 96, which is
	// raised to 256.
	const int side_hint = side > 256 ? int(side) : 256;
	const DynamicFontPages::Place tex_pos = textures.find_place(require_format, mw, mh, side_hint, texture_flags | Texture::FLAG_VIDEO_SURFACE);
	ERR_FAIL_COND_V(tex_pos.index < 0, Character::not_found());

	DynamicFontPages::CharTexture &tex = textures.page(tex_pos.index);
	{
		PoolVector<uint8_t>::Write wr = tex.imgdata.write();
		uint8_t *dst = wr.ptr();
		const int buffer_size = tex.imgdata.size();
		// A space has no pixels, so nothing is copied, yet it still gets a 2 x 2 box of margins
		// and a found record that carries its advance.
		for (int i = 0; i < h; i++) {
			const uint8_t *row = p_bitmap.buffer + size_t(i) * p_bitmap.pitch;
			for (int j = 0; j < w; j++) {
				// With side 256, a box at (5, 0) and two bytes per pixel, the first texel lands at
				// (1 * 256 + 5 + 1) * 2 = 524. rect_margin makes this float arithmetic, exact
				// while texel indices stay below 2^24, as they do for sides up to 4096.
				const int ofs = int(((i + tex_pos.y + rect_margin) * tex.texture_side + j + tex_pos.x + rect_margin) * color_size);
				ERR_FAIL_COND_V(ofs >= buffer_size, Character::not_found());
				switch (p_bitmap.pixel_mode) {
					case FT_PIXEL_MODE_MONO: {
						// One-bit rows are packed from the high bit down: column 10 is byte 1,
						// shifted right by 5.
						const bool set = (row[j >> 3] >> (7 - (j % 8))) & 1;
						dst[ofs + 0] = 255;
						dst[ofs + 1] = set ? 255 : 0;
					} break;
					case FT_PIXEL_MODE_GRAY:
						dst[ofs + 0] = 255;
						dst[ofs + 1] = row[j];
						break;
					case FT_PIXEL_MODE_BGRA: {
						const uint8_t *bgra = row + j * 4;
						dst[ofs + 0] = bgra[2];
						dst[ofs + 1] = bgra[1];
						dst[ofs + 2] = bgra[0];
						dst[ofs + 3] = bgra[3];
					} break;
					default:
						ERR_FAIL_V(Character::not_found());
				}
			}
		}
	}
	// Room is taken only once the pixels are in, so a glyph refused in the loop leaves its place
	// free. The block above has ended write access before the upload reads the page.
	textures.reserve(tex_pos, mw, mh);
	textures.upload_dirty(); // the whole page, with the new glyph

	Character chr;
	chr.found = true;
	chr.texture_idx = tex_pos.index;
	chr.rect = Rect2(tex_pos.x + rect_margin, tex_pos.y + rect_margin, w, h);
	chr.draw_size = Size2(w, h) * scale_color_font / oversampling;
	// ascent is already in canvas units, so only the bitmap's top is converted: ascent 12 with a
	// top of 20 at oversampling 2 puts the glyph 2 below the line top.
	chr.v_align = ascent - p_yofs * scale_color_font / oversampling;
	chr.h_align = p_xofs * scale_color_font / oversampling;
	chr.advance = p_advance * scale_color_font / oversampling;
	return chr;
}

// The returned pointer leads into a face's char_map, which update_oversampling clears, so it must
// not be kept across a refresh.
Pair<const DynamicFontAtSize::Character *, DynamicFontAtSize *> DynamicFontAtSize::_find_char_with_font(CharType p_char, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) {
	const Character *chr = char_map.find_value(p_char);
	ERR_FAIL_COND_V(!chr, (Pair<const Character *, DynamicFontAtSize *>(NULL, NULL)));
	if (chr->found) {
		return Pair<const Character *, DynamicFontAtSize *>(chr, this);
	}
	for (int i = 0; i < p_fallbacks.size(); i++) {
		DynamicFontAtSize *fb = p_fallbacks[i].ptr();
		if (!fb || !fb->valid) {
			continue;
		}
		// Fallbacks rasterise lazily: one is asked only when this face and the loaded ones before
		// it lack the character.
		fb->_cache_char(p_char);
		const Character *fallback_chr = fb->char_map.find_value(p_char);
		ERR_CONTINUE(!fallback_chr);
		if (fallback_chr->found) {
			return Pair<const Character *, DynamicFontAtSize *>(fallback_chr, fb);
		}
	}
	// The replacement character is looked for in this face only.
	_cache_char(0xFFFD);
	// This record may itself be not found; the caller then gets a non-null record with no page and
	// an advance of 0.
	chr = char_map.find_value(0xFFFD);
	ERR_FAIL_COND_V(!chr, (Pair<const Character *, DynamicFontAtSize *>(NULL, NULL)));
	return Pair<const Character *, DynamicFontAtSize *>(chr, this);
}

float DynamicFontAtSize::_uncached_advance(CharType p_char) {
	// The lock is needed although nothing is stored, because loading overwrites the face's single
	// glyph slot, which _cache_char may be using.
	QV_THREAD_SAFE_METHOD
	if (!valid || FT_Load_Char(face, FT_ULong(p_char), FT_HAS_COLOR(face) ? FT_LOAD_COLOR : FT_LOAD_DEFAULT) ||
			FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
		return 0;
	}
	return float(face->glyph->advance.x / 64.0 * scale_color_font / oversampling);
}

void DynamicFontAtSize::update_oversampling() {
	if (oversampling == font_oversampling || !valid) {
		return;
	}
	// The new factor must be set before _load, which sizes the face by it. If the reload fails,
	// valid stays false and later calls return early, so the face remains unloaded.
	_release_face();
	textures.clear();
	char_map.clear();
	oversampling = font_oversampling;
	valid = false;
	_load();
}

String DynamicFontAtSize::get_available_chars() const {
	String chars;
	if (!face) {
		return chars;
	}
	FT_UInt gindex;
	FT_ULong charcode = FT_Get_First_Char(face, &gindex);
	// The end is marked by glyph index 0, not by code 0, which a font may map and which is left
	// out of the result.
	while (gindex != 0) {
		if (charcode != 0) {
			chars += CharType(charcode);
		}
		charcode = FT_Get_Next_Char(face, charcode, &gindex);
	}
	return chars;
}
