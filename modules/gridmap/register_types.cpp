/*
 * Registers the GridMap class with ClassDB, which makes it known by name.
 */
#include "modules/gridmap/register_types.h"

#include "core/object/class_db.h"
#include "modules/gridmap/grid_map.h"

void register_gridmap_types() {
	ClassDB::register_class<GridMap>();
}
