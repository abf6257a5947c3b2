#ifndef QV_MESH_INSTANCE_H
#define QV_MESH_INSTANCE_H

// MeshInstance: draws a Mesh in a 3D world, with one material slot per
// surface ("material/<i>") and one weight per blend shape
// ("blend_shapes/<name>"), both stored with the node. Bound through its
// skin to the skeleton its path names, it is skinned on the GPU with the
// binding's server skeleton, or, when the process skins on the CPU, it
// keeps a private copy of its mesh whose vertices it recomputes after
// every skeleton update and draws that copy instead. It also builds
// collision bodies and a tangent debug view from its mesh.

#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/mesh.h"
#include "scene/resources/skin.h"

// One drawn surface of a mesh instance's CPU copy.
struct MeshInstanceSurfaceData {
	int source_surface = -1; // the node mesh's surface this drawn surface comes from
	PoolVector<uint8_t> read_buffer; // positions, bones, weights (normals, tangents), packed
	uint32_t read_format = 0;
	PoolVector<uint8_t> write_buffer; // the drawn surface's vertex bytes
	PoolVector<uint8_t>::Write write_lock; // held for the record's life
	bool skin_tangents = false;
	bool correct_normals = false; // by the inverse transpose of the blended basis
};

// Buffers and accesses that point at their records: movable by memcpy.
DECLARE_RELOCATABLE(MeshInstanceSurfaceData)

class MeshInstance : public GeometryInstance {
	QVCLASS(MeshInstance, GeometryInstance);

public:
	enum {
		SKINNING_TRANSFORM_NORMALS = 1, // the CPU copy transforms normals and tangents too
		SKINNING_BONES_READY = 2, // the copy was skinned since the skeleton was last resolved
	};

	// The CPU copy of a skinned mesh.
	struct SoftwareSkinning {
		typedef MeshInstanceSurfaceData SurfaceData;
		Ref<Mesh> skinned_mesh; // an ArrayMesh; surface i is drawn from surface_data[i]
		LocalVector<SurfaceData> surface_data;
		// The drawn surface of each node mesh surface; -1 for one left out.
		LocalVector<int> drawn_surface;
	};

private:
	struct BlendShapeTrack {
		int32_t shape_index = 0;
		float weight = 0;
	};

	Ref<Mesh> mesh;
	Ref<Skin> skin;
	Ref<Skin> registered_skin; // the skin registered with the skeleton (built there when none was given)
	Ref<SkinReference> skin_ref;
	NodePath skeleton_path = NodePath("..");
	SoftwareSkinning *software_skinning = nullptr; // owned; only while skinning on the CPU
	uint32_t skinning_flags = SKINNING_TRANSFORM_NORMALS;
	Map<StringName, BlendShapeTrack> blend_tracks;
	Vector<Ref<Material>> materials; // one per surface of the mesh

	void _mesh_changed();
	void _resolve_skeleton_path();
	// Attaches the skeleton (or builds the CPU-skinned copy) and points the
	// instance at the mesh it draws, with the surface materials; called on
	// every change of mesh, binding or skinning mode, not only for skins.
	void _initialize_skinning(bool p_force_reset = false);
	bool _skeleton_connected(Skeleton *p_skeleton);
	// The software set-up; answers whether it built a record, and false
	// through r_stop when it had to stop.
	bool _software_set_up(bool p_force_reset, bool &r_stop);
	void _build_software_skinning();
	void _clear_software_skinning();
	// The drawn surface of a surface of the node's mesh, or -1.
	int _drawn_surface(int p_surface) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }
	void set_skin(const Ref<Skin> &p_skin);
	Ref<Skin> get_skin() const { return skin; }
	void set_skeleton_path(const NodePath &p_skeleton);
	NodePath get_skeleton_path() { return skeleton_path; }

	int get_surface_material_count() const { return materials.size(); }
	void set_surface_material(int p_surface, const Ref<Material> &p_material);
	Ref<Material> get_surface_material(int p_surface) const;
	Ref<Material> get_active_material(int p_surface) const;
	void set_material_override(const Ref<Material> &p_material) override;

	void set_software_skinning_transform_normals(bool p_enabled);
	bool is_software_skinning_transform_normals_enabled() const { return skinning_flags & SKINNING_TRANSFORM_NORMALS; }
	bool _is_software_skinning_enabled() const;
	void _update_skinning();
	// The mesh the instance draws: the CPU copy while one exists.
	Ref<Mesh> _get_drawn_mesh() const { return software_skinning ? software_skinning->skinned_mesh : mesh; }
	// The process-wide decision is taken again at the next query (tests).
	static void _reset_software_skinning_decision();

	void create_trimesh_collision();
	void create_convex_collision();
	void create_debug_tangents();

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	MeshInstance();
	~MeshInstance() override;
};

#endif // QV_MESH_INSTANCE_H
