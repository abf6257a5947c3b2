#ifndef QV_REGISTER_TILES_TYPES_H
#define QV_REGISTER_TILES_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// Tile maps and tile sets.

SceneRegistrationTable scene_tiles_registration();

#endif // QV_REGISTER_TILES_TYPES_H
