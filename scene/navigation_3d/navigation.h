#ifndef QV_NAVIGATION_H
#define QV_NAVIGATION_H

// Navigation: joins the polygons of registered navigation meshes into one
// graph in its own space and answers path and closest-point queries over
// it (the graph does not follow the node's transform).
//
// Meshes join without adjacency data: each polygon vertex, placed by its
// registration's transform, is quantised to a cell of 0.01 and packed into
// a 64-bit point key; an edge is the pair of its ends' keys, and two edges
// with the same pair become neighbours. A third edge with that pair waits
// in the connection's queue and takes over when one of the two leaves. All
// query geometry uses the cell corners of those keys.
//
// The path query writes search fields into the polygons, so queries and
// edits never overlap (everything runs on the scene tree's thread).

#include "core/math/aabb.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "scene/3d/spatial.h"
#include "scene/navigation_common/navigation_graph.h"
#include "scene/resources/navigation_mesh.h"

class Navigation : public Spatial {
	QVCLASS(Navigation, Spatial);
	friend class NavigationTestAccess; // the tests' way to the id counter

	// x (21 bits), y (22 bits) and z (21 bits) of a cell, two's complement,
	// low to high; compared as one unsigned number.
	typedef uint64_t PointKey;

	struct Polygon {
		typedef NavigationEdge<Polygon, PointKey> Edge;
		Vector<Edge> edges; // edge i runs from vertex i to vertex i + 1 (mod n)
		// Search state of the path query: where the best route so far
		// enters, its length there, and the edge it comes through (-1:
		// unvisited); valid only within one query.
		Vector3 entry;
		float distance = 0;
		float cost = 0; // distance plus the straight rest from entry to the end point, kept with them
		int prev_edge = 0;
		bool positive_winding = false; // counter-clockwise seen from up_vector at link time
		AABB bounds; // of the edges' cell corners: a face test farther than its best skips the polygon
	};

	struct NavMesh : NavigationEntry<Polygon, Transform> {
		ObjectID owner = 0; // resolved when asked for, so a freed owner reads as none
		Ref<NavigationMesh> navmesh;
	};

	NavigationGraph<Polygon, PointKey> graph;
	float point_cell_size = 0.01f; // fixed
	Map<int, NavMesh> navmesh_map; // walked in ascending id by every query
	int64_t next_id = 1; // ids are never reused; wider than an id, so the last int is handed out too
	Vector3 up_vector = Vector3(0, 1, 0);
	// The path search's open list, in the order polygons were reached (one
	// may be in it twice); scratch of one query, kept to reuse its storage.
	LocalVector<Polygon *> open_list;

	PointKey _get_point(const Vector3 &p_pos) const;
	Vector3 _get_vertex(PointKey p_point) const;
	Vector3 _edge_vertex(const Polygon &p_polygon, int p_edge) const { return _get_vertex(p_polygon.edges[p_edge].point); }
	bool _place_polygon(const Transform &p_transform, Polygon &r_polygon, const Vector<int> &p_indices, const Vector3 *p_vertices, int p_vertex_count) const;

	// The pieces of the path query (navigation_path.cpp).
	struct PathEnds;
	void _locate_path_ends(const Vector3 &p_start, const Vector3 &p_end, PathEnds &r_ends);
	bool _search(const PathEnds &p_ends);
	Vector<Vector3> _entry_path(const PathEnds &p_ends) const;
	Vector<Vector3> _funnel_path(const PathEnds &p_ends);
	void _clip_path(Vector<Vector3> &r_path, Polygon *p_from_poly, const Vector3 &p_to_point, Polygon *p_to_poly);
	int _polygon_count() const;

	// The face nearest to p_point in scan order (false without faces).
	struct ClosestFace;
	bool _closest_face(const Vector3 &p_point, ClosestFace &r_face) const;

protected:
	static void _bind_methods();

public:
	int navmesh_add(const Ref<NavigationMesh> &p_mesh, const Transform &p_xform, Object *p_owner = nullptr);
	void navmesh_set_transform(int p_id, const Transform &p_xform);
	void navmesh_remove(int p_id);
	void _navmesh_link(int p_id);
	void _navmesh_unlink(int p_id);

	void set_up_vector(const Vector3 &p_up) { up_vector = p_up; }
	Vector3 get_up_vector() const { return up_vector; }

	Vector<Vector3> get_simple_path(const Vector3 &p_start, const Vector3 &p_end, bool p_optimize = true);
	Vector3 get_closest_point_to_segment(const Vector3 &p_from, const Vector3 &p_to, bool p_use_collision = false) const;
	Vector3 get_closest_point(const Vector3 &p_point) const;
	Vector3 get_closest_point_normal(const Vector3 &p_point) const;
	Object *get_closest_point_owner(const Vector3 &p_point) const;
};

#endif // QV_NAVIGATION_H
