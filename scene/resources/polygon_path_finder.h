#ifndef QV_POLYGON_PATH_FINDER_H
#define QV_POLYGON_PATH_FINDER_H

// PolygonPathFinder: paths between two points inside one polygonal area
// (holes allowed), given once as boundary points and boundary edges. `setup`
// links every two boundary points that see each other; a query clamps its
// ends onto the boundary, answers with the straight line when nothing blocks
// it, and otherwise links the ends into the graph for one best-first search
// whose temporary links are removed again before it returns.
//
// One thread at a time: `find_path` writes scratch values into the graph.

#include "core/math/rect2.h"
#include "core/object/resource.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/dictionary.h"

class PolygonPathFinder : public Resource {
	QVCLASS(PolygonPathFinder, Resource);

public:
	struct Point {
		Vector2 pos;
		Set<int> connections; // indices into `points`, all below its size
		float distance = 0; // search scratch: best path length from the start; 0 at rest
		float penalty = 0; // added to the expansion priority only, never to lengths
		int prev = -1; // search scratch: predecessor; -1 at rest
	};

	struct Edge {
		int points[2]; // points[0] <= points[1], both boundary indices

		bool operator<(const Edge &p_edge) const {
			return points[0] == p_edge.points[0] ? points[1] < p_edge.points[1] : points[0] < p_edge.points[0];
		}
		bool operator==(const Edge &p_edge) const { return points[0] == p_edge.points[0] && points[1] == p_edge.points[1]; }
		Edge(int a = 0, int b = 0) {
			points[0] = MIN(a, b);
			points[1] = MAX(a, b);
		}
	};

private:
	Vector2 outside_point; // beyond the bounds' far corner: the far end of the inside test's ray
	Rect2 bounds; // of the boundary points
	// Boundary points, then the start and end scratch slots (size >= 2 once set up).
	Vector<Point> points;
	Set<Edge> edges; // the boundary

	bool _is_point_inside(const Vector2 &p_point) const;
	void _place_outside_point(const Vector2 &p_far_corner, float p_r1, float p_r2);
	Vector2 _closest_on_boundary(const Vector2 &p_point, Edge &r_edge, double &r_distance) const;
	void _link_ends(int p_start, int p_end, const Edge &p_ignore_from, const Edge &p_ignore_to);
	bool _search(int p_start, int p_end, const Vector2 &p_to);
	void _unlink_ends(int p_start, int p_end);
	int _drop_links_beyond(int p_point_count);

	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

protected:
	static void _bind_methods();

public:
	void setup(const Vector<Vector2> &p_points, const Vector<int> &p_connections);
	Vector<Vector2> find_path(const Vector2 &p_from, const Vector2 &p_to);
	Vector<Vector2> get_intersections(const Vector2 &p_from, const Vector2 &p_to) const;
	Vector2 get_closest_point(const Vector2 &p_point) const;
	bool is_point_inside(const Vector2 &p_point) const { return _is_point_inside(p_point); }
	void set_point_penalty(int p_point, float p_penalty);
	float get_point_penalty(int p_point) const;
	Rect2 get_bounds() const { return bounds; }

	// The stored form (the `data` property).
	void set_data(const Dictionary &p_data) { _set_data(p_data); }
	Dictionary get_data() const { return _get_data(); }
};

DECLARE_RELOCATABLE(PolygonPathFinder::Point)

#endif // QV_POLYGON_PATH_FINDER_H
