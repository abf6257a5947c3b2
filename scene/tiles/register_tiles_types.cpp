#include "scene/tiles/register_tiles_types.h"

#include "core/object/class_db.h"
#include "scene/tiles/tile_map.h"
#include "scene/tiles/tile_set.h"

void register_scene_tiles_types() {
	ClassDB::register_class<TileSet>();
	ClassDB::register_class<TileMap>();
}
