#ifndef QV_TRIANGLE_MESH_H
#define QV_TRIANGLE_MESH_H

// TriangleMesh: an indexed triangle mesh built from a flat list of corners,
// three per triangle, for meshes and 3D sprites: welded vertices (corners
// snapped to a 0.0001 grid, equal snapped positions sharing one vertex, in
// order of first use), one record per triangle with its indices and its
// normal, and a bounding-volume hierarchy over the triangles (see
// TriangleMeshBVH: leaves first in triangle order, the root last).
//
// valid is true only after a successful create; a failed create (bad corner
// count, or an array that cannot be sized) leaves it false, and then the
// faces read back are empty. The object owns its arrays. No lock: one thread
// at a time. Registered as a class without methods of its own.

#include "core/math/face3.h"
#include "core/math/triangle_mesh_bvh.h"
#include "core/object/reference.h"
#include "core/templates/pool_vector.h"

class TriangleMesh : public Reference {
	QVCLASS(TriangleMesh, Reference);

public:
	struct Triangle {
		Vector3 normal; // unit length, or zero for a degenerate triangle
		int32_t indices[3] = { 0, 0, 0 }; // positions in vertices
	};
	typedef TriangleMeshBVH::Node BVH;

private:
	PoolVector<Triangle> triangles; // one per input triangle, in input order
	PoolVector<Vector3> vertices; // welded, snapped positions, in order of first use
	PoolVector<BVH> bvh; // 2 * triangles - 1 nodes after a build: leaves, then inner nodes, root last
	int32_t bvh_depth = 0; // deepest level of the last build (the root's is 1); 0 before any
	bool valid = false; // true only after a successful create

	// Builds the leaves, the vertices and the tree; false when an array cannot be sized.
	bool _build(const PoolVector<Vector3> &p_faces, int p_count);

protected:
	static void _bind_methods() {}

public:
	// Rebuilds everything from p_faces (three corners per triangle); the
	// outcome is is_valid().
	void create(const PoolVector<Vector3> &p_faces);
	// One Face3 per triangle with the welded corners; empty when not valid.
	PoolVector<Face3> get_faces() const;
	bool is_valid() const { return valid; }

	// The built arrays, for readers that walk the mesh.
	const PoolVector<Triangle> &get_triangles() const { return triangles; }
	const PoolVector<Vector3> &get_vertices() const { return vertices; }
	const PoolVector<BVH> &get_bvh() const { return bvh; }
	int get_bvh_depth() const { return bvh_depth; }

	// The tree builder (see TriangleMeshBVH::build).
	static int _create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc) {
		return TriangleMeshBVH::build(p_bvh, p_bb, p_from, p_size, p_depth, r_max_depth, r_max_alloc);
	}
};

#endif // QV_TRIANGLE_MESH_H
