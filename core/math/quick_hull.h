#ifndef QV_QUICK_HULL_H
#define QV_QUICK_HULL_H

// QuickHull: the convex hull of a 3D point cloud, for convex collision shapes.
// Quickhull on triangles with a distance tolerance of 0.003 times the sum of
// the box's sides, then adjacent coplanar triangles joined into polygons.
// The work is done on the points taken from the box's corner, so that its
// rounding follows the solid's size rather than its distance from the
// origin. Distances within that rounding count as lying in a plane: a face is
// lit by a new point only when the point stands above it by more, and input
// flat to within it and the float spacing at the points (all points on one
// line or in one plane) is refused, since the build would give a broken mesh
// for it (see build). The result is a Geometry::MeshData whose faces wind
// clockwise seen from outside, with outward planes, and whose vertices are
// the input array itself, so every index refers to the caller's points.
//
// Static and stateless; builds may run on several threads at once. Each
// expansion pass walks the whole face list: meant for the tens to a few
// hundred points of collision shapes.

#include "core/base/error_list.h"
#include "core/math/geometry.h"
#include "core/templates/list.h"

class QuickHull {
public:
	// An edge between two vertices, smaller index first, ordered by
	// larger index * 2^32 + smaller index.
	struct Edge {
		uint32_t vertices[2];

		uint64_t key() const { return (uint64_t(vertices[1]) << 32) | vertices[0]; }
		bool operator<(const Edge &p_edge) const { return key() < p_edge.key(); }

		Edge(uint32_t p_a = 0, uint32_t p_b = 0) {
			vertices[0] = MIN(p_a, p_b);
			vertices[1] = MAX(p_a, p_b);
		}
	};

	// A triangle of the growing hull.
	struct Face {
		Plane plane; // the centroid of the first simplex lies on its inner side
		uint32_t vertex_indices[3] = { 0, 0, 0 };
		Vector<int> outside_points; // points more than the tolerance above it

		bool operator<(const Face &p_face) const { return outside_points.size() < p_face.outside_points.size(); }
	};

	// The faces on both sides of an edge: left where the edge runs from its
	// smaller index to its larger one, right otherwise; either may be null.
	struct FaceConnect {
		List<Face>::Element *left = nullptr;
		List<Face>::Element *right = nullptr;
	};
	struct RetFaceConnect {
		List<Geometry::MeshData::Face>::Element *left = nullptr;
		List<Geometry::MeshData::Face>::Element *right = nullptr;
	};

	// OK with r_mesh filled; ERR_CANT_CREATE (nothing reported) for no
	// points, all points equal, or all on one line or in one plane; ERR_BUG
	// when distances are not numbers. r_mesh is untouched unless OK.
	static Error build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh);
};

#endif // QV_QUICK_HULL_H
