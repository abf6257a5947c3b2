/*
 * Passes the theme builder a null font reference; no X11 header is included here.
 */
#include "tests/platform/x11/x11_default_theme.h"

#include "scene/resources/default_theme.h"

void x11_make_default_theme() {
	make_default_theme(false, Ref<Font>());
}

void x11_clear_default_theme() {
	clear_default_theme();
}
