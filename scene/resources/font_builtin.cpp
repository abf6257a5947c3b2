#include "scene/resources/font_builtin.h"

#include "scene/resources/texture_image.h"

// The byte length of the PNG stream at p_png: the signature, then chunks
// (length, type, data, CRC) up to IEND. Only the engine's own tables are
// measured, so the stream is known to be whole.
static int _png_stream_length(const unsigned char *p_png) {
	int pos = 8;
	while (true) {
		const uint32_t len = (uint32_t(p_png[pos]) << 24) | (uint32_t(p_png[pos + 1]) << 16) | (uint32_t(p_png[pos + 2]) << 8) | uint32_t(p_png[pos + 3]);
		const bool end = p_png[pos + 4] == 'I' && p_png[pos + 5] == 'E' && p_png[pos + 6] == 'N' && p_png[pos + 7] == 'D';
		pos += 12 + int(len);
		if (end) {
			return pos;
		}
	}
}

Ref<BitmapFont> make_font(int p_height, int p_ascent, int p_charcount, const int *p_char_rects, int p_kerning_count, const int *p_kernings, int p_w, int p_h, const unsigned char *p_img) {
	Ref<BitmapFont> font;
	font.instance();
	Ref<Image> image = memnew(Image(p_img, _png_stream_length(p_img)));
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(image, Texture::FLAGS_DEFAULT);
	font->add_texture(tex);
	for (int i = 0; i < p_charcount; i++) {
		const int *c = &p_char_rects[i * 8];
		// The record keeps the vertical offset before the horizontal one.
		font->add_char(CharType(c[0]), 0, Rect2(c[1], c[2], c[3], c[4]), Vector2(c[6], c[5]), c[7]);
	}
	font->set_height(p_height);
	font->set_ascent(p_ascent);
	return font;
}
