#ifndef QV_TILE_SET_H
#define QV_TILE_SET_H

// TileSet: the numbered tiles a TileMap paints with. A tile carries what
// the map needs to draw it (texture, region, offset, modulation, material,
// normal map, z index), to collide (shapes with transforms and one-way
// settings), to occlude light and to navigate, plus the subtile grid of auto
// tiles and atlas tiles with per-subtile bitmasks, priorities, z indices,
// occluders and navigation polygons.
//
// Ids are chosen by the caller, need not be contiguous and may be negative;
// every walk goes in ascending id. The whole content is stored as dynamic
// keys "<id>/<field>" (tile_set_stored.cpp), in a listing order that is
// part of the stored form. A script on the set may take over neighbour
// binding and subtile choice through "_is_tile_bound",
// "_forward_subtile_selection" and "_forward_atlas_subtile_selection".

#include "core/math/color.h"
#include "core/math/transform_2d.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"
#include "scene/navigation_2d/navigation_polygon.h"
#include "scene/particles/light_occluder_2d.h"
#include "scene/resources/material.h"
#include "scene/resources/shape_2d.h"
#include "scene/resources/texture.h"

class TileSet : public Resource {
	QVCLASS(TileSet, Resource);

public:
	// Any int is stored (files may hold others); the fixed type keeps them defined.
	enum TileMode : int {
		SINGLE_TILE,
		AUTO_TILE,
		ATLAS_TILE,
	};

	enum BitmaskMode : int {
		BITMASK_2X2,
		BITMASK_3X3_MINIMAL,
		BITMASK_3X3,
	};

	// One bit per cell of the 3 x 3 neighbourhood, row by row from the top
	// left; bit n + 16 of a subtile's flags word ignores bit n.
	enum BindBit {
		BIND_TOPLEFT = 1,
		BIND_TOP = 2,
		BIND_TOPRIGHT = 4,
		BIND_LEFT = 8,
		BIND_CENTER = 16,
		BIND_RIGHT = 32,
		BIND_BOTTOMLEFT = 64,
		BIND_BOTTOM = 128,
		BIND_BOTTOMRIGHT = 256,
	};

	struct ShapeData {
		Ref<Shape2D> shape;
		Transform2D shape_transform; // its origin is the shape offset
		Vector2 autotile_coord; // the subtile the shape belongs to
		bool one_way_collision = false;
		float one_way_collision_margin = 1.0;
	};

	struct AutotileData {
		BitmaskMode bitmask_mode = BITMASK_2X2; // any stored int; 0 and 1 aside, all read as 3x3
		Size2 size = Size2(64, 64); // both components > 0
		int spacing = 0; // >= 0
		Vector2 icon_coord;
		Map<Vector2, uint32_t> flags; // never holds 0: storing 0 removes the entry
		Map<Vector2, Ref<OccluderPolygon2D>> occluder_map; // never holds null
		Map<Vector2, Ref<NavigationPolygon>> navpoly_map; // never holds null
		Map<Vector2, int> priority_map; // >= 1 through the setter; a missing entry weighs 1
		Map<Vector2, int> z_index_map; // a missing entry is 0
	};

	struct TileData {
		String name;
		Ref<Texture> texture;
		Ref<Texture> normal_map;
		Vector2 texture_offset;
		int region[4] = { 0, 0, 0, 0 }; // x, y, width, height in whole pixels; all 0: the whole texture
		Vector<ShapeData> shapes;
		Vector2 occluder_offset;
		Ref<OccluderPolygon2D> occluder;
		Vector2 navigation_polygon_offset;
		Ref<NavigationPolygon> navigation_polygon;
		Ref<ShaderMaterial> material;
		TileMode tile_mode = SINGLE_TILE;
		Color modulate = Color(1, 1, 1, 1);
		AutotileData autotile_data;
		int z_index = 0;
	};

private:
	Map<int, TileData> tile_map;

	// Grows the tile's shape list so p_shape_id is an index of it; false
	// (with a report) when it cannot.
	bool _grow_shapes(TileData &p_tile, int p_shape_id);
	// Records the convex pieces of a concave convex-polygon shape on it as
	// metadata "decomposed" (or removes the entry).
	void _decompose_convex_shape(const Ref<Shape2D> &p_shape);
	Array _get_tiles_ids() const;
	// The selection hooks a script on the set may define.
	bool _script_answer(const StringName &p_method, const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, Variant &r_answer) const;

	// Stored form (tile_set_stored.cpp).
	bool _set_autotile_key(int p_id, const String &p_what, const Variant &p_value);
	bool _get_autotile_key(int p_id, const String &p_what, Variant &r_value) const;
	bool _set_shape_key(int p_id, const String &p_what, const Variant &p_value);
	bool _get_shape_key(int p_id, const String &p_what, Variant &r_value) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();
	static void _bind_autotile_methods();

public:
	void create_tile(int p_id);
	void remove_tile(int p_id);
	void clear();
	bool has_tile(int p_id) const { return tile_map.has(p_id); }
	// The whole record of a tile, for the maps' rebuild, which reads many of
	// its fields for every cell; null for an absent id. Valid until the tile
	// is removed.
	const TileData *tile_get_data(int p_id) const {
		const Map<int, TileData>::Element *E = tile_map.find(p_id);
		return E ? &E->value() : nullptr;
	}
	int get_last_unused_tile_id() const;
	int find_tile_by_name(const String &p_name) const;

	void tile_set_name(int p_id, const String &p_name);
	String tile_get_name(int p_id) const;
	void tile_set_texture(int p_id, const Ref<Texture> &p_texture);
	Ref<Texture> tile_get_texture(int p_id) const;
	void tile_set_normal_map(int p_id, const Ref<Texture> &p_normal_map);
	Ref<Texture> tile_get_normal_map(int p_id) const;
	void tile_set_material(int p_id, const Ref<ShaderMaterial> &p_material);
	Ref<ShaderMaterial> tile_get_material(int p_id) const;
	void tile_set_modulate(int p_id, const Color &p_modulate);
	Color tile_get_modulate(int p_id) const;
	void tile_set_texture_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_texture_offset(int p_id) const;
	void tile_set_region(int p_id, const Rect2 &p_region);
	Rect2 tile_get_region(int p_id) const;
	void tile_set_tile_mode(int p_id, TileMode p_tile_mode);
	TileMode tile_get_tile_mode(int p_id) const;
	void tile_set_z_index(int p_id, int p_z_index);
	int tile_get_z_index(int p_id) const;
	// These four store without raising "changed".
	void tile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon);
	Ref<NavigationPolygon> tile_get_navigation_polygon(int p_id) const;
	void tile_set_navigation_polygon_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_navigation_polygon_offset(int p_id) const;
	void tile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder);
	Ref<OccluderPolygon2D> tile_get_light_occluder(int p_id) const;
	void tile_set_occluder_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_occluder_offset(int p_id) const;

	void tile_set_shape(int p_id, int p_shape_id, const Ref<Shape2D> &p_shape);
	Ref<Shape2D> tile_get_shape(int p_id, int p_shape_id) const;
	void tile_set_shape_transform(int p_id, int p_shape_id, const Transform2D &p_offset);
	Transform2D tile_get_shape_transform(int p_id, int p_shape_id) const;
	void tile_set_shape_offset(int p_id, int p_shape_id, const Vector2 &p_offset);
	Vector2 tile_get_shape_offset(int p_id, int p_shape_id) const;
	void tile_set_shape_one_way(int p_id, int p_shape_id, bool p_one_way);
	bool tile_get_shape_one_way(int p_id, int p_shape_id) const;
	void tile_set_shape_one_way_margin(int p_id, int p_shape_id, float p_margin);
	float tile_get_shape_one_way_margin(int p_id, int p_shape_id) const;
	// Appends without decomposing and without raising "changed".
	void tile_add_shape(int p_id, const Ref<Shape2D> &p_shape, const Transform2D &p_transform, bool p_one_way = false, const Vector2 &p_autotile_coord = Vector2());
	int tile_get_shape_count(int p_id) const;
	// The tile's list, shared until written; empty for an absent id.
	Vector<ShapeData> tile_get_shape_list(int p_id) const;
	// The array form of the shape list ("tile_set_shapes", "tile_get_shapes").
	void _tile_set_shapes(int p_id, const Array &p_shapes);
	Array _tile_get_shapes(int p_id) const;

	// Autotile data (tile_set_autotile.cpp).
	void autotile_set_bitmask_mode(int p_id, BitmaskMode p_mode);
	BitmaskMode autotile_get_bitmask_mode(int p_id) const;
	void autotile_set_size(int p_id, Size2 p_size);
	Size2 autotile_get_size(int p_id) const;
	void autotile_set_spacing(int p_id, int p_spacing);
	int autotile_get_spacing(int p_id) const;
	void autotile_set_icon_coordinate(int p_id, Vector2 p_coord);
	Vector2 autotile_get_icon_coordinate(int p_id) const;
	void autotile_set_bitmask(int p_id, Vector2 p_coord, uint32_t p_flag);
	uint32_t autotile_get_bitmask(int p_id, Vector2 p_coord) const;
	void autotile_clear_bitmask_map(int p_id);
	void autotile_set_subtile_priority(int p_id, const Vector2 &p_coord, int p_priority);
	int autotile_get_subtile_priority(int p_id, const Vector2 &p_coord) const;
	void autotile_set_z_index(int p_id, const Vector2 &p_coord, int p_z_index);
	int autotile_get_z_index(int p_id, const Vector2 &p_coord) const;
	void autotile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder, const Vector2 &p_coord);
	Ref<OccluderPolygon2D> autotile_get_light_occluder(int p_id, const Vector2 &p_coord) const;
	void autotile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon, const Vector2 &p_coord);
	Ref<NavigationPolygon> autotile_get_navigation_polygon(int p_id, const Vector2 &p_coord) const;

	// Subtile choice, for the maps only.
	bool is_tile_bound(int p_drawn_id, int p_neighbor_id);
	Vector2 autotile_get_subtile_for_bitmask(int p_id, uint16_t p_bitmask, const Node *p_tilemap_node, const Vector2 &p_tile_location);
	Vector2 atlastile_get_subtile_by_priority(int p_id, const Node *p_tilemap_node, const Vector2 &p_tile_location);
};

DECLARE_RELOCATABLE(TileSet::ShapeData);

#endif // QV_TILE_SET_H
