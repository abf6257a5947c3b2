#ifndef QV_A_STAR_2D_H
#define QV_A_STAR_2D_H

// AStar2D: the point graph of AStar in the plane. Points, connections, the
// free-id hint and the search count live in an AStar of its own (a 2D
// position (x, y) is stored as (x, y, 0)); the searches run over that graph
// with this object's own cost hooks, so a script attached here replaces
// them. Its disconnect_points and are_points_connected always act on both
// directions. Threading, ownership and the refusal of edits during a search
// are those of AStar.

#include "core/classes/a_star.h"
#include "core/math/vector2.h"

class AStar2D : public Reference {
	QVCLASS(AStar2D, Reference);

	AStar astar; // holds every point; never handed out

protected:
	static void _bind_methods();

public:
	// Heuristic from a point to the end point; a script's "_estimate_cost" replaces it.
	virtual real_t _estimate_cost(int p_from_id, int p_to_id);
	// Cost of one step between connected points; a script's "_compute_cost" replaces it.
	virtual real_t _compute_cost(int p_from_id, int p_to_id);

	// An id not in use.
	int get_available_point_id() const;

	// Adds a point at (x, y, 0), or moves and reweights an existing one.
	void add_point(int64_t p_id, const Vector2 &p_pos, real_t p_weight_scale = 1);
	// The point's x and y.
	Vector2 get_point_position(int64_t p_id) const;
	// Moves the point.
	void set_point_position(int64_t p_id, const Vector2 &p_pos);
	// The point's weight scale.
	real_t get_point_weight_scale(int64_t p_id) const;
	// Reweights the point (at least 1).
	void set_point_weight_scale(int64_t p_id, real_t p_weight_scale);
	// Removes the point and all its connections.
	void remove_point(int64_t p_id);
	// Whether the id is in use.
	bool has_point(int64_t p_id) const;
	// Ids of the point's outgoing connections.
	PoolVector<int> get_point_connections(int64_t p_id);
	// Every id.
	Array get_points();

	// Disables (or enables) the point for searches.
	void set_point_disabled(int64_t p_id, bool p_disabled = true);
	// Whether the point is disabled.
	bool is_point_disabled(int64_t p_id) const;

	// Connects p_id to p_with_id, and back when bidirectional.
	void connect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional = true);
	// Removes the connections between the two points, both ways.
	void disconnect_points(int64_t p_id, int64_t p_with_id);
	// Whether the points are connected either way.
	bool are_points_connected(int64_t p_id, int64_t p_with_id) const;

	// Number of points.
	int get_point_count() const;
	// Slot capacity of the id table.
	int get_point_capacity() const;
	// Rebuilds the id table with exactly p_num_nodes slots.
	void reserve_space(int p_num_nodes);
	// Removes every point and connection.
	void clear();

	// The nearest point (lowest id on ties), or -1.
	int get_closest_point(const Vector2 &p_point, bool p_include_disabled = false) const;
	// The nearest position on a connection between two enabled points.
	Vector2 get_closest_position_in_segment(const Vector2 &p_point) const;

	// Positions along the cheapest route, both ends included; empty when none.
	PoolVector<Vector2> get_point_path(int64_t p_from_id, int64_t p_to_id);
	// Ids along the cheapest route, both ends included; empty when none.
	PoolVector<int> get_id_path(int64_t p_from_id, int64_t p_to_id);
};

#endif // QV_A_STAR_2D_H
