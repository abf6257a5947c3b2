#ifndef QV_TILE_MAP_H
#define QV_TILE_MAP_H

// TileMap: a sparse grid of cells naming tiles of a TileSet, with flips, a
// transpose and a subtile coordinate each. Cells group into square
// quadrants; each quadrant owns its server objects: a physics body (or a
// shape owner in a parent collision object), the canvas items its tiles
// draw into, one light occluder per occluding cell and one navigation
// registration per navigable cell with the Navigation2D above the map.
//
// Edits are lazy: a changed cell only puts its quadrant in the dirty list,
// and one deferred "update_dirty_quadrants" per batch rebuilds the dirty
// quadrants (tile_map_rebuild.cpp). Layout settings and a new tile set
// rebuild every quadrant and emit "settings_changed"; settings that only
// change a server value are pushed into the existing objects.
//
// Cell positions and subtile coordinates are 16-bit: integers keep their
// low 16 bits, so positions wrap. The cells are stored as the hidden
// properties "format" and "tile_data" (tile_map_stored.cpp).

#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/self_list.h"
#include "scene/2d/node_2d.h"
#include "scene/tiles/tile_cell_table.h"
#include "scene/tiles/tile_set.h"

class CollisionObject2D;
class Navigation2D;

class TileMap : public Node2D {
	QVCLASS(TileMap, Node2D);

public:
	// Any int is stored, unchecked; the fixed types keep such values defined.
	enum Mode : int {
		MODE_SQUARE,
		MODE_ISOMETRIC,
		MODE_CUSTOM
	};

	enum HalfOffset : int {
		HALF_OFFSET_X,
		HALF_OFFSET_Y,
		HALF_OFFSET_DISABLED,
		HALF_OFFSET_NEGATIVE_X,
		HALF_OFFSET_NEGATIVE_Y,
	};

	enum TileOrigin : int {
		TILE_ORIGIN_TOP_LEFT,
		TILE_ORIGIN_CENTER,
		TILE_ORIGIN_BOTTOM_LEFT
	};

	enum {
		INVALID_CELL = -1
	};

	// A cell's (or a quadrant's) position: two signed 16-bit coordinates,
	// ordered row by row (y first, then x).
	struct PosKey {
		int16_t x = 0;
		int16_t y = 0;
		PosKey() {}
		PosKey(int16_t p_x, int16_t p_y) :
				x(p_x), y(p_y) {}
		// Any int position: each coordinate keeps its low 16 bits.
		static PosKey wrap(int p_x, int p_y) { return PosKey(int16_t(uint16_t(uint32_t(p_x))), int16_t(uint16_t(uint32_t(p_y)))); }
		// y then x, both signed, as one unsigned number (the sign bits flipped).
		uint32_t order() const { return (uint32_t(uint16_t(y) ^ 0x8000u) << 16) | (uint16_t(x) ^ 0x8000u); }
		static PosKey from_order(uint32_t p_order) { return PosKey(int16_t(uint16_t(p_order ^ 0x8000u)), int16_t(uint16_t((p_order >> 16) ^ 0x8000u))); }
		bool operator<(const PosKey &p_k) const { return order() < p_k.order(); }
		bool operator==(const PosKey &p_k) const { return x == p_k.x && y == p_k.y; }
		Vector2 to_vector2() const { return Vector2(x, y); }
	};

	struct Cell {
		int32_t id = 0; // signed 24-bit tile id; INVALID_CELL is never stored
		bool flip_h = false;
		bool flip_v = false;
		bool transpose = false; // the axes are swapped before the flips
		int16_t autotile_coord_x = 0;
		int16_t autotile_coord_y = 0;
	};

	struct Quadrant {
		struct NavPoly {
			int id = 0; // returned by Navigation2D::navpoly_add
			Transform2D transform; // relative to the map
		};
		struct Occluder {
			RID id;
			Transform2D transform; // relative to the map
		};

		Vector2 position; // origin in the map's space
		List<RID> canvas_items; // in creation order; children of the map's item
		RID body; // while collision_use_parent is off
		uint32_t shape_owner_id = uint32_t(-1); // in collision_parent while collision_use_parent is on; -1 for none
		SelfList<Quadrant> dirty_list; // always refers to this very quadrant
		Map<PosKey, NavPoly> navpoly_ids;
		Map<PosKey, Occluder> occluder_instances;
		LocalVector<PosKey> cells; // ascending, no two equal

		Quadrant() :
				dirty_list(this) {}
		Quadrant(const Quadrant &p_q) :
				dirty_list(this) { _copy(p_q); }
		void operator=(const Quadrant &p_q) { _copy(p_q); }

	private:
		void _copy(const Quadrant &p_q);
	};

private:
	Ref<TileSet> tile_set;
	int cell_size_x = 64;
	int cell_size_y = 64;
	int quadrant_size = 16;
	Mode mode = MODE_SQUARE;
	Transform2D custom_transform = Transform2D(64, 0, 0, 64, 0, 0);
	HalfOffset half_offset = HALF_OFFSET_DISABLED;
	bool collision_use_parent = false;
	CollisionObject2D *collision_parent = nullptr; // set while collision_use_parent is on inside the tree; not owned
	bool collision_use_kinematic = false;
	Navigation2D *navigation = nullptr; // found on entering the tree; not owned
	TileCellTable<Cell> cell_map; // by PosKey::order()
	Map<PosKey, Quadrant> quadrant_map; // only quadrants that hold cells
	Map<PosKey, Quadrant>::Element *last_quadrant = nullptr; // the one set_cell found last; null once any quadrant goes
	SelfList<Quadrant>::List dirty_quadrant_list; // new entries at the front
	bool pending_update = false; // a rebuild was asked for and has not run
	Rect2 used_size_cache;
	bool used_size_cache_dirty = true;
	bool quadrant_order_dirty = false; // the draw order of the quadrants' items needs renumbering
	bool y_sort_mode = false; // one cell per quadrant
	bool compatibility_mode = false;
	bool centered_textures = false;
	bool clip_uv = false;
	float size_adjust = 0.00001; // added to each drawn tile's size
	float friction = 1;
	float bounce = 0;
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	int format = 0; // record layout of the stored cells: 0 two integers, 1 three
	TileOrigin tile_origin = TILE_ORIGIN_TOP_LEFT;
	int occluder_light_mask = 1;

	// Grid and quadrants (tile_map.cpp).
	int _get_quadrant_size() const;
	PosKey _quadrant_key(const PosKey &p_k) const;
	Map<PosKey, Quadrant>::Element *_create_quadrant(const PosKey &p_qk);
	Map<PosKey, Quadrant>::Element *_find_quadrant(const PosKey &p_qk);
	void _erase_quadrant(Map<PosKey, Quadrant>::Element *Q);
	void _make_quadrant_dirty(Map<PosKey, Quadrant>::Element *Q, bool update = true);
	void _update_quadrant_transform();
	void _update_quadrant_space(const RID &p_space);
	void _exit_quadrants();
	// What every layout setter does: all quadrants go, the value is stored,
	// all come back (rebuilt at once) and "settings_changed" is emitted,
	// also when the value is the one held.
	template <class T>
	void _relayout(T &r_member, const T &p_value) {
		_clear_quadrants();
		r_member = p_value;
		_recreate_quadrants();
		emit_signal("settings_changed");
	}
	Vector2 _map_to_world(int p_x, int p_y, bool p_ignore_ofs = false) const;
	// The same with the cell transform already at hand (a rebuild asks once).
	Vector2 _map_to_world(const Transform2D &t, int p_x, int p_y, bool p_ignore_ofs = false) const;

	// Rebuild (tile_map_rebuild.cpp).
	struct RebuildBatch;
	void _rebuild_quadrant(Quadrant &q, const Vector2 &p_draw_offset, const Transform2D &p_nav_transform);
	RID _quadrant_canvas_item(Quadrant &q, RebuildBatch &r_batch, const Ref<ShaderMaterial> &p_material, int p_z_index);
	void _draw_cell(Quadrant &q, const PosKey &p_key, const Cell &p_cell, const Vector2 &p_draw_offset, const Transform2D &p_nav_transform, RebuildBatch &r_batch, int &r_shape_idx);
	void _add_shape(int &shape_idx, const Quadrant &p_q, const Ref<Shape2D> &p_shape, const TileSet::ShapeData &p_shape_data, const Transform2D &p_xform, const Vector2 &p_metadata);
	void _add_cell_shapes(int &shape_idx, const Quadrant &p_q, const PosKey &p_key, const Cell &p_cell, const TileSet::TileData &p_tile, const Vector2 &p_offset, const Size2 &p_size);
	void _add_cell_navigation(Quadrant &q, const PosKey &p_key, const Cell &p_cell, const TileSet::TileData &p_tile, const Vector2 &p_offset, const Size2 &p_size, const Transform2D &p_nav_transform);
	void _add_cell_occluder(Quadrant &q, const PosKey &p_key, const Cell &p_cell, const TileSet::TileData &p_tile, const Vector2 &p_offset, const Size2 &p_size);
	void _renumber_canvas_items();
	void _update_all_items_material_state();
	bool _items_use_parent_material() const;

	// Autotiles (tile_map_autotile.cpp).
	uint16_t _cell_bitmask(int p_x, int p_y, int p_id);

	// Stored form (tile_map_stored.cpp).
	void _set_tile_data(const PoolVector<int> &p_data);
	PoolVector<int> _get_tile_data() const;
	void _set_old_cell_size(int p_size) { set_cell_size(Size2(p_size, p_size)); }
	int _get_old_cell_size() const { return cell_size_x; }
	void _set_celld(const Vector2 &p_pos, const Dictionary &p_data);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _validate_property(PropertyInfo &property) const override;
	void _notification(int p_what);
	static void _bind_methods();
	static void _bind_collision_methods();
	static void _bind_properties();

public:
	void set_tileset(const Ref<TileSet> &p_tileset);
	Ref<TileSet> get_tileset() const { return tile_set; }
	void _changed_callback(Object *p_changed, const char *p_prop) override;

	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }
	void set_half_offset(HalfOffset p_half_offset);
	HalfOffset get_half_offset() const { return half_offset; }
	void set_custom_transform(const Transform2D &p_xform);
	Transform2D get_custom_transform() const { return custom_transform; }
	void set_cell_size(Size2 p_size);
	Size2 get_cell_size() const { return Size2(cell_size_x, cell_size_y); }
	void set_quadrant_size(int p_size);
	int get_quadrant_size() const { return quadrant_size; }
	void set_tile_origin(TileOrigin p_tile_origin);
	TileOrigin get_tile_origin() const { return tile_origin; }
	void set_y_sort_mode(bool p_enable);
	bool is_y_sort_mode_enabled() const { return y_sort_mode; }
	void set_compatibility_mode(bool p_enable);
	bool is_compatibility_mode_enabled() const { return compatibility_mode; }
	void set_centered_textures(bool p_enable);
	bool is_centered_textures_enabled() const { return centered_textures; }
	void set_clip_uv(bool p_enable);
	bool get_clip_uv() const { return clip_uv; }

	void set_cell(int p_x, int p_y, int p_tile, bool p_flip_x = false, bool p_flip_y = false, bool p_transpose = false, Vector2 p_autotile_coord = Vector2());
	void set_cellv(const Vector2 &p_pos, int p_tile, bool p_flip_x = false, bool p_flip_y = false, bool p_transpose = false);
	int get_cell(int p_x, int p_y) const;
	int get_cellv(const Vector2 &p_pos) const;
	bool is_cell_x_flipped(int p_x, int p_y) const;
	bool is_cell_y_flipped(int p_x, int p_y) const;
	bool is_cell_transposed(int p_x, int p_y) const;
	Vector2 get_cell_autotile_coord(int p_x, int p_y) const;
	void clear();

	Transform2D get_cell_transform() const;
	Vector2 get_cell_draw_offset() const;
	Vector2 map_to_world(const Vector2 &p_pos, bool p_ignore_ofs = false) const;
	Vector2 world_to_map(const Vector2 &p_pos) const;
	// Adjusts a tile's transform for the cell's flips, transpose, the tile
	// origin and centring.
	void _fix_cell_transform(Transform2D &xform, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_sc);

	void _clear_quadrants();
	void _recreate_quadrants();
	void update_dirty_quadrants();

	void set_material(const Ref<Material> &p_material) override;
	void set_use_parent_material(bool p_use_parent_material) override;
	void set_light_mask(int p_light_mask) override;
	void set_occluder_light_mask(int p_mask);
	int get_occluder_light_mask() const { return occluder_light_mask; }

	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_collision_friction(float p_friction);
	float get_collision_friction() const { return friction; }
	void set_collision_bounce(float p_bounce);
	float get_collision_bounce() const { return bounce; }
	void set_collision_use_kinematic(bool p_use_kinematic);
	bool get_collision_use_kinematic() const { return collision_use_kinematic; }
	void set_collision_use_parent(bool p_use_parent);
	bool get_collision_use_parent() const { return collision_use_parent; }

	// Chooses the subtile of one cell from its neighbours (not for scripts).
	void update_cell_bitmask(int p_x, int p_y);
	void update_bitmask_area(const Vector2 &p_pos);
	void update_bitmask_region(const Vector2 &p_start = Vector2(), const Vector2 &p_end = Vector2());

	void fix_invalid_tiles();
	Array get_used_cells() const;
	Array get_used_cells_by_id(int p_id) const;
	Rect2 get_used_rect();

	String get_configuration_warning() const override;

	TileMap();
	~TileMap() override;
};

#endif // QV_TILE_MAP_H
