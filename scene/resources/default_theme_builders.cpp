/*
 * Turns image arrays and unscaled numbers into textures, style boxes and constants at the scale of
 * the fill under way. Style boxes and icons both get their pixels from _texture_at_scale, but only
 * make_stylebox goes through the cache that lives between the begin and end calls. The helpers
 * read default_theme_scale when they are called, so it has to be set before them, and a finished
 * box keeps the sizes it was given.
 */
#include "scene/resources/default_theme_builders.h"

#include "core/templates/map.h"
#include "scene/resources/texture_image.h"

float default_theme_scale = 1.0f;

// Present only while a fill runs.
static Map<const uint8_t *, Ref<ImageTexture>> *tex_cache = nullptr;

void default_theme_begin_cache() {
	// Begin and end must pair up: a second begin would overwrite the only pointer to the first
	// map.
	tex_cache = memnew((Map<const uint8_t *, Ref<ImageTexture>>));
}

void default_theme_end_cache() {
	memdelete(tex_cache);
	tex_cache = nullptr;
}

// The theme image rule: decoded as is at scale 1; above it doubled by hq2x
// (then resized bilinearly unless the scale is exactly 2); below it resized
// bilinearly. Sizes come from the decoded size, products truncated.
static Ref<ImageTexture> _texture_at_scale(const uint8_t *p_image) {
	Ref<ImageTexture> texture;
	texture.instance();
	Ref<Image> img = memnew(Image(p_image, -1)); // no length: the decoder stops at the stream's end
	const float scale = default_theme_scale;
	// Read before hq2x doubles the image, so the resize works from the decoded size: 15 pixels at
	// scale 1.5 are doubled to 30, then brought down to int(22.5) = 22.
	const int w = img->get_width();
	const int h = img->get_height();
	if (scale > 1) {
		img->convert(Image::FORMAT_RGBA8);
		img->expand_x2_hq2x();
		if (scale != 2.0f) {
			img->resize(int(w * scale), int(h * scale), Image::INTERPOLATE_BILINEAR);
		}
	} else if (scale < 1) {
		img->convert(Image::FORMAT_RGBA8);
		img->resize(int(w * scale), int(h * scale), Image::INTERPOLATE_BILINEAR);
	}
	texture->create_from_image(img, ImageTexture::FLAG_FILTER);
	return texture;
}

Ref<StyleBoxTexture> make_stylebox(const uint8_t *p_image, float p_left, float p_top, float p_right, float p_bottom,
		float p_content_left, float p_content_top, float p_content_right, float p_content_bottom, bool p_draw_center) {
	ERR_FAIL_COND_V_MSG(!tex_cache, Ref<StyleBoxTexture>(), "Theme style boxes are made only while a default theme is filled.");
	Ref<ImageTexture> texture;
	// The key leaves out the scale, so the scale must not change between begin and end, or a box
	// would get a texture of the wrong size.
	if (Map<const uint8_t *, Ref<ImageTexture>>::Element *e = tex_cache->find(p_image)) {
		texture = e->value();
	} else {
		texture = _texture_at_scale(p_image);
		tex_cache->insert(p_image, texture);
	}
	const float scale = default_theme_scale;
	Ref<StyleBoxTexture> style;
	style.instance();
	style->set_texture(texture);
	// Margins grow by the same factor as the pixels, so the cuts stay at the same place in the
	// picture: a margin of 4 at scale 2 is 8 pixels of the doubled image.
	style->set_margin_size(MARGIN_LEFT, p_left * scale);
	style->set_margin_size(MARGIN_RIGHT, p_right * scale);
	style->set_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	style->set_margin_size(MARGIN_TOP, p_top * scale);
	// A -1 becomes -scale: still negative, still not set.
	set_content_margins(style.ptr(), p_content_left, p_content_top, p_content_right, p_content_bottom);
	style->set_draw_center(p_draw_center);
	return style;
}

Ref<StyleBox> make_empty_stylebox(float p_left, float p_top, float p_right, float p_bottom) {
	Ref<StyleBoxEmpty> style;
	style.instance();
	set_content_margins(style.ptr(), p_left, p_top, p_right, p_bottom);
	return style;
}

void set_content_margins(StyleBox *p_box, float p_left, float p_top, float p_right, float p_bottom) {
	const float scale = default_theme_scale;
	p_box->set_default_margin(MARGIN_LEFT, p_left * scale);
	p_box->set_default_margin(MARGIN_RIGHT, p_right * scale);
	p_box->set_default_margin(MARGIN_BOTTOM, p_bottom * scale);
	p_box->set_default_margin(MARGIN_TOP, p_top * scale);
}

Ref<StyleBoxTexture> sb_expand(Ref<StyleBoxTexture> p_box, float p_left, float p_top, float p_right, float p_bottom) {
	const float scale = default_theme_scale;
	p_box->set_expand_margin_size(MARGIN_LEFT, p_left * scale);
	p_box->set_expand_margin_size(MARGIN_TOP, p_top * scale);
	p_box->set_expand_margin_size(MARGIN_RIGHT, p_right * scale);
	p_box->set_expand_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	return p_box;
}

Ref<Texture> make_icon(const uint8_t *p_image) {
	// Bypasses the cache, so unlike make_stylebox it needs no running fill.
	return _texture_at_scale(p_image);
}

int scaled(int p_k) {
	// At scale 1.5, 3 gives int(4.5) = 4; at scale 0.5, 1 gives 0.
	return int(p_k * default_theme_scale);
}
