/*
 * Holds the geometry of the collision shapes and answers queries on it: supports, closest points,
 * segment and point tests and moments of inertia. Accepted data is stored by set_data and ends in
 * configure, which records the local bounds and tells the owners. Queries work in the shape's own
 * space, except project_range, which takes a transform. Where a direction lines up with a face or
 * edge closely enough, get_supports returns that whole feature instead of one point. The concave
 * shape also builds a tree of triangle boxes, which cull and intersect_segment walk from node 0.
 */
#include "servers/physics/shape_sw.h"

#include "core/math/face3.h"
#include "core/math/quick_hull.h"
#include "core/templates/pool_vector.h"
#include "core/templates/sort_array.h"

#include <cmath>

uint32_t ShapeOwnerSW::last_serial = 0;

// k (e.y² + e.z², e.x² + e.z², e.x² + e.y²) with k = mass / 3 in double
// precision: the moments of a solid box of half extents e, which the box,
// the capsule and the convex kinds use.
static Vector3 _box_inertia(real_t p_mass, const Vector3 &p_half) {
	// A mass of 6 and half extents (1, 2, 3) give k = 2 and the moments (26, 20, 10).
	const double k = double(p_mass) / 3.0;
	return Vector3(real_t(k * (p_half.y * p_half.y + p_half.z * p_half.z)),
			real_t(k * (p_half.x * p_half.x + p_half.z * p_half.z)),
			real_t(k * (p_half.x * p_half.x + p_half.y * p_half.y)));
}

// A shape must store its new geometry before it calls this, because the owners are told from here
// and may read the shape at once. The bounds are set before the loop for the same reason. The loop
// reads the next element after the call, so _shape_changed must not remove its owner from this
// map.
void ShapeSW::configure(const AABB &p_aabb) {
	aabb = p_aabb;
	configured = true;
	for (Map<ShapeOwnerSW *, int, ShapeOwnerSWOrder>::Element *E = owners.front(); E; E = E->next()) {
		E->key()->_shape_changed();
	}
}

// Asks get_supports for a single point, and gives the origin if there is none. A class whose
// get_supports itself calls get_support has to override this method, or the two would call each
// other without end.
Vector3 ShapeSW::get_support(const Vector3 &p_normal) const {
	Vector3 res;
	int amount = 0;
	get_supports(p_normal, 1, &res, amount);
	return amount > 0 ? res : Vector3();
}

// The map value counts the uses by one owner: an owner that adds the shape twice has one entry
// with the value 2, and needs two calls of remove_owner to leave. configure therefore tells it
// once, not twice.
void ShapeSW::add_owner(ShapeOwnerSW *p_owner) {
	Map<ShapeOwnerSW *, int, ShapeOwnerSWOrder>::Element *E = owners.find(p_owner);
	if (E) {
		E->value()++;
	} else {
		owners[p_owner] = 1;
	}
}

void ShapeSW::remove_owner(ShapeOwnerSW *p_owner) {
	Map<ShapeOwnerSW *, int, ShapeOwnerSWOrder>::Element *E = owners.find(p_owner);
	ERR_FAIL_COND(!E);
	E->value()--;
	if (E->value() == 0) {
		owners.erase(E);
	}
}

ShapeSW::~ShapeSW() {
	// This only reports owners that are still registered; it does not detach or notify them.
	// Owners have to be removed before the shape is deleted.
	ERR_FAIL_COND(owners.size());
}

// plane

real_t PlaneShapeSW::get_area() const {
	return INFINITY;
}

// The plane counts as solid behind its surface, so a point on or behind it comes back unchanged. A
// point in front moves back along the normal: for the plane y = 0 facing up, (3, 5, 1) becomes (3,
// 0, 1). This needs a normal of unit length.
Vector3 PlaneShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	const real_t dist = plane.distance_to(p_point);
	return dist > 0 ? p_point - plane.normal * dist : p_point;
}

bool PlaneShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	if (!plane.intersects_segment(p_begin, p_end, &r_point)) {
		return false;
	}
	r_normal = plane.normal;
	return true;
}

void PlaneShapeSW::set_data(const Variant &p_data) {
	const Plane new_plane = p_data.get_type() == Variant::PLANE ? Plane(p_data) : Plane();
	plane = new_plane;
	// The plane has no end, but the bounds have to be finite. The second argument is a size, not a
	// corner, so the box runs from -10000 to 10000 on each axis.
	configure(AABB(Vector3(-1e4, -1e4, -1e4), Vector3(1e4 * 2, 1e4 * 2, 1e4 * 2)));
}

// ray

void RayShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	// A direction almost square to the ray, which runs along local z, touches its whole length, so
	// both ends are supports. In other directions one end is enough.
	if (Math::abs(double(p_normal.z)) < EDGE_SUPPORT_THRESHOLD) {
		r_supports[0] = Vector3();
		r_supports[1] = Vector3(0, 0, length);
		r_amount = 2;
	} else {
		r_supports[0] = get_support(p_normal);
		r_amount = 1;
	}
}

Vector3 RayShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	const Vector3 segment[2] = { Vector3(), Vector3(0, 0, length) };
	return Geometry::get_closest_point_to_segment(p_point, segment);
}

void RayShapeSW::set_data(const Variant &p_data) {
	// Anything but a Dictionary reads as an empty one; a missing key as 0.
	const Dictionary d = p_data.get_type() == Variant::DICTIONARY ? Dictionary(p_data) : Dictionary();
	const real_t new_length = d.get("length", Variant());
	length = new_length;
	slips_on_slope = d.get("slips_on_slope", Variant()).booleanize();
	// The ray itself has no width; the 0.1 on x and y gives its box some thickness.
	configure(AABB(Vector3(), Vector3(0.1, 0.1, length)));
}

Variant RayShapeSW::get_data() const {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	return d;
}

// sphere

Vector3 SphereShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	if (p_point.length() < radius) {
		return p_point;
	}
	// The centre itself stays there (a zero radius has no direction).
	return p_point.normalized() * radius;
}

bool SphereShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	return Geometry::segment_intersects_sphere(p_begin, p_end, Vector3(), radius, &r_point, &r_normal);
}

Vector3 SphereShapeSW::get_moment_of_inertia(real_t p_mass) const {
	// The moment of a solid sphere, 2/5 m r², is the same about each axis: a mass of 10 and a
	// radius of 2 give 16.
	const real_t s = real_t(0.4 * double(p_mass) * radius * radius);
	return Vector3(s, s, s);
}

void SphereShapeSW::set_data(const Variant &p_data) {
	const real_t new_radius = p_data;
	radius = new_radius;
	configure(AABB(Vector3(-radius, -radius, -radius), Vector3(radius * 2, radius * 2, radius * 2)));
}

// box

// The axes after each axis, for the face corners and edge ends.
static const int box_next_axis[3] = { 1, 2, 0 };
static const int box_next2_axis[3] = { 2, 0, 1 };

// Tries a face, then an edge, then a single corner. The order matters: a direction along one axis
// is square to the other two, so it would also pass the edge test and give two points where the
// face gives four.
void BoxShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	for (int i = 0; i < 3; i++) {
		// The negated comparison also skips a component that is NaN.
		if (!(Math::abs(double(p_normal[i])) > FACE_SUPPORT_THRESHOLD)) {
			continue;
		}
		const int a = box_next_axis[i];
		const int b = box_next2_axis[i];
		const bool negative = p_normal[i] < 0;
		static const real_t corner_signs[4][2] = { { -1, 1 }, { 1, 1 }, { 1, -1 }, { -1, -1 } };
		// For half extents (1, 2, 3) and the direction +x, a is y and b is z, and the corners come
		// out as (1, -2, 3), (1, 2, 3), (1, 2, -3), (1, -2, -3). They go round the face, so
		// neighbours in the array share an edge.
		for (int j = 0; j < 4; j++) {
			Vector3 p;
			p[i] = half_extents[i];
			p[a] = half_extents[a] * corner_signs[j][0];
			p[b] = half_extents[b] * corner_signs[j][1];
			r_supports[j] = negative ? -p : p;
		}
		if (negative) {
			// The far face then winds as the near one does, seen from outside.
			SWAP(r_supports[1], r_supports[2]);
			SWAP(r_supports[0], r_supports[3]);
		}
		r_amount = 4;
		return;
	}
	for (int i = 0; i < 3; i++) {
		// A component near zero means that the direction is square to the four edges along axis i,
		// and the signs of the other two components select one of them. With i = 2, half extents
		// (1, 2, 3) and the direction (0.7, -0.7, 0), the ends are (1, -2, 3) and (1, -2, -3).
		if (!(Math::abs(double(p_normal[i])) < EDGE_SUPPORT_THRESHOLD)) {
			continue;
		}
		const int a = box_next_axis[i];
		const int b = box_next2_axis[i];
		Vector3 p = half_extents;
		if (p_normal[a] < 0) {
			p[a] = -p[a];
		}
		if (p_normal[b] < 0) {
			p[b] = -p[b];
		}
		r_supports[0] = p;
		p[i] = -p[i];
		r_supports[1] = p;
		r_amount = 2;
		return;
	}
	r_supports[0] = get_support(p_normal);
	r_amount = 1;
}

// Counts the axes on which the point lies beyond the box. With none it is inside and returned as
// it is; with one it is over a face, and clamping that axis is enough. For half extents (1, 1, 1),
// (3, 0.5, 0) gives (1, 0.5, 0). With two or three the edges are searched.
Vector3 BoxShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	int outside = 0;
	Vector3 min_point;
	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_point[i]) > half_extents[i]) {
			outside++;
			// Only the first outside axis is clamped, as min_point is used only when the count
			// stays at one.
			if (outside == 1) {
				min_point = p_point;
				min_point[i] = p_point[i] < 0 ? -half_extents[i] : half_extents[i];
			}
		}
	}
	if (outside == 0) {
		return p_point;
	}
	if (outside == 1) {
		return min_point;
	}
	// Outside across an edge or a corner: the nearest of the three edges
	// through the corner of the point's octant.
	const Vector3 v = get_support(p_point);
	real_t min_distance = 1e20;
	Vector3 closest;
	// Each pass flips one coordinate of the corner to get the other end of an edge. For half
	// extents (1, 1, 1) and the point (3, 3, 0.5), the corner is (1, 1, 1) and the edge along z
	// wins with (1, 1, 0.5).
	for (int i = 0; i < 3; i++) {
		Vector3 segment[2] = { v, v };
		segment[1][i] = -segment[1][i];
		const Vector3 c = Geometry::get_closest_point_to_segment(p_point, segment);
		const real_t d = c.distance_to(p_point);
		if (d < min_distance) {
			min_distance = d;
			closest = c;
		}
	}
	return closest;
}

bool BoxShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	return AABB(-half_extents, half_extents * 2).intersects_segment(p_begin, p_end, &r_point, &r_normal);
}

bool BoxShapeSW::intersect_point(const Vector3 &p_point) const {
	// The comparisons are strict, so a point on the surface is outside, and a box with a zero half
	// extent contains no point.
	return Math::abs(p_point.x) < half_extents.x && Math::abs(p_point.y) < half_extents.y && Math::abs(p_point.z) < half_extents.z;
}

Vector3 BoxShapeSW::get_moment_of_inertia(real_t p_mass) const {
	return _box_inertia(p_mass, half_extents);
}

// The data are half extents. A Vector2 gives a box with no thickness on z, and any other type a
// box of zero size. Signs are dropped, as a negative extent would give bounds of negative size.
void BoxShapeSW::set_data(const Variant &p_data) {
	Vector3 v;
	if (p_data.get_type() == Variant::VECTOR3) {
		v = p_data;
	} else if (p_data.get_type() == Variant::VECTOR2) {
		const Vector2 v2 = p_data;
		v = Vector3(v2.x, v2.y, 0);
	}
	half_extents = v.abs();
	configure(AABB(-half_extents, half_extents * 2));
}

// capsule

real_t CapsuleShapeSW::get_area() const {
	// The value is a volume: the cylinder, pi r² h, plus the two caps, which together make a
	// sphere of 4/3 pi r³. The height is that of the cylinder alone, without the caps. A radius of
	// 1 and a height of 2 give about 6.283 + 4.189 = 10.472.
	return real_t(3.141592653589793 * radius * radius * height + 4.1887902047863905 * radius * radius * radius);
}

void CapsuleShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	// A direction almost square to the axis touches the capsule along a line on its side. Its z is
	// dropped before normalizing, so that both points lie exactly at the radius. A radius of 0.5,
	// a height of 2 and the direction +x give (0.5, 0, 1) and (0.5, 0, -1).
	if (Math::abs(double(p_normal.z)) < EDGE_SUPPORT_THRESHOLD) {
		const Vector3 side = Vector3(p_normal.x, p_normal.y, 0).normalized() * radius;
		r_supports[0] = Vector3(side.x, side.y, real_t(double(side.z) + height * 0.5));
		r_supports[1] = Vector3(side.x, side.y, real_t(double(side.z) - height * 0.5));
		r_amount = 2;
	} else {
		r_supports[0] = get_support(p_normal);
		r_amount = 1;
	}
}

Vector3 CapsuleShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	// The capsule is the set of points within the radius of this segment, so the search is for the
	// nearest point q on it, then for a step of one radius towards the point. With a radius of 1
	// and a height of 2, (0, 0, 5) has q = (0, 0, 1) and gives (0, 0, 2).
	const Vector3 segment[2] = { Vector3(0, 0, -height * 0.5f), Vector3(0, 0, height * 0.5f) };
	const Vector3 q = Geometry::get_closest_point_to_segment(p_point, segment);
	if ((p_point - q).length() < radius) {
		return p_point;
	}
	return q + (p_point - q).normalized() * radius;
}

bool CapsuleShapeSW::intersect_point(const Vector3 &p_point) const {
	if (Math::abs(double(p_point.z)) < height * 0.5) {
		return Math::sqrt(p_point.x * p_point.x + p_point.y * p_point.y) < radius;
	}
	// Taking the absolute z folds both caps into one, and cap_z is the distance beyond the cap's
	// centre. With a radius of 1, a height of 2 and z = -1.6, cap_z is 0.6, so the point is inside
	// while its distance from the axis is below 0.8.
	const real_t cap_z = Math::abs(p_point.z) - height * 0.5f;
	return Math::sqrt(p_point.x * p_point.x + p_point.y * p_point.y + cap_z * cap_z) < radius;
}

bool CapsuleShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	const Vector3 dir = (p_end - p_begin).normalized();
	real_t best = 1e20;
	bool collided = false;
	Vector3 point, normal;

	// The side, then each cap; the hit first along the segment wins and a
	// tie keeps the earlier test.
	if (Geometry::segment_intersects_cylinder(p_begin, p_end, height, radius, &point, &normal)) {
		// This is not the distance from p_begin, but it differs from it by the same amount for
		// every hit, so comparing these values still finds the first one along the segment.
		const real_t d = dir.dot(point);
		if (d < best) {
			best = d;
			r_point = point;
			r_normal = normal;
			collided = true;
		}
	}
	for (int i = 0; i < 2; i++) {
		const Vector3 centre(0, 0, height * (i == 0 ? 0.5f : -0.5f));
		if (Geometry::segment_intersects_sphere(p_begin, p_end, centre, radius, &point, &normal)) {
			const real_t d = dir.dot(point);
			if (d < best) {
				best = d;
				r_point = point;
				r_normal = normal;
				collided = true;
			}
		}
	}
	return collided;
}

Vector3 CapsuleShapeSW::get_moment_of_inertia(real_t p_mass) const {
	// The box around the whole capsule stands in for it, so the half extent on z includes a cap.
	return _box_inertia(p_mass, Vector3(radius, radius, height * 0.5f + radius));
}

void CapsuleShapeSW::set_data(const Variant &p_data) {
	// Anything but a Dictionary reads as an empty one, which has no keys.
	const Dictionary d = p_data.get_type() == Variant::DICTIONARY ? Dictionary(p_data) : Dictionary();
	// Both keys are checked before a member is written, so refused data leave the old capsule in
	// place and the owners are not told.
	ERR_FAIL_COND(!d.has("radius"));
	ERR_FAIL_COND(!d.has("height"));
	const real_t new_radius = d["radius"];
	const real_t new_height = d["height"];
	radius = new_radius;
	height = new_height;
	// The bounds include the caps: a radius of 0.5 and a height of 2 give z = -1.5 and a size of
	// (1, 1, 3).
	const real_t z = real_t(-height / 2.0 - radius);
	configure(AABB(Vector3(-radius, -radius, z), Vector3(radius * 2, radius * 2, real_t(double(height) + 2.0 * radius))));
}

Variant CapsuleShapeSW::get_data() const {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	return d;
}

// convex polygon

Vector3 ConvexPolygonShapeSW::get_support(const Vector3 &p_normal) const {
	const int vertex_count = mesh.vertices.size();
	if (vertex_count == 0) {
		return Vector3();
	}
	const Vector3 *vrts = mesh.vertices.ptr();
	int best = 0;
	real_t best_d = p_normal.dot(vrts[0]);
	for (int i = 1; i < vertex_count; i++) {
		const real_t d = p_normal.dot(vrts[i]);
		// The strict comparison keeps the first vertex on a tie. get_supports scans in the same
		// way, so both settle on the same vertex.
		if (d > best_d) {
			best_d = d;
			best = i;
		}
	}
	return vrts[best];
}

// Finds the farthest vertex, then looks for a face and after that an edge that contains it and
// lines up with the direction; failing both, the vertex alone is returned. The thresholds are
// compared with dot products, so p_normal has to be of unit length.
void ConvexPolygonShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	const int vertex_count = mesh.vertices.size();
	if (vertex_count == 0 || p_max < 1) {
		r_amount = 0;
		return;
	}
	const Vector3 *vrts = mesh.vertices.ptr();
	int vtx = 0;
	real_t max_d = p_normal.dot(vrts[0]);
	for (int i = 1; i < vertex_count; i++) {
		const real_t d = p_normal.dot(vrts[i]);
		if (d > max_d) {
			max_d = d;
			vtx = i;
		}
	}

	const Geometry::MeshData::Face *fc = mesh.faces.ptr();
	for (int i = 0; i < mesh.faces.size(); i++) {
		if (!(double(fc[i].plane.normal.dot(p_normal)) > FACE_SUPPORT_THRESHOLD)) {
			continue;
		}
		const int index_count = fc[i].indices.size();
		const int *ind = fc[i].indices.ptr();
		// On a finely rounded hull several neighbouring faces can pass the angle test, so the face
		// must also hold the farthest vertex.
		bool has_vertex = false;
		for (int j = 0; j < index_count; j++) {
			if (ind[j] == vtx) {
				has_vertex = true;
				break;
			}
		}
		if (!has_vertex) {
			continue;
		}
		// A face with more corners than p_max is cut to its first p_max corners.
		const int amount = MIN(p_max, index_count);
		for (int j = 0; j < amount; j++) {
			r_supports[j] = vrts[ind[j]];
		}
		r_amount = amount;
		return;
	}

	const Geometry::MeshData::Edge *ed = mesh.edges.ptr();
	// An edge needs two slots, so with a p_max of 1 the loop does not run and the single vertex is
	// returned.
	for (int i = 0; i < mesh.edges.size() && p_max >= 2; i++) {
		if (ed[i].a != vtx && ed[i].b != vtx) {
			continue;
		}
		const real_t dot = (vrts[ed[i].a] - vrts[ed[i].b]).normalized().dot(p_normal);
		if (Math::abs(double(dot)) < EDGE_SUPPORT_THRESHOLD) {
			r_supports[0] = vrts[ed[i].a];
			r_supports[1] = vrts[ed[i].b];
			r_amount = 2;
			return;
		}
	}

	r_supports[0] = vrts[vtx];
	r_amount = 1;
}

// A point in front of no face is inside and comes back unchanged, as does any point when the hull
// has no faces. Otherwise the point is projected onto a face that it lies squarely over, and if
// there is no such face the nearest edge decides.
Vector3 ConvexPolygonShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const Vector3 *vertices = mesh.vertices.ptr();
	bool all_inside = true;
	for (int i = 0; i < mesh.faces.size(); i++) {
		const Plane &plane = faces[i].plane;
		if (!plane.is_point_over(p_point)) {
			continue;
		}
		all_inside = false;
		const int index_count = faces[i].indices.size();
		const int *ind = faces[i].indices.ptr();
		bool is_inside = true;
		for (int j = 0; j < index_count; j++) {
			const Vector3 a = vertices[ind[j]];
			const Vector3 b = vertices[ind[(j + 1) % index_count]];
			// With corners wound clockwise as seen from outside, n lies in the face's plane and
			// points out of the face across the edge a to b. For a = (-1, 1, 0), b = (1, 1, 0) and
			// a face normal of +z, n is (0, 1, 0), so a point with y above 1 is past this edge.
			const Vector3 n = (a - b).cross(plane.normal).normalized();
			if (n.dot(p_point) > n.dot(a)) {
				is_inside = false;
				break;
			}
		}
		if (is_inside) {
			return plane.project(p_point);
		}
	}
	if (all_inside) {
		return p_point;
	}

	// Here the point is in front of at least one face but beyond the border of each such face, so
	// the nearest point of the hull lies on an edge, ends included.
	real_t min_distance = 1e20;
	Vector3 min_point;
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	for (int i = 0; i < mesh.edges.size(); i++) {
		const Vector3 segment[2] = { vertices[edges[i].a], vertices[edges[i].b] };
		const Vector3 c = Geometry::get_closest_point_to_segment(p_point, segment);
		const real_t d = c.distance_to(p_point);
		if (d < min_distance) {
			min_distance = d;
			min_point = c;
		}
	}
	return min_point;
}

bool ConvexPolygonShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	const Geometry::MeshData::Face *fc = mesh.faces.ptr();
	const Vector3 *vertices = mesh.vertices.ptr();
	const Vector3 dir = p_end - p_begin;
	real_t min_d = 1e20;
	bool collided = false;
	for (int i = 0; i < mesh.faces.size(); i++) {
		const Geometry::MeshData::Face &f = fc[i];
		if (f.plane.normal.dot(dir) > 0) {
			continue; // faces away from where the segment starts
		}
		const int *ind = f.indices.ptr();
		// The face is split into a fan of triangles round its first corner: a quad gives the
		// corners 0, 1, 2 and then 0, 2, 3.
		for (int j = 1; j < f.indices.size() - 1; j++) {
			Vector3 point;
			if (!Geometry::segment_intersects_triangle(p_begin, p_end, vertices[ind[0]], vertices[ind[j]], vertices[ind[j + 1]], &point)) {
				continue;
			}
			// dir is not normalized here, which scales every d by the same factor and so leaves
			// the order of the hits unchanged.
			const real_t d = dir.dot(point);
			if (d < min_d) {
				min_d = d;
				r_point = point;
				r_normal = f.plane.normal;
				collided = true;
			}
			// The face is flat, so the segment crosses it at one point and the remaining triangles
			// cannot give a nearer hit.
			break;
		}
	}
	return collided;
}

bool ConvexPolygonShapeSW::intersect_point(const Vector3 &p_point) const {
	// Strictly behind every face plane: a hull without faces holds every
	// point, yet no point query reaches one, as its box is a single point,
	// which the broadphase holds no entry for.
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	for (int i = 0; i < mesh.faces.size(); i++) {
		if (faces[i].plane.distance_to(p_point) >= 0) {
			return false;
		}
	}
	return true;
}

// Only the size of the bounds counts, not their position, so a hull lying away from the origin has
// the same moments as a centred one.
Vector3 ConvexPolygonShapeSW::get_moment_of_inertia(real_t p_mass) const {
	return _box_inertia(p_mass, get_aabb().size * 0.5);
}

// The hull builder keeps every input point as a vertex; the shape keeps only
// the corners (inner and repeated points would come back from get_data and
// cost every projection), renumbered in the builder's order.
static void _convex_compact(Geometry::MeshData &r_mesh) {
	// An entry of remap is first -1 for unused, then 0 for a vertex that some face refers to, and
	// last the new index. If only vertex 2 of five is unused, the table ends as 0, 1, -1, 2, 3.
	const int vertex_count = r_mesh.vertices.size();
	Vector<int> remap;
	remap.resize(vertex_count);
	int *rm = remap.ptrw();
	for (int i = 0; i < vertex_count; i++) {
		rm[i] = -1;
	}
	for (int i = 0; i < r_mesh.faces.size(); i++) {
		const Vector<int> &ind = r_mesh.faces[i].indices;
		for (int j = 0; j < ind.size(); j++) {
			rm[ind[j]] = 0;
		}
	}
	Vector<Vector3> used;
	for (int i = 0; i < vertex_count; i++) {
		if (rm[i] == 0) {
			rm[i] = used.size();
			used.push_back(r_mesh.vertices[i]);
		}
	}
	Geometry::MeshData::Face *faces = r_mesh.faces.ptrw();
	for (int i = 0; i < r_mesh.faces.size(); i++) {
		int *ind = faces[i].indices.ptrw();
		for (int j = 0; j < faces[i].indices.size(); j++) {
			ind[j] = rm[ind[j]];
		}
	}
	// Only faces mark vertices as used, so this relies on both ends of each edge being corners of
	// a face; another vertex would be renumbered to -1.
	Geometry::MeshData::Edge *edges = r_mesh.edges.ptrw();
	for (int i = 0; i < r_mesh.edges.size(); i++) {
		edges[i].a = rm[edges[i].a];
		edges[i].b = rm[edges[i].b];
	}
	r_mesh.vertices = used;
}

void ConvexPolygonShapeSW::_setup(const Vector<Vector3> &p_vertices) {
	Geometry::MeshData hull;
	// When the build fails the previous mesh stays, and the bounds below are taken from it again.
	if (QuickHull::build(p_vertices, hull) != OK) {
		ERR_PRINT("Failed to build QuickHull");
	} else {
		_convex_compact(hull);
		mesh = hull;
	}

	AABB aabb;
	for (int i = 0; i < mesh.vertices.size(); i++) {
		// The first vertex places the box. Expanding a default box instead would pull the origin
		// into the bounds of a hull that lies away from it.
		if (i == 0) {
			aabb.position = mesh.vertices[i];
		} else {
			aabb.expand_to(mesh.vertices[i]);
		}
	}
	configure(aabb);
}

void ConvexPolygonShapeSW::set_data(const Variant &p_data) {
	const Vector<Vector3> points = p_data;
	_setup(points);
}

Variant ConvexPolygonShapeSW::get_data() const {
	PoolVector<Vector3> points;
	for (int i = 0; i < mesh.vertices.size(); i++) {
		points.push_back(mesh.vertices[i]);
	}
	return points;
}

// face

FaceShapeSW::FaceShapeSW() {
	// The face counts as configured from the start, with empty bounds. cull writes the corners and
	// the normal straight into the members, so the bounds do not follow the triangle that is
	// loaded.
	configure(AABB());
}

Vector3 FaceShapeSW::get_support(const Vector3 &p_normal) const {
	int best = 0;
	real_t best_d = p_normal.dot(vertex[0]);
	for (int i = 1; i < 3; i++) {
		const real_t d = p_normal.dot(vertex[i]);
		if (d > best_d) {
			best_d = d;
			best = i;
		}
	}
	return vertex[best];
}

void FaceShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	// Only the front side is ever a face feature.
	if (double(normal.dot(p_normal)) > FACE_SUPPORT_THRESHOLD) {
		r_supports[0] = vertex[0];
		r_supports[1] = vertex[1];
		r_supports[2] = vertex[2];
		r_amount = 3;
		return;
	}
	int vtx = 0;
	real_t max_d = p_normal.dot(vertex[0]);
	for (int i = 1; i < 3; i++) {
		const real_t d = p_normal.dot(vertex[i]);
		if (d > max_d) {
			max_d = d;
			vtx = i;
		}
	}
	// Only the two edges that meet at the farthest vertex are tested: for vtx = 1 these are 0 to 1
	// and 1 to 2, and the edge 2 to 0 is skipped.
	for (int i = 0; i < 3; i++) {
		const int nx = (i + 1) % 3;
		if (i != vtx && nx != vtx) {
			continue;
		}
		const real_t dot = (vertex[i] - vertex[nx]).normalized().dot(p_normal);
		if (Math::abs(double(dot)) < EDGE_SUPPORT_THRESHOLD) {
			r_supports[0] = vertex[i];
			r_supports[1] = vertex[nx];
			r_amount = 2;
			return;
		}
	}
	r_supports[0] = vertex[vtx];
	r_amount = 1;
}

Vector3 FaceShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	return Face3(vertex[0], vertex[1], vertex[2]).get_closest_point_to(p_point);
}

bool FaceShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	if (!Geometry::segment_intersects_triangle(p_begin, p_end, vertex[0], vertex[1], vertex[2], &r_point)) {
		return false;
	}
	// Always towards where the segment comes from.
	r_normal = (vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized();
	if (r_normal.dot(p_end - p_begin) > 0) {
		r_normal = -r_normal;
	}
	return true;
}

// motion

MotionShapeSW::MotionShapeSW() {
	configure(AABB());
}

// concave polygon

// The build elements of the tree: one per triangle.
struct _VolumeSW_BVH_Element {
	AABB aabb;
	// The middle of the triangle's box, not its centroid; the build sorts by it along the chosen
	// axis.
	Vector3 center;
	int face_index;
};

template <int AXIS>
struct _VolumeSW_BVH_CompareAxis {
	QV_FORCE_INLINE bool operator()(const _VolumeSW_BVH_Element &p_left, const _VolumeSW_BVH_Element &p_right) const {
		return p_left.center[AXIS] < p_right.center[AXIS];
	}
};

// Writes the subtree over p_elements into r_nodes from r_next on, in
// pre-order: a node, then its left subtree, then its right subtree.
static int _volume_sw_build_bvh(_VolumeSW_BVH_Element *p_elements, int p_count, ConcavePolygonShapeSW::BVH *r_nodes, int &r_next) {
	// The index is taken before the recursion, so the root is node 0 and a parent comes before its
	// children. Three triangles give the root at 0, a leaf at 1, an inner node at 2 and its leaves
	// at 3 and 4. The count must be at least 1.
	const int idx = r_next++;
	ConcavePolygonShapeSW::BVH &node = r_nodes[idx];
	if (p_count == 1) {
		node.aabb = p_elements[0].aabb;
		node.face_index = p_elements[0].face_index;
		node.left = -1;
		node.right = -1;
		return idx;
	}

	AABB aabb = p_elements[0].aabb;
	for (int i = 1; i < p_count; i++) {
		aabb.merge_with(p_elements[i].aabb);
	}
	node.aabb = aabb;
	node.face_index = -1;

	// The longest axis; ties favour x, then y.
	int axis = 0;
	if (aabb.size.y > aabb.size.x) {
		axis = 1;
	}
	if (aabb.size.z > aabb.size[axis]) {
		axis = 2;
	}
	// The sort reorders the build elements in place, which is harmless to the triangles because
	// each element carries its own face_index.
	switch (axis) {
		case 0:
			SortArray<_VolumeSW_BVH_Element, _VolumeSW_BVH_CompareAxis<0>>().sort(p_elements, p_count);
			break;
		case 1:
			SortArray<_VolumeSW_BVH_Element, _VolumeSW_BVH_CompareAxis<1>>().sort(p_elements, p_count);
			break;
		default:
			SortArray<_VolumeSW_BVH_Element, _VolumeSW_BVH_CompareAxis<2>>().sort(p_elements, p_count);
			break;
	}

	// The split is by count, not by position: 5 elements give 2 and 3. Both halves hold at least
	// one element even when all centres coincide, so the recursion ends and its depth grows only
	// with the logarithm of the count.
	const int split = p_count / 2;
	const int left = _volume_sw_build_bvh(p_elements, split, r_nodes, r_next);
	const int right = _volume_sw_build_bvh(p_elements + split, p_count - split, r_nodes, r_next);
	r_nodes[idx].left = left;
	r_nodes[idx].right = right;
	return idx;
}

// The normal points to the side from which the corners run clockwise: (0, 0, 0), (0, 1, 0), (1, 0,
// 0) give +z. A triangle without area gives a zero vector.
static Vector3 _concave_face_normal(const Vector3 &p_0, const Vector3 &p_1, const Vector3 &p_2) {
	return (p_0 - p_2).cross(p_0 - p_1).normalized();
}

void ConcavePolygonShapeSW::_setup(const Vector<Vector3> &p_faces) {
	const int src_face_count = p_faces.size();
	if (src_face_count == 0) {
		// The triangles stay; only the bounds go.
		configure(AABB());
		return;
	}
	// A count that is not a multiple of three is refused before anything changes, so the old
	// triangles and bounds stay.
	ERR_FAIL_COND(src_face_count % 3);
	const int face_count = src_face_count / 3;

	// The arrays are sized once and checked: the tree build writes every
	// element and node, so a refused array would be written through null or
	// past its end. A shape whose arrays cannot be had is left empty rather
	// than with its old triangles under new data.
	Vector<Face> new_faces;
	Vector<_VolumeSW_BVH_Element> elements;
	Vector<BVH> new_bvh;
	// A tree with n leaves whose inner nodes have two children each has 2n - 1 nodes, so 4
	// triangles take 7.
	if (new_faces.resize(face_count) != OK || elements.resize(face_count) != OK || new_bvh.resize(face_count * 2 - 1) != OK) {
		_clear_refused();
		return;
	}
	Face *face_w = new_faces.ptrw();
	_VolumeSW_BVH_Element *element_w = elements.ptrw();
	const Vector3 *src = p_faces.ptr();
	AABB aabb;
	for (int i = 0; i < face_count; i++) {
		const Vector3 &p0 = src[i * 3 + 0];
		const Vector3 &p1 = src[i * 3 + 1];
		const Vector3 &p2 = src[i * 3 + 2];
		AABB face_aabb(p0, Vector3());
		face_aabb.expand_to(p1);
		face_aabb.expand_to(p2);
		_VolumeSW_BVH_Element &e = element_w[i];
		e.aabb = face_aabb;
		e.center = face_aabb.position + face_aabb.size * 0.5;
		e.face_index = i;
		Face &f = face_w[i];
		f.normal = _concave_face_normal(p0, p1, p2);
		// Corners are not shared between triangles: triangle 2 owns the vertices 6, 7 and 8 of the
		// given array.
		f.indices[0] = i * 3 + 0;
		f.indices[1] = i * 3 + 1;
		f.indices[2] = i * 3 + 2;
		if (i == 0) {
			aabb = face_aabb;
		} else {
			aabb.merge_with(face_aabb);
		}
	}

	int next = 0;
	_volume_sw_build_bvh(element_w, face_count, new_bvh.ptrw(), next);

	// The members are replaced together once the tree is complete, and before configure, so an
	// owner told of the change finds faces, vertices and tree that match.
	faces = new_faces;
	vertices = p_faces;
	bvh = new_bvh;
	configure(aabb);
}

// With the arrays empty, cull and intersect_segment return at once and never reach for a root
// node. configure still tells the owners, as their old bounds no longer hold.
void ConcavePolygonShapeSW::_clear_refused() {
	faces.resize(0);
	vertices.resize(0);
	bvh.resize(0);
	configure(AABB());
	ERR_PRINT("The arrays of a concave polygon shape cannot be allocated; the shape is left empty.");
}

void ConcavePolygonShapeSW::set_data(const Variant &p_data) {
	const Vector<Vector3> points = p_data;
	// A copy the allocator refused comes back empty, which would keep the
	// old triangles as empty data does.
	if (points.size() != PoolVector<Vector3>(p_data).size()) {
		_clear_refused();
		return;
	}
	_setup(points);
}

Variant ConcavePolygonShapeSW::get_data() const {
	PoolVector<Vector3> points;
	const Vector3 *v = vertices.ptr();
	for (int i = 0; i < faces.size(); i++) {
		for (int j = 0; j < 3; j++) {
			points.push_back(v[faces[i].indices[j]]);
		}
	}
	return points;
}

Vector3 ConcavePolygonShapeSW::get_support(const Vector3 &p_normal) const {
	// Goes through every stored corner without help from the tree, so the cost grows with the
	// number of triangles.
	const int count = vertices.size();
	if (count == 0) {
		return Vector3();
	}
	const Vector3 *vptr = vertices.ptr();
	int best = 0;
	real_t best_d = p_normal.dot(vptr[0]);
	for (int i = 1; i < count; i++) {
		const real_t d = p_normal.dot(vptr[i]);
		if (d > best_d) {
			best_d = d;
			best = i;
		}
	}
	return vptr[best];
}

void ConcavePolygonShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	const int count = vertices.size();
	if (count == 0) {
		r_min = 0;
		r_max = 0;
		return;
	}
	const Vector3 *vptr = vertices.ptr();
	// The outputs may hold anything on entry, so the first corner sets both before they are
	// compared with.
	for (int i = 0; i < count; i++) {
		const real_t d = p_normal.dot(p_transform.xform(vptr[i]));
		if (i == 0 || d > r_max) {
			r_max = d;
		}
		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

Vector3 ConcavePolygonShapeSW::get_moment_of_inertia(real_t p_mass) const {
	// The box's moments, as the height map takes them: all in single
	// precision.
	const Vector3 e = get_aabb().size * 0.5;
	const real_t k = p_mass / 3;
	return Vector3(k * (e.y * e.y + e.z * e.z), k * (e.x * e.x + e.z * e.z), k * (e.x * e.x + e.y * e.y));
}

// The state of one walk, handed down the recursion by pointer. It holds raw pointers into the
// shape's arrays, so the callback must not give the shape new data while the walk runs.
struct ConcavePolygonShapeSW::_CullParams {
	AABB aabb;
	Callback callback;
	void *userdata;
	const Face *faces;
	const Vector3 *vertices;
	const BVH *bvh;
	FaceShapeSW *face;
};

struct ConcavePolygonShapeSW::_SegmentCullParams {
	Vector3 from;
	Vector3 to;
	const Face *faces;
	const Vector3 *vertices;
	const BVH *bvh;
	Vector3 dir; // unit, zero when the ends coincide
	Vector3 result;
	Vector3 normal;
	real_t min_d;
	// Counts how often a nearer hit replaced the last one, not the triangles hit; the caller only
	// tests it for zero.
	int collisions;
};

void ConcavePolygonShapeSW::_cull(int p_idx, _CullParams *p_params) const {
	const BVH *bvh_node = &p_params->bvh[p_idx];
	// Boxes that only touch do not overlap.
	if (!p_params->aabb.intersects(bvh_node->aabb)) {
		return;
	}
	if (bvh_node->face_index >= 0) {
		const Face *f = &p_params->faces[bvh_node->face_index];
		FaceShapeSW *face = p_params->face;
		face->normal = f->normal;
		face->vertex[0] = p_params->vertices[f->indices[0]];
		face->vertex[1] = p_params->vertices[f->indices[1]];
		face->vertex[2] = p_params->vertices[f->indices[2]];
		// Each call passes the same FaceShapeSW, which the next triangle overwrites, so a callback
		// has to copy what it wants to keep. It has no way to stop the walk.
		p_params->callback(p_params->userdata, face);
		return;
	}
	if (bvh_node->left >= 0) {
		_cull(bvh_node->left, p_params);
	}
	if (bvh_node->right >= 0) {
		_cull(bvh_node->right, p_params);
	}
}

void ConcavePolygonShapeSW::cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const {
	// An empty shape has no node 0 to start from.
	if (faces.size() == 0) {
		return;
	}
	FaceShapeSW face; // one face for the whole walk, loaded per triangle
	_CullParams params;
	params.aabb = p_local_aabb;
	params.callback = p_callback;
	params.userdata = p_userdata;
	params.faces = faces.ptr();
	params.vertices = vertices.ptr();
	params.bvh = bvh.ptr();
	params.face = &face;
	_cull(0, &params);
}

void ConcavePolygonShapeSW::_cull_segment(int p_idx, _SegmentCullParams *p_params) const {
	const BVH *bvh_node = &p_params->bvh[p_idx];
	// The nearest hit so far does not prune the walk, so every node whose box and ancestors' boxes
	// the segment meets is visited.
	if (!bvh_node->aabb.intersects_segment(p_params->from, p_params->to)) {
		return;
	}
	if (bvh_node->face_index >= 0) {
		const Face *f = &p_params->faces[bvh_node->face_index];
		const Vector3 &p0 = p_params->vertices[f->indices[0]];
		const Vector3 &p1 = p_params->vertices[f->indices[1]];
		const Vector3 &p2 = p_params->vertices[f->indices[2]];
		Vector3 res;
		if (Geometry::segment_intersects_triangle(p_params->from, p_params->to, p0, p1, p2, &res)) {
			// The distance from the start of the segment to the hit. Going from z = 5 down to z =
			// -5, a triangle at z = 2 gives -2 - (-5) = 3. A hit exactly at the start gives 0 and
			// is dropped, and so is every hit when the two ends coincide.
			const real_t d = p_params->dir.dot(res) - p_params->dir.dot(p_params->from);
			if (d > 0 && d < p_params->min_d) {
				p_params->min_d = d;
				p_params->result = res;
				// The normal follows the winding of the triangle and is not turned towards the
				// start of the segment, unlike the one FaceShapeSW returns.
				p_params->normal = _concave_face_normal(p0, p1, p2);
				p_params->collisions++;
			}
		}
		return;
	}
	if (bvh_node->left >= 0) {
		_cull_segment(bvh_node->left, p_params);
	}
	if (bvh_node->right >= 0) {
		_cull_segment(bvh_node->right, p_params);
	}
}

bool ConcavePolygonShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	if (faces.size() == 0) {
		return false;
	}
	_SegmentCullParams params;
	params.from = p_begin;
	params.to = p_end;
	params.faces = faces.ptr();
	params.vertices = vertices.ptr();
	params.bvh = bvh.ptr();
	params.dir = (p_end - p_begin).normalized();
	params.min_d = 1e20;
	params.collisions = 0;
	_cull_segment(0, &params);
	if (params.collisions == 0) {
		return false;
	}
	r_point = params.result;
	r_normal = params.normal;
	return true;
}

// height map

void HeightMapShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	// The placed bounds, then their extent along the normal.
	const AABB local = get_aabb();
	const Vector3 box_min = local.position;
	const Vector3 box_max = local.position + local.size;
	Vector3 min = p_transform.origin;
	Vector3 max = p_transform.origin;
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			// Each matrix element adds its share to one axis of the placed box, and a negative
			// element swaps which end is the lower. An element of -2 with a box from 1 to 3 gives
			// e = -2 and f = -6, so min takes -6 and max takes -2.
			const real_t e = p_transform.basis.elements[r][c] * box_min[c];
			const real_t f = p_transform.basis.elements[r][c] * box_max[c];
			if (e < f) {
				min[r] += e;
				max[r] += f;
			} else {
				min[r] += f;
				max[r] += e;
			}
		}
	}
	const Vector3 half = (max - min) * 0.5;
	const Vector3 centre = min + half;
	// How far the box reaches from its centre along the normal: half extents (1, 2, 3) and the
	// normal (0, -1, 0) give 2. As the range is that of the box, it can be wider than the surface
	// itself.
	const real_t length = Math::abs(p_normal.x) * half.x + Math::abs(p_normal.y) * half.y + Math::abs(p_normal.z) * half.z;
	const real_t distance = p_normal.dot(centre);
	r_min = distance - length;
	r_max = distance + length;
}

// Returns a corner of the bounds, which need not lie on the surface. A component of zero takes the
// lower side.
Vector3 HeightMapShapeSW::get_support(const Vector3 &p_normal) const {
	const AABB local = get_aabb();
	const Vector3 box_max = local.position + local.size;
	return Vector3(p_normal.x > 0 ? box_max.x : local.position.x,
			p_normal.y > 0 ? box_max.y : local.position.y,
			p_normal.z > 0 ? box_max.z : local.position.z);
}

Vector3 HeightMapShapeSW::get_moment_of_inertia(real_t p_mass) const {
	const Vector3 e = get_aabb().size * 0.5;
	const real_t k = p_mass / 3;
	return Vector3(k * (e.y * e.y + e.z * e.z), k * (e.x * e.x + e.z * e.z), k * (e.x * e.x + e.y * e.y));
}

void HeightMapShapeSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type() != Variant::DICTIONARY);
	const Dictionary d = p_data;
	ERR_FAIL_COND(!d.has("width"));
	ERR_FAIL_COND(!d.has("depth"));
	ERR_FAIL_COND(!d.has("cell_size"));
	ERR_FAIL_COND(!d.has("heights"));

	// Widened, so that the product below cannot overflow.
	const int64_t width = int(d["width"]);
	const int64_t depth = int(d["depth"]);
	const real_t cell_size = d["cell_size"];
	const Vector<real_t> heights = d["heights"];

	// The remaining checks also come before the first assignment, so refused data leave the old
	// map whole. The size check keeps the index in the loop below within the array: a width of 4
	// and a depth of 3 need exactly 12 heights.
	ERR_FAIL_COND(width <= 0);
	ERR_FAIL_COND(depth <= 0);
	ERR_FAIL_COND(cell_size <= 0.00001);
	ERR_FAIL_COND(heights.size() != (width * depth));

	this->heights = heights;
	this->width = int(width);
	this->depth = int(depth);
	this->cell_size = cell_size;

	AABB aabb;
	const real_t *h = heights.ptr();
	for (int i = 0; i < depth; i++) {
		for (int j = 0; j < width; j++) {
			// Columns run along x and rows along z, starting at the origin and not centred on it.
			// With a width of 4 and a cell size of 0.5, row 2 and column 3 read height 11 and
			// place it at x = 1.5, z = 1.
			const Vector3 p(j * cell_size, h[i * width + j], i * cell_size);
			if (i == 0 && j == 0) {
				aabb.position = p;
			} else {
				aabb.expand_to(p);
			}
		}
	}
	configure(aabb);
}

Variant HeightMapShapeSW::get_data() const {
	ERR_FAIL_V(Variant());
}
