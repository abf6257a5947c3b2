#ifndef QV_X11_DEFAULT_THEME_H
#define QV_X11_DEFAULT_THEME_H

// The built-in default theme for the X11 suites, which make a rendering
// server of their own per test: its textures live in the server they were
// made in, so each suite builds the theme anew and releases it before its
// server goes. Behind plain functions because the X11 headers' `Font`
// typedef clashes with the engine's font class.

void x11_make_default_theme();
void x11_clear_default_theme();

#endif // QV_X11_DEFAULT_THEME_H
