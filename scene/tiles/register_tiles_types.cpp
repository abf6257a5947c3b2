/*
 * Puts the tile classes in a static table, TileSet before TileMap, and returns it for
 * registration.
 */
#include "scene/tiles/register_tiles_types.h"

#include "core/object/class_db.h"
#include "scene/tiles/tile_map.h"
#include "scene/tiles/tile_set.h"

static const SceneRegistrationEntry tiles_entries[] = {
	QV_SCENE_CLASS(TileSet),
	QV_SCENE_CLASS(TileMap),
};

SceneRegistrationTable scene_tiles_registration() {
	return make_scene_registration_table(tiles_entries);
}
