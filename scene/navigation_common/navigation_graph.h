#ifndef QV_NAVIGATION_GRAPH_H
#define QV_NAVIGATION_GRAPH_H

// The polygon graph that the 2D and the 3D navigation nodes join their
// registered resources into, the same for both: the resources come without
// adjacency data, so each polygon edge is reduced to the keys of its two
// placed end points, and two edges with the same pair of keys become
// neighbours. A third edge with that pair waits in the connection's queue
// and takes over when one of the two leaves.
//
// What differs per dimension stays with the node: the key of a point (its
// snapping), how a resource polygon is placed and checked, and the
// queries. The node keeps its registrations (a map from id to an entry
// derived from NavigationEntry) and hands an entry in to be linked or
// unlinked; T_Polygon has `edges`, a Vector of NavigationEdge or of a type
// derived from it.
//
// The steps that skip a polygon or an edge report in the name of the
// node's operation that asked for them (p_caller), which is the name the
// node's users know the report by.

#include "core/base/error_macros.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"

// An edge that has the key of a connection but no partner in it.
template <class T_Polygon>
struct NavigationPending {
	T_Polygon *polygon = nullptr;
	int edge = -1;
};

// The part of a polygon edge that the graph keeps.
template <class T_Polygon, class T_Key>
struct NavigationEdge {
	T_Key point = T_Key(); // of the edge's start vertex
	T_Polygon *neighbour = nullptr;
	int neighbour_edge = -1; // index of the matching edge in neighbour, or -1
	typename List<NavigationPending<T_Polygon>>::Element *pending_entry = nullptr; // our place in the connection's queue
};

// The graph's side of one registration: where the node places the
// resource, and the polygons made of it while linked. The node's entry
// adds the resource and the owner.
template <class T_Polygon, class T_Transform>
struct NavigationEntry {
	T_Transform transform; // into the node's space
	bool linked = false;
	List<T_Polygon> polygons; // list elements keep their addresses while linked
};

template <class T_Polygon, class T_Key>
class NavigationGraph {
	typedef NavigationPending<T_Polygon> Pending;

	// The keys of an edge's two ends, the smaller first, so an edge and
	// its reverse share a key.
	struct EdgeKey {
		T_Key low = T_Key();
		T_Key high = T_Key();
		EdgeKey() {}
		EdgeKey(const T_Key &p_a, const T_Key &p_b) :
				low(p_b < p_a ? p_b : p_a), high(p_b < p_a ? p_a : p_b) {}
		bool operator<(const EdgeKey &p_other) const { return low == p_other.low ? high < p_other.high : low < p_other.low; }
	};

	struct Connection {
		T_Polygon *first_polygon = nullptr;
		int first_edge = -1;
		T_Polygon *second_polygon = nullptr; // null while the first holds the key alone
		int second_edge = -1;
		List<Pending> pending; // edges waiting, oldest first; empty unless second is set
	};

	Map<EdgeKey, Connection> connections;

	static EdgeKey _edge_key(const T_Polygon &p_polygon, int p_edge) {
		const int n = p_polygon.edges.size();
		return EdgeKey(p_polygon.edges[p_edge].point, p_polygon.edges[(p_edge + 1) % n].point);
	}

	static void _set_neighbour(T_Polygon *p_polygon, int p_edge, T_Polygon *p_neighbour, int p_neighbour_edge) {
		auto &e = p_polygon->edges.write[p_edge];
		e.neighbour = p_neighbour;
		e.neighbour_edge = p_neighbour_edge;
	}

	void _connect(Connection &p_connection, T_Polygon *p_polygon, int p_edge) {
		p_connection.second_polygon = p_polygon;
		p_connection.second_edge = p_edge;
		_set_neighbour(p_connection.first_polygon, p_connection.first_edge, p_polygon, p_edge);
		_set_neighbour(p_polygon, p_edge, p_connection.first_polygon, p_connection.first_edge);
	}

	// Every edge of a placed polygon takes a free place in its key's
	// connection, or waits for one.
	void _join(T_Polygon *p_polygon) {
		for (int j = 0; j < p_polygon->edges.size(); j++) {
			const EdgeKey key = _edge_key(*p_polygon, j);
			typename Map<EdgeKey, Connection>::Element *C = connections.find(key);
			if (!C) {
				Connection c;
				c.first_polygon = p_polygon;
				c.first_edge = j;
				connections.insert(key, c);
			} else if (C->value().second_polygon) {
				Pending waiting;
				waiting.polygon = p_polygon;
				waiting.edge = j;
				p_polygon->edges.write[j].pending_entry = C->value().pending.push_back(waiting);
			} else {
				_connect(C->value(), p_polygon, j);
			}
		}
	}

	void _unlink_edge(typename Map<EdgeKey, Connection>::Element *p_connection, T_Polygon *p_polygon, int p_edge) {
		Connection &c = p_connection->value();
		auto &e = p_polygon->edges.write[p_edge];
		if (e.pending_entry) {
			c.pending.erase(e.pending_entry);
			e.pending_entry = nullptr;
		} else if (c.second_polygon) {
			_set_neighbour(c.second_polygon, c.second_edge, nullptr, -1);
			_set_neighbour(c.first_polygon, c.first_edge, nullptr, -1);
			if (c.first_polygon == p_polygon) {
				c.first_polygon = c.second_polygon;
				c.first_edge = c.second_edge;
			}
			c.second_polygon = nullptr;
			c.second_edge = -1;
			if (c.pending.size()) {
				const Pending waiting = c.pending.front()->get();
				c.pending.erase(c.pending.front());
				_connect(c, waiting.polygon, waiting.edge);
				waiting.polygon->edges.write[waiting.edge].pending_entry = nullptr;
			}
		} else {
			connections.erase(p_connection);
		}
	}

public:
	// Puts the polygons of an entry's resource into the graph. The vertex
	// array and then, before each polygon, the polygon count are read anew
	// from the resource; without vertices the entry stays out. p_place(p,
	// indices, vertices, vertex_count) fills a new polygon's edges (already
	// sized) in the node's own way, false for a polygon it refuses, which
	// is left out with a report.
	template <class T_Entry, class T_Resource, class T_Place>
	void link(T_Entry &r_entry, const T_Resource &p_resource, const char *p_caller, T_Place p_place) {
		const auto vertices = p_resource->get_vertices();
		const int vertex_count = vertices.size();
		if (vertex_count == 0) {
			return;
		}
		const auto r = vertices.read();
		for (int i = 0; i < p_resource->get_polygon_count(); i++) {
			T_Polygon &p = r_entry.polygons.push_back(T_Polygon())->get();
			const Vector<int> indices = p_resource->get_polygon(i);
			p.edges.resize(indices.size());
			if (!p_place(p, indices, r.ptr(), vertex_count)) {
				r_entry.polygons.erase(r_entry.polygons.back());
				_err_print_error(p_caller, __FILE__, __LINE__, "Condition \"!valid\" is true. Continuing.");
				continue;
			}
			_join(&p);
		}
		r_entry.linked = true;
	}

	// Takes an entry's polygons out of the graph, in list order, and
	// forgets them.
	template <class T_Entry>
	void unlink(T_Entry &r_entry, const char *p_caller) {
		for (typename List<T_Polygon>::Element *E = r_entry.polygons.front(); E; E = E->next()) {
			T_Polygon &p = E->get();
			for (int i = 0; i < p.edges.size(); i++) {
				typename Map<EdgeKey, Connection>::Element *C = connections.find(_edge_key(p, i));
				if (!C) {
					_err_print_error(p_caller, __FILE__, __LINE__, "Condition \"!C\" is true. Continuing.");
					continue;
				}
				_unlink_edge(C, &p, i);
			}
		}
		r_entry.polygons.clear();
		r_entry.linked = false;
	}

	// Calls p_visit(entry, polygon) for each polygon of each linked entry,
	// entries in ascending id, until it returns true; whether one did.
	template <class T_Entry, class T_Visit>
	static bool visit_linked(const Map<int, T_Entry> &p_entries, T_Visit p_visit) {
		for (const typename Map<int, T_Entry>::Element *E = p_entries.front(); E; E = E->next()) {
			if (!E->value().linked) {
				continue;
			}
			for (const typename List<T_Polygon>::Element *F = E->value().polygons.front(); F; F = F->next()) {
				if (p_visit(E->value(), F->get())) {
					return true;
				}
			}
		}
		return false;
	}
};

#endif // QV_NAVIGATION_GRAPH_H
