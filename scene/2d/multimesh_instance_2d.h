#ifndef QV_MULTIMESH_INSTANCE_2D_H
#define QV_MULTIMESH_INSTANCE_2D_H

// MultiMeshInstance2D: draws one multimesh (many instances of a mesh) in
// 2D with one command, placed by the node's transform, with a texture and a
// normal map. It follows no change inside its
// resources: the draw command names them by their server handles.

#include "scene/2d/node_2d.h"
#include "scene/resources/multi_mesh.h"

class MultiMeshInstance2D : public Node2D {
	QVCLASS(MultiMeshInstance2D, Node2D);

	Ref<MultiMesh> multimesh; // may be null: nothing is drawn
	Ref<Texture> texture; // may be null
	Ref<Texture> normal_map; // may be null

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_multimesh(const Ref<MultiMesh> &p_multimesh);
	Ref<MultiMesh> get_multimesh() const { return multimesh; }
	// Setting the stored texture again is a no-op; another one redraws and
	// emits "texture_changed".
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_texture);
	Ref<Texture> get_normal_map() const { return normal_map; }
};

#endif // QV_MULTIMESH_INSTANCE_2D_H
