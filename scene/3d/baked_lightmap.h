#ifndef QV_BAKED_LIGHTMAP_H
#define QV_BAKED_LIGHTMAP_H

// BakedLightmap: a box of space whose static meshes a bake lights into one
// lightmap texture each (saved next to the scene), with a light-capture
// octree for moving objects inside the box. Installed data makes the
// capture the node's rendering base and hands every baked instance its
// texture; leaving the tree takes the textures away again.
//
// BakedLightmapData: the saved result of one lightmap bake: the baked
// instances ("users": node path from the lightmap node, lightmap texture,
// mesh index) and the light-capture octree with which the renderer lights
// moving objects inside the baked volume. The octree and its parameters
// live in a rendering-server lightmap capture the resource owns; the
// resource keeps its own copies of the parameters, not of the octree.
//
// Octree bytes come from bakes and from files and go to the capture as they
// are: the server refuses bytes that are no whole array of 72-byte records
// (the capture keeps its octree), and its walk of the cells stops at any
// child link that leads outside them.

#include "core/object/resource.h"
#include "core/templates/list.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/texture.h"
#include "scene/resources/texture_image.h"

class BakedLightmapData : public Resource {
	QVCLASS(BakedLightmapData, Resource);

public:
	struct User {
		NodePath path; // from the BakedLightmap node
		Ref<Texture> lightmap; // never null
		int instance_index = -1; // -1: the node itself; else its n-th bake mesh
	};

private:
	RID capture; // owned; created in the constructor
	AABB bounds;
	float energy = 1.0f;
	int cell_subdiv = 1;
	Transform cell_space_transform;
	Vector<User> users;

	void _set_user_data(const Array &p_data);
	Array _get_user_data() const;

protected:
	static void _bind_methods();

public:
	void set_bounds(const AABB &p_bounds);
	AABB get_bounds() const { return bounds; }
	void set_cell_space_transform(const Transform &p_xform);
	Transform get_cell_space_transform() const { return cell_space_transform; }
	void set_cell_subdiv(int p_cell_subdiv);
	int get_cell_subdiv() const { return cell_subdiv; }
	void set_octree(const PoolVector<uint8_t> &p_octree);
	PoolVector<uint8_t> get_octree() const;
	void set_energy(float p_energy);
	float get_energy() const { return energy; }

	void add_user(const NodePath &p_path, const Ref<Texture> &p_lightmap, int p_instance);
	int get_user_count() const { return users.size(); }
	NodePath get_user_path(int p_user) const;
	Ref<Texture> get_user_lightmap(int p_user) const;
	int get_user_instance(int p_user) const;
	void clear_users() { users.resize(0); }

	RID get_rid() const override { return capture; }

	BakedLightmapData();
	~BakedLightmapData() override;
};

class Light;

class BakedLightmap : public VisualInstance {
	QVCLASS(BakedLightmap, VisualInstance);

public:
	enum BakeQuality : int {
		BAKE_QUALITY_LOW,
		BAKE_QUALITY_MEDIUM,
		BAKE_QUALITY_HIGH
	};
	enum BakeMode : int {
		BAKE_MODE_CONE_TRACE,
		BAKE_MODE_RAY_TRACE
	};
	enum BakeError : int {
		BAKE_ERROR_OK,
		BAKE_ERROR_NO_SAVE_PATH,
		BAKE_ERROR_NO_MESHES,
		BAKE_ERROR_CANT_CREATE_IMAGE,
		BAKE_ERROR_USER_ABORTED
	};

	struct PlotMesh {
		Ref<Material> material_override; // null for "get_bake_meshes" meshes
		Vector<Ref<Material>> surface_materials; // one per surface; empty for "get_bake_meshes" meshes
		Ref<Mesh> mesh;
		Transform local_transform; // mesh space to this node's space
		NodePath path; // from this node to the node that supplied the mesh
		int instance_index = -1; // -1: a MeshInstance; k: the k-th bake mesh of its node
	};
	struct PlotLight {
		Light *light = nullptr; // not owned: the tree keeps it for the bake
		Transform local_transform;
	};
	struct BakeStepState {
		String text;
		int pass = 0;
		uint64_t last_step = 0;
	};

	typedef void (*BakeBeginFunc)(int);
	typedef bool (*BakeStepFunc)(int, const String &);
	typedef void (*BakeEndFunc)();
	// Progress hooks of an editor; nothing in the run-time sets them.
	static BakeBeginFunc bake_begin_function;
	static BakeStepFunc bake_step_function;
	static BakeEndFunc bake_end_function;

private:
	float bake_cell_size = 0.25f;
	float capture_cell_size = 0.5f;
	Vector3 extents = Vector3(10, 10, 10);
	float bake_default_texels_per_unit = 20.0f;
	float propagation = 1.0f;
	float energy = 1.0f;
	BakeQuality bake_quality = BAKE_QUALITY_MEDIUM;
	BakeMode bake_mode = BAKE_MODE_CONE_TRACE;
	bool hdr = false;
	String image_path = ".";
	Ref<BakedLightmapData> light_data;

	AABB _box() const { return AABB(-extents, extents * 2); }
	void _assign_lightmaps();
	void _clear_lightmaps();
	// The rendering instance a user stands for, or an empty RID (reported
	// where the user names no visual instance).
	RID _user_instance(int p_user, const char *p_function);
	String _save_directory(BakeError &r_error) const;
	void _debug_bake();
	bool _bake_grid(AABB &r_bounds, int &r_bake_subdiv, int &r_capture_subdiv) const;
	static void _plot_light(VoxelLightBaker &p_baker, const PlotLight &p_light);
	Error _save_lightmap(const VoxelLightBaker::LightMapData &p_lightmap, const String &p_file, Ref<ImageTexture> &r_texture) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_light_data(const Ref<BakedLightmapData> &p_data);
	Ref<BakedLightmapData> get_light_data() const { return light_data; }
	void set_bake_cell_size(float p_size) { bake_cell_size = p_size; }
	float get_bake_cell_size() const { return bake_cell_size; }
	void set_capture_cell_size(float p_size) { capture_cell_size = p_size; }
	float get_capture_cell_size() const { return capture_cell_size; }
	void set_bake_quality(BakeQuality p_quality) { bake_quality = p_quality; }
	BakeQuality get_bake_quality() const { return bake_quality; }
	void set_bake_mode(BakeMode p_mode) { bake_mode = p_mode; }
	BakeMode get_bake_mode() const { return bake_mode; }
	void set_extents(const Vector3 &p_extents) { extents = p_extents; }
	Vector3 get_extents() const { return extents; }
	void set_bake_default_texels_per_unit(float p_texels) { bake_default_texels_per_unit = p_texels; }
	float get_bake_default_texels_per_unit() const { return bake_default_texels_per_unit; }
	void set_propagation(float p_propagation) { propagation = p_propagation; }
	float get_propagation() const { return propagation; }
	void set_energy(float p_energy) { energy = p_energy; }
	float get_energy() const { return energy; }
	void set_hdr(bool p_enable) { hdr = p_enable; }
	bool is_hdr() const { return hdr; }
	void set_image_path(const String &p_path) { image_path = p_path; }
	String get_image_path() const { return image_path; }

	BakeError bake(Node *p_from_node = nullptr, bool p_create_visual_debug = false);
	void _find_meshes_and_lights(Node *p_at_node, List<PlotMesh> &r_meshes, List<PlotLight> &r_lights);
	static bool _bake_time(void *p_state, float p_secs, float p_progress);

	// The texel encodings of the lightmap images.
	static uint16_t encode_half(float p_value);
	static uint8_t encode_srgb_byte(float p_value);

	AABB get_aabb() const override { return _box(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	BakedLightmap();
};

template <>
struct is_relocatable<BakedLightmapData::User> : std::true_type {}; // a path, a reference and an int

#endif // QV_BAKED_LIGHTMAP_H
