#ifndef QV_MULTIMESH_INSTANCE_H
#define QV_MULTIMESH_INSTANCE_H

// MultiMeshInstance: draws a MultiMesh (many copies of one mesh) by making
// the resource's server multimesh its instance's base. Edits of the
// resource reach the server through that handle; only replacing the
// resource changes the base.

#include "scene/3d/visual_instance.h"
#include "scene/resources/multi_mesh.h"

class MultiMeshInstance : public GeometryInstance {
	QVCLASS(MultiMeshInstance, GeometryInstance);

	Ref<MultiMesh> multimesh;

protected:
	static void _bind_methods();

public:
	void set_multimesh(const Ref<MultiMesh> &p_multimesh);
	Ref<MultiMesh> get_multimesh() const { return multimesh; }

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }
};

#endif // QV_MULTIMESH_INSTANCE_H
