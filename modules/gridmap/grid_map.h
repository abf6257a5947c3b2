#ifndef QV_GRID_MAP_H
#define QV_GRID_MAP_H

// GridMap: the items of a MeshLibrary on a sparse 3D grid of cells, each
// with one of 24 axis-aligned orientations. Cells are grouped into octants
// (cubes of cells) that share their server objects: one multimesh and
// instance per item drawn, one static body with every cell's shapes, and
// the cells' navigation mesh entries. A cell change marks its octant dirty
// and queues one deferred "_update_octants_callback"; layout and library
// changes rebuild every octant. Baked meshes, while they exist, replace the
// octants' own drawing.

#include "core/base/relocatable.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "scene/3d/spatial.h"
#include "scene/resources/mesh_library.h"

class Navigation;

class GridMap : public Spatial {
	QVCLASS(GridMap, Spatial);

public:
	enum {
		INVALID_CELL_ITEM = -1
	};

	// Cell and octant keys: x, y and z as 16-bit patterns in bits 0-15,
	// 16-31 and 32-47; ordered as unsigned 64-bit integers.
	struct IndexKey {
		uint64_t key = 0;

		static IndexKey make(int p_x, int p_y, int p_z) {
			IndexKey k;
			k.key = uint64_t(uint16_t(p_x)) | (uint64_t(uint16_t(p_y)) << 16) | (uint64_t(uint16_t(p_z)) << 32);
			return k;
		}
		int x() const { return int16_t(key & 0xFFFF); }
		int y() const { return int16_t((key >> 16) & 0xFFFF); }
		int z() const { return int16_t((key >> 32) & 0xFFFF); }
		bool operator<(const IndexKey &p_other) const { return key < p_other.key; }
		bool operator==(const IndexKey &p_other) const { return key == p_other.key; }
	};
	typedef IndexKey OctantKey;

	// Item id in bits 0-15, orientation in bits 16-20.
	struct Cell {
		uint32_t cell = 0;
		int item() const { return cell & 0xFFFF; }
		int rot() const { return (cell >> 16) & 0x1F; }
		static Cell make(int p_item, int p_rot) {
			Cell c;
			c.cell = (uint32_t(p_item) & 0xFFFF) | ((uint32_t(p_rot) & 0x1F) << 16);
			return c;
		}
	};

	struct Octant {
		struct NavMesh {
			int id = -1; // -1 while no navigation node holds it
			Transform transform; // in the grid map's space
		};
		struct MultimeshInstance {
			RID instance;
			RID multimesh;
		};
		Vector<MultimeshInstance> multimeshes;
		Set<IndexKey> cell_keys;
		bool dirty = true;
		RID static_body;
		Map<IndexKey, NavMesh> navigation_meshes;
	};

	struct BakedMesh {
		Ref<Mesh> mesh;
		RID instance; // owned
	};

private:
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	Transform last_transform;

	Vector3 cell_size = Vector3(2, 2, 2);
	int octant_size = 8; // never 0
	bool center_x = true;
	bool center_y = true;
	bool center_z = true;
	float cell_scale = 1.0;

	bool clip = false;
	bool clip_above = true;
	int clip_floor = 0;
	bool recreating_octants = false; // set_cell_item replays keep baked meshes
	Vector3::Axis clip_axis = Vector3::AXIS_Z;

	Ref<MeshLibrary> mesh_library;
	Navigation *navigation = nullptr; // not owned; found on world entry, cleared on exit

	Map<OctantKey, Octant *> octant_map; // owned records
	Map<IndexKey, Cell> cell_map;
	bool awaiting_update = false; // a deferred rebuild is queued

	Vector<BakedMesh> baked_meshes;

	Transform _cell_transform(const IndexKey &p_key, const Cell &p_cell) const;
	OctantKey _octant_key(int p_x, int p_y, int p_z) const;

	// Takes every navigation mesh of the octant out of the navigation node.
	void _octant_remove_navmeshes(Octant &r_octant);
	void _octant_enter_world(const OctantKey &p_key);
	void _octant_exit_world(const OctantKey &p_key);
	void _octant_transform(const OctantKey &p_key);
	bool _octant_update(const OctantKey &p_key);
	void _octant_clean_up(const OctantKey &p_key);
	void _queue_octants_dirty();
	void _recreate_octant_data();
	void _clear_internal();
	void _update_visibility();
	void _reset_physic_bodies_collision_filters();
	RID _baked_instance(const Ref<Mesh> &p_mesh);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	void set_mesh_library(const Ref<MeshLibrary> &p_mesh_library);
	Ref<MeshLibrary> get_mesh_library() const { return mesh_library; }
	void resource_changed(const Ref<Resource> &p_resource);

	void set_cell_size(const Vector3 &p_size);
	Vector3 get_cell_size() const { return cell_size; }
	void set_cell_scale(float p_scale);
	float get_cell_scale() const { return cell_scale; }
	void set_octant_size(int p_size);
	int get_octant_size() const { return octant_size; }
	void set_center_x(bool p_enable);
	bool get_center_x() const { return center_x; }
	void set_center_y(bool p_enable);
	bool get_center_y() const { return center_y; }
	void set_center_z(bool p_enable);
	bool get_center_z() const { return center_z; }
	void set_clip(bool p_enabled, bool p_clip_above = true, int p_floor = 0, Vector3::Axis p_axis = Vector3::AXIS_X);

	void set_cell_item(int p_x, int p_y, int p_z, int p_item, int p_rot = 0);
	int get_cell_item(int p_x, int p_y, int p_z) const;
	int get_cell_item_orientation(int p_x, int p_y, int p_z) const;
	Vector3 world_to_map(const Vector3 &p_world) const;
	Vector3 map_to_world(int p_x, int p_y, int p_z) const;

	void _update_octants_callback();
	void clear();
	Array get_used_cells() const;
	Array get_meshes();

	void make_baked_meshes(bool p_gen_lightmap_uv = false, float p_lightmap_uv_texel_size = 0.1);
	void clear_baked_meshes();
	Array get_bake_meshes();
	RID get_bake_mesh_instance(int p_idx);

	// For tests and tools: the octants and their server objects.
	const Map<OctantKey, Octant *> &get_octants() const { return octant_map; }
	bool is_update_queued() const { return awaiting_update; }

	GridMap();
	~GridMap() override;
};

// Octant records hold server handles, vectors and maps; baked entries a
// reference and a handle: all move with their bytes.
template <>
struct is_relocatable<GridMap::Octant::MultimeshInstance> : std::true_type {};
template <>
struct is_relocatable<GridMap::BakedMesh> : std::true_type {};

#endif // QV_GRID_MAP_H
