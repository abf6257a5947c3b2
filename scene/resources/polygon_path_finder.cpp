#include "scene/resources/polygon_path_finder.h"

#include "core/math/geometry.h"
#include "core/object/class_db.h"
#include "core/string/print_string.h"
#include "core/templates/pool_vector.h"

static bool _edge_crosses(const Vector<PolygonPathFinder::Point> &p_points, const PolygonPathFinder::Edge &p_edge, const Vector2 &p_from, const Vector2 &p_to) {
	return Geometry::segment_intersects_segment_2d(p_points[p_edge.points[0]].pos, p_points[p_edge.points[1]].pos, p_from, p_to, nullptr);
}

static Vector2 _midpoint(const Vector2 &p_a, const Vector2 &p_b) {
	return Vector2(p_a.x * 0.5f + p_b.x * 0.5f, p_a.y * 0.5f + p_b.y * 0.5f);
}

bool PolygonPathFinder::_is_point_inside(const Vector2 &p_point) const {
	int crosses = 0;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		if (_edge_crosses(points, E->get(), p_point, outside_point)) {
			crosses++;
		}
	}
	return crosses & 1;
}

// An uneven push (p_r1, p_r2 in [0, 1)) keeps the inside test's ray off the
// boundary's own corners, which lie on round coordinates in most areas.
void PolygonPathFinder::_place_outside_point(const Vector2 &p_far_corner, float p_r1, float p_r2) {
	outside_point.x = float(double(p_far_corner.x) + double(p_r1) * 10.2039 + 20.451);
	outside_point.y = float(double(p_far_corner.y) + double(p_r2) * 12.5412 + 21.193);
}

void PolygonPathFinder::setup(const Vector<Vector2> &p_points, const Vector<int> &p_connections) {
	ERR_FAIL_COND(p_connections.size() & 1);

	points.resize(0);
	edges.clear();
	const int point_count = p_points.size();
	points.resize(point_count + 2);
	bounds = Rect2();
	Vector2 far_corner = outside_point;
	Point *w = points.ptrw();
	for (int i = 0; i < point_count; i++) {
		w[i].pos = p_points[i];
		w[i].penalty = 0;
		if (i == 0) {
			far_corner = p_points[i];
			bounds.position = p_points[i];
		} else {
			far_corner.x = MAX(far_corner.x, p_points[i].x);
			far_corner.y = MAX(far_corner.y, p_points[i].y);
			bounds.expand_to(p_points[i]);
		}
	}
	const float r1 = float(Math::rand()) * 2.3283064e-10f;
	const float r2 = float(Math::rand()) * 2.3283064e-10f;
	_place_outside_point(far_corner, r1, r2);

	for (int j = 0; j < p_connections.size(); j += 2) {
		Edge e(p_connections[j], p_connections[j + 1]);
		ERR_FAIL_INDEX(e.points[0], point_count);
		ERR_FAIL_INDEX(e.points[1], point_count);
		points.write[p_connections[j]].connections.insert(p_connections[j + 1]);
		points.write[p_connections[j + 1]].connections.insert(p_connections[j]);
		edges.insert(e);
	}

	// The visibility graph: every pair whose joining line stays inside. Edges
	// touching either end cannot block it.
	w = points.ptrw();
	for (int i = 0; i < point_count; i++) {
		for (int j = i + 1; j < point_count; j++) {
			if (edges.has(Edge(i, j)) || !_is_point_inside(_midpoint(w[i].pos, w[j].pos))) {
				continue;
			}
			bool valid = true;
			for (const Set<Edge>::Element *E = edges.front(); E && valid; E = E->next()) {
				const Edge &e = E->get();
				if (e.points[0] == i || e.points[1] == i || e.points[0] == j || e.points[1] == j) {
					continue;
				}
				valid = !_edge_crosses(points, e, w[i].pos, w[j].pos);
			}
			if (valid) {
				w[i].connections.insert(j);
				w[j].connections.insert(i);
			}
		}
	}
}

// The boundary point nearest p_point (the first edge wins ties), the edge
// it lies on and its squared distance; the origin, r_edge untouched and
// 1e20 with no edges. Held wide so that "never improved" compares exactly
// with its start: no single-precision distance lies between 1e20 and its
// float rounding.
Vector2 PolygonPathFinder::_closest_on_boundary(const Vector2 &p_point, Edge &r_edge, double &r_distance) const {
	r_distance = 1e20;
	Vector2 closest;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Edge &e = E->get();
		const Vector2 seg[2] = { points[e.points[0]].pos, points[e.points[1]].pos };
		const Vector2 q = Geometry::get_closest_point_to_segment_2d(p_point, seg);
		const float d = p_point.distance_squared_to(q);
		if (d < r_distance) {
			r_distance = d;
			closest = q;
			r_edge = e;
		}
	}
	return closest;
}

static bool _shares_point(const PolygonPathFinder::Edge &p_a, const PolygonPathFinder::Edge &p_b) {
	return p_a.points[0] == p_b.points[0] || p_a.points[0] == p_b.points[1] || p_a.points[1] == p_b.points[0] || p_a.points[1] == p_b.points[1];
}

// Links the two scratch slots to every boundary point each one sees. Edges
// sharing a point with the edge an end was clamped onto do not block it.
void PolygonPathFinder::_link_ends(int p_start, int p_end, const Edge &p_ignore_from, const Edge &p_ignore_to) {
	Point *w = points.ptrw();
	const Vector2 from = w[p_start].pos;
	const Vector2 to = w[p_end].pos;
	for (int i = 0; i < p_start; i++) {
		w[i].prev = -1;
		w[i].distance = 0;
		bool valid_a = _is_point_inside(_midpoint(from, w[i].pos));
		bool valid_b = _is_point_inside(_midpoint(to, w[i].pos));
		for (const Set<Edge>::Element *E = edges.front(); E && (valid_a || valid_b); E = E->next()) {
			const Edge &e = E->get();
			if (e.points[0] == i || e.points[1] == i) {
				continue;
			}
			if (valid_a && !_shares_point(e, p_ignore_from)) {
				valid_a = !_edge_crosses(points, e, from, w[i].pos);
			}
			if (valid_b && !_shares_point(e, p_ignore_to)) {
				valid_b = !_edge_crosses(points, e, to, w[i].pos);
			}
		}
		if (valid_a) {
			w[i].connections.insert(p_start);
			w[p_start].connections.insert(i);
		}
		if (valid_b) {
			w[i].connections.insert(p_end);
			w[p_end].connections.insert(i);
		}
	}
}

// Best-first from p_start until p_end is first reached. The open set is
// scanned in index order, so equal costs expand the lower index first.
bool PolygonPathFinder::_search(int p_start, int p_end, const Vector2 &p_to) {
	Point *w = points.ptrw();
	Set<int> open_list;
	w[p_start].distance = 0;
	w[p_start].prev = p_start;
	for (const Set<int>::Element *E = w[p_start].connections.front(); E; E = E->next()) {
		const int c = E->get();
		open_list.insert(c);
		w[c].distance = w[p_start].pos.distance_to(w[c].pos);
		w[c].prev = p_start;
	}
	while (true) {
		if (open_list.empty()) {
			print_line("open list empty");
			return false;
		}
		int least = -1;
		float least_cost = 1e30f;
		for (const Set<int>::Element *E = open_list.front(); E; E = E->next()) {
			const Point &p = w[E->get()];
			const float cost = p.pos.distance_to(p_to) + p.distance + p.penalty;
			if (cost < least_cost) {
				least = E->get();
				least_cost = cost;
			}
		}
		// Every open cost is 1e30 or more (penalties that large, or costs
		// that are not finite): no usable point is left.
		if (least == -1) {
			return false;
		}
		const Point &l = w[least];
		for (const Set<int>::Element *E = l.connections.front(); E; E = E->next()) {
			Point &n = w[E->get()];
			const float distance = l.pos.distance_to(n.pos) + l.distance;
			if (n.prev != -1) {
				if (n.distance > distance) {
					n.distance = distance;
					n.prev = least;
				}
			} else {
				n.prev = least;
				n.distance = distance;
				open_list.insert(E->get());
				if (E->get() == p_end) {
					return true;
				}
			}
		}
		open_list.erase(least);
	}
}

void PolygonPathFinder::_unlink_ends(int p_start, int p_end) {
	Point *w = points.ptrw();
	for (int i = 0; i < p_start; i++) {
		w[i].connections.erase(p_start);
		w[i].connections.erase(p_end);
		w[i].prev = -1;
		w[i].distance = 0;
	}
	for (int slot : { p_start, p_end }) {
		w[slot].connections.clear();
		w[slot].prev = -1;
		w[slot].distance = 0;
	}
}

Vector<Vector2> PolygonPathFinder::find_path(const Vector2 &p_from, const Vector2 &p_to) {
	Vector<Vector2> path;
	Vector2 from = p_from;
	Vector2 to = p_to;
	Edge ignore_from(-1, -1);
	Edge ignore_to(-1, -1);
	double unused;
	if (!_is_point_inside(from)) {
		from = _closest_on_boundary(from, ignore_from, unused);
	}
	if (!_is_point_inside(to)) {
		to = _closest_on_boundary(to, ignore_to, unused);
	}

	bool blocked = false;
	for (const Set<Edge>::Element *E = edges.front(); E && !blocked; E = E->next()) {
		const Edge &e = E->get();
		blocked = !(e == ignore_from) && !(e == ignore_to) && _edge_crosses(points, e, from, to);
	}
	if (!blocked) {
		path.push_back(from);
		path.push_back(to);
		return path;
	}

	// Blocked lines need at least one edge, so the scratch slots exist.
	const int start = points.size() - 2;
	const int end = points.size() - 1;
	for (int slot : { start, end }) {
		Point &p = points.write[slot];
		p.pos = slot == start ? from : to;
		p.distance = 0;
		p.prev = -1;
		p.penalty = 0;
	}
	_link_ends(start, end, ignore_from, ignore_to);

	if (_search(start, end, to)) {
		int count = 1;
		for (int at = end; at != start; at = points[at].prev) {
			count++;
		}
		path.resize(count);
		Vector2 *pw = path.ptrw();
		for (int at = end;; at = points[at].prev) {
			pw[--count] = points[at].pos;
			if (at == start) {
				break;
			}
		}
	}
	_unlink_ends(start, end);
	return path;
}

Vector<Vector2> PolygonPathFinder::get_intersections(const Vector2 &p_from, const Vector2 &p_to) const {
	Vector<Vector2> crossings;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Edge &e = E->get();
		Vector2 at;
		if (Geometry::segment_intersects_segment_2d(points[e.points[0]].pos, points[e.points[1]].pos, p_from, p_to, &at)) {
			crossings.push_back(at);
		}
	}
	return crossings;
}

Vector2 PolygonPathFinder::get_closest_point(const Vector2 &p_point) const {
	Edge edge;
	double closest_dist;
	const Vector2 closest_point = _closest_on_boundary(p_point, edge, closest_dist);
	ERR_FAIL_COND_V(closest_dist == 1e20, Vector2());
	return closest_point;
}

void PolygonPathFinder::set_point_penalty(int p_point, float p_penalty) {
	ERR_FAIL_INDEX(p_point, points.size() - 2);
	points.write[p_point].penalty = p_penalty;
}

float PolygonPathFinder::get_point_penalty(int p_point) const {
	ERR_FAIL_INDEX_V(p_point, points.size() - 2, 0);
	return points[p_point].penalty;
}

Dictionary PolygonPathFinder::_get_data() const {
	Dictionary d;
	const int pc = MAX(points.size() - 2, 0);
	PoolVector<Vector2> p;
	PoolVector<float> penalties;
	Array connections;
	p.resize(pc);
	penalties.resize(pc);
	{
		PoolVector<Vector2>::Write pw = p.write();
		PoolVector<float>::Write penw = penalties.write();
		for (int i = 0; i < pc; i++) {
			pw[i] = points[i].pos;
			penw[i] = points[i].penalty;
			PoolVector<int> c;
			c.resize(points[i].connections.size());
			PoolVector<int>::Write cw = c.write();
			int idx = 0;
			for (const Set<int>::Element *E = points[i].connections.front(); E; E = E->next()) {
				cw[idx++] = E->get();
			}
			connections.push_back(c);
		}
	}
	PoolVector<int> segments;
	segments.resize(edges.size() * 2);
	{
		PoolVector<int>::Write sw = segments.write();
		int idx = 0;
		for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
			sw[idx++] = E->get().points[0];
			sw[idx++] = E->get().points[1];
		}
	}
	d["bounds"] = bounds;
	d["points"] = p;
	d["penalties"] = penalties;
	d["connections"] = connections;
	d["segments"] = segments;
	return d;
}

// Loading adds to what the finder holds, which may have had more points:
// links and edges reaching past the new boundary points go.
int PolygonPathFinder::_drop_links_beyond(int p_point_count) {
	int dropped = 0;
	Point *w = points.ptrw();
	for (int i = 0; i < points.size(); i++) {
		Set<int> kept;
		for (const Set<int>::Element *E = w[i].connections.front(); E; E = E->next()) {
			if (i < p_point_count && E->get() < p_point_count) {
				kept.insert(E->get());
			} else {
				dropped++;
			}
		}
		w[i].connections = kept;
	}
	Set<Edge> kept_edges;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		if (E->get().points[1] < p_point_count) {
			kept_edges.insert(E->get());
		} else {
			dropped++;
		}
	}
	edges = kept_edges;
	return dropped;
}

// Stored indices are checked against the loaded points: every query reads
// positions through them. Bad ones are dropped with a report.
void PolygonPathFinder::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));
	ERR_FAIL_COND(!p_data.has("connections"));
	ERR_FAIL_COND(!p_data.has("segments"));
	ERR_FAIL_COND(!p_data.has("bounds"));

	const PoolVector<Vector2> p = p_data["points"];
	const Array c = p_data["connections"];
	ERR_FAIL_COND(c.size() != p.size());

	const int pc = p.size();
	points.resize(pc + 2);
	int dropped = _drop_links_beyond(pc);
	Vector2 far_corner;
	{
		PoolVector<Vector2>::Read pr = p.read();
		Point *w = points.ptrw();
		for (int i = 0; i < pc; i++) {
			w[i].pos = pr[i];
			far_corner = i == 0 ? pr[i] : Vector2(MAX(far_corner.x, pr[i].x), MAX(far_corner.y, pr[i].y));
			const PoolVector<int> con = c[i];
			PoolVector<int>::Read cr = con.read();
			for (int j = 0; j < con.size(); j++) {
				if (cr[j] < 0 || cr[j] >= pc) {
					dropped++;
					continue;
				}
				w[i].connections.insert(cr[j]);
			}
		}
	}

	if (p_data.has("penalties")) {
		const PoolVector<float> penalties = p_data["penalties"];
		if (penalties.size() == pc) {
			PoolVector<float>::Read pr = penalties.read();
			for (int i = 0; i < pc; i++) {
				points.write[i].penalty = pr[i];
			}
		}
	}

	const PoolVector<int> segs = p_data["segments"];
	const int sc = segs.size();
	ERR_FAIL_COND(sc & 1);
	PoolVector<int>::Read sr = segs.read();
	for (int i = 0; i < sc; i += 2) {
		const Edge e(sr[i], sr[i + 1]);
		if (e.points[0] < 0 || e.points[1] >= pc) {
			dropped++;
			continue;
		}
		edges.insert(e);
	}
	bounds = p_data["bounds"];
	// Not stored: without it the inside test would cast towards the origin,
	// which lies inside many areas. Placed beyond the points themselves, since
	// the stored bounds may not cover them, and at the middle of the pushes
	// setup draws from, just as uneven, but without drawing: a load leaves a
	// script's seeded random sequence alone. With no points no edge is left,
	// so the point does not matter then.
	if (pc > 0) {
		_place_outside_point(far_corner, 0.5f, 0.5f);
	}
	if (dropped) {
		ERR_PRINT("Polygon path data: " + itos(dropped) + " out-of-range indices dropped.");
	}
}

void PolygonPathFinder::_bind_methods() {
	ClassDB::bind_method("setup", &PolygonPathFinder::setup);
	ClassDB::bind_method("find_path", &PolygonPathFinder::find_path);
	ClassDB::bind_method("get_intersections", &PolygonPathFinder::get_intersections);
	ClassDB::bind_method("get_closest_point", &PolygonPathFinder::get_closest_point);
	ClassDB::bind_method("is_point_inside", &PolygonPathFinder::is_point_inside);
	ClassDB::bind_method("set_point_penalty", &PolygonPathFinder::set_point_penalty);
	ClassDB::bind_method("get_point_penalty", &PolygonPathFinder::get_point_penalty);
	ClassDB::bind_method("get_bounds", &PolygonPathFinder::get_bounds);
	ClassDB::bind_method("_set_data", &PolygonPathFinder::_set_data);
	ClassDB::bind_method("_get_data", &PolygonPathFinder::_get_data);
	// Bit 1048576 has no name in the registry; it is stored and listed as it is.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PropertyUsageFlags(PROPERTY_USAGE_NOEDITOR | 1048576)), "_set_data", "_get_data");
}
