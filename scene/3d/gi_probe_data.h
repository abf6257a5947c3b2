#ifndef QV_GI_PROBE_DATA_H
#define QV_GI_PROBE_DATA_H

// GIProbeData: one baked GI probe as a resource. It keeps nothing but the
// handle of its rendering-server probe: every setter hands its value to the
// server and every getter asks the server, so what the resource holds (and
// what a saved file stores) is exactly the server probe's state.
//
// The cell array comes from bakes and from files; one whose header, size or
// child links do not describe an octree is refused with a report and the
// probe keeps the cells it had (the renderer walks the links unchecked).

#include "core/object/resource.h"
#include "core/templates/pool_vector.h"

class GIProbeData : public Resource {
	QVCLASS(GIProbeData, Resource);

	RID probe; // created in the constructor, never replaced, freed in the destructor

protected:
	static void _bind_methods();

public:
	// Why p_data is no GI probe cell array, or an empty text when it is one
	// (an empty array is accepted: it stands for no cells).
	static String get_cells_problem(const PoolVector<int> &p_data);

	void set_bounds(const AABB &p_bounds);
	AABB get_bounds() const;
	void set_cell_size(float p_size);
	float get_cell_size() const;
	void set_to_cell_xform(const Transform &p_xform);
	Transform get_to_cell_xform() const;
	void set_dynamic_data(const PoolVector<int> &p_data);
	PoolVector<int> get_dynamic_data() const;
	void set_dynamic_range(int p_range);
	int get_dynamic_range() const;
	void set_energy(float p_energy);
	float get_energy() const;
	void set_bias(float p_bias);
	float get_bias() const;
	void set_normal_bias(float p_bias);
	float get_normal_bias() const;
	void set_propagation(float p_propagation);
	float get_propagation() const;
	void set_interior(bool p_enable);
	bool is_interior() const;
	void set_compress(bool p_enable);
	bool is_compressed() const;

	RID get_rid() const override { return probe; }

	GIProbeData();
	~GIProbeData() override;
};

#endif // QV_GI_PROBE_DATA_H
