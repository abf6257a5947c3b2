// What scripts and scene files see of TileMap: its methods in registration
// order, its properties with their groups, the stored format's default, its
// signal and its constants.

#include "scene/tiles/tile_map.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"

// Called from the middle of _bind_methods, so the place of that call sets where these names fall
// in the registration order. The property rows refer to most of them by string, so a renamed
// method needs its row changed too.
void TileMap::_bind_collision_methods() {
	// This setter clears and recreates all quadrants even when the value is unchanged, while
	// set_collision_use_parent returns early in that case.
	ClassDB::bind_method("set_collision_use_kinematic", &TileMap::set_collision_use_kinematic);
	ClassDB::bind_method("get_collision_use_kinematic", &TileMap::get_collision_use_kinematic);
	ClassDB::bind_method("set_collision_use_parent", &TileMap::set_collision_use_parent);
	ClassDB::bind_method("get_collision_use_parent", &TileMap::get_collision_use_parent);
	ClassDB::bind_method("set_collision_layer", &TileMap::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &TileMap::get_collision_layer);
	ClassDB::bind_method("set_collision_mask", &TileMap::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &TileMap::get_collision_mask);
	// The bit index counts modulo 32: 33 names bit 1 and -1 names bit 31. The bit setters pass the
	// combined word to the whole-word setters, so existing bodies get it as well.
	ClassDB::bind_method("set_collision_layer_bit", &TileMap::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &TileMap::get_collision_layer_bit);
	ClassDB::bind_method("set_collision_mask_bit", &TileMap::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &TileMap::get_collision_mask_bit);
	// Friction and bounce are stored as given. The 0 to 1 range in their property rows is only an
	// editor hint, so a script can set 2.
	ClassDB::bind_method("set_collision_friction", &TileMap::set_collision_friction);
	ClassDB::bind_method("get_collision_friction", &TileMap::get_collision_friction);
	ClassDB::bind_method("set_collision_bounce", &TileMap::set_collision_bounce);
	ClassDB::bind_method("get_collision_bounce", &TileMap::get_collision_bounce);
	ClassDB::bind_method("set_occluder_light_mask", &TileMap::set_occluder_light_mask);
	ClassDB::bind_method("get_occluder_light_mask", &TileMap::get_occluder_light_mask);
}

// Rows with type NIL open a group: they have no accessors and carry the group's name prefix in the
// hint string column.
void TileMap::_bind_properties() {
	// Enum labels are matched to values by position. "Disabled" is third in its list because
	// HALF_OFFSET_DISABLED is 2, so reordering either the labels or the enumerators alone would
	// make the inspector set the wrong value.
	static const PropertyRow rows[] = {
		{ Variant::INT, "mode", PROPERTY_HINT_ENUM, "Square,Isometric,Custom", "set_mode", "get_mode", -1 },
		{ Variant::OBJECT, "tile_set", PROPERTY_HINT_RESOURCE_TYPE, "TileSet", "set_tileset", "get_tileset", -1 },
		{ Variant::NIL, "Cell", PROPERTY_HINT_NONE, "cell_", nullptr, nullptr, -1 },
		{ Variant::VECTOR2, "cell_size", PROPERTY_HINT_RANGE, "1,8192,1", "set_cell_size", "get_cell_size", -1 },
		{ Variant::INT, "cell_quadrant_size", PROPERTY_HINT_RANGE, "1,128,1", "set_quadrant_size", "get_quadrant_size", -1 },
		{ Variant::TRANSFORM2D, "cell_custom_transform", PROPERTY_HINT_NONE, "", "set_custom_transform", "get_custom_transform", -1 },
		{ Variant::INT, "cell_half_offset", PROPERTY_HINT_ENUM, "Offset X,Offset Y,Disabled,Offset Negative X,Offset Negative Y", "set_half_offset", "get_half_offset", -1 },
		{ Variant::INT, "cell_tile_origin", PROPERTY_HINT_ENUM, "Top Left,Center,Bottom Left", "set_tile_origin", "get_tile_origin", -1 },
		{ Variant::BOOL, "cell_y_sort", PROPERTY_HINT_NONE, "", "set_y_sort_mode", "is_y_sort_mode_enabled", -1 },
		{ Variant::BOOL, "compatibility_mode", PROPERTY_HINT_NONE, "", "set_compatibility_mode", "is_compatibility_mode_enabled", -1 },
		{ Variant::BOOL, "centered_textures", PROPERTY_HINT_NONE, "", "set_centered_textures", "is_centered_textures_enabled", -1 },
		{ Variant::BOOL, "cell_clip_uv", PROPERTY_HINT_NONE, "", "set_clip_uv", "get_clip_uv", -1 },
		{ Variant::NIL, "Collision", PROPERTY_HINT_NONE, "collision_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "collision_use_parent", PROPERTY_HINT_NONE, "", "set_collision_use_parent", "get_collision_use_parent", -1 },
		{ Variant::BOOL, "collision_use_kinematic", PROPERTY_HINT_NONE, "", "set_collision_use_kinematic", "get_collision_use_kinematic", -1 },
		{ Variant::REAL, "collision_friction", PROPERTY_HINT_RANGE, "0,1,0.01", "set_collision_friction", "get_collision_friction", -1 },
		{ Variant::REAL, "collision_bounce", PROPERTY_HINT_RANGE, "0,1,0.01", "set_collision_bounce", "get_collision_bounce", -1 },
		{ Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS, "", "set_collision_layer", "get_collision_layer", -1 },
		{ Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS, "", "set_collision_mask", "get_collision_mask", -1 },
		{ Variant::NIL, "Occluder", PROPERTY_HINT_NONE, "occluder_", nullptr, nullptr, -1 },
		{ Variant::INT, "occluder_light_mask", PROPERTY_HINT_LAYERS_2D_RENDER, "", "set_occluder_light_mask", "get_occluder_light_mask", -1 },
	};
	// The count comes from the array itself, so a new row needs no other change.
	bind_property_rows(get_class_cstr_static(), rows, int(sizeof(rows) / sizeof(rows[0])));
}

void TileMap::_bind_methods() {
	ClassDB::bind_method("set_tileset", &TileMap::set_tileset);
	ClassDB::bind_method("get_tileset", &TileMap::get_tileset);
	ClassDB::bind_method("set_mode", &TileMap::set_mode);
	ClassDB::bind_method("get_mode", &TileMap::get_mode);
	ClassDB::bind_method("set_half_offset", &TileMap::set_half_offset);
	ClassDB::bind_method("get_half_offset", &TileMap::get_half_offset);
	ClassDB::bind_method("set_custom_transform", &TileMap::set_custom_transform);
	ClassDB::bind_method("get_custom_transform", &TileMap::get_custom_transform);
	ClassDB::bind_method("set_cell_size", &TileMap::set_cell_size);
	ClassDB::bind_method("get_cell_size", &TileMap::get_cell_size);
	// One number stands for both axes: 32 sets a 32 x 32 cell. The getter returns only the width,
	// so a 64 x 32 cell reads as 64, and writing that back makes it 64 x 64.
	ClassDB::bind_method("_set_old_cell_size", &TileMap::_set_old_cell_size);
	ClassDB::bind_method("_get_old_cell_size", &TileMap::_get_old_cell_size);
	ClassDB::bind_method("set_quadrant_size", &TileMap::set_quadrant_size);
	ClassDB::bind_method("get_quadrant_size", &TileMap::get_quadrant_size);
	ClassDB::bind_method("set_tile_origin", &TileMap::set_tile_origin);
	ClassDB::bind_method("get_tile_origin", &TileMap::get_tile_origin);
	ClassDB::bind_method("set_clip_uv", &TileMap::set_clip_uv);
	ClassDB::bind_method("get_clip_uv", &TileMap::get_clip_uv);
	ClassDB::bind_method("set_y_sort_mode", &TileMap::set_y_sort_mode);
	ClassDB::bind_method("is_y_sort_mode_enabled", &TileMap::is_y_sort_mode_enabled);
	ClassDB::bind_method("set_compatibility_mode", &TileMap::set_compatibility_mode);
	ClassDB::bind_method("is_compatibility_mode_enabled", &TileMap::is_compatibility_mode_enabled);
	ClassDB::bind_method("set_centered_textures", &TileMap::set_centered_textures);
	ClassDB::bind_method("is_centered_textures_enabled", &TileMap::is_centered_textures_enabled);
	_bind_collision_methods();
	// A method pointer carries no C++ default arguments, so they are repeated here and must match
	// the header. They fill the last parameters: set_cell(3, 4, 7) from a script means no flips,
	// no transpose and subtile (0, 0).
	ClassDB::bind_method("set_cell", &TileMap::set_cell, false, false, false, Vector2());
	ClassDB::bind_method("set_cellv", &TileMap::set_cellv, false, false, false);
	// Private methods can be bound because their addresses are taken inside a member of the class.
	ClassDB::bind_method("_set_celld", &TileMap::_set_celld);
	ClassDB::bind_method("get_cell", &TileMap::get_cell);
	ClassDB::bind_method("get_cellv", &TileMap::get_cellv);
	ClassDB::bind_method("is_cell_x_flipped", &TileMap::is_cell_x_flipped);
	ClassDB::bind_method("is_cell_y_flipped", &TileMap::is_cell_y_flipped);
	ClassDB::bind_method("is_cell_transposed", &TileMap::is_cell_transposed);
	ClassDB::bind_method("get_cell_autotile_coord", &TileMap::get_cell_autotile_coord);
	ClassDB::bind_method("fix_invalid_tiles", &TileMap::fix_invalid_tiles);
	ClassDB::bind_method("clear", &TileMap::clear);
	ClassDB::bind_method("get_used_cells", &TileMap::get_used_cells);
	ClassDB::bind_method("get_used_cells_by_id", &TileMap::get_used_cells_by_id);
	ClassDB::bind_method("get_used_rect", &TileMap::get_used_rect);
	ClassDB::bind_method("map_to_world", &TileMap::map_to_world, false);
	ClassDB::bind_method("world_to_map", &TileMap::world_to_map);
	// The collision mode setters call these two as a pair around the change, so the quadrants go
	// while the old setting still holds and come back under the new one.
	ClassDB::bind_method("_clear_quadrants", &TileMap::_clear_quadrants);
	ClassDB::bind_method("_recreate_quadrants", &TileMap::_recreate_quadrants);
	// The deferred rebuild asks for this method by name, so the string must stay as it is.
	ClassDB::bind_method("update_dirty_quadrants", &TileMap::update_dirty_quadrants);
	// Refreshes the 3 x 3 block around a position: (5, 5) covers 4 to 6 on both axes. Empty cells
	// are skipped.
	ClassDB::bind_method("update_bitmask_area", &TileMap::update_bitmask_area);
	// With both defaults, start equals end, which selects all used cells, as does an end before
	// the start on either axis. Otherwise the region grows by one cell on each side, because
	// neighbours' masks change too: (2, 2) to (4, 4) visits 1 to 5.
	ClassDB::bind_method("update_bitmask_region", &TileMap::update_bitmask_region, Vector2(), Vector2());
	ClassDB::bind_method("_set_tile_data", &TileMap::_set_tile_data);
	ClassDB::bind_method("_get_tile_data", &TileMap::_get_tile_data);

	// Comes after the methods because the rows name their accessors by string.
	_bind_properties();
	// "format" has no property row, so its default is declared separately. It has to equal the
	// member's initial value.
	ClassDB::set_property_default_value(get_class_static(), "format", 0);

	// _relayout emits this after the quadrants are back, so a listener sees the new layout. The
	// collision setters do not emit it.
	ADD_SIGNAL(MethodInfo("settings_changed"));

	// HALF_OFFSET_DISABLED is 2, so a script passing 0 for "no offset" would get HALF_OFFSET_X.
	static const ConstantRow constants[] = {
		{ "INVALID_CELL", INVALID_CELL },
		{ "MODE_SQUARE", MODE_SQUARE },
		{ "MODE_ISOMETRIC", MODE_ISOMETRIC },
		{ "MODE_CUSTOM", MODE_CUSTOM },
		{ "HALF_OFFSET_X", HALF_OFFSET_X },
		{ "HALF_OFFSET_Y", HALF_OFFSET_Y },
		{ "HALF_OFFSET_DISABLED", HALF_OFFSET_DISABLED },
		{ "HALF_OFFSET_NEGATIVE_X", HALF_OFFSET_NEGATIVE_X },
		{ "HALF_OFFSET_NEGATIVE_Y", HALF_OFFSET_NEGATIVE_Y },
		{ "TILE_ORIGIN_TOP_LEFT", TILE_ORIGIN_TOP_LEFT },
		{ "TILE_ORIGIN_CENTER", TILE_ORIGIN_CENTER },
		{ "TILE_ORIGIN_BOTTOM_LEFT", TILE_ORIGIN_BOTTOM_LEFT },
	};
	bind_constant_rows(get_class_cstr_static(), constants, int(sizeof(constants) / sizeof(constants[0])));
}
