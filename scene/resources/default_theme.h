#ifndef QV_DEFAULT_THEME_H
#define QV_DEFAULT_THEME_H

// The built-in default theme: the look every control falls back on.
//
// STAND-IN until the default theme is built: only the tooltip's items
// (the panel's box, the label's font, colours and shadow offsets), the box
// a flat one standing in for the tooltip image; no built-in font (a null
// font leaves text undrawn and sized zero).

#include "scene/resources/font.h"

// Builds the theme (margins doubled when p_hidpi) and installs it as the
// default theme, with p_font as the default font and an empty box as the
// fallback style box.
void make_default_theme(bool p_hidpi, const Ref<Font> &p_font);
// Releases the default and project themes, the default font and box.
void clear_default_theme();

#endif // QV_DEFAULT_THEME_H
