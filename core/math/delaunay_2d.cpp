/*
 * Builds the triangulation by adding input points one at a time to a list that starts with one
 * large helper triangle. Each point removes the triangles whose circumcircle holds it, and the
 * border of the resulting hole is joined to the point. Triangles and edges carry indices into a
 * single point array, whose last three entries are the helper corners. A final pass drops what
 * still touches those corners.
 */
#include "core/math/delaunay_2d.h"

#include "core/math/rect2.h"

// Whether point p_vertex lies in or on the circumcircle of the triangle. Three
// collinear corners divide by zero; whatever IEEE arithmetic then gives stands.
static bool _circumcircle_contains(const Vector2 *p_points, const Delaunay2D::Triangle &p_triangle, int p_vertex) {
	const Vector2 &p1 = p_points[p_triangle.points[0]];
	const Vector2 &p2 = p_points[p_triangle.points[1]];
	const Vector2 &p3 = p_points[p_triangle.points[2]];

	const real_t a = p1.x * p1.x + p1.y * p1.y;
	const real_t b = p2.x * p2.x + p2.y * p2.y;
	const real_t e = p3.x * p3.x + p3.y * p3.y;

	// Each quotient is twice a centre coordinate, hence the halving below. Corners (0,0), (2,0),
	// (0,2) give (2,2), so the centre is (1,1) and the squared radius 2.
	Vector2 centre(
			(a * (p3.y - p2.y) + b * (p1.y - p3.y) + e * (p2.y - p1.y)) / (p1.x * (p3.y - p2.y) + p2.x * (p1.y - p3.y) + p3.x * (p2.y - p1.y)),
			(a * (p3.x - p2.x) + b * (p1.x - p3.x) + e * (p2.x - p1.x)) / (p1.y * (p3.x - p2.x) + p2.y * (p1.x - p3.x) + p3.y * (p2.x - p1.x)));
	centre *= 0.5f;

	const real_t r = p1.distance_squared_to(centre);
	const real_t d = p_points[p_vertex].distance_squared_to(centre);
	// Squared distances suffice for the comparison; if either is NaN the test is false and the
	// triangle stays.
	return d <= r;
}

// Edges match by position, either way round, not by index.
static bool _edges_match(const Vector2 *p_points, const Delaunay2D::Edge &p_a, const Delaunay2D::Edge &p_b) {
	const Vector2 &a0 = p_points[p_a.ends[0]];
	const Vector2 &a1 = p_points[p_a.ends[1]];
	const Vector2 &b0 = p_points[p_b.ends[0]];
	const Vector2 &b1 = p_points[p_b.ends[1]];
	return (a0.is_equal_approx(b0) && a1.is_equal_approx(b1)) || (a0.is_equal_approx(b1) && a1.is_equal_approx(b0));
}

// Keeps, in order, the triangles for which p_drop is false.
template <class F>
static void _remove_triangles(Vector<Delaunay2D::Triangle> &r_triangles, F p_drop) {
	const int n = r_triangles.size();
	if (n == 0) {
		return;
	}
	Delaunay2D::Triangle *t = r_triangles.ptrw();
	int kept = 0;
	for (int i = 0; i < n; i++) {
		if (!p_drop(t[i])) {
			// kept never passes i, so no unread triangle is overwritten.
			t[kept++] = t[i];
		}
	}
	r_triangles.resize(kept);
}

Vector<Delaunay2D::Triangle> Delaunay2D::triangulate(const Vector<Vector2> &p_points) {
	const int n = p_points.size();

	Rect2 rect;
	for (int i = 0; i < n; i++) {
		if (i == 0) {
			rect.position = p_points[i];
		} else {
			rect.expand_to(p_points[i]);
		}
	}
	const real_t m = rect.size.width > rect.size.height ? rect.size.width : rect.size.height;
	const Vector2 c = rect.position + rect.size * 0.5f;

	Vector<Vector2> points = p_points;
	Vector<Triangle> triangles;
	// Points spanning (0,0) to (10,4) give m = 10 and c = (5,2), so the helper corners are
	// (-195,-8), (5,202) and (205,-8).
	if (points.push_back(Vector2(c.x - 20 * m, c.y - m)) || points.push_back(Vector2(c.x, c.y + 20 * m)) ||
			points.push_back(Vector2(c.x + 20 * m, c.y - m)) || triangles.push_back(Triangle(n, n + 1, n + 2))) {
		return Vector<Triangle>(); // out of memory, reported by the vector
	}
	const Vector2 *pts = points.ptr();

	for (int i = 0; i < n; i++) {
		Vector<Edge> hole;
		// Fetched anew for each point, since the push_back calls below may move the storage.
		Triangle *t = triangles.ptrw();
		for (int j = 0; j < triangles.size(); j++) {
			if (_circumcircle_contains(pts, t[j], i)) {
				t[j].is_bad = true;
				hole.push_back(Edge(t[j].points[0], t[j].points[1]));
				hole.push_back(Edge(t[j].points[1], t[j].points[2]));
				hole.push_back(Edge(t[j].points[2], t[j].points[0]));
			}
		}
		_remove_triangles(triangles, [](const Triangle &p_t) { return p_t.is_bad; });

		Edge *edges = hole.ptrw();
		// An edge between two removed triangles was collected twice, and both copies are marked.
		// Two triangles sharing one edge give six entries, of which four remain as border.
		for (int j = 0; j < hole.size(); j++) {
			for (int k = j + 1; k < hole.size(); k++) {
				if (_edges_match(pts, edges[j], edges[k])) {
					edges[j].is_bad = true;
					edges[k].is_bad = true;
				}
			}
		}
		for (int j = 0; j < hole.size(); j++) {
			if (!edges[j].is_bad) {
				triangles.push_back(Triangle(edges[j].ends[0], edges[j].ends[1], i));
			}
		}
	}

	// Indices from n up are helper corners. With no input points this removes the starting
	// triangle too, leaving an empty result.
	_remove_triangles(triangles, [n](const Triangle &p_t) {
		return p_t.points[0] >= n || p_t.points[1] >= n || p_t.points[2] >= n;
	});
	return triangles;
}
