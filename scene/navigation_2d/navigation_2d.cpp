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

} // namespace

// Whether p_s lies in the fan triangle (p_a, p_b, p_c) of a polygon, p_a
// being the polygon's first corner. Inside means all three turns positive
// or all three not positive: a clockwise triangle holds its sides, a
// counter-clockwise one does not. So on a side two polygons share, the
// first of them holding it takes the point, and a point on an outer side
// of a counter-clockwise polygon goes to the nearest edge, which leaves it
// where it is.
//
// That test alone leaves a gap inside a counter-clockwise polygon: the
// diagonal from its first corner that two of its fan triangles share
// (p_seam: the side p_c-p_a leads on to the next fan triangle) is open in
// both, so a point on that seam, well inside the polygon, lay in neither,
// and the queries moved it to the polygon's nearest edge (a path began or
// ended somewhere else, and the closest point and its owner came from
// another edge). A point strictly between p_a and p_c on a seam is inside.
//
// A triangle of no area (three corners on one line, as a corner halfway
// along a polygon's side makes) holds no point: there every turn is zero for
// any point on that line, so it took points far off the polygon as inside
// and kept them where they were. Its sides are sides of the neighbouring
// fan triangles or edges of the polygon, so the points on them are still
// found.
bool Navigation2D::_in_triangle(const Vector2 &p_s, const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, bool p_seam) {
	if ((p_b - p_a).cross(p_c - p_a) == 0) {
		return false;
	}
	const Vector2 an = p_a - p_s;
	const Vector2 bn = p_b - p_s;
	const Vector2 cn = p_c - p_s;
	const float ab = an.cross(bn);
	const float bc = bn.cross(cn);
	const float ca = cn.cross(an);
	// A point not a number fails every comparison: it is inside.
	const bool positive = ab > 0;
	if ((bc > 0) == positive && (ca > 0) == positive) {
		return true;
	}
	// The next fan triangle computes the same turn on the seam with its sign
	// flipped, so a zero here is exactly the point it leaves out as well.
	return p_seam && ca == 0 && ab > 0 && bc > 0;
}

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

// A polygon naming a vertex the resource does not have is refused.
bool Navigation2D::_place_polygon(NavMesh &r_mesh, Polygon &r_polygon, const Vector<int> &p_indices, const Vector2 *p_vertices, int p_vertex_count) const {
	r_polygon.mesh = &r_mesh;
	const int n = p_indices.size();
	if (n == 0) {
		return true;
	}
	Vector2 position_sum;
	float winding = 0;
	for (int j = 0; j < n; j++) {
		const int a = p_indices[j];
		const int b = p_indices[(j + 1) % n];
		if (a < 0 || a >= p_vertex_count || b < 0 || b >= p_vertex_count) {
			return false;
		}
		const Vector2 pa = r_mesh.transform.xform(p_vertices[a]);
		const Vector2 pb = r_mesh.transform.xform(p_vertices[b]);
		position_sum += pa;
		Polygon::Edge &e = r_polygon.edges.write[j];
		e = Polygon::Edge();
		e.point = _cell_of(pa);
		e.vertex = _cell_vertex(e.point);
		winding += (pb.x - pa.x) * (pb.y + pa.y);
	}
	r_polygon.clockwise = winding > 0;
	r_polygon.center = position_sum / float(n);
	return true;
}

void Navigation2D::_navpoly_link(int p_id) {
	scan_valid = false;
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	ERR_FAIL_COND(nm.linked);
	// An entry without a resource stays out of the graph.
	ERR_FAIL_COND(nm.navigation_polygon.is_null());
	graph.link(nm, nm.navigation_polygon, FUNCTION_STR, [&](Polygon &r_polygon, const Vector<int> &p_indices, const Vector2 *p_vertices, int p_vertex_count) {
		return _place_polygon(nm, r_polygon, p_indices, p_vertices, p_vertex_count);
	});
}

void Navigation2D::_navpoly_unlink(int p_id) {
	scan_valid = false;
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	ERR_FAIL_COND(!nm.linked);
	graph.unlink(nm, FUNCTION_STR);
}

int Navigation2D::navpoly_add(const Ref<NavigationPolygon> &p_mesh, const Transform2D &p_xform, Object *p_owner) {
	// Ids are never reused; past the last one, INT32_MAX, no entry is made:
	// an int counter would overflow there, and wrapped it would hand out -1
	// (the failure value) and then the ids of polygons still in place.
	ERR_FAIL_COND_V(next_id > INT32_MAX, -1);
	const int id = int(next_id++);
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
	typedef NavigationGraph<Polygon, CellKey> Graph;
	const bool inside = Graph::visit_linked(navpoly_map, [&](const NavMesh &p_mesh, const Polygon &p) {
		for (int i = 2; i < p.edges.size(); i++) {
			if (_in_triangle(p_point, _edge_vertex(p, 0), _edge_vertex(p, i - 1), _edge_vertex(p, i), i + 1 < p.edges.size())) {
				r_point = p_point;
				r_mesh = &p_mesh;
				return true;
			}
		}
		return false;
	});
	if (inside) {
		return true;
	}
	bool found = false;
	float best = 1e20;
	Graph::visit_linked(navpoly_map, [&](const NavMesh &p_mesh, const Polygon &p) {
		for (int i = 0; i < p.edges.size(); i++) {
			const Vector2 segment[2] = { _edge_vertex(p, i), _edge_vertex(p, (i + 1) % p.edges.size()) };
			const Vector2 c = Geometry::get_closest_point_to_segment_2d(p_point, segment);
			const float d = c.distance_squared_to(p_point);
			if (d < best) {
				best = d;
				r_point = c;
				r_mesh = &p_mesh;
				found = true;
			}
		}
		return false;
	});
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
