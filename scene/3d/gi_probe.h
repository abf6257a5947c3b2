#ifndef QV_GI_PROBE_H
#define QV_GI_PROBE_H

// GIProbe: a box of space around the node whose static geometry a bake
// turns into voxel cells for global illumination. The baked cells and the
// probe's lighting settings live in a GIProbeData, whose server probe is
// the base of the node's rendering instance. Bakes run only when asked
// (bake, debug_bake) and finish within the call; lights take no part: the
// renderer lights the cells.
//
// The node cannot be scaled, so extents are half sizes in world units.

#include "core/templates/list.h"
#include "scene/3d/gi_probe_data.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

class GIProbe : public VisualInstance {
	QVCLASS(GIProbe, VisualInstance);

public:
	enum Subdiv : int {
		SUBDIV_64,
		SUBDIV_128,
		SUBDIV_256,
		SUBDIV_512,
		SUBDIV_MAX
	};

	struct PlotMesh {
		Ref<Material> material_override;
		Vector<Ref<Material>> surface_materials; // one per mesh surface; none for "get_meshes" meshes
		Ref<Mesh> mesh;
		Transform local_transform; // mesh space to the probe's local space
	};

	// The baker's level count per Subdiv.
	static const int subdiv_value[SUBDIV_MAX];

private:
	Ref<GIProbeData> probe_data;
	Subdiv subdiv = SUBDIV_128;
	Vector3 extents = Vector3(10, 10, 10);
	int dynamic_range = 4;
	float energy = 1.0f;
	float bias = 1.5f;
	float normal_bias = 0.0f;
	float propagation = 0.7f;
	bool interior = false;
	bool compress = false;

	AABB _probe_box() const { return AABB(-extents, extents * 2); }
	bool _overlaps_probe(const Transform &p_xform, const AABB &p_mesh_box) const;
	void _debug_bake();

protected:
	static void _bind_methods();

public:
	void set_probe_data(const Ref<GIProbeData> &p_data);
	Ref<GIProbeData> get_probe_data() const { return probe_data; }
	void set_subdiv(Subdiv p_subdiv);
	Subdiv get_subdiv() const { return subdiv; }
	void set_extents(const Vector3 &p_extents) { extents = p_extents; }
	Vector3 get_extents() const { return extents; }
	void set_dynamic_range(int p_range) { dynamic_range = p_range; }
	int get_dynamic_range() const { return dynamic_range; }
	void set_energy(float p_energy);
	float get_energy() const { return energy; }
	void set_bias(float p_bias);
	float get_bias() const { return bias; }
	void set_normal_bias(float p_bias);
	float get_normal_bias() const { return normal_bias; }
	void set_propagation(float p_propagation);
	float get_propagation() const { return propagation; }
	void set_interior(bool p_enable);
	bool is_interior() const { return interior; }
	void set_compress(bool p_enable);
	bool is_compressed() const { return compress; }

	// Bakes the meshes at and below p_from_node (the parent when null).
	void bake(Node *p_from_node = nullptr, bool p_create_visual_debug = false);
	void debug_bake() { _debug_bake(); }

	void _find_meshes(Node *p_at_node, List<PlotMesh> &p_plot_meshes);

	AABB get_aabb() const override { return _probe_box(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }
	String get_configuration_warning() const override;

	GIProbe();
	~GIProbe() override;
};

#endif // QV_GI_PROBE_H
