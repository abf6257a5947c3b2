/*
 * Feeds two 3D collision shapes to the physics server and turns each into pairs of line ends for
 * debug drawing. The convex shape keeps its points and works out a hull only when the lines are
 * asked for; the concave one reads its triangles back from the server. Both setters send the data
 * first and notify the owners last, so an owner that reacts finds the new data in the server.
 */
#include "scene/resources/polygon_shapes_3d.h"

#include "core/math/quick_hull.h"
#include "core/object/class_db.h"
#include "core/templates/set.h"

// convex

void ConvexPolygonShape::_update_shape() {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), points);
	Shape::_update_shape();
}

void ConvexPolygonShape::set_points(const PoolVector<Vector3> &p_points) {
	points = p_points;
	_update_shape();
	notify_change_to_owners();
}

Vector<Vector3> ConvexPolygonShape::get_debug_mesh_lines() {
	// A solid needs at least four points, so fewer give no lines without trying the hull.
	if (points.size() <= 3) {
		return Vector<Vector3>();
	}
	Vector<Vector3> cloud;
	cloud.resize(points.size());
	PoolVector<Vector3>::Read r = points.read();
	for (int i = 0; i < points.size(); i++) {
		cloud.write[i] = r[i];
	}
	Geometry::MeshData md;
	if (QuickHull::build(cloud, md) != OK) {
		return Vector<Vector3>();
	}
	Vector<Vector3> lines;
	// Two vectors per hull edge: a tetrahedron has 6 edges and so gives 12. Edge ends are indices
	// into md.vertices, not into the cloud.
	lines.resize(md.edges.size() * 2);
	Vector3 *w = lines.ptrw();
	for (int i = 0; i < md.edges.size(); i++) {
		w[i * 2 + 0] = md.vertices[md.edges[i].a];
		w[i * 2 + 1] = md.vertices[md.edges[i].b];
	}
	return lines;
}

void ConvexPolygonShape::_bind_methods() {
	ClassDB::bind_method("set_points", &ConvexPolygonShape::set_points);
	ClassDB::bind_method("get_points", &ConvexPolygonShape::get_points);
	// Declared as an Array; values convert to a point array on their way in.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "points"), "set_points", "get_points");
}

ConvexPolygonShape::ConvexPolygonShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_CONVEX_POLYGON)) {
}

// concave

ConcavePolygonShape::DrawEdge::DrawEdge(const Vector3 &p_a, const Vector3 &p_b) :
		a(p_a), b(p_b) {
	// One fixed order makes a side the same edge whichever way a face runs along it, so the set in
	// get_debug_mesh_lines drops the second copy. Two triangles sharing a side give 5 edges, not
	// 6.
	if (a < b) {
		SWAP(a, b);
	}
}

void ConcavePolygonShape::set_faces(const PoolVector<Vector3> &p_faces) {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), p_faces);
	_update_shape();
	notify_change_to_owners();
}

PoolVector<Vector3> ConcavePolygonShape::get_faces() const {
	const Variant data = PhysicsServer::get_singleton()->shape_get_data(get_rid());
	// Data of any other type counts as no faces, so callers get a point array in either case.
	if (data.get_type() != Variant::POOL_VECTOR3_ARRAY) {
		return PoolVector<Vector3>();
	}
	return data;
}

Vector<Vector3> ConcavePolygonShape::get_debug_mesh_lines() {
	const PoolVector<Vector3> faces = get_faces();
	const int datalen = faces.size();
	ERR_FAIL_COND_V((datalen % 3) != 0, Vector<Vector3>());
	Set<DrawEdge> edges;
	PoolVector<Vector3>::Read r = faces.read();
	for (int i = 0; i < datalen; i += 3) {
		for (int j = 0; j < 3; j++) {
			// The remainder closes the triangle: the pairs are 0-1, 1-2 and 2-0.
			edges.insert(DrawEdge(r[i + j], r[i + ((j + 1) % 3)]));
		}
	}
	Vector<Vector3> points;
	points.resize(edges.size() * 2);
	Vector3 *w = points.ptrw();
	int idx = 0;
	for (const Set<DrawEdge>::Element *E = edges.front(); E; E = E->next()) {
		w[idx++] = E->get().a;
		w[idx++] = E->get().b;
	}
	return points;
}

void ConcavePolygonShape::_bind_methods() {
	ClassDB::bind_method("set_faces", &ConcavePolygonShape::set_faces);
	ClassDB::bind_method("get_faces", &ConcavePolygonShape::get_faces);
	// Bit 1048576 has no name in the registry; it is stored and listed as it is.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "data", PROPERTY_HINT_NONE, "", PropertyUsageFlags(PROPERTY_USAGE_NOEDITOR | 1048576)), "set_faces", "get_faces");
}

ConcavePolygonShape::ConcavePolygonShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_CONCAVE_POLYGON)) {
}
