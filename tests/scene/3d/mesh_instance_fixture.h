#ifndef QV_TEST_MESH_INSTANCE_FIXTURE_H
#define QV_TEST_MESH_INSTANCE_FIXTURE_H

// Meshes for the mesh instance tests, built uncompressed so that what comes
// back from the server is exactly what went in: plain triangles, and a
// skinned triangle whose three vertices test the blend of bones and
// weights; and a two-bone skeleton (identity rests) under the root.

#include "scene/3d/mesh_instance.h"
#include "scene/3d/skeleton.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_scene.h"
#include "tests/scene/3d/spatial_fixture.h"

template <class T>
PoolVector<T> pool(std::initializer_list<T> p_values) {
	PoolVector<T> out;
	for (const T &v : p_values) {
		out.push_back(v);
	}
	return out;
}

inline Array surface(std::initializer_list<std::pair<int, Variant>> p_slots) {
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	for (const auto &s : p_slots) {
		a[s.first] = s.second;
	}
	return a;
}

// A mesh of p_surfaces triangles (one per surface), each offset along x.
inline Ref<ArrayMesh> triangles(int p_surfaces) {
	Ref<ArrayMesh> m;
	m.instance();
	for (int i = 0; i < p_surfaces; i++) {
		const float x = float(i);
		m->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, surface({ { Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3(x, 0, 0), Vector3(x, 1, 0), Vector3(x, 0, 1) }) } }), Array(), 0);
	}
	return m;
}

// v0 (1,0,0): bones 0 and 1 at half weight each; v1 (0,1,0): bone 0 twice
// at 0.5 and 0.25; v2 (0,0,1): bone 1 alone. Normals (1,1,0), tangents
// (1,0,0) with sign -1.
inline Array skinned_triangle_arrays(float p_x = 0) {
	return surface({
			{ Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3(p_x + 1, 0, 0), Vector3(p_x, 1, 0), Vector3(p_x, 0, 1) }) },
			{ Mesh::ARRAY_NORMAL, pool<Vector3>({ Vector3(1, 1, 0), Vector3(1, 1, 0), Vector3(1, 1, 0) }) },
			{ Mesh::ARRAY_TANGENT, pool<float>({ 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1 }) },
			{ Mesh::ARRAY_BONES, pool<int>({ 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 }) },
			{ Mesh::ARRAY_WEIGHTS, pool<float>({ 0.5f, 0.5f, 0, 0, 0.5f, 0.25f, 0, 0, 1, 0, 0, 0 }) },
	});
}

inline Ref<ArrayMesh> skinned_triangle() {
	Ref<ArrayMesh> m;
	m.instance();
	m->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, skinned_triangle_arrays(), Array(), 0);
	return m;
}

class MeshInstanceFixture : public SpatialFixture {
protected:
	Skeleton *skeleton = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		skeleton = memnew(Skeleton);
		skeleton->set_name("sk");
		skeleton->add_bone("b0");
		skeleton->add_bone("b1");
		root()->add_child(skeleton);
	}
	// A mesh instance below the skeleton (its default path "..").
	MeshInstance *instance(const Ref<Mesh> &p_mesh, Node *p_parent = nullptr) {
		MeshInstance *mi = memnew(MeshInstance);
		mi->set_mesh(p_mesh);
		(p_parent ? p_parent : skeleton)->add_child(mi);
		return mi;
	}
	void update() { MessageQueue::get_singleton()->flush(); }
	// The positions the instance draws, as the server holds them.
	static PoolVector<Vector3> drawn(MeshInstance *p_mi, int p_surface = 0, int p_array = Mesh::ARRAY_VERTEX) {
		return p_mi->_get_drawn_mesh()->surface_get_arrays(p_surface)[p_array];
	}
	// The server skeleton the working server's instance is attached to.
	static RID attached_skeleton(const VisualInstance *p_node) {
		const RedoruRezizeScene::Instance *i = RedoruRezizeGlobals::scene->instance_owner.get_or_null(p_node->get_instance());
		return i ? i->skeleton : RID();
	}
};

#endif // QV_TEST_MESH_INSTANCE_FIXTURE_H
