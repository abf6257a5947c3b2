#ifndef QV_FONT_TYPES_H
#define QV_FONT_TYPES_H

// The font classes and formats at scene start-up: Font, BitmapFont with the
// BMFont loader (first in the loader list), DynamicFontData and DynamicFont
// with the ".ttf"/".otf" loader (last), then the list of live dynamic fonts.
// Unregistration removes both loaders and ends the list.

void register_font_types();
void unregister_font_types();

#endif // QV_FONT_TYPES_H
