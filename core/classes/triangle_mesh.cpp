/*
 * Turns a flat corner list into welded vertices, indexed triangles and a bounding-volume tree.
 * create checks the corner count, then _build makes one pass that fills triangles and leaves, a
 * second that writes the welded positions, and lets the tree builder add inner nodes above the
 * leaves. get_faces goes the other way, from indices back to corners.
 */
#include "core/classes/triangle_mesh.h"

#include "core/templates/map.h"

// The corner grid: the float nearest 0.0001, widened where the snap divides.
static const real_t SNAP_STEP = 0.0001f;

bool TriangleMesh::_build(const PoolVector<Vector3> &p_faces, int p_count) {
	// Room for three nodes per triangle is more than the tree needs: four triangles reserve 12
	// nodes and use 7, and the last resize cuts the rest.
	if (triangles.resize(p_count) != OK || bvh.resize(p_count * 3) != OK) {
		return false; // the array reported why
	}

	Map<Vector3, int> welded;
	{
		PoolVector<Vector3>::Read r = p_faces.read();
		PoolVector<Triangle>::Write tw = triangles.write();
		PoolVector<BVH>::Write bw = bvh.write();
		if (!r.ptr() || !tw.ptr() || !bw.ptr()) {
			return false;
		}
		for (int i = 0; i < p_count; i++) {
			const Vector3 *corners = &r[i * 3];
			Triangle &t = tw[i];
			BVH &leaf = bw[i];
			for (int j = 0; j < 3; j++) {
				const Vector3 snapped = corners[j].snapped(Vector3(SNAP_STEP, SNAP_STEP, SNAP_STEP));
				Map<Vector3, int>::Element *E = welded.find(snapped);
				if (!E) {
					// The size is taken before the insertion, so new positions are numbered 0, 1,
					// 2 and so on.
					E = welded.insert(snapped, welded.size());
				}
				t.indices[j] = E->value();
				if (j == 0) {
					leaf.box = AABB(snapped, Vector3());
				} else {
					leaf.box.expand_to(snapped);
				}
			}
			// From the corners as given, not snapped.
			t.normal = Face3(corners[0], corners[1], corners[2]).get_plane(CLOCKWISE).normal;
			leaf.first_child = -1;
			leaf.second_child = -1;
			leaf.face = i;
			leaf.center = leaf.box.position + leaf.box.size * 0.5f;
		}
	}

	if (vertices.resize(welded.size()) != OK) {
		return false;
	}
	{
		PoolVector<Vector3>::Write vw = vertices.write();
		if (!vw.ptr()) {
			return false;
		}
		// The map runs in key order, not in order of first use, so the stored number picks the
		// slot.
		for (Map<Vector3, int>::Element *E = welded.front(); E; E = E->next()) {
			vw[E->value()] = E->key();
		}
	}

	Vector<BVH *> refs;
	if (refs.resize(p_count) != OK) {
		return false;
	}
	// Inner nodes go in after the leaves; the builder raises this to the total.
	int node_count = p_count;
	bvh_depth = 0;
	{
		PoolVector<BVH>::Write bw = bvh.write();
		if (!bw.ptr()) {
			return false;
		}
		BVH **r = refs.ptrw();
		for (int i = 0; i < p_count; i++) {
			r[i] = &bw[i];
		}
		int depth = 0;
		_create_bvh(bw.ptr(), r, 0, p_count, 1, depth, node_count);
		bvh_depth = depth;
	}
	return bvh.resize(node_count) == OK;
}

void TriangleMesh::create(const PoolVector<Vector3> &p_faces) {
	valid = false;
	const int fc = p_faces.size();
	ERR_FAIL_COND(!fc || ((fc % 3) != 0));
	valid = _build(p_faces, fc / 3);
}

PoolVector<Face3> TriangleMesh::get_faces() const {
	PoolVector<Face3> faces;
	if (!valid) {
		return faces;
	}
	const int count = triangles.size();
	if (faces.resize(count) != OK) {
		return PoolVector<Face3>();
	}
	PoolVector<Face3>::Write w = faces.write();
	PoolVector<Triangle>::Read t = triangles.read();
	PoolVector<Vector3>::Read v = vertices.read();
	for (int i = 0; i < count; i++) {
		for (int j = 0; j < 3; j++) {
			w[i].vertex[j] = v[t[i].indices[j]];
		}
	}
	return faces;
}
