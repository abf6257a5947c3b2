#ifndef QV_MESH_INSTANCE_2D_H
#define QV_MESH_INSTANCE_2D_H

// MeshInstance2D: draws one mesh in 2D, placed by the node's transform,
// with a texture and a normal map. It follows no change inside its
// resources: the draw command names them by their server handles.

#include "scene/2d/node_2d.h"
#include "scene/resources/mesh.h"

class MeshInstance2D : public Node2D {
	QVCLASS(MeshInstance2D, Node2D);

	Ref<Mesh> mesh; // may be null: nothing is drawn
	Ref<Texture> texture; // may be null
	Ref<Texture> normal_map; // may be null

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }
	// Setting the stored texture again is a no-op; another one redraws and
	// emits "texture_changed".
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_texture);
	Ref<Texture> get_normal_map() const { return normal_map; }
};

#endif // QV_MESH_INSTANCE_2D_H
