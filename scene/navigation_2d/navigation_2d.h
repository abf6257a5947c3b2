#ifndef QV_NAVIGATION_2D_H
#define QV_NAVIGATION_2D_H

// Navigation2D: joins registered navigation polygons into one graph and
// answers path and closest-point queries in its own local space (the
// graph does not follow the node's transform).
//
// Polygons of different registrations join without adjacency data: each
// edge is reduced to the pair of unit grid cells its two placed end points
// fall into, and two edges with the same pair become neighbours. A third
// edge with that pair waits in the connection's queue and takes over when
// one of the two leaves. All query geometry uses those cell corners.
//
// The path query writes scratch fields into the polygons, so queries and
// edits never overlap (everything runs on the scene tree's thread).

#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "scene/2d/node_2d.h"
#include "scene/navigation_2d/navigation_polygon.h"
#include "scene/navigation_common/navigation_graph.h"

class Navigation2D : public Node2D {
	QVCLASS(Navigation2D, Node2D);
	friend class Navigation2DTestAccess; // the tests' way to the id counter

	// The cell of a snapped point: x (two's complement) in the low half, y
	// in the high half, compared as one unsigned number.
	struct CellKey {
		uint64_t key = 0;
		int32_t x() const { return int32_t(uint32_t(key)); }
		int32_t y() const { return int32_t(uint32_t(key >> 32)); }
		bool operator<(const CellKey &p_other) const { return key < p_other.key; }
		bool operator==(const CellKey &p_other) const { return key == p_other.key; }
	};

	struct NavMesh;

	struct Polygon {
		struct Edge : NavigationEdge<Polygon, CellKey> {
			Vector2 vertex; // _cell_vertex(point), kept as the queries read it for every edge they look at
		};
		Vector<Edge> edges; // edge i runs from vertex i to vertex i + 1 (mod n)
		Vector2 center; // mean of the placed (unsnapped) vertices
		// Scratch of the path query, meaningful only during one, and for
		// from_edge and open_count only while search_stamp is the search's.
		uint32_t search_stamp = 0;
		Vector2 entry_point;
		float path_cost = 0;
		float exit_distance = 0; // from entry_point to the nearest edge with a neighbour; kept with entry_point
		int from_edge = -1; // the edge through which the search reached us, -1 until then
		uint32_t open_count = 0; // our places in the search's open list
		uint32_t open_first = 0; // the earliest of them, while open_count > 0
		bool clockwise = false;
		NavMesh *mesh = nullptr;
	};

	struct NavMesh : NavigationEntry<Polygon, Transform2D> {
		Object *owner = nullptr; // not watched: the registering node removes its entry first
		Ref<NavigationPolygon> navigation_polygon;
	};

	NavigationGraph<Polygon, CellKey> graph;
	float cell_size = 1.0; // fixed
	Map<int, NavMesh> navpoly_map; // walked in ascending id by every query
	int64_t next_id = 1; // ids are never reused; wider than an id, so the last int is handed out too

	// The search's open list: polygons reached and still to be gone on from, in
	// the order reached (one reached twice from the begin is in it twice);
	// the cheapest goes on first, the earliest of equal costs. A heap of
	// (cost, place) entries finds it: each open polygon has an entry for its
	// earliest place at its current cost, and an entry that no longer
	// matches its polygon's cost or earliest place is dropped when it comes
	// up. Costs are sums of distances, never negative, so the bits of the
	// cost above those of the place order the entries as one number.
	struct OpenEntry {
		uint64_t order = 0; // the cost's bits, then the place
		Polygon *polygon = nullptr;
		bool operator>(const OpenEntry &p_other) const { return order > p_other.order; }
	};
	LocalVector<OpenEntry> open_heap; // scratch of one search
	LocalVector<Polygon *> open_places; // every place the search made, in order
	uint32_t open_live = 0; // places still to be gone on from
	uint32_t search_serial = 0; // of the latest search; never 0 during one

	// Every linked polygon in query order (meshes by id, then their list)
	// with its corners side by side, for the scan that places a path's
	// ends; remade by the first query after any link or unlink.
	struct ScanPolygon {
		Polygon *polygon = nullptr;
		uint32_t first = 0; // of its corners in scan_corners
		uint32_t count = 0;
	};
	LocalVector<ScanPolygon> scan_polygons;
	LocalVector<Vector2> scan_corners;
	bool scan_valid = false;
	void _update_scan();

	CellKey _cell_of(const Vector2 &p_point) const;
	Vector2 _cell_vertex(const CellKey &p_cell) const;
	Vector2 _edge_vertex(const Polygon &p_polygon, int p_edge) const { return p_polygon.edges[p_edge].vertex; }
	bool _place_polygon(NavMesh &r_mesh, Polygon &r_polygon, const Vector<int> &p_indices, const Vector2 *p_vertices, int p_vertex_count) const;
	void _navpoly_link(int p_id);
	// Whether the point lies in a polygon's fan triangle; p_seam: the side
	// from p_c back to p_a is shared with the next fan triangle.
	static bool _in_triangle(const Vector2 &p_s, const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, bool p_seam);
	void _navpoly_unlink(int p_id);

	// The pieces of the path query (navigation_2d_path.cpp).
	struct PathEnds;
	void _place_path_ends(const Vector2 &p_start, const Vector2 &p_end, PathEnds &r_ends);
	bool _search(Polygon *p_begin, Polygon *p_end, const Vector2 &p_start);
	void _open_add(Polygon *p_polygon);
	// After a change of the polygon's cost: an entry at the new cost.
	void _open_update(Polygon *p_polygon);
	// The open polygon to go on from (its earliest place), or null when
	// every cost left is unreachable (1e30 or more, or not a number).
	Polygon *_open_cheapest();
	void _open_remove_first(Polygon *p_polygon);
	// Stores where the search entered the polygon, and how far that is from
	// its nearest way on (the part of its cost that depends on the entry).
	void _enter(Polygon *p_polygon, const Vector2 &p_entry) const;
	// A polygon the search meets for the first time starts unreached; only
	// those are read, so no search clears the whole graph first.
	void _touch(Polygon *p_polygon);
	void _next_search_serial();
	// Polygons from the end back to the begin along the search's portals;
	// -1 should the chain break or loop (finite costs rule both out).
	int _chain_length(const PathEnds &p_ends) const;
	Vector<Vector2> _midpoint_path(Polygon *p_begin, Polygon *p_end) const;
	Vector<Vector2> _straight_path(const PathEnds &p_ends) const;
	// The first polygon containing the point, else the entry whose edge
	// comes nearest (r_point the nearest point); false without candidates.
	bool _closest(const Vector2 &p_point, Vector2 &r_point, const NavMesh *&r_mesh) const;

protected:
	static void _bind_methods();

public:
	int navpoly_add(const Ref<NavigationPolygon> &p_mesh, const Transform2D &p_xform, Object *p_owner = nullptr);
	void navpoly_set_transform(int p_id, const Transform2D &p_xform);
	void navpoly_remove(int p_id);

	// The nearest Navigation2D from p_node (itself included) up through an
	// unbroken chain of Node2D ancestors, or null.
	static Navigation2D *find_from(const Node *p_node);

	Vector<Vector2> get_simple_path(const Vector2 &p_start, const Vector2 &p_end, bool p_optimize = true);
	Vector2 get_closest_point(const Vector2 &p_point) const;
	Object *get_closest_point_owner(const Vector2 &p_point) const;
};

#endif // QV_NAVIGATION_2D_H
