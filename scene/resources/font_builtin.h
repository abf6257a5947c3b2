#ifndef QV_FONT_BUILTIN_H
#define QV_FONT_BUILTIN_H

// The two bitmap fonts the engine carries, so every control can draw text
// before any font resource loads: low resolution (line height 14, ascent 11)
// and high resolution (25, 19). Each is three constant tables, drawn at
// build time from DejaVu Sans by tools/font_art (its licence notice is in
// the generated source and beside the tool): the atlas, a whole PNG file
// (white glyphs shaped by alpha); 191 glyph records of 8 ints (character,
// x, y, width, height, vertical offset, horizontal offset, advance) for
// U+0020-007E and U+00A0-00FF; and one kerning record of zeros.
//
// make_font turns one set into a BitmapFont; the default theme builds its
// font with it.

#include "scene/resources/font.h"

extern const unsigned char _lodpi_font_img_data[];
extern const int _lodpi_font_charrects[];
extern const int _lodpi_font_kerning_pairs[];
extern const unsigned char _hidpi_font_img_data[];
extern const int _hidpi_font_charrects[];
extern const int _hidpi_font_kerning_pairs[];

// A new BitmapFont of one page: the atlas at p_img (a PNG stream, read to
// its end), p_charcount glyph records from p_char_rects, then the height
// and ascent. The kerning table, p_w and p_h are not read: the built-in
// fonts have no kerning pairs.
Ref<BitmapFont> make_font(int p_height, int p_ascent, int p_charcount, const int *p_char_rects, int p_kerning_count, const int *p_kernings, int p_w, int p_h, const unsigned char *p_img);

#endif // QV_FONT_BUILTIN_H
