#include "scene/navigation_3d/navigation.h"

#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/object/class_db.h"

#include <cmath>

namespace {

// A floored quotient as a grid coordinate. Magnitudes of 2^23 and more are
// integral already; beyond the 32-bit range, and for NaN, the coordinate
// is -2^31 (whose cut field is 0), so any transform gives a defined key.
int32_t navmesh_grid_coordinate(float p_floored) {
	if (!(p_floored > -2147483648.0f && p_floored < 2147483648.0f)) {
		return INT32_MIN;
	}
	return int32_t(p_floored);
}

// The sign-extended value of a field of p_bits bits.
int64_t navmesh_field(uint64_t p_key, int p_shift, int p_bits) {
	const uint64_t field = (p_key >> p_shift) & ((uint64_t(1) << p_bits) - 1);
	const uint64_t sign = uint64_t(1) << (p_bits - 1);
	return int64_t(field ^ sign) - int64_t(sign);
}

} // namespace

// ---- Graph ----------------------------------------------------------------

Navigation::PointKey Navigation::_get_point(const Vector3 &p_pos) const {
	const uint64_t x = uint32_t(navmesh_grid_coordinate(Math::floor(p_pos.x / point_cell_size))) & 0x1FFFFF;
	const uint64_t y = uint32_t(navmesh_grid_coordinate(Math::floor(p_pos.y / point_cell_size))) & 0x3FFFFF;
	const uint64_t z = uint32_t(navmesh_grid_coordinate(Math::floor(p_pos.z / point_cell_size))) & 0x1FFFFF;
	return x | (y << 21) | (z << 43);
}

Vector3 Navigation::_get_vertex(PointKey p_point) const {
	return Vector3(float(navmesh_field(p_point, 0, 21)), float(navmesh_field(p_point, 21, 22)), float(navmesh_field(p_point, 43, 21))) * point_cell_size;
}

// A polygon with an index outside the vertex array is refused. A vertex
// that is not finite is quantised like any other (see
// navmesh_grid_coordinate): the graph and the queries only see the keys.
bool Navigation::_place_polygon(const Transform &p_transform, Polygon &r_polygon, const Vector<int> &p_indices, const Vector3 *p_vertices, int p_vertex_count) const {
	const int n = p_indices.size();
	float winding = 0;
	Vector3 previous[2];
	for (int j = 0; j < n; j++) {
		const int idx = p_indices[j];
		if (!(idx >= 0 && idx < p_vertex_count)) {
			return false;
		}
		const Vector3 ep = p_transform.xform(p_vertices[idx]);
		r_polygon.edges.write[j] = Polygon::Edge();
		r_polygon.edges.write[j].point = _get_point(ep);
		if (j >= 2) {
			winding += up_vector.dot((previous[1] - previous[0]).cross(ep - previous[0]));
		}
		previous[0] = j >= 1 ? previous[1] : ep;
		previous[1] = ep;
	}
	if (n == 0) {
		return true;
	}
	r_polygon.positive_winding = winding > 0;
	r_polygon.bounds = AABB(_edge_vertex(r_polygon, 0), Vector3());
	for (int j = 1; j < n; j++) {
		r_polygon.bounds.expand_to(_edge_vertex(r_polygon, j));
	}
	return true;
}

void Navigation::_navmesh_link(int p_id) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	ERR_FAIL_COND(nm.linked);
	ERR_FAIL_COND(nm.navmesh.is_null());
	graph.link(nm, nm.navmesh, FUNCTION_STR, [&](Polygon &r_polygon, const Vector<int> &p_indices, const Vector3 *p_vertices, int p_vertex_count) {
		return _place_polygon(nm.transform, r_polygon, p_indices, p_vertices, p_vertex_count);
	});
}

void Navigation::_navmesh_unlink(int p_id) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	ERR_FAIL_COND(!nm.linked);
	graph.unlink(nm, FUNCTION_STR);
}

int Navigation::navmesh_add(const Ref<NavigationMesh> &p_mesh, const Transform &p_xform, Object *p_owner) {
	// Ids are never reused; past the last one, INT32_MAX, no entry is made:
	// an int counter would overflow there, and wrapped it would hand out -1
	// (the failure value) and then the ids of meshes still in place.
	ERR_FAIL_COND_V(next_id > INT32_MAX, -1);
	const int id = int(next_id++);
	NavMesh nm;
	nm.owner = p_owner ? p_owner->get_instance_id() : 0;
	nm.transform = p_xform;
	nm.navmesh = p_mesh;
	navmesh_map.insert(id, nm);
	_navmesh_link(id);
	return id;
}

void Navigation::navmesh_set_transform(int p_id, const Transform &p_xform) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	if (nm.transform == p_xform) {
		return;
	}
	_navmesh_unlink(p_id);
	nm.transform = p_xform;
	_navmesh_link(p_id);
}

void Navigation::navmesh_remove(int p_id) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	_navmesh_unlink(p_id);
	navmesh_map.erase(p_id);
}

// ---- Closest points ---------------------------------------------------------

struct Navigation::ClosestFace {
	Vector3 point;
	Face3 face;
	ObjectID owner = 0;
};

bool Navigation::_closest_face(const Vector3 &p_point, ClosestFace &r_face) const {
	float best = 1e20f;
	bool found = false;
	NavigationGraph<Polygon, PointKey>::visit_linked(navmesh_map, [&](const NavMesh &p_mesh, const Polygon &p) {
		for (int j = 2; j < p.edges.size(); j++) {
			const Face3 f(_edge_vertex(p, 0), _edge_vertex(p, j - 1), _edge_vertex(p, j));
			const Vector3 c = f.get_closest_point_to(p_point);
			const float d = c.distance_to(p_point);
			if (d < best) {
				best = d;
				r_face.point = c;
				r_face.face = f;
				r_face.owner = p_mesh.owner;
				found = true;
			}
		}
		return false;
	});
	return found;
}

Vector3 Navigation::get_closest_point(const Vector3 &p_point) const {
	ClosestFace closest;
	return _closest_face(p_point, closest) ? closest.point : Vector3();
}

Vector3 Navigation::get_closest_point_normal(const Vector3 &p_point) const {
	ClosestFace closest;
	return _closest_face(p_point, closest) ? closest.face.get_plane().normal : Vector3();
}

Object *Navigation::get_closest_point_owner(const Vector3 &p_point) const {
	ClosestFace closest;
	return _closest_face(p_point, closest) && closest.owner ? ObjectDB::get_instance(closest.owner) : nullptr;
}

namespace {

// The segment against one triangle, as the script geometry singleton tests
// it; a hit within 1e-5 of the segment's start does not count.
bool navmesh_segment_hits_face(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p0, const Vector3 &p1, const Vector3 &p2, Vector3 &r_hit) {
	const Vector3 dir = p_to - p_from;
	const Vector3 e1 = p1 - p0;
	const Vector3 e2 = p2 - p0;
	const Vector3 h = dir.cross(e2);
	const float a = e1.dot(h);
	if (Math::abs(a) < 0.00001f) {
		return false;
	}
	const float f = 1.0f / a;
	const Vector3 s = p_from - p0;
	const float u = f * s.dot(h);
	if (u < 0.0f || u > 1.0f) {
		return false;
	}
	const Vector3 q = s.cross(e1);
	const float v = f * dir.dot(q);
	if (v < 0.0f || u + v > 1.0f) {
		return false;
	}
	const float t = f * e2.dot(q);
	if (t <= 0.00001f || t > 1.0f) {
		return false;
	}
	r_hit = p_from + dir * t;
	return true;
}

} // namespace

Vector3 Navigation::get_closest_point_to_segment(const Vector3 &p_from, const Vector3 &p_to, bool p_use_collision) const {
	bool hit = p_use_collision;
	float best = 1e20f;
	Vector3 result;
	NavigationGraph<Polygon, PointKey>::visit_linked(navmesh_map, [&](const NavMesh &, const Polygon &p) {
		for (int j = 2; j < p.edges.size(); j++) {
			Vector3 x;
			if (!navmesh_segment_hits_face(p_from, p_to, _edge_vertex(p, 0), _edge_vertex(p, j - 1), _edge_vertex(p, j), x)) {
				continue;
			}
			const float d = x.distance_to(p_from);
			// The first hit replaces a boundary point found before it.
			if (!hit || d < best) {
				best = d;
				result = x;
				hit = true;
			}
		}
		if (hit) {
			return false;
		}
		const int n = p.edges.size();
		for (int j = 0; j < n; j++) {
			Vector3 on_edge, on_segment;
			Geometry::get_closest_points_between_segments(_edge_vertex(p, j), _edge_vertex(p, (j + 1) % n), p_from, p_to, on_edge, on_segment);
			const float d = on_edge.distance_to(on_segment);
			if (d < best) {
				best = d;
				result = on_edge;
			}
		}
		return false;
	});
	return result;
}

void Navigation::_bind_methods() {
	ClassDB::bind_method("navmesh_add", &Navigation::navmesh_add, Variant());
	ClassDB::bind_method("navmesh_set_transform", &Navigation::navmesh_set_transform);
	ClassDB::bind_method("navmesh_remove", &Navigation::navmesh_remove);
	ClassDB::bind_method("get_simple_path", &Navigation::get_simple_path, true);
	ClassDB::bind_method("get_closest_point_to_segment", &Navigation::get_closest_point_to_segment, false);
	ClassDB::bind_method("get_closest_point", &Navigation::get_closest_point);
	ClassDB::bind_method("get_closest_point_normal", &Navigation::get_closest_point_normal);
	ClassDB::bind_method("get_closest_point_owner", &Navigation::get_closest_point_owner);
	ClassDB::bind_method("set_up_vector", &Navigation::set_up_vector);
	ClassDB::bind_method("get_up_vector", &Navigation::get_up_vector);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "up_vector"), "set_up_vector", "get_up_vector");
}
