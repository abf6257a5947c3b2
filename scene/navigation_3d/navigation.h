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
#include "scene/resources/navigation_mesh.h"

class Navigation : public Spatial {
	QVCLASS(Navigation, Spatial);

	// x (21 bits), y (22 bits) and z (21 bits) of a cell, two's complement,
	// low to high; compared as one unsigned number.
	typedef uint64_t PointKey;

	// The keys of an edge's two ends, the smaller first, so an edge and its
	// reverse share a key.
	struct EdgeKey {
		PointKey low = 0;
		PointKey high = 0;
		EdgeKey() {}
		EdgeKey(PointKey p_a, PointKey p_b) :
				low(MIN(p_a, p_b)), high(MAX(p_a, p_b)) {}
		bool operator<(const EdgeKey &p_other) const { return low == p_other.low ? high < p_other.high : low < p_other.low; }
	};

	struct Polygon;

	struct ConnectionPending {
		Polygon *polygon = nullptr;
		int edge = -1;
	};

	struct Polygon {
		struct Edge {
			PointKey point = 0; // of the edge's start vertex
			Polygon *connected_polygon = nullptr;
			int connected_edge = -1; // the same edge's index in connected_polygon
			List<ConnectionPending>::Element *pending_entry = nullptr; // our place in the connection's queue
		};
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

	struct Connection {
		Polygon *first_polygon = nullptr;
		int first_edge = -1;
		Polygon *second_polygon = nullptr; // null while the first holds the key alone
		int second_edge = -1;
		List<ConnectionPending> pending; // further users, oldest first
	};

	struct NavMesh {
		ObjectID owner = 0; // resolved when asked for, so a freed owner reads as none
		Transform transform; // into this node's space
		bool linked = false;
		Ref<NavigationMesh> navmesh;
		List<Polygon> polygons; // list elements keep their addresses while linked
	};

	Map<EdgeKey, Connection> connections;
	float point_cell_size = 0.01f; // fixed
	Map<int, NavMesh> navmesh_map; // walked in ascending id by every query
	int next_id = 1; // ids are never reused
	Vector3 up_vector = Vector3(0, 1, 0);
	// The path search's open list, in the order polygons were reached (one
	// may be in it twice); scratch of one query, kept to reuse its storage.
	LocalVector<Polygon *> open_list;

	PointKey _get_point(const Vector3 &p_pos) const;
	Vector3 _get_vertex(PointKey p_point) const;
	Vector3 _edge_vertex(const Polygon &p_polygon, int p_edge) const { return _get_vertex(p_polygon.edges[p_edge].point); }
	void _connect(Connection &p_connection, Polygon *p_polygon, int p_edge);
	void _unlink_edge(Map<EdgeKey, Connection>::Element *p_connection, Polygon *p_polygon, int p_edge);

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
