// What scripts see of TileSet: its methods in registration order and its
// constants. The per-tile properties are the dynamic keys of the stored form.

#include "scene/tiles/tile_set.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"

// Registers the methods and constants through which scripts reach the tile records, under the
// names given as strings here. The autotile group has its own function, which the main one calls
// partway through, so the two together yield a single sequence of registrations. Each bound name
// is tied to a member function by pointer, and renaming a string changes what scripts must call
// even when the C++ method keeps its name. The choice of a subtile for a cell and the direct
// access to a tile's record are left unbound and stay with C++ callers.
void TileSet::_bind_autotile_methods() {
	ClassDB::bind_method("autotile_clear_bitmask_map", &TileSet::autotile_clear_bitmask_map);
	ClassDB::bind_method("autotile_set_icon_coordinate", &TileSet::autotile_set_icon_coordinate);
	ClassDB::bind_method("autotile_get_icon_coordinate", &TileSet::autotile_get_icon_coordinate);
	ClassDB::bind_method("autotile_set_subtile_priority", &TileSet::autotile_set_subtile_priority);
	ClassDB::bind_method("autotile_get_subtile_priority", &TileSet::autotile_get_subtile_priority);
	ClassDB::bind_method("autotile_set_z_index", &TileSet::autotile_set_z_index);
	ClassDB::bind_method("autotile_get_z_index", &TileSet::autotile_get_z_index);
	// The occluder and navigation setters take the value before the coordinate, whereas the
	// priority and z index setters above take the coordinate first. Scripts pass arguments by
	// position, so this order is part of what they depend on.
	ClassDB::bind_method("autotile_set_light_occluder", &TileSet::autotile_set_light_occluder);
	ClassDB::bind_method("autotile_get_light_occluder", &TileSet::autotile_get_light_occluder);
	ClassDB::bind_method("autotile_set_navigation_polygon", &TileSet::autotile_set_navigation_polygon);
	ClassDB::bind_method("autotile_get_navigation_polygon", &TileSet::autotile_get_navigation_polygon);
	// The flags word is 32 bits wide, so a script can set the ignore bits too: ignoring BIND_TOP
	// (2) means adding 2 << 16, which is 131072.
	ClassDB::bind_method("autotile_set_bitmask", &TileSet::autotile_set_bitmask);
	ClassDB::bind_method("autotile_get_bitmask", &TileSet::autotile_get_bitmask);
	ClassDB::bind_method("autotile_set_bitmask_mode", &TileSet::autotile_set_bitmask_mode);
	ClassDB::bind_method("autotile_get_bitmask_mode", &TileSet::autotile_get_bitmask_mode);
	ClassDB::bind_method("autotile_set_spacing", &TileSet::autotile_set_spacing);
	ClassDB::bind_method("autotile_get_spacing", &TileSet::autotile_get_spacing);
	ClassDB::bind_method("autotile_set_size", &TileSet::autotile_set_size);
	ClassDB::bind_method("autotile_get_size", &TileSet::autotile_get_size);
}

void TileSet::_bind_methods() {
	ClassDB::bind_method("create_tile", &TileSet::create_tile);
	// The place of this call fixes where the autotile methods fall in the registration order:
	// after create_tile and before the tile_ methods.
	_bind_autotile_methods();
	ClassDB::bind_method("tile_set_name", &TileSet::tile_set_name);
	ClassDB::bind_method("tile_get_name", &TileSet::tile_get_name);
	ClassDB::bind_method("tile_set_texture", &TileSet::tile_set_texture);
	ClassDB::bind_method("tile_get_texture", &TileSet::tile_get_texture);
	ClassDB::bind_method("tile_set_normal_map", &TileSet::tile_set_normal_map);
	ClassDB::bind_method("tile_get_normal_map", &TileSet::tile_get_normal_map);
	ClassDB::bind_method("tile_set_material", &TileSet::tile_set_material);
	ClassDB::bind_method("tile_get_material", &TileSet::tile_get_material);
	ClassDB::bind_method("tile_set_modulate", &TileSet::tile_set_modulate);
	ClassDB::bind_method("tile_get_modulate", &TileSet::tile_get_modulate);
	ClassDB::bind_method("tile_set_texture_offset", &TileSet::tile_set_texture_offset);
	ClassDB::bind_method("tile_get_texture_offset", &TileSet::tile_get_texture_offset);
	ClassDB::bind_method("tile_set_region", &TileSet::tile_set_region);
	ClassDB::bind_method("tile_get_region", &TileSet::tile_get_region);
	ClassDB::bind_method("tile_set_shape", &TileSet::tile_set_shape);
	ClassDB::bind_method("tile_get_shape", &TileSet::tile_get_shape);
	ClassDB::bind_method("tile_set_shape_offset", &TileSet::tile_set_shape_offset);
	ClassDB::bind_method("tile_get_shape_offset", &TileSet::tile_get_shape_offset);
	ClassDB::bind_method("tile_set_shape_transform", &TileSet::tile_set_shape_transform);
	ClassDB::bind_method("tile_get_shape_transform", &TileSet::tile_get_shape_transform);
	ClassDB::bind_method("tile_set_shape_one_way", &TileSet::tile_set_shape_one_way);
	ClassDB::bind_method("tile_get_shape_one_way", &TileSet::tile_get_shape_one_way);
	ClassDB::bind_method("tile_set_shape_one_way_margin", &TileSet::tile_set_shape_one_way_margin);
	ClassDB::bind_method("tile_get_shape_one_way_margin", &TileSet::tile_get_shape_one_way_margin);
	// The two values are the defaults of the last two parameters, p_one_way and p_autotile_coord.
	// A method pointer does not carry C++ default arguments, so they are repeated here and must be
	// kept equal to those in the class declaration.
	ClassDB::bind_method("tile_add_shape", &TileSet::tile_add_shape, false, Vector2());
	ClassDB::bind_method("tile_get_shape_count", &TileSet::tile_get_shape_count);
	// The array forms are bound without the leading underscore of their C++ names, and so is
	// get_tiles_ids below; the string is what a script calls.
	ClassDB::bind_method("tile_set_shapes", &TileSet::_tile_set_shapes);
	ClassDB::bind_method("tile_get_shapes", &TileSet::_tile_get_shapes);
	ClassDB::bind_method("tile_set_tile_mode", &TileSet::tile_set_tile_mode);
	ClassDB::bind_method("tile_get_tile_mode", &TileSet::tile_get_tile_mode);
	ClassDB::bind_method("tile_set_navigation_polygon", &TileSet::tile_set_navigation_polygon);
	ClassDB::bind_method("tile_get_navigation_polygon", &TileSet::tile_get_navigation_polygon);
	ClassDB::bind_method("tile_set_navigation_polygon_offset", &TileSet::tile_set_navigation_polygon_offset);
	ClassDB::bind_method("tile_get_navigation_polygon_offset", &TileSet::tile_get_navigation_polygon_offset);
	ClassDB::bind_method("tile_set_light_occluder", &TileSet::tile_set_light_occluder);
	ClassDB::bind_method("tile_get_light_occluder", &TileSet::tile_get_light_occluder);
	ClassDB::bind_method("tile_set_occluder_offset", &TileSet::tile_set_occluder_offset);
	ClassDB::bind_method("tile_get_occluder_offset", &TileSet::tile_get_occluder_offset);
	ClassDB::bind_method("tile_set_z_index", &TileSet::tile_set_z_index);
	ClassDB::bind_method("tile_get_z_index", &TileSet::tile_get_z_index);
	ClassDB::bind_method("remove_tile", &TileSet::remove_tile);
	ClassDB::bind_method("clear", &TileSet::clear);
	ClassDB::bind_method("get_last_unused_tile_id", &TileSet::get_last_unused_tile_id);
	ClassDB::bind_method("find_tile_by_name", &TileSet::find_tile_by_name);
	ClassDB::bind_method("get_tiles_ids", &TileSet::_get_tiles_ids);

	// Enumerators are listed by name, so a value changed in the class follows here by itself, but
	// a new enumerator stays unknown to scripts until it gets a row. The BIND_ values are single
	// bits and can be combined with "or": BIND_LEFT and BIND_RIGHT give 8 + 32 = 40.
	static const ConstantRow constants[] = {
		{ "BITMASK_2X2", BITMASK_2X2 },
		{ "BITMASK_3X3_MINIMAL", BITMASK_3X3_MINIMAL },
		{ "BITMASK_3X3", BITMASK_3X3 },
		{ "BIND_TOPLEFT", BIND_TOPLEFT },
		{ "BIND_TOP", BIND_TOP },
		{ "BIND_TOPRIGHT", BIND_TOPRIGHT },
		{ "BIND_LEFT", BIND_LEFT },
		{ "BIND_CENTER", BIND_CENTER },
		{ "BIND_RIGHT", BIND_RIGHT },
		{ "BIND_BOTTOMLEFT", BIND_BOTTOMLEFT },
		{ "BIND_BOTTOM", BIND_BOTTOM },
		{ "BIND_BOTTOMRIGHT", BIND_BOTTOMRIGHT },
		{ "SINGLE_TILE", SINGLE_TILE },
		{ "AUTO_TILE", AUTO_TILE },
		{ "ATLAS_TILE", ATLAS_TILE },
	};
	// The row count is taken from the array's size, 15 at present, so adding or removing a row
	// needs no change here.
	bind_constant_rows(get_class_cstr_static(), constants, int(sizeof(constants) / sizeof(constants[0])));
}
