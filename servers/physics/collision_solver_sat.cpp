#include "servers/physics/collision_solver_sat.h"

#include "core/templates/sort_array.h"
#include "servers/physics/shape_sw.h"

#include <cmath>

// Every pair of shape types has its own list of candidate axes, tried in a
// fixed order: the order decides both where a separated pair stops and which
// axis wins among equal depths, so contacts (and the axis a body pair keeps)
// come out the same on every run. Each pair test exists twice, without and
// with margins, so the plain one carries no margin arithmetic and tests none
// of the axes that only matter between shapes kept apart by their margins.

// The most support points a shape hands over, and what the face clipper
// can hold.
static const int SAT_MAX_SUPPORTS = 16;

// Per call: where contacts go, the contact axis and the caller's kept axis.
struct _CollectorCallback {
	ContactResultCallback result_callback = nullptr; // null: decide only
	void *user_data = nullptr; // handed back untouched
	bool swap = false; // report (point on B, point on A)
	bool collided = false;
	Vector3 normal; // the contact axis, from B towards A in the working order
	Vector3 *axis_cache = nullptr; // the caller's kept axis, or null

	// A pair with a point that is not a finite number is dropped: its
	// impulse would spread to the pair's bodies and every body they touch.
	QV_FORCE_INLINE void call(const Vector3 &p_point_A, const Vector3 &p_point_B) {
		if (!std::isfinite(p_point_A.x) || !std::isfinite(p_point_A.y) || !std::isfinite(p_point_A.z) ||
				!std::isfinite(p_point_B.x) || !std::isfinite(p_point_B.y) || !std::isfinite(p_point_B.z)) {
			return;
		}
		if (swap) {
			result_callback(p_point_B, p_point_A, user_data);
		} else {
			result_callback(p_point_A, p_point_B, user_data);
		}
	}
};

typedef void (*GenerateContactsFunc)(const Vector3 *, int, const Vector3 *, int, _CollectorCallback *);

static void _generate_contacts_point_point(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	p_callback->call(p_points_A[0], p_points_B[0]);
}

// The point against the line of the edge: the foot is not held to the
// edge's ends.
static void _generate_contacts_point_edge(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	const Vector3 e = p_points_B[1] - p_points_B[0];
	const real_t l = e.dot(e);
	Vector3 q = p_points_B[0];
	if (!(double(l) < 1e-20)) {
		q = p_points_B[0] + e * ((p_points_A[0] - p_points_B[0]).dot(e) / l);
	}
	p_callback->call(p_points_A[0], q);
}

// The plane of a support face: normalize((B0 - B2) x (B0 - B1)).
static QV_FORCE_INLINE Plane _support_face_plane(const Vector3 *p_points) {
	const Vector3 n = (p_points[0] - p_points[2]).cross(p_points[0] - p_points[1]).normalized();
	return Plane(n, n.dot(p_points[0]));
}

// The point and its foot on the face's plane, inside the face or not.
static void _generate_contacts_point_face(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	const Plane plane = _support_face_plane(p_points_B);
	p_callback->call(p_points_A[0], plane.project(p_points_A[0]));
}

// Two edges: parallel ones give the two ends of the middle stretch of their
// four end points along the edge; crossing ones the point of A's segment
// nearest B's line (B's point not held to its ends).
static void _generate_contacts_edge_edge(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	const Vector3 rel_A = p_points_A[1] - p_points_A[0];
	const Vector3 rel_B = p_points_B[1] - p_points_B[0];
	const Vector3 c = rel_A.cross(rel_B).cross(rel_B);

	if (Math::abs(rel_A.dot(c)) < 1e-05f) {
		const Vector3 axis = rel_A.normalized();
		const Vector3 base_A = p_points_A[0] - axis * axis.dot(p_points_A[0]);
		const Vector3 base_B = p_points_B[0] - axis * axis.dot(p_points_B[0]);
		real_t dvec[4] = { axis.dot(p_points_A[0]), axis.dot(p_points_A[1]), axis.dot(p_points_B[0]), axis.dot(p_points_B[1]) };
		SortArray<real_t> sa;
		sa.sort(dvec, 4);
		for (int i = 1; i <= 2; i++) {
			p_callback->call(base_A + axis * dvec[i], base_B + axis * dvec[i]);
		}
		return;
	}

	real_t d = (c.dot(p_points_B[0]) - c.dot(p_points_A[0])) / rel_A.dot(c);
	if (d < 0.0) {
		d = 0.0;
	} else if (d > 1.0) {
		d = 1.0;
	}
	const Vector3 closest_A = p_points_A[0] + rel_A * d;
	const real_t l = rel_B.length_squared();
	Vector3 closest_B = p_points_B[0];
	if (!(double(l) < 1e-20)) {
		closest_B = p_points_B[0] + rel_B * ((closest_A - p_points_B[0]).dot(rel_B) / l);
	}
	p_callback->call(closest_A, closest_B);
}

// A's polygon (or edge) clipped against the side planes of B's face; every
// clipped point that has crossed B's plane gives a contact with its foot
// on that plane.
static void _generate_contacts_face_face(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	static const int max_clip = 32;
	Vector3 clipbuf1[max_clip];
	Vector3 clipbuf2[max_clip];
	Vector3 *clipbuf_src = clipbuf1;
	Vector3 *clipbuf_dst = clipbuf2;
	int clipbuf_len = p_point_count_A;

	// Callers hand over at most 16 points; a longer set is cut to what the
	// buffer holds.
	for (int i = 0; i < p_point_count_A && i < max_clip; i++) {
		clipbuf_src[i] = p_points_A[i];
	}
	clipbuf_len = MIN(clipbuf_len, max_clip);

	const Plane plane_B = _support_face_plane(p_points_B);

	for (int i = 0; i < p_point_count_B; i++) {
		const Vector3 &edge0_B = p_points_B[i];
		const Vector3 &edge1_B = p_points_B[(i + 1) % p_point_count_B];
		const Vector3 clip_normal = (edge0_B - edge1_B).cross(plane_B.normal).normalized();
		const Plane clip(clip_normal, clip_normal.dot(edge0_B)); // inside: at or below

		int dst_idx = 0;
		for (int j = 0; j < clipbuf_len; j++) {
			const Vector3 &edge0_A = clipbuf_src[j];
			const Vector3 &edge1_A = clipbuf_src[(j + 1) % clipbuf_len];
			const real_t dist0 = clip.distance_to(edge0_A);
			const real_t dist1 = clip.distance_to(edge1_A);
			if (dist0 <= 0) {
				ERR_FAIL_COND(dst_idx >= max_clip);
				clipbuf_dst[dst_idx++] = edge0_A;
			}
			// A two-point polygon is a segment: its closing edge would only
			// repeat the first crossing.
			if (dist0 * dist1 < 0 && !(clipbuf_len == 2 && j != 0)) {
				ERR_FAIL_COND(dst_idx >= max_clip);
				const Vector3 rel = edge1_A - edge0_A;
				const real_t den = clip.normal.dot(rel);
				clipbuf_dst[dst_idx++] = edge0_A + rel * (-dist0 / den);
			}
		}
		clipbuf_len = dst_idx;
		SWAP(clipbuf_src, clipbuf_dst);
	}

	for (int i = 0; i < clipbuf_len; i++) {
		const Vector3 &p = clipbuf_src[i];
		const Vector3 q = p - plane_B.normal * plane_B.distance_to(p);
		if (p_callback->normal.dot(p) >= p_callback->normal.dot(q)) {
			continue; // not through B's face
		}
		p_callback->call(p, q);
	}
}

static void _generate_contacts_from_supports(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	if (p_point_count_A > p_point_count_B) {
		SWAP(p_points_A, p_points_B);
		SWAP(p_point_count_A, p_point_count_B);
		p_callback->swap = !p_callback->swap;
		p_callback->normal = -p_callback->normal;
	}

	// Rows A, columns B: a point, an edge, a face (three or more).
	static const GenerateContactsFunc generate_contacts_func_table[3][3] = {
		{ _generate_contacts_point_point, _generate_contacts_point_edge, _generate_contacts_point_face },
		{ nullptr, _generate_contacts_edge_edge, _generate_contacts_face_face },
		{ nullptr, nullptr, _generate_contacts_face_face },
	};

	// A shape without support points has no cell, as an empty entry has not.
	GenerateContactsFunc contacts_func = nullptr;
	if (p_point_count_A >= 1 && p_point_count_B >= 1) {
		contacts_func = generate_contacts_func_table[MIN(p_point_count_A, 3) - 1][MIN(p_point_count_B, 3) - 1];
	}
	ERR_FAIL_COND(!contacts_func);
	contacts_func(p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_callback);
}

// One separating-axis test of two concrete shape classes; A has the lower
// type. An axis is tried as given (the pair tests pass unit axes, except
// where a scaled basis column is meant to scale its depth).
template <class ShapeA, class ShapeB, bool with_margin>
class SeparatingAxisTester {
	const ShapeA *shape_a;
	const ShapeB *shape_b;
	const Transform *transform_a;
	const Transform *transform_b;
	real_t margin_a;
	real_t margin_b;
	_CollectorCallback *collector;
	real_t min_depth = 1e15f; // only decreases
	Vector3 min_axis; // from B towards A; zero until an axis overlapped

public:
	SeparatingAxisTester(const ShapeSW *p_shape_a, const Transform &p_transform_a, const ShapeSW *p_shape_b, const Transform &p_transform_b,
			_CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b) :
			shape_a(static_cast<const ShapeA *>(p_shape_a)),
			shape_b(static_cast<const ShapeB *>(p_shape_b)),
			transform_a(&p_transform_a),
			transform_b(&p_transform_b),
			margin_a(p_margin_a),
			margin_b(p_margin_b),
			collector(p_collector) {}

	const ShapeA *get_shape_a() const { return shape_a; }
	const ShapeB *get_shape_b() const { return shape_b; }

	// True when the axis separates the shapes.
	QV_FORCE_INLINE bool check_axis(const Vector3 &p_axis) {
		Vector3 axis = p_axis;
		if (Math::abs(double(axis.x)) < 0.00001 && Math::abs(double(axis.y)) < 0.00001 && Math::abs(double(axis.z)) < 0.00001) {
			axis = Vector3(0, 1, 0); // a degenerate axis still gets a test
		}

		real_t min_A, max_A, min_B, max_B;
		shape_a->project_range(axis, *transform_a, min_A, max_A);
		shape_b->project_range(axis, *transform_b, min_B, max_B);
		if (with_margin) {
			min_A -= margin_a;
			max_A += margin_a;
			min_B -= margin_b;
			max_B += margin_b;
		}

		// B's interval relative to A's: low = min B - max A, high = max B - min A.
		const double half = double(max_A - min_A) * 0.5;
		const double middle = double(max_A + min_A) * 0.5;
		real_t low = real_t(double(min_B) - half);
		real_t high = real_t(double(max_B) + half);
		low = real_t(double(low) - middle);
		high = real_t(double(high) - middle);

		if (low > 0 || high < 0) {
			return true;
		}

		const real_t depth_negative = low == 0 ? 0 : -low;
		const real_t depth_positive = high;
		if (depth_negative > depth_positive) {
			if (depth_positive < min_depth) {
				min_depth = depth_positive;
				min_axis = axis;
			}
		} else if (depth_negative < min_depth) {
			min_depth = depth_negative;
			min_axis = -axis;
		}
		return false;
	}

	// The caller's kept axis first, as it is.
	QV_FORCE_INLINE bool check_cached_axis() {
		if (!collector->axis_cache) {
			return false;
		}
		const Vector3 axis = *collector->axis_cache;
		if (axis.x == 0 && axis.y == 0 && axis.z == 0) {
			return false;
		}
		return check_axis(axis);
	}

	void emit_contacts() {
		if (min_axis.x == 0 && min_axis.y == 0 && min_axis.z == 0) {
			return; // no axis measured an overlap
		}
		if (!collector->result_callback) {
			collector->collided = true;
			if (collector->axis_cache) {
				*collector->axis_cache = min_axis;
			}
			return;
		}

		Vector3 supports_A[SAT_MAX_SUPPORTS];
		Vector3 supports_B[SAT_MAX_SUPPORTS];
		int support_count_A = 0;
		int support_count_B = 0;
		shape_a->get_supports(transform_a->basis.xform_inv(-min_axis).normalized(), SAT_MAX_SUPPORTS, supports_A, support_count_A);
		for (int i = 0; i < support_count_A; i++) {
			supports_A[i] = transform_a->xform(supports_A[i]);
			if (with_margin) {
				supports_A[i] += -min_axis * margin_a;
			}
		}
		shape_b->get_supports(transform_b->basis.xform_inv(min_axis).normalized(), SAT_MAX_SUPPORTS, supports_B, support_count_B);
		for (int i = 0; i < support_count_B; i++) {
			supports_B[i] = transform_b->xform(supports_B[i]);
			if (with_margin) {
				supports_B[i] += min_axis * margin_b;
			}
		}

		collector->normal = min_axis;
		if (collector->axis_cache) {
			*collector->axis_cache = min_axis;
		}
		_generate_contacts_from_supports(supports_A, support_count_A, supports_B, support_count_B, collector);
		collector->collided = true;
	}
};

// World features the pair tests build their axes from.

// The unit vector at right angles to p_d that points against the part of
// p_n across p_d: from a point back towards a line of direction p_d.
static QV_FORCE_INLINE Vector3 _perp(const Vector3 &p_n, const Vector3 &p_d) {
	return p_n.cross(p_d).cross(p_d).normalized();
}

// A mesh face's normal carried into the world as the difference of two
// placed points.
static QV_FORCE_INLINE Vector3 _world_face_normal(const Transform &p_xform, const Plane &p_plane) {
	const Vector3 on_plane = p_plane.normal * p_plane.d;
	return (p_xform.xform(on_plane + p_plane.normal) - p_xform.xform(on_plane)).normalized();
}

// The box corner of the octant (of the placed box) that holds p_point.
static QV_FORCE_INLINE Vector3 _box_corner_towards(const Transform &p_xform, const Vector3 &p_half, const Vector3 &p_point) {
	const Vector3 rel = p_point - p_xform.origin;
	Vector3 local;
	for (int i = 0; i < 3; i++) {
		local[i] = p_xform.basis.get_axis(i).dot(rel) < 0 ? -p_half[i] : p_half[i];
	}
	return p_xform.xform(local);
}

// Corner i of a box: x slowest, z fastest, the negative side first.
static QV_FORCE_INLINE Vector3 _box_corner(const Transform &p_xform, const Vector3 &p_half, int p_index) {
	return p_xform.xform(Vector3((p_index & 4) ? p_half.x : -p_half.x, (p_index & 2) ? p_half.y : -p_half.y, (p_index & 1) ? p_half.z : -p_half.z));
}

// A triangle's corners placed in the world.
struct _SatFaceCorners {
	Vector3 q[3];

	_SatFaceCorners(const FaceShapeSW *p_face, const Transform &p_xform) {
		for (int i = 0; i < 3; i++) {
			q[i] = p_xform.xform(p_face->vertex[i]);
		}
	}
	Vector3 normal() const { return (q[0] - q[2]).cross(q[0] - q[1]).normalized(); }
	// Edge i, from corner i + 1 to corner i.
	Vector3 edge(int p_i) const { return q[p_i] - q[(p_i + 1) % 3]; }
};

#define QV_SAT_PAIR_ARGS const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, real_t p_margin_a, real_t p_margin_b
#define QV_SAT_TESTER(m_A, m_B) SeparatingAxisTester<m_A, m_B, with_margin> tester(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_margin_a, p_margin_b)

// sphere pairs: the centre against every feature that can hold the nearest
// point.

template <bool with_margin>
static void _collision_sphere_sphere(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(SphereShapeSW, SphereShapeSW);
	if (tester.check_cached_axis()) {
		return;
	}
	if (tester.check_axis((p_transform_a.origin - p_transform_b.origin).normalized())) {
		return;
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_sphere_box(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(SphereShapeSW, BoxShapeSW);
	if (tester.check_cached_axis()) {
		return;
	}
	const Basis &basis_b = p_transform_b.basis;
	for (int i = 0; i < 3; i++) {
		if (tester.check_axis(basis_b.get_axis(i).normalized())) {
			return;
		}
	}
	const Vector3 c = p_transform_a.origin;
	const Vector3 corner = _box_corner_towards(p_transform_b, tester.get_shape_b()->get_half_extents(), c);
	const Vector3 n = (c - corner).normalized();
	if (tester.check_axis(n)) {
		return;
	}
	for (int i = 0; i < 3; i++) {
		const Vector3 col = basis_b.get_axis(i);
		if (tester.check_axis(n.cross(col).cross(col).normalized())) {
			return;
		}
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_sphere_capsule(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(SphereShapeSW, CapsuleShapeSW);
	if (tester.check_cached_axis()) {
		return;
	}
	const Vector3 c = p_transform_a.origin;
	const Vector3 o = p_transform_b.origin;
	const Vector3 h = p_transform_b.basis.get_axis(2) * (tester.get_shape_b()->get_height() * 0.5f);
	if (tester.check_axis(((o + h) - c).normalized()) || tester.check_axis(((o - h) - c).normalized()) ||
			tester.check_axis((c - o).cross(h).cross(h).normalized())) {
		return;
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_sphere_convex_polygon(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(SphereShapeSW, ConvexPolygonShapeSW);
	const Geometry::MeshData &mesh = tester.get_shape_b()->get_mesh();
	if (mesh.vertices.size() == 0) {
		return; // no hull: nothing to touch
	}
	if (tester.check_cached_axis()) {
		return;
	}
	const Vector3 c = p_transform_a.origin;
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const Vector3 *vertices = mesh.vertices.ptr();
	for (int i = 0; i < mesh.faces.size(); i++) {
		if (tester.check_axis(_world_face_normal(p_transform_b, faces[i].plane))) {
			return;
		}
	}
	for (int i = 0; i < mesh.edges.size(); i++) {
		const Vector3 va = p_transform_b.xform(vertices[edges[i].a]);
		const Vector3 vb = p_transform_b.xform(vertices[edges[i].b]);
		const Vector3 e = vb - va;
		const Vector3 p = vb - c;
		if (tester.check_axis(e.cross(p).cross(e).normalized())) {
			return;
		}
	}
	for (int i = 0; i < mesh.vertices.size(); i++) {
		if (tester.check_axis((c - p_transform_b.xform(vertices[i])).normalized())) {
			return;
		}
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_sphere_face(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(SphereShapeSW, FaceShapeSW);
	const _SatFaceCorners face(tester.get_shape_b(), p_transform_b);
	const Vector3 c = p_transform_a.origin;
	if (tester.check_axis(face.normal())) {
		return;
	}
	for (int i = 0; i < 3; i++) {
		const Vector3 e = face.q[(i + 1) % 3] - face.q[i];
		const Vector3 p = face.q[i] - c;
		if (tester.check_axis((face.q[i] - c).normalized()) || tester.check_axis(p.cross(e).cross(e).normalized())) {
			return;
		}
	}
	tester.emit_contacts();
}

// box pairs

template <bool with_margin>
static void _collision_box_box(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(BoxShapeSW, BoxShapeSW);
	if (tester.check_cached_axis()) {
		return;
	}
	const Basis &basis_a = p_transform_a.basis;
	const Basis &basis_b = p_transform_b.basis;
	for (int i = 0; i < 3; i++) {
		if (tester.check_axis(basis_a.get_axis(i).normalized())) {
			return;
		}
	}
	for (int i = 0; i < 3; i++) {
		if (tester.check_axis(basis_b.get_axis(i).normalized())) {
			return;
		}
	}
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			const Vector3 axis = basis_a.get_axis(i).cross(basis_b.get_axis(j));
			if (Math::abs(double(axis.dot(axis))) < 0.00001) {
				continue; // parallel edges
			}
			if (tester.check_axis(axis.normalized())) {
				return;
			}
		}
	}
	if (with_margin) {
		// The corners facing each other, and the edges through them.
		const Vector3 sa = _box_corner_towards(p_transform_a, tester.get_shape_a()->get_half_extents(), p_transform_b.origin);
		const Vector3 sb = _box_corner_towards(p_transform_b, tester.get_shape_b()->get_half_extents(), p_transform_a.origin);
		const Vector3 n = sa - sb;
		if (tester.check_axis(n.normalized())) {
			return;
		}
		for (int i = 0; i < 3; i++) {
			if (tester.check_axis(_perp(n, basis_a.get_axis(i))) || tester.check_axis(_perp(n, basis_b.get_axis(i)))) {
				return;
			}
		}
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_box_capsule(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(BoxShapeSW, CapsuleShapeSW);
	if (tester.check_cached_axis()) {
		return;
	}
	const Basis &basis_a = p_transform_a.basis;
	const Vector3 &half = tester.get_shape_a()->get_half_extents();
	// The box's columns as they are: a scaled box measures its depths scaled.
	for (int i = 0; i < 3; i++) {
		if (tester.check_axis(basis_a.get_axis(i))) {
			return;
		}
	}
	const Vector3 cyl_axis = p_transform_b.basis.get_axis(2).normalized();
	for (int i = 0; i < 3; i++) {
		const Vector3 axis = basis_a.get_axis(i).cross(cyl_axis);
		if (Math::abs(double(axis.dot(axis))) < 0.00001) {
			continue;
		}
		if (tester.check_axis(axis.normalized())) {
			return;
		}
	}
	// From the capsule's line to each corner. Measured from the world origin
	// instead, the axis is that direction only when the line passes through
	// the origin: elsewhere a corner clear of the capsule's side is taken for
	// a touch, and the answer changes when both shapes move together.
	for (int i = 0; i < 8; i++) {
		const Vector3 k = _box_corner(p_transform_a, half, i) - p_transform_b.origin;
		if (tester.check_axis((k - cyl_axis * cyl_axis.dot(k)).normalized())) {
			return;
		}
	}
	const Vector3 h = p_transform_b.basis.get_axis(2) * (tester.get_shape_b()->get_height() * 0.5f);
	for (int e = 0; e < 2; e++) {
		const Vector3 end = e == 0 ? p_transform_b.origin + h : p_transform_b.origin - h;
		const Vector3 n = (end - _box_corner_towards(p_transform_a, half, end)).normalized();
		if (tester.check_axis(n)) {
			return;
		}
		for (int i = 0; i < 3; i++) {
			if (tester.check_axis(_perp(n, basis_a.get_axis(i)))) {
				return;
			}
		}
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_box_convex_polygon(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(BoxShapeSW, ConvexPolygonShapeSW);
	const Geometry::MeshData &mesh = tester.get_shape_b()->get_mesh();
	if (mesh.vertices.size() == 0) {
		return;
	}
	if (tester.check_cached_axis()) {
		return;
	}
	const Basis &basis_a = p_transform_a.basis;
	const Vector3 &half = tester.get_shape_a()->get_half_extents();
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const Vector3 *vertices = mesh.vertices.ptr();
	for (int i = 0; i < 3; i++) {
		if (tester.check_axis(basis_a.get_axis(i).normalized())) {
			return;
		}
	}
	for (int i = 0; i < mesh.faces.size(); i++) {
		if (tester.check_axis(_world_face_normal(p_transform_b, faces[i].plane))) {
			return;
		}
	}
	for (int i = 0; i < 3; i++) {
		const Vector3 col = basis_a.get_axis(i);
		for (int j = 0; j < mesh.edges.size(); j++) {
			const Vector3 e = p_transform_b.xform(vertices[edges[j].a]) - p_transform_b.xform(vertices[edges[j].b]);
			if (tester.check_axis(col.cross(e).normalized())) {
				return;
			}
		}
	}
	if (with_margin) {
		for (int i = 0; i < mesh.vertices.size(); i++) {
			const Vector3 p = p_transform_b.xform(vertices[i]);
			const Vector3 n = _box_corner_towards(p_transform_a, half, p) - p;
			if (tester.check_axis(n.normalized())) {
				return;
			}
			for (int j = 0; j < 3; j++) {
				if (tester.check_axis(_perp(n, basis_a.get_axis(j)))) {
					return;
				}
			}
		}
		for (int i = 0; i < 8; i++) {
			const Vector3 k = _box_corner(p_transform_a, half, i);
			for (int j = 0; j < mesh.edges.size(); j++) {
				const Vector3 va = p_transform_b.xform(vertices[edges[j].a]);
				const Vector3 vb = p_transform_b.xform(vertices[edges[j].b]);
				if (tester.check_axis(_perp(k - vb, vb - va))) {
					return;
				}
			}
		}
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_box_face(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(BoxShapeSW, FaceShapeSW);
	const _SatFaceCorners face(tester.get_shape_b(), p_transform_b);
	const Basis &basis_a = p_transform_a.basis;
	const Vector3 &half = tester.get_shape_a()->get_half_extents();
	if (tester.check_axis(face.normal())) {
		return;
	}
	for (int i = 0; i < 3; i++) {
		if (tester.check_axis(basis_a.get_axis(i).normalized())) {
			return;
		}
	}
	for (int i = 0; i < 3; i++) {
		const Vector3 e = face.edge(i);
		for (int j = 0; j < 3; j++) {
			if (tester.check_axis(e.cross(basis_a.get_axis(j)).normalized())) {
				return;
			}
		}
	}
	if (with_margin) {
		for (int i = 0; i < 3; i++) {
			const Vector3 n = _box_corner_towards(p_transform_a, half, face.q[i]) - face.q[i];
			if (tester.check_axis(n.normalized())) {
				return;
			}
			for (int j = 0; j < 3; j++) {
				if (tester.check_axis(_perp(n, basis_a.get_axis(j)))) {
					return;
				}
			}
		}
		for (int i = 0; i < 8; i++) {
			const Vector3 k = _box_corner(p_transform_a, half, i);
			for (int j = 0; j < 3; j++) {
				const Vector3 &from = face.q[j];
				const Vector3 &to = face.q[(j + 1) % 3];
				if (tester.check_axis(_perp(k - to, to - from))) {
					return;
				}
			}
		}
	}
	tester.emit_contacts();
}

// capsule pairs

template <bool with_margin>
static void _collision_capsule_capsule(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(CapsuleShapeSW, CapsuleShapeSW);
	if (tester.check_cached_axis()) {
		return;
	}
	const Vector3 h_A = p_transform_a.basis.get_axis(2) * (tester.get_shape_a()->get_height() * 0.5f);
	const Vector3 h_B = p_transform_b.basis.get_axis(2) * (tester.get_shape_b()->get_height() * 0.5f);
	const Vector3 A1 = p_transform_a.origin + h_A;
	const Vector3 A2 = p_transform_a.origin - h_A;
	const Vector3 B1 = p_transform_b.origin + h_B;
	const Vector3 B2 = p_transform_b.origin - h_B;
	if (tester.check_axis((A1 - B1).normalized()) || tester.check_axis((A1 - B2).normalized()) ||
			tester.check_axis((A2 - B1).normalized()) || tester.check_axis((A2 - B2).normalized())) {
		return;
	}
	if (tester.check_axis(_perp(A1 - B1, h_A)) || tester.check_axis(_perp(A1 - B2, h_A))) {
		return;
	}
	if (tester.check_axis(_perp(B1 - A1, h_B)) || tester.check_axis(_perp(B1 - A2, h_B))) {
		return;
	}
	if (tester.check_axis(h_A.cross(h_B).normalized())) {
		return;
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_capsule_convex_polygon(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(CapsuleShapeSW, ConvexPolygonShapeSW);
	const Geometry::MeshData &mesh = tester.get_shape_b()->get_mesh();
	if (mesh.vertices.size() == 0) {
		return;
	}
	if (tester.check_cached_axis()) {
		return;
	}
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const Vector3 *vertices = mesh.vertices.ptr();
	for (int i = 0; i < mesh.faces.size(); i++) {
		if (tester.check_axis(_world_face_normal(p_transform_b, faces[i].plane))) {
			return;
		}
	}
	const Vector3 a2 = p_transform_a.basis.get_axis(2);
	for (int i = 0; i < mesh.edges.size(); i++) {
		const Vector3 e = p_transform_b.xform(vertices[edges[i].a]) - p_transform_b.xform(vertices[edges[i].b]);
		if (tester.check_axis(e.cross(a2).normalized())) {
			return;
		}
	}
	const Vector3 h = a2 * (tester.get_shape_a()->get_height() * 0.5f);
	for (int s = 0; s < 2; s++) {
		const Vector3 end = s == 0 ? p_transform_a.origin + h : p_transform_a.origin - h;
		for (int i = 0; i < mesh.edges.size(); i++) {
			const Vector3 va = p_transform_b.xform(vertices[edges[i].a]);
			const Vector3 vb = p_transform_b.xform(vertices[edges[i].b]);
			if (tester.check_axis(_perp(end - va, va - vb))) {
				return;
			}
		}
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_capsule_face(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(CapsuleShapeSW, FaceShapeSW);
	const _SatFaceCorners face(tester.get_shape_b(), p_transform_b);
	if (tester.check_axis(face.normal())) {
		return;
	}
	const Vector3 h = p_transform_a.basis.get_axis(2) * (tester.get_shape_a()->get_height() * 0.5f);
	const Vector3 ends[2] = { p_transform_a.origin + h, p_transform_a.origin - h };
	for (int i = 0; i < 3; i++) {
		const Vector3 e = face.edge(i);
		if (tester.check_axis(e.cross(h).normalized()) || tester.check_axis(_perp(p_transform_a.origin - face.q[i], h))) {
			return;
		}
		for (int s = 0; s < 2; s++) {
			if (tester.check_axis((ends[s] - face.q[i]).normalized()) || tester.check_axis(_perp(ends[s] - face.q[i], e))) {
				return;
			}
		}
	}
	tester.emit_contacts();
}

// convex polygon pairs

template <bool with_margin>
static void _collision_convex_polygon_convex_polygon(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(ConvexPolygonShapeSW, ConvexPolygonShapeSW);
	const Geometry::MeshData &mesh_A = tester.get_shape_a()->get_mesh();
	const Geometry::MeshData &mesh_B = tester.get_shape_b()->get_mesh();
	if (mesh_A.vertices.size() == 0 || mesh_B.vertices.size() == 0) {
		return;
	}
	if (tester.check_cached_axis()) {
		return;
	}
	const Geometry::MeshData::Face *faces_A = mesh_A.faces.ptr();
	const Geometry::MeshData::Edge *edges_A = mesh_A.edges.ptr();
	const Vector3 *vertices_A = mesh_A.vertices.ptr();
	const Geometry::MeshData::Face *faces_B = mesh_B.faces.ptr();
	const Geometry::MeshData::Edge *edges_B = mesh_B.edges.ptr();
	const Vector3 *vertices_B = mesh_B.vertices.ptr();
	for (int i = 0; i < mesh_A.faces.size(); i++) {
		if (tester.check_axis(_world_face_normal(p_transform_a, faces_A[i].plane))) {
			return;
		}
	}
	for (int i = 0; i < mesh_B.faces.size(); i++) {
		if (tester.check_axis(_world_face_normal(p_transform_b, faces_B[i].plane))) {
			return;
		}
	}
	// B's placed edges, for the inner loop, when they fit on the stack.
	static const int MAX_KEPT_EDGES = 128;
	Vector3 kept_edges_B[MAX_KEPT_EDGES];
	const bool keep_edges = mesh_B.edges.size() <= MAX_KEPT_EDGES;
	if (keep_edges) {
		for (int j = 0; j < mesh_B.edges.size(); j++) {
			kept_edges_B[j] = p_transform_b.xform(vertices_B[edges_B[j].a]) - p_transform_b.xform(vertices_B[edges_B[j].b]);
		}
	}
	for (int i = 0; i < mesh_A.edges.size(); i++) {
		const Vector3 e1 = p_transform_a.xform(vertices_A[edges_A[i].a]) - p_transform_a.xform(vertices_A[edges_A[i].b]);
		for (int j = 0; j < mesh_B.edges.size(); j++) {
			const Vector3 e2 = keep_edges ? kept_edges_B[j] : p_transform_b.xform(vertices_B[edges_B[j].a]) - p_transform_b.xform(vertices_B[edges_B[j].b]);
			if (tester.check_axis(e1.cross(e2).normalized())) {
				return;
			}
		}
	}
	if (with_margin) {
		for (int i = 0; i < mesh_A.vertices.size(); i++) {
			const Vector3 va = p_transform_a.xform(vertices_A[i]);
			for (int j = 0; j < mesh_B.vertices.size(); j++) {
				if (tester.check_axis((va - p_transform_b.xform(vertices_B[j])).normalized())) {
					return;
				}
			}
		}
		for (int i = 0; i < mesh_A.edges.size(); i++) {
			const Vector3 e1 = p_transform_a.xform(vertices_A[edges_A[i].a]);
			const Vector3 e2 = p_transform_a.xform(vertices_A[edges_A[i].b]);
			for (int j = 0; j < mesh_B.vertices.size(); j++) {
				if (tester.check_axis(_perp(e1 - p_transform_b.xform(vertices_B[j]), e2 - e1))) {
					return;
				}
			}
		}
		for (int i = 0; i < mesh_B.edges.size(); i++) {
			const Vector3 e1 = p_transform_b.xform(vertices_B[edges_B[i].a]);
			const Vector3 e2 = p_transform_b.xform(vertices_B[edges_B[i].b]);
			for (int j = 0; j < mesh_A.vertices.size(); j++) {
				if (tester.check_axis(_perp(e1 - p_transform_a.xform(vertices_A[j]), e2 - e1))) {
					return;
				}
			}
		}
	}
	tester.emit_contacts();
}

template <bool with_margin>
static void _collision_convex_polygon_face(QV_SAT_PAIR_ARGS) {
	QV_SAT_TESTER(ConvexPolygonShapeSW, FaceShapeSW);
	const Geometry::MeshData &mesh = tester.get_shape_a()->get_mesh();
	if (mesh.vertices.size() == 0) {
		return;
	}
	const _SatFaceCorners face(tester.get_shape_b(), p_transform_b);
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	const Vector3 *vertices = mesh.vertices.ptr();
	if (tester.check_axis(face.normal())) {
		return;
	}
	for (int i = 0; i < mesh.faces.size(); i++) {
		if (tester.check_axis(p_transform_a.basis.xform(faces[i].plane.normal).normalized())) {
			return;
		}
	}
	for (int i = 0; i < mesh.edges.size(); i++) {
		const Vector3 e = p_transform_a.xform(vertices[edges[i].a]) - p_transform_a.xform(vertices[edges[i].b]);
		for (int j = 0; j < 3; j++) {
			if (tester.check_axis(e.cross(face.edge(j)).normalized())) {
				return;
			}
		}
	}
	if (with_margin) {
		for (int i = 0; i < mesh.vertices.size(); i++) {
			const Vector3 v = p_transform_a.xform(vertices[i]);
			for (int j = 0; j < 3; j++) {
				if (tester.check_axis((v - face.q[j]).normalized())) {
					return;
				}
			}
		}
		for (int i = 0; i < mesh.edges.size(); i++) {
			const Vector3 e1 = p_transform_a.xform(vertices[edges[i].a]);
			const Vector3 e2 = p_transform_a.xform(vertices[edges[i].b]);
			for (int j = 0; j < 3; j++) {
				if (tester.check_axis(_perp(e1 - face.q[j], e2 - e1))) {
					return;
				}
			}
		}
		for (int i = 0; i < 3; i++) {
			const Vector3 from = face.q[i];
			const Vector3 to = face.q[(i + 1) % 3];
			for (int j = 0; j < mesh.vertices.size(); j++) {
				if (tester.check_axis(_perp(from - p_transform_a.xform(vertices[j]), to - from))) {
					return;
				}
			}
		}
	}
	tester.emit_contacts();
}

// The built-in server makes no cylinder: its cells test nothing.
template <bool with_margin>
static void _collision_with_cylinder(QV_SAT_PAIR_ARGS) {
}

typedef void (*CollisionFunc)(const ShapeSW *, const Transform &, const ShapeSW *, const Transform &, _CollectorCallback *, real_t, real_t);

// Rows by A's type, columns by B's: sphere, box, capsule, cylinder, convex
// polygon, face. Below the diagonal stays empty: the entry puts the lower
// type first; two faces have no test.
template <bool with_margin>
struct SatCollisionTable {
	static constexpr CollisionFunc cells[6][6] = {
		{ _collision_sphere_sphere<with_margin>, _collision_sphere_box<with_margin>, _collision_sphere_capsule<with_margin>,
				_collision_with_cylinder<with_margin>, _collision_sphere_convex_polygon<with_margin>, _collision_sphere_face<with_margin> },
		{ nullptr, _collision_box_box<with_margin>, _collision_box_capsule<with_margin>, _collision_with_cylinder<with_margin>,
				_collision_box_convex_polygon<with_margin>, _collision_box_face<with_margin> },
		{ nullptr, nullptr, _collision_capsule_capsule<with_margin>, _collision_with_cylinder<with_margin>,
				_collision_capsule_convex_polygon<with_margin>, _collision_capsule_face<with_margin> },
		{ nullptr, nullptr, nullptr, _collision_with_cylinder<with_margin>, _collision_with_cylinder<with_margin>, _collision_with_cylinder<with_margin> },
		{ nullptr, nullptr, nullptr, nullptr, _collision_convex_polygon_convex_polygon<with_margin>, _collision_convex_polygon_face<with_margin> },
		{ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
	};
};

bool sat_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		ContactResultCallback p_result_callback, void *p_userdata, bool p_swap, Vector3 *r_prev_axis, real_t p_margin_a, real_t p_margin_b) {
	// A missing shape would be dereferenced for its type below (a crash).
	ERR_FAIL_COND_V(!p_shape_A || !p_shape_B, false);
	const PhysicsServer::ShapeType type_A = p_shape_A->get_type();
	ERR_FAIL_COND_V(type_A == PhysicsServer::SHAPE_PLANE, false);
	ERR_FAIL_COND_V(type_A == PhysicsServer::SHAPE_RAY, false);
	ERR_FAIL_COND_V(p_shape_A->is_concave(), false);
	const PhysicsServer::ShapeType type_B = p_shape_B->get_type();
	ERR_FAIL_COND_V(type_B == PhysicsServer::SHAPE_PLANE, false);
	ERR_FAIL_COND_V(type_B == PhysicsServer::SHAPE_RAY, false);
	ERR_FAIL_COND_V(p_shape_B->is_concave(), false);

	_CollectorCallback callback;
	callback.result_callback = p_result_callback;
	callback.user_data = p_userdata;
	callback.swap = p_swap;
	callback.axis_cache = r_prev_axis;

	const ShapeSW *A = p_shape_A;
	const ShapeSW *B = p_shape_B;
	const Transform *transform_A = &p_transform_A;
	const Transform *transform_B = &p_transform_B;
	real_t margin_A = p_margin_a;
	real_t margin_B = p_margin_b;
	int row = int(type_A);
	int column = int(type_B);
	if (row > column) {
		SWAP(A, B);
		SWAP(transform_A, transform_B);
		SWAP(margin_A, margin_B);
		SWAP(row, column);
		callback.swap = !callback.swap;
	}

	CollisionFunc collision_func = nullptr;
	row -= PhysicsServer::SHAPE_SPHERE;
	column -= PhysicsServer::SHAPE_SPHERE;
	if (row >= 0 && row < 6 && column >= 0 && column < 6) {
		// NaN counts as a margin; -0.0 does not.
		if (margin_A != 0 || margin_B != 0) {
			collision_func = SatCollisionTable<true>::cells[row][column];
		} else {
			collision_func = SatCollisionTable<false>::cells[row][column];
		}
	}
	ERR_FAIL_COND_V(!collision_func, false);
	collision_func(A, *transform_A, B, *transform_B, &callback, margin_A, margin_B);
	return callback.collided;
}

void sat_generate_contacts(const Vector3 *p_points_A, int p_count_A, const Vector3 *p_points_B, int p_count_B, const Vector3 &p_normal,
		ContactResultCallback p_result_callback, void *p_userdata, bool p_swap) {
	ERR_FAIL_NULL(p_result_callback);
	ERR_FAIL_COND(p_count_A < 1 || p_count_A > SAT_MAX_SUPPORTS || p_count_B < 1 || p_count_B > SAT_MAX_SUPPORTS);
	_CollectorCallback callback;
	callback.result_callback = p_result_callback;
	callback.user_data = p_userdata;
	callback.swap = p_swap;
	callback.normal = p_normal;
	_generate_contacts_from_supports(p_points_A, p_count_A, p_points_B, p_count_B, &callback);
}
