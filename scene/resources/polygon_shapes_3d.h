#ifndef QV_POLYGON_SHAPES_3D_H
#define QV_POLYGON_SHAPES_3D_H

// The 3D shape resources given by point lists: a convex hull of a point
// cloud (the resource keeps the points, the server builds the hull) and a
// triangle mesh, three vertices per face, which lives only in the server.

#include "core/templates/pool_vector.h"
#include "scene/resources/shape.h"

class ConvexPolygonShape : public Shape {
	QVCLASS(ConvexPolygonShape, Shape);

	PoolVector<Vector3> points; // as given: no check, no hull

protected:
	static void _bind_methods();

public:
	void _update_shape() override;
	// The hull's edges; empty for 3 points or fewer or a flat cloud.
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_points(const PoolVector<Vector3> &p_points);
	PoolVector<Vector3> get_points() const { return points; }

	ConvexPolygonShape();
};

class ConcavePolygonShape : public Shape {
	QVCLASS(ConcavePolygonShape, Shape);

protected:
	static void _bind_methods();

public:
	// One debug line, greater endpoint first (x, then y, then z).
	struct DrawEdge {
		Vector3 a;
		Vector3 b;
		bool operator<(const DrawEdge &p_edge) const { return a == p_edge.a ? b < p_edge.b : a < p_edge.a; }
		DrawEdge(const Vector3 &p_a = Vector3(), const Vector3 &p_b = Vector3());
	};

	// Each side of every face once, in ascending edge order.
	Vector<Vector3> get_debug_mesh_lines() override;
	void set_faces(const PoolVector<Vector3> &p_faces);
	PoolVector<Vector3> get_faces() const;

	ConcavePolygonShape();
};

#endif // QV_POLYGON_SHAPES_3D_H
