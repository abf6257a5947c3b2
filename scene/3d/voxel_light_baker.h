#ifndef QV_VOXEL_LIGHT_BAKER_H
#define QV_VOXEL_LIGHT_BAKER_H

// VoxelLightBaker: turns the static meshes of a region into a sparse octree
// of cubic cells, each finest cell (leaf) holding the average albedo,
// emission and normal of the surfaces inside it; then lights the leaves
// with the scene's lights and writes what the renderer reads: GI probe cell
// data, the light-capture octree and debug views. One baker serves one
// bake: construct, begin_bake, plot_mesh any number of times, then either
// finish_plot and build_probe_data, or prepare_light_bake, the lights,
// finish_plot and build_capture_octree.
//
// Cell space maps the cubic root box onto [0, G]^3 with G = 2^(levels - 1);
// the leaf at integer (x, y, z) covers [x, x+1) x [y, y+1) x [z, z+1).
//
// Split by concern: voxel_light_baker.cpp (grid set-up, materials, the
// consolidation pass), voxel_light_baker_plot.cpp (triangles into cells),
// voxel_light_baker_light.cpp (lights), voxel_light_baker_output.cpp (probe
// data and capture octree), voxel_light_baker_debug.cpp (debug multimesh).

#include "core/math/aabb.h"
#include "core/math/color.h"
#include "core/math/transform.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multi_mesh.h"

class Image;

// The triangle/box test the plotting uses (separating axes); touching counts
// as overlapping.
bool fast_tri_box_overlap(const Vector3 &p_box_center, Vector3 p_box_half_size, const Vector3 *p_triangle);

// One record of the light-capture octree, byte for byte as the renderer
// reads it (72 bytes, little-endian).
struct VoxelLightBakerOctree {
	uint16_t light[6][3]; // per aniso direction, RGB light × 1024, saturated
	float alpha;
	uint32_t children[8]; // record indices; 0xFFFFFFFF when absent
};
static_assert(sizeof(VoxelLightBakerOctree) == 72, "capture octree records are 72 bytes");

class VoxelLightBaker {
public:
	static constexpr uint32_t NO_CHILD = 0xFFFFFFFF;
	// The most levels a bake may ask for: 2^30 leaves per axis. One more
	// would shift the grid size past an int, and every leaf position and
	// cell count after it would be wrong.
	static constexpr int MAX_LEVELS = 31;

	enum DebugMode {
		DEBUG_COLOR,
		DEBUG_LIGHT
	};

	struct Cell {
		uint32_t children[8]; // bit 0 of the slot: upper x half, bit 1 y, bit 2 z
		float albedo[3]; // while plotting a weighted sum; then the leaf average (0 inside)
		float emission[3];
		float normal[3];
		float alpha; // summed sample weight; then 1 at leaves, mean of the 8 slots inside
		uint32_t level; // depth, root 0

		Cell() {
			for (int i = 0; i < 8; i++) {
				children[i] = NO_CHILD;
			}
			for (int i = 0; i < 3; i++) {
				albedo[i] = 0;
				emission[i] = 0;
				normal[i] = 0;
			}
			alpha = 0;
			level = 0;
		}
	};

	// Per-cell light, same index as cells.
	struct Light {
		int32_t x = 0; // grid position of the cell's lowest leaf corner
		int32_t y = 0;
		int32_t z = 0;
		float indirect[6][3] = {}; // per aniso direction, already tinted by albedo
		float direct[6][3] = {}; // leaves only
		int32_t next_leaf = 0; // leaf list link; -1 ends it
	};

	// One lightmap texel while a lightmap is baked.
	struct LightMap {
		float light[3] = { 0, 0, 0 };
		float position[3] = { 0, 0, 0 }; // cell space; all 0: no triangle covers the texel
		float normal[3] = { 0, 0, 0 }; // interpolated, not renormalised; all 0: uncovered
	};

	struct LightMapData {
		int32_t width = 0;
		int32_t height = 0;
		PoolVector<float> light; // width x height texels, row-major, RGB
	};

	struct MaterialCache {
		Vector<Color> albedo; // texture_size^2, row-major
		Vector<Color> emission;
	};

private:
	Vector<Cell> cells; // 0 is the root; children always after their parent
	int32_t level_count = 0;
	int32_t leaf_head = -1;
	Vector<Light> bake_light; // empty until lighting starts, then one per cell
	Map<Ref<Material>, MaterialCache> material_caches;
	int32_t leaf_count = 0;
	AABB plot_bounds;
	AABB cube_bounds;
	int32_t axis_cells[3] = { 0, 0, 0 }; // leaf columns in use per axis
	Transform to_cell_xform;
	int32_t scan_width = 4;
	int32_t texture_size = 128;
	float cell_size = 0;
	float propagation = 0.85f;
	float energy = 1.0f;
	int32_t quality = 0;
	int32_t mode = 0;
	int32_t plotted_cell_count = 0;

	int _grid_size() const { return level_count > 0 ? 1 << (level_count - 1) : 0; }

	Vector<Color> _get_bake_texture(Ref<Image> p_image, const Color &p_color_mul, const Color &p_color_add);
	MaterialCache _get_material_cache(const Ref<Material> &p_material);
	void _plot_face(int p_idx, int p_level, int p_x, int p_y, int p_z, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector2 *p_uvs, const MaterialCache &p_material, const AABB &p_aabb);
	void _sample_leaf(int p_idx, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector2 *p_uvs, const MaterialCache &p_material, const AABB &p_aabb);
	void _fixup_plot(int p_idx, int p_level);

	void _check_init_light();
	void _init_light_plot(int p_idx, int p_level, int p_x, int p_y, int p_z);
	bool _march(Vector3 p_from, const Vector3 &p_to, const Vector3 &p_dir, float p_adv, const int *p_bounds, bool p_round_up, uint32_t p_target) const;
	void _accumulate(int p_leaf, const Vector3 &p_light, const Vector3 &p_dir, float p_weight, bool p_direct);
	void _plot_point_light(const Vector3 &p_position, const Vector3 *p_spot_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct);

	Error _lightmap_size(const Transform &p_to_cell, const Ref<Mesh> &p_mesh, float p_texels_per_unit, int &r_width, int &r_height) const;
	Error _rasterize_lightmap(const Transform &p_to_cell, const Ref<Mesh> &p_mesh, int p_width, int p_height, LightMap *r_texels) const;
	Vector3 _ray_light(const LightMap &p_texel) const;
	Vector3 _cone_light_at_level(const Vector3 &p_point, int p_level, const Vector3 &p_dir, float &r_coverage) const;
	void _add_direct_light(LightMap *p_texels, int p_count) const;

	void _debug_mesh(int p_idx, int p_level, const AABB &p_aabb, Ref<MultiMesh> &p_multimesh, int &r_instance, DebugMode p_mode);

public:
	// Refuses a level count outside 1 to MAX_LEVELS and bounds that are not
	// finite and positive on every axis (ERR_INVALID_PARAMETER); the baker
	// then plots nothing.
	Error begin_bake(int p_subdiv, const AABB &p_bounds);
	void plot_mesh(const Transform &p_xform, Ref<Mesh> &p_mesh, const Vector<Ref<Material>> &p_materials, const Ref<Material> &p_override_material);
	void finish_plot();

	void prepare_light_bake(int p_quality, int p_mode, float p_propagation, float p_energy);
	void plot_light_directional(const Vector3 &p_direction, const Color &p_color, float p_energy, float p_indirect_energy, bool p_direct);
	void plot_omni_light(const Vector3 &p_position, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, bool p_direct);
	void plot_spot_light(const Vector3 &p_position, const Vector3 &p_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct);

	// Bakes the lightmap of p_mesh (placed by p_xform in the bake's space)
	// by its second UV channel. p_bake_step, when set, hears after every row
	// and cancels the bake (ERR_SKIP) by answering true.
	Error make_lightmap(const Transform &p_xform, Ref<Mesh> &p_mesh, float p_default_texels_per_unit, LightMapData &r_lightmap, bool (*p_bake_step)(void *, float, float) = nullptr, void *p_userdata = nullptr);
	// The light of texel p_x of a row; texels are independent, so rows are
	// shared among threads.
	void _lightmap_bake_point(uint32_t p_x, LightMap *p_row) const;
	Vector3 _compute_pixel_light_at_pos(const Vector3 &p_position, const Vector3 &p_normal) const;
	// The passes after gathering, over a row-major texel array.
	void _blur_lightmap(LightMap *p_texels, int p_width, int p_height) const;
	void _fill_lightmap(LightMap *p_texels, int p_width, int p_height) const;

	PoolVector<int> build_probe_data();
	PoolVector<uint8_t> build_capture_octree(int p_subdiv);
	Ref<MultiMesh> create_debug_multimesh(DebugMode p_mode = DEBUG_COLOR);

	// The leaf at grid position (x, y, z), or NO_CHILD.
	uint32_t _find_cell_at_pos(const Cell *p_cells, int p_x, int p_y, int p_z) const;
	uint32_t find_cell_at_pos(int p_x, int p_y, int p_z) const { return cells.empty() ? NO_CHILD : _find_cell_at_pos(cells.ptr(), p_x, p_y, p_z); }

	float get_cell_size() const { return cell_size; }
	Transform get_to_cell_xform() const { return to_cell_xform; }

	// Read-only views for the bakes and their checks.
	const Vector<Cell> &get_cells() const { return cells; }
	const Vector<Light> &get_bake_light() const { return bake_light; }
	int get_level_count() const { return level_count; }
	int get_leaf_count() const { return leaf_count; }
	int get_leaf_head() const { return leaf_head; }
	const int32_t *get_axis_cells() const { return axis_cells; }
	AABB get_cube_bounds() const { return cube_bounds; }
	int get_plotted_cell_count() const { return plotted_cell_count; }
	int get_texture_size() const { return texture_size; }
	int get_quality() const { return quality; }
	int get_mode() const { return mode; }
	float get_propagation() const { return propagation; }
	float get_energy() const { return energy; }

	VoxelLightBaker() {}
	~VoxelLightBaker() { material_caches.clear(); }
};

#endif // QV_VOXEL_LIGHT_BAKER_H
