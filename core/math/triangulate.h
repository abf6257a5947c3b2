#ifndef QV_TRIANGULATE_H
#define QV_TRIANGULATE_H

// Triangulate: ear clipping of simple 2D polygons, for canvas polygons,
// collision polygons and scripts. Static and stateless: calls may run on any
// thread at once. A polygon is a Vector of Vector2, the last vertex joined back
// to the first; a triangle list holds three vertex indices per triangle.

#include "core/math/vector2.h"
#include "core/templates/vector.h"

class Triangulate {
public:
	// Signed area, 0.5 * sum of cross(previous, current) from the pair (last,
	// first): positive for counter-clockwise vertices (x right, y up); 0 when empty.
	static real_t get_area(const Vector<Vector2> &p_contour);

	// Appends n - 2 triangles (counter-clockwise) to r_result, which is not
	// cleared; false for fewer than three vertices or when no ear is found even
	// with the relaxed tolerance, the ears found so far staying in r_result.
	static bool triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result);
};

#endif // QV_TRIANGULATE_H
