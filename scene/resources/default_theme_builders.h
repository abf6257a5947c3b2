#ifndef QV_DEFAULT_THEME_BUILDERS_H
#define QV_DEFAULT_THEME_BUILDERS_H

// What the default theme's fill steps share: the builders of its style
// boxes and icons, which read the scale of the fill under way, and the
// objects made early that several control types hold.

#include "scene/resources/theme.h"

#include <cstdint>

// The scale of the fill under way; set first by fill_default_theme, never
// restored (it keeps the last fill's value).
extern float default_theme_scale;

// Starts and ends the texture cache of a fill: style boxes made from one
// image array in one fill share one texture (keyed by the array's address,
// so two arrays of equal content stay apart).
void default_theme_begin_cache();
void default_theme_end_cache();

// A nine-patch box over the image: texture margins, then content margins
// (-1: not set), each times the scale. Only valid while a fill runs.
Ref<StyleBoxTexture> make_stylebox(const uint8_t *p_image, float p_left, float p_top, float p_right, float p_bottom,
		float p_content_left = -1, float p_content_top = -1, float p_content_right = -1, float p_content_bottom = -1, bool p_draw_center = true);
// An empty box with these content margins times the scale.
Ref<StyleBox> make_empty_stylebox(float p_left = -1, float p_top = -1, float p_right = -1, float p_bottom = -1);
// Sets the box's content margins times the scale.
void set_content_margins(StyleBox *p_box, float p_left, float p_top, float p_right, float p_bottom);
// Sets the box's expand margins times the scale; returns the same box.
Ref<StyleBoxTexture> sb_expand(Ref<StyleBoxTexture> p_box, float p_left, float p_top, float p_right, float p_bottom);
// A texture of its own from the image, whatever was made before.
Ref<Texture> make_icon(const uint8_t *p_image);
// k times the scale, truncated toward zero.
int scaled(int p_k);

// The text colours of several control types.
const Color THEME_TEXT = Color(0.88, 0.88, 0.88, 1);
const Color THEME_TEXT_DISABLED = Color(0.9, 0.9, 0.9, 0.2);

// The objects of the fill that several control types hold.
struct DefaultThemeShared {
	Ref<Font> default_font;
	Ref<Font> large_font;
	Ref<StyleBoxTexture> focus; // content margins become 4 at the CheckBox step
	Ref<StyleBoxTexture> button_normal;
	Ref<StyleBoxTexture> button_pressed;
	Ref<StyleBoxTexture> button_hover;
	Ref<StyleBoxTexture> button_disabled;
	Ref<StyleBoxTexture> button_focus;
};

// The fill's steps, in the order they run.
void fill_default_theme_buttons(Theme &p_theme, DefaultThemeShared &p_shared);
void fill_default_theme_ranges(Theme &p_theme, DefaultThemeShared &p_shared);
void fill_default_theme_windows(Theme &p_theme, DefaultThemeShared &p_shared);
void fill_default_theme_lists(Theme &p_theme, DefaultThemeShared &p_shared);
void fill_default_theme_pickers(Theme &p_theme, DefaultThemeShared &p_shared);

#endif // QV_DEFAULT_THEME_BUILDERS_H
