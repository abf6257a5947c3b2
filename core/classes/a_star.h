#ifndef QV_A_STAR_H
#define QV_A_STAR_H

// AStar: a graph of numbered points in 3D with one-way or two-way
// connections, and the A* search over it. Scripts create it by name; a
// script attached to it may replace the two cost hooks.
//
// Invariants:
//  - ids are 0 to MAX_POINT_ID; an id outside that range is never stored,
//    never truncated onto a stored one, and looks like a missing point;
//  - for a segment between L (smaller id) and H: L->H alone means L lists H
//    in `neighbours` and H lists L in `incoming_neighbours`; both ways means
//    each lists the other in `neighbours` and neither in
//    `incoming_neighbours`; no segment means neither table names the other;
//  - search scratch fields of a point are meaningful only when its
//    `opened_at` equals the current `search_number`.
// Order: `points` and the neighbour tables iterate in OAHashMap slot order;
// listings and the search's neighbour order follow it, so equally cheap
// routes are chosen exactly by those tables and the SortArray heap steps.
// Threading: none; one thread uses a graph at a time. A cost hook runs in
// the middle of a search while the search holds point records and walks
// their neighbour tables, so while a search runs the graph refuses, with a
// report, removing points or clearing (which frees records the search
// reads), connecting or disconnecting the point whose neighbour table the
// search is walking (which reshapes that table under the walk: a wrong
// route) and a nested search (which would move the search count under it:
// a route walk that never ends). New points, field writes (an add_point of
// an id in use), other connections and reserve_space go through.
// Ownership: the graph owns its point records.

#include "core/math/vector3.h"
#include "core/object/reference.h"
#include "core/templates/oa_hash_map.h"
#include "core/templates/pool_vector.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

class AStar2D;

class AStar : public Reference {
	QVCLASS(AStar, Reference);

public:
	// Largest id a point may have: ids are stored as 32-bit ints.
	static constexpr int64_t MAX_POINT_ID = 2147483647;

	struct Point {
		int id = 0; // the point's key in `points`
		Vector3 pos;
		real_t weight_scale = 1; // >= 1: multiplies the cost of each step into this point
		bool enabled = true; // a search never enters a disabled point

		OAHashMap<int, Point *> neighbours; // outgoing connections
		OAHashMap<int, Point *> incoming_neighbours; // one-way connections into this point with none back

		// Search scratch, valid for points reached by the latest search.
		Point *prev_point = nullptr; // predecessor on the best route so far
		real_t g_score = 0; // cost of that route from the begin point
		real_t f_score = 0; // g_score plus the estimate to the end point
		uint64_t open_pass = 0; // search_number when last put on the open list
		uint64_t closed_pass = 0; // search_number when last closed

		Point() :
				neighbours(4u),
				incoming_neighbours(4u) {}
	};

	// The open list's "worse than": a larger f, or an equal f with a smaller g.
	struct SortPoints {
		QV_FORCE_INLINE bool operator()(const Point *A, const Point *B) const {
			if (A->f_score > B->f_score) {
				return true;
			} else if (A->f_score < B->f_score) {
				return false;
			}
			return A->g_score < B->g_score;
		}
	};

	// One record per connected pair; ordered by key (larger id first, then smaller).
	struct Segment {
		enum {
			NONE = 0,
			FORWARD = 1, // from the smaller id to the larger
			BACKWARD = 2, // from the larger id to the smaller
			BIDIRECTIONAL = FORWARD | BACKWARD
		};
		uint64_t key = 0; // the smaller id in the low 32 bits, the larger in the high 32 bits
		unsigned char direction = NONE;

		int32_t low_id() const { return (int32_t)(uint32_t)(key & 0xffffffffu); }
		int32_t high_id() const { return (int32_t)(uint32_t)(key >> 32); }
		bool operator<(const Segment &p_s) const { return key < p_s.key; }
		Segment() {}
		// The pair from p_from to p_to, with the direction of that connection.
		Segment(int p_from, int p_to);
	};

private:
	friend class AStar2D;

	mutable int free_id_hint = 0; // where get_available_point_id starts looking
	uint64_t search_number = 1; // advanced by every search, never reset
	bool searching = false; // a search is running: some edits and searches are refused (see above)
	const Point *walking = nullptr; // the point whose neighbours the running search walks, or null
	OAHashMap<int, Point *> points; // owns the records
	Set<Segment> segments;

	// Looks up p_id into r_point; false when missing or outside the id range.
	bool _lookup(int64_t p_id, Point *&r_point) const;
	// The stored segment between two ids, or null.
	const Set<Segment>::Element *_find_segment(int64_t p_id, int64_t p_with_id) const;
	// Frees every record and empties both tables.
	void _free_points();

	// A cost hook of p_owner (this graph or the AStar2D holding it): its
	// script's method of that name when it has one, else the straight-line
	// distance between the two points of this graph.
	real_t _cost(Object *p_owner, bool p_estimate, int p_from_id, int p_to_id);

	// The search from p_begin to p_end with p_hooks' cost hooks; on success
	// p_end's prev_point chain leads back to p_begin.
	template <class H>
	bool _solve(Point *p_begin, Point *p_end, H *p_hooks);

	// Number of points on the route the last search found to p_end, both ends included.
	static int _route_length(const Point *p_begin, const Point *p_end);
	// The route from p_begin to p_end searched with p_hooks' cost hooks,
	// begin first, one p_value(point) per point; empty when there is none.
	template <class T, class H, class F>
	PoolVector<T> _find_route(Point *p_begin, Point *p_end, H *p_hooks, F p_value) {
		PoolVector<T> path;
		if (p_begin == p_end) {
			path.push_back(p_value(p_begin)); // no search, even for a disabled point
			return path;
		}
		if (!_solve(p_begin, p_end, p_hooks)) {
			return path;
		}
		int count = _route_length(p_begin, p_end);
		path.resize(count);
		typename PoolVector<T>::Write w = path.write();
		const Point *p = p_end;
		for (int i = count - 1; i >= 0; i--) {
			w[i] = p_value(p);
			p = p->prev_point;
		}
		return path;
	}

protected:
	static void _bind_methods();

public:
	// Heuristic from a point to the end point; a script's "_estimate_cost" replaces it.
	virtual real_t _estimate_cost(int p_from_id, int p_to_id);
	// Cost of one step between connected points; a script's "_compute_cost" replaces it.
	virtual real_t _compute_cost(int p_from_id, int p_to_id);

	// An id not in use: 1 for an empty graph, else from the free-id hint up.
	int get_available_point_id() const;

	// Adds a point, or moves and reweights an existing one.
	void add_point(int64_t p_id, const Vector3 &p_pos, real_t p_weight_scale = 1);
	// The point's position.
	Vector3 get_point_position(int64_t p_id) const;
	// Moves the point.
	void set_point_position(int64_t p_id, const Vector3 &p_pos);
	// The point's weight scale.
	real_t get_point_weight_scale(int64_t p_id) const;
	// Reweights the point (at least 1).
	void set_point_weight_scale(int64_t p_id, real_t p_weight_scale);
	// Removes the point and all its connections.
	void remove_point(int64_t p_id);
	// Whether the id is in use.
	bool has_point(int64_t p_id) const;
	// Ids of the point's outgoing connections, in slot order.
	PoolVector<int> get_point_connections(int64_t p_id);
	// Every id, in slot order.
	Array get_points();

	// Disables (or enables) the point for searches.
	void set_point_disabled(int64_t p_id, bool p_disabled = true);
	// Whether the point is disabled.
	bool is_point_disabled(int64_t p_id) const;

	// Connects p_id to p_with_id, and back when bidirectional.
	void connect_points(int64_t p_id, int64_t p_with_id, bool bidirectional = true);
	// Removes the connection p_id to p_with_id, and back when bidirectional.
	void disconnect_points(int64_t p_id, int64_t p_with_id, bool bidirectional = true);
	// Whether a connection exists (either way when bidirectional, else from p_id).
	bool are_points_connected(int64_t p_id, int64_t p_with_id, bool bidirectional = true) const;

	// Number of points.
	int get_point_count() const;
	// Slot capacity of the id table.
	int get_point_capacity() const;
	// Rebuilds the id table with exactly p_num_nodes slots (not fewer than now).
	void reserve_space(int p_num_nodes);
	// Removes every point and connection; the capacity and search count stay.
	void clear();

	// The nearest point (lowest id on ties), or -1.
	int get_closest_point(const Vector3 &p_point, bool p_include_disabled = false) const;
	// The nearest position on a connection between two enabled points, or the origin.
	Vector3 get_closest_position_in_segment(const Vector3 &p_point) const;

	// Positions along the cheapest route, both ends included; empty when none.
	PoolVector<Vector3> get_point_path(int64_t p_from_id, int64_t p_to_id);
	// Ids along the cheapest route, both ends included; empty when none.
	PoolVector<int> get_id_path(int64_t p_from_id, int64_t p_to_id);

	AStar();
	~AStar();
};

#endif // QV_A_STAR_H
