#ifndef QV_GI_PROBE_DATA_H
#define QV_GI_PROBE_DATA_H

// GIProbeData: one baked GI probe as a resource. It keeps nothing but the
// handle of its rendering-server probe: every setter hands its value to the
// server and every getter asks the server, so what the resource holds (and
// what a saved file stores) is exactly the server probe's state.
//
// The cell array comes from bakes and from files and is handed over as it
// is: the server checks it when it sets the probe up (a header, size or
// child link that describes no octree leaves the probe unlit, reported
// there), so whatever was stored reads back and saves again unchanged.

#include "core/object/resource.h"
#include "core/templates/pool_vector.h"

class GIProbeData : public Resource {
	QVCLASS(GIProbeData, Resource);

	RID probe; // created in the constructor, never replaced, freed in the destructor

protected:
	static void _bind_methods();

public:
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
