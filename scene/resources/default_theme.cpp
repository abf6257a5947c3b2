/*
 * Runs one fill from start to finish and installs the result. The scale and the texture cache are
 * set up, five steps write their items into the theme and pass shared boxes on through one local
 * struct, and the fallback icon and box follow while the cache still exists. make_default_theme
 * wraps this with a new theme and a font; clear_default_theme hands the same setters null
 * references.
 */
#include "scene/resources/default_theme.h"

#include "default_theme_images.gen.h"
#include "scene/resources/default_theme_builders.h"
#include "scene/resources/font_builtin.h"

// The built-in bitmap font of the density.
static Ref<Font> _builtin_font(bool p_hidpi) {
	if (p_hidpi) {
		return make_font(25, 19, 191, _hidpi_font_charrects, 1, _hidpi_font_kerning_pairs, 256, 512, _hidpi_font_img_data);
	}
	return make_font(14, 11, 191, _lodpi_font_charrects, 1, _lodpi_font_kerning_pairs, 128, 256, _lodpi_font_img_data);
}

void fill_default_theme(Ref<Theme> &p_theme, const Ref<Font> &p_default_font, const Ref<Font> &p_large_font, Ref<Texture> &r_default_icon, Ref<StyleBox> &r_default_style, float p_scale) {
	default_theme_scale = p_scale;
	default_theme_begin_cache();
	DefaultThemeShared shared;
	shared.default_font = p_default_font;
	shared.large_font = p_large_font;
	Theme &theme = *p_theme.ptr();
	// Has to be the first step: it makes the focus and button boxes in shared that the lists step
	// registers again.
	fill_default_theme_buttons(theme, shared);
	fill_default_theme_ranges(theme, shared);
	fill_default_theme_windows(theme, shared);
	fill_default_theme_lists(theme, shared);
	fill_default_theme_pickers(theme, shared);
	// The error image is fully transparent: a missing icon or box shows nothing.
	r_default_icon = make_icon(error_icon_png);
	// Must stay ahead of default_theme_end_cache, after which make_stylebox fails and returns a
	// null box.
	r_default_style = make_stylebox(error_icon_png, 2, 2, 2, 2, -1, -1, -1, -1, true);
	default_theme_end_cache();
}

void make_default_theme(bool p_hidpi, Ref<Font> p_font) {
	Ref<Theme> theme;
	theme.instance();
	const Ref<Font> font = p_font.is_valid() ? p_font : _builtin_font(p_hidpi);
	Ref<Texture> icon;
	Ref<StyleBox> style;
	// The scale follows the density also when the project gave the font.
	fill_default_theme(theme, font, font, icon, style, p_hidpi ? 2.0f : 1.0f);
	Theme::set_default(theme);
	Theme::set_default_icon(icon);
	Theme::set_default_style(style);
	Theme::set_default_font(font);
}

void clear_default_theme() {
	Theme::set_project_default(Ref<Theme>());
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
}
