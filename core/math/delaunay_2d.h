#ifndef QV_DELAUNAY_2D_H
#define QV_DELAUNAY_2D_H

// Delaunay2D: triangulates a 2D point set so that no point lies inside a
// triangle's circumcircle (Bowyer-Watson inside one large enclosing triangle),
// for blend spaces and scripts. Static and stateless. Meant for tens of
// points: quadratic or worse. All arithmetic is in 32-bit floats, exactly as
// the formulas in the source read: degenerate input (duplicates, collinear or
// coincident points) gives fewer or no triangles and reports nothing, and the
// result need not cover the points' convex hull.

#include "core/math/vector2.h"
#include "core/templates/vector.h"

class Delaunay2D {
public:
	struct Triangle {
		int points[3] = { 0, 0, 0 }; // indices into the input points
		bool is_bad = false; // marked for removal while a point is inserted; false in results

		Triangle() {}
		Triangle(int p_a, int p_b, int p_c) {
			points[0] = p_a;
			points[1] = p_b;
			points[2] = p_c;
		}
	};

	struct Edge {
		int ends[2] = { 0, 0 }; // point indices, in the order taken from a triangle
		bool is_bad = false; // shared by two removed triangles: not on the hole's border

		Edge() {}
		Edge(int p_a, int p_b) {
			ends[0] = p_a;
			ends[1] = p_b;
		}
	};

	// The triangles, in the order the method leaves them, with no orientation guarantee.
	static Vector<Triangle> triangulate(const Vector<Vector2> &p_points);
};

#endif // QV_DELAUNAY_2D_H
