#ifndef QV_FONT_TYPES_H
#define QV_FONT_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The registration entries of the font classes and formats: Font,
// BitmapFont with the BMFont loader (first in the loader list),
// DynamicFontData and DynamicFont with the ".ttf"/".otf" loader (last), and
// the list of live dynamic fonts. Unregistration removes both loaders and
// ends the list.

SceneRegistrationTable scene_font_registration();
void unregister_font_types();

#endif // QV_FONT_TYPES_H
