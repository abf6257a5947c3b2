// Navigation2D's path query: place the two ends in (or next to) linked
// polygons, search the polygon graph from the start until the end polygon
// is first reached, then walk back along the reached portals, either
// through their midpoints or straightened by a funnel.

#include "scene/navigation_2d/navigation_2d.h"

#include "core/math/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

struct Navigation2D::PathEnds {
	Polygon *begin_polygon = nullptr;
	Polygon *end_polygon = nullptr;
	Vector2 begin_point;
	Vector2 end_point;
	float begin_distance = 1e20;
	float end_distance = 1e20;
	int polygon_count = 0; // linked polygons, a bound on any walk back
	int chain_length = 0; // polygons from the end back to the begin, once searched
};

namespace {

float nav_turn(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return (p_a.x - p_c.x) * (p_b.y - p_c.y) - (p_b.x - p_c.x) * (p_a.y - p_c.y);
}

// The heap order of an entry of the polygon at its current cost; false
// when that cost is never chosen (as by a scan for the least below 1e30).
bool nav_open_order(float p_cost, uint32_t p_place, uint64_t &r_order) {
	if (!(p_cost < 1e30)) {
		return false;
	}
	uint32_t bits = 0;
	if (p_cost != 0) { // -0 and +0 are one cost
		memcpy(&bits, &p_cost, sizeof(bits));
	}
	r_order = (uint64_t(bits) << 32) | p_place;
	return true;
}

} // namespace

void Navigation2D::_update_scan() {
	scan_polygons.clear();
	scan_corners.clear();
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->value().linked) {
			continue;
		}
		for (List<Polygon>::Element *F = E->value().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			ScanPolygon sp;
			sp.polygon = &p;
			sp.first = scan_corners.size();
			sp.count = p.edges.size();
			for (int i = 0; i < p.edges.size(); i++) {
				scan_corners.push_back(_edge_vertex(p, i));
			}
			scan_polygons.push_back(sp);
		}
	}
	scan_valid = true;
}

void Navigation2D::_place_path_ends(const Vector2 &p_start, const Vector2 &p_end, PathEnds &r_ends) {
	if (!scan_valid) {
		_update_scan();
	}
	r_ends.polygon_count = scan_polygons.size();
	// The first polygon containing a point holds it, so the scan ends once
	// both are placed.
	for (uint32_t k = 0; k < scan_polygons.size() && (r_ends.begin_distance != 0 || r_ends.end_distance != 0); k++) {
		const ScanPolygon &sp = scan_polygons[k];
		const Vector2 *corners = scan_corners.ptr() + sp.first;
		for (uint32_t i = 2; (r_ends.begin_distance != 0 || r_ends.end_distance != 0) && i < sp.count; i++) {
			const Vector2 a = corners[0];
			const Vector2 b = corners[i - 1];
			const Vector2 c = corners[i];
			const bool seam = i + 1 < sp.count;
			if (r_ends.begin_distance > 0 && _in_triangle(p_start, a, b, c, seam)) {
				r_ends.begin_polygon = sp.polygon;
				r_ends.begin_point = p_start;
				r_ends.begin_distance = 0;
				if (r_ends.end_distance == 0) {
					break;
				}
			}
			if (r_ends.end_distance > 0 && _in_triangle(p_end, a, b, c, seam)) {
				r_ends.end_polygon = sp.polygon;
				r_ends.end_point = p_end;
				r_ends.end_distance = 0;
				if (r_ends.begin_distance == 0) {
					break;
				}
			}
		}
	}
	if (r_ends.begin_distance == 0 && r_ends.end_distance == 0) {
		return;
	}
	// An end outside every polygon moves to the nearest point of any edge.
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->value().linked) {
			continue;
		}
		for (List<Polygon>::Element *F = E->value().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			const int n = p.edges.size();
			for (int i = 0; i < n; i++) {
				const Vector2 segment[2] = { _edge_vertex(p, i), _edge_vertex(p, (i + 1) % n) };
				if (r_ends.begin_distance > 0) {
					const Vector2 c = Geometry::get_closest_point_to_segment_2d(p_start, segment);
					const float d = c.distance_to(p_start);
					if (d < r_ends.begin_distance) {
						r_ends.begin_polygon = &p;
						r_ends.begin_point = c;
						r_ends.begin_distance = d;
					}
				}
				if (r_ends.end_distance > 0) {
					const Vector2 c = Geometry::get_closest_point_to_segment_2d(p_end, segment);
					const float d = c.distance_to(p_end);
					if (d < r_ends.end_distance) {
						r_ends.end_polygon = &p;
						r_ends.end_point = c;
						r_ends.end_distance = d;
					}
				}
			}
		}
	}
}

void Navigation2D::_enter(Polygon *p_polygon, const Vector2 &p_entry) const {
	p_polygon->entry_point = p_entry;
	const int n = p_polygon->edges.size();
	// The root is monotonic, so the root of the least square is the least
	// distance: one root per polygon instead of one per edge.
	float nearest_squared = INFINITY;
	for (int i = 0; i < n; i++) {
		if (!p_polygon->edges[i].neighbour) {
			continue;
		}
		const Vector2 segment[2] = { _edge_vertex(*p_polygon, i), _edge_vertex(*p_polygon, (i + 1) % n) };
		const float d2 = p_entry.distance_squared_to(Geometry::get_closest_point_to_segment_2d(p_entry, segment));
		if (d2 < nearest_squared) {
			nearest_squared = d2;
		}
	}
	const float nearest = Math::sqrt(nearest_squared);
	p_polygon->exit_distance = nearest < 1e30f ? nearest : 1e30f;
}

void Navigation2D::_touch(Polygon *p_polygon) {
	if (p_polygon->search_stamp != search_serial) {
		p_polygon->search_stamp = search_serial;
		p_polygon->from_edge = -1;
		p_polygon->open_count = 0;
	}
}

void Navigation2D::_next_search_serial() {
	if (++search_serial != 0) {
		return;
	}
	// After four thousand million searches the stamps start again from 1.
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		for (List<Polygon>::Element *F = E->value().polygons.front(); F; F = F->next()) {
			F->get().search_stamp = 0;
		}
	}
	search_serial = 1;
}

void Navigation2D::_open_add(Polygon *p_polygon) {
	if (p_polygon->open_count++ == 0) {
		p_polygon->open_first = open_places.size();
	}
	open_places.push_back(p_polygon);
	open_live++;
	_open_update(p_polygon);
}

void Navigation2D::_open_update(Polygon *p_polygon) {
	OpenEntry e;
	if (!p_polygon->open_count || !nav_open_order(p_polygon->path_cost + p_polygon->exit_distance, p_polygon->open_first, e.order)) {
		return;
	}
	e.polygon = p_polygon;
	open_heap.push_back(e);
	std::push_heap(open_heap.ptr(), open_heap.ptr() + open_heap.size(), std::greater<OpenEntry>());
}

Navigation2D::Polygon *Navigation2D::_open_cheapest() {
	while (open_heap.size()) {
		const OpenEntry e = open_heap[0];
		std::pop_heap(open_heap.ptr(), open_heap.ptr() + open_heap.size(), std::greater<OpenEntry>());
		open_heap.resize(open_heap.size() - 1);
		Polygon *p = e.polygon;
		uint64_t order = 0;
		if (p->open_count && nav_open_order(p->path_cost + p->exit_distance, p->open_first, order) && order == e.order) {
			return p;
		}
	}
	return nullptr;
}

void Navigation2D::_open_remove_first(Polygon *p_polygon) {
	open_live--;
	if (--p_polygon->open_count == 0) {
		return;
	}
	// A later place of the same polygon (reached twice from the begin) takes over.
	uint32_t next = p_polygon->open_first + 1;
	while (open_places[next] != p_polygon) {
		next++;
	}
	p_polygon->open_first = next;
	_open_update(p_polygon);
}

bool Navigation2D::_search(Polygon *p_begin, Polygon *p_end, const Vector2 &p_start) {
	_next_search_serial();
	_touch(p_begin);
	p_begin->entry_point = p_start;
	open_heap.clear();
	open_places.clear();
	open_live = 0;
	bool found = false;
	const int begin_edges = p_begin->edges.size();
	for (int i = 0; i < begin_edges; i++) {
		const Polygon::Edge &e = p_begin->edges[i];
		if (!e.neighbour) {
			continue;
		}
		const Vector2 segment[2] = { _edge_vertex(*p_begin, i), _edge_vertex(*p_begin, (i + 1) % begin_edges) };
		const Vector2 c = Geometry::get_closest_point_to_segment_2d(p_begin->entry_point, segment);
		_touch(e.neighbour);
		e.neighbour->from_edge = e.neighbour_edge;
		e.neighbour->path_cost = p_begin->entry_point.distance_to(c);
		_enter(e.neighbour, c);
		_open_add(e.neighbour);
		if (e.neighbour == p_end) {
			found = true;
		}
	}

	while (!found) {
		if (!open_live) {
			return false; // the end lies in another island
		}
		// The cheapest to go on from: cost so far plus the way to its
		// nearest exit; the first of equal costs wins.
		Polygon *p = _open_cheapest();
		if (!p) {
			return false; // only unreachable costs (non-finite coordinates) are left
		}
		const int n = p->edges.size();
		for (int i = 0; i < n; i++) {
			const Polygon::Edge &e = p->edges[i];
			if (!e.neighbour) {
				continue;
			}
			const Vector2 segment[2] = { _edge_vertex(*p, i), _edge_vertex(*p, (i + 1) % n) };
			const Vector2 c = Geometry::get_closest_point_to_segment_2d(p->entry_point, segment);
			const float cost = p->entry_point.distance_to(c) + p->path_cost;
			Polygon *next = e.neighbour;
			_touch(next);
			if (next->from_edge == -1) {
				next->from_edge = e.neighbour_edge;
				next->path_cost = cost;
				_enter(next, c);
				_open_add(next);
				if (next == p_end) {
					found = true;
					break;
				}
			} else if (next->path_cost > cost) {
				next->from_edge = e.neighbour_edge;
				next->path_cost = cost;
				_enter(next, c);
				_open_update(next);
			}
		}
		_open_remove_first(p);
	}
	return true;
}

int Navigation2D::_chain_length(const PathEnds &p_ends) const {
	int length = 0;
	for (const Polygon *p = p_ends.end_polygon; p != p_ends.begin_polygon; p = p->edges[p->from_edge].neighbour) {
		if (!p || p->from_edge < 0 || length > p_ends.polygon_count) {
			return -1;
		}
		length++;
	}
	return length;
}

Vector<Vector2> Navigation2D::_midpoint_path(Polygon *p_begin, Polygon *p_end) const {
	Vector<Vector2> path;
	for (const Polygon *p = p_end; p != p_begin; p = p->edges[p->from_edge].neighbour) {
		const int n = p->edges.size();
		path.push_back((_edge_vertex(*p, p->from_edge) + _edge_vertex(*p, (p->from_edge + 1) % n)) * 0.5);
	}
	return path;
}

Vector<Vector2> Navigation2D::_straight_path(const PathEnds &p_ends) const {
	Vector<Vector2> path;
	Vector2 apex = p_ends.end_point;
	Vector2 portal_left = apex;
	Vector2 portal_right = apex;
	const Polygon *left_polygon = p_ends.end_polygon;
	const Polygon *right_polygon = p_ends.end_polygon;
	const Polygon *p = p_ends.end_polygon;
	// Each restart of the walk starts nearer the begin than the one before,
	// so this bound is never reached; it only keeps odd input from looping.
	int64_t steps_left = int64_t(p_ends.chain_length + 2) * (p_ends.chain_length + 2);
	while (p && steps_left-- > 0) {
		Vector2 left = p_ends.begin_point;
		Vector2 right = p_ends.begin_point;
		if (p != p_ends.begin_polygon) {
			left = _edge_vertex(*p, p->from_edge);
			right = _edge_vertex(*p, (p->from_edge + 1) % p->edges.size());
			if (p->clockwise) {
				SWAP(left, right);
			}
		}
		bool skip = false;
		if (nav_turn(apex, portal_left, left) >= 0) {
			if (portal_left.is_equal_approx(apex) || nav_turn(apex, left, portal_right) > 0) {
				left_polygon = p;
				portal_left = left;
			} else {
				// The left side crossed the right one: the apex moves to the
				// right corner and the walk restarts from its polygon.
				apex = portal_right;
				p = right_polygon;
				left_polygon = p;
				portal_left = apex;
				portal_right = apex;
				if (!path.size() || !path[path.size() - 1].is_equal_approx(apex)) {
					path.push_back(apex);
				}
				skip = true;
			}
		}
		if (!skip && nav_turn(apex, portal_right, right) <= 0) {
			if (portal_right.is_equal_approx(apex) || nav_turn(apex, right, portal_left) < 0) {
				right_polygon = p;
				portal_right = right;
			} else {
				apex = portal_left;
				p = left_polygon;
				right_polygon = p;
				portal_right = apex;
				portal_left = apex;
				if (!path.size() || !path[path.size() - 1].is_equal_approx(apex)) {
					path.push_back(apex);
				}
			}
		}
		if (p == p_ends.begin_polygon) {
			break;
		}
		p = p->edges[p->from_edge].neighbour;
	}
	return path;
}

Vector<Vector2> Navigation2D::get_simple_path(const Vector2 &p_start, const Vector2 &p_end, bool p_optimize) {
	Vector<Vector2> path;
	if (navpoly_map.empty()) {
		return path;
	}
	PathEnds ends;
	_place_path_ends(p_start, p_end, ends);
	if (!ends.begin_polygon || !ends.end_polygon) {
		return path;
	}
	if (ends.begin_polygon == ends.end_polygon) {
		path.push_back(ends.begin_point);
		path.push_back(ends.end_point);
		return path;
	}
	if (!_search(ends.begin_polygon, ends.end_polygon, p_start)) {
		return path;
	}
	ends.chain_length = _chain_length(ends);
	if (ends.chain_length < 0) {
		return path;
	}
	path = p_optimize ? _straight_path(ends) : _midpoint_path(ends.begin_polygon, ends.end_polygon);

	// A corner that is the begin point (or the end point) within rounding
	// becomes that point instead of doubling it.
	if (!path.size() || !path[path.size() - 1].is_equal_approx(ends.begin_point)) {
		path.push_back(ends.begin_point);
	} else {
		path.write[path.size() - 1] = ends.begin_point;
	}
	path.invert();
	if (path.size() > 1 && path[path.size() - 1].is_equal_approx(ends.end_point)) {
		path.write[path.size() - 1] = ends.end_point;
	} else {
		path.push_back(ends.end_point);
	}
	return path;
}
