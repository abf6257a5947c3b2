#include "scene/navigation_3d/navigation.h"

#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/math/plane.h"

struct Navigation::PathEnds {
	Polygon *begin = nullptr;
	Vector3 begin_point;
	Polygon *end = nullptr;
	Vector3 end_point;
};

namespace {

// How far p_point is from the box at least. A polygon whose box lies beyond
// the best distance so far (with a margin for rounding) cannot hold a
// strictly nearer face, so its faces are not tested.
bool navmesh_box_beyond(const AABB &p_box, const Vector3 &p_point, float p_best) {
	const Vector3 lo = p_box.position, hi = p_box.position + p_box.size;
	const Vector3 d(MAX(MAX(lo.x - p_point.x, p_point.x - hi.x), 0.0f), MAX(MAX(lo.y - p_point.y, p_point.y - hi.y), 0.0f), MAX(MAX(lo.z - p_point.z, p_point.z - hi.z), 0.0f));
	return d.length() > p_best * 1.0001f + 0.0001f;
}

// The point of a shared edge nearest to p_point.
Vector3 navmesh_nearest_on_edge(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_point) {
	const Vector3 segment[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment(p_point, segment);
}

} // namespace

int Navigation::_polygon_count() const {
	int count = 0;
	for (const Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		count += E->value().polygons.size();
	}
	return count;
}

// The faces nearest to each end, in scan order; every polygon's search
// state is reset on the way.
void Navigation::_locate_path_ends(const Vector3 &p_start, const Vector3 &p_end, PathEnds &r_ends) {
	float begin_d = 1e20f;
	float end_d = 1e20f;
	for (Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		if (!E->value().linked) {
			continue;
		}
		for (List<Polygon>::Element *F = E->value().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			p.prev_edge = -1;
			if (navmesh_box_beyond(p.bounds, p_start, begin_d) && navmesh_box_beyond(p.bounds, p_end, end_d)) {
				continue;
			}
			for (int j = 2; j < p.edges.size(); j++) {
				const Face3 f(_edge_vertex(p, 0), _edge_vertex(p, j - 1), _edge_vertex(p, j));
				const Vector3 spoint = f.get_closest_point_to(p_start);
				const float dpoint = spoint.distance_to(p_start);
				if (dpoint < begin_d) {
					begin_d = dpoint;
					r_ends.begin = &p;
					r_ends.begin_point = spoint;
				}
				const Vector3 epoint = f.get_closest_point_to(p_end);
				const float epdist = epoint.distance_to(p_end);
				if (epdist < end_d) {
					end_d = epdist;
					r_ends.end = &p;
					r_ends.end_point = epoint;
				}
			}
		}
	}
}

// The search over the open list: the cheapest entry (distance so far plus
// the straight rest to the end point) goes on first, the earliest of equal
// costs; true once the end polygon comes up.
bool Navigation::_search(const PathEnds &p_ends) {
	open_list.clear();
	Polygon *begin = p_ends.begin;
	for (int i = 0; i < begin->edges.size(); i++) {
		const Polygon::Edge &e = begin->edges[i];
		if (!e.neighbour) {
			continue;
		}
		Polygon *c = e.neighbour;
		c->prev_edge = e.neighbour_edge;
		c->entry = navmesh_nearest_on_edge(_edge_vertex(*begin, i), _edge_vertex(*begin, (i + 1) % begin->edges.size()), p_ends.begin_point);
		c->distance = c->entry.distance_to(p_ends.begin_point);
		c->cost = c->distance + p_ends.end_point.distance_to(c->entry);
		open_list.push_back(c);
	}
	while (open_list.size()) {
		int least = -1;
		float least_cost = 1e30f;
		Polygon *const *open = open_list.ptr();
		const int open_count = open_list.size();
		for (int i = 0; i < open_count; i++) {
			const float cost = open[i]->cost;
			if (cost < least_cost) {
				least_cost = cost;
				least = i;
			}
		}
		// Costs that are all unreachable (or not numbers) end the search.
		if (least < 0) {
			return false;
		}
		Polygon *p = open_list[least];
		if (p == p_ends.end) {
			return true;
		}
		const int n = p->edges.size();
		for (int i = 0; i < n; i++) {
			const Polygon::Edge &e = p->edges[i];
			if (!e.neighbour) {
				continue;
			}
			Polygon *c = e.neighbour;
			const Vector3 entry = navmesh_nearest_on_edge(_edge_vertex(*p, i), _edge_vertex(*p, (i + 1) % n), p->entry);
			const float distance = p->distance + entry.distance_to(p->entry);
			if (c->prev_edge == -1) {
				c->distance = distance;
				c->prev_edge = e.neighbour_edge;
				c->entry = entry;
				c->cost = distance + p_ends.end_point.distance_to(entry);
				open_list.push_back(c);
			} else if (c->distance > distance) {
				c->distance = distance;
				c->prev_edge = e.neighbour_edge;
				c->entry = entry;
				c->cost = distance + p_ends.end_point.distance_to(entry);
			}
		}
		open_list.remove(least);
	}
	return false;
}

// Start point, each later polygon's entry, end point. A chain of links
// longer than the graph (which finite distances rule out) gives no path.
Vector<Vector3> Navigation::_entry_path(const PathEnds &p_ends) const {
	Vector<Vector3> path;
	path.push_back(p_ends.end_point);
	const int limit = _polygon_count();
	const Polygon *p = p_ends.end;
	for (int steps = 0; p != p_ends.begin; steps++) {
		ERR_FAIL_COND_V(steps > limit || p->prev_edge < 0 || p->prev_edge >= p->edges.size(), Vector<Vector3>());
		path.push_back(p->entry);
		p = p->edges[p->prev_edge].neighbour;
		ERR_FAIL_COND_V(!p, Vector<Vector3>());
	}
	path.push_back(p_ends.begin_point);
	path.invert();
	return path;
}

Vector<Vector3> Navigation::_funnel_path(const PathEnds &p_ends) {
	QV_REPORTS_AS("get_simple_path"); // its funnel step
	Vector3 apex_point = p_ends.end_point;
	Polygon *apex_poly = p_ends.end;
	Vector3 left_portal = apex_point;
	Vector3 right_portal = apex_point;
	Polygon *left_poly = apex_poly;
	Polygon *right_poly = apex_poly;
	Polygon *p = p_ends.end;
	Vector<Vector3> path;
	path.push_back(apex_point);
	// The walk back follows prev_edge links; a broken chain could loop
	// forever or index past a polygon's edges, so it is bounded and each
	// link is checked. Each apex jump walks again from nearer the begin, so
	// a sound route takes at most about the square of its polygons: a
	// bound linear in them cut routes that bend around an obstacle.
	const int64_t limit = int64_t(_polygon_count() + 2) * (_polygon_count() + 2);
	for (int64_t steps = 0; p; steps++) {
		ERR_FAIL_COND_V(steps > limit, Vector<Vector3>());
		Vector3 left;
		Vector3 right;
		if (p == p_ends.begin) {
			left = p_ends.begin_point;
			right = p_ends.begin_point;
		} else {
			const int edge_count = p->edges.size();
			ERR_FAIL_COND_V(edge_count == 0, Vector<Vector3>());
			const int prev = p->prev_edge;
			ERR_FAIL_INDEX_V(prev, edge_count, Vector<Vector3>());
			const Vector3 a = _edge_vertex(*p, prev);
			const Vector3 b = _edge_vertex(*p, (prev + 1) % edge_count);
			left = p->positive_winding ? b : a;
			right = p->positive_winding ? a : b;
		}

		// Which side of the apex's line through y the point x lies on.
		const auto side = [&](const Vector3 &x, const Vector3 &y) { return up_vector.dot((apex_point - x).cross(apex_point - y)); };
		bool skip = false;
		if (side(left, left_portal) >= 0) {
			if (left_portal == apex_point || side(right_portal, left) > 0) {
				left_poly = p;
				left_portal = left;
			} else {
				_clip_path(path, apex_poly, right_portal, right_poly);
				apex_point = right_portal;
				p = right_poly;
				left_poly = p;
				apex_poly = p;
				left_portal = apex_point;
				right_portal = apex_point;
				path.push_back(apex_point);
				skip = true;
			}
		}
		// At the start polygon both portal ends are the start point: once the
		// left side took it, it lies inside the funnel, and comparing it with
		// itself must not count as crossing (that would cut the last step).
		if (!skip && side(right, right_portal) <= 0) {
			if (right_portal == apex_point || side(left_portal, right) < 0 || left_portal == right) {
				right_poly = p;
				right_portal = right;
			} else {
				_clip_path(path, apex_poly, left_portal, left_poly);
				apex_point = left_portal;
				p = left_poly;
				right_poly = p;
				apex_poly = p;
				right_portal = apex_point;
				left_portal = apex_point;
				path.push_back(apex_point);
			}
		}

		if (p == p_ends.begin) {
			break;
		}
		ERR_FAIL_INDEX_V(p->prev_edge, p->edges.size(), Vector<Vector3>());
		p = p->edges[p->prev_edge].neighbour;
	}
	if (path[path.size() - 1] != p_ends.begin_point) {
		path.push_back(p_ends.begin_point);
	}
	path.invert();
	return path;
}

// Between two apexes the path follows the surface: the points where the
// vertical plane through the step cuts the portals crossed on the way.
void Navigation::_clip_path(Vector<Vector3> &r_path, Polygon *p_from_poly, const Vector3 &p_to_point, Polygon *p_to_poly) {
	Polygon *from_poly = p_from_poly; // walked along the corridor; its guard names it
	const Vector3 from = r_path[r_path.size() - 1];
	if (from.distance_to(p_to_point) < 0.00001f) {
		return;
	}
	const Vector3 normal = (from - p_to_point).cross(up_vector);
	if (normal == Vector3()) {
		return;
	}
	const Plane cut_plane(from, normal.normalized());
	const int limit = _polygon_count();
	// Bounded and checked like the funnel's walk: a broken prev_edge chain
	// would loop forever or read past the edges.
	for (int steps = 0; from_poly != p_to_poly; steps++) {
		ERR_FAIL_COND(steps > limit);
		const int edge_count = from_poly->edges.size();
		ERR_FAIL_COND(edge_count == 0);
		const int pe = from_poly->prev_edge;
		ERR_FAIL_INDEX(pe, edge_count);
		const Vector3 a = _edge_vertex(*from_poly, pe);
		const Vector3 b = _edge_vertex(*from_poly, (pe + 1) % edge_count);
		from_poly = from_poly->edges[pe].neighbour;
		ERR_FAIL_COND(!from_poly);
		Vector3 inters;
		if (a.distance_to(b) > 0.00001f && cut_plane.intersects_segment(a, b, &inters)) {
			if (inters.distance_to(p_to_point) > 0.00001f && inters.distance_to(r_path[r_path.size() - 1]) > 0.00001f) {
				r_path.push_back(inters);
			}
		}
	}
}

Vector<Vector3> Navigation::get_simple_path(const Vector3 &p_start, const Vector3 &p_end, bool p_optimize) {
	PathEnds ends;
	_locate_path_ends(p_start, p_end, ends);
	if (!ends.begin || !ends.end) {
		return Vector<Vector3>();
	}
	if (ends.begin == ends.end) {
		Vector<Vector3> path;
		path.push_back(ends.begin_point);
		path.push_back(ends.end_point);
		return path;
	}
	if (!_search(ends)) {
		return Vector<Vector3>();
	}
	return p_optimize ? _funnel_path(ends) : _entry_path(ends);
}
