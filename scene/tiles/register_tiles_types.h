#ifndef QV_REGISTER_TILES_TYPES_H
#define QV_REGISTER_TILES_TYPES_H

// Tile maps and tile sets.

void register_scene_tiles_types();

#endif // QV_REGISTER_TILES_TYPES_H
