#ifndef QV_CSG_MESH_H
#define QV_CSG_MESH_H

// CSGMesh: the triangles of a Mesh resource's triangle surfaces as a CSG
// brush, followed through the mesh's "changed" signal.

#include "modules/csg/csg_primitives.h"

class CSGMesh : public CSGPrimitive {
	QVCLASS(CSGMesh, CSGPrimitive);

	Ref<Mesh> mesh; // "changed" is connected to _mesh_changed while set
	Ref<Material> material; // replaces every surface's material when set

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() { return mesh; }
	void _mesh_changed();
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

#endif // QV_CSG_MESH_H
