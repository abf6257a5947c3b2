#ifndef QV_DEFAULT_THEME_H
#define QV_DEFAULT_THEME_H

// The built-in default theme: the look every control falls back on when no
// theme of its own, of its owners or of the project has an item. Built once
// at start-up from the images compiled into the engine, at scale 1 or, for
// high-density screens, 2 (margins, images and the constants marked as
// scaled grow with it; colours and fonts never do).

#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

// Builds the theme for the density with p_font (or, when it is null, the
// built-in bitmap font of that density) as its default and large font, and
// installs it with its default icon, style box and font.
void make_default_theme(bool p_hidpi, Ref<Font> p_font);

// Sets every default item on p_theme at p_scale (any positive value); on
// return r_default_icon and r_default_style hold the fallback icon and style
// box. One fill at a time: the fill's scale and texture cache are
// process-wide.
void fill_default_theme(Ref<Theme> &p_theme, const Ref<Font> &p_default_font, const Ref<Font> &p_large_font, Ref<Texture> &r_default_icon, Ref<StyleBox> &r_default_style, float p_scale);

// Empties the project theme, the default theme, the default icon and style
// box, then the default font, in this order (shutdown).
void clear_default_theme();

#endif // QV_DEFAULT_THEME_H
