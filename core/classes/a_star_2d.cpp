/*
 * Keeps a graph of points in the plane by wrapping a three-dimensional AStar. Positions gain a z
 * of 0 on the way in and lose it on the way out; ids, weights, links and the disabled state are
 * forwarded as they are, so their checks are those of the inner graph. The two route queries look
 * up both ends themselves, then run the inner search with this object passed along so that its
 * cost hooks are used. Both queries share the one search state of the inner graph, so a second
 * search is refused while one runs.
 */
#include "core/classes/a_star_2d.h"

#include "core/object/class_db.h"

// Differs from _compute_cost only in the flag: true asks for the estimate, false for the cost of a
// step. The object passed is this one and not the inner graph, because scripts are attached here.
real_t AStar2D::_estimate_cost(int p_from_id, int p_to_id) {
	return astar._cost(this, true, p_from_id, p_to_id);
}

real_t AStar2D::_compute_cost(int p_from_id, int p_to_id) {
	return astar._cost(this, false, p_from_id, p_to_id);
}

// Asking reserves nothing: an id comes into use through add_point, so two calls with no add_point
// between them may give the same id.
int AStar2D::get_available_point_id() const {
	return astar.get_available_point_id();
}

void AStar2D::add_point(int64_t p_id, const Vector2 &p_pos, real_t p_weight_scale) {
	// With z at 0 for points and queries alike, distances in space equal distances in the plane:
	// from (0, 0) to (3, 4) is 5 either way.
	astar.add_point(p_id, Vector3(p_pos.x, p_pos.y, 0), p_weight_scale);
}

Vector2 AStar2D::get_point_position(int64_t p_id) const {
	Vector3 p = astar.get_point_position(p_id);
	// Dropping z loses nothing, since both methods here that write positions store 0 in it.
	return Vector2(p.x, p.y);
}

void AStar2D::set_point_position(int64_t p_id, const Vector2 &p_pos) {
	astar.set_point_position(p_id, Vector3(p_pos.x, p_pos.y, 0));
}

real_t AStar2D::get_point_weight_scale(int64_t p_id) const {
	return astar.get_point_weight_scale(p_id);
}

void AStar2D::set_point_weight_scale(int64_t p_id, real_t p_weight_scale) {
	astar.set_point_weight_scale(p_id, p_weight_scale);
}

void AStar2D::remove_point(int64_t p_id) {
	astar.remove_point(p_id);
}

bool AStar2D::has_point(int64_t p_id) const {
	return astar.has_point(p_id);
}

PoolVector<int> AStar2D::get_point_connections(int64_t p_id) {
	return astar.get_point_connections(p_id);
}

Array AStar2D::get_points() {
	return astar.get_points();
}

void AStar2D::set_point_disabled(int64_t p_id, bool p_disabled) {
	astar.set_point_disabled(p_id, p_disabled);
}

bool AStar2D::is_point_disabled(int64_t p_id) const {
	return astar.is_point_disabled(p_id);
}

void AStar2D::connect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional) {
	astar.connect_points(p_id, p_with_id, p_bidirectional);
}

void AStar2D::disconnect_points(int64_t p_id, int64_t p_with_id) {
	astar.disconnect_points(p_id, p_with_id);
}

// True may rest on a one-way link from p_with_id to p_id, so it does not prove that a search can
// step from p_id to p_with_id.
bool AStar2D::are_points_connected(int64_t p_id, int64_t p_with_id) const {
	return astar.are_points_connected(p_id, p_with_id);
}

int AStar2D::get_point_count() const {
	return astar.get_point_count();
}

int AStar2D::get_point_capacity() const {
	return astar.get_point_capacity();
}

void AStar2D::reserve_space(int p_num_nodes) {
	astar.reserve_space(p_num_nodes);
}

void AStar2D::clear() {
	astar.clear();
}

// The result can be -1, so test it before using it as an id.
int AStar2D::get_closest_point(const Vector2 &p_point, bool p_include_disabled) const {
	return astar.get_closest_point(Vector3(p_point.x, p_point.y, 0), p_include_disabled);
}

Vector2 AStar2D::get_closest_position_in_segment(const Vector2 &p_point) const {
	Vector3 p = astar.get_closest_position_in_segment(Vector3(p_point.x, p_point.y, 0));
	return Vector2(p.x, p.y);
}

PoolVector<Vector2> AStar2D::get_point_path(int64_t p_from_id, int64_t p_to_id) {
	// Has no initial value, so it may be read only after _lookup has returned true; the check must
	// stay ahead of every use.
	AStar::Point *a;
	bool from_exists = astar._lookup(p_from_id, a);
	ERR_FAIL_COND_V(!from_exists, PoolVector<Vector2>());
	AStar::Point *b;
	bool to_exists = astar._lookup(p_to_id, b);
	ERR_FAIL_COND_V(!to_exists, PoolVector<Vector2>());
	// A search from a cost hook would advance search_number under the one
	// running: its closed points reopen, their links can form a loop, and
	// counting its route would never end. The path from a point to itself
	// runs no search.
	if (a != b) {
		ERR_FAIL_COND_V(astar.searching, PoolVector<Vector2>());
	}

	// The search is shared with get_id_path; only the element type and this converter differ. A
	// route over points at (0, 0), (1, 0) and (1, 1) gives those three vectors in that order.
	return astar._find_route<Vector2>(a, b, this, [](const AStar::Point *p) { return Vector2(p->pos.x, p->pos.y); });
}

PoolVector<int> AStar2D::get_id_path(int64_t p_from_id, int64_t p_to_id) {
	AStar::Point *a;
	bool from_exists = astar._lookup(p_from_id, a);
	ERR_FAIL_COND_V(!from_exists, PoolVector<int>());
	AStar::Point *b;
	bool to_exists = astar._lookup(p_to_id, b);
	ERR_FAIL_COND_V(!to_exists, PoolVector<int>());
	// Equal ids find the same point, so the guard is skipped and a cost hook may still ask for the
	// path from a point to itself.
	if (a != b) {
		ERR_FAIL_COND_V(astar.searching, PoolVector<int>()); // a nested search (see get_point_path)
	}

	return astar._find_route<int>(a, b, this, [](const AStar::Point *p) { return p->id; });
}

// The values after a method pointer are defaults for its last arguments. They repeat those of the
// header by hand, so a default changed in one place must be changed in the other.
void AStar2D::_bind_methods() {
	ClassDB::bind_method("get_available_point_id", &AStar2D::get_available_point_id);
	ClassDB::bind_method("add_point", &AStar2D::add_point, 1.0);
	ClassDB::bind_method("get_point_position", &AStar2D::get_point_position);
	ClassDB::bind_method("set_point_position", &AStar2D::set_point_position);
	ClassDB::bind_method("get_point_weight_scale", &AStar2D::get_point_weight_scale);
	ClassDB::bind_method("set_point_weight_scale", &AStar2D::set_point_weight_scale);
	ClassDB::bind_method("remove_point", &AStar2D::remove_point);
	ClassDB::bind_method("has_point", &AStar2D::has_point);
	ClassDB::bind_method("get_point_connections", &AStar2D::get_point_connections);
	ClassDB::bind_method("get_points", &AStar2D::get_points);

	ClassDB::bind_method("set_point_disabled", &AStar2D::set_point_disabled, true);
	ClassDB::bind_method("is_point_disabled", &AStar2D::is_point_disabled);

	ClassDB::bind_method("connect_points", &AStar2D::connect_points, true);
	ClassDB::bind_method("disconnect_points", &AStar2D::disconnect_points);
	ClassDB::bind_method("are_points_connected", &AStar2D::are_points_connected);

	ClassDB::bind_method("get_point_count", &AStar2D::get_point_count);
	ClassDB::bind_method("get_point_capacity", &AStar2D::get_point_capacity);
	ClassDB::bind_method("reserve_space", &AStar2D::reserve_space);
	ClassDB::bind_method("clear", &AStar2D::clear);

	ClassDB::bind_method("get_closest_point", &AStar2D::get_closest_point, false);
	ClassDB::bind_method("get_closest_position_in_segment", &AStar2D::get_closest_position_in_segment);

	ClassDB::bind_method("get_point_path", &AStar2D::get_point_path);
	ClassDB::bind_method("get_id_path", &AStar2D::get_id_path);
}
