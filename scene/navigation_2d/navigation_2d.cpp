#include "scene/navigation_2d/navigation_2d.h"

#include "core/math/geometry.h"
#include "core/object/class_db.h"

namespace {

// A floored coordinate as a cell index. Cells past the 32-bit range are
// pinned to its ends, and a NaN to cell 0, so odd transforms still give
// well-defined keys.
int32_t nav_cell_index(float p_floored) {
	if (p_floored != p_floored) {
		return 0;
	}
	if (p_floored <= -2147483648.0f) {
		return INT32_MIN;
	}
	if (p_floored >= 2147483648.0f) {
		return INT32_MAX;
	}
	return int32_t(p_floored);
}

// The in-triangle test of the queries, with its strict comparisons.
bool nav_in_triangle(const Vector2 &p_s, const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	const Vector2 an = p_a - p_s;
	const Vector2 bn = p_b - p_s;
	const Vector2 cn = p_c - p_s;
	const bool orientation = an.cross(bn) > 0;
	if ((bn.cross(cn) > 0) != orientation) {
		return false;
	}
	return (cn.cross(an) > 0) == orientation;
}

} // namespace

Navigation2D::CellKey Navigation2D::_cell_of(const Vector2 &p_point) const {
	const uint32_t x = uint32_t(nav_cell_index(Math::floor(p_point.x / cell_size)));
	const uint32_t y = uint32_t(nav_cell_index(Math::floor(p_point.y / cell_size)));
	CellKey key;
	key.key = uint64_t(x) | (uint64_t(y) << 32);
	return key;
}

Vector2 Navigation2D::_cell_vertex(const CellKey &p_cell) const {
	return Vector2(float(p_cell.x()) * cell_size, float(p_cell.y()) * cell_size);
}

void Navigation2D::_connect(Connection &p_connection, Polygon *p_polygon, int p_edge) {
	p_connection.second_polygon = p_polygon;
	p_connection.second_edge = p_edge;
	Polygon::Edge &first = p_connection.first_polygon->edges.write[p_connection.first_edge];
	first.neighbour = p_polygon;
	first.neighbour_edge = p_edge;
	Polygon::Edge &second = p_polygon->edges.write[p_edge];
	second.neighbour = p_connection.first_polygon;
	second.neighbour_edge = p_connection.first_edge;
}

void Navigation2D::_navpoly_link(int p_id) {
	scan_valid = false;
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	ERR_FAIL_COND(nm.linked);
	// An entry without a resource stays out of the graph.
	ERR_FAIL_COND(nm.navigation_polygon.is_null());

	const PoolVector<Vector2> vertices = nm.navigation_polygon->get_vertices();
	const int vertex_count = vertices.size();
	if (vertex_count == 0) {
		return;
	}
	PoolVector<Vector2>::Read r = vertices.read();
	for (int i = 0; i < nm.navigation_polygon->get_polygon_count(); i++) {
		Polygon &p = nm.polygons.push_back(Polygon())->get();
		p.mesh = &nm;
		const Vector<int> indices = nm.navigation_polygon->get_polygon(i);
		const int n = indices.size();
		p.edges.resize(n);
		if (n == 0) {
			continue;
		}
		bool valid = true;
		Vector2 position_sum;
		float winding = 0;
		for (int j = 0; j < n && valid; j++) {
			const int a = indices[j];
			const int b = indices[(j + 1) % n];
			valid = a >= 0 && a < vertex_count && b >= 0 && b < vertex_count;
			if (!valid) {
				break;
			}
			const Vector2 pa = nm.transform.xform(r[a]);
			const Vector2 pb = nm.transform.xform(r[b]);
			position_sum += pa;
			Polygon::Edge &e = p.edges.write[j];
			e = Polygon::Edge();
			e.cell = _cell_of(pa);
			e.vertex = _cell_vertex(e.cell);
			winding += (pb.x - pa.x) * (pb.y + pa.y);
		}
		if (!valid) {
			nm.polygons.erase(nm.polygons.back());
		}
		ERR_CONTINUE(!valid);
		p.clockwise = winding > 0;
		p.center = position_sum / float(n);

		for (int j = 0; j < n; j++) {
			const EdgeKey key(p.edges[j].cell, p.edges[(j + 1) % n].cell);
			Map<EdgeKey, Connection>::Element *C = connections.find(key);
			if (!C) {
				Connection c;
				c.first_polygon = &p;
				c.first_edge = j;
				connections.insert(key, c);
			} else if (C->value().second_polygon) {
				ConnectionPending waiting;
				waiting.polygon = &p;
				waiting.edge = j;
				p.edges.write[j].pending_entry = C->value().pending.push_back(waiting);
			} else {
				_connect(C->value(), &p, j);
			}
		}
	}
	nm.linked = true;
}

void Navigation2D::_unlink_edge(Map<EdgeKey, Connection>::Element *p_connection, Polygon *p_polygon, int p_edge) {
	Connection &c = p_connection->value();
	Polygon::Edge &e = p_polygon->edges.write[p_edge];
	if (e.pending_entry) {
		c.pending.erase(e.pending_entry);
		e.pending_entry = nullptr;
	} else if (c.second_polygon) {
		Polygon::Edge &second = c.second_polygon->edges.write[c.second_edge];
		second.neighbour = nullptr;
		second.neighbour_edge = -1;
		Polygon::Edge &first = c.first_polygon->edges.write[c.first_edge];
		first.neighbour = nullptr;
		first.neighbour_edge = -1;
		if (c.first_polygon == p_polygon) {
			c.first_polygon = c.second_polygon;
			c.first_edge = c.second_edge;
		}
		c.second_polygon = nullptr;
		c.second_edge = -1;
		if (c.pending.size()) {
			const ConnectionPending waiting = c.pending.front()->get();
			c.pending.erase(c.pending.front());
			_connect(c, waiting.polygon, waiting.edge);
			waiting.polygon->edges.write[waiting.edge].pending_entry = nullptr;
		}
	} else {
		connections.erase(p_connection);
	}
}

void Navigation2D::_navpoly_unlink(int p_id) {
	scan_valid = false;
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	ERR_FAIL_COND(!nm.linked);
	for (List<Polygon>::Element *E = nm.polygons.front(); E; E = E->next()) {
		Polygon &p = E->get();
		const int n = p.edges.size();
		for (int i = 0; i < n; i++) {
			Map<EdgeKey, Connection>::Element *C = connections.find(EdgeKey(p.edges[i].cell, p.edges[(i + 1) % n].cell));
			ERR_CONTINUE(!C);
			_unlink_edge(C, &p, i);
		}
	}
	nm.polygons.clear();
	nm.linked = false;
}

int Navigation2D::navpoly_add(const Ref<NavigationPolygon> &p_mesh, const Transform2D &p_xform, Object *p_owner) {
	// Ids are never reused; past the last one no entry is made.
	ERR_FAIL_COND_V(next_id == INT32_MAX, -1);
	const int id = next_id++;
	NavMesh nm;
	nm.owner = p_owner;
	nm.transform = p_xform;
	nm.navigation_polygon = p_mesh;
	navpoly_map.insert(id, nm);
	_navpoly_link(id);
	return id;
}

void Navigation2D::navpoly_set_transform(int p_id, const Transform2D &p_xform) {
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	if (nm.transform == p_xform) {
		return;
	}
	_navpoly_unlink(p_id);
	nm.transform = p_xform;
	_navpoly_link(p_id);
}

void Navigation2D::navpoly_remove(int p_id) {
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	_navpoly_unlink(p_id);
	navpoly_map.erase(p_id);
}

Navigation2D *Navigation2D::find_from(const Node *p_node) {
	const Node *c = p_node;
	while (c) {
		if (const Navigation2D *nav = Object::cast_to<Navigation2D>(c)) {
			return const_cast<Navigation2D *>(nav);
		}
		c = Object::cast_to<Node2D>(c->get_parent());
	}
	return nullptr;
}

bool Navigation2D::_closest(const Vector2 &p_point, Vector2 &r_point, const NavMesh *&r_mesh) const {
	for (const Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->value().linked) {
			continue;
		}
		for (const List<Polygon>::Element *F = E->value().polygons.front(); F; F = F->next()) {
			const Polygon &p = F->get();
			for (int i = 2; i < p.edges.size(); i++) {
				if (nav_in_triangle(p_point, _edge_vertex(p, 0), _edge_vertex(p, i - 1), _edge_vertex(p, i))) {
					r_point = p_point;
					r_mesh = &E->value();
					return true;
				}
			}
		}
	}
	bool found = false;
	float best = 1e20;
	for (const Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->value().linked) {
			continue;
		}
		for (const List<Polygon>::Element *F = E->value().polygons.front(); F; F = F->next()) {
			const Polygon &p = F->get();
			for (int i = 0; i < p.edges.size(); i++) {
				const Vector2 segment[2] = { _edge_vertex(p, i), _edge_vertex(p, (i + 1) % p.edges.size()) };
				const Vector2 c = Geometry::get_closest_point_to_segment_2d(p_point, segment);
				const float d = c.distance_squared_to(p_point);
				if (d < best) {
					best = d;
					r_point = c;
					r_mesh = &E->value();
					found = true;
				}
			}
		}
	}
	return found;
}

Vector2 Navigation2D::get_closest_point(const Vector2 &p_point) const {
	Vector2 point;
	const NavMesh *mesh = nullptr;
	_closest(p_point, point, mesh);
	return point;
}

Object *Navigation2D::get_closest_point_owner(const Vector2 &p_point) const {
	Vector2 point;
	const NavMesh *mesh = nullptr;
	return _closest(p_point, point, mesh) ? mesh->owner : nullptr;
}

void Navigation2D::_bind_methods() {
	ClassDB::bind_method("navpoly_add", &Navigation2D::navpoly_add, Variant());
	ClassDB::bind_method("navpoly_set_transform", &Navigation2D::navpoly_set_transform);
	ClassDB::bind_method("navpoly_remove", &Navigation2D::navpoly_remove);
	ClassDB::bind_method("get_simple_path", &Navigation2D::get_simple_path, true);
	ClassDB::bind_method("get_closest_point", &Navigation2D::get_closest_point);
	ClassDB::bind_method("get_closest_point_owner", &Navigation2D::get_closest_point_owner);
}
